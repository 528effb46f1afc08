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
#include "classbalance.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/tentativescheme.h"
#include "core/common/progress.h"

#include <QString>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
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
    double evaluation = 0;  // the book's, whoever placed the students
    double absentFloor = 0; // what the absent students alone force on the ranges (the roster's)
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

// The rosters: the recipe of real grade books (the default) and the plain one of earlier measurements.
enum class Recipe { Real, Plain };
Recipe gRecipe = Recipe::Real;
// The total balanced by value (拟值) instead of by count.
bool gValued = false;

// A grade as real grade books have it: six subjects on 150- and 100-point scales with SDs from 12 to
// 22, about 10 % half marks, about 0.3 % of students absent from one exam (no mark there, so no
// total either), 2 % of the names repeated (each such pair sounds alike and becomes a dispersion
// group, as the same-sound check makes it), sex, 1 % forced and 3 % wished students.
SyntheticGrade MakeRealGrade(int students, int classes, unsigned seed)
{
    struct Scale
    {
        double full, mean, sd;
    };
    const Scale scales[6] = {{150, 102, 16}, {150, 95, 22}, {150, 100, 19},
                             {100, 66, 15},  {100, 70, 12}, {100, 72, 13}};
    SyntheticGrade g;
    std::mt19937 rng(seed);
    std::normal_distribution<double> ability(0, 1), noise(0, 0.6);
    std::uniform_real_distribution<double> u(0, 1);
    std::uniform_int_distribution<int> cls(1, classes);
    for (int i = 0; i < students; ++i) {
        TStudentRow r;
        r.Xingming = QStringLiteral("学生%1").arg(i + 1);
        const double a = ability(rng);
        const bool absent = u(rng) < 0.003 && !std::getenv("NOABSENT");
        const int missed = static_cast<int>(rng() % 6);
        for (int k = 0; k < 6; ++k) {
            const Scale& sc = scales[k];
            // ability + noise has SD √1.36: scaled to the subject's SD.
            double mark = sc.mean + sc.sd * (a + noise(rng)) / std::sqrt(1.36);
            mark = u(rng) < 0.1 ? std::floor(mark) + 0.5 : std::round(mark);
            mark = std::clamp(mark, 0.0, sc.full);
            r.Marks.append(absent && k == missed ? QString() : QString::number(mark));
        }
        r.Divisions.append(u(rng) < 0.5 ? QStringLiteral("男") : QStringLiteral("女"));
        const double p = u(rng);
        if (p < 0.01) {
            r.BWK = QStringLiteral("限定");
            r.WantBan = QString::number(cls(rng));
        } else if (p < 0.04) {
            r.BWK = QStringLiteral("优先");
            r.WantBan = QString::number(cls(rng));
        }
        g.Rows.Rows.append(r);
    }
    // Repeated names: 2 % of the students carry the name of another.
    for (int k = 0; k + 1 < students / 100 * 2; k += 2) {
        const int from = static_cast<int>(rng() % static_cast<unsigned>(students));
        const int to = static_cast<int>(rng() % static_cast<unsigned>(students));
        if (from != to)
            g.Rows.Rows[to].Xingming = g.Rows.Rows[from].Xingming;
    }
    return g;
}

// A grade of the recipe with 总分 and its default segments; with groups, a few dispersion groups
// of 3 to 5 students; in the real recipe, the students of one name as a group.
std::unique_ptr<TInst> MakeGrade(int students, int classes, unsigned seed, bool groups, bool polish)
{
    TUserPrefs prefs;
    prefs.PolishEnabled = polish;
    prefs.PolishBudget = gPolishBudget;
    const SyntheticGrade grade = gRecipe == Recipe::Real
                                     ? MakeRealGrade(students, classes, seed)
                                     : MakeSyntheticGrade(students, classes, seed, 0.01, 0.03);
    // Segments by value can draw: the roster's seed, so that each roster is one task every time.
    TScopedRandomSeed drawing(seed);
    auto inst = TaskOfGrade(grade, classes, prefs, gValued ? pvs拟值 : pvs计数);
    // The segments the task builder gives the total by default.
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
    if (gRecipe == Recipe::Real) {
        std::map<QString, TSanInfo> byName;
        for (TStudent* s : inst->Students())
            byName[s->Xingming()].Add(s);
        for (auto& [name, members] : byName)
            if (members.size() > 1)
                inst->Sans().Add(members);
    }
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

using benchsupport::Range;

// The grade's mean of every subject over the students with a mark there.
std::vector<double> GradeMeans(TInst& inst)
{
    const int items = inst.MSubjects().Count();
    std::vector<double> mean(static_cast<size_t>(items), 0.0);
    std::vector<int> count(static_cast<size_t>(items), 0);
    for (TStudent* s : inst.Students())
        for (int i = 0; i < items; ++i)
            if (!s->MSubjects()[static_cast<size_t>(i)].MarkIsNull) {
                mean[static_cast<size_t>(i)] += s->MSubjects()[static_cast<size_t>(i)].MarkValue;
                ++count[static_cast<size_t>(i)];
            }
    for (int i = 0; i < items; ++i)
        mean[static_cast<size_t>(i)] /= std::max(1, count[static_cast<size_t>(i)]);
    return mean;
}

// The floor that students absent from an exam set. A student who sat every exam adds to his
// class's total what he adds to its subjects; one absent from an exam adds his marks to the
// subjects he sat and nothing to the total, so in his class the total's deviation from the grade's
// average less the sum of the subjects' is about minus his summed deviations over the class size
// (over the absent students of the class, their sum), whatever else the class holds. Of the
// subjects' deviations and the total's, the largest is then at least a share of that (one over
// the subjects with the total), and so is the larger of the largest subject-mean range and the
// total-mean range, whoever places the students. The floor is the least of it over the ways to
// share the absent students out among the classes (all of them tried, up to 12 absent students;
// beyond, not a number).
double AbsentFloor(TInst& inst)
{
    const int items = inst.MSubjects().Count(); // the subjects and the total, the total last
    const int K = inst.Bans().Count();
    if (items < 2 || K < 1)
        return 0;
    const std::vector<double> mean = GradeMeans(inst);
    std::vector<double> gap; // each absent student's summed deviations over the subjects he sat
    for (TStudent* s : inst.Students()) {
        bool absent = false;
        double sum = 0;
        for (int i = 0; i + 1 < items; ++i) {
            const auto& m = s->MSubjects()[static_cast<size_t>(i)];
            if (m.MarkIsNull)
                absent = true;
            else
                sum += m.MarkValue - mean[static_cast<size_t>(i)];
        }
        if (absent)
            gap.push_back(sum);
    }
    if (gap.empty())
        return 0;
    if (gap.size() > 12)
        return std::nan("");
    // Every partition of the absent students into at most K classes (restricted growth strings).
    const std::size_t n = gap.size();
    std::vector<int> group(n, 0);
    double best = std::numeric_limits<double>::infinity();
    std::vector<double> sums(n);
    std::function<void(std::size_t, int)> share = [&](std::size_t k, int used) {
        if (k == n) {
            double worst = 0;
            for (int g = 0; g < used; ++g)
                worst = std::max(worst, std::abs(sums[static_cast<size_t>(g)]));
            best = std::min(best, worst);
            return;
        }
        for (int g = 0; g <= used && g < K; ++g) {
            sums[static_cast<size_t>(g)] += gap[k];
            share(k + 1, std::max(used, g + 1));
            sums[static_cast<size_t>(g)] -= gap[k];
        }
    };
    share(0, 0);
    const double classSize = static_cast<double>(inst.Students().size()) / K;
    return best / classSize / items;
}

Metrics Measure(TInst& inst)
{
    Metrics m;
    const int K = inst.Bans().Count();
    const benchsupport::TClassBalance balance = benchsupport::MeasureBalance(inst);
    m.subjectMeanRange = balance.subjectMeanRange;
    m.totalMeanRange = balance.totalMeanRange;
    m.boysRange = balance.boysRange;
    m.topRange = balance.topRange;
    m.bottomRange = balance.bottomRange;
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
    m.absentFloor = AbsentFloor(inst);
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

// Simulated annealing on the measures themselves: it lowers the L8 norm of the class-mean
// deviations (raw points) of the six subjects together plus that of the total, a smooth stand-in
// for the largest subject-mean range plus the total-mean range, class means taken over the
// students with a mark. Moves exchange two students of the same sex in different classes, so
// class sizes and sex counts stay; forced students never move. 75 % of the moves take one of the
// 48 students most alike (standardised marks) as the partner, the rest a random one; 0.05 % are
// compound: a random exchange between two classes and the best repair between the same two,
// weighed together. Geometric cooling over the CPU time given; the best placement met is kept.
class Annealer
{
public:
    // The share of compound moves: each weighs every exchange between two classes (2,500 at 50
    // students a class), so that at 2 % they took nine tenths of the time and left a seventh of the
    // simple moves; at this share, a few per cent of it.
    static constexpr double kCompoundShare = 0.0005;
    Annealer(TInst& inst, unsigned seed) : FRng(seed)
    {
        const int S = inst.MSubjects().Count();
        const int zk = inst.neoZKMSubject()->Index();
        for (int i = 0; i < S; ++i)
            if (i != zk)
                FOrder.push_back(i);
        FOrder.push_back(zk);
        FDims = static_cast<int>(FOrder.size());
        FK = inst.Bans().Count();
        const Features f = ReadFeatures(inst);
        FN = f.boy.size();
        FBoy = f.boy;
        FForced = f.wantBan;
        FMark.assign(FN * static_cast<size_t>(FDims), 0);
        FHas.assign(FN * static_cast<size_t>(FDims), 0);
        std::vector<double> grand(static_cast<size_t>(FDims), 0);
        std::vector<int> count(static_cast<size_t>(FDims), 0);
        for (size_t i = 0; i < FN; ++i)
            for (int d = 0; d < FDims; ++d) {
                const TStudentMSubject& m = inst.Students()[i]->MSubjects()[static_cast<size_t>(FOrder[d])];
                if (m.MarkIsNull)
                    continue;
                FMark[At(i, d)] = m.MarkValue;
                FHas[At(i, d)] = 1;
                grand[static_cast<size_t>(d)] += m.MarkValue;
                ++count[static_cast<size_t>(d)];
            }
        FGrand.resize(static_cast<size_t>(FDims));
        for (int d = 0; d < FDims; ++d)
            FGrand[static_cast<size_t>(d)] =
                count[static_cast<size_t>(d)] ? grand[static_cast<size_t>(d)] / count[static_cast<size_t>(d)]
                                              : 0;
        // The forced students in their class, the others dealt per sex round robin after a shuffle.
        FBan.assign(FN, 0);
        std::vector<int> sizes(static_cast<size_t>(FK), 0);
        std::vector<size_t> order(FN);
        for (size_t i = 0; i < FN; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), FRng);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return FBoy[a] > FBoy[b]; });
        const int cap = static_cast<int>((FN + static_cast<size_t>(FK) - 1) / static_cast<size_t>(FK));
        for (size_t i = 0; i < FN; ++i)
            if (FForced[i] >= 0) {
                FBan[i] = FForced[i];
                ++sizes[static_cast<size_t>(FForced[i])];
            }
        int next = 0;
        for (size_t i : order) {
            if (FForced[i] >= 0)
                continue;
            while (sizes[static_cast<size_t>(next % FK)] >= cap)
                ++next;
            FBan[i] = next % FK;
            ++sizes[static_cast<size_t>(next % FK)];
            ++next;
        }
        // Partners: the 48 most alike of the same sex (standardised marks), from up to 1,500 drawn.
        for (size_t i = 0; i < FN; ++i)
            if (FForced[i] < 0)
                FFree.push_back(i);
        FAlike.resize(FN);
        std::vector<std::pair<double, size_t>> near;
        for (size_t i : FFree) {
            near.clear();
            for (int k = 0; k < std::min<int>(1500, static_cast<int>(FFree.size())); ++k) {
                const size_t j =
                    FFree.size() <= 1500 ? FFree[static_cast<size_t>(k)] : FFree[FRng() % FFree.size()];
                if (j == i || FBoy[j] != FBoy[i])
                    continue;
                double dist = 0;
                for (int d = 0; d < f.dims; ++d) {
                    const double x = f.x[i * static_cast<size_t>(f.dims) + static_cast<size_t>(d)] -
                                     f.x[j * static_cast<size_t>(f.dims) + static_cast<size_t>(d)];
                    dist += x * x;
                }
                near.emplace_back(dist, j);
            }
            const size_t keep = std::min<size_t>(48, near.size());
            std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(keep), near.end());
            for (size_t k = 0; k < keep; ++k)
                FAlike[i].push_back(near[k].second);
        }
        FSum.assign(static_cast<size_t>(FK * FDims), 0);
        FCnt.assign(static_cast<size_t>(FK * FDims), 0);
        FMembers.assign(static_cast<size_t>(FK), {});
        for (size_t i = 0; i < FN; ++i) {
            FMembers[static_cast<size_t>(FBan[i])].push_back(i);
            for (int d = 0; d < FDims; ++d) {
                FSum[Cd(FBan[i], d)] += FMark[At(i, d)];
                FCnt[Cd(FBan[i], d)] += FHas[At(i, d)];
            }
        }
        FPow.assign(static_cast<size_t>(FK * FDims), 0);
        FPowSub = FPowTot = 0;
        for (int c = 0; c < FK; ++c)
            for (int d = 0; d < FDims; ++d) {
                FPow[Cd(c, d)] = Pow8(c, d, FSum[Cd(c, d)], FCnt[Cd(c, d)]);
                (d + 1 == FDims ? FPowTot : FPowSub) += FPow[Cd(c, d)];
            }
    }

    void Run(double seconds, TInst& inst)
    {
        const double start = CpuSeconds();
        // The starting temperature from the typical change of random moves.
        double typical = 0;
        int sampled = 0;
        for (int k = 0; k < 2000 && FFree.size() > 1; ++k) {
            const size_t a = FFree[FRng() % FFree.size()], b = Partner(a, false);
            if (b == FN)
                continue;
            typical += std::fabs(Delta(a, b));
            ++sampled;
        }
        // From a tenth of that to 1e-6 of it: the end is a descent.
        const double t0 = (sampled ? typical / sampled : 1) * 0.1, t1 = t0 * 1e-5;
        double energy = Energy(), best = energy, temperature = t0;
        std::vector<int> bestBan = FBan;
        std::uniform_real_distribution<double> u(0, 1);
        for (long long move = 0; FFree.size() > 1; ++move) {
            if ((move & 1023) == 0) {
                Resum();
                energy = Energy();
                const double share = (CpuSeconds() - start) / seconds;
                if (share >= 1)
                    break;
                temperature = t0 * std::pow(t1 / t0, share);
            }
            const size_t a = FFree[FRng() % FFree.size()];
            if (u(FRng) < kCompoundShare) {
                Compound(a, temperature, u(FRng), energy);
            } else {
                const size_t b = Partner(a, u(FRng) < 0.75);
                if (b == FN)
                    continue;
                const double delta = Delta(a, b);
                if (delta <= 0 || u(FRng) < std::exp(-delta / temperature)) {
                    Exchange(a, b);
                    energy += delta;
                }
            }
            if (energy < best - 1e-12) {
                Resum();
                energy = Energy();
                if (energy < best) {
                    best = energy;
                    bestBan = FBan;
                }
            }
        }
        SettleAll(inst, bestBan);
    }

private:
    size_t At(size_t i, int d) const { return i * static_cast<size_t>(FDims) + static_cast<size_t>(d); }
    size_t Cd(int c, int d) const { return static_cast<size_t>(c * FDims + d); }
    double Pow8(int, int d, double sum, int n) const
    {
        const double dev = n ? sum / n - FGrand[static_cast<size_t>(d)] : 0;
        const double x2 = dev * dev, x4 = x2 * x2;
        return x4 * x4;
    }
    double Energy() const
    {
        return std::pow(std::max(0.0, FPowSub), 0.125) + std::pow(std::max(0.0, FPowTot), 0.125);
    }
    // The sums of the eighth powers taken again from the classes' terms: adding and taking off
    // terms of very different size loses what is small.
    void Resum()
    {
        FPowSub = FPowTot = 0;
        for (int c = 0; c < FK; ++c)
            for (int d = 0; d < FDims; ++d)
                (d + 1 == FDims ? FPowTot : FPowSub) += FPow[Cd(c, d)];
    }

    // A partner of a's sex in another class, not forced: one of his alike ones, or a random one.
    size_t Partner(size_t a, bool alike)
    {
        for (int k = 0; k < 8; ++k) {
            size_t b;
            if (alike && !FAlike[a].empty())
                b = FAlike[a][FRng() % FAlike[a].size()];
            else
                b = FFree[FRng() % FFree.size()];
            if (FBoy[b] == FBoy[a] && FBan[b] != FBan[a])
                return b;
        }
        return FN;
    }

    double Delta(size_t a, size_t b)
    {
        const int p = FBan[a], q = FBan[b];
        double sub = FPowSub, tot = FPowTot;
        for (int d = 0; d < FDims; ++d) {
            const double dv = FMark[At(b, d)] - FMark[At(a, d)];
            const int dn = FHas[At(b, d)] - FHas[At(a, d)];
            if (dv == 0 && dn == 0)
                continue;
            const double change = Pow8(p, d, FSum[Cd(p, d)] + dv, FCnt[Cd(p, d)] + dn) - FPow[Cd(p, d)] +
                                  Pow8(q, d, FSum[Cd(q, d)] - dv, FCnt[Cd(q, d)] - dn) - FPow[Cd(q, d)];
            (d + 1 == FDims ? tot : sub) += change;
        }
        return std::pow(std::max(0.0, sub), 0.125) + std::pow(std::max(0.0, tot), 0.125) - Energy();
    }

    void Exchange(size_t a, size_t b)
    {
        const int p = FBan[a], q = FBan[b];
        for (int d = 0; d < FDims; ++d) {
            const double dv = FMark[At(b, d)] - FMark[At(a, d)];
            const int dn = FHas[At(b, d)] - FHas[At(a, d)];
            if (dv == 0 && dn == 0)
                continue;
            for (const auto& [c, sign] : {std::pair{p, 1}, std::pair{q, -1}}) {
                FSum[Cd(c, d)] += sign * dv;
                FCnt[Cd(c, d)] += sign * dn;
                const double now = Pow8(c, d, FSum[Cd(c, d)], FCnt[Cd(c, d)]);
                (d + 1 == FDims ? FPowTot : FPowSub) += now - FPow[Cd(c, d)];
                FPow[Cd(c, d)] = now;
            }
        }
        auto& lp = FMembers[static_cast<size_t>(p)];
        auto& lq = FMembers[static_cast<size_t>(q)];
        *std::find(lp.begin(), lp.end(), a) = b;
        *std::find(lq.begin(), lq.end(), b) = a;
        std::swap(FBan[a], FBan[b]);
    }

    // A random exchange of a with a random student of his sex, then the best exchange between the
    // same two classes; both kept or both taken back by the annealing rule on their sum.
    void Compound(size_t a, double temperature, double draw, double& energy)
    {
        const size_t b = Partner(a, false);
        if (b == FN)
            return;
        const int p = FBan[a], q = FBan[b];
        const double first = Delta(a, b);
        Exchange(a, b);
        double bestDelta = 0;
        size_t x = FN, y = FN;
        for (size_t i : FMembers[static_cast<size_t>(q)])
            for (size_t j : FMembers[static_cast<size_t>(p)])
                if (FForced[i] < 0 && FForced[j] < 0 && FBoy[i] == FBoy[j] && i != a && j != b) {
                    const double d = Delta(i, j);
                    if (x == FN || d < bestDelta) {
                        bestDelta = d;
                        x = i;
                        y = j;
                    }
                }
        const double total = first + (x == FN ? 0 : bestDelta);
        if (total <= 0 || draw < std::exp(-total / temperature)) {
            if (x != FN)
                Exchange(x, y);
            energy += total;
        } else {
            Exchange(a, b);
        }
    }

    std::mt19937 FRng;
    std::vector<int> FOrder;
    int FDims = 0, FK = 0;
    size_t FN = 0;
    std::vector<int> FBoy, FForced, FBan;
    std::vector<double> FMark, FGrand;
    std::vector<char> FHas;
    std::vector<size_t> FFree;
    std::vector<std::vector<size_t>> FAlike;
    std::vector<std::vector<size_t>> FMembers;
    std::vector<double> FSum, FPow;
    std::vector<int> FCnt;
    double FPowSub = 0, FPowTot = 0;
};

enum class Method { Zeb, ZebPolish, Snake, Anti, Anneal, Anneal10 };

const char* const kMethodNames[] = {"zeb (specified run)", "zeb + polishing",    "snake+swap",
                                    "anticlustering",      "annealing, our CPU", "annealing, 10x our CPU"};

// Runs the method; returns the CPU seconds of the polishing phase (0 without one). The annealing
// peer runs for cpu seconds (for Anneal10, ten times that).
double Run(TInst& inst, Method method, unsigned seed, double cpu = 1)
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
    case Method::Anneal:
    case Method::Anneal10: {
        Annealer annealer(inst, seed);
        annealer.Run(method == Method::Anneal10 ? 10 * cpu : cpu, inst);
        break;
    }
    }
    return 0;
}

// Runs one method on one grade in a child process and reads its figures back through a pipe.
// CPU time covers the method alone; peak memory is the child's, grade included.
Metrics RunInChild(int students, int classes, unsigned seed, bool groups, Method method, double cpu = 1)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto inst = MakeGrade(students, classes, seed, groups, method == Method::ZebPolish);
        const double cpu0 = CpuSeconds();
        const double polish = Run(*inst, method, seed, cpu);
        const double cpu1 = CpuSeconds();
        Metrics m = Measure(*inst);
        m.seconds = cpu1 - cpu0;
        m.polishSeconds = polish;
        m.evaluation = inst->EVBook().Evaluation();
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

// Every method on one roster, one after the other (the annealing peer given the CPU time of the
// run with polishing), in a worker process of its own so that rosters can run side by side.
struct TRosterJob
{
    pid_t Pid = -1;
    int Fd = -1;
};

TRosterJob StartRoster(int students, int classes, unsigned seed, bool groups,
                       const std::vector<Method>& methods)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double ours = 1;
        for (Method method : methods) {
            Metrics m = RunInChild(students, classes, seed, groups, method, ours);
            if (method == Method::ZebPolish)
                ours = std::max(0.01, m.seconds);
            if (write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
                _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

std::vector<Metrics> FinishRoster(const TRosterJob& job, std::size_t methods)
{
    std::vector<Metrics> out(methods);
    for (Metrics& m : out)
        if (read(job.Fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m))
            m = {};
    close(job.Fd);
    int status = 0;
    waitpid(job.Pid, &status, 0);
    return out;
}

void PrintHeader()
{
    std::printf(
        "| size | method | largest subject-mean range | total-mean range | boys range | top 10 %% range | "
        "bottom 10 %% range | group excess | unmet wishes | evaluation | CPU s | of it polishing | peak MB "
        "|\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
}

void Print(int students, int classes, const char* name, const Metrics& m)
{
    std::printf(
        "| %d / %d | %s | %.3f | %.3f | %.1f | %.1f | %.1f | %.1f | %.1f | %.4g | %.3f | %.3f | %.0f |\n",
        students, classes, name, m.subjectMeanRange, m.totalMeanRange, m.boysRange, m.topRange, m.bottomRange,
        m.groupExcess, m.unmetWishes, m.evaluation, m.seconds, m.polishSeconds, m.peakMB);
}

Metrics Median(std::vector<Metrics> runs)
{
    auto med = [&](double Metrics::*f) {
        std::vector<double> v;
        for (const Metrics& r : runs)
            v.push_back(r.*f);
        return benchsupport::Median(v);
    };
    Metrics m;
    for (double Metrics::*f :
         {&Metrics::subjectMeanRange, &Metrics::totalMeanRange, &Metrics::boysRange, &Metrics::topRange,
          &Metrics::bottomRange, &Metrics::groupExcess, &Metrics::unmetWishes, &Metrics::seconds,
          &Metrics::polishSeconds, &Metrics::peakMB, &Metrics::evaluation, &Metrics::absentFloor})
        m.*f = med(f);
    return m;
}

// Per roster: the absent students' floor, and the larger of the two ranges after the run with
// polishing, then their medians.
std::string FloorLine(int students, int classes, const std::vector<Method>& methods,
                      const std::vector<std::vector<Metrics>>& byMethod)
{
    std::string line = std::to_string(students) + " / " + std::to_string(classes) + ": floor";
    std::vector<double> floor, ours;
    const auto polish = std::find(methods.begin(), methods.end(), Method::ZebPolish);
    const std::size_t k = static_cast<std::size_t>(polish - methods.begin());
    for (std::size_t r = 0; r < byMethod[0].size(); ++r) {
        floor.push_back(byMethod[0][r].absentFloor);
        if (polish != methods.end())
            ours.push_back(std::max(byMethod[k][r].subjectMeanRange, byMethod[k][r].totalMeanRange));
    }
    const auto list = [](const std::vector<double>& v) {
        std::string out;
        char buf[32];
        for (double x : v) {
            if (std::isnan(x)) {
                out += " –";
                continue;
            }
            std::snprintf(buf, sizeof buf, " %.3f", x);
            out += buf;
        }
        if (std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); }))
            return out + " (median –)";
        std::snprintf(buf, sizeof buf, " (median %.3f)", benchsupport::Median(v));
        return out + buf;
    };
    line += list(floor);
    if (!ours.empty())
        line += "; zeb + polishing" + list(ours);
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--budget") == 0)
            gPolishBudget = std::atoll(argv[i + 1]);
        if (std::strcmp(argv[i], "--plain") == 0)
            gRecipe = Recipe::Plain;
        if (std::strcmp(argv[i], "--valued") == 0)
            gValued = true;
    }
    if (argc >= 6 && std::strcmp(argv[1], "--only") == 0) {
        const std::string name = argv[2];
        const Method method = name == "snake"      ? Method::Snake
                              : name == "anti"     ? Method::Anti
                              : name == "polish"   ? Method::ZebPolish
                              : name == "anneal"   ? Method::Anneal
                              : name == "anneal10" ? Method::Anneal10
                                                   : Method::Zeb;
        double cpu = 1;
        for (int i = 6; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--cpu") == 0)
                cpu = std::atof(argv[i + 1]);
        bool groups = false;
        for (int i = 6; i < argc; ++i)
            groups = groups || std::strcmp(argv[i], "--groups") == 0;
        auto inst = MakeGrade(std::atoi(argv[3]), std::atoi(argv[4]),
                              static_cast<unsigned>(std::atoi(argv[5])), groups, method == Method::ZebPolish);
        const double polish = Run(*inst, method, static_cast<unsigned>(std::atoi(argv[5])), cpu);
        Metrics m = Measure(*inst);
        m.evaluation = inst->EVBook().Evaluation();
        m.polishSeconds = polish;
        PrintHeader();
        Print(std::atoi(argv[3]), std::atoi(argv[4]), kMethodNames[static_cast<int>(method)], m);
        std::printf("\nfloor set by the absent students: %.3f\n", m.absentFloor);
        if (method == Method::Zeb) {
            long long tried = 0;
            for (long long size : inst->LastTripSizes())
                tried += size;
            std::printf("\n%d trips, %lld pairs tried, %d evaluation items\n", inst->LastTripCount(), tried,
                        inst->EVBook().Count());
        }
        if (std::getenv("MISSING")) {
            for (int i = 0; i < inst->MSubjects().Count(); ++i) {
                const std::vector<double> means = benchsupport::ClassMeans(*inst, i);
                const auto hi = std::max_element(means.begin(), means.end()) - means.begin();
                const auto lo = std::min_element(means.begin(), means.end()) - means.begin();
                auto missing = [&](long b) {
                    int c = 0;
                    for (TStudent* s : inst->Bans()[static_cast<int>(b)]->Students())
                        for (const auto& m : s->MSubjects())
                            if (m.MarkIsNull) {
                                ++c;
                                break;
                            }
                    return c;
                };
                std::printf(
                    "  subject %d range %.3f high class %ld (%d missing) low class %ld (%d missing)\n", i,
                    Range(means), hi, missing(hi), lo, missing(lo));
            }
            // Grade and class averages of every subject, for each missing student's deviations and
            // those of his class.
            const int subjects = inst->MSubjects().Count();
            const std::vector<double> grade = GradeMeans(*inst);
            std::vector<std::vector<double>> classMean; // subject-major
            for (int i = 0; i < subjects; ++i)
                classMean.push_back(benchsupport::ClassMeans(*inst, i));
            for (TStudent* s : inst->Students()) {
                bool gap = false;
                for (const auto& m : s->MSubjects())
                    gap = gap || m.MarkIsNull;
                if (!gap)
                    continue;
                std::printf("  missing: %d class %d kind %d marks", s->SN1(), s->SettledBan()->Index(),
                            static_cast<int>(s->BWK()));
                double sat = 0;
                for (int i = 0; i < subjects; ++i) {
                    const auto& m = s->MSubjects()[static_cast<size_t>(i)];
                    std::printf(" %s",
                                m.MarkIsNull ? "-" : QString::number(m.MarkValue).toUtf8().constData());
                    if (!m.MarkIsNull && i + 1 < subjects)
                        sat += m.MarkValue - grade[static_cast<size_t>(i)];
                }
                std::printf("  sum of deviations %.1f; class deviations", sat);
                for (int i = 0; i < subjects; ++i)
                    std::printf(
                        " %+.3f",
                        classMean[static_cast<size_t>(i)][static_cast<size_t>(s->SettledBan()->Index())] -
                            grade[static_cast<size_t>(i)]);
                std::printf("\n");
            }
        }
        if (std::getenv("SUBJ"))
            for (int i = 0; i < inst->MSubjects().Count(); ++i) {
                const std::vector<double> means = benchsupport::ClassMeans(*inst, i);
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
    int rosters = 5, jobs = 1;
    bool groups = false, onlyOne = false;
    std::vector<int> sizes{300, 1000, 3000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--groups") == 0) {
            groups = true;
        } else if (std::strcmp(argv[i], "--plain") == 0 || std::strcmp(argv[i], "--valued") == 0) {
            onlyOne = true;
        } else if (std::strcmp(argv[i], "--budget") == 0) {
            ++i;
        } else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) {
            jobs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QString& v : QString::fromUtf8(argv[++i]).split(QLatin1Char(',')))
                sizes.push_back(v.toInt());
        } else {
            rosters = std::max(1, std::atoi(argv[i]));
        }
    }
    // The sets: real grade books, the plain recipe, and real grade books with the total by value
    // (its peers are those of the first set: they know no balancing style). --plain or --valued
    // runs that set alone.
    struct Set
    {
        const char* Title;
        Recipe Kind;
        bool Valued;
        std::vector<Method> Methods;
    };
    const std::vector<Method> all{Method::Zeb,  Method::ZebPolish, Method::Snake,
                                  Method::Anti, Method::Anneal,    Method::Anneal10};
    std::vector<Set> sets{
        {"Real grade books", Recipe::Real, false, all},
        {"Plain recipe (integer marks, SD about 14, no missing marks)", Recipe::Plain, false, all},
        {"Real grade books, the total by value (拟值)",
         Recipe::Real,
         true,
         {Method::Zeb, Method::ZebPolish}}};
    if (onlyOne)
        sets = {{"Selected recipe", gRecipe, gValued,
                 gValued ? std::vector<Method>{Method::Zeb, Method::ZebPolish} : all}};
    std::printf("Medians over %d grades per size%s, polishing budget %lld up to %d students (CPU time: the "
                "method alone; peak memory: its process)\n",
                rosters, groups ? ", with dispersion groups" : "", gPolishBudget, kPolishBudgetGrade);
    for (const Set& set : sets) {
        gRecipe = set.Kind;
        gValued = set.Valued;
        std::printf("\n%s\n\n", set.Title);
        PrintHeader();
        std::vector<std::string> floors;
        for (int students : sizes) {
            // 50 students a class, as in the grades schools divide.
            const int classes = std::max(2, students / 50);
            std::vector<std::vector<Metrics>> byMethod(set.Methods.size());
            for (int r0 = 0; r0 < rosters; r0 += jobs) {
                std::vector<TRosterJob> running;
                for (int r = r0; r < std::min(rosters, r0 + jobs); ++r)
                    running.push_back(StartRoster(students, classes, 1000u + static_cast<unsigned>(r), groups,
                                                  set.Methods));
                for (const TRosterJob& job : running) {
                    const std::vector<Metrics> got = FinishRoster(job, set.Methods.size());
                    for (std::size_t k = 0; k < got.size(); ++k)
                        byMethod[k].push_back(got[k]);
                }
            }
            for (std::size_t k = 0; k < set.Methods.size(); ++k)
                Print(students, classes, kMethodNames[static_cast<int>(set.Methods[k])], Median(byMethod[k]));
            floors.push_back(FloorLine(students, classes, set.Methods, byMethod));
            std::fflush(stdout);
        }
        std::printf(
            "\nFloor set by the absent students (the larger of the largest subject-mean range and the "
            "total-mean range is at least this, whoever places the students), per roster, and the larger "
            "of the two after the run with polishing:\n");
        for (const std::string& line : floors)
            std::printf("%s\n", line.c_str());
    }
    return 0;
}
