/*
 * Checks the rows that a newly created database already contains, on each storage backend. One
 * test reads the rule table in index order and compares its texts, kinds and flags with the
 * expected list. The other parses the dictionary's character source into a map of readings, then
 * looks up each row of the table of usual readings in it. The database side comes from the
 * fixture, which creates the schema before each test.
 */
#include "storagetestdb.h"

#include "core/division/enums.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

using namespace storagetest;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own to instantiate.
class SeedDataTest : public StorageTest
{
};

// Character -> its readings, from the dictionary's built-in character table.
QHash<QString, QStringList> ReadingsOfTheDictionary()
{
    QHash<QString, QStringList> readings;
    QFile file(QStringLiteral(ZEB_TEST_DATA "/../../data/hanyin_chars.inc"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return readings;
    }
    // Each matching line holds one reading and all characters that have it: {u"hao", u"好号"} adds
    // hao to both 好 and 号. The pattern is anchored, so a line that is indented or formatted
    // differently is skipped.
    static const QRegularExpression line(QStringLiteral("^\\{u\"([A-Za-z]+)\", u\"([^\"]*)\"\\}"));
    for (const QString& l : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        // Split by code point, because a character outside the basic plane takes two QChars and
        // would otherwise become two broken keys.
        const QList<uint> chars = m.captured(2).toUcs4();
        for (uint c : chars)
            readings[QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1)] << m.captured(1);
    }
    return readings;
}

} // namespace

TEST_P(SeedDataTest, TheDefaultRulesAreValidAndInPriorityOrder)
{
    TDBConnection conn(Settings());
    ASSERT_TRUE(conn.Open(false));
    auto q = conn.Select(
        QStringLiteral("SELECT \"ItemIndex\", \"Flag\", \"FlagPos\", \"DefaultFieldKind\", "
                       "\"NoFlagWhenNotXBWB\", \"Enabled\" FROM \"FNMRules\" ORDER BY \"ItemIndex\""));
    ASSERT_TRUE(q);
    QStringList flags;
    int expectedIndex = 0;
    while (q->next()) {
        SCOPED_TRACE(q->value(1).toString().toStdString());
        // Indexes must run from 0 without gaps or duplicates, since the counter rises by one per
        // row.
        EXPECT_EQ(q->value(0).toInt(), expectedIndex++);
        flags << q->value(1).toString();
        EXPECT_TRUE(QStringList({QStringLiteral("等于"), QStringLiteral("开头为"), QStringLiteral("结尾为"),
                                 QStringLiteral("包含")})
                        .contains(q->value(2).toString()));
        // Every kind text must convert back, or loading the rule book fails.
        TStudentFieldKind kind;
        // Has to be fatal: kind is uninitialised and is read just below.
        ASSERT_TRUE(TryStringToStudentFieldKind(q->value(3).toString(), kind));
        const bool fixedName =
            kind == sfkXingming || kind == sfkBWK || kind == sfkSettledBan || kind == sfkWantBan;
        // The column is NULL for exactly these four kinds and must be filled for the others.
        EXPECT_EQ(q->value(4).isNull(), fixedName);
        EXPECT_TRUE(q->value(5).toBool());
    }
    // Also catches an empty table, for which the loop above would check nothing.
    EXPECT_EQ(flags,
              (QStringList{QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("语文"),
                           QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"),
                           QStringLiteral("化学"), QStringLiteral("生物"), QStringLiteral("政治"),
                           QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("总分"),
                           QStringLiteral("成绩"), QStringLiteral("分数"), QStringLiteral("预设标识"),
                           QStringLiteral("预设班级"), QStringLiteral("序号"), QStringLiteral("读音")}));
}

TEST_P(SeedDataTest, TheUsualReadingsArePolyphonicCharactersWithTheirOwnReadings)
{
    const QHash<QString, QStringList> dictionary = ReadingsOfTheDictionary();
    // Stops here if the file was unreadable or its format no longer fits the pattern, instead of
    // failing once per row.
    ASSERT_GT(dictionary.size(), 8000);
    TDBConnection conn(Settings());
    ASSERT_TRUE(conn.Open(false));
    auto q =
        conn.Select(QStringLiteral("SELECT \"HC\", \"作姓常用音\", \"作名常用音\" FROM \"多音字常用音\""));
    ASSERT_TRUE(q);
    int rows = 0;
    while (q->next()) {
        ++rows;
        const QString hc = q->value(0).toString();
        SCOPED_TRACE(hc.toStdString());
        // A character unknown to the dictionary yields an empty list and so fails all three
        // checks.
        const QStringList readings = dictionary.value(hc);
        // The readings manager refuses rows for characters with fewer than two readings.
        EXPECT_GE(readings.size(), 2);
        EXPECT_TRUE(readings.contains(q->value(1).toString())) << q->value(1).toString().toStdString();
        EXPECT_TRUE(readings.contains(q->value(2).toString())) << q->value(2).toString().toStdString();
    }
    // Without a minimum, an empty table would pass.
    EXPECT_GE(rows, 13);
}

ZEB_STORAGE_BACKENDS(SeedDataTest);
