// The .xls and .xlsx writers, checked by reading their files back with independent readers
// (xlrd and Spreadsheet::ParseExcel for .xls, openpyxl for .xlsx).

#include "bookoracle.h"
#include "qtprint.h"

#include "sheetio/biffwriter.h"
#include "sheetio/bookdoc.h"
#include "sheetio/numbertext.h"
#include "sheetio/workbook.h"
#include "sheetio/xlsxbookwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace sheetio;
using bookoracle::Oracle;

namespace {

// Starts from a default CellStyle and sets only the three font fields, so assigning the result to
// a cell also resets its alignment, wrapping and borders.
CellStyle Font(const QString& name, double size, bool bold = false)
{
    CellStyle s;
    s.FontName = name;
    s.FontSize = size;
    s.Bold = bold;
    return s;
}

BookDoc Book(const SheetDoc& sheet)
{
    BookDoc doc;
    doc.Sheets.append(sheet);
    return doc;
}

SheetDoc Named(const QString& name)
{
    SheetDoc s;
    s.Name = name;
    return s;
}

// Column 0 holds texts, column 1 numbers and column 2 the special cells. Row 2 of column 0 and row
// 3 of column 2 carry the same text, so a writer that keeps one table of strings must point both
// cells at one entry.
BookDoc Values()
{
    SheetDoc s = Named(QStringLiteral("数值与文字"));
    const QStringList texts = {
        QStringLiteral("Name"),
        QStringLiteral("Zoë Ærøskøbing ½"), // Latin-1: stored one byte per character
        QStringLiteral("张三"),
        QStringLiteral("𠮷田 and 𪚥"), // beyond the BMP: surrogate pairs
        QStringLiteral("007"),         // digits that stay text
        QStringLiteral("a\"b'c<d>&e;f,g"),
        QStringLiteral("  spaces kept  "),
        QStringLiteral("Ā mixed 中文 and ASCII"),
        QStringLiteral("tab\there, cr\rlf\n, bell\a"), // control characters
        QStringLiteral("_x0041_ is no escape"),        // looks like an .xlsx character escape
    };
    for (int i = 0; i < texts.size(); ++i)
        s.SetText(i, 0, texts[i]);
    // The list mixes zero, negatives, fractions and very small and large values. 65535 is the
    // largest 16-bit unsigned value, and 4294967296 is 2^32, one more than an unsigned 32-bit
    // integer can hold, so a detour through such an integer would show.
    const double numbers[] = {0,    42,           -7,   98.5,  3.141592653589793, 0.1,
                              1e15, -1234567.891, 1e-7, 65535, 4294967296.0};
    for (int i = 0; i < int(std::size(numbers)); ++i)
        s.SetNumber(i, 1, numbers[i]);
    s.SetText(0, 2, QStringLiteral("第一行\n第二行"));
    s.At(0, 2).Style.Wrap = true;
    s.SetText(1, 2, QString()); // empty text, default look: nothing written
    s.SetText(2, 2, QString()); // empty text with a border: a blank cell
    s.At(2, 2).Style.Bottom = BorderLine::Thin;
    s.SetText(3, 2, QStringLiteral("张三")); // the same string again shares its entry
    return Book(s);
}

// Each style goes on both a text and a number cell in the same row, so the font must survive
// whichever kind of cell carries it. The size 10.5 checks that half points are not rounded away.
BookDoc Fonts()
{
    SheetDoc s = Named(QStringLiteral("字体"));
    const CellStyle fonts[] = {
        Font(QStringLiteral("宋体"), 11, true),  Font(QStringLiteral("黑体"), 18, true),
        Font(QStringLiteral("宋体"), 8, true),   Font(QStringLiteral("宋体"), 14, true),
        Font(QStringLiteral("宋体"), 12),        Font(QStringLiteral("宋体"), 10),
        Font(QStringLiteral("Arial"), 10, true), Font(QStringLiteral("Times New Roman"), 10.5),
        Font(QStringLiteral("Arial"), 10), // the default font itself
    };
    for (int i = 0; i < int(std::size(fonts)); ++i) {
        s.SetText(i, 0, fonts[i].FontName);
        s.At(i, 0).Style = fonts[i];
        s.SetNumber(i, 1, fonts[i].FontSize);
        s.At(i, 1).Style = fonts[i]; // repeated fonts are stored once
    }
    return Book(s);
}

// Walks through every pairing of 4 horizontal, 3 vertical and 2 wrap settings, which gives 24
// rows. The row is 6 * h + 2 * v + wrap by loop position: Center, Bottom with wrap on is 12 + 4 +
// 1 = row 17.
BookDoc Alignment()
{
    SheetDoc s = Named(QStringLiteral("对齐"));
    int row = 0;
    for (HAlign h : {HAlign::General, HAlign::Left, HAlign::Center, HAlign::Right})
        for (VAlign v : {VAlign::Top, VAlign::Center, VAlign::Bottom})
            for (bool wrap : {false, true}) {
                s.SetText(row, 0, QStringLiteral("对齐 %1").arg(row));
                s.At(row, 0).Style.Horizontal = h;
                s.At(row, 0).Style.Vertical = v;
                s.At(row, 0).Style.Wrap = wrap;
                s.SetNumber(row, 1, row);
                // The number cell copies the finished style of its neighbour, so this has to
                // follow the three assignments above.
                s.At(row, 1).Style = s.At(row, 0).Style;
                ++row;
            }
    return Book(s);
}

// Each line weight takes five rows: four with a single side set and one with all four. Thin fills
// rows 0 to 4 and Medium rows 5 to 9, so the frame that starts at row 12 touches none of them.
BookDoc Borders()
{
    SheetDoc s = Named(QStringLiteral("边框"));
    int row = 0;
    for (BorderLine line : {BorderLine::Thin, BorderLine::Medium}) {
        // A pointer to member selects the border field, so one loop body covers all four sides and
        // the other three keep their default.
        for (BorderLine CellStyle::*side :
             {&CellStyle::Left, &CellStyle::Right, &CellStyle::Top, &CellStyle::Bottom}) {
            s.SetText(row, 0, QStringLiteral("side"));
            s.At(row, 0).Style.*side = line;
            ++row;
        }
        s.SetNumber(row, 0, 1);
        s.StyleRange({row, 0, row, 0},
                     [line](CellStyle& st) { st.Left = st.Right = st.Top = st.Bottom = line; });
        ++row;
    }
    // A medium frame around cells that hold nothing, with thin lines inside, as a header block has.
    const CellRange frame{12, 1, 15, 4};
    // The thin lines must come first. The four calls after this one overwrite only the outer side
    // of the edge cells; run in the other order, this call would turn the medium frame thin again.
    s.StyleRange(frame, [](CellStyle& st) { st.Top = st.Bottom = st.Left = st.Right = BorderLine::Thin; });
    s.StyleRange({frame.Row1, frame.Col1, frame.Row1, frame.Col2},
                 [](CellStyle& st) { st.Top = BorderLine::Medium; });
    s.StyleRange({frame.Row2, frame.Col1, frame.Row2, frame.Col2},
                 [](CellStyle& st) { st.Bottom = BorderLine::Medium; });
    // Each edge call sets one field and leaves the rest, so a corner collects two medium sides:
    // cell (12, 1) gets Top from the first row's call and Left from this one.
    s.StyleRange({frame.Row1, frame.Col1, frame.Row2, frame.Col1},
                 [](CellStyle& st) { st.Left = BorderLine::Medium; });
    s.StyleRange({frame.Row1, frame.Col2, frame.Row2, frame.Col2},
                 [](CellStyle& st) { st.Right = BorderLine::Medium; });
    s.SetText(13, 2, QStringLiteral("框内"));
    return Book(s);
}

// Covers a wide title, a vertical merge headed by a number, a 3 by 3 block, a single-cell range
// and a heading over separate cells. The ranges must not overlap, since overlapping merges are
// refused.
BookDoc Merges()
{
    SheetDoc s = Named(QStringLiteral("合并"));
    s.SetText(0, 1, QStringLiteral("【示例】结果评估"));
    s.StyleRange({0, 1, 0, 8}, [](CellStyle& st) {
        // This assignment replaces the whole style, so it has to come before the alignment and
        // border lines; placed after them it would wipe them out.
        st = Font(QStringLiteral("黑体"), 18, true);
        st.Horizontal = HAlign::Center;
        st.Vertical = VAlign::Center;
        st.Bottom = BorderLine::Medium;
    });
    s.Merge({0, 1, 0, 8});
    s.SetNumber(1, 1, 60); // a number heads a vertical merge
    s.Merge({1, 1, 2, 1});
    s.SetText(3, 3, QStringLiteral("块"));
    s.Merge({3, 3, 5, 5});
    s.SetText(7, 0, QStringLiteral("单格"));
    s.Merge({7, 0, 7, 0}); // one cell: no merge at all
    s.SetText(1, 2, QStringLiteral("高分方向"));
    // This heading spans columns 2 to 4 of row 1, next to the vertical merge that holds column 1
    // of rows 1 and 2. The texts A and B then fill ordinary cells directly below it.
    s.Merge({1, 2, 1, 4});
    s.SetText(2, 2, QStringLiteral("A"));
    s.SetText(2, 3, QStringLiteral("B"));
    return Book(s);
}

BookDoc ManyMerges()
{
    // More merged areas than one record holds (1026).
    SheetDoc s = Named(QStringLiteral("many merges"));
    // Each merge covers columns 0 and 1 of its own row, so none overlap. With 1026 areas to a
    // record, 1500 need a second record for the remaining 474.
    for (int i = 0; i < 1500; ++i) {
        s.SetNumber(i, 0, i);
        s.Merge({i, 0, i, 1});
    }
    return Book(s);
}

BookDoc Sizes()
{
    SheetDoc s = Named(QStringLiteral("尺寸"));
    // Heights are in points. Row 3, given as 25 pixels, comes to the same 18.75 points that row 4
    // states directly. Row 5 is left out, so the heights have a gap, and 409 is the upper end, as
    // 410 is among the refused cases.
    s.RowHeights = {{0, 107},   {1, 200}, {2, RowHeightFromPixels(60)}, {3, RowHeightFromPixels(25)},
                    {4, 18.75}, {6, 409}};
    const int pixels[] = {20, 75, 30, 60, 25};
    for (int c = 0; c < int(std::size(pixels)); ++c)
        s.ColumnWidths[c] = ColumnWidthFromPixels(pixels[c]);
    // 8.43 characters is 64 pixels, 0.5 tests a width below one character, and 255 is the largest
    // whole width accepted, because 256 is refused.
    s.ColumnWidths[5] = 8.43;
    s.ColumnWidths[6] = 0.5;
    s.ColumnWidths[7] = 255;
    // Columns 10 to 14 share one width and column 15 is a single pixel wider. A writer that joins
    // equal neighbours into one entry has to end that entry at column 14.
    for (int c = 10; c < 15; ++c) // neighbours of equal width
        s.ColumnWidths[c] = ColumnWidthFromPixels(60);
    s.ColumnWidths[15] = ColumnWidthFromPixels(61);
    s.SetText(0, 0, QStringLiteral("高行"));
    // Row 8 has large text but no entry in RowHeights, so the description leaves its height open.
    s.SetText(8, 0, QStringLiteral("大字无行高"));
    s.At(8, 0).Style = Font(QStringLiteral("宋体"), 18, true);
    return Book(s);
}

// One sheet stays without any cells, and the last name is 31 characters long, the longest
// accepted: a name of 32 is refused.
BookDoc Sheets()
{
    BookDoc doc;
    for (const QString& name : {QStringLiteral("全体名单"), QStringLiteral("一班"), QStringLiteral("空表"),
                                QStringLiteral("分班结果评估"), QString(31, u'名')}) {
        SheetDoc s = Named(name);
        if (name != QStringLiteral("空表"))
            s.SetText(0, 0, name);
        doc.Sheets.append(s);
    }
    return doc;
}

BookDoc Spread()
{
    // Cells around the 32-row blocks and at the far corner of an .xls sheet.
    SheetDoc s = Named(QStringLiteral("spread"));
    // Rows 31 and 32, and 63 and 64, lie on either side of a block boundary. (65535, 255) is the
    // last cell the .xls format has; row 65536 and column 256 appear among the refused cases.
    const CellPos at[] = {{0, 0}, {31, 1}, {32, 2}, {33, 3}, {63, 4}, {64, 0}, {1000, 10}, {65535, 255}};
    for (const CellPos& p : at)
        s.SetText(p.Row, p.Col, QStringLiteral("R%1C%2").arg(p.Row).arg(p.Col));
    // Row 40 falls in the block of rows 32 to 63, between rows that do have cells, so the writer
    // must emit it for its height alone.
    s.RowHeights[40] = 30; // a row with a height but no cells
    return Book(s);
}

// Name becomes part of a test name, where GoogleTest accepts only letters, digits and underscores.
// Make builds a new description on each call, so tests share no document.
struct DocCase
{
    const char* Name;
    std::function<BookDoc()> Make;
};

// The suites take an index into this table and size their range with std::size, so a new entry
// joins both the independent-reader and the own-reader tests without further changes.
const DocCase DocCases[] = {
    {"Values", Values},   {"Fonts", Fonts},   {"Alignment", Alignment},
    {"Borders", Borders}, {"Merges", Merges}, {"ManyMerges", ManyMerges},
    {"Sizes", Sizes},     {"Sheets", Sheets}, {"Spread", Spread},
};

// The ending alone picks the writer, and the comparison is case-sensitive: anything that does not
// end in lower-case ".xlsx" goes to WriteXls.
bool Write(const BookDoc& doc, const QString& path, QString* error)
{
    return path.endsWith(QStringLiteral(".xlsx")) ? WriteXlsx(doc, path, error) : WriteXls(doc, path, error);
}

class WrittenBook : public ::testing::TestWithParam<std::tuple<int, Oracle>>
{
};

TEST_P(WrittenBook, ReadsBackAsDescribed)
{
    const DocCase& c = DocCases[std::get<0>(GetParam())];
    const Oracle oracle = std::get<1>(GetParam());
    // A reader missing from the machine skips the test instead of failing it, so a passing run may
    // not have tried every reader.
    if (!bookoracle::Available(oracle))
        GTEST_SKIP() << bookoracle::OracleName(oracle) << " is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(bookoracle::IsXlsOracle(oracle) ? QStringLiteral("结果.xls")
                                                                      : QStringLiteral("结果.xlsx"));
    const BookDoc doc = c.Make();
    QString error;
    ASSERT_TRUE(Write(doc, path, &error)) << error.toStdString();
    // Success must also leave the message empty, so callers may not find leftover text in it.
    EXPECT_TRUE(error.isEmpty());
    const std::optional<QJsonObject> report = bookoracle::Read(oracle, path);
    ASSERT_TRUE(report);
    bookoracle::CheckAgainstDoc(doc, *report, oracle);
}

// Nine documents times three readers give 27 tests. The reader decides the file format, so no
// combination pairs a reader with a format it cannot open.
INSTANTIATE_TEST_SUITE_P(Docs, WrittenBook,
                         ::testing::Combine(::testing::Range(0, int(std::size(DocCases))),
                                            ::testing::Values(Oracle::Xlrd, Oracle::ParseExcel,
                                                              Oracle::Openpyxl)),
                         [](const ::testing::TestParamInfo<WrittenBook::ParamType>& info) {
                             return std::string(DocCases[std::get<0>(info.param)].Name) + "_" +
                                    bookoracle::OracleName(std::get<1>(info.param));
                         });

class OwnReaderRoundTrip : public ::testing::TestWithParam<std::tuple<int, const char*>>
{
};

// What the program's own reader gets back: the texts (without ASCII spaces, which the readers
// drop), and numbers as their general-format text.
TEST_P(OwnReaderRoundTrip, ReadsTheValuesWritten)
{
    const DocCase& c = DocCases[std::get<0>(GetParam())];
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("结果.") + QString::fromUtf8(std::get<1>(GetParam())));
    const BookDoc doc = c.Make();
    QString error;
    ASSERT_TRUE(Write(doc, path, &error)) << error.toStdString();
    const std::optional<Workbook> book = ReadWorkbook(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    // This must stop the test when the counts differ, because the loop below indexes both lists
    // with the same i.
    ASSERT_EQ(book->Sheets.size(), doc.Sheets.size());
    for (qsizetype i = 0; i < doc.Sheets.size(); ++i) {
        const SheetDoc& want = doc.Sheets[i];
        const Sheet& got = book->Sheets[i];
        EXPECT_EQ(got.Name, want.Name);
        int filled = 0;
        for (auto it = want.Cells.cbegin(); it != want.Cells.cend(); ++it) {
            // Stays empty for a cell that holds neither text nor number, so a cell with only a
            // style must read back as empty.
            QString text;
            if (const QString* t = std::get_if<QString>(&it->Value))
                text = QString(*t).remove(u' ');
            else if (const double* n = std::get_if<double>(&it->Value))
                text = NumberText(*n);
            filled += !text.isEmpty();
            EXPECT_EQ(got.Cell(it.key().Row, it.key().Col), text)
                << want.Name.toStdString() << " R" << it.key().Row << "C" << it.key().Col;
        }
        // The loop above looks only at cells the description has. Comparing the number of
        // non-empty cells also catches text that the reader returns at a position the description
        // never mentions.
        int gotFilled = 0;
        for (const QStringList& row : got.Rows)
            for (const QString& cell : row)
                gotFilled += !cell.isEmpty();
        EXPECT_EQ(gotFilled, filled) << want.Name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Docs, OwnReaderRoundTrip,
                         ::testing::Combine(::testing::Range(0, int(std::size(DocCases))),
                                            ::testing::Values("xls", "xlsx")),
                         [](const ::testing::TestParamInfo<OwnReaderRoundTrip::ParamType>& info) {
                             return std::string(DocCases[std::get<0>(info.param)].Name) + "_" +
                                    std::get<1>(info.param);
                         });

// Descriptions a writer must refuse, and which of the two formats refuses them.
struct BadCase
{
    const char* Name;
    std::function<BookDoc()> Make;
    // A false flag is a check too: that format must then write the document successfully, which
    // shows that an .xls limit has not leaked into the .xlsx writer.
    bool XlsRefuses;
    bool XlsxRefuses;
};

// Places value and style directly through At, so a test can describe a cell at a position no sheet
// has, such as row -1, and leave the refusal to the writer.
BookDoc WithCell(int row, int col, CellValue value, CellStyle style = {})
{
    SheetDoc s = Named(QStringLiteral("表"));
    s.At(row, col) = CellDoc{std::move(value), std::move(style)};
    return Book(s);
}

BookDoc NamedSheets(const QStringList& names)
{
    BookDoc doc;
    for (const QString& n : names)
        doc.Sheets.append(Named(n));
    return doc;
}

// Assigns the list directly instead of calling Merge for each range, so the writer receives
// overlapping or backward ranges exactly as given.
BookDoc WithMerges(const QList<CellRange>& merges)
{
    SheetDoc s = Named(QStringLiteral("表"));
    s.Merges = merges;
    return Book(s);
}

BookDoc ManyFonts()
{
    // More distinct fonts than an .xls file holds; .xlsx has no such limit.
    SheetDoc s = Named(QStringLiteral("表"));
    // Sizes run from 6 to 35.95 in steps of 0.05 point. An .xls font height is stored in
    // twentieths of a point, so each step is one unit and all 600 fonts stay distinct: 120, 121
    // and so on up to 719.
    for (int i = 0; i < 600; ++i)
        s.At(i, 0) = CellDoc{double(i), Font(QStringLiteral("宋体"), 6 + i / 20.0)};
    return Book(s);
}

// Several limits are tested one step beyond the accepted value: 32 characters in a sheet name
// after 31, row 65536 after 65535, height 410 after 409. Only RowBeyondXls, ColumnBeyondXls and
// ManyFonts are accepted as .xlsx.
const BadCase BadCases[] = {
    {"NoSheets", [] { return BookDoc(); }, true, true},
    {"EmptySheetName", [] { return NamedSheets({QString()}); }, true, true},
    {"SheetNameOf32", [] { return NamedSheets({QString(32, u'a')}); }, true, true},
    {"SheetNameWithSlash", [] { return NamedSheets({QStringLiteral("一/二")}); }, true, true},
    {"SheetNameWithBracket", [] { return NamedSheets({QStringLiteral("[1]")}); }, true, true},
    {"SheetNameQuoted", [] { return NamedSheets({QStringLiteral("'a")}); }, true, true},
    {"SheetNamesEqualIgnoringCase",
     [] {
         return NamedSheets({QStringLiteral("Sheet"), QStringLiteral("SHEET")});
     },
     true, true},
    {"RowBeyondXls", [] { return WithCell(65536, 0, 1.0); }, true, false},
    {"ColumnBeyondXls", [] { return WithCell(0, 256, 1.0); }, true, false},
    {"NegativeRow", [] { return WithCell(-1, 0, 1.0); }, true, true},
    {"TextOf32768", [] { return WithCell(0, 0, QString(32768, u'字')); }, true, true},
    {"NotANumber", [] { return WithCell(0, 0, std::numeric_limits<double>::quiet_NaN()); }, true, true},
    {"Infinity", [] { return WithCell(0, 0, std::numeric_limits<double>::infinity()); }, true, true},
    {"FontSizeZero", [] { return WithCell(0, 0, 1.0, Font(QStringLiteral("宋体"), 0)); }, true, true},
    {"FontNameEmpty", [] { return WithCell(0, 0, 1.0, Font(QString(), 10)); }, true, true},
    {"OverlappingMerges",
     [] {
         // The two ranges share just the cell (2, 2), the smallest possible overlap.
         return WithMerges({{0, 0, 2, 2}, {2, 2, 3, 3}});
     },
     true, true},
    {"BackwardMerge",
     [] {
         // Row1 is 2 and Row2 is 0, so the range ends above its start although its columns are in
         // order.
         return WithMerges({{2, 0, 0, 1}});
     },
     true, true},
    {"RowHeightZero",
     [] {
         BookDoc d = NamedSheets({QStringLiteral("表")});
         d.Sheets[0].RowHeights[0] = 0;
         return d;
     },
     true, true},
    {"RowHeightOf410",
     [] {
         BookDoc d = NamedSheets({QStringLiteral("表")});
         d.Sheets[0].RowHeights[0] = 410;
         return d;
     },
     true, true},
    {"ColumnWidthOf256",
     [] {
         BookDoc d = NamedSheets({QStringLiteral("表")});
         d.Sheets[0].ColumnWidths[0] = 256;
         return d;
     },
     true, true},
    {"ManyFonts", ManyFonts, true, false},
};

class RefusedBook : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

// A refused description leaves an earlier file untouched and nothing else in the folder.
TEST_P(RefusedBook, LeavesEarlierFileAlone)
{
    const BadCase& c = BadCases[std::get<0>(GetParam())];
    const bool xlsx = std::get<1>(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = xlsx ? QStringLiteral("旧.xlsx") : QStringLiteral("旧.xls");
    const QString path = dir.filePath(name);
    {
        // The inner scope closes the file before the writer runs, so the contents are flushed and
        // no open handle stands in the way of replacing it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier contents");
    }
    QString error;
    const bool written = Write(c.Make(), path, &error);
    const bool refuses = xlsx ? c.XlsxRefuses : c.XlsRefuses;
    // Checked before the branch below, so it holds for refused and accepted documents alike: no
    // temporary file may remain, not even a hidden one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{name});
    // An accepted document replaces the earlier contents, so the checks on the message and the old
    // bytes do not apply to it.
    if (!refuses) {
        EXPECT_TRUE(written) << error.toStdString();
        return;
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入文件"))) << error.toStdString();
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier contents"));
}

// 21 cases in two formats give 42 tests, three of which expect the write to succeed. The Boolean
// is true for .xlsx and supplies the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Bad, RefusedBook,
                         ::testing::Combine(::testing::Range(0, int(std::size(BadCases))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<RefusedBook::ParamType>& info) {
                             return std::string(BadCases[std::get<0>(info.param)].Name) +
                                    (std::get<1>(info.param) ? "_xlsx" : "_xls");
                         });

class BookTarget : public ::testing::TestWithParam<const char*>
{
};

// Tries two targets that cannot be written: a file in a folder that does not exist, and a path
// already taken by a directory. The first must not create anything at that path, and the second
// must leave the directory in place.
TEST_P(BookTarget, MissingFolderOrDirectoryFailsNamingTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ext = QString::fromUtf8(GetParam());
    const BookDoc doc = Values();
    const QString missing = dir.filePath(QStringLiteral("没有/结果.") + ext);
    QString error;
    EXPECT_FALSE(Write(doc, missing, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(missing))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    const QString folder = dir.filePath(QStringLiteral("是目录.") + ext);
    ASSERT_TRUE(QDir().mkdir(folder));
    // Cleared so that the message checked next can only come from the second call.
    error.clear();
    EXPECT_FALSE(Write(doc, folder, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(folder))) << error.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Writes a small book and then one with 1500 rows to the same path. The changed size shows that
// the second took the place of the first, and the single directory entry that no temporary file
// stayed behind.
TEST_P(BookTarget, ReplacesAnEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("结果.") + QString::fromUtf8(GetParam()));
    QString error;
    ASSERT_TRUE(Write(Sheets(), path, &error)) << error.toStdString();
    const qint64 before = QFileInfo(path).size();
    ASSERT_TRUE(Write(ManyMerges(), path, &error)) << error.toStdString();
    EXPECT_NE(QFileInfo(path).size(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, BookTarget, ::testing::Values("xls", "xlsx"));

TEST(BookDocUnits, PixelConversionsMatchExcel)
{
    // Excel's own figures: 8.43 characters is 64 pixels; 1 character 12 pixels; 0.5 is 6.
    EXPECT_EQ(ColumnPixels(8.43), 64);
    EXPECT_EQ(ColumnPixels(1), 12);
    EXPECT_EQ(ColumnPixels(0.5), 6);
    // Going from pixels to a width and back must lose nothing. 12 and 13 lie where the rule
    // changes at one character, and 1790 is the widest column: 255 * 7 + 5.
    for (int px : {1, 6, 12, 13, 20, 25, 30, 60, 64, 75, 200, 1790})
        EXPECT_EQ(ColumnPixels(ColumnWidthFromPixels(px)), px) << px;
    // A pixel is three quarters of a point here: 60 * 0.75 = 45 and 25 * 0.75 = 18.75.
    EXPECT_DOUBLE_EQ(RowHeightFromPixels(60), 45);
    EXPECT_DOUBLE_EQ(RowHeightFromPixels(25), 18.75);
}

} // namespace
