// Speed of the trials behind the dialog "调班": every free student of the target class tried as a
// partner, with the figures that move read before and after each trial.
#include "core/results/handadjustpreview.h"
#include "support/taskfactory.h"

#include "core/balancing/tentativescheme.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <benchmark/benchmark.h>

using namespace testsupport;

namespace {

void BM_ExchangeTrials(benchmark::State& state)
{
    const int students = static_cast<int>(state.range(0));
    const int classes = static_cast<int>(state.range(1));
    auto inst = MakeSyntheticTask(students, classes, 12345);
    // The total's high and low segments, as a school balances them.
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
    TScopedRandomSeed seed(1);
    inst->Execute(1);
    TStudent* student = inst->Bans()[0]->Students().front();
    TBan* target = inst->Bans()[1];
    std::size_t partners = 0;
    for (auto _ : state) {
        const std::vector<T调班试算> trials = Get已决学生调班试算(*inst, student, target);
        partners += trials.size();
        benchmark::DoNotOptimize(trials.data());
    }
    state.counters["partners"] = static_cast<double>(partners) / static_cast<double>(state.iterations());
    state.counters["items"] = inst->EVBook().Count();
}
BENCHMARK(BM_ExchangeTrials)
    ->Args({300, 6})
    ->Args({1000, 20})
    ->Args({3000, 60})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
