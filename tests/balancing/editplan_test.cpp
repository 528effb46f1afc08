// Plans are edited by dialogs that may work on a copy: a copy is made only by Clone, owns its
// own descriptions, and applying it leaves the original plan's descriptions alone.
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/san.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace testsupport;

static_assert(!std::is_copy_constructible_v<TMexparasPlan> && !std::is_copy_assignable_v<TMexparasPlan>);
static_assert(!std::is_copy_constructible_v<TSansPlan> && !std::is_copy_assignable_v<TSansPlan>);

namespace {
std::unique_ptr<TInst> MarksTask()
{
    TStudentRows rows;
    for (int mark : {100, 95, 90, 85, 60, 50})
        rows.Rows.append(Row(QStringLiteral("生%1").arg(mark), {QString::number(mark)}));
    return MakeTask(2, {QStringLiteral("数学")}, {}, rows);
}

TMexparaInfo Segment(double left, double right, const char* title)
{
    TMPInterval iv;
    iv.LeftMark = left;
    iv.RightMark = right;
    return TMexparaInfo(false, QString::fromUtf8(title), iv);
}

// Titles of a plan's descriptions, in plan order.
template <typename TPlan> QStringList Titles(const TPlan& plan)
{
    QStringList out;
    for (int i = 0; i < plan.Count(); ++i)
        out << plan.Item(i)->Title;
    return out;
}
} // namespace

TEST(EditPlan, ACloneIsEditedAndAppliedWithoutTouchingTheOriginal)
{
    auto inst = MarksTask();
    TMSubject* s = inst->MSubjects()[0];
    TMexparas& side = s->MextremeHLSides(meH)->Mexparas();
    TMexpara* p0 = side.Add(Segment(100, 100, "a"));
    TMexpara* p1 = side.Add(Segment(100, 95, "b"));

    auto original = std::make_unique<TMexparasPlan>(inst.get(), s, meH);
    // A pending addition in the original travels with the clone.
    original->AddItem(std::make_unique<TMexparaInfo>(Segment(100, 90, "c")));
    std::unique_ptr<TMexparasPlan> copy = original->Clone();
    ASSERT_EQ(Titles(*copy), Titles(*original));
    for (int i = 0; i < copy->Count(); ++i)
        EXPECT_NE(copy->Item(i), original->Item(i));
    ASSERT_EQ(copy->NewItems().size(), 1u);
    EXPECT_EQ(copy->NewItems()[0], copy->Item(2));
    EXPECT_EQ(copy->存续AfterInfoToMexpara(copy->Item(0)), p0);
    EXPECT_EQ(copy->存续MexparaToAfterInfo(p1), copy->Item(1));

    // Edit the copy: a content change, a deletion, a new segment, a new order.
    *copy->存续MexparaToAfterInfo(p0) = Segment(100, 90, "a2");
    copy->DelItem(copy->存续MexparaToAfterInfo(p1));
    copy->AddItem(std::make_unique<TMexparaInfo>(Segment(100, 85, "d")));
    copy->ExchangeItems(0, 2);
    EXPECT_EQ(Titles(*copy), (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a2")}));

    // The original still describes the state it was made for.
    EXPECT_EQ(Titles(*original),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(original->DelItems().empty());
    EXPECT_FALSE(original->Check存续Items内容Changed());
    EXPECT_FALSE(original->Check存续Items排列Changed());
    EXPECT_EQ(original->存续MexparaToAfterInfo(p1), original->Item(1));

    ApplyPlan(*copy);
    ASSERT_EQ(side.Count(), 3);
    EXPECT_EQ(side[0]->Title(), QStringLiteral("d"));
    EXPECT_EQ(side[1]->Title(), QStringLiteral("c"));
    EXPECT_EQ(side[2], p0);
    EXPECT_EQ(p0->Title(), QStringLiteral("a2"));
    EXPECT_EQ(p0->NOA(), 3); // 100, 95, 90
    // The new segments were reordered before the apply; each continues its own description.
    EXPECT_EQ(copy->存续MexparaToAfterInfo(side[0])->Title, QStringLiteral("d"));
    EXPECT_EQ(copy->存续MexparaToAfterInfo(side[1])->Title, QStringLiteral("c"));
    EXPECT_FALSE(copy->CheckChanged());

    // Both plans go; each frees only its own descriptions (the sanitizer build checks this).
    original.reset();
    EXPECT_EQ(Titles(*copy), (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a2")}));
    copy->DoCancel();
    EXPECT_EQ(Titles(*copy), (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a2")}));
}

TEST(EditPlan, AGroupPlanCloneOwnsItsMemberLists)
{
    TStudentRows rows;
    for (int i = 0; i < 6; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
    auto inst = MakeTask(3, {}, {}, rows);
    const TStudents& st = inst->Students();
    TSanInfo members;
    members.Add(st[1]);
    members.Add(st[4]);
    TSan* san = inst->Sans().Add(members);

    TSansPlan original(inst.get());
    std::unique_ptr<TSansPlan> copy = original.Clone();
    TSanInfo* edited = copy->存续SanToAfterInfo(san);
    ASSERT_NE(edited, original.存续SanToAfterInfo(san));
    edited->Add(st[5]);
    EXPECT_TRUE(copy->Check存续Item内容Changed(san));
    EXPECT_FALSE(original.CheckChanged());
    EXPECT_EQ(original.存续SanToAfterInfo(san)->size(), 2u);

    std::vector<TSan*> created;
    inst->Sans().ApplyPlan(*copy, created);
    copy->DoAfterApply(created);
    EXPECT_TRUE(san->IsMember(st[5]));
    EXPECT_EQ(san->NOA(), 3);
    // The original's list is still its own (two members), and equal to nothing applied.
    EXPECT_EQ(original.存续SanToAfterInfo(san)->size(), 2u);
    EXPECT_TRUE(original.Check存续Item内容Changed(san));
}
