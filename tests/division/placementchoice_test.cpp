// Where a student goes: the first arrangement's choice among the smallest classes, and the hand
// adjustment of a forced student.
#include "support/taskfactory.h"

#include "core/division/evbook.h"

#include <gtest/gtest.h>

#include <set>

using namespace testsupport;

namespace {
TCKBook MeanOnlyBook()
{
    TCKBook ck;
    ck.MSubject.Maverage.班均SD = 1; // PC0 1: the mean-mark item scores 1 − SD³
    ck.WishMeet.失望率 = 0.05;
    ck.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = 10;
    ck.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = 10;
    ck.DSubject.DivisionItem.班积SD增一基数 = 2;
    ck.San.班积SD增一基数 = 2;
    return ck;
}

// Forced students with their classes, then one free student with the given mark.
std::unique_ptr<TInst> ForcedThenOne(const std::vector<std::pair<int, int>>& forced, int freeMark)
{
    TStudentRows rows;
    for (auto [mark, ban] : forced)
        rows.Rows.append(Row(QStringLiteral("限%1").arg(rows.Rows.size()), {QString::number(mark)}, {},
                             QStringLiteral("限定"), QString::number(ban)));
    rows.Rows.append(Row(QStringLiteral("X"), {QString::number(freeMark)}));
    return MakeTask(3, {QStringLiteral("数学")}, {}, rows, TUserPrefs(), MeanOnlyBook());
}

int PlaceTheFreeStudent(TInst& inst)
{
    inst.DoForcedStudents();
    TStudentList free;
    inst.Students().GetNotForcedStudents(free);
    inst.DoNotForcedStudents初排(free, nullptr);
    return inst.Students().back()->SettledBan()->Index();
}
} // namespace

TEST(FirstArrangement, AmongEquallySmallClassesTheBestEvaluationWins)
{
    // Classes 1 [90], 2 [60], 3 [70, 80]: the free student may join class 1 or 2 only.
    //   X 90: class 1 → averages 90, 60, 75 (SD 12.25); class 2 → 90, 75, 75 (SD 7.07): class 2.
    //   X 60: class 1 → 75, 60, 75 (SD 7.07); class 2 → 90, 60, 75 (SD 12.25): class 1.
    struct Case
    {
        int mark;
        int expectedClass;
    };
    for (Case c : {Case{90, 1}, Case{60, 0}}) {
        auto inst = ForcedThenOne({{90, 1}, {60, 2}, {70, 3}, {80, 3}}, c.mark);
        TScopedRandomSeed seed(3);
        EXPECT_EQ(PlaceTheFreeStudent(*inst), c.expectedClass) << "mark " << c.mark;
    }
}

TEST(FirstArrangement, ALargerClassIsNeverTriedAndExactTiesAreDrawn)
{
    // Classes 1 [90], 2 [90], 3 [60, 60]; X 100 would balance best in class 3 (averages 90, 90,
    // 73.3) but class 3 is not among the smallest. Classes 1 and 2 tie exactly: either, by lot.
    std::set<int> seen;
    for (unsigned s = 0; s < 16; ++s) {
        auto inst = ForcedThenOne({{90, 1}, {90, 2}, {60, 3}, {60, 3}}, 100);
        TScopedRandomSeed seed(s);
        const int chosen = PlaceTheFreeStudent(*inst);
        EXPECT_NE(chosen, 2);
        seen.insert(chosen);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST(HandAdjustment, AForcedStudentMayBeMovedByHand)
{
    // Class 1: F (forced, 90), U1 50. Class 2: W (wished, 70), U2 85, U3 55, G (forced, 65).
    TStudentRows rows;
    rows.Rows = {
        Row(QStringLiteral("F"), {QStringLiteral("90")}, {}, QStringLiteral("限定"), QStringLiteral("1")),
        Row(QStringLiteral("U1"), {QStringLiteral("50")}),
        Row(QStringLiteral("W"), {QStringLiteral("70")}, {}, QStringLiteral("优先"), QStringLiteral("2")),
        Row(QStringLiteral("U2"), {QStringLiteral("85")}),
        Row(QStringLiteral("U3"), {QStringLiteral("55")}),
        Row(QStringLiteral("G"), {QStringLiteral("65")}, {}, QStringLiteral("限定"), QStringLiteral("2"))};
    auto inst = MakeTask(2, {QStringLiteral("数学")}, {}, rows, TUserPrefs(), MeanOnlyBook());
    const TStudents& st = inst->Students();
    TStudent* f = st[0];
    const int classOf[] = {0, 0, 1, 1, 1, 1};
    for (std::size_t i = 0; i < st.size(); ++i)
        st[i]->SettleTo(inst->Bans()[classOf[i]], true);

    // Only the partners without a preset are proposed, best first:
    //   F↔U2: averages (85+50)/2 = 67.5 and (70+90+55+65)/4 = 70, SD 1.25, evaluation 1 − 1.25³;
    //   F↔U3: 52.5 and 77.5, SD 12.5, evaluation 1 − 12.5³;
    // plus 1 from the wish item throughout (W stays in his wished class).
    const std::vector<TStudent*> partners = inst->Get已决学生调班回调建议名单(f, inst->Bans()[1]);
    ASSERT_EQ(partners.size(), 2u);
    EXPECT_EQ(partners[0], st[3]);
    EXPECT_EQ(partners[1], st[4]);
    // The trials left everything in place.
    EXPECT_EQ(f->SettledBan(), inst->Bans()[0]);
    EXPECT_EQ(inst->Bans()[1]->NOS(), 4);

    inst->已决学生调班Execute(f, partners[0]);
    EXPECT_EQ(f->SettledBan(), inst->Bans()[1]);
    EXPECT_EQ(st[3]->SettledBan(), inst->Bans()[0]);
    EXPECT_EQ(f->BWK(), bwkForced);
    EXPECT_DOUBLE_EQ(inst->EVBook().Evaluation(), 1 + (1 - 1.25 * 1.25 * 1.25));
}
