/*
 * Keeps the running figures of balanced quantities while students are placed and moved, and turns
 * them into a deviation and a score on demand. A move first lets NoteChange keep the old figure of
 * the class, then adjusts counts and sums in place and marks the item dirty; CalcEvaluation later
 * derives the score. When a trial exchange is undone, RestoreCheckpointScore compares the kept
 * figures with the current ones and takes the old score back. One series measures the spread of
 * per-class averages, the other that of per-class sums. Class indexes are not checked, so the
 * arrays must match the track count before a move.
 */
#include "core/division/evitem.h"

#include "core/common/numeric.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

#include <algorithm>
#include <cmath>

void TEVItem::DoOnSettle涉评StudentToBan(TStudent* s, int banIndex)
{
    // Counted before the move, because the wish item divides by this number inside its MoveIn: the
    // first student placed would otherwise divide by zero.
    ++FSettled涉评人数;
    DoOnMove涉评StudentInToBan(s, banIndex);
}

int TEVItem::Settled涉评人数() const
{
    // A group is visited by its members only, so its own counter would miss the other students;
    // the book's count of all placed students is used instead.
    return FConcernsEveryStudent ? FInst->EVBook().SettledNOS() : FSettled涉评人数;
}

void TEVItem::Reset()
{
    FSettled涉评人数 = 0;
    FEvaluation = 0;
    // Also drops the figures kept for the checkpoint and asks the book for a full calculation.
    MarkDirty();
}

// Runs from NoteChange at the first change in an epoch, before the figure is altered, so the
// scores copied here still belong to the checkpoint.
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
    // The epoch test rejects figures kept for an earlier checkpoint; kNoSave means that the score
    // was already stale or that more classes changed than there are slots.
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

TEV班均序列::TEV班均序列(TInst* inst) : TEVItem(inst)
{
    // Points into this very object, which stays valid because items cannot be copied. The SD is
    // thereby saved and restored together with the score.
    FScoreAux = &FSDOfSettled各班均值Array;
    FSeries = TSeries::Averages;
    TEV班均序列::DoSetArrayLengthByTrackCount();
}

void TEV班均序列::MoveIn(int i, bool hasValue, double v)
{
    const auto k = static_cast<size_t>(i);
    // Must come before the count and the average change, or the new figures would be kept as the
    // old ones.
    NoteChange(i, FSettled各班均值Array[k], FSettled各班涉评人数Array[k]);
    // Taking the class out of the tally before the change and putting it back after covers every
    // case: a count going from 0 to 1 gives -1 and +0, one going from 2 to 3 leaves the tally
    // alone.
    FEmptyBans -= FSettled各班涉评人数Array[k] == 0;
    ++FSettled各班涉评人数Array[k];
    FEmptyBans += FSettled各班涉评人数Array[k] == 0;
    if (hasValue)
        FSettled各班积值Array[k] += v;
    // A student without a value still enlarges the divisor: a sum of 160 over 2 students averages
    // 80, and after such a student joins, 160 / 3 = 53.3. The count was just raised, so it is not
    // 0 here.
    FSettled各班均值Array[k] = FSettled各班积值Array[k] / FSettled各班涉评人数Array[k];
    DirtyByMove();
}

void TEV班均序列::MoveOut(int i, bool hasValue, double v)
{
    const auto k = static_cast<size_t>(i);
    NoteChange(i, FSettled各班均值Array[k], FSettled各班涉评人数Array[k]);
    FEmptyBans -= FSettled各班涉评人数Array[k] == 0;
    --FSettled各班涉评人数Array[k];
    FEmptyBans += FSettled各班涉评人数Array[k] == 0;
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

// Only classes that NoteChange recorded are compared, since the others have not moved since the
// checkpoint; with nothing recorded the answer is true.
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
    // The averages keep their old values. AveragesForSpread, AverageOfBan and SDOfAverages look at
    // the count first and so do not read them for an empty class.
    std::fill(FSettled各班涉评人数Array.begin(), FSettled各班涉评人数Array.end(), 0);
    std::fill(FSettled各班积值Array.begin(), FSettled各班积值Array.end(), 0.0);
    CountEmptyBans();
}

void TEV班均序列::CountEmptyBans()
{
    FEmptyBans =
        static_cast<int>(std::count(FSettled各班涉评人数Array.begin(), FSettled各班涉评人数Array.end(), 0));
}

void TEV班均序列::DoSetArrayLengthByTrackCount()
{
    const auto n = static_cast<size_t>(FInst->TrackCount());
    FSettled各班涉评人数Array.assign(n, 0);
    FSettled各班积值Array.assign(n, 0.0);
    FSettled各班均值Array.resize(n, 0.0);
    CountEmptyBans();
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
    CountEmptyBans();
}

namespace {
// How many of the classes without any student of the quantity are left out of the spread:
// those that must stay empty because fewer students are placed than there are classes.
std::size_t UnavoidablyEmpty(const std::vector<int>& counts)
{
    // With counts {2, 0, 0}, 2 students are placed in 3 classes, so one class must stay empty and
    // 1 is returned. From 3 students on, the result is 0 and every empty class weighs in as a
    // zero.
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

// The first empty classes are the ones left out: counts {2, 0, 0} with average 80 give {80, 0}.
// Positions therefore no longer match class indexes.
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
    // An unsigned subtraction, which the min keeps from wrapping below zero.
    const std::size_t zeros = empty - std::min(empty, skip);
    const std::size_t count = counted + zeros;
    // Reached when there are no classes or nobody is placed, as then all the empty classes are
    // left out; the mean would be 0/0.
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
    // For one class averaging 80 and one zero, the mean is 40 and the squares are 1600 + 1 * 1600
    // = 3200, so the SD is sqrt(3200 / 2) = 40.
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

TEV班积序列::TEV班积序列(TInst* inst) : TEVItem(inst)
{
    FSeries = TSeries::Sums;
    TEV班积序列::DoSetArrayLengthByTrackCount();
}

// The total grows only here, when a student is first placed; moves between classes leave it alone.
// The base method then performs the move, which asks for the amount a second time.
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
        // The recorded count is ignored, as this series passes 0 for it; a student without an
        // amount changes the headcount without making the item dirty.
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

// The expected amount per class, in units of the base, plus one, over eight: an NOA of 40 in 4
// classes with base 10 gives (1 + 1) * 0.125 = 0.25. The added one keeps the result above zero
// when NOA is 0.
double TEV班积序列::GetCK() const
{
    return (GetNOA() / FInst->TrackCount() / GetCKBase() + 1) * 0.125;
}

double TEV班积序列::GetDeviation()
{
    // Every class takes part, empty ones with their sum of 0; unlike the averages, none is left
    // out when few students are placed.
    return DeviationFromSD(PopulationSD(FSettled各班积数Array));
}
