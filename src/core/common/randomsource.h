#pragma once

#include <cstdint>
#include <optional>

// The one random source of the process. Every run of random draws follows one seed: either
// given (Seed, StartRun with a value) or drawn once from the clock (StartRun without one, or the
// first draw of a source nobody seeded) and then kept, so that any run can be repeated from the
// seed it reports while unseeded runs still differ from one another.
class TRandomSource
{
public:
    // Where the current seed came from.
    enum class TSeedOrigin { Given, Clock };
    struct TRunSeed
    {
        std::uint64_t Value = 0;
        TSeedOrigin Origin = TSeedOrigin::Given;
        friend bool operator==(const TRunSeed&, const TRunSeed&) = default;
    };

    // A uniformly drawn integer in [0, n); n must be positive.
    std::uint64_t Draw(std::uint64_t n);

    // Starts a run: with a seed the draws repeat for that seed; without one a seed is drawn
    // from the clock. Returns the seed in force, to be recorded with the run's result.
    TRunSeed StartRun(std::optional<std::uint64_t> seed = std::nullopt);
    void Seed(std::uint64_t seed) { StartRun(seed); }
    // Forgets the seed: the next draw starts a run with a fresh clock seed.
    void Reset();
    // The seed of the current run; none before the first draw or StartRun after a Reset.
    std::optional<TRunSeed> CurrentSeed() const { return FSeed; }

    // The whole state, for saving and restoring around a scope.
    struct TState
    {
        std::optional<TRunSeed> Seed;
        std::uint64_t Position = 0;
    };
    TState State() const { return {FSeed, FState}; }
    void Restore(const TState& state);

private:
    std::uint64_t Next();

    std::optional<TRunSeed> FSeed;
    std::uint64_t FState = 0;
};

TRandomSource& RandomSource();

// Sets the process-wide seed for a scope and puts the source back as it was afterwards.
class TScopedRandomSeed
{
public:
    explicit TScopedRandomSeed(std::uint64_t seed);
    ~TScopedRandomSeed();
    TScopedRandomSeed(const TScopedRandomSeed&) = delete;
    TScopedRandomSeed& operator=(const TScopedRandomSeed&) = delete;

private:
    TRandomSource::TState FPrevious;
};
