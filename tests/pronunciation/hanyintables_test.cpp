/*
 * Pins down the built-in tables of initials, finals and syllables by their counts, their order and
 * sample readings. The tests walk the rows directly and build no dictionary, so a failure here
 * points to the table data itself. HCsOf splits a row's characters by code point, which the counts
 * depend on, since a character beyond the BMP takes two UTF-16 units.
 */
#include "core/pronunciation/handict.h"
#include "core/pronunciation/hanyintables.h"

#include "pronunciation/testutil.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

// The characters of one table row, one string per code point.
QStringList HCsOf(const THanYinRow& row)
{
    QStringList hcs;
    ForEachHC(QStringView(row.HCs), [&](char32_t hc) { hcs.append(QString::fromUcs4(&hc, 1)); });
    return hcs;
}

} // namespace

TEST(HanYinTables, InitialsFinalsAndSyllablesHaveTheirFixedShape)
{
    EXPECT_EQ(SMYinTable().size(), 23);
    EXPECT_EQ(SMYinTable().first(), Q("B"));
    EXPECT_EQ(SMYinTable().last(), Q("W"));
    EXPECT_EQ(YMYinTable().size(), 37);
    EXPECT_EQ(YMYinTable().first(), Q("a"));
    EXPECT_EQ(YMYinTable().last(), Q("iong"));

    const auto rows = HCYinTable();
    // The tests of the dictionary use 413 as the first invalid syllable index and have to follow
    // if this number changes.
    ASSERT_EQ(rows.size(), 413u);
    EXPECT_EQ(QString::fromUtf16(rows.front().Yin), Q("a"));
    EXPECT_EQ(QString::fromUtf16(rows.back().Yin), Q("Zuo"));
    QStringList yins;
    for (const THanYinRow& row : rows)
        yins.append(QString::fromUtf16(row.Yin));
    // Readings are compared as strings across releases: ascending ignoring case, no duplicates,
    // and every syllable an initial of the table (or none) followed by a final of the table (or none).
    for (qsizetype i = 1; i < yins.size(); ++i)
        EXPECT_LT(yins[i - 1].compare(yins[i], Qt::CaseInsensitive), 0) << yins[i].toStdString();
    for (const QString& yin : yins) {
        // The leading capitals are the initial and the rest is the final: ZHang splits into ZH and
        // ang, M has no final, and an has no initial.
        qsizetype n = 0;
        while (n < yin.size() && yin[n].isUpper())
            ++n;
        const QString sm = yin.left(n), ym = yin.mid(n);
        EXPECT_TRUE(sm.isEmpty() || SMYinTable().contains(sm)) << yin.toStdString();
        EXPECT_TRUE(ym.isEmpty() || YMYinTable().contains(ym)) << yin.toStdString();
        // An empty syllable would pass both checks above.
        EXPECT_FALSE(sm.isEmpty() && ym.isEmpty());
    }
    for (const char* yin : {"ZHang", "Lv", "Jvan", "an", "M", "n", "ng", "Yvan", "SHei", "ZHei", "CHua"})
        EXPECT_TRUE(yins.contains(Q(yin))) << yin;
}

TEST(HanYinTables, CharacterTableHoldsEachCharacterOncePerSyllable)
{
    QHash<QString, int> readings;
    int pairs = 0;
    for (const THanYinRow& row : HCYinTable()) {
        const QStringList hcs = HCsOf(row);
        // A set drops repeats, so the sizes agree only if no character occurs twice under this
        // syllable.
        EXPECT_EQ(QSet<QString>(hcs.begin(), hcs.end()).size(), hcs.size())
            << QString::fromUtf16(row.Yin).toStdString();
        for (const QString& hc : hcs) {
            ++readings[hc];
            ++pairs;
            const char32_t cp = hc.toUcs4().first();
            // Han ideographs only: the unified block, extension A, or the supplementary planes.
            EXPECT_TRUE((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || cp >= 0x20000)
                << std::hex << unsigned(cp);
        }
    }
    // The counts of the generated table (data/README.md); a regenerated table must be reviewed.
    EXPECT_EQ(readings.size(), 8230);
    // The numbers below confirm this one: 7898 + 2 × 318 + 3 × 13 + 4 × 1 = 8577 pairs, and 7898 +
    // 318 + 13 + 1 = 8230 characters.
    EXPECT_EQ(pairs, 8577);
    QMap<int, int> byCount;
    // The const view keeps the loop from detaching the hash.
    for (int n : std::as_const(readings))
        ++byCount[n];
    EXPECT_EQ(byCount.value(1), 7898);
    EXPECT_EQ(byCount.value(2), 318);
    EXPECT_EQ(byCount.value(3), 13);
    EXPECT_EQ(byCount.value(4), 1);
    // Four different counts in all, so no character has more than four readings.
    EXPECT_EQ(byCount.size(), 4);
}

TEST(HanYinTables, TellingCharactersHaveTheirReadingsInTableOrder)
{
    const struct
    {
        const char* hc;
        const char* yins;
    } cases[] = {
        {"张", "ZHang"},      {"单", "CHan Dan SHan"},
        {"曾", "Ceng Zeng"},  {"区", "ou Qv"},
        {"仇", "CHou Qiu"},   {"查", "CHa ZHa"},
        {"朴", "Piao Po Pu"}, {"乐", "Le Yve"},
        {"尉", "Wei Yv"},     {"行", "Hang Heng Xing"},
        {"绿", "Lu Lv"},      {"略", "Lve"},
        {"嗯", "ng"},         {"呒", "M"},
        {"䶮", "Yan"},        {"𬌗", "He"},
    };
    // Rows are visited in table order, so each list is in that order too. It ignores case, which
    // is why 区 has ou before Qv although a plain comparison would put the capital first.
    QHash<QString, QStringList> readings;
    for (const THanYinRow& row : HCYinTable())
        for (const QString& hc : HCsOf(row))
            readings[hc].append(QString::fromUtf16(row.Yin));
    for (const auto& c : cases)
        EXPECT_EQ(readings.value(Q(c.hc)).join(QLatin1Char(' ')), Q(c.yins)) << c.hc;
}
