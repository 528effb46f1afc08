// The coefficient texts of the refine dialog and the reading of what the user types.
#include "core/division/pc0etext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TextCase
{
    double Value;
    const char* Shown;
    const char* Edited;
};

class PC0ETextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(PC0ETextTest, ShowsAndReadsBack)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(PC0EText(c.Value), QString::fromUtf8(c.Shown));
    EXPECT_EQ(PC0EEditText(c.Value), QString::fromUtf8(c.Edited));
    // Both forms read back as the same value, so an edit left untouched changes nothing.
    for (const QString& text : {PC0EText(c.Value), PC0EEditText(c.Value)}) {
        double v = -1;
        QString error;
        EXPECT_TRUE(TryParsePC0E(text, &v, &error)) << text.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(v, c.Value) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, PC0ETextTest,
    ::testing::Values(TextCase{1.0, "标准强度", "1"}, TextCase{0.5, "标准强度×0.5", "0.5"},
                      TextCase{4, "标准强度×4", "4"}, TextCase{0.75, "标准强度×0.75", "0.75"},
                      TextCase{0.1, "标准强度×0.1", "0.1"}, TextCase{1024, "标准强度×1024", "1024"},
                      TextCase{1.0 / 1024, "标准强度×0.0009765625", "0.0009765625"}));

struct ParseCase
{
    const char* Text;
    bool Ok;
    double Value;
};

class PC0EParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(PC0EParseTest, AcceptsNumbersInRangeOnly)
{
    const ParseCase& c = GetParam();
    double v = 7;
    QString error;
    EXPECT_EQ(TryParsePC0E(QString::fromUtf8(c.Text), &v, &error), c.Ok) << c.Text;
    if (c.Ok) {
        EXPECT_EQ(v, c.Value) << c.Text;
        EXPECT_TRUE(error.isEmpty());
    } else {
        EXPECT_EQ(v, 7) << "a failed read leaves the value alone: " << c.Text;
        EXPECT_TRUE(error.contains(QStringLiteral("请输入1/1024至1024之间的数值"))) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PC0EParseTest,
    ::testing::Values(ParseCase{" 2 ", true, 2}, ParseCase{"\t0.25\n", true, 0.25},
                      ParseCase{"1.50", true, 1.5}, ParseCase{".5", true, 0.5}, ParseCase{"2e1", true, 20},
                      ParseCase{" 标准强度 ", true, 1}, ParseCase{"标准强度× 3", true, 3},
                      ParseCase{"1024", true, 1024}, ParseCase{"0.0009765625", true, 1.0 / 1024},
                      // Not a number, or not the displayed form.
                      ParseCase{"", false, 0}, ParseCase{"   ", false, 0}, ParseCase{"abc", false, 0},
                      ParseCase{"0,5", false, 0}, ParseCase{"1.2.3", false, 0}, ParseCase{"2倍", false, 0},
                      ParseCase{"标准强度×", false, 0}, ParseCase{"标准强度5", false, 0},
                      ParseCase{"标准强度×abc", false, 0}, ParseCase{"1,000", false, 0},
                      // Numbers the evaluation cannot use or that leave the range.
                      ParseCase{"0", false, 0}, ParseCase{"-1", false, 0}, ParseCase{"-0", false, 0},
                      ParseCase{"nan", false, 0}, ParseCase{"inf", false, 0}, ParseCase{"-inf", false, 0},
                      ParseCase{"1e999", false, 0}, ParseCase{"1025", false, 0},
                      ParseCase{"0.0009", false, 0}, ParseCase{"标准强度×2048", false, 0}));

TEST(PC0EStepTest, DoublesAndHalvesWithinLimits)
{
    struct Step
    {
        double From, Raised, Lowered;
        bool CanRaise, CanLower;
    };
    const Step steps[] = {
        {1, 2, 0.5, true, true},
        {0.75, 1.5, 0.375, true, true},
        {kPC0EMax, kPC0EMax, 512, false, true},
        {kPC0EMin, 2.0 / 1024, kPC0EMin, true, false},
        // A typed value near a limit stops at it rather than passing it.
        {700, kPC0EMax, 350, true, true},
        {0.0015, 0.003, kPC0EMin, true, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(RaisePC0E(s.From), s.Raised) << s.From;
        EXPECT_EQ(LowerPC0E(s.From), s.Lowered) << s.From;
        EXPECT_EQ(CanRaisePC0E(s.From), s.CanRaise) << s.From;
        EXPECT_EQ(CanLowerPC0E(s.From), s.CanLower) << s.From;
    }
    // Ten doublings from 1 reach the top exactly, and the texts stay short on the way.
    double v = 1;
    for (int i = 0; i < 10; ++i)
        v = RaisePC0E(v);
    EXPECT_EQ(v, kPC0EMax);
    EXPECT_FALSE(CanRaisePC0E(v));
}

} // namespace
