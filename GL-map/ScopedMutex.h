#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace qz {

// A lock that runs a closure while held. `sync` always runs it; `trySync` only when the lock
// is free right now. A closure returning void makes `trySync` return whether it ran.
template <class M>
concept ScopedMutex = requires(M &m) {
    {m.sync([] {})};
    {
        m.trySync([] {})
        } -> std::same_as<bool>;
};

// Mix-in that builds `sync`/`trySync` from the three unbalanced primitives of a lock type.
template <class Derived>
class RawMutex {
public:
    template <class F>
    decltype(auto) sync(F &&work) {
        self().unbalancedLock();
        Unlocker unlocker{self()};
        return std::forward<F>(work)();
    }

    template <class F>
    auto trySync(F &&work) {
        using Result = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<Result>) {
            if (!self().unbalancedTryLock())
                return false;
            Unlocker unlocker{self()};
            std::forward<F>(work)();
            return true;
        } else {
            if (!self().unbalancedTryLock())
                return std::optional<Result>{};
            Unlocker unlocker{self()};
            return std::optional<Result>{std::forward<F>(work)()};
        }
    }

    // BasicLockable, so std::lock_guard and std::unique_lock work as well.
    void lock() { self().unbalancedLock(); }
    bool try_lock() { return self().unbalancedTryLock(); }
    void unlock() { self().unbalancedUnlock(); }

private:
    // Releases the lock even when the closure throws.
    struct Unlocker {
        Derived &mutex;
        ~Unlocker() { mutex.unbalancedUnlock(); }
    };

    Derived &self() { return static_cast<Derived &>(*this); }
};

} // namespace qz
