#pragma once

// The balance of a divided grade as the quality benches report it: the ranges over the classes of
// the subjects' means (the largest), of the total's mean, of boys, of the top and bottom tenth by
// total, and of the class sizes.

#include "core/balancing/msubject.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace benchsupport {

struct TClassBalance
{
    double subjectMeanRange = 0; // largest over the subjects other than the total
    double totalMeanRange = 0;
    double boysRange = 0;
    double topRange = 0;
    double bottomRange = 0;
    double sizeRange = 0;
};

inline double Range(const std::vector<double>& v)
{
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

// Per class, the mean of subject i over its students with a mark there (0 for none).
inline std::vector<double> ClassMeans(const TInst& inst, int i)
{
    std::vector<double> means;
    for (int b = 0; b < inst.Bans().Count(); ++b) {
        double sum = 0;
        int n = 0;
        for (const TStudent* s : inst.Bans()[b]->Students())
            if (s->MSubjects()[static_cast<size_t>(i)].MarkItem) {
                sum += s->MSubjects()[static_cast<size_t>(i)].MarkValue;
                ++n;
            }
        means.push_back(n ? sum / n : 0);
    }
    return means;
}

// The median of the values (0 for none).
inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline TClassBalance MeasureBalance(const TInst& inst)
{
    TClassBalance m;
    const int K = inst.Bans().Count();
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        const std::vector<double> means = ClassMeans(inst, i);
        if (inst.MSubjects()[i] == inst.neoZKMSubject())
            m.totalMeanRange = Range(means);
        else
            m.subjectMeanRange = std::max(m.subjectMeanRange, Range(means));
    }
    const int zk = inst.neoZKMSubject()->Index();
    std::vector<const TStudent*> byTotal(inst.Students().begin(), inst.Students().end());
    std::stable_sort(byTotal.begin(), byTotal.end(), [&](const TStudent* a, const TStudent* b) {
        return a->MSubjects()[static_cast<size_t>(zk)].MarkValue >
               b->MSubjects()[static_cast<size_t>(zk)].MarkValue;
    });
    const size_t tenth = byTotal.size() / 10;
    std::vector<double> boys(static_cast<size_t>(K)), top(static_cast<size_t>(K)),
        bottom(static_cast<size_t>(K)), sizes(static_cast<size_t>(K));
    for (size_t r = 0; r < byTotal.size(); ++r) {
        const auto b = static_cast<size_t>(byTotal[r]->SettledBan()->Index());
        top[b] += r < tenth;
        bottom[b] += r >= byTotal.size() - tenth;
        boys[b] += byTotal[r]->DSubjects()[0].DivisionedItemAsString == QStringLiteral("男");
        sizes[b] += 1;
    }
    m.boysRange = Range(boys);
    m.topRange = Range(top);
    m.bottomRange = Range(bottom);
    m.sizeRange = Range(sizes);
    return m;
}

} // namespace benchsupport
