/*
 * Makes TInst tasks in memory, without a workbook or an import. MakeTask takes rows written by
 * hand, usually with Row, while MakeSyntheticGrade draws rows from a seed and TaskOfGrade turns
 * them into a task; MakeSyntheticTask joins the last two. In both routes classes and subjects are
 * set up first and the students are added last. The tasks are returned undivided and belong to the
 * caller.
 */
#pragma once

// Builds tasks in code for tests and benchmarks.

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/numeric.h"
#include "core/common/randomsource.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/rowsource.h"

#include <QStringList>

#include <cmath>
#include <memory>
#include <random>

namespace testsupport {

// Names are counted from 1, so n = 3 gives "1", "2", "3", and zero or less gives an empty list. A
// row's WantBan has to use these texts.
inline QStringList ClassNames(int n)
{
    QStringList names;
    for (int i = 1; i <= n; ++i)
        names.append(QString::number(i));
    return names;
}

// A task with the given classes, plain mark subjects and division subjects, set up from rows.
inline std::unique_ptr<TInst> MakeTask(int classes, const QStringList& subjects, const QStringList& dsubjects,
                                       TStudentRows rows, const TUserPrefs& prefs = TUserPrefs(),
                                       const TCKBook& ck = TCKBook::Defaults())
{
    // Rows carry marks and divisions as bare lists without subject names, so their entries must
    // follow the order in which the subjects are given here.
    auto inst = std::make_unique<TInst>(ck, prefs);
    inst->SetBans(ClassNames(classes));
    for (const QString& s : subjects)
        inst->MSubjects().NewItem(s);
    for (const QString& d : dsubjects)
        inst->DSubjects().NewItem(d);
    inst->NewStudents(rows);
    return inst;
}

inline TStudentRow Row(const QString& name, const QStringList& marks = {}, const QStringList& divisions = {},
                       const QString& bwk = QString(), const QString& wantBan = QString())
{
    TStudentRow r;
    r.Xingming = name;
    r.Marks = marks;
    r.Divisions = divisions;
    r.BWK = bwk;
    r.WantBan = wantBan;
    return r;
}

// A synthetic grade: six correlated subjects, sex, about 1% forced and 2% wished students.
struct SyntheticGrade
{
    TStudentRows Rows;
    QStringList Subjects{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                         QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物")};
};

inline SyntheticGrade MakeSyntheticGrade(int students, int classes, unsigned seed, double forcedShare = 0.01,
                                         double wishShare = 0.02)
{
    SyntheticGrade g;
    // All draws share this one generator, so adding or removing a draw changes the students after
    // it. The standard does not fix the algorithms of the distributions, so one seed may give
    // another grade with another standard library.
    std::mt19937 rng(seed);
    std::normal_distribution<double> ability(0, 1), noise(0, 0.6);
    std::uniform_real_distribution<double> u(0, 1);
    std::uniform_int_distribution<int> cls(1, classes);
    for (int i = 0; i < students; ++i) {
        TStudentRow r;
        r.Xingming = QStringLiteral("学生%1").arg(i + 1);
        // One ability per student goes into all six marks, and that is what correlates the
        // subjects; only the noise is drawn anew for each.
        const double a = ability(rng);
        for (int s = 0; s < g.Subjects.size(); ++s) {
            // Ability 1 with noise 0.5 gives 75 + 12 * 1.5 = 93. Ability 2 with the same noise
            // gives 105, which the next line cuts to 100.
            double mark = std::round(75 + 12 * (a + noise(rng)));
            mark = std::clamp(mark, 0.0, 100.0);
            r.Marks.append(QString::number(mark));
        }
        r.Divisions.append(u(rng) < 0.5 ? QStringLiteral("男") : QStringLiteral("女"));
        // One draw decides both markers, so no student gets two. With the default shares, 0.005 is
        // forced, 0.02 is wished (from 0.01 up to 0.03) and 0.5 is neither.
        const double p = u(rng);
        if (p < forcedShare) {
            r.BWK = QStringLiteral("限定");
            r.WantBan = QString::number(cls(rng));
        } else if (p < forcedShare + wishShare) {
            r.BWK = QStringLiteral("优先");
            r.WantBan = QString::number(cls(rng));
        }
        g.Rows.Rows.append(r);
    }
    return g;
}

// A synthetic grade as a task of `classes` classes with a composite total "总分" over the six
// subjects and the division subject 性别; totalStyle is how the total's segments are balanced.
inline std::unique_ptr<TInst> TaskOfGrade(SyntheticGrade g, int classes,
                                          const TUserPrefs& prefs = TUserPrefs(),
                                          TPVStyle totalStyle = pvs计数)
{
    auto inst = std::make_unique<TInst>(TCKBook::Defaults(), prefs);
    inst->SetBans(ClassNames(classes));
    inst->SetPVStyleZK(totalStyle);
    TXKCalcTerms terms;
    // The total is made after the six subjects because its terms hold the items NewItem returns
    // for them. Each term weighs 1.0, which makes it a plain sum.
    for (const QString& s : g.Subjects)
        terms.push_back({inst->MSubjects().NewItem(s), 1.0});
    inst->SetNeoZKMSubject(inst->MSubjects().NewItem(QStringLiteral("总分"), terms));
    inst->DSubjects().NewItem(QStringLiteral("性别"));
    inst->NewStudents(g.Rows);
    return inst;
}

// The same class count goes to both steps, so each class a student wants, 1 to classes, exists in
// the task.
inline std::unique_ptr<TInst> MakeSyntheticTask(int students, int classes, unsigned seed,
                                                const TUserPrefs& prefs = TUserPrefs())
{
    return TaskOfGrade(MakeSyntheticGrade(students, classes, seed), classes, prefs);
}

} // namespace testsupport
