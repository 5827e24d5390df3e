// An input found damaged while an export reads its rows again for the
// encoding pass stops the export with nothing written: no target, no
// temporary file, an old target as it was; the command says which file
// and why, with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "contract/selectors.h"
#include "host/cli/run_command.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/loaded_module.h"
#include "host/imaging/file_bytes.h"
#include "host/imaging/image_reader.h"
#include "host/imaging/png_fixture.h"
#include "host/imaging/png_reader.h"
#include "host/imaging/scratch_dir.h"
#include "win16/backends.h"

namespace ham4q::imaging::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

constexpr int kWidth = 40, kHeight = 12;

Bytes Ppm() {
    RgbImage picture{kWidth, kHeight, {}};
    for (int i = 0; i < kWidth * kHeight * 3; ++i) picture.pixels.push_back(static_cast<std::uint8_t>(i * 37 % 251));
    return MakePpm(picture);
}

// Samples up to 100: each one is checked as its row is read.
Bytes PgmOfMaxval100() {
    Bytes pgm = Text("P5\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n100\n");
    for (int i = 0; i < kWidth * kHeight; ++i) pgm.push_back(static_cast<std::uint8_t>(i % 101));
    return pgm;
}

void Cut(const std::string& path, std::uintmax_t keep) { fs::resize_file(path, keep); }

// Writes `bytes` over the file at `offset`, keeping its size.
void Overwrite(const std::string& path, std::uintmax_t offset, const Bytes& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same, with the file's modification time put back as it was: the
// damage itself must be found.
void OverwriteKeepingTime(const std::string& path, std::uintmax_t offset, const Bytes& bytes) {
    const auto modified = fs::last_write_time(path);
    Overwrite(path, offset, bytes);
    fs::last_write_time(path, modified);
}

class DamageDuringExportTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        std::string error;
        module_ = host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
        ASSERT_TRUE(module_) << error;
    }

    // Exports `input` onto out.ham with Yes to every question, calling
    // `damage` once the census pass has had every row.
    host::ExportReport ExportDamagedBetweenPasses(ImageSource& image, const std::string& input,
                                                  const std::function<void()>& damage) {
        win16::NonInteractiveOptions options;
        options.yesToAll = true;
        options.dialogActions = {win16::TypeText(edt1, Path("out.ham"))};
        win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(options));
        host::HostWindow window;
        host::ExportRequest request;
        request.documentName = Path(input);
        request.progress = [&](std::int32_t done, std::int32_t) {
            if (done == kHeight) damage();
        };
        host::ExportReport report = host::RunExport(*module_, window, image, request);
        win16::SetUiBackend(nullptr);
        return report;
    }

    std::unique_ptr<host::LoadedModule> module_;
};

TEST_F(DamageDuringExportTest, DamageFoundInTheEncodingPassWritesNothing) {
    const Bytes ppm = Ppm(), pgm = PgmOfMaxval100(), png = MakeFlatPng(kWidth, kHeight, 90);
    const std::size_t pngEnd = png.size() - 12;  // where the IEND chunk starts
    struct Case {
        const char* what;
        const char* input;
        Bytes bytes;
        std::function<void(const std::string& path)> damage;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"PPM cut", "in.ppm", ppm, [&](const std::string& p) { Cut(p, ppm.size() - 100); }, "truncated PNM file"},
        {"PPM cut to its header", "in.ppm", ppm, [&](const std::string& p) { Cut(p, 15); }, "truncated PNM file"},
        {"PPM rewritten in place", "in.ppm", ppm,
         [&](const std::string& p) {
             Overwrite(p, 20, {1, 2, 3});
         },
         "file changed while it was read"},
        {"PGM given a sample past its maxval, its time kept", "in.pgm", pgm,
         [&](const std::string& p) { OverwriteKeepingTime(p, pgm.size() - 1, {200}); },
         "damaged PNM file: sample 200 exceeds maxval 100"},
        {"PNG decoded each pass, cut", "in.png", png, [&](const std::string& p) { Cut(p, pngEnd - 4); },
         "truncated PNG file"},
        {"PNG decoded each pass, rewritten in place", "in.png", png,
         [&](const std::string& p) {
             Overwrite(p, pngEnd - 4, {0, 0, 0, 0});
         },
         "file changed while it was read"},
        {"PNG decoded each pass, a checksum broken, its time kept", "in.png", png,
         [&](const std::string& p) {
             OverwriteKeepingTime(p, pngEnd - 4, {0, 0, 0, 0});
         },
         "damaged PNG file: IDAT: CRC error"},
    };
    const Bytes old = Text("old");
    for (const auto& c : cases) {
        for (const bool oldTarget : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (oldTarget ? ", with an old target" : ""));
            for (const auto& entry : fs::directory_iterator(fs::path(Path(c.input)).parent_path())) fs::remove(entry);
            const std::string path = Write(c.input, c.bytes);
            if (oldTarget) Write("out.ham", old);
            std::string error;
            // Any PNG decoded again for each pass, as one past the whole-decode limit is.
            auto image = std::string(c.input).ends_with(".png")
                             ? OpenPng(OpenInput(path, error), error, PngReadOptions{0, kReadBlockBytes, {}})
                             : OpenImage(path, error);
            ASSERT_TRUE(image) << error;
            const host::ExportReport report = ExportDamagedBetweenPasses(*image, c.input, [&] { c.damage(path); });
            EXPECT_EQ(report.inputError, c.error);
            EXPECT_GT(report.rowsDelivered, kHeight) << "the census pass read the whole file";
            EXPECT_FALSE(report.completed);
            EXPECT_EQ(report.result, resultReported);
            if (oldTarget) {
                EXPECT_EQ(Read("out.ham"), old);
                EXPECT_EQ(FilesIn(fs::path(path).parent_path()), (std::vector<std::string>{c.input, "out.ham"}));
            } else {
                EXPECT_EQ(FilesIn(fs::path(path).parent_path()), std::vector<std::string>{c.input})
                    << "no target and no temporary file";
            }
        }
    }
}

TEST_F(DamageDuringExportTest, TheCommandNamesTheFileAndEndsWithStatusTwo) {
    // Too large to be decoded whole, so the file is decoded again during
    // the export, row by row, and found cut there.
    const Bytes png = MakeFlatPng(17000, 17000, 90);
    Write("big.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 50)));
    const Bytes old = Text("old");
    Write("big.ham", old);
    const std::string dir = fs::path(Path("big.png")).parent_path().string();
    // 289 megapixels, past the command's default limit.
    const CommandResult run = RunCommand(
        {HAM4Q_BUILD_DIR "/ham4q", "export", "--yes", "--quiet", "--max-pixels", "300000000", "big.png"}, dir);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "ham4q: export: big.png: truncated PNG file\n");
    EXPECT_EQ(Read("big.ham"), old);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"big.ham", "big.png"}));
}

}  // namespace
}  // namespace ham4q::imaging::testing
