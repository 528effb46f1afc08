/*
 * Checks both directions between a double and its text: NumberText renders a value with at most
 * fifteen significant digits, and ParseStoredNumber accepts only a complete number that fits a
 * double.
 */
#include "sheetio/numbertext.h"

#include <gtest/gtest.h>

#include <limits>

using sheetio::NumberText;
using sheetio::ParseStoredNumber;

TEST(NumberText, ShowsTheShortestTextOfFifteenDigits)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 is really 0.30000000000000004, and the cut to fifteen digits hides that tail.
    // Large values stay in plain notation, padded with zeros after the fifteenth digit, while 1e21
    // and 1e-10 take an exponent. Negative zero loses its sign.
    for (Case c : {Case{98, "98"},
                   {98.5, "98.5"},
                   {-98.25, "-98.25"},
                   {0.1 + 0.2, "0.3"},
                   {85.5 + 90.3 + 91.0, "266.8"},
                   {1.0 / 3, "0.333333333333333"},
                   {0.000123, "0.000123"},
                   {1e15, "1000000000000000"},
                   {123456789012345678.0, "123456789012346000"},
                   {1e21, "1e+21"},
                   {1e-10, "1e-10"},
                   {-0.0, "0"},
                   {0, "0"},
                   {20240901, "20240901"},
                   {std::numeric_limits<double>::infinity(), "#NUM!"},
                   {std::numeric_limits<double>::quiet_NaN(), "#NUM!"}})
        EXPECT_EQ(NumberText(c.value).toStdString(), c.text) << c.value;
}

TEST(NumberText, ParsesStoredNumbersOnly)
{
    double v = 0;
    EXPECT_TRUE(ParseStoredNumber(u"98", &v));
    EXPECT_EQ(v, 98);
    EXPECT_TRUE(ParseStoredNumber(u"-1.5E-3", &v));
    EXPECT_EQ(v, -0.0015);
    EXPECT_TRUE(ParseStoredNumber(u"45.200000000000003", &v));
    EXPECT_EQ(NumberText(v), QStringLiteral("45.2"));
    // The last text is well formed but overflows a double.
    for (const char16_t* bad : {u"", u"abc", u"98分", u"1,5", u"1e999"})
        EXPECT_FALSE(ParseStoredNumber(bad, &v)) << QString::fromUtf16(bad).toStdString();
}
