// Segments and groups edited through a plan on a task whose students are placed.
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A grade without wished students (the wish item's rate depends on the order of the moves,
// which the twin below does not repeat), with a total and a group.
std::unique_ptr<TInst> MakeGrade()
{
    auto inst = TaskOfGrade(MakeSyntheticGrade(90, 3, 17, 0.03, 0), 3);
    TSanInfo members;
    for (int i : {2, 5, 8, 11})
        members.Add(inst->Students()[static_cast<std::size_t>(i)]);
    inst->Sans().Add(members);
    return inst;
}

TMexparaInfo ByMark(double left, double right, const char* title)
{
    TMPInterval iv;
    iv.LeftMark = left;
    iv.RightMark = right;
    return TMexparaInfo(false, QString::fromUtf8(title), iv);
}

// The edit of the test: on 数学's high side a segment added and on the total's high side one
// added; one group changed in its members and one group added.
void ApplyEdits(TInst& inst)
{
    TMSubject* math = inst.MSubjects().GetMSubject(QStringLiteral("数学"));
    {
        TMexparasPlan plan(&inst, math, meH);
        plan.AddItem(std::make_unique<TMexparaInfo>(ByMark(100, 85, "数学高分")));
        ApplyPlan(plan);
    }
    {
        TMexparasPlan plan(&inst, inst.neoZKMSubject(), meH);
        plan.AddItem(std::make_unique<TMexparaInfo>(ByMark(1000, 500, "总分高分")));
        ApplyPlan(plan);
    }
    {
        TMexparasPlan plan(&inst, inst.neoZKMSubject(), meH);
        *plan.存续MexparaToAfterInfo(inst.neoZKMSubject()->MextremeHLSides(meH)->Mexparas()[0]) =
            ByMark(1000, 520, "总分高分");
        ApplyPlan(plan);
    }
    TSansPlan plan(&inst);
    TSanInfo* changed = plan.存续SanToAfterInfo(inst.Sans()[0]);
    changed->Add(inst.Students()[20]);
    changed->Add(inst.Students()[21]);
    auto added = std::make_unique<TSanInfo>();
    for (int i : {30, 31, 32, 33, 34})
        added->Add(inst.Students()[static_cast<std::size_t>(i)]);
    plan.AddItem(std::move(added));
    std::vector<TSan*> created;
    inst.Sans().ApplyPlan(plan, created);
    plan.DoAfterApply(created);
}

// Every item of both books, figure for figure, and the sums.
void ExpectSameBooks(TInst& a, TInst& b)
{
    const auto& ia = a.EVBook().Items();
    const auto& ib = b.EVBook().Items();
    ASSERT_EQ(ia.size(), ib.size());
    for (std::size_t k = 0; k < ia.size(); ++k) {
        SCOPED_TRACE(ia[k]->Name().toStdString());
        ASSERT_EQ(ia[k]->Name(), ib[k]->Name());
        EXPECT_EQ(ia[k]->Settled涉评人数(), ib[k]->Settled涉评人数());
        if (auto* x = dynamic_cast<TEV班积序列*>(ia[k].get())) {
            auto* y = dynamic_cast<TEV班积序列*>(ib[k].get());
            EXPECT_EQ(x->Settled各班积数Array(), y->Settled各班积数Array());
            EXPECT_EQ(x->Settled各班涉评人数Array(), y->Settled各班涉评人数Array());
        }
        EXPECT_EQ(ia[k]->Evaluation(), ib[k]->Evaluation());
    }
    EXPECT_EQ(a.EVBook().Evaluation(), b.EVBook().Evaluation());
}

// The twin: the same grade with the edits made before any student is placed, then every
// student placed where he is in the edited task, and one calculation.
std::unique_ptr<TInst> Twin(TInst& divided)
{
    auto twin = MakeGrade();
    // The division values enter the book at the first placement; in the divided task that was
    // before the edit, so take them in first here too, to keep the books in the same order.
    twin->Students()[0]->EVVisits();
    ApplyEdits(*twin);
    for (std::size_t i = 0; i < divided.Students().size(); ++i)
        twin->Students()[i]->SettleTo(twin->Bans()[divided.Students()[i]->SettledBan()->Index()], false);
    twin->EVBook().CalcEvaluation();
    return twin;
}

} // namespace

TEST(PlacedPlan, NewAndChangedItemsTakeTheirFiguresFromThePlacement)
{
    auto inst = MakeGrade();
    {
        TScopedRandomSeed seed(8);
        inst->Execute(inst->Prefs().TripLimit());
    }
    ApplyEdits(*inst);
    auto twin = Twin(*inst);
    ExpectSameBooks(*inst, *twin);

    // A hand exchange afterwards: the partners are ranked alike and the exchange takes out of
    // the new items what the placement put in.
    TStudent* s = nullptr;
    for (TStudent* c : inst->Students())
        if (c->IsFree() && inst->Sans()[1]->IsMember(c)) {
            s = c;
            break;
        }
    ASSERT_NE(s, nullptr);
    TBan* target = inst->Bans()[(s->SettledBan()->Index() + 1) % 3];
    const std::vector<TStudent*> partners = inst->Get已决学生调班回调建议名单(s, target);
    const std::vector<TStudent*> twinPartners = twin->Get已决学生调班回调建议名单(
        twin->Students()[static_cast<std::size_t>(s->Index())], twin->Bans()[target->Index()]);
    ASSERT_FALSE(partners.empty());
    ASSERT_EQ(partners.size(), twinPartners.size());
    for (std::size_t k = 0; k < partners.size(); ++k)
        EXPECT_EQ(partners[k]->Index(), twinPartners[k]->Index());
    ExpectSameBooks(*inst, *twin);

    ASSERT_TRUE(inst->已决学生调班Execute(s, partners.front()));
    ASSERT_TRUE(
        twin->已决学生调班Execute(twin->Students()[static_cast<std::size_t>(s->Index())],
                                  twin->Students()[static_cast<std::size_t>(partners.front()->Index())]));
    ExpectSameBooks(*inst, *twin);
}

TEST(PlacedPlan, RemovedItemsLeaveTheEvaluation)
{
    auto inst = MakeGrade();
    ApplyEdits(*inst);
    {
        TScopedRandomSeed seed(8);
        inst->Execute(inst->Prefs().TripLimit());
    }
    TSansPlan plan(inst.get());
    plan.DelItem(plan.存续SanToAfterInfo(inst->Sans()[1]));
    std::vector<TSan*> created;
    inst->Sans().ApplyPlan(plan, created);
    TMexparasPlan mplan(inst.get(), inst->neoZKMSubject(), meH);
    mplan.DelItem(mplan.Item(0));
    ApplyPlan(mplan);

    double sum = 0;
    for (const auto& item : inst->EVBook().Items()) {
        if (item->Settled涉评人数() > 0) {
            item->CalcEvaluation();
            sum += item->Evaluation();
        }
    }
    EXPECT_EQ(inst->EVBook().Evaluation(), sum);
}
