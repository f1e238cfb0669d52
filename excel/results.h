// What a worksheet function hands back: an array in the one ResultBlock, or an error value.
#pragma once

#include <cmath>
#include <cstdint>

#include "excel/xloper.h"
#include "platform/platform.h"

constexpr double MISSING_VALUE = -999.0;
constexpr uint16_t ERR_BAD_ARGS = 0xFFFF;  // not one of Excel's codes; returned unchanged
constexpr uint16_t ERR_NO_MEMORY = xlerrNum;  // a series or the result block could not be had

extern XLOPER SingleResult;
extern XLOPER PairResult;
extern XLOPER StochResult;

// The handle of the block that holds the array last returned, or null once xlAutoFree has run.
GlobalHandle ResultBlockHandle();

XLOPER* SetErrorResult(XLOPER* record, uint16_t code);

// Allocates and locks a fresh zeroed block of rows x columns elements, stores its handle and makes
// `record` an array result over it. Null (and `record` untouched) when the block cannot be had.
XLOPER* NewResultBlock(XLOPER* record, int32_t rows, int32_t columns);

inline void SetNumberElement(XLOPER* element, double value) {
    element->val.num = value;
    element->xltype = xltypeNum;
}

// Element rule of array results: MISSING_VALUE and NaN become #N/A, everything else the number.
// Inline: it runs once per returned cell. The block is zero-filled, so only the value and the tag
// are written.
inline void SetResultElement(XLOPER* element, double value) {
    if (value == MISSING_VALUE || std::isnan(value)) {
        element->val.err = xlerrNA;
        element->xltype = xltypeErr;
    } else {
        SetNumberElement(element, value);
    }
}

// A rows x 1 array of `series` in `record`; false (record untouched) when the block cannot be had.
bool MakeResultArray(const double* series, int32_t rows, XLOPER* record);

extern "C" void XLAPI xlAutoFree(XLOPER* returned);
