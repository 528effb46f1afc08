// The polishing phase after the exchange trips.
#include "division/polish.h"

#include "common/numeric.h"
#include "common/progress.h"
#include "division/ban.h"
#include "division/evbook.h"
#include "division/inst.h"
#include "division/student.h"
#include "division/switch2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// Near partners kept per student, and how many drawn students they are chosen from.
constexpr int kNearPartners = 12;
constexpr int kPartnerDraws = 96;
// Pairs tried per division item and pass of the division phase.
constexpr int kCountTries = 16;
// Exchanges weighed in the model of class averages that count as one tried exchange of the budget
// (one tried through the book costs about as much).
constexpr long long kWeighedPerTry = 32;
// Exchanges in a row between two classes, of which the best prefix is kept.
constexpr int kPairDepth = 16;
// A pass ends early after this many exchanges without a better prefix.
constexpr std::size_t kPassStall = 8;
// Sweeps over the pairs of classes end when one lowers the energy by less than this share (and a
// last sweep over every pair finds no more than that either), or after kMaxSweeps.
constexpr double kSweepGainShare = 0.01;
constexpr int kMaxSweeps = 8;
// Rounds of a kick and a pass after the sweeps, and the exchanges of a kick.
constexpr long long kIlsPairPasses = 600;
constexpr int kKicks = 3;
// The weight of the ranges of class averages beside their SDs in the model's energy.
constexpr double kRangeWeight = 0.1;
// Changes the model sees below this are taken for rounding.
constexpr double kModelTolerance = 1e-11;
// Up to this many groups of students alike in every count, where two groups differ is kept in a
// table (4 bytes for every two groups), beyond in a hash.
constexpr int kDenseGroups = 4096;

// The free students of every class, kept in step with the exchanges the phase makes.
class TFreeByBan
{
public:
    explicit TFreeByBan(const TInst& inst)
        : FOf(static_cast<std::size_t>(inst.Bans().Count())), FPos(inst.Students().size(), 0)
    {
        for (TStudent* s : inst.Students()) {
            if (!s->IsFree() || !s->SettledBan())
                continue;
            auto& list = FOf[static_cast<std::size_t>(s->SettledBan()->Index())];
            FPos[static_cast<std::size_t>(s->Index())] = list.size();
            list.push_back(s);
        }
        for (std::size_t b = 0; b < FOf.size(); ++b)
            if (!FOf[b].empty())
                FBansWithFree.push_back(static_cast<int>(b));
    }

    const std::vector<int>& BansWithFree() const { return FBansWithFree; }
    const std::vector<TStudent*>& Of(int ban) const { return FOf[static_cast<std::size_t>(ban)]; }
    bool HasFree(int ban) const { return !FOf[static_cast<std::size_t>(ban)].empty(); }
    TStudent* Draw(int ban) const
    {
        const auto& list = FOf[static_cast<std::size_t>(ban)];
        return list[static_cast<std::size_t>(RandomInt(static_cast<int>(list.size())))];
    }
    // a and b have just traded classes: a is now in b's old class and the other way round.
    void Exchanged(TStudent* a, TStudent* b)
    {
        auto& la = FOf[static_cast<std::size_t>(a->SettledBan()->Index())];
        auto& lb = FOf[static_cast<std::size_t>(b->SettledBan()->Index())];
        const std::size_t pa = FPos[static_cast<std::size_t>(a->Index())];
        const std::size_t pb = FPos[static_cast<std::size_t>(b->Index())];
        // a took b's place in b's old list (now a's class) and b took a's.
        la[pb] = a;
        lb[pa] = b;
        FPos[static_cast<std::size_t>(a->Index())] = pb;
        FPos[static_cast<std::size_t>(b->Index())] = pa;
    }

private:
    std::vector<std::vector<TStudent*>> FOf;
    std::vector<std::size_t> FPos;
    std::vector<int> FBansWithFree;
};

// The classes with the most and the fewest of a count, among those with free students; false
// without a spread.
bool ExtremeBans(const TEV班积序列& item, const TFreeByBan& free, int& high, int& low)
{
    const std::vector<double>& figures = item.Settled各班积数Array();
    high = low = -1;
    for (int b = 0; b < static_cast<int>(figures.size()); ++b) {
        if (!free.HasFree(b))
            continue;
        if (high < 0 || figures[static_cast<std::size_t>(b)] > figures[static_cast<std::size_t>(high)])
            high = b;
        if (low < 0 || figures[static_cast<std::size_t>(b)] < figures[static_cast<std::size_t>(low)])
            low = b;
    }
    return high >= 0 && low >= 0 && high != low &&
           figures[static_cast<std::size_t>(high)] > figures[static_cast<std::size_t>(low)];
}

// What a student adds to every count (segments, division items, groups; without divisions, all but
// the division items), in the order of the items. The visits alone do not tell: every student
// visits each division item, and each segment of his subjects.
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

// Students who add the same amounts to every count but the division items: exchanging two of
// them moves division counts (sex, say) and class averages only. Wished students have no kin
// (their class is part of their score).
class TKinButDivisions
{
public:
    explicit TKinButDivisions(const TStudentList& free)
    {
        std::map<std::vector<std::pair<const TEVItem*, double>>, int> ids;
        for (TStudent* s : free) {
            if (static_cast<std::size_t>(s->Index()) >= FKey.size())
                FKey.resize(static_cast<std::size_t>(s->Index()) + 1, -1);
            if (s->BWK() == bwkWish)
                continue;
            FKey[static_cast<std::size_t>(s->Index())] =
                ids.emplace(CountAmounts(s, false), static_cast<int>(ids.size())).first->second;
        }
    }
    int Of(const TStudent* s) const
    {
        const auto i = static_cast<std::size_t>(s->Index());
        return i < FKey.size() ? FKey[i] : -1;
    }

private:
    std::vector<int> FKey;
};

// The class averages of every subject, kept beside the book for the exchanges that move nothing
// else: exchanges of free students, none of them wished, that leave every count (segments,
// division items, groups) with the same class sums up to their order. Wherever two such students
// add different amounts to a count, their classes' sums of it differ by just that and trade
// places, so every count item scores as before and only the subjects' part of the evaluation,
// J = Σ (SD of the class averages / PC0)³, moves. The model works that out in a few operations
// per subject, together with R = Σ (range of the class averages / PC0)³ (the three highest and
// lowest classes of each subject are kept, enough for the range after two classes changed), and
// lowers the energy J + kRangeWeight·R: J is what the book scores, the ranges are what a teacher
// reads first. Averages are kept relative to the grade's, so that the SDs come out without
// cancellation.
class TMeansModel
{
public:
    // The counts where two students add different amounts, with the first one's amount less the
    // second's, and a mask of those counts (bit: count number modulo 64).
    struct TDifferences
    {
        std::vector<std::pair<int, double>> Counts;
        std::uint64_t Mask = 0;
    };

    TMeansModel(const TEVBook& book, const TStudentList& free, int classes) : FK(classes)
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

    bool Empty() const { return FStudents.empty() || FItems.empty() || FK < 2; }
    int Count() const { return static_cast<int>(FStudents.size()); }
    TStudent* Student(int m) const { return FStudents[static_cast<std::size_t>(m)]; }
    int Ban(int m) const { return FBan[static_cast<std::size_t>(m)]; }

    // J + kRangeWeight·R.
    double Energy() const
    {
        double sum = 0;
        for (std::size_t i = 0; i < FR3.size(); ++i)
            sum += FR3[i] + kRangeWeight * FRange3[i];
        return sum;
    }

    // Variable-depth exchanges between classes p and q (after Kernighan and Lin): up to
    // kPairDepth exchanges in a row, each the one that lowers the energy most (or raises it
    // least) among the students not moved yet, ending early after kPassStall exchanges without a
    // better prefix; the prefix that lowers the energy most is kept. Returns the change of the
    // energy; weighed counts the exchanges weighed.
    double PairPass(int p, int q, long long& weighed)
    {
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
        double energy = 0, best = -kModelTolerance;
        std::size_t bestLength = 0;
        for (int step = 0; step < kPairDepth && !open.empty() && made.size() < bestLength + kPassStall;
             ++step) {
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
            if (energy < best) {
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

    // From here on every exchange is noted, so that Rewind can take them back.
    void Mark()
    {
        FJournal.clear();
        FJournaling = true;
    }
    // Takes back every exchange since Mark.
    void Rewind()
    {
        FJournaling = false;
        for (auto it = FJournal.rbegin(); it != FJournal.rend(); ++it)
            Exchanged(it->first, it->second);
        FJournal.clear();
    }
    // Keeps the exchanges since Mark.
    void Unmark()
    {
        FJournaling = false;
        FJournal.clear();
    }

    // Exchanges a student of class p drawn at random with a kin of his (one of his group) drawn
    // in class q, whatever it does to the energy; false when q holds no kin of his.
    bool KickBetween(int p, int q)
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

private:
    // Takes the placement in hand and its figures from the book (the averages are worked out once
    // the grade's are known).
    void TakeFigures()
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

    static double Cubed(double x) { return x * x * x; }
    std::size_t At(std::size_t item, int ban) const
    {
        return item * static_cast<std::size_t>(FK) + static_cast<std::size_t>(ban);
    }
    double Average(std::size_t item, int n, double sum) const { return (n ? sum / n : 0.0) - FRef[item]; }
    double Cube(std::size_t item, double sum, double sum2) const
    {
        const double mean = sum / FK;
        return Cubed(std::sqrt(std::max(0.0, sum2 / FK - mean * mean)) / FPC0[item]);
    }

    // Where students a and b add different amounts to the counts, with a's amount less b's; null
    // when nowhere (students of one group add the same to every count). Looked up once for two
    // groups.
    const TDifferences* Differences(int a, int b)
    {
        const int ga = FGroup[static_cast<std::size_t>(a)], gb = FGroup[static_cast<std::size_t>(b)];
        if (ga == gb)
            return nullptr;
        const auto key = static_cast<std::uint64_t>(ga) * static_cast<std::uint64_t>(FGroups) +
                         static_cast<std::uint64_t>(gb);
        // Its place in the store: in a table of every two groups while that stays small, else in
        // a hash.
        int& at = FDiffIndex.empty() ? FDiffHash.try_emplace(key, -1).first->second : FDiffIndex[key];
        if (at < 0) {
            at = static_cast<int>(FDiffStore.size());
            FDiffStore.push_back(
                Differences(FKey[static_cast<std::size_t>(a)], FKey[static_cast<std::size_t>(b)]));
        }
        return &FDiffStore[static_cast<std::size_t>(at)];
    }
    // Whether an exchange with these differences between a student of p and one of q keeps
    // every count's class sums up to their order: p's and q's sums differ by just as much.
    bool TradesCounts(const TDifferences& differences, int p, int q) const
    {
        for (const auto& [item, difference] : differences.Counts)
            if (FCountSums[At(static_cast<std::size_t>(item), p)] -
                    FCountSums[At(static_cast<std::size_t>(item), q)] !=
                difference)
                return false;
        return true;
    }
    // The counts where key a and key b differ, with a's amount less b's.
    static TDifferences Differences(const std::vector<std::pair<int, double>>& a,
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

    // The change of the energy if students a and b traded classes.
    double Delta(int a, int b) const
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

    // What Delta reads of the classes p and q and of the others, taken before weighing the
    // exchanges between p and q in one placement.
    void View(int p, int q)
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

    // Students a and b trade classes. The sums over the classes follow the change; every so
    // often they are taken again from the averages, so that rounding cannot pile up.
    void Exchanged(int a, int b)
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

    void Resum(std::size_t i)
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

    // After classes p and q changed: the lists of the highest and lowest classes stay right
    // unless one of the two was on them (then they are found again) or now belongs there.
    void UpdateExtremes(std::size_t i, int p, int q)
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

    // The three classes of the highest and of the lowest averages of item i (fewer with fewer
    // classes, the rest -1), and its range.
    void FindExtremes(std::size_t i)
    {
        auto& high = FHigh[i];
        auto& low = FLow[i];
        high.fill(-1);
        low.fill(-1);
        for (int c = 0; c < FK; ++c)
            PlaceAmongExtremes(i, c);
        FRange3[i] = Cubed((FA[At(i, high[0])] - FA[At(i, low[0])]) / FPC0[i]);
    }
    // Class c onto item i's lists of the highest and lowest classes where its average belongs,
    // moving the ones below it down (and the last off).
    void PlaceAmongExtremes(std::size_t i, int c)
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

    int FK;
    std::vector<const TEVMaverage*> FItems;
    std::vector<double> FPC0, FRef;
    std::vector<const TEV班积序列*> FCountItems;
    std::vector<TStudent*> FStudents;
    std::vector<std::vector<std::pair<int, double>>> FKey; // per student: what he adds to each count
    std::vector<int> FGroup;                               // per student: his key's number
    int FGroups = 0;
    // Where two groups differ, and per two groups its place there (-1 before it is looked up).
    std::deque<TDifferences> FDiffStore;
    std::vector<int> FDiffIndex;
    std::unordered_map<std::uint64_t, int> FDiffHash;
    std::vector<int> FBan;
    std::vector<std::vector<int>> FMembers; // per class: its students in the model
    std::vector<std::size_t> FPos;          // per student: his place in his class's list
    std::vector<int> FConcerned;            // student-major, a row of the subjects per student
    std::vector<double> FValue;
    std::vector<int> FN;       // subject-major, a row of the classes per subject
    std::vector<double> FInvN; // 1/FN, 0 for none
    std::vector<double> FS;    // class sums
    std::vector<double> FA;    // class averages, relative to the grade's
    std::vector<double> FSumA, FSumA2, FR3, FRange3;
    std::vector<std::array<int, 3>> FHigh, FLow;
    struct TItemView
    {
        double Ap, Aq, InvNp, InvNq, Sp, Sq, RestSum, RestSum2, HighOther, LowOther;
        int Np, Nq;
    };
    std::vector<TItemView> FView;   // per subject, for the two classes being weighed
    std::vector<double> FCountSums; // count-major, a row of the classes per count
    int FSinceResum = 0;
    static constexpr int kResumEvery = 256;
    bool FJournaling = false;
    std::vector<std::pair<int, int>> FJournal; // the exchanges since Mark
};

// For every free student, a few free students much like him over every balanced quantity of the
// task (the difference the pair list sorts by), chosen among students drawn at random: exchanging
// two such students is a small move, the kind that repairs a placement after a kick.
class TNearPartners
{
public:
    TNearPartners(const TPairDifference& diff, const TStudentList& free, std::size_t students) : FOf(students)
    {
        const int n = static_cast<int>(free.size());
        std::vector<std::pair<double, int>> drawn;
        for (int i = 0; n > 1 && i < n; ++i) {
            drawn.clear();
            const int draws = std::min(kPartnerDraws, n - 1);
            for (int k = 0; k < draws; ++k) {
                int j = RandomInt(n - 1);
                if (j >= i)
                    ++j;
                drawn.emplace_back(diff.Difference(static_cast<std::size_t>(i), static_cast<std::size_t>(j)),
                                   j);
            }
            const std::size_t keep = std::min<std::size_t>(kNearPartners, drawn.size());
            std::partial_sort(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(keep), drawn.end());
            auto& list = FOf[static_cast<std::size_t>(free[static_cast<std::size_t>(i)]->Index())];
            for (std::size_t k = 0; k < keep; ++k)
                list.push_back(free[static_cast<std::size_t>(drawn[k].second)]);
        }
    }
    const std::vector<TStudent*>& Of(const TStudent* s) const
    {
        return FOf[static_cast<std::size_t>(s->Index())];
    }

private:
    std::vector<std::vector<TStudent*>> FOf;
};

// One run of the phase: the placement in hand, the exchanges made since the best one met, and
// the counts.
class TPolisher
{
public:
    TPolisher(TInst& inst, TFreeByBan& free, TPolishOutcome& outcome, TProgress* progress)
        : FBook(inst.EVBook()), FFree(free), FOutcome(outcome), FProgress(progress), FBest(FBook.Evaluation())
    {
        for (const auto& item : FBook.Items())
            if (item->Kind() == TEVKind::Maverage)
                FMeans.push_back(static_cast<const TEVMaverage*>(item.get()));
        FSpread = FBestSpread = MeanSpread();
    }

    // False once the budget is spent or a stop was asked for.
    bool CanTry()
    {
        if (FOutcome.Tried >= FOutcome.Budget)
            return false;
        if (ProgressStopRequested(FProgress)) {
            FOutcome.Stopped = true;
            return false;
        }
        return true;
    }

    // Tries an exchange and keeps it when it raises the evaluation without widening the largest
    // spread of class averages.
    bool TryExchange(TStudent* a, TStudent* b, bool guardSpread = true)
    {
        Count();
        const double before = FBook.Evaluation();
        // A refused exchange comes back to this placement: its items take back their scores.
        FBook.Checkpoint();
        a->ExchangeWithAnother(b);
        if (FBook.Evaluation() > before) {
            const double spread = MeanSpread();
            if (!guardSpread || spread <= FSpread) {
                FSpread = spread;
                Made(a, b);
                return true;
            }
        }
        a->ExchangeWithAnother(b);
        return false;
    }

    // Makes an exchange whatever it does to the evaluation; not a try (the model weighed it).
    void Move(TStudent* a, TStudent* b)
    {
        a->ExchangeWithAnother(b);
        Made(a, b);
        FSpread = MeanSpread();
    }

    // A draw that found no exchange to try counts as a try, so that the budget always ends the phase.
    void CountMiss() { Count(); }
    // Exchanges weighed in the model of class averages, kWeighedPerTry to a tried exchange, up to
    // the budget.
    void CountWeighed(long long n)
    {
        FWeighed += n;
        for (; FWeighed >= kWeighedPerTry && FOutcome.Tried < FOutcome.Budget; FWeighed -= kWeighedPerTry)
            Count();
    }

    // Keeps the placement in hand when it is better than the best so far (with guardSpread, and its
    // largest range of class averages no wider), else goes back to that.
    void Settle(bool guardSpread = true)
    {
        if (FBook.Evaluation() > FBest && (!guardSpread || FSpread <= FBestSpread)) {
            FBest = FBook.Evaluation();
            FBestSpread = FSpread;
            ++FOutcome.Improved;
            FLog.clear();
        } else {
            GoBackToBest();
        }
    }

    void GoBackToBest()
    {
        for (auto it = FLog.rbegin(); it != FLog.rend(); ++it) {
            it->first->ExchangeWithAnother(it->second);
            FFree.Exchanged(it->first, it->second);
        }
        FLog.clear();
        FSpread = FBestSpread;
    }

    // The end, at the budget or a stop: the better of the placement in hand and the best one.
    // A phase that ends before its budget is spent is complete all the same.
    void Finish()
    {
        Settle();
        ProgressSet(FProgress, FOutcome.Stopped ? FOutcome.Tried : FOutcome.Budget);
    }

private:
    // The largest range of class averages over the subjects, each relative to its item's PC0 (the
    // scale the book scores it on): what a teacher reads first in a division.
    double MeanSpread() const
    {
        double worst = 0;
        for (const TEVMaverage* item : FMeans) {
            if (item->Visited涉评人数() == 0)
                continue;
            const std::vector<double> v = item->AveragesForSpread();
            if (v.size() < 2)
                continue;
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            worst = std::max(worst, (*hi - *lo) / item->GetPC0());
        }
        return worst;
    }

    // Every try is reported, as in the trips, so that a stop is seen before the next one.
    void Count()
    {
        ++FOutcome.Tried;
        ProgressStep(FProgress, 1);
    }
    void Made(TStudent* a, TStudent* b)
    {
        FFree.Exchanged(a, b);
        FLog.emplace_back(a, b);
    }

    TEVBook& FBook;
    TFreeByBan& FFree;
    TPolishOutcome& FOutcome;
    TProgress* FProgress;
    double FBest;
    std::vector<const TEVMaverage*> FMeans;
    double FSpread = 0;     // MeanSpread of the placement in hand
    double FBestSpread = 0; // and of the best one
    std::vector<std::pair<TStudent*, TStudent*>> FLog;
    long long FWeighed = 0;
};

// Sweeps of variable-depth passes over the pairs of classes of the model, counting what they
// weigh against the polisher's budget. A pair whose last pass found nothing is passed over until
// one of its classes changes.
class TPairSweeps
{
public:
    TPairSweeps(TMeansModel& model, TPolisher& polisher, int classes)
        : FModel(model), FPolisher(polisher), FK(classes), FChanges(static_cast<std::size_t>(classes), 0),
          FSeen(static_cast<std::size_t>(classes) * static_cast<std::size_t>(classes), {-1, -1})
    {
    }

    // One sweep over the pairs that may gain (with every, over all of them); returns the change
    // of the energy. complete turns false when the budget or a stop request cut it short.
    double Sweep(bool every, bool& complete)
    {
        double gain = 0;
        for (int p = 0; p < FK; ++p)
            for (int q = p + 1; q < FK; ++q) {
                const std::pair<long long, long long> now{FChanges[static_cast<std::size_t>(p)],
                                                          FChanges[static_cast<std::size_t>(q)]};
                auto& last = FSeen[static_cast<std::size_t>(p * FK + q)];
                if (!every && last == now)
                    continue;
                if (!FPolisher.CanTry()) {
                    complete = false;
                    return gain;
                }
                long long weighed = 0;
                const double g = FModel.PairPass(p, q, weighed);
                FPolisher.CountWeighed(weighed);
                if (g < 0) {
                    gain += g;
                    ++FChanges[static_cast<std::size_t>(p)];
                    ++FChanges[static_cast<std::size_t>(q)];
                } else {
                    last = now;
                }
            }
        return gain;
    }

    // A pass between classes p < q whatever their last one found; its change of the energy.
    double PassOne(int p, int q)
    {
        long long weighed = 0;
        const double gain = FModel.PairPass(p, q, weighed);
        FPolisher.CountWeighed(weighed);
        return gain;
    }
    // Class ban changed outside a sweep.
    void Changed(int ban) { ++FChanges[static_cast<std::size_t>(ban)]; }

private:
    TMeansModel& FModel;
    TPolisher& FPolisher;
    int FK;
    std::vector<long long> FChanges; // per class: times it changed
    // Per pair: its classes' changes when its last pass found nothing.
    std::vector<std::pair<long long, long long>> FSeen;
};

} // namespace

TPolishOutcome PolishPlacement(TInst& inst, long long budget, TProgress* progress)
{
    TPolishOutcome outcome;
    outcome.Budget = std::max(0LL, budget);
    TEVBook& book = inst.EVBook();
    outcome.EvaluationBefore = outcome.EvaluationAfter = book.Evaluation();
    TFreeByBan free(inst);
    const std::vector<int>& bans = free.BansWithFree();
    // Exchanges need free students in two classes at least.
    if (outcome.Budget == 0 || bans.size() < 2)
        return outcome;
    outcome.Ran = true;
    ProgressTitle(progress, QStringLiteral("正在精细优化,请稍候..."));
    ProgressReset(progress, outcome.Budget);

    TStudentList freeStudents;
    std::vector<std::size_t> position(inst.Students().size(), 0);
    for (TStudent* s : inst.Students())
        if (s->IsFree() && s->SettledBan()) {
            position[static_cast<std::size_t>(s->Index())] = freeStudents.size();
            freeStudents.push_back(s);
        }
    const TPairDifference diff(&inst, freeStudents);
    const TNearPartners near(diff, freeStudents, inst.Students().size());
    TPolisher polisher(inst, free, outcome, progress);
    const int nFree = static_cast<int>(freeStudents.size());
    // First the small moves the trips left untried: near partners of every student, until a
    // sweep over the grade keeps nothing.
    for (bool kept = true; kept;) {
        kept = false;
        for (int i = 0; i < nFree && polisher.CanTry(); ++i) {
            TStudent* s = freeStudents[static_cast<std::size_t>(i)];
            for (TStudent* p : near.Of(s))
                if (p->SettledBan() != s->SettledBan() && polisher.CanTry() && polisher.TryExchange(s, p))
                    kept = true;
        }
        if (outcome.Tried >= outcome.Budget || outcome.Stopped)
            kept = false;
    }
    polisher.Settle();

    // Division counts (sex, say): a student of the class with the most of an item and one without
    // it of the class with the fewest, alike in every other count, tried through the book, until a
    // pass over the items keeps nothing.
    const TKinButDivisions kinButDivisions(freeStudents);
    for (bool kept = true; kept && polisher.CanTry();) {
        kept = false;
        for (const auto& item : book.Items()) {
            if (item->Kind() != TEVKind::DivisionItem || !polisher.CanTry())
                continue;
            const auto& counts = static_cast<const TEVDivisionItem&>(*item);
            int high = -1, low = -1;
            if (!ExtremeBans(counts, free, high, low) ||
                counts.Settled各班积数Array()[static_cast<std::size_t>(high)] -
                        counts.Settled各班积数Array()[static_cast<std::size_t>(low)] <
                    2)
                continue;
            for (int k = 0; k < kCountTries && polisher.CanTry(); ++k) {
                TStudent* a = free.Draw(high);
                double amount = 0;
                if (kinButDivisions.Of(a) < 0 || !counts.GetStudentAmount(a, amount)) {
                    polisher.CountMiss();
                    continue;
                }
                // Among those that fit, the one most like a (so that class averages move least).
                TStudent* b = nullptr;
                double nearest = 0;
                for (TStudent* c : free.Of(low)) {
                    if (kinButDivisions.Of(c) != kinButDivisions.Of(a) || counts.GetStudentAmount(c, amount))
                        continue;
                    const double d = diff.Difference(position[static_cast<std::size_t>(a->Index())],
                                                     position[static_cast<std::size_t>(c->Index())]);
                    if (!b || d < nearest) {
                        b = c;
                        nearest = d;
                    }
                }
                if (!b) {
                    polisher.CountMiss();
                    continue;
                }
                if (polisher.TryExchange(a, b, false)) {
                    kept = true;
                    break;
                }
            }
        }
    }
    polisher.Settle(false);

    // Then the class averages, in the model of them: sweeps of variable-depth exchanges over the
    // pairs of classes until a sweep gains little, then rounds of a kick and sweeps; the
    // placement they end with is brought into the book and kept when the book's evaluation rises.
    TMeansModel model(book, freeStudents, inst.Bans().Count());
    if (!model.Empty() && polisher.CanTry()) {
        const int classes = inst.Bans().Count();
        TPairSweeps sweeps(model, polisher, classes);
        bool complete = true, every = false;
        for (int n = 0; complete && n < kMaxSweeps; ++n) {
            const double gain = sweeps.Sweep(every, complete);
            // A pair's pass depends on the other classes too (the SDs and ranges are taken over
            // all of them): before ending, one sweep over every pair.
            if (gain <= -kSweepGainShare * model.Energy())
                every = false;
            else if (every)
                break;
            else
                every = true;
        }
        // The sweeps end in a placement no pass between two classes improves, with a small grade
        // often short of what it allows. Then rounds, for kIlsPairPasses passes: a kick (kKicks
        // exchanges of kin between two classes drawn at random, whatever they cost) and a pass
        // between the two, kept when the energy ends below the best met and taken back
        // otherwise; and sweeps over the pairs the kept rounds touched.
        double best = model.Energy();
        for (long long round = 0; complete && round < kIlsPairPasses;) {
            if (!polisher.CanTry()) {
                complete = false;
                break;
            }
            const int p = RandomInt(classes);
            int q = RandomInt(classes - 1);
            if (q >= p)
                ++q;
            model.Mark();
            for (int kick = 0; kick < kKicks; ++kick)
                model.KickBetween(p, q);
            sweeps.PassOne(std::min(p, q), std::max(p, q));
            ++round;
            if (model.Energy() < best - kModelTolerance) {
                best = model.Energy();
                model.Unmark();
                sweeps.Changed(p);
                sweeps.Changed(q);
            } else {
                model.Rewind();
            }
        }
        for (double gain = -1; gain < 0 && complete;)
            gain = sweeps.Sweep(false, complete);
        // Into the book: each student not yet where the model put him exchanged with one in that
        // class who is not where he goes either, one who goes to the first's class if there is.
        std::vector<std::vector<int>> leaving(static_cast<std::size_t>(classes));
        for (int m = 0; m < model.Count(); ++m)
            if (model.Student(m)->SettledBan()->Index() != model.Ban(m))
                leaving[static_cast<std::size_t>(model.Student(m)->SettledBan()->Index())].push_back(m);
        // Every exchange brings one more student where he goes: the passes end.
        for (bool again = true; again;) {
            again = false;
            for (int m = 0; m < model.Count(); ++m) {
                TStudent* x = model.Student(m);
                const int from = x->SettledBan()->Index(), to = model.Ban(m);
                if (from == to)
                    continue;
                auto& there = leaving[static_cast<std::size_t>(to)];
                if (there.empty())
                    continue; // cannot happen: the model keeps class sizes
                std::size_t pick = 0;
                for (std::size_t k = 0; k < there.size(); ++k)
                    if (model.Ban(there[k]) == from) {
                        pick = k;
                        break;
                    }
                const int y = there[pick];
                there.erase(there.begin() + static_cast<std::ptrdiff_t>(pick));
                auto& here = leaving[static_cast<std::size_t>(from)];
                here.erase(std::find(here.begin(), here.end(), m));
                polisher.Move(x, model.Student(y));
                // y came to from: he leaves it again unless that is where he goes.
                if (model.Ban(y) != from)
                    here.push_back(y);
                again = true;
            }
        }
        polisher.Settle(false);
    }
    polisher.Finish();
    outcome.EvaluationAfter = book.Evaluation();
    return outcome;
}
