// The view of a dialog that the UI backend is shown.
#include "dialog_internal.h"

namespace win16::user {

// Takes a snapshot of a dialog for the backend: caption, screen rectangle and one entry per child
// control, in creation order, with hidden controls included and marked by their visible flag.
DialogView ViewOf(HWND dialog, HWND owner, int showing) {
    DialogView view;
    view.dialog = dialog;
    view.owner = owner;
    view.showing = showing;
    const Window* window = Find(dialog);
    // An unknown handle gives a view with just the three values set above.
    if (!window) return view;
    view.caption = window->text;
    view.rect = ScreenRect(dialog);
    for (HWND child : Children(dialog)) {
        const Window* control = Find(child);
        if (!control) continue;
        view.controls.push_back(ControlView{control->id, control->className, control->style,
                                            control->text, control->visible, control->checked,
                                            control->items, control->selection, ScreenRect(child)});
    }
    return view;
}

}  // namespace win16::user
