/*
 * Checks the dictionary that links characters with syllables and sorts initials and finals into
 * classes that sound alike. Most tests use the shared dictionary from TheHanDict; those that need
 * untouched sound numbers, faulty groups or their own rows construct a THanDict. A syllable is
 * first turned into its table index by HCYinIndexOf, and GetSoundOfHCYin then gives its combined
 * sound. These sounds are numbered when first asked for, so on the shared dictionary only their
 * equality is compared, not their numbers.
 */
#include "core/pronunciation/handict.h"
#include "core/pronunciation/xmsoundsdefine.h"

#include "core/common/messagesink.h"
#include "core/common/zeberror.h"

#include "pronunciation/testutil.h"

#include <gtest/gtest.h>

namespace {

// Groups are separated by semicolons and their members by commas. An empty text gives one empty
// group, which differs from a default TXMSoundsDefine without groups.
TXMSoundsDefine Define(const char* text)
{
    TXMSoundsDefine define;
    define.LoadItemsFromText(Q(text));
    return define;
}

QStringList YinsOf(const char* hw)
{
    QStringList yins;
    TheHanDict().GetYinsOfHW(Q(hw), yins);
    return yins;
}

int SoundOf(const char* yin)
{
    THanDict& dict = TheHanDict();
    const int index = dict.HCYinIndexOf(Q(yin));
    // Names the syllable if it is unknown. The test goes on after this check, and the lookup below
    // then throws for the negative index.
    EXPECT_GE(index, 0) << yin;
    return dict.GetSoundOfHCYin(index);
}

} // namespace

TEST(HanDict, CandidateReadingsOfNames)
{
    // The number of readings is the product over the known characters: 王 has 1 and 单 has 3, which
    // makes 3; 乐张曾 gives 2 × 1 × 2 = 4. A text without any known character gives no reading, not
    // an empty one.
    const struct
    {
        const char* hw;
        QStringList yins;
    } cases[] = {
        {"张三", List({"ZHang San"})},
        {"王单", List({"Wang CHan", "Wang Dan", "Wang SHan"})},
        // The first character varies fastest: 乐 {Le, Yve}, 张 {ZHang}, 曾 {Ceng, Zeng}.
        {"乐张曾", List({"Le ZHang Ceng", "Yve ZHang Ceng", "Le ZHang Zeng", "Yve ZHang Zeng"})},
        // Characters the dictionary does not know are skipped.
        {"张A·三 ", List({"ZHang San"})},
        {"ABC", {}},
        {"", {}},
        // Characters beyond the BMP are whole characters, not two unknown halves.
        {"李𬌗", List({"Li He"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YinsOf(c.hw), c.yins) << c.hw;
}

TEST(HanDict, CandidateReadingsAreCappedForLongPolyphonicTexts)
{
    // 12 × 单 would make 3^12 readings; the first ones keep their order.
    const QStringList yins = YinsOf("单单单单单单单单单单单单");
    ASSERT_EQ(yins.size(), THanDict::MaxHWYins);
    // The eleven characters after the first stay at their first reading while the first one runs
    // through its three.
    const QString tail = QStringLiteral(" CHan").repeated(11);
    EXPECT_EQ(yins[0], QStringLiteral("CHan") + tail);
    EXPECT_EQ(yins[1], QStringLiteral("Dan") + tail);
    // Readings 0 to 2 use up CHan, Dan and SHan for the first character. At 3 it starts again and
    // the second character moves on to Dan.
    EXPECT_EQ(yins[3], QStringLiteral("CHan Dan") + QStringLiteral(" CHan").repeated(10));
}

TEST(HanDict, MakeupsOfNamesAndReadings)
{
    THanDict& dict = TheHanDict();
    QList<int> hw;
    dict.GetMakeupOfHW(Q("张x三"), hw);
    // The unknown x is dropped, so positions in this list need not match positions in the name.
    ASSERT_EQ(hw.size(), 2);
    EXPECT_EQ(dict.HCList()[hw[0]], U'张');
    EXPECT_EQ(dict.HCList()[hw[1]], U'三');

    QList<int> yin;
    dict.GetMakeupOfHWYin(Q("ZHang San"), yin);
    // Joining the indexes gives back the same text, spaces included.
    EXPECT_EQ(dict.MakeupToHWYin(yin), Q("ZHang San"));
    EXPECT_EQ(yin, QList<int>({dict.HCYinIndexOf(Q("ZHang")), dict.HCYinIndexOf(Q("San"))}));

    // Unlike unknown characters, unknown syllables keep their place as a negative index. The text
    // is split at every single space, so one space alone gives two empty parts, but an empty text
    // gives none.
    const struct
    {
        const char* yin;
        QList<int> unknownAt; // positions that are not syllables of the table
        qsizetype size;
    } cases[] = {
        {"", {}, 0},
        {"Zhang San", {0}, 2},  // case matters
        {"ZHang  San", {1}, 3}, // a doubled space leaves an empty part
        {" ", {0, 1}, 2},
        {"ZHang San Xyz", {2}, 3},
    };
    for (const auto& c : cases) {
        QList<int> m;
        dict.GetMakeupOfHWYin(Q(c.yin), m);
        ASSERT_EQ(m.size(), c.size) << c.yin;
        for (qsizetype i = 0; i < m.size(); ++i)
            EXPECT_EQ(m[i] < 0, c.unknownAt.contains(int(i))) << c.yin << " at " << i;
    }
    // The table has 413 syllables, so 412 is the last valid index.
    EXPECT_THROW(dict.MakeupToHWYin({0, 413}), EZebError);
}

TEST(HanDict, SoundClassesFollowTheConfusableGroups)
{
    THanDict& dict = TheHanDict();
    // Of the 23 initials, 11 belong to the five groups and 12 stand alone, which makes 17 classes.
    // Of the 37 finals, 10 are grouped and 27 stand alone, which makes 32.
    ASSERT_EQ(dict.SMSoundInfoList().size(), 17);
    ASSERT_EQ(dict.YMSoundInfoList().size(), 32);
    const auto kinds = [](const auto& list, TSoundKind kind) {
        return std::count_if(list.begin(), list.end(), [&](const auto& s) { return s.SoundKind == kind; });
    };
    EXPECT_EQ(kinds(dict.SMSoundInfoList(), sk单), 12);
    EXPECT_EQ(kinds(dict.SMSoundInfoList(), sk混), 5);
    EXPECT_EQ(kinds(dict.YMSoundInfoList(), sk单), 27);
    EXPECT_EQ(kinds(dict.YMSoundInfoList(), sk混), 5);
    // Single classes come first in table order, then the groups in their order.
    EXPECT_EQ(dict.SMSoundInfoList()[0].YinIndexes, QList<int>({int(dict.SMYinList().indexOf(Q("B")))}));
    // The single classes take the indexes 0 to 11, so the first group is at 12. Its members keep
    // the order of the group.
    const TSMSoundInfo& nlr = dict.SMSoundInfoList()[12];
    EXPECT_EQ(nlr.SoundKind, sk混);
    EXPECT_EQ(nlr.YinIndexes,
              QList<int>({int(dict.SMYinList().indexOf(Q("N"))), int(dict.SMYinList().indexOf(Q("L"))),
                          int(dict.SMYinList().indexOf(Q("R")))}));
    // Follows the link back: the class an initial points to must list that initial. The same holds
    // for the finals below.
    for (int i = 0; i < dict.SMYinList().size(); ++i)
        EXPECT_TRUE(dict.SMSoundInfoList()[dict.SMYinInfoList()[i].SoundIndex].YinIndexes.contains(i));
    for (int i = 0; i < dict.YMYinList().size(); ++i)
        EXPECT_TRUE(dict.YMSoundInfoList()[dict.YMYinInfoList()[i].SoundIndex].YinIndexes.contains(i));
}

TEST(HanDict, SyllablesSoundAlikeWithinConfusableGroupsOnly)
{
    // Two syllables sound alike only if both their initials and their finals share a class. Nan
    // and Lang agree through N, L and an, ang; Yan and an do not, because a missing initial
    // matches no initial.
    const struct
    {
        const char* a;
        const char* b;
        bool alike;
    } cases[] = {
        {"Yan", "Yang", true},  {"Lin", "Ling", true},   {"Rong", "Long", true},  {"Guan", "Guang", true},
        {"an", "ang", true},    {"Nan", "Lang", true},   {"ZHang", "Zang", true}, {"SHi", "Si", true},
        {"Fu", "Hu", true},     {"Qian", "Qiang", true}, {"Ceng", "CHen", true},  {"ZHang", "ZHang", true},
        {"Yvan", "Yan", false}, {"Jin", "Qin", false},   {"Xvan", "Xian", false}, {"Yan", "an", false},
        {"M", "Ma", false},     {"n", "ng", false},      {"Lv", "Lu", false},     {"Ba", "Pa", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundOf(c.a) == SoundOf(c.b), c.alike) << c.a << " / " << c.b;
}

TEST(HanDict, CombinedSoundsAreCreatedOnceOnDemand)
{
    // A dictionary of its own, because other tests may already have created sounds in the shared
    // one and the numbers here start at 0.
    THanDict dict(Define("N,L,R;Z,ZH;C,CH;S,SH;F,H"), Define("an,ang;en,eng;in,ing;uan,uang;ian,iang"));
    EXPECT_TRUE(dict.HCSoundInfoList().isEmpty());
    const int lin = dict.GetSoundOfHCYin(dict.HCYinIndexOf(Q("Lin")));
    EXPECT_EQ(lin, 0);
    // N and L share a class, and so do in and ing, so the sound made for Lin is found again
    // instead of a new one being added.
    EXPECT_EQ(dict.GetSoundOfHCYin(dict.HCYinIndexOf(Q("Ning"))), lin);
    EXPECT_EQ(dict.GetSoundOfHCYin(dict.HCYinIndexOf(Q("an"))), 1);
    EXPECT_EQ(dict.HCSoundInfoList().size(), 2);
    EXPECT_EQ(dict.HCSoundInfoList()[1].SMSoundIndex, -1); // no initial
    EXPECT_EQ(dict.GetSoundOfHCYin(dict.HCYinIndexOf(Q("M"))), 2);
    EXPECT_EQ(dict.HCSoundInfoList()[2].YMSoundIndex, -1); // no final
    int found = -1;
    // The pair is looked up by its two class indexes, and -1 for the missing initial is a valid
    // part of it.
    EXPECT_TRUE(dict.FindHCSound(dict.HCSoundInfoList()[1].SMSoundIndex,
                                 dict.HCSoundInfoList()[1].YMSoundIndex, found));
    EXPECT_EQ(found, 1);
    EXPECT_THROW(dict.GetSoundOfHCYin(-1), EZebError);
    EXPECT_THROW(dict.GetSoundOfHCYin(413), EZebError);
}

TEST(HanDict, FaultyConfusableGroupsAreRefused)
{
    const char* good = "N,L,R;Z,ZH;C,CH;S,SH;F,H";
    const char* goodYM = "an,ang;en,eng;in,ing;uan,uang;ian,iang";
    // Apart from the last case, only one of the two texts is faulty, so the message shows which
    // check refused it. A member must be known in exact letter case and may occur once over all
    // groups.
    const struct
    {
        const char* sm;
        const char* ym;
        const char* error;
    } cases[] = {
        {"", goodYM, "Check混SMSoundsDefine"}, // one empty group
        {"N,L;;Z,ZH", goodYM, "Check混SMSoundsDefine"},
        {"N,L,V", goodYM, "Check混SMSoundsDefine"},   // V is no initial
        {"N,L;L,R", goodYM, "Check混SMSoundsDefine"}, // L twice
        {"N,N", goodYM, "Check混SMSoundsDefine"},
        {good, "an,ang;uan,van,an", "Check混YMSoundsDefine"},
        {good, "an,ANG", "Check混YMSoundsDefine"},
        {"Q,Q", "x", "Check混SMSoundsDefine"}, // the initials are checked first
    };
    for (const auto& c : cases) {
        try {
            THanDict dict(Define(c.sm), Define(c.ym));
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "accepted " << c.sm << " / " << c.ym;
        } catch (const EZebError& e) {
            EXPECT_EQ(e.Message(), Q(c.error)) << c.sm << " / " << c.ym;
        }
    }
    EXPECT_THROW(THanDict(TXMSoundsDefine(), Define(goodYM)), EZebError); // no group at all
}

TEST(HanDict, FaultySyllablesAreReportedAndKept)
{
    // Each faulty row fails in its own way: a wrong final, a wrong initial, an empty syllable, and
    // one that is no final as a whole.
    static const THanYinRow rows[] = {
        {u"Ba", u"八巴"}, {u"Qq", u"甲"}, {u"ABa", u"乙"}, {u"", u"丙"}, {u"xyz", u"丁八"},
    };
    TRecordingMessageSink sink;
    // Set before the dictionary is built, because the constructor is what reports the syllables.
    TScopedMessageSink scope(&sink);
    THanDict dict(Define("N,L"), Define("an,ang"), rows);
    QStringList texts;
    for (const auto& e : sink.Entries)
        texts.append(e.Text);
    // Only the part that does not fit is reported: q after the valid initial Q, and AB before the
    // valid final a.
    EXPECT_EQ(texts, List({"q", "AB", "", "xyz"}));
    EXPECT_EQ(dict.HCYinList().size(), 5);
    // The rows hold seven characters, but 八 occurs in two of them and is listed once.
    EXPECT_EQ(dict.HCList().size(), 6);
    EXPECT_EQ(dict.HCYinInfoList()[1].SMYinIndex, dict.SMYinList().indexOf(Q("Q")));
    // The valid initial Q is still recorded, and only the unknown final is -1.
    EXPECT_EQ(dict.HCYinInfoList()[1].YMYinIndex, -1);
    // Characters are listed in the order first met, with their syllables in table order.
    EXPECT_EQ(dict.HCList().first(), U'八');
    EXPECT_EQ(dict.HCInfoList()[dict.HCIndexOf(U'八')].YinIndexes, QList<int>({0, 4}));
    QStringList yins;
    dict.GetYinsOfHW(Q("八"), yins);
    // A faulty syllable is still offered as a reading.
    EXPECT_EQ(yins, List({"Ba", "xyz"}));
}
