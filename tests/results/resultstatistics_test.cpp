/*
 * Counts and averages the students of each class anew and compares the results with what
 * TResultStatistics::Collect reports for the same task. The parameterized tests do this for three
 * shapes of divided task, using the helpers of resulttestutil.h as the independent side. Two
 * further tests build small rosters by hand, one for wishes and one for classes without marks, so
 * that the expected numbers can be followed on paper. In each of them the students must be settled
 * before Collect is called, because the figures describe the placement at that moment. The last
 * test needs no task and fixes the two ways of rounding.
 */
#include "core/results/resultstatistics.h"

#include "core/common/numeric.h"
#include "resulttestutil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace resulttest;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The vector must not be empty, since both iterators are dereferenced. For 85, 80, 0, 0 the result
// is 85.
double Range(const std::vector<double>& v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

class Statistics : public ::testing::TestWithParam<Shape>
{
};

} // namespace

TEST_P(Statistics, ClassFiguresMatchTheStudentsOfEachClass)
{
    auto inst = MakeDividedTask(GetParam());
    const TResultStatistics st = TResultStatistics::Collect(*inst);
    const int B = inst->Bans().Count();
    // This stops the test before the loops index by class if the count of names is wrong.
    ASSERT_EQ(st.BanNames.size(), B);
    for (int c = 0; c < B; ++c) {
        EXPECT_EQ(st.BanNames[c], inst->Bans()[c]->Name());
        EXPECT_EQ(st.BanNOS[static_cast<std::size_t>(c)],
                  static_cast<int>(StudentsOf(*inst, inst->Bans()[c]).size()));
    }

    ASSERT_EQ(static_cast<int>(st.MSubjects.size()), inst->MSubjects().Count());
    for (int i = 0; i < inst->MSubjects().Count(); ++i) {
        // Figures are expected in the order of the task's subjects, so index i means the same
        // subject on both sides.
        const TMSubjectFigures& f = st.MSubjects[static_cast<std::size_t>(i)];
        EXPECT_EQ(f.MSubject, inst->MSubjects()[i]);
        // A class with no marks in the subject enters as 0 and is not left out, which affects both
        // the deviation and the largest difference below.
        std::vector<double> averages;
        for (int c = 0; c < B; ++c)
            averages.push_back(ClassAverage(*inst, inst->Bans()[c], i));
        for (int c = 0; c < B; ++c)
            EXPECT_NEAR(f.ClassAverages[static_cast<std::size_t>(c)], averages[static_cast<std::size_t>(c)],
                        1e-9);
        EXPECT_NEAR(f.AD, MeanAbsDeviation(averages), 1e-9);
        EXPECT_NEAR(f.MaxDifference, Range(averages), 1e-9);
        EXPECT_DOUBLE_EQ(f.Maverage, inst->MSubjects()[i]->Maverage());
    }

    // The order is part of what is checked: by subject, then the meH side before the meL side. For
    // the Niezhi shape the total is missing from this list, so Collect must leave it out too.
    const std::vector<TMexpara*> params = CountStyleMexparas(*inst);
    ASSERT_EQ(st.Mexparas.size(), params.size());
    for (std::size_t k = 0; k < params.size(); ++k) {
        EXPECT_EQ(st.Mexparas[k].Mexpara, params[k]);
        // A parameter nobody falls under still gets its figures, but is marked as not evaluated.
        EXPECT_EQ(st.Mexparas[k].Evaluated, params[k]->NOA() > 0);
        for (int c = 0; c < B; ++c)
            EXPECT_EQ(st.Mexparas[k].ClassAmounts[static_cast<std::size_t>(c)],
                      MembersIn(*inst, inst->Bans()[c], params[k]))
                << k << " class " << c;
    }

    // The helper keeps values carried by at least half the class count, rounded up: with 4 classes
    // that means 2 students.
    const std::vector<TDivisionItem*> values = EvaluatedDivisionItems(*inst);
    ASSERT_EQ(st.DivisionItems.size(), values.size());
    // With an empty list the loop below would pass without checking a thing.
    ASSERT_FALSE(values.empty());
    for (std::size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(st.DivisionItems[k].DivisionItem, values[k]);
        for (int c = 0; c < B; ++c)
            EXPECT_EQ(st.DivisionItems[k].ClassAmounts[static_cast<std::size_t>(c)],
                      CarriersIn(*inst, inst->Bans()[c], values[k]));
    }
}

TEST_P(Statistics, EveryEvaluationItemHasItsClassFiguresAndLargestDifference)
{
    auto inst = MakeDividedTask(GetParam());
    const TResultStatistics st = TResultStatistics::Collect(*inst);
    const TEVBook& book = inst->EVBook();
    ASSERT_EQ(static_cast<int>(st.EVItems.size()), book.Count());
    EXPECT_DOUBLE_EQ(st.Evaluation, book.Evaluation());
    double sum = 0;
    for (std::size_t k = 0; k < st.EVItems.size(); ++k) {
        const TEVItemFigures& f = st.EVItems[k];
        EXPECT_EQ(f.Item, book.Items()[k].get());
        ASSERT_EQ(static_cast<int>(f.PerClass.size()), inst->TrackCount()) << S(f.Name);
        EXPECT_NEAR(f.LargestDifference, Range(f.PerClass), 1e-9) << S(f.Name);
        if (f.Kind == TEVKind::Maverage) {
            const auto* avg = static_cast<const TEVMaverage*>(f.Item);
            // Both places must show the very same numbers, so no tolerance is given. The cast
            // above relies on Kind matching the type of the item.
            EXPECT_EQ(f.PerClass,
                      st.MSubjects[static_cast<std::size_t>(avg->MSubject()->Index())].ClassAverages);
        }
        // Items that concern no students are left out of the sum; the rest must add up to the
        // evaluation of the whole book.
        if (f.Item->Settled涉评人数() > 0)
            sum += f.Evaluation;
    }
    EXPECT_NEAR(sum, book.Evaluation(), 1e-9 * std::max(1.0, std::abs(sum)));
}

INSTANTIATE_TEST_SUITE_P(Tasks, Statistics, ::testing::Values(Shape::Full, Shape::NoMarks, Shape::Niezhi),
                         [](const ::testing::TestParamInfo<Shape>& info) { return ShapeName(info.param); });

TEST(Statistics, WishedStudentsByTheClassTheyWerePlacedIn)
{
    // Wished students: 优先 for class 1 or 2.
    TStudentRows rows;
    // Every eighth student has a wish, so i = 0, 8, 16, 24 and 32 make five. The expression i % 16
    // / 8 runs from left to right and gives 0, 1, 0, 1, 0, so the wishes go to classes 1, 2, 1, 2,
    // 1.
    for (int i = 0; i < 40; ++i)
        rows.Rows.append(testsupport::Row(QStringLiteral("学生%1").arg(i + 1), {QString::number(50 + i % 37)},
                                          {}, i % 8 == 0 ? QStringLiteral("优先") : QString(),
                                          i % 8 == 0 ? QString::number(1 + i % 16 / 8) : QString()));
    auto inst = testsupport::MakeTask(4, {QStringLiteral("语文")}, {}, rows);
    // The seed must be set before Execute to make the placement repeatable. Which wishes are met
    // is still counted from the result and not written down as a fixed number.
    TScopedRandomSeed seed(3);
    inst->Execute(0);
    const TResultStatistics st = TResultStatistics::Collect(*inst);
    EXPECT_EQ(st.Wish.NOSWish, 5);
    int wished = 0, unmet = 0;
    for (int c = 0; c < 4; ++c) {
        int w = 0, u = 0;
        for (TStudent* s : StudentsOf(*inst, inst->Bans()[c])) {
            if (s->BWK() == bwkWish) {
                ++w;
                u += s->WantBan() != s->SettledBan();
            }
        }
        EXPECT_EQ(st.Wish.ClassWished[static_cast<std::size_t>(c)], w);
        EXPECT_EQ(st.Wish.ClassUnmet[static_cast<std::size_t>(c)], u);
        wished += w;
        unmet += u;
    }
    // Reaching five over the four classes also shows that each student with a wish was placed
    // somewhere.
    EXPECT_EQ(wished, 5);
    EXPECT_EQ(st.Wish.Unmet, unmet);
    // The wish item's figures are the unmet wishes per class.
    const auto item = std::find_if(st.EVItems.begin(), st.EVItems.end(),
                                   [](const TEVItemFigures& f) { return f.Kind == TEVKind::WishMeet; });
    ASSERT_NE(item, st.EVItems.end());
    EXPECT_EQ(item->PerClass.size(), 4u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(item->PerClass[static_cast<std::size_t>(c)],
                  st.Wish.ClassUnmet[static_cast<std::size_t>(c)]);
    EXPECT_EQ(static_cast<const TEVWishMeet*>(item->Item)->Settled失望人数(), unmet);
}

TEST(Statistics, ClassWithoutTheSubjectShowsAndCountsAsZero)
{
    // 竞赛 is marked for five students over four classes, placed 2, 3, 0, 0; the empty classes
    // show 0 and enter "各班均差" and "最大相差" as 0, even after holding an average before.
    TStudentRows rows;
    // Marks of the first five students; the other seven have none.
    const int marks[] = {80, 90, 70, 75, 95};
    for (int i = 0; i < 12; ++i)
        rows.Rows.append(testsupport::Row(QStringLiteral("学生%1").arg(i + 1),
                                          {i < 5 ? QString::number(marks[i]) : QString()}));
    auto inst = testsupport::MakeTask(4, {QStringLiteral("竞赛")}, {}, rows);
    TStudents& st = inst->Students();
    // First placement: the third class (index 2) gets 70, 75 and 95 and so holds an average of 80.
    // It has to hold one here, because the second placement takes those students away.
    const int firstBan[] = {0, 0, 2, 2, 2, 1, 1, 1, 3, 3, 3, 3};
    for (int i = 0; i < 12; ++i)
        st[static_cast<std::size_t>(i)]->SettleTo(inst->Bans()[firstBan[i]], true);
    inst->TurnToUnexecuted();
    // Second placement: the marked students sit in the first two classes, averaging (80+90)/2 = 85
    // and (70+75+95)/3 = 80. The third class now has only students without marks, so an average
    // left over from before would show up as 80 in place of 0.
    const int ban[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    for (int i = 0; i < 12; ++i)
        st[static_cast<std::size_t>(i)]->SettleTo(inst->Bans()[ban[i]], true);

    const TResultStatistics stats = TResultStatistics::Collect(*inst);
    const std::vector<double> shown{85, 80, 0, 0};
    EXPECT_EQ(stats.MSubjects[0].ClassAverages, shown);
    EXPECT_DOUBLE_EQ(stats.MSubjects[0].AD, MeanAbsDeviation(shown));
    EXPECT_DOUBLE_EQ(stats.MSubjects[0].MaxDifference, 85);
    EXPECT_EQ(stats.EVItems[0].PerClass, shown);
    EXPECT_DOUBLE_EQ(stats.EVItems[0].LargestDifference, 85);
}

TEST(Statistics, RoundingAndFormatting)
{
    const struct
    {
        // Most cases are exact ties in binary, where the even digit wins: 2.5 goes to 2 but 3.5 to
        // 4, and 74.8125 to 74.812. The two long fractions are no ties and round to the nearest
        // value.
        double value;
        int decimals;
        double rounded;
    } cases[] = {{2.5, 0, 2},
                 {3.5, 0, 4},
                 {-2.5, 0, -2},
                 {74.8125, 3, 74.812},
                 {0.375, 2, 0.38},
                 {0.125, 2, 0.12},
                 {445.46666666666664, 3, 445.467},
                 {0.33333333, 4, 0.3333}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfEvenTo(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;
    EXPECT_EQ(FormatFigure00(0.125), QStringLiteral("0.13")); // ties away from zero, as footers show them
    EXPECT_EQ(FormatFigure00(0.1), QStringLiteral("0.10"));
    EXPECT_EQ(FormatFigure00(12), QStringLiteral("12.00"));
}
