// The HAM6 and HAM8 ILBM decoder of `ham4q view` on any bytes (raw and ByteRun1
// bodies).  A picture that is accepted has the size its BMHD states and
// every pixel byte written, on the chip set of its mode and on AGA.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/observe.h"
#include "host/imaging/ham_ilbm_decoder.h"

namespace {

// The width and height of the last BMHD before the BODY, found by a
// plain scan of the chunks.
bool StatedSize(std::span<const std::uint8_t> file, int& width, int& height) {
    bool found = false;
    for (std::size_t at = 12; at + 12 <= file.size();) {
        const std::uint32_t length =
            std::uint32_t(file[at + 4]) << 24 | file[at + 5] << 16 | file[at + 6] << 8 | file[at + 7];
        if (std::memcmp(&file[at], "BODY", 4) == 0) break;
        if (std::memcmp(&file[at], "BMHD", 4) == 0) {
            width = file[at + 8] << 8 | file[at + 9];
            height = file[at + 10] << 8 | file[at + 11];
            found = true;
        }
        at += 8 + std::size_t{length} + (length & 1);
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> file(data, size);
    std::string error;
    auto picture = ham4q::imaging::DecodeHamIlbm(file, error);
    if (!picture) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (picture->width < 1 || picture->height < 1) __builtin_trap();
    if (picture->pixels.size() != 3u * picture->width * picture->height) __builtin_trap();
    int width = 0, height = 0;
    if (!StatedSize(file, width, height) || width != picture->width || height != picture->height) __builtin_trap();
    ham4q::fuzz::ObserveEveryByte(picture->pixels);
    // Every file the default chip set shows, AGA shows too, at the same size.
    auto onAga = ham4q::imaging::DecodeHamIlbm(file, error, ham4q::display::ChipSet::Aga);
    if (!onAga || onAga->pixels.size() != picture->pixels.size()) __builtin_trap();
    ham4q::fuzz::ObserveEveryByte(onAga->pixels);
    return 0;
}
