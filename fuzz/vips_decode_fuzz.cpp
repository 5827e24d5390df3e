// libvips's side of the host on any bytes, in this process: the command
// runs it in ham4q-decode, where a fuzzer of the command sees none of it.
// The bytes are decoded whole, as the helper decodes a TIFF, WebP, HEIF,
// AVIF, JPEG 2000, JPEG XL or CMYK JPEG file, and then opened for a small
// screen, as `--mode` opens any picture.  A picture that is accepted must
// be as large as it says (as large as the screen, for a screen's), fully
// initialised (every byte of every row observed), and give the same rows
// when walked a second time, with no row error; none is larger than the
// default pixel limit.  A refusal must have a reason.  The screen's fit,
// pixel aspect, size and orientation handling follow from the input's
// length, so that each input keeps its outcome.
#include <glib.h>
#include <vips/vips.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "fuzz/header_size.h"
#include "fuzz/observe.h"
#include "fuzz/open_picture.h"
#include "host/imaging/image_limits.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/screen_scaler.h"
#include "host/imaging/vips_library.h"
#include "host/imaging/vips_reader.h"

namespace {

using namespace ham4q;

// Messages of damaged files are many and tell the fuzzer nothing;
// libvips's own warnings still reach its handler, which takes those that
// report damage as a refusal.
void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

GLogWriterOutput QuietWriter(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }

// One hash per row, top to bottom; every byte of each row observed.
std::vector<std::uint64_t> Walk(imaging::ImageSource& image) {
    std::vector<std::uint8_t> row(image.Format().RowBytes());
    std::vector<std::uint64_t> hashes;
    for (int y = 0; y < image.Format().height; ++y) {
        image.ReadRow(y, row);
        fuzz::ObserveEveryByte(row);
        std::uint64_t hash = 0xCBF29CE484222325u;
        for (std::uint8_t b : row) hash = (hash ^ b) * 0x100000001B3u;
        hashes.push_back(hash);
    }
    return hashes;
}

// The checks every accepted picture passes: a size within the side and
// default pixel limits, every row read twice alike, a palette observed.
void CheckAccepted(imaging::ImageSource& image) {
    const imaging::ImageFormat& format = image.Format();
    if (format.width < 1 || format.height < 1 || format.width > imaging::kMaxImageSide ||
        format.height > imaging::kMaxImageSide)
        __builtin_trap();
    if (std::uint64_t(format.width) * std::uint64_t(format.height) > imaging::kDefaultMaxPixels) __builtin_trap();
    const auto rows = Walk(image);
    if (!image.RowError().empty() || Walk(image) != rows || !image.RowError().empty()) __builtin_trap();
    if (format.mode == imaging::ColorMode::Indexed) {
        fuzz::ObserveEveryByte(format.red);
        fuzz::ObserveEveryByte(format.green);
        fuzz::ObserveEveryByte(format.blue);
    }
}

void DecodeWhole(std::span<const std::uint8_t> bytes) {
    std::string error;
    std::unique_ptr<imaging::ImageSource> image;
    try {
        image = imaging::DecodeWithVips({bytes.begin(), bytes.end()}, error, imaging::ImageLimits{});
    } catch (const std::bad_alloc&) {
        return;  // the command's out-of-memory ending
    }
    if (!image) {
        if (error.empty()) __builtin_trap();  // refused without a reason
        return;
    }
    // libvips's pictures are grey or RGB, never a palette's indices.
    if (image->Format().mode == imaging::ColorMode::Indexed) __builtin_trap();
    if (auto stated = fuzz::HeaderSize(bytes)) {
        if (stated->width != image->Format().width || stated->height != image->Format().height) __builtin_trap();
    }
    CheckAccepted(*image);
}

void OpenForSmallScreen(std::span<const std::uint8_t> bytes) {
    const std::size_t choice = bytes.size();
    imaging::ScreenTarget target;
    // 12 x 8 is the seeds' own size: an upright seed is taken as made for it.
    const bool seedSized = choice / 18 % 2 != 0;
    target.width = seedSized ? 12 : 20;
    target.height = seedSized ? 8 : 13;
    target.fit = static_cast<imaging::ScreenFit>(choice % 3);
    constexpr double kAspects[] = {1.0, 2.0, 0.5};
    target.pixelAspect = kAspects[choice / 3 % 3];
    target.keepOrientation = choice / 36 % 2 != 0;

    // Progress runs down the screen's rows, never backwards or past the end.
    int lastDone = 0;
    auto progress = [&](int done, int total) {
        if (total != target.height || done <= lastDone || done > total) __builtin_trap();
        lastDone = done;
    };
    imaging::OpenedImage opened =
        imaging::OpenForScreen(fuzz::PictureFile(bytes), target, imaging::ImageLimits{}, progress);
    if (!opened.image) {
        if (opened.error.empty() || opened.failure == imaging::OpenFailure::None) __builtin_trap();
        return;
    }
    if (opened.orientation < 1 || opened.orientation > 8) __builtin_trap();
    if (opened.image->Format().width != target.width || opened.image->Format().height != target.height)
        __builtin_trap();
    CheckAccepted(*opened.image);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One thread, and nothing kept from one input to the next: every
    // input starts from the same state, and no worker outlives its input.
    setenv("VIPS_CONCURRENCY", "1", 1);
    g_log_set_default_handler(Quiet, nullptr);
    g_log_set_writer_func(QuietWriter, nullptr, nullptr);
    imaging::StartVips();
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    DecodeWhole(bytes);
    OpenForSmallScreen(bytes);
    return 0;
}
