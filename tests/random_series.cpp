#include "tests/random_series.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

double FromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values that single out a rule: the -999 mark, the starting high and low of the range scans,
// both zeros, NaN, infinities, overflow in a product or a square, and subnormals. The NaN is the one
// that x86 arithmetic makes (inf - inf, 0 * inf), the only one a sheet's numbers can lead to: where
// two NaNs of different bits meet in a sum, which one comes out is the compiler's choice of operand
// order, so other payloads would test the compiler rather than the computation.
const double ODD_VALUES[] = {
    -999.0,
    0.0,
    -0.0,
    FromBits(0xfff8000000000000ULL),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e50,
    std::nextafter(1e50, 0.0),
    std::nextafter(1e50, 1e300),
    2e50,
    -1e50,
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    4.9406564584124654e-324,
    -2.2250738585072009e-308,
    1.0,
    -1.0,
};
constexpr int32_t ODD_COUNT = sizeof(ODD_VALUES) / sizeof(ODD_VALUES[0]);

// Parts per 1000 of the series given to odd values, runs and ties; chosen per series.
const int32_t DENSITIES[] = {0, 0, 5, 30, 150, 500, 900};
constexpr int32_t DENSITY_COUNT = sizeof(DENSITIES) / sizeof(DENSITIES[0]);

}  // namespace

uint64_t NextBits(RandomBits& random) {
    uint64_t z = (random.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int32_t NextBelow(RandomBits& random, int32_t bound) {
    return bound <= 1 ? 0 : static_cast<int32_t>(NextBits(random) % static_cast<uint64_t>(bound));
}

double NextUnit(RandomBits& random) {
    return static_cast<double>(NextBits(random) >> 11) * 0x1.0p-53;
}

std::vector<double> RandomSeries(uint64_t seed, int32_t length) {
    RandomBits random{seed};
    std::vector<double> series;
    series.reserve(static_cast<size_t>(length));
    const int32_t density = DENSITIES[NextBelow(random, DENSITY_COUNT)];
    // Most series move around a level; some sit below zero, some above 1e50, some are tiny.
    const double scales[] = {100.0, -100.0, 1.0, 1e50, 1e-300, 1e6};
    const double level = scales[NextBelow(random, 6)];
    double price = level;

    if (NextBelow(random, 5) == 0) {
        int32_t lead = 1 + NextBelow(random, 4);
        for (int32_t i = 0; i < lead && static_cast<int32_t>(series.size()) < length; ++i) series.push_back(-999.0);
    }
    while (static_cast<int32_t>(series.size()) < length) {
        const int32_t room = length - static_cast<int32_t>(series.size());
        if (NextBelow(random, 1000) >= density) {
            // A stretch of walk: full-precision steps, so that every rounding shows.
            int32_t count = 1 + NextBelow(random, room < 40 ? room : 40);
            for (int32_t i = 0; i < count; ++i) {
                price = price + (NextUnit(random) - 0.5) * std::fabs(level) * 0.05;
                series.push_back(price);
            }
            continue;
        }
        switch (NextBelow(random, 4)) {
            case 0:  // one odd value
                series.push_back(ODD_VALUES[NextBelow(random, ODD_COUNT)]);
                break;
            case 1: {  // a constant run: of the last price, or of an odd value
                double value = NextBelow(random, 2) ? price : ODD_VALUES[NextBelow(random, ODD_COUNT)];
                int32_t count = 1 + NextBelow(random, room < 24 ? room : 24);
                for (int32_t i = 0; i < count; ++i) series.push_back(value);
                break;
            }
            case 2: {  // ties: a few levels revisited
                int32_t count = 1 + NextBelow(random, room < 16 ? room : 16);
                for (int32_t i = 0; i < count; ++i) series.push_back(price + static_cast<double>(NextBelow(random, 3)));
                break;
            }
            default: {  // a run of -999
                int32_t count = 1 + NextBelow(random, room < 6 ? room : 6);
                for (int32_t i = 0; i < count; ++i) series.push_back(-999.0);
                break;
            }
        }
    }
    series.resize(static_cast<size_t>(length));
    return series;
}

std::vector<double> RandomWalk(uint64_t seed, int32_t length) {
    RandomBits random{seed};
    std::vector<double> series(static_cast<size_t>(length));
    double price = 100.0;
    for (double& value : series) {
        price = price + (NextUnit(random) - 0.5);
        if (price < 1.0) price = 2.0 - price;  // stay a price
        value = price;
    }
    return series;
}

std::vector<double> Falling(int32_t length) {
    std::vector<double> series(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) series[i] = 100000.0 - 0.25 * static_cast<double>(i);
    return series;
}
