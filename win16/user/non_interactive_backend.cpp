// The backend for commands: defaults, or Yes to all, and never a wait.
#include <algorithm>
#include <ostream>

#include "win16/backends.h"

namespace win16 {

NonInteractiveBackend::NonInteractiveBackend(NonInteractiveOptions options)
    : options_(std::move(options)) {}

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
    // A showing starts at 0; only the first dialog's first showing gets
    // the options' actions.
    if (dialog.showing == 0) appliesActions_[dialog.dialog] = dialogsSeen_++ == 0;
    bool applies = appliesActions_[dialog.dialog];
    std::size_t planned = applies ? options_.dialogActions.size() : 0;
    auto step = static_cast<std::size_t>(dialog.showing);
    if (step < planned) return options_.dialogActions[step];
    if (step == planned) return KeyEnter();
    return KeyEscape();
}

}  // namespace win16
