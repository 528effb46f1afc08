/*
 * Turns the students' marks into ranked mark items, means and deviations for each subject, and
 * keeps the subject list in step with the students and the book. SetUpWithStudents runs the chain
 * for one subject, from composite marks through ranks and mean to the two sides. GetMarkRSDict
 * later joins those results with the book's entry and the sides' segments into one record per
 * mark. A subject's index is the shared key to its student records and book entry, so NewItem and
 * RemoveItem change them together.
 */
#include "core/balancing/msubject.h"

#include "core/balancing/mexpara.h"
#include "core/common/numeric.h"
#include "core/common/zeberror.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <algorithm>
#include <cmath>

TMarkItem::TMarkItem(TInst* inst, TMSubject* subject, TMarkItems* collection, double mark)
    : FInst(inst), FMSubject(subject), FCollection(collection), FMark(mark)
{
}

int TMarkItem::OrderMEX() const
{
    // The kind stays me0 until GetMextreme has run, so a call before that throws just as one for a
    // mark equal to the mean does.
    if (FMextremeKind == me0)
        throw EZebError(QStringLiteral("TMarkItem.GetMEOrder"));
    return FHLOrders[FMextremeKind];
}

bool TMarkItem::InMexpara(const TMexpara* p) const
{
    return std::find(FMexparas.begin(), FMexparas.end(), p) != FMexparas.end();
}

int TMarkItem::GetFreeCount() const
{
    return static_cast<int>(std::count_if(FTiedItems.begin(), FTiedItems.end(),
                                          [](TStudent* s) { return s->BWK() != bwkForced; }));
}

// Walks the descending list to the first smaller mark. On a miss, item is left as it was and
// posToInsert is the place that keeps the order: with 90, 80, 70, looking for 75 gives 2 and
// looking for 60 gives 3, the end. Marks match only when the doubles are exactly equal.
bool TMarkItems::FindItem(double markValue, TMarkItem*& item, int& posToInsert) const
{
    posToInsert = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const double m = FItems[i]->Mark();
        if (m >= markValue) {
            if (m == markValue) {
                item = FItems[i].get();
                posToInsert = static_cast<int>(i);
                return true;
            }
            continue;
        }
        posToInsert = static_cast<int>(i);
        return false;
    }
    posToInsert = Count();
    return false;
}

bool TMarkItems::FindItem(double markValue, TMarkItem*& item) const
{
    int pos;
    return FindItem(markValue, item, pos);
}

bool TMarkItems::FindItem(double markValue) const
{
    TMarkItem* item;
    return FindItem(markValue, item);
}

// The position is not checked. It must come from FindItem for the same mark, or the descending
// order that the search and both rankings depend on is lost.
TMarkItem* TMarkItems::InsertMark(int insertPos, double mark)
{
    auto item = std::make_unique<TMarkItem>(FInst, FMSubject, this, mark);
    TMarkItem* raw = item.get();
    FItems.insert(FItems.begin() + insertPos, std::move(item));
    return raw;
}

TMarkItem* TMarkItems::GetItem(double markValue, bool insertNewIfNotFind)
{
    TMarkItem* item = nullptr;
    int pos = 0;
    if (FindItem(markValue, item, pos))
        return item;
    if (!insertNewIfNotFind)
        throw EZebError(QStringLiteral("TMarkItems.GetItem(%1)").arg(FloatToStr(markValue)));
    return InsertMark(pos, markValue);
}

// Tied students share a rank and use up the ranks after it, so an item's rank is 1 plus the number
// of students with higher marks. Items holding 1, 2 and 1 students get 1, 2 and 4.
void TMarkItems::CalcOrderHL()
{
    int s = 0;
    for (auto& item : FItems) {
        item->FHLOrders[meH] = s + 1;
        s += static_cast<int>(item->FTiedItems.size());
    }
}

// The same count taken from the lowest mark up: items holding 1, 2 and 3 students from the top get
// 6, 4 and 1.
void TMarkItems::CalcOrderLH()
{
    int s = 0;
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        (*it)->FHLOrders[meL] = s + 1;
        s += static_cast<int>((*it)->FTiedItems.size());
    }
}

void TMarkItems::GetMextreme()
{
    const double mean = FMSubject->Maverage();
    for (auto& item : FItems) {
        item->FMextreme = item->FMark - mean;
        // An item exactly on the mean becomes me0 and belongs to neither side.
        item->FMextremeKind = item->FMextreme > 0 ? meH : (item->FMextreme < 0 ? meL : me0);
    }
}

void TMarkItems::GetMarkRSDict(std::unordered_map<const TMarkItem*, TFTMSubject>& dict) const
{
    // Fetched once per segment, outside the item loop, since the value for a mark outside a
    // segment does not depend on the mark. Position p below indexes both this list and the
    // segments, so their order must agree.
    std::array<std::vector<double>, 3> notAgree;
    for (TMextremeKind kind : {meH, meL})
        FMSubject->MextremeHLSides(kind)->Mexparas().GetNotAgreeRSDict(notAgree[kind]);
    const double pc0 = FMSubject->EV()->Maverage->GetPC0();
    const double ideal = FMSubject->单班理想涉评人数();
    for (const auto& item : FItems) {
        TFTMSubject rec;
        // Distance from the mean, scaled by the ideal head count and the book's PC0. Mark 80, mean
        // 70, ideal 40 and PC0 0.5 give 10 / 40 * 2 / 0.5 = 1.
        rec.Maverage = std::fabs(item->Mark() - FMSubject->Maverage()) / ideal * 2 / pc0;
        rec.Total = rec.Maverage;
        for (TMextremeKind kind : {meH, meL}) {
            const TMexparas& params = FMSubject->MextremeHLSides(kind)->Mexparas();
            TFTMextremeSide& side = rec.MextremeHLSides[kind];
            for (int p = 0; p < params.Count(); ++p) {
                const double v = item->InMexpara(params[p]) ? params[p]->GetMarkRestlessWhenAgree(item.get())
                                                            : notAgree[kind][static_cast<std::size_t>(p)];
                // Pushed whether or not the item is in the segment, so that side.Mexparas[p] lines
                // up with segment p.
                side.Mexparas.push_back(v);
                side.Total += v;
            }
        }
        rec.Total = rec.Maverage + rec.MextremeHLSides[meH].Total + rec.MextremeHLSides[meL].Total;
        dict[item.get()] = std::move(rec);
    }
}

TMSubject::TMSubject(TInst* inst, TMSubjects* collection, const QString& name, TMSubjectKind kind)
    : FInst(inst), FCollection(collection), FMSubjectKind(kind), FName(name), FMarkItems(inst, this)
{
    // Only the two real sides get an object. The me0 slot stays null, so MextremeHLSides(me0) must
    // not be dereferenced.
    FMextremeHLSides[meL] = std::make_unique<TMextremeSide>(inst, this, meL);
    FMextremeHLSides[meH] = std::make_unique<TMextremeSide>(inst, this, meH);
}

// Defined here, where TMextremeSide is complete, because the header only forward-declares it and
// unique_ptr needs the full type to delete it.
TMSubject::~TMSubject() = default;

double TMSubject::单班理想涉评人数()
{
    // The cast keeps the fraction: 95 students over 2 tracks give 47.5, not 47.
    F单班理想涉评人数 = static_cast<double>(NOS()) / FInst->TrackCount();
    return F单班理想涉评人数;
}

TEVMSubject* TMSubject::EV() const
{
    return FInst->EVBook().MSubjects()[static_cast<std::size_t>(FIndex)].get();
}

bool TMSubject::IsZK() const
{
    return FInst->neoZKMSubject() == this;
}

TPVStyle TMSubject::PVStyle() const
{
    return IsZK() ? FInst->PVStyleZK() : pvs计数;
}

void TMSubject::SetXKCalcTerms(const TXKCalcTerms& terms)
{
    std::vector<int> added, deleted, upd1, upd2;
    // Equal lists in a different order count as no change, so the stored order stays. A changed
    // coefficient needs no link work and takes effect through the assignment at the end.
    if (CompareXKCalcTerms(FXKCalcTerms, terms, added, deleted, upd1, upd2))
        return;
    // These indexes point into the old terms, so the links must be removed before FXKCalcTerms is
    // replaced.
    for (int i : deleted) {
        auto& links = FXKCalcTerms[static_cast<std::size_t>(i)].GeneMSubject->FXKsDirectBasedMe;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    for (int i : added)
        terms[static_cast<std::size_t>(i)].GeneMSubject->FXKsDirectBasedMe.push_back(this);
    FXKCalcTerms = terms;
}

QString TMSubject::XKCalcTermsAsString() const
{
    QStringList parts;
    for (const auto& t : FXKCalcTerms)
        parts.append(FloatToStr(t.Coefficient) + QLatin1Char('*') + t.GeneMSubject->Name());
    return parts.join(QLatin1Char('+'));
}

void TMSubject::BuildMarkItems()
{
    // Adds one item per distinct mark but attaches no students to it. Items already in the list
    // are kept.
    for (TStudent* s : FInst->Students()) {
        const TStudentMSubject& rec = s->MSubjects()[static_cast<std::size_t>(FIndex)];
        if (rec.MarkIsNull)
            continue;
        TMarkItem* item = nullptr;
        int pos = 0;
        if (!FMarkItems.FindItem(rec.MarkValue, item, pos))
            FMarkItems.InsertMark(pos, rec.MarkValue);
    }
}

// One missing gene mark makes the composite mark null, and MarkValue then holds only a partial
// sum. A gene that is itself composite needs its own marks computed first. Terms 1*A and 0.5*B
// with marks 90 and 80 give 130.
void TMSubject::CalcXKMarks()
{
    for (TStudent* s : FInst->Students()) {
        TStudentMSubject& rec = s->MSubjects()[static_cast<std::size_t>(FIndex)];
        rec.MarkIsNull = false;
        rec.MarkValue = 0;
        for (const auto& t : FXKCalcTerms) {
            const TStudentMSubject& gene = s->MSubjects()[static_cast<std::size_t>(t.GeneMSubject->Index())];
            if (gene.MarkIsNull) {
                rec.MarkIsNull = true;
                break;
            }
            rec.MarkValue += t.Coefficient * gene.MarkValue;
        }
    }
}

void TMSubject::CalcMark全体加总及平均()
{
    FMarkSUM = 0;
    for (TStudent* s : FStudents)
        MarkAdd(s->MSubjects()[static_cast<std::size_t>(FIndex)].MarkValue);
    // With no students the division is skipped and FMaverage keeps its earlier value.
    if (NOS() > 0)
        FMaverage = FMarkSUM / NOS();
}

void TMSubject::CalcMarkSd()
{
    std::vector<double> marks;
    GetADoublesOfMark(marks);
    FMarkSd = PopulationSD(marks);
}

// Appends without clearing, and reads MarkValue without testing for null, so FStudents must hold
// only students who have a mark in this subject.
void TMSubject::GetADoublesOfMark(std::vector<double>& values) const
{
    for (TStudent* s : FStudents)
        values.push_back(s->MSubjects()[static_cast<std::size_t>(FIndex)].MarkValue);
}

// Follows the back links through all levels: if B uses A and C uses B, A answers true for C. The
// recursion relies on the links forming no cycle.
bool TMSubject::CheckAnotherMSubjectBasedMe(const TMSubject* another) const
{
    if (another->MSubjectKind() == mskDK)
        return false;
    for (TMSubject* x : FXKsDirectBasedMe)
        if (x == another || x->CheckAnotherMSubjectBasedMe(another))
            return true;
    return false;
}

void TMSubject::SetUpWithStudents()
{
    // Composite marks go into the students' records first, because the later steps read them from
    // there like entered marks.
    if (FMSubjectKind == mskXK)
        CalcXKMarks();
    BuildMarkItems();
    // New items have no students yet, so binding has to come before the rankings, which count
    // TiedItems.
    FInst->Students().BandMSubjectMarkItems(FIndex);
    FMarkItems.CalcOrderHL();
    FMarkItems.CalcOrderLH();
    CalcMark全体加总及平均();
    CalcMarkSd();
    // Compares each item with the mean, so it must follow the mean's calculation.
    FMarkItems.GetMextreme();
    FMextremeHLSides[meH]->Calc全体加总及平均();
    FMextremeHLSides[meL]->Calc全体加总及平均();
}

namespace {
// Splits at '+' and blanks; double quotes group (a doubled quote inside stands for one).
QStringList SplitDelimited(const QString& text, QChar delimiter)
{
    QStringList out;
    QString cur;
    // Records that a piece has begun even without text, so a quoted empty string still counts as a
    // piece.
    bool any = false, quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == delimiter || c.isSpace()) {
            // A blank with nothing gathered is skipped, but a '+' with nothing gathered adds an
            // empty piece: A++B gives A, an empty string and B.
            if (any || !cur.isEmpty())
                out.append(cur);
            else if (c == delimiter)
                out.append(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any || !cur.isEmpty())
        out.append(cur);
    return out;
}
} // namespace

// Reads 2*A+B as A with coefficient 2 and B with 1. On false, terms may still hold the pieces
// parsed before the bad one, so use it only on true.
bool TMSubject::TryStringToXKCalcTerms(const TMSubjects& subjects, const QString& compact,
                                       TXKCalcTerms& terms)
{
    terms.clear();
    const QStringList pieces = SplitDelimited(compact, QLatin1Char('+'));
    if (pieces.isEmpty())
        return false;
    for (const QString& piece : pieces) {
        TXKMSubjectCalcTerm term;
        QString name;
        const qsizetype star = piece.indexOf(QLatin1Char('*'));
        if (star < 0) {
            name = piece;
            term.Coefficient = 1.0;
        } else {
            // A star needs text on both sides and may occur once per piece. Quotes are already
            // stripped, so a star inside a quoted name counts too.
            if (piece.count(QLatin1Char('*')) != 1 || star == 0 || star == piece.size() - 1)
                return false;
            bool ok = false;
            const double c = piece.left(star).toDouble(&ok);
            // The form !(c > 0) refuses NaN along with zero and negative values.
            if (!ok || !(c > 0))
                return false;
            term.Coefficient = c;
            name = piece.mid(star + 1);
        }
        TMSubject* subject = nullptr;
        if (!subjects.FindMSubject(name, subject))
            return false;
        int dummy;
        if (FindGeneInXKMSubjectCalcTerms(terms, subject, dummy))
            return false;
        term.GeneMSubject = subject;
        terms.push_back(term);
    }
    return true;
}

// The four lists are appended to, not cleared, and the result tests whether they are empty, so
// pass empty ones. Comparing A*1, B*2 with B*3, C*1 gives new 1, deleted 0, and updated 1 in the
// first and 0 in the second.
bool TMSubject::CompareXKCalcTerms(const TXKCalcTerms& terms1, const TXKCalcTerms& terms2,
                                   std::vector<int>& newGeneTermIndexesIn2,
                                   std::vector<int>& deletedGeneTermIndexesIn1,
                                   std::vector<int>& coefficientUpdatedTermIndexesIn1,
                                   std::vector<int>& coefficientUpdatedTermIndexesIn2)
{
    for (std::size_t j = 0; j < terms2.size(); ++j) {
        int i;
        if (!FindGeneInXKMSubjectCalcTerms(terms1, terms2[j].GeneMSubject, i)) {
            newGeneTermIndexesIn2.push_back(static_cast<int>(j));
        } else if (terms1[static_cast<std::size_t>(i)].Coefficient != terms2[j].Coefficient) {
            coefficientUpdatedTermIndexesIn1.push_back(i);
            coefficientUpdatedTermIndexesIn2.push_back(static_cast<int>(j));
        }
    }
    for (std::size_t i = 0; i < terms1.size(); ++i) {
        int j;
        if (!FindGeneInXKMSubjectCalcTerms(terms2, terms1[i].GeneMSubject, j))
            deletedGeneTermIndexesIn1.push_back(static_cast<int>(i));
    }
    return newGeneTermIndexesIn2.empty() && deletedGeneTermIndexesIn1.empty() &&
           coefficientUpdatedTermIndexesIn1.empty() && coefficientUpdatedTermIndexesIn2.empty();
}

bool TMSubject::FindGeneInXKMSubjectCalcTerms(const TXKCalcTerms& terms, const TMSubject* subject,
                                              int& termIndex)
{
    // On a miss termIndex is not written, so callers must not read it. With a repeated gene the
    // last position wins.
    bool found = false;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (terms[i].GeneMSubject == subject) {
            termIndex = static_cast<int>(i);
            found = true;
        }
    }
    return found;
}

TMSubjects::~TMSubjects()
{
    // Removal one by one also updates the students, the book and the instance, so these must still
    // be alive here.
    ClearItems();
}

TMSubject* TMSubjects::NewItem(const QString& name, const TXKCalcTerms& terms)
{
    FItems.push_back(std::make_unique<TMSubject>(FInst, this, name, terms.empty() ? mskDK : mskXK));
    TMSubject* subject = FItems.back().get();
    subject->FIndex = Count() - 1;
    if (!terms.empty())
        subject->SetXKCalcTerms(terms);
    for (int b = 0; b < FInst->Bans().Count(); ++b)
        FInst->Bans()[b]->MSubjects().emplace_back();
    for (TStudent* s : FInst->Students())
        s->MSubjects().emplace_back();
    FInst->EVBook().AddMSubject(subject->FIndex);
    FInst->StructureChanged();
    return subject;
}

// Destroys item. Terms of other subjects that use it are not touched, so a composite built on it
// must be changed or removed first.
void TMSubjects::RemoveItem(TMSubject* item)
{
    const int index = item->Index();
    // Segments can have entries in the book under this subject, so they are cleared while its
    // index and entry still exist.
    item->MextremeHLSides(meH)->Mexparas().ClearItems();
    item->MextremeHLSides(meL)->Mexparas().ClearItems();
    FInst->EVBook().RemoveMSubject(index);
    if (item->IsXK()) {
        for (auto& s : FItems) {
            auto& links = s->FXKsDirectBasedMe;
            links.erase(std::remove(links.begin(), links.end(), item), links.end());
        }
    }
    for (TStudent* s : FInst->Students())
        s->MSubjects().erase(s->MSubjects().begin() + index);
    for (int b = 0; b < FInst->Bans().Count(); ++b) {
        auto& arr = FInst->Bans()[b]->MSubjects();
        if (!arr.empty())
            arr.pop_back();
    }
    // Unset before the erase, or the instance would keep a pointer to a destroyed subject.
    if (FInst->neoZKMSubject() == item)
        FInst->SetNeoZKMSubject(nullptr);
    FItems.erase(FItems.begin() + index);
    // Later subjects move down one place, as their student records did above, so their indexes
    // must follow.
    for (int i = 0; i < Count(); ++i)
        FItems[static_cast<std::size_t>(i)]->FIndex = i;
    FInst->StructureChanged();
}

void TMSubjects::ClearItems()
{
    // Works from the back because NewItem places a composite after its genes, so it goes before
    // the subjects it is built on.
    while (!FItems.empty())
        RemoveItem(FItems.back().get());
}

bool TMSubjects::FindMSubject(const QString& name, TMSubject*& subject) const
{
    // Ignores case and takes the first match; subject is left as it was on a miss.
    for (const auto& s : FItems) {
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0) {
            subject = s.get();
            return true;
        }
    }
    return false;
}

TMSubject* TMSubjects::GetMSubject(const QString& name) const
{
    TMSubject* s = nullptr;
    if (!FindMSubject(name, s))
        throw EZebError(QStringLiteral("TMSubjects.GetMSubject(%1)").arg(name));
    return s;
}

void TMSubjects::GetMarkRSDicts(std::vector<std::unordered_map<const TMarkItem*, TFTMSubject>>& dicts) const
{
    // Appends one map per subject in list order, so dicts[i] belongs to subject i only if the
    // vector came in empty.
    for (const auto& s : FItems) {
        dicts.emplace_back();
        s->MarkItems().GetMarkRSDict(dicts.back());
    }
}
