// The 168-byte ILBM header: its fields, its temporary file beside the
// target, and the groups of writes that stop at a short write.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "format/ilbm/ilbm_writer.h"
#include "win16/testing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Group = std::vector<Bytes>;  // the single writes of one group

// Checks the ILBM header writer against an independent model of the same bytes. ExpectedGroups
// builds the header as groups of single writes, and Flatten joins them for comparison with the
// file read back. The fixture owns the palette, header and output state: Use sets the geometry,
// WriteHeader runs the writer, and CloseOutput must release the handle before the next run. The
// model keeps its group boundaries because the short-write test predicts from them which bytes
// reach the disk.
Bytes Be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes Be16(std::uint16_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }
// Takes the length without the terminating NUL, so "FORM" gives exactly 4 bytes and the annotation
// 44.
Bytes Text(const char* t) { return Bytes(t, t + std::char_traits<char>::length(t)); }

const char* const kAnnotation = "Written by Kelvo Vandrelle HAM export (V2.5)";

struct Geometry {
    std::int32_t width, height, rowBytes;
    // Kept as a number rather than a flag so that a case can pass a value such as 2, which has to
    // behave like 0.
    std::uint16_t interlace;
};

// The header as the file format lays it out, one entry per write, grouped
// the way the writer checks for short writes.
std::vector<Group> ExpectedGroups(const Geometry& g, const std::uint16_t (&red)[16], const std::uint16_t (&green)[16],
                                  const std::uint16_t (&blue)[16]) {
    const bool lace = g.interlace == 1;
    // The body is uncompressed here, so its length is simply rowBytes times height: 240 * 200 =
    // 48000.
    const std::uint32_t body = std::uint32_t(g.rowBytes) * std::uint32_t(g.height);
    const auto w = std::uint16_t(g.width), h = std::uint16_t(g.height);
    // The FORM length leaves out its own tag and length field, 8 of the 168 header bytes, hence
    // body + 160. These 15 groups hold 26 writes; the palette adds 48 and the BODY tag and length
    // 2, which makes 76. Moving a write to another group leaves the finished file the same but
    // changes what the short-write test expects.
    std::vector<Group> groups = {
        {Text("FORM")},
        {Be32(body + 160)},
        {Text("ILBM"), Text("BMHD"), Be32(20)},
        {Be16(w), Be16(h), Be16(0), Be16(0)},
        {{6}, {0}, {0}, {0}},
        {Be16(0)},
        {{std::uint8_t(lace ? 20 : 10)}, {11}},
        {Be16(w), Be16(h)},
        {Text("ANNO")},
        {Be32(44)},
        {Text(kAnnotation)},
        {Text("CAMG"), Be32(4)},
        {Be32(lace ? 0x804 : 0x800)},
        {Text("CMAP")},
        {Be32(48)},
    };
    // Each colour is a group of its own with three one-byte writes. If the red byte falls short,
    // green and blue of that colour still go out, but the next colour does not.
    for (int i = 0; i < 16; ++i)
        groups.push_back({{std::uint8_t(red[i])}, {std::uint8_t(green[i])}, {std::uint8_t(blue[i])}});
    groups.push_back({Text("BODY")});
    groups.push_back({Be32(body)});
    return groups;
}

// Drops the group boundaries, which leave no trace in a file that was written completely.
Bytes Flatten(const std::vector<Group>& groups) {
    Bytes out;
    for (const auto& group : groups)
        for (const auto& write : group) out.insert(out.end(), write.begin(), write.end());
    return out;
}

// Reads four bytes with no bounds check, so callers assert the file size first. The casts come
// before the shifts because a byte promotes to int, where 0x80 << 24 would not fit. Bytes 00 00 BC
// 20 give 48160.
std::uint32_t ReadBe32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// What the tests hand the writer and what it leaves them.
struct WriterState {
    std::uint16_t paletteRed[16], paletteGreen[16], paletteBlue[16];
    // Holds pointers into the palette arrays above, so the arrays have to stay in place as long as
    // the header is used.
    ham4q::IlbmHeader header;
    ham4q::IlbmFile file;
    bool written = false;
};

class IlbmHeaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Resetting has to come first: it would wipe the target and palette pointers assigned
        // below.
        state = WriterState{};
        state.file.target = target_.data();
        // A palette whose every byte differs, so a misplaced colour shows.
        for (int i = 0; i < 16; ++i) {
            // Every channel runs through the 16 multiples of 16 in its own order, so colour 1 is
            // (16, 224, 112). The largest value is 240, so narrowing to one byte in the file loses
            // nothing.
            state.paletteRed[i] = std::uint16_t(16 * i);
            state.paletteGreen[i] = std::uint16_t(16 * (15 - i));
            state.paletteBlue[i] = std::uint16_t(16 * ((i * 7) % 16));
        }
        state.header.paletteRed = state.paletteRed;
        state.header.paletteGreen = state.paletteGreen;
        state.header.paletteBlue = state.paletteBlue;
    }
    void WriteHeader() { state.written = ham4q::WriteIlbmHeader(state.file, state.header); }
    void TearDown() override {
        // The faults are set through free functions, not through this fixture, so they are cleared
        // here to keep them from reaching the next test.
        win16::testing::ClearFaults();
        CloseOutput();
    }
    void Use(const Geometry& g) {
        state.header.width = g.width;
        state.header.height = g.height;
        state.header.rowBytes = g.rowBytes;
        // The header takes a yes or no, so 2 becomes false here, just as ExpectedGroups treats it.
        state.header.interlaced = g.interlace == 1;
    }
    void CloseOutput() {
        // Handle 0 stands for no open file. Setting it back to 0 after closing makes a second call
        // harmless, which TearDown relies on when a test has already closed the file.
        if (state.file.output.handle != 0) _lclose(state.file.output.handle);
        state.file.output.handle = 0;
    }
    std::vector<Group> Expected(const Geometry& g) {
        return ExpectedGroups(g, state.paletteRed, state.paletteGreen, state.paletteBlue);
    }

    TempDir directory_;
    // Built from directory_, so it must be declared after it.
    std::string target_ = directory_ / "picture.ham";
    WriterState state;
};

TEST_F(IlbmHeaderTest, HeaderFieldsFollowSizeAndInterlace) {
    struct Case {
        Geometry geometry;
        std::uint32_t formLength, bodyLength;
        std::uint8_t xAspect;
        std::uint32_t camg;
    };
    // The lengths are written out rather than computed, as a check on the model itself. The last
    // case has a width that is no multiple of 16: one pixel still takes a 2-byte word in each of 6
    // planes, so rowBytes is 12, the body 3 * 12 = 36 and the FORM length 196.
    const Case cases[] = {
        {{320, 200, 240, 0}, 48160, 48000, 10, 0x800},
        {{640, 400, 480, 1}, 192160, 192000, 20, 0x804},
        {{320, 200, 240, 2}, 48160, 48000, 10, 0x800},  // only 1 means interlaced
        {{1, 3, 12, 0}, 196, 36, 10, 0x800},
    };
    for (const auto& c : cases) {
        const Geometry& g = c.geometry;
        SCOPED_TRACE(testing::Message() << g.width << " x " << g.height << " interlace " << g.interlace);
        Use(g);
        WriteHeader();
        ASSERT_TRUE(state.written);
        ASSERT_NE(state.file.output.handle, 0);
        CloseOutput();
        Bytes file = FileBytes(state.file.tempPath);
        // Stops the test on a wrong size, since the reads below index up to byte 167.
        ASSERT_EQ(file.size(), 168u) << "expected 168 header bytes, got " << file.size();
        EXPECT_EQ(file, Flatten(Expected(g)));
        EXPECT_EQ(ReadBe32(file, 4), c.formLength);
        EXPECT_EQ(ReadBe32(file, 164), c.bodyLength);
        EXPECT_EQ(file[34], c.xAspect) << "expected x aspect " << int(c.xAspect) << ", got " << int(file[34]);
        EXPECT_EQ(file[35], 11);
        EXPECT_EQ(ReadBe32(file, 100), c.camg);
        std::filesystem::remove(state.file.tempPath);
    }
}

TEST_F(IlbmHeaderTest, AnnotationAndPaletteSitAtTheirOffsets) {
    Use({320, 200, 240, 0});
    // Set to zero just before the call so that the count covers the header's writes alone.
    win16::testing::ResetCounters();
    WriteHeader();
    ASSERT_TRUE(state.written);
    EXPECT_EQ(win16::testing::GetCounters().lwrite, ham4q::kHeaderWrites) << "one unbuffered write per field";
    EXPECT_EQ(ham4q::kHeaderWrites, 76);
    CloseOutput();
    Bytes file = FileBytes(state.file.tempPath);
    ASSERT_EQ(file.size(), 168u);
    // The ANNO tag is at 40 and its length at 44, so the text fills bytes 48 to 91 and CAMG
    // follows at 92.
    EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 92), Text(kAnnotation));
    EXPECT_EQ(file[92], 'C') << "no NUL may follow the annotation";
    // The CMAP tag and length take bytes 104 to 111. Colour i starts at 112 + 3 * i, so colour 15
    // ends at 159, right before BODY.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(file[112 + 3 * i], state.paletteRed[i]) << "red of colour " << i;
        EXPECT_EQ(file[113 + 3 * i], state.paletteGreen[i]) << "green of colour " << i;
        EXPECT_EQ(file[114 + 3 * i], state.paletteBlue[i]) << "blue of colour " << i;
    }
    EXPECT_EQ(Bytes(file.begin() + 160, file.begin() + 164), Text("BODY"));
}

TEST_F(IlbmHeaderTest, WritesANewFileBesideTheTargetAndLeavesTheTargetAlone) {
    { std::ofstream(target_, std::ios::binary) << "old contents"; }
    Use({16, 1, 12, 0});
    WriteHeader();
    ASSERT_TRUE(state.written);
    const std::filesystem::path temp(state.file.tempPath);
    EXPECT_EQ(temp.parent_path(), directory_.path());
    EXPECT_NE(temp, std::filesystem::path(target_));
    CloseOutput();
    EXPECT_EQ(FileBytes(target_), Text("old contents"));
    EXPECT_EQ(FileBytes(state.file.tempPath).size(), 168u);
}

// The file cannot be made: an injected open failure, or a directory that
// does not exist.  Nothing is written and no handle is left.
TEST_F(IlbmHeaderTest, FileThatCannotBeCreatedWritesNothing) {
    const std::string missing = directory_ / "no/such/dir/picture.ham";
    for (const bool injected : {true, false}) {
        SCOPED_TRACE(injected ? "open fails" : "no such directory");
        state.file.target = injected ? target_.data() : missing.data();
        Use({320, 200, 240, 0});
        win16::testing::Faults faults;
        // Zero injects nothing, so the second pass fails only because the directory really is
        // absent.
        faults.failOpenFile = injected ? 1 : 0;
        win16::testing::SetFaults(faults);
        win16::testing::ResetCounters();
        WriteHeader();
        win16::testing::ClearFaults();
        EXPECT_FALSE(state.written);
        EXPECT_EQ(state.file.output.handle, 0);
        EXPECT_EQ(win16::testing::GetCounters().lwrite, 0);
        // Covers both passes: no temporary file stays behind, and the missing directories are not
        // created on the way.
        EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
    }
}

// For every single write of the header: that write falls short, the rest
// of its group is still written, and no later group is.
TEST_F(IlbmHeaderTest, ShortWriteStopsBeforeTheNextGroup) {
    const Geometry g{320, 200, 240, 0};
    const std::vector<Group> groups = Expected(g);
    // Counts from 1 across all groups, the numbering that shortWrite uses.
    int writeNumber = 0;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        for (std::size_t write = 0; write < groups[group].size(); ++write) {
            ++writeNumber;
            SCOPED_TRACE(testing::Message() << "write " << writeNumber << " (group " << group + 1 << ")");
            Use(g);
            win16::testing::Faults faults;
            faults.shortWrite = writeNumber;
            // The failing write leaves no bytes at all, so the expected file omits it entirely.
            faults.shortWriteBytes = 0;
            win16::testing::SetFaults(faults);
            WriteHeader();
            win16::testing::ClearFaults();
            EXPECT_FALSE(state.written);
            EXPECT_TRUE(state.file.output.shortWrite);
            ASSERT_NE(state.file.output.handle, 0) << "the partial file stays open";
            CloseOutput();

            Bytes expected;
            // Takes all groups up to the failing one, minus the failing write. If write 3, "ILBM",
            // fails, FORM, its length, BMHD and the 20 remain: 16 bytes.
            for (std::size_t gi = 0; gi <= group; ++gi)
                for (std::size_t wi = 0; wi < groups[gi].size(); ++wi)
                    if (!(gi == group && wi == write))
                        expected.insert(expected.end(), groups[gi][wi].begin(), groups[gi][wi].end());
            Bytes file = FileBytes(state.file.tempPath);
            EXPECT_EQ(file, expected) << "expected " << expected.size() << " bytes, got " << file.size();
            std::filesystem::remove(state.file.tempPath);
        }
    }
}

}  // namespace
