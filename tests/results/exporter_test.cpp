/*
 * Exports divided tasks to xls and xlsx files, reads them back through sheetio and compares the
 * cells with values worked out from the task. ExportContent does the export once per test in
 * SetUp, and its tests then look at the sheets of the one book: the whole list, a sheet per class
 * and the evaluation sheet. The helpers build the expected titles and cells from the same TInst,
 * so both sides must agree on the order of subjects, division subjects and notes. The remaining
 * tests cover file names, progress, failures, sheet names, the reproducibility lines and
 * repeatable bytes.
 */
#include "core/results/exporter.h"

#include "core/common/messagesink.h"
#include "core/common/numeric.h"
#include "core/results/expevaluation.h"
#include "resulttestutil.h"
#include "support/recordingprogress.h"
#include "sheetio/workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <span>

using namespace resulttest;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

enum class Format { Xls, Xlsx };

struct Case
{
    Shape TaskShape;
    Format FileFormat;
};

// The text becomes the test's name through the lambda at the instantiation, so it may hold nothing
// but letters, digits and underscores, which is what googletest accepts there.
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << ShapeName(c.TaskShape) << (c.FileFormat == Format::Xls ? "_xls" : "_xlsx");
}

// The task is divided, exported and read back before each test body, so a body works with two
// views of one result: inst as the source and book as what the file holds. An ASSERT that fails in
// SetUp keeps the body from running.
class ExportContent : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        inst = MakeDividedTask(GetParam().TaskShape);
        ASSERT_TRUE(inst->Executed());
        path = dir.filePath(GetParam().FileFormat == Format::Xls ? QStringLiteral("结果.xls")
                                                                 : QStringLiteral("结果.xlsx"));
        // SHA-256("abc") from FIPS 180-2, as the import keeps it with the task.
        inst->SetInputDigest(
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        options.Seed = TRandomSource::TRunSeed{7, TRandomSource::TSeedOrigin::Given};
        options.Version = QStringLiteral("9.8.7");
        QString error;
        ASSERT_TRUE(TryExportInstResult(*inst, path, options, false, &error)) << S(error);
        auto read = sheetio::ReadWorkbook(path, &error);
        ASSERT_TRUE(read.has_value()) << S(error);
        book = *read;
    }

    // Returns a reference into book, valid as long as the fixture keeps that book. A missing name
    // throws, because a function with a return value cannot use ASSERT; googletest reports the
    // exception as a failure of the test.
    const sheetio::Sheet& SheetNamed(const QString& name) const
    {
        for (const sheetio::Sheet& s : book.Sheets)
            if (s.Name == name)
                return s;
        throw std::runtime_error("no sheet " + S(name));
    }

    QTemporaryDir dir;
    std::unique_ptr<TInst> inst;
    QString path;
    TExportOptions options;
    sheetio::Workbook book;
};

// The tolerance grows with the expected value but does not drop below 1e-9: for 0.5 it is 1e-9,
// for 600 it is 6e-7. An empty cell fails as well, since it does not parse as a number.
void ExpectNumber(const QString& text, double want, const std::string& where)
{
    bool ok = false;
    const double got = text.toDouble(&ok);
    ASSERT_TRUE(ok) << where << ": \"" << S(text) << "\" is no number";
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << where;
}

// Name, subjects, division subjects, notes: StudentCells must append in this same order, as the
// tests compare the two against the same columns.
QStringList StudentTitles(const TInst& inst)
{
    QStringList titles{QStringLiteral("姓名")};
    for (int i = 0; i < inst.MSubjects().Count(); ++i)
        titles << inst.MSubjects()[i]->Name();
    for (int j = 0; j < inst.DSubjects().Count(); ++j)
        titles << inst.DSubjects()[j]->Name();
    for (int k = 0; k < inst.Notes().Count(); ++k)
        titles << inst.Notes()[k]->Name();
    return titles;
}

// The cells of one student, from the name on, as the lists show them.
QStringList StudentCells(const TInst& inst, const TStudent* s)
{
    QStringList cells{s->Xingming()};
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        // A student without a mark in this subject has a null MarkItem, which stands as an empty
        // cell and not as 0.
        const TMarkItem* item = s->MSubjects()[static_cast<std::size_t>(i)].MarkItem;
        cells << (item ? FloatToStr(item->Mark()) : QString());
    }
    for (int j = 0; j < inst.DSubjects().Count(); ++j) {
        const TDivisionItem* item = s->DSubjects()[static_cast<std::size_t>(j)].DivisionedItem;
        cells << (item ? item->Division() : QString());
    }
    for (int k = 0; k < inst.Notes().Count(); ++k)
        cells << s->Notes()[static_cast<std::size_t>(k)].Value;
    return cells;
}

// Columns run from firstCol up to but not including firstCol + count.
QStringList RowCells(const sheetio::Sheet& sheet, int row, int firstCol, int count)
{
    QStringList out;
    for (int c = firstCol; c < firstCol + count; ++c)
        out << sheet.Cell(row, c);
    return out;
}

} // namespace

TEST_P(ExportContent, SheetsAreTheWholeListTheClassesInOrderAndTheEvaluation)
{
    QStringList want{QStringLiteral("全体名单")};
    for (int c = 0; c < inst->Bans().Count(); ++c)
        want << inst->Bans()[c]->Name();
    want << QStringLiteral("分班结果评估");
    EXPECT_EQ(book.SheetNames(), want);
}

TEST_P(ExportContent, WholeListHoldsEveryStudentOnceInTaskOrderWithHisClass)
{
    const sheetio::Sheet& sheet = SheetNamed(QStringLiteral("全体名单"));
    const QStringList titles = StudentTitles(*inst);
    EXPECT_EQ(RowCells(sheet, 0, 0, 1 + static_cast<int>(titles.size())),
              QStringList{QStringLiteral("录取班级")} + titles);
    // Row 0 holds the titles, so the index of the last row equals the number of students.
    ASSERT_EQ(sheet.LastRow(), inst->Students().GetNOS());
    // The class stands in column 0 and pushes the titles one to the right, which makes their count
    // the last column index.
    EXPECT_EQ(sheet.LastCol(), static_cast<int>(titles.size()));
    std::set<QString> seen;
    int row = 1;
    for (const TStudent* s : inst->Students()) {
        EXPECT_EQ(sheet.Cell(row, 0), s->SettledBan()->Name()) << "row " << row;
        EXPECT_EQ(RowCells(sheet, row, 1, static_cast<int>(titles.size())), StudentCells(*inst, s))
            << "row " << row;
        // insert reports false for a name already seen, so the task must give its students
        // distinct names.
        EXPECT_TRUE(seen.insert(sheet.Cell(row, 1)).second) << S(sheet.Cell(row, 1)) << " listed twice";
        ++row;
    }
}

TEST_P(ExportContent, ClassSheetsListTheirStudentsInTaskOrderAndTheAveragesBelow)
{
    const QStringList titles = StudentTitles(*inst);
    const int width = static_cast<int>(titles.size());
    int listed = 0;
    for (int c = 0; c < inst->Bans().Count(); ++c) {
        const TBan* ban = inst->Bans()[c];
        const sheetio::Sheet& sheet = SheetNamed(ban->Name());
        EXPECT_EQ(RowCells(sheet, 0, 0, width), titles);
        const std::vector<TStudent*> members = StudentsOf(*inst, ban);
        ASSERT_EQ(static_cast<int>(members.size()), ban->NOS());
        int row = 1;
        for (const TStudent* s : members) {
            EXPECT_EQ(RowCells(sheet, row, 0, width), StudentCells(*inst, s))
                << S(ban->Name()) << " row " << row;
            ++row;
        }
        // row started at 1 and has moved one past the last student, so row - 1 students were
        // listed; 20 students leave it at 21.
        listed += row - 1;
        // "全班" directly under the last student, and nothing below it.
        EXPECT_EQ(sheet.Cell(row, 0), QStringLiteral("全班")) << S(ban->Name());
        EXPECT_EQ(sheet.LastRow(), row) << S(ban->Name());
        for (int i = 0; i < inst->MSubjects().Count(); ++i)
            ExpectNumber(sheet.Cell(row, 1 + i), ClassAverage(*inst, ban, i),
                         S(ban->Name()) + " average of " + S(inst->MSubjects()[i]->Name()));
    }
    EXPECT_EQ(listed, inst->Students().GetNOS());
}

// Counting from 0, class names are in column 1 and sizes in column 2, followed by S_ subjects, P
// segment columns and T division values. Row 0 is the title, rows 1 and 2 are headers, classes
// start at row 3, and three summary rows follow at B + 3 to B + 5. Four classes thus take rows 3
// to 6 and the summaries rows 7 to 9.
TEST_P(ExportContent, EvaluationSheetComparesTheClasses)
{
    const sheetio::Sheet& sheet = SheetNamed(QStringLiteral("分班结果评估"));
    const int S_ = inst->MSubjects().Count();
    const int B = inst->Bans().Count();
    const std::vector<TMexpara*> params = CountStyleMexparas(*inst);
    const std::vector<TDivisionItem*> values = EvaluatedDivisionItems(*inst);
    const int P = static_cast<int>(params.size());
    const int T = static_cast<int>(values.size());
    // Index of the last column, as the blocks start at column 3: with S_ = 3, P = 4 and T = 2 the
    // subjects take 3 to 5, the counted segments 6 to 9 and the values 10 and 11, and L is 11.
    const int L = S_ + P + T + 2;
    // Without marks there are no subjects and so no segments, and the sum must shrink to the
    // division values plus the name and size columns.
    if (GetParam().TaskShape == Shape::NoMarks) {
        EXPECT_EQ(L, T + 2);
    }

    EXPECT_EQ(sheet.Cell(0, 1), QStringLiteral("【ZebClient分班】结果评估"));
    // The header rows end at column L: nothing stands right of it.
    EXPECT_FALSE(sheet.Cell(P + T > 0 ? 2 : 1, L).isEmpty());
    // One column past the end must be empty in the title, header, class and summary rows alike;
    // the lines further down are left out of this check.
    for (int r = 0; r <= B + 5; ++r)
        EXPECT_TRUE(sheet.Cell(r, L + 1).isEmpty()) << "row " << r;

    EXPECT_EQ(sheet.Cell(1, 1), QStringLiteral("班级"));
    EXPECT_EQ(sheet.Cell(1, 2), QStringLiteral("人数"));
    EXPECT_EQ(sheet.Cell(B + 3, 1), QStringLiteral("全体"));
    EXPECT_EQ(sheet.Cell(B + 4, 1), QStringLiteral("各班均差"));
    EXPECT_EQ(sheet.Cell(B + 5, 1), QStringLiteral("最大相差"));
    for (int c = 0; c < B; ++c) {
        EXPECT_EQ(sheet.Cell(3 + c, 1), inst->Bans()[c]->Name());
        EXPECT_EQ(sheet.Cell(3 + c, 2), QString::number(inst->Bans()[c]->NOS()));
    }

    for (int i = 0; i < S_; ++i) {
        TMSubject* subject = inst->MSubjects()[i];
        const int col = 3 + i;
        EXPECT_EQ(sheet.Cell(1, col), subject->Name());
        std::vector<double> averages;
        for (int c = 0; c < B; ++c) {
            averages.push_back(ClassAverage(*inst, inst->Bans()[c], i));
            ExpectNumber(sheet.Cell(3 + c, col), averages.back(),
                         S(subject->Name()) + " class " + std::to_string(c));
        }
        // The overall average is taken over the students, not over the class averages. With 10
        // students at 60 and 30 at 80 it is 75, while the mean of the two classes would be 70.
        double sum = 0;
        for (TStudent* s : subject->Students())
            sum += s->MSubjects()[static_cast<std::size_t>(i)].MarkItem->Mark();
        ExpectNumber(sheet.Cell(B + 3, col), sum / subject->NOS(), S(subject->Name()) + " overall");
        const auto [lo, hi] = std::minmax_element(averages.begin(), averages.end());
        // Both differences are compared as text with two decimals, where the averages are compared
        // as numbers: class averages 71.2, 70.5 and 72.1 must give a span of 1.60.
        EXPECT_EQ(sheet.Cell(B + 4, col), QString::number(MeanAbsDeviation(averages), 'f', 2))
            << S(subject->Name());
        EXPECT_EQ(sheet.Cell(B + 5, col), QString::number(*hi - *lo, 'f', 2)) << S(subject->Name());
    }

    for (int k = 0; k < P; ++k) {
        const TMexpara* p = params[static_cast<std::size_t>(k)];
        const int col = S_ + 3 + k;
        EXPECT_EQ(sheet.Cell(2, col), p->Title());
        for (int c = 0; c < B; ++c)
            ExpectNumber(sheet.Cell(3 + c, col), MembersIn(*inst, inst->Bans()[c], p),
                         S(p->Title()) + " class " + std::to_string(c));
    }
    for (int k = 0; k < T; ++k) {
        const TDivisionItem* d = values[static_cast<std::size_t>(k)];
        const int col = S_ + P + 3 + k;
        EXPECT_EQ(sheet.Cell(2, col), d->Division());
        for (int c = 0; c < B; ++c)
            ExpectNumber(sheet.Cell(3 + c, col), CarriersIn(*inst, inst->Bans()[c], d),
                         S(d->Division()) + " class " + std::to_string(c));
    }

    // The closing lines give what is needed to repeat the run: the seed and version from options,
    // and the digest that SetUp stored with the task.
    EXPECT_EQ(sheet.Cell(B + 7, 1), QStringLiteral("随机种子：7"));
    EXPECT_EQ(
        sheet.Cell(B + 8, 1),
        QStringLiteral("输入文件SHA-256：ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sheet.Cell(B + 9, 1), QStringLiteral("程序版本：9.8.7"));
}

// The cells alone do not say where a block starts, so a second exporter is built from the same
// task and options for its column bookkeeping, and the titles are then read from the exported
// sheet at those columns.
TEST_P(ExportContent, BlockTitlesNameTheSubjectExceptForTheTotal)
{
    const sheetio::Sheet& sheet = SheetNamed(QStringLiteral("分班结果评估"));
    TExporter exporter(*inst, options);
    exporter.BuildSheets();
    const auto& abouts = exporter.EXP分班结果评估().MSubjectMEExcelAbouts();
    ASSERT_EQ(static_cast<int>(abouts.size()), inst->MSubjects().Count());
    // Leaves early, as the checks below need the total and 数学, which a task without marks does not
    // have.
    if (GetParam().TaskShape == Shape::NoMarks) { // only the class, size and division columns
        EXPECT_EQ(exporter.EXP分班结果评估().BalancingColumnCount(), 0);
        EXPECT_EQ(exporter.EXP分班结果评估().LastCol(), exporter.EXP分班结果评估().DivisionColumnCount() + 2);
        return;
    }
    const bool totalCounted = inst->PVStyleZK() == pvs计数;
    const TMSubjectMEExcelAbout& total = abouts[static_cast<std::size_t>(inst->neoZKMSubject()->Index())];
    const TMSubject* math = inst->MSubjects().GetMSubject(QStringLiteral("数学"));
    const TMSubjectMEExcelAbout& m = abouts[static_cast<std::size_t>(math->Index())];

    ASSERT_GT(m.高分段落数, 0);
    // Start and end both belong to the block: columns 6 to 8 make 3 segments.
    EXPECT_EQ(m.col高分段落截止 - m.col高分段落起始 + 1, m.高分段落数);
    EXPECT_EQ(m.col高分段落起始, inst->MSubjects().Count() + 3); // the first block
    EXPECT_EQ(sheet.Cell(1, m.col高分段落起始), QStringLiteral("数学高分方向"));
    // A side without a block has count 0 and -1 for its columns, so the count must be looked at
    // before the columns are used as indexes.
    EXPECT_EQ(m.低分段落数, 0);
    EXPECT_EQ(m.col低分段落起始, -1);
    EXPECT_EQ(m.col低分段落截止, -1);
    // The blocks lie without gaps: the high side of 数学, then the total's high side, then its low
    // side. The total's titles carry no subject name.
    if (totalCounted) {
        ASSERT_GT(total.高分段落数, 0);
        ASSERT_GT(total.低分段落数, 0);
        EXPECT_EQ(total.col高分段落起始, m.col高分段落截止 + 1);
        EXPECT_EQ(total.col低分段落起始, total.col高分段落截止 + 1);
        EXPECT_EQ(sheet.Cell(1, total.col高分段落起始), QStringLiteral("高分方向"));
        EXPECT_EQ(sheet.Cell(1, total.col低分段落起始), QStringLiteral("低分方向"));
    } else {
        // A total balanced point by point has segments but no block.
        EXPECT_GT(inst->neoZKMSubject()->MextremeHLSides(meH)->Mexparas().Count(), 0);
        EXPECT_EQ(total.高分段落数, 0);
        EXPECT_EQ(total.col高分段落起始, -1);
        EXPECT_EQ(total.低分段落数, 0);
        EXPECT_EQ(total.col低分段落起始, -1);
    }
    // The 2 stands for the class name and size columns; the last index equals the number of
    // columns because the first one in use is column 1.
    EXPECT_EQ(exporter.EXP分班结果评估().LastCol(), inst->MSubjects().Count() +
                                                        exporter.EXP分班结果评估().BalancingColumnCount() +
                                                        exporter.EXP分班结果评估().DivisionColumnCount() + 2);
}

INSTANTIATE_TEST_SUITE_P(Tasks, ExportContent,
                         ::testing::Values(Case{Shape::Full, Format::Xls}, Case{Shape::Full, Format::Xlsx},
                                           Case{Shape::NoMarks, Format::Xls},
                                           Case{Shape::NoMarks, Format::Xlsx},
                                           Case{Shape::Niezhi, Format::Xls},
                                           Case{Shape::Niezhi, Format::Xlsx}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::ostringstream os;
                             os << info.param;
                             return os.str();
                         });

// The extension is matched without regard to case and kept as typed, so 结果.XLS stays. It must come
// last and have its dot: 结果xls and a.xls.txt both get .xls added.
TEST(ExportFileName, AppendsXlsUnlessTheNameHasTheXlsOrXlsxExtension)
{
    const struct
    {
        const char* chosen;
        const char* written;
        bool xlsx;
    } cases[] = {
        {"结果", "结果.xls", false},           {"结果.xls", "结果.xls", false},
        {"结果.XLS", "结果.XLS", false},       {"结果.Xls", "结果.Xls", false},
        {"结果xls", "结果xls.xls", false},     {"结果.xlsx", "结果.xlsx", true},
        {"结果.XLSX", "结果.XLSX", true},      {"结果.csv", "结果.csv.xls", false},
        {"a.xls.txt", "a.xls.txt.xls", false},
    };
    for (const auto& c : cases) {
        const QString written = ExportFileName(QString::fromUtf8(c.chosen));
        EXPECT_EQ(S(written), c.written) << c.chosen;
        EXPECT_EQ(ExportFileName(written), written) << c.chosen;
        EXPECT_EQ(IsXlsxFileName(written), c.xlsx) << c.chosen;
    }
}

TEST(Export, WritesTheFileUnderTheCompletedName)
{
    QTemporaryDir dir;
    auto inst = MakeDividedTask(Shape::NoMarks, 40, 2);
    QString error, written;
    ASSERT_TRUE(
        TryExportInstResult(*inst, dir.filePath(QStringLiteral("result")), {}, false, &error, &written))
        << S(error);
    EXPECT_EQ(written, dir.filePath(QStringLiteral("result.xls")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("result.xls")});
    auto book = sheetio::ReadWorkbook(written, &error);
    ASSERT_TRUE(book.has_value()) << S(error);
    EXPECT_EQ(book->Sheets.size(), 4);
}

TEST(Export, ReportsProgressUntilTheFileIsWritten)
{
    QTemporaryDir dir;
    auto inst = MakeDividedTask(Shape::NoMarks, 40, 2);
    for (const char* name : {"result.xls", "result.xlsx"}) {
        TRecordingProgress progress;
        TExportOptions options;
        options.Progress = &progress;
        QString error;
        ASSERT_TRUE(TryExportInstResult(*inst, dir.filePath(QString::fromUtf8(name)), options, false, &error))
            << S(error);
        EXPECT_EQ(progress.Titles(), QStringList{QStringLiteral("正在导出分班结果...")}) << name;
        ASSERT_EQ(progress.Phases.size(), 1u) << name;
        // For 40 students the total must exceed 3 * 40 = 120 steps, and Done must end exactly at
        // it, so a step left uncounted while writing shows up here.
        EXPECT_GT(progress.Phases[0].Total, 3 * 40) << name;
        EXPECT_EQ(progress.Phases[0].Done, progress.Phases[0].Total) << name;
    }
}

TEST(Export, FailsWithoutWritingAnything)
{
    QTemporaryDir dir;
    auto inst = MakeDividedTask(Shape::NoMarks, 40, 2);
    QString error;

    // A folder that does not exist.
    const QString missing = dir.filePath(QStringLiteral("无此目录/结果.xls"));
    EXPECT_FALSE(TryExportInstResult(*inst, missing, {}, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("导出失败"))) << S(error);
    EXPECT_FALSE(QFile::exists(missing));

    // A task not divided.
    auto fresh = testsupport::MakeSyntheticTask(40, 2, 3);
    // The folder exists this time, so the refusal can come from the undivided task alone and must
    // leave no file.
    const QString target = dir.filePath(QStringLiteral("未分班.xls"));
    EXPECT_FALSE(TryExportInstResult(*fresh, target, {}, false, &error));
    EXPECT_EQ(error, QStringLiteral("请先执行自动分班！"));
    EXPECT_FALSE(QFile::exists(target));

    // Asked to, the export shows its error as a warning.
    TRecordingMessageSink sink;
    {
        TScopedMessageSink scoped(&sink);
        EXPECT_FALSE(TryExportInstResult(*inst, missing, {}, true, &error));
    }
    ASSERT_EQ(sink.Entries.size(), 1);
    EXPECT_EQ(sink.Entries[0].Text, error);
    EXPECT_EQ(sink.Entries[0].Title, QStringLiteral("警告"));

    // Hidden files and folders are counted too, which would reveal a leftover temporary file or a
    // folder created for the missing path.
    EXPECT_TRUE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Export, AFailedWriteLeavesAnEarlierFileAsItWas)
{
    // A workbook that cannot be written (here: its temporary file's folder is gone) leaves
    // whatever was there before untouched.
    QTemporaryDir dir;
    auto inst = MakeDividedTask(Shape::NoMarks, 40, 2);
    const QString target = dir.filePath(QStringLiteral("结果.xls"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    QString error;
    EXPECT_FALSE(
        TryExportInstResult(*inst, dir.filePath(QStringLiteral("无此文件夹/结果.xls")), {}, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("无此文件夹"))) << S(error);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("结果.xls")});
}

// Names are made fit for Excel, which allows 31 characters and ignores case when comparing.
// Forbidden characters and quotes at the ends become underscores, an empty name becomes 班级, and
// the names of the two fixed sheets are reserved in advance, so a class called 全体名单 gets (2).
TEST(Export, ClassSheetNamesAreSafeUniqueAndKeepWhatTheyCan)
{
    // Already at the limit, so adding 乙 or 丙 makes 32 and both are cut to the same 31. The second
    // then gives up three characters for its suffix: 28 + 3 = 31.
    const QString long31 = QString(31, QChar(u'甲'));
    const struct
    {
        QStringList classes;
        QStringList sheets;
    } cases[] = {
        {{QStringLiteral("1班"), QStringLiteral("2班")}, {QStringLiteral("1班"), QStringLiteral("2班")}},
        {{QStringLiteral("全体名单"), QStringLiteral("分班结果评估")},
         {QStringLiteral("全体名单(2)"), QStringLiteral("分班结果评估(2)")}},
        {{long31 + QStringLiteral("乙"), long31 + QStringLiteral("丙")},
         {long31, QString(28, QChar(u'甲')) + QStringLiteral("(2)")}},
        {{QStringLiteral("一/1"), QStringLiteral("一?1"), QStringLiteral("[a]:*\\")},
         {QStringLiteral("一_1"), QStringLiteral("一_1(2)"), QStringLiteral("_a____")}},
        {{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("'x'")},
         {QStringLiteral("A"), QStringLiteral("a(2)"), QStringLiteral("_x_")}},
        {{QString(), QStringLiteral("班级")}, {QStringLiteral("班级"), QStringLiteral("班级(2)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.classes.join(QLatin1Char('|'))));
        const QStringList names = ClassSheetNames(c.classes);
        EXPECT_EQ(names, c.sheets);
        for (const QString& n : names)
            EXPECT_LE(n.size(), 31);
    }
}

TEST(Export, ClassesWhoseNamesCannotNameASheetStillExport)
{
    QTemporaryDir dir;
    testsupport::SyntheticGrade grade = testsupport::MakeSyntheticGrade(40, 2, 5, 0, 0);
    auto inst = testsupport::MakeTask(3, grade.Subjects, {QStringLiteral("性别")}, grade.Rows);
    const QString longName = QString(40, QChar(u'甲'));
    inst->SetBans({QStringLiteral("全体名单"), QStringLiteral("一/1"), longName});
    TScopedRandomSeed seed(5);
    inst->Execute(0);
    for (const QString& file : {QStringLiteral("结果.xls"), QStringLiteral("结果.xlsx")}) {
        SCOPED_TRACE(S(file));
        const QString target = dir.filePath(file);
        QString error;
        ASSERT_TRUE(TryExportInstResult(*inst, target, {}, false, &error)) << S(error);
        auto book = sheetio::ReadWorkbook(target, &error);
        ASSERT_TRUE(book.has_value()) << S(error);
        QStringList names;
        for (const sheetio::Sheet& sheet : book->Sheets)
            names.append(sheet.Name);
        // The sheets still follow the order of the classes, even though the three of them were
        // renamed: one clashed with a fixed sheet, one had a slash and one was too long.
        EXPECT_EQ(names, (QStringList{QStringLiteral("全体名单"), QStringLiteral("全体名单(2)"),
                                      QStringLiteral("一_1"), QString(31, QChar(u'甲')),
                                      QStringLiteral("分班结果评估")}));
        // The full names stay where classes are named: the whole list, the evaluation sheet
        // and the note below a renamed class's list.
        const sheetio::Sheet& renamed = book->Sheets[3];
        bool noted = false;
        // The note's row depends on the size of the class, so the column is searched from top to
        // bottom.
        for (int r = 0; r <= renamed.LastRow(); ++r)
            noted = noted || renamed.Cell(r, 0) == QStringLiteral("班级：") + longName;
        EXPECT_TRUE(noted);
        // Classes start at row 3 of the evaluation sheet, so the third one is in row 5 and keeps
        // its 40 characters.
        EXPECT_EQ(book->Sheets.last().Cell(5, 1), longName);
    }
}

// The lines are written even when their value is missing, with a text that says so, and a seed
// taken from the clock is marked as such.
TEST(Export, ReproducibilityLines)
{
    TExportOptions o;
    EXPECT_EQ(TEXP分班结果评估::SeedLine(o), QStringLiteral("随机种子：未记录"));
    EXPECT_EQ(TEXP分班结果评估::DigestLine(QString()), QStringLiteral("输入文件SHA-256：未提供"));
    EXPECT_EQ(TEXP分班结果评估::VersionLine(o), QStringLiteral("程序版本：未知"));
    o.Seed = TRandomSource::TRunSeed{18446744073709551615ULL, TRandomSource::TSeedOrigin::Given};
    o.Version = QStringLiteral("0.1.0");
    // Beyond a double's exact integers: written as text.
    EXPECT_EQ(TEXP分班结果评估::SeedLine(o), QStringLiteral("随机种子：18446744073709551615"));
    o.Seed = TRandomSource::TRunSeed{12345, TRandomSource::TSeedOrigin::Clock};
    EXPECT_EQ(TEXP分班结果评估::SeedLine(o), QStringLiteral("随机种子：12345 （时钟）"));
    EXPECT_EQ(TEXP分班结果评估::DigestLine(QStringLiteral("ab12")), QStringLiteral("输入文件SHA-256：ab12"));
    EXPECT_EQ(TEXP分班结果评估::VersionLine(o), QStringLiteral("程序版本：0.1.0"));
}

TEST(Export, TheSameResultGivesTheSameBytes)
{
    // Two exports of one result, apart in time, are byte for byte the same file in both formats.
    QTemporaryDir dir;
    auto inst = MakeDividedTask(Shape::NoMarks, 40, 2);
    for (const QString& ext : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
        SCOPED_TRACE(S(ext));
        QByteArray bytes[2];
        // The pause between the two rounds is longer than one two-second step, so a current time
        // written into the file would change its bytes.
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QStringLiteral("r%1").arg(i) + ext);
            QString error;
            ASSERT_TRUE(TryExportInstResult(*inst, path, {}, false, &error)) << S(error);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            bytes[i] = f.readAll();
            if (i == 0)
                QThread::msleep(2100); // the zip format keeps times to two seconds
        }
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

TEST(Export, BrandNameIsASetting)
{
    auto inst = MakeDividedTask(Shape::NoMarks, 40, 2);
    TExportOptions o;
    o.BrandName = QStringLiteral("某校");
    TExporter exporter(*inst, o);
    exporter.BuildSheets();
    const sheetio::SheetDoc& sheet = exporter.Book().Sheets.back();
    // std::get throws if the cell holds something other than text, which also checks its type. The
    // sheet is taken from memory after BuildSheets, so no file is needed.
    EXPECT_EQ(std::get<QString>(sheet.Cells.value(sheetio::CellPos{0, 1}).Value),
              QStringLiteral("【某校分班】结果评估"));
}
