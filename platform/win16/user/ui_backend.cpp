// The backend in force.
#include "dialog_internal.h"
#include "win16/backends.h"

namespace win16 {

namespace {

// Holds the one backend in use and builds the actions a backend can answer with. SetUiBackend
// replaces the backend; CurrentBackendShared fills an empty slot with a NonInteractiveBackend, so
// its callers need no null check, and setting null brings that fallback back. The builders set the
// kind and the fields that go with it and leave the others at their defaults.
std::shared_ptr<UiBackend>& Installed() {
    static std::shared_ptr<UiBackend> backend;
    return backend;
}

}  // namespace

void SetUiBackend(std::shared_ptr<UiBackend> backend) { Installed() = std::move(backend); }

namespace user {

std::shared_ptr<UiBackend> CurrentBackendShared() {
    if (!Installed()) Installed() = std::make_shared<NonInteractiveBackend>();
    // The copy shares ownership, so a caller's backend stays alive even if SetUiBackend replaces
    // it meanwhile.
    return Installed();
}

}  // namespace user

UserAction TypeText(int control, std::string text) {
    UserAction action;
    action.kind = UserAction::Kind::TypeText;
    action.control = control;
    action.text = std::move(text);
    return action;
}

UserAction SetCheck(int control, bool checked) {
    UserAction action;
    action.kind = UserAction::Kind::SetCheck;
    action.control = control;
    action.checked = checked;
    return action;
}

UserAction SelectItem(int control, int index) {
    UserAction action;
    action.kind = UserAction::Kind::SelectItem;
    action.control = control;
    action.index = index;
    return action;
}

UserAction DoubleClick(int control, int index) {
    UserAction action = SelectItem(control, index);
    action.kind = UserAction::Kind::DoubleClick;
    return action;
}

UserAction PressButton(int control) {
    UserAction action;
    action.kind = UserAction::Kind::PressButton;
    action.control = control;
    return action;
}

UserAction ClickAt(int x, int y) {
    UserAction action;
    action.kind = UserAction::Kind::Click;
    action.point = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return action;
}

// An action with nothing set stands for Enter, so a change to UserAction's defaults would change
// this key.
UserAction KeyEnter() { return {}; }

UserAction KeyEscape() {
    UserAction action;
    action.kind = UserAction::Kind::KeyEscape;
    return action;
}

}  // namespace win16
