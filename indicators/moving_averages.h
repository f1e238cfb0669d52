// The ways CalcWeightMovAvg can sum its windows, for the tests that hold each one to the plain loop.
#pragma once

#include <cstdint>

enum WeightedKernel {
    WEIGHTED_SCALAR,  // one window at a time
    WEIGHTED_SSE2,    // 2 lanes, on every x86 processor that runs the add-in
    WEIGHTED_AVX,     // 4 lanes, where the processor and the system have them
};

bool WeightedKernelAvailable(WeightedKernel kernel);
// CalcWeightMovAvg with this kernel and no wider one; `kernel` must be available.
void CalcWeightMovAvgWith(WeightedKernel kernel, const double* input, double* output, int32_t rows, int32_t period);
