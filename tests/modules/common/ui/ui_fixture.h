// What the module's UI tests share: the module's resources with an
// instance and a host main window, the two a box is shown with.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "modules/common/resources/module_resources.h"
#include "modules/common/ui/message_boxes.h"
#include "win16/backends.h"
#include "win16/far.h"
#include "win16/testing.h"

namespace ui_test {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        instance = win16::RegisterModuleInfo(ham4q::resources::ModuleResources());
        ASSERT_NE(instance, 0);
        script = std::make_shared<win16::ScriptedBackend>();
        win16::SetUiBackend(script);
        host = CreateWindow("VandrelleFrame", "Vandrelle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300, 0, 0, 0,
                            nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(script->Errors().empty()) << ::testing::PrintToString(script->Errors());
        DestroyWindow(host);
        win16::SetUiBackend(nullptr);
    }
    ham4q::UiContext Ui() const { return {instance, host}; }

    HINSTANCE instance = 0;
    std::shared_ptr<win16::ScriptedBackend> script;
    HWND host = 0;
};

}  // namespace ui_test
