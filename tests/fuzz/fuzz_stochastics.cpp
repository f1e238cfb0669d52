// LanesStochs with the data and its three periods built from the bytes: faults, data argument, %K,
// %D and %D-slow arguments.
#include <cmath>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/literal.h"

namespace {

constexpr int COLUMNS = 4;

// All three periods are read before any is range-checked, so a read failure in the last one
// decides the outcome even when the first is out of range.
fuzz::Expected Expect(fuzz::Model& model, const fuzz::Argument& data, const fuzz::Argument* const periods[3]) {
    fuzz::Expected expected;
    fuzz::SeriesModel input = fuzz::ModelReadSeries(model, data);
    if (input.outcome != fuzz::OUTCOME_OK) {
        expected.outcome = input.outcome;
        return expected;
    }
    double values[3];
    for (int i = 0; i < 3; ++i) {
        fuzz::ParameterModel read = fuzz::ModelReadParameter(model, *periods[i]);
        if (read.outcome != fuzz::OUTCOME_OK) {
            expected.outcome = read.outcome;
            return expected;
        }
        values[i] = read.value;
    }
    const int32_t rows = static_cast<int32_t>(input.series.size());
    int32_t whole[3];
    for (int i = 0; i < 3; ++i) {
        const double truncated = std::trunc(values[i]);
        // The negated test also rejects NaN, and with no rows it rejects every period. It must
        // come before the cast, which is undefined for a double outside int32_t.
        if (!(truncated >= 1.0 && truncated <= rows)) return expected;
        whole[i] = static_cast<int32_t>(truncated);
    }
    const int32_t k = whole[0], d = whole[1], s = whole[2];
    // The last average has its first full window at row 2k + d + s - 4, which must lie inside the
    // series. With k = 5, d = 3 and s = 3 that is row 12, so 13 rows are the fewest accepted.
    if (2 * k + d + s - 3 > rows) return expected;

    expected.outcome = fuzz::OUTCOME_OK;
    expected.rows = static_cast<uint16_t>(rows);
    expected.columns = COLUMNS;
    // k counts twice because it is the window of the %K range scan and again of the second
    // averaging, where it is passed as periodM.
    const double steps = fuzz::WindowSteps(rows, k) + fuzz::WindowSteps(rows, d) + fuzz::WindowSteps(rows, k) +
                         fuzz::WindowSteps(rows, s);
    expected.tooSlow = steps > fuzz::STEP_BUDGET;
    if (expected.tooSlow) return expected;
    std::vector<std::vector<double>> columns(COLUMNS, std::vector<double>(static_cast<size_t>(rows), 0.0));
    LiteralLanesStochs(input.series.data(), columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data(),
                       rows, k, d, k, s);
    // Elements go out row by row, four per row, so column j of row r lands at index 4r + j.
    for (int32_t r = 0; r < rows; ++r) {
        for (int j = 0; j < COLUMNS; ++j) expected.elements.push_back(fuzz::ElementFor(columns[j][r]));
    }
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
    const fuzz::Argument series = fuzz::TakeArgument(bytes, 0, 0);
    const fuzz::Argument k = fuzz::TakeArgument(bytes, 1, series.rows);
    const fuzz::Argument d = fuzz::TakeArgument(bytes, 2, series.rows);
    const fuzz::Argument s = fuzz::TakeArgument(bytes, 3, series.rows);
    const fuzz::Argument* const periods[3] = {&k, &d, &s};

    fuzz::Model model{&faults};
    const fuzz::Expected expected = Expect(model, series, periods);
    if (!expected.tooSlow) fuzz::CheckCall("LanesStochs", {&series, &k, &d, &s}, expected, model, faults);
    fuzz::EndInput();
    return 0;
}
