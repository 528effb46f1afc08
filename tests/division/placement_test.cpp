/*
 * Checks that placing students keeps three records in agreement: each student's settled class, the
 * class lists, and the evaluation book's running averages. A small four-student task is settled by
 * hand, then changed by exchange and move, with the consistency helper run between steps. The
 * remaining tests cover class lookup by name, how row texts become marks and presets, and the
 * return of an executed task to its unplaced state.
 */
#include "support/taskfactory.h"

#include "core/common/zeberror.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {
std::unique_ptr<TInst> FourStudents()
{
    TStudentRows rows;
    rows.Rows = {
        Row(QStringLiteral("甲"), {QStringLiteral("90")}), Row(QStringLiteral("乙"), {QStringLiteral("80")}),
        Row(QStringLiteral("丙"), {QStringLiteral("70")}), Row(QStringLiteral("丁"), {QStringLiteral("60")})};
    return MakeTask(2, {QStringLiteral("数学")}, {}, rows);
}

// Checks the student-to-class link from both sides. The loop over classes proves that every listed
// student points back to that class; comparing the totals then catches a student who names a class
// that doesn't list him, or one listed twice.
void ExpectConsistent(TInst& inst)
{
    int placed = 0;
    for (int b = 0; b < inst.Bans().Count(); ++b) {
        for (TStudent* s : inst.Bans()[b]->Students()) {
            EXPECT_EQ(s->SettledBan(), inst.Bans()[b]);
            ++placed;
        }
    }
    int withBan = 0;
    for (TStudent* s : inst.Students())
        withBan += s->SettledBan() ? 1 : 0;
    EXPECT_EQ(placed, withBan);
}
} // namespace

TEST(Placement, SettleMoveExchangeKeepListsAndBookInStep)
{
    auto inst = FourStudents();
    TStudents& st = inst->Students();
    TBan* a = inst->Bans()[0];
    TBan* b = inst->Bans()[1];
    st[0]->SettleTo(a, false);
    st[1]->SettleTo(a, false);
    st[2]->SettleTo(b, false);
    st[3]->SettleTo(b, true);
    ExpectConsistent(*inst);
    auto* mav = inst->EVBook().MSubjects()[0]->Maverage;
    // Class averages after settling: (90 + 80) / 2 = 85 and (70 + 60) / 2 = 65.
    EXPECT_DOUBLE_EQ(mav->Settled各班均值Array()[0], 85);
    EXPECT_DOUBLE_EQ(mav->Settled各班均值Array()[1], 65);

    st[0]->ExchangeWithAnother(st[3]);
    ExpectConsistent(*inst);
    EXPECT_EQ(st[0]->SettledBan(), b);
    // The incoming student goes to the end of the class list, so list order records arrival.
    EXPECT_EQ(b->Students().back(), st[0]);
    // 90 and 60 have changed places: (60 + 80) / 2 = 70 and (70 + 90) / 2 = 80.
    EXPECT_DOUBLE_EQ(mav->Settled各班均值Array()[0], 70);
    EXPECT_DOUBLE_EQ(mav->Settled各班均值Array()[1], 80);

    st[1]->MoveTo(b);
    ExpectConsistent(*inst);
    EXPECT_EQ(a->NOS(), 1);
    EXPECT_EQ(inst->Bans().MaxNOSOfBan(), 3);
    EXPECT_EQ(inst->Bans().MinNOSOfBan(), 1);
}

TEST(Placement, ExchangeWithinOneClassChangesNothingButOrder)
{
    auto inst = FourStudents();
    TStudents& st = inst->Students();
    st[0]->SettleTo(inst->Bans()[0], false);
    st[1]->SettleTo(inst->Bans()[0], false);
    st[2]->SettleTo(inst->Bans()[1], false);
    st[3]->SettleTo(inst->Bans()[1], true);
    const double before = inst->EVBook().Evaluation();
    st[0]->ExchangeWithAnother(st[1]);
    EXPECT_EQ(st[0]->SettledBan(), inst->Bans()[0]);
    EXPECT_EQ(st[1]->SettledBan(), inst->Bans()[0]);
    // The order within the class does change, from 甲, 乙 to 乙, 甲, while sizes and evaluation must
    // stay exactly equal.
    EXPECT_EQ(static_cast<const std::vector<TStudent*>&>(inst->Bans()[0]->Students()),
              (std::vector<TStudent*>{st[1], st[0]}));
    EXPECT_EQ(inst->EVBook().Evaluation(), before);
    EXPECT_EQ(inst->Bans().MaxNOSOfBan(), 2);
    EXPECT_EQ(inst->Bans().MinNOSOfBan(), 2);
}

TEST(Placement, ClassNamesIgnoreLetterCase)
{
    TInst inst;
    inst.SetBans({QStringLiteral("A1"), QStringLiteral("B2")});
    EXPECT_EQ(inst.Bans().GetBanByName(QStringLiteral("a1")), inst.Bans()[0]);
    try {
        inst.Bans().GetBanIndexByName(QStringLiteral("C3"));
        // FAIL returns from the test rather than throwing, so the handler below can't swallow it.
        FAIL();
    } catch (const EZebError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TBans.GetBanIndexByName(C3)"));
    }
}

TEST(Placement, ReadingRowsHonoursZeroNeglectAndPresets)
{
    TStudentRows rows;
    rows.Rows = {
        Row(QStringLiteral("甲"), {QStringLiteral("0")}, {}, QStringLiteral("限定"), QStringLiteral("2")),
        Row(QStringLiteral("乙"), {QString()}), Row(QStringLiteral("丙"), {QStringLiteral("88.5")})};
    auto plain = MakeTask(2, {QStringLiteral("数学")}, {}, rows);
    EXPECT_FALSE(plain->Students()[0]->MSubjects()[0].MarkIsNull);
    EXPECT_NE(plain->Students()[0]->MSubjects()[0].MarkItem, nullptr);
    EXPECT_TRUE(plain->Students()[1]->MSubjects()[0].MarkIsNull);
    // The preset text counts classes from 1, so "2" means index 1.
    EXPECT_EQ(plain->Students()[0]->WantBan(), plain->Bans()[1]);
    EXPECT_EQ(plain->NOSForced(), 1);

    TUserPrefs prefs;
    prefs.ZeroNeglect = true;
    auto neglect = MakeTask(2, {QStringLiteral("数学")}, {}, rows, prefs);
    EXPECT_TRUE(neglect->Students()[0]->MSubjects()[0].MarkIsNull);
    EXPECT_EQ(neglect->Students()[0]->MSubjects()[0].MarkItem, nullptr);
    // With the zero neglected and 乙 blank, only 88.5 still counts.
    EXPECT_EQ(neglect->MSubjects()[0]->NOS(), 1);
}

TEST(Placement, TurnToUnexecutedEmptiesEveryClass)
{
    auto inst = MakeSyntheticTask(60, 3, 7);
    TScopedRandomSeed seed(3);
    inst->Execute(0);
    // Without a completed run the emptiness checks below would pass trivially.
    ASSERT_TRUE(inst->Executed());
    inst->TurnToUnexecuted();
    EXPECT_FALSE(inst->Executed());
    for (int b = 0; b < inst->Bans().Count(); ++b)
        EXPECT_TRUE(inst->Bans()[b]->Students().empty());
    for (TStudent* s : inst->Students())
        EXPECT_EQ(s->SettledBan(), nullptr);
    for (const auto& item : inst->EVBook().Items())
        EXPECT_EQ(item->Settled涉评人数(), 0);
}
