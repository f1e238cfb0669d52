// One worksheet call through the test host, and everything it must leave behind: nothing lent or
// allocated left over, only coercions and gives-back asked of Excel and in the model's order, and a
// result that is null (an argument uncalculated), an error value, or an array of exactly the expected
// shape whose elements are numbers or #N/A, equal bit for bit to the literal computation's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_arguments.h"

namespace fuzz {

constexpr double MISSING = -999.0;
// Inputs whose window scans would take more steps than this (windows times period) are not run:
// under the fuzzer's instrumentation they take seconds, in the add-in and in the literal alike, and
// follow the roads that the smaller windows and the whole-column window of the same rows take.
constexpr double STEP_BUDGET = 16777216.0;
double WindowSteps(int32_t rows, int32_t period);

struct ExpectedElement {
    bool na;
    double number;
};

// The element rule of array results: MISSING_VALUE and NaN become #N/A.
ExpectedElement ElementFor(double value);
// An element that is always a number, NaN included (the regression's three values).
ExpectedElement NumberElement(double value);

struct Expected {
    Outcome outcome = OUTCOME_BAD;
    uint16_t rows = 0;
    uint16_t columns = 0;
    std::vector<ExpectedElement> elements;  // row after row
    bool tooSlow = false;                   // over STEP_BUDGET: the input is not run
};

[[noreturn]] void Fault(const std::string& what);

void LoadAddin();
// A fresh host for each input: empty sheet, no argument records, no log, no armed faults. At the end
// of an input everything it built is dropped again, so that an input that leaks shows as one.
void BeginInput();
void EndInput();

// Makes the call with the plan armed and checks it against `expected`; aborts on any fault.
void CheckCall(const char* function, const std::vector<const Argument*>& arguments, const Expected& expected,
               const Model& model, const FaultPlan& faults);

}  // namespace fuzz
