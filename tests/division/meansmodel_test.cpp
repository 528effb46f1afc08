#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/tentativescheme.h"
#include "core/division/meansmodel.h"
#include "core/division/polishparts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace testsupport;

namespace {

// A divided grade (specified run), its total with segments, some students without one mark.
std::unique_ptr<TInst> DividedGrade(int students, int classes, unsigned seed)
{
    TUserPrefs prefs;
    prefs.PolishEnabled = false;
    prefs.OTCK = 3000;
    SyntheticGrade g = MakeSyntheticGrade(students, classes, seed, 0.02, 0.03);
    for (int i = 7; i < students; i += 23)
        g.Rows.Rows[i].Marks[i % 6] = QString();
    auto inst = TaskOfGrade(g, classes, prefs);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meH);
    GenerateMexparasOfSide(*inst, inst->neoZKMSubject(), meL);
    TScopedRandomSeed s(seed);
    inst->Execute(inst->Prefs().TripLimit(), nullptr);
    return inst;
}

TStudentList FreeStudents(const TInst& inst)
{
    TStudentList free;
    for (TStudent* s : inst.Students())
        if (s->IsFree())
            free.push_back(s);
    return free;
}

// Per subject of the model, counted from the classes' students: Σ (SD / PC0)³ and the ranges.
struct Recount
{
    double J = 0;
    std::vector<double> Ranges;
};

Recount CountFromClasses(const TInst& inst, const TMeansModel& model)
{
    Recount out;
    for (int i = 0; i < model.Subjects(); ++i) {
        const TEVMaverage* item = model.Subject(i);
        std::vector<double> averages;
        for (int b = 0; b < inst.Bans().Count(); ++b) {
            double sum = 0;
            int n = 0;
            for (TStudent* s : inst.Bans()[b]->Students()) {
                double v = 0;
                if (!item->Concerns(s))
                    continue;
                ++n;
                if (item->GetStudentValue(s, v))
                    sum += v;
            }
            averages.push_back(n ? sum / n : 0);
        }
        double mean = 0, sq = 0;
        for (double a : averages)
            mean += a / static_cast<double>(averages.size());
        for (double a : averages)
            sq += (a - mean) * (a - mean) / static_cast<double>(averages.size());
        out.J += std::pow(std::sqrt(sq) / item->GetPC0(), 3);
        const auto [lo, hi] = std::minmax_element(averages.begin(), averages.end());
        out.Ranges.push_back(*hi - *lo);
    }
    return out;
}

double MeanScores(const TEVBook& book)
{
    double sum = 0;
    for (const auto& item : book.Items())
        if (item->Kind() == TEVKind::Maverage)
            sum += item->Evaluation();
    return sum;
}

} // namespace

// An exchange the model allows changes the energy by what it weighed, and J and the ranges by
// what a recount of the classes gives; through the book it changes the subjects' scores by −ΔJ
// and leaves every other item's score as it was.
TEST(MeansModel, AnExchangeChangesJAndTheRangesAsARecountOfTheClasses)
{
    for (const auto& [students, classes] : {std::pair{300, 6}, std::pair{600, 12}}) {
        auto inst = DividedGrade(students, classes, 11u + static_cast<unsigned>(classes));
        const TStudentList free = FreeStudents(*inst);
        TMeansModel model(inst->EVBook(), free, classes);
        ASSERT_FALSE(model.Empty());
        EXPECT_EQ(model.Subjects(), 7);
        const Recount start = CountFromClasses(*inst, model);
        EXPECT_NEAR(model.SubjectsPart(), start.J, 1e-9 * std::max(1.0, start.J));
        std::mt19937 rng(5);
        int made = 0;
        for (int tries = 0; tries < 4000 && made < 60; ++tries) {
            const int a = static_cast<int>(rng() % static_cast<unsigned>(model.Count()));
            const int b = static_cast<int>(rng() % static_cast<unsigned>(model.Count()));
            if (!model.KeepsCounts(a, b))
                continue;
            const double weighed = model.ExchangeDelta(a, b);
            const double energy = model.Energy();
            const double j = model.SubjectsPart();
            inst->EVBook().CalcEvaluation();
            const double scores = MeanScores(inst->EVBook());
            const double others = inst->EVBook().Evaluation() - scores;

            model.Exchange(a, b);
            model.Student(a)->ExchangeWithAnother(model.Student(b));
            ++made;
            ASSERT_EQ(model.Ban(a), model.Student(a)->SettledBan()->Index());
            ASSERT_EQ(model.Ban(b), model.Student(b)->SettledBan()->Index());
            EXPECT_NEAR(model.Energy() - energy, weighed, 1e-9 * std::max(1.0, std::fabs(energy)));
            const Recount now = CountFromClasses(*inst, model);
            EXPECT_NEAR(model.SubjectsPart(), now.J, 1e-9 * std::max(1.0, now.J));
            for (int i = 0; i < model.Subjects(); ++i)
                EXPECT_NEAR(model.RangeOf(i), now.Ranges[static_cast<std::size_t>(i)], 1e-9) << i;
            EXPECT_NEAR(MeanScores(inst->EVBook()) - scores, -(model.SubjectsPart() - j), 1e-9);
            EXPECT_NEAR(inst->EVBook().Evaluation() - MeanScores(inst->EVBook()), others,
                        1e-9 * std::max(1.0, std::fabs(others)));
        }
        EXPECT_GE(made, 60);
    }
}

// Exchanges of students in one class, or of students whose counts differ where their classes'
// sums do not, are refused; an exchange and the same exchange again come back to the start.
TEST(MeansModel, RefusesExchangesThatMoveCountsAndTakesExchangesBack)
{
    auto inst = DividedGrade(300, 6, 3);
    TMeansModel model(inst->EVBook(), FreeStudents(*inst), 6);
    const double start = model.Energy();
    int refused = 0, allowed = 0;
    for (int a = 0; a < model.Count(); a += 7)
        for (int b = 1; b < model.Count(); b += 11) {
            if (model.Ban(a) == model.Ban(b)) {
                EXPECT_FALSE(model.KeepsCounts(a, b));
                continue;
            }
            if (!model.KeepsCounts(a, b)) {
                ++refused;
                continue;
            }
            ++allowed;
            model.Exchange(a, b);
            model.Exchange(a, b);
        }
    EXPECT_GT(refused, 0);
    EXPECT_GT(allowed, 0);
    EXPECT_NEAR(model.Energy(), start, 1e-9 * std::max(1.0, start));
    model.Mark();
    for (int k = 0; k < 20; ++k)
        model.KickBetween(k % 6, (k + 1) % 6);
    model.Rewind();
    EXPECT_NEAR(model.Energy(), start, 1e-9 * std::max(1.0, start));
    long long weighed = 0;
    EXPECT_LE(model.PairPass(0, 1, weighed), 0.0);
    EXPECT_GT(weighed, 0);
}

// Two students absent from one exam, one far above the grade and one far below, in different
// classes: placed on purpose they share a class, where their deviations cancel; a third, alone
// of his sign, stays where he is.
TEST(MeansModel, PlacesStudentsWithMissingMarksSoThatTheirDeviationsCancel)
{
    TUserPrefs prefs;
    prefs.PolishEnabled = false;
    prefs.OTCK = 3000;
    SyntheticGrade g = MakeSyntheticGrade(240, 4, 9, 0, 0);
    const QStringList high{QStringLiteral("98"), QString(),
                           QStringLiteral("97"), QStringLiteral("99"),
                           QStringLiteral("96"), QStringLiteral("98")};
    const QStringList low{QStringLiteral("45"), QStringLiteral("48"), QString(),
                          QStringLiteral("44"), QStringLiteral("47"), QStringLiteral("46")};
    g.Rows.Rows[10].Marks = high;
    g.Rows.Rows[20].Marks = low;
    g.Rows.Rows[30].Marks = high;
    g.Rows.Rows[30].Marks[1] = QStringLiteral("80");
    g.Rows.Rows[30].Marks[4] = QString();
    g.Rows.Rows[30].Marks[0] = QStringLiteral("60");
    auto inst = TaskOfGrade(g, 4, prefs);
    TScopedRandomSeed s(4);
    inst->Execute(inst->Prefs().TripLimit(), nullptr);
    // Both in different classes to start with.
    TStudent* a = inst->Students()[10];
    TStudent* b = inst->Students()[20];
    if (a->SettledBan() == b->SettledBan()) {
        for (TStudent* other : inst->Students())
            if (other->IsFree() && other->SettledBan() != a->SettledBan() && other != b &&
                other->Index() != 30 &&
                other->DSubjects()[0].DivisionedItem == a->DSubjects()[0].DivisionedItem) {
                a->ExchangeWithAnother(other);
                break;
            }
    }
    ASSERT_NE(a->SettledBan(), b->SettledBan());
    TMeansModel model(inst->EVBook(), FreeStudents(*inst), 4);
    int ma = -1, mb = -1;
    for (int m = 0; m < model.Count(); ++m) {
        if (model.Student(m) == a)
            ma = m;
        if (model.Student(m) == b)
            mb = m;
    }
    ASSERT_GE(ma, 0);
    ASSERT_GE(mb, 0);
    EXPECT_GE(model.PlaceMissingMarks(), 1);
    EXPECT_EQ(model.Ban(ma), model.Ban(mb));
}

// Sweeps by need, as a grade of many classes gets them: each lowers the energy by what it
// reports (or leaves it), the class sizes stay, and they end in a sweep that gains nothing once
// every pair they choose has found nothing.
TEST(PairSweeps, SweepsByNeedLowerTheEnergyUntilNoChosenPairGains)
{
    constexpr int kClasses = 60;
    auto inst = DividedGrade(600, kClasses, 5);
    const TStudentList free = FreeStudents(*inst);
    TMeansModel model(inst->EVBook(), free, kClasses);
    polishing::TFreeByBan byBan(*inst);
    TPolishOutcome outcome;
    outcome.Budget = 1LL << 40;
    polishing::TPolisher polisher(*inst, byBan, outcome, nullptr);
    polishing::TPairSweeps sweeps(model, polisher, kClasses);
    EXPECT_GT(sweeps.SweepCost(), 0);
    const auto sizes = [&] {
        std::vector<int> n(kClasses, 0);
        for (int m = 0; m < model.Count(); ++m)
            ++n[static_cast<std::size_t>(model.Ban(m))];
        return n;
    };
    const std::vector<int> before = sizes();
    const double start = model.Energy();
    bool ended = false;
    for (int n = 0; n < 200 && !ended; ++n) {
        const double was = model.Energy();
        bool complete = true;
        const double gain = sweeps.NeedSweep(complete);
        EXPECT_TRUE(complete);
        EXPECT_LE(gain, 0.0);
        EXPECT_NEAR(model.Energy(), was + gain, 1e-9 * std::max(1.0, was));
        ended = gain == 0.0;
    }
    EXPECT_TRUE(ended);
    EXPECT_LT(model.Energy(), start);
    EXPECT_EQ(sizes(), before);
}

// What must cancel between students with a missing mark is what no complete student can undo: a
// class's total less the sum of its subjects, which each moves by his marks summed over the
// subjects he sat. Two students strong in different subjects, both above the grade in sum, have
// deviations of opposite lean subject by subject; together they would double what their class
// carries, so they go to different classes.
TEST(MeansModel, SeparatesStudentsWithMissingMarksWhoseSummedDeviationsAddUp)
{
    TUserPrefs prefs;
    prefs.PolishEnabled = false;
    prefs.OTCK = 3000;
    SyntheticGrade g = MakeSyntheticGrade(240, 4, 9, 0, 0);
    g.Rows.Rows[10].Marks = QStringList{QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100"),
                                        QStringLiteral("65"),  QStringLiteral("65"),  QString()};
    g.Rows.Rows[20].Marks = QStringList{QStringLiteral("65"),  QStringLiteral("65"),  QStringLiteral("65"),
                                        QStringLiteral("100"), QStringLiteral("100"), QString()};
    auto inst = TaskOfGrade(g, 4, prefs);
    TScopedRandomSeed s(4);
    inst->Execute(inst->Prefs().TripLimit(), nullptr);
    TMeansModel model(inst->EVBook(), FreeStudents(*inst), 4);
    int ma = -1, mb = -1;
    for (int m = 0; m < model.Count(); ++m) {
        if (model.Student(m) == inst->Students()[10])
            ma = m;
        if (model.Student(m) == inst->Students()[20])
            mb = m;
    }
    ASSERT_GE(ma, 0);
    ASSERT_GE(mb, 0);
    model.PlaceMissingMarks();
    EXPECT_NE(model.Ban(ma), model.Ban(mb));
}
