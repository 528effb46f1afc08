#include "core/common/numeric.h"

#include "core/common/randomsource.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

int RandomInt(int n)
{
    // Drawing from an empty range is a division by zero in the source; callers that can meet
    // one get the only sensible index instead.
    if (n <= 0)
        return 0;
    return static_cast<int>(RandomSource().Draw(static_cast<std::uint64_t>(n)));
}

double Mean(std::span<const double> values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

double PopulationSD(std::span<const double> values)
{
    if (values.empty())
        return 0.0;
    const double mean = Mean(values);
    double sq = 0.0;
    for (double v : values)
        sq += (v - mean) * (v - mean);
    return std::sqrt(sq / static_cast<double>(values.size()));
}

double MeanAbsDeviation(std::span<const double> values)
{
    if (values.empty())
        return 0.0;
    const double mean = Mean(values);
    double sum = 0.0;
    for (double v : values)
        sum += std::fabs(v - mean);
    return sum / static_cast<double>(values.size());
}

int IndexOfMaxRandomTie(std::span<const double> values)
{
    if (values.empty())
        return -1;
    // A value that is not a number compares false with everything: it counts as the worst, and
    // when every value is one, the first index is taken without a draw.
    bool found = false;
    double best = 0;
    for (double v : values) {
        if (std::isnan(v))
            continue;
        if (!found || v > best)
            best = v;
        found = true;
    }
    if (!found)
        return 0;
    int first = -1;
    int ties = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == best) {
            if (first < 0)
                first = static_cast<int>(i);
            ++ties;
        }
    }
    if (ties == 1)
        return first;
    int pick = RandomInt(ties);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == best && pick-- == 0)
            return static_cast<int>(i);
    }
    return first;
}

long long RoundHalfEven(double value)
{
    // Out of range the cast below is undefined: not a number gives 0, the rest saturates.
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<long long>::min();
    const double floor = std::floor(value);
    const double diff = value - floor;
    long long f = static_cast<long long>(floor);
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return (f % 2 == 0) ? f : f + 1;
}

QString FloatToStr(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    QString text = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    // Plain decimal form for the magnitudes marks and coefficients have.
    if (text.contains(QLatin1Char('e')) && std::fabs(value) >= 1e-6 && std::fabs(value) < 1e15) {
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        text = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    }
    return text;
}
