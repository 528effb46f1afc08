#pragma once

#include <QString>
#include <QStringList>

class TInst;

// What a divided task's result leaves undone that the user should look at, for `zeb divide`
// and the desktop program alike.
struct TResultWarnings
{
    // Dispersion groups that could be spread over different classes but are not: at most as
    // many members as classes, and no two members forced into one class.
    int UnspreadGroups = 0;
    // Students marked as wishing (优先) who are not in their preset class.
    int UnmetWishes = 0;
    // One Chinese sentence per unspread group, then one for the unmet wishes (when any), naming
    // the students: a group by its members, the wishes by the first few students.
    QStringList Texts;
};

// Reads the placement of a divided task; an undivided task gives no warnings.
TResultWarnings CollectResultWarnings(const TInst& inst);
