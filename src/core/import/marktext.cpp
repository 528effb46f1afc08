/*
 * Decides whether a cell's text is a mark, words the reason when it is not, and strips blanks from
 * cell texts. TryParseMark is the single test, and MarkTextProblem starts from it, so the verdict
 * and its explanation cannot disagree.
 */
#include "core/import/marktext.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

// value is written only on success, so a caller's preset survives a failure.
bool TryParseMark(const QString& text, double& value)
{
    bool ok = false;
    // QString reads numbers in the C locale: "88.5" is a number, "88,5" is not.
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxMarkMagnitude)
        return false;
    value = v;
    return true;
}

QString CellExcerpt(const QString& text)
{
    constexpr qsizetype kMax = 40;
    if (text.size() <= kMax)
        return text;
    return text.left(kMax) + QStringLiteral("…");
}

QString MarkTextProblem(const QString& text)
{
    if (IsMarkText(text))
        return QString();
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A decimal number too large for a double fails to read, as "inf" reads as infinity: both
    // are numbers out of range, not texts.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // "nan" reads successfully but is reported as not a mark rather than as out of range.
    const bool number = ok ? !std::isnan(v) : decimal.match(text).hasMatch();
    if (!number)
        return QStringLiteral("“%1”不是分数").arg(CellExcerpt(text));
    return QStringLiteral("%1超出范围（±%2）")
        .arg(CellExcerpt(text),
             QLocale(QLocale::English).toString(static_cast<qlonglong>(kMaxMarkMagnitude)));
}

namespace {
bool IsBlank(QChar c)
{
    // The category test adds control characters above 0x20, such as DEL (0x7F).
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}
} // namespace

QString TrimCell(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A cell of blanks only ends with begin equal to end and gives an empty text.
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString RemoveAsciiSpaces(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}
