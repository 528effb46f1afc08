#include "core/division/evbook.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

TEVBook::TEVBook(TInst* inst) : FInst(inst)
{
    // AppendItem reads the task's classes and, when one holds students, its student list, so both
    // must exist before the book is built.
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
    // The record holds a plain pointer; AppendItem hands the item itself to FItems. The subject
    // must already stand at this index in the task, and placed students must have a mark slot for
    // it, since the fill reads both.
    rec->Maverage = new TEVMaverage(FInst, FInst->MSubjects()[mSubjectIndex]);
    AppendItem(rec->Maverage);
    FMSubjects.insert(FMSubjects.begin() + mSubjectIndex, std::move(rec));
    return FMSubjects[static_cast<size_t>(mSubjectIndex)].get();
}

TEVMexpara* TEVBook::AddMexpara(int mSubjectIndex, TMextremeKind kind, TMexpara* mexpara)
{
    TMSubject* subject = FInst->MSubjects()[mSubjectIndex];
    auto* item = new TEVMexpara(FInst, subject, kind, subject->MextremeHLSides(kind), mexpara);
    // The subject's record is indexed directly, so AddMSubject has to come first.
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
    // Items in the Mexparas maps must be taken out with RemoveMexpara beforehand: erasing the
    // record drops only pointers, and the items themselves would stay in FItems and go on being
    // scored.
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
    // The same order holds here: RemoveDivisionItem for each item first, then the record, whose
    // map holds plain pointers only.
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
    // The task's collections are emptied rather than FItems; the wish item belongs to none of them
    // and is removed directly.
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
    // Starting from zero keeps students from being counted twice. The settle hook is used rather
    // than the move hook so that the item's totals build up too; FSettledNOS is not touched, as
    // nobody new is placed.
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
    FCheckpointEvaluation = Evaluation();
    FCheckpointClean = !FShared.NeedFull && FShared.DirtyItems.empty();
    FCheckpointMagnitude = FMagnitude;
    FChangeValid = FCheckpointClean;
    FChange = FChangeMagnitude = 0;
    FChangeTerms = 0;
}

void TEVBook::AddScores() const
{
    double evaluation = 0, magnitude = 0;
    for (double score : FScores) {
        evaluation += score;
        magnitude += std::fabs(score);
    }
    FEvaluation = evaluation;
    FMagnitude = magnitude;
    FSumPending = false;
}

int TEVBook::CompareByChange(double value) const
{
    if (!FChangeValid)
        return 0;
    // E0 = the evaluation at the checkpoint, E1 the sum now, both added in book order over N
    // scores x (then) and y (now). Each differs from the exact sum by at most N·u·Σ|x| (Σ|y|),
    // u = 2^-53, and Σy - Σx is the sum of the changes, which FChange holds up to its own
    // rounding, while Σ|y| ≤ Σ|x| + Σ|changes|. The bound below is several times all of these;
    // where a figure is not a number or infinite, no comparison holds and the sum decides.
    const double eps = std::numeric_limits<double>::epsilon();
    const double terms = static_cast<double>(FScores.size()) + static_cast<double>(FChangeTerms) + 4;
    const double base = FCheckpointEvaluation - value;
    const double estimate = base + FChange;
    const double bound = 4 * terms * eps * (2 * FCheckpointMagnitude + 2 * FChangeMagnitude) +
                         4 * eps * (std::fabs(base) + std::fabs(FChange));
    if (estimate > bound)
        return 1;
    if (estimate < -bound)
        return -1;
    return 0;
}

bool TEVBook::EvaluationAbove(double value) const
{
    if (FSumPending) {
        const int side = CompareByChange(value);
        if (side != 0)
            return side > 0;
    }
    return Evaluation() > value;
}

bool TEVBook::EvaluationKnownBelow(double value) const
{
    return FSumPending ? CompareByChange(value) < 0 : FEvaluation < value;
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
    double evaluation = 0, magnitude = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        TEVItem* item = FItems[i].get();
        item->FPos = i;
        if ((item->ConcernsEveryStudent() ? FSettledNOS : item->Visited涉评人数()) <= 0)
            continue;
        if (rescoreAll || item->Dirty())
            item->CalcEvaluation();
        FScores[i] = item->Evaluation();
        evaluation += item->Evaluation();
        magnitude += std::fabs(item->Evaluation());
    }
    FEvaluation = evaluation;
    FMagnitude = magnitude;
    FSumPending = false;
    FChangeValid = false;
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
            SetScore(item->FPos, item->Evaluation());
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
        SetScore(item->FPos, item->Evaluation());
    }
    // Every score as it was at the checkpoint: so is their sum. Otherwise they are added in book
    // order when the evaluation is read, as a full calculation adds them (an item left out adds
    // 0, which leaves a sum that is never -0 as it is).
    if (FCheckpointClean && FChangedCount == 0) {
        FEvaluation = FCheckpointEvaluation;
        FMagnitude = FCheckpointMagnitude;
        FSumPending = false;
        return;
    }
    FSumPending = true;
}

namespace {
// For each of several arrays of n figures, the sum, and then the sum of squared deviations from
// the mean (sum / n), each added in index order from 0 exactly as a plain loop over one array
// adds it. Many arrays at a time: their chains of additions are independent, so the processor
// overlaps them; with SSE2 two arrays share a register, each lane doing what the plain loop does
// (the same additions, division and products, every one rounded once).
using TSeriesFigures = TEVBook::TSeriesFigures;

#if defined(__SSE2__) || defined(_M_X64)
// Arrays f[2i] and f[2i + 1] in the two lanes of register i, for each i of I (spelt out by the
// folds, so that every register stays one).
inline __m128d LoadLanes(const double* low, const double* high)
{
    return _mm_loadh_pd(_mm_load_sd(low), high);
}

template <std::size_t... I>
void SumsAndSquaresPaired(TSeriesFigures* f, std::size_t n, std::index_sequence<I...>)
{
    const double* low[] = {f[2 * I].Values...};
    const double* high[] = {f[2 * I + 1].Values...};
    __m128d s[] = {((void)I, _mm_setzero_pd())...};
    for (std::size_t k = 0; k < n; ++k)
        ((s[I] = _mm_add_pd(s[I], LoadLanes(low[I] + k, high[I] + k))), ...);
    const __m128d count = _mm_set1_pd(static_cast<double>(n));
    const __m128d m[] = {_mm_div_pd(s[I], count)...};
    __m128d q[] = {((void)I, _mm_setzero_pd())...};
    for (std::size_t k = 0; k < n; ++k) {
        __m128d d[] = {_mm_sub_pd(LoadLanes(low[I] + k, high[I] + k), m[I])...};
        ((q[I] = _mm_add_pd(q[I], _mm_mul_pd(d[I], d[I]))), ...);
    }
    ((_mm_storel_pd(&f[2 * I].Mean, m[I]), _mm_storeh_pd(&f[2 * I + 1].Mean, m[I])), ...);
    ((_mm_storel_pd(&f[2 * I].Squares, q[I]), _mm_storeh_pd(&f[2 * I + 1].Squares, q[I])), ...);
}

template <std::size_t P> void SumsAndSquaresPaired(TSeriesFigures* f, std::size_t n)
{
    SumsAndSquaresPaired(f, n, std::make_index_sequence<P>());
}

void SumsAndSquares(TSeriesFigures* f, std::size_t count, std::size_t n)
{
    std::size_t m = 0;
    for (; m + 8 <= count; m += 8)
        SumsAndSquaresPaired<4>(f + m, n);
    if (m + 4 <= count) {
        SumsAndSquaresPaired<2>(f + m, n);
        m += 4;
    }
    if (m + 2 <= count) {
        SumsAndSquaresPaired<1>(f + m, n);
        m += 2;
    }
    if (m < count) {
        // One array left: the second lane takes it again, and its figures are dropped.
        TSeriesFigures two[2] = {f[m], f[m]};
        SumsAndSquaresPaired<1>(two, n);
        f[m] = two[0];
    }
}
#else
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

void SumsAndSquares(TSeriesFigures* f, std::size_t count, std::size_t n)
{
    for (std::size_t m = 0; m < count; ++m)
        SumsAndSquares1(f[m], n);
}
#endif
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
    // Room for every item first, so that taking one in is two stores.
    FBatch.resize(items.size());
    FBatchFigures.resize(items.size());
    std::size_t count = 0;
    const auto take = [&](TEVItem* item, const double* values) {
        FBatch[count] = item;
        FBatchFigures[count++] = {values, 0, 0};
    };
    for (TEVItem* item : items) {
        if (item->FSeries == TEVItem::TSeries::Sums) {
            const auto& sums = static_cast<TEV班积序列*>(item)->Settled各班积数Array();
            if (sums.size() == n)
                take(item, sums.data());
        } else if (item->FSeries == TEVItem::TSeries::Averages) {
            const auto* a = static_cast<TEV班均序列*>(item);
            if (a->Settled各班均值Array().size() != n || a->Settled各班涉评人数Array().size() != n)
                continue;
            if (a->EmptyBans() == 0)
                take(item, a->Settled各班均值Array().data());
        }
    }
    SumsAndSquares(FBatchFigures.data(), count, n);
    for (std::size_t m = 0; m < count; ++m) {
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
    // Per-class tallies are cleared along with the resizing while FSettledNOS stays, so Reset and
    // a new settling, or restored figures, must follow.
    for (auto& item : FItems)
        item->DoSetArrayLengthByTrackCount();
}
