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

// Polishing ("精细优化") of a divided task, in three stages: exchanges of every free student with
// the students most like him; exchanges that even out division counts (sex, say) between the
// classes with the most and the fewest; then rounds of a kick and a repair among students who add
// the same to every count, aimed at the subject whose class averages spread most. An exchange is
// kept only when it raises the book's evaluation (in the first and last stages also only when the
// largest range of class averages does not widen), a round only when it beats the best placement
// met, so the result never scores below the run it started from and every user setting keeps its
// weight. Forced students stay, class sizes stay, the placement is valid after every tried
// exchange. The budget counts tried exchanges; draws come from the process's random source only.
// A stop request ends the phase before the next tried exchange, keeping the best placement met.
TPolishOutcome PolishPlacement(TInst& inst, long long budget, TProgress* progress);
