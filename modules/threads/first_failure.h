// The first exception the shares of a job throw (memory that could not be
// had), kept so that the caller's thread throws it again once every share
// has ended; the others are dropped, as they follow from the first.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace ham4q {

class FirstFailure {
  public:
    // Runs `share`; what it throws is kept if nothing was before.
    template <typename Share>
    void Run(Share&& share) noexcept {
        try {
            share();
        } catch (...) {
            const std::lock_guard guard(lock_);
            if (!failure_) failure_ = std::current_exception();
        }
    }

    // Throws the kept exception, if any, and forgets it.
    void Rethrow() {
        std::exception_ptr failure;
        {
            const std::lock_guard guard(lock_);
            failure = std::exchange(failure_, nullptr);
        }
        if (failure) std::rethrow_exception(failure);
    }

    void Clear() {
        const std::lock_guard guard(lock_);
        failure_ = nullptr;
    }

  private:
    std::mutex lock_;
    std::exception_ptr failure_;
};

}  // namespace ham4q
