#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The order in which a person reads names that carry numbers: runs of digits compare by their value,
// everything else character by character, so "2" comes before "10" and "高一(2)班" before "高一(10)班".
// Names equal by that rule ("02" and "2") fall back to their plain text order, so the order is total.
// Negative when a comes first, positive when b does, 0 when both are the same text.
int NaturalCompare(QStringView a, QStringView b);
inline bool NaturalLess(QStringView a, QStringView b)
{
    return NaturalCompare(a, b) < 0;
}

// The rank of each name in natural order (0 first); equal names share no rank, the earlier one comes
// first.
std::vector<int> NaturalRanks(const QStringList& names);
