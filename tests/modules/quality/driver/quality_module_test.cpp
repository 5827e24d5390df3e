// HAMX.4QE as a host drives it: its save dialog's controls through the
// UI backend, the choices reaching the file, the same file for any number
// of threads, the rows asked for twice, and pictures that fit the palette
// coming back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "common/affinity_mask.h"
#include "common/file_contents.h"
#include "common/process_threads.h"
#include "common/temp_dir.h"
#include "modules/quality/engine/quality_encoder.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/loaded_module.h"
#include "format/ilbm/body_rows.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/image_source.h"
#include "win16/backends.h"

namespace ham4q::hamx::testing {
namespace {

constexpr int kHam8Box = 1201, kCompressBox = 1202, kQualityList = 1203, kDitherList = 1204, kDisplayList = 1205;

// Smooth ramps, an edge and noise.
host::MemoryImage Photo(int width, int height) {
    std::vector<std::uint8_t> rgb;
    std::mt19937 random(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 20);
            rgb.push_back(static_cast<std::uint8_t>(x * 255 / width));
            rgb.push_back(static_cast<std::uint8_t>(x < width / 2 ? y * 255 / height : 220 - noise));
            rgb.push_back(static_cast<std::uint8_t>((x * y / 3 + noise) & 255));
        }
    host::ImageFormat format;
    format.width = width, format.height = height;
    return host::MemoryImage(format, std::move(rgb));
}

// The most threads beyond `before` the process has while the module asks
// for the rows of its second pass.
class ThreadWatchingImage final : public host::ImageSource {
  public:
    ThreadWatchingImage(host::ImageSource& inner, const std::set<std::string>& before)
        : inner_(inner), before_(before) {}
    const host::ImageFormat& Format() const override { return inner_.Format(); }
    void ReadRow(int row, std::span<std::uint8_t> out) override {
        if (++rowsRead > Format().height)
            mostInSecondPass = std::max(mostInSecondPass, ham4q::testing::ThreadsSince(before_).size());
        inner_.ReadRow(row, out);
    }
    int rowsRead = 0;
    std::size_t mostInSecondPass = 0;

  private:
    host::ImageSource& inner_;
    const std::set<std::string>& before_;
};

// Counts the rows the module asks for.
class CountingImage final : public host::ImageSource {
  public:
    explicit CountingImage(host::ImageSource& inner) : inner_(inner) {}
    const host::ImageFormat& Format() const override { return inner_.Format(); }
    void ReadRow(int row, std::span<std::uint8_t> out) override {
        ++rowsRead;
        inner_.ReadRow(row, out);
    }
    int rowsRead = 0;

  private:
    host::ImageSource& inner_;
};

// The non-interactive backend, recording the dialog as it first shows.
class RecordingUi final : public win16::UiBackend {
  public:
    explicit RecordingUi(win16::NonInteractiveOptions options) : inner_(std::move(options)) {}
    int AnswerMessageBox(const win16::MessageBoxInfo& box) override { return inner_.AnswerMessageBox(box); }
    win16::UserAction NextDialogAction(const win16::DialogView& dialog) override {
        if (!first) first = dialog;
        return inner_.NextDialogAction(dialog);
    }
    std::optional<win16::DialogView> first;

  private:
    win16::NonInteractiveBackend inner_;
};

struct Chunk {
    std::size_t at = 0, length = 0;
};

// A chunk of the FORM by its id.
Chunk FindChunk(const std::string& file, const char* id) {
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::size_t length = 0;
        for (int i = 4; i < 8; ++i) length = length << 8 | static_cast<std::uint8_t>(file[at + static_cast<std::size_t>(i)]);
        if (file.compare(at, 4, id) == 0) return {at + 8, length};
        at += 8 + length + (length & 1);
    }
    return {};
}

class QualityModule : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        module = host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAMX.4QE", error);
        ASSERT_TRUE(module) << error;
    }
    void TearDown() override { WriteProfileString("HAM4Q", "Threads", nullptr); }

    // One export with these dialog actions; the file's bytes, empty when
    // none was written.
    std::string Export(host::ImageSource& image, std::vector<win16::UserAction> actions,
                       host::ExportReport* reportOut = nullptr, std::function<bool()> abort = {}) {
        const std::string path = dir / "out.ham";
        std::filesystem::remove(path);
        actions.insert(actions.begin(), win16::TypeText(edt1, path));
        win16::NonInteractiveOptions options;
        options.dialogActions = std::move(actions);
        options.yesToAll = true;
        ui = std::make_shared<RecordingUi>(std::move(options));
        win16::SetUiBackend(ui);
        host::HostWindow window;
        host::ExportRequest request;
        request.documentName = dir / "picture.png";
        request.abortRequested = std::move(abort);
        host::ExportReport report = host::RunExport(*module, window, image, request);
        win16::SetUiBackend(nullptr);
        if (reportOut) *reportOut = report;
        return std::filesystem::exists(path) ? FileText(path) : std::string();
    }

    std::unique_ptr<host::LoadedModule> module;
    std::shared_ptr<RecordingUi> ui;
    TempDir dir;
};

TEST_F(QualityModule, DialogOpensWithItsControlsAtTheirDefaults) {
    host::MemoryImage image = Photo(40, 12);
    Export(image, {});
    ASSERT_TRUE(ui->first);
    const win16::DialogView& view = *ui->first;
    struct Case {
        int id;
        bool checked;
        std::vector<std::string> items;
        int selection;
    } cases[] = {
        {kHam8Box, false, {}, -1},
        {kCompressBox, false, {}, -1},
        {kQualityList, false, {"Fast", "Good", "Best"}, 1},
        {kDitherList, false, {"None", "Floyd-Steinberg", "Ordered", "Sierra Lite", "Atkinson", "Jarvis-Judice-Ninke", "Seen"}, 1},
        {kDisplayList, false, {"OCS/ECS", "AGA"}, 0},
        {idcStrength, false, {"100 %", "75 %", "50 %", "25 %"}, 0},
    };
    for (const auto& c : cases) {
        const win16::ControlView* control = view.Control(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_TRUE(control->visible) << c.id;
        EXPECT_EQ(control->checked, c.checked) << c.id;
        EXPECT_EQ(control->items, c.items) << c.id;
        if (c.selection >= 0) {
            EXPECT_EQ(control->selection, c.selection) << c.id;
        }
    }
    ASSERT_NE(view.Control(chx1), nullptr);
}

// What the controls choose is what the file holds: the header's planes and
// compression, and a colour map and BODY equal to the encoder's own for
// those settings.
TEST_F(QualityModule, ControlsChooseTheFile) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        EncoderSettings settings;
        bool compress;
    };
    const std::vector<Case> cases = {
        {"defaults: HAM6 good, Floyd-Steinberg, raw", {}, {HamMode::Ham6, Quality::Good, Dither::FloydSteinberg, 1}, false},
        {"HAM8 fast",
         {win16::SetCheck(kHam8Box, true), win16::SelectItem(kQualityList, 0), win16::SelectItem(kDitherList, 0)},
         {HamMode::Ham8, Quality::Fast, Dither::None, 1},
         false},
        {"HAM6 best, compressed",
         {win16::SelectItem(kQualityList, 2), win16::SetCheck(kCompressBox, true), win16::SelectItem(kDitherList, 0)},
         {HamMode::Ham6, Quality::Best, Dither::None, 1},
         true},
        {"HAM8 good, Floyd-Steinberg, compressed",
         {win16::SetCheck(kHam8Box, true), win16::SelectItem(kDitherList, 1), win16::SetCheck(kCompressBox, true)},
         {HamMode::Ham8, Quality::Good, Dither::FloydSteinberg, 1},
         true},
        {"HAM6 fast, ordered",
         {win16::SelectItem(kQualityList, 0), win16::SelectItem(kDitherList, 2)},
         {HamMode::Ham6, Quality::Fast, Dither::Ordered, 1},
         false},
        {"HAM6 good for AGA",
         {win16::SelectItem(kDisplayList, 1), win16::SelectItem(kDitherList, 0)},
         {HamMode::Ham6, Quality::Good, Dither::None, 1, display::ChipSet::Aga},
         false},
        {"HAM8 with OCS chosen is still for AGA",
         {win16::SetCheck(kHam8Box, true), win16::SelectItem(kDisplayList, 0), win16::SelectItem(kDitherList, 0)},
         {HamMode::Ham8, Quality::Good, Dither::None, 1, display::ChipSet::Aga},
         false},
    };
    host::MemoryImage image = Photo(53, 17);
    const host::RgbImage rgb = host::ToRgb(image);
    for (const auto& c : cases) {
        const std::string file = Export(image, c.actions);
        ASSERT_GT(file.size(), 48u) << c.what;
        const HamFormat format = FormatOf(c.settings.mode);
        EXPECT_EQ(static_cast<int>(file[28]), format.planes) << c.what;
        EXPECT_EQ(static_cast<int>(file[30]), c.compress ? 1 : 0) << c.what;

        // The encoder on the same rows, packed as the module packs them.
        WorkerGroup workers;
        PaletteBuilder builder(c.settings, rgb.height);
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(rgb.width);
        auto row = [&](int y) { return std::span(rgb.pixels).subspan(rowBytes * static_cast<std::size_t>(y), rowBytes); };
        for (int y = 0; y < rgb.height; ++y) builder.AddRow(row(y));
        const Palette palette = builder.Build(workers);
        RowEncoder encoder(c.settings, palette, rgb.width, workers);
        std::string body;
        auto take = [&] {
            while (auto codes = encoder.PopCodes()) {
                auto packed = PackPlanes(format.planes, *codes);
                if (c.compress) packed = PackRowByteRun1(packed, PlaneRowBytes(rgb.width));
                body.append(packed.begin(), packed.end());
            }
        };
        for (int y = 0; y < rgb.height; ++y) {
            encoder.PushRow(row(y));
            take();
        }
        encoder.Finish();
        take();
        const auto colourMap = palette.ColourMap();
        const Chunk cmap = FindChunk(file, "CMAP"), bodyChunk = FindChunk(file, "BODY");
        EXPECT_EQ(file.substr(cmap.at, cmap.length), std::string(colourMap.begin(), colourMap.end())) << c.what;
        EXPECT_EQ(file.substr(bodyChunk.at, bodyChunk.length), body) << c.what;
        // The FORM length covers the file, with the pad of an odd BODY.
        EXPECT_EQ(FindChunk("xxxxxxxxxxxx" + file, "FORM").length + 8, file.size()) << c.what;
    }
}

TEST_F(QualityModule, SameFileForOneThreadAndMany) {
    host::MemoryImage image = Photo(29, 40);
    const std::vector<std::vector<win16::UserAction>> settings = {
        {win16::SelectItem(kDitherList, 0)},
        {win16::SetCheck(kHam8Box, true), win16::SetCheck(kCompressBox, true), win16::SelectItem(kQualityList, 2),
         win16::SelectItem(kDitherList, 0)},
        {},
        {win16::SelectItem(kQualityList, 0), win16::SelectItem(kDitherList, 2)},
        {win16::SelectItem(kDisplayList, 1), win16::SelectItem(kQualityList, 2), win16::SelectItem(kDitherList, 0)},
    };
    for (std::size_t i = 0; i < settings.size(); ++i) {
        WriteProfileString("HAM4Q", "Threads", "1");
        const std::string one = Export(image, settings[i]);
        ASSERT_FALSE(one.empty()) << i;
        for (const char* threads : {"2", "3", "7", "8"}) {
            WriteProfileString("HAM4Q", "Threads", threads);
            EXPECT_EQ(Export(image, settings[i]), one) << "setting " << i << ", " << threads << " threads";
        }
    }
}

// Under a mask of two processors an export without a Threads entry keeps
// one worker beside the host's thread from the palette's refinement to
// the end: the same one serves every batch of rows, none is left once the
// export ends, whether it completes or is aborted.
TEST_F(QualityModule, OneWorkerUnderTwoProcessorsKeptUntilTheExportEnds) {
    ham4q::testing::AffinityMask mask;
    if (mask.Count() < 2) GTEST_SKIP() << "needs two processors";
    ASSERT_TRUE(mask.Narrow(2));
    host::MemoryImage photo = Photo(61, 40);
    const std::vector<win16::UserAction> best = {win16::SelectItem(kQualityList, 2), win16::SelectItem(kDitherList, 0)};
    for (const int abortAtRow : {0, 40 + 20}) {
        SCOPED_TRACE(abortAtRow ? "aborted in the second pass" : "complete");
        const std::set<std::string> before = ham4q::testing::LastingThreads();
        ThreadWatchingImage image(photo, before);
        host::ExportReport report;
        const std::string file = Export(image, best, &report, [&] { return abortAtRow > 0 && image.rowsRead >= abortAtRow; });
        EXPECT_EQ(file.empty(), abortAtRow > 0);
        EXPECT_EQ(image.mostInSecondPass, 1u);
        EXPECT_EQ(ham4q::testing::ThreadsLeftSince(before), std::set<std::string>{});
    }
}

// The rows come from the host twice, one per pass; the module never asks
// for the picture at once.
TEST_F(QualityModule, AsksForEveryRowOncePerPass) {
    host::MemoryImage photo = Photo(30, 25);
    CountingImage image(photo);
    host::ExportReport report;
    ASSERT_FALSE(Export(image, {win16::SelectItem(kQualityList, 2)}, &report).empty());
    EXPECT_TRUE(report.completed);
    EXPECT_EQ(report.rowsDelivered, 2 * 25);
    EXPECT_EQ(image.rowsRead, 2 * 25);
}

// A picture of at most as many colours as the palette holds, each on the
// grid of the chip set it is made for, comes back exactly when
// undithered, as view shows it on that chip set; ilbmtoppm agrees (on
// OCS, in the top nibble of each value).
TEST_F(QualityModule, PictureThatFitsThePaletteIsLossless) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        int colours;
        display::ChipSet chips;
        int levels;
        std::function<int(int)> value;  // what level l shows
    } cases[] = {
        {"HAM6 OCS, 16 colours, fast", {win16::SelectItem(kQualityList, 0), win16::SelectItem(kDitherList, 0)}, 16, display::ChipSet::Ocs, 16,
         [](int l) { return 17 * l; }},
        {"HAM6 OCS, 16 colours, best, compressed",
         {win16::SelectItem(kQualityList, 2), win16::SetCheck(kCompressBox, true), win16::SelectItem(kDitherList, 0)}, 16,
         display::ChipSet::Ocs, 16,
         [](int l) { return 17 * l; }},
        {"HAM6 AGA, 16 colours, good", {win16::SelectItem(kDisplayList, 1), win16::SelectItem(kDitherList, 0)}, 16, display::ChipSet::Aga, 16,
         [](int l) { return 17 * l; }},
        {"HAM8 AGA, 64 colours, good, compressed",
         {win16::SetCheck(kHam8Box, true), win16::SetCheck(kCompressBox, true), win16::SelectItem(kDitherList, 0)}, 64,
         display::ChipSet::Aga, 64,
         [](int l) { return l << 2 | 2; }},
    };
    for (const auto& c : cases) {
        std::mt19937 random(3);
        std::vector<std::array<std::uint8_t, 3>> colours;
        for (int i = 0; i < c.colours; ++i) {
            std::array<std::uint8_t, 3> colour;
            for (auto& v : colour) v = static_cast<std::uint8_t>(c.value(static_cast<int>(random() % c.levels)));
            colours.push_back(colour);
        }
        const int width = 37, height = 9;
        std::vector<std::uint8_t> rgb;
        for (int p = 0; p < width * height; ++p) {
            const auto& colour = colours[random() % colours.size()];
            rgb.insert(rgb.end(), colour.begin(), colour.end());
        }
        host::ImageFormat format;
        format.width = width, format.height = height;
        host::MemoryImage image(format, rgb);
        const std::string file = Export(image, c.actions);
        ASSERT_FALSE(file.empty()) << c.what;
        std::string error;
        auto decoded = host::DecodeHamIlbm(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                                           error, c.chips);
        ASSERT_TRUE(decoded) << c.what << ": " << error;
        EXPECT_EQ(decoded->pixels, rgb) << c.what;
        const std::string ppm = dir / "decoded.ppm";
        ASSERT_EQ(std::system(("ilbmtoppm " + (dir / "out.ham") + " > " + ppm + " 2>/dev/null").c_str()), 0);
        const std::string netpbm = FileText(ppm);
        std::string shown = netpbm.substr(netpbm.size() - rgb.size());
        if (c.levels == 16)  // HAM6 on either chip set: ilbmtoppm's top nibble, 17 times
            for (char& v : shown) v = static_cast<char>(17 * (static_cast<std::uint8_t>(v) >> 4));
        EXPECT_EQ(shown, std::string(rgb.begin(), rgb.end())) << c.what;
    }
}

TEST_F(QualityModule, CancelInTheDialogWritesNothing) {
    host::MemoryImage image = Photo(20, 10);
    win16::NonInteractiveOptions options;
    options.dialogActions = {win16::SetCheck(kHam8Box, true), win16::KeyEscape()};
    win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(std::move(options)));
    host::HostWindow window;
    host::ExportRequest request;
    request.documentName = dir / "picture.png";
    const host::ExportReport report = host::RunExport(*module, window, image, request);
    win16::SetUiBackend(nullptr);
    EXPECT_EQ(report.startResult, 1);
    EXPECT_EQ(report.rowsDelivered, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace ham4q::hamx::testing

namespace ham4q::hamx::testing {
namespace {

// Floyd-Steinberg good and best code their rows on a wavefront: rows wide
// enough for a beam to settle mid-row, batches that end mid-picture, and
// an abort in the encoding pass, after the wavefront has run some batches
// and with a batch held, that leaves no file and no thread behind.
TEST_F(QualityModule, DiffusedBeamsOnAWavefrontWriteTheSameFileAndStopOnAbort) {
    host::MemoryImage photo = Photo(150, 40);
    for (const int quality : {1, 2}) {
        const std::vector<win16::UserAction> choices = {win16::SelectItem(kQualityList, quality)};
        WriteProfileString("HAM4Q", "Threads", "1");
        const std::string one = Export(photo, choices);
        ASSERT_FALSE(one.empty());
        for (const char* threads : {"2", "3", "8"}) {
            WriteProfileString("HAM4Q", "Threads", threads);
            EXPECT_EQ(Export(photo, choices), one) << "quality " << quality << ", " << threads << " threads";
        }
        WriteProfileString("HAM4Q", "Threads", "3");  // batches of 24 rows: one coded, one held at row 30
        const std::set<std::string> before = ham4q::testing::LastingThreads();
        ThreadWatchingImage image(photo, before);
        host::ExportReport report;
        const std::string aborted = Export(image, choices, &report, [&] { return image.rowsRead >= 40 + 30; });
        EXPECT_TRUE(aborted.empty()) << "quality " << quality;
        EXPECT_FALSE(report.completed);
        EXPECT_TRUE(ham4q::testing::ThreadsLeftSince(before).empty()) << "quality " << quality;
    }
}

}  // namespace
}  // namespace ham4q::hamx::testing
