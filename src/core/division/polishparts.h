#pragma once

// The parts the polishing phase is built from: the free students of every class, kin of students
// by their counts, near partners, the run of the phase with its budget, and sweeps of passes
// between classes in the model of class averages.

#include "core/common/numeric.h"
#include "core/common/progress.h"
#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/meansmodel.h"
#include "core/division/polish.h"
#include "core/division/student.h"
#include "core/division/switch2.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace polishing {

// Near partners kept per student, and how many drawn students they are chosen from.
constexpr int kNearPartners = 12;
constexpr int kPartnerDraws = 96;
// Exchanges weighed in the model of class averages that count as one tried exchange of the budget
// (one tried through the book costs about as much).
constexpr long long kWeighedPerTry = 32;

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
inline bool ExtremeBans(const TEV班积序列& item, const TFreeByBan& free, int& high, int& low)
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

    // Tries left in the budget.
    long long Left() const { return std::max(0LL, FOutcome.Budget - FOutcome.Tried); }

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

    // Whether a placement that scores gain more than another and whose largest spread of class
    // averages is spread against the other's was is the better one. A wider spread is weighed in
    // the evaluation's own terms, as the model of class averages weighs ranges beside the
    // subjects' scores (kRangeWeight · (spread / PC0)³ a subject): a gain of the evaluation larger
    // than that takes it, however the spread moved.
    static bool Outweighs(double gain, double spread, double was)
    {
        if (!(gain > 0))
            return false;
        if (spread <= was)
            return true;
        return gain > TMeansModel::kRangeWeight * (spread * spread * spread - was * was * was);
    }

    // Tries an exchange and keeps it when it raises the evaluation by more than a wider spread of
    // class averages costs (with guardSpread; without, whenever it raises the evaluation).
    bool TryExchange(TStudent* a, TStudent* b, bool guardSpread = true)
    {
        Count();
        const double before = FBook.Evaluation();
        // A refused exchange comes back to this placement: its items take back their scores.
        FBook.Checkpoint();
        a->ExchangeWithAnother(b);
        if (FBook.EvaluationAbove(before)) {
            const double spread = MeanSpread();
            if (!guardSpread || Outweighs(FBook.Evaluation() - before, spread, FSpread)) {
                FSpread = spread;
                Made(a, b);
                return true;
            }
        }
        a->ExchangeWithAnother(b);
        return false;
    }

    // Tries a against every partner and keeps the exchange that raises the evaluation most, if
    // one raises it by more than a wider spread costs; true when one was kept.
    bool TryBestOf(TStudent* a, const std::vector<TStudent*>& partners)
    {
        const double before = FBook.Evaluation();
        TStudent* best = nullptr;
        double bestEvaluation = before;
        for (TStudent* b : partners) {
            if (!CanTry())
                break;
            Count();
            FBook.Checkpoint();
            a->ExchangeWithAnother(b);
            if (FBook.EvaluationAbove(bestEvaluation)) {
                bestEvaluation = FBook.Evaluation();
                best = b;
            }
            a->ExchangeWithAnother(b);
        }
        if (!best)
            return false;
        a->ExchangeWithAnother(best);
        const double spread = MeanSpread();
        if (!Outweighs(FBook.Evaluation() - before, spread, FSpread)) {
            a->ExchangeWithAnother(best);
            return false;
        }
        FSpread = spread;
        Made(a, best);
        return true;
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

    // Keeps the placement in hand when it is better than the best so far (with guardSpread, by
    // more than a wider range of class averages costs), else goes back to that.
    void Settle(bool guardSpread = true)
    {
        if (guardSpread ? Outweighs(FBook.Evaluation() - FBest, FSpread, FBestSpread)
                        : FBook.Evaluation() > FBest) {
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
    // of the energy. complete turns false when the budget or a stop request cut it short. The
    // classes in order of their lean (the sum of their averages' deviations), the pairs come
    // farthest apart first: the strongest with the weakest, then each with the one next to that,
    // so that a sweep the budget cuts short has reached every class.
    double Sweep(bool every, bool& complete)
    {
        std::vector<int> order(static_cast<std::size_t>(FK));
        for (int c = 0; c < FK; ++c)
            order[static_cast<std::size_t>(c)] = c;
        std::vector<double> lean(static_cast<std::size_t>(FK));
        for (int c = 0; c < FK; ++c)
            lean[static_cast<std::size_t>(c)] = FModel.Lean(c);
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return lean[static_cast<std::size_t>(x)] > lean[static_cast<std::size_t>(y)];
        });
        double gain = 0;
        for (int d = FK - 1; d >= 1; --d)
            for (int i = 0; i + d < FK; ++i) {
                const int p =
                    std::min(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i + d)]);
                const int q =
                    std::max(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i + d)]);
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

    // Tried exchanges a sweep over every pair of classes costs about (every pass weighing the
    // pairs of its two classes for half its depth).
    long long SweepCost() const
    {
        const double perClass = static_cast<double>(FModel.Count()) / FK;
        const double pairs = 0.5 * FK * (FK - 1.0);
        return static_cast<long long>(pairs * perClass * perClass * TMeansModel::kPairDepth / 2 /
                                      kWeighedPerTry);
    }

    // A sweep over the classes by need, for a grade of so many classes that the budget reaches
    // only a part of a sweep over every pair: the classes farthest off the grade's averages in
    // some subject (the ones that make the ranges) first, each with the class left whose
    // deviations are most opposite to its own, every class in one pass. Returns the change of the
    // energy; complete as for Sweep.
    double NeedSweep(bool& complete)
    {
        const int subjects = FModel.Subjects();
        std::vector<double> dev(static_cast<std::size_t>(FK) * static_cast<std::size_t>(subjects));
        std::vector<std::pair<double, int>> need;
        for (int c = 0; c < FK; ++c) {
            double worst = 0;
            for (int i = 0; i < subjects; ++i) {
                const double d = FModel.Deviation(c, i);
                dev[static_cast<std::size_t>(c) * static_cast<std::size_t>(subjects) +
                    static_cast<std::size_t>(i)] = d;
                worst = std::max(worst, std::fabs(d));
            }
            need.emplace_back(-worst, c);
        }
        std::stable_sort(need.begin(), need.end());
        std::vector<char> paired(static_cast<std::size_t>(FK), 0);
        double gain = 0;
        for (const auto& [order, c] : need) {
            if (paired[static_cast<std::size_t>(c)])
                continue;
            int partner = -1;
            double least = 0;
            for (int x = 0; x < FK; ++x) {
                if (x == c || paired[static_cast<std::size_t>(x)] || Fruitless(c, x))
                    continue;
                double sum = 0;
                for (int i = 0; i < subjects; ++i) {
                    const double d = dev[static_cast<std::size_t>(c) * static_cast<std::size_t>(subjects) +
                                         static_cast<std::size_t>(i)] +
                                     dev[static_cast<std::size_t>(x) * static_cast<std::size_t>(subjects) +
                                         static_cast<std::size_t>(i)];
                    sum += d * d;
                }
                if (partner < 0 || sum < least) {
                    partner = x;
                    least = sum;
                }
            }
            if (partner < 0)
                continue;
            paired[static_cast<std::size_t>(c)] = paired[static_cast<std::size_t>(partner)] = 1;
            if (!FPolisher.CanTry()) {
                complete = false;
                return gain;
            }
            const int p = std::min(c, partner), q = std::max(c, partner);
            const double g = PassOne(p, q);
            if (g < 0) {
                gain += g;
                Changed(p);
                Changed(q);
            } else {
                FSeen[static_cast<std::size_t>(p * FK + q)] = {FChanges[static_cast<std::size_t>(p)],
                                                               FChanges[static_cast<std::size_t>(q)]};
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
    // Whether the last pass between classes c and x found nothing and neither changed since.
    bool Fruitless(int c, int x) const
    {
        const int p = std::min(c, x), q = std::max(c, x);
        return FSeen[static_cast<std::size_t>(p * FK + q)] ==
               std::pair<long long, long long>{FChanges[static_cast<std::size_t>(p)],
                                               FChanges[static_cast<std::size_t>(q)]};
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

} // namespace polishing
