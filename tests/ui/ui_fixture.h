// What the module's UI tests share: the module's resources with an
// instance, a host main window, and the blocks that lead to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "resources/module_resources.h"
#include "win16/backends.h"
#include "win16/far.h"
#include "win16/testing.h"

namespace ui_test {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ham4q::state.instance = win16::RegisterModuleInfo(ham4q::resources::ModuleResources());
        ASSERT_NE(ham4q::state.instance, 0);
        script = std::make_shared<win16::ScriptedBackend>();
        win16::SetUiBackend(script);
        host = CreateWindow("VandrelleFrame", "Vandrelle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50,
                            400, 300, 0, 0, 0, nullptr);
        ownerRecord = host;
        block.ownerInfo = ownerMapping.address();
        about.ownerInfo = ownerMapping.address();
        ham4q::state.params = &block;
    }
    void TearDown() override {
        EXPECT_TRUE(script->Errors().empty()) << ::testing::PrintToString(script->Errors());
        DestroyWindow(host);
        win16::SetUiBackend(nullptr);
    }
    void UseAboutRecord() { ham4q::state.params = &about; }

    std::shared_ptr<win16::ScriptedBackend> script;
    HWND host = 0;
    HWND ownerRecord = 0;  // the host's record: its first word is the window
    win16::FarMapping ownerMapping{ownerRecord};
    ham4q::ExportParamBlock block{};
    ham4q::AboutRecord about{};
};

}  // namespace ui_test
