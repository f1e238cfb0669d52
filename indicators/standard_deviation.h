// The ways CalcStandardDeviation can sum its squared deviations, for the tests that hold each one to
// the plain loop.
#pragma once

#include <cstdint>

enum DeviationKernel {
    DEVIATION_SCALAR,  // one row at a time
    DEVIATION_SSE2,    // 2 lanes, on every x86 processor that runs the add-in
    DEVIATION_AVX,     // 4 lanes, where the processor and the system have them
};

bool DeviationKernelAvailable(DeviationKernel kernel);
// CalcStandardDeviation with this kernel and no wider one; `kernel` must be available.
void CalcStandardDeviationWith(DeviationKernel kernel, const double* input, double* output, int32_t rows,
                               int32_t period);
