/*
 * Lays out the evaluation sheet of a finished division: a table of classes against figures, and
 * below it the lines needed to repeat the division. doCells collects the statistics once, works
 * out the column count, lets one helper after another fill its range of columns, formats the table
 * and writes the lines at the bottom. Rows and columns count from 0, and the helpers share the
 * layout through S (subjects), B (classes) and L (last table column). The class rows are 3 to B+2,
 * followed by three summary rows up to B+5.
 */
#include "core/results/expevaluation.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/inst.h"
#include "core/results/divisionsettings.h"
#include "core/results/expstyle.h"
#include "core/results/resultstatistics.h"
#include "sheetio/bookdoc.h"

using expstyle::Area;
using sheetio::BorderLine;
using sheetio::ColumnWidthFromPixels;
using sheetio::RowHeightFromPixels;
using sheetio::SheetDoc;

namespace {

const QString SongTi = QStringLiteral("宋体");

// Blocks of the subject that neoZKMSubject() returns carry the side alone; those of other subjects
// put the subject's name in front of it.
QString BlockTitle(const TInst& inst, const TMSubject* subject, TMextremeKind kind)
{
    const QString side = kind == meH ? QStringLiteral("高分方向") : QStringLiteral("低分方向");
    return subject == inst.neoZKMSubject() ? side : subject->Name() + side;
}

// A title over a block's columns in row 1; a one-column block needs no merge.
void BlockHeader(SheetDoc& sheet, int first, int last, const QString& title)
{
    // SetText takes the row first, while Area takes column, row, column, row; mixing them up moves
    // the title to another cell.
    sheet.SetText(1, first, title);
    if (last > first)
        sheet.Merge(Area(first, 1, last, 1));
}

} // namespace

// Gives a line even without a seed, with "未记录" as its value. A seed of 42 drawn from the clock
// reads "随机种子：42 （时钟）".
QString TEXP分班结果评估::SeedLine(const TExportOptions& options)
{
    QString value = QStringLiteral("未记录");
    if (options.Seed) {
        value = QString::number(options.Seed->Value);
        if (options.Seed->Origin == TRandomSource::TSeedOrigin::Clock)
            value += QStringLiteral(" （时钟）");
    }
    return QStringLiteral("随机种子：") + value;
}

QString TEXP分班结果评估::DigestLine(const QString& inputDigest)
{
    return QStringLiteral("输入文件SHA-256：") +
           (inputDigest.isEmpty() ? QStringLiteral("未提供") : inputDigest);
}

QString TEXP分班结果评估::VersionLine(const TExportOptions& options)
{
    return QStringLiteral("程序版本：") +
           (options.Version.isEmpty() ? QStringLiteral("未知") : options.Version);
}

namespace {

// Row heights and column widths.
void SetSizes(SheetDoc& sheet, int S, int L)
{
    sheet.RowHeights[0] = RowHeightFromPixels(60);
    sheet.RowHeights[1] = RowHeightFromPixels(25);
    sheet.RowHeights[2] = RowHeightFromPixels(50);
    expstyle::SetWrap(sheet, Area(0, 1, L + 1, 2));
    sheet.ColumnWidths[0] = ColumnWidthFromPixels(20);
    sheet.ColumnWidths[1] = ColumnWidthFromPixels(75);
    sheet.ColumnWidths[2] = ColumnWidthFromPixels(30);
    // Subject averages stand in columns 3 to S+2 and the narrow block columns in S+3 to L. Either
    // loop simply does not run when its range is empty.
    for (int c = 3; c <= S + 2; ++c)
        sheet.ColumnWidths[c] = ColumnWidthFromPixels(60);
    for (int c = S + 3; c <= L; ++c)
        sheet.ColumnWidths[c] = ColumnWidthFromPixels(25);
}

// The class and size columns, with the rows of the whole grade below the classes.
void WriteClasses(SheetDoc& sheet, const TResultStatistics& st, int B)
{
    // Merged over both heading rows, because only the block columns use the second one for titles
    // of their own.
    sheet.SetText(1, 1, QStringLiteral("班级"));
    sheet.Merge(Area(1, 1, 1, 2));
    for (int c = 0; c < B; ++c)
        sheet.SetText(3 + c, 1, st.BanNames[c]);
    sheet.SetText(B + 3, 1, QStringLiteral("全体"));
    sheet.SetText(B + 4, 1, QStringLiteral("各班均差"));
    sheet.SetText(B + 5, 1, QStringLiteral("最大相差"));
    sheet.SetText(1, 2, QStringLiteral("人数"));
    sheet.Merge(Area(2, 1, 2, 2));
    // BanNames, BanNOS and the per-class amounts in the other helpers share one index, so a class
    // keeps row 3+c across the whole table. B must match their length.
    for (int c = 0; c < B; ++c)
        sheet.SetNumber(3 + c, 2, st.BanNOS[static_cast<std::size_t>(c)]);
}

// One column per subject: the class averages, the grade's, their mean deviation and range.
void WriteSubjectAverages(SheetDoc& sheet, const TResultStatistics& st, int S, int B)
{
    for (int i = 0; i < S; ++i) {
        const TMSubjectFigures& f = st.MSubjects[static_cast<std::size_t>(i)];
        const int col = 3 + i;
        sheet.SetText(1, col, f.MSubject->Name());
        sheet.Merge(Area(col, 1, col, 2));
        for (int c = 0; c < B; ++c)
            sheet.SetNumber(3 + c, col, f.ClassAverages[static_cast<std::size_t>(c)]);
        sheet.SetNumber(B + 3, col, f.Maverage);
        // These two go in as formatted text, unlike the averages above, which stay numbers.
        sheet.SetText(B + 4, col, FormatFigure00(f.AD));
        sheet.SetText(B + 5, col, FormatFigure00(f.MaxDifference));
    }
}

// Balancing blocks: the parameters come grouped by subject and side, high before low.
// Where each subject's blocks stand goes to abouts; gives the column after the last block.
int WriteBalancingBlocks(SheetDoc& sheet, const TInst& inst, const TResultStatistics& st,
                         std::vector<TMSubjectMEExcelAbout>& abouts, int S, int B)
{
    // Discards the positions of an earlier run; a subject without blocks keeps the default entry.
    abouts.assign(static_cast<std::size_t>(S), TMSubjectMEExcelAbout());
    int col = S + 3;
    for (std::size_t k = 0; k < st.Mexparas.size();) {
        const TMexparaFigures& head = st.Mexparas[k];
        const int first = col;
        // Advances k and col together while subject and side stay the same. The head matches
        // itself, so each pass takes at least one column and the outer loop ends. Parameters that
        // were not grouped would split a side into several blocks, and abouts would keep only the
        // last.
        for (; k < st.Mexparas.size() && st.Mexparas[k].MSubject == head.MSubject &&
               st.Mexparas[k].MextremeKind == head.MextremeKind;
             ++k, ++col) {
            const TMexparaFigures& m = st.Mexparas[k];
            sheet.SetText(2, col, m.Mexpara->Title());
            for (int c = 0; c < B; ++c)
                sheet.SetNumber(3 + c, col, m.ClassAmounts[static_cast<std::size_t>(c)]);
        }
        BlockHeader(sheet, first, col - 1, BlockTitle(inst, head.MSubject, head.MextremeKind));
        // Indexed by the subject's own index, which must lie below S. With S = 3, a first block of
        // three high segments gives the count 3, start 6 and end 8.
        TMSubjectMEExcelAbout& about = abouts[static_cast<std::size_t>(head.MSubject->Index())];
        if (head.MextremeKind == meH) {
            about.高分段落数 = col - first;
            about.col高分段落起始 = first;
            about.col高分段落截止 = col - 1;
        } else {
            about.低分段落数 = col - first;
            about.col低分段落起始 = first;
            about.col低分段落截止 = col - 1;
        }
    }
    // Where WriteDivisionBlocks goes on, so the two groups of blocks stand side by side without a
    // gap.
    return col;
}

// Division blocks from column col on, one per division subject with evaluated values.
void WriteDivisionBlocks(SheetDoc& sheet, const TResultStatistics& st, int B, int col)
{
    for (std::size_t k = 0; k < st.DivisionItems.size();) {
        const TDSubject* subject = st.DivisionItems[k].DSubject;
        const int first = col;
        // Compares subject pointers, so the items of one subject must be adjacent to share a
        // heading.
        for (; k < st.DivisionItems.size() && st.DivisionItems[k].DSubject == subject; ++k, ++col) {
            const TDivisionFigures& d = st.DivisionItems[k];
            sheet.SetText(2, col, d.DivisionItem->Division());
            for (int c = 0; c < B; ++c)
                sheet.SetNumber(3 + c, col, d.ClassAmounts[static_cast<std::size_t>(c)]);
        }
        BlockHeader(sheet, first, col - 1, subject->Name());
    }
}

// Formatting, in this order: later steps refine earlier ones.
void FormatTable(SheetDoc& sheet, int S, int B, int L, int blockColumns)
{
    expstyle::SetCentered(sheet, Area(1, 0, L, 0));
    expstyle::SetFont(sheet, Area(1, 0, L, 0), QStringLiteral("黑体"), 18);
    expstyle::SetBold(sheet, Area(1, 0, L, 0));
    expstyle::SetBorder(sheet, Area(1, 0, L, 0), expstyle::Side::Bottom, BorderLine::Medium);

    // The frame around (1,1)-(L,B+5) is drawn on the cells just outside it.
    expstyle::SetBorder(sheet, Area(0, 1, 0, B + 5), expstyle::Side::Right, BorderLine::Medium);
    // Uses column L+1 and row B+6, which hold no figures; the lines below the table therefore
    // start at B+7.
    expstyle::SetBorder(sheet, Area(L + 1, 1, L + 1, B + 5), expstyle::Side::Left, BorderLine::Medium);
    expstyle::SetBorder(sheet, Area(1, B + 6, L, B + 6), expstyle::Side::Top, BorderLine::Medium);

    expstyle::SetInsideBorders(sheet, Area(1, 1, L, 2), BorderLine::Thin);
    expstyle::SetBorder(sheet, Area(1, 2, L, 2), expstyle::Side::Bottom, BorderLine::Thin);
    expstyle::SetCentered(sheet, Area(1, 1, S + 2, 2));
    expstyle::SetFont(sheet, Area(1, 1, S + 2, 2), SongTi, 14);
    expstyle::SetBold(sheet, Area(1, 1, S + 2, 2));

    // Without subjects the area would run from column 3 back to column 2. The test on blockColumns
    // guards the same way, as S+3 would then lie beyond L.
    if (S > 0) {
        expstyle::SetHorizontal(sheet, Area(3, 3, S + 2, B + 3), sheetio::HAlign::Left);
        expstyle::SetFont(sheet, Area(3, 3, S + 2, B + 3), SongTi, 10);
    }
    if (blockColumns > 0) {
        expstyle::SetCentered(sheet, Area(S + 3, 1, L, 1));
        expstyle::SetFont(sheet, Area(S + 3, 1, L, 1), SongTi, 12);
        expstyle::SetBold(sheet, Area(S + 3, 1, L, 1));
        expstyle::SetCentered(sheet, Area(S + 3, 2, L, 2));
        expstyle::SetFont(sheet, Area(S + 3, 2, L, 2), SongTi, 8);
        expstyle::SetBold(sheet, Area(S + 3, 2, L, 2));
        expstyle::SetHorizontal(sheet, Area(S + 3, 3, L, B + 3), sheetio::HAlign::Center);
        expstyle::SetFont(sheet, Area(S + 3, 3, L, B + 3), SongTi, 10);
    }
    expstyle::SetHorizontal(sheet, Area(1, 3, 2, B + 5), sheetio::HAlign::Center);
    expstyle::SetFont(sheet, Area(1, 3, 2, B + 5), SongTi, 12);
    expstyle::SetBold(sheet, Area(0, B + 4, L + 1, B + 4));
}

// The reproducibility lines below the frame, from firstRow on; each runs on over the empty cells
// to its right. Gives the last row written.
int WriteReproducibility(SheetDoc& sheet, const TInst& inst, const TExportOptions& options, int firstRow)
{
    // The settings that decide the division and the changes made after it follow, so that the
    // division can be repeated from the roster (zeb verify) and told apart from what was done by hand.
    QStringList lines{TEXP分班结果评估::SeedLine(options), TEXP分班结果评估::DigestLine(inst.InputDigest()),
                      TEXP分班结果评估::VersionLine(options), TDivisionSettings::FromInst(inst).ToLine()};
    lines += AfterDivisionLines(options.Changes);
    // The first four lines come in a fixed order with one row each, so the settings line is at
    // firstRow + 3 and the changes follow it.
    int row = firstRow;
    for (const QString& line : lines) {
        sheet.SetText(row, 1, line);
        expstyle::SetHorizontal(sheet, Area(1, row, 1, row), sheetio::HAlign::Left);
        expstyle::SetFont(sheet, Area(1, row, 1, row), SongTi, 10);
        ++row;
    }
    return row - 1;
}

} // namespace

void TEXP分班结果评估::doCells()
{
    SheetDoc& sheet = *SHEET;
    TResultStatistics st = TResultStatistics::Collect(FInst);
    const int S = FInst.MSubjects().Count();
    const int B = FInst.Bans().Count();
    FP = static_cast<int>(st.Mexparas.size());
    FT = static_cast<int>(st.DivisionItems.size());
    // Three leading columns (0 to 2), then subjects, segments and division items. With S = 3, FP =
    // 4 and FT = 2 this gives 11: averages in 3 to 5, segments in 6 to 9, items in 10 and 11.
    FL = S + FP + FT + 2;
    const int L = FL;

    SetSizes(sheet, S, L);
    sheet.SetText(0, 1, QStringLiteral("【") + FOptions.BrandName + QStringLiteral("分班】结果评估"));
    sheet.Merge(Area(1, 0, L, 0));
    WriteClasses(sheet, st, B);
    WriteSubjectAverages(sheet, st, S, B);
    // Has to run before the division blocks, which need its returned column, and it fills
    // FMEExcelAbouts on the way.
    const int col = WriteBalancingBlocks(sheet, FInst, st, FMEExcelAbouts, S, B);
    WriteDivisionBlocks(sheet, st, B, col);
    FormatTable(sheet, S, B, L, FP + FT);
    // Leaves row B+6 empty between the table and the lines; its upper border closes the frame.
    FFirstReproRow = B + 7;
    FLastRow = WriteReproducibility(sheet, FInst, FOptions, FFirstReproRow);
}
