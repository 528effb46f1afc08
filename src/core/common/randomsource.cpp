#include "randomsource.h"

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
} // namespace

std::uint64_t TRandomSource::Next()
{
    if (!FSeed) {
        FState = static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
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

void TRandomSource::Seed(std::optional<std::uint64_t> seed)
{
    FSeed = seed;
    FState = seed.value_or(0);
}

TRandomSource& RandomSource()
{
    static TRandomSource source;
    return source;
}

TScopedRandomSeed::TScopedRandomSeed(std::uint64_t seed) : FPrevious(RandomSource().SeedValue())
{
    RandomSource().Seed(seed);
}

TScopedRandomSeed::~TScopedRandomSeed()
{
    RandomSource().Seed(FPrevious);
}
