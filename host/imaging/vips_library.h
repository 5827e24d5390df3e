// libvips and the hundred libraries it brings run only when a picture
// needs them (the formats it reads: TIFF, WebP, HEIF/AVIF, JPEG 2000,
// JPEG XL; and scaling to a screen), and never in the calling process:
// each call starts ham4q-decode, a helper program beside libham4q-vips.so
// (beside the program in the build tree, in the modules' directory once
// installed), which loads that module and does the work.  The helper has
// an address-space limit that follows the pixel limit, its own temporary
// directory (removed when it ends), the thread count given here, and its
// decoders' messages are kept for the reason of a failure.  Whatever
// happens in it, the caller gets a picture or a failure: out of memory
// (the limit reached, an allocation or a thread refused) as OutOfMemory,
// a crash or a hang (no processor time for a while) as Unreadable naming
// the decoder.  A command that needs none of it starts as fast and small
// as without libvips.
//
// HAM4Q_VIPS_LIBRARY, when set, names the libham4q-vips.so to use; the
// helper is the ham4q-decode beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/imaging/image_limits.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/image_source.h"

namespace ham4q::imaging {

// The whole file of one of libvips's formats decoded, for image_reader;
// nullptr with `error` set when it is damaged, larger than `limits`, or
// the helper is missing.  Throws std::bad_alloc when memory runs out.
std::unique_ptr<ImageSource> DecodeWithVips(std::vector<std::uint8_t> bytes, std::string& error,
                                            const ImageLimits& limits);

// The threads libvips may use in each helper (0: one per core).
void SetVipsThreads(int threads);

// A check the wait for a helper makes every few milliseconds: once it
// says true, the helper is ended at once and the call fails ("stopped").
void SetVipsStopCheck(bool (*stop)());

}  // namespace ham4q::imaging

// The libvips module's one export, which ham4q-decode calls: reads the
// request on its descriptors (decode_protocol.h), does it, replies, and
// returns the helper's exit status.
extern "C" int ham4q_vips_serve();
