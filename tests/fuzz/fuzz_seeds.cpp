// Writes the seed corpus of every fuzz target: `fuzz_seeds <corpus folder>`. Each seed is one call
// the targets' byte layout describes: the worked examples, the shapes and kinds that are refused, the
// uncalculated cells, the 65,535-row limit and the faults, so that fuzzing starts from every road.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>

#include "tests/fuzz/fuzz_arguments.h"

using namespace fuzz;

namespace {

// Composes inputs byte by byte with the Put functions and writes each to a file under the corpus
// folder, in a subfolder named after its target. The order of the Put calls is the input format:
// for the worksheet targets the fault header, then a function byte where the target has several
// functions, then the arguments from left to right. The entry-point seeds have no fault header and
// are plain sequences of operations. main sets the folder before any seeds are written, since Save
// builds its paths from it.
std::string folder;

// Names must be unique within a target, because an existing file is overwritten. The result of
// mkdir is not looked at: the folder usually exists already, and if it could not be made, fopen
// fails and the seed is reported and skipped while the others go on.
void Save(const char* target, const std::string& name, const ByteWriter& out) {
    const std::string directory = folder + "/" + target;
    mkdir(directory.c_str(), 0755);
    const std::string path = directory + "/" + name;
    // Binary mode, as the bytes must reach the file unchanged.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(out.bytes.data(), 1, out.bytes.size(), file);
    std::fclose(file);
}

size_t NotableIndex(double value) {
    const std::vector<double>& numbers = NotableNumbers();
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (std::memcmp(&numbers[i], &value, sizeof value) == 0) return i;
    }
    std::fprintf(stderr, "%g is not a notable number\n", value);
    return 0;
}

void Number(ByteWriter& out, double value) {
    PutKind(out, ARG_NUMBER);
    PutNumber(out, value);
}


void Text(ByteWriter& out, const std::string& text) {
    PutKind(out, ARG_TEXT);
    PutText(out, text);
}

// A reference to one cell holding the number.
void CellHolding(ByteWriter& out, double value) {
    PutColumn(out, ARG_SREF, {value});
}

// `rows` rows of a seeded series (a walk of prices, or one full of odd values).
void Series(ByteWriter& out, ArgumentKind kind, uint16_t rows, GridFill fill, uint32_t seed, uint16_t firstRow = 0) {
    // The zero before the placement is the number of special elements, where SeriesWith passes
    // one; the fill alone decides the values.
    PutGridHead(out, kind, rows, 1, firstRow, 0, PLACE_FIRST);
    PutGridFill(out, fill, seed);
}

// A walk of `rows` rows with one element of `kind` at the given place.
void SeriesWith(ByteWriter& out, ArgumentKind kind, uint16_t rows, ElementKind element, GridPlacement placement) {
    // The order is head, element kind, the element's own value if it has one, then the fill. Empty
    // and uncalculated elements carry no value, so nothing is written for them; a stray byte there
    // would shift everything after it.
    PutGridHead(out, kind, rows, 1, 0, 1, placement);
    PutElementKind(out, element);
    if (element == ELEMENT_TEXT) PutText(out, "3");
    if (element == ELEMENT_ERROR) PutByte(out, 6);  // #N/A
    if (element == ELEMENT_BOOL) PutByte(out, 1);
    PutGridFill(out, FILL_WALK, 7);
}

// The usual beginning of a worksheet seed: a header that arms nothing.
ByteWriter Start() {
    ByteWriter out;
    PutNoFaults(out);
    return out;
}

// Arms a fault on coercion number `nth`, counted from 0. The header stores the position of the
// code in FailureCodes() and not the code itself, since that is how the target looks it up.
ByteWriter StartWithCoercionFault(unsigned nth, int code) {
    ByteWriter out;
    PutByte(out, FAULTS_ARMED | FAULT_COERCION_1);
    PutByte(out, nth);
    for (size_t i = 0; i < FailureCodes().size(); ++i) {
        if (FailureCodes()[i] == code) {
            PutByte(out, static_cast<unsigned>(i));
            break;
        }
    }
    return out;
}

// `after` is the number of allocations that still succeed: 0 makes the first one fail. `global`
// chooses between the result's global block and the zero-filled allocations.
ByteWriter StartWithAllocationFault(bool global, unsigned after) {
    ByteWriter out;
    PutByte(out, FAULTS_ARMED | (global ? FAULT_GLOBAL_ALLOC : FAULT_ZERO_ALLOC));
    PutByte(out, after);
    return out;
}

// The position is the function byte written into the seed, while the text merely names the file.
// The order therefore has to agree with the target's own numbering.
const char* const SINGLE[] = {"RegMovAvg", "ExpMovAvg", "WeightMovAvg", "RelStrIndex",
                              "PercRange", "StandardDeviation", "Momentum", "Oscillator"};

void SingleSeeds() {
    const char* target = "single_series";
    for (unsigned code = 0; code < 8; ++code) {
        // Function 1, ExpMovAvg, takes a smoothing factor here, where the others take a period in
        // rows.
        const double parameter = code == 1 ? 0.35 : 3.0;
        ByteWriter walk = Start();
        PutByte(walk, code);
        Series(walk, ARG_SREF, 30, FILL_WALK, code + 1);
        Number(walk, parameter);
        Save(target, std::string(SINGLE[code]) + "-walk", walk);

        ByteWriter odd = Start();
        PutByte(odd, code);
        Series(odd, ARG_ARRAY, 200, FILL_ODD_SERIES, 100 + code);
        PutKind(odd, ARG_NUMBER);
        // The factor comes from the list of notable numbers, by its index. The other functions get
        // a period relative to the rows: 200 - 190 = 10.
        if (code == 1) PutNotable(odd, NotableIndex(0.5));
        else PutRowsPlus(odd, -190);
        Save(target, std::string(SINGLE[code]) + "-odd-values", odd);

        // The period equal to the row count, from a reference far down the sheet.
        ByteWriter whole = Start();
        PutByte(whole, code);
        // Forty rows from row offset 60000. A period of rows plus 0 is 40, which leaves a single
        // window.
        Series(whole, ARG_REF, 40, FILL_WALK, 5, 60000);
        // A factor of 1 stands in for the whole window, since ExpMovAvg has no period.
        if (code == 1) Number(whole, 1.0);
        else {
            PutKind(whole, ARG_NUMBER);
            PutRowsPlus(whole, 0);
        }
        Save(target, std::string(SINGLE[code]) + "-whole-window", whole);
    }

    ByteWriter example = Start();
    PutByte(example, 0);
    // The fourth of seven values is MISSING_VALUE, so windows before, across and after the gap are
    // met.
    PutColumn(example, ARG_ARRAY, {1, 2, 3, -999, 5, 6, 7});
    // 2.9 tells cutting off from rounding: the one gives a period of 2, the other 3.
    CellHolding(example, 2.9);
    Save(target, "regmovavg-gap-period-in-a-cell", example);

    // The smallest input there is: one value with a parameter of 1, which is a valid period as
    // well as a valid factor.
    for (unsigned code : {0u, 1u, 2u}) {
        ByteWriter one = Start();
        PutByte(one, code);
        PutColumn(one, ARG_ARRAY, {7});
        Number(one, 1);
        Save(target, std::string(SINGLE[code]) + "-one-row", one);
    }

    ByteWriter leading = Start();
    PutByte(leading, 0);
    // With no real value anywhere, a search for the first usable row runs to the end of the
    // column.
    PutColumn(leading, ARG_SREF, {-999, -999, -999});
    Number(leading, 2);
    Save(target, "regmovavg-nothing-but-missing", leading);

    // Windows without any move after the carried sums picked up residue, and NaN (inf - inf).
    ByteWriter flat = Start();
    PutByte(flat, 3);
    // The three 0.7s give two moves of zero, a flat window of 2 after decimal moves that do not
    // cancel exactly. From 1e308 to -1e308 the move is beyond the double range and becomes minus
    // infinity; the step to INFINITY and back to 5 adds infinities of both signs, whose sum is
    // NaN. The last 5s are flat again behind that.
    PutColumn(flat, ARG_SREF, {0.3, 1.9, 2.9, 1.4, 0.7, 0.7, 0.7, 1e308, -1e308, INFINITY, 5, 5, 5});
    Number(flat, 2);
    Save(target, "relstrindex-flat-windows-after-residue", flat);

    ByteWriter arrayPeriod = Start();
    PutByte(arrayPeriod, 3);
    PutColumn(arrayPeriod, ARG_SREF, {10, 11, 10.5, 12, 11, 11.5});
    // The period comes as an array of one element, neither a number nor a cell.
    PutColumn(arrayPeriod, ARG_ARRAY, {3});
    Save(target, "relstrindex-period-array", arrayPeriod);

    // Two writers run one after the other, data first, as the arguments stand in the input.
    // Lambdas that capture nothing convert to these plain function pointers, so the table needs no
    // other storage.
    struct Refusal {
        const char* name;
        void (*data)(ByteWriter&);
        void (*parameter)(ByteWriter&);
    };
    // Mostly one argument is odd and the other plain, so that the oddity alone decides the answer.
    // In "uncalculated-data" the period is a text as well, which brings in the order in which the
    // arguments are judged. Some rows, such as "period-int", put an ordinary value in an unusual
    // type.
    const Refusal refusals[] = {
        {"two-columns", [](ByteWriter& o) { PutGridHead(o, ARG_SREF, 5, 2, 0, 0, PLACE_FIRST); PutGridFill(o, FILL_WALK, 1); },
         [](ByteWriter& o) { Number(o, 2); }},
        {"row-array", [](ByteWriter& o) { PutGridHead(o, ARG_ARRAY, 1, 3, 0, 0, PLACE_FIRST); PutGridFill(o, FILL_WALK, 1); },
         [](ByteWriter& o) { Number(o, 2); }},
        {"zero-rows", [](ByteWriter& o) { PutGridHead(o, ARG_ARRAY, 0, 1, 0, 0, PLACE_FIRST); PutGridFill(o, FILL_WALK, 1); },
         [](ByteWriter& o) { Number(o, 1); }},
        {"empty-cell-last", [](ByteWriter& o) { SeriesWith(o, ARG_SREF, 9, ELEMENT_NIL, PLACE_LAST); },
         [](ByteWriter& o) { Number(o, 2); }},
        {"text-cell", [](ByteWriter& o) { SeriesWith(o, ARG_REF, 9, ELEMENT_TEXT, PLACE_SPREAD); },
         [](ByteWriter& o) { Number(o, 2); }},
        {"error-element", [](ByteWriter& o) { SeriesWith(o, ARG_ARRAY, 9, ELEMENT_ERROR, PLACE_FIRST); },
         [](ByteWriter& o) { Number(o, 2); }},
        {"uncalculated-data", [](ByteWriter& o) { SeriesWith(o, ARG_SREF, 9, ELEMENT_UNCALCULATED, PLACE_LAST); },
         [](ByteWriter& o) { Text(o, "2"); }},
        {"number-as-data", [](ByteWriter& o) { Number(o, 3); }, [](ByteWriter& o) { Number(o, 1); }},
        {"text-as-data", [](ByteWriter& o) { Text(o, "1"); }, [](ByteWriter& o) { Number(o, 1); }},
        {"null-data", [](ByteWriter& o) { PutKind(o, ARG_NULL); }, [](ByteWriter& o) { Number(o, 1); }},
        {"flagged-reference", [](ByteWriter& o) {
             // The tag is written raw to carry a flag that the normal kinds do not have. The shape
             // then needs PutGridShape, because PutGridHead would write a kind of its own.
             PutKind(o, ARG_RAW_TAG);
             PutU16(o, xltypeSRef | xlbitXLFree);
             PutGridShape(o, true, 4, 1, 0, 0, PLACE_FIRST);
             PutGridFill(o, FILL_WALK, 1);
         },
         [](ByteWriter& o) { Number(o, 2); }},
        {"broken-reference", [](ByteWriter& o) { PutKind(o, ARG_BROKEN_REF); PutByte(o, 1); },
         [](ByteWriter& o) { Number(o, 2); }},
        {"uncalculated-period", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); },
         [](ByteWriter& o) { SeriesWith(o, ARG_SREF, 1, ELEMENT_UNCALCULATED, PLACE_FIRST); }},
        {"period-two-cells", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); },
         [](ByteWriter& o) { PutColumn(o, ARG_SREF, {2, 3}); }},
        {"period-empty-cell", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); },
         [](ByteWriter& o) { SeriesWith(o, ARG_SREF, 1, ELEMENT_NIL, PLACE_FIRST); }},
        {"period-text", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); }, [](ByteWriter& o) { Text(o, "3"); }},
        {"period-int", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); },
         [](ByteWriter& o) { PutKind(o, ARG_INT); PutU16(o, 3); }},
        {"period-missing", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); }, [](ByteWriter& o) { PutKind(o, ARG_MISSING); }},
        {"period-nan", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); },
         [](ByteWriter& o) { PutKind(o, ARG_NUMBER); PutNotable(o, NotableIndex(std::numeric_limits<double>::quiet_NaN())); }},
        {"period-huge", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); },
         [](ByteWriter& o) { PutKind(o, ARG_NUMBER); PutNotable(o, NotableIndex(1e300)); }},
        {"period-just-below-two", [](ByteWriter& o) { Series(o, ARG_SREF, 9, FILL_WALK, 3); },
         [](ByteWriter& o) { Number(o, 1.9); }},
    };
    // 21 rows for three functions make 63 seeds. ExpMovAvg (1) gets the same second arguments as
    // the others here, so a 2 or 3 reaches it as its factor.
    for (unsigned code : {0u, 1u, 3u}) {
        for (const Refusal& refusal : refusals) {
            ByteWriter out = Start();
            PutByte(out, code);
            refusal.data(out);
            refusal.parameter(out);
            Save(target, std::string(SINGLE[code]) + "-" + refusal.name, out);
        }
    }

    // The largest column there is, through each kind of argument.
    for (ArgumentKind kind : {ARG_SREF, ARG_REF, ARG_ARRAY}) {
        ByteWriter out = Start();
        // The references go to StandardDeviation (5) and the array to Momentum (6).
        PutByte(out, kind == ARG_ARRAY ? 6 : 5);
        // 65535 is also the most that the uint16_t row count can hold. With a period of 10 the
        // windows take about 655,000 steps, well under STEP_BUDGET.
        Series(out, kind, 65535, FILL_WALK, 11);
        Number(out, 10);
        Save(target, std::string("largest-column-") + (kind == ARG_SREF ? "sref" : kind == ARG_REF ? "ref" : "array"), out);
    }

    // Excel refusing a coercion, and memory running out at each allocation of a call.
    for (int code : {xlretUncalced, xlretFailed, xlretAbort}) {
        // The period sits in a cell so that the call has a second coercion: nth 0 strikes the
        // first one asked for, nth 1 the next.
        for (unsigned nth : {0u, 1u}) {
            ByteWriter out = StartWithCoercionFault(nth, code);
            PutByte(out, 2);
            Series(out, ARG_SREF, 12, FILL_WALK, 4);
            CellHolding(out, 3);
            Save(target, "coercion-" + std::to_string(nth) + "-answers-" + std::to_string(code), out);
        }
    }
    // The period is a plain number here, and the function is PercRange (4).
    for (unsigned after : {0u, 1u, 2u}) {
        ByteWriter out = StartWithAllocationFault(false, after);
        PutByte(out, 4);
        Series(out, ARG_SREF, 12, FILL_WALK, 4);
        Number(out, 3);
        Save(target, "series-allocation-" + std::to_string(after) + "-fails", out);
    }
    // The other kind of memory: here the block for the result fails, after StandardDeviation (5)
    // has been given good arguments.
    ByteWriter block = StartWithAllocationFault(true, 0);
    PutByte(block, 5);
    Series(block, ARG_SREF, 12, FILL_WALK, 4);
    Number(block, 3);
    Save(target, "result-block-allocation-fails", block);
}

// The function byte counts Correlation, Ratio, OnBalVolume from 0, in the order of FUNCTIONS in
// the pair target. Both arguments are whole series, written first then second.
void PairSeeds() {
    const char* target = "pair_series";
    const char* names[] = {"Correlation", "Ratio", "OnBalVolume"};
    for (unsigned code = 0; code < 3; ++code) {
        const std::string name = names[code];
        ByteWriter walk = Start();
        PutByte(walk, code);
        Series(walk, ARG_SREF, 30, FILL_WALK, 1);
        Series(walk, ARG_REF, 30, FILL_WALK, 2);
        Save(target, name + "-walks", walk);

        ByteWriter odd = Start();
        PutByte(odd, code);
        // Different seeds for the two series, 3 + code and 30 + code, so that their odd values do
        // not fall on the same rows by construction.
        Series(odd, ARG_ARRAY, 150, FILL_ODD_SERIES, 3 + code);
        Series(odd, ARG_ARRAY, 150, FILL_ODD_SERIES, 30 + code);
        Save(target, name + "-odd-values", odd);

        // Below four rows the regression's output is longer than the data, so the lengths 1 to 4
        // cover both sides of that edge.
        for (uint16_t rows : {1, 2, 3, 4}) {
            ByteWriter few = Start();
            PutByte(few, code);
            Series(few, ARG_SREF, rows, FILL_WALK, rows);
            Series(few, ARG_SREF, rows, FILL_WALK, rows + 10);
            Save(target, name + "-rows-" + std::to_string(rows), few);
        }

        // Two good series whose lengths differ by one; the second is read against the first's row
        // count.
        ByteWriter lengths = Start();
        PutByte(lengths, code);
        Series(lengths, ARG_SREF, 5, FILL_WALK, 1);
        Series(lengths, ARG_SREF, 6, FILL_WALK, 2);
        Save(target, name + "-five-and-six-rows", lengths);

        // A single number where a series of five rows is wanted.
        ByteWriter constant = Start();
        PutByte(constant, code);
        Series(constant, ARG_SREF, 5, FILL_WALK, 1);
        Number(constant, 5);
        Save(target, name + "-number-second", constant);

        // Both arguments are at fault, and the answers differ: the shape of the first has to win
        // over the uncalculated cell of the second, because the second is not read once the first
        // has failed.
        ByteWriter wide = Start();
        PutByte(wide, code);
        PutGridHead(wide, ARG_SREF, 5, 2, 0, 0, PLACE_FIRST);
        PutGridFill(wide, FILL_WALK, 1);
        SeriesWith(wide, ARG_SREF, 5, ELEMENT_UNCALCULATED, PLACE_FIRST);
        Save(target, name + "-two-columns-then-uncalculated", wide);

        ByteWriter blank = Start();
        PutByte(blank, code);
        Series(blank, ARG_SREF, 9, FILL_WALK, 1);
        SeriesWith(blank, ARG_SREF, 9, ELEMENT_NIL, PLACE_LAST);
        Save(target, name + "-empty-cell-second", blank);

        // Here the first series is good, so the uncalculated cell of the second is reached and
        // decides the outcome.
        ByteWriter late = Start();
        PutByte(late, code);
        Series(late, ARG_SREF, 9, FILL_WALK, 1);
        SeriesWith(late, ARG_REF, 9, ELEMENT_UNCALCULATED, PLACE_SPREAD);
        Save(target, name + "-uncalculated-second", late);

        // Both columns are as long as can be, one as an array and one as a reference, the second
        // full of odd values.
        ByteWriter largest = Start();
        PutByte(largest, code);
        Series(largest, ARG_ARRAY, 65535, FILL_WALK, 1);
        Series(largest, ARG_SREF, 65535, FILL_ODD_SERIES, 2);
        Save(target, name + "-largest-columns", largest);
    }

    // Small enough to check by hand: the least-squares line of the second series on the first is
    // 1.9x + 1, with means 2.5 and 5.75.
    ByteWriter example = Start();
    PutByte(example, 0);
    PutColumn(example, ARG_ARRAY, {1, 2, 3, 4});
    PutColumn(example, ARG_SREF, {3, 5, 6, 9});
    Save(target, "correlation-example", example);

    ByteWriter ratio = Start();
    PutByte(ratio, 1);
    // Zeros of both signs, because 0 and -0.0 compare equal but divide to opposite infinities. The
    // missing value of the second series stands in the last row, away from the zeros.
    PutColumn(ratio, ARG_SREF, {2, 0, 4, -0.0, 1});
    PutColumn(ratio, ARG_ARRAY, {10, 5, 1, 3, -999});
    Save(target, "ratio-zero-divisors", ratio);

    ByteWriter volume = Start();
    PutByte(volume, 2);
    // The prices rise, stay, fall, rise and fall twice, so each outcome of comparing with the row
    // before occurs. The drop to 5 comes with a volume of 0.
    PutColumn(volume, ARG_SREF, {10, 11, 11, 9, 12, 5, 4});
    PutColumn(volume, ARG_SREF, {100, 200, 300, 400, 500, 0, 999});
    Save(target, "onbalvolume-example", volume);

    for (unsigned nth : {0u, 1u}) {
        for (int code : {xlretUncalced, xlretFailed}) {
            ByteWriter out = StartWithCoercionFault(nth, code);
            // The fault's number also serves as the function byte: 0 is tried on Correlation, 1 on
            // Ratio.
            PutByte(out, nth);
            Series(out, ARG_SREF, 8, FILL_WALK, 1);
            Series(out, ARG_SREF, 8, FILL_WALK, 2);
            Save(target, "coercion-" + std::to_string(nth) + "-answers-" + std::to_string(code), out);
        }
    }
    for (unsigned after : {0u, 1u, 2u}) {
        ByteWriter out = StartWithAllocationFault(false, after);
        // As above, the count picks the function too, so the third allocation fails in OnBalVolume
        // alone.
        PutByte(out, after);
        Series(out, ARG_SREF, 8, FILL_WALK, 1);
        Series(out, ARG_SREF, 8, FILL_WALK, 2);
        Save(target, "series-allocation-" + std::to_string(after) + "-fails", out);
    }
    ByteWriter block = StartWithAllocationFault(true, 0);
    PutByte(block, 0);
    Series(block, ARG_SREF, 8, FILL_WALK, 1);
    Series(block, ARG_SREF, 8, FILL_WALK, 2);
    Save(target, "result-block-allocation-fails", block);
}

// This target has a single function, so no function byte follows the fault header: the series
// comes at once, then three periods.
void StochasticsSeeds() {
    const char* target = "stochastics";
    // Writes the periods in the order of the arguments; swapping two lines would give a valid seed
    // for another call.
    auto periods = [](ByteWriter& out, double k, double d, double s) {
        Number(out, k);
        Number(out, d);
        Number(out, s);
    };

    ByteWriter example = Start();
    PutColumn(example, ARG_SREF, {10, 12, 11, 13, 15, 14, 16, 18});
    periods(example, 3, 2, 2);
    Save(target, "example", example);

    ByteWriter single = Start();
    // One row with periods of 1, the smallest windows possible.
    PutColumn(single, ARG_SREF, {42});
    periods(single, 1, 1, 1);
    Save(target, "one-row", single);

    // Belongs with the next seed: the same periods with seven rows and with six stand on either
    // side of the length that is just enough.
    ByteWriter tight = Start();
    Series(tight, ARG_SREF, 7, FILL_WALK, 1);
    periods(tight, 3, 2, 2);
    Save(target, "seven-rows-just-enough", tight);

    ByteWriter short6 = Start();
    Series(short6, ARG_SREF, 6, FILL_WALK, 1);
    periods(short6, 3, 2, 2);
    Save(target, "six-rows-too-few", short6);

    ByteWriter fractions = Start();
    Series(fractions, ARG_ARRAY, 20, FILL_WALK, 2);
    // Cut off these are 3, 2 and 2; rounded they would be 4, 2 and 3.
    periods(fractions, 3.9, 2.2, 2.999);
    Save(target, "fractional-periods", fractions);

    ByteWriter odd = Start();
    Series(odd, ARG_ARRAY, 300, FILL_ODD_SERIES, 9);
    periods(odd, 14, 3, 3);
    Save(target, "odd-values", odd);

    ByteWriter cells = Start();
    Series(cells, ARG_SREF, 20, FILL_WALK, 3);
    // The three periods arrive through three kinds of argument: a sheet reference, an array and a
    // full reference. CellHolding makes only the first kind, hence PutColumn for the others.
    CellHolding(cells, 3);
    PutColumn(cells, ARG_ARRAY, {2});
    PutColumn(cells, ARG_REF, {2});
    Save(target, "periods-in-cells", cells);

    ByteWriter late = Start();
    Series(late, ARG_SREF, 20, FILL_WALK, 3);
    // The first period is too small and the last is uncalculated. The answer shows whether the
    // later arguments are still read once an earlier one is known to be bad.
    Number(late, 0.5);
    Number(late, 2);
    SeriesWith(late, ARG_SREF, 1, ELEMENT_UNCALCULATED, PLACE_FIRST);
    Save(target, "bad-k-uncalculated-slow", late);

    ByteWriter text = Start();
    Series(text, ARG_SREF, 20, FILL_WALK, 3);
    Number(text, 3);
    // The text stands in the middle period, with good numbers on both sides.
    Text(text, "3");
    Number(text, 2);
    Save(target, "text-period", text);

    ByteWriter wide = Start();
    PutGridHead(wide, ARG_SREF, 10, 2, 0, 0, PLACE_FIRST);
    PutGridFill(wide, FILL_WALK, 1);
    periods(wide, 3, 2, 2);
    Save(target, "two-columns", wide);

    ByteWriter blank = Start();
    SeriesWith(blank, ARG_SREF, 10, ELEMENT_NIL, PLACE_SPREAD);
    periods(blank, 3, 2, 2);
    Save(target, "empty-cell", blank);

    ByteWriter missing = Start();
    // Equal prices leave no distance between the highest and the lowest of a window, and the
    // missing value interrupts them after four rows.
    PutColumn(missing, ARG_SREF, {5, 5, 5, 5, -999, 5, 5, 5, 5, 5, 5, 5});
    periods(missing, 2, 2, 2);
    Save(target, "flat-with-missing", missing);

    ByteWriter largest = Start();
    Series(largest, ARG_ARRAY, 65535, FILL_WALK, 4);
    periods(largest, 14, 3, 3);
    Save(target, "largest-column", largest);

    // The periods are given relative to the 30 rows: 30 - 20 = 10, 30 - 25 = 5 and 30 - 28 = 2.
    ByteWriter bounds = Start();
    Series(bounds, ARG_SREF, 30, FILL_WALK, 4);
    PutKind(bounds, ARG_NUMBER);
    PutRowsPlus(bounds, -20);
    PutKind(bounds, ARG_NUMBER);
    PutRowsPlus(bounds, -25);
    PutKind(bounds, ARG_NUMBER);
    PutRowsPlus(bounds, -28);
    Save(target, "periods-near-the-bound", bounds);

    // Series and periods are all references, so there is a fourth coercion for nth 3 to strike.
    // That one answers with a failure, the other two with uncalculated.
    for (unsigned nth : {0u, 1u, 3u}) {
        ByteWriter out = StartWithCoercionFault(nth, nth == 3 ? xlretFailed : xlretUncalced);
        Series(out, ARG_SREF, 12, FILL_WALK, 1);
        CellHolding(out, 3);
        CellHolding(out, 2);
        CellHolding(out, 2);
        Save(target, "coercion-" + std::to_string(nth) + "-fails", out);
    }
    // Goes further than the other targets' 0 to 2, up to a fault on the sixth allocation.
    for (unsigned after : {0u, 1u, 3u, 5u}) {
        ByteWriter out = StartWithAllocationFault(false, after);
        Series(out, ARG_SREF, 12, FILL_WALK, 1);
        periods(out, 3, 2, 2);
        Save(target, "series-allocation-" + std::to_string(after) + "-fails", out);
    }
    ByteWriter block = StartWithAllocationFault(true, 0);
    Series(block, ARG_SREF, 12, FILL_WALK, 1);
    periods(block, 3, 2, 2);
    Save(target, "result-block-allocation-fails", block);
}

// Entry-point operations, as the entry-point target numbers them.
enum : uint8_t { REGISTER, MANAGER, OPEN, CLOSE, ADD, REMOVE, ABOUT, FAIL_NEXT_CALL, FAIL_COERCION, FAIL_GLOBAL_ALLOC,
                 AUTO_FREE, WINDOW };

// These inputs begin straight with an operation byte, so they use a bare ByteWriter; the header
// from Start() would be read as steps.
void EntryPointSeeds() {
    const char* target = "entry_points";
    ByteWriter lifecycle;
    // These operations take no further bytes, so one byte is a whole step. The second OPEN finds
    // the menu already there after the first, and the second CLOSE finds it gone.
    for (uint8_t op : {OPEN, ADD, ABOUT, REMOVE, OPEN, CLOSE, CLOSE}) PutByte(lifecycle, op);
    Save(target, "open-alerts-close", lifecycle);

    ByteWriter names;
    // 13 is the length of the target's name table, and 13 steps stay within its limit of 16.
    for (unsigned row = 0; row < 13; ++row) {
        PutByte(names, REGISTER);
        PutByte(names, 0);  // a table name with letters flipped in case
        PutByte(names, row);
        // The mask for the case flips. Row 0 gives 0, so RegMovAvg goes in as the table spells it;
        // the product wraps around harmlessly for the other rows.
        PutU32(names, row * 0x9e3779b9u);
    }
    Save(target, "register-every-name", names);

    ByteWriter near;
    PutByte(near, REGISTER);
    PutByte(near, 1);  // cut short
    PutByte(near, 0);
    // Below 128 the byte cuts: 5 modulo the 9 letters of "RegMovAvg" leaves "RegMo".
    PutByte(near, 5);
    PutByte(near, REGISTER);
    PutByte(near, 1);  // one letter more
    PutByte(near, 0);
    // From 128 up a letter is added instead, the next byte, which makes "RegMovAvgs".
    PutByte(near, 200);
    PutByte(near, 's');
    PutByte(near, REGISTER);
    PutByte(near, 3);
    PutText(near, "");
    PutByte(near, REGISTER);
    PutByte(near, 2);  // not a text at all
    Number(near, 1);
    Save(target, "register-near-names", near);

    ByteWriter manager;
    // An operation, then the mode for TakeAction: 1 an integer, 2 a number in quarters, 0 an
    // argument of any kind.
    PutByte(manager, MANAGER);
    PutByte(manager, 1);
    PutByte(manager, 1);  // the integer 1
    PutByte(manager, MANAGER);
    PutByte(manager, 1);
    PutByte(manager, 2);
    PutByte(manager, MANAGER);
    PutByte(manager, 0);
    Text(manager, "1");
    PutByte(manager, MANAGER);
    PutByte(manager, 2);
    PutByte(manager, 5);  // 1.25
    PutByte(manager, MANAGER);
    PutByte(manager, 0);
    CellHolding(manager, 1);
    // Belongs to the step after it: the integer 1 would earn the name, but with its coercion
    // refused #VALUE! is expected.
    PutByte(manager, FAIL_COERCION);
    PutByte(manager, 0);
    PutByte(manager, MANAGER);
    PutByte(manager, 1);
    PutByte(manager, 1);
    Save(target, "manager-actions", manager);

    // Each fault is armed just before the step it is meant for. After the first of them the target
    // no longer insists on the menu, but answers and leftovers are still checked.
    ByteWriter refused;
    PutByte(refused, FAIL_NEXT_CALL);
    PutByte(refused, 0);  // xlGetName
    PutByte(refused, 2);
    PutByte(refused, OPEN);
    PutByte(refused, FAIL_NEXT_CALL);
    PutByte(refused, 1);  // xlfGetBar
    PutByte(refused, 2);
    PutByte(refused, CLOSE);
    PutByte(refused, FAIL_GLOBAL_ALLOC);
    PutByte(refused, OPEN);
    // With the registration refused, the name from row 0 has to be answered with #VALUE!.
    PutByte(refused, FAIL_NEXT_CALL);
    PutByte(refused, 2);  // xlfRegister
    PutByte(refused, 3);
    PutByte(refused, REGISTER);
    PutByte(refused, 0);
    PutByte(refused, 0);
    PutU32(refused, 0);
    PutByte(refused, FAIL_NEXT_CALL);
    PutByte(refused, 0);
    PutByte(refused, 2);
    PutByte(refused, REGISTER);
    PutByte(refused, 0);
    PutByte(refused, 12);
    // All bits set flips every letter of row 12: "kELVAROaBOUT" still has to be found, and its
    // look-up of the module name is the call refused.
    PutU32(refused, 0xffffffffu);
    Save(target, "excel-refuses", refused);

    // A release of a null record, then three window steps. Each of those is a message, two
    // parameters of four bytes and one byte that the target adds to its made-up handle.
    ByteWriter misc;
    PutByte(misc, AUTO_FREE);
    PutKind(misc, ARG_NULL);
    PutByte(misc, WINDOW);
    PutU32(misc, 0x0020);
    PutU32(misc, 0);
    PutU32(misc, 0);
    PutByte(misc, 1);
    PutByte(misc, WINDOW);
    PutU32(misc, 0x0110);
    PutU32(misc, 0);
    PutU32(misc, 0);
    PutByte(misc, 1);
    PutByte(misc, WINDOW);
    PutU32(misc, 0x0010);
    PutU32(misc, 0);
    PutU32(misc, 0);
    PutByte(misc, 1);
    Save(target, "auto-free-and-window-procedures", misc);
}

}  // namespace

// Gives 2 for wrong usage. mkdir makes one level at a time, so the folder comes first and its
// parent must already exist; Save adds the level below.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    mkdir(folder.c_str(), 0755);
    SingleSeeds();
    PairSeeds();
    StochasticsSeeds();
    EntryPointSeeds();
    return 0;
}
