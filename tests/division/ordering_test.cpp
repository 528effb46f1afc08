// The order of equal figures: students of equal restlessness and pairs of equal difference end
// where the literal procedures put them, which decides who is placed or tried first.
#include "support/recordingprogress.h"
#include "support/referencesort.h"
#include "support/taskfactory.h"

#include "core/division/switch2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>

using namespace testsupport;

namespace {
std::unique_ptr<TInst> Unmarked(int students)
{
    TStudentRows rows;
    for (int i = 0; i < students; ++i)
        rows.Rows.append(Row(QStringLiteral("生%1").arg(i)));
    return MakeTask(2, {}, {}, rows);
}

// Insertion sort as described: a student passes his predecessor while the predecessor's value
// is strictly smaller.
void ReferenceRestlessSort(std::vector<std::pair<TStudent*, double>>& v)
{
    for (std::size_t p = 1; p < v.size(); ++p)
        for (std::size_t q = p; q > 0 && v[q - 1].second < v[q].second; --q)
            std::swap(v[q - 1], v[q]);
}

} // namespace

TEST(SortByRestlessDESCAll, EqualRestlessnessKeepsTheListOrder)
{
    auto inst = Unmarked(8);
    const TStudents& st = inst->Students();
    // Restlessness by task index: ties at 3, 2 and 1; a list not in task order keeps its own order.
    const double rs[] = {1, 3, 1, 3, 2, 1, 2, 3};
    std::unordered_map<const TStudent*, double> dict;
    for (std::size_t i = 0; i < st.size(); ++i)
        dict[st[i]] = rs[i];

    TStudentList inTaskOrder(st.Items());
    inTaskOrder.SortByRestlessDESCAll(dict);
    // 3s: 1, 3, 7; 2s: 4, 6; 1s: 0, 2, 5.
    const int expected[] = {1, 3, 7, 4, 6, 0, 2, 5};
    for (std::size_t k = 0; k < inTaskOrder.size(); ++k)
        EXPECT_EQ(inTaskOrder[k]->Index(), expected[k]) << "position " << k;

    TStudentList reversed(st.Items().rbegin(), st.Items().rend());
    reversed.SortByRestlessDESCAll(dict);
    const int expectedReversed[] = {7, 3, 1, 6, 4, 5, 2, 0};
    for (std::size_t k = 0; k < reversed.size(); ++k)
        EXPECT_EQ(reversed[k]->Index(), expectedReversed[k]) << "position " << k;
}

TEST(SortByRestlessDESCAll, MatchesTheInsertionSortOnTiesAndUndefinedValues)
{
    auto inst = Unmarked(60);
    const TStudents& st = inst->Students();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> few(0, 4);
    for (bool withNaN : {false, true}) {
        std::unordered_map<const TStudent*, double> dict;
        std::vector<std::pair<TStudent*, double>> ref;
        TStudentList list(st.Items());
        std::shuffle(list.begin(), list.end(), rng);
        for (TStudent* s : list) {
            double v = few(rng) * 0.5;
            if (withNaN && few(rng) == 0)
                v = std::numeric_limits<double>::quiet_NaN();
            dict[s] = v;
            ref.emplace_back(s, v);
        }
        list.SortByRestlessDESCAll(dict);
        ReferenceRestlessSort(ref);
        for (std::size_t k = 0; k < list.size(); ++k)
            ASSERT_EQ(list[k], ref[k].first) << "position " << k << (withNaN ? " with NaN" : "");
    }
}

TEST(QuickSortASCAll, TiedPairsEndWhereTheTwoSidedPartitionLeavesThem)
{
    // Every record has its own two students, so records of equal difference are told apart.
    auto inst = Unmarked(70);
    const TStudents& st = inst->Students();
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> few(0, 6);
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t i = 0; i < st.size(); ++i)
            for (std::size_t j = i + 1; j < st.size(); ++j)
                pairs.emplace_back(i, j);
        std::shuffle(pairs.begin(), pairs.end(), rng);

        TSwitch2GroupList list(inst.get());
        std::vector<TSwitch2Group> ref;
        for (auto [i, j] : pairs) {
            const double d = few(rng) / 4.0; // seven values over 2415 records: many ties
            list.AddGroup(st[i], st[j], d);
            ref.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j), d});
        }
        std::vector<TSwitch2Group> orig = ref;
        list.QuickSortASCAll();
        ReferenceQuickSort(ref, 0, static_cast<long long>(ref.size()) - 1,
                           [](const TSwitch2Group& g) { return static_cast<double>(g.Difference); });
        ASSERT_EQ(list.Count(), ref.size());
        for (std::size_t k = 0; k < ref.size(); ++k) {
            ASSERT_EQ(static_cast<double>(list[k].Difference), static_cast<double>(ref[k].Difference))
                << "position " << k;
            ASSERT_EQ(list[k].Item0, ref[k].Item0) << "position " << k << ", seed " << seed;
            ASSERT_EQ(list[k].Item1, ref[k].Item1) << "position " << k << ", seed " << seed;
        }
        // A stable sort orders the ties differently, so the comparison above tells them apart.
        std::stable_sort(orig.begin(), orig.end(), [](const TSwitch2Group& x, const TSwitch2Group& y) {
            return x.Difference < y.Difference;
        });
        EXPECT_FALSE(std::equal(orig.begin(), orig.end(), ref.begin(), [](const auto& x, const auto& y) {
            return x.Item0 == y.Item0 && x.Item1 == y.Item1;
        }));
        EXPECT_TRUE(list.Sorted());
        EXPECT_EQ(list.SortSCKind(), sckASC);
    }
}

TEST(QuickSortASCPrefix, FirstPlacesHoldWhatTheFullSortLeavesThereTiesIncluded)
{
    // The trips read only a prefix of the sorted list; it must be the full sort's prefix record
    // for record, including the order of equal differences and which of them fall inside it.
    auto inst = Unmarked(60);
    const TStudents& st = inst->Students();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < st.size(); ++i)
        for (std::size_t j = i + 1; j < st.size(); ++j)
            pairs.emplace_back(i, j);
    struct Case
    {
        unsigned seed;
        int distinct; // few values: many ties; many values: few
        std::size_t count;
    };
    const std::size_t all = pairs.size();
    const Case cases[] = {
        {1, 5, 0},   {1, 5, 1},    {2, 5, 37},     {3, 5, 400},        {4, 5, all - 1},  {5, 5, all},
        {6, 1, 100}, {7, 1000, 1}, {8, 1000, 250}, {9, 1000, all / 2}, {10, 3, all + 5},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> value(0, c.distinct - 1);
        std::shuffle(pairs.begin(), pairs.end(), rng);
        TSwitch2GroupList full(inst.get()), prefix(inst.get());
        for (auto [i, j] : pairs) {
            const double d = value(rng) / 8.0;
            full.AddGroup(st[i], st[j], d);
            prefix.AddGroup(st[i], st[j], d);
        }
        full.QuickSortASCAll();
        TRecordingProgress progress;
        prefix.QuickSortASCPrefix(c.count, &progress);
        const std::size_t n = std::min(c.count, all);
        EXPECT_EQ(prefix.SortedCount(), n) << "seed " << c.seed;
        EXPECT_EQ(prefix.Sorted(), n == all) << "seed " << c.seed;
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_EQ(prefix[k].Item0, full[k].Item0) << "position " << k << ", seed " << c.seed;
            ASSERT_EQ(prefix[k].Item1, full[k].Item1) << "position " << k << ", seed " << c.seed;
        }
        // Every pair is still in the list once, and progress ends at the list's size.
        auto key = [](const TSwitch2Group& g) { return g.Item0 * 65536 + g.Item1; };
        std::vector<int> a, b;
        for (std::size_t k = 0; k < all; ++k) {
            a.push_back(key(prefix[k]));
            b.push_back(key(full[k]));
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "seed " << c.seed;
        ASSERT_EQ(progress.Phases.size(), 1u);
        EXPECT_EQ(progress.Phases[0].Done, static_cast<std::int64_t>(all));
        EXPECT_EQ(progress.Phases[0].MaxDone, static_cast<std::int64_t>(all));
    }
}
