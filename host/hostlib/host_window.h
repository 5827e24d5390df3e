// The host's main window and the owner record through which the module
// finds it: a record whose first 16-bit word is the window's handle.
#pragma once

#include <cstdint>

#include "win16/far.h"
#include "win16/windows.h"

namespace ham4q::host {

class HostWindow {
  public:
    // A captioned top-level window; by default 100,60 with 440 x 330 pixels.
    explicit HostWindow(int x = 100, int y = 60, int width = 440, int height = 330);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return record_.window; }
    FARPTR ownerInfo() const { return mapping_.address(); }

  private:
    struct OwnerRecord {
        HWND window = 0;
        std::uint16_t reserved = 0;
    };
    OwnerRecord record_;
    win16::FarMapping mapping_;
};

}  // namespace ham4q::host
