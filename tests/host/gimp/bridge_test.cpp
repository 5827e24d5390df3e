// The plug-in's bridge to the host library, with the real modules and a
// scripted GIMP side: the options come up as the module's dialog has them
// and are entered as chosen, the Save dialog gets GIMP's path, the
// module's boxes reach the GIMP side with their text and buttons, and
// every stop is an error with the reason, never a written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/file_contents.h"
#include "common/host_picture.h"
#include "common/temp_dir.h"
#include "contract/screen_modes.h"
#include "host/gimp/module_export.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace {

namespace fs = std::filesystem;
using namespace ham4q::gimp;

// What the GIMP side was shown, with scripted answers.
class ScriptedAnswers final : public ExportAnswers {
  public:
    // Unless a test scripts something else, a box gets its own default answer, which lets the
    // export go on past the size warning.
    std::function<int(const ModuleBox&)> answerBox = [](const ModuleBox& box) { return box.defaultAnswer; };
    // Stands for OK with nothing changed; a script that returns false stands for Cancel.
    std::function<bool(std::vector<OptionState>&)> choose = [](std::vector<OptionState>&) { return true; };
    std::vector<ModuleBox> boxes;
    std::vector<OptionState> optionsShown;
    int optionDialogs = 0;
    std::int32_t lastDone = 0, lastTotal = 0;

    int Ask(const ModuleBox& box) override {
        // Recorded before the answer is worked out, so a box is counted even when its answer stops
        // the export.
        boxes.push_back(box);
        return answerBox(box);
    }
    bool Choose(std::vector<OptionState>& options) override {
        ++optionDialogs;
        // The copy is taken before the script runs. It therefore holds what the dialog proposed,
        // not what the test then chose.
        optionsShown = options;
        return choose(options);
    }
    void Progress(std::int32_t done, std::int32_t total) override {
        // Only the latest report is kept; a test compares the two numbers after the export to see
        // that progress reached its total.
        lastDone = done;
        lastTotal = total;
    }
};

// The lookup's result is dereferenced at once, so the name must be one that FindSaveProcedure
// knows.
const SaveProcedure& Procedure(const char* name) { return *FindSaveProcedure(name); }

// Fills in the module's path, the output, the picture's name and the procedure's options. Anything
// else, such as the screen, keeps its default until the test sets it on the returned request.
ModuleExport Request(const char* procedure, const std::string& output) {
    const SaveProcedure& chosen = Procedure(procedure);
    return {std::string(HAM4Q_BUILD_DIR "/") + chosen.moduleFile, output, "picture.png", chosen.options};
}

// 20 x 40: taller than wide, so the modules tick Interlace; not a standard
// size, so they warn first.
ham4q::imaging::MemoryImage TallPicture() { return ham4q::pictures::AsMemoryImage(ham4q::pictures::Smooth(20, 40, 3)); }

// The display mode of a written file: its CAMG chunk's value.
std::uint32_t ViewModes(const std::string& path) {
    const std::string text = FileText(path);
    const std::size_t at = text.find("CAMG");
    // A chunk is a four-letter name, a four-byte size and then the data, so the value needs 12
    // bytes from the name on. A file without it gives 0, which reads as no mode bit set.
    if (at == std::string::npos || at + 12 > text.size()) return 0;
    std::uint32_t value = 0;
    // Most significant byte first: 00 00 08 04 becomes 0x804. The cast keeps a byte above 0x7F
    // from being sign-extended and filling the upper bits.
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(text[at + 8 + i]);
    return value;
}
// The bit in the CAMG value that marks an interlaced picture.
constexpr std::uint32_t kLace = 0x4;

// Finds an option by its parameter name among those the dialog showed, or gives null when it was
// not offered. The pointer leads into the answers' own list and is good only while that list stays
// unchanged.
const OptionState* Shown(const ScriptedAnswers& answers, const char* parameter) {
    for (const auto& state : answers.optionsShown)
        if (std::string(state.option->parameter) == parameter) return &state;
    return nullptr;
}

// The Screen list's entries: the picture's own size, then the modes.
std::vector<std::string> ScreenItems() {
    // The own-size entry comes first, so a mode's entry is one more than its index in
    // kScreenModes: entry 1 is kScreenModes[0].
    std::vector<std::string> items = {"Picture's own size"};
    for (const auto& mode : ham4q::kScreenModes) items.emplace_back(mode.name);
    return items;
}

// The Palette list: one, per row, then 1 to 16 changes a row.
std::vector<std::string> PaletteItems() {
    std::vector<std::string> items = {"One", "Per row"};
    // The entry for k changes has the value k + 1: 2 is "Rows, 1 change" and 17 is "Rows, 16
    // changes".
    for (int k = 1; k <= 16; ++k) items.push_back("Rows, " + std::to_string(k) + (k == 1 ? " change" : " changes"));
    return items;
}

TEST(Bridge, TheOptionsComeUpAsTheModulesDialogHasThem) {
    struct Row {
        const char* parameter;
        std::string label;
        std::vector<std::string> items;
        int value;
    };
    // An & stands before the letter that serves as the keyboard shortcut, as in Windows dialogs,
    // and is part of the label compared. Rows without items are tick boxes, whose value is 0 or 1.
    // Interlace starts at 1 because the picture is taller than wide.
    const std::vector<Row> quality = {
        {"interlace", "&Interlace", {}, 1},
        {"ham8", "HAM&8", {}, 0},
        {"quality", "&Quality:", {"Fast", "Good", "Best"}, 1},
        {"dither",
         "Dit&hering:",
         {"None", "Floyd-Steinberg", "Ordered", "Sierra Lite", "Atkinson", "Jarvis-Judice-Ninke", "Seen"},
         1},
        {"compress", "&Compress", {}, 0},
        {"display", "Dis&play:", {"OCS/ECS", "AGA"}, 0},
        {"screen", "&Screen:", ScreenItems(), 0},
        {"palette", "P&alette:", PaletteItems(), 0},
        {"strength", "S&trength:", {"100 %", "75 %", "50 %", "25 %"}, 0},
    };
    for (const char* procedure : {"file-ham-save", "file-hamx-save"}) {
        TempDir dir;
        ScriptedAnswers answers;
        auto image = TallPicture();
        // The result is not looked at: this test is about what the dialog showed, which the
        // answers have kept.
        RunModuleExport(Request(procedure, dir / "out.ham"), image, answers);
        // file-ham-save offers Interlace alone, the first row; file-hamx-save offers the whole
        // list.
        const std::vector<Row> expected(
            quality.begin(), std::string(procedure) == "file-ham-save" ? quality.begin() + 1 : quality.end());
        ASSERT_EQ(answers.optionDialogs, 1) << procedure;
        // The loop below looks only for expected options, so it is this count that catches an
        // extra one.
        ASSERT_EQ(answers.optionsShown.size(), expected.size()) << procedure;
        for (const auto& row : expected) {
            const OptionState* state = Shown(answers, row.parameter);
            ASSERT_NE(state, nullptr) << procedure << ": " << row.parameter << " not offered";
            EXPECT_EQ(state->label, row.label) << procedure << ": " << row.parameter;
            EXPECT_EQ(state->items, row.items) << procedure << ": " << row.parameter;
            EXPECT_EQ(state->value, row.value) << procedure << ": " << row.parameter;
        }
    }
}

TEST(Bridge, TheChoicesGoIntoTheDialog) {
    struct Row {
        const char* procedure;
        bool interlace;
    };
    // Interlace comes up ticked for this picture, so the rows with false show that a choice really
    // changes the dialog; the row with true shows that the tick can also stay.
    for (const Row& row : {Row{"file-ham-save", false}, Row{"file-ham-save", true}, Row{"file-hamx-save", false}}) {
        TempDir dir;
        ScriptedAnswers answers;
        answers.choose = [&row](std::vector<OptionState>& options) {
            for (auto& state : options)
                if (std::string(state.option->parameter) == "interlace") state.value = row.interlace;
            return true;
        };
        auto image = TallPicture();
        const ExportOutcome outcome = RunModuleExport(Request(row.procedure, dir / "out.ham"), image, answers);
        ASSERT_TRUE(outcome.written) << row.procedure << ": " << outcome.error;
        // The choice is read back from the written file, not from the dialog, so it must have gone
        // all the way through the module.
        EXPECT_EQ((ViewModes(dir / "out.ham") & kLace) != 0, row.interlace) << row.procedure;
        EXPECT_EQ(answers.lastDone, answers.lastTotal) << "the progress ends at its total";
        // Rules out 0 == 0, which would satisfy the check above if no progress had been reported
        // at all.
        EXPECT_GT(answers.lastTotal, 0);
    }
}

// The bytes of a written file's chunk, empty when it has none.
std::string Chunk(const std::string& path, const char* name) {
    const std::string text = FileText(path);
    // Takes the first place where the four letters occur in the file's bytes, without walking from
    // chunk to chunk.
    const std::size_t at = text.find(name);
    if (at == std::string::npos || at + 8 > text.size()) return {};
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<std::uint8_t>(text[at + 4 + i]);
    // The size bytes 00 00 00 14 give 20 bytes of data. substr stops at the end of the text, so a
    // chunk cut short comes back shorter than its size says; callers check the length before they
    // index.
    return text.substr(at + 8, size);
}

// OCS shows 4 bits a gun: its palette is written as l * 0x11, each nibble
// repeated; AGA's palette uses the low nibble too.
bool EveryNibbleRepeated(const std::string& bytes) {
    // True for an empty string as well, which is why the caller first makes sure that there is a
    // palette.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<std::uint8_t>(c);
        // 0x77 passes (7 and 7) and 0x7F does not (7 and 15).
        return byte >> 4 == (byte & 0xF);
    });
}

TEST(Bridge, TheQualityModulesChoicesReachIt) {
    struct Row {
        const char* name;
        int ham8, display;  // -1: as the dialog came up
        int planes;
        bool ocsPalette;
    };
    // The HAM8 row leaves the display as it came up, at OCS/ECS, and must still be written: only a
    // display given as 0 conflicts with HAM8, as the test of ConflictIn below has it.
    for (const Row& row : {Row{"the defaults: HAM6 for OCS", -1, -1, 6, true}, Row{"HAM6 for OCS", 0, 0, 6, true},
                           Row{"HAM6 for AGA", 0, 1, 6, true},  // HAM6's levels are the same on AGA
                           Row{"HAM8", 1, -1, 8, false}}) {
        TempDir dir;
        ScriptedAnswers answers;
        answers.choose = [&row](std::vector<OptionState>& options) {
            for (auto& state : options) {
                const std::string parameter = state.option->parameter;
                // A row's -1 leaves the entry alone, so the module's own proposal is what gets
                // exported.
                if (parameter == "ham8" && row.ham8 >= 0) state.value = row.ham8;
                if (parameter == "display" && row.display >= 0) state.value = row.display;
            }
            return true;
        };
        auto image = TallPicture();
        ASSERT_TRUE(RunModuleExport(Request("file-hamx-save", dir / "out.ham"), image, answers).written) << row.name;
        const std::string bmhd = Chunk(dir / "out.ham", "BMHD"), cmap = Chunk(dir / "out.ham", "CMAP");
        ASSERT_GT(bmhd.size(), 8u) << row.name;
        ASSERT_FALSE(cmap.empty()) << row.name;
        // Byte 8 of the BMHD is the number of bit planes, 6 for HAM6 and 8 for HAM8.
        EXPECT_EQ(static_cast<int>(bmhd[8]), row.planes) << row.name;
        // For HAM8 the expected answer is false: at least one palette byte must have two different
        // nibbles, which shows levels finer than OCS has.
        EXPECT_EQ(EveryNibbleRepeated(cmap), row.ocsPalette) << row.name;
    }
}

// GIMP scripts pass the choices by place: each keeps its place and range,
// and its description names every value with its entry in the dialog.
TEST(Bridge, TheQualityParametersKeepTheirPlacesAndNameTheirValues) {
    struct Row {
        const char* parameter;
        int highest;
        std::vector<std::string> values;  // "1 Floyd-Steinberg": the value, then its entry
    };
    // The order is the order of the parameters. The values are samples for the longer lists
    // (dither leaves out 4 and 5), while the highest value is checked for every row.
    const std::vector<Row> expected = {
        {"interlace", 1, {"0 no", "1 yes"}},
        {"ham8", 1, {"0 off", "1 on"}},
        {"quality", 2, {"0 Fast", "1 Good", "2 Best"}},
        {"dither", 6, {"0 None", "1 Floyd-Steinberg", "2 Ordered", "3 Sierra Lite", "6 Seen"}},
        {"compress", 1, {"0 off", "1 on"}},
        {"display", 1, {"0 OCS/ECS", "1 AGA"}},
        {"screen", 16, {"0 Picture's own size", "1 pal", "9 pal-hires"}},
        {"palette", 17, {"0 One", "1 Per row", "2 Rows, 1 change", "17 Rows, 16 changes"}},
        {"strength", 3, {"0 100 %", "1 75 %", "3 25 %"}},
    };
    const auto options = Procedure("file-hamx-save").options;
    // Fatal, because the loop indexes options by the position in expected.
    ASSERT_EQ(options.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Row& row = expected[i];
        EXPECT_STREQ(options[i].parameter, row.parameter) << "parameter " << i;
        EXPECT_EQ(options[i].highest, row.highest) << row.parameter;
        // Number and entry are searched for as one piece, so a description that pairs a value with
        // the wrong entry fails.
        const std::string description = options[i].description;
        for (const auto& value : row.values)
            EXPECT_NE(description.find(value), std::string::npos)
                << row.parameter << ": expected \"" << value << "\" in \"" << description << "\"";
        EXPECT_NE(std::string(TooltipOf(options[i])), "") << row.parameter;
    }
}

TEST(Bridge, AnOptionAnotherDecidesIsRefusedSetOtherwise) {
    const auto options = FindSaveProcedure("file-hamx-save")->options;
    struct Row {
        int ham8, display;
        std::string conflict;  // empty: taken
    };
    // The conflict needs both values given: with either one at -1, the same other value is taken.
    const std::string ocsHam8 = "display 0 with ham8 1: OCS has no HAM8";
    for (const Row& row :
         {Row{1, 0, ocsHam8}, Row{1, 1, ""}, Row{1, -1, ""}, Row{0, 0, ""}, Row{-1, 0, ""}, Row{0, 1, ""}}) {
        // -1 stands for an option that was not given; just the two under test are filled in.
        OptionValues values(options.size(), -1);
        // values runs parallel to options, so the found option's distance from the start is its
        // index: 1 for ham8, 5 for display.
        values[FindOption(options, "ham8") - options.data()] = row.ham8;
        values[FindOption(options, "display") - options.data()] = row.display;
        EXPECT_EQ(ConflictIn(options, values), row.conflict) << "ham8 " << row.ham8 << ", display " << row.display;
    }
}

// A screen, given before the export (batch) or chosen in the options
// dialog: the file is made for it (the BMHD's size and pixel aspect, the
// CAMG's mode id), the dialog is asked once, and the size warning only
// about the picture as GIMP gave it, before the dialog.  A screen that
// cannot go with the other choices is an error, and nothing is written.
TEST(Bridge, AScreenMakesThePictureForItOnce) {
    struct Row {
        const char* name;
        int given;   // the request's screen
        int chosen;  // the entry chosen in the dialog, -1 as it came up
        int ham8;    // -1 as it came up
        const char* mode;
        std::size_t warnings;
        std::string error;  // empty: written
    };
    // A screen given beforehand brings no size warning, since the picture already has that
    // screen's size when the module checks it. One chosen in the dialog comes after the warning
    // about the 20 x 40 picture, hence 1.
    const Row rows[] = {
        {"given: pal", 1, 1, -1, "pal", 0, ""},
        {"chosen: pal", 0, 1, -1, "pal", 1, ""},
        {"chosen: ntsc-lace", 0, 4, -1, "ntsc-lace", 1, ""},
        {"chosen: a HAM8 screen with HAM8", 0, 9, 1, "pal-hires", 1, ""},
        {"chosen: a HAM8 screen for HAM6", 0, 9, 0, nullptr, 1,
         "screen 9 (pal-hires) is a HAM8 screen: it needs ham8 1"},
        {"none", 0, 0, -1, nullptr, 1, ""},
    };
    for (const Row& row : rows) {
        TempDir dir;
        ScriptedAnswers answers;
        answers.choose = [&row](std::vector<OptionState>& options) {
            for (auto& state : options) {
                const std::string parameter = state.option->parameter;
                if (parameter == "screen" && row.chosen >= 0) state.value = row.chosen;
                if (parameter == "ham8" && row.ham8 >= 0) state.value = row.ham8;
                // The tall picture comes up with Interlace ticked, which does not suit every
                // screen, so it is set to what the chosen mode has. Entry 4 reads kScreenModes[3];
                // entry 0 has no mode and is kept out by the condition, as 0 - 1 would be far
                // outside the table.
                if (parameter == "interlace" && row.chosen > 0)
                    state.value = ham4q::kScreenModes[static_cast<std::size_t>(row.chosen - 1)].Interlaced();
            }
            return true;
        };
        ModuleExport request = Request("file-hamx-save", dir / "out.ham");
        request.screen = row.given;
        auto image = TallPicture();
        const ExportOutcome outcome = RunModuleExport(request, image, answers);
        // Holds for a screen chosen in the dialog too: making the picture anew for it must not
        // bring the dialog up a second time.
        EXPECT_EQ(answers.optionDialogs, 1) << row.name;
        EXPECT_EQ(answers.boxes.size(), row.warnings) << row.name << ": the size warnings asked";
        if (!row.error.empty()) {
            EXPECT_FALSE(outcome.written) << row.name;
            EXPECT_EQ(outcome.error, row.error) << row.name;
            EXPECT_FALSE(fs::exists(dir / "out.ham")) << row.name;
            continue;
        }
        ASSERT_TRUE(outcome.written) << row.name << ": " << outcome.error;
        const std::string bmhd = Chunk(dir / "out.ham", "BMHD");
        // The fields read below reach up to byte 15, so the header's length is made sure of first.
        ASSERT_GE(bmhd.size(), 20u) << row.name;
        // Two bytes, the higher first: 01 40 is 1 * 256 + 64 = 320.
        auto word = [&](std::size_t at) {
            return static_cast<std::uint8_t>(bmhd[at]) << 8 | static_cast<std::uint8_t>(bmhd[at + 1]);
        };
        if (!row.mode) {
            // Without a screen the picture keeps its own 20 x 40.
            EXPECT_EQ(word(0), 20) << row.name;
            EXPECT_EQ(word(2), 40) << row.name;
            continue;
        }
        const ham4q::ScreenMode& mode = *ham4q::FindScreenMode(row.mode);
        EXPECT_EQ(word(0), mode.width) << row.name << ": width";
        EXPECT_EQ(word(2), mode.height) << row.name << ": height";
        EXPECT_EQ(static_cast<int>(bmhd[14]), mode.xAspect) << row.name << ": x aspect";
        EXPECT_EQ(static_cast<int>(bmhd[15]), mode.yAspect) << row.name << ": y aspect";
        // Compares the whole value, so a stray mode bit fails as well as a missing one.
        EXPECT_EQ(ViewModes(dir / "out.ham"), mode.modeId) << row.name << ": CAMG";
    }
}

TEST(Bridge, TheModulesBoxesReachTheGimpSideWithTheirButtons) {
    TempDir dir;
    ScriptedAnswers answers;
    auto image = TallPicture();
    ASSERT_TRUE(RunModuleExport(Request("file-ham-save", dir / "out.ham"), image, answers).written);
    ASSERT_EQ(answers.boxes.size(), 1u) << "the size warning";
    const ModuleBox& warning = answers.boxes[0];
    EXPECT_EQ(warning.caption, "Amiga HAM Export");
    // The first 36 characters end with the word "standard"; what the warning says after that is
    // left open.
    EXPECT_EQ(warning.text.substr(0, 36), "Warning:\nthe image is not a standard");
    EXPECT_EQ(warning.icon, ModuleBox::Icon::Information);
    ASSERT_EQ(warning.buttons.size(), 2u);
    EXPECT_EQ(warning.buttons[0].label, "OK");
    EXPECT_EQ(warning.buttons[1].label, "Cancel");
    // Compared with the buttons' own ids: Enter means OK and closing the box means Cancel. The
    // scripted default answer relies on the first to go on, and the Cancel row of the stop test on
    // the second.
    EXPECT_EQ(warning.defaultAnswer, warning.buttons[0].id);
    EXPECT_EQ(warning.closeAnswer, warning.buttons[1].id);
}

TEST(Bridge, AnExistingFileIsReplacedWithoutAskingAgain) {
    TempDir dir;
    std::ofstream(dir / "out.ham") << "old";
    ScriptedAnswers answers;
    auto image = TallPicture();
    const ExportOutcome outcome = RunModuleExport(Request("file-ham-save", dir / "out.ham"), image, answers);
    ASSERT_TRUE(outcome.written) << outcome.error;
    // An IFF file starts with FORM, so the three old bytes are gone.
    EXPECT_EQ(FileText(dir / "out.ham").substr(0, 4), "FORM");
    EXPECT_EQ(answers.boxes.size(), 1u) << "only the size warning; GIMP asked before replacing";
}

TEST(Bridge, EveryStopIsAnErrorWithItsReasonAndNoFile) {
    struct Row {
        const char* name;
        std::string output;  // in the test's directory
        std::function<void(ScriptedAnswers&)> script;
        win16::testing::Faults faults;
        std::string reason;  // part of the error
        bool declined;
    };
    // declined separates a person's Cancel from a failure: it is true for the two rows where the
    // script cancels, and false where the path, the disk or the name stops the export. The reason
    // must be in the error in either case.
    const std::vector<Row> rows = {
        {"a missing directory", "no such directory/out.ham", {}, {}, "Path does not exist", false},
        {"Cancel in the size warning",
         "out.ham",
         [](ScriptedAnswers& answers) { answers.answerBox = [](const ModuleBox& box) { return box.closeAnswer; }; },
         {},
         "Warning: the image is not a standard size",
         true},
        {"Cancel in the options dialog",
         "out.ham",
         [](ScriptedAnswers& answers) { answers.choose = [](std::vector<OptionState>&) { return false; }; },
         {},
         "cancelled",
         true},
        {"a disk error", "out.ham", {}, {.shortWrite = 2, .shortWriteBytes = 0}, "Disk error. Cannot continue.", false},
        {"a name the dialog reads as a pattern", "what?.ham", {}, {}, "read as a pattern", false},
        {"a directory", "folder.ham", {}, {}, "is a directory", false},
        // The module would write its corrected name, and GIMP would report
        // the one it gave: refused.
        {"a name the module corrects", "out.bmp", {}, {}, "will be saved as", false},
    };
    for (const Row& row : rows) {
        TempDir dir;
        // Made for every row though one row alone writes to it, so the listing at the end leaves
        // it out.
        dir.AddDirectory("folder.ham");
        ScriptedAnswers answers;
        // Rows with {} hold an empty function, and calling one would throw; they keep the default
        // answers.
        if (row.script) row.script(answers);
        auto image = TallPicture();
        win16::testing::SetFaults(row.faults);
        const ExportOutcome outcome = RunModuleExport(Request("file-ham-save", dir / row.output), image, answers);
        // Cleared straight after the export and before anything is checked, so that the disk fault
        // of one row cannot reach the next row or a later test.
        win16::testing::ClearFaults();
        EXPECT_FALSE(outcome.written) << row.name;
        EXPECT_NE(outcome.error.find(row.reason), std::string::npos) << row.name << ": " << outcome.error;
        EXPECT_EQ(outcome.declined, row.declined) << row.name;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != "folder.ham") files.push_back(entry.path().filename().string());
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(files.empty()) << row.name << ": left " << files.front();
    }
}

TEST(Bridge, AModuleThatCannotBeLoadedIsNamed) {
    TempDir dir;
    ScriptedAnswers answers;
    auto image = TallPicture();
    ModuleExport request = Request("file-ham-save", dir / "out.ham");
    // The directory is new and empty, so the path leads to no file; the rest of the request stays
    // valid, leaving the module as the only reason to stop.
    request.modulePath = dir / "NONE.4QE";
    const ExportOutcome outcome = RunModuleExport(request, image, answers);
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.error.find("NONE.4QE"), std::string::npos) << outcome.error;
}

TEST(Bridge, OnlyNamesEndingInHamAreWrittenAsTheyStand) {
    struct Row {
        const char* path;
        bool ham;
    };
    // Case does not matter, but the name must end in the extension and have something before the
    // dot: ".ham" alone is a name without an extension, and "bham" has no dot.
    for (const Row& row :
         {Row{"/a/b.ham", true}, Row{"b.HAM", true}, Row{"b.HaM", true}, Row{"b.iff", false}, Row{"b.ham.png", false},
          Row{"bham", false}, Row{"ham", false}, Row{".ham", false}, Row{"", false}})
        EXPECT_EQ(HasHamExtension(row.path), row.ham) << row.path;
}

}  // namespace
