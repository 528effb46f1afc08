#pragma once

class TInst;
class TProgress;

// What the polishing phase of the last run did.
struct TPolishOutcome
{
    bool Ran = false;       // the phase started (preference on, budget above 0, run not stopped)
    long long Budget = 0;   // tried exchanges it was allowed
    long long Tried = 0;    // tried exchanges it made
    long long Improved = 0; // times it found a better placement than the best so far
    bool Stopped = false;   // ended early at the user's request
    double EvaluationBefore = 0;
    double EvaluationAfter = 0;
};

// Polishing ("精细优化") of a divided task, in four phases (polish.cpp, one function each):
// segments and groups spread between the classes with the most and the fewest; exchanges of every
// free student with the students most like him; exchanges that even out division counts (sex,
// say); then the class averages in their model (TMeansModel, meansmodel.h): students with a
// missing mark placed so that their deviations cancel, sweeps of variable-depth exchanges between
// every pair of classes and rounds of a random kick followed by sweeps, restricted to exchanges
// that leave every count (segments, division items, groups) with the same class sums up to their
// order, so that only the subjects' averages move; the placement the model ends with is brought
// into the book. An exchange is kept only when it raises the book's evaluation (in the first three
// phases by more than it widens the largest range of class averages, weighed in the evaluation's
// terms), the last phase's placement only when it beats the best one met, so the result never
// scores below the run it started from and every user setting keeps its weight. Forced students
// stay, class sizes stay, the placement is valid after every exchange made. The budget counts
// tried exchanges (in the last phase, every 32 exchanges weighed in the model count as one); draws
// come from the process's random source only, so one seed gives one result. A stop request ends
// the phase before the next tried exchange (in the last phase, before the next pair of classes),
// keeping the best placement met. The caller sizes the budget to the grade (PolishBudgetForGrade).
TPolishOutcome PolishPlacement(TInst& inst, long long budget, TProgress* progress);
