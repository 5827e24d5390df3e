/*
 * Builds the picture in memory from the inside out: header, mode and packed rows first, then the
 * chunks, then the FORM around them.
 */
#include "modules/quality/engine/ham_ilbm_file.h"

#include <string>

#include "common/iff_chunks.h"
#include "format/ilbm/body_rows.h"

namespace ham4q::hamx::testing {
std::vector<std::uint8_t> HamIlbmFile(HamMode mode, int width, std::span<const std::uint8_t> colourMap,
                                      const std::vector<std::vector<std::uint8_t>>& codeRows, bool byteRun1) {
    const HamFormat format = FormatOf(mode);
    // The height is the number of code rows, so no rows give height 0 and an empty BODY.
    const int height = static_cast<int>(codeRows.size());
    std::vector<std::uint8_t> header;
    Put16(header, width);
    Put16(header, height);
    // One 32-bit zero fills both 16-bit origin fields, x and y.
    Put32(header, 0);
    header.push_back(static_cast<std::uint8_t>(format.planes));
    header.push_back(0);
    header.push_back(byteRun1 ? 1 : 0);
    header.push_back(0);
    Put16(header, 0);
    header.push_back(10);
    header.push_back(11);
    Put16(header, width);
    Put16(header, height);
    std::vector<std::uint8_t> mode32;
    Put32(mode32, 0x800);
    std::vector<std::uint8_t> body;
    for (const auto& codes : codeRows) {
        const auto planes = PackPlanes(format.planes, codes);
        // ILBM compresses each plane's line by itself, so the packer needs the length of one.
        const auto row = byteRun1 ? PackRowByteRun1(planes, PlaneRowBytes(width)) : planes;
        body.insert(body.end(), row.begin(), row.end());
    }
    // The FORM's length covers its type and the chunks inside, so these are gathered before it is
    // wrapped; BODY comes last, as readers need the others to decode it.
    std::vector<std::uint8_t> form = {'I', 'L', 'B', 'M'};
    PutChunk(form, "BMHD", header);
    PutChunk(form, "CAMG", mode32);
    PutChunk(form, "CMAP", std::vector<std::uint8_t>(colourMap.begin(), colourMap.end()));
    PutChunk(form, "BODY", body);
    std::vector<std::uint8_t> file;
    PutChunk(file, "FORM", form);
    return file;
}

}  // namespace ham4q::hamx::testing
