#pragma once

#include "core/division/enums.h"

#include <QString>

#include <cmath>

// The work budget of the polishing phase that a run gets by default, in tried exchanges for a grade
// of up to kPolishBudgetGrade students (a larger grade gets more, with the square root of its
// size): a count, never a time, so that one seed gives one result on every machine.
inline constexpr long long kDefaultPolishBudget = 1000000;
inline constexpr int kPolishBudgetGrade = 5000;

// The tried exchanges polishing gets for a grade of the given size from a budget as set: the
// budget up to kPolishBudgetGrade students, and beyond it times the square root of students /
// kPolishBudgetGrade (twice the students, 1.41 times the budget: the exchanges polishing weighs
// grow faster than the grade, its gain per exchange falls).
inline long long PolishBudgetForGrade(long long budget, long long students)
{
    if (budget <= 0 || students <= kPolishBudgetGrade)
        return budget > 0 ? budget : 0;
    // Held below the largest count; the square root is correctly rounded, the same everywhere.
    const long long limit = 0x3fffffffffffffffLL;
    const double grown = static_cast<double>(budget) *
                         std::sqrt(static_cast<double>(students) / static_cast<double>(kPolishBudgetGrade));
    return grown >= static_cast<double>(limit) ? limit : static_cast<long long>(grown);
}

// The signed-in user's preferences, as stored in his row of Users. The storage layer fills
// them at sign-in; the defaults here are the values a new user's row gets from the schema.
struct TUserPrefs
{
    QString MenuedTracks = QStringLiteral("4,6,8,10,12");
    TPBStyle PBStyle = pbs分值;
    bool AutoGenHMexparas = true;
    bool AutoGenLMexparas = true;
    bool XingmingYinEnabled = true;
    int 自动分班时机 = 0;
    double DivisionThreshold = 0.5;
    bool AutoZK = true;
    bool 预设班级可见 = true;
    int OTCK = 1000000;
    bool ZeroNeglect = false;
    bool ExecuteBest = false;
    int ExecuteFastTripCountUpperLimit = 10;
    bool XingmingWarning = true;
    // Mark warnings: lines as ratios of the subject's average.
    bool LowMarkWarning = true;
    double LowMarkCordon = 0.3;
    bool HighMarkWarning = true;
    double HighMarkCordon = 1.8;
    // Polishing ("精细优化") after the exchange trips: on for new users. The budget is not a column
    // of Users; the command line may set it for one run.
    bool PolishEnabled = true;
    long long PolishBudget = kDefaultPolishBudget;
    QString WelcomePage;
    QString HelpPage;

    // The trip limit the division run gets: -1 (none) with ExecuteBest, else the fast limit.
    int TripLimit() const { return ExecuteBest ? -1 : ExecuteFastTripCountUpperLimit; }
};
