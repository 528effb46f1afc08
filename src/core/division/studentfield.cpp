/*
 * Keeps the ordered columns of a student list, each tied to the subject or note it shows. A column
 * checks its link when constructed, and its name is later read through that link without another
 * check. The collection owns the columns and keeps direct pointers to six fixed kinds, which
 * insertion sets and removal clears, so columns should enter and leave through its methods.
 */
#include "core/division/studentfield.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/common/zeberror.h"
#include "core/division/note.h"

namespace {
// The alternative is tested before std::get, which throws on a different one; the second half
// rejects a null pointer. Kinds without a case must come with an empty link.
bool LinkFitsKind(TStudentFieldKind kind, const TStudentFieldLink& link)
{
    switch (kind) {
    case sfkMSubjectDK:
    case sfkMSubjectXK:
        return std::holds_alternative<TMSubject*>(link) && std::get<TMSubject*>(link);
    case sfkDSubject:
        return std::holds_alternative<TDSubject*>(link) && std::get<TDSubject*>(link);
    case sfkNote:
        return std::holds_alternative<TNote*>(link) && std::get<TNote*>(link);
    default:
        return std::holds_alternative<std::monostate>(link);
    }
}
} // namespace

TStudentFieldInfo::TStudentFieldInfo(TInst* inst, TStudentFieldInfos* collection, TStudentFieldKind kind,
                                     TStudentFieldLink linkedObject)
    : FInst(inst), FCollection(collection), FKind(kind), FLinkedObject(linkedObject)
{
    if (!LinkFitsKind(kind, linkedObject))
        throw EZebError(QStringLiteral("TStudentFieldInfo(%1)").arg(StudentFieldKindToString(kind)));
}

// A link of another type gives null instead of raising, so callers can use this to ask what the
// column shows.
TMSubject* TStudentFieldInfo::MSubject() const
{
    const auto* p = std::get_if<TMSubject*>(&FLinkedObject);
    return p ? *p : nullptr;
}

TDSubject* TStudentFieldInfo::DSubject() const
{
    const auto* p = std::get_if<TDSubject*>(&FLinkedObject);
    return p ? *p : nullptr;
}

TNote* TStudentFieldInfo::Note() const
{
    const auto* p = std::get_if<TNote*>(&FLinkedObject);
    return p ? *p : nullptr;
}

// Searched on each call, so inserting or removing columns needs no renumbering; -1 when the
// collection does not hold the column.
int TStudentFieldInfo::Index() const
{
    return FCollection->IndexOf(this);
}

// The dereferences rely on the constructor's check, so a new linked kind needs a case both here
// and in LinkFitsKind.
QString TStudentFieldInfo::Name() const
{
    switch (FKind) {
    case sfkMSubjectDK:
    case sfkMSubjectXK:
        return MSubject()->Name();
    case sfkDSubject:
        return DSubject()->Name();
    case sfkNote:
        return Note()->Name();
    default:
        return StudentFieldKindToString(FKind);
    }
}

int TStudentFieldInfos::IndexOf(const TStudentFieldInfo* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// A second column of the same fixed kind replaces the pointer to the first.
void TStudentFieldInfos::NoteSpecial(TStudentFieldInfo* item)
{
    switch (item->StudentFieldKind()) {
    case sfkSN1:
        SN1Item = item;
        break;
    case sfkXingming:
        XingmingItem = item;
        break;
    case sfkXingmingYin:
        XingmingYinItem = item;
        break;
    case sfkBWK:
        BWKItem = item;
        break;
    case sfkSettledBan:
        SettledBanItem = item;
        break;
    case sfkWantBan:
        WantBanItem = item;
        break;
    default:
        break;
    }
}

TStudentFieldInfo* TStudentFieldInfos::AddItem(TStudentFieldKind kind, TStudentFieldLink linkedObject)
{
    return InsertItem(Count(), kind, linkedObject);
}

// The index runs from 0 to Count(), where Count() appends. The column is built first, so a link
// that does not fit raises before the list changes.
TStudentFieldInfo* TStudentFieldInfos::InsertItem(int index, TStudentFieldKind kind,
                                                  TStudentFieldLink linkedObject)
{
    auto item = std::make_unique<TStudentFieldInfo>(FInst, this, kind, linkedObject);
    TStudentFieldInfo* raw = item.get();
    FItems.insert(FItems.begin() + index, std::move(item));
    NoteSpecial(raw);
    return raw;
}

void TStudentFieldInfos::RemoveItem(TStudentFieldInfo* item)
{
    // Cleared before the erase, which frees the column and would leave these pointers dangling.
    for (TStudentFieldInfo** ref :
         {&SN1Item, &XingmingItem, &XingmingYinItem, &BWKItem, &SettledBanItem, &WantBanItem})
        if (*ref == item)
            *ref = nullptr;
    int i = IndexOf(item);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}

void TStudentFieldInfos::ClearItems()
{
    // Going through RemoveItem resets the direct pointers too, and taking the last column shifts
    // no others.
    while (!FItems.empty())
        RemoveItem(FItems.back().get());
}

// The first column whose name matches, ignoring case, wins; on a miss item keeps its value.
bool TStudentFieldInfos::FindItemByName(const QString& name, TStudentFieldInfo*& item) const
{
    for (const auto& f : FItems) {
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0) {
            item = f.get();
            return true;
        }
    }
    return false;
}

TStudentFieldInfo* TStudentFieldInfos::GetItemByName(const QString& name) const
{
    TStudentFieldInfo* item = nullptr;
    if (!FindItemByName(name, item))
        throw EZebError(QStringLiteral("TStudentFieldInfos.GetItemByName(%1)").arg(name));
    return item;
}

// Searches the list, so it also serves the linked kinds, giving the first such column; null when
// there is none.
TStudentFieldInfo* TStudentFieldInfos::GetSpecialKindFieldInfo(TStudentFieldKind kind) const
{
    for (const auto& f : FItems)
        if (f->StudentFieldKind() == kind)
            return f.get();
    return nullptr;
}

// With a serial number, a name and then a mark column the result is 2. Without a mark column it is
// 0, the same as for one in front.
int TStudentFieldInfos::Get最前MSubject的位置() const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        TStudentFieldKind k = FItems[i]->StudentFieldKind();
        if (k == sfkMSubjectDK || k == sfkMSubjectXK)
            return static_cast<int>(i);
    }
    return 0;
}

bool TStudentFieldInfos::TryGet总分FieldInfo(TStudentFieldInfo*& item) const
{
    for (const auto& f : FItems) {
        TStudentFieldKind k = f->StudentFieldKind();
        // The name alone is not enough: a note column with this text in its name is passed over.
        if ((k == sfkMSubjectDK || k == sfkMSubjectXK) && f->Name().contains(QStringLiteral("总分"))) {
            item = f.get();
            return true;
        }
    }
    return false;
}
