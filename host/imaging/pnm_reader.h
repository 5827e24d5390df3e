// Netpbm input: PBM, PGM, PPM in plain (P1-P3) and raw (P4-P6) form, and
// PAM (P7) with one to four channels. Samples of any maxval are rescaled
// to 0..255 as netpbm's pamdepth does; PBM and grey pictures are handed on
// as grayscale (PBM 1 is black), alpha channels are dropped.
//
// The raster is never held whole: each row is converted when it is asked
// for, from a block of the file read around it, so a picture costs a block
// and a row whatever its size. Rows asked for out of order are found again
// (a plain raster from its start). A file whose samples could be invalid
// (a plain one, or a maxval short of 255 or 65535) is checked whole when
// it is opened, so its damage is reported then.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/block_reader.h"
#include "host/imaging/image_limits.h"
#include "host/imaging/image_source.h"
#include "host/imaging/input_bytes.h"

namespace ham4q::imaging {

inline bool HasPnmSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7';
}

// The first picture of the input, or nullptr with `error` set ("truncated
// PNM file", "damaged PNM file: ...", a size error, "cannot read: ...").
// Rows are read from `input` in blocks of `blockBytes`. A row that cannot
// be read later (the file was cut or became unreadable) is reported by
// the source's RowError().
std::unique_ptr<ImageSource> OpenPnm(std::unique_ptr<InputBytes> input, std::string& error,
                                     std::size_t blockBytes = kReadBlockBytes, const ImageLimits& limits = {});

// The same for a file held in memory (the bytes are copied).
std::unique_ptr<ImageSource> DecodePnm(std::span<const std::uint8_t> bytes, std::string& error,
                                       const ImageLimits& limits = {});

}  // namespace ham4q::imaging
