/*
 * Prepares the figures behind the result charts: the spread of marks per class, statistics put in
 * display order, and blocks of counts. Classes are ordered by the natural order of their names,
 * with equal names keeping their earlier order. ClassMarkSpreads walks the classes in that order,
 * while PutBansInNaturalOrder rearranges statistics already computed, so the statistics need that
 * step before they are set beside the spreads. CountBlocksOf takes the class order as it finds it.
 */
#include "core/results/chartfigures.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/results/resultstatistics.h"
#include "core/common/naturalorder.h"

#include <algorithm>
#include <cmath>

namespace {

// The p-quantile of sorted values, interpolated between the two nearest ranks.
double Quantile(const std::vector<double>& sorted, double p)
{
    // Needs at least one value, since the unsigned size minus one would wrap for an empty list.
    // For 60, 70, 80, 90 and p = 0.25 the position is 0.75, so the result lies three quarters of
    // the way from 60 to 70: 67.5.
    const double pos = p * static_cast<double>(sorted.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(pos));
    // With a single value, or p = 1, lo is already the last index; the minimum keeps hi on it and
    // the interpolation adds nothing.
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (pos - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

QString SideTitle(const TMSubject* subject, TMextremeKind kind)
{
    return subject->Name() + (kind == meH ? QStringLiteral("高分方向") : QStringLiteral("低分方向"));
}

} // namespace

TMarkSpread MarkSpreadOf(std::vector<double> marks)
{
    TMarkSpread s;
    if (marks.empty())
        return s;
    // The list is this function's own copy, so the caller's order is untouched. Quantile and the
    // two ends below rely on ascending order.
    std::sort(marks.begin(), marks.end());
    s.Count = static_cast<int>(marks.size());
    s.Min = marks.front();
    s.LowerQuartile = Quantile(marks, 0.25);
    s.Median = Quantile(marks, 0.5);
    s.UpperQuartile = Quantile(marks, 0.75);
    s.Max = marks.back();
    return s;
}

namespace {

// The task's classes in the natural order of their names, equal names in class order, as the
// lists and charts show them.
std::vector<const TBan*> BansInNaturalOrder(const TBans& bans)
{
    std::vector<const TBan*> out;
    for (int i = 0; i < bans.Count(); ++i)
        out.push_back(bans[i]);
    std::stable_sort(out.begin(), out.end(),
                     [](const TBan* a, const TBan* b) { return NaturalLess(a->Name(), b->Name()); });
    return out;
}

} // namespace

std::vector<TMarkSpread> ClassMarkSpreads(const TInst& inst, const TMSubject& subject)
{
    // The subject's index is its column in every student's MSubjects.
    const auto column = static_cast<std::size_t>(subject.Index());
    std::vector<TMarkSpread> out;
    std::vector<double> marks;
    for (const TBan* ban : BansInNaturalOrder(inst.Bans())) {
        marks.clear();
        // A student without a mark item is left out rather than counted as 0, so Count can be
        // smaller than the class.
        for (const TStudent* s : ban->Students())
            if (const TMarkItem* item = s->MSubjects()[column].MarkItem)
                marks.push_back(item->Mark());
        // A class without marks still adds an entry, with Count from the default spread, so that
        // positions keep matching the classes.
        out.push_back(MarkSpreadOf(marks));
    }
    return out;
}

namespace {

template <typename T> void Permute(std::vector<T>& values, const std::vector<int>& order)
{
    // A list whose length differs from the number of classes is left as it is; this also protects
    // the indexing below.
    if (values.size() != order.size())
        return;
    std::vector<T> out;
    out.reserve(values.size());
    // order holds old positions: with {2, 0, 1}, the values 40, 41, 42 become 42, 40, 41.
    for (int i : order)
        out.push_back(values[static_cast<std::size_t>(i)]);
    values = std::move(out);
}

} // namespace

void PutBansInNaturalOrder(TResultStatistics& st)
{
    // Positions are sorted instead of the names themselves, so that one permutation can be applied
    // to all the lists and keep them parallel.
    std::vector<int> order(static_cast<std::size_t>(st.BanNames.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return NaturalLess(st.BanNames[a], st.BanNames[b]); });
    QStringList names;
    for (int i : order)
        names << st.BanNames[i];
    // Replaced only after the sort and the copy, since both read the names by their old positions.
    st.BanNames = names;
    Permute(st.BanNOS, order);
    for (TMSubjectFigures& f : st.MSubjects)
        Permute(f.ClassAverages, order);
    for (TMexparaFigures& f : st.Mexparas)
        Permute(f.ClassAmounts, order);
    for (TDivisionFigures& f : st.DivisionItems)
        Permute(f.ClassAmounts, order);
    Permute(st.Wish.ClassWished, order);
    Permute(st.Wish.ClassUnmet, order);
    for (TEVItemFigures& f : st.EVItems)
        Permute(f.PerClass, order);
}

std::vector<TCountBlock> CountBlocksOf(const TResultStatistics& st)
{
    std::vector<TCountBlock> blocks;
    TCountBlock sizes;
    sizes.Title = QStringLiteral("人数");
    sizes.ItemTitles << QStringLiteral("人数");
    sizes.Amounts.emplace_back(st.BanNOS.begin(), st.BanNOS.end());
    blocks.push_back(std::move(sizes));

    // The parameters come grouped by subject and side, high before low.
    for (std::size_t k = 0; k < st.Mexparas.size();) {
        // The entry that opens a block; later neighbours join it while subject and side are the
        // same.
        const TMexparaFigures& head = st.Mexparas[k];
        TCountBlock block;
        block.Title = SideTitle(head.MSubject, head.MextremeKind);
        // This loop advances the outer index. It takes at least the head itself, so the outer loop
        // always moves on. Entries A high, A high, A low, B high give three blocks with 2, 1 and 1
        // items. Only neighbours are joined, which is why the grouping of the input matters.
        for (; k < st.Mexparas.size() && st.Mexparas[k].MSubject == head.MSubject &&
               st.Mexparas[k].MextremeKind == head.MextremeKind;
             ++k) {
            block.ItemTitles << st.Mexparas[k].Mexpara->Title();
            block.Amounts.push_back(st.Mexparas[k].ClassAmounts);
        }
        blocks.push_back(std::move(block));
    }
    for (std::size_t k = 0; k < st.DivisionItems.size();) {
        const TDSubject* subject = st.DivisionItems[k].DSubject;
        TCountBlock block;
        block.Title = subject->Name();
        // Same scheme with the subject alone as the key, one item per division; the subject is
        // compared by pointer, not by name.
        for (; k < st.DivisionItems.size() && st.DivisionItems[k].DSubject == subject; ++k) {
            block.ItemTitles << st.DivisionItems[k].DivisionItem->Division();
            block.Amounts.push_back(st.DivisionItems[k].ClassAmounts);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}
