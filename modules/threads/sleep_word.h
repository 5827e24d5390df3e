// A 32-bit word that a thread can sleep on until it changes: a futex, with
// a count of sleepers so that a change makes a system call only when
// somebody sleeps.  Unlike std::atomic::wait, it neither spins nor yields
// before sleeping: on a machine whose cores are all taken a yield hands
// the core to another process for a whole time slice.  The waiter counts
// itself before it looks at the word again and the changer looks at the
// count after it stores (both sequentially consistent), so one of them
// always sees the other.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ham4q {

class SleepWord {
  public:
    std::uint32_t Load() const { return word_.load(std::memory_order_acquire); }

    // Stores (or adds to) the word and wakes the threads that sleep on it.
    void Store(std::uint32_t value) {
        word_.store(value, std::memory_order_seq_cst);
        WakeSleepers();
    }
    void Add(std::uint32_t amount) {
        word_.fetch_add(amount, std::memory_order_seq_cst);
        WakeSleepers();
    }

    // Sleeps while the word is `seen`; may also return early (a signal).
    void SleepWhile(std::uint32_t seen) {
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        if (word_.load(std::memory_order_seq_cst) == seen)
            syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word_), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

  private:
    void WakeSleepers() {
        if (sleepers_.load(std::memory_order_seq_cst) != 0)
            syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word_), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
                    nullptr, 0);
    }

    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    std::atomic<std::uint32_t> word_{0};
    std::atomic<std::uint32_t> sleepers_{0};
};

// How long a waiter looks again before it sleeps.  Waking a sleeper costs
// the waker a system call and the sleeper's core an interrupt, so a wait
// that is often very short is spun through for a moment first, with the
// processor's pause between looks.
class SpinBudget {
  public:
    explicit SpinBudget(std::chrono::nanoseconds budget) : budget_(budget) {}

    // Pauses and returns true while the budget lasts; false from then on.
    bool Spin() {
        if (spent_) return false;
        if (looks_++ == 0) start_ = std::chrono::steady_clock::now();
        if (looks_ % 16 == 0 && std::chrono::steady_clock::now() - start_ > budget_) {
            spent_ = true;
            return false;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        return true;
    }

  private:
    std::chrono::nanoseconds budget_;
    std::chrono::steady_clock::time_point start_{};
    unsigned looks_ = 0;
    bool spent_ = false;
};

// How long a waiter spins.  A sleeping thread takes on the order of
// 100 us to run again once woken (a virtual machine's processor may have
// to be scheduled first), longer than the other thread usually needs, so
// a waiter with a core of its own spins that long; one that shares a core
// would take it from the very thread it waits for, so it spins only a
// moment.
inline constexpr std::chrono::nanoseconds kLongSpin = std::chrono::microseconds(200);
inline constexpr std::chrono::nanoseconds kShortSpin = std::chrono::microseconds(2);

// The spin for waits among `busyThreads` threads when `freeCores` cores
// are free: long when each has one of its own.
inline std::chrono::nanoseconds SpinBeforeSleeping(int busyThreads, int freeCores) {
    return busyThreads <= freeCores ? kLongSpin : kShortSpin;
}

// Waits until `ready` holds for the word's value, looking again for
// `spin`, then sleeping on the word between its changes; returns that
// value.  No wake-up is lost: the word sleeps only while it still holds
// the value `ready` refused, and every change of it wakes its sleepers.
template <typename Ready>
std::uint32_t AwaitWord(SleepWord& word, std::chrono::nanoseconds spin, Ready ready) {
    SpinBudget budget(spin);
    for (;;) {
        const std::uint32_t seen = word.Load();
        if (ready(seen)) return seen;
        if (!budget.Spin()) word.SleepWhile(seen);
    }
}

}  // namespace ham4q
