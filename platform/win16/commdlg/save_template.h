// The Save dialog's template: the caller's, from its resources, or the
// built-in one with the same controls.
#pragma once

#include <optional>

#include "win16/dialog_template.h"
#include "win16/windows.h"

namespace win16::commdlg {

DialogTemplate BuiltInSaveTemplate();

// The template resource `name` of `instance`; nullopt with the extended
// error in *error when it is missing or damaged.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCSTR name, DWORD* error);

}  // namespace win16::commdlg
