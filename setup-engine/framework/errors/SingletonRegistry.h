#pragma once
// The registry of a library's singletons: creates each on first use and, at unload, destroys them so that a
// singleton goes before the singletons it depends on (a cycle is broken in map order).
#include <atomic>
#include <memory>

#include <windows.h>

class CRegisteredSingleton;

// Makes the instance, empty when it cannot; the registry owns it from then on. The factory also names the
// singleton: one instance per factory.
using SingletonFactory = std::unique_ptr<CRegisteredSingleton> (*)();

class SingletonRegistry {
public:
    SingletonRegistry();
    ~SingletonRegistry();
    SingletonRegistry(const SingletonRegistry&) = delete;
    SingletonRegistry& operator=(const SingletonRegistry&) = delete;

    // The library's registry: made on first use, shut down from the runtime's exit-time list (the library's
    // unload). Null only when it could not be made.
    static SingletonRegistry* Library() noexcept;

    // The factory's instance, created on first use; null once shut down or when the factory makes none.
    CRegisteredSingleton* GetOrCreate(SingletonFactory factory) noexcept;
    // Records that dependent must be destroyed before other.
    void AddDependent(CRegisteredSingleton* other, CRegisteredSingleton* dependent) noexcept;
    // Forgets singleton as a dependent of any other (called by its destructor).
    void Unregister(CRegisteredSingleton* singleton) noexcept;
    // Whether some singleton still has to be destroyed before this one.
    bool HasDependents(CRegisteredSingleton* singleton) const noexcept;
    // Destroys every singleton in dependency order; afterwards nothing is created again.
    void Shutdown() noexcept;
    bool IsShutDown() const noexcept { return shutDown_.load(); }

private:
    struct State;
    void DestroyAll();

    std::unique_ptr<State> state_;  // the lock and the maps; freed by Shutdown
    std::atomic<bool> shutDown_{false};
};

// Base of registry-managed singletons.
class CRegisteredSingleton {
public:
    explicit CRegisteredSingleton(SingletonRegistry* registry = SingletonRegistry::Library()) noexcept
        : registry_(registry) {}
    virtual ~CRegisteredSingleton();
    CRegisteredSingleton(const CRegisteredSingleton&) = delete;
    CRegisteredSingleton& operator=(const CRegisteredSingleton&) = delete;

    // This singleton uses other: other outlives it at teardown. Null or itself is ignored.
    virtual void RegisterDependency(CRegisteredSingleton* other);

private:
    SingletonRegistry* registry_;
};
