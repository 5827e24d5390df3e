// Test helper: writes small IFF ILBM files from per-pixel HAM codes, with
// knobs for the damage and variants the decoder has to handle.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ham4q::imaging::testing {

struct ExtraChunk {
    std::string id;
    std::vector<std::uint8_t> data;
};

struct HamFileSpec {
    int width = 0;
    std::vector<std::vector<std::uint8_t>> codes;  // one row of 6-bit codes per picture row
    std::optional<std::vector<std::uint8_t>> colorMap;
    std::optional<std::uint32_t> displayMode = 0x800;
    int planes = 6;
    int masking = 0;  // 1 stores a mask plane after the picture planes
    int compression = 0;
    bool withHeader = true;
    bool withBody = true;
    std::vector<ExtraChunk> extraChunks;               // written between BMHD and CAMG
    std::optional<std::vector<std::uint8_t>> rawBody;  // BODY bytes as given instead of packed codes
};

// A colour map whose entries are multiples of 16 plus a low nibble, so a
// decoder that mixes up nibbles shows it.
std::vector<std::uint8_t> TestColorMap(int entries);

std::vector<std::uint8_t> PackByteRun1(std::span<const std::uint8_t> row);
std::vector<std::uint8_t> BuildHamFile(const HamFileSpec& spec);

}  // namespace ham4q::imaging::testing
