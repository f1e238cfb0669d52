/*
 * Answers window messages for a dialog and for a subclassed window. The dialog procedure fills one
 * control when the dialog starts and ends it on OK; the other sets the arrow cursor itself and
 * passes the rest on to PreviousWindowProcedure.
 */
#include "addin/window_procedures.h"

WindowProcedure PreviousWindowProcedure = nullptr;

namespace {

char dialogText[256];  // never written: the control receives the empty text

// WM_COMMAND carries the control's id in the low 16 bits and a notification code above them:
// 0x00010001 gives 1, IDOK.
uint32_t LowWord(uintptr_t value) {
    return static_cast<uint32_t>(value & 0xFFFF);
}

}  // namespace

extern "C" int32_t XLAPI DIALOGMsgProc(WindowHandle window, uint32_t message, WordParam word, LongParam) {
    switch (LowWord(message)) {
        case WM_CLOSE:
            PlatformPostMessage(window, WM_COMMAND, IDCANCEL, 0);
            return 1;
        case WM_INITDIALOG:
            PlatformSetDlgItemText(window, DIALOG_TEXT_CONTROL, dialogText);
            return 1;
        case WM_COMMAND:
            if (LowWord(word) == IDOK) PlatformEndDialog(window, 0);
            return 1;
        default:
            return 0;
    }
}

extern "C" WindowResult XLAPI ExcelCursorProc(WindowHandle window, uint32_t message, WordParam word, LongParam value) {
    if (LowWord(message) == WM_SETCURSOR) {
        PlatformSetCursor(PlatformLoadCursor(nullptr, IDC_ARROW));
        return 0;
    }
    return PlatformCallWindowProc(PreviousWindowProcedure, window, message, word, value);
}
