/*
 * Turns the bytes of an IFF ILBM picture in HAM mode into RGB pixels, or reads just its size,
 * aspect and display mode. A walk over the chunks notes where the useful ones lie, a check then
 * refuses what cannot be shown, and only after both does rendering read the header, display mode
 * and body without testing that they exist. Rendering settles the colour registers (for each row
 * where the file changes them by row), unpacks the bitplanes row by row and runs the HAM codes
 * from left to right. The noted chunks are views into the caller's bytes, so those bytes must
 * outlive the decoding; the finished picture owns its pixels. Failures come back as an empty
 * result with the reason in `error`.
 */
#include "host/imaging/ham_ilbm_decoder.h"

#include <cstring>
#include <new>
#include <vector>

#include "format/ilbm/byterun1.h"
#include "format/ilbm/ilbm_format.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/image_limits.h"

namespace ham4q::imaging {
namespace {

// Big-endian, as IFF stores its numbers. Nothing is checked here: the caller makes sure that four
// bytes lie at `at`.
std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// The result is 0 to 65535, never negative; a signed field has to be cast by the caller, as the
// PCHG start row is.
int Be16(std::span<const std::uint8_t> bytes, std::size_t at) { return (bytes[at] << 8) | bytes[at + 1]; }

// Unprintable bytes become '?', because the id is not only compared with the known names but also
// put into error messages.
std::string ChunkId(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::string id;
    for (std::size_t i = at; i < at + 4; ++i) id += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? char(bytes[i]) : '?';
    return id;
}

// The order of the fields matters: FindChunks fills them by position from the BMHD bytes.
struct BitmapHeader {
    int width = 0, height = 0, planes = 0, masking = 0, compression = 0;
    int xAspect = 0, yAspect = 0, pageWidth = 0, pageHeight = 0;
};

// The chunks the decoder uses, as found before the first BODY.
struct IlbmChunks {
    // An empty optional tells a missing chunk from one that holds zeros; CheckPicture turns the
    // absence into an error where the chunk is required.
    std::optional<BitmapHeader> header;
    std::optional<std::uint32_t> displayMode;
    std::optional<std::span<const std::uint8_t>> colorMap;
    std::optional<std::span<const std::uint8_t>> body;
    // A per-row palette chunk, the last one before the BODY.
    std::string rowPaletteId;
    // Set together with `rowPaletteId`, which says how to read these bytes; an empty id means
    // there is no such chunk.
    std::span<const std::uint8_t> rowPalettes;
};

// Collects chunks up to the first BODY; of a chunk that comes twice before it, the later one
// counts. True does not mean that the needed chunks were found, only that the structure holds:
// CheckPicture has to follow.
bool FindChunks(std::span<const std::uint8_t> file, IlbmChunks& chunks, std::string& error) {
    if (file.size() < 12 || std::memcmp(file.data(), kChunkForm.data(), 4) != 0) {
        error = "not an IFF file";
        return false;
    }
    const std::uint32_t formLength = Be32(file, 4);
    // The length counts what follows the 8-byte header. The size test above keeps the subtraction
    // from wrapping. Bytes after the FORM are allowed and ignored.
    if (formLength > file.size() - 8) {
        error = "FORM chunk claims " + std::to_string(formLength) + " bytes, but the file holds only " +
                std::to_string(file.size() - 8) + " after its header (truncated file)";
        return false;
    }
    // With a length below 4 the form type lies outside the FORM, so it is neither compared nor
    // quoted in the message.
    if (formLength < 4 || std::memcmp(file.data() + 8, kFormTypeIlbm.data(), 4) != 0) {
        error = "not an ILBM picture (form type '" + (formLength < 4 ? std::string() : ChunkId(file, 8)) + "')";
        return false;
    }
    // `end` is within the file and at least 12 by the two checks above, so `end - at` starts
    // without wrapping. The loop keeps `at` no greater than `end` for the same reason.
    const std::size_t end = 8 + std::size_t{formLength};
    std::size_t at = 12;
    while (end - at >= 8) {
        const std::string id = ChunkId(file, at);
        const std::uint32_t length = Be32(file, at + 4);
        // Compared by subtraction, which the loop condition keeps from going below zero, so that
        // even a length near 4 GiB cannot overflow a sum.
        if (length > end - at - 8) {
            error = id + " chunk claims " + std::to_string(length) + " bytes, past the end of the FORM";
            return false;
        }
        const auto data = file.subspan(at + 8, length);
        if (id == kChunkBmhd) {
            if (length < kBmhdBytes) {
                error = "BMHD chunk is " + std::to_string(length) + " bytes; it needs 20";
                return false;
            }
            chunks.header = BitmapHeader{Be16(data, 0), Be16(data, 2), data[8],        data[9],       data[10],
                                         data[14],      data[15],      Be16(data, 16), Be16(data, 18)};
        } else if (id == kChunkCamg) {
            if (length < kCamgBytes) {
                error = "CAMG chunk is " + std::to_string(length) + " bytes; it needs 4";
                return false;
            }
            chunks.displayMode = Be32(data, 0);
        } else if (id == kChunkCmap) {
            chunks.colorMap = data;
        } else if (id == kChunkSham || id == kChunkCtbl || id == kChunkPchg) {
            chunks.rowPaletteId = id;
            chunks.rowPalettes = data;
        } else if (id == kChunkBody) {
            // The walk stops here, so a palette or display mode stored after the BODY has no
            // effect.
            chunks.body = data;
            return true;
        }
        // Chunks of odd length are followed by a pad byte.
        at += 8 + std::size_t{length} + (length & 1);
        // The pad byte of an odd last chunk may be left out of the FORM. With a 3-byte chunk at 12
        // and `end` at 23, `at` becomes 24, and `end - at` would wrap to a huge number in the loop
        // condition.
        if (at > end) break;
    }
    return true;
}

// Once this returns true, header, body and display mode are present, there are 6 or 8 planes, and
// a colour map, if there is one, has at least one whole entry. Render and ReadIlbmScreen rely on
// that.
bool CheckPicture(const IlbmChunks& chunks, std::string& error) {
    if (!chunks.header) {
        error = "no BMHD chunk before the BODY";
        return false;
    }
    if (!chunks.body) {
        error = "no BODY chunk";
        return false;
    }
    const BitmapHeader& header = *chunks.header;
    if (!FitsImageLimits(header.width, header.height)) {
        error = ImageSizeError(header.width, header.height);
        return false;
    }
    if (header.planes != kHam6Planes && header.planes != kHam8Planes) {
        error = "picture has " + std::to_string(header.planes) + " bitplanes; a HAM picture has 6 (HAM6) or 8 (HAM8)";
        return false;
    }
    if (!chunks.displayMode) {
        error = "not a HAM picture (no CAMG chunk)";
        return false;
    }
    if ((*chunks.displayMode & kCamgHam) == 0) {
        error = "not a HAM picture (no HAM flag in CAMG)";
        return false;
    }
    // Render unpacks whatever is not uncompressed as ByteRun1, so other types must be stopped
    // here.
    if (header.compression > kCompressionByteRun1) {
        error = "unknown compression type " + std::to_string(header.compression);
        return false;
    }
    // RenderRow starts each row from the first three register bytes, so a map without one whole
    // colour cannot be used.
    if (chunks.colorMap && chunks.colorMap->size() < 3) {
        error = "empty colour map";
        return false;
    }
    return true;
}

// Every row's colour registers as CMAP bytes, from the per-row palette
// chunk and the colour map (row 0's, and what PCHG changes); empty
// without such a chunk. False with `error` set for a damaged chunk.
bool RowColourMaps(const IlbmChunks& chunks, std::vector<std::uint8_t> colourMap, const display::HamDisplay& shownOn,
                   std::vector<std::vector<std::uint8_t>>& rows, std::string& error) {
    if (chunks.rowPaletteId.empty()) return true;
    const std::span<const std::uint8_t> data = chunks.rowPalettes;
    const std::string& id = chunks.rowPaletteId;
    const auto height = static_cast<std::size_t>(chunks.header->height);
    const auto registers = static_cast<std::size_t>(shownOn.BaseColours());
    if (id == kChunkSham || id == kChunkCtbl) {
        // The palettes of a SHAM chunk begin after two leading bytes, those of a CTBL chunk at
        // once.
        const std::size_t skip = id == kChunkSham ? 2 : 0;
        constexpr std::size_t kPaletteBytes = 2 * kShamRegisters;
        if (data.size() < skip || (data.size() - skip) % kPaletteBytes != 0) {
            error =
                id + " chunk of " + std::to_string(data.size()) + " bytes does not hold whole palettes of 16 colours";
            return false;
        }
        const std::size_t palettes = (data.size() - skip) / kPaletteBytes;
        // An interlaced picture may have one palette for each pair of rows.
        const bool laced = chunks.displayMode && (*chunks.displayMode & kCamgLace) != 0;
        // Rows per palette, or 0 when there are too few. For 400 rows, 400 palettes give 1; 200
        // palettes give 2 if the picture is interlaced and 0 if not.
        const std::size_t per = palettes >= height ? 1 : laced && 2 * palettes >= height ? 2 : 0;
        if (per == 0) {
            error = id + " chunk is short: " + std::to_string(palettes) + " palettes for " + std::to_string(height) +
                    " rows";
            return false;
        }
        // The limit is the height divided by `per`, rounded up: 401 interlaced rows take 201
        // palettes, the last serving one row. More than that is refused rather than ignored.
        if (palettes > (height + per - 1) / per) {
            error =
                id + " chunk names " + std::to_string(palettes) + " rows; the picture has " + std::to_string(height);
            return false;
        }
        rows.resize(height);
        for (std::size_t y = 0; y < height; ++y) {
            const std::size_t at = skip + (y / per) * kPaletteBytes;
            std::vector<std::uint8_t>& map = rows[y];
            // Starting from the colour map keeps the registers past the first sixteen, which the
            // chunk does not name. A shorter map is filled up with black before the sixteen are
            // overwritten.
            map = colourMap;
            if (map.size() < 3 * kShamRegisters) map.resize(3 * kShamRegisters, 0);
            for (std::size_t r = 0; r < kShamRegisters; ++r) {
                // One 12-bit colour, four bits each for red, green and blue: 0x0F80 is red 15,
                // green 8, blue 0.
                const int word = Be16(data, at + 2 * r);
                map[3 * r] = display::TwelveBitByte((word >> 8) & 15);
                map[3 * r + 1] = display::TwelveBitByte((word >> 4) & 15);
                map[3 * r + 2] = display::TwelveBitByte(word & 15);
            }
        }
        return true;
    }
    // PCHG.
    if (data.size() < kPchgHeaderBytes) {
        error = "PCHG chunk of " + std::to_string(data.size()) + " bytes is short of its 20-byte header";
        return false;
    }
    const int compression = Be16(data, 0);
    const int flags = Be16(data, 2);
    // Signed: 0xFFFF is row -1, which the range check below refuses.
    const int start = static_cast<std::int16_t>(Be16(data, 4));
    const auto lines = static_cast<std::size_t>(Be16(data, 6));
    if (compression != kPchgCompressionNone) {
        error = "PCHG chunk is compressed (" + std::to_string(compression) + "); only uncompressed changes are read";
        return false;
    }
    const bool small = (flags & kPchgSmall) != 0;
    // Equal means that both flags are set or neither is, and then the layout of the changes is not
    // known.
    if (small == ((flags & kPchgBig) != 0)) {
        error = "PCHG chunk has flags " + std::to_string(flags) + "; it needs small (1) or big (2) changes";
        return false;
    }
    if (start < 0 || static_cast<std::size_t>(start) + lines > height) {
        error = "PCHG chunk names rows " + std::to_string(start) + " to " +
                std::to_string(start + static_cast<int>(lines) - 1) + "; the picture has rows 0 to " +
                std::to_string(static_cast<int>(height) - 1);
        return false;
    }
    // One bit for each line, in whole groups of 32: 33 lines take 8 bytes.
    const std::size_t maskBytes = 4 * ((lines + 31) / 32);
    if (data.size() - kPchgHeaderBytes < maskBytes) {
        error = "PCHG chunk is short: its line mask ends past the chunk";
        return false;
    }
    // The changes lie behind the mask in row order, with no index to them. `at` therefore moves on
    // only at rows whose mask bit is set, and must pass exactly the bytes of each such row.
    std::size_t at = kPchgHeaderBytes + maskBytes;
    rows.resize(height);
    // Carried from row to row: a changed register keeps its colour until a later row changes it
    // again.
    std::vector<std::uint8_t> current = std::move(colourMap);
    auto change = [&](std::size_t y, std::size_t reg, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        if (reg >= registers) {
            error = "PCHG chunk changes colour register " + std::to_string(reg) + " in row " + std::to_string(y) +
                    "; HAM" + std::to_string(shownOn.planes) + " has " + std::to_string(registers);
            return false;
        }
        // A colour map may have fewer entries than the display has registers; those between its
        // end and `reg` become black.
        if (current.size() < 3 * (reg + 1)) current.resize(3 * (reg + 1), 0);
        current[3 * reg] = red;
        current[3 * reg + 1] = green;
        current[3 * reg + 2] = blue;
        return true;
    };
    for (std::size_t y = 0; y < height; ++y) {
        const bool covered = y >= static_cast<std::size_t>(start) && y - static_cast<std::size_t>(start) < lines;
        const std::size_t line = covered ? y - static_cast<std::size_t>(start) : 0;
        if (covered && (data[kPchgHeaderBytes + line / 8] >> (7 - line % 8) & 1)) {
            const auto shortAt = [&] {
                error = "PCHG chunk is short: the changes of row " + std::to_string(y) + " end past the chunk";
                return false;
            };
            if (small) {
                if (data.size() - at < 2) return shortAt();
                const std::size_t low = data[at], high = data[at + 1];
                at += 2;
                // Each change is one word, so counts of 2 and 1 need 6 more bytes. Checked for the
                // whole row at once, which lets the loop read without further tests.
                if ((data.size() - at) / 2 < low + high) return shortAt();
                for (std::size_t i = 0; i < low + high; ++i, at += 2) {
                    const int word = Be16(data, at);
                    // The top four bits number the register within its set: the first `low`
                    // changes mean the lower set, the rest are moved up by `kPchgSmallSet`.
                    const std::size_t reg = static_cast<std::size_t>(word >> 12) + (i < low ? 0 : kPchgSmallSet);
                    if (!change(y, reg, display::TwelveBitByte((word >> 8) & 15),
                                display::TwelveBitByte((word >> 4) & 15), display::TwelveBitByte(word & 15)))
                        return false;
                }
            } else {
                if (data.size() - at < 2) return shortAt();
                // Big changes have one count, a full 16-bit register number and 8 bits per colour,
                // so their bytes are taken over without widening.
                const auto count = static_cast<std::size_t>(Be16(data, at));
                at += 2;
                if ((data.size() - at) / kPchgBigChangeBytes < count) return shortAt();
                for (std::size_t i = 0; i < count; ++i, at += kPchgBigChangeBytes) {
                    // Register, alpha, red, blue, green.
                    if (!change(y, static_cast<std::size_t>(Be16(data, at)), data[at + 3], data[at + 5], data[at + 4]))
                        return false;
                }
            }
        }
        // Stored for rows without changes too, since Render looks the map up by row number.
        rows[y] = current;
    }
    return true;
}

// Turns one row of unpacked plane rows into RGB pixels as `shownOn`
// shows them; `registers` holds the colour map as its registers show it.
bool RenderRow(std::span<const std::uint8_t> planes, std::size_t planeBytes, const display::HamDisplay& shownOn,
               std::span<const std::uint8_t> registers, int width, std::uint8_t* out, std::string& error) {
    const int planeCount = shownOn.planes;
    const int dataBits = shownOn.DataBits();
    const std::size_t colorCount = registers.size() / 3;
    // Starting afresh in each row makes rows independent of one another: nothing is held over from
    // the end of the row above.
    display::Rgb8 held{registers[0], registers[1], registers[2]};  // the background, colour 0
    for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit: x = 13 is byte 1, shifted right by 2.
        const std::size_t byte = static_cast<std::size_t>(x) >> 3;
        const int shift = 7 - (x & 7);
        int code = 0;
        // Plane p gives bit p of the code, so planes 0 and 2 alone make 5. A mask plane comes
        // after these in the row and is not read.
        for (int p = 0; p < planeCount; ++p) code |= ((planes[p * planeBytes + byte] >> shift) & 1) << p;
        // The control bits of a base code are zero, so the code itself is the register number. A
        // short colour map is thus an error only when a pixel uses an entry it lacks.
        if (ControlOf(code, dataBits) == HamControl::Base && static_cast<std::size_t>(code) >= colorCount) {
            error = "colour index " + std::to_string(code) + " past the " + std::to_string(colorCount) +
                    " entries of the colour map";
            return false;
        }
        // The other codes change one component of the pixel to the left, so the pixels must be
        // decoded in order.
        held = display::ApplyCode(shownOn, held, static_cast<std::uint8_t>(code), registers);
        out = std::copy(held.begin(), held.end(), out);
    }
    return true;
}

// The colour map's bytes, or gray levels spread over 0 to 255 where the
// file has none.
std::vector<std::uint8_t> ColourMapBytes(const IlbmChunks& chunks, int dataBits) {
    // An incomplete last entry is dropped: 50 bytes give 16 colours.
    if (chunks.colorMap) return {chunks.colorMap->begin(), chunks.colorMap->end() - chunks.colorMap->size() % 3};
    const int last = (1 << dataBits) - 1;
    std::vector<std::uint8_t> gray;
    // With 4 data bits the levels are 0, 17, 34 and so on up to 255.
    for (int i = 0; i <= last; ++i) gray.insert(gray.end(), 3, static_cast<std::uint8_t>(i * 255 / last));
    return gray;
}

// Needs chunks that CheckPicture has accepted. The picture is returned whole or not at all: an
// error in any row discards the rows before it.
std::optional<RgbImage> Render(const IlbmChunks& chunks, const display::HamDisplay& shownOn, std::string& error) {
    const BitmapHeader& header = *chunks.header;
    const std::span<const std::uint8_t> body = *chunks.body;
    const std::size_t planeBytes = PlaneRowBytes(header.width);
    // A mask is stored as one more plane in every row. It has to be counted and unpacked to find
    // the next row, though its bits are not used.
    const std::size_t storedPlanes =
        static_cast<std::size_t>(header.planes) + (header.masking == kMaskingHasMask ? 1 : 0);
    const std::size_t rowBytes = planeBytes * storedPlanes;
    const auto height = static_cast<std::size_t>(header.height);

    // The least BODY that can hold the picture: raw rows, or for ByteRun1
    // one two-byte run per 128 bytes of each plane row. Checked before the
    // picture is allocated.
    const std::size_t needed = header.compression == kCompressionNone
                                   ? rowBytes * height
                                   : storedPlanes * height * 2 * ((planeBytes + 127) / 128);
    // For 320 x 200 in HAM6 without a mask that is 48000 bytes raw, or 2400 packed. The packed
    // figure is only a lower bound; data that ends too early is still found while unpacking.
    if (body.size() < needed) {
        error = "BODY chunk of " + std::to_string(body.size()) + " bytes is too short for " +
                std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
        return std::nullopt;
    }

    const std::vector<std::uint8_t> colourMap = ColourMapBytes(chunks, shownOn.DataBits());
    std::vector<std::vector<std::uint8_t>> rowMaps;
    if (!RowColourMaps(chunks, colourMap, shownOn, rowMaps, error)) return std::nullopt;
    // These registers serve the whole picture unless there are row maps, which replace them at
    // each row.
    std::vector<std::uint8_t> registers = display::Registers(shownOn, colourMap);
    RgbImage image{header.width, header.height, {}};
    image.pixels.resize(static_cast<std::size_t>(header.width) * height * 3);
    std::vector<std::uint8_t> row(rowBytes);
    // Where the next packed plane row begins. Packed rows have no fixed length, so it runs on
    // through planes and rows; raw rows are found by multiplying.
    std::size_t offset = 0;
    for (std::size_t y = 0; y < height; ++y) {
        if (header.compression == kCompressionNone) {
            std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes, row.begin());
        } else {
            for (std::size_t p = 0; p < storedPlanes; ++p) {
                // Each plane row is unpacked into its own part of `row`, and a run that goes past
                // the end of that part is an error.
                const auto result = UnpackByteRun1(body, offset, std::span(row).subspan(p * planeBytes, planeBytes));
                if (result != UnpackResult::Ok) {
                    error = (result == UnpackResult::DataEnds ? "BODY data ends in row "
                                                              : "ByteRun1 run overruns a plane row in row ") +
                            std::to_string(y);
                    return std::nullopt;
                }
            }
        }
        if (!rowMaps.empty()) registers = display::Registers(shownOn, rowMaps[y]);
        if (!RenderRow(row, planeBytes, shownOn, registers, header.width, image.pixels.data() + y * header.width * 3,
                       error))
            return std::nullopt;
    }
    return image;
}

}  // namespace

// Without `chips` the plane count chooses the chip set. A given one is checked against the plane
// count before rendering, as it may be unable to show the picture.
std::optional<HamPicture> DecodeHamPicture(std::span<const std::uint8_t> file, std::optional<display::ChipSet> chips,
                                           std::string& error) {
    IlbmChunks chunks;
    if (!FindChunks(file, chunks, error) || !CheckPicture(chunks, error)) return std::nullopt;
    const int planes = chunks.header->planes;
    const display::HamDisplay shownOn{chips.value_or(display::DefaultChipSet(planes)), planes};
    if (!display::Shows(shownOn.chips, planes)) {
        error = "a HAM8 picture is shown only by AGA; OCS has no HAM8";
        return std::nullopt;
    }
    // The pixels and the row maps are allocated in Render, with sizes taken from the file, so
    // running out of memory there is reported like any other error.
    try {
        auto image = Render(chunks, shownOn, error);
        if (!image) return std::nullopt;
        return HamPicture{std::move(*image), shownOn};
    } catch (const std::bad_alloc&) {
        error = kNoMemoryForHamPicture;
        return std::nullopt;
    }
}

std::optional<RgbImage> DecodeHamIlbm(std::span<const std::uint8_t> file, std::string& error,
                                      std::optional<display::ChipSet> chips) {
    auto picture = DecodeHamPicture(file, chips, error);
    if (!picture) return std::nullopt;
    return std::move(picture->image);
}

// Makes the same checks as decoding but does not unpack the BODY, so a picture accepted here may
// still fail to decode. Aspect and page size are handed on as stored, without a check.
std::optional<IlbmScreen> ReadIlbmScreen(std::span<const std::uint8_t> file, std::string& error) {
    IlbmChunks chunks;
    if (!FindChunks(file, chunks, error) || !CheckPicture(chunks, error)) return std::nullopt;
    const BitmapHeader& header = *chunks.header;
    return IlbmScreen{header.width,
                      header.height,
                      header.xAspect,
                      header.yAspect,
                      header.pageWidth,
                      header.pageHeight,
                      chunks.displayMode.value_or(0)};
}

std::optional<HamPicture> ReadHamPicture(const std::string& path, std::optional<display::ChipSet> chips,
                                         std::string& error) {
    // The bytes stay here until decoding is done, because the chunks only point into them.
    const auto bytes = ReadFileBytes(path, error);
    if (!bytes) return std::nullopt;
    return DecodeHamPicture(*bytes, chips, error);
}

std::optional<RgbImage> ReadHamIlbm(const std::string& path, std::string& error,
                                    std::optional<display::ChipSet> chips) {
    auto picture = ReadHamPicture(path, chips, error);
    if (!picture) return std::nullopt;
    return std::move(picture->image);
}

}  // namespace ham4q::imaging
