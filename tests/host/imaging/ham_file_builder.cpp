/*
 * Turns a spec of per-pixel codes into the bytes of an IFF ILBM file, held in memory. Each row of
 * codes is split into bitplane rows, packed or raw, and the chunks are then wrapped in one FORM.
 * Spec values go into the header unchecked, so a test can ask for a plane count or compression
 * type the decoder must refuse.
 */
#include "host/imaging/ham_file_builder.h"

#include "common/iff_chunks.h"

namespace ham4q::imaging::testing {
std::vector<std::uint8_t> TestColorMap(int entries) {
    std::vector<std::uint8_t> map;
    for (int i = 0; i < entries * 3; ++i) map.push_back(static_cast<std::uint8_t>((i * 37 + 5) & 0xFF));
    return map;
}

std::vector<std::uint8_t> PackByteRun1(std::span<const std::uint8_t> row) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            // A run of 3 gives control byte 254 and one of 128 gives 129; the repeated byte
            // follows.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t literal = 0;
        // Stops where three equal bytes begin. Position i cannot begin such a run, so literal is
        // at least 1 and the count byte below cannot wrap.
        while (i + literal < row.size() && literal < 128 &&
               !(i + literal + 2 < row.size() && row[i + literal] == row[i + literal + 1] &&
                 row[i + literal] == row[i + literal + 2]))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                   row.begin() + static_cast<std::ptrdiff_t>(i + literal));
        i += literal;
    }
    return out;
}

std::vector<std::uint8_t> BuildHamFile(const HamFileSpec& spec) {
    const int height = static_cast<int>(spec.codes.size());
    // Plane rows are padded to 16-bit words: width 20 takes 4 bytes.
    const std::size_t planeBytes = 2 * ((static_cast<std::size_t>(spec.width) + 15) / 16);

    std::vector<std::uint8_t> body;
    for (const auto& codes : spec.codes) {
        const int stored = spec.planes + (spec.masking == 1 ? 1 : 0);
        for (int p = 0; p < stored; ++p) {
            std::vector<std::uint8_t> plane(planeBytes, 0);
            for (std::size_t x = 0; x < codes.size(); ++x) {
                const bool bit = p < spec.planes ? ((codes[x] >> p) & 1) != 0 : true;  // mask plane: all opaque
                // The leftmost pixel is the top bit: x = 9 sets 0x40 in byte 1.
                if (bit) plane[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            if (spec.compression == 1) {
                // Packed one plane row at a time, so no run crosses into the next.
                const auto packed = PackByteRun1(plane);
                body.insert(body.end(), packed.begin(), packed.end());
            } else {
                body.insert(body.end(), plane.begin(), plane.end());
            }
        }
    }

    std::vector<std::uint8_t> form = {'I', 'L', 'B', 'M'};
    if (spec.withHeader) {
        std::vector<std::uint8_t> header;
        Put16(header, spec.width);
        Put16(header, height);
        Put32(header, 0);  // origin
        header.push_back(static_cast<std::uint8_t>(spec.planes));
        header.push_back(static_cast<std::uint8_t>(spec.masking));
        header.push_back(static_cast<std::uint8_t>(spec.compression));
        header.push_back(0);
        Put16(header, 0);
        header.push_back(10);
        header.push_back(11);
        Put16(header, spec.width);
        Put16(header, height);
        // Must stay the first chunk: tests patch its length at byte 16, width at 20 and height at
        // 22.
        PutChunk(form, "BMHD", header);
    }
    for (const auto& chunk : spec.extraChunks) PutChunk(form, chunk.id, chunk.data);
    if (spec.displayMode) {
        std::vector<std::uint8_t> mode;
        Put32(mode, *spec.displayMode);
        PutChunk(form, "CAMG", mode);
    }
    // An empty map still writes a CMAP chunk; only nullopt leaves it out.
    if (spec.colorMap) PutChunk(form, "CMAP", *spec.colorMap);
    if (spec.withBody) PutChunk(form, "BODY", spec.rawBody ? *spec.rawBody : body);

    std::vector<std::uint8_t> file;
    PutChunk(file, "FORM", form);
    return file;
}

}  // namespace ham4q::imaging::testing
