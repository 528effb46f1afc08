// A division seen through the progress a user watches: one bar per phase that never goes back.
#include "core/division/divisionprogress.h"
#include "core/common/randomsource.h"
#include "core/division/inst.h"
#include "support/taskfactory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

// Every report as it reaches the window: the title shown, the total and the parts done.
class TWatchedBar : public TProgress
{
public:
    struct TPhase
    {
        QString Title;
        std::int64_t Total = 0;
        std::vector<std::int64_t> Done;
        int Resets = 0; // totals set after the first report
    };
    void SetTitle(const QString& title) override
    {
        if (Phases.empty() || Phases.back().Title != title)
            Phases.push_back({title, 0, {}, 0});
    }
    void SetTotalParts(std::int64_t total) override
    {
        if (!Phases.back().Done.empty())
            ++Phases.back().Resets;
        Phases.back().Total = total;
    }
    void SetPartsCompleted(std::int64_t done) override { Phases.back().Done.push_back(done); }
    void IncreasePartsCompleted(std::int64_t n) override
    {
        auto& d = Phases.back().Done;
        d.push_back((d.empty() ? 0 : d.back()) + n);
    }
    std::vector<TPhase> Phases;
};

} // namespace

TEST(DivisionProgress, EachPhaseHasOneBarThatOnlyGrows)
{
    TUserPrefs prefs;
    prefs.OTCK = 2000;
    prefs.PolishEnabled = true;
    prefs.PolishBudget = 20000;
    auto inst = MakeSyntheticTask(90, 3, 4, prefs);
    TWatchedBar bar;
    TStagedProgress staged = DivisionProgress(&bar);
    TScopedRandomSeed seed(5);
    inst->Execute(0, &staged);
    ASSERT_GE(inst->LastTripCount(), 2) << "the fixture must need more than one trip";

    ASSERT_EQ(bar.Phases.size(), 2u);
    EXPECT_EQ(bar.Phases[0].Title, DivisionRunTitle());
    EXPECT_EQ(bar.Phases[1].Title, QStringLiteral("正在精细优化,请稍候..."));
    // The division's stages (first arrangement, pair list, sort, trips) fill one bar of fixed total.
    EXPECT_EQ(bar.Phases[0].Total, TStagedProgress::kParts);
    EXPECT_EQ(bar.Phases[0].Resets, 0);
    for (const auto& phase : bar.Phases) {
        ASSERT_FALSE(phase.Done.empty()) << phase.Title.toStdString();
        EXPECT_EQ(phase.Done.front(), 0) << phase.Title.toStdString();
        for (std::size_t i = 1; i < phase.Done.size(); ++i)
            ASSERT_GE(phase.Done[i], phase.Done[i - 1]) << phase.Title.toStdString() << " report " << i;
        EXPECT_LE(phase.Done.back(), phase.Total);
    }
    // After the fixed stages (30%) the trips take half of what is left each.
    const std::int64_t afterTrips = bar.Phases[0].Done.back();
    EXPECT_GT(afterTrips, TStagedProgress::kParts * 65 / 100);
    EXPECT_LT(afterTrips, TStagedProgress::kParts);
}

TEST(DivisionProgress, OtherTitlesPassThrough)
{
    TWatchedBar bar;
    TStagedProgress staged(&bar, QStringLiteral("分阶段"), {0.5});
    staged.SetTitle(QStringLiteral("其他"));
    staged.SetTotalParts(10);
    staged.SetPartsCompleted(4);
    staged.IncreasePartsCompleted(2);
    ASSERT_EQ(bar.Phases.size(), 1u);
    EXPECT_EQ(bar.Phases[0].Total, 10);
    EXPECT_EQ(bar.Phases[0].Done, (std::vector<std::int64_t>{4, 6}));

    // A staged title: the first stage fills half, the next half of the rest; an empty stage counts done.
    staged.SetTitle(QStringLiteral("分阶段"));
    staged.SetTotalParts(4);
    staged.IncreasePartsCompleted(2);
    EXPECT_EQ(staged.Shown(), TStagedProgress::kParts / 4);
    staged.SetTotalParts(0);
    EXPECT_EQ(staged.Shown(), TStagedProgress::kParts * 3 / 4);
    // A stage that reports less than before never runs the bar back.
    staged.SetTotalParts(10);
    staged.SetPartsCompleted(0);
    EXPECT_EQ(staged.Shown(), TStagedProgress::kParts * 3 / 4);
    // Null outer: nothing to report, nothing breaks.
    TStagedProgress none(nullptr, QStringLiteral("分阶段"), {});
    none.SetTitle(QStringLiteral("分阶段"));
    none.SetTotalParts(3);
    none.IncreasePartsCompleted(3);
    EXPECT_EQ(none.Shown(), TStagedProgress::kParts / 2);
}
