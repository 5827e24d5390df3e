#include "hamx/worker_threads.h"

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ham4q::hamx {

void RunShares(std::size_t shares, const std::function<void(std::size_t share)>& share) {
    std::exception_ptr failure;
    std::mutex failureLock;
    auto guarded = [&](std::size_t t) noexcept {
        try {
            share(t);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> pool;
        std::size_t launched = 1;
        try {
            if (shares > 1) pool.reserve(shares - 1);
            for (; launched < shares; ++launched) pool.emplace_back(guarded, launched);
        } catch (...) {
            // Out of threads or of memory for them: the caller takes the rest.
        }
        if (shares > 0) guarded(0);
        for (std::size_t t = launched; t < shares; ++t) guarded(t);
    }  // the threads are joined here
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ham4q::hamx
