#pragma once
// Job queues keyed by the event that wakes their thread. The lock guards only the map; it is never held while a
// job runs or anything waits, so a job may post further jobs, also to its own queue, and a thread that takes it
// (whatever its apartment) never waits longer than a map operation.
#include <windows.h>

#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>

#include "common/Barrier.h"
#include "common/Raii.h"
#include "threads/SimpleJob.h"

class SimpleJobQueue {
public:
    SimpleJobQueue() = default;
    SimpleJobQueue(const SimpleJobQueue&) = delete;
    SimpleJobQueue& operator=(const SimpleJobQueue&) = delete;
    ~SimpleJobQueue() { CancelAll(); }

    // Appends the job to the event's queue and sets the event. False (the job stays the caller's) for a null job
    // or event.
    bool AddJob(std::unique_ptr<ISimpleJob>& job, LPARAM parameter, HANDLE event) {
        if (!job || !event) return false;
        {
            raii::CriticalSectionLock guard(lock_);
            queues_[event].emplace_back(job.get(), parameter);
            job.release();
        }
        ::SetEvent(event);
        return true;
    }

    // Runs the first job of the event's queue, if any. One job per wake-up: when more remain the event is set
    // again, so a thread that also pumps messages serves its input between jobs. A job that throws is logged as
    // `what` and handed to onThrown (inside the handling of the exception), and the queue goes on.
    template <typename OnThrown>
    void ProcessOne(HANDLE event, const FailureLog& log, const wchar_t* what, OnThrown&& onThrown) {
        Entry entry{};
        bool more = false;
        {
            raii::CriticalSectionLock guard(lock_);
            const auto found = queues_.find(event);
            if (found == queues_.end() || found->second.empty()) return;
            entry = found->second.front();
            found->second.pop_front();
            if (found->second.empty()) {
                queues_.erase(found);
            } else {
                more = true;
            }
        }
        Barrier(
            log, what, [&] { entry.first->Run(entry.second); }, std::forward<OnThrown>(onThrown));
        if (more) ::SetEvent(event);
    }

    // Cancels every queued job, in order; each Cancel runs outside the lock.
    void CancelAll() {
        for (;;) {
            Entry entry{};
            {
                raii::CriticalSectionLock guard(lock_);
                const auto first = queues_.begin();
                if (first == queues_.end()) return;
                if (first->second.empty()) {
                    queues_.erase(first);
                    continue;
                }
                entry = first->second.front();
                first->second.pop_front();
                if (first->second.empty()) queues_.erase(first);
            }
            entry.first->Cancel(entry.second);
        }
    }

private:
    using Entry = std::pair<ISimpleJob*, LPARAM>;

    raii::CriticalSection lock_;
    std::unordered_map<HANDLE, std::deque<Entry>> queues_;
};
