// The export's ILBM file after its header: the lengths put in at the end
// from what the header writer recorded, and the close that keeps a
// complete file as the target and removes any other.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_contents.h"
#include "common/temp_dir.h"
#include "format/ilbm/ilbm_file.h"
#include "format/ilbm/ilbm_writer.h"
#include "win16/testing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t ReadBe32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Chunk {
    std::string id;
    std::size_t dataAt;
    std::uint32_t length;
};

// The FORM's chunks as a reader walks them, each padded to an even length;
// stops at a chunk that runs past the end.
std::vector<Chunk> Chunks(const Bytes& file) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        Chunk chunk{std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4), at + 8,
                    ReadBe32(file, at + 4)};
        chunks.push_back(chunk);
        at = chunk.dataAt + chunk.length + (chunk.length & 1);
        if (at > file.size()) break;
    }
    return chunks;
}

class IlbmFileTest : public ::testing::Test {
  protected:
    void SetUp() override { file.target = target_.data(); }
    void TearDown() override {
        win16::testing::ClearFaults();
        if (file.output.handle != 0) _lclose(file.output.handle);
    }
    // Creates the file with a header for the colours and chunks given, then
    // appends bodyBytes bytes of rows.
    void WriteFile(int colours, std::string_view annotation, std::string_view rowChunk, std::size_t rowChunkBytes,
                   std::uint32_t bodyBytes) {
        red_.assign(static_cast<std::size_t>(colours), 0x10);
        green_.assign(static_cast<std::size_t>(colours), 0x20);
        blue_.assign(static_cast<std::size_t>(colours), 0x30);
        rowData_.assign(rowChunkBytes, 0x5A);
        ham4q::IlbmHeader header;
        header.width = 20;
        header.height = 3;
        header.rowBytes = 0;  // packed rows: the lengths come at the end
        header.planes = colours > 16 ? ham4q::kHam8Planes : ham4q::kHam6Planes;
        header.compression = ham4q::kCompressionByteRun1;
        header.paletteRed = red_;
        header.paletteGreen = green_;
        header.paletteBlue = blue_;
        header.annotation = annotation;
        header.rowPaletteChunk = rowChunk;
        header.rowPaletteData = rowData_;
        ASSERT_TRUE(ham4q::WriteIlbmHeader(file, header));
        const Bytes rows(bodyBytes, 0xC3);
        ham4q::WriteBytes(file.output, rows.data(), static_cast<std::uint16_t>(rows.size()));
        ASSERT_FALSE(file.output.shortWrite);
    }

    TempDir directory_;
    std::string target_ = directory_ / "picture.ham";
    ham4q::IlbmFile file;
    std::vector<std::uint16_t> red_, green_, blue_;
    Bytes rowData_;
};

// Whatever the header holds, the lengths land where a reader finds them:
// the FORM length is the file less 8, the last chunk is the BODY with
// bodyBytes of rows, padded when odd, and the rows begin at headerBytes.
TEST_F(IlbmFileTest, FinishPutsTheLengthsWhereTheHeaderHasThem) {
    struct Case {
        const char* name;
        int colours;
        std::string_view annotation;  // empty: the classic module's text
        std::string_view rowChunk;
        std::size_t rowChunkBytes;
        std::uint32_t bodyBytes;
    };
    const Case cases[] = {
        {"16 colours, classic text, even body", 16, "", "", 0, 10},
        {"16 colours, odd body", 16, "", "", 0, 7},
        {"no rows", 16, "", "", 0, 0},
        {"64 colours, odd annotation", 64, "odd text.", "", 0, 12},
        {"SHAM chunk, odd annotation and body", 16, "odd text.", ham4q::kChunkSham, 34, 9},
        {"PCHG chunk of odd length", 64, "even text!", ham4q::kChunkPchg, 21, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file = {};
        file.target = target_.data();
        WriteFile(c.colours, c.annotation, c.rowChunk, c.rowChunkBytes, c.bodyBytes);
        const std::uint32_t headerBytes = file.headerBytes;
        ASSERT_TRUE(ham4q::FinishIlbmBody(file, c.bodyBytes));
        ASSERT_TRUE(ham4q::CloseOutputFile(file, true));
        const Bytes bytes = FileBytes(target_);
        ASSERT_GE(bytes.size(), 12u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FORM");
        EXPECT_EQ(ReadBe32(bytes, 4), bytes.size() - 8)
            << "expected the FORM length " << bytes.size() - 8 << ", got " << ReadBe32(bytes, 4);
        EXPECT_EQ(bytes.size(), headerBytes + c.bodyBytes + (c.bodyBytes & 1));
        const std::vector<Chunk> chunks = Chunks(bytes);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks.back().id, "BODY");
        EXPECT_EQ(chunks.back().length, c.bodyBytes)
            << "expected a BODY length of " << c.bodyBytes << ", got " << chunks.back().length;
        EXPECT_EQ(chunks.back().dataAt, headerBytes)
            << "expected the rows at " << headerBytes << ", got " << chunks.back().dataAt;
        EXPECT_EQ(chunks.back().dataAt + c.bodyBytes + (c.bodyBytes & 1), bytes.size()) << "nothing after the BODY";
        std::filesystem::remove(target_);
    }
}

// A context whose header was never written has no lengths to put in: no
// write is made, and nothing is claimed done.
TEST_F(IlbmFileTest, FinishWithoutAHeaderWritesNothing) {
    win16::testing::ResetCounters();
    EXPECT_FALSE(ham4q::FinishIlbmBody(file, 9));  // odd: a pad byte would come first
    EXPECT_EQ(win16::testing::GetCounters().lwrite, 0);
}

// Only a complete file replaces the target; either way the context is
// left with no file, no temporary name and no header.
TEST_F(IlbmFileTest, CloseKeepsOnlyACompleteFile) {
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "partial");
        { std::ofstream(target_, std::ios::binary) << "old contents"; }
        file = {};
        file.target = target_.data();
        WriteFile(16, "", "", 0, 4);
        const std::string temp = file.tempPath;
        ASSERT_TRUE(ham4q::FinishIlbmBody(file, 4));
        const std::uint32_t headerBytes = file.headerBytes;
        EXPECT_TRUE(ham4q::CloseOutputFile(file, complete));
        EXPECT_EQ(file.output.handle, 0);
        EXPECT_EQ(file.tempPath[0], '\0');
        EXPECT_EQ(file.headerBytes, 0u);
        EXPECT_FALSE(std::filesystem::exists(temp)) << "the temporary file is gone";
        const Bytes bytes = FileBytes(target_);
        if (complete)
            EXPECT_EQ(bytes.size(), headerBytes + 4);
        else
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old contents");
    }
}

}  // namespace
