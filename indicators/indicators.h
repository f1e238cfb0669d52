// The indicator computations: pure routines over series of doubles. Each writes only into its
// output series; the caller has checked the periods. MISSING_VALUE (-999.0) marks rows without a value.
#pragma once

#include <cstdint>

constexpr double MISSING = -999.0;

// Moving averages.
void CalcRegMovAvg(const double* input, double* output, int32_t rows, int32_t period);
void CalcExpMovAvg(const double* input, double* output, int32_t rows, double factor);
void CalcWeightMovAvg(const double* input, double* output, int32_t rows, int32_t period);

// Relative strength index.
void CalcRelStrIndex(const double* input, double* output, int32_t rows, int32_t period);

// Percent range, momentum, oscillator.
void CalcPercRange(const double* input, double* output, int32_t rows, int32_t period);
void CalcMomentum(const double* input, double* output, int32_t rows, int32_t period);
void CalcOscillator(const double* input, double* output, int32_t rows, int32_t period);

// Standard deviation.
void CalcStandardDeviation(const double* input, double* output, int32_t rows, int32_t period);

// Two series.
void CalcCorrelation(const double* x, const double* y, double* output, int32_t length, int32_t window);
void CalcRatio(const double* x, const double* y, double* output, int32_t rows);
void CalcOnBalVolume(const double* prices, const double* volumes, double* output, int32_t rows);

// Lane's stochastics.
void CalcLanesStochs(const double* input, double* percentK, double* percentD, double* smoothedD, double* slowD,
                     int32_t rows, int32_t periodK, int32_t periodD, int32_t periodM, int32_t periodS);
