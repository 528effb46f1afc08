// The print setup of written workbooks read back by independent readers: Spreadsheet::ParseExcel
// for .xls (SETUP, WSBOOL fit-to-page, HEADER/FOOTER, margins, the Print_Titles name) and openpyxl
// for .xlsx. LibreOffice's page counts of the result workbook are checked in the CLI tests.
#include "qtprint.h"

#include "sheetio/biffwriter.h"
#include "sheetio/bookdoc.h"
#include "sheetio/xlsxbookwriter.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetio;

namespace {

// Builds the one workbook both tests write: a sheet with a full portrait setup, one with none, and
// a landscape one with other values. The setup-free sheet stands in the middle, so settings that
// slip to a neighbouring sheet show up in the comparison.
BookDoc Book()
{
    BookDoc doc;
    SheetDoc list;
    list.Name = QStringLiteral("一班");
    for (int r = 0; r < 120; ++r)
        list.SetText(r, 0, QStringLiteral("学生%1").arg(r));
    list.Page.Enabled = true;
    list.Page.FitWidth = 1;
    list.Page.FitHeight = 3;
    // Title rows count from zero and include the last one: 0 to 0 reads back as $1:$1, and the 0
    // to 2 of the third sheet as $1:$3.
    list.Page.TitleRowFirst = 0;
    list.Page.TitleRowLast = 0;
    // &L, &C and &R open the left, centre and right sections, and a doubled && stands for one
    // literal ampersand, so it must not be taken for a code.
    list.Page.Header = QStringLiteral("&L初一&&初二&R一班");
    list.Page.Footer = QStringLiteral("&C第&P页 共&N页");
    SheetDoc plain;
    plain.Name = QStringLiteral("plain");
    plain.SetText(0, 0, QStringLiteral("x"));
    SheetDoc wide;
    // The apostrophe matters for the title rows: they are stored as a reference that quotes the
    // sheet name, where an apostrophe has to be doubled.
    wide.Name = QStringLiteral("评'估");
    wide.SetText(5, 5, QStringLiteral("y"));
    wide.Page.Enabled = true;
    wide.Page.Orientation = PageOrientation::Landscape;
    wide.Page.FitWidth = 1;
    // Zero leaves the number of pages in height open while the width is still held to one page.
    wide.Page.FitHeight = 0;
    wide.Page.TitleRowFirst = 0;
    wide.Page.TitleRowLast = 2;
    wide.Page.CenterHorizontally = true;
    doc.Sheets = {list, plain, wide};
    return doc;
}

QString Output(const QString& program, const QStringList& args)
{
    // The arguments go to the program as a list without a shell, so the quotes and dollar signs of
    // the scripts arrive unchanged. Failures here are only EXPECTs: the output is still returned,
    // and the callers' ASSERT on the number of lines stops the test.
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PageSetup, XlsAsSpreadsheetParseExcelReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xls"));
    QString error;
    ASSERT_TRUE(WriteXls(Book(), path, &error)) << error.toStdString();
    // Prints one line per sheet: name, header, footer, paper, pages wide and high, orientation,
    // title rows, centring and left margin. Title rows are looked up by sheet position through $i,
    // and undefined values become an empty text or 0 so that the fields keep their places.
    const QString script =
        QStringLiteral("use strict; use Spreadsheet::ParseExcel; binmode STDOUT, ':utf8';"
                       "my $b = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die;"
                       "my $i = 0; for my $s ($b->worksheets) {"
                       " my @f = $s->get_fit_to_pages; my $t = $b->{PrintTitle}[$i++];"
                       " my $rows = $t ? join(',', map { $_->[0].'-'.$_->[1] } @{$t->{Row}}) : 'none';"
                       " printf \"%s|%s|%s|%d|%d,%d|%s|%s|%d|%.2f\\n\", $s->get_name, $s->get_header // '', "
                       "$s->get_footer // '',"
                       "  $s->get_paper // 0, $f[0], $f[1], $s->is_portrait ? 'P' : 'L', $rows,"
                       "  $s->is_centered_horizontally ? 1 : 0, $s->get_margin_left // 0; }");
    const QStringList lines =
        Output(QStringLiteral("perl"), {QStringLiteral("-e"), script, path}).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("一班|&L初一&&初二&R一班|&C第&P页 共&N页|9|1,3|P|0-0|0|0.50"));
    // A sheet without a page setup has none of these records: the reader's defaults.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("plain|||"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("|0,0|"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("|none|"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("评'估|||9|1,0|L|0-2|1|0.50"));
}

TEST(PageSetup, XlsxAsOpenpyxlReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xlsx"));
    QString error;
    ASSERT_TRUE(WriteXlsx(Book(), path, &error)) << error.toStdString();
    // openpyxl splits headers and footers into sections, so the expected texts lack the &L, &C and
    // &R codes. The fit flag is read separately from the page counts, because it lives in the
    // sheet properties and that element may be absent.
    const QString script = QStringLiteral(
        "import openpyxl, sys\n"
        "b = openpyxl.load_workbook(sys.argv[1])\n"
        "for s in b.worksheets:\n"
        "    p = s.page_setup\n"
        "    fit = s.sheet_properties.pageSetUpPr.fitToPage if s.sheet_properties.pageSetUpPr else False\n"
        "    print('|'.join(str(v) for v in [s.title, s.oddHeader.left.text, s.oddHeader.right.text,\n"
        "          s.oddFooter.center.text, p.paperSize, p.orientation, p.fitToWidth, p.fitToHeight, fit,\n"
        "          s.print_title_rows, s.print_options.horizontalCentered]))\n");
    const QStringList lines = Output(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path})
                                  .trimmed()
                                  .split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("一班|初一&&初二|一班|第&P页 共&N页|9|portrait|1|3|True|$1:$1|None"));
    // The five None fields are left header, right header, centre footer, paper size and
    // orientation; the fields after them are not compared here.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("plain|None|None|None|None|None|")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("评'估|None|None|None|9|landscape|1|0|True|$1:$3|True"));
}
