// libFuzzer target: the picture readers of `ham4q export` (libpng and
// stb_image behind our limits) on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/imaging/png_reader.h"
#include "host/imaging/stb_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    auto image = ham4q::host::HasPngSignature(bytes) ? ham4q::host::DecodePng(bytes, error)
                                                     : ham4q::host::DecodeWithStb(bytes, error);
    if (!image) return 0;
    const auto& format = image->Format();
    if (format.width < 1 || format.height < 1 || format.width > 32767 || format.height > 32767)
        __builtin_trap();
    std::vector<std::uint8_t> row(format.RowBytes());
    for (int y = format.height - 1; y >= 0; --y) image->ReadRow(y, row);
    return 0;
}
