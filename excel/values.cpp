/*
 * Small helpers that fill and test single XLOPER records; texts are pointed at, not copied.
 */
#include "excel/values.h"

#include "platform/platform.h"

void SetCountByte(unsigned char* text) {
    // A text of 300 bytes stores 44, the low 8 bits of 300.
    text[0] = static_cast<unsigned char>(PlatformStrLen(reinterpret_cast<const char*>(text + 1)) & 0xFF);
}

void SetNilValue(XLOPER* record) {
    record->xltype = xltypeNil;
}

bool IsErrorValue(const XLOPER* record) {
    return record->xltype == xltypeErr;
}

// The tag is tested first because w shares its storage with the other members.
bool IsIntegerValue(const XLOPER* record, int16_t value) {
    return record->xltype == xltypeInt && record->val.w == value;
}

const unsigned char* StringValue(const XLOPER* record) {
    // Ownership bits are masked, so a string lent by Excel is recognised too.
    if (!record || (record->xltype & static_cast<uint16_t>(~(xlbitXLFree | xlbitDLLFree))) != xltypeStr) {
        return nullptr;
    }
    return record->val.str;
}

XLOPER* SetStringValue(XLOPER* record, unsigned char* text) {
    record->val.str = text;
    record->xltype = xltypeStr;
    return record;
}

void SetTextArray(XLOPER* record, XLOPER* elements, unsigned char* const* texts, uint16_t rows, uint16_t columns) {
    const int count = rows * columns;
    for (int k = 0; k < count; ++k) {
        SetCountByte(texts[k]);
        SetStringValue(&elements[k], texts[k]);
    }
    record->val.array.lparray = elements;
    record->val.array.rows = rows;
    record->val.array.columns = columns;
    record->xltype = xltypeMulti;
}
