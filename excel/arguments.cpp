/*
 * Turns worksheet arguments into plain doubles. ReadSeries and ReadParameter have Excel coerce a
 * reference or array to an array record, check its shape and element tags, and copy the numbers
 * out. The array is Excel's memory, so each path after a successful coercion ends in GiveBack,
 * while the series is the caller's to release with FreeSeries.
 */
#include "excel/arguments.h"

#include <cmath>

#include "excel/gateway.h"
#include "excel/results.h"
#include "platform/platform.h"

namespace {

// Compares the whole tag, so a record that carries an ownership flag is refused.
bool IsRangeOrArray(const XLOPER* argument) {
    return argument->xltype == xltypeRef || argument->xltype == xltypeMulti || argument->xltype == xltypeSRef;
}

// Asks Excel for the argument's values as an array. Any answer but success leaves the record unset.
int CoerceToArray(XLOPER* argument, XLOPER* array) {
    return ExcelCall(xlCoerce, array, 2, argument, ScratchInt(static_cast<int16_t>(xltypeMulti)));
}

// Excel may set ownership bits beside the type, so they are masked off before the comparison.
bool IsArray(const XLOPER& record) {
    return (record.xltype & ~(xlbitXLFree | xlbitDLLFree)) == xltypeMulti;
}

void GiveBack(XLOPER* array) {
    ExcelCall(xlFree, nullptr, 1, array);
}

}  // namespace

double* NewSeries(int32_t count) {
    // An empty request still gets one element, so a null answer means shortage of memory and
    // nothing else.
    if (count < 1) count = 1;
    return static_cast<double*>(PlatformZeroAlloc(static_cast<size_t>(count), sizeof(double)));
}

void FreeSeries(double* series) {
    PlatformRelease(series);
}

SeriesRead ReadSeries(XLOPER* argument, int32_t requiredRows) {
    if (!argument || !IsRangeOrArray(argument)) return {READ_BAD_ARGS, nullptr, 0};

    XLOPER array{};
    int code = CoerceToArray(argument, &array);
    if (code == xlretUncalced) return {READ_UNCALCULATED, nullptr, 0};
    if (code != xlretSuccess) return {READ_BAD_ARGS, nullptr, 0};

    int32_t rows = array.val.array.rows;
    bool shapeOk = IsArray(array) && array.val.array.columns == 1 && rows > 0 &&
                   (requiredRows == ANY_ROW_COUNT || rows == requiredRows);
    // Excel has already lent the array here, so a refused shape must still be given back.
    if (!shapeOk) {
        GiveBack(&array);
        return {READ_BAD_ARGS, nullptr, 0};
    }

    double* series = NewSeries(rows);
    if (!series) {
        GiveBack(&array);
        return {READ_NO_MEMORY, nullptr, 0};
    }
    const XLOPER* elements = array.val.array.lparray;
    for (int32_t i = 0; i < rows; ++i) {
        // One blank, text or error cell refuses the whole series, and both buffers are released
        // first.
        if (elements[i].xltype != xltypeNum) {
            FreeSeries(series);
            GiveBack(&array);
            return {READ_BAD_ARGS, nullptr, 0};
        }
        series[i] = elements[i].val.num;
    }
    GiveBack(&array);
    return {READ_OK, series, rows};
}

ParameterRead ReadParameter(XLOPER* argument) {
    if (!argument) return {READ_BAD_ARGS, 0.0};
    // A plain number needs no call to Excel.
    if (argument->xltype == xltypeNum) return {READ_OK, argument->val.num};
    if (!IsRangeOrArray(argument)) return {READ_BAD_ARGS, 0.0};

    XLOPER array{};
    int code = CoerceToArray(argument, &array);
    if (code == xlretUncalced) return {READ_UNCALCULATED, 0.0};
    if (code != xlretSuccess) return {READ_BAD_ARGS, 0.0};

    ParameterRead read{READ_BAD_ARGS, 0.0};
    if (IsArray(array) && array.val.array.rows == 1 && array.val.array.columns == 1 &&
        array.val.array.lparray[0].xltype == xltypeNum) {
        read = {READ_OK, array.val.array.lparray[0].val.num};
    }
    GiveBack(&array);
    return read;
}

uint16_t ErrorForOutcome(ReadOutcome outcome) {
    return outcome == READ_NO_MEMORY ? ERR_NO_MEMORY : ERR_BAD_ARGS;
}

bool PeriodWithin(double parameter, int32_t lowest, int32_t highest, int32_t* period) {
    double whole = std::trunc(parameter);
    // The test is negated so that NaN, which fails both comparisons, is refused. 5.9 has become 5
    // by now, and a refusal leaves *period unwritten.
    if (!(whole >= static_cast<double>(lowest) && whole <= static_cast<double>(highest))) return false;
    *period = static_cast<int32_t>(whole);
    return true;
}
