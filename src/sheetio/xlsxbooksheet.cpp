/*
 * Turns a SheetDoc into the XML of an xlsx worksheet and gathers the texts of its cells in a
 * shared string table. XlsxSheetXml first sorts out which cells and rows are worth writing, then
 * writes the elements from top to bottom. While doing so it asks XlsxBookStyles for style indexes
 * and adds texts to XlsxSharedStrings, so the table grows as sheets are written.
 * XlsxSharedStrings::Xml must therefore come after the last sheet that uses it. Rows and columns
 * count from 0 in the document and from 1 in the XML.
 */
#include "sheetio/xlsxbooksheet.h"

#include "sheetio/bookdoc.h"
#include "sheetio/xlsxbookstyles.h"

#include <QLocale>
#include <QMap>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace sheetio {

namespace {

const QString MainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

QString Number(double v)
{
    // The shortest text that reads back as the same double.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Rounds to twentieths of a point: 12.77 becomes 255.4, then 255, and is written as 12.75.
QString Points(double points)
{
    return QString::number(std::round(points * 20) / 20.0);
}

// XML readers may trim or fold white space unless the element says xml:space="preserve". The empty
// test must come first, as front() and back() need at least one character.
bool NeedsPreserve(const QString& text)
{
    return !text.isEmpty() &&
           (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n') || text.contains(u'\t'));
}

void WriteCols(QXmlStreamWriter& w, const SheetDoc& sheet)
{
    // The schema does not allow a cols element without a col in it.
    if (sheet.ColumnWidths.isEmpty())
        return;
    w.writeStartElement(QStringLiteral("cols"));
    // Every column gets its own col element, with min and max the same. With whole-number pixels
    // the inner division below drops its remainder: 64 pixels give 16384 / 7 = 2340, stored as
    // 9.140625.
    for (auto it = sheet.ColumnWidths.cbegin(); it != sheet.ColumnWidths.cend(); ++it) {
        // Excel's stored width: whole pixels, padding included, in 1/256 of a 7-pixel digit.
        const double stored = (ColumnPixels(it.value()) * 256 / 7) / 256.0;
        w.writeEmptyElement(QStringLiteral("col"));
        w.writeAttribute(QStringLiteral("min"), QString::number(it.key() + 1));
        w.writeAttribute(QStringLiteral("max"), QString::number(it.key() + 1));
        w.writeAttribute(QStringLiteral("width"),
                         QString::number(stored, 'g', QLocale::FloatingPointShortest));
        w.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
    }
    w.writeEndElement();
}

QString Inches(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// After the merged cells, in the schema's order: print options, margins, setup, header/footer.
void WritePageSetup(QXmlStreamWriter& w, const PageSetup& p)
{
    if (p.CenterHorizontally) {
        w.writeEmptyElement(QStringLiteral("printOptions"));
        w.writeAttribute(QStringLiteral("horizontalCentered"), QStringLiteral("1"));
    }
    // Written even when nothing else is set; the schema requires all six margins once the element
    // is there.
    w.writeEmptyElement(QStringLiteral("pageMargins"));
    w.writeAttribute(QStringLiteral("left"), Inches(p.MarginLeft));
    w.writeAttribute(QStringLiteral("right"), Inches(p.MarginRight));
    w.writeAttribute(QStringLiteral("top"), Inches(p.MarginTop));
    w.writeAttribute(QStringLiteral("bottom"), Inches(p.MarginBottom));
    w.writeAttribute(QStringLiteral("header"), Inches(p.MarginHeader));
    w.writeAttribute(QStringLiteral("footer"), Inches(p.MarginFooter));
    w.writeEmptyElement(QStringLiteral("pageSetup"));
    w.writeAttribute(QStringLiteral("paperSize"), QStringLiteral("9")); // A4
    w.writeAttribute(QStringLiteral("orientation"), p.Orientation == PageOrientation::Portrait
                                                        ? QStringLiteral("portrait")
                                                        : QStringLiteral("landscape"));
    // Excel heeds these two only if the sheet also has fitToPage, which XlsxSheetXml writes near
    // the top under the same FitWidth test. Change both conditions together.
    if (p.FitWidth > 0) {
        w.writeAttribute(QStringLiteral("fitToWidth"), QString::number(p.FitWidth));
        w.writeAttribute(QStringLiteral("fitToHeight"), QString::number(p.FitHeight));
    }
    if (p.Header.isEmpty() && p.Footer.isEmpty())
        return;
    w.writeStartElement(QStringLiteral("headerFooter"));
    if (!p.Header.isEmpty())
        w.writeTextElement(QStringLiteral("oddHeader"), p.Header);
    if (!p.Footer.isEmpty())
        w.writeTextElement(QStringLiteral("oddFooter"), p.Footer);
    w.writeEndElement();
}

// What is to be written for one row. Cells holds iterators into SheetDoc::Cells, so that map must
// not change while these are in use. FittedPoints is the greatest height the fonts of those cells
// ask for, and stays 0 in a row kept only for its set height.
struct RowCells
{
    QList<QMap<CellPos, CellDoc>::const_iterator> Cells;
    double FittedPoints = 0;
};

} // namespace

// Returns the index a cell stores in place of its text; equal texts share one entry. Adding "a",
// "b", "a" returns 0, 1, 0 and leaves 3 uses of 2 strings, the count and uniqueCount that Xml
// writes.
int XlsxSharedStrings::Add(const QString& text)
{
    ++FUses;
    if (auto it = FIndex.constFind(text); it != FIndex.cend())
        return *it;
    FStrings.append(text);
    FIndex.insert(text, int(FStrings.size()) - 1);
    return int(FStrings.size()) - 1;
}

QByteArray XlsxSharedStrings::Xml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("sst"));
    w.writeDefaultNamespace(MainNs);
    w.writeAttribute(QStringLiteral("count"), QString::number(FUses));
    w.writeAttribute(QStringLiteral("uniqueCount"), QString::number(FStrings.size()));
    // Cells refer to a string by its position, so the entries must go out in the order Add stored
    // them.
    for (const QString& s : FStrings) {
        w.writeStartElement(QStringLiteral("si"));
        w.writeStartElement(QStringLiteral("t"));
        if (NeedsPreserve(s))
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w.writeCharacters(XlsxEscapedText(s));
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Writes characters that XML cannot carry as _xHHHH_, the form xlsx uses for them. A carriage
// return is escaped too, since an XML parser would turn it into a line feed; tab and line feed
// pass as they are.
QString XlsxEscapedText(const QString& text)
{
    auto hex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    auto escaped = [](char16_t c) {
        return QStringLiteral("_x") + QString::number(uint(c), 16).rightJustified(4, u'0').toUpper() + u'_';
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // A surrogate pair is copied whole and the index moved past its second half. A surrogate
        // standing alone is not valid in XML and gets escaped.
        const bool pairedHigh =
            QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pairedHigh) {
            out += text[i];
            out += text[++i];
        } else if ((ch < 0x20 && ch != u'\t' && ch != u'\n') || QChar::isSurrogate(ch) || ch == 0xFFFE ||
                   ch == 0xFFFF) {
            out += escaped(ch);
        } else if (ch == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && hex(text[i + 2].unicode()) &&
                   hex(text[i + 3].unicode()) && hex(text[i + 4].unicode()) && hex(text[i + 5].unicode()) &&
                   text[i + 6] == u'_') {
            // Text that already looks like an escape has its first underscore escaped, or a reader
            // would decode it. "_x0041_" becomes "_x005F_x0041_" and reads back as typed, not as
            // "A".
            out += escaped(u'_');
        } else {
            out += QChar(ch);
        }
    }
    return out;
}

// The schema fixes the order of the elements below: sheetPr, dimension, sheetViews, sheetFormatPr,
// cols, sheetData, mergeCells, then the page settings. Excel can reject a sheet that has them in
// another order, so a new element has to go in at its proper place.
QByteArray XlsxSheetXml(const SheetDoc& sheet, bool active, XlsxBookStyles& styles,
                        XlsxSharedStrings& strings)
{
    // Rows to write: those with cells to write and those with a height.
    QMap<int, RowCells> rows;
    // Bounds of the written cells, with -1 for none yet. The first and last row rely on Cells
    // being sorted by row, while columns start over in each row and need min and max. Cells B2, D2
    // and A5 give A2:D5.
    int firstRow = -1, lastRow = -1, firstCol = -1, lastCol = -1;
    for (auto it = sheet.Cells.cbegin(); it != sheet.Cells.cend(); ++it) {
        const QString* text = std::get_if<QString>(&it->Value);
        const bool hasValue = (text && !text->isEmpty()) || std::holds_alternative<double>(it->Value);
        // An empty cell is dropped only if its style is the default one; otherwise its formatting
        // would be lost.
        if (!hasValue && it->Style == CellStyle())
            continue;
        RowCells& row = rows[it.key().Row];
        row.Cells.append(it);
        row.FittedPoints = std::max(row.FittedPoints, FittedRowHeight(it->Style.FontSize));
        if (firstRow < 0)
            firstRow = it.key().Row;
        lastRow = it.key().Row;
        firstCol = firstCol < 0 ? it.key().Col : std::min(firstCol, it.key().Col);
        lastCol = std::max(lastCol, it.key().Col);
    }
    // The lookup alone creates a missing row and leaves an existing one as it is. The bounds do
    // not change, so the dimension covers cells only.
    for (auto it = sheet.RowHeights.cbegin(); it != sheet.RowHeights.cend(); ++it)
        rows[it.key()];
    const double defaultPoints = FittedRowHeight(CellStyle().FontSize);

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("worksheet"));
    w.writeDefaultNamespace(MainNs);
    w.writeNamespace(RelNs, QStringLiteral("r"));

    if (sheet.Page.Enabled && sheet.Page.FitWidth > 0) {
        w.writeStartElement(QStringLiteral("sheetPr"));
        w.writeEmptyElement(QStringLiteral("pageSetUpPr"));
        w.writeAttribute(QStringLiteral("fitToPage"), QStringLiteral("1"));
        w.writeEndElement();
    }
    // A sheet without cells to write still gets a valid reference, A1.
    w.writeEmptyElement(QStringLiteral("dimension"));
    w.writeAttribute(QStringLiteral("ref"),
                     firstRow < 0 ? QStringLiteral("A1")
                                  : CellRefName(firstRow, firstCol) + u':' + CellRefName(lastRow, lastCol));
    w.writeStartElement(QStringLiteral("sheetViews"));
    w.writeEmptyElement(QStringLiteral("sheetView"));
    // Only for the active sheet: Excel treats several selected tabs as a group and applies edits
    // to all of them.
    if (active)
        w.writeAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
    w.writeEndElement();
    w.writeEmptyElement(QStringLiteral("sheetFormatPr"));
    w.writeAttribute(QStringLiteral("defaultRowHeight"), Points(defaultPoints));
    WriteCols(w, sheet);

    w.writeStartElement(QStringLiteral("sheetData"));
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        w.writeStartElement(QStringLiteral("row"));
        w.writeAttribute(QStringLiteral("r"), QString::number(row.key() + 1));
        // A height set in the document wins and is marked custom, so Excel keeps it. A height
        // fitted to the font is written without the mark, and only if it exceeds the default; rows
        // with small fonts keep the default height.
        if (auto h = sheet.RowHeights.constFind(row.key()); h != sheet.RowHeights.cend()) {
            w.writeAttribute(QStringLiteral("ht"), Points(*h));
            w.writeAttribute(QStringLiteral("customHeight"), QStringLiteral("1"));
        } else if (row->FittedPoints > defaultPoints) {
            w.writeAttribute(QStringLiteral("ht"), Points(row->FittedPoints));
        }
        for (const auto& cell : row->Cells) {
            const int xf = styles.Xf(cell->Style);
            const QString ref = CellRefName(cell.key().Row, cell.key().Col);
            const QString* text = std::get_if<QString>(&cell->Value);
            const double* number = std::get_if<double>(&cell->Value);
            // Only a cell with a value gets an open element, and each value branch below closes
            // its own. A cell with style alone is written as an empty element, which needs no end
            // call; an extra one would close the row.
            if ((text && !text->isEmpty()) || number)
                w.writeStartElement(QStringLiteral("c"));
            else
                w.writeEmptyElement(QStringLiteral("c"));
            w.writeAttribute(QStringLiteral("r"), ref);
            // Index 0 is what a cell without the attribute gets anyway.
            if (xf)
                w.writeAttribute(QStringLiteral("s"), QString::number(xf));
            if (text && !text->isEmpty()) {
                w.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
                // The value is the text's index in the shared table, and t="s" tells the reader
                // so. A number has no t attribute, as numeric is the default type.
                w.writeTextElement(QStringLiteral("v"), QString::number(strings.Add(*text)));
                w.writeEndElement();
            } else if (number) {
                w.writeTextElement(QStringLiteral("v"), Number(*number));
                w.writeEndElement();
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    // Collected first because count must be known before the entries, and the element is left out
    // if none remain. Ranges of a single cell are dropped, as they merge nothing.
    QStringList merges;
    for (const CellRange& m : sheet.Merges)
        if (m.Row1 != m.Row2 || m.Col1 != m.Col2)
            merges.append(CellRefName(m.Row1, m.Col1) + u':' + CellRefName(m.Row2, m.Col2));
    if (!merges.isEmpty()) {
        w.writeStartElement(QStringLiteral("mergeCells"));
        w.writeAttribute(QStringLiteral("count"), QString::number(merges.size()));
        for (const QString& ref : merges) {
            w.writeEmptyElement(QStringLiteral("mergeCell"));
            w.writeAttribute(QStringLiteral("ref"), ref);
        }
        w.writeEndElement();
    }
    if (sheet.Page.Enabled)
        WritePageSetup(w, sheet.Page);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace sheetio
