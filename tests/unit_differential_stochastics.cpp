// Lane's stochastics against the literal loop, bit for bit, all four series: the sliding %K window
// against the rescanned one and the averages advanced side by side against one after the other,
// over random series and series of a few values, with the working buffer given and refused.
#include "indicators/indicators.h"
#include "tests/differential.h"
#include "tests/literal.h"

namespace {

using namespace differential;

struct Periods {
    int32_t k, d, m, s;
};

// Every %K period for short series, a selection for longer ones; the other three at random within
// K + D + M + S - 3 <= rows, and M = K as the worksheet function passes it whenever that fits.
std::vector<Periods> PeriodsFor(int32_t rows, RandomBits& random) {
    std::vector<int32_t> ks;
    if (rows <= EVERY_PERIOD_UP_TO) {
        for (int32_t k = 1; k <= rows; ++k) ks.push_back(k);
    } else {
        for (int32_t k : {1, 2, 3, 5, 14, 24, 25}) ks.push_back(k);
        for (int32_t k : {rows / 3, rows / 2 + 1, rows - 2, rows}) ks.push_back(k);
    }
    std::vector<Periods> periods;
    for (int32_t k : ks) {
        const int32_t room = rows + 3 - k;  // for D + M + S
        if (room < 3) continue;
        auto pick = [&random](int32_t most) { return 1 + NextBelow(random, most < 1 ? 1 : most); };
        int32_t d = pick(room - 2 < 20 ? room - 2 : 20);
        int32_t s = pick(room - 1 - d < 20 ? room - 1 - d : 20);
        int32_t mostM = room - d - s;
        periods.push_back({k, d, k <= mostM ? k : pick(mostM), s});
        periods.push_back({k, 1, 1, 1});
    }
    return periods;
}

using Series4 = std::vector<Output>;

Series4 Fresh4(size_t rows) {
    return {Fresh(rows), Fresh(rows), Fresh(rows), Fresh(rows)};
}

void ExpectSameOver(SeriesMaker make, uint64_t seedBase, Buffer buffer) {
    const char* names[] = {"%K", "%D", "smoothed %D", "%D-slow"};
    RandomBits random{seedBase};
    int failures = 0;
    for (int32_t rows : Lengths()) {
        const std::vector<double> input = make(seedBase + static_cast<uint64_t>(rows), rows);
        for (const Periods& p : PeriodsFor(rows, random)) {
            Series4 expected = Fresh4(input.size()), actual = Fresh4(input.size());
            LiteralLanesStochs(input.data(), expected[0].data(), expected[1].data(), expected[2].data(),
                               expected[3].data(), rows, p.k, p.d, p.m, p.s);
            bool asked = RunWith(buffer, [&] {
                CalcLanesStochs(input.data(), actual[0].data(), actual[1].data(), actual[2].data(), actual[3].data(),
                                rows, p.k, p.d, p.m, p.s);
            });
            ASSERT_TRUE(asked) << "no working buffer asked for";
            for (int series = 0; series < 4; ++series) {
                ::testing::AssertionResult same = Same(actual[series], expected[series], input, p.k + p.d + p.m + p.s);
                if (!same && ++failures <= 3) {
                    ADD_FAILURE() << names[series] << ", periods " << p.k << ", " << p.d << ", " << p.m << ", " << p.s
                                  << ": " << same.message();
                }
            }
            if (failures > 3) return;
        }
    }
}

class DifferentialStochastics : public HostTest {};  // the working buffer is counted back

TEST_F(DifferentialStochastics, OverRandomSeries) {
    ExpectSameOver(RandomSeries, 0x7000, BUFFER_GIVEN);
    ExpectSameOver(RandomWalk, 0x7100, BUFFER_GIVEN);
}

// Windows whose low is a 0.0 or a -0.0 decide the bits of %K: the first of them is the low.
TEST_F(DifferentialStochastics, OverSeriesOfFewValues) {
    ExpectSameOver(FewValues, 0x7200, BUFFER_GIVEN);
}

TEST_F(DifferentialStochastics, WithoutWorkingBufferTheWindowsAreScanned) {
    ExpectSameOver(RandomSeries, 0x7300, BUFFER_REFUSED);
}

}  // namespace
