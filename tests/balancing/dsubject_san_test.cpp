/*
 * Checks how a column of texts is split into counted values, and how groups of students keep
 * member flags, book entries and visit lists in step while they are added, edited and removed.
 * Edits of groups take one path: a TSansPlan hands out an editable TSanInfo for an existing group,
 * ApplyPlan carries the plan out and reports new groups in created, and DoAfterApply then takes
 * that list. Students are indexed from 0, but GetAsString numbers them from 1.
 */
#include "support/taskfactory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

TEST(DSubject, ItemsCountsAndShares)
{
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲"), {}, {QStringLiteral("男")}),
                 Row(QStringLiteral("乙"), {}, {QStringLiteral("女")}),
                 Row(QStringLiteral("丙"), {}, {QStringLiteral("男")}),
                 Row(QStringLiteral("丁"), {}, {QString()})};
    auto inst = MakeTask(2, {}, {QStringLiteral("性别")}, rows);
    TDivisionItems& items = inst->DSubjects()[0]->DivisionItems();
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0]->Division(), QStringLiteral("男"));
    EXPECT_EQ(items[0]->NOA(), 2);
    EXPECT_EQ(items[1]->NOA(), 1);
    // Shares are taken over all four students, including the one without a value: 2/4 and 1/4.
    EXPECT_DOUBLE_EQ(items[0]->NOAPercapita(), 0.5);
    EXPECT_DOUBLE_EQ(items[1]->NOAPercapita(), 0.25);
    // A student without a value belongs to no item, so the pointer is null and must be tested
    // before use.
    EXPECT_EQ(inst->Students()[3]->DSubjects()[0].DivisionedItem, nullptr);
}

TEST(DSubject, CaseInsensitiveValuesThresholdAndCompactText)
{
    TStudentRows rows;
    rows.Rows = {Row(QStringLiteral("甲"), {}, {QStringLiteral("Male")}),
                 Row(QStringLiteral("乙"), {}, {QStringLiteral("male")})};
    for (int i = 0; i < 10; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i), {}, {QStringLiteral("女")}));
    auto inst = MakeTask(6, {}, {QStringLiteral("性别")}, rows);
    TDivisionItems& items = inst->DSubjects()[0]->DivisionItems();
    ASSERT_EQ(items.Count(), 2);
    // Both spellings fell into one item, which shows the one met first.
    EXPECT_EQ(items[0]->Division(), QStringLiteral("Male"));
    EXPECT_EQ(items[0]->NOA(), 2);
    // 6 classes x 0.5 needs 3 students.
    EXPECT_FALSE(items[0]->NeedEV());
    EXPECT_EQ(items[0]->CalcRestlessWhenAgree(), 0);
    // Ten students clear the bound of 3.
    EXPECT_TRUE(items[1]->NeedEV());

    QStringList values;
    EXPECT_TRUE(TDSubject::TryStringToDivisionItemValueStrins(QStringLiteral("男,女"), values));
    EXPECT_EQ(values, (QStringList{QStringLiteral("男"), QStringLiteral("女")}));
    values.clear();
    // One empty piece between commas refuses the whole text.
    EXPECT_FALSE(TDSubject::TryStringToDivisionItemValueStrins(QStringLiteral("男,,女"), values));
}

TEST(San, MemberListsFlagsAndPlans)
{
    TStudentRows rows;
    for (int i = 0; i < 14; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
    rows.Rows[3].Xingming = QStringLiteral("张三");
    rows.Rows[7].Xingming = QStringLiteral("李四");
    rows.Rows[12].Xingming = QStringLiteral("王五");
    auto inst = MakeTask(4, {}, {}, rows);
    TStudents& st = inst->Students();
    TSanInfo info;
    // Added in the order 7, 3, 12, but listed by position: st[3] comes first and prints as 4.
    info.Add(st[7]);
    info.Add(st[3]);
    info.Add(st[12]);
    EXPECT_EQ(info.GetAsString(true), QStringLiteral("4张三,8李四,13王五"));
    // Holds all members of info and one more, so a comparison that looked only at the shared part
    // would wrongly find them equal.
    TSanInfo longer = info;
    longer.Add(st[13]);
    EXPECT_FALSE(info.CheckIsEqualToAnother(longer));

    TSan* san = inst->Sans().Add(info);
    // Goes through all students, so a flag wrongly set on a non-member is caught as well as one
    // missing on a member.
    for (TStudent* s : st)
        EXPECT_EQ(s->Sans(san).Agree, s == st[3] || s == st[7] || s == st[12]);
    EXPECT_NE(san->EV(), nullptr);

    TSansPlan plan(inst.get());
    // This list belongs to the plan; the group keeps its own members until ApplyPlan, which is why
    // the plan can report a change below.
    TSanInfo* after = plan.存续SanToAfterInfo(san);
    after->erase(after->begin()); // drop 张三
    EXPECT_TRUE(plan.Check存续Item内容Changed(san));
    std::vector<TSan*> created;
    inst->Sans().ApplyPlan(plan, created);
    plan.DoAfterApply(created);
    // Applying must also clear the flag of a student who left, not just set flags for those who
    // stay.
    EXPECT_FALSE(st[3]->Sans(san).Agree);
    EXPECT_TRUE(st[7]->Sans(san).Agree);

    TSanInfo otherInfo;
    otherInfo.Add(st[0]);
    otherInfo.Add(st[7]);
    TSan* other = inst->Sans().Add(otherInfo);
    // Fetched while the group still exists. After Remove, this pointer and san serve only as
    // values to compare and are not followed.
    const TEVItem* removedEV = san->EV();
    inst->Sans().Remove(san);
    // No trace of the removed group: no class keeps its entry, no placement visits its item,
    // and the membership of the group that stays is untouched (李四 was in both).
    ASSERT_EQ(inst->Sans().Count(), 1);
    for (int b = 0; b < inst->Bans().Count(); ++b) {
        EXPECT_EQ(inst->Bans()[b]->Sans().size(), 1u);
        EXPECT_EQ(inst->Bans()[b]->Sans().count(other), 1u);
    }
    for (TStudent* s : st) {
        EXPECT_EQ(s->Sans(other).Agree, s == st[0] || s == st[7]);
        const std::vector<TEVItem*>& visits = s->EVVisits();
        // Counts occurrences instead of searching, so that the check for the remaining group below
        // also catches an item visited twice.
        EXPECT_EQ(std::count(visits.begin(), visits.end(), removedEV), 0);
        // Only members visit a group's item.
        EXPECT_EQ(std::count(visits.begin(), visits.end(), other->EV()), s == st[0] || s == st[7] ? 1 : 0);
    }
    EXPECT_EQ(inst->EVBook().Sans().size(), 1u);
    EXPECT_EQ(inst->EVBook().Sans().count(san), 0u);
}

// A group's origin travels with its member list through a plan: an edited same-sound group stays
// same-sound, a group made in the plan is the user's, and equality looks at the members only.
TEST(San, OriginSurvivesPlans)
{
    TStudentRows rows;
    for (int i = 0; i < 8; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
    auto inst = MakeTask(3, {}, {}, rows);
    TStudents& st = inst->Students();
    TSanInfo sound(TSanOrigin::SameSound);
    sound.Add(st[1]);
    sound.Add(st[2]);
    TSan* found = inst->Sans().Add(sound);
    EXPECT_EQ(found->Origin(), TSanOrigin::SameSound);
    TSanInfo hand;
    hand.Add(st[1]);
    hand.Add(st[2]);
    // The lists name the same two students but differ in origin, since hand was made without one.
    EXPECT_TRUE(hand.CheckIsEqualToAnother(sound));

    TSansPlan plan(inst.get());
    TSanInfo* after = plan.存续SanToAfterInfo(found);
    EXPECT_EQ(after->Origin(), TSanOrigin::SameSound);
    // Copied from the plan's list, so the origin comes along; a fresh TSanInfo would start as
    // Hand.
    TSanInfo edited = *after;
    edited.Add(st[5]);
    after->DoChange(edited);
    auto added = std::make_unique<TSanInfo>();
    added->Add(st[6]);
    added->Add(st[7]);
    plan.AddItem(std::move(added));
    std::vector<TSan*> created;
    inst->Sans().ApplyPlan(plan, created);
    plan.DoAfterApply(created);

    ASSERT_EQ(inst->Sans().Count(), 2);
    // The existing group keeps its place before the added one. Its members st[1], st[2] and the
    // new st[5] print as 2, 3 and 6.
    EXPECT_EQ(inst->Sans()[0]->SanInfo().GetAsString(false), QStringLiteral("2,3,6"));
    EXPECT_EQ(inst->Sans()[0]->Origin(), TSanOrigin::SameSound);
    EXPECT_EQ(inst->Sans()[1]->Origin(), TSanOrigin::Hand);
    EXPECT_EQ(SanOriginText(TSanOrigin::SameSound), QStringLiteral("同音姓名"));
    EXPECT_EQ(SanOriginText(TSanOrigin::Hand), QStringLiteral("手工"));
}
