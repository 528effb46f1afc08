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
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// Near partners kept per student, and how many drawn students they are chosen from.
constexpr int kNearPartners = 12;
constexpr int kPartnerDraws = 96;
// Tries of the local search that repairs the placement after each kick.
constexpr long long kRepairTries = 64;
// Pairs tried per division item and pass of the division phase.
constexpr int kCountTries = 16;
// The aimed subject is looked up again after this many tries, or at once after a kept exchange.
constexpr long long kAimEvery = 8;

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

// The classes with the highest and the lowest figure of an item that is spread over the classes;
// false for an item without such figures (the wishes) or without a spread.
bool ExtremeBans(const TEVItem& item, const TFreeByBan& free, int& high, int& low)
{
    std::vector<double> figures;
    if (const auto* avg = dynamic_cast<const TEV班均序列*>(&item)) {
        for (std::size_t b = 0; b < avg->Settled各班涉评人数Array().size(); ++b)
            figures.push_back(avg->AverageOfBan(static_cast<int>(b)));
    } else if (const auto* sum = dynamic_cast<const TEV班积序列*>(&item)) {
        figures = sum->Settled各班积数Array();
    } else {
        return false;
    }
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

// The subject to aim at: half of the time the one whose class averages are furthest from their
// ideal (largest relative deviation), else one drawn at random; with the classes of its highest and
// its lowest average.
const TEVMaverage* Aim(const std::vector<const TEVMaverage*>& means, const TFreeByBan& free, int& high,
                       int& low)
{
    if (means.empty())
        return nullptr;
    const TEVMaverage* chosen = nullptr;
    if (RandomInt(2) == 0) {
        for (const TEVMaverage* item : means)
            if (item->Visited涉评人数() > 0 && (!chosen || item->相对偏差() > chosen->相对偏差()))
                chosen = item;
    } else {
        chosen = means[static_cast<std::size_t>(RandomInt(static_cast<int>(means.size())))];
    }
    return chosen && ExtremeBans(*chosen, free, high, low) ? chosen : nullptr;
}

// Students who add the same amounts to every count (segments, division items, groups): exchanging
// two of them moves only class averages. Wished students have no kin (their class is part of
// their score).
class TKin
{
public:
    // Without divisions, the division items are left out of the amounts: kin then may differ in
    // sex (say) and agree in everything else.
    explicit TKin(const TStudentList& free, bool withDivisions = true)
    {
        std::map<std::vector<std::pair<const TEVItem*, double>>, int> ids;
        std::vector<std::pair<const TEVItem*, double>> key;
        for (TStudent* s : free) {
            if (static_cast<std::size_t>(s->Index()) >= FKey.size())
                FKey.resize(static_cast<std::size_t>(s->Index()) + 1, -1);
            if (s->BWK() == bwkWish)
                continue;
            key.clear();
            // What the student adds to every count; the visits alone do not tell (every student
            // visits each division item, and each segment of his subjects).
            for (const TEVItem* item : s->EVVisits()) {
                double amount = 0;
                if (const auto* counts = dynamic_cast<const TEV班积序列*>(item);
                    counts && (withDivisions || item->Kind() != TEVKind::DivisionItem) &&
                    counts->GetStudentAmount(s, amount) && amount != 0)
                    key.emplace_back(item, amount);
            }
            std::sort(key.begin(), key.end());
            FKey[static_cast<std::size_t>(s->Index())] =
                ids.emplace(key, static_cast<int>(ids.size())).first->second;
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
    TPolisher(TInst& inst, TFreeByBan& free, const TNearPartners& near, TPolishOutcome& outcome,
              TProgress* progress)
        : FBook(inst.EVBook()), FFree(free), FNear(near), FOutcome(outcome), FProgress(progress),
          FBest(FBook.Evaluation())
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

    // Makes an exchange whatever it does to the evaluation.
    void Force(TStudent* a, TStudent* b)
    {
        Count();
        a->ExchangeWithAnother(b);
        Made(a, b);
        FSpread = MeanSpread();
    }

    // A draw that found no exchange to try counts as a try, so that the budget always ends the phase.
    void CountMiss() { Count(); }

    // A near partner of s in another class, or null.
    TStudent* NearPartner(TStudent* s) const
    {
        const auto& list = FNear.Of(s);
        if (list.empty())
            return nullptr;
        TStudent* p = list[static_cast<std::size_t>(RandomInt(static_cast<int>(list.size())))];
        return p->SettledBan() != s->SettledBan() ? p : nullptr;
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
    void Finish()
    {
        Settle();
        ProgressSet(FProgress, FOutcome.Tried);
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
    const TNearPartners& FNear;
    TPolishOutcome& FOutcome;
    TProgress* FProgress;
    double FBest;
    std::vector<const TEVMaverage*> FMeans;
    double FSpread = 0;     // MeanSpread of the placement in hand
    double FBestSpread = 0; // and of the best one
    std::vector<std::pair<TStudent*, TStudent*>> FLog;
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
    TPolisher polisher(inst, free, near, outcome, progress);
    const int nFree = static_cast<int>(freeStudents.size());
    auto anyFree = [&] { return freeStudents[static_cast<std::size_t>(RandomInt(nFree))]; };
    // A class with free students other than ban (which has some), drawn at random.
    auto otherBan = [&](int ban) {
        const auto at = std::lower_bound(bans.begin(), bans.end(), ban) - bans.begin();
        auto j = static_cast<std::ptrdiff_t>(RandomInt(static_cast<int>(bans.size()) - 1));
        if (j >= at)
            ++j;
        return bans[static_cast<std::size_t>(j)];
    };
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

    // Then rounds of a kick and a repair among kin (students who add the same to every count, so
    // that only class averages move): a near pair of kin exchanged whatever it costs, then
    // exchanges aimed at the subject whose averages spread most, each kept when it raises the
    // evaluation; the round is kept only when it beats the best placement met.
    std::vector<const TEVMaverage*> means;
    for (const auto& item : book.Items())
        if (item->Kind() == TEVKind::Maverage)
            means.push_back(static_cast<const TEVMaverage*>(item.get()));
    const TKin kin(freeStudents);
    // A kin of s in another class: a near partner if one is, else the first of a class drawn.
    auto kinOf = [&](TStudent* s) -> TStudent* {
        const int k = kin.Of(s);
        if (k < 0)
            return nullptr;
        for (TStudent* p : near.Of(s))
            if (kin.Of(p) == k && p->SettledBan() != s->SettledBan())
                return p;
        for (TStudent* c : free.Of(otherBan(s->SettledBan()->Index())))
            if (kin.Of(c) == k)
                return c;
        return nullptr;
    };
    // For the aimed subject, a student of the class with the highest average and the kin of his in
    // the class with the lowest whose mark is lower by about what evens the two averages out, or
    // the other way round.
    auto aimedPair = [&](const TEVMaverage* aimed, int high, int low) -> std::pair<TStudent*, TStudent*> {
        const bool fromHigh = RandomInt(2) == 0;
        TStudent* a = free.Draw(fromHigh ? high : low);
        double va = 0;
        if (kin.Of(a) < 0 || !aimed->GetStudentValue(a, va))
            return {nullptr, nullptr};
        const double gap = (aimed->AverageOfBan(high) - aimed->AverageOfBan(low)) / 2 *
                           static_cast<double>(std::max(1, inst.Bans()[high]->NOS()));
        TStudent* b = nullptr;
        double bestMiss = 0;
        for (TStudent* c : free.Of(fromHigh ? low : high)) {
            double vc = 0;
            if (kin.Of(c) != kin.Of(a) || !aimed->GetStudentValue(c, vc))
                continue;
            const double moved = fromHigh ? va - vc : vc - va;
            if (moved <= 0)
                continue;
            const double miss = std::fabs(moved - gap);
            if (!b || miss < bestMiss) {
                b = c;
                bestMiss = miss;
            }
        }
        return {b ? a : nullptr, b};
    };
    // Division counts (sex, say): a student of the class with the most of an item and one without
    // it of the class with the fewest, alike in every other count, tried through the book, until a
    // pass over the items keeps nothing.
    const TKin kinButDivisions(freeStudents, false);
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
                // One drawn uniformly among those that fit.
                TStudent* b = nullptr;
                int fitting = 0;
                for (TStudent* c : free.Of(low))
                    if (kinButDivisions.Of(c) == kinButDivisions.Of(a) &&
                        !counts.GetStudentAmount(c, amount) && RandomInt(++fitting) == 0)
                        b = c;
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

    while (polisher.CanTry()) {
        TStudent* s = anyFree();
        if (TStudent* p = kinOf(s))
            polisher.Force(s, p);
        const TEVMaverage* aimed = nullptr;
        int high = -1, low = -1;
        for (long long t = 0; t < kRepairTries && polisher.CanTry(); ++t) {
            if (t % kAimEvery == 0)
                aimed = Aim(means, free, high, low);
            std::pair<TStudent*, TStudent*> pair{nullptr, nullptr};
            if (aimed && RandomInt(4) != 0)
                pair = aimedPair(aimed, high, low);
            if (!pair.first) {
                pair.first = anyFree();
                pair.second = kinOf(pair.first);
            }
            if (pair.second && polisher.TryExchange(pair.first, pair.second) && aimed)
                aimed = Aim(means, free, high, low);
            else if (!pair.second)
                polisher.CountMiss();
        }
        polisher.Settle();
    }
    polisher.Finish();
    outcome.EvaluationAfter = book.Evaluation();
    return outcome;
}
