// The worksheet functions Excel calls from cells, and their drivers.
#pragma once

#include <cstdint>

#include "excel/xloper.h"
#include "platform/platform.h"

// Two drivers choose a computation by code and serve all the exported functions but LanesStochs,
// which does its own reading and checking; the exports have C linkage, which keeps their names
// free of C++ mangling.
XLOPER* SingleSeriesFunction(uint32_t code, XLOPER* data, XLOPER* parameter);
// Codes 9 to 11 are valid here, and 0 to 7 in the single-series driver.
XLOPER* PairSeriesFunction(int32_t code, XLOPER* first, XLOPER* second);

extern "C" {
XLOPER* XLAPI RegMovAvg(XLOPER* data, XLOPER* period);
XLOPER* XLAPI ExpMovAvg(XLOPER* data, XLOPER* factor);
XLOPER* XLAPI WeightMovAvg(XLOPER* data, XLOPER* period);
XLOPER* XLAPI RelStrIndex(XLOPER* data, XLOPER* period);
XLOPER* XLAPI PercRange(XLOPER* data, XLOPER* period);
XLOPER* XLAPI StandardDeviation(XLOPER* data, XLOPER* period);
XLOPER* XLAPI Momentum(XLOPER* data, XLOPER* period);
XLOPER* XLAPI Oscillator(XLOPER* data, XLOPER* period);
XLOPER* XLAPI Correlation(XLOPER* first, XLOPER* second);
XLOPER* XLAPI Ratio(XLOPER* first, XLOPER* second);
XLOPER* XLAPI OnBalVolume(XLOPER* prices, XLOPER* volumes);
XLOPER* XLAPI LanesStochs(XLOPER* data, XLOPER* periodK, XLOPER* periodD, XLOPER* periodSlow);
}
