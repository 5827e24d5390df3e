/*
 * Drives the quality controls from one table: both directions walk kQualityChoices and treat each
 * control as an entry number, a check box being entry 0 or 1. Filling the dialog turns the export
 * record's choices into entry numbers; reading it looks up the chosen entry's value in the table
 * and stores that. The save dialog calls both through the two function pointers and the record's
 * address handed out at the end.
 */
#include "modules/quality/driver/dialog_choices.h"

#include "contract/quality_choices.h"
#include "win16/far.h"

namespace ham4q::hamx {

namespace {

// The list's entries from the module's strings, and the entry selected.
void FillList(HINSTANCE instance, HWND dialog, int control, unsigned firstString, int count, int selected) {
    // Emptied first, so that filling the same box again doesn't double its entries.
    SendDlgItemMessage(dialog, control, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char text[64];
        // The entries' strings have consecutive numbers from firstString; a text over 63
        // characters is cut.
        LoadString(instance, static_cast<UINT>(firstString + static_cast<unsigned>(i)), text, sizeof text);
        // The message carries a far address in its LPARAM, so the mapping has to live until the
        // send returns.
        win16::FarMapping far(text);
        SendDlgItemMessage(dialog, control, CB_ADDSTRING, 0, static_cast<LPARAM>(far.address()));
    }
    SendDlgItemMessage(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

bool Checked(HWND dialog, int control) { return SendDlgItemMessage(dialog, control, BM_GETCHECK, 0, 0) != 0; }

// The selected entry, or fallback when none is.
int Selected(HWND dialog, int control, int fallback) {
    // CB_GETCURSEL gives CB_ERR, which is negative, when nothing is selected.
    const auto at = static_cast<int>(SendDlgItemMessage(dialog, control, CB_GETCURSEL, 0, 0));
    return at < 0 ? fallback : at;
}

// The entry each choice's control shows for `choices`.
int EntryShown(const QualityChoices& choices, int control) {
    // Except for the strength, the stored value itself serves as the entry number. The table must
    // therefore list those values as 0, 1, 2 and so on, or the dialog would show a different entry
    // from the one taken.
    switch (control) {
        case idcHam8: return choices.mode == HamMode::Ham8 ? 1 : 0;
        case idcCompress: return choices.compress ? 1 : 0;
        case idcQuality: return static_cast<int>(choices.quality);
        case idcDither: return static_cast<int>(choices.dither);
        case idcDisplay: return static_cast<int>(choices.chips);
        case idcScreen: return choices.screen;
        case idcPalette: return choices.palette;
        case idcStrength: {
            // A percentage is no entry number, so it is searched for; one that the table lacks
            // shows the default entry.
            const auto& entries = QualityChoice(idcStrength).entries;
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].value == choices.strength) return static_cast<int>(i);
            return QualityChoice(idcStrength).defaultEntry;
        }
        default: return 0;
    }
}

// What the entry's value means for `choices`.
void TakeValue(QualityChoices& choices, int control, int value) {
    switch (control) {
        case idcHam8: choices.mode = value != 0 ? HamMode::Ham8 : HamMode::Ham6; break;
        case idcCompress: choices.compress = value != 0; break;
        case idcQuality: choices.quality = static_cast<Quality>(value); break;
        case idcDither: choices.dither = static_cast<Dither>(value); break;
        case idcDisplay: choices.chips = static_cast<display::ChipSet>(value); break;
        case idcScreen: choices.screen = value; break;
        case idcPalette: choices.palette = value; break;
        case idcStrength: choices.strength = value; break;
        default: break;
    }
}

void Show(HWND dialog, void* data) {
    const auto& quality = *static_cast<QualityExport*>(data);
    for (const DialogChoice& choice : kQualityChoices) {
        const int shown = EntryShown(quality.choices, choice.control);
        if (choice.kind == ChoiceKind::CheckBox)
            SendDlgItemMessage(dialog, choice.control, BM_SETCHECK, static_cast<WPARAM>(shown), 0);
        else
            FillList(quality.instance, dialog, choice.control, choice.firstString,
                     static_cast<int>(choice.entries.size()), shown);
    }
}

void Take(HWND dialog, void* data) {
    QualityChoices& choices = static_cast<QualityExport*>(data)->choices;
    for (const DialogChoice& choice : kQualityChoices) {
        // With no selection in a list, the entry for the current choice stands in.
        const int entry = choice.kind == ChoiceKind::CheckBox
                              ? (Checked(dialog, choice.control) ? 1 : 0)
                              : Selected(dialog, choice.control, EntryShown(choices, choice.control));
        // An entry outside the table leaves the choice as it was; a check box thus needs two table
        // entries for its tick to count.
        if (entry >= 0 && entry < static_cast<int>(choice.entries.size()))
            TakeValue(choices, choice.control, choice.entries[static_cast<std::size_t>(entry)].value);
    }
}

}  // namespace

// Holds the record's address, not a copy: the record must outlive the dialog.
ExtraDialogControls ChoiceControls(QualityExport& quality) { return {Show, Take, &quality}; }

}  // namespace ham4q::hamx
