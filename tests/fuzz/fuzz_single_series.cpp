// The eight single-series worksheet functions with a data argument and a parameter built from the
// bytes: faults, function byte, data argument, parameter argument.
#include <cmath>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/literal.h"

namespace {

using PeriodLiteral = void (*)(const double*, double*, int32_t, int32_t);
using FactorLiteral = void (*)(const double*, double*, int32_t, double);

// Exactly one of byPeriod and byFactor is set in each row, and Expect picks its branch by testing
// byFactor. lowestPeriod matters to the period branch only, so the 0 for ExpMovAvg is never
// compared.
struct SingleFunction {
    const char* name;
    int32_t lowestPeriod;
    PeriodLiteral byPeriod;  // null for the factor
    FactorLiteral byFactor;
    bool scansWindows;  // the literal's work is windows times period
};

const SingleFunction FUNCTIONS[] = {
    {"RegMovAvg", 1, LiteralRegMovAvg, nullptr, true},
    {"ExpMovAvg", 0, nullptr, LiteralExpMovAvg, false},
    {"WeightMovAvg", 1, LiteralWeightMovAvg, nullptr, true},
    {"RelStrIndex", 2, LiteralRelStrIndex, nullptr, true},
    {"PercRange", 2, LiteralPercRange, nullptr, true},
    {"StandardDeviation", 2, LiteralStandardDeviation, nullptr, true},
    {"Momentum", 2, LiteralMomentum, nullptr, false},
    {"Oscillator", 2, LiteralOscillator, nullptr, true},
};
constexpr uint8_t FUNCTION_COUNT = sizeof(FUNCTIONS) / sizeof(FUNCTIONS[0]);

// Predicts the call's result from the model and the literal routine. The data is read before the
// parameter, so when both would fail, the data's outcome is the one expected.
fuzz::Expected Expect(const SingleFunction& function, fuzz::Model& model, const fuzz::Argument& data,
                      const fuzz::Argument& parameter) {
    fuzz::Expected expected;
    fuzz::SeriesModel input = fuzz::ModelReadSeries(model, data);
    if (input.outcome != fuzz::OUTCOME_OK) {
        expected.outcome = input.outcome;
        return expected;
    }
    fuzz::ParameterModel read = fuzz::ModelReadParameter(model, parameter);
    if (read.outcome != fuzz::OUTCOME_OK) {
        expected.outcome = read.outcome;
        return expected;
    }
    const int32_t rows = static_cast<int32_t>(input.series.size());
    int32_t period = 0;
    if (function.byFactor) {
        // Written as a negated range test so that NaN, which fails both comparisons, is turned
        // away too; expected then keeps the outcome it was constructed with.
        if (!(read.value >= 0.0 && read.value <= 1.0)) return expected;
    } else {
        // A fractional period is cut toward zero: 2.9 counts as 2, and 1.9 becomes 1, too low for
        // RelStrIndex. The range is tested on the double because casting one that does not fit
        // int32_t is undefined.
        const double whole = std::trunc(read.value);
        if (!(whole >= function.lowestPeriod && whole <= rows)) return expected;
        period = static_cast<int32_t>(whole);
        expected.tooSlow = function.scansWindows && fuzz::WindowSteps(rows, period) > fuzz::STEP_BUDGET;
    }

    expected.outcome = fuzz::OUTCOME_OK;
    expected.rows = static_cast<uint16_t>(rows);
    expected.columns = 1;
    // No elements are filled in here, so a caller must look at tooSlow before comparing.
    if (expected.tooSlow) return expected;
    std::vector<double> output(static_cast<size_t>(rows), 0.0);
    if (function.byFactor) function.byFactor(input.series.data(), output.data(), rows, read.value);
    else function.byPeriod(input.series.data(), output.data(), rows, period);
    for (double value : output) expected.elements.push_back(fuzz::ElementFor(value));
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LoadAddin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::ByteReader bytes{data, size};
    const fuzz::FaultPlan faults = fuzz::TakeFaults(bytes);
    // The remainder keeps the index inside the table: with eight rows, byte 10 picks row 2,
    // WeightMovAvg. Adding or reordering rows changes which function an existing input exercises.
    const SingleFunction& function = FUNCTIONS[fuzz::TakeByte(bytes) % FUNCTION_COUNT];
    const fuzz::Argument series = fuzz::TakeArgument(bytes, 0, 0);
    const fuzz::Argument parameter = fuzz::TakeArgument(bytes, 1, series.rows);

    fuzz::Model model{&faults};
    const fuzz::Expected expected = Expect(function, model, series, parameter);
    if (!expected.tooSlow) fuzz::CheckCall(function.name, {&series, &parameter}, expected, model, faults);
    fuzz::EndInput();
    return 0;
}
