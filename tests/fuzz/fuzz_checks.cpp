/*
 * Runs one decoded call through the host and compares everything observable about it with the
 * expected result and the reader model. An input is bracketed by BeginInput and EndInput, with
 * CheckCall between them for each call. CheckCall takes baselines, arms the faults just around the
 * call, then checks resources and coercions before it looks at the result itself. Any difference
 * ends in Fault, which aborts, so later checks can rely on the earlier ones having held.
 */
#include "tests/fuzz/fuzz_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_os.h"

namespace fuzz {

namespace {

constexpr uint16_t ERR_BAD_ARGS = 0xFFFF;
// Accepted from a call only while an allocation fault is armed.
constexpr uint16_t ERR_NO_MEMORY = xlerrNum;
// xlbitDLLFree asks Excel to hand the record back through xlAutoFree, which CheckCall does itself
// at the end.
constexpr uint16_t ARRAY_RESULT = xltypeMulti | xlbitDLLFree;

uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string Number(double value) {
    char text[64];
    // Seventeen digits identify a double, and the bits beside them tell apart NaNs that print
    // alike.
    std::snprintf(text, sizeof text, "%.17g (0x%016llx)", value, static_cast<unsigned long long>(Bits(value)));
    return text;
}

std::string Context(const char* function, const std::vector<const Argument*>& arguments, const Expected& expected,
                    const FaultPlan& faults) {
    std::string text = std::string(function) + "(";
    for (size_t i = 0; i < arguments.size(); ++i) text += (i ? "; " : "") + Summary(*arguments[i]);
    char plan[160];
    std::snprintf(plan, sizeof plan, ")\n  faults: coercion %d -> %d, coercion %d -> %d, zero alloc after %d, global after %d",
                  faults.coercionAt[0], faults.coercionCode[0], faults.coercionAt[1], faults.coercionCode[1],
                  faults.zeroAllocAfter, faults.globalAllocAfter);
    text += plan;
    text += std::string("\n  expected: ") + OutcomeName(expected.outcome);
    if (expected.outcome == OUTCOME_OK) text += " " + std::to_string(expected.rows) + " x " + std::to_string(expected.columns);
    return text;
}

// The bytes of an element that its value does not use must stay as the zeroed block left them.
bool UnusedBytesZero(const XLOPER& element) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&element);
    // Whatever follows the tag is padding, so it is checked for every element type.
    const size_t tagEnd = offsetof(XLOPER, xltype) + sizeof element.xltype;
    for (size_t i = tagEnd; i < sizeof element; ++i) {
        if (bytes[i]) return false;
    }
    if (element.xltype == xltypeErr) {
        // An error code fills only the first bytes of the value. The value sits at the start of
        // the record, so the same index serves for both.
        for (size_t i = sizeof element.val.err; i < sizeof element.val; ++i) {
            if (bytes[i]) return false;
        }
    }
    return true;
}

// NaN against NaN passes whatever the payloads: which NaN comes out where two meet is the compiler's
// choice of operand order, not the computation's. Every other value, -0.0 included, must match bits.
bool SameNumber(double actual, double expected) {
    if (std::isnan(actual) && std::isnan(expected)) return true;
    return Bits(actual) == Bits(expected);
}

void CheckArray(const host::Result& result, const Expected& expected, const std::string& context) {
    const XLOPER* record = result.record;
    // Checked first because the loop below runs over the expected size, in the block and in the
    // expected elements alike.
    if (record->val.array.rows != expected.rows || record->val.array.columns != expected.columns) {
        Fault(context + "\n  array of " + std::to_string(record->val.array.rows) + " x " +
              std::to_string(record->val.array.columns));
    }
    const XLOPER* elements = record->val.array.lparray;
    GlobalBlockInfo block = PlatformInspectGlobalBlock(elements);
    const size_t count = static_cast<size_t>(expected.rows) * expected.columns;
    // Settled before an element is read: a 10 x 3 result must be exactly 30 records long, so the
    // loop cannot run past the block.
    if (!block.live || block.flags != GMEM_FIXED_ZEROED || block.locks != 1 || block.bytes != count * sizeof(XLOPER)) {
        Fault(context + "\n  the elements are not one locked, zeroed block of exactly their size");
    }
    for (size_t i = 0; i < count; ++i) {
        const XLOPER& element = elements[i];
        const bool isNa = element.xltype == xltypeErr && element.val.err == xlerrNA;
        if ((element.xltype != xltypeNum && !isNa) || !UnusedBytesZero(element)) {
            Fault(context + "\n  element " + std::to_string(i) + " is neither a plain number nor #N/A");
        }
        const ExpectedElement& want = expected.elements[i];
        // The kinds must agree before numbers are compared, as the number field means nothing in
        // an #N/A element.
        if (want.na != isNa || (!isNa && !SameNumber(element.val.num, want.number))) {
            // Elements lie row after row: with 3 columns, index 7 is row 2, column 1, both counted
            // from 0.
            const size_t row = i / expected.columns, column = i % expected.columns;
            Fault(context + "\n  row " + std::to_string(row) + " column " + std::to_string(column) + ": " +
                  (isNa ? std::string("#N/A") : Number(element.val.num)) + ", literal " +
                  (want.na ? std::string("#N/A") : Number(want.number)));
        }
    }
}

}  // namespace

// Expects #N/A for MISSING and for NaN, and the number itself otherwise.
ExpectedElement ElementFor(double value) {
    return {value == MISSING || std::isnan(value), value};
}

// Expects a number whatever the value is, so a NaN or MISSING given here must come back as a
// number and not as #N/A.
ExpectedElement NumberElement(double value) {
    return {false, value};
}

// Never returns. Callers carry on without an else, so a version that returned would let them read
// records already found wrong.
void Fault(const std::string& what) {
    std::fprintf(stderr, "\n==== fault: %s\n", what.c_str());
    std::abort();
}

void LoadAddin() {
    std::string error;
    if (!host::Load(host::DefaultAddinPath(), &error)) Fault("cannot load " + host::DefaultAddinPath() + ": " + error);
}

double WindowSteps(int32_t rows, int32_t period) {
    // 10 rows and a period of 3 give 8 windows of 3 steps, 24 in all. The multiplication is done
    // in double, so a large product does not wrap. A period above rows + 1 gives a negative
    // result.
    return static_cast<double>(rows - period + 1) * period;
}

void BeginInput() {
    host::Reset();
    DisarmFaults();
}

void EndInput() {
    // Faults go first, so that none is still armed during the clean-up. ClearArguments ends the
    // life of the records that RecordFor handed out.
    DisarmFaults();
    host::ClearArguments();
    host::ClearSheet();
    host::ClearLog();
}

void CheckCall(const char* function, const std::vector<const Argument*>& arguments, const Expected& expected,
               const Model& model, const FaultPlan& faults) {
    std::vector<XLOPER*> records;
    for (const Argument* argument : arguments) records.push_back(RecordFor(*argument));
    const std::string context = Context(function, arguments, expected, faults);

    // These two are compared with their values after the call, so what was outstanding before it
    // does not count against it. Result blocks have no such baseline: there must be none.
    const int loansBefore = host::OutstandingAllocations();
    const int seriesBefore = PlatformOutstandingZeroAllocs();
    if (PlatformOutstandingGlobalBlocks() != 0) Fault(context + "\n  a result block was left from an earlier call");
    host::ClearLog();
    host::ClearProtocolErrors();
    host::SetAutoFree(false);  // freed below, once the block has been looked at
    // Armed last and disarmed straight after the call, because the plan counts coercions and
    // allocations from this point and other work in between could use them up.
    ArmFaults(faults);
    const host::Result result = host::CallRecords(function, records);
    DisarmFaults();
    host::SetAutoFree(true);

    for (const std::string& error : host::ProtocolErrors()) Fault(context + "\n  protocol: " + error);
    if (host::OutstandingAllocations() != loansBefore) Fault(context + "\n  a coerced array was not given back");
    if (PlatformOutstandingZeroAllocs() != seriesBefore) Fault(context + "\n  a working series was not released");

    // Only coercions and gives-back, every successful coercion given back once, in the model's number.
    int coercions = 0, successes = 0, frees = 0;
    for (const host::CallRecord& call : host::Log()) {
        if (call.function == xlCoerce) {
            ++coercions;
            successes += call.returnCode == xlretSuccess;
        } else if (call.function == xlFree && call.count == 1) {
            ++frees;
        } else {
            Fault(context + "\n  asked Excel for function " + std::to_string(call.function));
        }
    }
    const bool allocationMayFail = AllocationMayFail(faults);
    if (frees != successes) Fault(context + "\n  gave back " + std::to_string(frees) + " of " + std::to_string(successes));
    // A failed allocation may end the call early, so with 3 modelled coercions 0 to 3 are
    // accepted; without such a fault it must be exactly 3.
    if (allocationMayFail ? coercions > model.coercions : coercions != model.coercions) {
        Fault(context + "\n  " + std::to_string(coercions) + " coercions, the model makes " +
              std::to_string(model.coercions));
    }

    if (result.null) {
        if (expected.outcome != OUTCOME_NULL) Fault(context + "\n  null result");
        if (PlatformOutstandingGlobalBlocks() != 0) Fault(context + "\n  a null result left a block allocated");
        return;
    }
    if (result.rawType == xltypeErr) {
        const uint16_t code = result.record->val.err;
        // A memory error is accepted whatever outcome was expected, since the allocation may fail
        // before the call gets that far.
        const bool memory = code == ERR_NO_MEMORY && allocationMayFail;
        // The raw type had to equal xltypeErr, so an error record with ownership bits does not
        // reach this test and is refused by the tag check below.
        if (!memory && (code != ERR_BAD_ARGS || expected.outcome != OUTCOME_BAD)) {
            Fault(context + "\n  error result " + std::to_string(code));
        }
        if (PlatformOutstandingGlobalBlocks() != 0) Fault(context + "\n  an error result left a block allocated");
        return;
    }
    if (result.rawType != ARRAY_RESULT) Fault(context + "\n  result tag " + std::to_string(result.rawType));
    if (expected.outcome != OUTCOME_OK) Fault(context + "\n  array result");
    if (PlatformOutstandingGlobalBlocks() != 1) Fault(context + "\n  more than the one result block is allocated");
    CheckArray(result, expected, context);

    // Kept before the record is freed, and used afterwards only as an address to ask the platform
    // layer about, not to read from.
    const XLOPER* elements = result.record->val.array.lparray;
    host::AutoFree(result.record);
    if (PlatformOutstandingGlobalBlocks() != 0 || PlatformInspectGlobalBlock(elements).live) {
        Fault(context + "\n  xlAutoFree left the result block allocated");
    }
}

}  // namespace fuzz
