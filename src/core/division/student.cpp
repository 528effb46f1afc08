/*
 * Builds students from table rows, links them to the task's mark and division items, and changes
 * their class while keeping the evaluation book in step. Rows are read first, as text and numbers;
 * the Band methods then turn those into item pointers, which the visit list and the restlessness
 * sum rely on. Placing a student runs through his cached visit list, which is rebuilt when the
 * task's StructureVersion changes. The owning collection holds a student as owner and as raw
 * pointer, in the same order, and his index is his place there.
 */
#include "core/division/student.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/zeberror.h"
#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/restlessness.h"
#include "core/division/rowsource.h"

#include <algorithm>

// The arrays take their lengths from the task as it is now, so subjects and notes must exist
// before the student does; the methods below index them by subject without a check.
TStudent::TStudent(TInst* inst, TStudents* collection, int index)
    : FInst(inst), FCollection(collection), FIndex(index)
{
    FMSubjects.resize(static_cast<size_t>(inst->MSubjects().Count()));
    FDSubjects.resize(static_cast<size_t>(inst->DSubjects().Count()));
    FNotes.resize(static_cast<size_t>(inst->Notes().Count()));
}

std::unique_ptr<TStudent> TStudent::CreateReadFromXMRecord(TInst* inst, TStudents* collection, int index,
                                                           TStudentRowSource& rows)
{
    auto s = std::make_unique<TStudent>(inst, collection, index);
    s->ReadFromXMRecord(rows);
    return s;
}

namespace {
// The whole text must parse, in the C locale: "85.5" gives 85.5, while "85,5" or "absent" raises
// and ends the reading of the row. Empty text means no mark and is sorted out by the caller.
double ReadMark(const QString& text)
{
    bool ok = false;
    double v = text.toDouble(&ok);
    if (!ok)
        throw EZebError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}
} // namespace

void TStudent::ReadFromXMRecord(TStudentRowSource& rows)
{
    FBWK = StringToBWK(rows.BWKAsString());
    const QString want = rows.WantBanAsString();
    // The name is resolved at once, so the task's classes must be in place before rows are read.
    FWantBan = want.isEmpty() ? nullptr : FInst->Bans().GetBanByName(want);
    FXingming = rows.XingmingAsString();
    if (FInst->XingmingYinEnabled())
        FXingmingYin = rows.XingmingYinAsString();
    const TMSubjects& subjects = FInst->MSubjects();
    for (int i = 0; i < subjects.Count(); ++i) {
        // Marks of other kinds are not taken from the row; their records stay as they were.
        if (subjects[i]->MSubjectKind() != mskDK)
            continue;
        TStudentMSubject& rec = FMSubjects[static_cast<size_t>(i)];
        const QString t = rows.MSubjectDKMarkAsString(i);
        if (t.isEmpty()) {
            // MarkValue is left as it was, so it means something only while MarkIsNull is false.
            rec.MarkIsNull = true;
            continue;
        }
        const double v = ReadMark(t);
        // A mark of "0" counts as no mark when ZeroNeglect is set and as a real 0 otherwise; 0.5
        // is a mark under either setting.
        rec.MarkIsNull = (v == 0.0) ? FInst->Prefs().ZeroNeglect : false;
        if (!rec.MarkIsNull)
            rec.MarkValue = v;
    }
    // Just the text is stored here; BandDivisionItem finds the item for it later.
    for (int i = 0; i < FInst->DSubjects().Count(); ++i)
        FDSubjects[static_cast<size_t>(i)].DivisionedItemAsString = rows.DivisionItemAsString(i);
    for (int i = 0; i < FInst->Notes().Count(); ++i)
        FNotes[static_cast<size_t>(i)].Value = rows.NoteAsString(i);
}

TStudentSan TStudent::Sans(const TSan* san) const
{
    return TStudentSan{san->IsMember(this)};
}

// Links both ways: the record points to the mark's item, and the item and the subject list the
// student. The mark must not be null, which BandMSubjectMarkItems checks. A second call for the
// same subject would list him twice.
void TStudent::BandMSubjectMarkItem(int mSubjectIndex)
{
    TStudentMSubject& rec = FMSubjects[static_cast<size_t>(mSubjectIndex)];
    TMSubject* subject = FInst->MSubjects()[mSubjectIndex];
    rec.MarkItem = subject->MarkItems().GetItem(rec.MarkValue, false);
    rec.MarkItem->TiedItems().push_back(this);
    subject->Students().push_back(this);
}

// Links one way, from the record to the item. The text should not be empty; BandDivisionItems
// skips students without one.
void TStudent::BandDivisionItem(int dSubjectIndex)
{
    TStudentDSubject& rec = FDSubjects[static_cast<size_t>(dSubjectIndex)];
    rec.DivisionedItem =
        FInst->DSubjects()[dSubjectIndex]->DivisionItems().GetItem(rec.DivisionedItemAsString);
}

// The returned list is a member of the student, so a reference to it shows new contents after a
// rebuild. The starting version is the largest 64-bit value, which makes the first call build the
// list.
const std::vector<TEVItem*>& TStudent::EVVisits()
{
    if (FEVVisitsVersion == FInst->StructureVersion())
        return FEVVisits;
    // Evaluated division values get their book entry on first use; make sure they have one
    // before the list is taken, so that taking it does not change the structure again.
    TDSubjects& dsubjects = FInst->DSubjects();
    for (int d = 0; d < dsubjects.Count(); ++d) {
        TDivisionItems& items = dsubjects[d]->DivisionItems();
        for (int k = 0; k < items.Count(); ++k)
            if (items[k]->NeedEV())
                items[k]->EV();
    }
    FEVVisits.clear();
    TEVBook& book = FInst->EVBook();
    if (FBWK == bwkWish && book.WishMeet())
        FEVVisits.push_back(book.WishMeet());
    const TMSubjects& subjects = FInst->MSubjects();
    for (int i = 0; i < subjects.Count(); ++i) {
        // Without a mark item the student touches neither the subject's average nor its extreme
        // segments.
        if (!FMSubjects[static_cast<size_t>(i)].MarkItem)
            continue;
        TMSubject* subject = subjects[i];
        FEVVisits.push_back(subject->EV()->Maverage);
        for (TMextremeKind kind : {meH, meL}) {
            const TMexparas& params = subject->MextremeHLSides(kind)->Mexparas();
            for (int p = 0; p < params.Count(); ++p)
                if (params[p]->NeedEV())
                    FEVVisits.push_back(params[p]->EV());
        }
    }
    // Every evaluated division value is visited, whether the student carries it or not; the amount
    // read below tells what he brings to it.
    for (int d = 0; d < dsubjects.Count(); ++d) {
        TDivisionItems& items = dsubjects[d]->DivisionItems();
        for (int k = 0; k < items.Count(); ++k)
            if (items[k]->NeedEV())
                FEVVisits.push_back(items[k]->EV());
    }
    // A group's figures change only when one of its members moves; every student still counts
    // as concerned by it (TEVSan::Settled涉评人数).
    const TSans& sans = FInst->Sans();
    for (int g = 0; g < sans.Count(); ++g)
        if (sans[g]->IsMember(this))
            FEVVisits.push_back(sans[g]->EV());
    FEVVisitRecords.clear();
    FEVVisitRecords.reserve(FEVVisits.size());
    for (TEVItem* item : FEVVisits) {
        // Starts as a sum without an amount. A wish item changes the kind and keeps HasAmount
        // false. The casts below rely on Kind() matching the item's class.
        TEVVisit v{item, 0.0, TEVVisitKind::Sums, false};
        switch (item->Kind()) {
        case TEVKind::WishMeet:
            v.Kind = TEVVisitKind::WishMeet;
            break;
        case TEVKind::Maverage:
            v.Kind = TEVVisitKind::Averages;
            v.HasAmount = static_cast<TEV班均序列*>(item)->GetStudentValue(this, v.Amount);
            break;
        case TEVKind::Mexpara:
        case TEVKind::DivisionItem:
        case TEVKind::San:
            v.HasAmount = static_cast<TEV班积序列*>(item)->GetStudentAmount(this, v.Amount);
            break;
        }
        // Clears whatever a getter may have written before reporting that there is no amount.
        if (!v.HasAmount)
            v.Amount = 0;
        FEVVisitRecords.push_back(v);
    }
    // Read again at the end, because the EV() calls above may have raised the version; a value
    // taken at the start would make the fresh list look outdated at the next call.
    FEVVisitsVersion = FInst->StructureVersion();
    return FEVVisits;
}

// The entries of dicts must follow the task's own order of subjects and groups, since they are
// picked by index. For example, a wishing student with 2 for the wish, 1.5 for his mark, 0.5 for a
// division value and 0.25 for a group gets 4.25.
double TStudent::CalcRS(const TRSDicts& dicts) const
{
    double sum = 0;
    if (FInst->NOSWish() >= 1)
        sum = FBWK == bwkWish ? dicts.Wish.RSWhenWish : dicts.Wish.RSWhenNotWish;
    // A subject without a mark adds nothing, but a mark item missing from its dictionary makes
    // at() throw.
    for (std::size_t i = 0; i < dicts.Marks.size(); ++i)
        if (const TMarkItem* item = FMSubjects[i].MarkItem)
            sum += dicts.Marks[i].at(item).Total;
    for (std::size_t i = 0; i < dicts.DSubjects.size(); ++i) {
        const TDivisionItem* item = FDSubjects[i].DivisionedItem;
        // A value that is not evaluated counts like no value at all: both take the figure for
        // agreeing with none of the evaluated ones.
        if (item && item->NeedEV())
            sum += dicts.DSubjects[i].RestlessWhenAgreeOne[static_cast<std::size_t>(item->Index())].Total;
        else
            sum += dicts.DSubjects[i].RestlessWhenAllNotAgree.Total;
    }
    const TSans& sans = FInst->Sans();
    for (int g = 0; g < sans.Count(); ++g) {
        const TSanRSDict& rs = dicts.Sans[static_cast<std::size_t>(g)];
        sum += sans[g]->IsMember(this) ? rs.RestlessWhenAgree : rs.RestlessWhenNotAgree;
    }
    return sum;
}

// The student must not be in a class yet, as he is not taken out of an old one. When placing many
// students, pass doEvaluation false and recalculate once at the end; until then the evaluation
// does not reflect them.
void TStudent::SettleTo(TBan* ban, bool doEvaluation)
{
    // The visit list first: taking it may add a book entry, which is filled from the placement
    // as it is before this student joins.
    const std::vector<TEVItem*>& visits = EVVisits();
    ban->FStudents.push_back(this);
    SetBan(ban);
    const int i = ban->Index();
    // By now the class lists him and SettledBan() names it, so an item that looks at either sees
    // the new placement.
    for (TEVItem* item : visits)
        item->DoOnSettle涉评StudentToBan(this, i);
    FInst->EVBook().DoOnStudentSettled();
    if (doEvaluation)
        FInst->EVBook().CalcEvaluation();
}

// He must be placed already. The reference changes after both calls, so during them SettledBan()
// still names the old class, and the evaluation is recalculated once, when he is in a class again.
void TStudent::MoveTo(TBan* newBan)
{
    FSettledBan->MoveStudentOut(this);
    newBan->MoveStudentIn(this);
    SetBan(newBan);
    FInst->EVBook().CalcEvaluation();
}

void TStudent::ExchangeWithAnother(TStudent* another)
{
    // With himself the student would leave his class once and come back twice, and the book
    // would count him out twice.
    if (another == this)
        throw EZebError(QStringLiteral("TStudent.ExchangeWithAnother(%1)").arg(SN1()));
    // Both classes are kept before anything changes. With this student in class 3 and the other in
    // class 5, b is 3 and a is 5. Both leave before either joins, so neither class holds an extra
    // student in between.
    TBan* a = another->FSettledBan;
    TBan* b = FSettledBan;
    b->MoveStudentOut(this);
    a->MoveStudentOut(another);
    b->MoveStudentIn(another);
    a->MoveStudentIn(this);
    SetBan(a);
    another->SetBan(b);
    FInst->EVBook().CalcEvaluation();
}

// Searches from the front because this list may be in any order, for instance sorted by
// restlessness. On a miss item keeps its value.
bool TStudentList::FindBySN1(int sn1, TStudent*& item) const
{
    for (TStudent* s : *this) {
        if (s->SN1() == sn1) {
            item = s;
            return true;
        }
    }
    return false;
}

TStudent* TStudentList::GetBySN1(int sn1) const
{
    TStudent* s = nullptr;
    if (!FindBySN1(sn1, s))
        throw EZebError(QStringLiteral("TStudentList.GetBySN1"));
    return s;
}

void TStudentList::SortByRestlessDESCAll(const std::unordered_map<const TStudent*, double>& byRSDict)
{
    // Insertion sort: a student passes his predecessors while theirs is strictly smaller, so
    // equal restlessness keeps the list order. A stable sort gives the same order when every
    // value compares; the loop below is kept for values that do not (NaN), where it is defined.
    std::vector<double> rs;
    // The values are copied out before anything moves, so a student missing from the map raises
    // with the list still intact.
    rs.reserve(size());
    for (TStudent* s : *this)
        rs.push_back(byRSDict.at(s));
    // Only NaN differs from itself; infinities pass and sort normally.
    bool allFinite = std::all_of(rs.begin(), rs.end(), [](double v) { return v == v; });
    if (allFinite) {
        // Places are sorted instead of students, so that rs stays fixed while it is compared.
        // Values 1, 3, 3, 2 give the places 1, 2, 3, 0.
        std::vector<size_t> order(size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return rs[x] > rs[y]; });
        std::vector<TStudent*> sorted;
        sorted.reserve(size());
        for (size_t i : order)
            sorted.push_back((*this)[i]);
        std::copy(sorted.begin(), sorted.end(), begin());
        return;
    }
    // Comparisons with NaN are false, so nobody passes a NaN and it passes nobody: 1, NaN, 2 stays
    // as it is. The values are swapped along with the students to keep the two in step.
    for (size_t p = 1; p < size(); ++p) {
        size_t q = p;
        while (q > 0 && rs[q - 1] < rs[q]) {
            std::swap(rs[q - 1], rs[q]);
            std::swap((*this)[q - 1], (*this)[q]);
            --q;
        }
    }
}

// Takes out the first match and does nothing when there is none; the student himself is not freed.
void TStudentList::RemoveStudent(const TStudent* s)
{
    auto it = std::find(begin(), end(), s);
    if (it != end())
        erase(it);
}

bool TStudents::FindBySN1(int sn1, TStudent*& item) const
{
    // SN1 is the place plus one unless students left or came after the division; the numbers
    // rise through the list either way.
    if (sn1 < 1)
        return false;
    // With numbers 1, 2, 4, 5, a search for 2 ends here. A search for 4 finds 5 in the fourth
    // place and goes on to the binary search, which needs the rising order.
    if (static_cast<std::size_t>(sn1) <= FItems.size() &&
        FItems[static_cast<std::size_t>(sn1 - 1)]->SN1() == sn1) {
        item = FItems[static_cast<std::size_t>(sn1 - 1)];
        return true;
    }
    auto it = std::lower_bound(FItems.begin(), FItems.end(), sn1,
                               [](const TStudent* s, int n) { return s->SN1() < n; });
    // The search stops at the first number not below sn1, which may be larger: looking for 3 among
    // 1, 2, 4, 5 stops at 4.
    if (it == FItems.end() || (*it)->SN1() != sn1)
        return false;
    item = *it;
    return true;
}

TStudent* TStudents::GetBySN1(int sn1) const
{
    TStudent* s = nullptr;
    if (!FindBySN1(sn1, s))
        throw EZebError(QStringLiteral("TStudentList.GetBySN1"));
    return s;
}

int TStudents::GetNOSForced() const
{
    return static_cast<int>(std::count_if(begin(), end(), [](TStudent* s) { return s->BWK() == bwkForced; }));
}

int TStudents::GetNOSWish() const
{
    return static_cast<int>(std::count_if(begin(), end(), [](TStudent* s) { return s->BWK() == bwkWish; }));
}

// Appends without clearing the list first. It adds GetNOS() minus GetNOSForced() students, the
// count EstimateDivisionBytes works with.
void TStudents::GetNotForcedStudents(TStudentList& list) const
{
    for (TStudent* s : FItems)
        if (s->BWK() != bwkForced)
            list.push_back(s);
}

// Row order becomes task order, after any students already present. If a row raises, the students
// of the earlier rows remain.
void TStudents::NewItemsByXMTable(TStudentRowSource& rows)
{
    for (int r = 0; r < rows.RowCount(); ++r) {
        rows.SetCurrentRow(r);
        NewItemByXMRecord(rows);
    }
}

TStudent* TStudents::Append(std::unique_ptr<TStudent> s)
{
    // The raw pointer is taken before the move, which leaves s empty. Both vectors must grow
    // together, as ClearItems shrinks them in pairs.
    FItems.push_back(s.get());
    FOwned.push_back(std::move(s));
    return FItems.back();
}

// The count before appending is the place he will get, so the first student has index 0 and serial
// number 1.
TStudent* TStudents::NewItemByXMRecord(TStudentRowSource& rows)
{
    return Append(TStudent::CreateReadFromXMRecord(FInst, this, GetNOS(), rows));
}

TStudent* TStudents::AddEmpty()
{
    return Append(std::make_unique<TStudent>(FInst, this, GetNOS()));
}

void TStudents::ClearItems()
{
    while (!FOwned.empty()) {
        // The raw pointer goes first, so FItems does not hold a freed student. Lists elsewhere
        // that point to these students are not touched.
        FItems.pop_back();
        FOwned.pop_back();
    }
}

// To be run once per subject after the marks are set; students without a mark are skipped, so they
// do not get an item for a leftover value.
void TStudents::BandMSubjectMarkItems(int mSubjectIndex)
{
    for (TStudent* s : FItems)
        if (!s->MSubjects()[static_cast<size_t>(mSubjectIndex)].MarkIsNull)
            s->BandMSubjectMarkItem(mSubjectIndex);
}

void TStudents::BandDivisionItems(int dSubjectIndex)
{
    for (TStudent* s : FItems)
        if (!s->DSubjects()[static_cast<size_t>(dSubjectIndex)].DivisionedItemAsString.isEmpty())
            s->BandDivisionItem(dSubjectIndex);
}
