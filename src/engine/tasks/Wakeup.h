#pragma once

// One thread sleeps until another wakes it, straight on the kernel's futex: at most one system
// call on each side, none when the wake-up comes before the sleep. A condition variable costs
// more per hand-over: the woken thread must take the mutex again, and takes it marked as
// contended, so its next unlock makes one more call although nobody waits.
//
// For exactly one Post per Wait: the waiter announces that it is about to wait (under a lock
// the poster also takes), and only a poster that saw the announcement posts.

#include <atomic>
#include <cstdint>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mirsand {

class Wakeup
{
public:
    // Returns once Post was called; at once when it already was.
    void Wait()
    {
        uint32_t seen = kIdle;
        if (state.compare_exchange_strong(seen, kSleeping, std::memory_order_acquire,
                                          std::memory_order_acquire)) {
            // A Post between the exchange and the sleep changes the word, and the kernel then
            // refuses to sleep.
            while (state.load(std::memory_order_acquire) == kSleeping)
                ::syscall(SYS_futex, &state, FUTEX_WAIT_PRIVATE, kSleeping, nullptr, nullptr, 0);
        }
        state.store(kIdle, std::memory_order_relaxed);
    }

    // Ends the Wait that is under way or about to start.
    void Post()
    {
        if (state.exchange(kPosted, std::memory_order_release) == kSleeping)
            ::syscall(SYS_futex, &state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

private:
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kPosted = 1;
    static constexpr uint32_t kSleeping = 2;
    std::atomic<uint32_t> state{kIdle};
    // The kernel reads the word itself.
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free);
};

} // namespace mirsand
