/*
 * Proposes segments by dealing the candidates' students to simulated classes and looking for the
 * end at which the classes' weight sums are spread least. Items move one at a time from
 * FUneatenMarkItems to FInMarkItems; forced students go to the class they want, free ones to the
 * lightest. For a batch, TryFirst steps until the classes have gained or the candidates run out,
 * then TryBestAfterFirst looks further ahead and steps back to the best end. Sums and lists carry
 * over between batches, so the segments nest and a second GetMexparaInfos call finds nothing left.
 */
#include "core/balancing/tentativeschemepoint.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/tentativescheme.h"
#include "core/common/numeric.h"
#include "core/common/zeberror.h"
#include "core/division/inst.h"

#include <QString>

#include <algorithm>

bool TTentativeScheme拟值::TBan::Holds(const TStudent* student) const
{
    return std::find(FStudents.begin(), FStudents.end(), student) != FStudents.end();
}

void TTentativeScheme拟值::TBan::SettleOne(TStudent* student, bool forced, double one积数)
{
    // FStudents and F积数s run in parallel; CancelOne relies on one index serving both.
    FStudents.push_back(student);
    F积数s.push_back(one积数);
    F积数SUM += one积数;
    if (forced)
        ++FForcedCount;
}

void TTentativeScheme拟值::TBan::CancelOne(TStudent* student, bool forced, double one积数)
{
    const auto at = std::find(FStudents.rbegin(), FStudents.rend(), student);
    if (at == FStudents.rend())
        throw EZebError(QStringLiteral("TTentativeScheme拟值.TBan.CancelOne(%1)").arg(student->Xingming()));
    // Turns the reverse hit into a forward index: the last of 5 students is at distance 5 from
    // rend, hence index 4.
    const auto i = static_cast<std::size_t>(std::distance(at, FStudents.rend()) - 1);
    FStudents.erase(FStudents.begin() + static_cast<std::ptrdiff_t>(i));
    F积数s.erase(F积数s.begin() + static_cast<std::ptrdiff_t>(i));
    // Rebuilt rather than decreased by one积数, so that no rounding residue is left behind.
    (void)one积数;
    F积数SUM = 0;
    for (double w : F积数s)
        F积数SUM += w;
    if (forced)
        --FForcedCount;
}

TTentativeScheme拟值::TTentativeScheme拟值(const TInst* inst, TMSubject* subject, TMextremeKind kind)
    : FInst(inst), FMSubject(subject), FMextremeKind(kind), FMextremeSide(subject->MextremeHLSides(kind)),
      FUneatenMarkItems(TentativeCandidateMarkItems(subject, kind))
{
    const int n = inst->Bans().Count();
    if (n <= 0)
        throw EZebError(QStringLiteral("TTentativeScheme拟值.Create(%1)").arg(n));
    FArrayBans.resize(static_cast<std::size_t>(n));
}

TTentativeScheme拟值::~TTentativeScheme拟值() = default;

// An extreme of 30 against a side average of 20 weighs 1.5, and so does -30 against -20.
double TTentativeScheme拟值::One积数(const TMarkItem* item) const
{
    // Both the extreme and the side's average carry the side's sign, so the weight is positive.
    return item->Mextreme() / FMextremeSide->MextremeAVG();
}

double TTentativeScheme拟值::StudentOne积数(const TStudent* student) const
{
    return One积数(student->MSubjects()[static_cast<std::size_t>(FMSubject->Index())].MarkItem);
}

void TTentativeScheme拟值::GetMexparaInfos(std::vector<std::unique_ptr<TMexparaInfo>>& infos)
{
    std::unique_ptr<TMexparaInfo> info;
    // A batch keeps at least the item eaten by TryFirst's first step, so the candidates shrink and
    // the loop ends.
    while (TryBuildBatch(info))
        infos.push_back(std::move(info));
}

bool TTentativeScheme拟值::TryBuildBatch(std::unique_ptr<TMexparaInfo>& info)
{
    TTryFirstSDTrack track = fstIsZero;
    if (!TryFirst(track))
        return false;
    // The track is still fstIsZero only when no step of the first phase changed the spread. Four
    // tied free students dealt to 4 classes with equal sums, for instance, land one in each class,
    // and the segment ends at once.
    if (track != fstIsZero)
        TryBestAfterFirst();
    info = GenMexparaInfo();
    return true;
}

bool TTentativeScheme拟值::TryFirst(TTryFirstSDTrack& sdt)
{
    if (FUneatenMarkItems.empty())
        return false;
    std::vector<double> startSums;
    startSums.reserve(FArrayBans.size());
    // The sums still hold earlier batches, so this batch's gains are measured from here.
    for (const TBan& ban : FArrayBans)
        startSums.push_back(ban.积数SUM());
    bool firstStep = true;
    double minGain = 0;
    do {
        const TTryStepwiseSDDirectionAtEnd dir = DoTryStepwise();
        if (dir == sdUp)
            sdt = fstEndUp;
        else if (dir == sdDown)
            sdt = fstEndDown;
        else if (firstStep)
            sdt = fstIsZero;
        firstStep = false;
        // A step with forced students deals earlier free students anew, so a class can also end up
        // below its starting sum.
        minGain = FArrayBans[0].积数SUM() - startSums[0];
        for (std::size_t i = 1; i < FArrayBans.size(); ++i)
            minGain = std::min(minGain, FArrayBans[i].积数SUM() - startSums[i]);
        // A class that has received nothing keeps its sum bit for bit (see TBan::CancelOne),
        // so exact zero means "not reached yet"; below zero ends the phase as well.
    } while (!FUneatenMarkItems.empty() && minGain == 0);
    return true;
}

void TTentativeScheme拟值::TryBestAfterFirst()
{
    const double maxAtStart = MaxBan积数SUM();
    double bestSd = FSd;
    // The end reached by TryFirst competes too: if no later step has a strictly smaller spread,
    // the further steps are all undone. A tie keeps the shorter segment.
    const TMarkItem* bestItem = FInMarkItems.back();
    while (!FUneatenMarkItems.empty()) {
        DoTryStepwise();
        // Once even the lightest class is past the heaviest one at the start, every class has
        // been served a second round: the segment should have ended before.
        if (MinBan积数SUM() > maxAtStart)
            break;
        if (FSd < bestSd) {
            bestSd = FSd;
            bestItem = FInMarkItems.back();
        }
    }
    while (FInMarkItems.back() != bestItem)
        CancelTryStepwise();
}

TTryStepwiseSDDirectionAtEnd TTentativeScheme拟值::DoTryStepwise()
{
    if (FUneatenMarkItems.empty())
        throw EZebError(QStringLiteral("TTentativeScheme拟值.DoTryStepwise"));
    const double sdBefore = FSd;
    TMarkItem* item = FUneatenMarkItems.front();
    if (item->GetFreeCount() < static_cast<int>(item->TiedItems().size())) {
        // Forced students take their own classes first; the free students dealt so far are
        // dealt again around them.
        DoCancelFreeStudentsOFInMarkItems();
        DoSettleForcedStudentsOfMarkItem(item);
        DoSettleFreeStudentsOFInMarkItems();
    }
    // The item joins FInMarkItems only after this, so the re-dealing above covers earlier items
    // and its own free students are dealt just once.
    DoSettleFreeStudentsOfMarkItem(item);
    CalcSd();
    FUneatenMarkItems.erase(FUneatenMarkItems.begin());
    FInMarkItems.push_back(item);
    if (FSd > sdBefore)
        return sdUp;
    if (FSd == sdBefore)
        return sdPlane;
    return sdDown;
}

void TTentativeScheme拟值::CancelTryStepwise()
{
    if (FInMarkItems.empty())
        throw EZebError(QStringLiteral("TTentativeScheme拟值.CancelTryStepwise"));
    // Taken off the list first, so that the re-dealing below leaves it out. If the item has no
    // forced students, the dealing of the other items stays as it was.
    TMarkItem* item = FInMarkItems.back();
    FInMarkItems.pop_back();
    FUneatenMarkItems.insert(FUneatenMarkItems.begin(), item);
    DoCancelFreeStudentsOfMarkItem(item);
    if (item->GetFreeCount() < static_cast<int>(item->TiedItems().size())) {
        DoCancelForcedStudentsOfMarkItem(item);
        DoCancelFreeStudentsOFInMarkItems();
        DoSettleFreeStudentsOFInMarkItems();
    }
    CalcSd();
}

std::unique_ptr<TMexparaInfo> TTentativeScheme拟值::GenMexparaInfo() const
{
    if (FInMarkItems.empty())
        throw EZebError(QStringLiteral("TTentativeScheme拟值.GenMexparaInfo"));
    // FInStudents spans all batches, as the segment starts at the first candidate: batches of 30
    // and 25 students give segments of 30 and 55.
    return TentativeSegmentInfo(FMextremeKind, FInMarkItems.front(), FInMarkItems.back(),
                                static_cast<int>(FInStudents.size()));
}

void TTentativeScheme拟值::SettleOneToBan(TStudent* student, bool forced, int toBanIndex)
{
    const double w = StudentOne积数(student);
    FArrayBans[static_cast<std::size_t>(toBanIndex)].SettleOne(student, forced, w);
    F积数SUM += w;
    if (forced)
        ++FForcedCount;
    FInStudents.push_back(student);
}

void TTentativeScheme拟值::CancelOneFromBan(TStudent* student, bool forced, int fromBanIndex)
{
    const double w = StudentOne积数(student);
    FArrayBans[static_cast<std::size_t>(fromBanIndex)].CancelOne(student, forced, w);
    F积数SUM -= w;
    if (forced)
        --FForcedCount;
    const auto at = std::find(FInStudents.rbegin(), FInStudents.rend(), student);
    // A reverse iterator's base() lies one past its element; stepping on first makes it name the
    // student himself.
    if (at != FInStudents.rend())
        FInStudents.erase(std::next(at).base());
}

int TTentativeScheme拟值::ForcedBanIndex(const TStudent* student, const char* operation) const
{
    if (!student->WantBan())
        throw EZebError(QStringLiteral("TTentativeScheme拟值.%1(%2)")
                            .arg(QString::fromUtf8(operation), student->Xingming()));
    // The index is used as a position in FArrayBans, so it has to lie between 0 and the class
    // count less 1.
    return student->WantBan()->Index();
}

int TTentativeScheme拟值::LightestBanIndex() const
{
    const double lightest = MinBan积数SUM();
    int ties = 0;
    for (const TBan& ban : FArrayBans)
        if (ban.积数SUM() == lightest)
            ++ties;
    // The draw has to lie in 0 to ties - 1, and pick drops only at lightest classes: with sums 2,
    // 1, 1, 1 and a pick of 1, index 1 is passed over and index 2 returned.
    int pick = ties > 1 ? RandomInt(ties) : 0;
    for (std::size_t i = 0; i < FArrayBans.size(); ++i)
        if (FArrayBans[i].积数SUM() == lightest && pick-- == 0)
            return static_cast<int>(i);
    return 0; // not reached: the lightest sum is one of the classes' sums
}

void TTentativeScheme拟值::DoSettleForcedStudentsOfMarkItem(TMarkItem* item)
{
    for (TStudent* s : item->TiedItems())
        if (!s->IsFree())
            SettleOneToBan(s, true, ForcedBanIndex(s, "DoSettleForcedStudentsOfMarkItem"));
}

void TTentativeScheme拟值::DoSettleFreeStudentsOfMarkItem(TMarkItem* item)
{
    // The lightest class is looked up anew for each student: with sums 1.0 and 0.5 and two weights
    // of 0.6, the second class goes to 1.1, then the first to 1.6.
    for (TStudent* s : item->TiedItems())
        if (s->IsFree())
            SettleOneToBan(s, false, LightestBanIndex());
}

void TTentativeScheme拟值::DoSettleFreeStudentsOFInMarkItems()
{
    for (TMarkItem* item : FInMarkItems)
        DoSettleFreeStudentsOfMarkItem(item);
}

void TTentativeScheme拟值::DoCancelForcedStudentsOfMarkItem(TMarkItem* item)
{
    // Undone in reverse order of dealing, which suits the backward searches that look up each
    // student.
    const auto& tied = item->TiedItems();
    for (auto it = tied.rbegin(); it != tied.rend(); ++it)
        if (!(*it)->IsFree())
            CancelOneFromBan(*it, true, ForcedBanIndex(*it, "DoCancelForcedStudentsOfMarkItem"));
}

void TTentativeScheme拟值::DoCancelFreeStudentsOfMarkItem(TMarkItem* item)
{
    const auto& tied = item->TiedItems();
    for (auto it = tied.rbegin(); it != tied.rend(); ++it) {
        if (!(*it)->IsFree())
            continue;
        // Where a free student was dealt is recorded only in the classes, hence the search; he
        // sits in at most one, and is skipped if none holds him.
        for (std::size_t b = 0; b < FArrayBans.size(); ++b) {
            if (FArrayBans[b].Holds(*it)) {
                CancelOneFromBan(*it, false, static_cast<int>(b));
                break;
            }
        }
    }
}

void TTentativeScheme拟值::DoCancelFreeStudentsOFInMarkItems()
{
    for (auto it = FInMarkItems.rbegin(); it != FInMarkItems.rend(); ++it)
        DoCancelFreeStudentsOfMarkItem(*it);
}

void TTentativeScheme拟值::CalcSd()
{
    // The spread is taken over classes, not students: two classes with sums of 3 and 1 give 1.
    std::vector<double> sums;
    sums.reserve(FArrayBans.size());
    for (const TBan& ban : FArrayBans)
        sums.push_back(ban.积数SUM());
    // Equal sums have no spread at all; the two-pass formula can leave a rounding residue there
    // (the mean of n equal values need not be that value), which would hide a level step.
    if (std::all_of(sums.begin(), sums.end(), [&](double v) { return v == sums.front(); }))
        FSd = 0;
    else
        FSd = PopulationSD(sums);
}

double TTentativeScheme拟值::MinBan积数SUM() const
{
    // front() is valid because the constructor refuses a task without classes.
    double m = FArrayBans.front().积数SUM();
    for (const TBan& ban : FArrayBans)
        m = std::min(m, ban.积数SUM());
    return m;
}

double TTentativeScheme拟值::MaxBan积数SUM() const
{
    double m = FArrayBans.front().积数SUM();
    for (const TBan& ban : FArrayBans)
        m = std::max(m, ban.积数SUM());
    return m;
}
