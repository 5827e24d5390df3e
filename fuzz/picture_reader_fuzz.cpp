// The picture readers of `ham4q export` on any bytes.  A picture that is
// accepted must be as large as its header says and fully initialised:
// every row is read and every byte of it observed.  Anything else must be
// refused with a reason, and none is larger than the command's default
// pixel limit, so that no input makes the readers take more memory than
// that limit allows.  Rows are walked as the module walks them, top to
// bottom once per pass: the second walk (which reads the file again) gives
// the same rows, and no row of an accepted picture in an unchanged file
// is an error.  A PNG decoded again on each walk, as one past the
// whole-decode limit is, gives the same rows on each walk, or, when the
// whole decoding refuses the file, a row error by the end of its first walk.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/header_size.h"
#include "fuzz/observe.h"
#include "fuzz/open_picture.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/image_limits.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_reader.h"

namespace {

// One hash per row, top to bottom; every byte of each row observed.
std::vector<std::uint64_t> Walk(ham4q::imaging::ImageSource& image) {
    std::vector<std::uint8_t> row(image.Format().RowBytes());
    std::vector<std::uint64_t> hashes;
    for (int y = 0; y < image.Format().height; ++y) {
        image.ReadRow(y, row);
        ham4q::fuzz::ObserveEveryByte(row);
        std::uint64_t hash = 0xCBF29CE484222325u;
        for (std::uint8_t b : row) hash = (hash ^ b) * 0x100000001B3u;
        hashes.push_back(hash);
    }
    return hashes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ham4q;
    std::span<const std::uint8_t> bytes(data, size);
    const std::string path = fuzz::PictureFile(bytes);
    std::string error;
    auto image = imaging::OpenImage(path, error);
    std::vector<std::uint64_t> rows;
    if (!image) {
        if (error.empty()) __builtin_trap();  // refused without a reason
    } else {
        const imaging::ImageFormat& format = image->Format();
        if (format.width < 1 || format.height < 1 || format.width > 32767 || format.height > 32767) __builtin_trap();
        if (std::uint64_t(format.width) * std::uint64_t(format.height) > imaging::kDefaultMaxPixels) __builtin_trap();
        if (auto stated = fuzz::HeaderSize(bytes)) {
            if (stated->width != format.width || stated->height != format.height) __builtin_trap();
        }
        rows = Walk(*image);
        if (Walk(*image) != rows || !image->RowError().empty()) __builtin_trap();
        if (format.mode == imaging::ColorMode::Indexed) {
            fuzz::ObserveEveryByte(format.red);
            fuzz::ObserveEveryByte(format.green);
            fuzz::ObserveEveryByte(format.blue);
        }
    }
    if (imaging::HasPngSignature(bytes)) {
        auto input = imaging::OpenInput(path, error);
        if (!input) __builtin_trap();  // the file was opened a moment ago
        auto streamed = imaging::OpenPng(std::move(input), error, imaging::PngReadOptions{0, 64, {}});
        if (!streamed) {
            if (image) __builtin_trap();  // refused what the whole decoding accepts
            return 0;
        }
        const auto streamedRows = Walk(*streamed);
        const bool rowError = !streamed->RowError().empty();
        if (image ? rowError || streamedRows != rows : !rowError) __builtin_trap();
        // The second walk decodes the file again, from its signature.
        if (image && (Walk(*streamed) != rows || !streamed->RowError().empty())) __builtin_trap();
    }
    return 0;
}
