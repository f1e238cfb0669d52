#include "addin/manager.h"

#include "addin/tables.h"
#include "excel/gateway.h"
#include "excel/results.h"
#include "excel/values.h"

namespace {

XLOPER managerAction;
XLOPER managerResult;

constexpr int16_t ACTION_NAME = 1;

void Alert(unsigned char* text) {
    ExcelCall(xlcAlert, nullptr, 2, ScratchStr(text), ScratchInt(ALERT_INFORMATION));
}

// The stored text holds no conversion, so the copy is verbatim, placeholder byte included.
void AlertCopyOf(const unsigned char* text) {
    unsigned char buffer[ALERT_BUFFER_BYTES];
    PlatformFormat(reinterpret_cast<char*>(buffer), reinterpret_cast<const char*>(text));
    Alert(buffer);
}

}  // namespace

extern "C" int XLAPI KelvaroAbout() {
    AlertCopyOf(AboutAlertText);
    return 1;
}

extern "C" int XLAPI xlAutoAdd() {
    AlertCopyOf(AddedAlertText);
    return 1;
}

extern "C" int XLAPI xlAutoRemove() {
    Alert(RemovedAlertText);
    return 1;
}

extern "C" XLOPER* XLAPI xlAddInManagerInfo(XLOPER* action) {
    // A coercion Excel refuses fills nothing: the record must not answer from an earlier call.
    SetNilValue(&managerAction);
    int code = ExcelCall(xlCoerce, &managerAction, 2, action, ScratchInt(xltypeInt));
    if (code == xlretSuccess && IsIntegerValue(&managerAction, ACTION_NAME)) {
        return SetStringValue(&managerResult, AddInManagerName);
    }
    return SetErrorResult(&managerResult, xlerrValue);
}
