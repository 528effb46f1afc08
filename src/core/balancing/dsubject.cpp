/*
 * Keeps the categorical columns of a division, the distinct values each column has, and how many
 * students carry each value. Values are first gathered from the students' texts; counts and shares
 * are then taken from the students' links to the value objects, and the deviation and the
 * placement weights are computed from those counts. The place of a subject in its list is also the
 * place of its entry in every student's DSubjects(), so adding or removing a subject changes the
 * list, the students and the evaluation book together. Values common enough to be evaluated get an
 * entry in that book when it is first asked for.
 */
#include "core/balancing/dsubject.h"

#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <algorithm>
#include <cmath>

TDivisionItem::TDivisionItem(TInst* inst, TDSubject* subject, TDivisionItems* collection,
                             const QString& division)
    : FInst(inst), FDSubject(subject), FCollection(collection), FDivision(division)
{
}

// Takes its entry out of the evaluation book, which owns it. This asks the subject for its index,
// so the subject must still be in its list when its values are destroyed.
TDivisionItem::~TDivisionItem()
{
    if (FEV)
        FInst->EVBook().RemoveDivisionItem(FDSubject->Index(), this);
}

int TDivisionItem::Index() const
{
    return FCollection->IndexOf(this);
}

bool TDivisionItem::NeedEV() const
{
    // Rounded up to whole students: 5 classes with a threshold of 0.5 give 2.5, so a value needs
    // at least 3 students.
    const double need = std::ceil(FInst->TrackCount() * FInst->Prefs().DivisionThreshold);
    return FNOA >= need;
}

// Creates the entry once and keeps the pointer for later calls. Call NeedEV() first, because
// asking for an entry that does not exist yet for a value that is too rare raises an error.
TEVDivisionItem* TDivisionItem::EV()
{
    if (!FEV) {
        if (!NeedEV())
            throw EZebError(QStringLiteral("TDivisionItem.GetEV"));
        FEV = FInst->EVBook().AddDivisionItem(FDSubject->Index(), this);
    }
    return FEV;
}

// Standard deviation of a column that holds 1 for students with this value and 0 for the others.
// With 4 of 10 students p is 0.4, and (0.16 × 6 + 0.36 × 4) / 10 = 0.24, whose root is about 0.49.
// The count and share must be up to date before this runs; without students the result is 0.
void TDivisionItem::CalcSD()
{
    const double n = FInst->Students().GetNOS();
    const double k = FNOA;
    const double p = FNOAPercapita;
    FSD = n > 0 ? std::sqrt((p * p * (n - k) + (1 - p) * (1 - p) * k) / n) : 0.0;
}

// Weight of placing a student who carries this value; the rarer the value, the larger it is. With
// a share of 0.4, 4 classes and a GetPC0() of 0.5 it is 0.6 × 2 / 4 / 0.5 = 0.6. A value that is
// not evaluated weighs 0, and the early return also keeps EV() from raising.
double TDivisionItem::CalcRestlessWhenAgree()
{
    if (!NeedEV())
        return 0;
    return (1 - FNOAPercapita) * 2 / FInst->TrackCount() / EV()->GetPC0();
}

int TDivisionItems::IndexOf(const TDivisionItem* item) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

TDivisionItem* TDivisionItems::AddItem(const QString& division)
{
    FItems.push_back(std::make_unique<TDivisionItem>(FInst, FDSubject, this, division));
    return FItems.back().get();
}

// Ignores case. When nothing matches, `item` is left as it was, so callers must test the result
// before using it.
bool TDivisionItems::FindItem(const QString& division, TDivisionItem*& item) const
{
    for (const auto& i : FItems) {
        if (i->Division().compare(division, Qt::CaseInsensitive) == 0) {
            item = i.get();
            return true;
        }
    }
    return false;
}

bool TDivisionItems::FindItem(const QString& division) const
{
    TDivisionItem* item;
    return FindItem(division, item);
}

TDivisionItem* TDivisionItems::GetItem(const QString& division) const
{
    TDivisionItem* item = nullptr;
    if (!FindItem(division, item))
        throw EZebError(QStringLiteral("TDivisionItems.GetItem(%1)").arg(division));
    return item;
}

// Destroys the value, so pointers to it are invalid afterwards. An item that is not in this list
// is ignored.
void TDivisionItems::RemoveItem(TDivisionItem* item)
{
    const int i = IndexOf(item);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}

void TDivisionItems::ClearItems()
{
    while (!FItems.empty())
        FItems.pop_back();
}

TDSubject::TDSubject(TInst* inst, TDSubjects* collection, const QString& name)
    : FInst(inst), FCollection(collection), FName(name), FDivisionItems(inst, this)
{
}

int TDSubject::Index() const
{
    return FCollection->IndexOf(this);
}

// Adds each distinct text once, in the order students first show it. Texts that differ only in
// case share the first spelling, and empty texts make no value. It creates the values only; it
// does not link students to them.
void TDSubject::BuildDivisionItemsOfNewInst()
{
    const auto i = static_cast<std::size_t>(Index());
    for (TStudent* s : FInst->Students()) {
        const QString& v = s->DSubjects()[i].DivisionedItemAsString;
        if (!v.isEmpty() && !FDivisionItems.FindItem(v))
            FDivisionItems.AddItem(v);
    }
}

// Counts through the students' DivisionedItem links, so those must be set beforehand. Everything
// is reset first, which makes repeated calls harmless. With no students the share stays at -1,
// meaning not computed.
void TDSubject::Calc各DivisionItemNOA全体加总及平均()
{
    for (int k = 0; k < FDivisionItems.Count(); ++k) {
        FDivisionItems[k]->FNOA = 0;
        FDivisionItems[k]->FNOAPercapita = -1.0;
    }
    const auto i = static_cast<std::size_t>(Index());
    for (TStudent* s : FInst->Students())
        if (TDivisionItem* item = s->DSubjects()[i].DivisionedItem)
            ++item->FNOA;
    const int n = FInst->Students().GetNOS();
    if (n > 0)
        for (int k = 0; k < FDivisionItems.Count(); ++k)
            FDivisionItems[k]->FNOAPercapita = static_cast<double>(FDivisionItems[k]->FNOA) / n;
}

void TDSubject::CalcSD()
{
    for (int k = 0; k < FDivisionItems.Count(); ++k)
        FDivisionItems[k]->CalcSD();
}

// Row i holds the weights for a student who carries value i: its own weight in column i and the
// not-agree weight in the others. Agree weights of 0.6 and 0.2 with not-agree weights of 0 give
// the rows {0.6, 0} and {0, 0.2}. Rows are appended and totals added to, so `dict` must arrive
// empty.
void TDSubject::GetRSDict(TDSubjectRSDict& dict)
{
    const int n = FDivisionItems.Count();
    // Each weight is computed once here, because the table below uses it many times.
    std::vector<double> agree(static_cast<std::size_t>(n)), notAgree(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        agree[static_cast<std::size_t>(k)] = FDivisionItems[k]->CalcRestlessWhenAgree();
        notAgree[static_cast<std::size_t>(k)] = FDivisionItems[k]->CalcRestlessWhenNotAgree();
    }
    for (int i = 0; i < n; ++i) {
        TFTDSubject rec;
        for (int j = 0; j < n; ++j) {
            const double v =
                i == j ? agree[static_cast<std::size_t>(j)] : notAgree[static_cast<std::size_t>(j)];
            rec.DivisionItems.push_back(v);
            rec.Total += v;
        }
        dict.RestlessWhenAgreeOne.push_back(std::move(rec));
    }
    for (int j = 0; j < n; ++j) {
        dict.RestlessWhenAllNotAgree.DivisionItems.push_back(notAgree[static_cast<std::size_t>(j)]);
        dict.RestlessWhenAllNotAgree.Total += notAgree[static_cast<std::size_t>(j)];
    }
}

// Appends to `list`, and the result speaks for the whole list, so pass an empty one to learn
// whether this subject has evaluated values.
bool TDSubject::GetEVDivisionItems(std::vector<TDivisionItem*>& list) const
{
    for (int k = 0; k < FDivisionItems.Count(); ++k)
        if (FDivisionItems[k]->NeedEV())
            list.push_back(FDivisionItems[k]);
    return !list.empty();
}

// Splits at commas and white space outside double quotes: `a b,"c d"` gives a, b and c d. Blank
// input succeeds and adds nothing. An empty part makes it fail, as in `a,,b`, where a has already
// been appended by then, so drop `values` on false.
bool TDSubject::TryStringToDivisionItemValueStrins(const QString& compact, QStringList& values)
{
    if (compact.trimmed().isEmpty())
        return true;
    QString cur;
    bool quoted = false;
    QStringList parts;
    for (qsizetype i = 0; i < compact.size(); ++i) {
        const QChar c = compact[i];
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            parts.append(cur);
            cur.clear();
        } else if (c.isSpace()) {
            if (!cur.isEmpty()) {
                parts.append(cur);
                cur.clear();
            }
        } else {
            cur += c;
        }
    }
    parts.append(cur);
    for (const QString& p : parts) {
        if (p.isEmpty())
            return false;
        values.append(p);
    }
    return true;
}

// Goes through RemoveItem for each subject, so the students and the evaluation book of the
// instance must still exist at this point.
TDSubjects::~TDSubjects()
{
    ClearItems();
}

int TDSubjects::IndexOf(const TDSubject* item) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// The new subject goes to the end, and every student gets a blank entry at the end too, so both
// have the same index. The book is told that index, which is Count() - 1 once the subject is in
// the list.
TDSubject* TDSubjects::NewItem(const QString& name)
{
    FItems.push_back(std::make_unique<TDSubject>(FInst, this, name));
    for (TStudent* s : FInst->Students())
        s->DSubjects().emplace_back();
    FInst->EVBook().AddDSubject(Count() - 1);
    FInst->StructureChanged();
    return FItems.back().get();
}

void TDSubjects::RemoveItem(TDSubject* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    // The values go first, while the subject still has its index and its place in the book, since
    // their destructors use both.
    item->DivisionItems().ClearItems();
    FInst->EVBook().RemoveDSubject(index);
    for (TStudent* s : FInst->Students())
        s->DSubjects().erase(s->DSubjects().begin() + index);
    FItems.erase(FItems.begin() + index);
    FInst->StructureChanged();
}

void TDSubjects::ClearItems()
{
    while (!FItems.empty())
        RemoveItem(FItems.back().get());
}

bool TDSubjects::FindDSubject(const QString& name, TDSubject*& subject) const
{
    for (const auto& s : FItems) {
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0) {
            subject = s.get();
            return true;
        }
    }
    return false;
}

TDSubject* TDSubjects::GetDSubject(const QString& name) const
{
    TDSubject* s = nullptr;
    if (!FindDSubject(name, s))
        throw EZebError(QStringLiteral("TDSubjects.GetDSubject(%1)").arg(name));
    return s;
}

// Adds one table per subject in list order, each starting from a fresh, empty record as GetRSDict
// needs.
void TDSubjects::GetRSDicts(std::vector<TDSubjectRSDict>& dicts)
{
    for (auto& s : FItems) {
        dicts.emplace_back();
        s->GetRSDict(dicts.back());
    }
}
