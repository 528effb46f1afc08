/*
 * Checks an ordering of names in which runs of digits count as numbers, so class 2 comes before
 * class 10. A table pins down the three-way comparison, then one list is both ranked and sorted to
 * show that the two agree.
 */
#include "core/common/naturalorder.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(NaturalOrder, NumbersInNamesCompareByValue)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        // Only the sign matters: -1 when a sorts first, 0 for equal, 1 when b does.
        int sign;
    };
    for (Case c : {Case{u"2", u"10", -1},
                   {u"10", u"2", 1},
                   {u"9", u"9", 0},
                   {u"高一(2)班", u"高一(10)班", -1},
                   {u"高一(10)班", u"高二(1)班", -1},
                   {u"1班", u"1", 1},
                   {u"A", u"A1", -1},
                   {u"02", u"2", -1},
                   {u"2", u"02", 1},
                   {u"007", u"8", -1},
                   {u"12345678901234567890", u"9", 1},
                   {u"x2y10", u"x2y9", 1},
                   {u"", u"1", -1}}) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        const int got = NaturalCompare(a, b);
        // Reduces the result to -1, 0 or 1, so the comparison may return any magnitude.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << a.toStdString() << " vs " << b.toStdString();
    }
}

TEST(NaturalOrder, RanksSortAListOfClassNames)
{
    const QStringList names{QStringLiteral("10"), QStringLiteral("1"),  QStringLiteral("12"),
                            QStringLiteral("2"),  QStringLiteral("11"), QStringLiteral("3")};
    // Entry i is the sorted position of names[i]: "10" gets 3 because "1", "2" and "3" precede it.
    EXPECT_EQ(NaturalRanks(names), (std::vector<int>{3, 0, 5, 1, 4, 2}));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return NaturalLess(a, b); });
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
    // Equal names keep their order.
    EXPECT_EQ(NaturalRanks({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}),
              (std::vector<int>{1, 0, 2}));
}
