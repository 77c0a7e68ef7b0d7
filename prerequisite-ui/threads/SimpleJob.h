#pragma once
// A job: a small object put into the queue of the thread that runs it. It is used exactly once: Run does its
// work and deletes it, Cancel only deletes it (releasing what it holds).
#include <windows.h>

#include <functional>
#include <memory>
#include <utility>

#include "common/Raii.h"

class ISimpleJob {
public:
    virtual void Run(LPARAM parameter) = 0;
    // Only releases what the job holds: nothing in it can throw.
    virtual void Cancel(LPARAM parameter) noexcept = 0;
    virtual ~ISimpleJob() = default;
};

// A job that calls one target object on the receiving thread: the user-interface jobs call the IUIManager, the
// multithreaded-apartment jobs call the engine's logger or callback. The work's captures (references, copies of
// the arguments) go with the job whether it ran or was cancelled.
template <typename Target>
class TargetJob final : public ISimpleJob {
public:
    using Work = std::function<void(Target&)>;

    TargetJob(raii::ComPtr<Target> target, Work work) : target_(std::move(target)), work_(std::move(work)) {}

    void Run(LPARAM) override {
        std::unique_ptr<TargetJob> self(this);  // deleted also when the work throws
        if (target_) work_(*target_.get());
    }
    void Cancel(LPARAM) noexcept override { delete this; }

private:
    raii::ComPtr<Target> target_;
    Work work_;
};

template <typename Target>
std::unique_ptr<ISimpleJob> MakeTargetJob(Target* target, typename TargetJob<Target>::Work work) {
    return raii::MakeUnique<TargetJob<Target>>(raii::ComPtr<Target>(target), std::move(work));
}
