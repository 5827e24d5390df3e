#include "host/cli/view_command.h"

#include <filesystem>
#include <iostream>

#include "host/cli/exit_status.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_writer.h"
#include "host/imaging/psnr.h"

namespace ham4q::cli {

int RunViewCommand(const ViewArguments& arguments) {
    std::string error;
    auto picture = host::ReadHamIlbm(arguments.input, error);
    if (!picture) {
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
        psnr = host::Psnr(*picture, host::ToRgb(*source), error);
        if (!psnr) {
            std::cerr << "ham4q: " << *arguments.compare << ": " << error << "\n";
            return kUsageOrInput;
        }
    }
    std::string output = arguments.output.value_or(
        std::filesystem::path(arguments.input).replace_extension(".png").string());
    if (!host::WritePng(output, *picture, error)) {
        std::cerr << "ham4q: " << output << ": " << error << "\n";
        return kUsageOrInput;
    }
    std::cout << output << ": " << picture->width << " x " << picture->height << "\n";
    if (psnr) std::cout << "PSNR against " << *arguments.compare << ": " << host::FormatPsnr(*psnr) << " dB\n";
    return kDone;
}

}  // namespace ham4q::cli
