// Reproducible series for differential tests, fuzzers and benchmarks. The same seed gives the same
// series on every build.
#pragma once

#include <cstdint>
#include <vector>

// `length` values that mix ordinary prices with the ones that trip up fast paths: ties, constant
// runs, 0.0 and -0.0, NaN, infinities, -999.0 (alone, in runs, and as a leading run), 1e50 and its
// neighbours, 2e50, huge and subnormal magnitudes. How dense the odd values are depends on the seed,
// from none at all to most of the series.
std::vector<double> RandomSeries(uint64_t seed, int32_t length);

// The benchmark shapes: a random walk around 100, and a strictly falling series.
std::vector<double> RandomWalk(uint64_t seed, int32_t length);
std::vector<double> Falling(int32_t length);

// A small reproducible generator (splitmix64) for choosing periods and the like.
struct RandomBits {
    uint64_t state;
};
uint64_t NextBits(RandomBits& random);
int32_t NextBelow(RandomBits& random, int32_t bound);  // 0 .. bound - 1
double NextUnit(RandomBits& random);                   // [0, 1)
