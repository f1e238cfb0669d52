// Placeholder until the two-series functions are built: every call is an unusable argument.
#include "excel/results.h"
#include "worksheet/worksheet.h"

XLOPER* PairSeriesFunction(int32_t, XLOPER*, XLOPER*) { return SetErrorResult(&PairResult, ERR_BAD_ARGS); }

extern "C" {
XLOPER* XLAPI Correlation(XLOPER* first, XLOPER* second) { return PairSeriesFunction(9, first, second); }
XLOPER* XLAPI Ratio(XLOPER* first, XLOPER* second) { return PairSeriesFunction(10, first, second); }
XLOPER* XLAPI OnBalVolume(XLOPER* prices, XLOPER* volumes) { return PairSeriesFunction(11, prices, volumes); }
}
