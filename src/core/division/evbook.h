#pragma once

#include "core/division/evitems.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class TInst;
class TStudent;
struct TEVVisit;

struct TEVMextremeOne
{
    std::unordered_map<const TMexpara*, TEVMexpara*> Mexparas;
};

struct TEVMSubject
{
    TEVMaverage* Maverage = nullptr;
    std::array<TEVMextremeOne, 3> MextremeHLSides; // meH and meL used
};
using PEVMSubject = TEVMSubject*;

struct TEVDSubject
{
    std::unordered_map<const TDivisionItem*, TEVDivisionItem*> DivisionItems;
};
using PEVDSubject = TEVDSubject*;

// The evaluation book of a task: one item per balanced quantity; Evaluation is their sum.
class TEVBook
{
public:
    explicit TEVBook(TInst* inst);
    ~TEVBook();

    const std::vector<std::unique_ptr<TEVItem>>& Items() const { return FItems; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TEVWishMeet* WishMeet() const { return FWishMeet; }
    const std::vector<std::unique_ptr<TEVMSubject>>& MSubjects() const { return FMSubjects; }
    const std::vector<std::unique_ptr<TEVDSubject>>& DSubjects() const { return FDSubjects; }
    const std::unordered_map<const TSan*, TEVSan*>& Sans() const { return FSans; }
    double Evaluation() const
    {
        if (FSumPending)
            AddScores();
        return FEvaluation;
    }
    // Evaluation() > value. After the moves of a trial since Checkpoint this is mostly decided
    // without adding every score: the change of the scores since then, with a bound on what the
    // rounding of the two sums in book order can make of it, settles the comparison whenever it
    // lies farther from value than that bound; otherwise the sum is taken. The answer is always
    // that of the comparison itself.
    bool EvaluationAbove(double value) const;
    // True when Evaluation() < value is shown, the same way and mostly without the sum; false
    // when it is not below, or when that cannot be told without adding every score.
    bool EvaluationKnownBelow(double value) const;
    // Students placed since the last Reset.
    int SettledNOS() const { return FSettledNOS; }
    // A student was placed: items he is the first to visit, and the groups, come into the sum.
    void DoOnStudentSettled()
    {
        ++FSettledNOS;
        FShared.NeedFull = true;
    }
    // Puts the items in the given order (a task file keeps the book's order, which edits of
    // segments and groups change, because the evaluation is summed in it). False, nothing changed,
    // when order is not a permutation of Items().
    bool SetItemOrder(const std::vector<TEVItem*>& order);

    TEVWishMeet* AddWishMeet();
    PEVMSubject AddMSubject(int mSubjectIndex);
    TEVMexpara* AddMexpara(int mSubjectIndex, TMextremeKind kind, TMexpara* mexpara);
    PEVDSubject AddDSubject(int dSubjectIndex);
    TEVDivisionItem* AddDivisionItem(int dSubjectIndex, TDivisionItem* item);
    TEVSan* AddSan(TSan* san);

    void RemoveWishMeet();
    void RemoveMaverageOfMSubject(int mSubjectIndex);
    void RemoveMSubject(int mSubjectIndex);
    void RemoveMexpara(int mSubjectIndex, TMextremeKind kind, TMexpara* mexpara);
    void RemoveDSubject(int dSubjectIndex);
    void RemoveDivisionItem(int dSubjectIndex, TDivisionItem* item);
    void RemoveSan(TSan* san);
    void ClearItemsOfInst();

    TEVMexpara* FindMexpara(int mSubjectIndex, TMextremeKind kind, const TMexpara* mexpara) const;
    TEVSan* FindSan(const TSan* san) const;

    void Reset();
    // True when some class holds a student.
    bool HasPlacement() const;
    // Rebuilds the item's figures from the current placement, visiting the placed students it
    // concerns in task order as if they had been placed with the item in the book. An item
    // added, or changed in content, while students are placed is brought in step this way, so
    // that later moves take out what was put in.
    void FillFromPlacement(TEVItem* item);
    // Sum of the scores of every item through which a student has been placed. Only items whose
    // figures changed are rescored; the sum is taken in book order, so it equals a full recount.
    void CalcEvaluation();
    // Marks the current placement as one that the next moves may return to (a trial exchange
    // and its undo). Items whose figures come back to it bit for bit then take back their
    // scores instead of recalculating them; the evaluation is the same either way.
    void Checkpoint();
    // A placed student enters or leaves a class: every item he visits follows (TBan).
    void DoOnMoveIn(const std::vector<TEVVisit>& visits, const TStudent* s, int banIndex);
    void DoOnMoveOut(const std::vector<TEVVisit>& visits, const TStudent* s, int banIndex);
    void DoSetArrayLengthByTrackCount();

    // One item's per-class figures and what RescoreSeries takes from them.
    struct TSeriesFigures
    {
        const double* Values;
        double Mean;
        double Squares;
    };

private:
    void AppendItem(TEVItem* item);
    void DeleteItem(TEVItem* item);
    // Starts a new epoch: figures kept before it are never taken back.
    void NewEpoch();
    // Rescores every dirty (or, with rescoreAll, every) item and adds all scores.
    void CalcEvaluationFull(bool rescoreAll);
    // Rescores the items that moves made dirty, then adds all scores.
    void CalcEvaluationOfMoves();
    // Scores the items at once whose deviation is a population SD of per-class figures:
    // the same operations in the same order per item, interleaved across the items.
    void RescoreSeries(std::vector<TEVItem*>& items);

    TInst* FInst;
    std::vector<std::unique_ptr<TEVItem>> FItems;
    TEVWishMeet* FWishMeet = nullptr;
    std::vector<std::unique_ptr<TEVMSubject>> FMSubjects;
    std::vector<std::unique_ptr<TEVDSubject>> FDSubjects;
    std::unordered_map<const TSan*, TEVSan*> FSans;
    mutable double FEvaluation = 0;
    int FSettledNOS = 0;
    TEVBookShared FShared;
    // Adds FScores in book order into FEvaluation (and their magnitudes into FMagnitude).
    void AddScores() const;
    // Where Evaluation() lies from value as the changes since the checkpoint show it without the
    // sum: 1 above, -1 below, 0 when they cannot tell.
    int CompareByChange(double value) const;
    // FScores[pos] takes a new score: the change since the checkpoint follows it.
    void SetScore(std::size_t pos, double score)
    {
        const double change = score - FScores[pos];
        FScores[pos] = score;
        FChange += change;
        FChangeMagnitude += change < 0 ? -change : change;
        ++FChangeTerms;
    }
    // The sum of FScores is owed (CalcEvaluationOfMoves leaves it to the first reader).
    mutable bool FSumPending = false;
    // The sum of the scores' magnitudes as of the last sum, and as of the checkpoint.
    mutable double FMagnitude = 0;
    double FCheckpointMagnitude = 0;
    // Since the checkpoint (while FChangeValid): the scores' changes added up, their magnitudes,
    // and how many there were.
    bool FChangeValid = false;
    double FChange = 0;
    double FChangeMagnitude = 0;
    long long FChangeTerms = 0;
    // Every item's score as the sum adds it, in book order (0 for an item left out).
    std::vector<double> FScores;
    std::vector<TEVItem*> FToRescore;
    std::vector<TEVItem*> FBatch;
    std::vector<TSeriesFigures> FBatchFigures;
    // The evaluation at the last checkpoint, and whether it was then the sum of FScores; while
    // no score differs from it (FChangedCount), it is still the evaluation.
    double FCheckpointEvaluation = 0;
    bool FCheckpointClean = false;
    int FChangedCount = 0;
    // The coefficient and check values the cached scores were computed with.
    std::array<double, 7> FScoredWith{};
};
