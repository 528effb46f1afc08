/*
 * Turns coefficients into display text and back, and steps them by factors of two. The parser
 * strips the prefix that the display form adds, so both forms read back. Only parsing refuses
 * values outside the limits; formatting takes any.
 */
#include "core/division/pc0etext.h"

#include "core/common/numeric.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QString StandardText()
{
    return QStringLiteral("标准强度");
}

QString RangeMessage()
{
    return QStringLiteral("请输入1/1024至1024之间的数值！");
}

} // namespace

QString PC0EText(double value)
{
    // An exact comparison holds up under stepping: halving 1 and doubling 0.5 lose no bits.
    if (value == 1.0)
        return StandardText();
    return StandardText() + QStringLiteral("×") + PC0EEditText(value);
}

QString PC0EEditText(double value)
{
    return FloatToStr(value);
}

bool TryParsePC0E(const QString& text, double* value, QString* error)
{
    QString body = text.trimmed();
    // Stays false when body ends up empty, so a prefix without × is refused below.
    bool ok = false;
    double v = 0;
    if (body == StandardText()) {
        ok = true;
        v = 1.0;
    } else {
        if (body.startsWith(StandardText())) {
            body = body.mid(StandardText().size()).trimmed();
            // Only "标准强度×x" continues the displayed form; "标准强度5" is no number.
            if (body.startsWith(QStringLiteral("×")))
                body = body.mid(1).trimmed();
            else
                body.clear();
        }
        // The C locale: '.' is the decimal separator whatever the system's, no group separators.
        if (!body.isEmpty()) {
            QLocale c = QLocale::c();
            c.setNumberOptions(QLocale::RejectGroupSeparator);
            v = c.toDouble(body, &ok);
        }
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的数值，").arg(text.trimmed()) + RangeMessage();
        return false;
    }
    // Both limits themselves pass; NaN needs the finite check, since it compares false with
    // either.
    if (!std::isfinite(v) || v < kPC0EMin || v > kPC0EMax) {
        if (error)
            *error = RangeMessage();
        return false;
    }
    if (value)
        *value = v;
    return true;
}

double RaisePC0E(double value)
{
    // 600 would give 1200 and is held at 1024, so halving then yields 512, not 600.
    return std::min(value * 2, kPC0EMax);
}

double LowerPC0E(double value)
{
    return std::max(value / 2, kPC0EMin);
}

bool CanRaisePC0E(double value)
{
    return value < kPC0EMax;
}

bool CanLowerPC0E(double value)
{
    return value > kPC0EMin;
}
