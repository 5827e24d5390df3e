// Netpbm input: PBM, PGM, PPM in plain (P1-P3) and raw (P4-P6) form, and
// PAM (P7) with one to four channels. Samples of any maxval are rescaled
// to 0..255 as netpbm's pamdepth does; PBM and grey pictures are handed on
// as grayscale (PBM 1 is black), alpha channels are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/image_source.h"

namespace ham4q::host {

inline bool HasPnmSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
}

// The first picture of the file, or nullptr with `error` set ("truncated
// PNM file", "damaged PNM file: ...", a size error).
std::unique_ptr<ImageSource> DecodePnm(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace ham4q::host
