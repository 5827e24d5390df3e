/*
 * Turns a HAM ILBM file into a PNG preview and prints its size and screen, with a PSNR figure when
 * a second picture is given for comparison. RunViewCommand leaves the disk untouched until the
 * end: the output may not be one of the inputs, then the file is decoded, compared and, if asked,
 * reshaped to the screen's aspect, and once MayReplace agrees the PNG goes through a temporary
 * file. A failing step reports to stderr and returns its exit status.
 */
#include "host/cli/view_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "host/cli/exit_status.h"
#include "host/cli/replace_file.h"
#include "abi/screen_modes.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/psnr.h"
#include "host/imaging/screen_scaler.h"

namespace ham4q::cli {

namespace {

namespace fs = std::filesystem;

// False when a path does not exist, since the error goes into the local code instead of an
// exception; a new output name thus passes.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// An existing preview is replaced only with --yes or a Yes on the terminal.
bool MayReplace(const std::string& output, bool yes) {
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link also counts as an existing file.
    if (yes || !fs::exists(fs::symlink_status(output, error))) return true;
    // The question goes to stderr and the answer comes from stdin, so both must be terminals; in a
    // script the reply is no.
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    std::cerr << output << " already exists. Replace it? [y/N] " << std::flush;
    std::string answer;
    return std::getline(std::cin, answer) && (answer == "y" || answer == "Y" || answer == "yes");
}

// "screen: pal (CAMG 0x21800, pixel aspect 44:44)", or the id alone when
// it names none of the screens.
std::string ScreenLine(const host::IlbmScreen& screen) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(screen.modeId));
    const ScreenMode* mode = ScreenModeOfId(screen.modeId, screen.width);
    const std::string aspect = std::to_string(screen.xAspect) + ":" + std::to_string(screen.yAspect);
    return std::string("screen mode: ") + (mode ? std::string(mode->name) : "no monitor named") + " (CAMG " + id +
           ", pixel aspect " + aspect + ")";
}

}  // namespace

int RunViewCommand(const ViewArguments& arguments) {
    std::string output = arguments.output.value_or(
        fs::path(arguments.input).replace_extension(".png").string());
    for (const auto* read : {&arguments.input, arguments.compare ? &*arguments.compare : nullptr}) {
        if (read && SameFile(output, *read)) {
            std::cerr << "ham4q: " << output << ": is the file being read; give another -o\n";
            return kUsageOrInput;
        }
    }
    std::string error;
    auto bytes = host::ReadFileBytes(arguments.input, error);
    auto picture = bytes ? host::DecodeHamIlbm(*bytes, error) : std::nullopt;
    // Works on the bytes already in memory, and is skipped after a failed decode so that error
    // keeps the first reason.
    const auto screen = picture ? host::ReadIlbmScreen(*bytes, error) : std::nullopt;
    if (!picture || !screen) {
        std::cerr << "ham4q: " << arguments.input << ": " << error << "\n";
        return kUsageOrInput;
    }
    std::optional<double> psnr;
    if (arguments.compare) {
        host::OpenedImage opened = host::OpenImage(*arguments.compare);
        if (!opened.image) {
            std::cerr << "ham4q: " << *arguments.compare << ": " << opened.error << "\n";
            return opened.failure == host::OpenFailure::OutOfMemory ? kOutOfMemory : kUsageOrInput;
        }
        auto& source = opened.image;
        // Measured on the stored pixels, before the aspect step below may change the picture's
        // dimensions.
        psnr = host::Psnr(*picture, host::ToRgb(*source), error);
        if (!psnr) {
            std::cerr << "ham4q: " << *arguments.compare << ": " << error << "\n";
            return kUsageOrInput;
        }
    }
    // A header without an aspect (0) leaves the preview as it is.
    if (arguments.aspect && screen->xAspect > 0 && screen->yAspect > 0) {
        // The cast keeps the fraction: 10:11 gives about 0.91, where integer division would give
        // 0.
        picture = host::ShownAtAspect(*picture, double(screen->xAspect) / screen->yAspect, error);
        if (!picture) {
            std::cerr << "ham4q: " << arguments.input << ": " << error << "\n";
            return kUsageOrInput;
        }
    }
    // Asked after decoding, so a damaged input is reported without troubling the user.
    if (!MayReplace(output, arguments.yes)) {
        std::cerr << "ham4q: " << output << " exists; --yes replaces it\n";
        return kStopped;
    }
    const bool written = WriteThroughTemporaryFile(
        output, [&](const std::string& temp, std::string& reason) { return host::WritePng(temp, *picture, reason); },
        error);
    if (!written) {
        std::cerr << "ham4q: " << output << ": " << error << "\n";
        return kStopped;
    }
    std::cout << output << ": " << picture->width << " x " << picture->height << "\n";
    std::cout << ScreenLine(*screen) << "\n";
    if (psnr) std::cout << "PSNR against " << *arguments.compare << ": " << host::FormatPsnr(*psnr) << " dB\n";
    return kDone;
}

}  // namespace ham4q::cli
