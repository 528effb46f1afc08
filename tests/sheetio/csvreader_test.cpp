#include "sheetio/csvreader.h"
#include "sheetio/workbook.h"
#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetio;

namespace {

struct CsvCase
{
    const char* what;
    QByteArray bytes;
    QList<QStringList> rows;
};

QStringList L(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out.append(QString::fromUtf8(c));
    return out;
}

void PrintTo(const CsvCase& c, std::ostream* os)
{
    *os << c.what;
}

class CsvReading : public testing::TestWithParam<CsvCase>
{
};

TEST_P(CsvReading, GivesTheCellsWritten)
{
    const CsvCase& c = GetParam();
    QString error;
    std::optional<Workbook> book = ReadCsv(c.bytes, QStringLiteral("名单.csv"), &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->Sheets.size(), 1);
    const Sheet& sheet = book->Sheets[0];
    EXPECT_EQ(sheet.Name, QStringLiteral("名单"));
    EXPECT_EQ(sheet.Rows, c.rows);
}

// GB18030 bytes as Chinese Excel saves them: 姓名,语文 / 张三,98 / 李四,"86" / 㐀 (four bytes), 𠀀 (four bytes)
const QByteArray kGbText = QByteArray::fromHex("d0d5c3fb2cd3efcec40d0a"
                                               "d5c5c8fd2c39380d0a"
                                               "c0eecbc42c2238362220200d0a"
                                               "8139ee392c953282360d0a");

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvReading,
    testing::Values(
        CsvCase{"utf8", QByteArray("姓名,语文\n张三,98\n李四,86\n"),
                {L({"姓名", "语文"}), L({"张三", "98"}), L({"李四", "86"})}},
        CsvCase{"utf8 with BOM and CRLF", QByteArray("\xEF\xBB\xBF姓名,语文\r\n张三,98\r\n"),
                {L({"姓名", "语文"}), L({"张三", "98"})}},
        CsvCase{"gb18030", kGbText,
                {L({"姓名", "语文"}), L({"张三", "98"}), L({"李四", "86"}), L({"㐀", "𠀀"})}},
        CsvCase{"utf16le with BOM", QByteArray::fromHex("fffe") + QByteArray("a\0,\0b\0\n\0", 8),
                {L({"a", "b"})}},
        CsvCase{"quoted commas, doubled quotes, line breaks",
                QByteArray("名,注\n\"王,五\",\"他说\"\"好\"\"\"\n\"多\r\n行\",x\n"),
                {L({"名", "注"}), L({"王,五", "他说\"好\""}), L({"多\r\n行", "x"})}},
        CsvCase{"quote inside an unquoted field is text", QByteArray("a\"b,c\n"), {L({"a\"b", "c"})}},
        CsvCase{"text after a closing quote is kept", QByteArray("\"a\"b,c\n"), {L({"ab", "c"})}},
        CsvCase{"unclosed quote takes the rest", QByteArray("a,\"b\nc"), {L({"a", "b\nc"})}},
        CsvCase{"spaces removed, padded cells", QByteArray("  张 三 ,\" 9 8 \"\n"), {L({"张三", "98"})}},
        CsvCase{"empty row in the middle kept, trailing empties dropped",
                QByteArray("a,b,,\n\n,,\nc\n\n\n"), {L({"a", "b"}), {}, {}, L({"c"})}},
        CsvCase{"no final line break, lone CR", QByteArray("a\rb,c"), {L({"a"}), L({"b", "c"})}},
        CsvCase{"empty file", QByteArray(), {}},
        CsvCase{"only a BOM", QByteArray("\xEF\xBB\xBF"), {}},
        CsvCase{"gap before a far column", QByteArray(",,,x\n"), {L({"", "", "", "x"})}}));

TEST(CsvReader, RefusesMoreColumnsThanASheetHas)
{
    QByteArray wide(20000, ',');
    wide.append('x');
    QString error;
    EXPECT_FALSE(ReadCsv(wide, QStringLiteral("宽.csv"), &error));
    EXPECT_EQ(error, QStringLiteral("无法读取文件“宽.csv”：工作簿过大，超出了可读取的范围"));
}

TEST(ReadWorkbook, ReadsCsvFilesByExtensionInAnyCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("初一 新生.CSV"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kGbText);
    f.close();

    QString error;
    std::optional<Workbook> book = ReadWorkbook(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->SheetNames(), QStringList{QStringLiteral("初一 新生")});
    EXPECT_EQ(book->Sheets[0].Cell(1, 0), QStringLiteral("张三"));
    EXPECT_EQ(book->Sheets[0].LastRow(), 3);
    EXPECT_EQ(book->Sheets[0].LastCol(), 1);
}

TEST(ReadWorkbook, NamesTheFileInItsErrors)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(ReadWorkbook(dir.filePath(QStringLiteral("没有.csv")), &error));
    EXPECT_EQ(error, QStringLiteral("无法读取文件“没有.csv”：文件无法打开，请检查文件是否存在、是否正被其他程序占用"));

    const QString txt = dir.filePath(QStringLiteral("名单.txt"));
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(ReadWorkbook(txt, &error));
    EXPECT_EQ(error, QStringLiteral("无法读取文件“名单.txt”：不支持这种文件类型，请选择.xls、.xlsx或.csv文件"));
}

} // namespace
