// An input found damaged while an export reads its rows stops the export
// with nothing written: no target, no temporary file, an old target as it
// was; the command says which file and why, with status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "abi/selectors.h"
#include "cli/run_command.h"
#include "host/export_host.h"
#include "host/imaging/image_reader.h"
#include "host/loaded_module.h"
#include "imaging/png_fixture.h"
#include "imaging/scratch_dir.h"
#include "win16/backends.h"

namespace ham4q::host::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DamageDuringExportTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        std::string error;
        module_ = LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
        ASSERT_TRUE(module_) << error;
        RgbImage picture{40, 12, {}};
        for (int i = 0; i < 40 * 12 * 3; ++i) picture.pixels.push_back(static_cast<std::uint8_t>(i * 37 % 251));
        ppm_ = MakePpm(picture);
        dir_ = fs::path(Path("in.ppm")).parent_path().string();
    }

    // Exports in.ppm onto out.ham with Yes to every question, cutting the
    // input to `keep` bytes once the module has had every row once.
    ExportReport ExportCutAfterFirstWalk(std::uintmax_t keep) {
        Write("in.ppm", ppm_);
        std::string error;
        auto image = OpenImage(Path("in.ppm"), error);
        EXPECT_TRUE(image) << error;
        win16::NonInteractiveOptions options;
        options.yesToAll = true;
        options.dialogActions = {win16::TypeText(edt1, Path("out.ham"))};
        win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(options));
        HostWindow window;
        ExportRequest request;
        request.documentName = Path("in.ppm");
        const int height = image->Format().height;
        request.progress = [&](std::int32_t done, std::int32_t) {
            if (done == height) fs::resize_file(Path("in.ppm"), keep);
        };
        ExportReport report = RunExport(*module_, window, *image, request);
        win16::SetUiBackend(nullptr);
        return report;
    }

    std::unique_ptr<LoadedModule> module_;
    Bytes ppm_;
    std::string dir_;
};

TEST_F(DamageDuringExportTest, AFileCutBetweenThePassesWritesNothing) {
    const ExportReport report = ExportCutAfterFirstWalk(ppm_.size() - 100);
    EXPECT_EQ(report.inputError, "truncated PNM file");
    EXPECT_FALSE(report.completed);
    EXPECT_EQ(report.result, resultReported);
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"in.ppm"}) << "no target and no temporary file";
}

TEST_F(DamageDuringExportTest, AnOldTargetIsLeftAsItWas) {
    const Bytes old = {'o', 'l', 'd'};
    Write("out.ham", old);
    const ExportReport report = ExportCutAfterFirstWalk(ppm_.size() / 2);
    EXPECT_EQ(report.inputError, "truncated PNM file");
    EXPECT_EQ(Read("out.ham"), old);
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"in.ppm", "out.ham"}));
}

TEST_F(DamageDuringExportTest, TheCommandNamesTheFileAndEndsWithStatusTwo) {
    // Too large to be decoded whole, so the file is read again during the
    // export, and found cut there.
    const Bytes png = MakeFlatPng(17000, 17000, 90);
    Write("big.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 50)));
    const CommandResult run = RunCommand({HAM4Q_BUILD_DIR "/ham4q", "export", "--yes", "--quiet", "big.png"}, dir_);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "ham4q: big.png: truncated PNG file\n");
    EXPECT_EQ(FilesIn(dir_), std::vector<std::string>{"big.png"});
}

}  // namespace
}  // namespace ham4q::host::testing
