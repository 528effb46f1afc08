#pragma once

#include "core/common/naturalorder.h"
#include "core/division/ban.h"

#include <algorithm>
#include <vector>

// The task's classes as lists show them: in the natural order of their names ("2" before "10",
// "高一(2)班" before "高一(10)班"), classes of equal names in class order.
inline std::vector<TBan*> BansInNaturalOrder(const TBans& bans)
{
    std::vector<TBan*> out;
    out.reserve(static_cast<std::size_t>(bans.Count()));
    for (int i = 0; i < bans.Count(); ++i)
        out.push_back(bans[i]);
    std::stable_sort(out.begin(), out.end(),
                     [](const TBan* a, const TBan* b) { return NaturalLess(a->Name(), b->Name()); });
    return out;
}

// Each class's place in that order, by class index.
inline std::vector<int> NaturalBanRanks(const TBans& bans)
{
    QStringList names;
    for (int i = 0; i < bans.Count(); ++i)
        names << bans[i]->Name();
    return NaturalRanks(names);
}
