// --mode NAME, --size WxH and --fit pad|crop|stretch of `ham4q export`:
// the screen a picture is scaled to before the module gets it, and
// `ham4q modes`, the list of the screens by name.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "contract/screen_modes.h"
#include "host/imaging/screen_scaler.h"

namespace ham4q::cli {

struct ScreenChoice {
    const ScreenMode* mode = nullptr;  // none for a --size of square pixels
    int width = 0, height = 0;         // --size, else the mode's
    imaging::ScreenFit fit = imaging::ScreenFit::Pad;

    imaging::ScreenTarget Target() const { return {width, height, mode ? mode->PixelAspect() : 1.0, fit, false}; }
};

// The options as given (each may be missing), checked against each other
// and the module's choices; a usage error's text when they do not agree.
struct ScreenOptions {
    std::optional<std::string> mode, size, fit;
};
std::optional<ScreenChoice> ChooseScreen(const ScreenOptions& options, bool qualityModule, bool ham8,
                                         std::optional<bool> interlace, std::string& error);

// The screen mode a user's name means: any case ("PAL" is pal); null
// when it names none, with `nearest` set to a name one or two letters
// away, if there is one ("pall": pal).
const ScreenMode* ScreenModeNamed(const std::string& name, std::string& nearest);

// The picture an export gives the module, and `view --compare` compares
// with: turned upright as its EXIF orientation says (unless
// `keepOrientation`), then scaled to `screen` when one is chosen.
imaging::OpenedImage OpenExportPicture(const std::string& path, const std::optional<ScreenChoice>& screen,
                                       bool keepOrientation, const imaging::ImageLimits& limits,
                                       const std::function<void(int done, int total)>& progress = {});

// What the opening did to the picture, for a line of its own ("turned
// upright from EXIF orientation 6; scaled to the pal screen, 320 x 256"),
// or empty when it is the picture as stored.
std::string PictureChanges(const imaging::OpenedImage& opened, const std::optional<ScreenChoice>& screen);

// The table `ham4q modes` prints.
void PrintScreenModes(std::ostream& out);

// Why the command answers the module's size warning itself, on one line.
std::string SizeWarningReason(const ScreenChoice& choice);

}  // namespace ham4q::cli
