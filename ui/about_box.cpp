// The About box: dialog 16000 over the host's window, closed by Enter or a
// click, not by Escape.
#include <cstdint>

#include "resources/string_ids.h"
#include "ui/center_window.h"
#include "ui/message_boxes.h"

extern "C" __attribute__((visibility("default"))) std::int16_t ABOUTDLGPROC(std::uint16_t dialog,
                                                                             std::uint16_t message,
                                                                             std::uint16_t wParam,
                                                                             std::int32_t lParam);

namespace ham4q {

void ShowAboutBox(const UiContext& ui) {
    FARPROC procedure = MakeProcInstance(reinterpret_cast<NATIVEPROC>(ABOUTDLGPROC), ui.instance);
    DialogBox(ui.instance, MAKEINTRESOURCE(idAboutDialog), ui.owner, procedure);
    FreeProcInstance(procedure);
}

}  // namespace ham4q

extern "C" std::int16_t ABOUTDLGPROC(std::uint16_t dialog, std::uint16_t message,
                                     std::uint16_t wParam, std::int32_t) {
    switch (message) {
        case WM_INITDIALOG:
            ham4q::CenterWindow(dialog, ham4q::kAboutBoxPlacement);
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
