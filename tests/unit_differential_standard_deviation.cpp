// The standard deviation against its literal loop, bit for bit, over random series full of odd
// values and -999 gaps: the routine itself and each of its kernels that the processor has.
#include "indicators/indicators.h"
#include "indicators/standard_deviation.h"
#include "tests/differential.h"
#include "tests/literal.h"

namespace {

using namespace differential;

template <DeviationKernel kernel>
void StandardDeviationWith(const double* input, double* output, int32_t rows, int32_t period) {
    CalcStandardDeviationWith(kernel, input, output, rows, period);
}

// Clean stretches long enough for the carried mean and the vector blocks to run, between sparse gaps.
std::vector<double> WalkWithGaps(uint64_t seed, int32_t rows) {
    RandomBits random{seed};
    std::vector<double> input = RandomWalk(seed, rows);
    const int32_t gaps = NextBelow(random, 6);
    for (int32_t g = 0; g < gaps; ++g) input[NextBelow(random, rows)] = -999.0;
    return input;
}

TEST(DifferentialStandardDeviation, EachKernelOverRandomSeries) {
    struct Variant {
        const char* name;
        PeriodCalc fast;
    };
    std::vector<Variant> variants = {
        {"StandardDeviation", CalcStandardDeviation},
        {"StandardDeviation, one row at a time", StandardDeviationWith<DEVIATION_SCALAR>},
        {"StandardDeviation, 2 lanes", StandardDeviationWith<DEVIATION_SSE2>},
    };
    if (DeviationKernelAvailable(DEVIATION_AVX)) {
        variants.push_back({"StandardDeviation, 4 lanes", StandardDeviationWith<DEVIATION_AVX>});
    }
    for (const Variant& v : variants) {
        ExpectSameOverSeries(v.name, v.fast, LiteralStandardDeviation, 2, RandomSeries, 0x6000);
        ExpectSameOverSeries(v.name, v.fast, LiteralStandardDeviation, 2, WalkWithGaps, 0x6100);
    }
}

}  // namespace
