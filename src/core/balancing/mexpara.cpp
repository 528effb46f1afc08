/*
 * Handles the segments at the high and low end of a score subject: which marks and students fall
 * into each, and how much each weighs when a student is placed. A segment gathers its members when
 * it is constructed and again when its description changes, and registers itself with the mark
 * items it covers. The list that owns the segments keeps the evaluation book in step with them.
 * Edits are collected in a plan that works on copies of the descriptions and touches the real
 * segments only when it is applied.
 */
#include "core/balancing/mexpara.h"

#include "core/balancing/msubject.h"
#include "core/common/numeric.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <algorithm>
#include <cmath>

// On the high side an interval runs downwards, so LeftMark is the larger bound. With [100-90) a
// mark of 95 or 100 is inside and 90 is not.
bool TMPInterval::CheckMarkWithinWhenMEH(double m) const
{
    const bool left = LeftIncluded ? m <= LeftMark : m < LeftMark;
    const bool right = RightIncluded ? m >= RightMark : m > RightMark;
    return left && right;
}

// On the low side the interval runs upwards and LeftMark is the smaller bound: with [0-10) a mark
// of 0 is inside and 10 is not.
bool TMPInterval::CheckMarkWithinWhenMEL(double m) const
{
    const bool left = LeftIncluded ? m >= LeftMark : m > LeftMark;
    const bool right = RightIncluded ? m <= RightMark : m < RightMark;
    return left && right;
}

// Ranks rise from left to right on both sides, because they are counted from the side's own end;
// one test therefore serves both.
bool TMPInterval::CheckOrderWithin(int o) const
{
    const bool left = LeftIncluded ? o >= LeftOrder : o > LeftOrder;
    const bool right = RightIncluded ? o <= RightOrder : o < RightOrder;
    return left && right;
}

QString TMexparaInfo::CalcNativeTitle(TMextremeKind kind, TPBStyle style) const
{
    return style == pbs分值 ? CalcNativeTitleWhen按分值() : CalcNativeTitleWhen按名次(kind);
}

QString TMexparaInfo::CalcNativeTitleWhen按分值() const
{
    return (Interval.LeftIncluded ? QStringLiteral("[") : QStringLiteral("(")) +
           FloatToStr(Interval.LeftMark) + QLatin1Char('-') + FloatToStr(Interval.RightMark) +
           (Interval.RightIncluded ? QStringLiteral("]") : QStringLiteral(")"));
}

// For ranks 1 to 10 with both ends included this gives [顺数第1-10名] on the high side and [倒数第1-10名]
// on the low side.
QString TMexparaInfo::CalcNativeTitleWhen按名次(TMextremeKind kind) const
{
    const QString prefix = kind == meH ? QStringLiteral("顺数第") : QStringLiteral("倒数第");
    const QString left = (Interval.LeftIncluded ? QStringLiteral("[") : QStringLiteral("(")) + prefix +
                         QString::number(Interval.LeftOrder);
    const QString right = QString::number(Interval.RightOrder) +
                          (Interval.RightIncluded ? QStringLiteral("名]") : QStringLiteral("名)"));
    return left + QLatin1Char('-') + right;
}

// Gathers the members at once, so the subject's mark items must be ready. It does not enter the
// segment in the evaluation book; TMexparas::Add does that.
TMexpara::TMexpara(TInst* inst, int mSubjectIndex, TMextremeKind kind, TMexparas* collection,
                   const TMexparaInfo& model)
    : FInst(inst), FMSubject(inst->MSubjects()[mSubjectIndex]), FMextremeKind(kind),
      FMextremeSide(FMSubject->MextremeHLSides(kind)), FMexparaInfo(model), FCollection(collection)
{
    Collect();
}

// Takes this pointer out of the mark items, which would otherwise keep referring to a destroyed
// segment.
TMexpara::~TMexpara()
{
    Empty();
}

int TMexpara::Index() const
{
    return FCollection->IndexOf(this);
}

// Looked up in the book on every call and not stored here, so no pointer is left behind when the
// entry is removed.
TEVMexpara* TMexpara::EV() const
{
    return FInst->EVBook().FindMexpara(FMSubject->Index(), FMextremeKind, this);
}

bool TMexpara::CheckMarkItemWithin(const TMarkItem* item) const
{
    if (FInst->PBStyle() == pbs分值)
        return FMextremeKind == meH ? FMexparaInfo.Interval.CheckMarkWithinWhenMEH(item->Mark())
                                    : FMexparaInfo.Interval.CheckMarkWithinWhenMEL(item->Mark());
    // By rank: the rank toward this parameter's own side, whatever the item's side.
    return FMexparaInfo.Interval.CheckOrderWithin(FMextremeKind == meH ? item->OrderHL() : item->OrderLH());
}

// Adds to the lists and the sum without clearing them, so it may run only on a new segment or
// right after Empty().
void TMexpara::Collect()
{
    TMarkItems& items = FMSubject->MarkItems();
    for (int i = 0; i < items.Count(); ++i) {
        TMarkItem* item = items[i];
        if (!CheckMarkItemWithin(item))
            continue;
        FMarkItems.push_back(item);
        // A mark item stands for all students tied at that mark: 3 students with an Mextreme() of
        // 5 add 15 to the sum.
        FMextremeSUM += static_cast<double>(item->TiedItems().size()) * item->Mextreme();
        FStudents.insert(FStudents.end(), item->TiedItems().begin(), item->TiedItems().end());
        item->Mexparas().push_back(this);
    }
    // The test avoids dividing by zero. After Empty(), a segment that catches nobody keeps -1 for
    // both figures.
    if (NOA() > 0) {
        FMextremeAVG = FMextremeSUM / NOA();
        F符涉Ratio = static_cast<double>(NOA()) / FMSubject->NOS();
    }
}

void TMexpara::Empty()
{
    for (TMarkItem* item : FMarkItems) {
        auto& list = item->Mexparas();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FMarkItems.clear();
    FStudents.clear();
    FMextremeSUM = 0;
    FMextremeAVG = -1.0;
    F符涉Ratio = -1.0;
}

void TMexpara::DoChange(const TMexparaInfo& model)
{
    // Must be read before Empty(), which removes the members the answer depends on.
    const bool had = NeedEV();
    Empty();
    FMexparaInfo.DoChange(model);
    Collect();
    // The book entry follows the change from before to after: created when the segment becomes
    // evaluated, removed when it stops being so, refilled when it was and still is. If it was not
    // evaluated and still is not, the book has nothing to change.
    if (!had && NeedEV()) {
        FInst->EVBook().AddMexpara(FMSubject->Index(), FMextremeKind, this);
    } else if (had && !NeedEV()) {
        FInst->EVBook().RemoveMexpara(FMSubject->Index(), FMextremeKind, this);
    } else if (had) {
        // Other students are members now: the placed ones are counted anew.
        FInst->EVBook().FillFromPlacement(EV());
    }
    FInst->StructureChanged();
}

// Weight for a student at this mark who falls in the segment; it needs an existing book entry.
// When counting, a ratio of 0.2 with 4 classes and a GetPC0() of 0.5 gives 0.8 × 2 / 4 / 0.5 =
// 0.8. Otherwise the mark's size relative to the average counts: 6 against 4 gives |1.5 - 0.2| × 2
// / 4 / 0.5 = 1.3.
double TMexpara::GetMarkRestlessWhenAgree(const TMarkItem* item) const
{
    const double r = F符涉Ratio;
    const double n = FInst->TrackCount();
    const double pc0 = EV()->GetPC0();
    if (FMextremeSide->PVStyle() == pvs计数)
        return (1 - r) * 2 / n / pc0;
    return std::fabs(item->Mextreme() / FMextremeAVG - r) * 2 / n / pc0;
}

double TMexpara::GetMarkRestlessWhenNotAgree() const
{
    // A segment without students has no book entry and weighs nothing.
    if (!NeedEV())
        return 0;
    return F符涉Ratio * 2 / FInst->TrackCount() / EV()->GetPC0();
}

TMexparas::~TMexparas()
{
    ClearItems();
}

int TMexparas::IndexOf(const TMexpara* item) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// An index outside 0 to Count() - 1 appends: in a list of 3, index 1 inserts before the second
// segment and index 3 adds at the end. The segment is in the list before the book learns of it, so
// its Index() is already valid.
TMexpara* TMexparas::Add(const TMexparaInfo& info, int insertIndex)
{
    auto item = std::make_unique<TMexpara>(FInst, FMSubject->Index(), FMextremeKind, this, info);
    TMexpara* raw = item.get();
    if (insertIndex < 0 || insertIndex >= Count())
        FItems.push_back(std::move(item));
    else
        FItems.insert(FItems.begin() + insertIndex, std::move(item));
    if (raw->NeedEV())
        FInst->EVBook().AddMexpara(FMSubject->Index(), FMextremeKind, raw);
    FInst->StructureChanged();
    return raw;
}

// The book entry goes first, while the segment still exists and knows its members. The segment is
// then destroyed, so the caller's pointer is invalid afterwards.
void TMexparas::Remove(TMexpara* item)
{
    if (item->NeedEV())
        FInst->EVBook().RemoveMexpara(FMSubject->Index(), FMextremeKind, item);
    const int i = IndexOf(item);
    if (i >= 0)
        FItems.erase(FItems.begin() + i); // the destructor takes it out of its mark items
    FInst->StructureChanged();
}

void TMexparas::ClearItems()
{
    while (!FItems.empty())
        Remove(FItems.back().get());
}

// Appends one weight per segment in list order, with 0 for segments that are not evaluated, so
// positions match segment indexes.
void TMexparas::GetNotAgreeRSDict(std::vector<double>& dict) const
{
    for (const auto& p : FItems)
        dict.push_back(p->GetMarkRestlessWhenNotAgree());
}

void TMexparas::Exchange(int i, int j)
{
    std::swap(FItems[static_cast<std::size_t>(i)], FItems[static_cast<std::size_t>(j)]);
    FInst->StructureChanged();
}

// Appends the created segments to `newMexparas` in plan order. The plan's own pairings are not
// updated here; the free function ApplyPlan below does that.
void TMexparas::ApplyPlan(TMexparasPlan& plan, std::vector<TMexpara*>& newMexparas)
{
    ApplyEditPlan(*this, plan, newMexparas);
    // On a divided task the items now in the book hold the current placement's figures; the
    // evaluation follows them at once, as after a hand exchange.
    if (FInst->EVBook().HasPlacement())
        FInst->EVBook().CalcEvaluation();
}

TMextremeSide::TMextremeSide(TInst* inst, TMSubject* subject, TMextremeKind kind)
    : FInst(inst), FMSubject(subject), FMextremeKind(kind), FMexparas(inst, subject, kind)
{
}

TPBStyle TMextremeSide::PBStyle() const
{
    return FInst->PBStyle();
}

TPVStyle TMextremeSide::PVStyle() const
{
    return FMSubject->PVStyle();
}

// Selects items by the side they belong to, whereas a segment's Collect() goes by its interval
// alone. A side without students gets an average of 0.
void TMextremeSide::Calc全体加总及平均()
{
    FMextremeSUM = 0;
    FStudents.clear();
    TMarkItems& items = FMSubject->MarkItems();
    for (int i = 0; i < items.Count(); ++i) {
        TMarkItem* item = items[i];
        if (item->MextremeKind() != FMextremeKind)
            continue;
        FStudents.insert(FStudents.end(), item->TiedItems().begin(), item->TiedItems().end());
        FMextremeSUM += static_cast<double>(item->TiedItems().size()) * item->Mextreme();
    }
    FMextremeAVG = FStudents.empty() ? 0.0 : FMextremeSUM / static_cast<double>(FStudents.size());
}

TMexparasPlan::TMexparasPlan(const TInst* inst, TMSubject* subject, TMextremeKind kind)
    : FInst(inst), FMSubject(subject), FMextremeKind(kind), FMextremeSide(subject->MextremeHLSides(kind))
{
    // Has to be called here and not in the base constructor: it uses the virtual CurrentItems(),
    // which is defined only in this class and reads FMextremeSide, set just above.
    LoadOriginalItems();
}

// Does not load the current segments; the base copies the other plan's descriptions together with
// its unapplied changes.
TMexparasPlan::TMexparasPlan(const TMexparasPlan& other, TEditPlanCloneTag tag)
    : TEditPlan(other, tag), FInst(other.FInst), FMSubject(other.FMSubject),
      FMextremeKind(other.FMextremeKind), FMextremeSide(other.FMextremeSide)
{
}

std::unique_ptr<TMexparasPlan> TMexparasPlan::Clone() const
{
    return std::unique_ptr<TMexparasPlan>(new TMexparasPlan(*this, TEditPlanCloneTag{}));
}

std::vector<TMexpara*> TMexparasPlan::CurrentItems() const
{
    std::vector<TMexpara*> items;
    TMexparas& params = FMextremeSide->Mexparas();
    for (int i = 0; i < params.Count(); ++i)
        items.push_back(params[i]);
    return items;
}

void ApplyPlan(TMexparasPlan& plan)
{
    std::vector<TMexpara*> created;
    plan.MextremeSide()->Mexparas().ApplyPlan(plan, created);
    // Pairs the created segments with their descriptions and clears the pending lists. Without it,
    // applying the plan again would create the same segments a second time.
    plan.DoAfterApply(created);
}
