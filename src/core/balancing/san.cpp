/*
 * Keeps the dispersion groups of a task in step with its classes and its evaluation book, which
 * hold entries for them. A TSan wraps an ordered member list and derives from it the group's share
 * of the students, a spread figure and a sorted index list for membership tests. TSans owns the
 * groups: Add enters a new group with the classes and the evaluation book, and Remove withdraws it
 * there before freeing it. Edits come through DoChange for one group, or through a TSansPlan
 * handed to ApplyPlan.
 */
#include "core/balancing/san.h"

#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QString SanOriginText(TSanOrigin origin)
{
    return origin == TSanOrigin::SameSound ? QStringLiteral("同音姓名") : QStringLiteral("手工");
}

int TSanInfo::CheckInsertIndex(const TStudent* s) const
{
    // For members at positions 2, 5 and 9, a student at 5 gets 2, the place behind his equal, so
    // duplicates are not rejected.
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i]->Index() > s->Index())
            return static_cast<int>(i);
    return static_cast<int>(size());
}

int TSanInfo::Add(TStudent* s)
{
    const int at = CheckInsertIndex(s);
    insert(begin() + at, s);
    return at;
}

bool TSanInfo::CheckIsEqualToAnother(const TSanInfo& another) const
{
    return static_cast<const std::vector<TStudent*>&>(*this) ==
           static_cast<const std::vector<TStudent*>&>(another);
}

QString TSanInfo::GetAsString(bool withName) const
{
    QStringList parts;
    for (TStudent* s : *this)
        parts.append(QString::number(s->SN1()) + (withName ? s->Xingming() : QString()));
    return parts.join(QLatin1Char(','));
}

TSan::TSan(TInst* inst, TSans* collection, const TSanInfo& model)
    : FInst(inst), FCollection(collection), FSanInfo(model)
{
    // FMemberIndices stays empty here, so IsMember answers false until TSans::Add calls
    // SetFlags(true).
    CalcShare();
}

int TSan::Index() const
{
    return FCollection->IndexOf(this);
}

TEVSan* TSan::EV() const
{
    return FInst->EVBook().FindSan(this);
}

bool TSan::IsMember(const TStudent* s) const
{
    return std::binary_search(FMemberIndices.begin(), FMemberIndices.end(),
                              static_cast<std::uint32_t>(s->Index()));
}

void TSan::SetFlags(bool on)
{
    FMemberIndices.clear();
    if (!on)
        return;
    for (const TStudent* s : FSanInfo)
        FMemberIndices.push_back(static_cast<std::uint32_t>(s->Index()));
    std::sort(FMemberIndices.begin(), FMemberIndices.end());
}

void TSan::CalcShare()
{
    const double n = FInst->Students().GetNOS();
    const double k = NOA();
    // Mean and population deviation of a 0/1 membership flag: 10 members among 100 students give
    // 0.1 and sqrt((90 * 0.01 + 10 * 0.81) / 100) = 0.3.
    FNOAPercapita = n > 0 ? k / n : 0.0;
    const double p = FNOAPercapita;
    FSD = n > 0 ? std::sqrt(((n - k) * p * p + k * (1 - p) * (1 - p)) / n) : 0.0;
}

void TSan::DoChange(const TSanInfo& model)
{
    SetFlags(false);
    FSanInfo.DoChange(model);
    SetFlags(true);
    CalcShare();
    // Other students are members now: the placed ones are counted anew.
    FInst->EVBook().FillFromPlacement(EV());
    FInst->StructureChanged();
}

double TSan::CalcRestlessWhenAgree() const
{
    // Needs the group's entry in the evaluation book, so the group must have been entered by
    // TSans::Add. A share of 0.1, 2 tracks and a PC0 of 0.5 give 0.9 * 2 / 2 / 0.5 = 1.8.
    return (1 - FNOAPercapita) * 2 / FInst->TrackCount() / EV()->GetPC0();
}

void TSan::GetRSDict(TSanRSDict& rs) const
{
    rs.RestlessWhenAgree = CalcRestlessWhenAgree();
    rs.RestlessWhenNotAgree = CalcRestlessWhenNotAgree();
}

TSans::~TSans()
{
    // Remove reaches into the task's evaluation book and classes, so both must still exist at this
    // point.
    ClearItems();
}

int TSans::IndexOf(const TSan* item) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

TSan* TSans::Add(const TSanInfo& info, int insertIndex)
{
    auto san = std::make_unique<TSan>(FInst, this, info);
    TSan* raw = san.get();
    if (insertIndex < 0 || insertIndex >= Count())
        FItems.push_back(std::move(san));
    else
        FItems.insert(FItems.begin() + insertIndex, std::move(san));
    // The bare subscript works through its side effect: it creates the group's entry in each
    // class.
    for (int b = 0; b < FInst->Bans().Count(); ++b)
        FInst->Bans()[b]->Sans()[raw];
    raw->SetFlags(true);
    FInst->EVBook().AddSan(raw);
    FInst->StructureChanged();
    return raw;
}

void TSans::Remove(TSan* item)
{
    // The item dies with FItems.erase, so the holders of its address let go first; the caller's
    // pointer dangles afterwards.
    FInst->EVBook().RemoveSan(item);
    item->SetFlags(false);
    for (int b = 0; b < FInst->Bans().Count(); ++b)
        FInst->Bans()[b]->Sans().erase(item);
    const int i = IndexOf(item);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
    FInst->StructureChanged();
}

void TSans::ClearItems()
{
    while (!FItems.empty())
        Remove(FItems.back().get());
}

void TSans::GetRSDicts(std::vector<TSanRSDict>& dicts) const
{
    for (const auto& s : FItems) {
        TSanRSDict rs;
        s->GetRSDict(rs);
        dicts.push_back(rs);
    }
}

void TSans::Exchange(int i, int j)
{
    // Only the owning pointers trade places; the groups keep their addresses, so entries keyed by
    // them stay valid.
    std::swap(FItems[static_cast<std::size_t>(i)], FItems[static_cast<std::size_t>(j)]);
    FInst->StructureChanged();
}

void TSans::ApplyPlan(TSansPlan& plan, std::vector<TSan*>& newSans)
{
    ApplyEditPlan(*this, plan, newSans);
    // As for segments: a divided task's evaluation follows the changed groups at once.
    if (FInst->EVBook().HasPlacement())
        FInst->EVBook().CalcEvaluation();
}

TSansPlan::TSansPlan(const TInst* inst) : FInst(inst)
{
    // CurrentItems is virtual and reads FInst, so it can be used only once the base is built and
    // FInst is set.
    LoadOriginalItems();
}

TSansPlan::TSansPlan(const TSansPlan& other, TEditPlanCloneTag tag)
    : TEditPlan(other, tag), FInst(other.FInst)
{
}

std::unique_ptr<TSansPlan> TSansPlan::Clone() const
{
    return std::unique_ptr<TSansPlan>(new TSansPlan(*this, TEditPlanCloneTag{}));
}

std::vector<TSan*> TSansPlan::CurrentItems() const
{
    std::vector<TSan*> items;
    const TSans& sans = FInst->Sans();
    for (int i = 0; i < sans.Count(); ++i)
        items.push_back(sans[i]);
    return items;
}
