#pragma once

#include "core/division/enums.h"

#include <memory>
#include <vector>

class TInst;
class TMSubject;
class TMarkItem;
class TMexparaInfo;
class TMextremeSide;
class TStudent;

// How one step changed the spread of the simulated classes' weights.
enum TTryStepwiseSDDirectionAtEnd { sdUp, sdDown, sdPlane };
// How the first phase of a batch ended.
enum TTryFirstSDTrack { fstEndUp, fstEndDown, fstIsZero };

// The scheme of point-by-point balancing (pvs拟值). It deals the side's students, item by item
// from the extreme toward the mean, to simulated classes by weight (the item's extreme over the
// side's average extreme), the lightest class first, and ends each proposed segment where the
// classes' weights are as even as they get. It never touches the task's real classes.
//
// Ties between equally light classes are broken through RandomInt, so results may vary from
// run to run unless the random source is seeded.
class TTentativeScheme拟值
{
public:
    // One simulated class.
    class TBan
    {
    public:
        const std::vector<TStudent*>& Students() const { return FStudents; }
        int ForcedCount() const { return FForcedCount; }
        double 积数SUM() const { return F积数SUM; }
        bool Holds(const TStudent* student) const;

        void SettleOne(TStudent* student, bool forced, double one积数);
        // Undoes SettleOne of that student. The sum is rebuilt from the remaining students'
        // weights in their order, so it equals exactly the sum had he never been added (the
        // first phase of a batch tests class gains for exact zero). Raises
        // "TTentativeScheme拟值.TBan.CancelOne(%s)" when the student is not in the class.
        void CancelOne(TStudent* student, bool forced, double one积数);

    private:
        std::vector<TStudent*> FStudents;
        std::vector<double> F积数s; // each student's weight, parallel to FStudents
        int FForcedCount = 0;
        double F积数SUM = 0;
    };

    // Raises "TTentativeScheme拟值.Create(0)" for a task without classes.
    TTentativeScheme拟值(const TInst* inst, TMSubject* subject, TMextremeKind kind);
    ~TTentativeScheme拟值();
    TTentativeScheme拟值(const TTentativeScheme拟值&) = delete;
    TTentativeScheme拟值& operator=(const TTentativeScheme拟值&) = delete;

    TMSubject* MSubject() const { return FMSubject; }
    TMextremeKind MextremeKind() const { return FMextremeKind; }
    // The items taken so far, in the order taken (not owned: they belong to the subject).
    const std::vector<TMarkItem*>& MarkItems() const { return FInMarkItems; }
    // The candidate items not yet taken, in candidate order.
    const std::vector<TMarkItem*>& UneatenMarkItems() const { return FUneatenMarkItems; }
    const std::vector<TStudent*>& Students() const { return FInStudents; }
    const std::vector<TBan>& ArrayBans() const { return FArrayBans; }
    int ForcedCount() const { return FForcedCount; }
    double 积数SUM() const { return F积数SUM; }
    double Sd() const { return FSd; }
    // The weight of one student of the item: its extreme over the side's average extreme.
    double One积数(const TMarkItem* item) const;

    // Appends one segment per batch until the side is used up; the caller owns them. Nothing
    // for a side without candidates.
    void GetMexparaInfos(std::vector<std::unique_ptr<TMexparaInfo>>& infos);
    // One batch: the first phase, the best point after it (unless the first step left the
    // spread unchanged), and the segment up to the last taken item. False when no item is left.
    bool TryBuildBatch(std::unique_ptr<TMexparaInfo>& info);
    // Steps until every class has gained weight in this batch (or one lost weight, or the
    // items run out). False only when no item is left.
    bool TryFirst(TTryFirstSDTrack& sdt);
    // Steps on while no class's sum exceeds the largest sum at the start, then undoes the steps
    // after the one with the smallest spread.
    void TryBestAfterFirst();
    // Takes the first uneaten item. Raises "TTentativeScheme拟值.DoTryStepwise" when none is left.
    TTryStepwiseSDDirectionAtEnd DoTryStepwise();
    // Gives the last taken item back. Raises "TTentativeScheme拟值.CancelTryStepwise" when none
    // was taken.
    void CancelTryStepwise();
    // The segment from the first to the last taken item, titled with the students placed.
    std::unique_ptr<TMexparaInfo> GenMexparaInfo() const;

    // Placement steps. A forced student goes to the class he is forced to; a free one to a
    // lightest class, drawn at random among equally light ones.
    void SettleOneToBan(TStudent* student, bool forced, int toBanIndex);
    void CancelOneFromBan(TStudent* student, bool forced, int fromBanIndex);
    // Raises "TTentativeScheme拟值.DoSettleForcedStudentsOfMarkItem(%s)" for a forced student
    // without a class (the record checks refuse such rows).
    void DoSettleForcedStudentsOfMarkItem(TMarkItem* item);
    void DoSettleFreeStudentsOfMarkItem(TMarkItem* item);
    void DoSettleFreeStudentsOFInMarkItems();
    void DoCancelForcedStudentsOfMarkItem(TMarkItem* item);
    void DoCancelFreeStudentsOfMarkItem(TMarkItem* item);
    void DoCancelFreeStudentsOFInMarkItems();

private:
    int ForcedBanIndex(const TStudent* student, const char* operation) const;
    int LightestBanIndex() const;
    double StudentOne积数(const TStudent* student) const;
    void CalcSd();
    double MinBan积数SUM() const;
    double MaxBan积数SUM() const;

    const TInst* FInst;
    TMSubject* FMSubject;
    TMextremeKind FMextremeKind;
    TMextremeSide* FMextremeSide;
    std::vector<TBan> FArrayBans;
    std::vector<TMarkItem*> FUneatenMarkItems;
    std::vector<TMarkItem*> FInMarkItems;
    std::vector<TStudent*> FInStudents;
    int FForcedCount = 0;
    double F积数SUM = 0;
    double FSd = 0;
};
