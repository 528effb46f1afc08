// Cells a workbook gives no value for are named, not read as blanks: formulas saved without their
// results (openpyxl, xlsxwriter, Spreadsheet::WriteExcel; fixtures by tools/make_fixtures.sh) and
// cell records of unexpected kinds in BIFF8 (compared with xlrd). Also the workbooks that are read
// or refused by their kind: .xlsm, and the bare BIFF streams of Excel 2.x to 4.0 and later.
#include "sheetio/biffrecordbuffer.h"
#include "sheetio/numbertext.h"
#include "sheetio/workbook.h"
#include "sheetio/workbookreader.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetio;

namespace {

QString Fixture(const char* name)
{
    return QStringLiteral(ZEB_TEST_DATA "/sheetio/") + QString::fromUtf8(name);
}

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList L(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out.append(U(c));
    return out;
}

constexpr CellIssueKind kNoResult = CellIssueKind::FormulaWithoutResult;
constexpr CellIssueKind kUnreadable = CellIssueKind::Unreadable;

struct FormulaFixture
{
    const char* file;
    const char* what;
};

class FormulasWithoutResults : public testing::TestWithParam<FormulaFixture>
{
};

// openpyxl stores no value for a formula, xlsxwriter stores 0 and asks for recalculation on
// opening: either way the cell is named, and it reads as empty, never as 0. Row 4 is all
// formulas; the plain row 5 is read as it is.
TEST_P(FormulasWithoutResults, AreListedAndReadAsEmpty)
{
    QString error;
    const std::optional<Workbook> book = ReadWorkbook(Fixture(GetParam().file), &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->Sheets.size(), 1);
    const Sheet& sheet = book->Sheets[0];
    EXPECT_EQ(sheet.Rows, (QList<QStringList>{L({"姓名", "性别", "语文", "数学", "总分"}),
                                              L({"张三", "男", "90"}),
                                              L({"李四", "女", "80"}),
                                              {},
                                              L({"赵六", "女", "85", "86", "171"})}));
    const QList<CellIssue> expected{{1, 3, kNoResult}, {1, 4, kNoResult}, {2, 3, kNoResult},
                                    {2, 4, kNoResult}, {3, 0, kNoResult}, {3, 1, kNoResult},
                                    {3, 2, kNoResult}, {3, 3, kNoResult}, {3, 4, kNoResult}};
    EXPECT_EQ(sheet.Issues, expected);
}

INSTANTIATE_TEST_SUITE_P(Writers, FormulasWithoutResults,
                         testing::Values(FormulaFixture{"openpyxl-formulas.xlsx", "openpyxl"},
                                         FormulaFixture{"openpyxl-formulas.xlsm", "openpyxl, macro-enabled"},
                                         FormulaFixture{"zero-formulas.xlsx", "0 for every formula"}));

TEST(FormulasWithoutResults, WriteExcelsCalculateOnLoadZeroIsNoResultItsGivenResultsAre)
{
    QString error;
    const std::optional<Workbook> book = ReadWorkbook(Fixture("writeexcel.xls"), &error);
    ASSERT_TRUE(book) << error.toStdString();
    const Sheet& list = book->Sheets[0];
    EXPECT_EQ(list.Cell(1, 5), U("275.5"));
    EXPECT_EQ(list.Cell(1, 6), QString());
    EXPECT_EQ(list.Issues, (QList<CellIssue>{{1, 6, kNoResult}}));
    EXPECT_TRUE(book->Sheets[1].Issues.isEmpty());
}

// A workbook whose stored results are real (LibreOffice calculates before saving) lists nothing.
TEST(FormulasWithoutResults, CalculatedWorkbooksListNothing)
{
    for (const char* name : {"libreoffice.xls", "libreoffice.xlsx"}) {
        QString error;
        const std::optional<Workbook> book = ReadWorkbook(Fixture(name), &error);
        ASSERT_TRUE(book) << error.toStdString();
        for (const Sheet& s : book->Sheets)
            EXPECT_TRUE(s.Issues.isEmpty()) << name;
    }
}

// A bare BIFF8 stream (no compound file) of one sheet "S", from the records given.
QByteArray BareBiff8(const QByteArray& sheetRecords)
{
    BiffStream globals;
    auto bof = [](quint16 kind) {
        return BiffBytes().U16(0x0600).U16(kind).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    };
    globals.Record(0x0809, bof(0x0005));
    globals.Record(0x0042, BiffBytes().U16(1200)); // CODEPAGE
    const qsizetype sheetOffsetAt = globals.Size() + 4;
    globals.Record(0x0085, BiffBytes().U32(0).U8(0).U8(0).ShortString(u"S")); // BOUNDSHEET
    globals.Record(0x000A, QByteArray());
    globals.PatchU32(sheetOffsetAt, static_cast<quint32>(globals.Size()));
    BiffStream sheet;
    sheet.Record(0x0809, bof(0x0010));
    sheet.Append(sheetRecords);
    sheet.Record(0x000A, QByteArray());
    return globals.Data() + sheet.Data();
}

QByteArray Record(quint16 type, const BiffBytes& data)
{
    BiffStream s;
    s.Record(type, data);
    return s.Data();
}

QByteArray Label(int row, int col, const QString& text)
{
    return Record(0x0204, BiffBytes().U16(row).U16(col).U16(15).String(text));
}

QByteArray Number(int row, int col, double value)
{
    return Record(0x0203, BiffBytes().U16(row).U16(col).U16(15).F64(value));
}

// A FORMULA record (of the given type number) whose formula is the constant 1; the result is a
// number, or text that a STRING record brings after it.
QByteArray Formula(quint16 type, int row, int col, std::optional<double> number, quint16 flags = 0)
{
    BiffBytes data;
    data.U16(row).U16(col).U16(15);
    if (number)
        data.F64(*number);
    else
        data.U16(0).U16(0).U16(0).U16(0xFFFF);
    data.U16(flags).U32(0).U16(3).U8(0x1E).U16(1); // ptgInt 1
    return Record(type, data);
}

QByteArray StringRecord(quint16 type, const QString& text)
{
    return Record(type, BiffBytes().String(text));
}

// xlrd's reading of a sheet, as rows of texts in our form (numbers in their shortest text, ASCII
// spaces removed).
std::optional<QList<QStringList>> XlrdRows(const QString& path, int sheet)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ZEB_TEST_DATA "/../sheetio/oracles/xls_values_xlrd.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "xlrd failed: " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput())
                                .object()[u"sheets"]
                                .toArray()[sheet]
                                .toObject()[u"rows"]
                                .toArray();
    QList<QStringList> out;
    for (const QJsonValue& row : rows) {
        QStringList cells;
        for (const QJsonValue& v : row.toArray())
            cells.append(v.isDouble() ? NumberText(v.toDouble()) : v.toString().remove(u' '));
        while (!cells.isEmpty() && cells.constLast().isEmpty())
            cells.removeLast();
        out.append(cells);
    }
    return out;
}

// Gives the record of that type at a cell (row, column) of the file another type number; the
// records of WriteExcel's small sheets lie whole in the file's sectors.
void Retype(QByteArray& bytes, quint16 type, int row, int col, quint16 newType, qsizetype from = 0)
{
    for (qsizetype at = from; at + 8 <= bytes.size(); ++at) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        if ((p[0] | (p[1] << 8)) == type && (p[4] | (p[5] << 8)) == row && (p[6] | (p[7] << 8)) == col) {
            bytes[at] = static_cast<char>(newType & 0xFF);
            bytes[at + 1] = static_cast<char>(newType >> 8);
            return;
        }
    }
    ADD_FAILURE() << "no record " << type << " at " << row << "," << col;
}

// Formulas under the type numbers of Excel 3 and 4, and a text result in Excel 2's STRING record:
// xlrd reads these cells, and so do we.
TEST(BiffFormulaRecords, OfOlderTypeNumbersAreReadAsXlrdReadsThem)
{
    QFile f(Fixture("writeexcel.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    Retype(bytes, 0x0006, 1, 5, 0x0406); // 学生名单: 总分 of 张三 and 李四
    Retype(bytes, 0x0006, 2, 5, 0x0206);
    const qsizetype text = bytes.indexOf(QByteArray::fromHex("0702")); // the STRING of 公式结果!B1
    ASSERT_GT(text, 0);
    bytes[text] = 0x07;
    bytes[text + 1] = 0x00;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("retyped.xls"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    QString error;
    const std::optional<Workbook> book = ReadWorkbook(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->Sheets[0].Cell(1, 5), U("275.5"));
    EXPECT_EQ(book->Sheets[0].Cell(2, 5), U("169"));
    EXPECT_EQ(book->Sheets[1].Cell(0, 1), U("totaltext"));
    for (int sheet = 0; sheet < 2; ++sheet) {
        const std::optional<QList<QStringList>> xlrd = XlrdRows(path, sheet);
        ASSERT_TRUE(xlrd);
        QList<QStringList> ours = book->Sheets[sheet].Rows;
        QList<QStringList> theirs = *xlrd;
        if (sheet == 0) {
            ASSERT_EQ(theirs.value(1).value(6), U("0")); // xlrd gives WriteExcel's placeholder as 0
            theirs[1].removeLast();
        }
        EXPECT_EQ(ours, theirs) << "sheet " << sheet;
    }
}

// A bare BIFF8 stream with formulas of every type number and text results in both STRING kinds
// (one after a shared-formula record, as Excel writes it).
TEST(BiffFormulaRecords, ABareStreamIsReadWithEveryFormulaKind)
{
    const QByteArray shrfmla = Record(0x04BC, BiffBytes().U16(2).U16(2).U8(2).U8(2).U8(0).U8(1).U16(0));
    const QByteArray stream = BareBiff8(
        Label(0, 0, U("姓名")) + Label(0, 1, U("数学")) + Label(0, 2, U("总分")) + Label(1, 0, U("张三")) +
        Number(1, 1, 87.5) + Formula(0x0406, 1, 2, 175.5) + Formula(0x0006, 2, 0, std::nullopt) +
        StringRecord(0x0007, U("李四")) + Formula(0x0206, 2, 1, 90) + Formula(0x0006, 2, 2, std::nullopt) +
        shrfmla + StringRecord(0x0207, U("180")) + Label(3, 0, U("王五")) + Number(3, 1, 0) +
        Formula(0x0006, 3, 2, 0));
    QString error;
    const std::optional<Workbook> book = ReadWorkbookData(stream, U("名单.xls"), &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->Sheets[0].Rows,
              (QList<QStringList>{L({"姓名", "数学", "总分"}), L({"张三", "87.5", "175.5"}),
                                  L({"李四", "90", "180"}), L({"王五", "0", "0"})}));
    EXPECT_TRUE(book->Sheets[0].Issues.isEmpty());
}

// Where xlrd gives up on the whole file (a text result that never comes) or skips a cell (one of
// Excel 2's cell records in a BIFF8 sheet), the cell is named and the rest is read.
TEST(BiffFormulaRecords, CellsThatCannotBeReadAreNamed)
{
    const QByteArray label2 = Record(0x0004, BiffBytes().U16(2).U16(1).U8(0).U8(0).U8(0).U8(2).Raw("88"));
    const QByteArray stream =
        BareBiff8(Label(0, 0, U("姓名")) + Label(0, 1, U("数学")) + Formula(0x0006, 1, 0, std::nullopt) +
                  Number(1, 1, 90) + Label(2, 0, U("李四")) + label2 + Formula(0x0006, 3, 1, std::nullopt) +
                  Formula(0x0006, 4, 0, 0, 0x0003));
    QString error;
    const std::optional<Workbook> book = ReadWorkbookData(stream, U("名单.xls"), &error);
    ASSERT_TRUE(book) << error.toStdString();
    const Sheet& sheet = book->Sheets[0];
    EXPECT_EQ(sheet.Rows, (QList<QStringList>{L({"姓名", "数学"}), L({"", "90"}), L({"李四"})}));
    EXPECT_EQ(
        sheet.Issues,
        (QList<CellIssue>{{1, 0, kUnreadable}, {2, 1, kUnreadable}, {3, 1, kUnreadable}, {4, 0, kNoResult}}));
}

// Excel 2.x to 4.0 saved bare BIFF streams, Excel 5.0/95 a BIFF5 one in a compound file (or
// bare): an old format, not a damaged file. A bare BIFF8 stream is read.
TEST(OldWorkbooks, AreCalledAnOldFormat)
{
    const QString oldFormat =
        U("无法读取文件“旧.xls”：不支持Excel 5.0/95及更早格式的工作簿，请在Excel中另存为.xls或.xlsx格式");
    struct Case
    {
        const char* what;
        QByteArray bof;
    };
    const QList<Case> cases{
        {"Excel 2.x", QByteArray::fromHex("090004000200100000000000")},
        {"Excel 3.0", QByteArray::fromHex("0902060000001000000000000000")},
        {"Excel 4.0", QByteArray::fromHex("0904060000001000000000000000")},
        {"Excel 5.0 bare", QByteArray::fromHex("0908080000051000bb0dcc07")},
    };
    for (const Case& c : cases) {
        for (const char* name : {"旧.xls", "旧.xlsx"}) {
            QString error;
            EXPECT_FALSE(ReadWorkbookData(c.bof + QByteArray(64, '\0'), U(name), &error)) << c.what;
            EXPECT_EQ(error, QString(oldFormat).replace(U("旧.xls"), U(name))) << c.what;
        }
    }
    // Not a BOF at all: damaged.
    QString error;
    EXPECT_FALSE(
        ReadWorkbookData(QByteArray::fromHex("0902ff7f") + QByteArray(64, '\0'), U("旧.xls"), &error));
    EXPECT_EQ(error, U("无法读取文件“旧.xls”：文件已损坏或不是Excel工作簿"));
}

TEST(MacroEnabledWorkbooks, AreReadByTheirNameAndTheirContent)
{
    QFile f(Fixture("openpyxl-formulas.xlsm"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (const char* name : {"名单.xlsm", "名单.XLSM", "名单.xlsx", "名单.xls"}) {
        QString error;
        const std::optional<Workbook> book = ReadWorkbookData(bytes, U(name), &error);
        ASSERT_TRUE(book) << name << error.toStdString();
        EXPECT_EQ(book->Sheets[0].Cell(4, 0), U("赵六")) << name;
    }
    QString error;
    EXPECT_FALSE(ReadWorkbookData(bytes, U("名单.xlsb"), &error));
    EXPECT_EQ(error, U("无法读取文件“名单.xlsb”：不支持这种文件类型，请选择.xls、.xlsx、.xlsm或.csv文件"));
}

} // namespace
