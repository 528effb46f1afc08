// Division quality against the method schools use by hand, side by side on the same grades:
// snake dealing by total (boys and girls separately) followed by 200 x N random improving
// exchanges. Each method runs in a child process so that its peak memory is its own.
#include "support/taskfactory.h"

#include "balancing/mexpara.h"
#include "balancing/tentativescheme.h"

#include <QString>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

struct Metrics
{
    double subjectMeanRange = 0; // largest over the six subjects
    double totalMeanRange = 0;
    double boysRange = 0;
    double topRange = 0;
    double bottomRange = 0;
    double groupExcess = 0;
    double unmetWishes = 0;
    double seconds = 0;
    double peakMB = 0;
};

std::unique_ptr<TInst> MakeGrade(int students, int classes, unsigned seed)
{
    auto inst = MakeSyntheticTask(students, classes, seed);
    // The segments the task builder gives the total by default.
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject, meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject, meL);
    // A few dispersion groups of 3 to 5 students.
    std::mt19937 rng(seed + 1);
    for (int g = 0; g < std::max(3, students / 150); ++g) {
        TSanInfo members;
        const int size = 3 + g % 3;
        while (static_cast<int>(members.size()) < size) {
            TStudent* s = inst->Students()[static_cast<size_t>(rng() % static_cast<unsigned>(students))];
            if (std::find(members.begin(), members.end(), s) == members.end())
                members.Add(s);
        }
        inst->Sans().Add(members);
    }
    return inst;
}

double Range(const std::vector<double>& v)
{
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

Metrics Measure(TInst& inst)
{
    Metrics m;
    const int K = inst.Bans().Count();
    const int S = inst.MSubjects().Count();
    for (int i = 0; i < S; ++i) {
        std::vector<double> means;
        for (int b = 0; b < K; ++b) {
            double sum = 0;
            int n = 0;
            for (TStudent* s : inst.Bans()[b]->Students())
                if (s->MSubjects()[static_cast<size_t>(i)].MarkItem) {
                    sum += s->MSubjects()[static_cast<size_t>(i)].MarkValue;
                    ++n;
                }
            means.push_back(n ? sum / n : 0);
        }
        if (inst.MSubjects()[i] == inst.neoZKMSubject)
            m.totalMeanRange = Range(means);
        else
            m.subjectMeanRange = std::max(m.subjectMeanRange, Range(means));
    }
    // Top and bottom 10% by total.
    const int zk = inst.neoZKMSubject->Index();
    std::vector<TStudent*> byTotal(inst.Students().begin(), inst.Students().end());
    std::stable_sort(byTotal.begin(), byTotal.end(), [&](TStudent* a, TStudent* b) {
        return a->MSubjects()[static_cast<size_t>(zk)].MarkValue > b->MSubjects()[static_cast<size_t>(zk)].MarkValue;
    });
    const size_t tenth = byTotal.size() / 10;
    std::vector<double> boys(static_cast<size_t>(K)), top(static_cast<size_t>(K)), bottom(static_cast<size_t>(K));
    for (size_t r = 0; r < byTotal.size(); ++r) {
        const int b = byTotal[r]->SettledBan()->Index();
        if (r < tenth)
            top[static_cast<size_t>(b)] += 1;
        if (r >= byTotal.size() - tenth)
            bottom[static_cast<size_t>(b)] += 1;
        if (byTotal[r]->DSubjects()[0].DivisionedItemAsString == QStringLiteral("男"))
            boys[static_cast<size_t>(b)] += 1;
    }
    m.boysRange = Range(boys);
    m.topRange = Range(top);
    m.bottomRange = Range(bottom);
    for (int g = 0; g < inst.Sans().Count(); ++g) {
        TSan* san = inst.Sans()[g];
        const int cap = (san->NOA() + K - 1) / K;
        std::vector<int> per(static_cast<size_t>(K));
        for (TStudent* s : san->Members())
            ++per[static_cast<size_t>(s->SettledBan()->Index())];
        for (int c : per)
            m.groupExcess += std::max(0, c - cap);
    }
    for (TStudent* s : inst.Students())
        if (s->BWK() == bwkWish && s->SettledBan() != s->WantBan())
            m.unmetWishes += 1;
    return m;
}

void SnakeBaseline(TInst& inst, unsigned seed)
{
    inst.DoForcedStudents();
    const int K = inst.Bans().Count();
    const int zk = inst.neoZKMSubject->Index();
    int position = 0;
    for (const QString& sex : {QStringLiteral("男"), QStringLiteral("女")}) {
        std::vector<TStudent*> list;
        for (TStudent* s : inst.Students())
            if (s->IsFree() && s->DSubjects()[0].DivisionedItemAsString == sex)
                list.push_back(s);
        std::stable_sort(list.begin(), list.end(), [&](TStudent* a, TStudent* b) {
            return a->MSubjects()[static_cast<size_t>(zk)].MarkValue > b->MSubjects()[static_cast<size_t>(zk)].MarkValue;
        });
        for (TStudent* s : list) {
            const int round = position / K, off = position % K;
            const int b = round % 2 == 0 ? off : K - 1 - off;
            s->SettleTo(inst.Bans()[b], false);
            ++position;
        }
    }
    inst.EVBook().CalcEvaluation();
    std::vector<TStudent*> free;
    for (TStudent* s : inst.Students())
        if (s->IsFree())
            free.push_back(s);
    std::mt19937 rng(seed);
    const long long tries = 200LL * static_cast<long long>(inst.Students().size());
    for (long long t = 0; t < tries; ++t) {
        TStudent* a = free[rng() % free.size()];
        TStudent* b = free[rng() % free.size()];
        if (a->SettledBan() == b->SettledBan())
            continue;
        const double before = inst.EVBook().Evaluation();
        a->ExchangeWithAnother(b);
        if (!(inst.EVBook().Evaluation() > before))
            a->ExchangeWithAnother(b);
    }
}

// Runs one method on one grade in a child process and reads its figures back through a pipe.
Metrics RunInChild(int students, int classes, unsigned seed, bool ours)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto inst = MakeGrade(students, classes, seed);
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        {
            TScopedRandomSeed s(seed);
            if (ours)
                inst->Execute(inst->Prefs().TripLimit());
            else
                SnakeBaseline(*inst, seed);
        }
        Metrics m = Measure(*inst);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        m.seconds = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
        if (write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Metrics m;
    if (read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
        m = {};
    close(fds[0]);
    int status = 0;
    struct rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return m;
}

void Print(const char* name, const Metrics& m)
{
    std::printf("  %-8s subject-mean range %.3f  total-mean range %.3f  boys range %.2f  top10%% range %.2f  "
                "bottom10%% range %.2f  group excess %.2f  unmet wishes %.2f  cpu %.2f s  peak %.0f MB\n",
                name, m.subjectMeanRange, m.totalMeanRange, m.boysRange, m.topRange, m.bottomRange, m.groupExcess,
                m.unmetWishes, m.seconds, m.peakMB);
}

Metrics Median(std::vector<Metrics> runs)
{
    auto med = [&](double Metrics::*f) {
        std::vector<double> v;
        for (const Metrics& r : runs)
            v.push_back(r.*f);
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    Metrics m;
    for (double Metrics::*f : {&Metrics::subjectMeanRange, &Metrics::totalMeanRange, &Metrics::boysRange,
                               &Metrics::topRange, &Metrics::bottomRange, &Metrics::groupExcess,
                               &Metrics::unmetWishes, &Metrics::seconds, &Metrics::peakMB})
        m.*f = med(f);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    int repeats = 3;
    if (argc > 1)
        repeats = std::max(1, std::atoi(argv[1]));
    struct Size
    {
        int students, classes;
    };
    for (Size size : {Size{300, 6}, Size{1000, 20}, Size{3000, 60}}) {
        std::vector<Metrics> ours, snake;
        for (int r = 0; r < repeats; ++r) {
            const unsigned seed = 1000u + static_cast<unsigned>(r);
            ours.push_back(RunInChild(size.students, size.classes, seed, true));
            snake.push_back(RunInChild(size.students, size.classes, seed, false));
        }
        std::printf("%d students / %d classes, median of %d grades:\n", size.students, size.classes, repeats);
        Print("zeb", Median(ours));
        Print("snake", Median(snake));
        std::fflush(stdout);
    }
    return 0;
}
