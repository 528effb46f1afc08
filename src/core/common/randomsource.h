#pragma once

#include <cstdint>
#include <optional>

// The one random source of the process. Unseeded (the default) it re-seeds from the clock
// before every draw, so two runs of one task may differ. Seeded, the sequence of draws is
// fixed, which makes a whole division reproducible.
class TRandomSource
{
public:
    // A uniformly drawn integer in [0, n); n must be positive.
    std::uint64_t Draw(std::uint64_t n);

    void Seed(std::optional<std::uint64_t> seed);
    std::optional<std::uint64_t> SeedValue() const { return FSeed; }

private:
    std::uint64_t Next();

    std::optional<std::uint64_t> FSeed;
    std::uint64_t FState = 0;
};

TRandomSource& RandomSource();

// Sets the process-wide seed for a scope and restores the clock behaviour afterwards.
class TScopedRandomSeed
{
public:
    explicit TScopedRandomSeed(std::uint64_t seed);
    ~TScopedRandomSeed();
    TScopedRandomSeed(const TScopedRandomSeed&) = delete;
    TScopedRandomSeed& operator=(const TScopedRandomSeed&) = delete;

private:
    std::optional<std::uint64_t> FPrevious;
};
