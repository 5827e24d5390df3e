/*
 * Draws a progress bar on one line of standard error, redrawn only when the whole percentage
 * changes; Finish ends the line if a bar was drawn.
 */
#include "host/cli/progress_bar.h"

#include <cstdio>

namespace ham4q::cli {

void ProgressBar::Update(std::int32_t done, std::int32_t total) {
    if (total <= 0) return;
    int percent = static_cast<int>(100LL * done / total);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    constexpr int kWidth = 30;
    // 45 percent fills 45 * 30 / 100 = 13 of the 30 places.
    int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%% %s", filled, "##############################",
                 kWidth - filled, "", percent, label_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (!drawn_) return;
    std::fputc('\n', stderr);
    drawn_ = false;
}

}  // namespace ham4q::cli
