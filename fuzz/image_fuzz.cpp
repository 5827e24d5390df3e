// libFuzzer target: the picture readers of `ham4q export` on any bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "host/imaging/image_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    std::unique_ptr<ham4q::host::ImageSource> image;
    try {
        image = ham4q::host::DecodeImage(bytes, false, error);
    } catch (const std::bad_alloc&) {
        // A header can state a picture too large for memory; running out counts as a rejection.
        return 0;
    }
    if (!image) return 0;
    const auto& format = image->Format();
    if (format.width < 1 || format.height < 1 || format.width > 32767 || format.height > 32767)
        __builtin_trap();
    // Exactly one row long, so a reader that writes more leaves the allocation.
    std::vector<std::uint8_t> row(format.RowBytes());
    // Bottom to top, so a reader must cope with rows requested against top-down order.
    for (int y = format.height - 1; y >= 0; --y) image->ReadRow(y, row);
    return 0;
}
