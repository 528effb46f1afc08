#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/tentativescheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace testsupport;

TEST(Evaluation, MeanMarkItemScoresFromSpreadOfClassAverages)
{
    // Averages 80 and 81: population SD 0.5; with 班均SD 1 and coefficient 1 the score is 0.875.
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲"), {QStringLiteral("80")}),
                 Row(QStringLiteral("乙"), {QStringLiteral("81")})};
    auto inst = MakeTask(2, {QStringLiteral("数学")}, {}, rows);
    inst->Students()[0]->SettleTo(inst->Bans()[0], false);
    inst->Students()[1]->SettleTo(inst->Bans()[1], true);
    auto* mav = inst->EVBook().MSubjects()[0]->Maverage;
    EXPECT_DOUBLE_EQ(mav->SDOfSettled各班均值Array(), 0.5);
    EXPECT_DOUBLE_EQ(mav->Evaluation(), 0.875);
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 0.875);

    // A coefficient counts from the next calculation on.
    inst->PC0EBook().SetValues(1, 2, 1, 1, 1, 1, true);
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 0.875);
    inst->EVBook().CalcEvaluation();
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 1 - std::pow(0.5 / 0.5, 3));
}

namespace {
// A task of one mark subject whose marked students are placed as given (marks per class);
// each class also gets one student without a mark so that no class is empty.
std::unique_ptr<TInst> PlacedMarks(const std::vector<std::vector<int>>& perClass)
{
    TStudentRows rows;
    for (const auto& marks : perClass) {
        for (int m : marks)
            rows.Rows.append(Row(QStringLiteral("有"), {QString::number(m)}));
        rows.Rows.append(Row(QStringLiteral("无"), {QString()}));
    }
    auto inst = MakeTask(static_cast<int>(perClass.size()), {QStringLiteral("竞赛")}, {}, rows);
    int next = 0;
    for (std::size_t c = 0; c < perClass.size(); ++c)
        for (std::size_t k = 0; k <= perClass[c].size(); ++k)
            inst->Students()[static_cast<std::size_t>(next++)]->SettleTo(inst->Bans()[static_cast<int>(c)],
                                                                         true);
    return inst;
}
} // namespace

TEST(Evaluation, ClassWithoutTheSubjectCountsAsAverageZero)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> perClass;
        std::vector<double> spread; // the values whose population SD the item takes
    };
    const Case cases[] = {
        // Two marked students over two classes, both in one: the empty class counts as 0.
        {"gathered", {{80, 90}, {}}, {85, 0}},
        {"spread", {{80}, {90}}, {80, 90}},
        // Three marked students over eight classes: five classes must stay empty and are left
        // out, so one per class is the best spread and gathering costs.
        {"fewer than classes, one each", {{90}, {90}, {90}, {}, {}, {}, {}, {}}, {90, 90, 90}},
        {"fewer than classes, gathered", {{90, 90}, {90}, {}, {}, {}, {}, {}, {}}, {90, 90, 0}},
        {"fewer than classes, all in one", {{90, 90, 90}, {}, {}, {}, {}, {}, {}, {}}, {90, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto inst = PlacedMarks(c.perClass);
        auto* mav = inst->EVBook().MSubjects()[0]->Maverage;
        EXPECT_EQ(mav->AveragesForSpread(), c.spread);
        EXPECT_DOUBLE_EQ(mav->SDOfSettled各班均值Array(), PopulationSD(c.spread));
        EXPECT_DOUBLE_EQ(mav->GetADOfSettled各班均值Array(), MeanAbsDeviation(c.spread));
        const auto [lo, hi] = std::minmax_element(c.spread.begin(), c.spread.end());
        EXPECT_DOUBLE_EQ(mav->GetMaxDValueOfSettled各班均值Array(), *hi - *lo);
    }
}

TEST(Evaluation, ClassEmptiedOfTheSubjectCountsAsZeroWhateverItHeld)
{
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲"), {QStringLiteral("80")}),
                 Row(QStringLiteral("乙"), {QStringLiteral("90")}), Row(QStringLiteral("丙"), {QString()}),
                 Row(QStringLiteral("丁"), {QString()})};
    auto inst = MakeTask(2, {QStringLiteral("数学")}, {}, rows);
    TStudents& st = inst->Students();
    auto* mav = inst->EVBook().MSubjects()[0]->Maverage;
    auto place = [&](std::initializer_list<int> first, std::initializer_list<int> second) {
        for (int i : first)
            st[static_cast<std::size_t>(i)]->SettleTo(inst->Bans()[0], false);
        for (int i : second)
            st[static_cast<std::size_t>(i)]->SettleTo(inst->Bans()[1], false);
        inst->EVBook().CalcEvaluation();
    };
    place({0, 2}, {1, 3});
    EXPECT_DOUBLE_EQ(mav->SDOfSettled各班均值Array(), 5);
    // After a reset the classes keep their old averages; a class that receives no marked
    // student in the next placement counts as 0, not as the 90 it held.
    inst->TurnToUnexecuted();
    EXPECT_EQ(mav->Settled各班均值Array()[1], 90);
    place({0, 1}, {2, 3});
    EXPECT_EQ(mav->AverageOfBan(1), 0);
    EXPECT_DOUBLE_EQ(mav->SDOfSettled各班均值Array(), 42.5);

    // The last marked student of a class leaves it during an exchange.
    inst->TurnToUnexecuted();
    place({0, 2}, {1, 3});
    st[1]->ExchangeWithAnother(st[2]);
    EXPECT_EQ(mav->Settled各班涉评人数Array()[1], 0);
    EXPECT_DOUBLE_EQ(mav->SDOfSettled各班均值Array(), 42.5);
    EXPECT_TRUE(std::isfinite(inst->EVBook().Evaluation()));
}

// A competition column marked for 16 of 480 students over 8 classes must not end gathered in
// some classes (such as [3,0,4,3,3,0,0,3]) while its item scores well.
TEST(Evaluation, SparseSubjectSpreadsOverTheClasses)
{
    SyntheticGrade g = MakeSyntheticGrade(480, 8, 21, 0, 0);
    std::mt19937 rng(3);
    std::vector<int> marked;
    while (marked.size() < 16) {
        const int i = static_cast<int>(rng() % 480);
        if (std::find(marked.begin(), marked.end(), i) == marked.end())
            marked.push_back(i);
    }
    for (int i = 0; i < 480; ++i) {
        const bool has = std::find(marked.begin(), marked.end(), i) != marked.end();
        g.Rows.Rows[i].Marks.append(has ? QString::number(60 + static_cast<int>(rng() % 40)) : QString());
    }
    // The default run, polishing on a small budget (a full one spends thousands of kick rounds on
    // eight classes, seconds each under the sanitizers).
    TUserPrefs prefs;
    prefs.PolishBudget = 20000;
    auto inst = std::make_unique<TInst>(TCKBook::Defaults(), prefs);
    inst->SetBans(ClassNames(8));
    TXKCalcTerms terms;
    for (const QString& s : g.Subjects)
        terms.push_back({inst->MSubjects().NewItem(s), 1.0});
    TMSubject* sparse = inst->MSubjects().NewItem(QStringLiteral("竞赛"));
    inst->SetNeoZKMSubject(inst->MSubjects().NewItem(QStringLiteral("总分"), terms));
    inst->DSubjects().NewItem(QStringLiteral("性别"));
    inst->NewStudents(g.Rows);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
    ASSERT_EQ(sparse->NOS(), 16);
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        TScopedRandomSeed scoped(seed);
        inst->Execute(inst->Prefs().TripLimit());
        std::vector<int> counts(8);
        for (TStudent* s : sparse->Students())
            ++counts[static_cast<std::size_t>(s->SettledBan()->Index())];
        const auto [lo, hi] = std::minmax_element(counts.begin(), counts.end());
        std::string text;
        for (int c : counts)
            text += std::to_string(c) + ' ';
        // Two per class or close: the item weighs the classes' averages, not their counts, so
        // a class of one and a class of three with like averages are as good as two and two.
        EXPECT_GE(*lo, 1) << "seed " << seed << ": " << text;
        EXPECT_LE(*hi, 3) << "seed " << seed << ": " << text;
    }
}

namespace {
// A division subject whose value 男 is held by the given numbers of students per class.
double DivisionItemScore(const std::vector<int>& perClass, double base)
{
    TStudentRows rows;
    int total = 0;
    for (int n : perClass)
        total += n;
    for (int i = 0; i < total; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i), {}, {QStringLiteral("男")}));
    TCKBook ck = TCKBook::Defaults();
    ck.DSubject.DivisionItem.班积SD增一基数 = base;
    auto inst =
        MakeTask(static_cast<int>(perClass.size()), {}, {QStringLiteral("性别")}, rows, TUserPrefs(), ck);
    int next = 0;
    for (size_t c = 0; c < perClass.size(); ++c)
        for (int k = 0; k < perClass[c]; ++k)
            inst->Students()[next++]->SettleTo(inst->Bans()[static_cast<int>(c)], true);
    return inst->DSubjects()[0]->DivisionItems()[0]->EV()->Evaluation();
}
} // namespace

TEST(Evaluation, SpreadItemScoresOneZeroAndMinusSeven)
{
    // Counts 2,2: SD 0. Counts 3,1: SD 1. CK = (NOA/2/base + 1) / 8.
    EXPECT_DOUBLE_EQ(DivisionItemScore({2, 2}, 2), 1.0);
    // base so that CK = 1: (4/2/base + 1)/8 = 1 -> base = 2/7.
    EXPECT_NEAR(DivisionItemScore({3, 1}, 2.0 / 7), 0.0, 1e-12);
    // CK = 0.5: (2/base + 1)/8 = 0.5 -> base = 2/3; deviation twice PC0 scores -7.
    EXPECT_NEAR(DivisionItemScore({3, 1}, 2.0 / 3), -7.0, 1e-12);
}

TEST(Evaluation, GroupSpreadWithinOneCountsAsPerfect)
{
    auto score = [](std::vector<int> perClass) {
        TStudentRows rows;
        for (int i = 0; i < 8; ++i)
            rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
        auto inst = MakeTask(4, {}, {}, rows);
        TSanInfo members;
        for (int i = 0; i < 5; ++i)
            members.Add(inst->Students()[i]);
        TSan* san = inst->Sans().Add(members);
        int next = 0;
        for (size_t c = 0; c < perClass.size(); ++c)
            for (int k = 0; k < perClass[c]; ++k)
                inst->Students()[next++]->SettleTo(inst->Bans()[static_cast<int>(c)], true);
        while (next < 8)
            inst->Students()[next++]->SettleTo(inst->Bans()[3], true);
        return std::pair(san->EV()->GetDeviation(), san->EV()->Evaluation());
    };
    auto [d1, e1] = score({2, 1, 1, 1});
    EXPECT_EQ(d1, 0);
    EXPECT_EQ(e1, 1);
    auto [d2, e2] = score({3, 1, 1, 0});
    EXPECT_GT(d2, 0);
    EXPECT_LT(e2, 1);
}

TEST(Evaluation, AGroupCountsEveryPlacedStudentThoughOnlyMembersVisitIt)
{
    TStudentRows rows;
    for (int i = 0; i < 6; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
    auto inst = MakeTask(2, {}, {}, rows);
    TSanInfo members;
    members.Add(inst->Students()[4]);
    members.Add(inst->Students()[5]);
    TSan* san = inst->Sans().Add(members);
    TEVSan* ev = san->EV();
    // Nobody placed: the group is left out of the sum.
    EXPECT_EQ(ev->Settled涉评人数(), 0);
    // A non-member placed: the group is concerned (its members are spread perfectly so far).
    inst->Students()[0]->SettleTo(inst->Bans()[0], true);
    EXPECT_EQ(ev->Settled涉评人数(), 1);
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 1.0);
    EXPECT_EQ(inst->Students()[0]->EVVisits().size(), 0u);
    ASSERT_EQ(inst->Students()[4]->EVVisits().size(), 1u);
    EXPECT_EQ(inst->Students()[4]->EVVisits()[0], ev);
    // Both members in one class: only their moves change the item's figures.
    inst->Students()[4]->SettleTo(inst->Bans()[1], true);
    inst->Students()[5]->SettleTo(inst->Bans()[1], true);
    EXPECT_EQ(ev->Settled各班积数Array(), (std::vector<double>{0, 2}));
    EXPECT_LT(inst->EVBook().Evaluation(), 1.0);
    inst->Students()[0]->ExchangeWithAnother(inst->Students()[5]);
    EXPECT_EQ(ev->Settled各班积数Array(), (std::vector<double>{1, 1}));
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 1.0);
    // Back to not divided: nobody is placed, the group is left out again.
    inst->TurnToUnexecuted();
    EXPECT_EQ(ev->Settled涉评人数(), 0);
}

TEST(Evaluation, UntouchedItemsAreLeftOutAndForcedPlacementDoesNotRecalculate)
{
    TStudentRows rows;
    rows.Rows = {
        Row(QStringLiteral("甲"), {QStringLiteral("80")}, {}, QStringLiteral("限定"), QStringLiteral("1")),
        Row(QStringLiteral("乙"), {}, {}, QStringLiteral("优先"), QStringLiteral("2"))};
    auto inst = MakeTask(2, {QStringLiteral("数学")}, {}, rows);
    ASSERT_NE(inst->EVBook().WishMeet(), nullptr);
    inst->DoForcedStudents();
    EXPECT_EQ(inst->EVBook().Evaluation(), 0);
    // The wished student goes to the other class: one unmet wish of one.
    inst->Students()[1]->SettleTo(inst->Bans()[0], true);
    TEVWishMeet* wish = inst->EVBook().WishMeet();
    EXPECT_EQ(wish->Settled失望人数(), 1);
    EXPECT_DOUBLE_EQ(wish->Settled失望率(), 1.0);
    const double wishScore = 1 - std::pow(1.0 / 0.05, 3);
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 1.0 + wishScore);
    inst->Students()[1]->MoveTo(inst->Bans()[1]);
    EXPECT_EQ(wish->Settled失望人数(), 0);
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 2.0);
}

TEST(Evaluation, IncrementalSumEqualsFullRecount)
{
    // The specified run alone: the draws below then meet no student twice in one exchange.
    TUserPrefs prefs;
    prefs.PolishEnabled = false;
    auto inst = MakeSyntheticTask(200, 5, 11, prefs);
    TScopedRandomSeed seed(5);
    inst->Execute(2);
    TStudents& st = inst->Students();
    for (int k = 0; k < 50; ++k) {
        TStudent* a = st[static_cast<size_t>(RandomInt(200))];
        TStudent* b = st[static_cast<size_t>(RandomInt(200))];
        a->ExchangeWithAnother(b);
        double full = 0;
        for (const auto& item : inst->EVBook().Items()) {
            if (item->Settled涉评人数() > 0) {
                item->CalcEvaluation();
                full += item->Evaluation();
            }
        }
        ASSERT_EQ(full, inst->EVBook().Evaluation());
    }
}

namespace {
// The book's evaluation recounted from scratch: every item that takes part is rescored from its
// figures and the scores are added in book order.
double FullRecount(TInst& inst)
{
    double full = 0;
    for (const auto& item : inst.EVBook().Items()) {
        if (item->Settled涉评人数() > 0) {
            item->CalcEvaluation();
            full += item->Evaluation();
        }
    }
    return full;
}

enum class TGradeKind { Plain, FractionalMarks, ValuedTotal, SparseSubject, Groups };

// A divided synthetic grade of the given kind: fractional marks, whose sums do not return to
// the same bits when a mark is taken out and put back; the total balanced by value (amounts
// that are not whole numbers); a subject only a few students have (classes without anyone of
// it); many dispersion groups.
std::unique_ptr<TInst> DividedGrade(TGradeKind kind)
{
    SyntheticGrade g = MakeSyntheticGrade(240, 8, 21);
    if (kind == TGradeKind::FractionalMarks)
        for (int r = 0; r < g.Rows.Rows.size(); ++r)
            for (QString& m : g.Rows.Rows[r].Marks)
                m = QString::number(m.toDouble() + 0.1 * (r % 7), 'g', 12);
    if (kind == TGradeKind::SparseSubject) {
        g.Subjects.append(QStringLiteral("竞赛"));
        for (int r = 0; r < g.Rows.Rows.size(); ++r)
            g.Rows.Rows[r].Marks.append(r % 40 == 3 ? QString::number(60 + r % 30) : QString());
    }
    // Polishing on, on a small budget: any placement serves the comparisons, and a full budget
    // spends thousands of kick rounds on eight classes (seconds each under the sanitizers).
    TUserPrefs prefs;
    prefs.PolishBudget = 20000;
    auto inst = TaskOfGrade(g, 8, prefs, kind == TGradeKind::ValuedTotal ? pvs拟值 : pvs计数);
    if (kind == TGradeKind::Groups)
        for (int k = 0; k < 30; ++k) {
            TSanInfo members;
            for (int m = 0; m < 2 + k % 3; ++m)
                members.push_back(inst->Students()[static_cast<std::size_t>((k * 53 + m * 89) % 240)]);
            inst->Sans().Add(members);
        }
    TScopedRandomSeed seed(3);
    inst->Execute(2);
    return inst;
}
} // namespace

TEST(Evaluation, TrialsAndUndosFromACheckpointEqualAFullRecountBitForBit)
{
    // Scores taken back after an undo, sums taken back, and SDs of several items computed
    // together must all give the doubles a full recount gives. With whole marks and counts an
    // undone trial gives back the evaluation it started from exactly; with fractions the figures
    // may not come back to the same bits, and the recount then decides.
    const TGradeKind kinds[] = {TGradeKind::Plain, TGradeKind::FractionalMarks, TGradeKind::ValuedTotal,
                                TGradeKind::SparseSubject, TGradeKind::Groups};
    for (TGradeKind kind : kinds) {
        auto inst = DividedGrade(kind);
        TEVBook& book = inst->EVBook();
        TStudents& st = inst->Students();
        std::mt19937 rng(static_cast<unsigned>(kind) + 1);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(st.size()) - 1), action(0, 9);
        const auto other = [&](TStudent* a) {
            TStudent* b = a;
            while (b == a || b->SettledBan() == a->SettledBan())
                b = st[static_cast<std::size_t>(pick(rng))];
            return b;
        };
        for (int step = 0; step < 400; ++step) {
            TStudent* a = st[static_cast<std::size_t>(pick(rng))];
            TStudent* b = other(a);
            const int what = action(rng);
            book.Checkpoint();
            const double before = book.Evaluation();
            a->ExchangeWithAnother(b);
            ASSERT_EQ(book.Evaluation(), FullRecount(*inst)) << "kind " << int(kind) << ", step " << step;
            if (what < 6) {
                // Undone, as a trip undoes a trial that does not raise the evaluation.
                a->ExchangeWithAnother(b);
                ASSERT_EQ(book.Evaluation(), FullRecount(*inst)) << "kind " << int(kind) << ", step " << step;
                if (kind != TGradeKind::FractionalMarks && kind != TGradeKind::ValuedTotal) {
                    ASSERT_EQ(book.Evaluation(), before) << "kind " << int(kind) << ", step " << step;
                }
            } else if (what < 8) {
                // More moves before the next checkpoint: more classes than the item keeps.
                TStudent* c = other(b);
                b->ExchangeWithAnother(c);
                ASSERT_EQ(book.Evaluation(), FullRecount(*inst)) << "kind " << int(kind) << ", step " << step;
                a->ExchangeWithAnother(b);
                ASSERT_EQ(book.Evaluation(), FullRecount(*inst)) << "kind " << int(kind) << ", step " << step;
            }
            // Otherwise kept.
        }
    }
}

TEST(Evaluation, ComparisonsThroughTheChangeSinceACheckpointAgreeWithTheSum)
{
    // A trial's evaluation is compared through the change of the scores where a bound on the
    // rounding allows it; the answer must be the comparison of the sum itself, for values far
    // from it and for the sum itself and its neighbouring doubles.
    const TGradeKind kinds[] = {TGradeKind::Plain, TGradeKind::FractionalMarks, TGradeKind::ValuedTotal,
                                TGradeKind::Groups};
    for (TGradeKind kind : kinds) {
        auto inst = DividedGrade(kind);
        TEVBook& book = inst->EVBook();
        TStudents& st = inst->Students();
        std::mt19937 rng(static_cast<unsigned>(kind) + 7);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(st.size()) - 1);
        for (int step = 0; step < 300; ++step) {
            TStudent* a = st[static_cast<std::size_t>(pick(rng))];
            TStudent* b = a;
            while (b == a || b->SettledBan() == a->SettledBan())
                b = st[static_cast<std::size_t>(pick(rng))];
            book.Checkpoint();
            const double before = book.Evaluation();
            a->ExchangeWithAnother(b);
            // The items' own scores, added in book order, without asking the book for its sum.
            const double sum = FullRecount(*inst);
            const double values[] = {before,
                                     sum,
                                     std::nextafter(sum, -INFINITY),
                                     std::nextafter(sum, INFINITY),
                                     before + (sum - before) / 2,
                                     before - 1,
                                     before + 1};
            const double v = values[static_cast<std::size_t>(step) % std::size(values)];
            if (step % 2 == 0) {
                ASSERT_EQ(book.EvaluationAbove(v), sum > v) << "kind " << int(kind) << ", step " << step;
            } else if (book.EvaluationKnownBelow(v)) {
                ASSERT_LT(sum, v) << "kind " << int(kind) << ", step " << step;
            }
            ASSERT_EQ(book.Evaluation(), sum) << "kind " << int(kind) << ", step " << step;
            if (step % 3 != 0)
                a->ExchangeWithAnother(b);
        }
    }
}
