/*
 * Carries calls to Excel. The Scratch functions build argument records one after another in a
 * fixed arena, and ExcelCall gathers their pointers, makes the call and empties the arena. Records
 * must therefore be built afresh for each call and not be read after it.
 */
#include "excel/gateway.h"

#include <cstdarg>

#include "excel/values.h"

namespace {

alignas(8) unsigned char scratchArena[SCRATCH_BYTES];
int32_t scratchFill = 0;

}  // namespace

int ExcelCall(int function, XLOPER* result, int count, ...) {
    XLOPER* arguments[EXCEL_CALL_MAX_ARGUMENTS] = {};
    if (count < 0) count = 0;
    if (count > EXCEL_CALL_MAX_ARGUMENTS) count = EXCEL_CALL_MAX_ARGUMENTS;
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) arguments[i] = va_arg(list, XLOPER*);
    va_end(list);
    int code = Excel4v(function, result, count, arguments);
    ScratchReset();
    return code;
}

void* ScratchAlloc(int32_t bytes) {
    // Comparing with the space left, not with a sum, keeps a huge request from overflowing.
    if (bytes < 0 || bytes > SCRATCH_BYTES - scratchFill) return nullptr;
    unsigned char* start = scratchArena + scratchFill;
    scratchFill += bytes;
    // A 5-byte request moves the fill to 6.
    scratchFill += scratchFill & 1;  // every value starts at an even offset
    return start;
}

void ScratchReset() {
    scratchFill = 0;
}

XLOPER* ScratchNum(double value) {
    auto* record = static_cast<XLOPER*>(ScratchAlloc(static_cast<int32_t>(sizeof(XLOPER))));
    if (!record) return nullptr;
    record->val.num = value;
    record->xltype = xltypeNum;
    return record;
}

XLOPER* ScratchInt(int16_t value) {
    auto* record = static_cast<XLOPER*>(ScratchAlloc(static_cast<int32_t>(sizeof(XLOPER))));
    if (!record) return nullptr;
    record->val.w = value;
    record->xltype = xltypeInt;
    return record;
}

// The text is not copied: its first byte is overwritten with the count, and it must outlive the
// call.
XLOPER* ScratchStr(unsigned char* text) {
    auto* record = static_cast<XLOPER*>(ScratchAlloc(static_cast<int32_t>(sizeof(XLOPER))));
    if (!record) return nullptr;
    SetCountByte(text);
    record->val.str = text;
    record->xltype = xltypeStr;
    return record;
}

int32_t ScratchFillLevel() {
    return scratchFill;
}

const unsigned char* ScratchArenaStart() {
    return scratchArena;
}
