// The polishing phase after the exchange trips.
#include "core/division/polish.h"

#include "core/division/polishparts.h"

using namespace polishing;

namespace {

// Pairs tried per division item and pass of the division phase.
constexpr int kCountTries = 16;
// Sweeps of near partners end when one raises the evaluation by less than this share of it.
constexpr double kSweepStopShare = 1e-5;
// Members of a segment or group tried per pass of the counts phase.
constexpr int kCountMembers = 4;
// Sweeps over the pairs of classes end when one lowers the energy by less than this share (and a
// last sweep over every pair finds no more than that either), or after kMaxSweeps.
constexpr double kSweepGainShare = 0.01;
constexpr int kMaxSweeps = 8;
// Sweeps by need come first when a sweep over every pair would cost more than this many times the
// budget left; they end when one lowers the energy by less than this share.
constexpr long long kNeedSweepsBeyond = 4;
constexpr double kNeedSweepGainShare = 1e-5;
// Rounds of a kick and a pass after the sweeps, and the exchanges of a kick: kIlsRounds up to
// kIlsFullClasses classes; beyond, fewer, as many as make kIlsRounds · kIlsFullClasses over the
// classes (at least kIlsMinRounds), so that the rounds cost about as much per student as the
// grade grows (the sweeps before them reach every pair of classes).
constexpr long long kIlsRounds = 2400;
constexpr long long kIlsFullClasses = 20;
constexpr long long kIlsMinRounds = 600;
constexpr int kKicks = 3;

// What the phases share: the task, its free students (in task order, with their places in that
// list), the pair difference over them and the run of the phase.
struct TPolishRun
{
    TInst& Inst;
    TFreeByBan& Free;
    const TStudentList& FreeStudents;
    const std::vector<std::size_t>& Position; // per task index: place in FreeStudents
    const TPairDifference& Diff;
    TPolisher& Polisher;
    TPolishOutcome& Outcome;

    double Difference(const TStudent* a, const TStudent* b) const
    {
        return Diff.Difference(Position[static_cast<std::size_t>(a->Index())],
                               Position[static_cast<std::size_t>(b->Index())]);
    }
};

// The small moves the trips left untried: every free student against his near partners, until a
// sweep over the grade keeps nothing or raises the evaluation by less than kSweepStopShare of it
// (what is left then is the class averages' part, which the model of them does far better).
void NearPartnersPhase(TPolishRun& run)
{
    const TNearPartners near(run.Diff, run.FreeStudents, run.Inst.Students().size());
    for (bool kept = true; kept;) {
        kept = false;
        const double before = run.Inst.EVBook().Evaluation();
        for (TStudent* s : run.FreeStudents) {
            if (!run.Polisher.CanTry())
                break;
            for (TStudent* p : near.Of(s))
                if (p->SettledBan() != s->SettledBan() && run.Polisher.CanTry() &&
                    run.Polisher.TryExchange(s, p))
                    kept = true;
        }
        const double gain = run.Inst.EVBook().Evaluation() - before;
        if (run.Outcome.Tried >= run.Outcome.Budget || run.Outcome.Stopped ||
            gain < kSweepStopShare * std::max(1.0, std::fabs(before)))
            kept = false;
    }
    run.Polisher.Settle();
}

// For a segment or group whose classes differ by more than a member's amount: each free member
// of the class with the most (up to kCountMembers of them) against every free student of the
// class with the fewest who adds less to it, through the book; the best exchange is kept when it
// raises the evaluation by more than it widens the spread of class averages. True when one was.
bool EvenOneCount(TPolishRun& run, const TEV班积序列& counts)
{
    int high = -1, low = -1;
    if (!ExtremeBans(counts, run.Free, high, low))
        return false;
    const std::vector<double>& figures = counts.Settled各班积数Array();
    const double spread = figures[static_cast<std::size_t>(high)] - figures[static_cast<std::size_t>(low)];
    int members = 0;
    std::vector<TStudent*> partners;
    for (TStudent* a : run.Free.Of(high)) {
        double amount = 0;
        if (!counts.GetStudentAmount(a, amount) || !(amount > 0) || !(amount < spread))
            continue;
        if (members++ == kCountMembers || !run.Polisher.CanTry())
            break;
        partners.clear();
        for (TStudent* b : run.Free.Of(low)) {
            double other = 0;
            if (!counts.GetStudentAmount(b, other) || other < amount)
                partners.push_back(b);
        }
        if (run.Polisher.TryBestOf(a, partners))
            return true;
    }
    return false;
}

// Segments (by count or by value) and groups, the worst scored first, until a pass over them
// keeps nothing: the exchanges the trips leave when a segment's few members crowd into one class.
void CountsPhase(TPolishRun& run)
{
    std::vector<const TEV班积序列*> items;
    for (const auto& item : run.Inst.EVBook().Items())
        if (item->Kind() == TEVKind::Mexpara || item->Kind() == TEVKind::San)
            items.push_back(static_cast<const TEV班积序列*>(item.get()));
    for (bool kept = true; kept && run.Polisher.CanTry();) {
        kept = false;
        std::stable_sort(items.begin(), items.end(), [](const TEVItem* x, const TEVItem* y) {
            return x->Evaluation() < y->Evaluation();
        });
        for (const TEV班积序列* item : items) {
            if (!run.Polisher.CanTry())
                break;
            if (item->Visited涉评人数() > 0 && item->Evaluation() < 1 && EvenOneCount(run, *item))
                kept = true;
        }
    }
    run.Polisher.Settle();
}

// For a division item spread over its classes by 2 or more: a student of the class with the most
// against the one most like him (so that class averages move least) without the item in the class
// with the fewest, alike in every other count; true when an exchange was kept.
bool EvenOneDivisionItem(TPolishRun& run, const TEVDivisionItem& counts, const TKinButDivisions& kin)
{
    int high = -1, low = -1;
    if (!ExtremeBans(counts, run.Free, high, low) ||
        counts.Settled各班积数Array()[static_cast<std::size_t>(high)] -
                counts.Settled各班积数Array()[static_cast<std::size_t>(low)] <
            2)
        return false;
    for (int k = 0; k < kCountTries && run.Polisher.CanTry(); ++k) {
        TStudent* a = run.Free.Draw(high);
        double amount = 0;
        if (kin.Of(a) < 0 || !counts.GetStudentAmount(a, amount)) {
            run.Polisher.CountMiss();
            continue;
        }
        TStudent* b = nullptr;
        double nearest = 0;
        for (TStudent* c : run.Free.Of(low)) {
            if (kin.Of(c) != kin.Of(a) || counts.GetStudentAmount(c, amount))
                continue;
            const double d = run.Difference(a, c);
            if (!b || d < nearest) {
                b = c;
                nearest = d;
            }
        }
        if (!b) {
            run.Polisher.CountMiss();
            continue;
        }
        if (run.Polisher.TryExchange(a, b, false))
            return true;
    }
    return false;
}

// Division counts (sex, say), tried through the book, until a pass over the items keeps nothing.
void DivisionCountsPhase(TPolishRun& run)
{
    const TKinButDivisions kin(run.FreeStudents);
    for (bool kept = true; kept && run.Polisher.CanTry();) {
        kept = false;
        for (const auto& item : run.Inst.EVBook().Items()) {
            if (item->Kind() != TEVKind::DivisionItem || !run.Polisher.CanTry())
                continue;
            if (EvenOneDivisionItem(run, static_cast<const TEVDivisionItem&>(*item), kin))
                kept = true;
        }
    }
    run.Polisher.Settle(false);
}

// Sweeps of variable-depth exchanges over the pairs of classes until a sweep gains little (a
// pair's pass depends on the other classes too, the SDs and ranges being taken over all of them:
// before ending, one sweep over every pair); false when the budget or a stop cut them short.
bool SweepUntilLittleGain(TMeansModel& model, TPairSweeps& sweeps, TPolisher& polisher)
{
    bool complete = true, every = false;
    // Too many classes for the budget to reach every pair: first the pairs by need.
    if (sweeps.SweepCost() > kNeedSweepsBeyond * polisher.Left())
        while (complete && sweeps.NeedSweep(complete) < -kNeedSweepGainShare * model.Energy()) {
        }
    if (!complete)
        return false;
    for (int n = 0; complete && n < kMaxSweeps; ++n) {
        const double gain = sweeps.Sweep(every, complete);
        if (gain <= -kSweepGainShare * model.Energy())
            every = false;
        else if (every)
            break;
        else
            every = true;
    }
    return complete;
}

// The sweeps end in a placement no pass between two classes improves, with a small grade often
// short of what it allows. Then rounds (kIlsRounds, fewer beyond kIlsFullClasses classes): a
// kick (kKicks exchanges of kin between two classes drawn at random, whatever they cost) and a pass between
// the two, kept when the energy ends below the best met and taken back otherwise; and sweeps over the pairs
// the kept rounds touched. False when the budget or a stop cut them short.
bool KickRounds(TMeansModel& model, TPairSweeps& sweeps, TPolisher& polisher, int classes)
{
    double best = model.Energy();
    const long long rounds = classes <= kIlsFullClasses
                                 ? kIlsRounds
                                 : std::max(kIlsMinRounds, kIlsRounds * kIlsFullClasses / classes);
    for (long long round = 0; round < rounds;) {
        if (!polisher.CanTry())
            return false;
        const int p = RandomInt(classes);
        int q = RandomInt(classes - 1);
        if (q >= p)
            ++q;
        model.Mark();
        for (int kick = 0; kick < kKicks; ++kick)
            model.KickBetween(p, q);
        sweeps.PassOne(std::min(p, q), std::max(p, q));
        ++round;
        if (model.Energy() < best - TMeansModel::kTolerance && model.WithinCap()) {
            best = model.Energy();
            model.Unmark();
            sweeps.Changed(p);
            sweeps.Changed(q);
        } else {
            model.Rewind();
        }
    }
    bool complete = true;
    for (double gain = -1; gain < 0 && complete;)
        gain = sweeps.Sweep(false, complete);
    return complete;
}

// Into the book: each student not yet where the model put him exchanged with one in that class who
// is not where he goes either, one who goes to the first's class if there is. Every exchange
// brings one more student where he goes: the passes end.
void BringIntoBook(const TMeansModel& model, TPolisher& polisher, int classes)
{
    std::vector<std::vector<int>> leaving(static_cast<std::size_t>(classes));
    for (int m = 0; m < model.Count(); ++m)
        if (model.Student(m)->SettledBan()->Index() != model.Ban(m))
            leaving[static_cast<std::size_t>(model.Student(m)->SettledBan()->Index())].push_back(m);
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
}

// The class averages, in the model of them: sweeps, kick rounds, and the placement they end with
// brought into the book, kept when the book's evaluation rises.
void MeansModelPhase(TPolishRun& run)
{
    const int classes = run.Inst.Bans().Count();
    TMeansModel model(run.Inst.EVBook(), run.FreeStudents, classes);
    if (model.Empty() || !run.Polisher.CanTry())
        return;
    // The ranges weigh beside J, but J, the book's part, may not rise.
    model.CapSubjectsPart(model.SubjectsPart());
    model.PlaceMissingMarks();
    TPairSweeps sweeps(model, run.Polisher, classes);
    if (SweepUntilLittleGain(model, sweeps, run.Polisher))
        KickRounds(model, sweeps, run.Polisher, classes);
    BringIntoBook(model, run.Polisher, classes);
    run.Polisher.Settle(false);
}

} // namespace

TPolishOutcome PolishPlacement(TInst& inst, long long budget, TProgress* progress)
{
    TPolishOutcome outcome;
    outcome.Budget = std::max(0LL, budget);
    outcome.EvaluationBefore = outcome.EvaluationAfter = inst.EVBook().Evaluation();
    TFreeByBan free(inst);
    // Exchanges need free students in two classes at least.
    if (outcome.Budget == 0 || free.BansWithFree().size() < 2)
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
    TPolisher polisher(inst, free, outcome, progress);
    TPolishRun run{inst, free, freeStudents, position, diff, polisher, outcome};
    CountsPhase(run);
    NearPartnersPhase(run);
    DivisionCountsPhase(run);
    MeansModelPhase(run);
    polisher.Finish();
    outcome.EvaluationAfter = inst.EVBook().Evaluation();
    return outcome;
}
