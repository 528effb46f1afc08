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

// Polishing ("精细优化") of a divided task: exchanges of two free students of different classes,
// drawn from the whole grade and, half of the time, aimed at the classes that set the largest
// spread of the book's worst balanced quantity; an exchange is kept only when it raises the book's
// evaluation, so the placement in hand is always the best one met and every user setting keeps
// its weight. Forced students stay, class sizes stay, the placement is valid after every tried
// exchange. The budget counts tried exchanges; draws come from the process's random source only.
// A stop request ends the phase at the next tried exchange.
TPolishOutcome PolishPlacement(TInst& inst, long long budget, TProgress* progress);
