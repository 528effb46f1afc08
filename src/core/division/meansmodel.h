#pragma once

// A model of the class averages of every subject, for the polishing phase: exchanges that move
// nothing but the averages, weighed in a few operations per subject.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class TEVBook;
class TEVItem;
class TEVMaverage;
class TEV班积序列;
class TStudent;
class TStudentList;

// What a student adds to every count (segments, division items, groups; without divisions, all but
// the division items), in the order of the items. The visits alone do not tell: every student
// visits each division item, and each segment of his subjects.
std::vector<std::pair<const TEVItem*, double>> CountAmounts(TStudent* s, bool withDivisions);

// The class averages of every subject, kept beside the book for the exchanges that move nothing
// else: exchanges of free students, none of them wished, that leave every count (segments,
// division items, groups) with the same class sums up to their order. Wherever two such students
// add different amounts to a count, their classes' sums of it differ by just that and trade
// places, so every count item scores as before and only the subjects' part of the evaluation,
// J = Σ (SD of the class averages / PC0)³, moves. The model works that out in a few operations
// per subject, together with R = Σ (range of the class averages / PC0)³ (the three highest and
// lowest classes of each subject are kept, enough for the range after two classes changed), and
// lowers the energy J + kRangeWeight·R: J is what the book scores, the ranges are what a teacher
// reads first. Averages are kept relative to the grade's, so that the SDs come out without
// cancellation. Students are numbered in the model from 0 (Student, Ban); the model never changes
// the book, the caller brings its placement there.
class TMeansModel
{
public:
    // Exchanges in a row between two classes, of which the best prefix is kept.
    static constexpr int kPairDepth = 16;
    // A pass ends early after this many exchanges without a better prefix.
    static constexpr std::size_t kPassStall = 8;
    // The weight of the ranges of class averages beside their SDs in the energy.
    static constexpr double kRangeWeight = 0.1;
    // Changes the model sees below this are taken for rounding.
    static constexpr double kTolerance = 1e-11;
    // Rounds of moving students with a missing mark between classes before they are placed.
    static constexpr int kMissingRounds = 50;
    // The free students of the list who are placed and not wished, in list order, as the book
    // has them placed.
    TMeansModel(const TEVBook& book, const TStudentList& free, int classes);

    bool Empty() const { return FStudents.empty() || FItems.empty() || FK < 2; }
    int Count() const { return static_cast<int>(FStudents.size()); }
    TStudent* Student(int m) const { return FStudents[static_cast<std::size_t>(m)]; }
    int Ban(int m) const { return FBan[static_cast<std::size_t>(m)]; }
    int Subjects() const { return static_cast<int>(FItems.size()); }
    // The mean-mark item of subject i.
    const TEVMaverage* Subject(int i) const { return FItems[static_cast<std::size_t>(i)]; }

    // J + kRangeWeight·R.
    double Energy() const;
    // J alone: the subjects' part of the book's evaluation, as Σ (SD / PC0)³.
    double SubjectsPart() const;
    // From here on the passes keep J at most cap, so that what the model ends with scores no lower
    // in the book: a pass's prefix is kept only within it. Without a cap, J is free.
    // A pass that starts above the cap keeps a prefix that lowers J.
    void CapSubjectsPart(double cap) { FJCap = cap; }
    bool WithinCap() const { return SubjectsPart() <= FJCap; }

    // Students with a missing mark (absent from an exam: no mark there, and no total built on
    // it) count in some averages and not in others, and where they are decides a part of every
    // range that no other exchange repairs. They are placed on purpose: each one's deviations
    // from the grade's averages (per subject he counts in, over its PC0: what the evaluation
    // weighs), the largest first, go to the class where they cancel most of those placed before
    // (opposite deviations pair in one class; without one, a class without such a student), by an
    // exchange with the kin there whose exchange changes the energy least. Returns how many moved.
    int PlaceMissingMarks();
    // The eigenvalues of the complete students' deviations below this share of the largest are
    // taken for directions no complete student moves in.
    static constexpr double kBlindShare = 1e-6;
    // How far class c's averages lie above the grade's, summed over the subjects (each over its
    // PC0): strong classes lean high, weak ones low.
    double Lean(int c) const;
    // How far class c's average of subject i lies above the grade's, over its PC0.
    double Deviation(int c, int i) const
    {
        return FA[At(static_cast<std::size_t>(i), c)] / FPC0[static_cast<std::size_t>(i)];
    }
    // Largest less smallest class average of subject i (in the model's order of the subjects).
    double RangeOf(int i) const;

    // Whether students a and b may be exchanged: they are in different classes and the exchange
    // keeps every count's class sums up to their order.
    bool KeepsCounts(int a, int b);
    // What the energy would change by if students a and b traded classes.
    double ExchangeDelta(int a, int b);
    // Students a and b trade classes, whatever it does to the energy.
    void Exchange(int a, int b) { Exchanged(a, b); }

    // Variable-depth exchanges between classes p and q (after Kernighan and Lin): up to
    // kPairDepth exchanges in a row, each the one that lowers the energy most (or raises it
    // least) among the students not moved yet, ending early after kPassStall exchanges without a
    // better prefix; the prefix that lowers the energy most is kept. Returns the change of the
    // energy; weighed counts the exchanges weighed.
    double PairPass(int p, int q, long long& weighed);
    // From here on every exchange is noted, so that Rewind can take them back.
    void Mark();
    // Takes back every exchange since Mark.
    void Rewind();
    // Keeps the exchanges since Mark.
    void Unmark();
    // Exchanges a student of class p drawn at random with a kin of his (one of his group) drawn
    // in class q, whatever it does to the energy; false when q holds no kin of his.
    bool KickBetween(int p, int q);

private:
    // Takes the placement in hand and its figures from the book (the averages are worked out once
    // the grade's are known).
    void TakeFigures();
    // Where the complete students' deviations keep a fixed relation between the items (a total
    // that is the sum of the subjects keeps total less subjects at the same value for all of
    // them), exchanges of complete students never move a class along it, and of what a student
    // with a missing mark adds only that part must cancel between them: the deviations of the
    // missing ones (listed with their sizes) become that part, relative to the complete ones'.
    // Without such a relation they stay as they are.
    void ToBlindResiduals(std::vector<double>& deviation, std::vector<std::pair<double, int>>& missing) const;

    static double Cubed(double x) { return x * x * x; }
    std::size_t At(std::size_t item, int ban) const
    {
        return item * static_cast<std::size_t>(FK) + static_cast<std::size_t>(ban);
    }
    double Average(std::size_t item, int n, double sum) const { return (n ? sum / n : 0.0) - FRef[item]; }
    double Cube(std::size_t item, double sum, double sum2) const;

    // Whether an exchange of student a of class p with student b of class q keeps every count's
    // class sums up to their order: wherever the two add different amounts to a count, p's and
    // q's sums of it differ by just as much (a's amount less b's). Their keys are walked side by
    // side, a few counts each.
    bool TradesCounts(int a, int b, int p, int q) const;
    // The counts where students a and b add different amounts (bit: count number modulo 64).
    std::uint64_t DifferingCounts(int a, int b) const;

    // The change of the energy if students a and b traded classes (after View of their classes).
    double Delta(int a, int b) const;
    // What Delta reads of the classes p and q and of the others, taken before weighing the
    // exchanges between p and q in one placement.
    void View(int p, int q);
    // Students a and b trade classes. The sums over the classes follow the change; every so
    // often they are taken again from the averages, so that rounding cannot pile up.
    void Exchanged(int a, int b);
    void Resum(std::size_t i);
    // After classes p and q changed: the lists of the highest and lowest classes stay right
    // unless one of the two was on them (then they are found again) or now belongs there.
    void UpdateExtremes(std::size_t i, int p, int q);
    // The three classes of the highest and of the lowest averages of item i (fewer with fewer
    // classes, the rest -1), and its range.
    void FindExtremes(std::size_t i);
    // Class c onto item i's lists of the highest and lowest classes where its average belongs,
    // moving the ones below it down (and the last off).
    void PlaceAmongExtremes(std::size_t i, int c);

    int FK;
    std::vector<const TEVMaverage*> FItems;
    std::vector<double> FPC0, FRef;
    std::vector<const TEV班积序列*> FCountItems;
    std::vector<TStudent*> FStudents;
    std::vector<std::vector<std::pair<int, double>>> FKey; // per student: what he adds to each count
    std::vector<int> FGroup;                               // per student: his key's number
    std::vector<std::uint64_t> FKeyMask; // per student: his key's counts (bit: count number modulo 64)
    std::vector<int> FBan;
    std::vector<std::vector<int>> FMembers; // per class: its students in the model
    std::vector<std::size_t> FPos;          // per student: his place in his class's list
    std::vector<int> FConcerned;            // student-major, a row of the subjects per student
    std::vector<double> FValue;
    std::vector<int> FN;       // subject-major, a row of the classes per subject
    std::vector<double> FInvN; // 1/FN, 0 for none
    std::vector<double> FS;    // class sums
    std::vector<double> FA;    // class averages, relative to the grade's
    std::vector<double> FSumA, FSumA2, FR3, FRange3;
    std::vector<std::array<int, 3>> FHigh, FLow;
    struct TItemView
    {
        double Ap, Aq, InvNp, InvNq, Sp, Sq;
        int Np, Nq;
    };
    std::vector<TItemView> FView; // per subject, for the two classes being weighed
    // Per subject, for the two classes being weighed: the sums of the other classes' averages and
    // of their squares, and the highest and lowest of the other classes' averages (each an array
    // over the subjects, so that two subjects are read together).
    std::vector<double> FRestSum, FRestSum2, FHighOther, FLowOther;
    // The change of the energy in subject i if its averages in the two classes became ap and aq.
    double SubjectDelta(std::size_t i, double ap, double aq) const;
    std::vector<double> FCountSums; // count-major, a row of the classes per count
    int FSinceResum = 0;
    static constexpr int kResumEvery = 256;
    double FJCap = std::numeric_limits<double>::infinity();
    bool FJournaling = false;
    std::vector<std::pair<int, int>> FJournal; // the exchanges since Mark
    // What a pass works in, kept from one pass to the next.
    struct TCandidate
    {
        std::uint32_t I, J;
        bool Same;  // the two add the same to every count
        bool Keeps; // the exchange keeps the counts
    };
    std::vector<int> FPassP, FPassQ;
    std::vector<TCandidate> FAll;
    std::vector<const TCandidate*> FOpen;
    std::vector<char> FMovedP, FMovedQ;
    std::vector<std::uint64_t> FMaskQ; // the key masks of the second class's students
    std::vector<std::pair<int, int>> FMade;
    // Per group: its number among the groups of the pass's first and second class (-1: none).
    std::vector<int> FLocalP, FLocalQ;
    std::vector<int> FGroupsP, FGroupsQ; // the groups of the two classes
    std::vector<int> FIdP, FIdQ;         // per student of the two classes: his group's number there
    std::vector<signed char>
        FKeepTable; // per two groups: whether an exchange keeps the counts (-1: not known)
};
