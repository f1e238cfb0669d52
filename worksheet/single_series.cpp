// The eight single-series worksheet functions: one column of data and one parameter in, one value
// per data row out.
#include "excel/arguments.h"
#include "excel/results.h"
#include "indicators/indicators.h"
#include "worksheet/worksheet.h"

namespace {

using PeriodComputation = void (*)(const double*, double*, int32_t, int32_t);
using FactorComputation = void (*)(const double*, double*, int32_t, double);

// Each exported function passes its row number to SingleSeriesFunction, which reads the data, then
// the parameter, and only then checks the code and the parameter's range. The chosen computation
// fills a temporary output series, which is turned into the result held in SingleResult. That one
// record serves all eight functions, so a later answer replaces an earlier one. A null return
// means that an argument is not calculated yet.
struct SingleSeriesRow {
    int32_t lowestPeriod;          // periods: lowestPeriod <= period <= rows; unused for a factor
    PeriodComputation byPeriod;    // exactly one of the two is set once the row is built
    FactorComputation byFactor;    // factor: 0 <= factor <= 1, passed untruncated
};

// The position in the table is the code the exported functions pass, so moving or inserting a row
// means renumbering those calls.
const SingleSeriesRow SingleSeriesTable[] = {
    /* 0 RegMovAvg         */ {1, CalcRegMovAvg, nullptr},
    /* 1 ExpMovAvg         */ {0, nullptr, CalcExpMovAvg},
    /* 2 WeightMovAvg      */ {1, CalcWeightMovAvg, nullptr},
    /* 3 RelStrIndex       */ {2, CalcRelStrIndex, nullptr},
    /* 4 PercRange         */ {2, CalcPercRange, nullptr},
    /* 5 StandardDeviation */ {2, CalcStandardDeviation, nullptr},
    /* 6 Momentum          */ {2, CalcMomentum, nullptr},
    /* 7 Oscillator        */ {2, CalcOscillator, nullptr},
};
constexpr uint32_t SINGLE_SERIES_CODES = sizeof(SingleSeriesTable) / sizeof(SingleSeriesTable[0]);

// Ends a call that already holds its input; output is null when it has not been allocated yet.
XLOPER* Answer(XLOPER* record, uint16_t code, double* input, double* output) {
    FreeSeries(input);
    FreeSeries(output);
    return SetErrorResult(record, code);
}

}  // namespace

XLOPER* SingleSeriesFunction(uint32_t code, XLOPER* data, XLOPER* parameter) {
    SeriesRead dataRead = ReadSeries(data);
    // Nothing is held yet, so both early returns here have nothing to free. From here on, every
    // exit must free input.
    if (dataRead.outcome == READ_UNCALCULATED) return nullptr;
    if (dataRead.outcome != READ_OK) return SetErrorResult(&SingleResult, ErrorForOutcome(dataRead.outcome));
    double* input = dataRead.series;
    const int32_t rows = dataRead.rows;

    ParameterRead parameterRead = ReadParameter(parameter);
    if (parameterRead.outcome == READ_UNCALCULATED) {
        FreeSeries(input);
        return nullptr;
    }
    if (parameterRead.outcome != READ_OK) return Answer(&SingleResult, ErrorForOutcome(parameterRead.outcome), input, nullptr);

    double* output = NewSeries(rows);
    if (!output) return Answer(&SingleResult, ERR_NO_MEMORY, input, nullptr);

    // The code is unsigned, so this one comparison covers both ends; a negative number converted
    // to it becomes huge and is refused.
    if (code >= SINGLE_SERIES_CODES) return Answer(&SingleResult, ERR_BAD_ARGS, input, output);
    const SingleSeriesRow& row = SingleSeriesTable[code];

    if (row.byFactor) {
        double factor = parameterRead.value;
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. Exactly 0 and exactly 1 pass.
        if (!(factor >= 0.0 && factor <= 1.0)) return Answer(&SingleResult, ERR_BAD_ARGS, input, output);
        row.byFactor(input, output, rows, factor);
    } else {
        int32_t period = 0;
        // With 10 rows, RelStrIndex takes periods 2 to 10; with a single row no period fits and
        // the answer is ERR_BAD_ARGS.
        if (!row.byPeriod || !PeriodWithin(parameterRead.value, row.lowestPeriod, rows, &period)) {
            return Answer(&SingleResult, ERR_BAD_ARGS, input, output);
        }
        row.byPeriod(input, output, rows, period);
    }

    // The result is built from output, so the series can be freed only afterwards.
    bool made = MakeResultArray(output, rows, &SingleResult);
    FreeSeries(input);
    FreeSeries(output);
    return made ? &SingleResult : SetErrorResult(&SingleResult, ERR_NO_MEMORY);
}

extern "C" {
XLOPER* XLAPI RegMovAvg(XLOPER* data, XLOPER* period) { return SingleSeriesFunction(0, data, period); }
XLOPER* XLAPI ExpMovAvg(XLOPER* data, XLOPER* factor) { return SingleSeriesFunction(1, data, factor); }
XLOPER* XLAPI WeightMovAvg(XLOPER* data, XLOPER* period) { return SingleSeriesFunction(2, data, period); }
XLOPER* XLAPI RelStrIndex(XLOPER* data, XLOPER* period) { return SingleSeriesFunction(3, data, period); }
XLOPER* XLAPI PercRange(XLOPER* data, XLOPER* period) { return SingleSeriesFunction(4, data, period); }
XLOPER* XLAPI StandardDeviation(XLOPER* data, XLOPER* period) { return SingleSeriesFunction(5, data, period); }
XLOPER* XLAPI Momentum(XLOPER* data, XLOPER* period) { return SingleSeriesFunction(6, data, period); }
XLOPER* XLAPI Oscillator(XLOPER* data, XLOPER* period) { return SingleSeriesFunction(7, data, period); }
}
