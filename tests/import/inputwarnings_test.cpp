// What BuildTask says about careless or hostile input: rows it leaves out, marks outside their
// usual range, too many classes, a heading above the titles, worksheets too large for the
// student table, cells the workbook gave no value for, mark columns without a mark, and cells
// too long for a workbook.

#include "core/import/newtasksteps.h"
#include "core/import/sheetdata.h"
#include "core/import/taskbuilder.h"

#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "sheetio/bookdoc.h"
#include "sheetio/workbookreader.h"
#include "sheetio/xlsxbookwriter.h"

#include "importtestutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace importtest;

namespace {

// Builds a whole task from a sheet with the default rules and an empty set of readings, so that a
// test needs to give only the sheet and what differs from the defaults.
class InputWarnings : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        Rules = DefaultFNMRuleBook();
    }

    TTaskBuildResult Build(const sheetio::Sheet& sheet, const QStringList& classes = L({"1", "2"}),
                           const TUserPrefs& prefs = TUserPrefs())
    {
        TTaskBuildRequest r;
        r.Sheet = sheet;
        // The error texts expected below quote this file name.
        r.SourceFileName = U("名单.xlsx");
        r.ClassNames = classes;
        // The request only points to the readings; they belong to the fixture and outlive the
        // call.
        r.Readings = &Readings;
        return BuildTask(r, TCKBook::Defaults(), prefs, *Rules);
    }

    std::unique_ptr<TFNMRuleBook> Rules;
    T字音Manager Readings;
};

QStringList Row(const QString& name, int mark)
{
    return {name, QString::number(mark)};
}

TEST_F(InputWarnings, AnEmptyRowEndsTheListAndTheRowsBelowItAreCounted)
{
    struct Case
    {
        const char* what;
        QList<QStringList> rows; // below the titles 姓名, 语文
        int students;
        QStringList warnings;
    };
    const QStringList empty;
    // The second text is the ideographic space, which has to count as blank like a space or a tab.
    const QStringList blanks = {U(" \t"), U("\u3000")}; // blank and control characters only
    // The text stands in the fourth column, while only the first two have titles.
    const QStringList noteOutside = {U(""), U(""), U(""), U("制表：王老师")};
    // Row numbers in the texts count from 1 and include the title row: titles 1, 甲 2, 乙 3, empty
    // row 4. With the blanks, 丙 is in row 5 and 丁 in row 8, and the empty rows 6 and 7 between
    // them are not counted, so again 2 are left out.
    const QList<Case> cases = {
        {"no empty row", {Row(U("甲"), 90), Row(U("乙"), 80), Row(U("丙"), 70)}, 3, {}},
        {"empty rows at the end only", {Row(U("甲"), 90), Row(U("乙"), 80), empty, {U("")}, empty}, 2, {}},
        {"one empty row in the middle",
         {Row(U("甲"), 90), Row(U("乙"), 80), empty, Row(U("丙"), 70), Row(U("丁"), 60)},
         2,
         {U("第4行为空行，其后的2行未导入")}},
        {"a row of blanks counts as empty, later empty rows are not counted",
         {Row(U("甲"), 90), Row(U("乙"), 80), blanks, Row(U("丙"), 70), empty, empty, Row(U("丁"), 60)},
         2,
         {U("第4行为空行，其后的2行未导入")}},
        {"a note outside the mapped columns is not a left-out student",
         {Row(U("甲"), 90), Row(U("乙"), 80), empty, noteOutside},
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sheetio::Sheet sheet = MakeSheet({{"姓名", "语文"}});
        sheet.Rows.append(c.rows);
        const TTaskBuildResult r = Build(sheet);
        ASSERT_TRUE(r.Inst) << r.Error.toStdString() << r.Findings.join(u'\n').toStdString();
        EXPECT_EQ(static_cast<int>(r.Inst->Students().size()), c.students);
        EXPECT_EQ(r.Warnings, c.warnings);
    }
    // The same text for the wizard, from the sheet alone.
    sheetio::Sheet sheet = MakeSheet({{"姓名", "语文"}, {"甲", "1"}, {}, {"乙", "2"}});
    // Here 甲 is in row 2, row 3 is empty, and 乙 is the one row left out.
    EXPECT_EQ(RowsLeftOutWarning(TSheetData::FromSheet(sheet).RowsLeftOut(2)),
              U("第3行为空行，其后的1行未导入"));
}

TEST_F(InputWarnings, AnEmptySecondRowImportsNobodyAndSaysWhy)
{
    // The list ends right below the titles. The warning is returned even though no task is built,
    // as it explains why nobody was found.
    const TTaskBuildResult r = Build(MakeSheet({{"姓名", "语文"}, {}, {"甲", "1"}}));
    EXPECT_FALSE(r.Inst);
    EXPECT_EQ(r.Error, U("导入“名单.xlsx”失败：名单中没有可导入的学生！"));
    EXPECT_EQ(r.Warnings, L({"第2行为空行，其后的1行未导入"}));
}

TEST_F(InputWarnings, MarksOutsideTheUsualRangeAndTooManyClasses)
{
    sheetio::Sheet sheet = MakeSheet({{"姓名", "语文", "数学"}});
    for (int i = 0; i < 10; ++i)
        sheet.Rows.append(
            {QStringLiteral("学生%1").arg(i + 1), QStringLiteral("100"), QStringLiteral("120")});
    // Index 0 is the title row, so Rows[3] is sheet row 4 and holds 学生3.
    sheet.Rows[3][1] = QStringLiteral("990"); // a key slipped
    sheet.Rows[5][2] = QStringLiteral("0");
    sheet.Rows[7][2] = QStringLiteral("12");
    {
        const TTaskBuildResult r = Build(sheet);
        ASSERT_TRUE(r.Inst) << r.Error.toStdString();
        // 语文: average 189, high line 1.8 × 189 = 340.2; 数学: average 97.2, low line 29.16.
        EXPECT_EQ(r.Warnings, L({"第4行“学生3”的“语文”分值990过高（平均分189，过高警戒线340.2）",
                                 "第6行“学生5”的“数学”分值0过低（平均分97.2，过低警戒线29.2）",
                                 "第8行“学生7”的“数学”分值12过低（平均分97.2，过低警戒线29.2）"}));
    }
    {
        TUserPrefs prefs;
        // The 0 is no longer reported, yet it still counts in the average: 972 / 10 stays 97.2,
        // where nine marks would give 108.
        prefs.ZeroNeglect = true; // a 0 is no mark then
        prefs.HighMarkWarning = false;
        const TTaskBuildResult r =
            Build(sheet, L({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}), prefs);
        ASSERT_TRUE(r.Inst) << r.Error.toStdString();
        // The warning about classes comes before those about marks. The 990 is missing because the
        // high check is off.
        EXPECT_EQ(r.Warnings, L({"班级数（11）多于学生数（10），将有班级分不到学生",
                                 "第8行“学生7”的“数学”分值12过低（平均分97.2，过低警戒线29.2）"}));
    }
}

TEST_F(InputWarnings, ManyMarksOutOfRangeAreListedUpToALimitThenCounted)
{
    sheetio::Sheet sheet = MakeSheet({{"姓名", "语文"}});
    // 30 marks of 1 and 170 of 100 give an average of 17030 / 200 = 85.15 and a low line near
    // 25.5, so just the 30 low marks are out of range.
    for (int i = 0; i < 200; ++i)
        sheet.Rows.append(
            {QStringLiteral("学生%1").arg(i + 1), i < 30 ? QStringLiteral("1") : QStringLiteral("100")});
    const TTaskBuildResult r = Build(sheet);
    ASSERT_TRUE(r.Inst);
    ASSERT_EQ(r.Warnings.size(), kMaxMarkWarningsPerSubject + 1);
    // The closing line counts what was not listed: 10 of the 30, after 20 single warnings.
    EXPECT_EQ(r.Warnings.last(), U("“语文”另有10个分值超出常见范围"));
}

TEST_F(InputWarnings, AHeadingAboveTheTitlesIsNamed)
{
    // The message depends on what can be recognised: titles further down, no known title at all,
    // or a known title in row 1 with just the names missing. In the first case the empty second
    // row must not end the search for titles.
    const QList<std::pair<sheetio::Sheet, QString>> cases = {
        {MakeSheet({{"2024级新生名单"}, {}, {"序", "姓名", "语文"}, {"1", "甲", "90"}}),
         U("请确定姓名字段！工作表第1行中没有“姓名”列，第3行看来才是列标题行：列标题必须在第1行，请删除其上方"
           "的行后再导入。")},
        {MakeSheet({{"名字", "分"}, {"甲", "90"}}),
         U("请确定姓名字段！工作表第1行中没有可识别的列标题（如“姓名”）：名单的第1行必须是列标题行。")},
        {MakeSheet({{"语文"}, {"90"}}), U("请确定姓名字段！")}, // a known title: the list only lacks names
    };
    for (const auto& [sheet, error] : cases) {
        const TTaskBuildResult r = Build(sheet);
        EXPECT_FALSE(r.Inst);
        EXPECT_EQ(r.Error, error);
    }
}

TEST_F(InputWarnings, AStudentTableBeyondTheCellLimitIsRefusedBeforeItIsBuilt)
{
    // A few hundred cells in the sheet, but a title row as wide as a sheet can be.
    sheetio::Sheet sheet;
    QStringList titles{U("姓名")};
    // With 姓名 this makes 16384 titles.
    for (int c = 1; c < 16384; ++c)
        titles.append(QStringLiteral("列%1").arg(c));
    sheet.Rows.append(titles);
    for (int r = 0; r < 300; ++r)
        sheet.Rows.append({QStringLiteral("学生%1").arg(r)});
    // 300 × 16384 = 4915200 is above the limit of 4000000. The rows hold one cell each, so the
    // limit has to apply to rows times columns and not to the stored cells.
    const TTaskBuildResult r = Build(sheet);
    EXPECT_FALSE(r.Inst);
    EXPECT_EQ(
        r.Error,
        U("名单过大：300行×16384列超出了可导入的范围（至多4000000个单元格），请删去多余的行或列后再导入"));
}

// A list of 480 students with one stray cell at the sheet's last cell (XFD1048576), as left
// behind by a careless keystroke: the tables hold the stored cells, never the whole grid.
TEST_F(InputWarnings, AStrayFarCellCostsNothing)
{
    sheetio::BookDoc doc;
    doc.Sheets.append(sheetio::SheetDoc());
    sheetio::SheetDoc& sheet = doc.Sheets[0];
    sheet.Name = U("名单");
    sheet.SetText(0, 0, U("姓名"));
    sheet.SetText(0, 1, U("语文"));
    for (int r = 1; r <= 480; ++r) {
        sheet.SetText(r, 0, QStringLiteral("学生%1").arg(r));
        // The marks run from 60 to 99 with an average of 79.5, far from both warning lines, so
        // that the test can expect no warnings.
        sheet.SetNumber(r, 1, 60 + r % 40);
    }
    // Indexes count from 0, so this cell makes the sheet 1048576 rows by 16384 columns.
    sheet.SetText(1048575, 16383, U("x"));
    QTemporaryDir dir;
    const QString path = dir.filePath(U("名单.xlsx"));
    QString error;
    ASSERT_TRUE(sheetio::WriteXlsx(doc, path, &error)) << error.toStdString();
    // Going through a real file puts the reader under the same test as the tables built from its
    // result.
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, &error);
    ASSERT_TRUE(book) << error.toStdString();

    const TSheetData data = TSheetData::FromSheet(book->Sheets[0]);
    EXPECT_EQ(data.RowCount, 1048576);
    EXPECT_EQ(data.ColCount, 16384);
    EXPECT_EQ(data.CellAArray[1].size(), 2); // rows are not padded to the last column
    // Row 1000 lies between the last student and the stray cell and has to stay without cells.
    EXPECT_TRUE(data.CellAArray[1000].isEmpty());

    const TTaskBuildResult r = Build(book->Sheets[0]);
    ASSERT_TRUE(r.Inst) << r.Error.toStdString();
    EXPECT_EQ(r.Inst->Students().size(), 480u);
    // Row 482 is empty and ends the list. The stray cell is in no mapped column, so it does not
    // count as a student left out.
    EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join(u'\n').toStdString();
}

} // namespace

namespace {

// A roster saved by openpyxl, whose 数学 and 总分 are formulas without results and whose fourth
// row holds formulas only (tools/fixtures/formula_fixtures.py). The warnings come with the
// record check's findings too.
TEST_F(InputWarnings, FormulasWithoutResultsAreNamedAndTheirRowsStillImported)
{
    for (const char* file : {"openpyxl-formulas.xlsx", "openpyxl-formulas.xlsm", "zero-formulas.xlsx"}) {
        SCOPED_TRACE(file);
        QString error;
        const std::optional<sheetio::Workbook> book =
            sheetio::ReadWorkbook(QStringLiteral(ZEB_TEST_DATA "/sheetio/") + U(file), &error);
        ASSERT_TRUE(book) << error.toStdString();
        const TTaskBuildResult r = Build(book->Sheets[0]);
        // The row of formulas does not end the list: it is the third student, whose name the
        // record check finds missing.
        EXPECT_FALSE(r.Inst);
        ASSERT_EQ(r.Findings.size(), 1);
        EXPECT_TRUE(r.Findings[0].startsWith(U("第3条"))) << r.Findings[0].toStdString();
        QStringList expected;
        for (const char* cell : {"2行“数学”", "2行“总分”", "3行“数学”", "3行“总分”", "4行“姓名”", "4行“性别”",
                                 "4行“语文”", "4行“数学”", "4行“总分”"})
            expected << U("第") + U(cell) + U("是没有计算结果的公式，请在Excel中打开并保存后再导入");
        EXPECT_EQ(r.Warnings, expected);
    }
}

struct IssueCase
{
    const char* what;
    sheetio::Sheet sheet;
    QStringList warnings;
};

sheetio::Sheet WithIssues(sheetio::Sheet sheet, const QList<sheetio::CellIssue>& issues)
{
    sheet.Issues = issues;
    return sheet;
}

TEST_F(InputWarnings, CellsWithoutValueAndMarkColumnsWithoutMarks)
{
    using sheetio::CellIssueKind;
    const auto noResult = CellIssueKind::FormulaWithoutResult;
    const auto unreadable = CellIssueKind::Unreadable;
    const sheetio::Sheet roster =
        MakeSheet({{"姓名", "语文", "数学"}, {"甲", "90", "80"}, {"乙", "80", "70"}});
    const QList<IssueCase> cases{
        {"a mark column without any mark",
         MakeSheet({{"姓名", "语文", "数学"}, {"甲", "90", ""}, {"乙", "80", " "}}),
         {U("“数学”列没有任何分数")}},
        {"a formula title cuts the title row",
         WithIssues(roster, {{0, 2, noResult}}),
         {U("第1行第3列的列标题是没有计算结果的公式，请在Excel中打开并保存后再导入")}},
        {"an unreadable cell somewhere in a row, one in a mapped column, one beyond the titles",
         WithIssues(roster, {{1, -1, unreadable}, {2, 1, unreadable}, {2, 7, unreadable}}),
         {U("第2行有无法读取的单元格，请在Excel中打开并保存后再导入"),
          U("第3行“语文”的单元格无法读取，请在Excel中打开并保存后再导入")}},
        {"below the row that ends the list, the rows left out say it",
         WithIssues(MakeSheet({{"姓名", "语文"}, {"甲", "90"}, {"乙", "80"}, {}, {"丙"}}),
                    {{4, 1, noResult}}),
         {U("第4行为空行，其后的1行未导入")}},
    };
    for (const IssueCase& c : cases) {
        const TTaskBuildResult r = Build(c.sheet);
        ASSERT_TRUE(r.Inst) << c.what << r.Error.toStdString();
        EXPECT_EQ(r.Warnings, c.warnings) << c.what;
    }

    // Many in one column: the first ones, then their count.
    QList<sheetio::CellIssue> issues;
    sheetio::Sheet column = MakeSheet({{"姓名", "数学"}});
    for (int row = 1; row <= 25; ++row) {
        column.Rows.append({QStringLiteral("学生%1").arg(row), QStringLiteral("80")});
        if (row > 1) {
            column.Rows.last()[1].clear();
            issues.append({row, 1, noResult});
        }
    }
    const TTaskBuildResult r = Build(WithIssues(column, issues));
    ASSERT_TRUE(r.Inst) << r.Error.toStdString();
    ASSERT_EQ(r.Warnings.size(), kMaxMarkWarningsPerSubject + 1);
    EXPECT_EQ(r.Warnings.first(), U("第3行“数学”是没有计算结果的公式，请在Excel中打开并保存后再导入"));
    EXPECT_EQ(r.Warnings.last(), U("“数学”另有4个单元格是没有计算结果的公式"));
}

// A workbook cell holds at most 32,767 characters: a longer name or note could never be exported.
TEST_F(InputWarnings, ACellLongerThanAWorkbookHoldsIsRefusedWithItsRow)
{
    for (const int length : {32767, 32768}) {
        sheetio::Sheet sheet =
            MakeSheet({{"姓名", "语文", "备注"}, {"甲", "90", ""}, {"乙", "80", ""}, {"丙", "70", ""}});
        sheet.Rows[3][2] = QString(length, QChar(u'长'));
        const TTaskBuildResult r = Build(sheet);
        if (length == 32767) {
            EXPECT_TRUE(r.Inst) << r.Error.toStdString();
        } else {
            EXPECT_FALSE(r.Inst);
            EXPECT_EQ(r.Error, U("导入“名单.xlsx”失败：第4行“备注”超过32767个字符"));
        }
    }
    sheetio::Sheet sheet = MakeSheet({{"姓名", "语文"}, {"甲", "90"}});
    sheet.Rows[1][0] = QString(40000, QChar(u'名'));
    EXPECT_EQ(Build(sheet).Error, U("导入“名单.xlsx”失败：第2行“姓名”超过32767个字符"));
}

} // namespace
