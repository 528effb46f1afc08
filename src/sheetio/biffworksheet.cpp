#include "sheetio/biffworksheet.h"

#include "sheetio/bookdoc.h"
#include "sheetio/biffrecordbuffer.h"
#include "sheetio/biffsharedstrings.h"
#include "sheetio/biffstyletable.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace sheetio {

namespace {

constexpr quint16 RecBof = 0x0809;
constexpr quint16 RecEof = 0x000A;
constexpr quint16 RecDefaultRowHeight = 0x0225;
constexpr quint16 RecWsBool = 0x0081;
constexpr quint16 RecDefColWidth = 0x0055;
constexpr quint16 RecColInfo = 0x007D;
constexpr quint16 RecDimensions = 0x0200;
constexpr quint16 RecRow = 0x0208;
constexpr quint16 RecLabelSst = 0x00FD;
constexpr quint16 RecNumber = 0x0203;
constexpr quint16 RecBlank = 0x0201;
constexpr quint16 RecWindow2 = 0x023E;
constexpr quint16 RecMergedCells = 0x00E5;
constexpr quint16 RecHeader = 0x0014;
constexpr quint16 RecFooter = 0x0015;
constexpr quint16 RecHCenter = 0x0083;
constexpr quint16 RecVCenter = 0x0084;
constexpr quint16 RecLeftMargin = 0x0026;
constexpr quint16 RecRightMargin = 0x0027;
constexpr quint16 RecTopMargin = 0x0028;
constexpr quint16 RecBottomMargin = 0x0029;
constexpr quint16 RecSetup = 0x00A1;
constexpr quint16 PaperA4 = 9;

constexpr int RowsPerBlock = 32;         // Excel groups ROW records and their cells by 32 rows
constexpr int MergesPerRecord = 1026;    // 2 + 1026 * 8 bytes fit in one record
constexpr quint32 DefaultRowTwips = 255; // 12.75 points, the row of an Arial 10 cell

struct CellRecord
{
    int Row;
    int Col;
    quint16 Type;
    QByteArray Data;
};

struct RowInfo
{
    int FirstCol = -1;
    int LastCol = -1;
    quint32 AutoTwips = DefaultRowTwips; // height Excel's autofit would give the row's fonts
};

// Excel stores a row's fitted height instead of measuring on load.
quint32 AutoRowTwips(double fontPoints)
{
    return static_cast<quint32>(std::lround(FittedRowHeight(fontPoints) * 20));
}

quint16 ColumnWidthUnits(double characters)
{
    // 1/256 of a digit width, padding included, as Excel stores it.
    return static_cast<quint16>(ColumnPixels(characters) * 256 / 7);
}

void AppendBof(BiffStream& s)
{
    BiffBytes bof;
    bof.U16(0x0600).U16(0x0010).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    s.Record(RecBof, bof);
}

void AppendColumns(BiffStream& s, const SheetDoc& sheet)
{
    // Neighbouring columns of equal width share one COLINFO record.
    auto it = sheet.ColumnWidths.cbegin();
    while (it != sheet.ColumnWidths.cend()) {
        const int first = it.key();
        const quint16 units = ColumnWidthUnits(it.value());
        int last = first;
        for (++it;
             it != sheet.ColumnWidths.cend() && it.key() == last + 1 && ColumnWidthUnits(it.value()) == units;
             ++it)
            last = it.key();
        BiffBytes info;
        info.U16(first).U16(last).U16(units).U16(BiffStyleTable::DefaultCellXf).U16(0x0002).U16(0);
        s.Record(RecColInfo, info);
    }
}

void AppendRow(BiffStream& s, int row, const RowInfo& info, const SheetDoc& sheet)
{
    quint32 height = info.AutoTwips;
    quint32 flags = 0x0100; // reserved bit, always set
    if (auto h = sheet.RowHeights.constFind(row); h != sheet.RowHeights.cend()) {
        height = static_cast<quint32>(std::lround(*h * 20));
        flags |= 0x0040; // height set by hand: keep it, do not refit
    }
    BiffBytes rec;
    const bool hasCells = info.FirstCol >= 0;
    rec.U16(row).U16(hasCells ? info.FirstCol : 0).U16(hasCells ? info.LastCol + 1 : 0);
    rec.U16(height & 0x7FFF).U16(0).U16(0).U16(flags).U16(BiffStyleTable::DefaultCellXf);
    s.Record(RecRow, rec);
}

// The page settings block, between WSBOOL and DEFCOLWIDTH.
void AppendPageSettings(BiffStream& s, const PageSetup& p)
{
    // An empty HEADER or FOOTER record means none.
    s.Record(RecHeader, p.Header.isEmpty() ? BiffBytes() : BiffBytes().String(p.Header));
    s.Record(RecFooter, p.Footer.isEmpty() ? BiffBytes() : BiffBytes().String(p.Footer));
    s.Record(RecHCenter, BiffBytes().U16(p.CenterHorizontally ? 1 : 0));
    s.Record(RecVCenter, BiffBytes().U16(0));
    s.Record(RecLeftMargin, BiffBytes().F64(p.MarginLeft));
    s.Record(RecRightMargin, BiffBytes().F64(p.MarginRight));
    s.Record(RecTopMargin, BiffBytes().F64(p.MarginTop));
    s.Record(RecBottomMargin, BiffBytes().F64(p.MarginBottom));
    // Paper, scale, first page number, pages wide and tall (0: as many as needed), options
    // (portrait bit; the printer fields are valid), resolutions, header and footer margins, copies.
    BiffBytes setup;
    setup.U16(PaperA4).U16(100).U16(1).U16(p.FitWidth).U16(p.FitHeight);
    setup.U16(p.Orientation == PageOrientation::Portrait ? 0x0002 : 0x0000).U16(600).U16(600);
    setup.F64(p.MarginHeader).F64(p.MarginFooter).U16(1);
    s.Record(RecSetup, setup);
}

void AppendWindow2(BiffStream& s, bool active)
{
    // Grid lines, headers, zeros, default grid colour, outline symbols; selected and shown when active.
    const quint32 flags = 0x00B6 | (active ? 0x0600 : 0);
    BiffBytes w;
    w.U16(flags).U16(0).U16(0).U16(0x40).U16(0).U16(0).U16(0).U32(0);
    s.Record(RecWindow2, w);
}

void AppendMerges(BiffStream& s, const SheetDoc& sheet)
{
    QList<CellRange> merges;
    for (const CellRange& m : sheet.Merges)
        if (m.Row1 != m.Row2 || m.Col1 != m.Col2)
            merges.append(m);
    for (qsizetype start = 0; start < merges.size(); start += MergesPerRecord) {
        const qsizetype n = std::min<qsizetype>(MergesPerRecord, merges.size() - start);
        BiffBytes rec;
        rec.U16(static_cast<quint32>(n));
        for (qsizetype i = start; i < start + n; ++i)
            rec.U16(merges[i].Row1).U16(merges[i].Row2).U16(merges[i].Col1).U16(merges[i].Col2);
        s.Record(RecMergedCells, rec);
    }
}

} // namespace

bool BuildBiffWorksheet(const SheetDoc& sheet, bool active, BiffStyleTable& styles,
                        BiffSharedStrings& strings, QByteArray* out, QString* reason)
{
    // Cells in row-major order (the order of CellPos), each turned into its record.
    QList<CellRecord> cells;
    QMap<int, RowInfo> rows;
    for (auto it = sheet.Cells.cbegin(); it != sheet.Cells.cend(); ++it) {
        const std::optional<quint16> xf = styles.Xf(it->Style);
        if (!xf) {
            if (reason)
                *reason = QStringLiteral("单元格格式的种类超过了Excel 97-2003文件所能容纳的数量");
            return false;
        }
        const int row = it.key().Row;
        const int col = it.key().Col;
        BiffBytes data;
        data.U16(row).U16(col).U16(*xf);
        quint16 type = 0;
        if (const QString* text = std::get_if<QString>(&it->Value); text && !text->isEmpty()) {
            type = RecLabelSst;
            data.U32(strings.Add(*text));
        } else if (const double* number = std::get_if<double>(&it->Value)) {
            type = RecNumber;
            data.F64(*number);
        } else if (*xf != BiffStyleTable::DefaultCellXf) {
            type = RecBlank; // no value, but borders or a font to show
        } else {
            continue;
        }
        cells.append({row, col, type, data.Data()});
        RowInfo& info = rows[row];
        if (info.FirstCol < 0)
            info.FirstCol = col;
        info.LastCol = col;
        info.AutoTwips = std::max(info.AutoTwips, AutoRowTwips(it->Style.FontSize));
    }
    for (auto it = sheet.RowHeights.cbegin(); it != sheet.RowHeights.cend(); ++it)
        rows[it.key()];

    BiffStream s;
    AppendBof(s);
    s.Record(RecDefaultRowHeight, BiffBytes().U16(0).U16(DefaultRowTwips));
    // Show automatic page breaks and outline symbols; fit to pages when the page setup asks.
    const bool fit = sheet.Page.Enabled && sheet.Page.FitWidth > 0;
    s.Record(RecWsBool, BiffBytes().U16(0x04C1 | (fit ? 0x0100 : 0)));
    if (sheet.Page.Enabled)
        AppendPageSettings(s, sheet.Page);
    s.Record(RecDefColWidth, BiffBytes().U16(8));
    AppendColumns(s, sheet);

    BiffBytes dims;
    if (cells.isEmpty()) {
        dims.U32(0).U32(0).U16(0).U16(0).U16(0);
    } else {
        int firstCol = cells.first().Col;
        int lastCol = firstCol;
        for (const CellRecord& c : cells) {
            firstCol = std::min(firstCol, c.Col);
            lastCol = std::max(lastCol, c.Col);
        }
        dims.U32(cells.first().Row).U32(cells.last().Row + 1).U16(firstCol).U16(lastCol + 1).U16(0);
    }
    s.Record(RecDimensions, dims);

    // Row blocks: the ROW records of up to 32 rows, then the cells of those rows.
    qsizetype nextCell = 0;
    auto row = rows.cbegin();
    while (row != rows.cend()) {
        const int blockEnd = (row.key() / RowsPerBlock + 1) * RowsPerBlock;
        for (; row != rows.cend() && row.key() < blockEnd; ++row)
            AppendRow(s, row.key(), row.value(), sheet);
        for (; nextCell < cells.size() && cells[nextCell].Row < blockEnd; ++nextCell)
            s.Record(cells[nextCell].Type, cells[nextCell].Data);
    }

    AppendWindow2(s, active);
    AppendMerges(s, sheet);
    s.Record(RecEof, QByteArray());
    *out = s.Data();
    return true;
}

} // namespace sheetio
