// libFuzzer target: the HAM6 ILBM decoder of `ham4q view` on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/imaging/ham_ilbm_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto picture = ham4q::host::DecodeHamIlbm(std::span(data, size), error);
    if (picture && picture->pixels.size() != 3u * picture->width * picture->height) __builtin_trap();
    return 0;
}
