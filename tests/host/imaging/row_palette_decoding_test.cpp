// Per-row palettes: SHAM, CTBL and PCHG chunks written out byte by byte
// here, decoded under the OCS rule against values worked out by hand and
// under the AGA rule against netpbm's ilbmtoppm; and damaged chunks
// refused with the reason.
#include <gtest/gtest.h>

#include <random>

#include "host/imaging/ham_file_builder.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/scratch_dir.h"

namespace ham4q::imaging::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A SHAM or CTBL palette of 16 words: the words given, then black.
Bytes Palette16(std::initializer_list<unsigned> words) {
    Bytes out;
    for (const unsigned word : words)
        out.insert(out.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
    // Sixteen words of two bytes make 32. The resize pads a shorter list with zeros, and would cut
    // a longer one.
    out.resize(32, 0);
    return out;
}

// Two rows of two pixels, each row showing base colours 0 and 1.
HamFileSpec TwoRows(std::string id, Bytes data, bool ham8 = false) {
    HamFileSpec spec;
    spec.width = 2;
    spec.planes = ham8 ? 8 : 6;
    // A HAM code with its two top bits clear shows a palette register directly. Codes 0 and 1
    // therefore don't depend on the pixel to their left, and a wrong colour points at the row's
    // palette.
    spec.codes = {{0x00, 0x01}, {0x00, 0x01}};
    // Two bits of each code choose the operation, leaving 4 of 6 planes or 6 of 8 for the
    // register: 16 or 64 colours.
    spec.colorMap = TestColorMap(ham8 ? 64 : 16);
    spec.extraChunks = {{std::move(id), std::move(data)}};
    return spec;
}

// Row 0 red then green, row 1 blue then level 8 gray.
const Bytes kShamPalettes = Concat({Palette16({0x0F00, 0x00F0}), Palette16({0x000F, 0x0888})});
// Four bits widen to eight by multiplying by 17, so 0xF becomes 255 and 0x8 becomes 136. The
// results have equal halves, which is why the same bytes serve for both chip sets.
const Bytes kTwelveBitPixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 136, 136, 136};

// PCHG, HAM6: row 1 changes register 1 to 0xABC with a small change.
const Bytes kPchgSmall = {0,    0, 0,    1,   0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1,  // header
                          0x40, 0, 0,    0,                                                    // row 1 marked
                          1,    0, 0x1A, 0xBC};                                                // one change, set 0
// PCHG, HAM8: row 1 changes register 40 to 0x12, 0x34, 0x56 (stored red, blue, green).
const Bytes kPchgBig = {0, 0, 0, 2, 0,    0, 0, 2, 0, 1, 0, 40, 0, 40,   0,    1,
                        0, 0, 0, 1, 0x40, 0, 0, 0, 0, 1, 0, 40, 0, 0x12, 0x56, 0x34};

class RowPaletteDecoding : public ScratchDirTest {
  protected:
    // Has ilbmtoppm decode the same bytes. Its messages are discarded, so a refusal shows as an
    // empty result, which the callers must check before they use the pixels.
    std::optional<RgbImage> Reference(const Bytes& file) {
        Write("in.ilbm", file);
        if (!Run("ilbmtoppm in.ilbm > out.ppm 2>/dev/null")) return std::nullopt;
        return ParsePpm(Read("out.ppm"));
    }
};

TEST_F(RowPaletteDecoding, EachRowShowsItsOwnRegisters) {
    const Bytes cmap = TestColorMap(16);
    // The three CMAP bytes of a register: register 1 sits at bytes 3 to 5. The register must be
    // below 16, as `cmap` holds no more.
    auto shown = [&](std::size_t reg) { return Bytes{cmap[3 * reg], cmap[3 * reg + 1], cmap[3 * reg + 2]}; };
    // Keeps the high four bits and repeats them in the low ones, so 0x5C becomes 0x55. The
    // argument is a copy, so the bytes passed in stay as they were.
    auto ocs = [](Bytes v) {
        for (auto& b : v) b = static_cast<std::uint8_t>(17 * (b >> 4));
        return v;
    };
    // The CMAP's colour 0 and 1 in row 0; row 1 colour 0 and 0xABC.
    const Bytes smallAga = Concat({shown(0), shown(1), shown(0), {0xAA, 0xBB, 0xCC}});
    // The changed colour needs no rounding: 0xABC widens to 0xAA, 0xBB, 0xCC, whose halves are
    // already equal.
    const Bytes smallOcs = Concat({ocs(shown(0)), ocs(shown(1)), ocs(shown(0)), {0xAA, 0xBB, 0xCC}});
    const Bytes cmap64 = TestColorMap(64);
    // HAM8 codes 0 and 1 do not show register 40: row 1 shows it with code 40.
    HamFileSpec big = TwoRows("PCHG", kPchgBig, true);
    // Code 40 is below 64 and so shows register 40 directly. Row 0 must show its CMAP colour, at
    // bytes 120 to 122 since 3 x 40 = 120, and row 1 the colour the chunk puts there.
    big.codes = {{0x00, 40}, {0x00, 40}};
    const Bytes bigAga = {cmap64[0], cmap64[1], cmap64[2], cmap64[120], cmap64[121], cmap64[122],
                          cmap64[0], cmap64[1], cmap64[2], 0x12,        0x34,        0x56};
    struct Case {
        const char* what;
        HamFileSpec spec;
        Bytes ocs, aga;  // OCS empty: HAM8
    };
    const std::vector<Case> cases = {
        {"SHAM", TwoRows("SHAM", Concat({{0, 0}, kShamPalettes})), kTwelveBitPixels, kTwelveBitPixels},
        {"CTBL", TwoRows("CTBL", kShamPalettes), kTwelveBitPixels, kTwelveBitPixels},
        {"PCHG small changes", TwoRows("PCHG", kPchgSmall), smallOcs, smallAga},
        {"PCHG big changes, HAM8", big, {}, bigAga},
    };
    for (const auto& c : cases) {
        const Bytes file = BuildHamFile(c.spec);
        std::string error;
        for (const auto chips : {display::ChipSet::Ocs, display::ChipSet::Aga}) {
            const Bytes& expected = chips == display::ChipSet::Ocs ? c.ocs : c.aga;
            // An empty expectation means the case has no OCS result, so the HAM8 file is decoded
            // under the AGA rule alone.
            if (expected.empty()) continue;
            const auto decoded = DecodeHamIlbm(file, error, chips);
            ASSERT_TRUE(decoded) << c.what << ": " << error;
            EXPECT_EQ(decoded->pixels, expected) << c.what << " on " << display::ChipSetName(chips);
        }
        // ilbmtoppm is held to the AGA values. It also checks the chunks written by hand: a slip
        // in their bytes that our decoder happened to accept would have to be read the same way by
        // netpbm.
        const auto reference = Reference(file);
        ASSERT_TRUE(reference) << c.what << ": ilbmtoppm refused the file";
        EXPECT_EQ(reference->pixels, c.aga) << c.what << ": ilbmtoppm";
    }
}

TEST_F(RowPaletteDecoding, InterlacedShamHasAPaletteForEachPairOfRows) {
    HamFileSpec spec = TwoRows("SHAM", Concat({{0, 0}, kShamPalettes}));
    spec.codes = {{0x00, 0x01}, {0x00, 0x01}, {0x00, 0x01}, {0x00, 0x01}};
    // 0x800 is the Amiga's HAM mode bit and 0x004 its interlace bit. With interlace set, two
    // palettes are enough for these four rows.
    spec.displayMode = 0x804;
    const Bytes file = BuildHamFile(spec);
    const Bytes& p = kTwelveBitPixels;
    // The first six bytes are the two pixels under the first palette and the last six those under
    // the second. Rows 0 and 1 share the first, rows 2 and 3 the second.
    const Bytes expected = Concat({Bytes(p.begin(), p.begin() + 6), Bytes(p.begin(), p.begin() + 6),
                                   Bytes(p.begin() + 6, p.end()), Bytes(p.begin() + 6, p.end())});
    for (const auto chips : {display::ChipSet::Ocs, display::ChipSet::Aga}) {
        std::string error;
        const auto decoded = DecodeHamIlbm(file, error, chips);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->pixels, expected) << display::ChipSetName(chips);
    }
    const auto reference = Reference(file);
    ASSERT_TRUE(reference) << "ilbmtoppm refused the file";
    EXPECT_EQ(reference->pixels, expected) << "ilbmtoppm";
}

TEST(RowPaletteErrors, DamagedChunksAreRefused) {
    // Returns a copy with `patch` laid over it from byte `at`, leaving the shared constant intact.
    // The patch must fit inside the data, since std::copy doesn't make it longer.
    auto pchg = [](Bytes data, std::size_t at, Bytes patch) {
        std::copy(patch.begin(), patch.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
        return data;
    };
    // 27 of the 28 bytes remain: the header, the line mask and the counts are whole, but the
    // single two-byte change has lost its second half.
    const Bytes cut(kPchgSmall.begin(), kPchgSmall.begin() + static_cast<std::ptrdiff_t>(kPchgSmall.size() - 1));
    Bytes second = kPchgSmall;
    // Bytes 24 and 25 count the changes to registers 0-15 and 16-31. Moving the one change to the
    // second count turns its register number 1 into 17.
    second[24] = 0;
    second[25] = 1;  // the change counted in registers 16-31
    struct Case {
        const char* what;
        HamFileSpec spec;
        std::string expected;  // part of the error message
    };
    // The patches aim at single fields. In the PCHG header, bytes 0, 2, 4 and 6 start the
    // compression, the flags, the first row and the row count: a first row of 0xFFFF reads as -1,
    // so two rows span -1 to 0. In kPchgBig the mask ends at byte 24 and a two-byte count follows,
    // so byte 26 starts the register number. The expected texts differ by cause, so a file refused
    // for the wrong reason fails too.
    const std::vector<Case> cases = {
        {"SHAM of one palette for two rows", TwoRows("SHAM", Concat({{0, 0}, Palette16({})})), "SHAM chunk is short"},
        {"SHAM of three palettes for two rows", TwoRows("SHAM", Concat({{0, 0}, kShamPalettes, Palette16({})})),
         "names 3 rows; the picture has 2"},
        {"SHAM cut inside a palette",
         TwoRows("SHAM", Concat({{0, 0}, Bytes(kShamPalettes.begin(), kShamPalettes.end() - 2)})),
         "does not hold whole palettes"},
        {"CTBL of one palette for two rows", TwoRows("CTBL", Palette16({})), "CTBL chunk is short"},
        {"PCHG header cut", TwoRows("PCHG", Bytes(kPchgSmall.begin(), kPchgSmall.begin() + 12)),
         "short of its 20-byte header"},
        {"PCHG line mask cut", TwoRows("PCHG", Bytes(kPchgSmall.begin(), kPchgSmall.begin() + 22)),
         "line mask ends past"},
        {"PCHG changes cut", TwoRows("PCHG", cut), "changes of row 1 end past the chunk"},
        {"PCHG rows past the picture", TwoRows("PCHG", pchg(kPchgSmall, 6, {0, 3})), "names rows 0 to 2"},
        {"PCHG rows before the picture", TwoRows("PCHG", pchg(kPchgSmall, 4, {0xFF, 0xFF})), "names rows -1 to 0"},
        {"PCHG register 17 of HAM6", TwoRows("PCHG", second), "changes colour register 17 in row 1; HAM6 has 16"},
        {"PCHG register 64 of HAM8", TwoRows("PCHG", pchg(kPchgBig, 26, {0, 64}), true),
         "register 64 in row 1; HAM8 has 64"},
        {"PCHG compressed", TwoRows("PCHG", pchg(kPchgSmall, 0, {0, 1})), "compressed"},
        {"PCHG with neither small nor big changes", TwoRows("PCHG", pchg(kPchgSmall, 2, {0, 3})),
         "needs small (1) or big (2)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeHamIlbm(BuildHamFile(c.spec), error)) << c.what << ": decoded";
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << c.what << ": expected \"" << c.expected << "\", got \"" << error << "\"";
    }
}

// Bytes of the per-row palette chunks changed at random: every file is
// decoded whole or refused with a reason.
TEST(RowPaletteErrors, RandomDamageInTheChunksNeverCrashes) {
    HamFileSpec big = TwoRows("PCHG", kPchgBig, true);
    // As in the test of intact files, code 40 makes the pixels show the register that the chunk
    // changes.
    big.codes = {{0x00, 40}, {0x00, 40}};
    const HamFileSpec specs[] = {TwoRows("SHAM", Concat({{0, 0}, kShamPalettes})), TwoRows("PCHG", kPchgSmall), big};
    // The seed is fixed, so the trial number in a failure message leads back to the same damaged
    // file.
    std::mt19937 random(77);
    for (const auto& spec : specs) {
        // Taken from the intact chunk and valid for each trial, because damage is done to a fresh
        // copy.
        const std::size_t size = spec.extraChunks[0].data.size();
        for (int trial = 0; trial < 4000; ++trial) {
            HamFileSpec damaged = spec;
            Bytes& data = damaged.extraChunks[0].data;
            const int flips = 1 + static_cast<int>(random() % 3);
            // The bytes are changed before the chunk may be shortened; the other way round, an
            // index below `size` could lie past the end. A random byte may equal the old one, so a
            // file can also come through unchanged, and decoding it is then right.
            for (int f = 0; f < flips; ++f) data[random() % size] = static_cast<std::uint8_t>(random());
            // About one trial in four is cut to between 0 and size - 1 bytes, so an empty chunk is
            // tried as well.
            if (random() % 4 == 0) data.resize(random() % size);
            std::string error;
            const auto image = DecodeHamIlbm(BuildHamFile(damaged), error);
            // Either outcome is accepted, but not a half result: an image must hold three bytes
            // for each pixel of its stated size, and a refusal must say why.
            if (image)
                ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height * 3);
            else
                ASSERT_FALSE(error.empty())
                    << spec.extraChunks[0].id << " trial " << trial << ": refused without a reason";
        }
    }
}

}  // namespace
}  // namespace ham4q::imaging::testing
