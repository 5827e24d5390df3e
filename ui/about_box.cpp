// The About box: dialog 16000 over the host's window, closed by Enter or a
// click, not by Escape.
#include "plugin/export_state.h"
#include "plugin/host_block.h"
#include "resources/string_ids.h"
#include "ui/message_boxes.h"

extern "C" __attribute__((visibility("default"))) std::int16_t ABOUTDLGPROC(std::uint16_t dialog,
                                                                             std::uint16_t message,
                                                                             std::uint16_t wParam,
                                                                             std::int32_t lParam);

namespace ham4q {

void ShowAboutBox() {
    HWND owner = OwnerWindow(static_cast<AboutRecord*>(state.params)->ownerInfo);
    FARPROC procedure = MakeProcInstance(reinterpret_cast<NATIVEPROC>(ABOUTDLGPROC), state.instance);
    DialogBox(state.instance, MAKEINTRESOURCE(idAboutDialog), owner, procedure);
    FreeProcInstance(procedure);
}

}  // namespace ham4q

extern "C" std::int16_t ABOUTDLGPROC(std::uint16_t dialog, std::uint16_t message,
                                     std::uint16_t wParam, std::int32_t) {
    switch (message) {
        case WM_INITDIALOG:
            ham4q::CenterWindow(dialog, 0x103);
            return FALSE;
        case WM_COMMAND:
            // Only IDOK, which the hidden default button sends on Enter.
            if (wParam != IDOK) return FALSE;
            EndDialog(dialog, 0);
            return TRUE;
        case WM_LBUTTONDOWN:
            EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
    }
}
