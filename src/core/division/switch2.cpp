#include "switch2.h"

#include "balancing/dsubject.h"
#include "balancing/mexpara.h"
#include "balancing/msubject.h"
#include "balancing/san.h"
#include "common/numeric.h"
#include "common/progress.h"
#include "common/zeberror.h"
#include "division/evbook.h"
#include "division/inst.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

static_assert(kMaxNOSOfInst <= 65536, "a pair record holds task indices in 16 bits");

namespace {
// Task indices beyond 16 bits cannot be held in a pair record; such a task is refused before
// any division (CheckNOSWithinLimit), so this guards only against a caller that skipped it.
void CheckPairIndexRange(const TInst* inst)
{
    if (inst->Students().GetNOS() > 65536)
        throw EZebError(QStringLiteral("TSwitch2GroupList(%1)").arg(inst->Students().GetNOS()));
}
} // namespace

TStudent* TSwitch2GroupList::Item0(std::size_t i) const
{
    return FInst->Students()[FItems[i].Item0];
}

TStudent* TSwitch2GroupList::Item1(std::size_t i) const
{
    return FInst->Students()[FItems[i].Item1];
}

void TSwitch2GroupList::AddGroup(const TStudent* item0, const TStudent* item1, double difference)
{
    FItems.push_back(
        {static_cast<std::uint16_t>(item0->Index()), static_cast<std::uint16_t>(item1->Index()), difference});
}

void TSwitch2GroupList::BuldList(const TStudentList& byItems, TProgress* progress)
{
    CheckPairIndexRange(FInst);
    const long long n = static_cast<long long>(byItems.size());
    ProgressReset(progress, n + RoundHalfEven(static_cast<double>(n) * (n - 1) / 2.0));
    TPairDifference diff(FInst, byItems);
    std::vector<std::uint16_t> index(byItems.size());
    for (std::size_t i = 0; i < byItems.size(); ++i)
        index[i] = static_cast<std::uint16_t>(byItems[i]->Index());
    std::size_t at = FItems.size();
    FItems.resize(at + static_cast<std::size_t>(n * (n - 1) / 2));
    TSwitch2Group* out = FItems.data();
    for (long long i = n - 1; i >= 0; --i) {
        const auto a = static_cast<std::size_t>(i);
        for (std::size_t b = a + 1; b < static_cast<std::size_t>(n); ++b)
            out[at++] = {index[a], index[b], diff.Difference(a, b)};
        // One step per pair; reported per row to keep the pair loop free of calls.
        if (n - 1 - i > 0)
            ProgressStep(progress, n - 1 - i);
    }
}

void TSwitch2GroupList::QuickSortASCAll(TProgress* progress)
{
    QuickSortASCPrefix(FItems.size(), progress);
}

void TSwitch2GroupList::QuickSortASCPrefix(std::size_t count, TProgress* progress)
{
    const auto needed = static_cast<long long>(std::min(count, FItems.size()));
    ProgressReset(progress, static_cast<std::int64_t>(FItems.size()));
    // Pairs placed for good are reported in batches, so that the partition loop stays free of calls.
    std::int64_t placed = 0;
    const auto report = [&](long long n) {
        placed += n;
        if (placed >= (1 << 16)) {
            ProgressStep(progress, placed);
            placed = 0;
        }
    };
    if (FItems.size() > 1 && needed > 0) {
        // The partition procedure recurses into [left, j] and [i, right]; the two ranges are
        // disjoint, so sorting the smaller one by recursion and the larger one in this loop
        // gives the same order with a stack depth of at most log2(n).
        struct Range
        {
            long long left, right;
        };
        auto partition = [this](long long left, long long right) {
            const double p = FItems[static_cast<std::size_t>(left)].Difference;
            long long i = left, j = right;
            while (j >= i) {
                while (FItems[static_cast<std::size_t>(i)].Difference < p && i < right)
                    ++i;
                while (FItems[static_cast<std::size_t>(j)].Difference > p && j > left)
                    --j;
                if (j >= i) {
                    std::swap(FItems[static_cast<std::size_t>(i)], FItems[static_cast<std::size_t>(j)]);
                    ++i;
                    --j;
                }
            }
            return std::pair<long long, long long>(i, j);
        };
        auto sort = [&](auto&& self, long long left, long long right) -> void {
            while (true) {
                auto [i, j] = partition(left, right);
                Range a{left, j}, b{i, right};
                // A range that begins at or after the places asked for is left as it is.
                const bool aSort = left < j, bSort = i < right && i < needed;
                // The two ranges are disjoint: what neither of them takes on is in place.
                report((right - left + 1) - (aSort ? j - left + 1 : 0) - (bSort ? right - i + 1 : 0));
                if (aSort && bSort) {
                    if (a.right - a.left < b.right - b.left) {
                        self(self, a.left, a.right);
                        left = b.left;
                        right = b.right;
                    } else {
                        self(self, b.left, b.right);
                        left = a.left;
                        right = a.right;
                    }
                } else if (aSort) {
                    left = a.left;
                    right = a.right;
                } else if (bSort) {
                    left = b.left;
                    right = b.right;
                } else {
                    return;
                }
            }
        };
        sort(sort, 0, static_cast<long long>(FItems.size()) - 1);
    }
    ProgressSet(progress, static_cast<std::int64_t>(FItems.size()));
    FSortedCount = static_cast<std::size_t>(needed);
    FSorted = FSortedCount == FItems.size();
    FSortSCKind = sckASC;
}

void TSwitch2GroupList::BuldList已决学生调班(const TStudent* 主动学生, const TBan* 目标班级)
{
    CheckPairIndexRange(FInst);
    for (TStudent* s : 目标班级->Students())
        if (s->BWK() == bwkUnmeaning)
            AddGroup(主动学生, s, 0);
}

TPairDifference::TPairDifference(TInst* inst, const TStudentList& students)
    : FIdealBNOS(inst->IdealBNOS()), FTrackCount(inst->TrackCount())
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMSubjects& subjects = inst->MSubjects();
    FSubjects = static_cast<std::size_t>(subjects.Count());
    std::vector<TMexpara*> params;
    for (int i = 0; i < subjects.Count(); ++i) {
        FSubjectPC0.push_back(subjects[i]->EV()->Maverage->GetPC0());
        for (TMextremeKind kind : {meH, meL}) {
            TMexparas& side = subjects[i]->MextremeHLSides(kind)->Mexparas();
            for (int p = 0; p < side.Count(); ++p) {
                if (side[p]->NeedEV()) {
                    params.push_back(side[p]);
                    FParamPC0.push_back(side[p]->EV()->GetPC0());
                }
            }
        }
    }

    // Division values and groups are sparse: a student carries one value per subject and
    // belongs to few groups. Each gets a position in the order the difference adds them.
    std::unordered_map<const TDivisionItem*, std::uint32_t> itemPos;
    TDSubjects& dsubjects = inst->DSubjects();
    for (int d = 0; d < dsubjects.Count(); ++d) {
        TDivisionItems& items = dsubjects[d]->DivisionItems();
        for (int k = 0; k < items.Count(); ++k) {
            if (!items[k]->NeedEV())
                continue;
            itemPos[items[k]] = static_cast<std::uint32_t>(FSparseWeight.size());
            FSparseWeight.push_back(2 / items[k]->EV()->GetPC0() / FTrackCount);
        }
    }
    const std::uint32_t groupBase = static_cast<std::uint32_t>(FSparseWeight.size());
    TSans& sans = inst->Sans();
    for (int g = 0; g < sans.Count(); ++g)
        FSparseWeight.push_back(2 / sans[g]->EV()->GetPC0() / FTrackCount);

    const std::size_t n = students.size();
    FExtreme.assign(n * FSubjects, nan);
    std::unordered_map<const TStudent*, std::size_t> position;
    std::vector<std::vector<std::uint32_t>> sparse(n);
    FMemberships.At.push_back(0);
    for (std::size_t s = 0; s < n; ++s) {
        const TStudent* st = students[s];
        position[st] = s;
        for (std::size_t i = 0; i < FSubjects; ++i) {
            const TMarkItem* item = st->MSubjects()[i].MarkItem;
            if (item)
                FExtreme[s * FSubjects + i] = item->Mextreme();
        }
        // Segments are nested and many, a student is a member of a few: only the memberships
        // are kept. An amount that is not a number counts as no membership.
        for (std::size_t p = 0; p < params.size(); ++p) {
            double x;
            if (params[p]->EV()->GetStudentAmount(st, x) && x == x)
                FMemberships.Items.push_back(
                    {static_cast<std::uint32_t>(p), x, x * 2 / FIdealBNOS / FParamPC0[p] / FTrackCount});
        }
        FMemberships.At.push_back(static_cast<std::uint32_t>(FMemberships.Items.size()));
        for (std::size_t d = 0; d < st->DSubjects().size(); ++d) {
            auto it = itemPos.find(st->DSubjects()[d].DivisionedItem);
            if (st->DSubjects()[d].DivisionedItem && it != itemPos.end())
                sparse[s].push_back(it->second);
        }
    }
    for (int g = 0; g < sans.Count(); ++g)
        for (TStudent* member : sans[g]->Members()) {
            auto it = position.find(member);
            if (it != position.end())
                sparse[it->second].push_back(groupBase + static_cast<std::uint32_t>(g));
        }
    FSparse.At.push_back(0);
    for (const auto& carried : sparse) {
        FSparse.Items.insert(FSparse.Items.end(), carried.begin(), carried.end());
        FSparse.At.push_back(static_cast<std::uint32_t>(FSparse.Items.size()));
    }
}

double TPairDifference::Difference(std::size_t a, std::size_t b) const
{
    // The terms are added in one fixed order (subjects, segments, division values, groups),
    // each as d × 2 / IdealBNOS / PC0 / TrackCount, so that a pair's difference is the same
    // double however the students' entries are stored.
    int count = 0;
    double sum = 0;
    const double* xa = FExtreme.data() + a * FSubjects;
    const double* xb = FExtreme.data() + b * FSubjects;
    for (std::size_t i = 0; i < FSubjects; ++i) {
        const double x = xa[i], y = xb[i];
        const bool hasA = x == x, hasB = y == y;
        double d = 0;
        if (hasA && hasB)
            d = std::fabs(x - y);
        else if (hasA)
            d = std::fabs(x);
        else if (hasB)
            d = std::fabs(y);
        if (d != 0) {
            sum += d * 2 / FIdealBNOS / FSubjectPC0[i] / FTrackCount;
            ++count;
        }
    }
    // Segments: a member alone adds his own amount (Alone, taken the same way), two members the
    // difference of their amounts.
    {
        const TMembership* pa = FMemberships.Items.data() + FMemberships.At[a];
        const TMembership* ea = FMemberships.Items.data() + FMemberships.At[a + 1];
        const TMembership* pb = FMemberships.Items.data() + FMemberships.At[b];
        const TMembership* eb = FMemberships.Items.data() + FMemberships.At[b + 1];
        while (pa != ea || pb != eb) {
            if (pb == eb || (pa != ea && pa->Param < pb->Param)) {
                if (pa->Amount != 0) {
                    sum += pa->Alone;
                    ++count;
                }
                ++pa;
            } else if (pa == ea || pb->Param < pa->Param) {
                if (pb->Amount != 0) {
                    sum += pb->Alone;
                    ++count;
                }
                ++pb;
            } else {
                const double d = std::fabs(pa->Amount - pb->Amount);
                if (d != 0) {
                    sum += d * 2 / FIdealBNOS / FParamPC0[pa->Param] / FTrackCount;
                    ++count;
                }
                ++pa;
                ++pb;
            }
        }
    }
    // Quantities carried by exactly one of the two, in book order.
    const std::uint32_t* sa = FSparse.Items.data() + FSparse.At[a];
    const std::uint32_t* ea = FSparse.Items.data() + FSparse.At[a + 1];
    const std::uint32_t* sb = FSparse.Items.data() + FSparse.At[b];
    const std::uint32_t* eb = FSparse.Items.data() + FSparse.At[b + 1];
    while (sa != ea || sb != eb) {
        if (sb == eb || (sa != ea && *sa < *sb)) {
            sum += FSparseWeight[*sa++];
            ++count;
        } else if (sa == ea || *sb < *sa) {
            sum += FSparseWeight[*sb++];
            ++count;
        } else {
            ++sa;
            ++sb;
        }
    }
    return count ? sum / count : 0;
}
