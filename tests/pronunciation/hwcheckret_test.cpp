/*
 * Checks how students whose names sound alike are gathered into groups. The first tests feed
 * parallel lists of names and readings to AutoGenSanInfosOfXingmingYin and compare the returned
 * groups, which hold positions in those lists; a student who matches nobody is in no group.
 * Readings come typed in the tables or, in one test, from a T字音Manager. The later tests build
 * THWCheckRET itself and follow its chain from student to reading to sound, then its handling of
 * unequal lists.
 */
#include "core/pronunciation/hwcheckret.h"

#include "core/pronunciation/handict.h"
#include "pronunciation/testutil.h"
#include "core/pronunciation/ziyinmanager.h"

#include "core/common/zeberror.h"

#include <gtest/gtest.h>

namespace {

using TGroups = QList<QList<int>>;

struct TStudentRow
{
    const char* name;
    const char* yin;
};

} // namespace

// Readings match when they have the same number of syllables and the syllables at each position
// sound alike. Lin/Ling, Z/ZH and an/ang count as alike, so ZHang San and Zang Sang form a group,
// while Yvan/Yan and Jin/Qin stay apart. Positions rise within a group, and empty readings put
// nobody in one.
TEST(HWCheckRET, SameSoundingNamesFormDispersionGroups)
{
    const struct
    {
        const char* what;
        std::vector<TStudentRow> students;
        TGroups groups;
    } cases[] = {
        {"Lin/Ling and Ping",
         {{"林平", "Lin Ping"}, {"凌平", "Ling Ping"}, {"林苹", "Lin Ping"}},
         {{0, 1, 2}}},
        {"identical readings", {{"张三", "ZHang San"}, {"王五", "Wang Wu"}, {"章三", "ZHang San"}}, {{0, 2}}},
        {"Z/ZH and an/ang", {{"张三", "ZHang San"}, {"臧桑", "Zang Sang"}}, {{0, 1}}},
        {"Yvan is not Yan", {{"袁平", "Yvan Ping"}, {"严平", "Yan Ping"}}, {}},
        {"Jin is not Qin", {{"金平", "Jin Ping"}, {"秦平", "Qin Ping"}}, {}},
        {"one and two syllables",
         {{"林", "Lin"}, {"凌平", "Ling Ping"}, {"林平", "Lin Ping"}, {"凌", "Ling"}},
         {{0, 3}, {1, 2}}},
        {"two and three syllables", {{"林平", "Lin Ping"}, {"林平平", "Lin Ping Ping"}}, {}},
        {"empty readings", {{"A", ""}, {"B", ""}, {"C", ""}}, {}},
        {"empty readings among others",
         {{"A", ""}, {"林平", "Lin Ping"}, {"B", ""}, {"凌平", "Ling Ping"}, {"C", ""}},
         {{1, 3}}},
        // Groups come in the order their first member appears.
        {"order of groups",
         {{"王五", "Wang Wu"},
          {"林平", "Lin Ping"},
          {"汪武", "Wang Wu"},
          {"凌平", "Ling Ping"},
          {"王五", "Wang Wu"}},
         {{0, 2, 4}, {1, 3}}},
        {"nobody", {}, {}},
    };
    for (const auto& c : cases) {
        QStringList names, yins;
        for (const TStudentRow& s : c.students) {
            names.append(Q(s.name));
            yins.append(Q(s.yin));
        }
        EXPECT_EQ(AutoGenSanInfosOfXingmingYin(names, yins, TheHanDict()), c.groups) << c.what;
    }
}

// A part missing from the table equals only the identical text, while known parts beside it keep
// their sound matching. Zhang San and Zhang Sang therefore group: Zhang is the same text and
// San/Sang sound alike. Spaces split parts, so a doubled or trailing space adds an empty part that
// has to match as well.
TEST(HWCheckRET, HandTypedReadingsOutsideTheTableMatchOnlyTheirOwnText)
{
    const struct
    {
        const char* what;
        std::vector<TStudentRow> students;
        TGroups groups;
    } cases[] = {
        {"the same unknown reading", {{"A", "Zhang San"}, {"B", "Zhang San"}}, {{0, 1}}},
        {"case matters", {{"A", "Zhang San"}, {"B", "ZHang San"}}, {}},
        {"known parts still sound alike", {{"A", "Zhang San"}, {"B", "Zhang Sang"}}, {{0, 1}}},
        {"different unknown parts", {{"A", "Zhang San"}, {"B", "Zang San"}, {"C", "Xyz San"}}, {}},
        {"a doubled space is one more part", {{"A", "ZHang  San"}, {"B", "ZHang San"}}, {}},
        {"blank readings are readings", {{"A", " "}, {"B", " "}, {"C", ""}}, {{0, 1}}},
        {"a trailing space", {{"A", "Lin Ping "}, {"B", "Ling Ping "}, {"C", "Lin Ping"}}, {{0, 1}}},
    };
    for (const auto& c : cases) {
        QStringList names, yins;
        for (const TStudentRow& s : c.students) {
            names.append(Q(s.name));
            yins.append(Q(s.yin));
        }
        EXPECT_EQ(AutoGenSanInfosOfXingmingYin(names, yins, TheHanDict()), c.groups) << c.what;
    }
}

TEST(HWCheckRET, DefaultReadingsOfTheManagerGroupLikeNames)
{
    T字音Manager manager;
    ASSERT_TRUE(manager.LoadFromDataset({{Q("曾"), Q("Zeng"), Q("Ceng")}}));
    const QStringList names = List({"林平", "凌平", "林苹", "曾平", "郑平", "Tom"});
    QStringList yins;
    for (const QString& name : names)
        yins.append(manager.Get姓名默认读音(name));
    // Tom has no characters with a reading, so the manager gives an empty string and the name
    // falls out of the grouping.
    EXPECT_EQ(yins.last(), QString());
    // 曾 as a surname is Zeng, which sounds like ZHeng (Z/ZH, eng).
    EXPECT_EQ(AutoGenSanInfosOfXingmingYin(names, yins, TheHanDict()), TGroups({{0, 1, 2}, {3, 4}}));
}

// Five students share three distinct readings, counting the empty one, and those fall into two
// sounds: Lin Ping with Ling Ping, and the empty makeup.
TEST(HWCheckRET, CheckResultRecordsReadingsAndSounds)
{
    const QStringList names = List({"林平", "凌平", "A", "林苹", "B"});
    const QStringList yins = List({"Lin Ping", "Ling Ping", "", "Lin Ping", ""});
    THWCheckRET check(names, yins, TheHanDict());
    ASSERT_EQ(check.Items().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(check.Items()[std::size_t(i)]->Index, i);
        EXPECT_EQ(check.Items()[std::size_t(i)]->HW, names[i]);
        EXPECT_EQ(check.Items()[std::size_t(i)]->HWYinInfo->HWYin, yins[i]);
    }
    EXPECT_EQ(check.HWYinInfos().size(), 3u);
    const THWCheckRET::THWYinInfo& lin = *check.HWYinInfos().at(Q("Lin Ping"));
    EXPECT_EQ(lin.Items.size(), 2);
    // The makeup of a reading is the table index of each syllable, in order.
    EXPECT_EQ(lin.HWYinMakeup,
              QList<int>({TheHanDict().HCYinIndexOf(Q("Lin")), TheHanDict().HCYinIndexOf(Q("Ping"))}));

    ASSERT_EQ(check.HWSoundInfos().size(), 2u);
    const THWCheckRET::THWSoundInfo& sound = *check.HWSoundInfos()[0];
    EXPECT_EQ(sound.Index, 0);
    EXPECT_EQ(sound.HWYins, List({"Lin Ping", "Ling Ping"}));
    EXPECT_EQ(sound.Items.size(), 3);
    // Compared by address: the reading must point at the very object in the list, not at an equal
    // copy.
    EXPECT_EQ(lin.HWSoundInfo, &sound);
    EXPECT_TRUE(check.HWSoundInfos()[1]->HWSoundMakeup.isEmpty());
    // The check itself lists the empty readings too; the grouping leaves them out.
    ASSERT_EQ(check.易混组List().size(), 2);
    EXPECT_EQ(check.易混组List()[1]->Items.size(), 2);

    THWCheckRET::THWSoundInfo* found = nullptr;
    EXPECT_TRUE(check.FindHWSoundByMakeup(sound.HWSoundMakeup, found));
    EXPECT_EQ(found, &sound);
    EXPECT_FALSE(check.FindHWSoundByMakeup({0, 0, 0, 0}, found));
    try {
        check.GetHWSoundInfo({0, 0, 0, 0}, false);
        ADD_FAILURE() << "GetHWSoundInfo found a makeup nobody has";
    } catch (const EZebError& e) {
        EXPECT_EQ(e.Message(), Q("THWCheckRET.GetHWSoundInfo"));
    }
    // With true the missing makeup is added instead of refused, and it takes the next index after
    // 0 and 1.
    EXPECT_EQ(check.GetHWSoundInfo({0, 0, 0, 0}, true)->Index, 2);
}

TEST(HWCheckRET, ListsOfDifferentLengthsAreMisuse)
{
    // Names and readings are paired by position, so unequal lengths, an empty list against one
    // name included, are refused with an exception.
    EXPECT_THROW(THWCheckRET(List({"A", "B"}), List({"X"}), TheHanDict()), EZebError);
    EXPECT_THROW(AutoGenSanInfosOfXingmingYin(List({"A"}), {}, TheHanDict()), EZebError);
}
