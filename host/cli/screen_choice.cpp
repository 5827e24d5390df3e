/*
 * Turns the screen options into one ScreenChoice and opens pictures to suit it. ChooseScreen looks
 * up the mode, checks it against the encoder and interlace choices, and lets an explicit size
 * override the mode's. The choice then goes to OpenExportPicture, which scales the picture or,
 * without a screen, only turns it, and to PictureChanges and SizeWarningReason, which put it into
 * words. The name lookup and the printed list read the same mode table.
 */
#include "host/cli/screen_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iomanip>
#include <new>
#include <vector>

#include "host/imaging/image_limits.h"
#include "host/imaging/orientation.h"

namespace ham4q::cli {

namespace {

std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
    int width = 0, height = 0;
    char x = 0, extra = 0;
    // Exactly three conversions must succeed: the fourth catches text after the height. "320x256"
    // gives 3, "320x256a" gives 4 and "320x" gives 2, so only the first passes.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &extra) != 3 || (x != 'x' && x != 'X'))
        return std::nullopt;
    if (!imaging::FitsImageLimits(width, height)) return std::nullopt;
    return std::pair{width, height};
}

std::optional<imaging::ScreenFit> ParseFit(const std::string& text) {
    if (text == "pad") return imaging::ScreenFit::Pad;
    if (text == "crop") return imaging::ScreenFit::Crop;
    if (text == "stretch") return imaging::ScreenFit::Stretch;
    return std::nullopt;
}

// The letters to change, add or drop to make one word the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Two rows of the distance table are enough: previous[j] is the distance from the letters of
    // `a` handled so far to the first j letters of `b`. The swap after each letter makes the
    // finished row the previous one, so the result is read from there, also when `a` is empty.
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace

const ScreenMode* ScreenModeNamed(const std::string& name, std::string& nearest) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const ScreenMode* mode = FindScreenMode(lower)) return mode;
    // Starting at 3 with a strict comparison admits distances of 1 and 2 only; among equal
    // distances the first mode in the table stays. An exact match has returned before this,
    // leaving `nearest` as it was.
    std::size_t best = 3;
    nearest.clear();
    for (const auto& mode : kScreenModes)
        if (const std::size_t distance = EditDistance(lower, mode.name); distance < best) {
            best = distance;
            nearest = mode.name;
        }
    return nullptr;
}

imaging::OpenedImage OpenExportPicture(const std::string& path, const std::optional<ScreenChoice>& screen,
                                       bool keepOrientation, const imaging::ImageLimits& limits,
                                       const std::function<void(int done, int total)>& progress) {
    if (screen) {
        imaging::ScreenTarget target = screen->Target();
        // Target() knows nothing of the orientation choice, so it is added here before the picture
        // is opened.
        target.keepOrientation = keepOrientation;
        return imaging::OpenForScreen(path, target, limits, progress);
    }
    imaging::OpenedImage opened = imaging::OpenImage(path, limits);
    // A picture that failed to open counts as orientation 1, so it returns at once with its own
    // error and failure kind.
    const int orientation = keepOrientation || !opened.image ? 1 : imaging::ExifOrientation(path);
    if (orientation == 1) return opened;
    try {
        opened.image = imaging::TurnedUpright(*opened.image, orientation, opened.error);
        if (!opened.image) opened.failure = imaging::OpenFailure::Unreadable;
        opened.orientation = orientation;
    } catch (const std::bad_alloc&) {
        // Callers test `image` to see whether opening worked; without the reset the unturned
        // picture would pass as a good one.
        opened.image.reset();
        opened.failure = imaging::OpenFailure::OutOfMemory;
        opened.error = "not enough memory for the image";
    }
    return opened;
}

std::string PictureChanges(const imaging::OpenedImage& opened, const std::optional<ScreenChoice>& screen) {
    std::string said;
    if (opened.orientation != 1) said = "turned upright from EXIF orientation " + std::to_string(opened.orientation);
    if (screen) {
        if (!said.empty()) said += "; ";
        said += "scaled to " + (screen->mode ? "the " + std::string(screen->mode->name) + " screen, " : std::string()) +
                std::to_string(screen->width) + " x " + std::to_string(screen->height);
    }
    return said;
}

std::optional<ScreenChoice> ChooseScreen(const ScreenOptions& options, bool qualityModule, bool ham8,
                                         std::optional<bool> interlace, std::string& error) {
    // Null means both "no screen asked for" and "options refused". Only the text in `error` tells
    // them apart, and it is not cleared here, so the caller must pass it in empty.
    if (!options.mode && !options.size) {
        if (options.fit) error = "--fit needs --mode or --size";
        return std::nullopt;
    }
    ScreenChoice choice;
    if (options.mode) {
        std::string nearest;
        choice.mode = ScreenModeNamed(*options.mode, nearest);
        if (!choice.mode) {
            error = "unknown screen mode " + *options.mode +
                    (nearest.empty() ? "" : "; did you mean " + nearest + "?") + " ('ham4q modes' lists them)";
            return std::nullopt;
        }
        // Such a mode needs both the quality module and HAM8; the message names --encoder as well
        // when the module is the other one.
        if (choice.mode->agaOnly && !(qualityModule && ham8)) {
            error = "--mode " + *options.mode + " is a HAM8 screen: it needs " +
                    (qualityModule ? std::string("--ham8") : std::string("--ham8 with --encoder fast, good or best"));
            return std::nullopt;
        }
        // With neither interlace option given, a mode of either kind is accepted.
        if (interlace && *interlace != choice.mode->Interlaced()) {
            error = std::string("--mode ") + *options.mode + " is " + (choice.mode->Interlaced() ? "" : "not ") +
                    "interlaced; it cannot go with " + (*interlace ? "--interlace" : "--no-interlace");
            return std::nullopt;
        }
        choice.width = choice.mode->width;
        choice.height = choice.mode->height;
    }
    if (options.size) {
        auto size = ParseSize(*options.size);
        if (!size) {
            error = "--size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(imaging::kMaxImageSide);
            return std::nullopt;
        }
        // Replaces the mode's size but keeps the mode, so Target() still uses its pixel aspect:
        // pal with --size 640x256 is 640 wide with pal's pixels. Without a mode the aspect is 1.0.
        std::tie(choice.width, choice.height) = *size;
    }
    if (options.fit) {
        auto fit = ParseFit(*options.fit);
        if (!fit) {
            error = "--fit needs pad, crop or stretch";
            return std::nullopt;
        }
        choice.fit = *fit;
    }
    return choice;
}

void PrintScreenModes(std::ostream& out) {
    out << "mode                  size       chip sets    pixel aspect (x:y)  CAMG mode id\n";
    for (const auto& mode : kScreenModes) {
        const std::string size = std::to_string(mode.width) + "x" + std::to_string(mode.height);
        const std::string aspect = std::to_string(mode.xAspect) + ":" + std::to_string(mode.yAspect);
        char id[16];
        std::snprintf(id, sizeof id, "0x%05X", static_cast<unsigned>(mode.modeId));
        // setw holds for the next item only, so each column sets its own; 22, 11, 13 and 20 match
        // the column starts in the heading. Size and aspect are joined into strings first so that
        // each is padded as one item.
        out << std::left << std::setw(22) << mode.name << std::setw(11) << size << std::setw(13)
            << (mode.agaOnly ? "AGA (HAM8)" : "OCS ECS AGA") << std::setw(20) << aspect << id << "\n";
    }
    out << "HAM6 takes the lores screens; HAM8 (--ham8, with --encoder fast, good or best)\n"
           "any of them.\n";
}

std::string SizeWarningReason(const ScreenChoice& choice) {
    const std::string size = std::to_string(choice.width) + " x " + std::to_string(choice.height);
    // The size is the final one, after any --size, so it can differ from that of the mode named
    // beside it.
    return "the module warns that " + size + " is not one of its standard sizes; it is the size asked for" +
           (choice.mode ? " (" + std::string(choice.mode->name) + " screen)" : std::string()) + ", so OK";
}

}  // namespace ham4q::cli
