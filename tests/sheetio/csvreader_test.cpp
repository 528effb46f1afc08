#include "sheetio/csvreader.h"
#include "sheetio/workbook.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace sheetio;

namespace {

struct CsvCase
{
    const char* what;
    QByteArray bytes;
    QList<QStringList> rows;
};

// Decodes each literal as UTF-8, which keeps the expected rows short to write. The literals end at
// their first zero byte, so a cell containing one cannot be expressed this way.
QStringList L(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out.append(QString::fromUtf8(c));
    return out;
}

// Text in UTF-16 without a byte-order mark, as "Unicode 文本" renamed to .csv.
QByteArray Utf16(const char16_t* text, bool bigEndian)
{
    QByteArray out;
    // Works on 16-bit units and stops at the first zero unit. 姓 is U+59D3, so it becomes 59 D3 in
    // big-endian order and D3 59 in little-endian; a surrogate pair simply goes out as two units.
    for (const char16_t* p = text; *p; ++p) {
        const char hi = static_cast<char>(*p >> 8);
        const char lo = static_cast<char>(*p & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of CsvCase.
// A failure then shows the description of the case instead of its raw bytes.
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
    // Compares row lengths as well as texts, so an extra empty cell at the end of a row or an
    // extra empty row at the end of the sheet fails the test.
    EXPECT_EQ(sheet.Rows, c.rows);
}

// GB18030 bytes as Chinese Excel saves them: 姓名,语文 / 张三,98 / 李四,"86" / 㐀 (four bytes), 𠀀 (four
// bytes)
const QByteArray kGbText = QByteArray::fromHex("d0d5c3fb2cd3efcec40d0a"
                                               "d5c5c8fd2c39380d0a"
                                               "c0eecbc42c2238362220200d0a"
                                               "8139ee392c953282360d0a");

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvReading,
    testing::Values(
        CsvCase{"utf8",
                QByteArray("姓名,语文\n张三,98\n李四,86\n"),
                {L({"姓名", "语文"}), L({"张三", "98"}), L({"李四", "86"})}},
        CsvCase{"utf8 with BOM and CRLF",
                QByteArray("\xEF\xBB\xBF姓名,语文\r\n张三,98\r\n"),
                {L({"姓名", "语文"}), L({"张三", "98"})}},
        CsvCase{
            "gb18030", kGbText, {L({"姓名", "语文"}), L({"张三", "98"}), L({"李四", "86"}), L({"㐀", "𠀀"})}},
        CsvCase{"utf16le with BOM",
                QByteArray::fromHex("fffe") + QByteArray("a\0,\0b\0\n\0", 8),
                {L({"a", "b"})}},
        CsvCase{"quoted commas, doubled quotes, line breaks",
                QByteArray("名,注\n\"王,五\",\"他说\"\"好\"\"\"\n\"多\r\n行\",x\n"),
                {L({"名", "注"}), L({"王,五", "他说\"好\""}), L({"多\r\n行", "x"})}},
        CsvCase{"quote inside an unquoted field is text", QByteArray("a\"b,c\n"), {L({"a\"b", "c"})}},
        CsvCase{"text after a closing quote is kept", QByteArray("\"a\"b,c\n"), {L({"ab", "c"})}},
        CsvCase{"spaces removed, padded cells", QByteArray("  张 三 ,\" 9 8 \"\n"), {L({"张三", "98"})}},
        CsvCase{"empty row in the middle kept, trailing empties dropped",
                QByteArray("a,b,,\n\n,,\nc\n\n\n"),
                {L({"a", "b"}), {}, {}, L({"c"})}},
        CsvCase{"no final line break, lone CR", QByteArray("a\rb,c"), {L({"a"}), L({"b", "c"})}},
        CsvCase{"semicolons", QByteArray("姓名;语文\n张三;98\n"), {L({"姓名", "语文"}), L({"张三", "98"})}},
        CsvCase{"semicolons, commas inside are text",
                QByteArray("姓名;备注;x\n张三;a,b;\"c;d\"\n"),
                {L({"姓名", "备注", "x"}), L({"张三", "a,b", "c;d"})}},
        CsvCase{"tabs", QByteArray("姓名\t语文\n张三\t98\n"), {L({"姓名", "语文"}), L({"张三", "98"})}},
        CsvCase{"commas win a tie", QByteArray("a,b;c\n"), {L({"a", "b;c"})}},
        CsvCase{"utf16le without BOM",
                Utf16(u"姓名\t语文\r\n一班,九十\r\n", false),
                {L({"姓名", "语文"}), L({"一班,九十"})}},
        CsvCase{"utf16be without BOM",
                Utf16(u"姓名,语文\n张三,98\n", true),
                {L({"姓名", "语文"}), L({"张三", "98"})}},
        CsvCase{"gap before a far column", QByteArray(",,,x\n"), {L({"", "", "", "x"})}}));

struct CsvRefusal
{
    const char* what;
    QByteArray bytes;
    const char* reason; // after "无法读取文件“名单.csv”："
};

TEST(CsvReader, RefusesWhatCannotBeAList)
{
    const CsvRefusal cases[] = {
        {"quote open at the end", QByteArray("姓名,语文\n张三,98\n\"李四,86\n王五,77\n"),
         "第3行的双引号（\"）没有配对的结束引号，其后的内容无法分列。请检查该行的引号是否成对"},
        {"quote opened after line breaks inside a closed one", QByteArray("a\r\n\"b\r\nc\",d\r\ne,\"f\r\ng"),
         "第4行的双引号（\"）没有配对的结束引号，其后的内容无法分列。请检查该行的引号是否成对"},
        {"no bytes", QByteArray(), "该文件是空文件"},
        {"only a BOM", QByteArray("\xEF\xBB\xBF"), "该文件是空文件"},
        {"only line breaks", QByteArray("\r\n\r\n \n"), "该文件是空文件"},
        {"binary with zero bytes", QByteArray("\x01\x00\x02\x00\x00\x03", 6),
         "无法识别文件的编码：它不是UTF-8、GB18030（GBK）或UTF-16编码的文本。请在Excel中另存为“CSV "
         "UTF-8(逗号分隔)”后再导入"},
        {"neither UTF-8 nor GB18030", QByteArray("\xFF\xFF,\x80\n"),
         "无法识别文件的编码：它不是UTF-8、GB18030（GBK）或UTF-16编码的文本。请在Excel中另存为“CSV "
         "UTF-8(逗号分隔)”后再导入"},
    };
    for (const CsvRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(ReadCsv(c.bytes, QStringLiteral("名单.csv"), &error));
        EXPECT_EQ(error, QStringLiteral("无法读取文件“名单.csv”：") + QString::fromUtf8(c.reason));
    }
}

TEST(CsvReader, RefusesMoreColumnsThanASheetHas)
{
    // The x after 20000 commas lands at column index 20000, beyond the 16384 columns of an .xlsx
    // sheet. It is needed because trailing empty cells are dropped, so commas alone would leave an
    // empty row.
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
    // The sheet takes the file name without its extension and keeps the space in it, unlike cell
    // texts, which lose theirs. LastRow and LastCol count from zero: four rows and two columns
    // give 3 and 1.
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
    EXPECT_EQ(error, QStringLiteral("无法读取文件“没有.csv”：文件不存在，请检查文件名和所在的文件夹"));

    const QString txt = dir.filePath(QStringLiteral("名单.txt"));
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(ReadWorkbook(txt, &error));
    EXPECT_EQ(error, QStringLiteral(
                         "无法读取文件“名单.txt”：不支持这种文件类型，请选择.xls、.xlsx、.xlsm或.csv文件"));
}

TEST(ReadWorkbook, RefusesWhatIsNoPlainFileBeforeReadingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* what;
        QString name;
        std::function<bool(const QString&)> make;
    };
    // Devices and named pipes in the file system are POSIX's (Windows has neither): elsewhere the
    // folder alone is tried.
    const QList<Case> cases = {
#ifdef Q_OS_UNIX
        {"link to an endless device", QStringLiteral("零.csv"),
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"named pipe without a writer", QStringLiteral("管道.csv"),
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
#endif
        {"folder", QStringLiteral("文件夹.xlsx"), [](const QString& p) { return QDir().mkdir(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(c.make(path));
        QString error;
        EXPECT_FALSE(ReadWorkbook(path, &error));
        EXPECT_EQ(
            error,
            QStringLiteral(
                "无法读取文件“%1”：不是普通文件（而是设备、管道或文件夹），请选择保存在磁盘上的名单文件")
                .arg(c.name));
    }
}

TEST(ReadWorkbook, SaysWhenAFileIsEmpty)
{
    QTemporaryDir dir;
    // All three extensions must give the same message, so emptiness has to be noticed before a
    // format parser complains about a damaged workbook.
    for (const QString& name :
         {QStringLiteral("空.csv"), QStringLiteral("空.xlsx"), QStringLiteral("空.xls")}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        QString error;
        EXPECT_FALSE(ReadWorkbook(f.fileName(), &error));
        EXPECT_EQ(error, QStringLiteral("无法读取文件“%1”：该文件是空文件").arg(name));
    }
}

TEST(ReadWorkbook, ReadsAWorkbookSavedUnderTheNameCsvAsAWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("名单.csv"));
    // ZEB_TEST_DATA must be a string literal, since it is joined to the path at compile time.
    // QFile::copy does not overwrite, which is no obstacle in a new temporary directory.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZEB_TEST_DATA "/sheetio/libreoffice.xlsx"), path));
    QString error;
    std::optional<Workbook> book = ReadWorkbook(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    // Getting the first cell right shows that the contents, not the extension, decided how the
    // file was read.
    EXPECT_EQ(book->Sheets[0].Cell(0, 0), QStringLiteral("姓名"));
}

} // namespace
