/*
 * Turns a double into worksheet text and stored decimal text back into a double, through
 * std::to_chars and std::from_chars, which ignore the locale, so the decimal separator is always a
 * point.
 */
#include "sheetio/numbertext.h"

#include <charconv>
#include <cmath>

namespace sheetio {

QString NumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // Catches -0 as well, which to_chars would write as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[400];
    // Round to 15 significant digits first, as a worksheet displays the value.
    auto [end15, ec15] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    double shown = value;
    // 85.5 + 90.3 gives "1.75800000000000e+02" in buf, which parses back to the double nearest
    // 175.8.
    if (ec15 == std::errc())
        std::from_chars(buf, end15, shown);
    const double magnitude = std::fabs(shown);
    const bool plain = magnitude >= 1e-9 && magnitude < 1e21;
    auto [end, ec] = plain ? std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::fixed)
                           : std::to_chars(buf, buf + sizeof buf, shown);
    if (ec != std::errc())
        return QStringLiteral("#NUM!");
    return QString::fromLatin1(buf, end - buf);
}

bool ParseStoredNumber(QStringView text, double* value)
{
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty() || trimmed.size() > 64)
        return false;
    const QByteArray latin = trimmed.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    // from_chars takes a leading minus but no plus.
    if (*first == '+')
        ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // The number must fill the text: "12a" stops at the a and leaves *value untouched.
    if (ec != std::errc() || ptr != last)
        return false;
    *value = v;
    return true;
}

} // namespace sheetio
