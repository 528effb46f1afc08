// Speed of the division run on synthetic grades: one tried exchange, and a whole run.
#include "support/taskfactory.h"

#include <benchmark/benchmark.h>

using namespace testsupport;

namespace {
void AddGroups(TInst& inst, int count, int size)
{
    for (int g = 0; g < count; ++g) {
        TSanInfo members;
        for (int k = 0; k < size; ++k)
            members.Add(inst.Students()[static_cast<size_t>((g * 37 + k * 101) % inst.Students().GetNOS())]);
        inst.Sans().Add(members);
    }
}

std::unique_ptr<TInst> Grade(int students, int classes)
{
    auto inst = MakeSyntheticTask(students, classes, 12345);
    AddGroups(*inst, students / 100, 4);
    return inst;
}

void BM_TriedExchange(benchmark::State& state)
{
    const int students = static_cast<int>(state.range(0));
    const int classes = static_cast<int>(state.range(1));
    auto inst = Grade(students, classes);
    TScopedRandomSeed seed(1);
    inst->Execute(1);
    TStudents& st = inst->Students();
    size_t i = 0;
    for (auto _ : state) {
        TStudent* a = st[i % st.size()];
        TStudent* b = st[(i * 7919 + 13) % st.size()];
        ++i;
        // A trial and its undo, as a trip does for a rejected pair.
        a->ExchangeWithAnother(b);
        a->ExchangeWithAnother(b);
        benchmark::DoNotOptimize(inst->EVBook().Evaluation());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TriedExchange)->Args({300, 6})->Args({1000, 20})->Args({3000, 60});

void BM_Execute(benchmark::State& state)
{
    const int students = static_cast<int>(state.range(0));
    const int classes = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto inst = Grade(students, classes);
        TScopedRandomSeed seed(7);
        state.ResumeTiming();
        inst->Execute(TUserPrefs().TripLimit());
        benchmark::DoNotOptimize(inst->EVBook().Evaluation());
        state.counters["trips"] = inst->LastTripCount();
    }
}
BENCHMARK(BM_Execute)->Args({300, 6})->Args({1000, 20})->Args({3000, 60})->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
