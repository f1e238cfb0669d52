// Shared pieces of the tests: a fixture that checks the host's accounting after every test, and
// helpers to compare results bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

constexpr double NA = -999.0;  // in expected columns: the element must be #N/A

// Every test through the host starts from a fresh host and ends with everything given back:
// coerced arrays, working series and result blocks, and no protocol mistakes.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    int hostLoansBefore = 0;
    int seriesBefore = 0;
};

uint64_t Bits(double value);

// A period computation run over a whole series, and two series compared bit for bit.
using PeriodCalc = void (*)(const double*, double*, int32_t, int32_t);
std::vector<double> ComputeByPeriod(PeriodCalc calc, const std::vector<double>& input, int32_t period);
::testing::AssertionResult SameBits(const std::vector<double>& actual, const std::vector<double>& expected);

// A column of numbers and #N/A (NA) compared bit for bit with an array result.
::testing::AssertionResult ColumnIs(const host::Result& result, const std::vector<double>& expected);
// An error result with this code.
::testing::AssertionResult ErrorIs(const host::Result& result, uint16_t code);
