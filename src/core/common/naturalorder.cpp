/*
 * Compares names so that runs of digits count as numbers, and ranks a list by that comparison. One
 * pass walks both texts, handing digit runs to a helper and comparing other characters singly.
 * Ranking sorts indexes and then inverts the result.
 */
#include "core/common/naturalorder.h"

#include <algorithm>
#include <numeric>

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares two runs of ASCII digits by value, whatever their length: leading zeros are skipped, then
// the longer run is the greater number, then the first differing digit decides.
int CompareDigitRuns(QStringView a, QStringView b)
{
    auto skipZeros = [](QStringView s) {
        qsizetype i = 0;
        // The last digit is kept even when it is zero, so "000" becomes "0" rather than an empty
        // run.
        while (i + 1 < s.size() && s[i] == QLatin1Char('0'))
            ++i;
        return s.mid(i);
    };
    const QStringView x = skipZeros(a);
    const QStringView y = skipZeros(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            qsizetype ie = i;
            while (ie < a.size() && IsDigit(a[ie]))
                ++ie;
            qsizetype je = j;
            while (je < b.size() && IsDigit(b[je]))
                ++je;
            if (const int c = CompareDigitRuns(a.mid(i, ie - i), b.mid(j, je - j)))
                return c;
            // Equal runs may differ in length: after "02" against "2", i is 2 and j is 1.
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Both texts ended together, so they can differ only in leading zeros; "02" then sorts before
    // "2".
    return a.compare(b);
}

std::vector<int> NaturalRanks(const QStringList& names)
{
    std::vector<int> order(static_cast<std::size_t>(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return NaturalCompare(names[x], names[y]) < 0; });
    std::vector<int> ranks(order.size());
    // Inverts the sorted order: the names 2, 10, 1 give order {2, 0, 1} and ranks {1, 2, 0}.
    for (std::size_t r = 0; r < order.size(); ++r)
        ranks[static_cast<std::size_t>(order[r])] = static_cast<int>(r);
    return ranks;
}
