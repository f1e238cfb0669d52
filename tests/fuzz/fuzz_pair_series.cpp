// The three two-series worksheet functions with both ranges built from the bytes: faults, function
// byte, first argument, second argument.
#include "tests/fuzz/fuzz_checks.h"
#include "tests/literal.h"

namespace {

// Predicts the answer of a two-series call with the literal computation and gives it to CheckCall
// to hold against the add-in's. Expect reads both arguments through the model, which CheckCall
// needs afterwards, so the prediction must come before the call. One fault plan serves both, so a
// fault armed for the call is also foreseen by the model.
enum PairKind { REGRESSION, RATIO, ON_BALANCE };

struct PairFunction {
    const char* name;
    PairKind kind;
};

// Chosen by a byte modulo 3, so the order is part of the input format; the pair seeds write the
// same numbers.
const PairFunction FUNCTIONS[] = {
    {"Correlation", REGRESSION},
    {"Ratio", RATIO},
    {"OnBalVolume", ON_BALANCE},
};
constexpr uint8_t FUNCTION_COUNT = sizeof(FUNCTIONS) / sizeof(FUNCTIONS[0]);

fuzz::Expected Expect(const PairFunction& function, fuzz::Model& model, const fuzz::Argument& first,
                      const fuzz::Argument& second) {
    fuzz::Expected expected;
    fuzz::SeriesModel x = fuzz::ModelReadSeries(model, first);
    // The first argument's failure decides the outcome, and the second is then not read at all.
    if (x.outcome != fuzz::OUTCOME_OK) {
        expected.outcome = x.outcome;
        return expected;
    }
    const int32_t rows = static_cast<int32_t>(x.series.size());
    fuzz::SeriesModel y = fuzz::ModelReadSeries(model, second, rows);
    if (y.outcome != fuzz::OUTCOME_OK) {
        expected.outcome = y.outcome;
        return expected;
    }

    expected.outcome = fuzz::OUTCOME_OK;
    expected.columns = 1;
    // The regression's values are picked from positions up to 3, so even a single row needs four
    // places.
    std::vector<double> output(static_cast<size_t>(rows < 4 ? 4 : rows), 0.0);
    switch (function.kind) {
        case REGRESSION:
            LiteralCorrelation(x.series.data(), y.series.data(), output.data(), rows, rows);
            expected.rows = 3;
            // Position 1 is not part of the answer, and the order 0, 3, 2 is the order of the
            // result's rows.
            for (int position : {0, 3, 2}) expected.elements.push_back(fuzz::NumberElement(output[position]));
            return expected;
        case RATIO: LiteralRatio(x.series.data(), y.series.data(), output.data(), rows); break;
        case ON_BALANCE: LiteralOnBalVolume(x.series.data(), y.series.data(), output.data(), rows); break;
    }
    expected.rows = static_cast<uint16_t>(rows);
    for (int32_t i = 0; i < rows; ++i) expected.elements.push_back(fuzz::ElementFor(output[i]));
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
    const PairFunction& function = FUNCTIONS[fuzz::TakeByte(bytes) % FUNCTION_COUNT];
    const fuzz::Argument first = fuzz::TakeArgument(bytes, 0, 0);
    const fuzz::Argument second = fuzz::TakeArgument(bytes, 1, first.rows);

    fuzz::Model model{&faults};
    const fuzz::Expected expected = Expect(function, model, first, second);
    fuzz::CheckCall(function.name, {&first, &second}, expected, model, faults);
    fuzz::EndInput();
    return 0;
}
