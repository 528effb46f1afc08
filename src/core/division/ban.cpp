/*
 * Keeps a task's classes in order, owning them, and each class's student list. Moving a student
 * changes that list first and then passes his visits to the evaluation book under the class's
 * index, so index and list position must agree; adding and removing classes keep them equal. Name
 * look-ups share one linear search, and the size queries count the student lists anew on each
 * call.
 */
#include "core/division/ban.h"

#include "core/balancing/msubject.h"
#include "core/common/numeric.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <algorithm>

TBan::TBan(TInst* inst, TBans* collection, const QString& name, int index)
    : FInst(inst), FCollection(collection), FName(name), FIndex(index)
{
    FMSubjects.resize(static_cast<size_t>(inst->MSubjects().Count()));
}

void TBan::MoveStudentIn(TStudent* in)
{
    // The visit list before the class list changes, as in TStudent::SettleTo.
    const std::vector<TEVVisit>& visits = in->EVVisitRecords();
    FStudents.push_back(in);
    FInst->EVBook().DoOnMoveIn(visits, in, FIndex);
}

void TBan::MoveStudentOut(TStudent* out)
{
    const std::vector<TEVVisit>& visits = out->EVVisitRecords();
    FStudents.RemoveStudent(out);
    FInst->EVBook().DoOnMoveOut(visits, out, FIndex);
}

TBan* TBans::AddItem(const QString& banName)
{
    // Count() is read before the list grows, so the new class gets its own position: 0 for the
    // first, 2 for the third.
    FItems.push_back(std::make_unique<TBan>(FInst, this, banName, Count()));
    return FItems.back().get();
}

void TBans::RemoveItem(TBan* item)
{
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == item; });
    if (it == FItems.end())
        return;
    // Destroys the class; pointers to it dangle from here on.
    FItems.erase(it);
    // Of three classes, removing index 1 turns the old 2 into 1.
    for (int i = 0; i < Count(); ++i)
        FItems[static_cast<size_t>(i)]->FIndex = i;
}

void TBans::ClearItems()
{
    while (!FItems.empty())
        FItems.pop_back();
}

bool TBans::FindBanIndexByName(const QString& banName, int& index) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems[static_cast<size_t>(i)]->Name().compare(banName, Qt::CaseInsensitive) == 0) {
            // Written only on a match; the first match wins.
            index = i;
            return true;
        }
    }
    return false;
}

int TBans::GetBanIndexByName(const QString& banName) const
{
    int i = -1;
    if (!FindBanIndexByName(banName, i))
        throw EZebError(QStringLiteral("TBans.GetBanIndexByName(%1)").arg(banName));
    return i;
}

TBan* TBans::GetBanByName(const QString& banName) const
{
    return FItems[static_cast<size_t>(GetBanIndexByName(banName))].get();
}

int TBans::MaxNOSOfBan() const
{
    int m = 0;
    // The first class sets the starting value, so only an empty list gives 0.
    for (int i = 0; i < Count(); ++i)
        if (i == 0 || FItems[static_cast<size_t>(i)]->NOS() > m)
            m = FItems[static_cast<size_t>(i)]->NOS();
    return m;
}

int TBans::MinNOSOfBan() const
{
    int m = 0;
    for (int i = 0; i < Count(); ++i)
        if (i == 0 || FItems[static_cast<size_t>(i)]->NOS() < m)
            m = FItems[static_cast<size_t>(i)]->NOS();
    return m;
}

void TBans::GetSpecificNOSBans(int specificNOS, std::vector<TBan*>& bans) const
{
    // Appends in class order; what bans already holds stays.
    for (const auto& b : FItems)
        if (b->NOS() == specificNOS)
            bans.push_back(b.get());
}
