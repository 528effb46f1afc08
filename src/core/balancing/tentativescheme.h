#pragma once

#include "core/division/enums.h"

#include <memory>
#include <vector>

class TInst;
class TMSubject;
class TMarkItem;
class TMexparaInfo;

// Tentative schemes propose the segments of one side of a mark subject ("自动划段"). Every
// proposed segment starts at the side's extreme and ends at a candidate item further toward
// the mean; the proposals of one run are nested.

// The side's candidate items, ordered from the extreme toward the mean: the leading meH items
// of the subject for the high side, the trailing meL items (taken from the last one backward)
// for the low side, none for me0. The items stay owned by the subject.
std::vector<TMarkItem*> TentativeCandidateMarkItems(TMSubject* subject, TMextremeKind kind);

// A proposed segment from `first` to `last` covering n students: both bounds limited, decided
// and included, each bound the item's rank toward its extreme and its mark; titled "前n人" on
// the high side and "后n人" on the low side.
std::unique_ptr<TMexparaInfo> TentativeSegmentInfo(TMextremeKind kind, const TMarkItem* first,
                                                   const TMarkItem* last, int n);

class TTentativeScheme计数_大界点Info;

// The scheme of classic segment balancing (pvs计数): segments end at tie groups that reach a
// multiple of the class count, so that each segment can be shared out in equal head counts.
class TTentativeScheme计数
{
public:
    // Raises "TTentativeScheme计数.Create(0)" for a task without classes.
    TTentativeScheme计数(const TInst* inst, TMSubject* subject, TMextremeKind kind);
    ~TTentativeScheme计数();

    const TInst* Inst() const { return FInst; }
    TMSubject* MSubject() const { return FMSubject; }
    TMextremeKind MextremeKind() const { return FMextremeKind; }
    // The candidate items (not owned: they belong to the subject).
    const std::vector<TMarkItem*>& MarkItems() const { return FMarkItems; }
    // The class count N.
    int TrackCount() const { return FTrackCount; }

    // Every big point of the side, in candidate order, each linked to the one before.
    void Get大界点Infos(std::vector<std::unique_ptr<TTentativeScheme计数_大界点Info>>& points) const;
    // Appends the proposed segments; the caller owns them. Nothing for a side without candidates
    // or without any position that is a multiple of the class count.
    void GetMexparaInfos(std::vector<std::unique_ptr<TMexparaInfo>>& infos) const;
    // The segment from the first candidate item to `item`, titled with 截止人数.
    std::unique_ptr<TMexparaInfo> GenMexparaInfo(const TMarkItem* item, int 截止人数) const;

private:
    const TInst* FInst;
    TMSubject* FMSubject;
    TMextremeKind FMextremeKind;
    int FTrackCount;
    std::vector<TMarkItem*> FMarkItems;
};

// A big boundary point: a candidate item whose tie group holds a position that is a multiple of
// the class count. Positions (人序) are 1-based places in candidate order.
class TTentativeScheme计数_大界点Info
{
public:
    TTentativeScheme计数_大界点Info(const TTentativeScheme计数* _TentativeScheme,
                                    const TTentativeScheme计数_大界点Info* _Prior, TMarkItem* _MarkItem,
                                    int _起始人序);

    // The tie group does not fit into one block of N consecutive positions.
    bool Check跨越自然段() const;
    // The previous big point's tie group ends off a multiple of N.
    bool Check前大界点部分后溢() const;
    // Whether an extra segment should end at the small point just before this one; when so,
    // a小补点 is that candidate item.
    bool Check前小点末位补划段(TMarkItem*& a小补点) const;

    const TTentativeScheme计数* TentativeScheme;
    const TTentativeScheme计数_大界点Info* Prior; // nil for the first point
    TMarkItem* MarkItem;
    int 起始人序;
    int 截止人序;
    int 前小点人数;
};

// Runs the scheme that matches the subject's balancing style (pvs计数: count scheme, pvs拟值:
// point-by-point scheme) on one side and appends every proposed segment to the side's
// parameters, as the new-task wizard does for the total subject. Existing segments stay.
void GenerateMexparasOfSide(TInst& inst, TMSubject* subject, TMextremeKind kind);
