/*
 * Imports small literal sheets into a TXMTable and follows the data from raw cells through column
 * mapping to filled rows, mark statistics and verdicts. An Imported object does the steps up to
 * the filled table. Tests on marks then set the warning ratios and call 导入后初步统计分值, which computes
 * the sums and averages that the low and high lines rest on. Accessors such as XingmingAsString
 * and CheckMSubjectDK work on the current row, which has to be picked first, while SetText and
 * CheckMSubjectDKAt are given their row.
 */
#include "core/import/xmtable.h"

#include "core/balancing/msubject.h"
#include "core/division/inst.h"
#include "core/division/studentfield.h"
#include "core/import/importcolumns.h"
#include "core/import/newtasksteps.h"
#include "core/import/sheetdata.h"

#include "importtestutil.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace {

// A task with the fields of the given column kinds and a table imported from the sheet.
struct Imported
{
    // The entries of kinds belong to the titles by position. Titles end at the first empty one, so
    // kinds needs an entry for each title before it and none for untitled columns.
    Imported(const sheetio::Sheet& sheet, const QStringList& kinds)
    {
        inst.SetBans(L({"1", "2"}));
        const TSheetData data = TSheetData::FromSheet(sheet);
        const QStringList titles = data.TitleRow();
        for (qsizetype i = 0; i < titles.size(); ++i) {
            TImportColumn c;
            TStudentFieldKind k = StringToStudentFieldKind(kinds[i]);
            // Name, marker and class columns pass their kind text as the third argument, because
            // the task has one field of each; the other columns pass their own title.
            c.Set(titles[i], kinds[i],
                  k == sfkXingming || k == sfkBWK || k == sfkWantBan ? kinds[i] : titles[i]);
            columns.append(c);
        }
        // The fields must exist in the task before the table can be mapped to them.
        fields = BuildStudentFields(inst, columns);
        MapAndImport(table, columns, fields, data);
    }
    // Reads one field over all rows. The name may also be that of a field without a sheet column,
    // such as 序号.
    QStringList Column(const char* name) const
    {
        QStringList out;
        const int f = table.FieldIndexByName(U(name));
        for (int r = 0; r < table.RowCount(); ++r)
            out << table.Text(r, f);
        return out;
    }
    TInst inst;
    QList<TImportColumn> columns;
    std::vector<TStudentFieldInfo*> fields;
    // Refers to inst, which is declared first so that it is constructed earlier and destroyed
    // later than the table.
    TXMTable table{&inst};
};

TEST(SheetData, TitlesStopAtTheFirstEmptyTitleAndSpacesAreRemoved)
{
    const TSheetData d = TSheetData::FromSheet(MakeSheet({{"姓 名", "语文", "", "备注"}, {" 张 三 ", "1"}}));
    // The count includes the title row.
    EXPECT_EQ(d.RowCount, 2);
    // The column count covers the whole sheet, although the titles end after two columns and 备注 is
    // not among them.
    EXPECT_EQ(d.ColCount, 4);
    EXPECT_EQ(d.TitleRow(), L({"姓名", "语文"}));
    // Spaces inside a text go as well as those around it.
    EXPECT_EQ(d.Cell(1, 0), U("张三"));
    // The second row has only two cells. A missing cell reads as empty, and so does a position
    // outside the sheet.
    EXPECT_EQ(d.Cell(1, 3), QString());
    EXPECT_EQ(d.Cell(7, 7), QString());
}

TEST(XMTable, FieldsFollowTheFieldListWithoutTheSettledClass)
{
    Imported t(MakeSheet({{"姓名", "性别", "语文"}}), L({"姓名", "分类", "分值"}));
    // The number, marker, class and reading fields are present although the sheet has no columns
    // for them.
    EXPECT_EQ(t.table.FieldNames(), L({"序号", "姓名", "预设标识", "预设班级", "读音", "性别", "语文"}));
    EXPECT_EQ(t.table.FieldIndexOf(t.inst.StudentFieldInfos().SettledBanItem), -1);
    EXPECT_EQ(t.table.RowCount(), 0);
    // Sheet columns count from 1 here, so the first column is 1 and not 0.
    EXPECT_EQ(t.table.XMap().Xingming_XLSCol(), 1);
    EXPECT_EQ(t.table.XMap().MSubjectDKColumns, L({"语文"}));
    EXPECT_EQ(t.table.XMap().DSubjectColumns, L({"性别"}));
    // The map describes the sheet, not the table: the marker field exists, but no column feeds it.
    EXPECT_TRUE(t.table.XMap().BWKColumn.isEmpty());
}

TEST(XMTable, ImportTrimsCellsNumbersRowsAndStopsAtTheFirstEmptyRow)
{
    Imported t(MakeSheet({{"备注", "姓名", "语文"},
                          {"", "  张 三 ", " 90\t"},
                          {"\t", "李四", ""},
                          {"", "", ""},
                          {"后面", "王五", "80"}}),
               L({"备注", "姓名", "分值"}));
    // The fourth row is wholly empty and ends the import, so 王五 after it is not read. The second
    // is kept, because 李四 stands beside its blank first cell.
    EXPECT_EQ(t.Column("姓名"), L({"张三", "李四"}));
    // The import numbers the rows itself.
    EXPECT_EQ(t.Column("序号"), L({"1", "2"}));
    EXPECT_EQ(t.Column("语文"), L({"90", ""}));
    EXPECT_EQ(t.Column("备注"), L({"", ""}));
    EXPECT_EQ(t.Column("预设标识"), L({"", ""}));
    EXPECT_EQ(t.table.CurrentRow(), 0);
    EXPECT_EQ(t.table.SN1(), 1);
}

TEST(XMTable, ASecondRowThatIsEmptyImportsNoStudent)
{
    // A cell with only a space is empty once trimmed, so the row ends the import before 张三 is
    // reached.
    Imported t(MakeSheet({{"姓名", "语文"}, {" ", ""}, {"张三", "90"}}), L({"姓名", "分值"}));
    EXPECT_EQ(t.table.RowCount(), 0);
    Imported onlyTitles(MakeSheet({{"姓名", "语文"}}), L({"姓名", "分值"}));
    EXPECT_EQ(onlyTitles.table.RowCount(), 0);
}

TEST(XMTable, CellsBeyondTheMappedColumnsDoNotKeepARowAlive)
{
    // The third column has no title, so it is not mapped; a row with text only there is empty.
    Imported t(MakeSheet({{"姓名", "语文", ""}, {"张三", "1", ""}, {"", "", "x"}, {"李四", "2", ""}}),
               L({"姓名", "分值"}));
    // 张三 is imported, the row holding only x ends the import, and 李四 is not reached.
    EXPECT_EQ(t.table.RowCount(), 1);
}

TEST(XMTable, PresetClassWithoutMarkerColumnIsForced)
{
    Imported t(MakeSheet({{"姓名", "预设班级"}, {"张三", "1"}, {"李四", ""}}), L({"姓名", "预设班级"}));
    // Only a row that has a class is given the marker; 李四 without one stays unmarked.
    EXPECT_EQ(t.Column("预设标识"), L({"限定", ""}));
    Imported marked(MakeSheet({{"姓名", "预设标识", "预设班级"}, {"张三", "优先", "1"}, {"李四", "", "2"}}),
                    L({"姓名", "预设标识", "预设班级"}));
    // With a marker column the import leaves the markers as they are. 李四 keeps a class without a
    // marker, which is left for the record checker to tell.
    EXPECT_EQ(marked.Column("预设标识"), L({"优先", ""}));
}

TEST(XMTable, AccessorsReadTheCurrentRowThroughTheTasksLists)
{
    Imported t(MakeSheet({{"姓名", "数学", "性别", "备注", "语文"}, {"张三", "80", "男", "转学", "90"}}),
               L({"姓名", "分值", "分类", "备注", "分值"}));
    t.table.SetCurrentRow(0);
    EXPECT_EQ(t.table.XingmingAsString(), U("张三"));
    // The index counts the mark columns alone, in sheet order: 数学 is 0 and 语文 is 1, although two
    // other columns stand between them.
    EXPECT_EQ(t.table.MSubjectDKMarkAsString(0), U("80"));
    EXPECT_EQ(t.table.MSubjectDKMarkAsString(1), U("90"));
    EXPECT_EQ(t.table.MSubjectDKMarkAsString(2), QString()); // no such subject
    EXPECT_EQ(t.table.DivisionItemAsString(0), U("男"));
    EXPECT_EQ(t.table.NoteAsString(0), U("转学"));
    t.table.SetXingmingYinAsString(U("ZHang San"));
    EXPECT_EQ(t.table.XingmingYinAsString(), U("ZHang San"));
}

TEST(XMTable, ColumnsWhoseNamesDifferOnlyInCaseKeepTheirOwnValues)
{
    Imported t(MakeSheet({{"姓名", "Abc", "ABC"}, {"张三", "x", "y"}}), L({"姓名", "备注", "备注"}));
    t.table.SetCurrentRow(0);
    EXPECT_EQ(t.table.NoteAsString(0), U("x"));
    // A lookup by name that ignored case would find Abc first and give x for both notes.
    EXPECT_EQ(t.table.NoteAsString(1), U("y"));
}

TEST(XMTable, StatisticsAfterImportSetTheLinesFromTheWarningRatios)
{
    Imported t(MakeSheet({{"姓名", "语文", "数学"}, {"a", "90", ""}, {"b", "60", "缺考"}, {"c", "x", ""}}),
               L({"姓名", "分值", "分值"}));
    TXingmingMarkWarningSetting w;
    w.SetLowMarkCordon(0.5);
    w.SetHighMarkCordon(1.2);
    t.table.SetMarkWarningSetting(w);
    t.table.导入后初步统计分值();
    ASSERT_EQ(t.table.MSubjecs().size(), 2u);
    const TXMTableMSubject& s = t.table.MSubjecs()[0];
    // 90 + 60 are summed and x is left out rather than counted as zero, so the average is 150 / 2
    // = 75 and the lines are 0.5 × 75 = 37.5 and 1.2 × 75 = 90.
    EXPECT_DOUBLE_EQ(s.SUM, 150);
    EXPECT_EQ(s.ValidCount, 2);
    EXPECT_DOUBLE_EQ(s.AVG, 75);
    EXPECT_DOUBLE_EQ(s.LowLine, 37.5);
    EXPECT_DOUBLE_EQ(s.HighLine, 90);
    // No numeric mark at all: an average of 0, no failure.
    EXPECT_EQ(t.table.MSubjecs()[1].ValidCount, 0);
    EXPECT_DOUBLE_EQ(t.table.MSubjecs()[1].AVG, 0);
}

// One change of the second student's mark. The expected sum and count cover both students, so they
// include the unchanged 100 of the first.
struct EditCase
{
    const char* before;
    const char* after;
    double sum;
    int valid;
};

// GoogleTest finds this overload by argument type and prints the change instead of the bytes of
// the struct. It must stay in the namespace of EditCase.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.before << " -> " << c.after;
}

class MarkEdit : public testing::TestWithParam<EditCase>
{
};

TEST_P(MarkEdit, KeepsTheStatisticsCurrent)
{
    const EditCase c = GetParam();
    Imported t(MakeSheet({{"姓名", "语文"}, {"a", "100"}, {"b", c.before}}), L({"姓名", "分值"}));
    TXingmingMarkWarningSetting w;
    w.SetLowMarkCordon(0.5);
    w.SetHighMarkCordon(2);
    t.table.SetMarkWarningSetting(w);
    t.table.导入后初步统计分值();
    // A copy, because the edit below changes the statistics in place and the old values are still
    // needed.
    const TXMTableMSubject before = t.table.MSubjecs()[0];
    t.table.SetCurrentRow(1);
    // Gets the new text for the current row and adjusts the totals: from 90 to 80 the sum goes
    // from 190 to 180 and the count stays 2.
    t.table.DoOnMSubjectDKDataUpdate(0, U(c.after));
    const TXMTableMSubject& s = t.table.MSubjecs()[0];
    EXPECT_DOUBLE_EQ(s.SUM, c.sum);
    EXPECT_EQ(s.ValidCount, c.valid);
    // Changing one text that is no mark into another, such as empty to 缺考, leaves sum and count
    // alone, and the derived values are then not compared.
    if (s.ValidCount != before.ValidCount || s.SUM != before.SUM) {
        EXPECT_DOUBLE_EQ(s.AVG, c.sum / c.valid);
        EXPECT_DOUBLE_EQ(s.LowLine, 0.5 * s.AVG);
        EXPECT_DOUBLE_EQ(s.HighLine, 2 * s.AVG);
    }
    // SetText does the same and writes the cell.
    Imported u(MakeSheet({{"姓名", "语文"}, {"a", "100"}, {"b", c.before}}), L({"姓名", "分值"}));
    u.table.导入后初步统计分值();
    // The row is passed in, so the statistics must take the old mark from row 1 without a current
    // row being picked here.
    u.table.SetText(1, u.table.FieldIndexByName(U("语文")), U(c.after));
    EXPECT_DOUBLE_EQ(u.table.MSubjecs()[0].SUM, c.sum);
    EXPECT_EQ(u.table.MSubjecs()[0].ValidCount, c.valid);
    EXPECT_EQ(u.table.Text(1, u.table.FieldIndexByName(U("语文"))), U(c.after));
}

// The cases cover a mark gained, lost and replaced, and a change between two non-marks. An
// infinite value is not counted, so replacing 90 by inf leaves only the 100.
INSTANTIATE_TEST_SUITE_P(Cases, MarkEdit,
                         testing::Values(EditCase{"缺", "90", 190, 2}, EditCase{"90", "", 100, 1},
                                         EditCase{"90", "80", 180, 2}, EditCase{"", "缺考", 100, 1},
                                         EditCase{"90", "inf", 100, 1}));

TEST(XMTable, RemovingTheLastMarkLeavesAZeroAverage)
{
    Imported t(MakeSheet({{"姓名", "语文"}, {"a", "100"}}), L({"姓名", "分值"}));
    t.table.导入后初步统计分值();
    t.table.SetCurrentRow(0);
    t.table.DoOnMSubjectDKDataUpdate(0, QString());
    // With no mark left the average has to be set to 0, since 0 / 0 would give NaN and spoil the
    // lines as well.
    EXPECT_EQ(t.table.MSubjecs()[0].ValidCount, 0);
    EXPECT_DOUBLE_EQ(t.table.MSubjecs()[0].AVG, 0);
}

TEST(XMTable, MarkVerdictsFollowTheWarningSetting)
{
    Imported t(MakeSheet({{"姓名", "语文"},
                          {"a", "50"},
                          {"b", "100"},
                          {"c", "150"},
                          {"d", "八十"},
                          {"e", ""},
                          {"f", "60"}}),
               L({"姓名", "分值"}));
    TXingmingMarkWarningSetting w;
    w.SetLowMarkCordon(0.5);
    w.SetHighMarkCordon(1.5);
    t.table.SetMarkWarningSetting(w);
    t.table.导入后初步统计分值();
    // The four numeric marks add up to 360; 八十 and the empty cell are not counted. The verdicts
    // below rest on this average, so the test stops if it differs.
    ASSERT_DOUBLE_EQ(t.table.MSubjecs()[0].AVG, 90);
    // The average is 90 (450 / 5), so the lines are 45 and 135.
    const auto verdicts = [&] {
        QList<TXMFieldCRET> v;
        for (int r = 0; r < t.table.RowCount(); ++r) {
            // CheckMSubjectDK judges the current row, so each row is made current in turn.
            t.table.SetCurrentRow(r);
            v << t.table.CheckMSubjectDK(0);
        }
        return v;
    };
    // The warnings are still off, so the lines have no effect and only the text that is no number
    // is an error. An empty mark is accepted.
    EXPECT_EQ(verdicts(), (QList<TXMFieldCRET>{rkOK, rkOK, rkOK, rkError, rkOK, rkOK}));
    w.SetLowMarkWarning(true);
    w.SetHighMarkWarning(true);
    t.table.SetMarkWarningSetting(w);
    // Now 150 lies above 135 and is flagged, while 50 stays above 45. Switching the warnings on
    // needs no new statistics.
    EXPECT_EQ(verdicts(), (QList<TXMFieldCRET>{rkOK, rkOK, rkWarning, rkError, rkOK, rkOK}));

    // A mark equal to a line is flagged.
    Imported e(MakeSheet({{"姓名", "语文"}, {"a", "25"}, {"b", "75"}}), L({"姓名", "分值"}));
    w.SetLowMarkCordon(0.5); // lines 25 and 75 around the average 50
    w.SetHighMarkCordon(1.5);
    // Both warnings are still switched on in w from above.
    e.table.SetMarkWarningSetting(w);
    e.table.导入后初步统计分值();
    e.table.SetCurrentRow(0);
    EXPECT_EQ(e.table.CheckMSubjectDK(0), rkWarning);
    e.table.SetCurrentRow(1);
    EXPECT_EQ(e.table.CheckMSubjectDK(0), rkWarning);
}

TEST(XMTable, NewWarningRatiosMoveTheLinesAndVerdictsOfAnyRowKeepTheCurrentRow)
{
    Imported t(MakeSheet({{"姓名", "语文"}, {"a", "50"}, {"b", "150"}}), L({"姓名", "分值"}));
    TXingmingMarkWarningSetting w;
    w.SetHighMarkWarning(true);
    w.SetHighMarkCordon(2);
    t.table.SetMarkWarningSetting(w);
    t.table.导入后初步统计分值();
    t.table.SetCurrentRow(0);
    // The arguments are row and mark index. The average is 100, so the ratio 2 puts the line at
    // 200.
    EXPECT_EQ(t.table.CheckMSubjectDKAt(1, 0), rkOK); // 150 < 200
    // The warning dialog may change the ratios after the import; the lines follow them.
    w.SetHighMarkCordon(1.4);
    t.table.SetMarkWarningSetting(w);
    // The line is worked out again from the stored average, 1.4 × 100, without another statistics
    // run.
    EXPECT_DOUBLE_EQ(t.table.MSubjecs()[0].HighLine, 140);
    EXPECT_EQ(t.table.CheckMSubjectDKAt(1, 0), rkWarning);
    EXPECT_EQ(t.table.CheckMSubjectDKAt(0, 0), rkOK);
    EXPECT_EQ(t.table.CurrentRow(), 0);
}

TEST(XMTable, CloseDropsRowsFieldsMapAndStatistics)
{
    Imported t(MakeSheet({{"姓名", "语文"}, {"a", "1"}}), L({"姓名", "分值"}));
    // Fills the statistics first, so that Close has something to drop there too.
    t.table.导入后初步统计分值();
    t.table.Close();
    EXPECT_FALSE(t.table.Active());
    EXPECT_EQ(t.table.RowCount(), 0);
    EXPECT_EQ(t.table.FieldCount(), 0);
    EXPECT_EQ(t.table.XMap().Count(), 0);
    EXPECT_TRUE(t.table.MSubjecs().empty());
}

} // namespace
