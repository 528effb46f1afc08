#include "evbook.h"

#include "balancing/dsubject.h"
#include "balancing/mexpara.h"
#include "balancing/msubject.h"
#include "balancing/san.h"
#include "common/numeric.h"
#include "division/inst.h"
#include "division/student.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

namespace {
// Equal to the bit, so that -0.0 and 0.0, or two NaNs, are never taken for each other.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
} // namespace

// ---- TEVItem

void TEVItem::DoOnSettle涉评StudentToBan(TStudent* s, int banIndex)
{
    ++FSettled涉评人数;
    DoOnMove涉评StudentInToBan(s, banIndex);
}

int TEVItem::Settled涉评人数() const
{
    return FConcernsEveryStudent ? FInst->EVBook().SettledNOS() : FSettled涉评人数;
}

void TEVItem::Reset()
{
    FSettled涉评人数 = 0;
    FEvaluation = 0;
    MarkDirty();
}

void TEVItem::StartSave()
{
    FSaveEpoch = FShared->Epoch;
    // A score not calculated from the current figures cannot be taken back later.
    FSavedCount = FDirty ? kNoSave : 0;
    FSaved相对偏差 = F相对偏差;
    FSavedEvaluation = FEvaluation;
    if (FScoreAux)
        FSavedAux = *FScoreAux;
}

bool TEVItem::RestoreCheckpointScore()
{
    if (!FShared || FSaveEpoch != FShared->Epoch || FSavedCount == kNoSave || !SavedFiguresUnchanged())
        return false;
    F相对偏差 = FSaved相对偏差;
    FEvaluation = FSavedEvaluation;
    if (FScoreAux)
        *FScoreAux = FSavedAux;
    FDirty = false;
    return true;
}

void TEVItem::CalcEvaluation()
{
    ScoreWithDeviation(GetDeviation());
}

TEVFigures TEVItem::Figures() const
{
    TEVFigures f;
    f.Settled = FSettled涉评人数;
    return f;
}

void TEVItem::SetFigures(const TEVFigures& figures)
{
    FSettled涉评人数 = figures.Settled;
    FDirty = true;
    // Figures set from outside are no move: the next calculation goes over every item.
    if (FShared)
        FShared->NeedFull = true;
}

// ---- TEVWishMeet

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
    NoteChange(-1, FSettled失望率, FSettled失望人数);
    ++FSettled失望人数;
    FSettled失望率 = static_cast<double>(FSettled失望人数) / FSettled涉评人数;
    DirtyByMove();
}

void TEVWishMeet::MoveOut(const TStudent* s, int banIndex)
{
    if (InWishedBan(s, banIndex))
        return;
    NoteChange(-1, FSettled失望率, FSettled失望人数);
    --FSettled失望人数;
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
    FSettled失望率 = FSettled涉评人数 ? static_cast<double>(FSettled失望人数) / FSettled涉评人数 : 0.0;
}

void TEVWishMeet::Reset()
{
    TEVItem::Reset();
    FSettled失望人数 = 0;
    FSettled失望率 = 0;
}

// ---- TEV班均序列

TEV班均序列::TEV班均序列(TInst* inst) : TEVItem(inst)
{
    FScoreAux = &FSDOfSettled各班均值Array;
    FSeries = TSeries::Averages;
    TEV班均序列::DoSetArrayLengthByTrackCount();
}

void TEV班均序列::MoveIn(int i, bool hasValue, double v)
{
    const auto k = static_cast<size_t>(i);
    NoteChange(i, FSettled各班均值Array[k], FSettled各班涉评人数Array[k]);
    ++FSettled各班涉评人数Array[k];
    if (hasValue)
        FSettled各班积值Array[k] += v;
    FSettled各班均值Array[k] = FSettled各班积值Array[k] / FSettled各班涉评人数Array[k];
    DirtyByMove();
}

void TEV班均序列::MoveOut(int i, bool hasValue, double v)
{
    const auto k = static_cast<size_t>(i);
    NoteChange(i, FSettled各班均值Array[k], FSettled各班涉评人数Array[k]);
    --FSettled各班涉评人数Array[k];
    if (hasValue)
        FSettled各班积值Array[k] -= v;
    // A class left without any student of the quantity has no average (0/0); it reads 0.
    FSettled各班均值Array[k] =
        FSettled各班涉评人数Array[k] ? FSettled各班积值Array[k] / FSettled各班涉评人数Array[k] : 0.0;
    DirtyByMove();
}

void TEV班均序列::DoOnMove涉评StudentInToBan(TStudent* s, int i)
{
    double v = 0;
    const bool has = GetStudentValue(s, v);
    MoveIn(i, has, v);
}

void TEV班均序列::DoOnMove涉评StudentOutFromBan(TStudent* s, int i)
{
    double v = 0;
    const bool has = GetStudentValue(s, v);
    MoveOut(i, has, v);
}

bool TEV班均序列::SavedFiguresUnchanged() const
{
    // The spread reads each class's average and whether it holds anyone; the number of classes
    // that must stay empty follows from the counts, all of which are then as they were.
    for (int i = 0; i < FSavedCount; ++i) {
        const TSavedFigure& f = FSaved[static_cast<std::size_t>(i)];
        const auto k = static_cast<std::size_t>(f.Ban);
        if (FSettled各班涉评人数Array[k] != f.Count || !SameBits(FSettled各班均值Array[k], f.Value))
            return false;
    }
    return true;
}

void TEV班均序列::Reset()
{
    TEVItem::Reset();
    std::fill(FSettled各班涉评人数Array.begin(), FSettled各班涉评人数Array.end(), 0);
    std::fill(FSettled各班积值Array.begin(), FSettled各班积值Array.end(), 0.0);
}

void TEV班均序列::DoSetArrayLengthByTrackCount()
{
    const auto n = static_cast<size_t>(FInst->TrackCount());
    FSettled各班涉评人数Array.assign(n, 0);
    FSettled各班积值Array.assign(n, 0.0);
    FSettled各班均值Array.resize(n, 0.0);
    MarkDirty();
}

TEVFigures TEV班均序列::Figures() const
{
    TEVFigures f = TEVItem::Figures();
    f.Counts = FSettled各班涉评人数Array;
    f.Sums = FSettled各班积值Array;
    return f;
}

void TEV班均序列::SetFigures(const TEVFigures& figures)
{
    TEVItem::SetFigures(figures);
    FSettled各班涉评人数Array = figures.Counts;
    FSettled各班积值Array = figures.Sums;
    FSettled各班均值Array.assign(FSettled各班积值Array.size(), 0.0);
    // The same division a move makes, so the averages come back bit for bit.
    for (std::size_t k = 0; k < FSettled各班积值Array.size() && k < FSettled各班涉评人数Array.size(); ++k)
        if (FSettled各班涉评人数Array[k])
            FSettled各班均值Array[k] = FSettled各班积值Array[k] / FSettled各班涉评人数Array[k];
}

namespace {
// How many of the classes without any student of the quantity are left out of the spread:
// those that must stay empty because fewer students are placed than there are classes.
std::size_t UnavoidablyEmpty(const std::vector<int>& counts)
{
    long long placed = 0;
    for (int c : counts)
        placed += c;
    const auto classes = static_cast<long long>(counts.size());
    return placed < classes ? static_cast<std::size_t>(classes - placed) : 0;
}

double Range(const std::vector<double>& v)
{
    if (v.empty())
        return 0;
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}
} // namespace

double TEV班均序列::AverageOfBan(int banIndex) const
{
    const auto k = static_cast<std::size_t>(banIndex);
    return FSettled各班涉评人数Array[k] ? FSettled各班均值Array[k] : 0.0;
}

std::vector<double> TEV班均序列::AveragesForSpread() const
{
    std::size_t skip = UnavoidablyEmpty(FSettled各班涉评人数Array);
    std::vector<double> out;
    out.reserve(FSettled各班均值Array.size());
    for (std::size_t i = 0; i < FSettled各班均值Array.size(); ++i) {
        if (FSettled各班涉评人数Array[i])
            out.push_back(FSettled各班均值Array[i]);
        else if (skip > 0)
            --skip;
        else
            out.push_back(0.0);
    }
    return out;
}

double TEV班均序列::SDOfAverages() const
{
    // The population SD of AveragesForSpread without building it: this runs after every trial
    // exchange. The zeros add nothing to the sum and mean^2 each to the squares.
    const std::size_t n = FSettled各班均值Array.size();
    const std::size_t skip = UnavoidablyEmpty(FSettled各班涉评人数Array);
    double sum = 0;
    std::size_t counted = 0;
    std::size_t empty = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (FSettled各班涉评人数Array[i]) {
            sum += FSettled各班均值Array[i];
            ++counted;
        } else {
            ++empty;
        }
    }
    const std::size_t zeros = empty - std::min(empty, skip);
    const std::size_t count = counted + zeros;
    if (count == 0)
        return 0;
    const double mean = sum / static_cast<double>(count);
    double sq = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (FSettled各班涉评人数Array[i]) {
            const double d = FSettled各班均值Array[i] - mean;
            sq += d * d;
        }
    }
    sq += static_cast<double>(zeros) * mean * mean;
    return std::sqrt(sq / static_cast<double>(count));
}

double TEV班均序列::GetADOfSettled各班均值Array() const
{
    FADOfSettled各班均值Array = MeanAbsDeviation(AveragesForSpread());
    return FADOfSettled各班均值Array;
}

double TEV班均序列::GetMaxDValueOfSettled各班均值Array() const
{
    return Range(AveragesForSpread());
}

// ---- TEVMaverage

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
    FSDOfSettled各班均值Array = SDOfAverages();
    return FSDOfSettled各班均值Array;
}

bool TEVMaverage::Concerns(const TStudent* s) const
{
    return s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem != nullptr;
}

bool TEVMaverage::GetStudentValue(const TStudent* s, double& value) const
{
    const TMarkItem* item = s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem;
    if (!item || item->Mark() == 0.0)
        return false;
    value = item->Mark();
    return true;
}

// ---- TEV班积序列

TEV班积序列::TEV班积序列(TInst* inst) : TEVItem(inst)
{
    FSeries = TSeries::Sums;
    TEV班积序列::DoSetArrayLengthByTrackCount();
}

void TEV班积序列::DoOnSettle涉评StudentToBan(TStudent* s, int banIndex)
{
    double w;
    if (GetStudentAmount(s, w))
        FSettled积数 += w;
    TEVItem::DoOnSettle涉评StudentToBan(s, banIndex);
}

void TEV班积序列::DoOnMove涉评StudentInToBan(TStudent* s, int i)
{
    double w = 0;
    const bool has = GetStudentAmount(s, w);
    MoveIn(i, has, w);
}

void TEV班积序列::DoOnMove涉评StudentOutFromBan(TStudent* s, int i)
{
    double w = 0;
    const bool has = GetStudentAmount(s, w);
    MoveOut(i, has, w);
}

bool TEV班积序列::SavedFiguresUnchanged() const
{
    // The deviation reads the per-class sums only (a group's too: its range comes from them).
    for (int i = 0; i < FSavedCount; ++i) {
        const TSavedFigure& f = FSaved[static_cast<std::size_t>(i)];
        if (!SameBits(FSettled各班积数Array[static_cast<std::size_t>(f.Ban)], f.Value))
            return false;
    }
    return true;
}

void TEV班积序列::Reset()
{
    TEVItem::Reset();
    FSettled积数 = 0;
    std::fill(FSettled各班涉评人数Array.begin(), FSettled各班涉评人数Array.end(), 0);
    std::fill(FSettled各班积数Array.begin(), FSettled各班积数Array.end(), 0.0);
}

void TEV班积序列::DoSetArrayLengthByTrackCount()
{
    const auto n = static_cast<size_t>(FInst->TrackCount());
    FSettled各班涉评人数Array.assign(n, 0);
    FSettled各班积数Array.assign(n, 0.0);
    MarkDirty();
}

TEVFigures TEV班积序列::Figures() const
{
    TEVFigures f = TEVItem::Figures();
    f.Amount = FSettled积数;
    f.Counts = FSettled各班涉评人数Array;
    f.Sums = FSettled各班积数Array;
    return f;
}

void TEV班积序列::SetFigures(const TEVFigures& figures)
{
    TEVItem::SetFigures(figures);
    FSettled积数 = figures.Amount;
    FSettled各班涉评人数Array = figures.Counts;
    FSettled各班积数Array = figures.Sums;
}

double TEV班积序列::GetCK() const
{
    return (GetNOA() / FInst->TrackCount() / GetCKBase() + 1) * 0.125;
}

double TEV班积序列::GetDeviation()
{
    return DeviationFromSD(PopulationSD(FSettled各班积数Array));
}

// ---- TEVMexpara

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

bool TEVMexpara::Concerns(const TStudent* s) const
{
    return FMexpara->NeedEV() && s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem != nullptr;
}

bool TEVMexpara::GetStudentAmount(const TStudent* s, double& amount) const
{
    const TMarkItem* item = s->MSubjects()[static_cast<size_t>(FMSubject->Index())].MarkItem;
    if (!item || !item->InMexpara(FMexpara))
        return false;
    amount = FMextremeSide->PVStyle() == pvs计数 ? 1.0 : item->Mextreme() / FMexpara->MextremeAVG();
    return true;
}

// ---- TEVDivisionItem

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
    if (s->DSubjects()[static_cast<size_t>(FDSubject->Index())].DivisionedItem != FDivisionItem)
        return false;
    amount = 1.0;
    return true;
}

// ---- TEVSan

TEVSan::TEVSan(TInst* inst, TSan* san) : TEV班积序列(inst), FSan(san)
{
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
    amount = 1.0;
    return true;
}

// ---- TEVBook

TEVBook::TEVBook(TInst* inst) : FInst(inst)
{
    if (inst->NOSWish() > 0)
        AddWishMeet();
}

TEVBook::~TEVBook() = default;

void TEVBook::AppendItem(TEVItem* item)
{
    item->FShared = &FShared;
    FShared.NeedFull = true;
    FItems.emplace_back(item);
    FInst->StructureChanged();
    FillFromPlacement(item);
}

void TEVBook::DeleteItem(TEVItem* item)
{
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == item; });
    if (it != FItems.end())
        FItems.erase(it);
    // The list of dirty items may hold it: the next calculation goes over the items instead.
    FShared.NeedFull = true;
    FInst->StructureChanged();
}

TEVWishMeet* TEVBook::AddWishMeet()
{
    FWishMeet = new TEVWishMeet(FInst);
    AppendItem(FWishMeet);
    return FWishMeet;
}

PEVMSubject TEVBook::AddMSubject(int mSubjectIndex)
{
    auto rec = std::make_unique<TEVMSubject>();
    rec->Maverage = new TEVMaverage(FInst, FInst->MSubjects()[mSubjectIndex]);
    AppendItem(rec->Maverage);
    FMSubjects.insert(FMSubjects.begin() + mSubjectIndex, std::move(rec));
    return FMSubjects[static_cast<size_t>(mSubjectIndex)].get();
}

TEVMexpara* TEVBook::AddMexpara(int mSubjectIndex, TMextremeKind kind, TMexpara* mexpara)
{
    TMSubject* subject = FInst->MSubjects()[mSubjectIndex];
    auto* item = new TEVMexpara(FInst, subject, kind, subject->MextremeHLSides(kind), mexpara);
    FMSubjects[static_cast<size_t>(mSubjectIndex)]->MextremeHLSides[kind].Mexparas[mexpara] = item;
    AppendItem(item);
    return item;
}

PEVDSubject TEVBook::AddDSubject(int dSubjectIndex)
{
    FDSubjects.insert(FDSubjects.begin() + dSubjectIndex, std::make_unique<TEVDSubject>());
    return FDSubjects[static_cast<size_t>(dSubjectIndex)].get();
}

TEVDivisionItem* TEVBook::AddDivisionItem(int dSubjectIndex, TDivisionItem* divisionItem)
{
    auto* item = new TEVDivisionItem(FInst, FInst->DSubjects()[dSubjectIndex], divisionItem);
    FDSubjects[static_cast<size_t>(dSubjectIndex)]->DivisionItems[divisionItem] = item;
    AppendItem(item);
    return item;
}

TEVSan* TEVBook::AddSan(TSan* san)
{
    auto* item = new TEVSan(FInst, san);
    FSans[san] = item;
    AppendItem(item);
    return item;
}

void TEVBook::RemoveWishMeet()
{
    if (!FWishMeet)
        return;
    TEVItem* item = FWishMeet;
    FWishMeet = nullptr;
    DeleteItem(item);
}

void TEVBook::RemoveMaverageOfMSubject(int mSubjectIndex)
{
    TEVMSubject& rec = *FMSubjects[static_cast<size_t>(mSubjectIndex)];
    if (!rec.Maverage)
        return;
    TEVItem* item = rec.Maverage;
    rec.Maverage = nullptr;
    DeleteItem(item);
}

void TEVBook::RemoveMSubject(int mSubjectIndex)
{
    RemoveMaverageOfMSubject(mSubjectIndex);
    FMSubjects.erase(FMSubjects.begin() + mSubjectIndex);
    FInst->StructureChanged();
}

void TEVBook::RemoveMexpara(int mSubjectIndex, TMextremeKind kind, TMexpara* mexpara)
{
    auto& map = FMSubjects[static_cast<size_t>(mSubjectIndex)]->MextremeHLSides[kind].Mexparas;
    auto it = map.find(mexpara);
    if (it == map.end())
        return;
    TEVItem* item = it->second;
    map.erase(it);
    DeleteItem(item);
}

void TEVBook::RemoveDSubject(int dSubjectIndex)
{
    FDSubjects.erase(FDSubjects.begin() + dSubjectIndex);
    FInst->StructureChanged();
}

void TEVBook::RemoveDivisionItem(int dSubjectIndex, TDivisionItem* divisionItem)
{
    auto& map = FDSubjects[static_cast<size_t>(dSubjectIndex)]->DivisionItems;
    auto it = map.find(divisionItem);
    if (it == map.end())
        return;
    TEVItem* item = it->second;
    map.erase(it);
    DeleteItem(item);
}

void TEVBook::RemoveSan(TSan* san)
{
    auto it = FSans.find(san);
    if (it == FSans.end())
        return;
    TEVItem* item = it->second;
    FSans.erase(it);
    DeleteItem(item);
}

void TEVBook::ClearItemsOfInst()
{
    FInst->Sans().ClearItems();
    FInst->DSubjects().ClearItems();
    FInst->MSubjects().ClearItems();
    RemoveWishMeet();
}

TEVMexpara* TEVBook::FindMexpara(int mSubjectIndex, TMextremeKind kind, const TMexpara* mexpara) const
{
    if (mSubjectIndex < 0 || mSubjectIndex >= static_cast<int>(FMSubjects.size()))
        return nullptr;
    const auto& map = FMSubjects[static_cast<size_t>(mSubjectIndex)]->MextremeHLSides[kind].Mexparas;
    auto it = map.find(mexpara);
    return it == map.end() ? nullptr : it->second;
}

TEVSan* TEVBook::FindSan(const TSan* san) const
{
    auto it = FSans.find(san);
    return it == FSans.end() ? nullptr : it->second;
}

bool TEVBook::HasPlacement() const
{
    const TBans& bans = FInst->Bans();
    for (int i = 0; i < bans.Count(); ++i)
        if (bans[i]->NOS() > 0)
            return true;
    return false;
}

void TEVBook::FillFromPlacement(TEVItem* item)
{
    if (!item || !HasPlacement())
        return;
    item->Reset();
    for (TStudent* s : FInst->Students())
        if (s->SettledBan() && item->Concerns(s))
            item->DoOnSettle涉评StudentToBan(s, s->SettledBan()->Index());
    item->MarkDirty();
}

bool TEVBook::SetItemOrder(const std::vector<TEVItem*>& order)
{
    if (order.size() != FItems.size())
        return false;
    std::unordered_map<const TEVItem*, std::size_t> position;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        position.emplace(FItems[i].get(), i);
    std::vector<std::size_t> from;
    from.reserve(order.size());
    for (TEVItem* item : order) {
        auto it = position.find(item);
        if (it == position.end())
            return false;
        from.push_back(it->second);
        position.erase(it); // a second mention of one item fails above
    }
    std::vector<std::unique_ptr<TEVItem>> items(FItems.size());
    for (std::size_t i = 0; i < from.size(); ++i)
        items[i] = std::move(FItems[from[i]]);
    FItems = std::move(items);
    // The scores are summed in item order: the next calculation places every item anew.
    FShared.NeedFull = true;
    FInst->StructureChanged();
    return true;
}

void TEVBook::Reset()
{
    FShared.NeedFull = true;
    FSettledNOS = 0;
    for (auto& item : FItems)
        item->Reset();
}

void TEVBook::Checkpoint()
{
    NewEpoch();
    FCheckpointEvaluation = FEvaluation;
    FCheckpointClean = !FShared.NeedFull && FShared.DirtyItems.empty();
}

void TEVBook::NewEpoch()
{
    ++FShared.Epoch;
    FChangedCount = 0;
    FCheckpointClean = false;
}

void TEVBook::CalcEvaluation()
{
    // Cached scores stay valid while the coefficients and the task's structure stay as they were.
    const TPC0EBook& pc = FInst->PC0EBook();
    const std::array<double, 7> with{pc.WishMeet,
                                     pc.Maverage,
                                     pc.MextremeHLSides[meH],
                                     pc.MextremeHLSides[meL],
                                     pc.DivisionItem,
                                     pc.San,
                                     static_cast<double>(FInst->StructureVersion())};
    const bool rescoreAll = with != FScoredWith;
    FScoredWith = with;
    if (rescoreAll || FShared.NeedFull)
        CalcEvaluationFull(rescoreAll);
    else
        CalcEvaluationOfMoves();
}

void TEVBook::CalcEvaluationFull(bool rescoreAll)
{
    // Scores kept from before may have been taken with other coefficients or other items.
    NewEpoch();
    FScores.assign(FItems.size(), 0.0);
    double evaluation = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        TEVItem* item = FItems[i].get();
        item->FPos = i;
        if ((item->ConcernsEveryStudent() ? FSettledNOS : item->Visited涉评人数()) <= 0)
            continue;
        if (rescoreAll || item->Dirty())
            item->CalcEvaluation();
        FScores[i] = item->Evaluation();
        evaluation += item->Evaluation();
    }
    FEvaluation = evaluation;
    // Items left out stay dirty; they come in only with a settle, which asks for this pass again.
    FShared.DirtyItems.clear();
    FShared.NeedFull = false;
}

void TEVBook::CalcEvaluationOfMoves()
{
    FToRescore.clear();
    for (TEVItem* item : FShared.DirtyItems) {
        if ((item->ConcernsEveryStudent() ? FSettledNOS : item->Visited涉评人数()) <= 0)
            continue;
        if (item->RestoreCheckpointScore()) {
            if (item->FChangedEpoch == FShared.Epoch) {
                item->FChangedEpoch = 0;
                --FChangedCount;
            }
            FScores[item->FPos] = item->Evaluation();
        } else {
            FToRescore.push_back(item);
        }
    }
    FShared.DirtyItems.clear();
    RescoreSeries(FToRescore);
    for (TEVItem* item : FToRescore) {
        if (item->Dirty())
            item->CalcEvaluation();
        if (item->FChangedEpoch != FShared.Epoch) {
            item->FChangedEpoch = FShared.Epoch;
            ++FChangedCount;
        }
        FScores[item->FPos] = item->Evaluation();
    }
    // Every score as it was at the checkpoint: so is their sum. Otherwise add them in book order,
    // as a full calculation does (an item left out adds 0, which leaves a sum that is never -0 as
    // it is).
    if (FCheckpointClean && FChangedCount == 0) {
        FEvaluation = FCheckpointEvaluation;
        return;
    }
    double evaluation = 0;
    for (double score : FScores)
        evaluation += score;
    FEvaluation = evaluation;
}

namespace {
// For each of several arrays of n figures, the sum, and then the sum of squared deviations from
// the mean (sum / n), each added in index order from 0 exactly as a plain loop over one array
// adds it. Four arrays at a time: their chains of additions are independent, so the processor
// overlaps them.
using TSeriesFigures = TEVBook::TSeriesFigures;

void SumsAndSquares4(TSeriesFigures* f, std::size_t n)
{
    const double *a = f[0].Values, *b = f[1].Values, *c = f[2].Values, *d = f[3].Values;
    double sa = 0, sb = 0, sc = 0, sd = 0;
    for (std::size_t k = 0; k < n; ++k) {
        sa += a[k];
        sb += b[k];
        sc += c[k];
        sd += d[k];
    }
    const double ma = sa / static_cast<double>(n), mb = sb / static_cast<double>(n),
                 mc = sc / static_cast<double>(n), md = sd / static_cast<double>(n);
    double qa = 0, qb = 0, qc = 0, qd = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double da = a[k] - ma, db = b[k] - mb, dc = c[k] - mc, dd = d[k] - md;
        qa += da * da;
        qb += db * db;
        qc += dc * dc;
        qd += dd * dd;
    }
    f[0].Mean = ma, f[1].Mean = mb, f[2].Mean = mc, f[3].Mean = md;
    f[0].Squares = qa, f[1].Squares = qb, f[2].Squares = qc, f[3].Squares = qd;
}

void SumsAndSquares1(TSeriesFigures& f, std::size_t n)
{
    const double* a = f.Values;
    double s = 0;
    for (std::size_t k = 0; k < n; ++k)
        s += a[k];
    const double m = s / static_cast<double>(n);
    double q = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = a[k] - m;
        q += d * d;
    }
    f.Mean = m;
    f.Squares = q;
}
} // namespace

void TEVBook::RescoreSeries(std::vector<TEVItem*>& items)
{
    // The averages of a class series whose classes all hold someone, and the sums of a sum
    // series: for these SDOfAverages and PopulationSD reduce to the same steps, a sum, a mean
    // and a sum of squares over the classes in order. Other items are left dirty for
    // CalcEvaluation.
    const std::size_t n = static_cast<std::size_t>(FInst->TrackCount());
    if (n == 0)
        return;
    FBatch.clear();
    FBatchFigures.clear();
    for (TEVItem* item : items) {
        if (item->FSeries == TEVItem::TSeries::Sums) {
            const auto& sums = static_cast<TEV班积序列*>(item)->Settled各班积数Array();
            if (sums.size() == n) {
                FBatch.push_back(item);
                FBatchFigures.push_back({sums.data(), 0, 0});
            }
        } else if (item->FSeries == TEVItem::TSeries::Averages) {
            const auto* a = static_cast<TEV班均序列*>(item);
            const std::vector<int>& counts = a->Settled各班涉评人数Array();
            if (a->Settled各班均值Array().size() != n || counts.size() != n)
                continue;
            int empty = 0;
            for (int c : counts)
                empty += c == 0;
            if (empty == 0) {
                FBatch.push_back(item);
                FBatchFigures.push_back({a->Settled各班均值Array().data(), 0, 0});
            }
        }
    }
    const std::size_t count = FBatch.size();
    std::size_t m = 0;
    for (; m + 4 <= count; m += 4)
        SumsAndSquares4(FBatchFigures.data() + m, n);
    for (; m < count; ++m)
        SumsAndSquares1(FBatchFigures[m], n);
    for (m = 0; m < count; ++m) {
        TEVItem* item = FBatch[m];
        const TSeriesFigures& f = FBatchFigures[m];
        if (item->FSeries == TEVItem::TSeries::Sums) {
            // PopulationSD: sqrt(squares / n).
            const double sd = std::sqrt(f.Squares / static_cast<double>(n));
            item->ScoreWithDeviation(static_cast<TEV班积序列*>(item)->DeviationFromSD(sd));
        } else {
            // SDOfAverages with every class counted: no zeros, which add 0 × mean² all the same.
            auto* averages = static_cast<TEV班均序列*>(item);
            double sq = f.Squares;
            const std::size_t zeros = 0;
            sq += static_cast<double>(zeros) * f.Mean * f.Mean;
            averages->FSDOfSettled各班均值Array = std::sqrt(sq / static_cast<double>(n));
            item->ScoreWithDeviation(averages->FSDOfSettled各班均值Array);
        }
    }
}

void TEVBook::DoOnMoveIn(const std::vector<TEVVisit>& visits, const TStudent* s, int banIndex)
{
    for (const TEVVisit& v : visits) {
        switch (v.Kind) {
        case TEVVisitKind::WishMeet:
            static_cast<TEVWishMeet*>(v.Item)->MoveIn(s, banIndex);
            break;
        case TEVVisitKind::Averages:
            static_cast<TEV班均序列*>(v.Item)->MoveIn(banIndex, v.HasAmount, v.Amount);
            break;
        case TEVVisitKind::Sums:
            static_cast<TEV班积序列*>(v.Item)->MoveIn(banIndex, v.HasAmount, v.Amount);
            break;
        }
    }
}

void TEVBook::DoOnMoveOut(const std::vector<TEVVisit>& visits, const TStudent* s, int banIndex)
{
    for (const TEVVisit& v : visits) {
        switch (v.Kind) {
        case TEVVisitKind::WishMeet:
            static_cast<TEVWishMeet*>(v.Item)->MoveOut(s, banIndex);
            break;
        case TEVVisitKind::Averages:
            static_cast<TEV班均序列*>(v.Item)->MoveOut(banIndex, v.HasAmount, v.Amount);
            break;
        case TEVVisitKind::Sums:
            static_cast<TEV班积序列*>(v.Item)->MoveOut(banIndex, v.HasAmount, v.Amount);
            break;
        }
    }
}

void TEVBook::DoSetArrayLengthByTrackCount()
{
    for (auto& item : FItems)
        item->DoSetArrayLengthByTrackCount();
}
