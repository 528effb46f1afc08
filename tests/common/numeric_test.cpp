/*
 * Checks the numeric helpers on ordinary values and at their edges: rounding, averages and
 * spreads, choosing a maximum, random integers and number-to-text conversion. Empty lists, NaN and
 * out-of-range values must give fixed results. Random choices are checked either by collecting the
 * outcomes of many draws or by repeating a seed.
 */
#include "core/common/numeric.h"
#include "core/common/randomsource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

TEST(Numeric, RoundsHalfToEven)
{
    struct Case
    {
        double in;
        long long out;
    };
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, while 2.5001 is past the half and
    // gives 3.
    for (Case c : {Case{0.5, 0},
                   {1.5, 2},
                   {2.5, 2},
                   {3.5, 4},
                   {-0.5, 0},
                   {-1.5, -2},
                   {-2.5, -2},
                   {2.4999, 2},
                   {2.5001, 3},
                   {7.0, 7},
                   {1e6 + 0.5, 1000000}})
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numeric, MeansAndSpreads)
{
    std::vector<double> v{2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_DOUBLE_EQ(Mean(v), 5.0);
    // Squared deviations from 5 sum to 32; divided by all 8 values that is 4, whose root is 2.
    // Dividing by 7, as for a sample, would fail here.
    EXPECT_DOUBLE_EQ(PopulationSD(v), 2.0);
    EXPECT_DOUBLE_EQ(MeanAbsDeviation(v), 1.5);
    std::vector<double> none;
    // An empty list yields zero instead of a division by zero.
    EXPECT_EQ(Mean(none), 0.0);
    EXPECT_EQ(PopulationSD(none), 0.0);
}

TEST(Numeric, IndexOfMaxDrawsAmongExactTiesOnly)
{
    std::vector<double> single{1, 5, 3};
    EXPECT_EQ(IndexOfMaxRandomTie(single), 1);
    std::vector<double> ties{5, 1, 5, 5};
    std::set<int> seen;
    // Enough draws that missing one of three evenly drawn ties is practically impossible.
    for (int i = 0; i < 200; ++i)
        seen.insert(IndexOfMaxRandomTie(ties));
    EXPECT_EQ(seen, (std::set<int>{0, 2, 3}));
    EXPECT_EQ(IndexOfMaxRandomTie(std::vector<double>{}), -1);
}

TEST(Numeric, NotANumberNeverLeadsToADrawFromNothing)
{
    const double nan = std::nan("");
    // NaN counts as the worst value.
    EXPECT_EQ(IndexOfMaxRandomTie(std::vector<double>{nan, 2, nan, 1}), 1);
    // Even a hugely negative number beats NaN.
    EXPECT_EQ(IndexOfMaxRandomTie(std::vector<double>{nan, -1e300}), 1);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(IndexOfMaxRandomTie(std::vector<double>{nan, 3, 3}));
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    // All NaN: the first, deterministically.
    EXPECT_EQ(IndexOfMaxRandomTie(std::vector<double>{nan, nan, nan}), 0);
    // A bound of zero or less leaves nothing to draw from, and the answer is 0.
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-3), 0);
    EXPECT_EQ(RoundHalfEven(nan), 0);
    // Values beyond the integer range stop at its ends; a plain cast of them would be undefined in
    // C++.
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::infinity()), std::numeric_limits<long long>::max());
    EXPECT_EQ(RoundHalfEven(-1e300), std::numeric_limits<long long>::min());
}

TEST(Numeric, SeededSourceRepeatsItsDraws)
{
    std::vector<int> first, second;
    {
        TScopedRandomSeed seed(42);
        for (int i = 0; i < 50; ++i)
            first.push_back(RandomInt(1000));
    }
    {
        TScopedRandomSeed seed(42);
        for (int i = 0; i < 50; ++i)
            second.push_back(RandomInt(1000));
    }
    EXPECT_EQ(first, second);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1000);
    }
    // The scope puts back whatever the source was following before it.
    EXPECT_NE(RandomSource().CurrentSeed(), (TRandomSource::TRunSeed{42, TRandomSource::TSeedOrigin::Given}));
}

TEST(Numeric, FloatToStrIsShortest)
{
    EXPECT_EQ(FloatToStr(98), QStringLiteral("98"));
    EXPECT_EQ(FloatToStr(98.5), QStringLiteral("98.5"));
    // 0.1 has no exact binary form, so printing 17 digits would show 0.10000000000000001.
    EXPECT_EQ(FloatToStr(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(FloatToStr(-3), QStringLiteral("-3"));
    EXPECT_EQ(FloatToStr(123456789), QStringLiteral("123456789"));
}
