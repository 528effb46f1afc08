/*
 * Supplies what the series and the scoring need for each kind of quantity: the coefficients from
 * the task's books, which students visit the item, and what each of them contributes. The wish
 * item keeps its own rate of unmet wishes, the mark average feeds the averages series, and the
 * remaining kinds feed the sums series. Concerns decides the visits, while GetStudentValue or
 * GetStudentAmount decides whether a visiting student adds anything. These answers must stay the
 * same while a student is placed, or moving him out would not take away what moving him in had
 * added.
 */
#include "core/division/evitems.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <algorithm>
#include <cmath>

QString TEVWishMeet::Name() const
{
    return QStringLiteral("优先");
}

double TEVWishMeet::GetPC0E() const
{
    return FInst->PC0EBook().WishMeet;
}

double TEVWishMeet::GetCK() const
{
    return FInst->CKBook().WishMeet.失望率;
}

bool TEVWishMeet::Concerns(const TStudent* s) const
{
    return s->BWK() == bwkWish;
}

// A wished student without a preset class is refused before a run (CheckBeforeExecuteFenban);
// should one get here, his wish counts as unmet rather than crash.
static bool InWishedBan(const TStudent* s, int banIndex)
{
    return s->WantBan() && banIndex == s->WantBan()->Index();
}

void TEVWishMeet::MoveIn(const TStudent* s, int banIndex)
{
    if (InWishedBan(s, banIndex))
        return;
    // The rate belongs to the whole item, hence -1 instead of a class, and it is kept before it
    // changes.
    NoteChange(-1, FSettled失望率, FSettled失望人数);
    ++FSettled失望人数;
    // The divisor already includes this student, since settling counts him before the move. With 8
    // wishing students placed and unmet wishes rising from 2 to 3, the rate goes from 0.25 to
    // 0.375.
    FSettled失望率 = static_cast<double>(FSettled失望人数) / FSettled涉评人数;
    DirtyByMove();
}

void TEVWishMeet::MoveOut(const TStudent* s, int banIndex)
{
    if (InWishedBan(s, banIndex))
        return;
    NoteChange(-1, FSettled失望率, FSettled失望人数);
    --FSettled失望人数;
    // The divisor stays as it is, because a student leaving a class during an exchange still
    // counts as placed.
    FSettled失望率 = static_cast<double>(FSettled失望人数) / FSettled涉评人数;
    DirtyByMove();
}

void TEVWishMeet::DoOnMove涉评StudentInToBan(TStudent* s, int banIndex)
{
    MoveIn(s, banIndex);
}

void TEVWishMeet::DoOnMove涉评StudentOutFromBan(TStudent* s, int banIndex)
{
    MoveOut(s, banIndex);
}

bool TEVWishMeet::SavedFiguresUnchanged() const
{
    // The score reads the rate alone.
    for (int i = 0; i < FSavedCount; ++i)
        if (!SameBits(FSaved[static_cast<std::size_t>(i)].Value, FSettled失望率))
            return false;
    return true;
}

TEVFigures TEVWishMeet::Figures() const
{
    TEVFigures f = TEVItem::Figures();
    f.Disappointed = FSettled失望人数;
    return f;
}

void TEVWishMeet::SetFigures(const TEVFigures& figures)
{
    TEVItem::SetFigures(figures);
    FSettled失望人数 = figures.Disappointed;
    // The same division as in a move, so the rate agrees with the restored counts; with nobody
    // placed it is 0 instead of 0/0.
    FSettled失望率 = FSettled涉评人数 ? static_cast<double>(FSettled失望人数) / FSettled涉评人数 : 0.0;
}

void TEVWishMeet::Reset()
{
    TEVItem::Reset();
    FSettled失望人数 = 0;
    FSettled失望率 = 0;
}

TEVMaverage::TEVMaverage(TInst* inst, TMSubject* subject) : TEV班均序列(inst), FMSubject(subject) {}

QString TEVMaverage::Name() const
{
    return FMSubject->Name();
}

double TEVMaverage::GetPC0E() const
{
    return FInst->PC0EBook().Maverage;
}

double TEVMaverage::GetCK() const
{
    return FInst->CKBook().MSubject.Maverage.班均SD;
}

double TEVMaverage::GetDeviation()
{
    // Stored as well as returned: FScoreAux points at this field, so an undone trial restores the
    // SD along with the score.
    FSDOfSettled各班均值Array = SDOfAverages();
    return FSDOfSettled各班均值Array;
}

bool TEVMaverage::Concerns(const TStudent* s) const
{
    return s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem != nullptr;
}

// A mark of 0 yields no value although Concerns accepts the student. He then raises the headcount
// of his class and pulls its average down without adding to the sum.
bool TEVMaverage::GetStudentValue(const TStudent* s, double& value) const
{
    const TMarkItem* item = s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem;
    if (!item || item->Mark() == 0.0)
        return false;
    value = item->Mark();
    return true;
}

TEVMexpara::TEVMexpara(TInst* inst, TMSubject* subject, TMextremeKind kind, TMextremeSide* side,
                       TMexpara* mexpara)
    : TEV班积序列(inst), FMSubject(subject), FMextremeKind(kind), FMextremeSide(side), FMexpara(mexpara)
{
}

QString TEVMexpara::Name() const
{
    return FMSubject->Name() + QLatin1Char('|') + MextremeKindToCHChar(FMextremeKind) + QLatin1Char('|') +
           FMexpara->Title();
}

double TEVMexpara::GetPC0E() const
{
    return FInst->PC0EBook().MextremeHLSides[FMextremeKind];
}

double TEVMexpara::GetNOA() const
{
    return FMexpara->NOA();
}

double TEVMexpara::GetCKBase() const
{
    return FInst->CKBook().MSubject.MextremeHLSides[FMextremeKind].Mexpara.班积SD增一基数;
}

double TEVMexpara::GetCK() const
{
    const double base = TEV班积序列::GetCK();
    const double r = FMexpara->MextremeAVG() / FMextremeSide->MextremeAVG();
    if (FMextremeSide->PVStyle() == pvs计数)
        return base / r;
    const double k = FMexpara->Index();
    return base / std::pow(r / (k + 1), 4) / 10;
}

// Wider than the segment itself: a student with a mark item visits even when he is outside the
// segment, and then counts as settled without changing any sum.
bool TEVMexpara::Concerns(const TStudent* s) const
{
    return FMexpara->NeedEV() && s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem != nullptr;
}

bool TEVMexpara::GetStudentAmount(const TStudent* s, double& amount) const
{
    const TMarkItem* item = s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem;
    if (!item || !item->InMexpara(FMexpara))
        return false;
    // In the counting style each member weighs 1. Otherwise he weighs his share of the segment's
    // average, so one at the average adds 1.0 and one at twice the average adds 2.0.
    amount = FMextremeSide->PVStyle() == pvs计数 ? 1.0 : item->Mextreme() / FMexpara->MextremeAVG();
    return true;
}

TEVDivisionItem::TEVDivisionItem(TInst* inst, TDSubject* subject, TDivisionItem* item)
    : TEV班积序列(inst), FDSubject(subject), FDivisionItem(item)
{
}

QString TEVDivisionItem::Name() const
{
    return FDSubject->Name() + QLatin1Char('|') + FDivisionItem->Division();
}

double TEVDivisionItem::GetPC0E() const
{
    return FInst->PC0EBook().DivisionItem;
}

double TEVDivisionItem::GetNOA() const
{
    return FDivisionItem->NOA();
}

double TEVDivisionItem::GetCKBase() const
{
    return FInst->CKBook().DSubject.DivisionItem.班积SD增一基数;
}

bool TEVDivisionItem::GetStudentAmount(const TStudent* s, double& amount) const
{
    // Compared by identity, so the student must hold this very item object, not merely one of the
    // same name.
    if (s->DSubjects()[static_cast<size_t>(FDSubject->Index())].DivisionedItem != FDivisionItem)
        return false;
    amount = 1.0;
    return true;
}

TEVSan::TEVSan(TInst* inst, TSan* san) : TEV班积序列(inst), FSan(san)
{
    // Makes the settled count follow all placed students, so the group enters the book's sum even
    // before one of its members is placed.
    FConcernsEveryStudent = true;
}

bool TEVSan::Concerns(const TStudent* s) const
{
    return FSan->IsMember(s);
}

QString TEVSan::Name() const
{
    return QStringLiteral("互斥分散%1").arg(FSan->Index() + 1);
}

double TEVSan::GetPC0E() const
{
    return FInst->PC0EBook().San;
}

double TEVSan::GetNOA() const
{
    return FSan->NOA();
}

double TEVSan::GetCKBase() const
{
    return FInst->CKBook().San.班积SD增一基数;
}

// Members cannot always be split evenly, so a difference of one between classes costs nothing.
// Sums {1, 1, 2} have range 1 and give 0; {0, 1, 2} have range 2 and keep their SD of about 0.82.
// The scan is skipped when the SD is already 0.
double TEVSan::DeviationFromSD(double d) const
{
    if (d != 0 && !FSettled各班积数Array.empty()) {
        auto [lo, hi] = std::minmax_element(FSettled各班积数Array.begin(), FSettled各班积数Array.end());
        if (*hi - *lo < 2)
            return 0;
    }
    return d;
}

bool TEVSan::GetStudentAmount(const TStudent* s, double& amount) const
{
    if (!FSan->IsMember(s))
        return false;
    // Members weigh 1 each, so the class sums are whole numbers and the range test above compares
    // headcounts of members.
    amount = 1.0;
    return true;
}
