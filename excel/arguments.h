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
