#include "host/hostlib/host_window.h"

namespace ham4q::host {

HostWindow::HostWindow(int x, int y, int width, int height) {
    record_.window =
        CreateWindow("ham4qHost", "ham4q", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, 0, 0, 0, nullptr);
    mapping_ = win16::FarMapping(record_);
}

HostWindow::~HostWindow() {
    if (record_.window != 0) DestroyWindow(record_.window);
}

}  // namespace ham4q::host
