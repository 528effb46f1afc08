/*
 * Computes the print settings of the result sheets. Both public functions start from Common, which
 * sets what every sheet shares, and then override orientation, page fitting and repeated title
 * rows for a list or for the evaluation sheet.
 */
#include "core/results/exppage.h"

#include <algorithm>

namespace {

// Excel keeps 255 characters of a header; a long brief is cut, the sheet's subject stays.
QString Header(const QString& brief, const QString& subject)
{
    const QString right = QStringLiteral("&R") + sheetio::PageText(subject);
    QString left = brief;
    bool cut = false;
    // The limit covers the codes "&L" and "&R", the ellipsis once something is cut, and the text
    // as PageText returns it, so the length is measured again after each chop.
    while (!left.isEmpty() && 2 + sheetio::PageText(left).size() + (cut ? 1 : 0) + right.size() > 255) {
        // A surrogate pair goes as a whole; half of one would be an invalid character.
        left.chop(left.size() >= 2 && left.back().isLowSurrogate() ? 2 : 1);
        cut = true;
    }
    return QStringLiteral("&L") + sheetio::PageText(left) + (cut ? QStringLiteral("…") : QString()) + right;
}

sheetio::PageSetup Common(const QString& brief, const QString& subject)
{
    sheetio::PageSetup p;
    p.Enabled = true;
    p.Header = Header(brief, subject);
    p.Footer = QStringLiteral("&C第&P页 共&N页");
    p.FitWidth = 1;
    p.TitleRowFirst = 0;
    p.TitleRowLast = 0;
    return p;
}

} // namespace

sheetio::PageSetup ListPageSetup(const QString& brief, const QString& listName, int students)
{
    sheetio::PageSetup p = Common(brief, listName);
    p.Orientation = sheetio::PageOrientation::Portrait;
    // Rounds up: 50 students give 1 page, 51 give 2. An empty list still gets 1, since 0 would
    // mean no fitting to a height.
    p.FitHeight = std::max(1, (students + kStudentsPerPrintedPage - 1) / kStudentsPerPrintedPage);
    return p;
}

sheetio::PageSetup EvaluationPageSetup(const QString& brief, int lastRow)
{
    sheetio::PageSetup p = Common(brief, QStringLiteral("分班结果评估"));
    p.Orientation = sheetio::PageOrientation::Landscape;
    p.CenterHorizontally = true;
    // lastRow counts from 0, so 39 is the last value that still fits on one page.
    if (lastRow + 1 <= kEvaluationOnePageRows) {
        p.FitHeight = 1;
        p.TitleRowFirst = -1;
        p.TitleRowLast = -1;
    } else {
        p.FitHeight = 0;
        // TitleRowFirst is still 0 from Common, so rows 0 to 2 repeat.
        p.TitleRowLast = 2;
    }
    return p;
}
