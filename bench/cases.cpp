/*
 * Builds the list of benchmark cases and turns each into a closure that runs one iteration.
 * BenchCases crosses the rows of FUNCTIONS with kind, period and shape; PrepareCase then makes the
 * data and picks the copy loop, a bare computation, or a worksheet call through the test host.
 * Data and buffers are made before the closure is returned, so their cost stays out of the timing.
 * After a call case has run, ReleaseCases clears what the host still holds.
 */
#include "bench/cases.h"

#include <cstring>
#include <memory>

#include "excel/xloper.h"
#include "host/host.h"
#include "indicators/indicators.h"
#include "indicators/moving_averages.h"
#include "platform/platform.h"
#include "tests/literal.h"
#include "tests/random_series.h"

namespace {

// Keeps the compiler from dropping or sinking work whose results nobody reads.
inline void Clobber(const void* data) {
    // The empty statement emits no instruction, but its memory clobber makes the compiler assume
    // that the data is read here, so the stores before it must be done.
    asm volatile("" : : "r"(data) : "memory");
}

// The series a computation reads and the columns it writes. Most functions fill out[0] alone; the
// ByStochs adapter passes all four.
struct Workload {
    std::vector<double> input;
    std::vector<double> second;  // volumes, or the y of a regression
    std::vector<double> out[4];
    int32_t rows() const { return static_cast<int32_t>(input.size()); }
};

// How a function takes its arguments after the first series; it decides both the periods to run
// and the records a worksheet call needs.
enum Arguments { ARGS_PERIOD, ARGS_FACTOR, ARGS_PAIR, ARGS_STOCHS };

using Computation = void (*)(Workload&, int32_t period);

// ExpMovAvg has a weighting factor, not a period: the factor that smooths like a period of p.
double FactorFor(int32_t period) {
    // This is 1 - 2 / (p + 1), the weight left on the old average: 13 / 15 = 0.867 for p = 14 and
    // 199 / 201 = 0.990 for p = 200.
    return static_cast<double>(period - 1) / static_cast<double>(period + 1);
}

// The By... templates give functions of different signatures the one type Computation. The
// function is a template argument, so each adapter calls it directly.
template <void (*F)(const double*, double*, int32_t, int32_t)>
void ByPeriod(Workload& w, int32_t period) {
    F(w.input.data(), w.out[0].data(), w.rows(), period);
}

template <void (*F)(const double*, double*, int32_t, double)>
void ByFactor(Workload& w, int32_t period) {
    F(w.input.data(), w.out[0].data(), w.rows(), FactorFor(period));
}

// Two series: the input and the second series (volumes, or the y of the regression).
template <void (*F)(const double*, const double*, double*, int32_t)>
void ByPair(Workload& w, int32_t) {
    F(w.input.data(), w.second.data(), w.out[0].data(), w.rows());
}

// Every row used, as the worksheet function passes it.
template <void (*F)(const double*, const double*, double*, int32_t, int32_t)>
void ByRegression(Workload& w, int32_t) {
    F(w.input.data(), w.second.data(), w.out[0].data(), w.rows(), w.rows());
}

// Periods p, 3, 3 as the worksheet function passes them: K = p, D = 3, M = K, S = 3.
template <void (*F)(const double*, double*, double*, double*, double*, int32_t, int32_t, int32_t, int32_t, int32_t)>
void ByStochs(Workload& w, int32_t period) {
    F(w.input.data(), w.out[0].data(), w.out[1].data(), w.out[2].data(), w.out[3].data(), w.rows(), period, 3, period,
      3);
}

// A row ties the exported name to the optimised computation and the plain loop it is compared
// with. Both must go through the same adapter, or the two figures would measure different work.
struct BenchFunction {
    const char* name;  // the worksheet function, as exported
    Arguments arguments;
    Computation calc;
    Computation literal;
};

// One line per function.
const BenchFunction FUNCTIONS[] = {
    {"RegMovAvg", ARGS_PERIOD, ByPeriod<CalcRegMovAvg>, ByPeriod<LiteralRegMovAvg>},
    {"WeightMovAvg", ARGS_PERIOD, ByPeriod<CalcWeightMovAvg>, ByPeriod<LiteralWeightMovAvg>},
    {"ExpMovAvg", ARGS_FACTOR, ByFactor<CalcExpMovAvg>, ByFactor<LiteralExpMovAvg>},
    {"RelStrIndex", ARGS_PERIOD, ByPeriod<CalcRelStrIndex>, ByPeriod<LiteralRelStrIndex>},
    {"PercRange", ARGS_PERIOD, ByPeriod<CalcPercRange>, ByPeriod<LiteralPercRange>},
    {"StandardDeviation", ARGS_PERIOD, ByPeriod<CalcStandardDeviation>, ByPeriod<LiteralStandardDeviation>},
    {"Momentum", ARGS_PERIOD, ByPeriod<CalcMomentum>, ByPeriod<LiteralMomentum>},
    {"Oscillator", ARGS_PERIOD, ByPeriod<CalcOscillator>, ByPeriod<LiteralOscillator>},
    {"Correlation", ARGS_PAIR, ByRegression<CalcCorrelation>, ByRegression<LiteralCorrelation>},
    {"Ratio", ARGS_PAIR, ByPair<CalcRatio>, ByPair<LiteralRatio>},
    {"OnBalVolume", ARGS_PAIR, ByPair<CalcOnBalVolume>, ByPair<LiteralOnBalVolume>},
    {"LanesStochs", ARGS_STOCHS, ByStochs<CalcLanesStochs>, ByStochs<LiteralLanesStochs>},
};
// BenchCase::function is an index below this count.
constexpr int FUNCTION_COUNT = sizeof(FUNCTIONS) / sizeof(FUNCTIONS[0]);

std::vector<int32_t> PeriodsOf(Arguments arguments) {
    // Functions of two series take no period; the single 0 gives them one case for each shape,
    // named p0.
    if (arguments == ARGS_PAIR) return {0};
    return {14, 200};
}

// The second series is a random walk in both shapes; only the input changes. The output columns
// get their full size here, so the computations can write by index.
std::shared_ptr<Workload> MakeWorkload(bool falling) {
    auto w = std::make_shared<Workload>();
    w->input = falling ? Falling(BENCH_ROWS) : RandomWalk(1, BENCH_ROWS);
    w->second = RandomWalk(2, BENCH_ROWS);
    for (std::vector<double>& out : w->out) out.assign(BENCH_ROWS, 0.0);
    return w;
}

// The floor the report divides by: one double read and one record written for each row, with no
// arithmetic.
PreparedCase PrepareCopy() {
    auto input = std::make_shared<std::vector<double>>(RandomWalk(1, BENCH_ROWS));
    auto cells = std::make_shared<std::vector<XLOPER>>(BENCH_ROWS);
    // The closure shares ownership of both buffers, so they live as long as any copy of it.
    return {[input, cells] {
                const double* x = input->data();
                XLOPER* c = cells->data();
                for (int32_t i = 0; i < BENCH_ROWS; ++i) {
                    c[i].val.num = x[i];
                    c[i].xltype = xltypeNum;
                }
                Clobber(c);
            },
            ""};
}

using Function2 = XLOPER*(XLAPI*)(XLOPER*, XLOPER*);
using Function4 = XLOPER*(XLAPI*)(XLOPER*, XLOPER*, XLOPER*, XLOPER*);

// What Excel does with a returned array: copy its elements into the cells, then xlAutoFree.
bool TakeResult(const XLOPER* returned, std::vector<XLOPER>& cells) {
    // The free flag is set in the same field as the type, so it is masked off before the
    // comparison.
    if (!returned || (returned->xltype & ~xlbitDLLFree) != xltypeMulti) return false;
    // Widened before multiplying, so the product is computed in size_t.
    size_t count = static_cast<size_t>(returned->val.array.rows) * returned->val.array.columns;
    if (cells.size() < count) return false;
    std::memcpy(cells.data(), returned->val.array.lparray, count * sizeof(XLOPER));
    Clobber(cells.data());
    // Handed back only after the copy, because the elements are not to be read once xlAutoFree has
    // run.
    if (returned->xltype & xlbitDLLFree) host::AutoFree(returned);
    host::ClearLog();  // the host logs every call into it; a recalculation keeps no log
    return true;
}

PreparedCase PrepareCall(const BenchFunction& function, int32_t period, bool falling) {
    std::shared_ptr<Workload> w = MakeWorkload(falling);
    host::SetLogArguments(false);
    void* symbol = host::Symbol(function.name);
    if (!symbol) return {nullptr, std::string("the add-in exports no ") + function.name};
    // The first series is the first argument of every function; the switch adds the rest in the
    // order of the worksheet function's parameters.
    std::vector<XLOPER*> records = {host::Record(host::Column(w->input))};
    switch (function.arguments) {
        case ARGS_PERIOD: records.push_back(host::Record(host::Num(period))); break;
        case ARGS_FACTOR: records.push_back(host::Record(host::Num(FactorFor(period)))); break;
        case ARGS_PAIR: records.push_back(host::Record(host::Column(w->second))); break;
        case ARGS_STOCHS:
            records.push_back(host::Record(host::Num(period)));
            records.push_back(host::Record(host::Num(3)));
            records.push_back(host::Record(host::Num(3)));
            break;
    }
    // Room for the widest result, four columns: 65535 * 4 = 262140 records. TakeResult refuses an
    // array that is larger.
    auto cells = std::make_shared<std::vector<XLOPER>>(static_cast<size_t>(BENCH_ROWS) * 4);
    std::function<XLOPER*()> call;
    // The pointer type must have as many parameters as the export. The stochastics row makes 1 + 3
    // = 4 records, every other row 2.
    if (records.size() == 2) {
        auto f = reinterpret_cast<Function2>(symbol);
        call = [f, records] { return f(records[0], records[1]); };
    } else {
        auto f = reinterpret_cast<Function4>(symbol);
        call = [f, records] { return f(records[0], records[1], records[2], records[3]); };
    }
    // One trial call before any timing, so a function that answers an error is reported as a case
    // that cannot run.
    if (!TakeResult(call(), *cells)) return {nullptr, std::string(function.name) + " did not answer an array"};
    return {[call, cells, w] { TakeResult(call(), *cells); }, ""};
}

}  // namespace

// The copy case comes first, then for each function its three kinds. Nine functions with two
// periods give 9 * 3 * 2 * 2 = 108 cases and the three pair functions 3 * 3 * 1 * 2 = 18, which
// makes 127 with copy16.
std::vector<BenchCase> BenchCases() {
    std::vector<BenchCase> cases = {{"copy16", BENCH_COPY, -1, 0, false}};
    const struct {
        BenchKind kind;
        const char* prefix;
    } kinds[] = {{BENCH_CALC, "calc/"}, {BENCH_LITERAL, "literal/"}, {BENCH_CALL, "call/"}};
    for (int f = 0; f < FUNCTION_COUNT; ++f) {
        for (const auto& kind : kinds) {
            for (int32_t period : PeriodsOf(FUNCTIONS[f].arguments)) {
                for (bool falling : {false, true}) {
                    // The report splits these names at the slashes and looks figures up by them,
                    // so the form, as in calc/Momentum/p14/walk, must stay the same in both
                    // places.
                    std::string name = std::string(kind.prefix) + FUNCTIONS[f].name + "/p" + std::to_string(period) +
                                       (falling ? "/falling" : "/walk");
                    cases.push_back({name, kind.kind, f, period, falling});
                }
            }
        }
    }
    return cases;
}

PreparedCase PrepareCase(const BenchCase& c) {
    // Must come before the table is indexed, because this case has -1 as its function.
    if (c.kind == BENCH_COPY) return PrepareCopy();
    const BenchFunction& function = FUNCTIONS[c.function];
    if (c.kind == BENCH_CALL) return PrepareCall(function, c.period, c.falling);
    std::shared_ptr<Workload> w = MakeWorkload(c.falling);
    Computation computation = c.kind == BENCH_CALC ? function.calc : function.literal;
    // Copied to a local so that the closure does not depend on the caller's BenchCase.
    const int32_t period = c.period;
    return {[w, computation, period] {
                computation(*w, period);
                Clobber(w->out[0].data());
            },
            ""};
}

void ReleaseCases() {
    host::ClearArguments();
    host::ClearLog();
}

const char* WeightedKernelInUse() {
    return WeightedKernelAvailable(WEIGHTED_AVX) ? "4 lanes (AVX)" : "2 lanes (SSE2)";
}
