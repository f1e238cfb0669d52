// Lane's stochastics: one column of prices and three periods in; per data row the %K, %D,
// smoothed %D and %D-slow values side by side.
#include "excel/arguments.h"
#include "excel/results.h"
#include "indicators/indicators.h"
#include "worksheet/worksheet.h"

namespace {

constexpr int32_t STOCH_COLUMNS = 4;
constexpr int32_t STOCH_PERIODS = 3;  // %K, %D, %D-slow, read in this order

XLOPER* Answer(uint16_t code, double* input, double* const* columns) {
    FreeSeries(input);
    for (int32_t j = 0; j < STOCH_COLUMNS; ++j) FreeSeries(columns[j]);
    return SetErrorResult(&StochResult, code);
}

}  // namespace

extern "C" XLOPER* XLAPI LanesStochs(XLOPER* data, XLOPER* periodK, XLOPER* periodD, XLOPER* periodSlow) {
    double* columns[STOCH_COLUMNS] = {nullptr, nullptr, nullptr, nullptr};  // %K, %D, smoothed %D, %D-slow

    SeriesRead dataRead = ReadSeries(data);
    if (dataRead.outcome == READ_UNCALCULATED) return nullptr;
    if (dataRead.outcome != READ_OK) return SetErrorResult(&StochResult, ErrorForOutcome(dataRead.outcome));
    double* input = dataRead.series;
    const int32_t rows = dataRead.rows;

    // Every period is read before any is judged, so an uncalculated one answers null even when an
    // earlier one is out of bounds.
    XLOPER* const arguments[STOCH_PERIODS] = {periodK, periodD, periodSlow};
    double values[STOCH_PERIODS];
    for (int32_t i = 0; i < STOCH_PERIODS; ++i) {
        ParameterRead read = ReadParameter(arguments[i]);
        if (read.outcome == READ_UNCALCULATED) {
            FreeSeries(input);
            return nullptr;
        }
        if (read.outcome != READ_OK) return Answer(ErrorForOutcome(read.outcome), input, columns);
        values[i] = read.value;
    }

    int32_t periods[STOCH_PERIODS];
    for (int32_t i = 0; i < STOCH_PERIODS; ++i) {
        if (!PeriodWithin(values[i], 1, rows, &periods[i])) return Answer(ERR_BAD_ARGS, input, columns);
    }
    const int32_t k = periods[0], d = periods[1], s = periods[2];
    // No period exceeds 65535 rows here, so the sum cannot overflow. The %D-slow column's first
    // value, at row 2K + D + S - 4, must lie within the data.
    if (2 * k + d + s - 3 > rows) return Answer(ERR_BAD_ARGS, input, columns);

    for (int32_t j = 0; j < STOCH_COLUMNS; ++j) {
        columns[j] = NewSeries(rows);
        if (!columns[j]) return Answer(ERR_NO_MEMORY, input, columns);
    }

    // The %K period is also the smoothing period of the smoothed %D.
    CalcLanesStochs(input, columns[0], columns[1], columns[2], columns[3], rows, k, d, k, s);

    XLOPER* elements = NewResultBlock(&StochResult, rows, STOCH_COLUMNS);
    if (elements) {
        for (int32_t r = 0; r < rows; ++r) {
            XLOPER* row = &elements[r * STOCH_COLUMNS];
            for (int32_t j = 0; j < STOCH_COLUMNS; ++j) SetResultElement(&row[j], columns[j][r]);
        }
    }
    FreeSeries(input);
    for (int32_t j = 0; j < STOCH_COLUMNS; ++j) FreeSeries(columns[j]);
    return elements ? &StochResult : SetErrorResult(&StochResult, ERR_NO_MEMORY);
}
