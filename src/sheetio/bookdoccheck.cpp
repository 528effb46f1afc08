/*
 * Validates a workbook description against fixed Excel limits and the row and column counts of the
 * target format, changing nothing in it. CheckBookDoc takes the sheets in order and runs the name,
 * cell, merge, size and page checks on each, stopping at the first fault. Every check reports
 * through Fail, so false comes with one message and a successful run leaves *reason untouched. The
 * sheets share one piece of state, the set of names already taken.
 */
#include "sheetio/bookdoccheck.h"

#include "sheetio/bookdoc.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace sheetio {

namespace {

// Text limits are compared with QString::size(), which counts UTF-16 units, so a character outside
// the basic plane uses up two.
constexpr int MaxSheetNameLength = 31;
constexpr int MaxTextLength = 32767;
constexpr int MaxFontNameLength = 31;
constexpr double MaxRowHeight = 409;   // points
constexpr double MaxColumnWidth = 255; // characters

// Returns false in every case, so a check can store its message and leave in one statement; a null
// reason just drops the text.
bool Fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

// The caller passes the same seen set for every sheet of a book. A name enters it only after
// passing the character and length tests.
bool CheckSheetName(const QString& name, QSet<QString>& seen, QString* reason)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    bool bad =
        name.isEmpty() || name.size() > MaxSheetNameLength || name.startsWith(u'\'') || name.endsWith(u'\'');
    for (QChar ch : name)
        bad = bad || forbidden.contains(ch) || ch.unicode() < 0x20;
    if (bad)
        return Fail(reason, QStringLiteral("工作表名称“%1”无效：须为1到31个字符，不能含有 : \\ / ? * [ ]，"
                                           "也不能以单引号开头或结尾")
                                .arg(name));
    // Excel compares sheet names without regard to letter case.
    if (!seen.contains(name.toCaseFolded()))
        seen.insert(name.toCaseFolded());
    else
        return Fail(reason, QStringLiteral("工作表名称“%1”重复").arg(name));
    return true;
}

// Limits are counts while indexes start at 0, so with XlsLimits the last cell that passes is row
// 65535, column 255.
bool InLimits(int row, int col, const BookLimits& limits)
{
    return row >= 0 && col >= 0 && row < limits.MaxRows && col < limits.MaxCols;
}

// Positions are shown counting from 1: row index 65536 in an .xls book is reported as row 65537 of
// 65536.
QString OutOfLimits(const QString& sheet, int row, int col, const BookLimits& limits)
{
    return QStringLiteral("工作表“%1”的单元格（第%2行，第%3列）超出了文件格式的范围（%4行×%5列）")
        .arg(sheet)
        .arg(row + 1)
        .arg(col + 1)
        .arg(limits.MaxRows)
        .arg(limits.MaxCols);
}

// where names the cell and becomes the start of the message.
bool CheckStyle(const CellStyle& s, const QString& where, QString* reason)
{
    if (s.FontName.isEmpty() || s.FontName.size() > MaxFontNameLength)
        return Fail(reason, QStringLiteral("%1的字体名称“%2”无效").arg(where, s.FontName));
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!(s.FontSize >= 1 && s.FontSize <= 409))
        return Fail(reason, QStringLiteral("%1的字号%2无效（应为1到409磅）").arg(where).arg(s.FontSize));
    return true;
}

bool CheckCells(const SheetDoc& sheet, const BookLimits& limits, QString* reason)
{
    for (auto it = sheet.Cells.cbegin(); it != sheet.Cells.cend(); ++it) {
        const int row = it.key().Row;
        const int col = it.key().Col;
        // Tested before the cell name is built, because CellRefName yields no column letters for a
        // negative column.
        if (!InLimits(row, col, limits))
            return Fail(reason, OutOfLimits(sheet.Name, row, col, limits));
        const QString where = QStringLiteral("工作表“%1”单元格%2").arg(sheet.Name, CellRefName(row, col));
        // get_if gives null for the other alternatives, so an empty cell skips both value tests
        // and only its style is checked.
        if (const QString* text = std::get_if<QString>(&it->Value); text && text->size() > MaxTextLength)
            return Fail(reason, QStringLiteral("%1的文字超过%2个字符").arg(where).arg(MaxTextLength));
        if (const double* number = std::get_if<double>(&it->Value); number && !std::isfinite(*number))
            return Fail(reason, QStringLiteral("%1的数值不是有限数").arg(where));
        if (!CheckStyle(it->Style, where, reason))
            return false;
    }
    return true;
}

bool CheckMerges(const SheetDoc& sheet, const BookLimits& limits, QString* reason)
{
    QList<CellRange> merges;
    for (const CellRange& m : sheet.Merges) {
        // With the corners in order and both inside the limits, the whole rectangle is inside.
        if (m.Row1 > m.Row2 || m.Col1 > m.Col2 || !InLimits(m.Row1, m.Col1, limits) ||
            !InLimits(m.Row2, m.Col2, limits))
            return Fail(reason,
                        QStringLiteral("工作表“%1”的合并区域%2:%3无效")
                            .arg(sheet.Name, CellRefName(m.Row1, m.Col1), CellRefName(m.Row2, m.Col2)));
        // One-cell ranges are left out of the overlap test, so one lying inside a real merge is no
        // fault.
        if (m.Row1 != m.Row2 || m.Col1 != m.Col2)
            merges.append(m);
    }
    // Excel repairs files whose merged areas overlap by dropping them; refuse them instead.
    std::sort(merges.begin(), merges.end(),
              [](const CellRange& a, const CellRange& b) { return a.Row1 < b.Row1; });
    // Sorted by first row, the inner scan can stop at the first merge starting below merges[i],
    // since later ones start no higher. Sharing rows is not yet an overlap: A1:A3 and B2:C2 are
    // compared, but Intersects finds no common column.
    for (qsizetype i = 0; i < merges.size(); ++i)
        for (qsizetype j = i + 1; j < merges.size() && merges[j].Row1 <= merges[i].Row2; ++j)
            if (merges[i].Intersects(merges[j]))
                return Fail(reason, QStringLiteral("工作表“%1”的合并区域%2:%3与%4:%5重叠")
                                        .arg(sheet.Name, CellRefName(merges[i].Row1, merges[i].Col1),
                                             CellRefName(merges[i].Row2, merges[i].Col2),
                                             CellRefName(merges[j].Row1, merges[j].Col1),
                                             CellRefName(merges[j].Row2, merges[j].Col2)));
    return true;
}

bool CheckSizes(const SheetDoc& sheet, const BookLimits& limits, QString* reason)
{
    for (auto it = sheet.RowHeights.cbegin(); it != sheet.RowHeights.cend(); ++it) {
        // Only the row is in question here, so column 0 stands in, as row 0 does for the widths
        // below.
        if (!InLimits(it.key(), 0, limits))
            return Fail(reason, OutOfLimits(sheet.Name, it.key(), 0, limits));
        // Zero is refused as well as negative values and NaN.
        if (!(it.value() > 0 && it.value() <= MaxRowHeight))
            return Fail(reason, QStringLiteral("工作表“%1”第%2行的行高%3无效（应大于0且不超过409磅）")
                                    .arg(sheet.Name)
                                    .arg(it.key() + 1)
                                    .arg(it.value()));
    }
    for (auto it = sheet.ColumnWidths.cbegin(); it != sheet.ColumnWidths.cend(); ++it) {
        if (!InLimits(0, it.key(), limits))
            return Fail(reason, OutOfLimits(sheet.Name, 0, it.key(), limits));
        if (!(it.value() > 0 && it.value() <= MaxColumnWidth))
            return Fail(reason, QStringLiteral("工作表“%1”第%2列的列宽%3无效（应大于0且不超过255个字符）")
                                    .arg(sheet.Name)
                                    .arg(it.key() + 1)
                                    .arg(it.value()));
    }
    return true;
}

// Excel keeps at most 255 characters of a header or footer, and fits from 1 to 32767 pages.
bool CheckPage(const SheetDoc& sheet, const BookLimits& limits, QString* reason)
{
    const PageSetup& p = sheet.Page;
    // Settings of a disabled page setup are not looked at, whatever they hold.
    if (!p.Enabled)
        return true;
    // The length is that of the raw text with its codes, so "&&" counts as two.
    if (p.Header.size() > 255 || p.Footer.size() > 255)
        return Fail(reason, QStringLiteral("工作表“%1”的页眉或页脚超过255个字符").arg(sheet.Name));
    // 0 passes because PageSetup gives it a meaning of its own for both width and height.
    if (p.FitWidth < 0 || p.FitHeight < 0 || p.FitWidth > 32767 || p.FitHeight > 32767)
        return Fail(reason, QStringLiteral("工作表“%1”的缩放页数无效").arg(sheet.Name));
    // Both ends negative means no title rows. A single negative end is a fault: -1 with 2 is
    // refused, while 0 with 0 repeats just the first row.
    const bool noTitles = p.TitleRowFirst < 0 && p.TitleRowLast < 0;
    if (!noTitles &&
        (p.TitleRowFirst < 0 || p.TitleRowFirst > p.TitleRowLast || !InLimits(p.TitleRowLast, 0, limits)))
        return Fail(reason, QStringLiteral("工作表“%1”的打印标题行无效").arg(sheet.Name));
    for (double m :
         {p.MarginLeft, p.MarginRight, p.MarginTop, p.MarginBottom, p.MarginHeader, p.MarginFooter})
        if (!(m >= 0 && m < 10))
            return Fail(reason, QStringLiteral("工作表“%1”的页边距无效").arg(sheet.Name));
    return true;
}

} // namespace

bool CheckBookDoc(const BookDoc& doc, const BookLimits& limits, QString* reason)
{
    if (doc.Sheets.isEmpty())
        return Fail(reason, QStringLiteral("工作簿中没有工作表"));
    QSet<QString> names;
    // The name goes first, since the messages of the later checks quote it.
    for (const SheetDoc& sheet : doc.Sheets)
        if (!CheckSheetName(sheet.Name, names, reason) || !CheckCells(sheet, limits, reason) ||
            !CheckMerges(sheet, limits, reason) || !CheckSizes(sheet, limits, reason) ||
            !CheckPage(sheet, limits, reason))
            return false;
    return true;
}

} // namespace sheetio
