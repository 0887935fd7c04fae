// Process-wide objects created on first use and destroyed explicitly by the shutdown sequence.
//
//   class ConfigStore : public Singleton<ConfigStore> {
//       friend class Singleton<ConfigStore>;   // when the constructor is private
//       ...
//   };
//   ConfigStore::Instance()->...;   ConfigStore::DestroyInstance();
//
// A class without a default constructor is made by InstanceWith(its collaborators) at start-up
// and reached by Existing() from then on.
//
// A window singleton goes with its window's life instead: its destructor calls ForgetInstance(this),
// and DestroyInstance is not used for it.
//
// The pointer is read without the lock on the fast path, so it is atomic; creation and
// destruction happen under the class's own critical section.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "core/CriticalSection.h"

template <typename T>
class Singleton {
public:
    // The instance, created when there is none; null only when the allocation failed.
    static T* Instance() { return InstanceWith(); }

    // The same, for a class whose creator hands it its collaborators: a new instance is made from
    // these arguments, an existing one is returned as it is.
    template <typename... Args>
    static T* InstanceWith(Args&&... args) {
        if (T* existing = instance_.load(std::memory_order_acquire))
            return existing;
        ScopedLock lock(lock_);
        T* current = instance_.load(std::memory_order_relaxed);
        if (!current) {
            current = new (std::nothrow) T(std::forward<Args>(args)...);
            instance_.store(current, std::memory_order_release);
        }
        return current;
    }

    // The instance when it exists, without creating it.
    static T* Existing() { return instance_.load(std::memory_order_acquire); }

    static void DestroyInstance() {
        ScopedLock lock(lock_);
        T* current = instance_.exchange(nullptr, std::memory_order_acq_rel);
        delete current;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

    // For an instance deleted by its owner rather than by DestroyInstance: its destructor clears the
    // pointer when the pointer still names it (other objects of the class are not the instance).
    static void ForgetInstance(T* self) {
        T* expected = self;
        instance_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline CriticalSection lock_;
};
