// EXIF orientation: which way a picture's stored rows must be turned to
// stand upright (1 as stored; 2 mirrored; 3 half a turn; 4 flipped; 5 to 8
// the same after swapping rows and columns).  The tag is read from a
// JPEG's APP1 Exif segment, a PNG's eXIf chunk, a WebP's EXIF chunk or a
// TIFF's first directory.
#pragma once

#include <memory>
#include <string>

#include "host/imaging/image_source.h"

namespace ham4q::imaging {

// The orientation the file at `path` is tagged with, 1 when it has none,
// when the tag holds no orientation (0 or past 8), or when the file cannot
// be read (its reader reports that).
int ExifOrientation(const std::string& path);

// EXIF orientations 5 to 8 swap the picture's width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// `source` turned upright as `orientation` says, held in memory; nullptr
// with `error` set when the source could not deliver its rows.  Throws
// std::bad_alloc when memory runs out.
std::unique_ptr<ImageSource> TurnedUpright(ImageSource& source, int orientation, std::string& error);

}  // namespace ham4q::imaging
