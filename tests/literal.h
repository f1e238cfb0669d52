// The twelve computations written as plainly as possible: every window rescanned, every sum formed
// in row order, every missing-value rule checked where it applies. Slow on purpose; the fast
// routines of indicators/ must give exactly their bits (differential tests, benchmarks, fuzzers).
// Same signatures and preconditions as indicators/indicators.h.
#pragma once

#include <cstdint>

// Moving averages.
void LiteralRegMovAvg(const double* input, double* output, int32_t rows, int32_t period);
void LiteralExpMovAvg(const double* input, double* output, int32_t rows, double factor);
void LiteralWeightMovAvg(const double* input, double* output, int32_t rows, int32_t period);

// Relative strength index.
void LiteralRelStrIndex(const double* input, double* output, int32_t rows, int32_t period);

// Percent range, momentum, oscillator.
void LiteralPercRange(const double* input, double* output, int32_t rows, int32_t period);
void LiteralMomentum(const double* input, double* output, int32_t rows, int32_t period);
void LiteralOscillator(const double* input, double* output, int32_t rows, int32_t period);

// Standard deviation.
void LiteralStandardDeviation(const double* input, double* output, int32_t rows, int32_t period);

// Two series.
void LiteralCorrelation(const double* x, const double* y, double* output, int32_t length, int32_t window);
void LiteralRatio(const double* x, const double* y, double* output, int32_t rows);
void LiteralOnBalVolume(const double* prices, const double* volumes, double* output, int32_t rows);

// Lane's stochastics.
void LiteralLanesStochs(const double* input, double* percentK, double* percentD, double* smoothedD, double* slowD,
                        int32_t rows, int32_t periodK, int32_t periodD, int32_t periodM, int32_t periodS);
