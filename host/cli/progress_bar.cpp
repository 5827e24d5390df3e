#include "host/cli/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace ham4q::cli {

namespace {

constexpr int kWidth = 30;
constexpr int kFixedColumns = kWidth + 2 + 5 + 1;  // "[...]", " 100%", " "

// The terminal's width in columns; 80 when it cannot be told.
int TerminalColumns() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

void ProgressBar::Update(std::int32_t done, std::int32_t total) {
    if (total <= 0) return;
    int percent = static_cast<int>(100LL * done / total);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    // One column is left free: a line that fills the last one wraps on
    // some terminals.
    const int room = TerminalColumns() - 1 - kFixedColumns;
    if (room < 0) return;
    const int label = static_cast<int>(label_.size()) < room ? static_cast<int>(label_.size()) : room;
    int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%% %.*s\033[K", filled, "##############################", kWidth - filled, "",
                 percent, label, label_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (!drawn_) return;
    std::fputc('\n', stderr);
    drawn_ = false;
}

}  // namespace ham4q::cli
