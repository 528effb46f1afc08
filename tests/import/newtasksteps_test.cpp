/*
 * Exercises the single steps of importing a sheet: checking class names, turning columns into
 * student fields, refusing column kinds, preparing name readings and composing the automatic
 * brief. Sheets are described as parallel lists of kinds and names, which Columns turns into
 * import columns. The readings test chains the steps in the order they depend on each other:
 * fields are built into a TInst, rows are imported into a table over it, and only then are
 * readings prepared.
 */
#include "core/import/newtasksteps.h"

#include "core/common/messagesink.h"
#include "core/division/inst.h"
#include "core/division/studentfield.h"
#include "core/import/sheetdata.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/handict.h"
#include "core/pronunciation/ziyinmanager.h"

#include "importtestutil.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace {

struct BanNamesCase
{
    QStringList names;
    const char* message; // empty: accepted
};

void PrintTo(const BanNamesCase& c, std::ostream* os)
{
    *os << c.names.join(u',').toStdString();
}

class BanNames : public testing::TestWithParam<BanNamesCase>
{
};

TEST_P(BanNames, AreCheckedInOrder)
{
    const BanNamesCase& c = GetParam();
    TRecordingMessageSink sink;
    // Declared after the sink, so it is destroyed first and never outlives the object it points
    // to.
    TScopedMessageSink scope(&sink);
    QString message;
    EXPECT_EQ(CheckBanNames(c.names, true, &message), *c.message == 0) << c.names.join(u',').toStdString();
    EXPECT_EQ(message, U(c.message));
    EXPECT_EQ(sink.Entries.size(), *c.message == 0 ? 0 : 1);
}

// The case 1班, 1班, x-1 holds both a duplicate and a bad character and must report the character,
// which fixes the order of those two checks. A1 and a1 clash because case is ignored, and an empty
// name is reported as a character error.
INSTANTIATE_TEST_SUITE_P(
    Cases, BanNames,
    testing::Values(BanNamesCase{L({"一班", "一班"}), "班级名称不得重复!"},
                    BanNamesCase{L({"A1", "a1"}), "班级名称不得重复!"}, BanNamesCase{L({"1班", "2班"}), ""},
                    BanNamesCase{L({"1班"}), "班级数过少!"}, BanNamesCase{{}, "班级数过少!"},
                    BanNamesCase{L({"1 班", "2班"}), "班级名称只能包含中英文及数字!"},
                    BanNamesCase{L({"1", ""}), "班级名称只能包含中英文及数字!"},
                    BanNamesCase{L({"Ａ1", "B1"}), "班级名称只能包含中英文及数字!"}, // full-width letter
                    BanNamesCase{L({"1班", "1班", "x-1"}), "班级名称只能包含中英文及数字!"},
                    BanNamesCase{L({"龥", "一"}), ""}));

QStringList FieldNames(TInst& inst)
{
    QStringList names;
    for (int i = 0; i < inst.StudentFieldInfos().Count(); ++i)
        names << inst.StudentFieldInfos()[i]->Name();
    return names;
}

QList<TImportColumn> Columns(const QStringList& kinds, const QStringList& names)
{
    QList<TImportColumn> out;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        TImportColumn c;
        c.Set(names[i], kinds[i], names[i]);
        out.append(c);
    }
    return out;
}

TEST(BuildStudentFields, InsertsTheSystemFieldsWhereTheyBelong)
{
    struct Case
    {
        QStringList kinds, names, fields;
    };
    // Preset fields the sheet lacks go right after 姓名, but 录取班级 stays directly behind 预设班级
    // wherever that column is. In the second case 预设班级 is the last column, so 录取班级 ends the list;
    // in the third only 序号, 录取班级 and 读音 are added.
    const QList<Case> cases = {
        {L({"姓名", "分类", "分值", "分值"}), L({"姓名", "性别", "语文", "数学"}),
         L({"序号", "姓名", "预设标识", "预设班级", "录取班级", "读音", "性别", "语文", "数学"})},
        {L({"备注", "姓名", "分值", "预设班级"}), L({"学号", "姓名", "语文", "预设班级"}),
         L({"序号", "学号", "姓名", "预设标识", "读音", "语文", "预设班级", "录取班级"})},
        {L({"预设班级", "预设标识", "姓名"}), L({"预设班级", "预设标识", "姓名"}),
         L({"序号", "预设班级", "录取班级", "预设标识", "姓名", "读音"})},
    };
    for (const Case& c : cases) {
        TInst inst;
        const std::vector<TStudentFieldInfo*> fields = BuildStudentFields(inst, Columns(c.kinds, c.names));
        EXPECT_EQ(FieldNames(inst), c.fields);
        // The result has one field per sheet column, without the inserted ones. The loop uses its
        // index on the names, so a wrong size must stop the test here.
        ASSERT_EQ(fields.size(), static_cast<size_t>(c.kinds.size()));
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i]->Name(), c.names[static_cast<qsizetype>(i)]);
    }
}

TEST(BuildStudentFields, AnAutomaticMarkColumnIsImportedAsAPlainMark)
{
    TInst inst;
    const auto fields = BuildStudentFields(inst, Columns(L({"姓名", "自动分值"}), L({"姓名", "总分"})));
    EXPECT_EQ(fields[1]->StudentFieldKind(), sfkMSubjectDK);
}

TEST(CheckImportColumnKinds, RefusesKindsTheSystemFills)
{
    QString message;
    EXPECT_TRUE(CheckImportColumnKinds(Columns(L({"姓名", "备注"}), L({"姓名", "x"})), &message));
    EXPECT_FALSE(CheckImportColumnKinds(Columns(L({"姓名", "序号"}), L({"姓名", "编号"})), &message));
    EXPECT_EQ(message, U("列“编号”不能导入为“序号”字段，该字段由系统生成！"));
    EXPECT_FALSE(CheckImportColumnKinds(Columns(L({"姓名", "录取班级"}), L({"姓名", "录取班级"})), &message));
}

TEST(PrepareXingmingYins, GivesDefaultReadingsAndCandidates)
{
    TInst inst;
    inst.SetBans(L({"1", "2"}));
    const QList<TImportColumn> columns = Columns(L({"姓名"}), L({"姓名"}));
    const auto fields = BuildStudentFields(inst, columns);
    TXMTable table(&inst);
    MapAndImport(table, columns, fields,
                 TSheetData::FromSheet(MakeSheet({{"姓名"}, {"张三"}, {"单田芳"}, {"张A"}})));
    T字音Manager manager;
    ASSERT_TRUE(manager.LoadFromDataset({{U("单"), U("SHan"), U("Dan")}}));
    QHash<int, QStringList> candidates;
    // Table rows count from 0 but candidates are keyed from 1, so 单田芳 is row 1 below and key 2.
    PrepareXingmingYins(table, manager, &TheHanDict(), &candidates);
    QStringList readings;
    for (int r = 0; r < table.RowCount(); ++r) {
        table.SetCurrentRow(r);
        readings << table.XingmingYinAsString();
    }
    EXPECT_EQ(readings, L({"ZHang San", "SHan Tian Fang", "ZHang"}));
    EXPECT_EQ(candidates.value(1), L({"ZHang San"}));
    EXPECT_TRUE(candidates.value(2).contains(U("Dan Tian Fang")));
    EXPECT_TRUE(candidates.value(2).contains(U("SHan Tian Fang")));
    // value() also returns an empty list for a missing key, so the presence of the key is checked
    // separately.
    EXPECT_TRUE(candidates.contains(3));
    EXPECT_TRUE(candidates.value(3).isEmpty()); // a character without a reading
}

TEST(AutoTaskBrief, FileNameWithoutFolderAndExtensionThenSheet)
{
    // Dots in folder names do not matter, only the last extension is cut, and the joining dot is
    // left out when either part is empty.
    EXPECT_EQ(AutoTaskBrief(U("/data/2024.初一/新生名单.xlsx"), U("Sheet1")), U("新生名单.Sheet1"));
    EXPECT_EQ(AutoTaskBrief(U("C:/a/b.c.xls"), QString()), U("b.c"));
    EXPECT_EQ(AutoTaskBrief(QString(), U("名单")), U("名单"));
}

} // namespace
