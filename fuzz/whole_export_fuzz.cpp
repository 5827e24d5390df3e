// Whole exports of small random pictures (grayscale, indexed with a random
// palette, RGB; up to 24 x 24, either interlace choice, the default
// thread count or one to four threads) through the host library.  The
// file must be byte for byte the independent model's, so every code is
// the model's, and `view`'s decoder must read it back as a picture of the
// exported size with every pixel written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_picture.h"
#include "fuzz/module_session.h"
#include "fuzz/observe.h"
#include "host/hostlib/export_host.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "reference_encoder.h"
#include "win16/backends.h"

namespace {

using ham4q::fuzz::FuzzBytes;

}  // namespace

// The module is loaded before the first input, so that its coverage
// counters are known from the start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ham4q::fuzz::Module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ham4q;
    FuzzBytes in({data, size});
    fuzz::UseThreads(in.Byte() % 5);
    const imaging::ImageFormat shape = fuzz::PictureFormat(in, 24);
    const bool interlaced = in.Flag();
    auto [format, pixels] = fuzz::PaintPicture(in, shape);

    std::vector<testing::RgbPixel> model;
    for (std::size_t i = 0; i < static_cast<std::size_t>(format.width) * format.height; ++i) {
        if (format.mode == imaging::ColorMode::Rgb) {
            model.push_back({pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]});
        } else if (format.mode == imaging::ColorMode::Indexed) {
            const auto k = pixels[i];
            model.push_back({format.red[k], format.green[k], format.blue[k]});
        } else {
            model.push_back({pixels[i], pixels[i], pixels[i]});
        }
    }
    const auto expected = testing::ReferenceHamFile(model, format.width, format.height, interlaced);

    const auto target = fuzz::ScratchDirectory() / "picture.ham";
    win16::NonInteractiveOptions options;
    options.dialogActions = {win16::TypeText(edt1, target.string()), win16::SetCheck(chx1, interlaced)};
    fuzz::UiForInput ui(std::make_shared<win16::NonInteractiveBackend>(std::move(options)));
    imaging::MemoryImage image(format, std::move(pixels));
    host::ExportRequest request;
    request.documentName = "picture";
    const host::ExportReport report = host::RunExport(fuzz::Module(), fuzz::Window(), image, request);
    if (!report.completed || report.result != 0) {
        std::fprintf(stderr, "export failed: result %d %s\n", report.result, report.protocolError.c_str());
        __builtin_trap();
    }
    const auto file = fuzz::FileContents(target);
    fuzz::EmptyScratchDirectory();
    if (file != expected) {
        std::size_t at = 0;
        while (at < file.size() && at < expected.size() && file[at] == expected[at]) ++at;
        std::fprintf(stderr, "%zu bytes, the model's %zu; first difference at %zu\n", file.size(), expected.size(), at);
        __builtin_trap();
    }
    std::string error;
    const auto decoded = imaging::DecodeHamIlbm(file, error);
    if (!decoded || decoded->width != format.width || decoded->height != format.height) {
        std::fprintf(stderr, "view refuses the file: %s\n", error.c_str());
        __builtin_trap();
    }
    fuzz::ObserveEveryByte(decoded->pixels);
    return 0;
}
