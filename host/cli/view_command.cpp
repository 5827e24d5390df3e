#include "host/cli/view_command.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include "contract/screen_modes.h"
#include "host/cli/exit_status.h"
#include "host/cli/interrupt.h"
#include "host/cli/messages.h"
#include "host/cli/replace_file.h"
#include "host/cli/standard_input.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/psnr.h"
#include "host/imaging/screen_scaler.h"

namespace ham4q::cli {

namespace {

namespace fs = std::filesystem;

// The preview's name without -o: the whole file name with ".png" after it
// ("photo.ham" -> "photo.ham.png").  It cannot be the picture the file was
// made from: an export replaces the picture's extension with ".ham", so
// "photo.png" made "photo.ham", and replacing ".ham" with ".png" would
// name the photograph.
std::string DefaultPreviewName(const std::string& input) { return input + ".png"; }

// Why -o cannot name the preview, or null: view writes PNG into a file.
std::optional<std::string> PreviewNameProblem(const std::string& output) {
    if (output == "-") return "standard output is not supported; give a file name";
    std::string extension = fs::path(output).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!extension.empty() && extension != ".png")
        return "view writes PNG; give a name ending in .png, not " + fs::path(output).extension().string();
    return std::nullopt;
}

// False when a path does not exist, since the error goes into the local code instead of an
// exception; a new output name thus passes.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// An existing preview is replaced only with --yes or a Yes on the terminal.
bool MayReplace(const std::string& output, bool yes) {
    std::error_code error;
    if (yes || !fs::exists(fs::symlink_status(output, error))) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    std::cerr << output << " already exists. Replace it? [y/N] " << std::flush;
    const auto answer = ReadAnswerLine();
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
}

// "screen: pal (CAMG 0x21800, pixel aspect 44:44)", or the id alone when
// it names none of the screens.
std::string ScreenLine(const imaging::IlbmScreen& screen) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(screen.modeId));
    const ScreenMode* mode = ScreenModeOfId(screen.modeId, screen.width);
    const std::string aspect = std::to_string(screen.xAspect) + ":" + std::to_string(screen.yAspect);
    return std::string("screen mode: ") + (mode ? std::string(mode->name) : "no monitor named") + " (CAMG " + id +
           ", pixel aspect " + aspect + ")";
}

// Ends the command for a signal that came: nothing is written after it.
int Interruption(const std::string& input) {
    std::cerr << Prefix() << input << ": interrupted; nothing was written\n";
    return InterruptedStatus();
}

int View(const ViewArguments& arguments) {
    const std::string output = arguments.output.value_or(DefaultPreviewName(arguments.input));
    for (const auto* read : {&arguments.input, arguments.compare ? &*arguments.compare : nullptr}) {
        if (read && SameFile(output, *read)) {
            std::cerr << Prefix() << output << ": is the file being read; give another -o\n";
            return kUsageOrInput;
        }
    }
    if (auto problem = PreviewNameProblem(output)) {
        std::cerr << Prefix() << output << ": " << *problem << "\n";
        return kUsageOrInput;
    }
    std::string error;
    auto bytes = imaging::ReadFileBytes(arguments.input, error);
    auto shown = bytes ? imaging::DecodeHamPicture(*bytes, arguments.display, error) : std::nullopt;
    const auto screen = shown ? imaging::ReadIlbmScreen(*bytes, error) : std::nullopt;
    if (Interrupted()) return Interruption(arguments.input);
    if (!shown || !screen) {
        std::cerr << Prefix() << arguments.input << ": " << error << "\n";
        return error == imaging::kNoMemoryForHamPicture ? kOutOfMemory : kUsageOrInput;
    }
    const std::string model = "HAM" + std::to_string(shown->shownOn.planes) + " as " +
                              std::string(display::ChipSetName(shown->shownOn.chips)) + " shows it";
    std::optional<imaging::RgbImage> picture = std::move(shown->image);
    std::optional<double> psnr;
    std::string compared;  // what was done to the source before comparing
    if (arguments.compare) {
        // The source as export gave it to the module.
        imaging::OpenedImage opened =
            OpenExportPicture(*arguments.compare, arguments.screen, arguments.keepOrientation, arguments.limits);
        if (Interrupted()) return Interruption(arguments.input);
        if (!opened.image) {
            std::cerr << Prefix() << *arguments.compare << ": " << opened.error << "\n";
            return opened.failure == imaging::OpenFailure::OutOfMemory ? kOutOfMemory : kUsageOrInput;
        }
        auto& source = opened.image;
        compared = PictureChanges(opened, arguments.screen);
        psnr = imaging::Psnr(*picture, imaging::ToRgb(*source), error);
        if (!psnr) {
            std::cerr << Prefix() << *arguments.compare << ": " << error << "\n";
            return kUsageOrInput;
        }
    }
    // A header without an aspect (0) leaves the preview as it is.
    if (arguments.aspect && screen->xAspect > 0 && screen->yAspect > 0) {
        picture = imaging::ShownAtAspect(*picture, double(screen->xAspect) / screen->yAspect, error);
        if (!picture) {
            std::cerr << Prefix() << arguments.input << ": " << error << "\n";
            return kUsageOrInput;
        }
    }
    if (Interrupted()) return Interruption(arguments.input);
    const bool mayReplace = MayReplace(output, arguments.yes);
    if (Interrupted()) return Interruption(arguments.input);
    if (!mayReplace) {
        std::cerr << Prefix() << output << " exists; --yes replaces it\n";
        return kStopped;
    }
    // Memory running out or a signal while the preview is written ends the
    // write with false, so that its temporary file is removed.
    bool outOfMemory = false;
    const bool written = WriteThroughTemporaryFile(
        output,
        [&](const std::string& temp, std::string& reason) {
            try {
                return imaging::WritePng(temp, *picture, reason) && !Interrupted();
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
                return false;
            }
        },
        error);
    if (outOfMemory) throw std::bad_alloc();
    if (!written && Interrupted()) return Interruption(arguments.input);
    if (!written) {
        std::cerr << Prefix() << output << ": " << error << "\n";
        return kStopped;
    }
    if (!arguments.quiet)
        std::cout << output << ": " << picture->width << " x " << picture->height << ", " << model << "\n";
    if (psnr) {
        if (!arguments.quiet && !compared.empty())
            std::cout << *arguments.compare << " " << compared << ", as export does\n";
        std::cout << "PSNR against " << *arguments.compare << ": " << imaging::FormatPsnr(*psnr) << " dB ("
                  << display::ChipSetName(shown->shownOn.chips) << ")\n";
    }
    if (!arguments.quiet) std::cout << ScreenLine(*screen) << "\n";
    // A signal after the preview was put in place does not undo it.
    if (Interrupted()) std::cerr << Prefix() << output << ": the signal came after it was written\n";
    return kDone;
}

}  // namespace

int RunViewCommand(const ViewArguments& arguments) {
    InstallInterruptHandler();
    try {
        return View(arguments);
    } catch (const std::bad_alloc&) {
        std::cerr << Prefix() << arguments.input << ": not enough memory\n";
        return kOutOfMemory;
    }
}

}  // namespace ham4q::cli
