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
    FItems.push_back({static_cast<std::uint16_t>(item0->Index()), static_cast<std::uint16_t>(item1->Index()),
                      difference});
}

void TSwitch2GroupList::BuldList(const TStudentList& byItems, TProgress* progress)
{
    CheckPairIndexRange(FInst);
    const long long n = static_cast<long long>(byItems.size());
    ProgressReset(progress, n + RoundHalfEven(static_cast<double>(n) * (n - 1) / 2.0));
    TPairDifference diff(FInst, byItems);
    FItems.reserve(static_cast<std::size_t>(n * (n - 1) / 2));
    for (long long i = n - 1; i >= 0; --i) {
        for (long long j = i + 1; j < n; ++j)
            AddGroup(byItems[static_cast<std::size_t>(i)], byItems[static_cast<std::size_t>(j)],
                     diff.Difference(static_cast<std::size_t>(i), static_cast<std::size_t>(j)));
        // One step per pair; reported per row to keep the pair loop free of calls.
        if (n - 1 - i > 0)
            ProgressStep(progress, n - 1 - i);
    }
}

void TSwitch2GroupList::QuickSortASCAll(TProgress* progress)
{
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
    if (FItems.size() > 1) {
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
                const bool aSort = left < j, bSort = i < right;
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
    FSorted = true;
    FSortSCKind = sckASC;
}

void TSwitch2GroupList::BuldList已决学生调班(const TStudent* 主动学生, const TBan* 目标班级)
{
    CheckPairIndexRange(FInst);
    for (TStudent* s : 目标班级->Students())
        if (s->BWK() == bwkUnmeaning)
            AddGroup(主动学生, s, 0);
}

// ---- TPairDifference

TPairDifference::TPairDifference(TInst* inst, const TStudentList& students)
    : FIdealBNOS(inst->IdealBNOS()), FTrackCount(inst->TrackCount())
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMSubjects& subjects = inst->MSubjects();
    FSubjects = static_cast<std::size_t>(subjects.Count());
    std::vector<std::pair<TMexpara*, std::size_t>> params; // parameter, subject
    for (int i = 0; i < subjects.Count(); ++i) {
        FSubjectPC0.push_back(subjects[i]->EV()->Maverage->GetPC0());
        for (TMextremeKind kind : {meH, meL}) {
            TMexparas& side = subjects[i]->MextremeHLSides(kind)->Mexparas();
            for (int p = 0; p < side.Count(); ++p) {
                if (side[p]->NeedEV()) {
                    params.emplace_back(side[p], static_cast<std::size_t>(i));
                    FParamPC0.push_back(side[p]->EV()->GetPC0());
                }
            }
        }
    }
    FParams = params.size();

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
    FAmount.assign(n * FParams, nan);
    FSparse.resize(n);
    std::unordered_map<const TStudent*, std::size_t> position;
    for (std::size_t s = 0; s < n; ++s) {
        const TStudent* st = students[s];
        position[st] = s;
        for (std::size_t i = 0; i < FSubjects; ++i) {
            const TMarkItem* item = st->MSubjects()[i].MarkItem;
            if (item)
                FExtreme[s * FSubjects + i] = item->Mextreme();
        }
        for (std::size_t p = 0; p < FParams; ++p) {
            double amount;
            if (params[p].first->EV()->GetStudentAmount(st, amount))
                FAmount[s * FParams + p] = amount;
        }
        for (std::size_t d = 0; d < st->DSubjects().size(); ++d) {
            auto it = itemPos.find(st->DSubjects()[d].DivisionedItem);
            if (st->DSubjects()[d].DivisionedItem && it != itemPos.end())
                FSparse[s].push_back(it->second);
        }
    }
    for (int g = 0; g < sans.Count(); ++g)
        for (TStudent* member : sans[g]->Members()) {
            auto it = position.find(member);
            if (it != position.end())
                FSparse[it->second].push_back(groupBase + static_cast<std::uint32_t>(g));
        }
}

double TPairDifference::Difference(std::size_t a, std::size_t b) const
{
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
    const double* pa = FAmount.data() + a * FParams;
    const double* pb = FAmount.data() + b * FParams;
    for (std::size_t p = 0; p < FParams; ++p) {
        const double x = pa[p], y = pb[p];
        const bool inA = x == x, inB = y == y;
        double d = 0;
        if (inA && inB)
            d = std::fabs(x - y);
        else if (inA)
            d = x;
        else if (inB)
            d = y;
        if (d != 0) {
            sum += d * 2 / FIdealBNOS / FParamPC0[p] / FTrackCount;
            ++count;
        }
    }
    // Quantities carried by exactly one of the two, in book order.
    const auto& sa = FSparse[a];
    const auto& sb = FSparse[b];
    std::size_t i = 0, j = 0;
    while (i < sa.size() || j < sb.size()) {
        if (j == sb.size() || (i < sa.size() && sa[i] < sb[j])) {
            sum += FSparseWeight[sa[i++]];
            ++count;
        } else if (i == sa.size() || sb[j] < sa[i]) {
            sum += FSparseWeight[sb[j++]];
            ++count;
        } else {
            ++i;
            ++j;
        }
    }
    return count ? sum / count : 0;
}
