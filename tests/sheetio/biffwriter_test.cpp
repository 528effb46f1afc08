// The .xls writer's shared string table at sizes that need CONTINUE records, and the layout of
// its Workbook stream (record sizes, EXTSST positions, sheet offsets).

#include "bookoracle.h"

#include "qtprint.h"

#include "sheetio/biffwriter.h"
#include "sheetio/bookdoc.h"
#include "sheetio/workbook.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace sheetio;
using bookoracle::Oracle;

namespace {

constexpr int MaxRecordData = 8224;
constexpr quint16 RecSst = 0x00FC;
constexpr quint16 RecContinue = 0x003C;
constexpr quint16 RecExtSst = 0x00FF;
constexpr quint16 RecBoundSheet = 0x0085;
constexpr quint16 RecBof = 0x0809;

// A fixed sequence of pseudo-random numbers, so every run builds the same strings.
class Lcg
{
public:
    quint32 Next(quint32 n)
    {
        FState = FState * 1103515245u + 12345u;
        return (FState >> 8) % n;
    }

private:
    quint32 FState = 20240601u;
};

// Strings of many lengths and of both stored forms (one byte per character when every character
// is Latin-1, else two), so their ends fall on every kind of record boundary.
QStringList DistinctStrings(int count)
{
    static const QString chinese =
        QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡林郭何高罗郑梁谢宋唐许邓冯韩曹曾彭萧蔡潘田董袁于余叶蒋"
                       "杜苏魏程吕丁沈任姚卢傅钟姜崔谭廖范汪陆金石戴贾韦夏邱方侯邹熊孟秦白江阎薛尹段雷黎史龙"
                       "陶贺顾毛郝龚邵万钱严赖覃洪武莫孔");
    static const QString latin =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 éüñßøÅ");
    Lcg rnd;
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const int kind = int(rnd.Next(3)); // 0 Latin-1, 1 Chinese, 2 mixed
        const int length = 1 + int(rnd.Next(i % 50 == 0 ? 3000 : 40));
        QString s = QString::number(i) + u':';
        for (int k = 0; k < length; ++k) {
            const bool wide = kind == 1 || (kind == 2 && rnd.Next(2));
            s += wide ? chinese[rnd.Next(quint32(chinese.size()))] : latin[rnd.Next(quint32(latin.size()))];
        }
        out.append(s);
    }
    return out;
}

struct LargeBook
{
    BookDoc Doc;
    QStringList Strings; // in the order of first use, as the table holds them
};

LargeBook MakeLargeBook()
{
    LargeBook b;
    b.Strings = DistinctStrings(20000);
    QString longChinese;
    QString longLatin;
    for (int i = 0; i < 20000; ++i) {
        longChinese += QChar(0x4E00 + (i * 7) % 20000);
        longLatin += QChar(u'a' + i % 26);
    }
    b.Strings.insert(9999, longChinese);
    b.Strings.insert(15000, longLatin);

    SheetDoc first;
    first.Name = QStringLiteral("名单");
    for (int i = 0; i < b.Strings.size(); ++i) {
        first.SetText(i, 0, b.Strings[i]);
        first.SetNumber(i, 1, i);
    }
    // A second sheet repeats some strings: they are stored once and used twice.
    SheetDoc second;
    second.Name = QStringLiteral("重复");
    for (int i = 0; i < b.Strings.size(); i += 7)
        second.SetText(i / 7, 0, b.Strings[i]);
    b.Doc.Sheets = {first, second};
    return b;
}

quint16 U16(const QByteArray& data, qsizetype pos)
{
    return qFromLittleEndian<quint16>(data.constData() + pos);
}

quint32 U32(const QByteArray& data, qsizetype pos)
{
    return qFromLittleEndian<quint32>(data.constData() + pos);
}

class LargeStrings : public ::testing::TestWithParam<Oracle>
{
};

TEST_P(LargeStrings, ReadBackExactly)
{
    if (!bookoracle::Available(GetParam()))
        GTEST_SKIP() << bookoracle::OracleName(GetParam()) << " is not installed";
    const LargeBook b = MakeLargeBook();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.xls"));
    QString error;
    ASSERT_TRUE(WriteXls(b.Doc, path, &error)) << error.toStdString();
    const std::optional<QJsonObject> report = bookoracle::Read(GetParam(), path);
    ASSERT_TRUE(report);
    bookoracle::CheckAgainstDoc(b.Doc, *report, GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Xls, LargeStrings, ::testing::Values(Oracle::Xlrd, Oracle::ParseExcel),
                         [](const ::testing::TestParamInfo<Oracle>& info) {
                             return std::string(bookoracle::OracleName(info.param));
                         });

// The program's own reader gets every string back (without ASCII spaces, which it drops).
TEST(LargeStringsOwnReader, ReadBackExactly)
{
    const LargeBook b = MakeLargeBook();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.xls"));
    QString error;
    ASSERT_TRUE(WriteXls(b.Doc, path, &error)) << error.toStdString();
    const std::optional<Workbook> book = ReadWorkbook(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->Sheets.size(), 2);
    for (qsizetype i = 0; i < b.Doc.Sheets.size(); ++i)
        for (auto it = b.Doc.Sheets[i].Cells.cbegin(); it != b.Doc.Sheets[i].Cells.cend(); ++it) {
            const QString* text = std::get_if<QString>(&it->Value);
            const QString want =
                text ? QString(*text).remove(u' ') : QString::number(std::get<double>(it->Value));
            ASSERT_EQ(book->Sheets[i].Cell(it.key().Row, it.key().Col), want)
                << "sheet " << i << " row " << it.key().Row;
        }
}

// Walks the records of the stream: no record holds more than 8224 bytes, the sheets' offsets
// point at their BOF records, and every EXTSST entry points at the start of its string.
TEST(BiffStream, RecordsAndIndexesPointWhereTheyShould)
{
    const LargeBook b = MakeLargeBook();
    QString reason;
    const std::optional<QByteArray> stream = BuildXlsWorkbookStream(b.Doc, &reason);
    ASSERT_TRUE(stream) << reason.toStdString();
    const QByteArray& s = *stream;

    QList<qsizetype> recordStarts;
    QList<quint32> sheetOffsets;
    qsizetype extSst = -1;
    int continues = 0;
    quint16 previous = 0;
    int bofs = 0;
    qsizetype pos = 0;
    while (pos + 4 <= s.size()) {
        const quint16 type = U16(s, pos);
        const quint16 size = U16(s, pos + 2);
        if (type == 0 && size == 0)
            break; // zero padding after the last EOF
        ASSERT_LE(size, MaxRecordData) << "record " << type << " at " << pos;
        ASSERT_LE(pos + 4 + size, s.size());
        recordStarts.append(pos);
        if (type == RecBoundSheet)
            sheetOffsets.append(U32(s, pos + 4));
        if (type == RecExtSst)
            extSst = pos;
        if (type == RecContinue) {
            EXPECT_TRUE(previous == RecSst || previous == RecContinue);
            ++continues;
        }
        if (type == RecBof)
            ++bofs;
        previous = type;
        pos += 4 + size;
    }
    EXPECT_EQ(bofs, 3);
    EXPECT_GT(continues, 10);
    ASSERT_EQ(sheetOffsets.size(), 2);
    for (quint32 offset : sheetOffsets) {
        ASSERT_LT(offset + 8, quint32(s.size()));
        EXPECT_EQ(U16(s, offset), RecBof);
        EXPECT_EQ(U16(s, offset + 6), 0x0010) << "a worksheet's BOF";
    }

    ASSERT_GE(extSst, 0);
    const quint16 perBucket = U16(s, extSst + 4);
    const qsizetype buckets = (U16(s, extSst + 2) - 2) / 8;
    EXPECT_GE(perBucket, 8);
    EXPECT_LE(buckets, 128);
    EXPECT_EQ(buckets, (b.Strings.size() + perBucket - 1) / perBucket);
    for (qsizetype k = 0; k < buckets; ++k) {
        const quint32 at = U32(s, extSst + 6 + k * 8);
        const quint16 inRecord = U16(s, extSst + 10 + k * 8);
        const QString& want = b.Strings[k * perBucket];
        ASSERT_LT(at + 4, quint32(s.size()));
        EXPECT_EQ(U16(s, at), want.size()) << "bucket " << k;
        const bool compressed = (s[at + 2] & 1) == 0;
        const char16_t first = compressed ? quint8(s[at + 3]) : U16(s, at + 3);
        EXPECT_EQ(first, want.front().unicode()) << "bucket " << k;
        // The offset within the record counts from the record's header.
        auto record = std::upper_bound(recordStarts.cbegin(), recordStarts.cend(), qsizetype(at)) - 1;
        EXPECT_EQ(qsizetype(inRecord), qsizetype(at) - *record) << "bucket " << k;
    }
}

} // namespace
