/*
 * Reads marks from cell texts under one shared limit and strips blanks from cells and names.
 */
#include "marktext.h"

#include <cmath>

bool TryParseMark(const QString& text, double& value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxMarkMagnitude)
        return false;
    // Written only on success, so a caller's start value survives a text that is not a mark.
    value = v;
    return true;
}

namespace {
bool IsBlank(QChar c)
{
    // isSpace also covers blanks beyond ASCII, such as the ideographic space U+3000.
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}
} // namespace

QString TrimCell(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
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
