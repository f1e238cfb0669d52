// Pieces of the differential tests that hold a fast routine to its literal loop: outputs with guard
// cells, a bit-for-bit comparison that reports the input a differing row rests on, and the lengths,
// periods and series to run over.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/host_os.h"
#include "platform/platform.h"
#include "tests/random_series.h"
#include "tests/support.h"

namespace differential {

constexpr int32_t GUARD = 4;
constexpr uint64_t GUARD_BITS = 0x7ff4dead0000beefULL;  // a signalling NaN: no computation writes one
constexpr int32_t LONGEST = 1000;
constexpr int32_t EVERY_PERIOD_UP_TO = 64;

// An output series with guard cells on both sides; a guard that changed is reported as a fault.
struct Output {
    std::vector<double> cells;
    double* data() { return cells.data() + GUARD; }
};

inline Output Fresh(size_t rows) {
    double guard;
    std::memcpy(&guard, &GUARD_BITS, sizeof guard);
    Output output{std::vector<double>(rows + 2 * GUARD, 0.0)};
    for (int32_t g = 0; g < GUARD; ++g) output.cells[g] = output.cells[rows + GUARD + g] = guard;
    return output;
}

inline std::string Hex(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%016llx)", value, static_cast<unsigned long long>(Bits(value)));
    return text;
}

// Same bits, or both a NaN of any payload: which NaN comes out of an operation with two of them is
// the compiler's choice of operand order, and every NaN is #N/A on the sheet. The guards are
// signalling NaNs that no arithmetic makes, so they are compared bit for bit.
inline bool SameValue(double a, double b) {
    if (Bits(a) == GUARD_BITS || Bits(b) == GUARD_BITS) return Bits(a) == Bits(b);
    return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b));
}

// Fast and literal outputs, guards included; a failure shows the input rows that the differing row
// rests on (`reach` rows above it and its own).
inline ::testing::AssertionResult Same(Output& fast, Output& literal, const std::vector<double>& input,
                                       int32_t reach) {
    for (size_t i = 0; i < fast.cells.size(); ++i) {
        if (SameValue(fast.cells[i], literal.cells[i])) continue;
        const long row = static_cast<long>(i) - GUARD;
        auto failure = ::testing::AssertionFailure();
        failure << "rows " << input.size() << ": ";
        if (row < 0 || row >= static_cast<long>(input.size())) return failure << "wrote outside the output";
        const long from = row >= reach ? row - reach : 0;
        failure << "row " << row << " is " << Hex(fast.cells[i]) << ", literal " << Hex(literal.cells[i])
                << "; input from row " << from << ":";
        for (long j = from; j <= row; ++j) failure << " " << Hex(input[j]);
        return failure;
    }
    return ::testing::AssertionSuccess();
}

// Every length up to 256, then a spread up to the longest.
inline std::vector<int32_t> Lengths() {
    std::vector<int32_t> lengths;
    for (int32_t rows = 1; rows <= 256; ++rows) lengths.push_back(rows);
    for (int32_t rows = 263; rows < LONGEST; rows += 9) lengths.push_back(rows);
    lengths.push_back(LONGEST);
    return lengths;
}

// Every period from `lowest` for short series; for longer ones the small periods, periods around the
// vector blocks (12 and 24 rows) and the sliding blocks' edges, the periods that leave one or a few
// windows, and one at random.
inline std::vector<int32_t> PeriodsFor(int32_t rows, int32_t lowest, RandomBits& random) {
    std::vector<int32_t> periods;
    if (rows <= EVERY_PERIOD_UP_TO) {
        for (int32_t p = lowest; p <= rows; ++p) periods.push_back(p);
        return periods;
    }
    for (int32_t p : {1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 14, 23, 24, 25, 33}) {
        if (p >= lowest) periods.push_back(p);
    }
    for (int32_t windows : {1, 2, 9, 13, 25, 49}) periods.push_back(rows - windows + 1);
    periods.push_back(rows / 2);
    periods.push_back(rows / 2 + 1);
    periods.push_back(lowest + NextBelow(random, rows - lowest + 1));
    return periods;
}

// A series over a handful of values: long runs of ties, both zeros side by side, NaN, the starting
// high and low of the range scans and values beyond them. Which values take part depends on the
// seed, so that some series keep every window's low at a zero and others mix in the odd ones.
inline std::vector<double> FewValues(uint64_t seed, int32_t length) {
    const double values[] = {0.0, -0.0, 1.0, 0.5, 2.0, std::numeric_limits<double>::quiet_NaN(), 1e50, 2e50,
                             -1.0, std::numeric_limits<double>::infinity(), -999.0};
    RandomBits random{seed};
    const int32_t offered = 3 + NextBelow(random, 9);  // the first 3 .. 11 of them
    std::vector<double> series(static_cast<size_t>(length));
    for (double& value : series) value = values[NextBelow(random, offered)];
    return series;
}

using SeriesMaker = std::vector<double> (*)(uint64_t seed, int32_t length);

// Whether the routine's working buffer is to be had; when refused, the routine must still have
// asked for it (so that its fallback is what ran) and answer the same.
enum Buffer { BUFFER_GIVEN, BUFFER_REFUSED };

// Runs `fast` under `buffer`; false when a refused buffer was never asked for.
template <typename Run>
bool RunWith(Buffer buffer, Run run) {
    if (buffer == BUFFER_GIVEN) {
        run();
        return true;
    }
    PlatformFailZeroAllocAfter(0);
    run();
    void* probe = PlatformZeroAlloc(1, 1);  // null: the refusal is still pending
    PlatformFailZeroAllocAfter(-1);
    PlatformRelease(probe);
    return probe != nullptr;
}

// `fast` against `literal` over series from `make`, at every length and its periods; stops after a
// few failures.
inline void ExpectSameOverSeries(const char* name, PeriodCalc fast, PeriodCalc literal, int32_t lowest,
                                 SeriesMaker make, uint64_t seedBase, Buffer buffer = BUFFER_GIVEN) {
    RandomBits random{seedBase};
    int failures = 0;
    for (int32_t rows : Lengths()) {
        if (rows < lowest) continue;
        const std::vector<double> input = make(seedBase + static_cast<uint64_t>(rows), rows);
        for (int32_t period : PeriodsFor(rows, lowest, random)) {
            Output expected = Fresh(input.size()), actual = Fresh(input.size());
            literal(input.data(), expected.data(), rows, period);
            if (!RunWith(buffer, [&] { fast(input.data(), actual.data(), rows, period); })) {
                ADD_FAILURE() << name << " asked for no working buffer";
                return;
            }
            ::testing::AssertionResult same = Same(actual, expected, input, period);
            if (!same && ++failures <= 3) ADD_FAILURE() << name << ", period " << period << ": " << same.message();
            if (failures > 3) return;
        }
    }
}

}  // namespace differential
