#pragma once

#include <array>
#include <vector>

class TInst;
class TStudent;
class TBan;
class TEVItem;

// The unit of an evaluation item's class figure, so that a view can show it as the statistics do.
enum class T调班试算单位 {
    Average, // a class's mean mark (TEV班均序列::AverageOfBan)
    Count,   // a head count: a segment counted by heads, a division value, a group, unmet wishes
    Amount,  // a segment of a 拟值 side: the summed weights of its students (Settled各班积数Array)
};

// One evaluation item that an exchange moves: its figure for each of the two classes involved
// and its score, before and after the exchange. The figure is what the item's per-class arrays
// hold for the class: the class average of a mean-mark item (0 for a class without any student
// of the subject), the class amount of a segment, division-value or group item, and for the wish
// item the wished students of the class placed outside their wished class.
struct T调班试算变化
{
    int ItemIndex = 0;             // in the book's item order
    const TEVItem* Item = nullptr; // not owned
    T调班试算单位 Unit = T调班试算单位::Count;
    std::array<double, 2> Before{}; // [0] the student's own class, [1] the target class
    std::array<double, 2> After{};
    double EvaluationBefore = 0; // the item's score now
    double EvaluationAfter = 0;  // its score after the exchange
};

// What exchanging the student to move with one partner would give.
struct T调班试算
{
    TStudent* Partner = nullptr; // not owned
    double EvaluationBefore = 0; // the book's Evaluation now
    double Evaluation = 0;       // the book's Evaluation after the exchange
    // Per evaluation item, in the book's item order: its Evaluation after the exchange and the
    // change from its Evaluation now.
    std::vector<double> ItemEvaluations;
    std::vector<double> ItemChanges;
    // The items whose class figures or score the exchange changes, in the book's item order;
    // a change smaller than rounding noise (a partner with the same mark) does not count.
    std::vector<T调班试算变化> Changes;
};

// The partners the hand adjustment proposes for moving 待调学生 into 目标班级, best first,
// each with the book's and every item's evaluation after the exchange and the figures that
// move. Partners are the target class's students without a preset (bwkUnmeaning); the ranking
// and the order among equal evaluations are those of TInst::Get已决学生调班回调建议名单.
//
// Every exchange is tried and undone at once; afterwards each class holds the same students
// as before and the book scores as before, but each tried student stands at the end of his
// class's list, as the trial leaves him. Empty when the task is not divided, the student is
// not placed or the target is his own class.
std::vector<T调班试算> Get已决学生调班试算(TInst& inst, TStudent* 待调学生, TBan* 目标班级);
