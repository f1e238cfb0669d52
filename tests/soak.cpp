// A long session of worksheet calls through the host, as Excel makes them while a user recalculates:
// random functions, shapes, periods and argument faults, xlAutoFree after every array result. Nothing
// may pile up: no coerced array left lent, no working series left, never more than the one result
// block alive and every block freed by xlAutoFree, and over a long run resident memory flat.
// KELVARO_SOAK_CALLS sets the number of calls (scripts/test.sh runs a million; ctest a short run).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_os.h"
#include "tests/random_series.h"
#include "tests/support.h"

using namespace host;

namespace {

constexpr long long SHORT_RUN = 5000;
constexpr long long LONG_RUN = 200000;        // from here on resident memory is judged too
constexpr int CHECKPOINTS = 20;
constexpr long RESIDENT_SLACK_PAGES = 1024;  // 4 MiB of 4 KiB pages

const char* const SINGLE[] = {"RegMovAvg", "ExpMovAvg", "WeightMovAvg", "RelStrIndex",
                              "PercRange", "StandardDeviation", "Momentum", "Oscillator"};
const char* const PAIR[] = {"Correlation", "Ratio", "OnBalVolume"};
constexpr int FUNCTIONS = 12;
constexpr int LARGEST = 65535;

long long SoakCalls() {
    const char* configured = std::getenv("KELVARO_SOAK_CALLS");
    long long calls = configured ? std::atoll(configured) : 0;
    return calls > 0 ? calls : SHORT_RUN;
}

// Resident pages of this process, or -1 where the system does not say.
long ResidentPages() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return -1;
    long size = 0, resident = -1;
    if (std::fscanf(file, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(file);
    return resident;
}

bool Chance(RandomBits& random, int perThousand) {
    return NextBelow(random, 1000) < perThousand;
}

// Mostly a few dozen rows, now and then hundreds or thousands.
int32_t SomeRows(RandomBits& random) {
    const int32_t band = NextBelow(random, 1000);
    if (band < 800) return 1 + NextBelow(random, 32);
    if (band < 990) return 33 + NextBelow(random, 270);
    return 303 + NextBelow(random, 2700);
}

struct SoakCall {
    const char* function;
    std::vector<Value> arguments;
    uint16_t rows = 0;  // of a successful result
    uint16_t columns = 1;
};

// A data column in one of the three forms Excel passes, now and then spoiled: a cell that is not a
// number, a cell not yet calculated, a second column. `column` keeps two ranges of one call apart.
Value Data(RandomBits& random, int32_t rows, int column) {
    std::vector<double> numbers = NextBelow(random, 4) ? RandomWalk(NextBits(random), rows)
                                                       : RandomSeries(NextBits(random), rows);
    const int form = NextBelow(random, 3);
    const int firstRow = rows == LARGEST ? 0 : NextBelow(random, 1000);
    const uint32_t sheet = form == 1 ? 2 : 1;
    if (form != 2) SetColumn(column, firstRow, numbers, sheet);
    Value data = form == 0 ? SRef(firstRow, firstRow + rows - 1, column, column)
                 : form == 1 ? Ref(firstRow, firstRow + rows - 1, column, column, sheet)
                             : Column(numbers);
    const int spoil = NextBelow(random, 1000);
    const int at = NextBelow(random, rows);
    if (spoil < 30) {
        const Value unusable[] = {Nil(), Str("1"), Bool(true), Err(xlerrNA)};
        const Value& cell = unusable[NextBelow(random, 4)];
        if (form == 2) data.elements[at] = cell;
        else SetCell(firstRow + at, column, cell, sheet);
    } else if (spoil < 50 && form != 2) {
        SetCell(firstRow + at, column, Uncalculated(), sheet);
    } else if (spoil < 65 && form == 0) {
        SetColumn(column + 1, firstRow, numbers);
        data = SRef(firstRow, firstRow + rows - 1, column, column + 1);
    }
    return data;
}

// A parameter: mostly a number near the useful range, sometimes a cell, {n}, or something unusable.
Value Parameter(RandomBits& random, double value, int column) {
    const int form = NextBelow(random, 100);
    if (form < 80) return Num(value);
    if (form < 90) {
        SetCell(0, column, Num(value));
        return SRef(0, 0, column, column);
    }
    if (form < 95) return Column({value});
    const Value unusable[] = {Str("3"), Missing(), Bool(true), Nil(), Int(3)};
    return unusable[NextBelow(random, 5)];
}

SoakCall MakeCall(RandomBits& random, int function, int32_t rows) {
    SoakCall call;
    call.rows = static_cast<uint16_t>(rows);
    // Large columns get short windows: the window scans cost rows times period.
    const int32_t reach = rows == LARGEST ? 50 : rows + 2;
    if (function < 8) {
        call.function = SINGLE[function];
        const double parameter = function == 1 ? NextUnit(random) * 1.2 - 0.1
                                               : static_cast<double>(NextBelow(random, reach + 1)) + NextUnit(random);
        call.arguments = {Data(random, rows, 1), Parameter(random, parameter, 10)};
    } else if (function < 11) {
        call.function = PAIR[function - 8];
        const int32_t secondRows = Chance(random, 20) ? 1 + NextBelow(random, rows + 1) : rows;
        call.arguments = {Data(random, rows, 1), Data(random, secondRows, 4)};
        if (function == 8) call.rows = 3;
    } else {
        call.function = "LanesStochs";
        call.columns = 4;
        const int32_t bound = reach < 24 ? reach : 24;
        call.arguments = {Data(random, rows, 1)};
        for (int i = 0; i < 3; ++i) {
            call.arguments.push_back(Parameter(random, 1 + NextBelow(random, bound) + NextUnit(random), 10 + i));
        }
    }
    return call;
}

// Excel refusing a coercion, or memory running out, now and then.
void MaybeFault(RandomBits& random) {
    const int fault = NextBelow(random, 1000);
    if (fault < 20) {
        const int codes[] = {xlretUncalced, xlretFailed, xlretAbort, xlretInvXloper};
        FailCoercion(NextBelow(random, 4), codes[NextBelow(random, 4)]);
    } else if (fault < 30) {
        PlatformFailZeroAllocAfter(NextBelow(random, 5));
    } else if (fault < 35) {
        PlatformFailGlobalAllocAfter(0);
    }
}

class Soak : public HostTest {};

}  // namespace

TEST_F(Soak, NothingPilesUpOverALongSession) {
    const long long calls = SoakCalls();
    RandomBits random{20240601};
    SetAutoFree(false);  // the test frees, after looking at what is alive

    const long long blocksBefore = PlatformGlobalAllocCount();
    long long arrays = 0;
    std::vector<long> resident;
    std::string failure;
    // A long run starts with the largest column of every function, so that the allocator has seen the
    // biggest blocks before memory is measured.
    const long long largestFirst = calls >= LONG_RUN ? FUNCTIONS * 2 : 0;
    for (long long n = 0; n < calls && failure.empty(); ++n) {
        const bool largest = n < largestFirst;
        const int function = largest ? static_cast<int>(n % FUNCTIONS) : NextBelow(random, FUNCTIONS);
        SoakCall call = MakeCall(random, function, largest ? LARGEST : SomeRows(random));
        if (!largest) MaybeFault(random);

        Result result = host::Call(call.function, call.arguments);
        ClearCoercionFailures();
        PlatformFailZeroAllocAfter(-1);
        PlatformFailGlobalAllocAfter(-1);

        const bool array = !result.null && result.rawType == (xltypeMulti | xlbitDLLFree);
        const std::string where = "call " + std::to_string(n) + ", " + call.function + ": ";
        if (OutstandingAllocations() != 0) failure = where + "a coerced array was not given back";
        else if (PlatformOutstandingZeroAllocs() != 0) failure = where + "a working series was not released";
        else if (PlatformOutstandingGlobalBlocks() != (array ? 1 : 0)) failure = where + "blocks alive besides the result";
        else if (!result.null && !array && result.rawType != xltypeErr) failure = where + "neither array nor error";
        else if (array && (result.value.rows != call.rows || result.value.columns != call.columns)) {
            failure = where + "array of the wrong shape";
        }
        if (array) {
            ++arrays;
            AutoFree(result.record);
            if (PlatformInspectGlobalBlock(result.elements).live || PlatformOutstandingGlobalBlocks() != 0) {
                failure = where + "xlAutoFree did not free the result block";
            }
        }
        for (const std::string& error : ProtocolErrors()) failure = where + "protocol: " + error;

        ClearLog();
        ClearArguments();
        ClearSheet();
        if ((n + 1) % (calls / CHECKPOINTS > 0 ? calls / CHECKPOINTS : 1) == 0) resident.push_back(ResidentPages());
    }
    SetAutoFree(true);
    ASSERT_EQ(failure, "");
    // Every block the add-in took was an array result, and xlAutoFree gave each one back.
    EXPECT_EQ(PlatformGlobalAllocCount() - blocksBefore, arrays);
    EXPECT_GT(arrays, calls / 4);
    std::printf("%lld calls, %lld array results, every result block freed\n", calls, arrays);

    if (calls < LONG_RUN || resident.size() < static_cast<size_t>(CHECKPOINTS) || resident.front() < 0) return;
    // After a tenth of the run the process has seen every size it will see; from then on it stays.
    const long settled = resident[1];
    long highest = settled;
    for (size_t i = 2; i < resident.size(); ++i) highest = highest > resident[i] ? highest : resident[i];
    std::printf("resident memory: %ld pages after a tenth of %lld calls, at most %ld pages after\n", settled, calls,
                highest);
    EXPECT_LE(highest - settled, RESIDENT_SLACK_PAGES) << "resident memory grew over the session";
}
