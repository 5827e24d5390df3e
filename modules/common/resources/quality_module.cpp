/*
 * Builds the quality module's resources by taking the classic module's values and changing what
 * differs. Version block, About box, save dialog and strings each start as a copy, so a change to
 * the classic ones shows up here too unless it is overridden. The save dialog's extra controls and
 * the list entries' strings both come from kQualityChoices, which keeps them in step.
 * QualityModuleResources hands the results to AssembleModule.
 */
#include "modules/common/resources/quality_module.h"

#include <string>

#include "contract/quality_choices.h"
#include "contract/screen_modes.h"
#include "modules/common/resources/dialogs.h"
#include "modules/common/resources/module_resources.h"
#include "modules/common/resources/registration.h"
#include "modules/common/resources/string_ids.h"
#include "modules/common/resources/string_table.h"

namespace ham4q::resources {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

win16::VersionInfo QualityVersionBlock() {
    win16::VersionInfo info = VersionBlock();
    // The high word is the major number and the low word the minor: 0x00010000 is 1.0, matching
    // the version texts below.
    info.fixed.fileVersionMS = 0x00010000;
    info.fixed.fileVersionLS = 0x00000000;
    info.fixed.productVersionMS = 0x00010000;
    info.fixed.productVersionLS = 0x00000000;
    // Replaces the whole list, so a string added to VersionBlock must be repeated here; the flags,
    // language key and translation are kept.
    info.strings = {
        {"CompanyName", "The ham4q developers"},
        {"FileDescription", "Vandrelle Ham Quality Export Plugin"},
        {"FileVersion", "1.0"},
        {"InternalName", "HamX"},
        {"LegalCopyright", "Free to use, change and share"},
        {"OriginalFilename", "HAMX.4QE"},
        {"ProductName", "Vandrelle Ham Quality Export Plugin"},
        {"ProductVersion", "1.0"},
    };
    return info;
}

win16::DialogTemplate QualityAboutTemplate() {
    win16::DialogTemplate dialog = AboutTemplate();
    dialog.items[0].text = "Amiga HAM Quality Export V 1.0";
    dialog.items[1].text = "HAM6 and HAM8 with searched codes";
    return dialog;
}

// The classic template, taller by the rows of the quality choices: each
// check box and list where its row places it, a list's label above it.
win16::DialogTemplate QualitySaveTemplate() {
    win16::DialogTemplate dialog = SaveTemplate();
    dialog.cy = kQualityDialogHeight;
    constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP;
    constexpr DWORD kList = kChild | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
    constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;
    for (const DialogChoice& choice : kQualityChoices) {
        const ChoicePlace& at = choice.place;
        const std::string label(choice.label);
        if (choice.kind == ChoiceKind::CheckBox) {
            dialog.items.push_back(
                {at.x, at.y, at.cx, at.cy, static_cast<short>(choice.control), kCheck, "BUTTON", label});
            continue;
        }
        // The label ends one unit above its list: for a list at y 60 it starts at 50 and, 9 high,
        // ends at 59.
        constexpr short kLabelAbove = 10, kLabelHeight = 9;
        // A labelCx of 0 means the label is as wide as its list.
        const short labelWidth = at.labelCx != 0 ? at.labelCx : at.cx;
        dialog.items.push_back(
            {at.x, static_cast<short>(at.y - kLabelAbove), labelWidth, kLabelHeight, -1, kLabel, "STATIC", label});
        dialog.items.push_back({at.x, at.y, at.cx, at.cy, static_cast<short>(choice.control), kList, "COMBOBOX", ""});
    }
    return dialog;
}

std::vector<StringEntry> QualityStrings() {
    // A copy, since StringTable returns a reference to the one shared table.
    std::vector<StringEntry> strings = StringTable();
    for (auto& entry : strings)
        if (entry.id == idsCaption)
            entry.text = "Amiga HAM Quality Export";
        else if (entry.id == idsFileType)
            entry.text = "Amiga HAM(*.HAM;*.IFF;*.ILBM)";  // kept as typed
    // Entry i of a list gets the id firstString + i, so a firstString of 100 with three entries
    // takes 100 to 102. These ranges must not meet each other or the classic ids, because
    // AssembleModule would let the later text replace the earlier.
    for (const DialogChoice& choice : kQualityChoices) {
        if (choice.kind != ChoiceKind::List) continue;
        for (std::size_t i = 0; i < choice.entries.size(); ++i)
            strings.push_back(
                {static_cast<std::uint16_t>(choice.firstString + i), std::string(choice.entries[i].label)});
    }
    return strings;
}

}  // namespace

win16::ModuleInfo QualityModuleResources() {
    return AssembleModule({kQualityModuleName, kQualityModuleDescription, ModuleInformationBlock(),
                           ExportCommandBlock("Amiga HAM Quality..."), QualityVersionBlock(), QualityAboutTemplate(),
                           QualitySaveTemplate(), QualityStrings()});
}

}  // namespace ham4q::resources
