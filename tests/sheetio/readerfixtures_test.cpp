// Workbooks written by other programs (LibreOffice, Perl's Spreadsheet::WriteExcel; see
// tools/make_fixtures.sh) read back as the cells those programs wrote.
#include "sheetio/workbook.h"
#include "sheetio/workbookreader.h"
#include "qtprint.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace sheetio;

namespace {

QString Fixture(const char* name)
{
    return QStringLiteral(ZEB_TEST_DATA "/sheetio/") + QString::fromUtf8(name);
}

QStringList L(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out.append(QString::fromUtf8(c));
    return out;
}

Workbook MustRead(const char* name)
{
    QString error;
    std::optional<Workbook> book = ReadWorkbook(Fixture(name), &error);
    EXPECT_TRUE(book) << error.toStdString();
    return book.value_or(Workbook());
}

const QList<QStringList> kStudents{L({"姓名", "性别", "语文", "数学", "英语", "总分", "预设班级"}),
                                   L({"张三", "男", "98", "87.5", "90", "275.5", "1班"}),
                                   L({"李四", "女", "86", "92", "77", "169"}),
                                   {},
                                   L({"王五", "男", "85.5", "90.3", "91", "266.8", "1"})};

class LibreOfficeWorkbook : public testing::TestWithParam<const char*>
{
};

TEST_P(LibreOfficeWorkbook, ReadsTheStudentList)
{
    const Workbook book = MustRead(GetParam());
    ASSERT_EQ(book.SheetNames(), (QStringList{QStringLiteral("学生名单"), QStringLiteral("第二页")}));
    const Sheet& list = book.Sheets[0];
    EXPECT_EQ(list.Rows, kStudents);
    EXPECT_EQ(list.LastRow(), 4);
    EXPECT_EQ(list.LastCol(), 6);
    const Sheet& second = book.Sheets[1];
    EXPECT_EQ(second.Cell(0, 0), QStringLiteral("说明"));
    EXPECT_EQ(second.Cell(0, 1), QStringLiteral("-0.25"));
    // LibreOffice keeps the text result of a formula in .xlsx; in .xls it stores the number 0
    // instead (xlrd reads the same), so the cached value we read is that 0.
    const bool xls = QByteArray(GetParam()).endsWith(".xls");
    EXPECT_EQ(second.Cell(1, 2), xls ? QStringLiteral("0") : QStringLiteral("说明文字"));
    EXPECT_EQ(second.LastCol(), 2);
}

TEST_P(LibreOfficeWorkbook, ReadsAConvertedCsv)
{
    QByteArray csvName = QByteArray(GetParam()).replace("libreoffice", "libreoffice-csv");
    const Workbook book = MustRead(csvName.constData());
    ASSERT_EQ(book.SheetNames(), QStringList{QStringLiteral("students")});
    EXPECT_EQ(book.Sheets[0].Rows, (QList<QStringList>{L({"姓名", "性别", "语文"}), L({"张三", "男", "98"}),
                                                       L({"王,五", "女", "87.5"})}));
}

INSTANTIATE_TEST_SUITE_P(Formats, LibreOfficeWorkbook,
                         testing::Values("libreoffice.xls", "libreoffice.xlsx"));

TEST(WriteExcelWorkbook, ReadsFormulaResultsAndALongStringTable)
{
    const Workbook book = MustRead("writeexcel.xls");
    ASSERT_EQ(book.SheetNames(), (QStringList{QStringLiteral("学生名单"), QStringLiteral("公式结果"),
                                              QStringLiteral("字符串表")}));

    // WriteExcel stores 0 as the cached value of a formula written without one and asks Excel to
    // recalculate on opening: that 0 is no result, and the cell is listed as such
    // (cellissues_test.cpp).
    EXPECT_EQ(book.Sheets[0].Rows,
              (QList<QStringList>{L({"姓名", "性别", "语文", "数学", "英语", "总分", "无缓存"}),
                                  L({"张三", "男", "98", "87.5", "90", "275.5"}),
                                  L({"李四", "女", "86", "92", "77", "169"}),
                                  {},
                                  L({"王五", "男", "85.5", "90.3", "91", "266.8"})}));
    EXPECT_EQ(book.Sheets[1].Rows, (QList<QStringList>{L({"说明", "totaltext"}), L({"", "TRUE"}),
                                                       L({"", "FALSE"}), L({"", "#DIV/0!"}), L({"", "#N/A"}),
                                                       L({"", "-0.001"}), L({"", "1234567890123"})}));

    const Sheet& strings = book.Sheets[2];
    ASSERT_EQ(strings.LastRow(), 3001);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(strings.Cell(i, 0), QStringLiteral("学生%1号").arg(i, 4, 10, QLatin1Char('0'))) << i;
        ASSERT_EQ(strings.Cell(i, 1), QStringLiteral("name%1").arg(i)) << i;
    }
    EXPECT_EQ(strings.Cell(3000, 0), QString(5000, QChar(u'长')));
    EXPECT_EQ(strings.Cell(3001, 0), QStringLiteral("ab").repeated(4600));
}

struct Refusal
{
    const char* file;
    const char* reason;
};

class RefusedWorkbook : public testing::TestWithParam<Refusal>
{
};

TEST_P(RefusedWorkbook, SaysWhy)
{
    QString error;
    EXPECT_FALSE(ReadWorkbook(Fixture(GetParam().file), &error));
    EXPECT_EQ(error, QStringLiteral("无法读取文件“%1”：%2")
                         .arg(QString::fromUtf8(GetParam().file), QString::fromUtf8(GetParam().reason)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedWorkbook,
    testing::Values(Refusal{"writeexcel-rc4.xls", "工作簿已加密，请在Excel中取消密码后另存，再重新选择"},
                    Refusal{"encrypted.xlsx", "工作簿已加密，请在Excel中取消密码后另存，再重新选择"},
                    Refusal{"biff5-book.xls",
                            "不支持Excel 5.0/95及更早格式的工作簿，请在Excel中另存为.xls或.xlsx格式"},
                    Refusal{"zipbomb.xlsx", "工作簿过大，超出了可读取的范围"}));

QByteArray FixtureBytes(const char* name)
{
    QFile f(Fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Patches a little-endian 32-bit value at offset inside the record that starts with header.
QByteArray Patched(QByteArray bytes, const QByteArray& header, int offset, quint32 value)
{
    const qsizetype at = bytes.indexOf(header);
    EXPECT_GE(at, 0);
    for (int i = 0; i < 4; ++i)
        bytes[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(XlsDamage, SharedStringCountsAreClaimsNotAllocations)
{
    // The SST (type 0xFC, 8215 bytes, 6017 references to 6016 strings) claiming 4 billion strings.
    const QByteArray bytes = Patched(FixtureBytes("writeexcel.xls"),
                                     QByteArray::fromHex("fc0017208117000080170000"), 8, 0xFFFFFFFFu);
    QString error;
    std::optional<Workbook> book = ReadWorkbookData(bytes, QStringLiteral("a.xls"), &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->Sheets[2].Cell(2999, 0), QStringLiteral("学生2999号"));
}

TEST(XlsDamage, AStringIndexPastTheTableIsCorrupt)
{
    // The first LABELSST (type 0xFD, 10 bytes) pointing past the shared strings.
    const QByteArray bytes =
        Patched(FixtureBytes("writeexcel.xls"), QByteArray::fromHex("fd000a00"), 10, 0x7FFFFFFFu);
    QString error;
    EXPECT_FALSE(ReadWorkbookData(bytes, QStringLiteral("a.xls"), &error));
    EXPECT_EQ(error, QStringLiteral("无法读取文件“a.xls”：文件已损坏或不是Excel工作簿"));
}

// Cut and scrambled copies of every fixture are either read or refused with one of our texts;
// never a crash (the sanitizer build runs this too).
TEST(WorkbookDamage, TruncatedAndFlippedFilesAreRefusedCleanly)
{
    const QString prefix = QStringLiteral("无法读取文件“x");
    for (const char* name : {"libreoffice.xls", "libreoffice.xlsx", "writeexcel.xls"}) {
        const QByteArray good = FixtureBytes(name);
        const QString fileName = QStringLiteral("x.") + QFileInfo(QString::fromUtf8(name)).suffix();
        QString error;
        for (qsizetype n = 0; n < good.size(); n += 1 + good.size() / 97) {
            error.clear();
            if (!ReadWorkbookData(good.left(n), fileName, &error)) {
                EXPECT_TRUE(error.startsWith(prefix)) << name << " cut at " << n;
            }
        }
        quint32 seed = 12345;
        for (int round = 0; round < 300; ++round) {
            QByteArray bad = good;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1103515245u + 12345u;
                bad[(seed >> 8) % bad.size()] = static_cast<char>(seed >> 24);
            }
            error.clear();
            if (!ReadWorkbookData(bad, fileName, &error)) {
                EXPECT_TRUE(error.startsWith(prefix)) << name << " round " << round;
            }
        }
    }
}

// A damaged compound-file directory makes libgsf log "libgsf:msole-WARNING **: Invalid metabat
// item …" on stderr; the reader's own message is the only word the user gets.
TEST(XlsDamage, LibgsfSaysNothingOnTheTerminal)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "captures the process's stderr with POSIX dup/dup2";
#else
    QByteArray bad = FixtureBytes("libreoffice.xls");
    bad[524] = static_cast<char>(0xA9); // an entry of the sector allocation table's index
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(captured.handle(), 2);
    QString error;
    const bool read = ReadWorkbookData(bad, QStringLiteral("坏.xls"), &error).has_value();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_FALSE(read);
    EXPECT_EQ(error, QStringLiteral("无法读取文件“坏.xls”：文件已损坏或不是Excel工作簿"));
    captured.seek(0);
    EXPECT_EQ(captured.readAll(), QByteArray());
#endif
}

} // namespace
