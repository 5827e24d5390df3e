// The backend for commands: defaults, or Yes to all, and never a wait.
#include <algorithm>
#include <ostream>

#include "win16/backends.h"

namespace win16 {

NonInteractiveBackend::NonInteractiveBackend(NonInteractiveOptions options) : options_(std::move(options)) {}

int NonInteractiveBackend::AnswerMessageBox(const MessageBoxInfo& box) {
    if (options_.transcript) {
        std::string text = box.text;
        std::replace(text.begin(), text.end(), '\r', '\n');
        *options_.transcript << box.caption << ": " << text << '\n';
    }
    if (options_.answer)
        if (auto answer = options_.answer(box)) return *answer;
    if (options_.yesToAll) {
        auto buttons = MessageBoxButtons(box.style);
        for (int yes : {IDYES, IDOK})
            if (std::find(buttons.begin(), buttons.end(), yes) != buttons.end()) return yes;
    }
    return DefaultMessageBoxButton(box.style);
}

UserAction NonInteractiveBackend::NextDialogAction(const DialogView& dialog) {
    // A showing starts at 0, or where this backend first sees the dialog
    // (a wrapping backend may have answered its first actions).  Only the
    // first dialog's first showing gets the options' actions.
    auto known = progress_.find(dialog.dialog);
    if (dialog.showing == 0 || known == progress_.end())
        known = progress_.insert_or_assign(dialog.dialog, Progress{dialogsSeen_++ == 0, 0}).first;
    Progress& progress = known->second;
    std::size_t planned = progress.appliesActions ? options_.dialogActions.size() : 0;
    std::size_t step = progress.given++;
    if (step < planned) return options_.dialogActions[step];
    if (step == planned) return KeyEnter();
    return KeyEscape();
}

}  // namespace win16
