// The three two-series worksheet functions: two columns of the same length in; the regression's
// three values, or one value per row, out.
#include "excel/arguments.h"
#include "excel/results.h"
#include "indicators/indicators.h"
#include "worksheet/worksheet.h"

namespace {

using PairComputation = void (*)(const double*, const double*, double*, int32_t);

enum PairShape {
    REGRESSION_COLUMN,  // r squared, intercept, slope, each returned as a number
    ONE_PER_ROW,        // one element per row, MISSING_VALUE and NaN as #N/A
};

struct PairSeriesRow {
    PairComputation compute;
    PairShape shape;
};

// The regression uses every row as a point.
void CorrelationOverAllRows(const double* x, const double* y, double* output, int32_t rows) {
    CalcCorrelation(x, y, output, rows, rows);
}

constexpr int32_t FIRST_PAIR_CODE = 9;
const PairSeriesRow PairSeriesTable[] = {
    /* 9  Correlation */ {CorrelationOverAllRows, REGRESSION_COLUMN},
    /* 10 Ratio       */ {CalcRatio, ONE_PER_ROW},
    /* 11 OnBalVolume */ {CalcOnBalVolume, ONE_PER_ROW},
};
constexpr int32_t PAIR_SERIES_CODES = sizeof(PairSeriesTable) / sizeof(PairSeriesTable[0]);

// The regression writes positions 0, 2 and 3 whatever the row count; they are returned in this order.
constexpr int32_t REGRESSION_POSITIONS = 4;
constexpr int32_t REGRESSION_ORDER[] = {0, 3, 2};
constexpr int32_t REGRESSION_ROWS = sizeof(REGRESSION_ORDER) / sizeof(REGRESSION_ORDER[0]);

bool MakeRegressionColumn(const double* output) {
    XLOPER* elements = NewResultBlock(&PairResult, REGRESSION_ROWS, 1);
    if (!elements) return false;
    for (int32_t j = 0; j < REGRESSION_ROWS; ++j) SetNumberElement(&elements[j], output[REGRESSION_ORDER[j]]);
    return true;
}

XLOPER* Answer(uint16_t code, double* first, double* second, double* output) {
    FreeSeries(first);
    FreeSeries(second);
    FreeSeries(output);
    return SetErrorResult(&PairResult, code);
}

}  // namespace

XLOPER* PairSeriesFunction(int32_t code, XLOPER* first, XLOPER* second) {
    SeriesRead firstRead = ReadSeries(first);
    if (firstRead.outcome == READ_UNCALCULATED) return nullptr;
    if (firstRead.outcome != READ_OK) return SetErrorResult(&PairResult, ErrorForOutcome(firstRead.outcome));
    const int32_t rows = firstRead.rows;

    // Only now, with the first range held whole, is the second argument looked at.
    SeriesRead secondRead = ReadSeries(second, rows);
    if (secondRead.outcome == READ_UNCALCULATED) {
        FreeSeries(firstRead.series);
        return nullptr;
    }
    if (secondRead.outcome != READ_OK) return Answer(ErrorForOutcome(secondRead.outcome), firstRead.series, nullptr, nullptr);

    double* output = NewSeries(rows < REGRESSION_POSITIONS ? REGRESSION_POSITIONS : rows);
    if (!output) return Answer(ERR_NO_MEMORY, firstRead.series, secondRead.series, nullptr);

    if (code < FIRST_PAIR_CODE || code - FIRST_PAIR_CODE >= PAIR_SERIES_CODES) {
        return Answer(ERR_BAD_ARGS, firstRead.series, secondRead.series, output);
    }
    const PairSeriesRow& row = PairSeriesTable[code - FIRST_PAIR_CODE];
    row.compute(firstRead.series, secondRead.series, output, rows);

    bool made = row.shape == REGRESSION_COLUMN ? MakeRegressionColumn(output)
                                               : MakeResultArray(output, rows, &PairResult);
    FreeSeries(firstRead.series);
    FreeSeries(secondRead.series);
    FreeSeries(output);
    return made ? &PairResult : SetErrorResult(&PairResult, ERR_NO_MEMORY);
}

extern "C" {
XLOPER* XLAPI Correlation(XLOPER* first, XLOPER* second) { return PairSeriesFunction(9, first, second); }
XLOPER* XLAPI Ratio(XLOPER* first, XLOPER* second) { return PairSeriesFunction(10, first, second); }
XLOPER* XLAPI OnBalVolume(XLOPER* prices, XLOPER* volumes) { return PairSeriesFunction(11, prices, volumes); }
}
