/*
 * Runs small in-memory sheets through the import and compares the checkers' verdicts and messages
 * with exact texts. A Checked object builds the task, its columns and the filled table from one
 * sheet; a test then builds a TXMRecordChecker for the current row or a TXMDataChecker for the
 * whole table. Both give their results once constructed, so cells are edited and the current row
 * is picked beforehand. The class names are passed to each checker separately from those set on
 * the task, which lets a test check one table against several lists.
 */
#include "core/import/xmrecordchecker.h"

#include "core/division/inst.h"
#include "core/import/importcolumns.h"
#include "core/import/newtasksteps.h"
#include "core/import/sheetdata.h"
#include "core/import/xmtable.h"

#include "importtestutil.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace {

// Imports a sheet whose titles are kind texts or (for marks) subject names of kind 分值.
struct Checked
{
    explicit Checked(const sheetio::Sheet& sheet)
    {
        inst.SetBans(L({"1", "2"}));
        const TSheetData data = TSheetData::FromSheet(sheet);
        QList<TImportColumn> columns;
        for (const QString& title : data.TitleRow()) {
            // The preset kind stands when the title names no kind, so 语文 becomes a mark column
            // while 预设班级 gets its own kind.
            TStudentFieldKind kind = sfkMSubjectDK;
            TryStringToStudentFieldKind(title, kind);
            TImportColumn c;
            c.Set(title, StudentFieldKindToString(kind), title);
            columns.append(c);
        }
        // BuildStudentFields is evaluated as an argument, so the task has its fields before the
        // table is mapped to them and filled.
        MapAndImport(table, columns, BuildStudentFields(inst, columns), data);
    }
    // Builds a new checker on each call, so a cell changed between two calls is seen by the
    // second.
    QStringList Errors() { return TXMDataChecker(L({"1", "2"}), table).ErrorText; }
    TInst inst;
    // Takes the address of inst and must stay declared below it: members are constructed in this
    // order and destroyed in reverse.
    TXMTable table{&inst};
};

TEST(XMRecordChecker, MarkerAndClassMustAgreeWhenThereIsAMarkerColumn)
{
    Checked c(MakeSheet({{"姓名", "预设标识", "预设班级", "语文"},
                         {"a", "限定", "", "90"},    // marker without class
                         {"b", "", "", ""},          // neither, empty mark
                         {"c", "优先", "3", "80"},   // unknown class
                         {"d", "", "1", "80"},       // class without marker
                         {"e", "限定", "1", "80"},   // fine
                         {"f", "优先", "2", "八十"}, // bad mark
                         {"g", " 限定", "1", "1"},   // cells are trimmed on import: fine
                         {"h", "必须", "", "八十"}}));
    // Record numbers count data rows from 1, without the title row. A row with one finding gives
    // its label once; row 8 has three, so the line first lists the three labels, separated by
    // spaces, and then gives each label again with its cause, joined by ；.
    EXPECT_EQ(
        c.Errors(),
        L({"第1条: 预设班级(注意不要超出范围)：预设标识为“限定”，但没有预设班级",
           "第3条: 预设班级(注意不要超出范围)：“3”不是本任务的班级（1–2）",
           "第4条: 预设班级(注意不要超出范围)：有预设班级“1”，但没有预设标识", "第6条: 语文：“八十”不是分数",
           "第8条: 预设标识 预设班级(注意不要超出范围) 语文：预设标识：“必须”不是“限定”或“优先”；"
           "预设班级：预设标识为“必须”，但没有预设班级；语文：“八十”不是分数"}));
}

TEST(XMRecordChecker, WithoutMarkerColumnAnyKnownClassPasses)
{
    // The import itself marks rows that have a class with 限定 when the sheet has no marker column,
    // so rows 1 and 2 are complete, row 3 has neither value, and only the unknown class 3 remains
    // to be told.
    Checked c(MakeSheet({{"姓名", "预设班级"}, {"a", "1"}, {"b", "2"}, {"c", ""}, {"d", "3"}}));
    EXPECT_EQ(c.Errors(), L({"第4条: 预设班级(注意不要超出范围)：“3”不是本任务的班级（1–2）"}));
}

TEST(XMRecordChecker, ClassNamesIgnoreLetterCase)
{
    Checked c(MakeSheet({{"姓名", "预设班级"}, {"a", "a1"}}));
    // The table was imported for classes 1 and 2, but the checker goes by the list it is given,
    // where a1 matches A1.
    EXPECT_TRUE(TXMDataChecker(L({"A1", "B1"}), c.table).GetOk());
}

TEST(XMRecordChecker, VerdictsAndErrorStringOfOneRow)
{
    Checked c(MakeSheet(
        {{"姓名", "预设标识", "预设班级", "语文", "数学", "分类"}, {"a", "x", "1", "八十", "1.5", "?"}}));
    // The record checker takes no row number and reads the current row, so the row is set first.
    c.table.SetCurrentRow(0);
    TXMRecordChecker r(L({"1", "2"}), c.table);
    EXPECT_FALSE(r.BWK);
    // The two verdicts are separate: the bad marker x does not spoil the known class 1.
    EXPECT_TRUE(r.WantBan);
    // One entry per mark column in sheet order: 八十 fails, and 1.5 shows that fractions are marks.
    EXPECT_EQ(r.MSubjectDKs, (std::vector<bool>{false, true}));
    EXPECT_EQ(r.DSubjects, (std::vector<bool>{true}));
    EXPECT_FALSE(r.GetOK());
    EXPECT_EQ(r.GetErrorString(), U(" 预设标识 语文"));
}

TEST(XMDataChecker, CollectsRecordsAndRestoresTheCurrentRow)
{
    Checked c(
        MakeSheet({{"姓名", "预设标识", "预设班级"}, {"a", "", ""}, {"b", "x", "1"}, {"c", "限定", "9"}}));
    // The middle of three rows, so that a checker stopping on the first or the last row would be
    // noticed.
    c.table.SetCurrentRow(1);
    TXMDataChecker d(L({"1", "2"}), c.table);
    EXPECT_EQ(c.table.CurrentRow(), 1);
    EXPECT_EQ(d.Records.size(), 3u);
    ASSERT_EQ(d.ErrorRecords.size(), 2u);
    // ErrorRecords holds plain pointers to objects owned by Records, so they are valid only as
    // long as the checker lives.
    EXPECT_EQ(d.ErrorRecords[0], d.Records[1].get());
    // Row b fails by its marker x, row c by its class 9, so each of the two flags has its own
    // cause.
    EXPECT_FALSE(d.BWKAllOK);
    EXPECT_FALSE(d.WantBanAllOK);
    EXPECT_FALSE(d.GetOk());

    Checked fine(MakeSheet({{"姓名", "语文"}, {"a", "1"}}));
    TXMDataChecker ok(L({"1", "2"}), fine.table);
    EXPECT_TRUE(ok.GetOk());
    // Without marker and class columns nothing can contradict, and both flags are true.
    EXPECT_TRUE(ok.BWKAllOK);
    EXPECT_TRUE(ok.WantBanAllOK);
    EXPECT_TRUE(ok.ErrorText.isEmpty());
}

} // namespace

namespace {

TEST(XMRecordChecker, RowsThatCannotBeStudentsAreRefused)
{
    // A row of other cells without a name; a mark that is not finite or beyond ±1e9.
    Checked c(MakeSheet({{"姓名", "语文", "备注"},
                         {"a", "1000000000", ""},
                         {"", "90", "转学"},
                         {"b", "1e400", ""},
                         {"c", "nan", ""},
                         {"d", "-inf", ""},
                         {"e", "1000000001", ""},
                         {"f", "-2e9", ""},
                         {"g", "-1e9", ""}}));
    // The bounds themselves pass, as rows 1 and 8 show. 1e400 and -inf are told as out of range in
    // their original spelling, while nan is no mark at all. The nameless row is still imported
    // because its other cells are filled.
    EXPECT_EQ(c.Errors(), L({"第2条: 姓名：为空", "第3条: 语文：1e400超出范围（±1,000,000,000）",
                             "第4条: 语文：“nan”不是分数", "第5条: 语文：-inf超出范围（±1,000,000,000）",
                             "第6条: 语文：1000000001超出范围（±1,000,000,000）",
                             "第7条: 语文：-2e9超出范围（±1,000,000,000）"}));
}

TEST(XMRecordChecker, ABoundStudentNeedsAKnownPresetClassWhateverTheColumns)
{
    // No marker column: the import binds students with a class; the grid can bind one without,
    // or give a class the task does not have.
    Checked c(MakeSheet({{"姓名", "预设班级"}, {"a", "1"}, {"b", ""}, {"c", ""}}));
    // The marker field is in the table even though the sheet has no such column, so it can be
    // found and edited.
    const int bwk = c.table.FieldIndexOf(c.inst.StudentFieldInfos().BWKItem);
    c.table.SetText(1, bwk, U("限定"));
    EXPECT_EQ(c.Errors(), L({"第2条: 预设班级(注意不要超出范围)：预设标识为“限定”，但没有预设班级"}));

    Checked noClassColumn(MakeSheet({{"姓名"}, {"a"}, {"b"}}));
    const TStudentFieldInfos& infos = noClassColumn.inst.StudentFieldInfos();
    noClassColumn.table.SetText(0, noClassColumn.table.FieldIndexOf(infos.BWKItem), U("限定"));
    noClassColumn.table.SetText(1, noClassColumn.table.FieldIndexOf(infos.WantBanItem), U("9"));
    // Row 2 has a class but no marker. Without a marker column that is no finding, so only the
    // unknown class is told.
    EXPECT_EQ(noClassColumn.Errors(),
              L({"第1条: 预设班级(注意不要超出范围)：预设标识为“限定”，但没有预设班级",
                 "第2条: 预设班级(注意不要超出范围)：“9”不是本任务的班级（1–2）"}));
}

// Each finding begins with the row's error string and goes on with the cause and the value, so
// that the wizard and `zeb divide` say what to correct.
TEST(XMRecordChecker, FindingsNameTheCauseAndTheValue)
{
    struct Case
    {
        const char* mark;
        const char* line;
    };
    // Infinity counts as out of range, hexadecimal as no mark. The last text is too long for a
    // message and is cut with an ellipsis.
    const Case cases[] = {
        {"—", "第1条: 语文：“—”不是分数"},
        {"88%", "第1条: 语文：“88%”不是分数"},
        {"1e308", "第1条: 语文：1e308超出范围（±1,000,000,000）"},
        {"inf", "第1条: 语文：inf超出范围（±1,000,000,000）"},
        {"0x10", "第1条: 语文：“0x10”不是分数"},
        {"缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考",
         "第1条: "
         "语文：“缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考缺考…”不是分数"},
    };
    for (const Case& k : cases) {
        Checked c(MakeSheet({{"姓名", "语文"}, {"a", k.mark}}));
        EXPECT_EQ(c.Errors(), L({k.line})) << k.mark;
    }

    // Twelve classes named 1 to 12; classes with other names are listed.
    Checked c(MakeSheet({{"姓名", "预设班级"}, {"a", "3"}, {"b", "20"}}));
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString::number(i);
    // Consecutive numbers are shortened to first and last. Class 3 is known here, so only 20
    // fails; under the names below both rows fail.
    EXPECT_EQ(TXMDataChecker(twelve, c.table).ErrorText,
              L({"第2条: 预设班级(注意不要超出范围)：“20”不是本任务的班级（1–12）"}));
    EXPECT_EQ(TXMDataChecker(L({"一班", "二班"}), c.table).ErrorText,
              L({"第1条: 预设班级(注意不要超出范围)：“3”不是本任务的班级（一班、二班）",
                 "第2条: 预设班级(注意不要超出范围)：“20”不是本任务的班级（一班、二班）"}));
    // Seven names are too many to list: the first three and the last are kept, and D, E and F are
    // left out.
    EXPECT_EQ(BanNamesRangeText(L({"A", "B", "C", "D", "E", "F", "G"})), U("（A、B、C、…、G）"));
}

TEST(XMRecordChecker, FindingsTellTheFailedCells)
{
    Checked c(MakeSheet({{"姓名", "预设标识", "预设班级", "语文", "数学"}, {"", "x", "1", "80", "?"}}));
    c.table.SetCurrentRow(0);
    TXMRecordChecker r(L({"1", "2"}), c.table);
    // Findings come in the order name, marker, marks. The known class 1 and the mark 80 add none.
    ASSERT_EQ(r.Findings().size(), 3u);
    EXPECT_EQ(r.Findings()[0].Kind, sfkXingming);
    EXPECT_EQ(r.Findings()[1].Kind, sfkBWK);
    EXPECT_EQ(r.Findings()[2].Kind, sfkMSubjectDK);
    ASSERT_TRUE(r.Findings()[2].Field);
    EXPECT_EQ(r.Findings()[2].Label, U("数学"));
    // Several columns share the mark kind, so the field pointer tells which one failed: 数学 is the
    // second mark column, index 1.
    EXPECT_EQ(r.Findings()[2].Field, c.table.XMap().MSubjectDKFields[1]);
    EXPECT_EQ(r.GetFindingText(),
              U(" 姓名 预设标识 数学：姓名：为空；预设标识：“x”不是“限定”或“优先”；数学：“?”不是分数"));
}

} // namespace
