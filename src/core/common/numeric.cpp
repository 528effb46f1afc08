#include "numeric.h"

#include "randomsource.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <vector>

int RandomInt(int n)
{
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
    double best = values[0];
    for (double v : values)
        if (v > best)
            best = v;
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
