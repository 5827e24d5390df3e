// The picture readers of `ham4q export` on any bytes.  A picture that is
// accepted must be as large as its header says and fully initialised:
// every row is read and every byte of it observed.  Anything else must be
// refused with a reason.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/header_size.h"
#include "fuzz/observe.h"
#include "fuzz/open_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ham4q;
    std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    auto image = fuzz::OpenPicture(bytes, error);
    if (!image) {
        if (error.empty()) __builtin_trap();  // refused without a reason
        return 0;
    }
    const host::ImageFormat& format = image->Format();
    if (format.width < 1 || format.height < 1 || format.width > 32767 || format.height > 32767) __builtin_trap();
    if (auto stated = fuzz::HeaderSize(bytes)) {
        if (stated->width != format.width || stated->height != format.height) __builtin_trap();
    }
    std::vector<std::uint8_t> row(format.RowBytes());
    // Bottom up, as the module's census asks for rows.
    for (int y = format.height - 1; y >= 0; --y) {
        image->ReadRow(y, row);
        fuzz::ObserveEveryByte(row);
    }
    if (format.mode == host::ColorMode::Indexed) {
        fuzz::ObserveEveryByte(format.red);
        fuzz::ObserveEveryByte(format.green);
        fuzz::ObserveEveryByte(format.blue);
    }
    return 0;
}
