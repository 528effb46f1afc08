/*
 * Tests the checks on the table of import columns and the mapping that fills such a table from
 * worksheet titles. The parameterized cases run the combined check with messages on and then off,
 * comparing the verdict, the returned text and what is shown. Because the combined check stops at
 * its first failure, another test calls the seven checks one by one. The mapping test builds its
 * rule book in memory, so it needs no database.
 */
#include "core/import/importcolumns.h"

#include "core/common/messagesink.h"
#include "core/import/fnmrulebook.h"

#include "importtestutil.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace {

// Rows of (title, kind text, name).
QList<TImportColumn> Columns(std::initializer_list<std::initializer_list<const char*>> rows)
{
    // Each inner list must hold three texts, because it[0] to it[2] are read without looking at
    // its size.
    QList<TImportColumn> out;
    for (const auto& row : rows) {
        const auto* it = row.begin();
        TImportColumn c;
        c.XLSColumnName = U(it[0]);
        c.StudentFieldKindAsString = U(it[1]);
        c.StudentFieldName = U(it[2]);
        out.append(c);
    }
    return out;
}

struct CheckCase
{
    const char* what;
    QList<TImportColumn> columns;
    const char* message; // empty: passes
};

// Makes GoogleTest name a failing case by its description instead of dumping the bytes of the
// struct.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.what;
}

class ColumnChecks : public testing::TestWithParam<CheckCase>
{
};

TEST_P(ColumnChecks, StopAtTheFirstFailureWithItsText)
{
    const CheckCase& c = GetParam();
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    QString message;
    const bool ok = CheckImportColumns(c.columns, true, &message);
    // A zero first byte means an empty message, so the expected text also says whether the check
    // should pass.
    EXPECT_EQ(ok, *c.message == 0) << c.what;
    EXPECT_EQ(message, U(c.message)) << c.what;
    if (ok) {
        EXPECT_TRUE(sink.Entries.isEmpty());
    } else {
        // One entry even when two faults are found: in the case "both total faults" the texts are
        // joined by a line break into a single message.
        ASSERT_EQ(sink.Entries.size(), 1) << c.what;
        EXPECT_EQ(sink.Entries[0].Text, U(c.message));
        EXPECT_EQ(sink.Entries[0].Title, U("提示"));
        EXPECT_EQ(sink.Entries[0].Icon, TMessageIcon::Information);
    }
    // Without messages nothing is shown.
    sink.Entries.clear();
    // The verdict must not depend on whether messages are shown, nor on a message pointer being
    // given.
    EXPECT_EQ(CheckImportColumns(c.columns, false), ok);
    EXPECT_TRUE(sink.Entries.isEmpty());
}

// The texts are written out here rather than taken from the code under test, so a changed wording
// fails these cases.
const char* const kNoKind = "请确定所有导入的字段类型！";
const char* const kNoName = "请确定所有导入字段正确命名！";
const char* const kSameName = "请确定字段不重名！";
const char* const kSerial = "序号由系统根据行号自动生成，导入列禁止命名为“序号”！";
const char* const kXingming = "请确定姓名字段！";
const char* const kMarker = "导入\"预设标识\"时必须同时导入\"预设班级\"！";

// Several cases fix where a check draws its line. "备 注" equals "备注" once spaces are dropped, but
// "Ab" and "AB" differ. Two 姓名 columns share a name and still get past the duplicate check,
// failing later for not being exactly one. The serial number and total checks look at the chosen
// name, not at the title, and a longer name is enough: 学生序号 under the title 学号 is refused, and
// 期中总分 under 期中 counts as a second total.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnChecks,
    testing::Values(
        CheckCase{"plain",
                  Columns({{"姓名", "姓名", "姓名"}, {"性别", "分类", "性别"}, {"语文", "分值", "语文"}}),
                  ""},
        CheckCase{"no kind", Columns({{"姓名", "姓名", "姓名"}, {"x", "", "x"}}), kNoKind},
        CheckCase{"unknown kind text", Columns({{"姓名", "姓名", "姓名"}, {"x", "读音", "x"}}), kNoKind},
        CheckCase{"blank name", Columns({{"姓名", "姓名", "姓名"}, {"x", "备注", "  "}}), kNoName},
        CheckCase{"fixed kind needs no name", Columns({{"姓名", "姓名", ""}, {"班", "预设班级", ""}}), ""},
        CheckCase{"same names after spaces",
                  Columns({{"姓名", "姓名", "姓名"}, {"a", "备注", "备 注"}, {"b", "备注", "备注"}}),
                  kSameName},
        CheckCase{"names are compared exactly",
                  Columns({{"姓名", "姓名", "姓名"}, {"a", "备注", "Ab"}, {"b", "备注", "AB"}}), ""},
        CheckCase{"two name columns fail check 5, not 3",
                  Columns({{"姓名", "姓名", "姓名"}, {"名字", "姓名", "姓名"}}), kXingming},
        CheckCase{"no name column", Columns({{"语文", "分值", "语文"}}), kXingming},
        CheckCase{"serial number", Columns({{"姓名", "姓名", "姓名"}, {"学号", "备注", "学生序号"}}),
                  kSerial},
        CheckCase{"marker without class",
                  Columns({{"姓名", "姓名", "姓名"}, {"标识", "预设标识", "预设标识"}}), kMarker},
        CheckCase{"marker with class",
                  Columns({{"姓名", "姓名", "姓名"},
                           {"标识", "预设标识", "预设标识"},
                           {"班", "预设班级", "预设班级"}}),
                  ""},
        CheckCase{"total of kind category", Columns({{"姓名", "姓名", "姓名"}, {"总分", "分类", "总分"}}),
                  "必须是分值字段才能指定为总分!"},
        CheckCase{"two totals",
                  Columns({{"姓名", "姓名", "姓名"}, {"总分", "分值", "总分"}, {"期中", "分值", "期中总分"}}),
                  "只能有1个分值字段被指定为总分!"},
        CheckCase{"both total faults",
                  Columns({{"姓名", "姓名", "姓名"},
                           {"总分", "分值", "总分"},
                           {"a", "自动分值", "总分2"},
                           {"b", "备注", "总分备注"}}),
                  "必须是分值字段才能指定为总分!\n只能有1个分值字段被指定为总分!"},
        CheckCase{"one total", Columns({{"姓名", "姓名", "姓名"}, {"总分", "分值", "总分"}}), ""}));

TEST(ColumnCheck, EachCheckAlone)
{
    // A lone note column named 序号 breaks two rules at once: the forbidden name (check 4) and the
    // missing name column (check 5). The combined check would report just one of them.
    const QList<TImportColumn> c = Columns({{"a", "备注", "序号"}});
    EXPECT_TRUE(CheckImportColumns1(c, false));
    EXPECT_TRUE(CheckImportColumns2(c, false));
    EXPECT_TRUE(CheckImportColumns3(c, false));
    EXPECT_FALSE(CheckImportColumns4(c, false));
    EXPECT_FALSE(CheckImportColumns5(c, false));
    EXPECT_TRUE(CheckImportColumns6(c, false));
    EXPECT_TRUE(CheckImportColumns7(c, false));
}

TEST(ImportColumnMapping, RulesGiveKindsAndNamesAndOtherTitlesBecomeNotes)
{
    TFNMRuleBook book;
    book.AppendNewRule(U("姓名"), fpSameToFlag, sfkXingming, false, true);
    // The first switch drops the flag from the name, so 语文成绩 becomes the mark column 语文.
    book.AppendNewRule(U("成绩"), fpEndsAsFlag, sfkMSubjectDK, true, true);
    // This kind is named by its own text, so the title 原班级 gives the name 预设班级 although the switch
    // is off.
    book.AppendNewRule(U("班"), fpContainsFlag, sfkWantBan, false, true);
    // Five characters over the limit of 20, so that both the title and the name derived from it
    // have to be cut.
    const QString longTitle = QString(25, QChar(u'长'));
    const QList<TImportColumn> c =
        MapImportColumns(L({"姓名", "语文成绩", "原班级", "家庭住址"}) << longTitle, book);
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(QStringList({c[0].StudentFieldKindAsString, c[0].StudentFieldName}), L({"姓名", "姓名"}));
    EXPECT_EQ(QStringList({c[1].StudentFieldKindAsString, c[1].StudentFieldName}), L({"分值", "语文"}));
    EXPECT_EQ(QStringList({c[2].StudentFieldKindAsString, c[2].StudentFieldName}),
              L({"预设班级", "预设班级"}));
    // No rule matches 家庭住址, so the column becomes a note that keeps its title as its name.
    EXPECT_EQ(QStringList({c[3].StudentFieldKindAsString, c[3].StudentFieldName}), L({"备注", "家庭住址"}));
    // The column table keeps 20 characters of a title and of a name.
    EXPECT_EQ(c[4].XLSColumnName, longTitle.left(20));
    EXPECT_EQ(c[4].StudentFieldName, longTitle.left(20));
    EXPECT_EQ(c[2].Kind(), sfkWantBan);
}

} // namespace
