// Placeholders for the add-in's lifecycle entry points until they are built.
#include "excel/xloper.h"
#include "platform/platform.h"

namespace {
// Shared by both functions that return a record: being static, it is still there after they
// return. Each call writes type and value afresh.
XLOPER pendingResult;
}

extern "C" {
int XLAPI xlAutoOpen() { return 1; }
int XLAPI xlAutoClose() { return 1; }
int XLAPI xlAutoAdd() { return 1; }
int XLAPI xlAutoRemove() { return 1; }
int XLAPI KelvaroAbout() { return 1; }
XLOPER* XLAPI xlAutoRegister(XLOPER*) {
    pendingResult.xltype = xltypeErr;
    pendingResult.val.err = xlerrValue;
    return &pendingResult;
}
XLOPER* XLAPI xlAddInManagerInfo(XLOPER*) {
    pendingResult.xltype = xltypeErr;
    pendingResult.val.err = xlerrValue;
    return &pendingResult;
}
// From a dialog procedure, 0 says the message was not handled and leaves it to the default
// handling.
int32_t XLAPI DIALOGMsgProc(WindowHandle, uint32_t, WordParam, LongParam) { return 0; }
WindowResult XLAPI ExcelCursorProc(WindowHandle, uint32_t, WordParam, LongParam) { return 0; }
}
