// Whole exports through the quality module HAMX.4QE with the choices of its
// save dialog taken from the input: HAM6 or HAM8, fast, good or best,
// each dithering, raw or compressed rows, the default thread count or one
// to four threads, on small grey, indexed or RGB pictures (up to 32 x 32)
// of either interlace choice.  Every export must end with the file
// written, nothing held and no file but the target left; the file must be
// the one the same choices give on one thread, and `view`'s decoder must
// read it back as a picture of the exported size with every pixel written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "contract/quality_choices.h"
#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_picture.h"
#include "fuzz/module_session.h"
#include "fuzz/observe.h"
#include "host/hostlib/export_host.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "win16/backends.h"
#include "win16/testing.h"

namespace {

using ham4q::fuzz::FuzzBytes;

struct Choices {
    bool ham8, compress, interlaced;
    int quality, dither;
};

[[noreturn]] void Fail(const char* what, const ham4q::host::ExportReport& report) {
    std::fprintf(stderr, "%s: result %d%s%s\n", what, report.result, report.protocolError.empty() ? "" : ", ",
                 report.protocolError.c_str());
    __builtin_trap();
}

// One export of `image` with the choices; the file it wrote.
std::vector<std::uint8_t> Export(const ham4q::imaging::MemoryImage& image, const Choices& choices) {
    using namespace ham4q;
    const auto target = fuzz::ScratchDirectory() / "picture.ham";
    win16::NonInteractiveOptions options;
    options.dialogActions = {
        win16::TypeText(edt1, target.string()),         win16::SetCheck(chx1, choices.interlaced),
        win16::SelectItem(idcQuality, choices.quality), win16::SetCheck(idcHam8, choices.ham8),
        win16::SelectItem(idcDither, choices.dither),   win16::SetCheck(idcCompress, choices.compress)};
    fuzz::UiForInput ui(std::make_shared<win16::NonInteractiveBackend>(std::move(options)));
    imaging::MemoryImage copy = image;
    host::ExportRequest request;
    request.documentName = "picture";
    const std::size_t instances = win16::testing::LiveProcInstances();
    const host::ExportReport report = host::RunExport(fuzz::QualityModule(), fuzz::Window(), copy, request);
    if (!report.completed || report.result != 0) Fail("export failed", report);
    fuzz::ExpectNothingHeld(instances);
    if (win16::testing::LiveTempFiles() != 0 || fuzz::ScratchFiles() != std::vector<std::string>{"picture.ham"})
        Fail("files left beside the target", report);
    auto file = fuzz::FileContents(target);
    fuzz::EmptyScratchDirectory();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ham4q::fuzz::QualityModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ham4q;
    FuzzBytes in({data, size});
    const std::uint8_t options = in.Byte();
    Choices choices;
    choices.ham8 = options & 1;
    choices.compress = options & 2;
    choices.interlaced = options & 4;
    choices.quality = (options >> 3) % 3;
    choices.dither = (options >> 5) % 3;
    const int threads = in.Byte() % 5;
    auto [format, pixels] = fuzz::PaintPicture(in, fuzz::PictureFormat(in, 32));
    const imaging::MemoryImage image(format, std::move(pixels));

    fuzz::UseThreads(threads);
    const auto file = Export(image, choices);
    fuzz::UseThreads(1);
    const auto alone = threads == 1 ? file : Export(image, choices);
    if (file != alone) {
        std::fprintf(stderr, "%zu bytes on %d threads, %zu on one\n", file.size(), threads, alone.size());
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
