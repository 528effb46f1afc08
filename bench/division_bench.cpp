// Speed of the division run on synthetic grades: one tried exchange, and a whole run.
#include "support/taskfactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
        // A trial and its undo, as a trip does for a rejected pair (from a checkpoint).
        inst->EVBook().Checkpoint();
        a->ExchangeWithAnother(b);
        a->ExchangeWithAnother(b);
        benchmark::DoNotOptimize(inst->EVBook().Evaluation());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TriedExchange)->Args({300, 6})->Args({1000, 20})->Args({3000, 60});

// Same-sound groups of a large grade number about a tenth of its students. A move notifies only
// the groups of the student who moves, so a tried exchange costs about as much with them as
// without: "ratio" is the median time of a tried exchange in the grade with the groups over the
// same grade without them, both measured in this process.
void BM_TriedExchangeWithManyGroups(benchmark::State& state)
{
    const int students = static_cast<int>(state.range(0));
    const int classes = students / 50;
    auto plain = MakeSyntheticTask(students, classes, 12345);
    auto grouped = MakeSyntheticTask(students, classes, 12345);
    AddGroups(*grouped, students / 10, 2);
    for (TInst* inst : {plain.get(), grouped.get()}) {
        TScopedRandomSeed seed(1);
        inst->Execute(1);
    }
    const auto tried = [](TInst& inst, size_t from) {
        TStudents& st = inst.Students();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = from; i < from + 2000; ++i) {
            TStudent* a = st[i % st.size()];
            TStudent* b = st[(i * 7919 + 13) % st.size()];
            a->ExchangeWithAnother(b);
            a->ExchangeWithAnother(b);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> plainTimes, groupedTimes;
    size_t from = 0;
    for (auto _ : state) {
        plainTimes.push_back(tried(*plain, from));
        groupedTimes.push_back(tried(*grouped, from));
        from += 2000;
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["groups"] = students / 10;
    state.counters["ratio"] = median(groupedTimes) / median(plainTimes);
}
BENCHMARK(BM_TriedExchangeWithManyGroups)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(9);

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
BENCHMARK(BM_Execute)
    ->Args({300, 6})
    ->Args({1000, 20})
    ->Args({3000, 60})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
} // namespace

BENCHMARK_MAIN();
