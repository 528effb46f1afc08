#include "core/common/randomsource.h"

#include <atomic>
#include <chrono>

namespace {
// splitmix64: small, fast and of good quality; the same sequence on every platform.
std::uint64_t SplitMix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t ClockSeed()
{
    // Two runs started within one clock tick (a coarse clock) still get different seeds.
    static std::atomic<std::uint64_t> runs{0};
    std::uint64_t mixed =
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) +
        0x9E3779B97F4A7C15ull * ++runs;
    return SplitMix(mixed);
}
} // namespace

std::uint64_t TRandomSource::Next()
{
    if (!FSeed)
        StartRun();
    return SplitMix(FState);
}

std::uint64_t TRandomSource::Draw(std::uint64_t n)
{
    // Rejection keeps the draw uniform for any n.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n);
    std::uint64_t v;
    do {
        v = Next();
    } while (v >= limit);
    return v % n;
}

TRandomSource::TRunSeed TRandomSource::StartRun(std::optional<std::uint64_t> seed)
{
    FSeed = seed ? TRunSeed{*seed, TSeedOrigin::Given} : TRunSeed{ClockSeed(), TSeedOrigin::Clock};
    FState = FSeed->Value;
    return *FSeed;
}

void TRandomSource::Reset()
{
    FSeed.reset();
    FState = 0;
}

void TRandomSource::Restore(const TState& state)
{
    FSeed = state.Seed;
    FState = state.Position;
}

TRandomSource& RandomSource()
{
    static TRandomSource source;
    return source;
}

TScopedRandomSeed::TScopedRandomSeed(std::uint64_t seed) : FPrevious(RandomSource().State())
{
    RandomSource().StartRun(seed);
}

TScopedRandomSeed::~TScopedRandomSeed()
{
    RandomSource().Restore(FPrevious);
}
