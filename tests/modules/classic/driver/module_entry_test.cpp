// The module as a host sees it: loaded from build/HAM.4QE and reached only
// through ENTRYPOINT1 with a parameter block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "contract/host_agreement.h"
#include "contract/param_block.h"
#include "contract/selectors.h"
#include "host/hostlib/export_host.h"
#include "host/hostlib/loaded_module.h"
#include "win16/backends.h"
#include "win16/far.h"
#include "win16/testing.h"

namespace {

using ham4q::ExportParamBlock;

class ModuleEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        module = ham4q::host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
        ASSERT_TRUE(module) << error;
        ui = std::make_shared<win16::ScriptedBackend>();
        win16::SetUiBackend(ui);
        window = std::make_unique<ham4q::host::HostWindow>();
        std::memset(&block, 0, sizeof block);
        block.ownerInfo = window->ownerInfo();
    }
    void TearDown() override {
        window.reset();
        module.reset();
        win16::SetUiBackend(nullptr);
    }

    std::unique_ptr<ham4q::host::LoadedModule> module;
    std::shared_ptr<win16::ScriptedBackend> ui;
    std::unique_ptr<ham4q::host::HostWindow> window;
    ExportParamBlock block;
};

// The module's header asks for a local heap, so loading unlocks the data
// segment its set-up left locked; WEP always lets the module go.
TEST_F(ModuleEntry, LoadingUnlocksTheDataSegmentAndWepAgreesToUnload) {
    module.reset();
    win16::testing::ResetCounters();
    std::string error;
    module = ham4q::host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
    ASSERT_TRUE(module) << error;
    EXPECT_EQ(win16::testing::GetCounters().unlockSegment, 1);
    using WepProc = std::int16_t(std::int16_t);
    FARPROC wep = GetProcAddress(module->instance(), MAKEINTRESOURCE(3));
    ASSERT_NE(wep, 0);
    EXPECT_EQ(win16::ResolveProc<WepProc>(wep)(0), 1);
}

TEST_F(ModuleEntry, UnknownSelectorsAnswerAndChangeNothing) {
    for (std::int16_t selector : {std::int16_t{5}, std::int16_t{-1}, std::int16_t{0x7FFF}}) {
        ExportParamBlock before = block;
        std::int16_t returned = 0;
        EXPECT_EQ(module->Call(selector, &block, &returned), ham4q::errUnknownSelector) << selector;
        EXPECT_EQ(returned, ham4q::errUnknownSelector) << selector;
        EXPECT_EQ(std::memcmp(&before, &block, sizeof block), 0) << "selector " << selector;
    }
    EXPECT_TRUE(ui->Boxes().empty());
    EXPECT_TRUE(ui->Views().empty());
}

TEST_F(ModuleEntry, ResultNeverCarriesIntoTheNextCall) {
    block.columnCount = 320;
    module->Call(5, &block);
    std::int16_t returned = -1;
    EXPECT_EQ(module->Call(ham4q::selectorPrepare, &block, &returned), ham4q::resultOk);
    EXPECT_EQ(returned, ham4q::resultOk);
}

TEST_F(ModuleEntry, PrepareReportsThirteenBytesPerColumnAndTheTable) {
    struct Case {
        std::int16_t columns;
        std::int32_t memory;
    } cases[] = {{320, 9160}, {3000, 44000}, {0, 5000}, {1, 5013}, {32767, 430971}};
    for (const auto& c : cases) {
        block.columnCount = c.columns;
        std::int16_t returned = -1;
        EXPECT_EQ(module->Call(ham4q::selectorPrepare, &block, &returned), ham4q::resultOk);
        EXPECT_EQ(returned, ham4q::resultOk);
        EXPECT_EQ(block.moduleMemory, c.memory) << c.columns << " columns";
    }
}

TEST_F(ModuleEntry, AboutBoxIsOwnedByTheHostWindowAndEndsWithOk) {
    ui->ExpectDialogAction(win16::KeyEnter());
    ham4q::AboutRecord record{window->ownerInfo()};
    EXPECT_EQ(module->Call(ham4q::selectorAbout, &record), ham4q::resultOk);
    ASSERT_EQ(ui->Views().size(), 1u);
    EXPECT_EQ(ui->Views()[0].owner, window->handle());
    EXPECT_TRUE(ui->Errors().empty());
}

// A host function that answers with the agreed rule, except for one word
// of one exchange, and counts its calls.
int callbackCalls = 0;
int wrongExchange = -1;
bool wrongFirstWord = false;
void CountingCallback(std::int16_t selector, FARPTR pair) {
    auto* words = win16::FarTo<std::uint16_t>(pair, 2);
    EXPECT_EQ(selector, 1);
    ham4q::WordPair answer = ham4q::HostAnswer({words[0], words[1]});
    if (callbackCalls++ == wrongExchange) (wrongFirstWord ? answer.first : answer.second) ^= 1;
    words[0] = answer.first;
    words[1] = answer.second;
}

class HostCheck : public ModuleEntry {
  protected:
    void SetUp() override {
        ModuleEntry::SetUp();
        callbackCalls = 0;
        block.hostCallback = callback.address();
        block.colorMode = 3;
        block.rowCount = 200;
        block.columnCount = 320;
    }
    win16::FarProc callback{static_cast<ham4q::HostCallbackProc*>(CountingCallback)};
};

TEST_F(HostCheck, SignatureInTheWrongByteOrderIsRefusedWithoutACall) {
    std::memcpy(&block.hostSignature, "4QIM", 4);  // '4' in the lowest byte
    ui->ExpectMessageBox("Amiga HAM Export", "Sorry, this filter requires\rVandrelle 2.5 specific features.",
                         MB_OK | MB_ICONSTOP, IDOK);
    EXPECT_EQ(module->Call(ham4q::selectorStart, &block), ham4q::resultReported);
    EXPECT_EQ(callbackCalls, 0);
    EXPECT_EQ(ui->Boxes().size(), 1u);
    EXPECT_EQ(ui->Boxes()[0].owner, window->handle());
    EXPECT_TRUE(ui->Errors().empty());
    module->Call(ham4q::selectorFinish, &block);
}

TEST_F(HostCheck, OneWrongAnswerStillMakesAllFourExchanges) {
    // The unusual sizes show that the host is checked before the size
    // warning: the refusal is the only message.
    struct Case {
        int exchange;
        bool firstWord;
        std::int16_t width, height;
    };
    const Case cases[] = {{0, false, 320, 200}, {1, true, 320, 200}, {2, false, 640, 400}, {3, true, 33, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wrong " << (c.firstWord ? "first" : "second") << " word in exchange "
                                          << c.exchange << ", " << c.width << " x " << c.height);
        callbackCalls = 0;
        wrongExchange = c.exchange;
        wrongFirstWord = c.firstWord;
        block.hostSignature = ham4q::kHostSignature;
        block.columnCount = c.width;
        block.rowCount = c.height;
        ui->ExpectMessageBox("Amiga HAM Export", "Sorry, this filter requires\rVandrelle 2.5 specific features.",
                             MB_OK | MB_ICONSTOP, IDOK);
        EXPECT_EQ(module->Call(ham4q::selectorStart, &block), ham4q::resultReported);
        EXPECT_EQ(callbackCalls, 4);
        module->Call(ham4q::selectorFinish, &block);
    }
    EXPECT_EQ(ui->Boxes().size(), 4u) << "one message per refused start";
    EXPECT_TRUE(ui->Errors().empty()) << ::testing::PrintToString(ui->Errors());
    wrongExchange = -1;
    wrongFirstWord = false;
}

}  // namespace
