// Late arrivals and students who leave, against dividing again. A grade of n + k students: the
// first n are divided, then the last k arrive (AddStudents, nobody else moves), and the balance is
// set beside a fresh division of all n + k. Then 2% of a divided grade leave with rebalancing.
// Figures are medians over the seeded grades; ratios are added over fresh.
//
//   roster_bench [GRADES]        default 5 grades per size; sizes 1000/20 (+30) and 3000/60 (+90)
#include "classbalance.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/tentativescheme.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/roster/rosterchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

using namespace testsupport;

namespace {

using Metrics = benchsupport::TClassBalance;

Metrics Measure(const TInst& inst)
{
    return benchsupport::MeasureBalance(inst);
}

std::unique_ptr<TInst> Divided(TStudentRows rows, int classes)
{
    SyntheticGrade g;
    g.Rows = std::move(rows);
    TUserPrefs prefs;
    auto inst = TaskOfGrade(g, classes, prefs);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
    inst->Execute(prefs.TripLimit());
    return inst;
}

using benchsupport::Median;

using Field = double Metrics::*;
const std::pair<const char*, Field> kFields[] = {
    {"subject-mean range", &Metrics::subjectMeanRange},
    {"total-mean range", &Metrics::totalMeanRange},
    {"boys range", &Metrics::boysRange},
    {"top-10% range", &Metrics::topRange},
    {"bottom-10% range", &Metrics::bottomRange},
    {"class-size range", &Metrics::sizeRange},
};

} // namespace

int main(int argc, char* argv[])
{
    const int grades = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto rules = DefaultFNMRuleBook();
    const auto readings = Default字音Manager();
    for (const auto& [n, classes] : {std::pair{1000, 20}, std::pair{3000, 60}}) {
        const int k = n * 3 / 100;
        std::vector<Metrics> added, repaired, fresh;
        std::vector<double> moved, addSeconds, repairSeconds, exchanges;
        for (int g = 0; g < grades; ++g) {
            const unsigned seed = 100 + static_cast<unsigned>(g);
            const SyntheticGrade all = MakeSyntheticGrade(n + k, classes, seed, 0.01, 0.02);
            TStudentRows first;
            first.Rows = all.Rows.Rows.mid(0, n);
            TScopedRandomSeed scoped(seed);
            auto divided = Divided(first, classes);
            std::map<int, int> before;
            for (const TStudent* s : divided->Students())
                before[s->SN1()] = s->SettledBan()->Index();
            std::vector<TStudentRow> late(all.Rows.Rows.begin() + n, all.Rows.Rows.end());
            const auto t0 = std::chrono::steady_clock::now();
            TRosterOutcome o = AddStudents(*divided, late, 0, *readings, *rules);
            addSeconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            if (!o.Inst) {
                std::fprintf(stderr, "add refused: %s\n", qPrintable(o.Error));
                return 1;
            }
            int others = 0;
            for (const TStudent* s : o.Inst->Students())
                if (before.count(s->SN1()) && before[s->SN1()] != s->SettledBan()->Index())
                    ++others;
            moved.push_back(others);
            added.push_back(Measure(*o.Inst));
            // With as many exchanges allowed as students arrived.
            const auto t1 = std::chrono::steady_clock::now();
            TRosterOutcome r = AddStudents(*divided, late, k, *readings, *rules);
            repairSeconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
            exchanges.push_back(static_cast<double>(r.Changes.size() - late.size()));
            repaired.push_back(Measure(*r.Inst));
            fresh.push_back(Measure(*Divided(all.Rows, classes)));
        }
        std::printf(
            "%d/%d + %d late arrivals, medians of %d grades (others moved: %.0f; add took %.2f s; with up "
            "to %d exchanges: %.0f made, %.2f s)\n",
            n, classes, k, grades, Median(moved), Median(addSeconds), k, Median(exchanges),
            Median(repairSeconds));
        std::printf("  %-20s %10s %10s %10s %8s %8s\n", "measure", "added", "+exchanges", "fresh", "ratio",
                    "ratio+x");
        for (const auto& [name, field] : kFields) {
            std::vector<double> a, x, f;
            for (const Metrics& m : added)
                a.push_back(m.*field);
            for (const Metrics& m : repaired)
                x.push_back(m.*field);
            for (const Metrics& m : fresh)
                f.push_back(m.*field);
            const double ma = Median(a), mx = Median(x), mf = Median(f);
            std::printf("  %-20s %10.3f %10.3f %10.3f %8s %8s\n", name, ma, mx, mf,
                        mf > 0 ? qPrintable(QString::number(ma / mf, 'f', 2)) : "-",
                        mf > 0 ? qPrintable(QString::number(mx / mf, 'f', 2)) : "-");
        }
    }

    // 2% leave a divided 1000/20 grade, with rebalancing.
    std::vector<double> moves, spread;
    for (int g = 0; g < grades; ++g) {
        const unsigned seed = 200 + static_cast<unsigned>(g);
        TScopedRandomSeed scoped(seed);
        auto divided = Divided(MakeSyntheticGrade(1000, 20, seed, 0.01, 0.02).Rows, 20);
        std::mt19937 rng(seed);
        std::vector<int> gone;
        while (gone.size() < 20) {
            const int sn1 = 1 + static_cast<int>(rng() % 1000);
            if (std::find(gone.begin(), gone.end(), sn1) == gone.end())
                gone.push_back(sn1);
        }
        TRosterOutcome o = RemoveStudents(*divided, gone, true);
        if (!o.Inst) {
            std::fprintf(stderr, "remove refused: %s\n", qPrintable(o.Error));
            return 1;
        }
        int m = 0;
        for (const TRosterChange& c : o.Changes)
            m += c.Kind == TRosterChange::TKind::Move;
        moves.push_back(m);
        spread.push_back(Measure(*o.Inst).sizeRange);
    }
    std::printf("1000/20 - 20 leaving with rebalancing, medians of %d grades: moves %.0f (of 20 removals), "
                "largest class-size range %.0f\n",
                grades, Median(moves), *std::max_element(spread.begin(), spread.end()));
    return 0;
}
