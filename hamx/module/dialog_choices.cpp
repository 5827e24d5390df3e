/*
 * Copies the export choices into the save dialog's check boxes and lists, and reads them back.
 * Both directions are callbacks that get the same QualityExport through an untyped pointer. A list
 * entry's index is itself the stored value, so the order of the strings has to match the order of
 * the enumerators and of the screen modes.
 */
#include "hamx/module/dialog_choices.h"

#include "abi/screen_modes.h"
#include "resources/quality_controls.h"
#include "win16/far.h"

namespace ham4q::hamx {

namespace {

// The list's entries from the module's strings, and the entry selected.
void FillList(HINSTANCE instance, HWND dialog, int control, unsigned firstString, int count, int selected) {
    // Emptied first, so filling a list again does not double its entries.
    SendDlgItemMessage(dialog, control, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char text[64];
        LoadString(instance, firstString + static_cast<unsigned>(i), text, sizeof text);
        // The message carries the text's address, so the buffer and its mapping have to last until
        // the send returns.
        win16::FarMapping far(text);
        SendDlgItemMessage(dialog, control, CB_ADDSTRING, 0, static_cast<LPARAM>(far.address()));
    }
    SendDlgItemMessage(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

bool Checked(HWND dialog, int control) { return SendDlgItemMessage(dialog, control, BM_GETCHECK, 0, 0) != 0; }

// The selected entry, or fallback when none is.
int Selected(HWND dialog, int control, int fallback) {
    // CB_GETCURSEL gives a negative value when nothing is selected.
    const auto at = static_cast<int>(SendDlgItemMessage(dialog, control, CB_GETCURSEL, 0, 0));
    return at < 0 ? fallback : at;
}

void Show(HWND dialog, void* data) {
    const auto& quality = *static_cast<QualityExport*>(data);
    const QualityChoices& choices = quality.choices;
    const HINSTANCE instance = quality.instance;
    SendDlgItemMessage(dialog, idcHam8, BM_SETCHECK, choices.mode == HamMode::Ham8, 0);
    SendDlgItemMessage(dialog, idcCompress, BM_SETCHECK, choices.compress, 0);
    FillList(instance, dialog, idcQuality, idsFirstQuality, kQualityCount, static_cast<int>(choices.quality));
    FillList(instance, dialog, idcDither, idsFirstDither, kDitherCount, static_cast<int>(choices.dither));
    FillList(instance, dialog, idcDisplay, idsFirstDisplay, kDisplayCount, static_cast<int>(choices.chips));
    // One entry more than there are screen modes, because entry 0 stands for the picture's own
    // size.
    FillList(instance, dialog, idcScreen, idsFirstScreen, 1 + static_cast<int>(kScreenModes.size()), choices.screen);
    FillList(instance, dialog, idcPalette, idsFirstPalette, kPaletteCount, choices.palette);
}

// Each list falls back to the choice already held, so a list without a selection leaves its choice
// as it was.
void Take(HWND dialog, void* data) {
    QualityChoices& choices = static_cast<QualityExport*>(data)->choices;
    choices.mode = Checked(dialog, idcHam8) ? HamMode::Ham8 : HamMode::Ham6;
    choices.compress = Checked(dialog, idcCompress);
    choices.quality = static_cast<Quality>(Selected(dialog, idcQuality, static_cast<int>(choices.quality)));
    choices.dither = static_cast<Dither>(Selected(dialog, idcDither, static_cast<int>(choices.dither)));
    choices.chips = static_cast<display::ChipSet>(Selected(dialog, idcDisplay, static_cast<int>(choices.chips)));
    choices.screen = Selected(dialog, idcScreen, choices.screen);
    choices.palette = Selected(dialog, idcPalette, choices.palette);
}

}  // namespace

// The address of quality is handed on, not a copy, so the record has to outlive the dialog that
// uses these controls.
ExtraDialogControls ChoiceControls(QualityExport& quality) { return {Show, Take, &quality}; }

}  // namespace ham4q::hamx
