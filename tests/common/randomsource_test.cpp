/*
 * Checks that draws from the shared random source can be replayed from the seed it reports,
 * whether that seed came from the clock or the caller. Since the source outlives each test, the
 * tests put back its saved state or reset it when done.
 */
#include "core/common/randomsource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint64_t> Draws(int n)
{
    std::vector<std::uint64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(RandomSource().Draw(1000000));
    return out;
}

TEST(RandomSource, AClockSeedIsDrawnOnceAndRepeatsTheRun)
{
    // Must be taken before StartRun, which replaces the state being saved.
    const TRandomSource::TState saved = RandomSource().State();
    const TRandomSource::TRunSeed first = RandomSource().StartRun();
    EXPECT_EQ(first.Origin, TRandomSource::TSeedOrigin::Clock);
    const std::vector<std::uint64_t> run = Draws(40);
    // The seed stays the run's seed however many draws follow.
    EXPECT_EQ(RandomSource().CurrentSeed(), first);

    // Given back as an explicit seed, it repeats the same draws.
    EXPECT_EQ(RandomSource().StartRun(first.Value).Origin, TRandomSource::TSeedOrigin::Given);
    // Matches only because StartRun begins again at the first draw of that seed.
    EXPECT_EQ(Draws(40), run);

    // Another clock-seeded run differs.
    const TRandomSource::TRunSeed second = RandomSource().StartRun();
    EXPECT_NE(second.Value, first.Value);
    EXPECT_NE(Draws(40), run);
    RandomSource().Restore(saved);
}

TEST(RandomSource, AnUnseededSourceTakesOneClockSeedAtItsFirstDraw)
{
    const TRandomSource::TState saved = RandomSource().State();
    RandomSource().Reset();
    EXPECT_FALSE(RandomSource().CurrentSeed().has_value());
    const std::vector<std::uint64_t> run = Draws(20);
    // Stops the test here if there is no seed, since the next line dereferences it.
    ASSERT_TRUE(RandomSource().CurrentSeed().has_value());
    const TRandomSource::TRunSeed seed = *RandomSource().CurrentSeed();
    EXPECT_EQ(seed.Origin, TRandomSource::TSeedOrigin::Clock);
    Draws(20);
    EXPECT_EQ(RandomSource().CurrentSeed(), seed); // not re-seeded before each draw
    RandomSource().StartRun(seed.Value);
    EXPECT_EQ(Draws(20), run);
    RandomSource().Restore(saved);
}

TEST(RandomSource, AScopedSeedRestoresThePositionOfTheOuterRun)
{
    RandomSource().StartRun(5);
    // The reference: ten draws without a break. The same seed is then drawn five times,
    // interrupted by seven draws under seed 99, and drawn five more; the joined halves must equal
    // these ten.
    const std::vector<std::uint64_t> straight = Draws(10);
    RandomSource().StartRun(5);
    std::vector<std::uint64_t> interrupted = Draws(5);
    {
        TScopedRandomSeed inner(99);
        Draws(7);
    }
    const std::vector<std::uint64_t> rest = Draws(5);
    interrupted.insert(interrupted.end(), rest.begin(), rest.end());
    EXPECT_EQ(interrupted, straight);
    // Leaves the source unseeded, so seed 5 does not carry over.
    RandomSource().Reset();
}

} // namespace
