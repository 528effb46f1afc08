#pragma once

#include <vector>

class TInst;
class TStudent;
class TBan;

// What exchanging the student to move with one partner would give.
struct T调班试算
{
    TStudent* Partner = nullptr; // not owned
    double Evaluation = 0;       // the book's Evaluation after the exchange
    // Per evaluation item, in the book's item order: its Evaluation after the exchange and the
    // change from its Evaluation now.
    std::vector<double> ItemEvaluations;
    std::vector<double> ItemChanges;
};

// The partners the hand adjustment proposes for moving 待调学生 into 目标班级, best first,
// each with the book's and every item's evaluation after the exchange. Partners are the
// target class's students without a preset (bwkUnmeaning); the ranking and the order among
// equal evaluations are those of TInst::Get已决学生调班回调建议名单.
//
// Every exchange is tried and undone at once; afterwards each class holds the same students
// as before and the book scores as before, but each tried student stands at the end of his
// class's list, as the trial leaves him. Empty when the task is not divided, the student is
// not placed or the target is his own class.
std::vector<T调班试算> Get已决学生调班试算(TInst& inst, TStudent* 待调学生, TBan* 目标班级);
