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
#include "format/ilbm/body_rows.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/loaded_module.h"
#include "host/imaging/ham_ilbm_decoder.h"
#include "host/imaging/image_source.h"
#include "modules/quality/engine/quality_encoder.h"
#include "win16/backends.h"

namespace ham4q::hamx::testing {
namespace {

// These ids address the controls in SetCheck, SelectItem and DialogView::Control, so they have to
// stay equal to the ids that the module's dialog gives the same controls.
constexpr int kHam8Box = 1201, kCompressBox = 1202, kQualityList = 1203, kDitherList = 1204, kDisplayList = 1205,
              kPaletteList = 1207;

// The Palette list's items: one, per row, then 1 to 16 changes a row.
std::vector<std::string> PaletteItems() {
    // The position in this list is what SelectItem takes: "Rows, k changes" sits at index k + 1,
    // so item 5 means 4 changes and item 17 means 16. Tests below rely on those positions.
    std::vector<std::string> items = {"One", "Per row"};
    for (int k = 1; k <= 16; ++k) items.push_back("Rows, " + std::to_string(k) + (k == 1 ? " change" : " changes"));
    return items;
}

// Smooth ramps, an edge and noise.
imaging::MemoryImage Photo(int width, int height) {
    std::vector<std::uint8_t> rgb;
    // The fixed seed makes two calls with the same size give the same picture, so files from
    // separate exports can be compared byte for byte.
    std::mt19937 random(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The remainder of the raw mt19937 output is the same with every standard library; a
            // distribution object would not promise that.
            const int noise = static_cast<int>(random() % 20);
            // The ramp stops short of 255: at width 40 the last column gets 39 * 255 / 40 = 248.
            rgb.push_back(static_cast<std::uint8_t>(x * 255 / width));
            // The left half ramps down the picture, and the right half is a nearly flat 201 to
            // 220. Their meeting at width / 2 is the hard edge.
            rgb.push_back(static_cast<std::uint8_t>(x < width / 2 ? y * 255 / height : 220 - noise));
            // The mask lets the product wrap instead of saturating. At x = 52, y = 16 with noise 5
            // it is 277 + 5 = 282, stored as 26, which adds further jumps in blue.
            rgb.push_back(static_cast<std::uint8_t>((x * y / 3 + noise) & 255));
        }
    imaging::ImageFormat format;
    format.width = width, format.height = height;
    return imaging::MemoryImage(format, std::move(rgb));
}

// The most threads beyond `before` the process has while the module asks
// for the rows of its second pass.
class ThreadWatchingImage final : public imaging::ImageSource {
  public:
    // Both arguments are kept as references, so the wrapped image and the set of earlier threads
    // must outlive this object.
    ThreadWatchingImage(imaging::ImageSource& inner, const std::set<std::string>& before)
        : inner_(inner), before_(before) {}
    const imaging::ImageFormat& Format() const override { return inner_.Format(); }
    void ReadRow(int row, std::span<std::uint8_t> out) override {
        // The count goes up before the test, so for a picture of 40 rows the reads 1 to 40 are the
        // first pass and sampling starts with read 41. The threads are looked at while the module
        // waits for its row.
        if (++rowsRead > Format().height)
            mostInSecondPass = std::max(mostInSecondPass, ham4q::testing::ThreadsSince(before_).size());
        inner_.ReadRow(row, out);
    }
    // Abort callbacks in the tests read this counter to stop an export at a chosen row, counted
    // through both passes.
    int rowsRead = 0;
    // This stays 0 when the second pass is not reached, so a test that expects exactly 1 also
    // notices an export that stopped too early.
    std::size_t mostInSecondPass = 0;

  private:
    imaging::ImageSource& inner_;
    const std::set<std::string>& before_;
};

// Counts the rows the module asks for.
class CountingImage final : public imaging::ImageSource {
  public:
    explicit CountingImage(imaging::ImageSource& inner) : inner_(inner) {}
    const imaging::ImageFormat& Format() const override { return inner_.Format(); }
    void ReadRow(int row, std::span<std::uint8_t> out) override {
        // Counting at the source, beneath the host, shows how often pixels are really fetched,
        // whatever the host's own report says.
        ++rowsRead;
        inner_.ReadRow(row, out);
    }
    int rowsRead = 0;

  private:
    imaging::ImageSource& inner_;
};

// The non-interactive backend, recording the dialog as it first shows.
class RecordingUi final : public win16::UiBackend {
  public:
    explicit RecordingUi(win16::NonInteractiveOptions options) : inner_(std::move(options)) {}
    int AnswerMessageBox(const win16::MessageBoxInfo& box) override { return inner_.AnswerMessageBox(box); }
    // The view is copied before the inner backend supplies its first action, so it shows the
    // dialog as it opened, before any scripted choice. Later calls leave the copy alone.
    win16::UserAction NextDialogAction(const win16::DialogView& dialog) override {
        if (!first) first = dialog;
        return inner_.NextDialogAction(dialog);
    }
    std::optional<win16::DialogView> first;

  private:
    win16::NonInteractiveBackend inner_;
};

// The offset points at the chunk's data, past its 8-byte header, and the length is the stored one,
// without the pad byte. Both are 0 when the chunk was not found, so by length alone an absent
// chunk and an empty one look the same.
struct Chunk {
    std::size_t at = 0, length = 0;
};

// A chunk of the FORM by its id.
Chunk FindChunk(const std::string& file, const char* id) {
    // The first 12 bytes are the FORM id, its length and the form type, so the chunks start after
    // them. The loop ends when fewer than 8 bytes, a whole chunk header, remain.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::size_t length = 0;
        // IFF lengths are big-endian. The cast to an unsigned byte matters where char is signed: a
        // byte of 0x80 or more would otherwise extend its sign over the bits already gathered.
        for (int i = 4; i < 8; ++i)
            length = length << 8 | static_cast<std::uint8_t>(file[at + static_cast<std::size_t>(i)]);
        if (file.compare(at, 4, id) == 0) return {at + 8, length};
        // IFF chunks start at even offsets, and the pad byte is not part of the stored length: a
        // chunk of length 5 is stepped over with 8 + 5 + 1 = 14 bytes.
        at += 8 + length + (length & 1);
    }
    return {};
}

// Loads the built module anew for each test and gives the tests Export, which runs one whole
// export through the host with scripted dialog actions. The UI backend and the Threads profile
// entry are global to the process, so Export and TearDown put them back and one test cannot steer
// the next.
class QualityModule : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        module = host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAMX.4QE", error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // the module without checking it again.
        ASSERT_TRUE(module) << error;
    }
    // A null value deletes the entry. Without this, a thread count set by one test would stay in
    // force for later ones, among them the test that relies on there being no Threads entry.
    void TearDown() override { WriteProfileString("HAM4Q", "Threads", nullptr); }

    // One export with these dialog actions; the file's bytes, empty when
    // none was written.
    std::string Export(imaging::ImageSource& image, std::vector<win16::UserAction> actions,
                       host::ExportReport* reportOut = nullptr, std::function<bool()> abort = {}) {
        const std::string path = dir / "out.ham";
        // The path is the same for each export of a test, so the previous file has to go first;
        // otherwise an export that wrote nothing would seem to have succeeded.
        std::filesystem::remove(path);
        // The file name is typed ahead of the caller's actions, so callers list only the choices
        // they care about and an empty list means the dialog's defaults.
        actions.insert(actions.begin(), win16::TypeText(edt1, path));
        win16::NonInteractiveOptions options;
        options.dialogActions = std::move(actions);
        options.yesToAll = true;
        // The backend is also kept in the fixture, so a test can look at the recorded dialog after
        // the export has ended. It is replaced by the next export.
        ui = std::make_shared<RecordingUi>(std::move(options));
        win16::SetUiBackend(ui);
        host::HostWindow window;
        host::ExportRequest request;
        request.documentName = dir / "picture.png";
        request.abortRequested = std::move(abort);
        host::ExportReport report = host::RunExport(*module, window, image, request);
        // The backend is taken out again before the result is read, so nothing after this export
        // can draw on its leftover actions.
        win16::SetUiBackend(nullptr);
        if (reportOut) *reportOut = report;
        // An empty string stands for no file. Tests check for it before comparing two exports,
        // since two failures would compare equal.
        return std::filesystem::exists(path) ? FileText(path) : std::string();
    }

    std::unique_ptr<host::LoadedModule> module;
    std::shared_ptr<RecordingUi> ui;
    TempDir dir;
};

TEST_F(QualityModule, DialogOpensWithItsControlsAtTheirDefaults) {
    imaging::MemoryImage image = Photo(40, 12);
    Export(image, {});
    // Without this check a dialog that was never shown would make the next line read an empty
    // optional.
    ASSERT_TRUE(ui->first);
    const win16::DialogView& view = *ui->first;
    struct Case {
        int id;
        bool checked;
        std::vector<std::string> items;
        // The value -1 marks a check box, for which no selection is compared; its items are
        // expected to be an empty list.
        int selection;
    } cases[] = {
        {kHam8Box, false, {}, -1},
        {kCompressBox, false, {}, -1},
        {kQualityList, false, {"Fast", "Good", "Best"}, 1},
        {kDitherList,
         false,
         {"None", "Floyd-Steinberg", "Ordered", "Sierra Lite", "Atkinson", "Jarvis-Judice-Ninke", "Seen"},
         1},
        {kDisplayList, false, {"OCS/ECS", "AGA"}, 0},
        {kPaletteList, false, PaletteItems(), 0},
        {idcStrength, false, {"100 %", "75 %", "50 %", "25 %"}, 0},
    };
    for (const auto& c : cases) {
        // The pointer leads into the view that the fixture's backend holds, so it is good until
        // the next export replaces that backend.
        const win16::ControlView* control = view.Control(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_TRUE(control->visible) << c.id;
        EXPECT_EQ(control->checked, c.checked) << c.id;
        EXPECT_EQ(control->items, c.items) << c.id;
        // The lists are compared with their opening selection: Good, Floyd-Steinberg, OCS/ECS, One
        // and 100 %. The other tests build on these when they leave a control untouched.
        if (c.selection >= 0) {
            EXPECT_EQ(control->selection, c.selection) << c.id;
        }
    }
    // For this box only its presence is checked. The palette test ticks it to get an interlaced
    // file.
    ASSERT_NE(view.Control(chx1), nullptr);
}

// What the controls choose is what the file holds: the header's planes and
// compression, and a colour map and BODY equal to the encoder's own for
// those settings.
TEST_F(QualityModule, ControlsChooseTheFile) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        // These settings are written by hand to say what the actions should amount to. A new case
        // needs both, and a changed default in the dialog shows up as a mismatch in the cases that
        // leave that control alone.
        EncoderSettings settings;
        bool compress;
    };
    const std::vector<Case> cases = {
        {"defaults: HAM6 good, Floyd-Steinberg, raw",
         {},
         {HamMode::Ham6, Quality::Good, Dither::FloydSteinberg, 1},
         false},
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
    // A width of 53 is not a multiple of 16, so the plane rows end in padding bits, and the
    // comparison of the BODY covers how those are written too.
    imaging::MemoryImage image = Photo(53, 17);
    const imaging::RgbImage rgb = imaging::ToRgb(image);
    for (const auto& c : cases) {
        const std::string file = Export(image, c.actions);
        // The 48 bytes are the FORM header (12), the BMHD chunk (8 + 20) and one more chunk header
        // (8). Passing this makes the fixed offsets below readable.
        ASSERT_GT(file.size(), 48u) << c.what;
        const HamFormat format = FormatOf(c.settings.mode);
        // With BMHD as the first chunk its data starts at byte 20. Width, height and the two
        // position words take 8 bytes, which puts the plane count at 28, the masking at 29 and the
        // compression at 30.
        EXPECT_EQ(static_cast<int>(file[28]), format.planes) << c.what;
        EXPECT_EQ(static_cast<int>(file[30]), c.compress ? 1 : 0) << c.what;

        // The encoder on the same rows, packed as the module packs them.
        WorkerGroup workers;
        // The builder has to see all rows before Build, and the encoder needs the finished palette
        // before its first row. That is why the picture is walked twice, as the module does with
        // the host's rows.
        PaletteBuilder builder(c.settings, rgb.height);
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(rgb.width);
        // Gives a view into rgb.pixels, not a copy. At width 53 a row is 159 bytes, so row 2
        // starts at byte 318.
        auto row = [&](int y) {
            return std::span(rgb.pixels).subspan(rowBytes * static_cast<std::size_t>(y), rowBytes);
        };
        for (int y = 0; y < rgb.height; ++y) builder.AddRow(row(y));
        const Palette palette = builder.Build(workers);
        RowEncoder encoder(c.settings, palette, rgb.width, workers);
        std::string body;
        // Empties whatever the encoder has ready. A push need not yield exactly one row of codes,
        // so the loop runs until PopCodes returns nothing.
        auto take = [&] {
            while (auto codes = encoder.PopCodes()) {
                auto packed = PackPlanes(format.planes, *codes);
                // The size of a plane row is passed along because ByteRun1 in an ILBM packs each
                // plane row by itself; a run that crossed into the next plane would give other
                // bytes.
                if (c.compress) packed = PackRowByteRun1(packed, PlaneRowBytes(rgb.width));
                body.append(packed.begin(), packed.end());
            }
        };
        for (int y = 0; y < rgb.height; ++y) {
            encoder.PushRow(row(y));
            take();
        }
        // Finish makes the encoder give up the rows it still holds, so the second drain must
        // follow it. Without the pair the expected BODY could lack its last rows.
        encoder.Finish();
        take();
        const auto colourMap = palette.ColourMap();
        const Chunk cmap = FindChunk(file, "CMAP"), bodyChunk = FindChunk(file, "BODY");
        // A missing CMAP gives offset 0 and length 0, hence an empty string that differs from the
        // colour map, so absence fails here without a check of its own. The same goes for BODY
        // below.
        EXPECT_EQ(file.substr(cmap.at, cmap.length), std::string(colourMap.begin(), colourMap.end())) << c.what;
        EXPECT_EQ(file.substr(bodyChunk.at, bodyChunk.length), body) << c.what;
        // The FORM length covers the file, with the pad of an odd BODY.
        EXPECT_EQ(FindChunk("xxxxxxxxxxxx" + file, "FORM").length + 8, file.size()) << c.what;
    }
}

// The Palette list: the chunk each choice writes, a CMAP of row 0's
// palette, and rows that the view decoder shows as the encoder coded them
// with each row's palette.
TEST_F(QualityModule, PaletteChoiceWritesItsChunk) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        EncoderSettings settings;
        const char* chunk;  // nullptr: none
        int flags;          // PCHG's: 1 small, 2 big
        int mostChanges;    // PCHG's limit
    };
    // Undithered is the choice in all cases but the last, which picks Floyd-Steinberg to cover
    // error diffusion together with palettes that change by row.
    const auto none = win16::SelectItem(kDitherList, 0);
    const std::vector<Case> cases = {
        {"one palette",
         {win16::SelectItem(kPaletteList, 0), none},
         {HamMode::Ham6, Quality::Good, Dither::None, 1},
         nullptr,
         0,
         0},
        {"HAM6 OCS per row",
         {win16::SelectItem(kPaletteList, 1), none},
         {HamMode::Ham6, Quality::Good, Dither::None, 1},
         "SHAM",
         0,
         16},
        {"HAM6 OCS per row, interlaced",
         {win16::SelectItem(kPaletteList, 1), none, win16::SetCheck(chx1, true)},
         {HamMode::Ham6, Quality::Good, Dither::None, 1},
         "SHAM",
         0,
         16},
        {"HAM6 OCS, 4 changes",
         {win16::SelectItem(kPaletteList, 5), none},
         {HamMode::Ham6, Quality::Good, Dither::None, 1},
         "PCHG",
         1,
         4},
        {"HAM6 AGA per row",
         {win16::SelectItem(kPaletteList, 1), win16::SelectItem(kDisplayList, 1), none},
         {HamMode::Ham6, Quality::Good, Dither::None, 1, display::ChipSet::Aga},
         "PCHG",
         2,
         16},
        {"HAM8 per row",
         {win16::SelectItem(kPaletteList, 1), win16::SetCheck(kHam8Box, true), none},
         {HamMode::Ham8, Quality::Good, Dither::None, 1, display::ChipSet::Aga},
         "PCHG",
         2,
         6},
        {"HAM8, 16 changes, Floyd-Steinberg",
         {win16::SelectItem(kPaletteList, 17), win16::SetCheck(kHam8Box, true), win16::SelectItem(kDitherList, 1)},
         {HamMode::Ham8, Quality::Good, Dither::FloydSteinberg, 1, display::ChipSet::Aga},
         "PCHG",
         2,
         16},
    };
    // The height of 13 is odd on purpose for the interlaced case: with two rows to a palette, the
    // last palette serves a single row.
    imaging::MemoryImage image = Photo(41, 13);
    const imaging::RgbImage rgb = imaging::ToRgb(image);
    for (const auto& c : cases) {
        const std::string file = Export(image, c.actions);
        ASSERT_GT(file.size(), 48u) << c.what;
        // The interlace bit is 0x0004 of the view mode, so it sits in the lowest byte. It is read
        // at a fixed place in the file, which holds only while the chunks written ahead of it keep
        // their sizes.
        const bool laced = file[0x67] & 4;
        // The expectation comes from the case's name: the word "interlaced" in it means the bit
        // must be set. Renaming a case can therefore change what is tested.
        EXPECT_EQ(laced, std::string(c.what).find("interlaced") != std::string::npos) << c.what << ": CAMG's LACE";
        EncoderSettings settings = c.settings;
        settings.rowChanges = c.mostChanges;
        // In an interlaced file one SHAM palette serves two rows; in the other cases each row has
        // its own. The reference encoder must group the rows the same way or its codes will not
        // match the file.
        settings.rowsPerPalette = laced && c.chunk && std::string(c.chunk) == "SHAM" ? 2 : 1;
        // No case wants CTBL, so it is here to show that the module does not write it. A case
        // without a chunk must have none of the three.
        for (const char* id : {"SHAM", "CTBL", "PCHG"}) {
            const bool wanted = c.chunk && std::string(c.chunk) == id;
            EXPECT_EQ(FindChunk(file, id).length > 0, wanted) << c.what << ": " << id;
        }
        // Rounds up, so a last incomplete group still has its palette: 13 rows give 7 palettes at
        // two rows each, and 13 at one row each.
        const std::size_t palettes =
            (static_cast<std::size_t>(rgb.height) + settings.rowsPerPalette - 1) / settings.rowsPerPalette;
        if (c.chunk && std::string(c.chunk) == "SHAM") {
            // A SHAM chunk is a version word followed by 16 two-byte colours for each palette: 2 +
            // 32 * 13 = 418 bytes for the plain case and 2 + 32 * 7 = 226 for the interlaced one.
            EXPECT_EQ(FindChunk(file, "SHAM").length, 2 + 32 * palettes) << c.what;
        }
        if (c.chunk && std::string(c.chunk) == "PCHG") {
            const Chunk pchg = FindChunk(file, "PCHG");
            // Reads a big-endian word of the PCHG header, at an offset counted from the chunk's
            // data: the bytes 0 and 13 at offset 6 give a line count of 13.
            auto word = [&](std::size_t at) {
                return (static_cast<std::uint8_t>(file[pchg.at + at]) << 8) |
                       static_cast<std::uint8_t>(file[pchg.at + at + 1]);
            };
            EXPECT_EQ(word(2), c.flags) << c.what << ": flags";
            EXPECT_EQ(word(6), rgb.height) << c.what << ": line count";
            EXPECT_LE(word(14), c.mostChanges) << c.what << ": most changes of a row";
            // A count of 0 would satisfy the limit above while the file in truth had a single
            // palette, so at least one change is required as well.
            EXPECT_GT(word(14), 0) << c.what << ": no row changed a register";
        }

        // The encoder's codes with its rows' palettes, as the display shows them.
        if (!c.chunk) settings.rowChanges = 0;
        WorkerGroup workers;
        PaletteBuilder builder(settings, rgb.height);
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(rgb.width);
        auto row = [&](int y) {
            return std::span(rgb.pixels).subspan(rowBytes * static_cast<std::size_t>(y), rowBytes);
        };
        for (int y = 0; y < rgb.height; ++y) builder.AddRow(row(y));
        const Palette palette = builder.Build(workers);
        // The row palettes are derived from the finished palette, so Build has to come first. An
        // empty set stands for one palette throughout, which the loop below tests with
        // rows.empty().
        const RowPalettes rows = c.chunk ? builder.BuildRows(palette, workers) : RowPalettes{};
        auto encoder = c.chunk ? std::make_unique<RowEncoder>(settings, palette, rows, rgb.width, workers)
                               : std::make_unique<RowEncoder>(settings, palette, rgb.width, workers);
        std::vector<std::vector<std::uint8_t>> codes;
        for (int y = 0; y < rgb.height; ++y) {
            encoder->PushRow(row(y));
            while (auto done = encoder->PopCodes()) codes.push_back(std::move(*done));
        }
        encoder->Finish();
        while (auto done = encoder->PopCodes()) codes.push_back(std::move(*done));
        // The expected picture is gathered here row by row, and shownRow is one buffer of 3 bytes
        // a pixel that each decoded row overwrites.
        std::vector<std::uint8_t> meant, shownRow(rowBytes);
        for (std::size_t y = 0; y < codes.size(); ++y) {
            // The division finds the group a row belongs to: with two rows to a palette, rows 4
            // and 5 both use palette 2.
            const auto& entries =
                rows.empty() ? palette.entries : rows[y / static_cast<std::size_t>(settings.rowsPerPalette)];
            // The entries pass through ColourMap before they become registers, so the expected
            // pixels start from the bytes a file would hold and not from the builder's own
            // numbers.
            const auto registers = display::Registers(palette.grid.display, Palette{palette.grid, entries}.ColourMap());
            display::DecodeRow(palette.grid.display, codes[y], registers, shownRow);
            meant.insert(meant.end(), shownRow.begin(), shownRow.end());
        }
        const auto firstMap = Palette{palette.grid, rows.empty() ? palette.entries : rows[0]}.ColourMap();
        const Chunk cmap = FindChunk(file, "CMAP");
        EXPECT_EQ(file.substr(cmap.at, cmap.length), std::string(firstMap.begin(), firstMap.end()))
            << c.what << ": CMAP";
        std::string error;
        const std::vector<std::uint8_t> bytes(file.begin(), file.end());
        // The decoder is told the chip set because the same file can show different colours on OCS
        // and on AGA.
        const auto shown = imaging::DecodeHamIlbm(bytes, error, settings.chips);
        ASSERT_TRUE(shown) << c.what << ": " << error;
        EXPECT_EQ(shown->pixels, meant) << c.what << ": the view decoder shows other pixels than the encoder meant";
    }
}

TEST_F(QualityModule, SameFileForOneThreadAndMany) {
    imaging::MemoryImage image = Photo(29, 40);
    const std::vector<std::vector<win16::UserAction>> settings = {
        {win16::SelectItem(kDitherList, 0)},
        {win16::SetCheck(kHam8Box, true), win16::SetCheck(kCompressBox, true), win16::SelectItem(kQualityList, 2),
         win16::SelectItem(kDitherList, 0)},
        {},
        {win16::SelectItem(kQualityList, 0), win16::SelectItem(kDitherList, 2)},
        {win16::SelectItem(kDisplayList, 1), win16::SelectItem(kQualityList, 2), win16::SelectItem(kDitherList, 0)},
    };
    for (std::size_t i = 0; i < settings.size(); ++i) {
        // The file made with one thread is the reference for this setting. The entry must be set
        // back here, since the previous round left it at 8.
        WriteProfileString("HAM4Q", "Threads", "1");
        const std::string one = Export(image, settings[i]);
        // If both exports failed, the comparisons below would match two empty strings and pass.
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
    // On a machine with a single processor there is nothing to narrow to two, so the test is
    // skipped instead of failing.
    if (mask.Count() < 2) GTEST_SKIP() << "needs two processors";
    ASSERT_TRUE(mask.Narrow(2));
    imaging::MemoryImage photo = Photo(61, 40);
    const std::vector<win16::UserAction> best = {win16::SelectItem(kQualityList, 2), win16::SelectItem(kDitherList, 0)};
    // A value of 0 lets the export run to its end. The other, 60, is the 40 rows of the first pass
    // and 20 of the second, so the abort comes while rows are being encoded.
    for (const int abortAtRow : {0, 40 + 20}) {
        SCOPED_TRACE(abortAtRow ? "aborted in the second pass" : "complete");
        // The threads are listed anew in each round, just before the export, so only those that
        // this export starts are counted against it.
        const std::set<std::string> before = ham4q::testing::LastingThreads();
        ThreadWatchingImage image(photo, before);
        host::ExportReport report;
        const std::string file =
            Export(image, best, &report, [&] { return abortAtRow > 0 && image.rowsRead >= abortAtRow; });
        EXPECT_EQ(file.empty(), abortAtRow > 0);
        // Exactly one is expected, not at most one: 0 would mean that the module did all the work
        // on the host's thread, 2 that it went beyond the two processors.
        EXPECT_EQ(image.mostInSecondPass, 1u);
        EXPECT_EQ(ham4q::testing::ThreadsLeftSince(before), std::set<std::string>{});
    }
}

// The rows come from the host twice, one per pass; the module never asks
// for the picture at once.
TEST_F(QualityModule, AsksForEveryRowOncePerPass) {
    imaging::MemoryImage photo = Photo(30, 25);
    CountingImage image(photo);
    host::ExportReport report;
    ASSERT_FALSE(Export(image, {win16::SelectItem(kQualityList, 2)}, &report).empty());
    EXPECT_TRUE(report.completed);
    // The host's count and the source's count must both be 50. If only the second were higher, the
    // host would be fetching rows the module had not been given.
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
        // Turns a level into the 8-bit value the chip set shows for it. 17 * l spreads 16 levels
        // over 0, 17 up to 255, and l << 2 | 2 puts 64 levels at 2, 6 up to 254.
        std::function<int(int)> value;  // what level l shows
    } cases[] = {
        {"HAM6 OCS, 16 colours, fast",
         {win16::SelectItem(kQualityList, 0), win16::SelectItem(kDitherList, 0)},
         16,
         display::ChipSet::Ocs,
         16,
         [](int l) { return 17 * l; }},
        {"HAM6 OCS, 16 colours, best, compressed",
         {win16::SelectItem(kQualityList, 2), win16::SetCheck(kCompressBox, true), win16::SelectItem(kDitherList, 0)},
         16,
         display::ChipSet::Ocs,
         16,
         [](int l) { return 17 * l; }},
        {"HAM6 AGA, 16 colours, good",
         {win16::SelectItem(kDisplayList, 1), win16::SelectItem(kDitherList, 0)},
         16,
         display::ChipSet::Aga,
         16,
         [](int l) { return 17 * l; }},
        {"HAM8 AGA, 64 colours, good, compressed",
         {win16::SetCheck(kHam8Box, true), win16::SetCheck(kCompressBox, true), win16::SelectItem(kDitherList, 0)},
         64,
         display::ChipSet::Aga,
         64,
         [](int l) { return l << 2 | 2; }},
    };
    for (const auto& c : cases) {
        std::mt19937 random(3);
        std::vector<std::array<std::uint8_t, 3>> colours;
        // Colours are drawn with repetition, so the list may hold duplicates. That is harmless
        // here, where the picture only has to have no more colours than the palette holds.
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
        imaging::ImageFormat format;
        format.width = width, format.height = height;
        // The pixels are passed without a move because they are needed again below as the expected
        // result.
        imaging::MemoryImage image(format, rgb);
        const std::string file = Export(image, c.actions);
        ASSERT_FALSE(file.empty()) << c.what;
        std::string error;
        auto decoded = imaging::DecodeHamIlbm(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), error, c.chips);
        ASSERT_TRUE(decoded) << c.what << ": " << error;
        EXPECT_EQ(decoded->pixels, rgb) << c.what;
        const std::string ppm = dir / "decoded.ppm";
        // This needs a shell and Netpbm's ilbmtoppm on the path; without them the status is not 0
        // and the test stops here. It reads the out.ham that Export has just left in the
        // directory.
        ASSERT_EQ(std::system(("ilbmtoppm " + (dir / "out.ham") + " > " + ppm + " 2>/dev/null").c_str()), 0);
        const std::string netpbm = FileText(ppm);
        // The PPM header varies in length, so the pixels are cut from the end: 37 * 9 * 3 = 999
        // bytes.
        std::string shown = netpbm.substr(netpbm.size() - rgb.size());
        // Both sides must be on the same grid to compare: a value of 0xA0 or 0xAF becomes 17 * 10
        // = 170, as the 4-bit level 10 is shown.
        if (c.levels == 16)  // HAM6 on either chip set: ilbmtoppm's top nibble, 17 times
            for (char& v : shown) v = static_cast<char>(17 * (static_cast<std::uint8_t>(v) >> 4));
        EXPECT_EQ(shown, std::string(rgb.begin(), rgb.end())) << c.what;
    }
}

// Padding to a screen leaves bars of exact black; colour 0 (the screen's
// border) is black and every pixel of the bars shows as black, on OCS and
// on AGA, whatever the quality and dithering.
TEST_F(QualityModule, PaddedPictureHasBlackColourZeroAndBlackBars) {
    struct Bars {
        const char* what;
        // A top of -1 is not a size but a marker for a single black row above the picture and none
        // below.
        int left, top;  // the bars' sizes, the same on the other side
    };
    const Bars bars[] = {{"letterbox", 0, 5}, {"pillarbox", 4, 0}, {"both", 3, 2}, {"one row at the top only", 0, -1}};
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        display::ChipSet chips;
    } cases[] = {
        {"HAM6 OCS good, Floyd-Steinberg", {}, display::ChipSet::Ocs},
        {"HAM6 OCS fast, Floyd-Steinberg", {win16::SelectItem(kQualityList, 0)}, display::ChipSet::Ocs},
        {"HAM6 OCS best, none",
         {win16::SelectItem(kQualityList, 2), win16::SelectItem(kDitherList, 0)},
         display::ChipSet::Ocs},
        {"HAM6 AGA good, Floyd-Steinberg", {win16::SelectItem(kDisplayList, 1)}, display::ChipSet::Aga},
        {"HAM6 AGA fast, ordered",
         {win16::SelectItem(kDisplayList, 1), win16::SelectItem(kQualityList, 0), win16::SelectItem(kDitherList, 2)},
         display::ChipSet::Aga},
        {"HAM8 good, Floyd-Steinberg", {win16::SetCheck(kHam8Box, true)}, display::ChipSet::Aga},
        {"HAM8 best, compressed",
         {win16::SetCheck(kHam8Box, true), win16::SelectItem(kQualityList, 2), win16::SetCheck(kCompressBox, true)},
         display::ChipSet::Aga},
    };
    for (const auto& b : bars) {
        // A bright picture in the middle of black: no entry of its own
        // palette is near black.
        const int innerWidth = 36, innerHeight = 18;
        const int top = std::max(b.top, 0), bottom = b.top < 0 ? 0 : b.top;
        // For "both" (left 3, top 2) the picture is 42 by 22. For the marker -1, top and bottom
        // are 0 and the last term adds the single row, giving 36 by 19 with the content starting
        // at row 1.
        const int width = innerWidth + 2 * b.left, height = innerHeight + top + bottom + (b.top < 0 ? 1 : 0);
        const int firstRow = b.top < 0 ? 1 : top;
        imaging::MemoryImage inner = Photo(innerWidth, innerHeight);
        const imaging::RgbImage content = imaging::ToRgb(inner);
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 0);
        // All pixels start as bar and the loop below clears those the content covers, so the
        // corners where two bars meet are counted without extra cases.
        std::vector<bool> bar(static_cast<std::size_t>(width) * height, true);
        for (int y = 0; y < innerHeight; ++y)
            for (int x = 0; x < innerWidth; ++x) {
                // With the "both" bars, the content's first pixel lands at 2 * 42 + 0 + 3 = 87,
                // past two black rows and three black columns.
                const std::size_t to = static_cast<std::size_t>(y + firstRow) * width + x + b.left;
                const std::size_t from = static_cast<std::size_t>(y) * innerWidth + x;
                // Lifts the content to 64 and above: 0 becomes 64 and 255 becomes 64 + 191 = 255.
                // Black therefore occurs only in the bars, and the result still fits a byte.
                for (std::size_t c = 0; c < 3; ++c)
                    rgb[3 * to + c] = static_cast<std::uint8_t>(64 + content.pixels[3 * from + c] * 3 / 4);
                bar[to] = false;
            }
        imaging::ImageFormat format;
        format.width = width, format.height = height;
        imaging::MemoryImage image(format, rgb);
        for (const auto& c : cases) {
            const std::string what = std::string(b.what) + ", " + c.what;
            const std::string file = Export(image, c.actions);
            ASSERT_FALSE(file.empty()) << what;
            const Chunk cmap = FindChunk(file, "CMAP");
            ASSERT_GE(cmap.length, 3u) << what;
            // The black entry is built by count, since a literal of zero characters would end at
            // its first one and compare as an empty string.
            EXPECT_EQ(file.substr(cmap.at, 3), std::string(3, '\0')) << what << ": colour 0 is not black";
            std::string error;
            auto decoded = imaging::DecodeHamIlbm(
                std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), error, c.chips);
            ASSERT_TRUE(decoded) << what << ": " << error;
            // Wrong pixels are counted, but only the first is described, so a bar that fails as a
            // whole gives one readable message instead of hundreds.
            int shownOtherwise = 0;
            std::string first;
            for (std::size_t p = 0; p < bar.size(); ++p) {
                if (!bar[p]) continue;
                const std::uint8_t* shown = &decoded->pixels[3 * p];
                if (shown[0] == 0 && shown[1] == 0 && shown[2] == 0) continue;
                // The index is turned back into a position for the message: pixel 87 at width 42
                // is reported as (3, 2).
                if (shownOtherwise++ == 0)
                    first = "(" + std::to_string(p % width) + ", " + std::to_string(p / width) + ") shows " +
                            std::to_string(shown[0]) + "," + std::to_string(shown[1]) + "," + std::to_string(shown[2]);
            }
            EXPECT_EQ(shownOtherwise, 0) << what << ": bar pixels not black, first " << first;
        }
    }
}

// Colour 0 is made black when that costs a picture without bars nothing
// (black is one of its colours) and left as it is when black would cost
// more: a picture of exactly as many colours as the palette holds, none of
// them black, stays lossless.
TEST_F(QualityModule, BlackColourZeroOnlyWhereItCostsNothingWithoutBars) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        // Says both whether black is put among the colours and whether colour 0 is expected to be
        // black. The file must be lossless either way.
        bool withBlack;
        int colours;
        display::ChipSet chips;
        std::function<int(int)> value;  // what level l shows
        int levels;
    } cases[] = {
        {"HAM6 OCS, black among 16",
         {win16::SelectItem(kDitherList, 0)},
         true,
         16,
         display::ChipSet::Ocs,
         [](int l) { return 17 * l; },
         16},
        {"HAM6 OCS, 16 without black",
         {win16::SelectItem(kDitherList, 0)},
         false,
         16,
         display::ChipSet::Ocs,
         [](int l) { return 17 * l; },
         16},
        {"HAM6 OCS best, 16 without black",
         {win16::SelectItem(kQualityList, 2), win16::SelectItem(kDitherList, 0)},
         false,
         16,
         display::ChipSet::Ocs,
         [](int l) { return 17 * l; },
         16},
        {"HAM6 AGA, black among 16",
         {win16::SelectItem(kDisplayList, 1), win16::SelectItem(kDitherList, 0)},
         true,
         16,
         display::ChipSet::Aga,
         [](int l) { return 17 * l; },
         16},  // AGA shows a HAM6 level as OCS does
        {"HAM8, 64 without black",
         {win16::SetCheck(kHam8Box, true), win16::SelectItem(kDitherList, 0)},
         false,
         64,
         display::ChipSet::Aga,
         [](int l) { return l << 2 | 2; },
         64},
    };
    for (const auto& c : cases) {
        std::mt19937 random(5);
        // A set drops duplicates, so the picture has exactly as many different colours as the
        // palette has entries. With fewer there would be a spare entry, and black would cost
        // nothing even in the cases without it.
        std::set<std::array<std::uint8_t, 3>> chosen;
        if (c.withBlack) chosen.insert({0, 0, 0});
        while (static_cast<int>(chosen.size()) < c.colours) {
            std::array<std::uint8_t, 3> colour;
            // Levels from 1 up: no colour but black is dark enough to be it.
            for (auto& v : colour)
                v = static_cast<std::uint8_t>(c.value(1 + static_cast<int>(random() % (c.levels - 1))));
            chosen.insert(colour);
        }
        const std::vector<std::array<std::uint8_t, 3>> colours(chosen.begin(), chosen.end());
        // Every colour on every edge: the picture has no black bar.
        const int width = 2 * c.colours + 3, height = 11;
        std::vector<std::uint8_t> rgb;
        for (int p = 0; p < width * height; ++p) {
            // The added p / width shifts the colours from row to row. With 16 colours the width is
            // 35, so a row starts 36 places on from the one before, 4 after the remainder: the
            // first column runs through colours 0, 4, 8, 12. No row or column is black all along.
            const auto& colour = colours[static_cast<std::size_t>(p + p / width) % colours.size()];
            rgb.insert(rgb.end(), colour.begin(), colour.end());
        }
        imaging::ImageFormat format;
        format.width = width, format.height = height;
        imaging::MemoryImage image(format, rgb);
        const std::string file = Export(image, c.actions);
        ASSERT_FALSE(file.empty()) << c.what;
        const Chunk cmap = FindChunk(file, "CMAP");
        const bool blackFirst = file.substr(cmap.at, 3) == std::string(3, '\0');
        // The comparison goes both ways: a black entry that displaced a needed colour fails it
        // just as a missing black does.
        EXPECT_EQ(blackFirst, c.withBlack)
            << c.what << ": expected colour 0 " << (c.withBlack ? "" : "not ") << "black";
        std::string error;
        auto decoded = imaging::DecodeHamIlbm(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), error, c.chips);
        ASSERT_TRUE(decoded) << c.what << ": " << error;
        EXPECT_EQ(decoded->pixels, rgb) << c.what << ": not lossless";
    }
}

// A picture without bars whose darkest colours are near black (from
// 17,0,0 up): black in place of the darkest entry costs it next to
// nothing, so colour 0 is black.
TEST_F(QualityModule, BlackColourZeroWhereItCostsLittle) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        display::ChipSet chips;
    } cases[] = {
        {"HAM6 OCS good, none", {win16::SelectItem(kDitherList, 0)}, display::ChipSet::Ocs},
        {"HAM6 OCS fast, Floyd-Steinberg", {win16::SelectItem(kQualityList, 0)}, display::ChipSet::Ocs},
        {"HAM8 good, none",
         {win16::SetCheck(kHam8Box, true), win16::SelectItem(kDitherList, 0)},
         display::ChipSet::Aga},
    };
    // A dim ramp: the first columns go from (17, 0, 0) to a few levels up,
    // none of them black.
    const int width = 64, height = 24;
    // All three channels stay within a byte without wrapping: red ends at 17 + 63 * 3 = 206, green
    // at 63 * 23 / 8 = 181, and blue stays below 160. Red is at least 17, so no pixel is black and
    // nothing here can count as a bar.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb.push_back(static_cast<std::uint8_t>(17 + x * 3));
            rgb.push_back(static_cast<std::uint8_t>(x * y / 8));
            rgb.push_back(static_cast<std::uint8_t>((x + 2 * y) % 40 + (x > 40 ? 120 : 0)));
        }
    imaging::ImageFormat format;
    format.width = width, format.height = height;
    imaging::MemoryImage image(format, rgb);
    for (const auto& c : cases) {
        const std::string file = Export(image, c.actions);
        ASSERT_FALSE(file.empty()) << c.what;
        const Chunk cmap = FindChunk(file, "CMAP");
        const std::string first = file.substr(cmap.at, 3);
        // Only colour 0 is checked; the pixels are not compared, since giving up an entry for
        // black may change them a little. The values are cast to int because a byte would be
        // printed as a character.
        EXPECT_EQ(first, std::string(3, '\0'))
            << c.what << ": expected colour 0 black, got " << int(std::uint8_t(first[0])) << ","
            << int(std::uint8_t(first[1])) << "," << int(std::uint8_t(first[2]));
    }
}

TEST_F(QualityModule, CancelInTheDialogWritesNothing) {
    imaging::MemoryImage image = Photo(20, 10);
    win16::NonInteractiveOptions options;
    // A control is changed before Escape, so the test also covers a dialog that is left with
    // choices already made.
    options.dialogActions = {win16::SetCheck(kHam8Box, true), win16::KeyEscape()};
    // This test sets its own backend instead of calling Export, which would type a file name and
    // go through to the end of the dialog.
    win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(std::move(options)));
    host::HostWindow window;
    host::ExportRequest request;
    request.documentName = dir / "picture.png";
    const host::ExportReport report = host::RunExport(*module, window, image, request);
    win16::SetUiBackend(nullptr);
    EXPECT_EQ(report.startResult, 1);
    EXPECT_EQ(report.rowsDelivered, 0);
    // The document name is only a name: picture.png is never created, so the directory must still
    // be empty, with no output and no temporary file in it.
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
    imaging::MemoryImage photo = Photo(150, 40);
    // These are the list positions of Good and Best. The dithering is left alone, so it is the
    // dialog's default, Floyd-Steinberg, in which a row depends on the errors of the row above it.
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
        // Listed after the finished exports above, so the check for threads left behind concerns
        // only the export that is aborted.
        const std::set<std::string> before = ham4q::testing::LastingThreads();
        ThreadWatchingImage image(photo, before);
        host::ExportReport report;
        // The abort comes at read 70, which is 30 rows into the second pass: 24 of them make the
        // first batch and 6 are waiting in the next. The image wrapper serves here only for its
        // row count.
        const std::string aborted = Export(image, choices, &report, [&] { return image.rowsRead >= 40 + 30; });
        EXPECT_TRUE(aborted.empty()) << "quality " << quality;
        EXPECT_FALSE(report.completed);
        EXPECT_TRUE(ham4q::testing::ThreadsLeftSince(before).empty()) << "quality " << quality;
    }
}

}  // namespace
}  // namespace ham4q::hamx::testing
