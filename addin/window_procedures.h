// Window procedures the add-in exports for a dialog or a subclassed window of Excel's.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int DIALOG_TEXT_CONTROL = 104;

// Where a window subclassed with ExcelCursorProc keeps its former procedure; nothing in the add-in
// subclasses a window, so it stays empty unless one does.
extern WindowProcedure PreviousWindowProcedure;

extern "C" {
int32_t XLAPI DIALOGMsgProc(WindowHandle window, uint32_t message, WordParam word, LongParam value);
WindowResult XLAPI ExcelCursorProc(WindowHandle window, uint32_t message, WordParam word, LongParam value);
}
