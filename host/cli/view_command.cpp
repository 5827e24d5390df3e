#include "host/cli/view_command.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "host/cli/exit_status.h"
#include "host/cli/replace_file.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/psnr.h"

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
    std::string answer;
    return std::getline(std::cin, answer) && (answer == "y" || answer == "Y" || answer == "yes");
}

}  // namespace

int RunViewCommand(const ViewArguments& arguments) {
    const std::string output = arguments.output.value_or(DefaultPreviewName(arguments.input));
    for (const auto* read : {&arguments.input, arguments.compare ? &*arguments.compare : nullptr}) {
        if (read && SameFile(output, *read)) {
            std::cerr << "ham4q: " << output << ": is the file being read; give another -o\n";
            return kUsageOrInput;
        }
    }
    if (auto problem = PreviewNameProblem(output)) {
        std::cerr << "ham4q: " << output << ": " << *problem << "\n";
        return kUsageOrInput;
    }
    std::string error;
    auto shown = host::ReadHamPicture(arguments.input, arguments.display, error);
    if (!shown) {
        std::cerr << "ham4q: " << arguments.input << ": " << error << "\n";
        return kUsageOrInput;
    }
    const host::RgbImage* picture = &shown->image;
    const std::string model = "HAM" + std::to_string(shown->shownOn.planes) + " as " +
                              std::string(display::ChipSetName(shown->shownOn.chips)) + " shows it";
    std::optional<double> psnr;
    if (arguments.compare) {
        host::OpenedImage opened = host::OpenImage(*arguments.compare, arguments.limits);
        if (!opened.image) {
            std::cerr << "ham4q: " << *arguments.compare << ": " << opened.error << "\n";
            return opened.failure == host::OpenFailure::OutOfMemory ? kOutOfMemory : kUsageOrInput;
        }
        auto& source = opened.image;
        psnr = host::Psnr(*picture, host::ToRgb(*source), error);
        if (!psnr) {
            std::cerr << "ham4q: " << *arguments.compare << ": " << error << "\n";
            return kUsageOrInput;
        }
    }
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
    std::cout << output << ": " << picture->width << " x " << picture->height << ", " << model << "\n";
    if (psnr)
        std::cout << "PSNR against " << *arguments.compare << ": " << host::FormatPsnr(*psnr) << " dB ("
                  << display::ChipSetName(shown->shownOn.chips) << ")\n";
    return kDone;
}

}  // namespace ham4q::cli
