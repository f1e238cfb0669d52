// The benchmark cases, shared by the Google Benchmark driver (native) and the plain timing loop
// (the 32-bit build under Wine). Names, so that figures compare run to run:
//   copy16                              read n doubles, write n 16-byte records: the floor
//   calc/<Function>/p<period>/<shape>   the computation alone
//   literal/<Function>/p<period>/<shape> the plain loop of tests/literal.cpp
//   call/<Function>/p<period>/<shape>   the worksheet call through the test host: coercion,
//                                       computation, result block, copying it out, xlAutoFree
// Shapes: walk (a random walk), falling (strictly decreasing). Two-series functions are p0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int32_t BENCH_ROWS = 65535;

enum BenchKind { BENCH_COPY, BENCH_CALC, BENCH_LITERAL, BENCH_CALL };

struct BenchCase {
    std::string name;
    BenchKind kind;
    int function;  // row of the function table; -1 for copy16
    int32_t period;
    bool falling;
};

std::vector<BenchCase> BenchCases();

// A case with its data, argument records and buffers made; `run` is one iteration. A call case needs
// the add-in loaded into the host; `error` says why a case cannot run.
struct PreparedCase {
    std::function<void()> run;
    std::string error;
};
PreparedCase PrepareCase(const BenchCase& benchCase);
// Gives back what the call cases handed the host.
void ReleaseCases();

// Which vector kernel the weighted moving average runs on this processor.
const char* WeightedKernelInUse();
