// One export session in the host library: the outcome table, the name the
// module's Save dialog leaves, and answers given by what a box is.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "contract/message_ids.h"
#include "contract/selectors.h"
#include "host/hostlib/outcomes.h"
#include "host/hostlib/output_name.h"
#include "host/hostlib/save_dialog_answers.h"
#include "modules/common/resources/string_ids.h"

namespace {

using namespace ham4q;
using host::Outcome;

// The host's numbers are the module's.
static_assert(messages::kSizeWarning == idsSizeWarning);
// Checked when the test is compiled, so a number changed on one side alone stops the build.
static_assert(messages::kForeignHost == idsForeignHost);
static_assert(messages::kWrongExtension == idsWrongExtension);
static_assert(messages::kDiskError == idsDiskError);
static_assert(messages::kFileType == idsFileType);

// Walks the table once and collects the codes in a set: insert reports false for a code already
// there, which catches a second row for it.
TEST(Outcomes, EveryCodeHasOneRowWithAStatusAndAMessage) {
    std::set<int> codes;
    for (const auto& row : host::OutcomeTable()) {
        EXPECT_TRUE(codes.insert(static_cast<int>(row.code)).second) << row.name << ": two rows";
        // Addresses are compared, not contents: the lookup has to hand back the table's own row.
        EXPECT_EQ(&host::OutcomeOf(row.code), &row) << row.name;
        EXPECT_NE(std::string(row.message), "") << row.name;
        const bool written = row.code == Outcome::Done || row.code == Outcome::Replaced;
        // Status 0 belongs to the two outcomes that wrote a file, and to no other row.
        EXPECT_EQ(row.status == 0, written) << row.name << ": status " << row.status;
    }
    // Counts the codes seen against the value of Interrupted plus one. This holds while the codes
    // run from 0 without gaps and Interrupted is the last; a code added after it needs this line
    // changed.
    EXPECT_EQ(codes.size(), static_cast<std::size_t>(Outcome::Interrupted) + 1) << "a code without a row";
}

// Several signs of failure can be present at once, and the cases fix which one wins as well as the
// status each outcome ends with.
TEST(Outcomes, ReportsAreClassifiedOnce) {
    auto report = [](bool completed, std::int16_t result) {
        host::ExportReport r;
        r.completed = completed;
        r.result = result;
        return r;
    };
    // The result code alone cannot tell this report from a cancelled one, as both carry
    // resultReported; the input error text makes the difference.
    host::ExportReport damaged = report(false, resultReported);
    damaged.inputError = "a.png: cut short";
    host::ExportReport dialogMemory = report(false, resultReported);
    dialogMemory.dialogOutOfMemory = true;
    struct Case {
        const char* name;
        host::ExportReport report;
        host::SessionFacts facts;
        int signal;
        Outcome expected;
        int status;
    };
    // Order of precedence, as the cases show it: a completed export stays Done even when a signal
    // came later; a signal beats damaged input; a dialog that ran out of memory beats the declined
    // answer set beside it. With none of the facts set, resultReported falls through to Stopped.
    // An interrupted run ends with 128 plus the signal, 130 for SIGINT.
    const Case cases[] = {
        {"written", report(true, resultOk), {}, 0, Outcome::Done, 0},
        {"written over a file", report(true, resultOk), {.replaced = true}, 0, Outcome::Replaced, 0},
        {"written, then a signal", report(true, resultOk), {}, SIGINT, Outcome::Done, 0},
        {"stopped by a signal", report(false, resultReported), {}, SIGTERM, Outcome::Interrupted, 128 + SIGTERM},
        {"damaged, then a signal", damaged, {}, SIGINT, Outcome::Interrupted, 128 + SIGINT},
        {"damaged", damaged, {}, 0, Outcome::DamagedInput, 2},
        {"dialog out of memory", dialogMemory, {.declined = true}, 0, Outcome::SaveDialogOutOfMemory, 4},
        {"refused mode", report(false, errBadMode), {}, 0, Outcome::CannotConvert, 3},
        {"module out of memory", report(false, errOutOfMemory), {}, 0, Outcome::OutOfMemory, 4},
        {"replace refused", report(false, resultReported), {.overwriteRefused = true}, 0, Outcome::RefusedToReplace, 1},
        {"disk error", report(false, resultReported), {.fileError = true}, 0, Outcome::DiskError, 1},
        {"answered Cancel", report(false, resultReported), {.declined = true}, 0, Outcome::Cancelled, 1},
        {"stopped, no answer", report(false, resultReported), {}, 0, Outcome::Stopped, 1},
    };
    for (const Case& c : cases) {
        const Outcome got = host::Classify(c.report, c.facts, c.signal);
        EXPECT_EQ(got, c.expected) << c.name << ": expected " << host::OutcomeOf(c.expected).name << ", got "
                                   << host::OutcomeOf(got).name;
        // The signal is passed again because the status of Interrupted depends on it, while the
        // other statuses here are plain numbers.
        EXPECT_EQ(host::OutcomeStatus(got, c.signal), c.status) << c.name;
    }
}

TEST(SavedNameRule, NamesAreKeptOrGivenTheTypesExtension) {
    struct Case {
        const char* type;
        const char* path;
        const char* expected;
    };
    // An extension that matches one of the type's patterns in any letter case is kept as typed.
    // Otherwise the last extension alone is replaced by the first pattern's, so b.pic.png becomes
    // b.pic.PIC, and a name without one has it added. Blanks round a pattern do not count. A long
    // pattern is matched whole but added cut: b.image stays, b.jpg becomes b.IMA.
    const Case cases[] = {
        {"Pictures(*.PIC)", "/a/b.pic", "/a/b.pic"},
        {"Pictures(*.PIC)", "/a/b.PiC", "/a/b.PiC"},
        {"Pictures(*.PIC)", "/a/b.png", "/a/b.PIC"},
        {"Pictures(*.PIC)", "/a/b", "/a/b.PIC"},
        {"Pictures(*.PIC)", "/a.d/b", "/a.d/b.PIC"},  // a directory's dot is not the name's
        {"Pictures(*.PIC)", "/a/b.pic.png", "/a/b.pic.PIC"},
        {"Pictures(*.PIC)", "/a/.pic", "/a/.pic"},
        {"Pictures( *.PIC ; *.IMG )", "b.img", "b.img"},
        {"Pictures(*.PIC;*.IMG)", "b.IMG", "b.IMG"},
        {"Pictures(*.PIC;*.IMG)", "b.jpg", "b.PIC"},
        {"Pictures(*.IMAGE)", "b.jpg", "b.IMA"},  // five characters from the one before the dot
        {"Pictures(*.IMAGE)", "b.image", "b.image"},
        {"Pictures", "b.jpg", "b.jpg"},  // no patterns: kept
    };
    for (const Case& c : cases) {
        const std::string got = host::SavedNameRule(c.type).SavedName(c.path);
        EXPECT_EQ(got, c.expected) << c.type << ", " << c.path << ": expected " << c.expected << ", got " << got;
    }
}

TEST(SavedNameRule, ComesFromEachModulesOwnFileType) {
    struct Case {
        const char* module;
        const char* path;
        const char* expected;
    };
    // The same a.iff tells the two modules apart: the type in HAM.4QE does not list that extension
    // and turns it into .HAM, while the one in HAMX.4QE keeps it.
    const Case cases[] = {
        {"HAM.4QE", "/x/a.png", "/x/a.HAM"},    {"HAM.4QE", "/x/a.iff", "/x/a.HAM"},
        {"HAM.4QE", "/x/a.hAm", "/x/a.hAm"},    {"HAMX.4QE", "/x/a.iff", "/x/a.iff"},
        {"HAMX.4QE", "/x/a.ILBM", "/x/a.ILBM"}, {"HAMX.4QE", "/x/a", "/x/a.HAM"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto rule = host::SavedNameRule::OfModuleFile(std::string(HAM4Q_BUILD_DIR) + "/" + c.module, &error);
        // Has to stop the test here, since the rule is dereferenced on the next line.
        ASSERT_TRUE(rule) << c.module << ": " << error;
        EXPECT_EQ(rule->SavedName(c.path), c.expected) << c.module << ", " << c.path;
    }
    // A module file that is not there gives no rule, and the error argument may be left out.
    EXPECT_FALSE(host::SavedNameRule::OfModuleFile(std::string(HAM4Q_BUILD_DIR) + "/NONE.4QE"));
}

TEST(SessionPresets, BoxesAreAnsweredByTheStringTheyShowNotByTheirWords) {
    // Any handle but 0 will do: the replace question below carries 0 as its module, and that is
    // what separates it from a module string with the same number.
    const HINSTANCE module = 0x2000;
    auto box = [](UINT style, std::string text, win16::BoxString source) {
        return win16::MessageBoxInfo(0, "caption", std::move(text), style, std::move(source));
    };
    // The three answers are mixed on purpose of the table: No, OK and No, so an answer taken from
    // the wrong preset can show up as a wrong button.
    host::SessionPresets presets;
    presets.replaceFile = false;
    presets.sizeWarning = true;
    presets.correctedName = false;
    struct Case {
        const char* name;
        win16::MessageBoxInfo box;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"the replace question", box(MB_YESNO, "x", {0, win16::kPromptReplaceFile, {"/a/x.ham"}}), IDNO},
        {"the size warning", box(MB_OKCANCEL, "x", {module, messages::kSizeWarning, {}}), IDOK},
        {"the corrected name", box(MB_YESNO, "x", {module, messages::kWrongExtension, {"bmp", "a.HAM"}}), IDNO},
        {"a module string with the replace prompt's number",
         box(MB_YESNO, "x", {module, win16::kPromptReplaceFile, {}}), std::nullopt},
        {"words of the replace question, no string",
         box(MB_YESNO, "/a/x.ham already exists.\rDo you want to replace it?", {}), std::nullopt},
        {"the disk error", box(MB_OK, "x", {module, messages::kDiskError, {}}), std::nullopt},
    };
    for (const Case& c : cases) {
        // No value means that no preset applies and the box is left to be answered otherwise. The
        // zeros in the message below are only for printing such a case.
        const auto got = host::PresetAnswer(presets, c.box);
        EXPECT_EQ(got, c.expected) << c.name << ": expected " << c.expected.value_or(0) << ", got " << got.value_or(0);
    }
    // The corrected name is the second of the box's arguments, after the extension "bmp". The
    // cases are picked by position, so a case inserted above them shifts these two indexes.
    EXPECT_EQ(host::CorrectedName(cases[2].box), "a.HAM");
    EXPECT_EQ(host::CorrectedName(cases[4].box), std::nullopt);
}

}  // namespace
