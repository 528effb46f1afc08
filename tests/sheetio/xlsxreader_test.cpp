/*
 * Builds small .xlsx packages in memory and checks the cells or the refusal text that
 * ReadWorkbookData gives for them. Package turns sheet fragments into named zip entries,
 * testzip::StoredZip makes bytes of them, and Read hands these over under one fixed file name,
 * which the expected messages repeat. The refusal cases go through the same path with a damaged or
 * oversized package. Cell references and truncated bytes are tested directly, without Read.
 */
#include "sheetio/workbookreader.h"
#include "sheetio/xlsxparts.h"
#include "qtprint.h"
#include "testzip.h"

#include <gtest/gtest.h>

using namespace sheetio;

namespace {

QStringList L(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out.append(QString::fromUtf8(c));
    return out;
}

// Makes a literal a QByteArray, so that + can join it with plain C strings such as kMain.
QByteArray U(const char* text)
{
    return QByteArray(text);
}

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct SheetPart
{
    QString name;
    QByteArray xml; // the inside of <sheetData>, or a whole part when it starts with "<?xml"
    // Becomes the last segment of the relationship type, which is what tells a worksheet from a
    // chart sheet.
    const char* kind = "worksheet";
};

QByteArray WorksheetXml(const QByteArray& sheetData)
{
    if (sheetData.startsWith("<?xml"))
        return sheetData;
    return U("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + kMain +
           U("\"><sheetData>") + sheetData + U("</sheetData></worksheet>");
}

// A minimal package as Excel lays it out; sharedStrings is the inside of <sst> (none when empty).
testzip::Entries Package(const QList<SheetPart>& sheets, const QByteArray& sharedStrings = {})
{
    // Workbook and relationship texts grow side by side in the loop below and get their closing
    // tags only at the end. Sheet names are inserted without XML escaping, so they must not
    // contain an ampersand, a less-than sign or a double quote.
    QByteArray workbook = U("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMain + U("\" xmlns:r=\"") +
                          kRelNs + U("\"><sheets>");
    QByteArray rels = U("<?xml version=\"1.0\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    testzip::Entries entries;
    entries.append({QStringLiteral("[Content_Types].xml"), U("<?xml version=\"1.0\"?><Types/>")});
    entries.append({QStringLiteral("_rels/.rels"),
                    U("<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"") +
                        kRelNs + U("/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")});
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // One number ties the pieces together: the first sheet gets sheetId 1, relationship rId1
        // and the part sheet1.xml. If these disagreed, the workbook would point at the wrong part
        // or at none.
        const QByteArray id = QByteArray::number(i + 1);
        workbook += U("<sheet name=\"") + sheets[i].name.toUtf8() + U("\" sheetId=\"") + id +
                    U("\" r:id=\"rId") + id + U("\"/>");
        // The target folder is the same for every kind, so a chart sheet differs from a worksheet
        // only by its relationship type.
        rels += U("<Relationship Id=\"rId") + id + U("\" Type=\"") + kRelNs + U("/") + sheets[i].kind +
                U("\" Target=\"worksheets/sheet") + id + U(".xml\"/>");
        entries.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), WorksheetXml(sheets[i].xml)});
    }
    if (!sharedStrings.isEmpty()) {
        // This target is absolute from the package root, while the sheet targets are relative to
        // xl/, so both forms of path have to be resolved.
        rels += U("<Relationship Id=\"rIdS\" Type=\"") + kRelNs +
                U("/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>");
        // The declared count is far above the number of strings supplied; reading must go by the
        // strings present and not by this claim.
        entries.append({QStringLiteral("xl/sharedStrings.xml"), U("<?xml version=\"1.0\"?><sst xmlns=\"") +
                                                                    kMain + U("\" count=\"999999999\">") +
                                                                    sharedStrings + U("</sst>")});
    }
    entries.append({QStringLiteral("xl/workbook.xml"), workbook + U("</sheets></workbook>")});
    entries.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels + U("</Relationships>")});
    return entries;
}

std::optional<Workbook> Read(const testzip::Entries& entries, QString* error)
{
    return ReadWorkbookData(testzip::StoredZip(entries), QStringLiteral("成绩.xlsx"), error);
}

// Cells refer to these by position from 0. Entry 1 is split into two formatted runs that must be
// joined, entry 2 carries a phonetic reading that must not end up in the text, and entry 3 writes
// a carriage return as the escape _x000D_.
const QByteArray kSharedStrings =
    U("<si><t>姓名</t></si>"
      "<si><r><rPr><b/></rPr><t>语</t></r><r><t xml:space=\"preserve\">文 </t></r></si>"
      "<si><t xml:space=\"preserve\">  张 三 </t><rPh sb=\"0\" eb=\"1\"><t>ZHANG</t></rPh></si>"
      "<si><t>多_x000D_\n行</t></si>");

TEST(XlsxReader, ReadsEveryKindOfCell)
{
    // Cells and rows without a reference follow the one before them: the row after row 3 is row 4,
    // its first two cells are A4 and B4, and the one after E4 is F4. B3 claims a shared string but
    // has no value, so it counts as empty. The last reference is in lower case on purpose.
    const QByteArray data =
        U("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
          "<c r=\"C1\" t=\"inlineStr\"><is><r><t>总</t></r><r><t>分</t></r></is></c></row>"
          "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>98</v></c>"
          "<c r=\"C2\"><f>B2+0.5</f><v>98.5</v></c><c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" "
          "t=\"b\"><v>0</v></c>"
          "<c r=\"F2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"G2\" t=\"str\"><f>A2</f><v>张 "
          "三</v></c></row>"
          // A row with only styled empty cells, then rows and cells without references.
          "<row r=\"3\"><c r=\"A3\" s=\"1\"/><c r=\"B3\" t=\"s\"/></row>"
          "<row><c><v>266.79999999999995</v></c><c t=\"s\"><v>3</v></c><c "
          "r=\"E4\"><v>1E-3</v></c><c><v>-0</v></c></row>"
          "<row r=\"6\"><c r=\"ab6\" t=\"str\"><v>远</v></c></row>");
    QString error;
    std::optional<Workbook> book = Read(Package({{QStringLiteral("初一(1)"), data}}, kSharedStrings), &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->Sheets.size(), 1);
    const Sheet& s = book->Sheets[0];
    EXPECT_EQ(s.Name, QStringLiteral("初一(1)"));
    // AB is column 1 * 26 + 2 = 28, index 27 from zero, so the row needs 28 entries. The untouched
    // ones are null strings, which compare equal to empty ones.
    QStringList farRow(28);
    farRow[27] = QStringLiteral("远");
    // Spaces are gone both around and inside the texts, as in the name from shared string 2. Gaps
    // between cells are filled with empty texts, but a row ends at its last filled cell, which
    // leaves rows 3 and 5 as empty lists.
    const QList<QStringList> expected{L({"姓名", "语文", "总分"}),
                                      L({"张三", "98", "98.5", "TRUE", "FALSE", "#DIV/0!", "张三"}),
                                      {},
                                      L({"266.8", "多\r\n行", "", "", "0.001", "0"}),
                                      {},
                                      farRow};
    EXPECT_EQ(s.Rows, expected);
    EXPECT_EQ(s.LastRow(), 5);
    EXPECT_EQ(s.LastCol(), 27);
}

TEST(XlsxReader, ListsWorksheetsInWorkbookOrderWithoutChartSheets)
{
    QString error;
    std::optional<Workbook> book =
        Read(Package({{QStringLiteral("名单"), U("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")},
                      {QStringLiteral("图表"), U(""), "chartsheet"},
                      {QStringLiteral("空表"), U("")},
                      {QStringLiteral("Sheet 3"), U("<row r=\"2\"><c r=\"B2\"><v>2</v></c></row>")}}),
             &error);
    ASSERT_TRUE(book) << error.toStdString();
    // The chart sheet is dropped without leaving a gap, so index 1 below is the empty worksheet.
    // That one stays listed although it has no cells, with -1 as its last row and column.
    EXPECT_EQ(book->SheetNames(),
              (QStringList{QStringLiteral("名单"), QStringLiteral("空表"), QStringLiteral("Sheet 3")}));
    EXPECT_EQ(book->Sheets[1].LastRow(), -1);
    EXPECT_EQ(book->Sheets[1].LastCol(), -1);
    EXPECT_EQ(book->Sheets[2].Cell(1, 1), QStringLiteral("2"));
}

TEST(XlsxReader, ParsesCellReferencesWithinSheetLimits)
{
    int row = -1, col = -1;
    EXPECT_TRUE(ParseCellReference(u"A1", &row, &col));
    EXPECT_EQ(std::pair(row, col), std::pair(0, 0));
    EXPECT_TRUE(ParseCellReference(u"AB12", &row, &col));
    EXPECT_EQ(std::pair(row, col), std::pair(11, 27));
    // The last cell of an .xlsx sheet: XFD is 24 * 676 + 6 * 26 + 4 = 16384, index 16383. Both
    // limits are tried again below with one step more, XFE1 and A1048577.
    EXPECT_TRUE(ParseCellReference(u"XFD1048576", &row, &col));
    EXPECT_EQ(std::pair(row, col), std::pair(1048575, 16383));
    // The two longest texts would overflow an int if letters or digits were added up without a
    // bound. The dollar signs of an absolute reference are refused too.
    for (const char16_t* bad : {u"", u"A", u"1", u"A0", u"XFE1", u"A1048577", u"A1B", u"$A$1",
                                u"AAAAAAAAAAAAAAA1", u"A99999999999999999999"})
        EXPECT_FALSE(ParseCellReference(bad, &row, &col)) << QString::fromUtf16(bad).toStdString();
}

struct BadCase
{
    const char* what;
    testzip::Entries entries;
    const char* reason;
};

// Keeps GoogleTest from dumping the package bytes of a case; it is found by argument-dependent
// lookup, so it has to stay in the namespace of BadCase.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.what;
}

class XlsxRefusal : public testing::TestWithParam<BadCase>
{
};

TEST_P(XlsxRefusal, NamesTheFileAndTheReason)
{
    QString error;
    EXPECT_FALSE(Read(GetParam().entries, &error));
    EXPECT_EQ(error, QStringLiteral("无法读取文件“成绩.xlsx”：") + QString::fromUtf8(GetParam().reason));
}

const char* const kCorrupt = "文件已损坏或不是Excel工作簿";
const char* const kTooLarge = "工作簿过大，超出了可读取的范围";

// Takes out only the part itself. The relationship that names it remains and now leads nowhere.
// The name must match exactly, otherwise the package comes back unchanged.
testzip::Entries Without(testzip::Entries entries, const char* name)
{
    entries.removeIf([&](const auto& e) { return e.first == QLatin1String(name); });
    return entries;
}

// Stores just 300 cells, but each sits in the last column, so full rows would take 300 * 16384 =
// 4,915,200 places. The case expects this to be refused as too large, however small the file is.
QByteArray ManyFarCells()
{
    QByteArray xml;
    for (int r = 1; r <= 300; ++r)
        xml += U("<row r=\"") + QByteArray::number(r) + U("\"><c r=\"XFD") + QByteArray::number(r) +
               U("\"><v>1</v></c></row>");
    return xml;
}

// Refers to shared string 0, so it reads successfully only in a package that supplies at least one
// shared string.
const QByteArray kOneCell = U("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");

INSTANTIATE_TEST_SUITE_P(
    Damaged, XlsxRefusal,
    testing::Values(
        BadCase{"malformed sheet XML", Package({{QStringLiteral("a"), U("<row><c><v>1</v></row>")}}),
                kCorrupt},
        BadCase{"shared string index past the table", Package({{QStringLiteral("a"), kOneCell}}, U("")),
                kCorrupt},
        BadCase{"shared string index without a table", Package({{QStringLiteral("a"), kOneCell}}), kCorrupt},
        BadCase{"column past XFD",
                Package({{QStringLiteral("a"), U("<row><c r=\"XFE1\"><v>1</v></c></row>")}}), kCorrupt},
        BadCase{"row past 1048576",
                Package({{QStringLiteral("a"), U("<row r=\"1048577\"><c><v>1</v></c></row>")}}), kCorrupt},
        BadCase{"missing worksheet part",
                Without(Package({{QStringLiteral("a"), kOneCell}}), "xl/worksheets/sheet1.xml"), kCorrupt},
        BadCase{"missing workbook part",
                Without(Package({{QStringLiteral("a"), kOneCell}}), "xl/workbook.xml"), kCorrupt},
        BadCase{"no worksheet at all", Package({}), kCorrupt},
        BadCase{"more cells than a workbook may hold", Package({{QStringLiteral("a"), ManyFarCells()}}),
                kTooLarge}));

TEST(XlsxReader, RefusesBytesThatAreNoPackage)
{
    const QByteArray good =
        testzip::StoredZip(Package({{QStringLiteral("a"), kOneCell}}, U("<si><t>x</t></si>")));
    QString error;
    // The whole package must be readable first; otherwise the refusals below would prove nothing
    // about the cuts.
    ASSERT_TRUE(ReadWorkbookData(good, QStringLiteral("a.xlsx"), &error)) << error.toStdString();
    // Every truncation of a sound package is refused, never read half.
    for (qsizetype n = 0; n < good.size(); n += 7) {
        // A zip file keeps its directory at the end, so any cut damages it. The step of 7 keeps
        // the number of reads moderate.
        EXPECT_FALSE(ReadWorkbookData(good.left(n), QStringLiteral("a.xlsx"), &error)) << n;
        // A cut at 0 leaves no bytes at all, which has a message of its own.
        EXPECT_EQ(error, n == 0 ? QStringLiteral("无法读取文件“a.xlsx”：该文件是空文件")
                                : QStringLiteral("无法读取文件“a.xlsx”：文件已损坏或不是Excel工作簿"))
            << n;
    }
    // A flipped byte inside a part fails its checksum.
    QByteArray flipped = good;
    const qsizetype at = flipped.indexOf("<v>0</v>");
    // Skips the three characters of the opening tag and changes just the digit, so the XML stays
    // well formed and the length stays the same. Finding the text at all depends on the parts
    // being stored uncompressed.
    flipped[at + 3] = '1';
    EXPECT_FALSE(ReadWorkbookData(flipped, QStringLiteral("a.xlsx"), &error));
}

} // namespace
