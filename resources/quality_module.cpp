/*
 * Describes the quality module's resources by starting from the shared builders and changing the
 * results. Each helper takes a local value from its common counterpart, overwrites or appends what
 * differs, and returns it; the last function passes them all to AssembleModule. The save dialog
 * and the string list belong together: the dialog creates empty lists, and the strings supply
 * their entries under consecutive ids counted from the bases in quality_controls.h.
 */
#include "resources/quality_module.h"

#include <string>

#include "abi/screen_modes.h"
#include "resources/dialogs.h"
#include "resources/module_resources.h"
#include "resources/quality_controls.h"
#include "resources/registration.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace ham4q::resources {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

win16::VersionInfo QualityVersionBlock() {
    win16::VersionInfo info = VersionBlock();
    // The MS half holds major and minor as two 16-bit words, so 0x00010000 is 1.0; keep it in step
    // with the "1.0" texts below.
    info.fixed.fileVersionMS = 0x00010000;
    info.fixed.fileVersionLS = 0x00000000;
    info.fixed.productVersionMS = 0x00010000;
    info.fixed.productVersionLS = 0x00000000;
    // The assignment replaces the whole list, so a string set by VersionBlock() survives only if
    // it is repeated here.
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
    // The items are found by position, so the first two entries of AboutTemplate() must stay the
    // lines meant to be replaced.
    dialog.items[0].text = "Amiga HAM Quality Export V 1.0";
    dialog.items[1].text = "HAM6 and HAM8 with searched codes";
    return dialog;
}

// The classic template, taller by a row of two lists; the check boxes and
// the chip set's list go under Interlace.
win16::DialogTemplate QualitySaveTemplate() {
    win16::DialogTemplate dialog = SaveTemplate();
    dialog.cy = 164;
    constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP;
    constexpr DWORD kList = kChild | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
    constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;
    dialog.items.push_back({208, 62, 50, 12, idcHam8, kCheck, "BUTTON", "HAM&8"});
    dialog.items.push_back({208, 76, 50, 12, idcCompress, kCheck, "BUTTON", "&Compress"});
    // A static's mnemonic moves the focus to the next control that accepts it, so each label must
    // be pushed directly before its list. A drop-down's height includes the opened list, which is
    // why 48 may reach past the dialog's edge.
    dialog.items.push_back({6, 134, 92, 9, -1, kLabel, "STATIC", "&Quality:"});
    dialog.items.push_back({6, 144, 92, 48, idcQuality, kList, "COMBOBOX", ""});
    dialog.items.push_back({110, 134, 92, 9, -1, kLabel, "STATIC", "Dit&hering:"});
    dialog.items.push_back({110, 144, 92, 48, idcDither, kList, "COMBOBOX", ""});
    dialog.items.push_back({208, 92, 50, 9, -1, kLabel, "STATIC", "Dis&play:"});
    dialog.items.push_back({208, 102, 50, 36, idcDisplay, kList, "COMBOBOX", ""});
    // The screen the header describes, on a row of its own.
    dialog.cy += 24;
    // The height is now 164 + 24 = 188, which leaves room for labels at 158 and closed lists at
    // 168.
    dialog.items.push_back({6, 158, 92, 9, -1, kLabel, "STATIC", "&Screen:"});
    dialog.items.push_back({6, 168, 196, 96, idcScreen, kList, "COMBOBOX", ""});
    dialog.items.push_back({208, 158, 50, 9, -1, kLabel, "STATIC", "P&alette:"});
    dialog.items.push_back({208, 168, 50, 96, idcPalette, kList, "COMBOBOX", ""});
    return dialog;
}

std::vector<StringEntry> QualityStrings() {
    std::vector<StringEntry> strings = StringTable();
    for (auto& entry : strings)
        if (entry.id == idsCaption) entry.text = "Amiga HAM Quality Export";
    const char* qualities[kQualityCount] = {"Fast", "Good", "Best"};
    // The id is the base plus the list position: "Best", at i = 2, gets 21103. Reordering the
    // texts therefore changes what each entry number means.
    for (int i = 0; i < kQualityCount; ++i)
        strings.push_back({static_cast<std::uint16_t>(idsFirstQuality + i), qualities[i]});
    const char* dithers[kDitherCount] = {"None", "Floyd-Steinberg", "Ordered"};
    for (int i = 0; i < kDitherCount; ++i)
        strings.push_back({static_cast<std::uint16_t>(idsFirstDither + i), dithers[i]});
    const char* displays[kDisplayCount] = {"OCS/ECS", "AGA"};
    for (int i = 0; i < kDisplayCount; ++i)
        strings.push_back({static_cast<std::uint16_t>(idsFirstDisplay + i), displays[i]});
    strings.push_back({static_cast<std::uint16_t>(idsFirstPalette), "One"});
    strings.push_back({static_cast<std::uint16_t>(idsFirstPalette + 1), "Per row"});
    // Entries 0 and 1 are taken by the two strings above, so k = 1 lands on 21203 as "Rows, 1
    // change" and k = 2 on 21204 as "Rows, 2 changes".
    for (int k = 1; k <= kMostRowChanges; ++k)
        strings.push_back({static_cast<std::uint16_t>(idsFirstPalette + 1 + k),
                           "Rows, " + std::to_string(k) + (k == 1 ? " change" : " changes")});
    // Position 0 is taken here, so ScreenListEntry must give each mode a different number from 1
    // up, and stay below 70 to keep clear of the palette ids at 21201.
    strings.push_back({static_cast<std::uint16_t>(idsFirstScreen), "Picture's own size"});
    for (const auto& mode : kScreenModes)
        strings.push_back({static_cast<std::uint16_t>(idsFirstScreen + ScreenListEntry(mode)), std::string(mode.name)});
    return strings;
}

}  // namespace

win16::ModuleInfo QualityModuleResources() {
    return AssembleModule({kQualityModuleName, kQualityModuleDescription, ModuleInformationBlock(),
                           ExportCommandBlock("Amiga HAM Quality..."), QualityVersionBlock(),
                           QualityAboutTemplate(), QualitySaveTemplate(), QualityStrings()});
}

}  // namespace ham4q::resources
