// The benchmarks under Google Benchmark: the usual console lines while running (and its JSON with
// --benchmark_out), then the table of ns per row and the targets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/cases.h"
#include "bench/report.h"
#include "host/host.h"

namespace {

// The console reporter that also keeps every figure for the table at the end: the median of the
// repetitions where there are several, the one run otherwise.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            std::string name = run.run_name.function_name;
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median || !figures.count(name)) order.push_back(name);
            figures[name] = seconds * 1e9 / BENCH_ROWS;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::vector<Measurement> measurements;
        for (const std::string& name : order) {
            bool listed = false;
            for (const Measurement& m : measurements) listed = listed || m.name == name;
            if (!listed) measurements.push_back({name, figures[name]});
        }
        std::fflush(stdout);
        PrintReport(stdout, measurements, sizeof(void*) == 4);
    }

private:
    std::map<std::string, double> figures;
    std::vector<std::string> order;
};

void Run(benchmark::State& state, const BenchCase& benchCase) {
    PreparedCase prepared = PrepareCase(benchCase);
    if (!prepared.run) {
        state.SkipWithError(prepared.error.c_str());
        return;
    }
    for (auto _ : state) prepared.run();
    state.SetItemsProcessed(state.iterations() * BENCH_ROWS);
    ReleaseCases();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string error;
    if (!host::Load(host::DefaultAddinPath(), &error)) {
        std::fprintf(stderr, "cannot load the add-in %s: %s\n", host::DefaultAddinPath().c_str(), error.c_str());
        return 1;
    }
    benchmark::AddCustomContext("weighted kernel", WeightedKernelInUse());
    for (const BenchCase& benchCase : BenchCases()) {
        benchmark::RegisterBenchmark(benchCase.name.c_str(), Run, benchCase)->Unit(benchmark::kMicrosecond);
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
