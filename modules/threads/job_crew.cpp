#include "modules/threads/job_crew.h"

#include <utility>

namespace ham4q {

// What a helper reads of a job (share_, stopping_) is written before the
// job's count and read after it, and the counts are sequentially
// consistent, so each job is seen whole.
JobCrew::JobCrew(WorkerGroup& workers, std::size_t helpers, std::chrono::nanoseconds spin)
    : workers_(workers), spin_(spin) {
    if (helpers > 0 && workers_.Launch(helpers, [this](std::size_t helper) { Help(helper); })) helpers_ = helpers;
}

JobCrew::~JobCrew() {
    if (helpers_ == 0) return;
    stopping_ = true;
    jobs_.Add(1);
    try {
        workers_.Join();
    } catch (...) {
        // A helper's own failures are the jobs', reported by Run.
    }
}

void JobCrew::AwaitChange(SleepWord& word, std::uint32_t seen) const {
    (void)AwaitWord(word, spin_, [seen](std::uint32_t now) { return now != seen; });
}

void JobCrew::Guarded(std::size_t share) noexcept {
    failures_.Run([&] { (*share_)(share); });
}

void JobCrew::Help(std::size_t helper) {
    for (std::uint32_t seen = 0;;) {
        AwaitChange(jobs_, seen);
        seen = jobs_.Load();
        if (stopping_) return;
        Guarded(helper + 1);
        ended_.Add(1);
    }
}

void JobCrew::Run(const Share& share) {
    share_ = &share;
    const std::uint32_t ended = ended_.Load() + static_cast<std::uint32_t>(helpers_);
    if (helpers_ > 0) jobs_.Add(1);
    Guarded(0);
    for (std::uint32_t now; (now = ended_.Load()) != ended;) AwaitChange(ended_, now);
    share_ = nullptr;
    failures_.Rethrow();
}

}  // namespace ham4q
