/*
 * Proposes nested segments for one side of a subject, each running from the most extreme candidate
 * toward the mean. The count scheme walks the candidates, adds up their tied students and turns a
 * tie group that covers a multiple of the class count into a big point linked to the one before. A
 * point then yields a segment, sometimes preceded by a shorter one that ends just ahead of it.
 * GenerateMexparasOfSide picks this scheme or the point-by-point one by balancing style and stores
 * the results with the side.
 */
#include "core/balancing/tentativescheme.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/tentativeschemepoint.h"
#include "core/common/zeberror.h"
#include "core/division/inst.h"

#include <QString>

#include <algorithm>

std::vector<TMarkItem*> TentativeCandidateMarkItems(TMSubject* subject, TMextremeKind kind)
{
    std::vector<TMarkItem*> items;
    const TMarkItems& all = subject->MarkItems();
    if (kind == meH) {
        // The walk stops at the first item of another kind, so it relies on meH items standing
        // together in front and meL items at the end.
        for (int i = 0; i < all.Count() && all[i]->MextremeKind() == meH; ++i)
            items.push_back(all[i]);
    } else if (kind == meL) {
        for (int i = all.Count() - 1; i >= 0 && all[i]->MextremeKind() == meL; --i)
            items.push_back(all[i]);
    }
    return items;
}

std::unique_ptr<TMexparaInfo> TentativeSegmentInfo(TMextremeKind kind, const TMarkItem* first,
                                                   const TMarkItem* last, int n)
{
    TMPInterval interval;
    interval.LeftLimited = true;
    interval.LeftMark = first->Mark();
    interval.LeftMarkDecided = true;
    interval.LeftOrder = first->OrderMEX();
    interval.LeftOrderDecided = true;
    interval.LeftIncluded = true;
    interval.RightLimited = true;
    interval.RightMark = last->Mark();
    interval.RightMarkDecided = true;
    interval.RightOrder = last->OrderMEX();
    interval.RightOrderDecided = true;
    interval.RightIncluded = true;
    const QString title = (kind == meH ? QStringLiteral("前") : QStringLiteral("后")) + QString::number(n) +
                          QStringLiteral("人");
    return std::make_unique<TMexparaInfo>(false, title, interval);
}

TTentativeScheme计数::TTentativeScheme计数(const TInst* inst, TMSubject* subject, TMextremeKind kind)
    : FInst(inst), FMSubject(subject), FMextremeKind(kind), FTrackCount(inst->Bans().Count()),
      FMarkItems(TentativeCandidateMarkItems(subject, kind))
{
    // Positions are divided by FTrackCount later, so zero has to be refused here.
    if (FTrackCount <= 0)
        throw EZebError(QStringLiteral("TTentativeScheme计数.Create(%1)").arg(FTrackCount));
}

TTentativeScheme计数::~TTentativeScheme计数() = default;

void TTentativeScheme计数::Get大界点Infos(
    std::vector<std::unique_ptr<TTentativeScheme计数_大界点Info>>& points) const
{
    const TTentativeScheme计数_大界点Info* prior = nullptr;
    int passed = 0; // students of the items already walked
    for (TMarkItem* item : FMarkItems) {
        // With 4 classes, 3 students passed and a tie group of 2, positions 4 and 5 are covered: 5
        // / 4 = 1 exceeds 3 / 4 = 0, so the item is a big point starting at 4.
        const int n = static_cast<int>(item->TiedItems().size());
        // Positions passed+1 … passed+n hold a multiple of N exactly when the count of
        // multiples up to the last position grows over the item.
        if ((passed + n) / FTrackCount > passed / FTrackCount) {
            points.push_back(
                std::make_unique<TTentativeScheme计数_大界点Info>(this, prior, item, passed + 1));
            // The link survives growth of the vector, which moves the unique_ptrs and not the
            // objects they own.
            prior = points.back().get();
        }
        passed += n;
    }
}

void TTentativeScheme计数::GetMexparaInfos(std::vector<std::unique_ptr<TMexparaInfo>>& infos) const
{
    std::vector<std::unique_ptr<TTentativeScheme计数_大界点Info>> points;
    Get大界点Infos(points);
    // Segments beyond a quarter of the grade are of no use for balancing the extremes.
    const double limit = static_cast<double>(FInst->Students().GetNOS()) / 4.0;
    for (const auto& point : points) {
        TMarkItem* 小补点 = nullptr;
        if (point->Check前小点末位补划段(小补点))
            infos.push_back(GenMexparaInfo(小补点, point->起始人序 - 1));
        infos.push_back(GenMexparaInfo(point->MarkItem, point->截止人序));
        // Tested after the push, so the first segment past the limit is still proposed: with 100
        // students and points ending at 20, 28 and 36, those ending at 20 and 28 are taken.
        if (static_cast<double>(point->截止人序) > limit)
            break;
    }
}

std::unique_ptr<TMexparaInfo> TTentativeScheme计数::GenMexparaInfo(const TMarkItem* item, int 截止人数) const
{
    if (FMarkItems.empty())
        throw EZebError(QStringLiteral("TTentativeScheme计数.GenMexparaInfo(%1)").arg(截止人数));
    return TentativeSegmentInfo(FMextremeKind, FMarkItems.front(), item, 截止人数);
}

// 前小点人数 counts the students between the previous big point and this one: an end at 5 and a start
// at 8 leave 2.
TTentativeScheme计数_大界点Info::TTentativeScheme计数_大界点Info(
    const TTentativeScheme计数* _TentativeScheme, const TTentativeScheme计数_大界点Info* _Prior,
    TMarkItem* _MarkItem, int _起始人序)
    : TentativeScheme(_TentativeScheme), Prior(_Prior), MarkItem(_MarkItem), 起始人序(_起始人序),
      截止人序(_起始人序 + static_cast<int>(_MarkItem->TiedItems().size()) - 1),
      前小点人数(_Prior ? _起始人序 - _Prior->截止人序 - 1 : _起始人序 - 1)
{
}

bool TTentativeScheme计数_大界点Info::Check跨越自然段() const
{
    const int n = TentativeScheme->TrackCount();
    // Subtracting 1 keeps the last position of a block inside it: with 4 classes, 1 to 4 gives 0
    // and 0, while 4 to 5 gives 0 and 1.
    return (起始人序 - 1) / n != (截止人序 - 1) / n;
}

bool TTentativeScheme计数_大界点Info::Check前大界点部分后溢() const
{
    return Prior && Prior->截止人序 % TentativeScheme->TrackCount() != 0;
}

bool TTentativeScheme计数_大界点Info::Check前小点末位补划段(TMarkItem*& a小补点) const
{
    a小补点 = nullptr;
    // With 4 classes and no earlier big point, a tie group at 3 to 5 has two students ahead and
    // gets an extra segment of 2; at 2 to 5 only one is ahead and none is added.
    if (!(前小点人数 > 0 && Check跨越自然段() && (Check前大界点部分后溢() || 前小点人数 > 1)))
        return false;
    const auto& items = TentativeScheme->MarkItems();
    const auto at = std::find(items.begin(), items.end(), MarkItem);
    // Small points lie before this one, so the item is never the first candidate here.
    if (at == items.end() || at == items.begin())
        throw EZebError(
            QStringLiteral("TTentativeScheme计数_大界点Info.Check前小点末位补划段(%1)").arg(起始人序));
    a小补点 = *(at - 1);
    return true;
}

void GenerateMexparasOfSide(TInst& inst, TMSubject* subject, TMextremeKind kind)
{
    std::vector<std::unique_ptr<TMexparaInfo>> infos;
    if (subject->PVStyle() == pvs拟值) {
        TTentativeScheme拟值 scheme(&inst, subject, kind);
        scheme.GetMexparaInfos(infos);
    } else {
        TTentativeScheme计数 scheme(&inst, subject, kind);
        scheme.GetMexparaInfos(infos);
    }
    if (infos.empty())
        return; // also the me0 "side", which has no parameters
    // The proposals are complete before the first one is added, so an exception while building
    // them leaves the side's parameters unchanged.
    TMexparas& mexparas = subject->MextremeHLSides(kind)->Mexparas();
    for (const auto& info : infos)
        mexparas.Add(*info, -1);
}
