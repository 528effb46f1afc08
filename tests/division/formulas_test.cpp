// The figures that decide placements, on a task small enough to work out by hand.
#include "support/taskfactory.h"

#include "core/division/restlessness.h"
#include "core/division/switch2.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {
// Check values chosen so that every PC0 is a short decimal (all coefficients 1):
//   mean mark     PC0 = 班均SD = 1
//   wish          PC0 = 失望率 = 0.05
//   segment       CK = (NOA / N / 10 + 1) × 0.125, PC0 = CK / (segment avg / side avg)
//   division/group CK = PC0 = (NOA / N / 2 + 1) × 0.125
TCKBook HandBook()
{
    TCKBook ck;
    ck.WishMeet.失望率 = 0.05;
    ck.MSubject.Maverage.班均SD = 1;
    ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = 10;
    ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = 10;
    ck.DSubject.DivisionItem.班积SD增一基数 = 2;
    ck.San.班积SD增一基数 = 2;
    ck.PBStyle = pbs分值;
    return ck;
}

// Two classes, five students:
//   A 90 男          (top segment [100-85] holds A alone)
//   B 80 女  wished into class 1
//   C 70 男  group
//   D 60 女  group
//   E —  男  (no mark)
// 数学: NOS 4, mean 75, extremes A 15, B 5, C −5, D −15; high side A, B (avg 10); ideal per class 2.
// Segment: NOA 1, avg 15, r = 15/10 = 1.5, CK = (1/2/10 + 1) × 0.125 = 0.13125, PC0 = 0.0875;
//   符涉Ratio = 1/4.
// 性别: 男 NOA 3, PC0 = (3/2/2 + 1) × 0.125 = 0.21875; 女 NOA 2, PC0 = 0.1875.
// Group {C, D}: NOA 2, PC0 = 0.1875. IdealBNOS = 5/2 = 2.5, TrackCount 2.
struct HandTask
{
    HandTask()
    {
        TStudentRows rows;
        rows.Rows = {Row(QStringLiteral("A"), {QStringLiteral("90")}, {QStringLiteral("男")}),
                     Row(QStringLiteral("B"), {QStringLiteral("80")}, {QStringLiteral("女")},
                         QStringLiteral("优先"), QStringLiteral("1")),
                     Row(QStringLiteral("C"), {QStringLiteral("70")}, {QStringLiteral("男")}),
                     Row(QStringLiteral("D"), {QStringLiteral("60")}, {QStringLiteral("女")}),
                     Row(QStringLiteral("E"), {QString()}, {QStringLiteral("男")})};
        inst =
            MakeTask(2, {QStringLiteral("数学")}, {QStringLiteral("性别")}, rows, TUserPrefs(), HandBook());
        TMPInterval top;
        top.LeftMark = 100;
        top.RightMark = 85;
        inst->MSubjects()[0]->MextremeHLSides(meH)->Mexparas().Add(
            TMexparaInfo(false, QStringLiteral("top"), top));
        TSanInfo group;
        group.Add(S(2));
        group.Add(S(3));
        inst->Sans().Add(group);
    }
    TStudent* S(int i) const { return inst->Students()[static_cast<std::size_t>(i)]; }
    std::unique_ptr<TInst> inst;
};
} // namespace

TEST(Restlessness, EachKindOfTermAndItsSumPerStudent)
{
    HandTask t;
    ASSERT_EQ(t.inst->MSubjects()[0]->MextremeHLSides(meH)->Mexparas()[0]->NOA(), 1);
    TRSDicts dicts;
    GetRSDicts(*t.inst, dicts);

    // Wish: (1 − 1/2) / 1 wished / 0.05 = 10; nothing for the others.
    EXPECT_DOUBLE_EQ(dicts.Wish.RSWhenWish, 10);
    EXPECT_DOUBLE_EQ(dicts.Wish.RSWhenNotWish, 0);

    // Mean part: |m − 75| / 2 × 2 / 1 = |m − 75|.
    // Segment: member (1 − 1/4) × 2 / 2 / 0.0875 = 8.571428…, non-member 1/4 / 0.0875 = 2.857142….
    const double member = 0.75 / 0.0875, nonMember = 0.25 / 0.0875;
    const auto& marks = dicts.Marks.at(0);
    const TFTMSubject& a = marks.at(t.S(0)->MSubjects()[0].MarkItem);
    const TFTMSubject& d = marks.at(t.S(3)->MSubjects()[0].MarkItem);
    EXPECT_DOUBLE_EQ(a.Maverage, 15);
    EXPECT_DOUBLE_EQ(d.Maverage, 15);
    EXPECT_DOUBLE_EQ(a.MextremeHLSides[meH].Mexparas.at(0), member);
    EXPECT_DOUBLE_EQ(d.MextremeHLSides[meH].Mexparas.at(0), nonMember);
    EXPECT_DOUBLE_EQ(a.Total, 15 + member);

    // Division value, agreeing: (1 − share) × 2 / 2 / PC0; 男 0.4 / 0.21875 = 1.828571…,
    // 女 0.6 / 0.1875 = 3.2; a value the student does not carry adds 0.
    const double male = 0.4 / 0.21875, female = 0.6 / 0.1875;
    const TDSubjectRSDict& sex = dicts.DSubjects.at(0);
    ASSERT_EQ(sex.RestlessWhenAgreeOne.size(), 2u);
    EXPECT_DOUBLE_EQ(sex.RestlessWhenAgreeOne[0].Total, male);
    EXPECT_DOUBLE_EQ(sex.RestlessWhenAgreeOne[1].Total, female);
    EXPECT_DOUBLE_EQ(sex.RestlessWhenAllNotAgree.Total, 0);

    // Group member: (1 − 2/5) × 2 / 2 / 0.1875 = 3.2; others 0.
    ASSERT_EQ(dicts.Sans.size(), 1u);
    EXPECT_DOUBLE_EQ(dicts.Sans[0].RestlessWhenAgree, 3.2);
    EXPECT_DOUBLE_EQ(dicts.Sans[0].RestlessWhenNotAgree, 0);

    struct Expected
    {
        int student;
        double wish, mean, segment, division, group;
    };
    const Expected table[] = {
        {0, 0, 15, member, male, 0},        // A 25.4
        {1, 10, 5, nonMember, female, 0},   // B 21.057…
        {2, 0, 5, nonMember, male, 3.2},    // C 12.886…
        {3, 0, 15, nonMember, female, 3.2}, // D 24.257…
        {4, 0, 0, 0, male, 0},              // E: no mark item, no mark terms at all
    };
    for (const Expected& e : table) {
        const double sum = e.wish + e.mean + e.segment + e.division + e.group;
        EXPECT_NEAR(t.S(e.student)->CalcRS(dicts), sum, 1e-12) << "student " << e.student;
    }
    EXPECT_NEAR(t.S(0)->CalcRS(dicts), 25.4, 1e-12);
}

TEST(PairDifference, MeanOfTheScaledQuantitiesInWhichTwoStudentsDiffer)
{
    HandTask t;
    const TStudentList all(t.inst->Students().Items());
    TPairDifference diff(t.inst.get(), all);

    // Weights: mark d × 2 / 2.5 / 1 / 2 = 0.4 d; segment amount × 2 / 2.5 / 0.0875 / 2 = 4.571428… per 1;
    // 男 2 / 0.21875 / 2 = 4.571428…; 女 and group 2 / 0.1875 / 2 = 5.333….
    const double seg = 0.4 / 0.0875, male = 1 / 0.21875, female = 1 / 0.1875, group = 1 / 0.1875;
    struct Case
    {
        int a, b;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        // |15 − 5| = 10 → 4; A alone in the segment; each carries a sex value the other lacks.
        {0, 1, (4 + seg + male + female) / 4, "A-B: all four kinds"},
        // Only A has a mark: |15| → 6; the segment; same sex, no group.
        {0, 4, (6 + seg) / 2, "A-E: only the first has a mark"},
        // Only D has a mark: |−15| = 15 → 6 (a signed −15 would lower the mean).
        {3, 4, (6 + male + female + group) / 4, "D-E: only the second has a mark, below the mean"},
        // |−5 − (−15)| = 10 → 4; both in the group, so the group does not count.
        {2, 3, (4 + male + female) / 3, "C-D: shared group adds nothing"},
        // |5 − (−5)| = 10 → 4; B and C differ in sex and in the group.
        {1, 2, (4 + male + female + group) / 4, "B-C"},
        {2, 2, 0, "a student against himself: no quantity differs"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(diff.Difference(static_cast<std::size_t>(c.a), static_cast<std::size_t>(c.b)), c.expected,
                    1e-12)
            << c.what;
        EXPECT_NEAR(diff.Difference(static_cast<std::size_t>(c.b), static_cast<std::size_t>(c.a)), c.expected,
                    1e-12)
            << c.what << " (reversed)";
    }
    EXPECT_NEAR(diff.Difference(0, 1), 4.6190476190476, 1e-9); // (4 + 4.5714 + 4.5714 + 5.3333) / 4

    // The pair list records the same figures, the earlier-listed student first.
    TSwitch2GroupList list(t.inst.get());
    list.BuldList(all, nullptr);
    ASSERT_EQ(list.Count(), 10u);
    for (std::size_t k = 0; k < list.Count(); ++k) {
        EXPECT_LT(list[k].Item0, list[k].Item1);
        EXPECT_DOUBLE_EQ(static_cast<double>(list[k].Difference),
                         diff.Difference(list[k].Item0, list[k].Item1));
    }
}

namespace {
// The pair difference as a dense loop over every subject, every evaluated segment and every
// division value and group, each term d × 2 / IdealBNOS / PC0 / TrackCount (division values and
// groups: 2 / PC0 / TrackCount), added in that order.
double DenseDifference(TInst& inst, const TStudent* a, const TStudent* b)
{
    const double ideal = inst.IdealBNOS(), n = inst.TrackCount();
    double sum = 0;
    int count = 0;
    const auto add = [&](double d, double pc0) {
        if (d != 0) {
            sum += d * 2 / ideal / pc0 / n;
            ++count;
        }
    };
    TMSubjects& subjects = inst.MSubjects();
    for (int i = 0; i < subjects.Count(); ++i) {
        const TMarkItem* x = a->MSubjects()[static_cast<std::size_t>(i)].MarkItem;
        const TMarkItem* y = b->MSubjects()[static_cast<std::size_t>(i)].MarkItem;
        const double d = x && y ? std::fabs(x->Mextreme() - y->Mextreme())
                         : x    ? std::fabs(x->Mextreme())
                         : y    ? std::fabs(y->Mextreme())
                                : 0;
        add(d, subjects[i]->EV()->Maverage->GetPC0());
    }
    for (int i = 0; i < subjects.Count(); ++i)
        for (TMextremeKind kind : {meH, meL}) {
            TMexparas& side = subjects[i]->MextremeHLSides(kind)->Mexparas();
            for (int p = 0; p < side.Count(); ++p) {
                if (!side[p]->NeedEV())
                    continue;
                double x = 0, y = 0;
                const bool inA = side[p]->EV()->GetStudentAmount(a, x) && x == x;
                const bool inB = side[p]->EV()->GetStudentAmount(b, y) && y == y;
                add(inA && inB ? std::fabs(x - y) : inA ? x : inB ? y : 0, side[p]->EV()->GetPC0());
            }
        }
    const auto one = [&](bool inA, bool inB, double pc0) {
        if (inA != inB) {
            sum += 2 / pc0 / n;
            ++count;
        }
    };
    TDSubjects& dsubjects = inst.DSubjects();
    for (int d = 0; d < dsubjects.Count(); ++d) {
        TDivisionItems& items = dsubjects[d]->DivisionItems();
        for (int k = 0; k < items.Count(); ++k)
            if (items[k]->NeedEV())
                one(a->DSubjects()[static_cast<std::size_t>(d)].DivisionedItem == items[k],
                    b->DSubjects()[static_cast<std::size_t>(d)].DivisionedItem == items[k],
                    items[k]->EV()->GetPC0());
    }
    for (int g = 0; g < inst.Sans().Count(); ++g)
        one(inst.Sans()[g]->IsMember(a), inst.Sans()[g]->IsMember(b), inst.Sans()[g]->EV()->GetPC0());
    return count ? sum / count : 0;
}
} // namespace

TEST(PairDifference, EqualsTheDenseSumOverEveryQuantityToTheBit)
{
    // Memberships are kept per student and a member's lone term is taken in advance: the result
    // must still be the very double of the dense sum, or the sorted pair list would change.
    for (TPVStyle style : {pvs计数, pvs拟值}) {
        SyntheticGrade g = MakeSyntheticGrade(150, 5, 31);
        for (int r = 0; r < g.Rows.Rows.size(); r += 13)
            g.Rows.Rows[r].Marks[r % 6] = QString(); // some marks missing
        auto inst = TaskOfGrade(g, 5, TUserPrefs(), style);
        for (int k = 0; k < 12; ++k) {
            TSanInfo members;
            for (int m = 0; m < 2 + k % 3; ++m)
                members.push_back(inst->Students()[static_cast<std::size_t>((k * 31 + m * 47) % 150)]);
            inst->Sans().Add(members);
        }
        const TStudentList all(inst->Students().Items());
        TPairDifference diff(inst.get(), all);
        for (std::size_t a = 0; a < all.size(); ++a)
            for (std::size_t b = 0; b < all.size(); ++b)
                ASSERT_EQ(diff.Difference(a, b), DenseDifference(*inst, all[a], all[b]))
                    << "students " << a << ", " << b << ", style " << style;
    }
}
