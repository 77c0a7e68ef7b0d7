#include "errors/SingletonRegistry.h"

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "common/Raii.h"

namespace {
constexpr size_t kInitialBuckets = 8;
}

struct SingletonRegistry::State {
    State() {
        instances.max_load_factor(1.0f);
        instances.rehash(kInitialBuckets);
        dependents.max_load_factor(1.0f);
        dependents.rehash(kInitialBuckets);
    }
    raii::CriticalSection lock;
    std::unordered_map<SingletonFactory, std::unique_ptr<CRegisteredSingleton>> instances;
    // A singleton -> the singletons that depend on it.
    std::unordered_map<CRegisteredSingleton*, std::unordered_set<CRegisteredSingleton*>> dependents;
};

SingletonRegistry::SingletonRegistry() : state_(std::make_unique<State>()) {}

SingletonRegistry::~SingletonRegistry() { Shutdown(); }

namespace {
SingletonRegistry* g_library = nullptr;

void ShutdownLibraryRegistry() {
    if (g_library) g_library->Shutdown();  // the object itself stays: late callers see it shut down
}

SingletonRegistry* MakeLibraryRegistry() noexcept {
    try {
        g_library = new SingletonRegistry();
    } catch (const std::bad_alloc&) {
        return nullptr;  // kept below the barrier: without a registry every error site goes on with its own code
    }
    std::atexit(&ShutdownLibraryRegistry);
    return g_library;
}
}  // namespace

SingletonRegistry* SingletonRegistry::Library() noexcept {
    static SingletonRegistry* const registry = MakeLibraryRegistry();
    return registry;
}

CRegisteredSingleton* SingletonRegistry::GetOrCreate(SingletonFactory factory) noexcept {
    if (!factory || shutDown_.load() || !state_) return nullptr;
    raii::CriticalSectionLock lock{state_->lock};
    if (shutDown_.load()) return nullptr;  // asked again while the teardown destroys singletons
    const auto found = state_->instances.find(factory);
    if (found != state_->instances.end()) return found->second.get();
    std::unique_ptr<CRegisteredSingleton> made = factory();
    CRegisteredSingleton* const instance = made.get();
    if (!instance) return nullptr;
    try {
        state_->instances.emplace(factory, std::move(made));
    } catch (const std::bad_alloc&) {
        // Kept below the barrier: a holder that cannot be registered is no holder (it is gone with the failed
        // entry), and the sites go on without.
        return nullptr;
    }
    return instance;
}

void SingletonRegistry::AddDependent(CRegisteredSingleton* other, CRegisteredSingleton* dependent) noexcept {
    if (!other || !dependent || other == dependent || !state_) return;
    raii::CriticalSectionLock lock{state_->lock};
    try {
        state_->dependents[other].insert(dependent);
    } catch (const std::bad_alloc&) {
        // Kept below the barrier: without the entry the teardown order is only less strict.
    }
}

void SingletonRegistry::Unregister(CRegisteredSingleton* singleton) noexcept {
    if (!singleton || !state_) return;
    raii::CriticalSectionLock lock{state_->lock};
    auto& dependents = state_->dependents;
    for (auto it = dependents.begin(); it != dependents.end();) {
        it->second.erase(singleton);
        it = it->second.empty() ? dependents.erase(it) : std::next(it);
    }
}

bool SingletonRegistry::HasDependents(CRegisteredSingleton* singleton) const noexcept {
    if (!singleton || !state_) return false;
    raii::CriticalSectionLock lock{state_->lock};
    return state_->dependents.count(singleton) != 0;
}

void SingletonRegistry::Shutdown() noexcept {
    if (!state_) return;
    {
        raii::CriticalSectionLock lock{state_->lock};
        if (shutDown_.exchange(true)) return;
        DestroyAll();
    }
    state_.reset();
}

void SingletonRegistry::DestroyAll() {
    auto& instances = state_->instances;
    bool enforce = true;
    while (!instances.empty()) {
        bool destroyed = false;
        for (auto it = instances.begin(); it != instances.end();) {
            if (enforce && HasDependents(it->second.get())) {
                ++it;
                continue;
            }
            std::unique_ptr<CRegisteredSingleton> instance = std::move(it->second);
            it = instances.erase(it);
            instance.reset();  // its destructor unregisters it, freeing what it depended on
            destroyed = true;
        }
        if (!destroyed) enforce = false;  // only a cycle is left
    }
}

CRegisteredSingleton::~CRegisteredSingleton() {
    if (registry_) registry_->Unregister(this);
}

void CRegisteredSingleton::RegisterDependency(CRegisteredSingleton* other) {
    if (registry_) registry_->AddDependent(other, this);
}
