#include "support/recordingprogress.h"
#include "support/referencesort.h"
#include "support/taskfactory.h"

#include "core/common/messagesink.h"
#include "core/common/systemmemory.h"
#include "core/common/zeberror.h"
#include "core/division/runmemory.h"
#include "core/division/switch2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include <pthread.h>

using namespace testsupport;

namespace {
// Returns void because ASSERT_NE needs that. A failed assertion leaves this helper but not the
// calling test, which carries on with its next line.
void ExpectDivided(TInst& inst)
{
    EXPECT_TRUE(inst.Executed());
    int placed = 0;
    // Counts from the class side, while the loop over the students below looks from their side. A
    // student listed in two classes, or pointing to a class that does not list him, upsets this
    // sum even though his own SettledBan looks right.
    for (int b = 0; b < inst.Bans().Count(); ++b)
        placed += inst.Bans()[b]->NOS();
    EXPECT_EQ(placed, inst.Students().GetNOS());
    for (TStudent* s : inst.Students()) {
        ASSERT_NE(s->SettledBan(), nullptr);
        if (s->BWK() == bwkForced) {
            EXPECT_EQ(s->SettledBan(), s->WantBan());
        }
    }
}

} // namespace

TEST(Execute, DividesWithBalancedSizesAndForcedStudentsInPlace)
{
    auto inst = MakeSyntheticTask(300, 6, 1);
    // The seed is set after the task is built, so it governs the run and not the making of the
    // grade, which has its own seed argument.
    TScopedRandomSeed seed(9);
    inst->Execute(inst->Prefs().TripLimit());
    ExpectDivided(*inst);
    // The forced students are few and spread, so free placement evens the sizes out.
    EXPECT_LE(inst->Bans().MaxNOSOfBan() - inst->Bans().MinNOSOfBan(), 1);
    EXPECT_GE(inst->LastTripCount(), 1);
}

TEST(Execute, SameSeedSamePlacement)
{
    // Each call builds its own task, so nothing carries over from the previous run and the seed
    // alone could make a difference.
    auto run = [](unsigned seed) {
        auto inst = MakeSyntheticTask(120, 4, 2);
        TScopedRandomSeed s(seed);
        inst->Execute(0);
        std::vector<int> classes;
        for (TStudent* st : inst->Students())
            classes.push_back(st->SettledBan()->Index());
        // The class indexes are listed in student order, so two results are equal when each
        // student sits in the same class, not merely when the class sizes agree.
        return std::pair(classes, inst->EVBook().Evaluation());
    };
    // The pair comparison tests the evaluations for exact equality. Even a changed order of
    // floating-point additions between two runs could fail here.
    EXPECT_EQ(run(42), run(42));
}

TEST(Execute, AllForcedTaskEndsDivided)
{
    TStudentRows rows;
    for (int i = 0; i < 6; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i), {QString::number(60 + i)}, {},
                             QStringLiteral("限定"), QString::number(i % 3 + 1)));
    auto inst = MakeTask(3, {QStringLiteral("数学")}, {}, rows);
    inst->Execute(0);
    ExpectDivided(*inst);
    EXPECT_EQ(inst->LastTripCount(), 0);

    // The evaluation is that of the placement reached, as a task placed student by student
    // with scoring (or reopened from its file) counts it, not that of an empty book.
    auto placedByHand = MakeTask(3, {QStringLiteral("数学")}, {}, rows);
    for (TStudent* s : placedByHand->Students())
        s->SettleTo(s->WantBan(), true);
    EXPECT_NE(placedByHand->EVBook().Evaluation(), 0);
    EXPECT_EQ(inst->EVBook().Evaluation(), placedByHand->EVBook().Evaluation());
}

TEST(Execute, OneFreeStudentMakesOneEmptyTrip)
{
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲"), {QStringLiteral("70")})};
    auto inst = MakeTask(3, {QStringLiteral("数学")}, {}, rows);
    inst->Execute(0);
    ExpectDivided(*inst);
    // One free student forms 1 × 0 / 2 = 0 pairs. The run still makes a trip and records its size
    // as 0, so callers must accept a trip without tries.
    EXPECT_EQ(inst->LastTripCount(), 1);
    EXPECT_EQ(inst->LastTripSizes(), std::vector<long long>{0});
}

TEST(Execute, TripSizesFollowTheBudget)
{
    struct Case
    {
        // The budget for one trip, counted in evaluated items times pairs tried. Trying P pairs
        // with V items costs V × P.
        int otck;
        // A limit of 0 does not forbid trips: the first case passes 0 and still expects one, and
        // the stop test below needs at least two from Execute(0).
        int tripLimit;
        const char* what;
    };
    for (Case c : {Case{1, 0, "budget at most half the items: empty trips"},
                   Case{1000000000, 3, "budget above items x pairs: every trip tries all pairs"},
                   Case{2000, 1, "a limit of one: exactly one trip"}}) {
        TUserPrefs prefs;
        prefs.OTCK = c.otck;
        auto inst = MakeSyntheticTask(40, 4, 3, prefs);
        TScopedRandomSeed seed(1);
        inst->Execute(c.tripLimit);
        ExpectDivided(*inst);
        // The number of evaluated items is read from the finished task rather than written down,
        // so the expectations follow the synthetic grade if it changes.
        const long long V = inst->EVBook().Count();
        long long free = 0;
        for (TStudent* s : inst->Students())
            free += s->IsFree() ? 1 : 0;
        // Unordered pairs of free students. If all 40 were free this would be 40 × 39 / 2 = 780;
        // forced students take no part, so they lower the figure.
        const long long P = free * (free - 1) / 2;
        const auto& sizes = inst->LastTripSizes();
        // An empty list would let the loop over the sizes below pass without comparing anything.
        ASSERT_FALSE(sizes.empty()) << c.what;
        if (c.otck == 1) {
            // Guards the fixture: with a budget of 1 the grade needs at least two evaluated items,
            // otherwise the budget would exceed half of them and the case would not test an empty
            // trip.
            ASSERT_LE(2 * c.otck, V);
            EXPECT_EQ(sizes, std::vector<long long>{0}) << c.what;
        } else if (c.tripLimit == 3) {
            // The comparison is made in long long because V × P is a product of two counts. It
            // confirms that the budget covers a full trip before the sizes are held against P.
            ASSERT_GE(static_cast<long long>(c.otck), V * P);
            for (long long n : sizes)
                EXPECT_EQ(n, P) << c.what;
            // The limit is an upper bound: a run may end after fewer trips, so no exact count is
            // expected.
            EXPECT_LE(sizes.size(), 3u);
        } else {
            EXPECT_EQ(sizes.size(), 1u) << c.what;
        }
    }
}

TEST(Execute, EqualEvaluationExchangeIsUndone)
{
    // Two students without any balanced quantity: every exchange leaves the evaluation equal.
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲"), {QStringLiteral("70")}),
                 Row(QStringLiteral("乙"), {QStringLiteral("70")})};
    auto inst = MakeTask(2, {QStringLiteral("数学")}, {}, rows);
    // The two settings differ in their last argument, true being passed with the final one.
    // Recount below passes false throughout and then has to call CalcEvaluation itself.
    inst->Students()[0]->SettleTo(inst->Bans()[0], false);
    inst->Students()[1]->SettleTo(inst->Bans()[1], true);
    TSwitch2GroupList groups(inst.get());
    groups.AddGroup(inst->Students()[0], inst->Students()[1], 0);
    // Starts at a value the trip cannot report as a count, so the 0 expected below proves that the
    // call wrote it.
    int exchanges = -1;
    inst->TryOptimalizeSwitch2Trip(groups, 1, exchanges, nullptr);
    EXPECT_EQ(exchanges, 0);
    // A count of 0 alone would not show that the students are back in their places, so both
    // classes are checked as well.
    EXPECT_EQ(inst->Students()[0]->SettledBan(), inst->Bans()[0]);
    EXPECT_EQ(inst->Students()[1]->SettledBan(), inst->Bans()[1]);
}

TEST(Execute, FirstFreeStudentsGoToDifferentEmptyClassesAtRandom)
{
    std::set<std::vector<int>> seen;
    // The twelve seeds are fixed, so the outcome is repeatable although the test is about
    // randomness.
    for (unsigned s = 0; s < 12; ++s) {
        TStudentRows rows;
        for (int i = 0; i < 4; ++i)
            rows.Rows.append(Row(QStringLiteral("生%1").arg(i), {QStringLiteral("70")}));
        auto inst = MakeTask(4, {QStringLiteral("数学")}, {}, rows);
        TScopedRandomSeed seed(s);
        TStudentList free;
        inst->Students().GetNotForcedStudents(free);
        // Calls the first arrangement directly instead of Execute, so no later exchange can hide
        // where it put the students. The list of free students has to be filled first.
        inst->DoNotForcedStudents初排(free, nullptr);
        std::vector<int> classes;
        for (TStudent* st : inst->Students())
            classes.push_back(st->SettledBan()->Index());
        // Four distinct indexes among four students mean one student per class. Had two shared a
        // class, the set would hold at most three.
        EXPECT_EQ(std::set<int>(classes.begin(), classes.end()).size(), 4u);
        seen.insert(classes);
    }
    // Two different arrangements among the twelve are enough; a fixed order of filling the classes
    // would give the same one each time.
    EXPECT_GT(seen.size(), 1u);
}

TEST(Execute, ARunAfterAFailedRunStartsClean)
{
    auto inst = MakeSyntheticTask(50, 5, 4);
    // Half a run: some students placed, task not divided.
    inst->DoForcedStudents();
    // Puts those of the first ten students who are not yet placed into class 0, a lopsided start.
    // The forced ones already have their class and are skipped.
    for (int i = 0; i < 10; ++i)
        if (!inst->Students()[static_cast<size_t>(i)]->SettledBan())
            inst->Students()[static_cast<size_t>(i)]->SettleTo(inst->Bans()[0], true);
    // Confirms the precondition: if the half run counted as executed, the test would no longer
    // start from an unfinished division.
    ASSERT_FALSE(inst->Executed());
    inst->Execute(0);
    ExpectDivided(*inst);
    // Leftover placements could show up as uneven sizes here, or as a wrong total in
    // ExpectDivided.
    EXPECT_LE(inst->Bans().MaxNOSOfBan() - inst->Bans().MinNOSOfBan(), 1);
}

// Runs f on a thread of its own with a stack of the given size, and waits for it.
template <typename F> void RunOnSmallStack(std::size_t bytes, F f)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            (*static_cast<F*>(arg))();
            return nullptr;
        },
        &f);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

TEST(Execute, QuickSortKeepsThePartitionOrderAndBoundsTheStack)
{
    TInst inst;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> few(0, 9);
    TSwitch2GroupList list(&inst);
    std::vector<double> ref;
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲")), Row(QStringLiteral("乙"))};
    inst.SetBans({QStringLiteral("1")});
    inst.NewStudents(rows);
    for (int i = 0; i < 20000; ++i) {
        const double d = few(rng) / 4.0; // many ties
        ref.push_back(d);
        // Tag each record through its first index so the order of ties can be compared.
        list.AddGroup(inst.Students()[0], inst.Students()[1], d);
    }
    list.QuickSortASCAll();
    ReferenceQuickSort(ref, 0, static_cast<long long>(ref.size()) - 1, [](double d) { return d; });
    for (size_t i = 0; i < ref.size(); ++i)
        ASSERT_EQ(static_cast<double>(list[i].Difference), ref[i]);
    EXPECT_TRUE(list.Sorted());

    // Already sorted input is the worst case for a left pivot: a sort recursing into both sides
    // would nest once per record and overflow a small stack, which the bounded sort does not.
    TSwitch2GroupList sorted(&inst);
    for (int i = 0; i < 20000; ++i)
        sorted.AddGroup(inst.Students()[0], inst.Students()[1], i);
    RunOnSmallStack(256 * 1024, [&sorted] { sorted.QuickSortASCAll(); });
    EXPECT_EQ(static_cast<double>(sorted[19999].Difference), 19999);
    EXPECT_TRUE(sorted.Sorted());
}

TEST(Execute, TooFewStudentsCheckAlwaysPassesAtZero)
{
    TInst inst;
    inst.SetBans(ClassNames(2));
    // The sink is declared before the scope object that receives its address, so it is destroyed
    // after it.
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(&sink);
    EXPECT_TRUE(inst.CheckBeforeExecuteFenban());
    EXPECT_TRUE(sink.Entries.isEmpty());
}

TEST(HandAdjustment, OwnClassAndOwnPersonAreRefused)
{
    auto inst = MakeSyntheticTask(60, 3, 2);
    TScopedRandomSeed seed(4);
    inst->Execute(inst->Prefs().TripLimit());
    TStudent* s = inst->Students()[0];
    TBan* own = s->SettledBan();
    // His own class and no class at all yield an empty list of suggestions instead of an error.
    EXPECT_TRUE(inst->Get已决学生调班回调建议名单(s, own).empty());
    EXPECT_TRUE(inst->Get已决学生调班回调建议名单(s, nullptr).empty());

    TStudent* classmate = nullptr;
    for (TStudent* c : own->Students())
        if (c != s)
            classmate = c;
    ASSERT_NE(classmate, nullptr);
    // Copies the members in their order. A refused exchange that took a student out and put him
    // back at the end would keep the same members but fail the comparison.
    const std::vector<TStudent*> before(own->Students().begin(), own->Students().end());
    const double evaluation = inst->EVBook().Evaluation();
    // The null needs its cast because the elements of the braced list must share one type for the
    // loop to deduce it.
    for (TStudent* partner : {s, classmate, static_cast<TStudent*>(nullptr)}) {
        EXPECT_FALSE(inst->已决学生调班Execute(s, partner));
        EXPECT_EQ(std::vector<TStudent*>(own->Students().begin(), own->Students().end()), before);
        EXPECT_EQ(inst->EVBook().Evaluation(), evaluation);
    }
    // The call one level down raises an error where 已决学生调班Execute returns false, and it too must
    // leave the class list as it was.
    EXPECT_THROW(s->ExchangeWithAnother(s), EZebError);
    EXPECT_EQ(std::count(own->Students().begin(), own->Students().end(), s), 1);

    // A partner from another class is exchanged.
    const std::vector<TStudent*> partners =
        inst->Get已决学生调班回调建议名单(s, inst->Bans()[(own->Index() + 1) % 3]);
    // The class asked for is the next one by index, wrapping from 2 to 0, so with three classes it
    // is never his own.
    ASSERT_FALSE(partners.empty());
    EXPECT_EQ(std::count(partners.begin(), partners.end(), s), 0);
    EXPECT_TRUE(inst->已决学生调班Execute(s, partners.front()));
    // The pointer own was read before the exchange, so it still names the class that s has just
    // left.
    EXPECT_EQ(partners.front()->SettledBan(), own);
}

// Settings the evaluation divides by, and presets a run follows: each bad one is refused before
// the run with a message naming it, and a run started anyway does not crash.
TEST(CheckBeforeExecute, RefusesSettingsTheRunCannotWorkWith)
{
    struct Case
    {
        const char* name;
        // Applied to the check book and the preferences before the task is built from them.
        std::function<void(TCKBook&, TUserPrefs&)> settings;
        // Applied to the finished task, for values that live there: the coefficients and the
        // students' presets.
        std::function<void(TInst&)> task;
        QString message;
        // Set for the forced student without a class, the one case here in which the run must
        // raise an error. In the others the run has to end with everybody placed.
        bool runRaises = false;
    };
    auto none = [](TInst&) {};
    auto keep = [](TCKBook&, TUserPrefs&) {};
    const Case cases[] = {
        {"wish check 0", [](TCKBook& ck, TUserPrefs&) { ck.WishMeet.失望率 = 0; }, none,
         QStringLiteral("检查值“CK_WishMeet_失望率”必须大于0，当前为0")},
        {"mean check negative", [](TCKBook& ck, TUserPrefs&) { ck.MSubject.Maverage.班均SD = -1; }, none,
         QStringLiteral("检查值“CK_Maverage_班均SD”必须大于0，当前为-1")},
        {"high segment base 0",
         [](TCKBook& ck, TUserPrefs&) { ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = 0; }, none,
         QStringLiteral("检查值“CK_HMexpara_班积SD增一基数”必须大于0，当前为0")},
        {"low segment base 0",
         [](TCKBook& ck, TUserPrefs&) { ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = 0; }, none,
         QStringLiteral("检查值“CK_LMexpara_班积SD增一基数”必须大于0，当前为0")},
        {"division base 0", [](TCKBook& ck, TUserPrefs&) { ck.DSubject.DivisionItem.班积SD增一基数 = 0; },
         none, QStringLiteral("检查值“CK_DivisionItem_班积SD增一基数”必须大于0，当前为0")},
        {"group base NaN", [](TCKBook& ck, TUserPrefs&) { ck.San.班积SD增一基数 = std::nan(""); }, none,
         QStringLiteral("检查值“CK_San_班积SD增一基数”必须大于0，当前为nan")},
        {"mean coefficient 0", keep, [](TInst& inst) { inst.PC0EBook().SetValues(1, 0, 1, 1, 1, 1, true); },
         QStringLiteral("指标强度“平均分均衡”必须大于0，当前为0")},
        {"low coefficient negative", keep,
         [](TInst& inst) { inst.PC0EBook().SetValues(1, 1, 1, -0.5, 1, 1, true); },
         QStringLiteral("指标强度“低分方向均衡”必须大于0，当前为-0.5")},
        {"wish coefficient 0", keep, [](TInst& inst) { inst.PC0EBook().SetValues(0, 1, 1, 1, 1, 1, true); },
         QStringLiteral("指标强度“优先”必须大于0，当前为0")},
        {"OTCK negative", [](TCKBook&, TUserPrefs& p) { p.OTCK = -5; }, none,
         QStringLiteral("设置“OTCK”必须大于0，当前为-5")},
        {"OTCK 0", [](TCKBook&, TUserPrefs& p) { p.OTCK = 0; }, none,
         QStringLiteral("设置“OTCK”必须大于0，当前为0")},
        {"forced without class", keep, [](TInst& inst) { inst.Students()[3]->SetPreset(bwkForced, nullptr); },
         QStringLiteral("第4号学生“学生4”标为“限定”，但没有有效的预设班级"), true},
        {"wished without class", keep, [](TInst& inst) { inst.Students()[5]->SetPreset(bwkWish, nullptr); },
         QStringLiteral("第6号学生“学生6”标为“优先”，但没有有效的预设班级")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the defaults in each round, so one bad setting cannot leak into the next
        // case.
        TCKBook ck = TCKBook::Defaults();
        TUserPrefs prefs;
        c.settings(ck, prefs);
        SyntheticGrade g = MakeSyntheticGrade(40, 4, 5);
        auto inst = MakeTask(4, g.Subjects, {QStringLiteral("性别")}, g.Rows, prefs, ck);
        c.task(*inst);
        TRecordingMessageSink sink;
        TScopedMessageSink scoped(&sink);
        EXPECT_FALSE(inst->CheckBeforeExecuteFenban());
        // Asserted rather than expected, since the lines below index the first entry.
        ASSERT_EQ(sink.Entries.size(), 1);
        EXPECT_EQ(sink.Entries[0].Title, QStringLiteral("提示"));
        // Splitting at line ends compares whole lines. Other findings may stand beside the
        // expected one, but a longer line that merely contains its text does not count.
        EXPECT_TRUE(sink.Entries[0].Text.split(QLatin1Char('\n')).contains(c.message))
            << sink.Entries[0].Text.toStdString();
        TScopedRandomSeed seed(1);
        // The refusal above does not block Execute, so the run is started regardless. Where it
        // must succeed, the placement cannot depend on the evaluation being a finite number.
        if (c.runRaises) {
            EXPECT_THROW(inst->Execute(2), EZebError);
        } else {
            inst->Execute(2);
            ExpectDivided(*inst);
        }
    }
}

TEST(CheckBeforeExecute, ReportsEveryFindingAtOnceAndPassesGoodSettings)
{
    TCKBook ck = TCKBook::Defaults();
    ck.WishMeet.失望率 = 0;
    ck.San.班积SD增一基数 = -2;
    auto inst = MakeSyntheticTask(30, 3, 1);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(&sink);
    // The good task is checked first and must leave the sink empty; the count of one entry further
    // down then belongs to the bad task alone.
    EXPECT_TRUE(inst->CheckBeforeExecuteFenban());
    EXPECT_TRUE(sink.Entries.isEmpty());

    // The bad task has no students at all, so the settings are checked without depending on a
    // grade.
    auto bad = MakeTask(3, {QStringLiteral("数学")}, {}, TStudentRows(), TUserPrefs(), ck);
    EXPECT_FALSE(bad->CheckBeforeExecuteFenban());
    ASSERT_EQ(sink.Entries.size(), 1);
    // Compares the full text: both findings share one message, the wish value comes first, a line
    // break separates them and none follows the last.
    EXPECT_EQ(sink.Entries[0].Text, QStringLiteral("检查值“CK_WishMeet_失望率”必须大于0，当前为0\n"
                                                   "检查值“CK_San_班积SD增一基数”必须大于0，当前为-2"));
}

TEST(Execute, MarksWhoseTotalOverflowsDoNotCrashTheRun)
{
    // The subject's sum is infinite and every figure derived from it not a number; the run
    // still places everybody (the import refuses such marks; the run must not crash on them).
    TStudentRows rows;
    for (int i = 0; i < 24; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i),
                             {i < 2 ? QStringLiteral("1e308") : QString::number(60 + i)},
                             {i % 2 ? QStringLiteral("男") : QStringLiteral("女")}));
    auto inst = MakeTask(4, {QStringLiteral("数学")}, {QStringLiteral("性别")}, rows);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(&sink);
    // Both rounds use the same task, so the second run starts from the division the first one
    // left. Two marks of 1e308 already exceed the largest double, about 1.8e308.
    for (std::uint64_t seed : {1u, 2u}) {
        TScopedRandomSeed s(seed);
        inst->Execute(3);
        ExpectDivided(*inst);
    }
}

TEST(Execute, EveryStageOfARunReportsProgressToItsEnd)
{
    TUserPrefs prefs;
    prefs.OTCK = 500;
    prefs.PolishEnabled = false; // the specified run's phases; polishing reports its own
    auto inst = MakeSyntheticTask(60, 3, 4, prefs);
    // The free students are counted before the run, so the expected totals do not come from the
    // code that reports them.
    TStudentList free;
    inst->Students().GetNotForcedStudents(free);
    const long long n = static_cast<long long>(free.size());
    const long long pairs = n * (n - 1) / 2;
    TRecordingProgress progress;
    TScopedRandomSeed seed(3);
    inst->Execute(0, &progress);

    // First arrangement, pair list, pair sort, then one phase per trip.
    ASSERT_EQ(progress.Phases.size(), static_cast<size_t>(3 + inst->LastTripCount()));
    EXPECT_EQ(progress.Titles(), QStringList{QStringLiteral("正在自动分班,请稍候...")});
    // The total covers the whole grade but the work done covers the free students, so this phase
    // stops short of its total when there are forced ones.
    EXPECT_EQ(progress.Phases[0].Total, inst->Students().GetNOS());
    EXPECT_EQ(progress.Phases[0].Done, n);
    // The total includes n steps beyond the pairs. With 60 free students there would be 1770 pairs
    // and a total of 1830, of which 1770 are reported done.
    EXPECT_EQ(progress.Phases[1].Total, n + pairs);
    EXPECT_EQ(progress.Phases[1].Done, pairs);
    EXPECT_EQ(progress.Phases[2].Total, pairs);
    EXPECT_EQ(progress.Phases[2].Done, pairs);
    // The first three phases come before the trips, so trip number t - 3 belongs to phase t.
    for (size_t t = 3; t < progress.Phases.size(); ++t) {
        EXPECT_EQ(progress.Phases[t].Total, inst->LastTripSizes()[t - 3]);
        EXPECT_EQ(progress.Phases[t].Done, progress.Phases[t].Total);
    }
}

TEST(Execute, SortProgressCountsEveryPairOnceAndNeverRunsAhead)
{
    TInst inst;
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲")), Row(QStringLiteral("乙"))};
    inst.SetBans({QStringLiteral("1")});
    inst.NewStudents(rows);
    std::mt19937 rng(8);
    // With 31 possible values among 300000 records, ties are plentiful, and records equal to a
    // pivot must be counted once like the rest.
    std::uniform_int_distribution<int> few(0, 30);
    TSwitch2GroupList list(&inst);
    const int count = 300000; // several report batches
    for (int i = 0; i < count; ++i)
        list.AddGroup(inst.Students()[0], inst.Students()[1], few(rng));
    TRecordingProgress progress;
    list.QuickSortASCAll(&progress);
    ASSERT_EQ(progress.Phases.size(), 1u);
    EXPECT_EQ(progress.Phases[0].Total, count);
    EXPECT_EQ(progress.Phases[0].Done, count);
    // Done alone shows the last state; this also rules out a report that overshoots the total and
    // is corrected afterwards.
    EXPECT_EQ(progress.Phases[0].MaxDone, count);
}

TEST(Execute, AGradeAboveTheLimitIsRefusedBeforeAnyStudentIsPlaced)
{
    struct Case
    {
        long long nos;
        bool ok;
    };
    // Tests both sides of the boundary: the limit itself passes and one more is refused. An empty
    // grade passes too.
    for (const Case& c :
         {Case{0, true}, Case{kMaxNOSOfInst, true}, Case{kMaxNOSOfInst + 1LL, false}, Case{200000, false}}) {
        QString message;
        EXPECT_EQ(CheckNOSWithinLimit(c.nos, &message), c.ok) << c.nos;
        if (!c.ok) {
            EXPECT_TRUE(message.contains(QString::number(kMaxNOSOfInst))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::number(c.nos))) << message.toStdString();
        }
    }

    TStudentRows rows;
    // The <= makes one row more than the limit, the smallest grade that has to be refused.
    for (int i = 0; i <= kMaxNOSOfInst; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
    auto inst = MakeTask(2, {}, {}, rows);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(&sink);
    EXPECT_FALSE(inst->CheckBeforeExecuteFenban());
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_TRUE(sink.Entries[0].Text.contains(QString::number(kMaxNOSOfInst)));
    TRecordingProgress progress;
    // Uses try and catch rather than EXPECT_THROW because the message is examined as well.
    // ADD_FAILURE is reached when nothing was thrown.
    try {
        inst->Execute(0, &progress);
        ADD_FAILURE() << "a grade above the limit was divided";
    } catch (const EZebError& e) {
        EXPECT_TRUE(e.Message().contains(QString::number(kMaxNOSOfInst)));
    }
    EXPECT_FALSE(inst->Executed());
    // No phase was begun, so the refusal came before the first arrangement and not part-way
    // through it.
    EXPECT_TRUE(progress.Phases.empty());
    EXPECT_EQ(inst->Bans()[0]->NOS() + inst->Bans()[1]->NOS(), 0);
}

TEST(Execute, MemoryTheRunNeedsIsEstimatedAndRefusedWithItsFigure)
{
    // The largest grade: the pair list of its free students, 5 bytes a pair, is nearly all of it.
    TStudentRows rows;
    for (int i = 0; i < kMaxNOSOfInst; ++i)
        rows.Rows.append(
            i == 0 ? Row(QStringLiteral("生%1").arg(i), {}, {}, QStringLiteral("限定"), QStringLiteral("1"))
                   : Row(QStringLiteral("生%1").arg(i)));
    auto inst = MakeTask(2, {}, {}, rows);
    const std::uint64_t free = kMaxNOSOfInst - 1;
    const auto pairBytes = static_cast<std::uint64_t>(PairListBytes(static_cast<long long>(free)));
    const std::uint64_t estimate = EstimateDivisionBytes(*inst);
    EXPECT_GE(estimate, pairBytes);
    EXPECT_LT(estimate, pairBytes + 64ULL * 1000 * 1000);

    struct Case
    {
        std::uint64_t needed;
        std::optional<std::uint64_t> available;
        bool ok;
        const char* says;
    };
    for (const Case& c :
         {Case{estimate, 800'000'000ULL, false, "需要约1.0 GB内存，但本程序只能再使用约800 MB"},
          Case{estimate, 3'000'000'000ULL, true, ""}, Case{estimate, std::nullopt, true, ""},
          Case{300'000'000ULL, 200'000'000ULL, false, "需要约300 MB内存，但本程序只能再使用约200 MB"},
          Case{estimate, 0, false, "只能再使用约0 MB"}}) {
        QString message;
        EXPECT_EQ(CheckDivisionMemory(c.needed, c.available, &message), c.ok) << c.says;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    }
#ifdef Q_OS_LINUX
    // This machine tells what is available.
    const std::optional<std::uint64_t> available = AvailableMemoryBytes();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0U);
#endif
}

namespace {
// Asks to stop once the exchange trips have reported StopAfterTries tries (the phases after the
// first arrangement, the pair list and the sort); -1 never.
class TStoppingProgress : public TRecordingProgress
{
public:
    explicit TStoppingProgress(long long stopAfterTries) : FStopAfterTries(stopAfterTries) {}
    // Returns 0 while fewer than four phases exist, that is until the first trip has begun to
    // report.
    long long Tries() const
    {
        long long tries = 0;
        for (std::size_t t = 3; t < Phases.size(); ++t)
            tries += Phases[t].Done;
        return tries;
    }
    // With a limit of 0 this is true from the start, even during the first arrangement. The run
    // must still place everybody, so such a request may not cut that stage short.
    bool StopRequested() const override { return FStopAfterTries >= 0 && Tries() >= FStopAfterTries; }

private:
    long long FStopAfterTries;
};

// A grade with forced students but none wished: the wish item's stored rate depends on the order in
// which students were placed (it is recomputed only when the number of unmet wishes changes), so
// only without it does the placement alone determine the evaluation.
std::unique_ptr<TInst> StopTask(int students, int classes, unsigned gradeSeed, const TUserPrefs& prefs)
{
    // Equal arguments must give the same grade again, because Recount matches the students of two
    // separately built tasks by their index.
    return TaskOfGrade(MakeSyntheticGrade(students, classes, gradeSeed, 0.02, 0.0), classes, prefs);
}

// The evaluation worked out anew from the placement alone: the same task built again, every student
// put into the class of the same number without the run's incremental bookkeeping.
double Recount(const TInst& divided, int students, int classes, unsigned gradeSeed, const TUserPrefs& prefs)
{
    auto fresh = StopTask(students, classes, gradeSeed, prefs);
    // Classes are carried over by index, since the pointers of one task mean nothing in the other.
    for (std::size_t i = 0; i < divided.Students().size(); ++i)
        fresh->Students()[i]->SettleTo(fresh->Bans()[divided.Students()[i]->SettledBan()->Index()], false);
    fresh->EVBook().CalcEvaluation();
    return fresh->EVBook().Evaluation();
}
} // namespace

TEST(Execute, AStopEndsTheTripsWithAValidDivision)
{
    TUserPrefs prefs;
    prefs.OTCK = 3000;
    prefs.PolishEnabled = false; // the trips' stop; polishing's has its own tests
    const int students = 240, classes = 6;
    const unsigned gradeSeed = 21;
    long long fullTries = 0;
    int fullTrips = 0;
    {
        auto inst = StopTask(students, classes, gradeSeed, prefs);
        TStoppingProgress never(-1);
        // The stopped runs below use the same seed, so they follow this run up to their stop and
        // its number of tries is a valid yardstick for them.
        TScopedRandomSeed seed(8);
        inst->Execute(0, &never);
        EXPECT_FALSE(inst->LastRunStopped());
        fullTries = never.Tries();
        fullTrips = inst->LastTripCount();
    }
    ASSERT_GE(fullTrips, 2) << "the fixture must need more than one trip";

    // Stop before any trip, after the first try, and part-way through the run.
    for (const long long stopAfter : {0LL, 1LL, fullTries / 3, fullTries - 1}) {
        SCOPED_TRACE(stopAfter);
        auto inst = StopTask(students, classes, gradeSeed, prefs);
        TStoppingProgress progress(stopAfter);
        TScopedRandomSeed seed(8);
        inst->Execute(0, &progress);

        ExpectDivided(*inst);
        EXPECT_TRUE(inst->LastRunStopped());
        // The trips end at the report that saw the stop: not one try more.
        EXPECT_EQ(progress.Tries(), stopAfter);
        EXPECT_LT(progress.Tries(), fullTries);
        EXPECT_LE(inst->LastTripCount(), fullTrips);
        if (stopAfter == 0) {
            EXPECT_EQ(inst->LastTripCount(), 0);
        }
        const double recount = Recount(*inst, students, classes, gradeSeed, prefs);
        // The tolerance is relative for evaluations above 1 and absolute below. It leaves room for
        // the rounding that incremental updates gather during a run.
        EXPECT_NEAR(inst->EVBook().Evaluation(), recount, 1e-9 * std::max(1.0, std::fabs(recount)));
        // A later run without a stop is a full run again.
        TStoppingProgress never(-1);
        // Runs the same task again from its stopped division; the stop flag has to be cleared by
        // the new run.
        inst->Execute(0, &never);
        EXPECT_FALSE(inst->LastRunStopped());
    }
}
