// Base of the dialog tests: a directory of their own to browse, and a
// scripted UI back end whose steps must all be played without errors.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "win16/backends.h"
#include "win16/windows.h"

namespace commdlg_test {

class ScriptedDialogTest : public ::testing::Test {
  protected:
    // A fresh back end with an empty script, in use from now on.
    void NewScript() {
        ui = std::make_shared<win16::ScriptedBackend>();
        win16::SetUiBackend(ui);
    }
    void CheckScript() {
        for (const auto& error : ui->Errors()) ADD_FAILURE() << error;
        EXPECT_EQ(ui->Pending(), 0u) << "script steps left unplayed";
    }
    void TypeAndEnter(const std::string& name) {
        ui->ExpectDialogAction(win16::TypeText(edt1, name));
        ui->ExpectDialogAction(win16::KeyEnter());
    }
    // The text of control `id`; a marker when the dialog has no such control.
    static std::string Text(const win16::DialogView& view, int id) {
        const win16::ControlView* control = view.Control(id);
        return control ? control->text : "(no control)";
    }

    TempDir dir;
    std::shared_ptr<win16::ScriptedBackend> ui;
};

}  // namespace commdlg_test
