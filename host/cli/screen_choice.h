// --mode NAME, --size WxH and --fit pad|crop|stretch of `ham4q export`:
// the screen a picture is scaled to before the module gets it, and
// `ham4q modes`, the list of the screens by name.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "contract/screen_modes.h"
#include "host/imaging/screen_scaler.h"

namespace ham4q::cli {

struct ScreenChoice {
    const ScreenMode* mode = nullptr;  // none for a --size of square pixels
    int width = 0, height = 0;         // --size, else the mode's
    host::ScreenFit fit = host::ScreenFit::Pad;

    host::ScreenTarget Target() const {
        return {width, height, mode ? mode->PixelAspect() : 1.0, fit};
    }
};

// The options as given (each may be missing), checked against each other
// and the module's choices; a usage error's text when they do not agree.
struct ScreenOptions {
    std::optional<std::string> mode, size, fit;
};
std::optional<ScreenChoice> ChooseScreen(const ScreenOptions& options, bool qualityModule, bool ham8,
                                         std::optional<bool> interlace, std::string& error);

// The table `ham4q modes` prints.
void PrintScreenModes(std::ostream& out);

// Why the command answers the module's size warning itself, on one line.
std::string SizeWarningReason(const ScreenChoice& choice);

}  // namespace ham4q::cli
