// Division quality of the specified run against two peers, side by side on the same grades:
// what a school scripts (snake dealing by total, then random improving exchanges) and k-means
// anticlustering by the exchange method, the academic state of the art. Each method runs in a
// child process so that its CPU time and peak memory are its own.
//
//   quality_bench [ROSTERS] [--groups] [--budget N] [--sizes 300,1000,3000]
//                                           medians over ROSTERS seeded grades (default 5) per size;
//                                           N: the polishing budget (default kDefaultPolishBudget)
//   quality_bench --only zeb|polish|snake|anti STUDENTS CLASSES SEED [--budget N] [--groups]
//                                           one method on one grade in this process, for a profiler
#include "support/taskfactory.h"

#include "balancing/mexpara.h"
#include "balancing/tentativescheme.h"
#include "common/progress.h"

#include <QString>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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
    double polishSeconds = 0; // the polishing phase alone
    double peakMB = 0;
};

long long gPolishBudget = kDefaultPolishBudget;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Notes the CPU time at which the polishing phase begins (its title).
class TPolishClock : public TProgress
{
public:
    void SetTitle(const QString& title) override
    {
        if (title == QStringLiteral("正在精细优化,请稍候..."))
            Start = CpuSeconds();
    }
    void SetTotalParts(std::int64_t) override {}
    void SetPartsCompleted(std::int64_t) override {}
    void IncreasePartsCompleted(std::int64_t) override {}
    double Start = -1;
};

// A grade of six subjects and 总分, sex, 1 % forced and 3 % wished students; with groups, a few
// dispersion groups of 3 to 5 students.
std::unique_ptr<TInst> MakeGrade(int students, int classes, unsigned seed, bool groups, bool polish)
{
    TUserPrefs prefs;
    prefs.PolishEnabled = polish;
    prefs.PolishBudget = gPolishBudget;
    auto inst = TaskOfGrade(MakeSyntheticGrade(students, classes, seed, 0.01, 0.03), classes, prefs);
    // The segments the task builder gives the total by default.
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
    if (!groups)
        return inst;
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
        if (inst.MSubjects()[i] == inst.neoZKMSubject())
            m.totalMeanRange = Range(means);
        else
            m.subjectMeanRange = std::max(m.subjectMeanRange, Range(means));
    }
    // Top and bottom 10% by total.
    const int zk = inst.neoZKMSubject()->Index();
    std::vector<TStudent*> byTotal(inst.Students().begin(), inst.Students().end());
    std::stable_sort(byTotal.begin(), byTotal.end(), [&](TStudent* a, TStudent* b) {
        return a->MSubjects()[static_cast<size_t>(zk)].MarkValue >
               b->MSubjects()[static_cast<size_t>(zk)].MarkValue;
    });
    const size_t tenth = byTotal.size() / 10;
    std::vector<double> boys(static_cast<size_t>(K)), top(static_cast<size_t>(K)),
        bottom(static_cast<size_t>(K));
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

// The features both peers balance, read from the task: the six subjects and the total, each
// standardised over the grade with a missing mark counting as the subject mean, and sex.
struct Features
{
    int dims = 0;              // subjects + total
    std::vector<double> x;     // student-major, dims per student
    std::vector<int> boy;      // 1 for a boy
    std::vector<double> total; // raw total, for the snake's order
    std::vector<int> wantBan;  // forced students' class, -1 otherwise
};

Features ReadFeatures(TInst& inst)
{
    Features f;
    const int S = inst.MSubjects().Count();
    const int zk = inst.neoZKMSubject()->Index();
    std::vector<int> order; // the six subjects, then the total
    for (int i = 0; i < S; ++i)
        if (i != zk)
            order.push_back(i);
    order.push_back(zk);
    f.dims = static_cast<int>(order.size());
    const size_t n = inst.Students().size();
    f.x.assign(n * static_cast<size_t>(f.dims), 0);
    for (int d = 0; d < f.dims; ++d) {
        const size_t subject = static_cast<size_t>(order[static_cast<size_t>(d)]);
        double sum = 0, sq = 0;
        int count = 0;
        for (TStudent* s : inst.Students())
            if (!s->MSubjects()[subject].MarkIsNull) {
                sum += s->MSubjects()[subject].MarkValue;
                ++count;
            }
        const double mean = count ? sum / count : 0;
        for (TStudent* s : inst.Students())
            if (!s->MSubjects()[subject].MarkIsNull)
                sq += (s->MSubjects()[subject].MarkValue - mean) * (s->MSubjects()[subject].MarkValue - mean);
        const double sd = count > 1 && sq > 0 ? std::sqrt(sq / count) : 1;
        for (size_t i = 0; i < n; ++i) {
            const TStudentMSubject& m = inst.Students()[i]->MSubjects()[subject];
            f.x[i * static_cast<size_t>(f.dims) + static_cast<size_t>(d)] =
                m.MarkIsNull ? 0 : (m.MarkValue - mean) / sd;
        }
    }
    for (TStudent* s : inst.Students()) {
        f.boy.push_back(s->DSubjects()[0].DivisionedItemAsString == QStringLiteral("男") ? 1 : 0);
        f.total.push_back(s->MSubjects()[static_cast<size_t>(zk)].MarkIsNull
                              ? 0
                              : s->MSubjects()[static_cast<size_t>(zk)].MarkValue);
        f.wantBan.push_back(s->BWK() == bwkForced && s->WantBan() ? s->WantBan()->Index() : -1);
    }
    return f;
}

// Class sums of weighted features and their ideal shares (the grade's sum times the class's share
// of the students). Exchanges keep class sizes, so the ideal shares stay fixed.
class Balance
{
public:
    Balance(const std::vector<double>& x, int dims, const std::vector<double>& weight,
            const std::vector<int>& ban, int classes)
        : FX(x), FDims(dims), FW(weight), FBan(ban), FExcess(static_cast<size_t>(classes * dims), 0)
    {
        const size_t n = ban.size();
        std::vector<double> grand(static_cast<size_t>(dims), 0);
        std::vector<int> size(static_cast<size_t>(classes), 0);
        for (size_t i = 0; i < n; ++i) {
            ++size[static_cast<size_t>(ban[i])];
            for (int d = 0; d < dims; ++d) {
                grand[static_cast<size_t>(d)] += At(i, d);
                FExcess[static_cast<size_t>(ban[i] * dims + d)] += At(i, d);
            }
        }
        for (int c = 0; c < classes; ++c)
            for (int d = 0; d < dims; ++d)
                FExcess[static_cast<size_t>(c * dims + d)] -=
                    grand[static_cast<size_t>(d)] * size[static_cast<size_t>(c)] / static_cast<double>(n);
    }

    // Change of Σ_c Σ_d w_d (S_cd − T_d)² if students i and j traded classes.
    double Delta(size_t i, size_t j) const
    {
        const int p = FBan[i], q = FBan[j];
        if (p == q)
            return 0;
        double delta = 0;
        for (int d = 0; d < FDims; ++d) {
            const double move = At(j, d) - At(i, d); // what class p gains
            const double ep = FExcess[static_cast<size_t>(p * FDims + d)];
            const double eq = FExcess[static_cast<size_t>(q * FDims + d)];
            delta += FW[static_cast<size_t>(d)] * (2 * move * (ep - eq) + 2 * move * move);
        }
        return delta;
    }

    void Exchange(size_t i, size_t j)
    {
        const int p = FBan[i], q = FBan[j];
        for (int d = 0; d < FDims; ++d) {
            const double move = At(j, d) - At(i, d);
            FExcess[static_cast<size_t>(p * FDims + d)] += move;
            FExcess[static_cast<size_t>(q * FDims + d)] -= move;
        }
        std::swap(FBan[i], FBan[j]);
    }

    const std::vector<int>& Bans() const { return FBan; }

private:
    double At(size_t i, int d) const { return FX[i * static_cast<size_t>(FDims) + static_cast<size_t>(d)]; }

    std::vector<double> FX;
    int FDims;
    std::vector<double> FW;
    std::vector<int> FBan;
    std::vector<double> FExcess; // S_cd − T_d
};

void SettleAll(TInst& inst, const std::vector<int>& ban)
{
    for (size_t i = 0; i < ban.size(); ++i)
        inst.Students()[i]->SettleTo(inst.Bans()[ban[i]], false);
    inst.EVBook().CalcEvaluation();
}

// What a school scripts: boys by total, best first, dealt in a snake over the classes (1…K, K…1,
// …), the girls continuing the same snake; each forced student traded into his class with a
// student of the same sex who is not forced; then 200·N random exchanges of two students who are
// not forced, each kept only when it lowers Σ_d w_d Σ_c (S_cd − T_d)² over the standardised
// subjects, the standardised total and sex (weight 4 for sex).
void SnakeSwap(TInst& inst, unsigned seed)
{
    const Features f = ReadFeatures(inst);
    const int K = inst.Bans().Count();
    const size_t n = f.boy.size();
    std::vector<int> ban(n, 0);
    int position = 0;
    for (int sex : {1, 0}) {
        std::vector<size_t> list;
        for (size_t i = 0; i < n; ++i)
            if (f.boy[i] == sex)
                list.push_back(i);
        std::stable_sort(list.begin(), list.end(),
                         [&](size_t a, size_t b) { return f.total[a] > f.total[b]; });
        for (size_t i : list) {
            const int round = position / K, off = position % K;
            ban[i] = round % 2 == 0 ? off : K - 1 - off;
            ++position;
        }
    }
    // The forced students into their classes, each traded with the closest total of his sex there.
    for (size_t i = 0; i < n; ++i) {
        const int want = f.wantBan[i];
        if (want < 0 || ban[i] == want)
            continue;
        size_t best = n;
        for (int sameSexOnly : {1, 0}) {
            for (size_t j = 0; j < n; ++j)
                if (ban[j] == want && f.wantBan[j] < 0 && (!sameSexOnly || f.boy[j] == f.boy[i]) &&
                    (best == n || std::abs(f.total[j] - f.total[i]) < std::abs(f.total[best] - f.total[i])))
                    best = j;
            if (best != n)
                break;
        }
        if (best != n)
            std::swap(ban[i], ban[best]);
    }
    const int dims = f.dims + 1;
    std::vector<double> x;
    x.reserve(n * static_cast<size_t>(dims));
    for (size_t i = 0; i < n; ++i) {
        for (int d = 0; d < f.dims; ++d)
            x.push_back(f.x[i * static_cast<size_t>(f.dims) + static_cast<size_t>(d)]);
        x.push_back(f.boy[i]);
    }
    std::vector<double> weight(static_cast<size_t>(dims), 1.0);
    weight.back() = 4.0;
    Balance balance(x, dims, weight, ban, K);
    std::vector<size_t> free;
    for (size_t i = 0; i < n; ++i)
        if (f.wantBan[i] < 0)
            free.push_back(i);
    std::mt19937 rng(seed);
    const long long tries = 200LL * static_cast<long long>(n);
    for (long long t = 0; t < tries && free.size() > 1; ++t) {
        const size_t a = free[rng() % free.size()];
        const size_t b = free[rng() % free.size()];
        if (balance.Delta(a, b) < 0)
            balance.Exchange(a, b);
    }
    SettleAll(inst, balance.Bans());
}

// K-means anticlustering by the exchange method (objective "variance", sex as categories): the
// standardised six subjects and total; each sex shuffled and dealt round robin over the classes;
// then passes over the students in order, each taking the exchange with a student of the same sex
// in another class that lowers Σ_c ‖S_c − T‖² most, if any does, until a pass exchanges nobody.
// It knows no forced or wished students.
void Anticlustering(TInst& inst, unsigned seed)
{
    const Features f = ReadFeatures(inst);
    const int K = inst.Bans().Count();
    const size_t n = f.boy.size();
    std::vector<int> ban(n, 0);
    std::mt19937 rng(seed);
    int position = 0;
    for (int sex : {1, 0}) {
        std::vector<size_t> list;
        for (size_t i = 0; i < n; ++i)
            if (f.boy[i] == sex)
                list.push_back(i);
        std::shuffle(list.begin(), list.end(), rng);
        for (size_t i : list)
            ban[i] = position++ % K;
    }
    Balance balance(f.x, f.dims, std::vector<double>(static_cast<size_t>(f.dims), 1.0), ban, K);
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (size_t i = 0; i < n; ++i) {
            size_t best = n;
            double bestDelta = -1e-12;
            for (size_t j = 0; j < n; ++j) {
                if (f.boy[j] != f.boy[i] || balance.Bans()[j] == balance.Bans()[i])
                    continue;
                const double delta = balance.Delta(i, j);
                if (delta < bestDelta) {
                    bestDelta = delta;
                    best = j;
                }
            }
            if (best != n) {
                balance.Exchange(i, best);
                exchanged = true;
            }
        }
    }
    SettleAll(inst, balance.Bans());
}

enum class Method { Zeb, ZebPolish, Snake, Anti };

const char* const kMethodNames[] = {"zeb (specified run)", "zeb + polishing", "snake+swap", "anticlustering"};

// Runs the method; returns the CPU seconds of the polishing phase (0 without one).
double Run(TInst& inst, Method method, unsigned seed)
{
    switch (method) {
    case Method::Zeb:
    case Method::ZebPolish: {
        TScopedRandomSeed s(seed);
        TPolishClock clock;
        inst.Execute(inst.Prefs().TripLimit(), &clock);
        return clock.Start < 0 ? 0 : CpuSeconds() - clock.Start;
    }
    case Method::Snake:
        SnakeSwap(inst, seed);
        break;
    case Method::Anti:
        Anticlustering(inst, seed);
        break;
    }
    return 0;
}

// Runs one method on one grade in a child process and reads its figures back through a pipe.
// CPU time covers the method alone; peak memory is the child's, grade included.
Metrics RunInChild(int students, int classes, unsigned seed, bool groups, Method method)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto inst = MakeGrade(students, classes, seed, groups, method == Method::ZebPolish);
        const double cpu0 = CpuSeconds();
        const double polish = Run(*inst, method, seed);
        const double cpu1 = CpuSeconds();
        Metrics m = Measure(*inst);
        m.seconds = cpu1 - cpu0;
        m.polishSeconds = polish;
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
    struct rusage usage
    {
    };
    wait4(pid, &status, 0, &usage);
    m.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return m;
}

void PrintHeader()
{
    std::printf(
        "| size | method | largest subject-mean range | total-mean range | boys range | top 10 %% range | "
        "bottom 10 %% range | group excess | unmet wishes | CPU s | of it polishing | peak MB |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
}

void Print(int students, int classes, const char* name, const Metrics& m)
{
    std::printf("| %d / %d | %s | %.3f | %.3f | %.1f | %.1f | %.1f | %.1f | %.1f | %.3f | %.3f | %.0f |\n",
                students, classes, name, m.subjectMeanRange, m.totalMeanRange, m.boysRange, m.topRange,
                m.bottomRange, m.groupExcess, m.unmetWishes, m.seconds, m.polishSeconds, m.peakMB);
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
    for (double Metrics::*f :
         {&Metrics::subjectMeanRange, &Metrics::totalMeanRange, &Metrics::boysRange, &Metrics::topRange,
          &Metrics::bottomRange, &Metrics::groupExcess, &Metrics::unmetWishes, &Metrics::seconds,
          &Metrics::polishSeconds, &Metrics::peakMB})
        m.*f = med(f);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--budget") == 0)
            gPolishBudget = std::atoll(argv[i + 1]);
    if (argc >= 6 && std::strcmp(argv[1], "--only") == 0) {
        const std::string name = argv[2];
        const Method method = name == "snake"    ? Method::Snake
                              : name == "anti"   ? Method::Anti
                              : name == "polish" ? Method::ZebPolish
                                                 : Method::Zeb;
        bool groups = false;
        for (int i = 6; i < argc; ++i)
            groups = groups || std::strcmp(argv[i], "--groups") == 0;
        auto inst = MakeGrade(std::atoi(argv[3]), std::atoi(argv[4]),
                              static_cast<unsigned>(std::atoi(argv[5])), groups, method == Method::ZebPolish);
        const double polish = Run(*inst, method, static_cast<unsigned>(std::atoi(argv[5])));
        Metrics m = Measure(*inst);
        m.polishSeconds = polish;
        PrintHeader();
        Print(std::atoi(argv[3]), std::atoi(argv[4]), kMethodNames[static_cast<int>(method)], m);
        if (method == Method::Zeb) {
            long long tried = 0;
            for (long long size : inst->LastTripSizes())
                tried += size;
            std::printf("\n%d trips, %lld pairs tried, %d evaluation items\n", inst->LastTripCount(), tried,
                        inst->EVBook().Count());
        }
        if (std::getenv("SUBJ"))
            for (int i = 0; i < inst->MSubjects().Count(); ++i) {
                std::vector<double> means;
                for (int b = 0; b < inst->Bans().Count(); ++b) {
                    double sum = 0;
                    int n = 0;
                    for (TStudent* s : inst->Bans()[b]->Students())
                        if (s->MSubjects()[static_cast<size_t>(i)].MarkItem) {
                            sum += s->MSubjects()[static_cast<size_t>(i)].MarkValue;
                            ++n;
                        }
                    means.push_back(n ? sum / n : 0);
                }
                double m = 0, q = 0;
                for (double v : means)
                    m += v;
                m /= means.size();
                for (double v : means)
                    q += (v - m) * (v - m);
                std::printf("  subject %d range %.3f sd %.4f\n", i, Range(means),
                            std::sqrt(q / means.size()));
            }
        if (method == Method::Zeb || method == Method::ZebPolish)
            for (const auto& item : inst->EVBook().Items())
                std::printf("  item %-12s score %10.4f deviation/PC0 %8.4f\n",
                            item->Name().toUtf8().constData(), item->Evaluation(), item->相对偏差());
        if (method == Method::ZebPolish)
            std::printf("polishing: %lld tried, %lld kept, evaluation %.6f -> %.6f\n",
                        inst->LastPolish().Tried, inst->LastPolish().Improved,
                        inst->LastPolish().EvaluationBefore, inst->LastPolish().EvaluationAfter);
        return 0;
    }
    int rosters = 5;
    bool groups = false;
    std::vector<int> sizes{300, 1000, 3000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--groups") == 0) {
            groups = true;
        } else if (std::strcmp(argv[i], "--budget") == 0) {
            ++i;
        } else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QString& v : QString::fromUtf8(argv[++i]).split(QLatin1Char(',')))
                sizes.push_back(v.toInt());
        } else {
            rosters = std::max(1, std::atoi(argv[i]));
        }
    }
    struct Size
    {
        int students, classes;
    };
    std::printf("Medians over %d grades per size%s, polishing budget %lld (CPU time: the method alone; peak "
                "memory: its process)\n\n",
                rosters, groups ? ", with dispersion groups" : "", gPolishBudget);
    PrintHeader();
    for (int students : sizes) {
        // 50 students a class, as in the grades schools divide.
        const Size size{students, std::max(2, students / 50)};
        for (Method method : {Method::Zeb, Method::ZebPolish, Method::Snake, Method::Anti}) {
            std::vector<Metrics> runs;
            for (int r = 0; r < rosters; ++r)
                runs.push_back(RunInChild(size.students, size.classes, 1000u + static_cast<unsigned>(r),
                                          groups, method));
            Print(size.students, size.classes, kMethodNames[static_cast<int>(method)], Median(runs));
            std::fflush(stdout);
        }
    }
    return 0;
}
