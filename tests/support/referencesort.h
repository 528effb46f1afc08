#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The pair list's partition sort as literally described: the pivot is the leftmost value, both
// sides scan towards each other and swap, and the sort recurses on both sides. Tests compare the
// order it leaves equal values in with the core's sort. Key(element) gives the sorted value.
template <typename T, typename Key>
void ReferenceQuickSort(std::vector<T>& v, long long left, long long right, Key key)
{
    const double p = key(v[static_cast<std::size_t>(left)]);
    long long i = left, j = right;
    while (j >= i) {
        while (key(v[static_cast<std::size_t>(i)]) < p && i < right)
            ++i;
        while (key(v[static_cast<std::size_t>(j)]) > p && j > left)
            --j;
        if (j >= i) {
            std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(j)]);
            ++i;
            --j;
        }
    }
    if (left < j)
        ReferenceQuickSort(v, left, j, key);
    if (i < right)
        ReferenceQuickSort(v, i, right, key);
}
