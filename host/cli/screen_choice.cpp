#include "host/cli/screen_choice.h"

#include <cstdio>
#include <iomanip>

#include "host/imaging/image_limits.h"

namespace ham4q::cli {

namespace {

std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
    int width = 0, height = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &extra) != 3 || (x != 'x' && x != 'X'))
        return std::nullopt;
    if (!host::FitsImageLimits(width, height)) return std::nullopt;
    return std::pair{width, height};
}

std::optional<host::ScreenFit> ParseFit(const std::string& text) {
    if (text == "pad") return host::ScreenFit::Pad;
    if (text == "crop") return host::ScreenFit::Crop;
    if (text == "stretch") return host::ScreenFit::Stretch;
    return std::nullopt;
}

}  // namespace

std::optional<ScreenChoice> ChooseScreen(const ScreenOptions& options, bool qualityModule, bool ham8,
                                         std::optional<bool> interlace, std::string& error) {
    if (!options.mode && !options.size) {
        if (options.fit) error = "export: --fit needs --mode or --size";
        return std::nullopt;
    }
    ScreenChoice choice;
    if (options.mode) {
        choice.mode = FindScreenMode(*options.mode);
        if (!choice.mode) {
            error = "export: unknown screen mode " + *options.mode + " ('ham4q modes' lists them)";
            return std::nullopt;
        }
        if (choice.mode->agaOnly && !(qualityModule && ham8)) {
            error = "export: --mode " + *options.mode + " is a HAM8 screen: it needs --encoder Q --ham8";
            return std::nullopt;
        }
        if (interlace && *interlace != choice.mode->Interlaced()) {
            error = std::string("export: --mode ") + *options.mode + " is " +
                    (choice.mode->Interlaced() ? "" : "not ") + "interlaced; it cannot go with " +
                    (*interlace ? "--interlace" : "--no-interlace");
            return std::nullopt;
        }
        choice.width = choice.mode->width;
        choice.height = choice.mode->height;
    }
    if (options.size) {
        auto size = ParseSize(*options.size);
        if (!size) {
            error = "export: --size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(host::kMaxImageSide);
            return std::nullopt;
        }
        std::tie(choice.width, choice.height) = *size;
    }
    if (options.fit) {
        auto fit = ParseFit(*options.fit);
        if (!fit) {
            error = "export: --fit needs pad, crop or stretch";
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
        out << std::left << std::setw(22) << mode.name << std::setw(11) << size << std::setw(13)
            << (mode.agaOnly ? "AGA (HAM8)" : "OCS ECS AGA") << std::setw(20) << aspect << id << "\n";
    }
    out << "HAM6 takes the lores screens; HAM8 (--encoder Q --ham8) any of them.\n";
}

std::string SizeWarningReason(const ScreenChoice& choice) {
    const std::string size = std::to_string(choice.width) + " x " + std::to_string(choice.height);
    return "the module warns that " + size + " is not one of its standard sizes; it is the size asked for" +
           (choice.mode ? " (" + std::string(choice.mode->name) + " screen)" : std::string()) + ", so OK";
}

}  // namespace ham4q::cli
