/*
 * Builds the records that worksheet functions return. An array result lives in one global block
 * whose handle is kept here from NewResultBlock until Excel calls xlAutoFree.
 */
#include "excel/results.h"

XLOPER SingleResult;
XLOPER PairResult;
XLOPER StochResult;

namespace {

GlobalHandle resultBlock = nullptr;

}  // namespace

GlobalHandle ResultBlockHandle() {
    return resultBlock;
}

XLOPER* SetErrorResult(XLOPER* record, uint16_t code) {
    record->xltype = xltypeErr;
    record->val.err = code;
    return record;
}

XLOPER* NewResultBlock(XLOPER* record, int32_t rows, int32_t columns) {
    // Widened before multiplying, so the product is not formed in 32-bit int.
    size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(columns) * sizeof(XLOPER);
    GlobalHandle handle = PlatformGlobalAlloc(GMEM_FIXED_ZEROED, bytes);
    if (!handle) return nullptr;
    auto* elements = static_cast<XLOPER*>(PlatformGlobalLock(handle));
    if (!elements) {
        PlatformGlobalFree(handle);
        return nullptr;
    }
    resultBlock = handle;
    // The flag asks Excel to call xlAutoFree once it is done with the array.
    record->xltype = xltypeMulti | xlbitDLLFree;
    record->val.array.lparray = elements;
    record->val.array.rows = static_cast<uint16_t>(rows);
    record->val.array.columns = static_cast<uint16_t>(columns);
    return elements;
}

bool MakeResultArray(const double* series, int32_t rows, XLOPER* record) {
    XLOPER* elements = NewResultBlock(record, rows, 1);
    if (!elements) return false;
    for (int32_t j = 0; j < rows; ++j) SetResultElement(&elements[j], series[j]);
    return true;
}

extern "C" void XLAPI xlAutoFree(XLOPER*) {
    // The argument is not looked at: the one outstanding block is the one to free.
    if (!resultBlock) return;
    PlatformGlobalUnlock(resultBlock);
    PlatformGlobalFree(resultBlock);
    // Cleared so that a second call finds nothing and returns.
    resultBlock = nullptr;
}
