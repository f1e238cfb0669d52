// A short run of the benchmarks without Google Benchmark, for the 32-bit build under Wine: each case
// is timed over a fixed budget and the same table is printed. Optional argument: a substring that
// the names of the cases to run must contain.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/cases.h"
#include "bench/report.h"
#include "host/host.h"

int main(int argc, char** argv) {
    const std::string filter = argc > 1 ? argv[1] : "";
    std::string error;
    if (!host::Load(host::DefaultAddinPath(), &error)) {
        std::fprintf(stderr, "cannot load the add-in %s: %s\n", host::DefaultAddinPath().c_str(), error.c_str());
        return 1;
    }
    std::printf("weighted kernel: %s\n", WeightedKernelInUse());
    using Clock = std::chrono::steady_clock;
    const Clock::duration budget = std::chrono::milliseconds(150);
    std::vector<Measurement> measurements;
    int status = 0;
    for (const BenchCase& benchCase : BenchCases()) {
        if (benchCase.name.find(filter) == std::string::npos) continue;
        PreparedCase prepared = PrepareCase(benchCase);
        if (!prepared.run) {
            std::fprintf(stderr, "%s: %s\n", benchCase.name.c_str(), prepared.error.c_str());
            status = 1;
            continue;
        }
        prepared.run();  // warm the caches and the allocator
        long iterations = 0;
        const Clock::time_point start = Clock::now();
        Clock::time_point now = start;
        while (iterations < 3 || now - start < budget) {
            prepared.run();
            ++iterations;
            now = Clock::now();
        }
        ReleaseCases();
        double ns = std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(iterations);
        measurements.push_back({benchCase.name, ns / BENCH_ROWS});
        std::printf("%-44s %10.1f us %6ld iterations\n", benchCase.name.c_str(), ns / 1000.0, iterations);
        std::fflush(stdout);
    }
    PrintReport(stdout, measurements, sizeof(void*) == 4);
    return status;
}
