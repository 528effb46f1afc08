#pragma once

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/san.h"

#include <unordered_map>
#include <vector>

class TInst;
class TMarkItem;

// The wish part of the restlessness of a wished and of any other student.
struct TRSWishDict
{
    double RSWhenWish = 0;
    double RSWhenNotWish = 0;
};

// Everything a student's restlessness is summed from, gathered once per run from the task's
// current figures: the wish part, per mark subject a record per mark item, per division
// subject its records, per group its two values; lists in subject or group order.
struct TRSDicts
{
    TRSWishDict Wish;
    std::vector<std::unordered_map<const TMarkItem*, TFTMSubject>> Marks;
    std::vector<TDSubjectRSDict> DSubjects;
    std::vector<TSanRSDict> Sans;
};

// Fills dicts (expected empty) from the task. The wish part is set only when the task has
// wished students; otherwise both of its values stay 0.
void GetRSDicts(TInst& inst, TRSDicts& dicts);
