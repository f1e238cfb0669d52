// Reading worksheet arguments: a one-column range into a series, a scalar into a double.
#pragma once

#include <cstdint>

#include "excel/xloper.h"

enum ReadOutcome {
    READ_OK,
    READ_UNCALCULATED,  // Excel has not yet calculated a referenced cell
    READ_BAD_ARGS,
    READ_NO_MEMORY,
};

struct SeriesRead {
    ReadOutcome outcome;
    double* series;  // owned by the caller when outcome is READ_OK
    int32_t rows;
};

struct ParameterRead {
    ReadOutcome outcome;
    double value;
};

constexpr int32_t ANY_ROW_COUNT = -1;

// A zero-filled series of `count` doubles (at least one), or null when memory is short.
double* NewSeries(int32_t count);
void FreeSeries(double* series);

SeriesRead ReadSeries(XLOPER* argument, int32_t requiredRows = ANY_ROW_COUNT);
ParameterRead ReadParameter(XLOPER* argument);

// The error value a worksheet function answers for an outcome other than READ_OK and uncalculated.
uint16_t ErrorForOutcome(ReadOutcome outcome);

// The whole period a parameter truncates to, when it lies within [lowest, highest]. Judged as
// doubles, so a parameter of any size, an infinity or a NaN is refused without overflowing an integer.
bool PeriodWithin(double parameter, int32_t lowest, int32_t highest, int32_t* period);
