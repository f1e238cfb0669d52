/*
 * Backs the host tests with a leak-checking fixture and with comparisons that judge doubles by
 * their bit patterns. The fixture notes the outstanding counts before a test and checks them again
 * afterwards. The comparisons return an AssertionResult that describes the first mismatch found,
 * and both series and column checks go through the same bit conversion.
 */
#include "tests/support.h"

#include <cmath>
#include <cstdio>

void HostTest::SetUp() {
    host::Reset();
    // Taken after the reset, so TearDown measures only what the test itself left behind.
    hostLoansBefore = host::OutstandingAllocations();
    seriesBefore = PlatformOutstandingZeroAllocs();
}

void HostTest::TearDown() {
    // These are EXPECTs, not ASSERTs, so one failed count still lets the other checks and the
    // resets below run.
    EXPECT_EQ(host::OutstandingAllocations(), hostLoansBefore) << "a coerced array was not given back";
    EXPECT_EQ(PlatformOutstandingZeroAllocs(), seriesBefore) << "a working series was not released";
    // Compared with zero rather than a baseline: a test that turns automatic freeing off must free
    // its results itself.
    EXPECT_EQ(PlatformOutstandingGlobalBlocks(), 0) << "a result block is still allocated";
    for (const std::string& error : host::ProtocolErrors()) ADD_FAILURE() << "protocol: " << error;
    host::SetAutoFree(true);
    PlatformFailZeroAllocAfter(-1);
    PlatformFailGlobalAllocAfter(-1);
}

// Under this view 0.0 and -0.0 differ, while a NaN equals a NaN with the same payload; == would
// say the opposite in both cases.
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::vector<double> ComputeByPeriod(PeriodCalc calc, const std::vector<double>& input, int32_t period) {
    // A row that `calc` leaves unwritten reads as 0.0.
    std::vector<double> output(input.size(), 0.0);
    calc(input.data(), output.data(), static_cast<int32_t>(input.size()), period);
    return output;
}

::testing::AssertionResult SameBits(const std::vector<double>& actual, const std::vector<double>& expected) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "length " << actual.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (Bits(actual[i]) != Bits(expected[i])) {
            return ::testing::AssertionFailure() << "row " << i << ": " << std::hexfloat << actual[i] << " instead of "
                                                 << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ColumnIs(const host::Result& result, const std::vector<double>& expected) {
    if (result.null) return ::testing::AssertionFailure() << "null result";
    const host::Value& value = result.value;
    if (value.type != xltypeMulti) return ::testing::AssertionFailure() << "not an array: " << host::Describe(value);
    // The tag must match exactly: without xlbitDLLFree Excel would not call xlAutoFree for the
    // block.
    if (result.rawType != (xltypeMulti | xlbitDLLFree)) {
        return ::testing::AssertionFailure() << "type tag 0x" << std::hex << result.rawType;
    }
    if (value.columns != 1 || value.rows != expected.size()) {
        return ::testing::AssertionFailure() << value.rows << " x " << value.columns << " instead of "
                                             << expected.size() << " x 1: " << host::Describe(value);
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const host::Value& element = value.elements[i];
        // -999.0 is taken as the marker first, so a numeric -999.0 in the result can never be
        // matched as a number.
        if (expected[i] == NA) {
            if (element.type != xltypeErr || element.err != xlerrNA) {
                return ::testing::AssertionFailure() << "row " << i << " is " << host::Describe(element)
                                                     << ", not #N/A; all: " << host::Describe(value);
            }
        } else if (element.type != xltypeNum || Bits(element.num) != Bits(expected[i])) {
            char want[40];
            // Seventeen significant digits identify any finite double; even with sign and exponent
            // they fit in 40 characters.
            std::snprintf(want, sizeof want, "%.17g", expected[i]);
            return ::testing::AssertionFailure() << "row " << i << " is " << host::Describe(element) << ", not "
                                                 << want << "; all: " << host::Describe(value);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ErrorIs(const host::Result& result, uint16_t code) {
    if (result.null) return ::testing::AssertionFailure() << "null result";
    // An error carrying any extra flag bit in its tag fails too, even when the code is right.
    if (result.rawType != xltypeErr || result.value.err != code) {
        return ::testing::AssertionFailure() << "result " << host::Describe(result.value) << " (tag 0x" << std::hex
                                             << result.rawType << "), not error " << std::dec << code;
    }
    return ::testing::AssertionSuccess();
}
