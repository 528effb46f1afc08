#include "support/recordingprogress.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/tentativescheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace testsupport;

namespace {

const QString kPolishTitle = QStringLiteral("正在精细优化,请稍候...");

// Asks to stop once the polishing phase has reported the given number of tried exchanges (0:
// before the first); the phases before it run to their end.
class TPolishStopper : public TRecordingProgress
{
public:
    explicit TPolishStopper(long long stopAt) : FStopAt(stopAt) {}
    bool StopRequested() const override
    {
        return !Phases.empty() && Phases.back().Title == kPolishTitle && Phases.back().Done >= FStopAt;
    }

private:
    long long FStopAt;
};

struct Grade
{
    const char* Name;
    int Students;
    int Classes;
    unsigned GradeSeed;
    double Forced;
    double Wished;
};

struct Outcome
{
    std::vector<int> Classes; // per student
    double Evaluation = 0;
    TPolishOutcome Polish;
    bool operator==(const Outcome& o) const { return Classes == o.Classes && Evaluation == o.Evaluation; }
};

class Polish : public ::testing::TestWithParam<Grade>
{
protected:
    std::unique_ptr<TInst> Task(bool on, long long budget) const
    {
        TUserPrefs prefs;
        // A small trial budget leaves the trips short of their best, so there is room to polish.
        prefs.OTCK = 3000;
        prefs.PolishEnabled = on;
        prefs.PolishBudget = budget;
        const Grade& g = GetParam();
        return TaskOfGrade(MakeSyntheticGrade(g.Students, g.Classes, g.GradeSeed, g.Forced, g.Wished),
                           g.Classes, prefs);
    }
    Outcome Run(bool on, long long budget, TProgress* progress = nullptr, TInst** keep = nullptr)
    {
        FLast = Task(on, budget);
        TScopedRandomSeed seed(77);
        FLast->Execute(FLast->Prefs().TripLimit(), progress);
        Outcome o;
        for (TStudent* s : FLast->Students())
            o.Classes.push_back(s->SettledBan() ? s->SettledBan()->Index() : -1);
        o.Evaluation = FLast->EVBook().Evaluation();
        o.Polish = FLast->LastPolish();
        if (keep)
            *keep = FLast.get();
        return o;
    }
    // Forced students in their class and the class sizes of the specified run.
    void ExpectSoundAgainst(const Outcome& o, const Outcome& specified) const
    {
        ASSERT_EQ(o.Classes.size(), specified.Classes.size());
        std::vector<int> sizes(static_cast<std::size_t>(FLast->Bans().Count())), sizesBefore(sizes);
        for (std::size_t i = 0; i < o.Classes.size(); ++i) {
            ASSERT_GE(o.Classes[i], 0);
            ++sizes[static_cast<std::size_t>(o.Classes[i])];
            ++sizesBefore[static_cast<std::size_t>(specified.Classes[i])];
            const TStudent* s = FLast->Students()[i];
            if (s->BWK() == bwkForced) {
                EXPECT_EQ(o.Classes[i], s->WantBan()->Index()) << s->SN1();
            }
        }
        EXPECT_EQ(sizes, sizesBefore);
        for (int b = 0; b < FLast->Bans().Count(); ++b)
            EXPECT_EQ(FLast->Bans()[b]->NOS(), sizes[static_cast<std::size_t>(b)]);
        // Never below the specified run; the book's running figures agree with a recount (the wish
        // item's stored rate depends on the order of placement, so only without wishes).
        EXPECT_GE(o.Evaluation, specified.Evaluation);
        if (GetParam().Wished == 0) {
            EXPECT_NEAR(o.Evaluation, Recount(), 1e-9 * std::max(1.0, std::fabs(o.Evaluation)));
        }
    }
    double Recount() const
    {
        auto fresh = Task(false, 0);
        for (std::size_t i = 0; i < FLast->Students().size(); ++i)
            fresh->Students()[i]->SettleTo(fresh->Bans()[FLast->Students()[i]->SettledBan()->Index()], false);
        fresh->EVBook().CalcEvaluation();
        return fresh->EVBook().Evaluation();
    }

    std::unique_ptr<TInst> FLast;
};

constexpr long long kBudget = 30000;

} // namespace

TEST_P(Polish, RaisesTheEvaluationKeepingForcedStudentsAndSizes)
{
    const Outcome specified = Run(false, kBudget);
    EXPECT_FALSE(specified.Polish.Ran);
    TRecordingProgress progress;
    const Outcome polished = Run(true, kBudget, &progress);
    ExpectSoundAgainst(polished, specified);
    EXPECT_TRUE(polished.Polish.Ran);
    EXPECT_FALSE(polished.Polish.Stopped);
    EXPECT_EQ(polished.Polish.Budget, kBudget);
    // The last stage may end before the budget, when its sweeps stop gaining.
    EXPECT_GT(polished.Polish.Tried, 0);
    EXPECT_LE(polished.Polish.Tried, kBudget);
    EXPECT_GT(polished.Polish.Improved, 0);
    EXPECT_GT(polished.Evaluation, specified.Evaluation);
    // The phase starts from the specified run's placement and reports under its own title to the end.
    EXPECT_EQ(polished.Polish.EvaluationBefore, specified.Evaluation);
    EXPECT_EQ(polished.Polish.EvaluationAfter, polished.Evaluation);
    ASSERT_FALSE(progress.Phases.empty());
    EXPECT_EQ(progress.Phases.back().Title, kPolishTitle);
    EXPECT_EQ(progress.Phases.back().Total, kBudget);
    EXPECT_EQ(progress.Phases.back().Done, kBudget);
    EXPECT_EQ(progress.Phases.back().MaxDone, kBudget);
}

TEST_P(Polish, TheSameSeedGivesTheSamePlacement)
{
    const Outcome a = Run(true, kBudget);
    const Outcome b = Run(true, kBudget);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Polish.Improved, b.Polish.Improved);
}

TEST_P(Polish, OffOrNoBudgetIsTheSpecifiedRun)
{
    const Outcome specified = Run(false, kBudget);
    for (const auto& [on, budget] :
         {std::pair{false, 0LL}, std::pair{true, 0LL}, std::pair{false, kDefaultPolishBudget}}) {
        SCOPED_TRACE(testing::Message() << "on " << on << " budget " << budget);
        TRecordingProgress progress;
        const Outcome o = Run(on, budget, &progress);
        EXPECT_EQ(o, specified);
        EXPECT_FALSE(o.Polish.Ran);
        EXPECT_EQ(o.Polish.Tried, 0);
        EXPECT_FALSE(progress.Titles().contains(kPolishTitle));
    }
}

TEST_P(Polish, AStopEndsItAtOnceKeepingTheBestPlacementSoFar)
{
    const Outcome specified = Run(false, kBudget);
    const Outcome whole = Run(true, kBudget);
    const long long tried = whole.Polish.Tried;
    double previous = specified.Evaluation;
    for (const long long stopAt : {0LL, 1LL, tried / 3, tried - 1}) {
        SCOPED_TRACE(stopAt);
        TPolishStopper stopper(stopAt);
        const Outcome stopped = Run(true, kBudget, &stopper);
        ExpectSoundAgainst(stopped, specified);
        EXPECT_FALSE(FLast->LastRunStopped()); // the trips themselves ran to their end
        // Later stops keep at least what earlier ones had.
        EXPECT_GE(stopped.Evaluation, previous);
        previous = stopped.Evaluation;
        if (!stopped.Polish.Stopped) {
            // The phase ended before it looked at the request again: the whole run.
            EXPECT_EQ(stopped, whole);
            continue;
        }
        // A stop is seen before the next tried exchange, or in the last stage before the next
        // pair of classes (whose weighing counts several tries at once); it keeps exactly what a
        // budget of that many tries reaches.
        EXPECT_GE(stopped.Polish.Tried, stopAt);
        EXPECT_LE(stopped.Polish.Tried, tried);
        const Outcome budgeted = Run(true, stopAt);
        EXPECT_EQ(stopped.Classes, budgeted.Classes);
        if (stopAt == 0) {
            EXPECT_EQ(stopped, specified);
            EXPECT_EQ(stopped.Polish.Tried, 0);
        }
    }
}

// A stop during the trips ends the run there: no polishing after it.
TEST_P(Polish, NoPolishingAfterARunStoppedInItsTrips)
{
    class TStopAtOnce : public TRecordingProgress
    {
    public:
        bool StopRequested() const override { return Phases.size() > 3; }
    } progress;
    const Outcome o = Run(true, kBudget, &progress);
    EXPECT_TRUE(FLast->LastRunStopped());
    EXPECT_FALSE(o.Polish.Ran);
    EXPECT_FALSE(progress.Titles().contains(kPolishTitle));
}

INSTANTIATE_TEST_SUITE_P(SyntheticGrades, Polish,
                         ::testing::Values(Grade{"forced_and_wished", 180, 6, 5, 0.03, 0.05},
                                           Grade{"plain", 120, 4, 11, 0.0, 0.0},
                                           Grade{"many_forced", 90, 3, 2, 0.2, 0.0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Too few free students to exchange: the phase does not start and the run stays as it was.
TEST(PolishEdges, WithoutTwoClassesOfFreeStudentsNothingIsTried)
{
    TStudentRows rows;
    rows.Rows = {
        Row(QStringLiteral("甲"), {QStringLiteral("80")}, {}, QStringLiteral("限定"), QStringLiteral("1")),
        Row(QStringLiteral("乙"), {QStringLiteral("70")}, {}, QStringLiteral("限定"), QStringLiteral("1")),
        Row(QStringLiteral("丙"), {QStringLiteral("60")}),
        Row(QStringLiteral("丁"), {QStringLiteral("50")}, {}, QStringLiteral("限定"), QStringLiteral("2"))};
    auto inst = MakeTask(2, {QStringLiteral("语文")}, {}, rows);
    TScopedRandomSeed seed(1);
    inst->Execute(0);
    EXPECT_FALSE(inst->LastPolish().Ran);
    EXPECT_EQ(inst->LastPolish().Tried, 0);
    EXPECT_EQ(inst->Students()[0]->SettledBan()->Index(), 0);
    EXPECT_EQ(inst->Students()[3]->SettledBan()->Index(), 1);
}

namespace {

// The largest range over the subjects (the total left out) of the class averages, and the range of
// boys per class.
struct Spread
{
    double Subjects = 0;
    int Boys = 0;
};

Spread SpreadOf(TInst& inst)
{
    Spread out;
    const int classes = inst.Bans().Count();
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        if (inst.MSubjects()[i] == inst.neoZKMSubject())
            continue;
        double low = 1e9, high = -1e9;
        for (int b = 0; b < classes; ++b) {
            double sum = 0;
            int n = 0;
            for (TStudent* s : inst.Bans()[b]->Students())
                if (s->MSubjects()[static_cast<std::size_t>(i)].MarkItem) {
                    sum += s->MSubjects()[static_cast<std::size_t>(i)].MarkValue;
                    ++n;
                }
            low = std::min(low, n ? sum / n : 0);
            high = std::max(high, n ? sum / n : 0);
        }
        out.Subjects = std::max(out.Subjects, high - low);
    }
    int fewest = 1 << 30, most = 0;
    for (int b = 0; b < classes; ++b) {
        int boys = 0;
        for (TStudent* s : inst.Bans()[b]->Students())
            boys += s->DSubjects()[0].DivisionedItemAsString == QStringLiteral("男") ? 1 : 0;
        fewest = std::min(fewest, boys);
        most = std::max(most, boys);
    }
    out.Boys = most - fewest;
    return out;
}

} // namespace

// On a grade as schools divide it (the total's default segments, sex, forced and wished students,
// with and without dispersion groups), polishing with the default budget narrows the largest range
// of subject averages well below the specified run's, evens sex out to one, and keeps every group
// as spread as before.
TEST(PolishQuality, NarrowsSubjectAveragesAndEvensSexOut)
{
    for (const bool groups : {false, true}) {
        SCOPED_TRACE(groups ? "with groups" : "without groups");
        auto run = [&](bool polish) {
            TUserPrefs prefs;
            prefs.PolishEnabled = polish;
            auto inst = TaskOfGrade(MakeSyntheticGrade(600, 12, 21, 0.01, 0.03), 12, prefs);
            GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
            GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
            for (int g = 0; groups && g < 6; ++g) {
                TSanInfo members;
                for (int k = 0; k < 3 + g % 3; ++k)
                    members.Add(inst->Students()[static_cast<std::size_t>((g * 97 + k * 31) % 600)]);
                inst->Sans().Add(members);
            }
            TScopedRandomSeed seed(5);
            inst->Execute(inst->Prefs().TripLimit());
            return inst;
        };
        auto specified = run(false);
        auto polished = run(true);
        const Spread before = SpreadOf(*specified), after = SpreadOf(*polished);
        EXPECT_LE(after.Subjects, 0.8 * before.Subjects) << before.Subjects << " -> " << after.Subjects;
        EXPECT_LE(after.Boys, 1);
        EXPECT_GT(polished->EVBook().Evaluation(), specified->EVBook().Evaluation());
        for (int g = 0; g < polished->Sans().Count(); ++g) {
            // Members per class, at most as uneven as the specified run left them.
            auto uneven = [&](TInst& inst) {
                std::vector<int> per(12);
                for (TStudent* s : inst.Sans()[g]->Members())
                    ++per[static_cast<std::size_t>(s->SettledBan()->Index())];
                return *std::max_element(per.begin(), per.end());
            };
            EXPECT_LE(uneven(*polished), uneven(*specified)) << g;
        }
    }
}

// The budget as set holds for a grade of up to kPolishBudgetGrade students and grows with the
// square root of the grade beyond, as a count.
TEST(PolishBudget, GrowsWithTheGradeBeyondItsSize)
{
    struct Case
    {
        long long Budget, Students, Expected;
    };
    for (const Case& c : {Case{1000000, 300, 1000000}, Case{1000000, kPolishBudgetGrade, 1000000},
                          Case{1000000, 10000, 1414213}, Case{1000000, 20000, 2000000},
                          Case{3001, 10000, 4244}, Case{0, 10000, 0}, Case{-5, 10000, 0},
                          Case{std::numeric_limits<long long>::max() / 2, 20000, 0x3fffffffffffffffLL}})
        EXPECT_EQ(PolishBudgetForGrade(c.Budget, c.Students), c.Expected) << c.Budget << " " << c.Students;
}
