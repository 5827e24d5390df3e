// The dialog manager: modal dialogs from templates, their loop, and the
// dialog item calls.
#include <cstdio>
#include <new>

#include "dialog_internal.h"
#include "win16/far.h"
#include "win16/module_file.h"

namespace win16::user {

namespace {

// A backend that never ends a dialog must not hang the host.
constexpr int kActionLimit = 1000;

// The view of a dialog that the UI backend is shown.
DialogView ViewOf(HWND dialog, HWND owner, int showing) {
    DialogView view;
    view.dialog = dialog;
    view.owner = owner;
    view.showing = showing;
    const Window* window = Find(dialog);
    if (!window) return view;
    view.caption = window->text;
    view.rect = ScreenRect(dialog);
    for (HWND child : Children(dialog)) {
        const Window* control = Find(child);
        if (!control) continue;
        view.controls.push_back(ControlView{control->id, control->className, control->style, control->text,
                                            control->visible, control->checked, control->items, control->selection,
                                            ScreenRect(child)});
    }
    return view;
}

int ToPixelsX(int units, BaseUnits base) { return (units * base.x + 2) / 4; }
int ToPixelsY(int units, BaseUnits base) { return (units * base.y + 4) / 8; }

// The dialog window: its client area lies at the template's position from
// the owner's client origin (from the screen's without an owner), with the
// template's size; the frame and caption lie around it.
HWND CreateDialogWindow(const DialogTemplate& dialog, HWND owner, BaseUnits base) {
    POINT origin{0, 0};
    if (Find(owner) && owner != Desktop()) ClientToScreen(owner, &origin);
    Window probe;
    probe.style = dialog.style;
    probe.isDialog = true;
    int frame = FrameWidth(probe);
    int caption = CaptionHeight(probe);
    int left = origin.x + ToPixelsX(dialog.x, base) - frame;
    int top = origin.y + ToPixelsY(dialog.y, base) - frame - caption;
    int width = ToPixelsX(dialog.cx, base) + 2 * frame;
    int height = ToPixelsY(dialog.cy, base) + 2 * frame + caption;
    DWORD style = dialog.style & ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE);
    HWND handle = CreateWindow("#DIALOG", dialog.caption.c_str(), style, left, top, width, height,
                               Find(owner) ? owner : 0, 0, 0, nullptr);
    if (Window* window = Find(handle)) window->isDialog = true;
    return handle;
}

bool CreateControls(HWND dialog, const DialogTemplate& dialogTemplate, BaseUnits base) {
    for (const auto& item : dialogTemplate.items) {
        bool hasList = item.className == "LISTBOX" || item.className == "COMBOBOX";
        HWND control = CreateWindow(item.className.c_str(), hasList ? "" : item.text.c_str(), item.style | WS_CHILD,
                                    ToPixelsX(item.x, base), ToPixelsY(item.y, base), ToPixelsX(item.cx, base),
                                    ToPixelsY(item.cy, base), dialog,
                                    static_cast<HMENU>(static_cast<uint16_t>(item.id)), 0, nullptr);
        if (control == 0) return false;
    }
    return true;
}

// The first visible, enabled control with a tab stop: it gets the focus.
HWND FirstTabStop(HWND dialog) {
    for (HWND child : Children(dialog)) {
        const Window* window = Find(child);
        if ((window->style & WS_TABSTOP) && window->visible && !(window->style & WS_DISABLED)) return child;
    }
    return 0;
}

}  // namespace

BaseUnits BaseUnitsOf(const DialogTemplate& dialog) {
    if (dialog.style & DS_SETFONT) return {6, 13};
    return {8, 16};
}

std::optional<LRESULT> CallDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(dialog);
    if (!window || !window->dialog || !window->dialog->procedure) return std::nullopt;
    // A copy: the procedure may end or even destroy its own dialog.
    DialogProcedure procedure = window->dialog->procedure;
    BOOL handled = procedure(dialog, message, wParam, lParam);
    if (!handled) return std::nullopt;
    return handled;
}

namespace {

// The dialog's loop, from its creation to its end; the caller destroys it.
int RunCreatedDialog(HWND dialog, const DialogTemplate& dialogTemplate, BaseUnits base, DialogRecord& record,
                     LPARAM initParam) {
    if (!CreateControls(dialog, dialogTemplate, base)) return -1;
    Find(dialog)->dialog = &record;

    HWND first = FirstTabStop(dialog);
    if (SendMessage(dialog, WM_INITDIALOG, first, initParam) && first) SetFocus(first);
    if (Window* window = Find(dialog); window && !record.ended) ShowWindow(dialog, SW_SHOW);

    int asked = 0;
    while (!record.ended && IsWindow(dialog)) {
        DispatchPostedMessages();
        if (record.ended || !IsWindow(dialog)) break;
        if (asked >= kActionLimit) {
            std::fprintf(stderr,
                         "win16: dialog \"%s\" still open after %d user actions; "
                         "ended with IDCANCEL\n",
                         Find(dialog)->text.c_str(), asked);
            EndDialog(dialog, IDCANCEL);
            break;
        }
        DialogView view = ViewOf(dialog, Find(dialog)->parent, asked);
        UserAction action = CurrentBackendShared()->NextDialogAction(view);
        ++asked;
        if (IsWindow(dialog)) ApplyAction(dialog, action);
    }

    // A dialog destroyed under its loop was never ended: it fails.
    return record.ended ? record.result : -1;
}

}  // namespace

int RunDialog(const DialogTemplate& dialogTemplate, HWND owner, DialogProcedure procedure, LPARAM initParam) {
    BaseUnits base = BaseUnitsOf(dialogTemplate);
    HWND dialog = CreateDialogWindow(dialogTemplate, owner, base);
    if (dialog == 0) return -1;
    HWND previousFocus = GetFocus();
    DialogRecord record;
    record.procedure = std::move(procedure);
    // However the loop ends (memory that ran out included), the dialog and
    // its controls go, and nothing keeps pointing at the record.
    auto destroy = [&] {
        if (Window* window = Find(dialog)) {
            window->dialog = nullptr;
            DestroyWindow(dialog);
        }
        if (IsWindow(previousFocus)) SetFocus(previousFocus);
    };
    int result = -1;
    try {
        result = RunCreatedDialog(dialog, dialogTemplate, base, record, initParam);
    } catch (...) {
        destroy();
        throw;
    }
    destroy();
    return result;
}

}  // namespace win16::user

namespace win16 {

int RunModalDialog(const DialogTemplate& dialog, HWND owner, DialogProcedure procedure, LPARAM initParam) {
    return user::RunDialog(dialog, owner, std::move(procedure), initParam);
}

}  // namespace win16

using namespace win16::user;

namespace {

int RunDialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    // The template is read from the module's information directly, so that
    // running a dialog takes no global memory.
    const win16::ModuleInfo* info = win16::LoadedModuleInfo(instance);
    if (!info) return -1;
    const win16::ModuleResource* resource =
        info->FindResource(win16::ResourceId::FromApi(templateName), win16::ResourceId::FromApi(RT_DIALOG));
    if (!resource) return -1;
    auto dialogTemplate = win16::ParseDialogTemplate(resource->data);
    if (!dialogTemplate) return -1;
    win16::DialogProcedure procedure = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
    if (dialogProc != 0) procedure = win16::ResolveProc<BOOL(HWND, UINT, WPARAM, LPARAM)>(dialogProc);
    return win16::RunModalDialog(*dialogTemplate, owner, std::move(procedure), 0);
}

}  // namespace

extern "C" {

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    // A dialog that cannot get its memory is not shown.
    try {
        return RunDialogBox(instance, templateName, owner, dialogProc);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void EndDialog(HWND dialog, int result) {
    Window* window = Find(dialog);
    if (!window || !window->dialog) return;
    window->dialog->ended = true;
    window->dialog->result = result;
    ShowWindow(dialog, SW_HIDE);
}

HWND GetDlgItem(HWND dialog, int id) {
    for (HWND child : Children(dialog))
        if (Find(child)->id == static_cast<int16_t>(id)) return child;
    return 0;
}

int GetDlgCtrlID(HWND control) {
    const Window* window = Find(control);
    return window ? window->id : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) { SetWindowText(GetDlgItem(dialog, id), text); }

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

}  // extern "C"
