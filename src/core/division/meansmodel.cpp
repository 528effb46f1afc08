// The model of class averages that the polishing phase weighs exchanges in.
#include "core/division/meansmodel.h"

#include "core/common/numeric.h"
#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/student.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

std::vector<std::pair<const TEVItem*, double>> CountAmounts(TStudent* s, bool withDivisions)
{
    std::vector<std::pair<const TEVItem*, double>> out;
    for (const TEVItem* item : s->EVVisits()) {
        double amount = 0;
        if (const auto* counts = dynamic_cast<const TEV班积序列*>(item);
            counts && (withDivisions || item->Kind() != TEVKind::DivisionItem) &&
            counts->GetStudentAmount(s, amount) && amount != 0)
            out.emplace_back(item, amount);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TMeansModel::TMeansModel(const TEVBook& book, const TStudentList& free, int classes) : FK(classes)
{
    std::map<const TEVItem*, int> countIndex;
    for (const auto& item : book.Items()) {
        if (item->Kind() == TEVKind::Maverage) {
            const auto* mean = static_cast<const TEVMaverage*>(item.get());
            if (mean->Visited涉评人数() > 0 && mean->GetPC0() > 0)
                FItems.push_back(mean);
        } else if (const auto* counts = dynamic_cast<const TEV班积序列*>(item.get())) {
            countIndex.emplace(counts, static_cast<int>(FCountItems.size()));
            FCountItems.push_back(counts);
        }
    }
    const std::size_t items = FItems.size();
    for (const TEVMaverage* item : FItems)
        FPC0.push_back(item->GetPC0());
    FRef.assign(items, 0.0);
    FMembers.resize(static_cast<std::size_t>(FK));
    std::map<std::vector<std::pair<int, double>>, int> groups;
    for (TStudent* s : free) {
        if (s->BWK() == bwkWish || !s->SettledBan())
            continue;
        std::vector<std::pair<int, double>> key;
        for (const auto& [item, amount] : CountAmounts(s, true))
            key.emplace_back(countIndex.at(item), amount);
        std::sort(key.begin(), key.end());
        FGroup.push_back(groups.emplace(key, static_cast<int>(groups.size())).first->second);
        FKey.push_back(std::move(key));
        FStudents.push_back(s);
        for (const TEVMaverage* item : FItems) {
            double v = 0;
            FConcerned.push_back(item->Concerns(s) ? 1 : 0);
            FValue.push_back(item->GetStudentValue(s, v) ? v : 0.0);
        }
    }
    FGroups = static_cast<int>(groups.size());
    if (FGroups <= kDenseGroups)
        FDiffIndex.assign(static_cast<std::size_t>(FGroups) * static_cast<std::size_t>(FGroups), -1);
    FBan.resize(FStudents.size());
    FPos.resize(FStudents.size());
    FN.resize(items * static_cast<std::size_t>(FK));
    FInvN.resize(FN.size());
    FS.resize(FN.size());
    FA.resize(FN.size());
    FSumA.resize(items);
    FSumA2.resize(items);
    FR3.resize(items);
    FRange3.resize(items);
    FHigh.resize(items);
    FLow.resize(items);
    FView.resize(items);
    if (FK < 2)
        return;
    TakeFigures();
    // The grade's average of each subject, from the class figures.
    for (std::size_t i = 0; i < items; ++i) {
        double sum = 0;
        long long n = 0;
        for (int c = 0; c < FK; ++c) {
            sum += FS[At(i, c)];
            n += FN[At(i, c)];
        }
        FRef[i] = n ? sum / static_cast<double>(n) : 0;
        Resum(i);
    }
}

double TMeansModel::Energy() const
{
    double sum = 0;
    for (std::size_t i = 0; i < FR3.size(); ++i)
        sum += FR3[i] + kRangeWeight * FRange3[i];
    return sum;
}

double TMeansModel::PairPass(int p, int q, long long& weighed)
{
    // The store of where groups differ is emptied between passes once it is large, so that a
    // grade of many groups keeps it bounded (a pass holds pointers into it).
    if (FDiffStore.size() > kDiffStoreLimit) {
        if (!FDiffIndex.empty())
            for (std::uint64_t key : FDiffKeys)
                FDiffIndex[key] = -1;
        FDiffStore.clear();
        FDiffKeys.clear();
        FDiffHash.clear();
    }
    const std::vector<int> inP = FMembers[static_cast<std::size_t>(p)];
    const std::vector<int> inQ = FMembers[static_cast<std::size_t>(q)];
    if (inP.empty() || inQ.empty())
        return 0;
    // Every pair with where its counts differ (null: nowhere), looked up once for the pass,
    // and the pairs whose exchange keeps the counts. That changes only after an exchange of
    // students who add different amounts to some count.
    struct TCandidate
    {
        std::size_t I, J;
        const TDifferences* Differ;
        bool Keeps; // the exchange keeps the counts
    };
    std::vector<TCandidate> all;
    all.reserve(inP.size() * inQ.size());
    for (std::size_t i = 0; i < inP.size(); ++i)
        for (std::size_t j = 0; j < inQ.size(); ++j) {
            const TDifferences* d = Differences(inP[i], inQ[j]);
            all.push_back({i, j, d, !d || TradesCounts(*d, p, q)});
        }
    std::vector<char> movedP(inP.size(), 0), movedQ(inQ.size(), 0);
    std::vector<const TCandidate*> open;
    auto findOpen = [&] {
        open.clear();
        for (const TCandidate& c : all)
            if (c.Keeps && !movedP[c.I] && !movedQ[c.J])
                open.push_back(&c);
    };
    findOpen();
    std::vector<std::pair<int, int>> made;
    const double startJ = SubjectsPart();
    double energy = 0, best = -kTolerance;
    std::size_t bestLength = 0;
    for (int step = 0; step < kPairDepth && !open.empty() && made.size() < bestLength + kPassStall; ++step) {
        View(p, q);
        const TCandidate* chosen = nullptr;
        double low = 0;
        for (const TCandidate* c : open) {
            const double d = Delta(inP[c->I], inQ[c->J]);
            if (!chosen || d < low) {
                low = d;
                chosen = c;
            }
        }
        weighed += static_cast<long long>(open.size());
        const std::size_t ia = chosen->I, ib = chosen->J;
        const TDifferences* moved = chosen->Differ;
        Exchanged(inP[ia], inQ[ib]);
        movedP[ia] = movedQ[ib] = 1;
        made.emplace_back(inP[ia], inQ[ib]);
        energy += low;
        if (energy < best && (WithinCap() || SubjectsPart() < startJ)) {
            best = energy;
            bestLength = made.size();
        }
        if (moved) {
            // p's and q's sums of the counts the exchange moved traded places: only pairs
            // that differ in one of those may have changed.
            for (TCandidate& c : all)
                if (c.Differ && (c.Differ->Mask & moved->Mask) && !movedP[c.I] && !movedQ[c.J])
                    c.Keeps = TradesCounts(*c.Differ, p, q);
            findOpen();
        } else
            open.erase(std::remove_if(open.begin(), open.end(),
                                      [&](const TCandidate* c) { return c->I == ia || c->J == ib; }),
                       open.end());
    }
    // Exchanging two students again takes them back.
    for (std::size_t k = made.size(); k > bestLength; --k)
        Exchanged(made[k - 1].first, made[k - 1].second);
    return bestLength ? best : 0.0;
}

void TMeansModel::Mark()
{
    FJournal.clear();
    FJournaling = true;
}

void TMeansModel::Rewind()
{
    FJournaling = false;
    for (auto it = FJournal.rbegin(); it != FJournal.rend(); ++it)
        Exchanged(it->first, it->second);
    FJournal.clear();
}

void TMeansModel::Unmark()
{
    FJournaling = false;
    FJournal.clear();
}

bool TMeansModel::KickBetween(int p, int q)
{
    const auto& inP = FMembers[static_cast<std::size_t>(p)];
    if (inP.empty())
        return false;
    const int a = inP[static_cast<std::size_t>(RandomInt(static_cast<int>(inP.size())))];
    std::vector<int> kin;
    for (int b : FMembers[static_cast<std::size_t>(q)])
        if (FGroup[static_cast<std::size_t>(b)] == FGroup[static_cast<std::size_t>(a)])
            kin.push_back(b);
    if (kin.empty())
        return false;
    Exchanged(a, kin[static_cast<std::size_t>(RandomInt(static_cast<int>(kin.size())))]);
    return true;
}

void TMeansModel::TakeFigures()
{
    for (auto& list : FMembers)
        list.clear();
    for (std::size_t m = 0; m < FStudents.size(); ++m) {
        FBan[m] = FStudents[m]->SettledBan()->Index();
        auto& list = FMembers[static_cast<std::size_t>(FBan[m])];
        FPos[m] = list.size();
        list.push_back(static_cast<int>(m));
    }
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const auto& n = FItems[i]->Settled各班涉评人数Array();
        const auto& s = FItems[i]->Settled各班积值Array();
        for (int c = 0; c < FK; ++c) {
            FN[At(i, c)] = n[static_cast<std::size_t>(c)];
            FS[At(i, c)] = s[static_cast<std::size_t>(c)];
        }
    }
    FCountSums.assign(FCountItems.size() * static_cast<std::size_t>(FK), 0.0);
    for (std::size_t i = 0; i < FCountItems.size(); ++i) {
        const auto& sums = FCountItems[i]->Settled各班积数Array();
        for (int c = 0; c < FK && c < static_cast<int>(sums.size()); ++c)
            FCountSums[At(i, c)] = sums[static_cast<std::size_t>(c)];
    }
}

double TMeansModel::Cube(std::size_t item, double sum, double sum2) const
{
    const double mean = sum / FK;
    return Cubed(std::sqrt(std::max(0.0, sum2 / FK - mean * mean)) / FPC0[item]);
}

const TMeansModel::TDifferences* TMeansModel::Differences(int a, int b)
{
    const int ga = FGroup[static_cast<std::size_t>(a)], gb = FGroup[static_cast<std::size_t>(b)];
    if (ga == gb)
        return nullptr;
    const auto key =
        static_cast<std::uint64_t>(ga) * static_cast<std::uint64_t>(FGroups) + static_cast<std::uint64_t>(gb);
    // Its place in the store: in a table of every two groups while that stays small, else in
    // a hash.
    int& at = FDiffIndex.empty() ? FDiffHash.try_emplace(key, -1).first->second : FDiffIndex[key];
    if (at < 0) {
        at = static_cast<int>(FDiffStore.size());
        FDiffKeys.push_back(key);
        FDiffStore.push_back(
            Differences(FKey[static_cast<std::size_t>(a)], FKey[static_cast<std::size_t>(b)]));
    }
    return &FDiffStore[static_cast<std::size_t>(at)];
}

bool TMeansModel::TradesCounts(const TDifferences& differences, int p, int q) const
{
    for (const auto& [item, difference] : differences.Counts)
        if (FCountSums[At(static_cast<std::size_t>(item), p)] -
                FCountSums[At(static_cast<std::size_t>(item), q)] !=
            difference)
            return false;
    return true;
}

TMeansModel::TDifferences TMeansModel::Differences(const std::vector<std::pair<int, double>>& a,
                                                   const std::vector<std::pair<int, double>>& b)
{
    TDifferences out;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
            out.Counts.push_back(a[i++]);
        } else if (i == a.size() || b[j].first < a[i].first) {
            out.Counts.emplace_back(b[j].first, -b[j].second);
            ++j;
        } else {
            if (a[i].second != b[j].second)
                out.Counts.emplace_back(a[i].first, a[i].second - b[j].second);
            ++i;
            ++j;
        }
    }
    for (const auto& [count, difference] : out.Counts)
        out.Mask |= std::uint64_t{1} << (static_cast<unsigned>(count) % 64);
    return out;
}

double TMeansModel::Delta(int a, int b) const
{
    const std::size_t items = FItems.size();
    const double* va = &FValue[static_cast<std::size_t>(a) * items];
    const double* vb = &FValue[static_cast<std::size_t>(b) * items];
    const int* ca = &FConcerned[static_cast<std::size_t>(a) * items];
    const int* cb = &FConcerned[static_cast<std::size_t>(b) * items];
    const double invK = 1.0 / FK;
    double delta = 0;
    for (std::size_t i = 0; i < items; ++i) {
        const int dc = cb[i] - ca[i];
        const double dv = vb[i] - va[i];
        if (dc == 0 && dv == 0)
            continue;
        const TItemView& v = FView[i];
        double ap, aq;
        if (dc == 0) {
            ap = v.Ap + dv * v.InvNp;
            aq = v.Aq - dv * v.InvNq;
        } else {
            ap = Average(i, v.Np + dc, v.Sp + dv);
            aq = Average(i, v.Nq - dc, v.Sq - dv);
        }
        const double sum = v.RestSum + ap + aq;
        const double sum2 = v.RestSum2 + ap * ap + aq * aq;
        const double mean = sum * invK;
        const double r = std::sqrt(std::max(0.0, sum2 * invK - mean * mean)) / FPC0[i];
        const double range =
            (std::max(std::max(ap, aq), v.HighOther) - std::min(std::min(ap, aq), v.LowOther)) / FPC0[i];
        delta += Cubed(r) - FR3[i] + kRangeWeight * (Cubed(range) - FRange3[i]);
    }
    return delta;
}

void TMeansModel::View(int p, int q)
{
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        TItemView& v = FView[i];
        const std::size_t kp = At(i, p), kq = At(i, q);
        v.Ap = FA[kp];
        v.Aq = FA[kq];
        v.InvNp = FInvN[kp];
        v.InvNq = FInvN[kq];
        v.Np = FN[kp];
        v.Nq = FN[kq];
        v.Sp = FS[kp];
        v.Sq = FS[kq];
        v.RestSum = FSumA[i] - FA[kp] - FA[kq];
        v.RestSum2 = FSumA2[i] - FA[kp] * FA[kp] - FA[kq] * FA[kq];
        v.HighOther = -std::numeric_limits<double>::infinity();
        v.LowOther = std::numeric_limits<double>::infinity();
        for (int c : FHigh[i])
            if (c >= 0 && c != p && c != q) {
                v.HighOther = FA[At(i, c)];
                break;
            }
        for (int c : FLow[i])
            if (c >= 0 && c != p && c != q) {
                v.LowOther = FA[At(i, c)];
                break;
            }
    }
}

void TMeansModel::Exchanged(int a, int b)
{
    if (FJournaling)
        FJournal.emplace_back(a, b);
    const int p = Ban(a), q = Ban(b);
    const std::size_t items = FItems.size();
    const std::size_t ra = static_cast<std::size_t>(a) * items, rb = static_cast<std::size_t>(b) * items;
    const bool resum = ++FSinceResum >= kResumEvery;
    if (resum)
        FSinceResum = 0;
    for (std::size_t i = 0; i < items; ++i) {
        const int dc = FConcerned[rb + i] - FConcerned[ra + i];
        const double dv = FValue[rb + i] - FValue[ra + i];
        if (dc == 0 && dv == 0)
            continue;
        const std::size_t kp = At(i, p), kq = At(i, q);
        FN[kp] += dc;
        FS[kp] += dv;
        FN[kq] -= dc;
        FS[kq] -= dv;
        if (resum) {
            Resum(i);
            continue;
        }
        FInvN[kp] = FN[kp] ? 1.0 / FN[kp] : 0.0;
        FInvN[kq] = FN[kq] ? 1.0 / FN[kq] : 0.0;
        const double ap = Average(i, FN[kp], FS[kp]);
        const double aq = Average(i, FN[kq], FS[kq]);
        FSumA[i] += ap + aq - FA[kp] - FA[kq];
        FSumA2[i] += ap * ap + aq * aq - FA[kp] * FA[kp] - FA[kq] * FA[kq];
        FA[kp] = ap;
        FA[kq] = aq;
        FR3[i] = Cube(i, FSumA[i], FSumA2[i]);
        UpdateExtremes(i, p, q);
    }
    for (const auto& [item, amount] : FKey[static_cast<std::size_t>(a)]) {
        FCountSums[At(static_cast<std::size_t>(item), p)] -= amount;
        FCountSums[At(static_cast<std::size_t>(item), q)] += amount;
    }
    for (const auto& [item, amount] : FKey[static_cast<std::size_t>(b)]) {
        FCountSums[At(static_cast<std::size_t>(item), q)] -= amount;
        FCountSums[At(static_cast<std::size_t>(item), p)] += amount;
    }
    // a takes b's place in q's list and b a's in p's.
    const std::size_t pa = FPos[static_cast<std::size_t>(a)], pb = FPos[static_cast<std::size_t>(b)];
    FMembers[static_cast<std::size_t>(p)][pa] = b;
    FMembers[static_cast<std::size_t>(q)][pb] = a;
    FPos[static_cast<std::size_t>(a)] = pb;
    FPos[static_cast<std::size_t>(b)] = pa;
    std::swap(FBan[static_cast<std::size_t>(a)], FBan[static_cast<std::size_t>(b)]);
}

void TMeansModel::Resum(std::size_t i)
{
    double sum = 0, sum2 = 0;
    for (int c = 0; c < FK; ++c) {
        const std::size_t k = At(i, c);
        FInvN[k] = FN[k] ? 1.0 / FN[k] : 0.0;
        FA[k] = Average(i, FN[k], FS[k]);
        sum += FA[k];
        sum2 += FA[k] * FA[k];
    }
    FSumA[i] = sum;
    FSumA2[i] = sum2;
    FR3[i] = Cube(i, sum, sum2);
    FindExtremes(i);
}

void TMeansModel::UpdateExtremes(std::size_t i, int p, int q)
{
    auto& high = FHigh[i];
    auto& low = FLow[i];
    auto on = [&](const std::array<int, 3>& list) {
        for (int c : list)
            if (c < 0 || c == p || c == q)
                return true;
        return false;
    };
    if (on(high) || on(low)) {
        FindExtremes(i);
        return;
    }
    for (int c : {p, q})
        PlaceAmongExtremes(i, c);
    FRange3[i] = Cubed((FA[At(i, high[0])] - FA[At(i, low[0])]) / FPC0[i]);
}

void TMeansModel::FindExtremes(std::size_t i)
{
    auto& high = FHigh[i];
    auto& low = FLow[i];
    high.fill(-1);
    low.fill(-1);
    for (int c = 0; c < FK; ++c)
        PlaceAmongExtremes(i, c);
    FRange3[i] = Cubed((FA[At(i, high[0])] - FA[At(i, low[0])]) / FPC0[i]);
}

void TMeansModel::PlaceAmongExtremes(std::size_t i, int c)
{
    const double v = FA[At(i, c)];
    int h = c;
    for (int& slot : FHigh[i])
        if (h >= 0 && (slot < 0 || v > FA[At(i, slot)]))
            std::swap(slot, h);
    int l = c;
    for (int& slot : FLow[i])
        if (l >= 0 && (slot < 0 || v < FA[At(i, slot)]))
            std::swap(slot, l);
}

double TMeansModel::SubjectsPart() const
{
    double sum = 0;
    for (double r3 : FR3)
        sum += r3;
    return sum;
}

double TMeansModel::RangeOf(int i) const
{
    const auto item = static_cast<std::size_t>(i);
    return FA[At(item, FHigh[item][0])] - FA[At(item, FLow[item][0])];
}

double TMeansModel::Lean(int c) const
{
    double sum = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        sum += FA[At(i, c)] / FPC0[i];
    return sum;
}

bool TMeansModel::KeepsCounts(int a, int b)
{
    if (Ban(a) == Ban(b))
        return false;
    const TDifferences* d = Differences(a, b);
    return !d || TradesCounts(*d, Ban(a), Ban(b));
}

double TMeansModel::ExchangeDelta(int a, int b)
{
    View(Ban(a), Ban(b));
    return Delta(a, b);
}

int TMeansModel::PlaceMissingMarks()
{
    const std::size_t items = FItems.size();
    std::vector<std::pair<double, int>> missing; // size of the deviations, student
    std::vector<double> deviation(FStudents.size() * items, 0.0);
    for (std::size_t m = 0; m < FStudents.size(); ++m) {
        bool gap = false;
        double size = 0;
        for (std::size_t i = 0; i < items; ++i) {
            if (!FConcerned[m * items + i]) {
                gap = true;
                continue;
            }
            const double d = (FValue[m * items + i] - FRef[i]) / FPC0[i];
            deviation[m * items + i] = d;
            size += d * d;
        }
        if (gap)
            missing.emplace_back(size, static_cast<int>(m));
    }
    if (missing.size() < 2 && FK < 2)
        return 0;
    // The largest first; among equal ones, in list order.
    std::stable_sort(missing.begin(), missing.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<double> sum(static_cast<std::size_t>(FK) * items, 0.0);
    std::vector<int> held(static_cast<std::size_t>(FK), 0);
    int moved = 0;
    for (const auto& entry : missing) {
        // A plain name, not a structured binding: the lambda below captures it.
        const int m = entry.second;
        const double* u = &deviation[static_cast<std::size_t>(m) * items];
        // What the class's sum of deviations gains in square, class by class: the least wins,
        // then the class holding fewer of these students, then his own class.
        int target = -1;
        double bestCost = 0;
        for (int c = 0; c < FK; ++c) {
            double cost = 0;
            const double* s = &sum[static_cast<std::size_t>(c) * items];
            for (std::size_t i = 0; i < items; ++i)
                cost += 2 * s[i] * u[i] + u[i] * u[i];
            const auto better = [&] {
                if (target < 0 || cost < bestCost - kTolerance)
                    return true;
                if (cost > bestCost + kTolerance)
                    return false;
                if (held[static_cast<std::size_t>(c)] != held[static_cast<std::size_t>(target)])
                    return held[static_cast<std::size_t>(c)] < held[static_cast<std::size_t>(target)];
                return c == Ban(m);
            };
            if (better()) {
                target = c;
                bestCost = cost;
            }
        }
        if (target != Ban(m)) {
            // The kin in the target class whose exchange costs least; none: he stays.
            int partner = -1;
            double least = 0;
            for (int b : FMembers[static_cast<std::size_t>(target)]) {
                if (!KeepsCounts(m, b))
                    continue;
                bool alsoMissing = false;
                for (std::size_t i = 0; i < items; ++i)
                    alsoMissing = alsoMissing || !FConcerned[static_cast<std::size_t>(b) * items + i];
                if (alsoMissing)
                    continue;
                const double d = ExchangeDelta(m, b);
                if (partner < 0 || d < least) {
                    partner = b;
                    least = d;
                }
            }
            if (partner >= 0) {
                Exchanged(m, partner);
                ++moved;
            } else {
                target = Ban(m);
            }
        }
        ++held[static_cast<std::size_t>(target)];
        for (std::size_t i = 0; i < items; ++i)
            sum[static_cast<std::size_t>(target) * items + i] += u[i];
    }
    return moved;
}
