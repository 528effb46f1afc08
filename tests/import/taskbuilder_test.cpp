/*
 * Runs the whole import, from a sheet and a request to a finished task, and checks what comes out.
 * A build ends in one of three ways: a task in Inst, a refusal text in Error, or a list of row
 * problems in Findings with Error left empty. The fixture supplies the rule book and readings that
 * requests and builds borrow, so each test changes only the request fields or preferences it is
 * about. The last suite feeds workbook files through the reader into the same builder, so both
 * file formats must yield the same task.
 */
#include "core/import/taskbuilder.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"

#include "importtestutil.h"
#include "support/recordingprogress.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace {

class TaskBuilderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        Rules = DefaultFNMRuleBook();
    }

    TTaskBuildRequest Request(const sheetio::Sheet& sheet, const QStringList& classes = L({"1", "2"}))
    {
        TTaskBuildRequest r;
        r.Sheet = sheet;
        r.SourceFileName = U("/tmp/某校/初一新生.xls");
        r.ClassNames = classes;
        // The request only points at the fixture's readings, so it must not be used after the test
        // object is gone.
        r.Readings = &Readings;
        return r;
    }

    TTaskBuildResult Build(const TTaskBuildRequest& r, const TUserPrefs& prefs = TUserPrefs())
    {
        // Dereferences the rule book that SetUp creates, so it can only run from a test body or
        // later.
        return BuildTask(r, TCKBook::Defaults(), prefs, *Rules);
    }

    static QStringList FieldNames(TInst& inst)
    {
        QStringList names;
        for (int i = 0; i < inst.StudentFieldInfos().Count(); ++i)
            names << inst.StudentFieldInfos()[i]->Name();
        return names;
    }

    std::unique_ptr<TFNMRuleBook> Rules;
    T字音Manager Readings;
};

sheetio::Sheet FourColumns()
{
    return MakeSheet({{"姓名", "性别", "语文", "数学"},
                      {"张三", "男", "90", "80"},
                      {"李四", "女", "85", "95"},
                      {"王五", "男", "70", "60"},
                      {"赵六", "女", "88", "77"}});
}

TEST_F(TaskBuilderTest, NameSexTwoSubjectsGiveTheDocumentedFieldsAndAnAutomaticTotal)
{
    TTaskBuildResult r = Build(Request(FourColumns()));
    ASSERT_TRUE(r.Inst) << r.Error.toStdString() << r.Findings.join(u'\n').toStdString();
    TInst& inst = *r.Inst;
    // The automatic total is not in the sheet. It is placed in front of the first mark column,
    // while the system fields gather around 姓名.
    EXPECT_EQ(FieldNames(inst), L({"序号", "姓名", "预设标识", "预设班级", "录取班级", "读音", "性别", "总分",
                                   "语文", "数学"}));
    ASSERT_NE(inst.neoZKMSubject(), nullptr);
    EXPECT_EQ(inst.neoZKMSubject()->Name(), U("总分"));
    EXPECT_EQ(inst.neoZKMSubject()->XKCalcTermsAsString().isEmpty(), false);
    // The size is asserted because the next lines index both terms. The total is made of the two
    // mark columns in sheet order, and 性别 contributes nothing.
    ASSERT_EQ(inst.neoZKMSubject()->XKCalcTerms().size(), 2u);
    EXPECT_EQ(inst.neoZKMSubject()->XKCalcTerms()[0].GeneMSubject->Name(), U("语文"));
    EXPECT_EQ(inst.neoZKMSubject()->XKCalcTerms()[1].GeneMSubject->Name(), U("数学"));
    EXPECT_DOUBLE_EQ(inst.neoZKMSubject()->XKCalcTerms()[0].Coefficient, 1.0);
    EXPECT_EQ(inst._总分FieldInfo->StudentFieldKind(), sfkMSubjectXK);

    ASSERT_EQ(inst.Students().size(), 4u);
    const TStudent* first = inst.Students()[0];
    EXPECT_EQ(first->Xingming(), U("张三"));
    EXPECT_EQ(first->XingmingYin(), U("ZHang San"));
    // The total's own index finds its mark, so the check does not depend on where the total sits
    // among the subjects. With a coefficient of 1 the first student gets 90 + 80 = 170.
    EXPECT_DOUBLE_EQ(first->MSubjects()[static_cast<size_t>(inst.neoZKMSubject()->Index())].MarkValue, 170.0);
    EXPECT_EQ(inst.Bans().Count(), 2);
    EXPECT_EQ(inst.TaskBrief(), U("初一新生.Sheet1"));
    EXPECT_EQ(inst.PVStyleZK(), pvs计数);
}

TEST_F(TaskBuilderTest, WithoutAutomaticTotalTheTaskHasNone)
{
    TUserPrefs prefs;
    prefs.AutoZK = false;
    TTaskBuildResult r = Build(Request(FourColumns()), prefs);
    ASSERT_TRUE(r.Inst) << r.Error.toStdString();
    EXPECT_EQ(r.Inst->neoZKMSubject(), nullptr);
    // Only 语文 and 数学 remain, so no unused total subject is left behind.
    EXPECT_EQ(r.Inst->MSubjects().Count(), 2);
}

TEST_F(TaskBuilderTest, ASheetColumnNamedTotalOfKindMarkIsTheTotal)
{
    // For 张三 the sheet says 171 although 90 + 80 is 170, so a recomputed total would be noticed.
    // The other two rows add up exactly.
    sheetio::Sheet sheet = MakeSheet({{"姓名", "语文", "数学", "总分"},
                                      {"张三", "90", "80", "171"},
                                      {"李四", "85", "95", "180"},
                                      {"王五", "70", "60", "130"}});
    TTaskBuildResult r = Build(Request(sheet));
    ASSERT_TRUE(r.Inst) << r.Error.toStdString();
    ASSERT_NE(r.Inst->neoZKMSubject(), nullptr);
    // The total from the sheet counts as the third subject; with the automatic total switched on
    // by default, a second one would make four.
    EXPECT_EQ(r.Inst->MSubjects().Count(), 3);
    EXPECT_EQ(r.Inst->neoZKMSubject()->MSubjectKind(), mskDK);
    EXPECT_EQ(r.Inst->neoZKMSubject()->Name(), U("总分"));
    EXPECT_DOUBLE_EQ(r.Inst->Students()[0]->MSubjects()[2].MarkValue, 171.0); // the sheet's, not a sum
}

TEST_F(TaskBuilderTest, SegmentsOfTheTotalFollowThePreferencesAndTheBalancingStyle)
{
    sheetio::Sheet sheet = MakeSheet({{"姓名", "语文", "数学"}});
    // The marks move in opposite directions, so the total is 140 for the first 37 rows and 177 for
    // the other 23, where 数学 starts again at 100. Both ends must get segments from just these two
    // distinct totals.
    for (int i = 0; i < 60; ++i)
        sheet.Rows.append(
            {QStringLiteral("学生%1").arg(i + 1), QString::number(40 + i), QString::number(100 - i % 37)});
    for (TPVStyle style : {pvs计数, pvs拟值}) {
        TTaskBuildRequest req = Request(sheet, L({"1", "2", "3"}));
        req.PVStyleZK = style;
        TTaskBuildResult r = Build(req);
        ASSERT_TRUE(r.Inst) << r.Error.toStdString();
        EXPECT_EQ(r.Inst->PVStyleZK(), style);
        EXPECT_GT(r.Inst->neoZKMSubject()->MextremeHLSides(meH)->Mexparas().Count(), 0);
        EXPECT_GT(r.Inst->neoZKMSubject()->MextremeHLSides(meL)->Mexparas().Count(), 0);
    }
    TUserPrefs prefs;
    // Switching off the high side must leave the low side working, which shows that the two
    // preferences act independently of each other here.
    prefs.AutoGenHMexparas = false;
    TTaskBuildResult r = Build(Request(sheet, L({"1", "2", "3"})), prefs);
    ASSERT_TRUE(r.Inst);
    EXPECT_EQ(r.Inst->neoZKMSubject()->MextremeHLSides(meH)->Mexparas().Count(), 0);
    EXPECT_GT(r.Inst->neoZKMSubject()->MextremeHLSides(meL)->Mexparas().Count(), 0);
}

TEST_F(TaskBuilderTest, RefusalsComeBackAsTextsWithoutATask)
{
    struct Case
    {
        const char* what;
        sheetio::Sheet sheet;
        QStringList classes;
        // Keyed by column title. A title that the sheet does not have is refused, not ignored, as
        // the 英语 case shows.
        QMap<QString, TStudentFieldKind> overrides;
        QString error;
    };
    const sheetio::Sheet four = FourColumns();
    // Each case breaks one rule and expects the exact text. In the last one the empty row directly
    // under the titles ends the list, so 张三 below it is not reached and the import finds no
    // student.
    const QList<Case> cases = {
        {"A1 and a1", four, L({"A1", "a1"}), {}, U("班级名称不得重复!")},
        {"one class", four, L({"1班"}), {}, U("班级数过少!")},
        {"bad class char", four, L({"1-1", "1-2"}), {}, U("班级名称只能包含中英文及数字!")},
        {"total of kind category",
         MakeSheet({{"姓名", "总分"}, {"张三", "1"}}),
         L({"1", "2"}),
         {{U("总分"), sfkDSubject}},
         U("必须是分值字段才能指定为总分!")},
        {"no name column", MakeSheet({{"语文"}, {"1"}}), L({"1", "2"}), {}, U("请确定姓名字段！")},
        {"serial column",
         MakeSheet({{"姓名", "序号"}, {"张三", "1"}}),
         L({"1", "2"}),
         {},
         U("序号由系统根据行号自动生成，导入列禁止命名为“序号”！")},
        {"unknown override", four, L({"1", "2"}), {{U("英语"), sfkMSubjectDK}}, U("工作表中没有列“英语”！")},
        {"no student",
         MakeSheet({{"姓名", "语文"}, {"", ""}, {"张三", "90"}}),
         L({"1", "2"}),
         {},
         U("导入“初一新生.xls”失败：名单中没有可导入的学生！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTaskBuildRequest req = Request(c.sheet, c.classes);
        req.KindOverrides = c.overrides;
        TTaskBuildResult r = Build(req);
        EXPECT_FALSE(r.Inst);
        EXPECT_EQ(r.Error, c.error);
        // A refusal of the whole request must not be mixed with row findings, so a caller can tell
        // the two outcomes apart by which field is filled.
        EXPECT_TRUE(r.Findings.isEmpty());
    }
}

TEST_F(TaskBuilderTest, BuildingIntoAGivenTaskUsesItsClassesAndKeepsItsPreferences)
{
    TUserPrefs prefs;
    prefs.AutoZK = false;
    TInst given(TCKBook::Defaults(), prefs);
    given.SetBans(L({"甲", "乙", "丙"}));
    TTaskBuildRequest req = Request(FourColumns(), L({"1", "2"})); // not used: the task has its classes
    TTaskBuildResult r;
    ASSERT_TRUE(BuildTaskInto(&given, req, TCKBook::Defaults(), prefs, *Rules, r)) << r.Error.toStdString();
    // The students went into the caller's task, so the result carries no task of its own and
    // success shows in the return value.
    EXPECT_FALSE(r.Inst);
    ASSERT_EQ(given.Bans().Count(), 3);
    EXPECT_EQ(given.Bans()[2]->Name(), U("丙"));
    EXPECT_EQ(given.Students().size(), 4u);
    EXPECT_EQ(given.neoZKMSubject(), nullptr); // the task's own preference
    EXPECT_EQ(given.TaskBrief(), U("初一新生.Sheet1"));

    // The given task's classes are checked like the class-name dialog checks them.
    TInst duplicate;
    duplicate.SetBans(L({"A1", "a1"}));
    EXPECT_FALSE(BuildTaskInto(&duplicate, req, TCKBook::Defaults(), prefs, *Rules, r));
    EXPECT_EQ(r.Error, U("班级名称不得重复!"));
    // The class check comes before any row is stored, so a refused task is left without students.
    EXPECT_TRUE(duplicate.Students().empty());
}

TEST_F(TaskBuilderTest, EveryStepReportsProgressToItsEnd)
{
    TTaskBuildRequest req = Request(FourColumns());
    // Readings have to be enabled for the second of the four phases to be expected below.
    req.XingmingYinEnabled = true;
    TRecordingProgress progress;
    req.Progress = &progress;
    TTaskBuildResult r = Build(req);
    ASSERT_TRUE(r.Inst);
    EXPECT_EQ(progress.Titles(),
              L({"正在导入学生名单...", "正在生成姓名读音...", "正在检查学生记录...", "正在建立任务..."}));
    ASSERT_EQ(progress.Phases.size(), 4u);
    EXPECT_EQ(progress.Phases[0].Total, 4); // the rows under the titles
    for (const TRecordingProgress::TPhase& p : progress.Phases) {
        // Without this check a phase that reported a total of 0 and no work would pass the
        // comparison of Done with Total.
        EXPECT_GT(p.Total, 0) << p.Title.toStdString();
        EXPECT_EQ(p.Done, p.Total) << p.Title.toStdString();
    }
}

TEST_F(TaskBuilderTest, AGradeAboveTheLimitIsRefusedRightAfterItsRowsAreRead)
{
    sheetio::Sheet sheet = MakeSheet({{"姓名", "语文", "数学"}});
    // The loop includes the limit itself and so adds kMaxNOSOfInst + 1 students, the smallest
    // number that must be refused.
    for (int i = 0; i <= kMaxNOSOfInst; ++i)
        sheet.Rows.append(
            QStringList{QStringLiteral("学生%1").arg(i), QString::number(i % 100), QString::number(i % 90)});
    TTaskBuildRequest req = Request(sheet);
    req.XingmingYinEnabled = true;
    TRecordingProgress progress;
    req.Progress = &progress;
    TTaskBuildResult r = Build(req);
    EXPECT_FALSE(r.Inst);
    // The text has to name both the limit and the actual number of students.
    EXPECT_TRUE(r.Error.contains(QString::number(kMaxNOSOfInst))) << r.Error.toStdString();
    EXPECT_TRUE(r.Error.contains(QString::number(kMaxNOSOfInst + 1))) << r.Error.toStdString();
    // No readings, groups or segments were built.
    EXPECT_EQ(progress.Titles(), L({"正在导入学生名单..."}));
}

TEST_F(TaskBuilderTest, FailedRowsComeBackAsFindingsBeforeAnyStudentIsRead)
{
    sheetio::Sheet sheet = MakeSheet({{"姓名", "预设标识", "预设班级", "语文", "数学"},
                                      {"张三", "", "", "90", "80"},
                                      {"李四", "必须", "1", "八十", "95"},
                                      {"王五", "限定", "", "70", "60"},
                                      {"赵六", "优先", "3", "1e999", "x"}});
    TTaskBuildResult r = Build(Request(sheet));
    EXPECT_FALSE(r.Inst);
    // Row problems are not a refusal text: Error stays empty and the caller has to look at
    // Findings.
    EXPECT_TRUE(r.Error.isEmpty());
    // Rows are numbered from 1 below the titles, and a correct row such as the first gives no
    // line. A faulty row gives one line that names its failing columns in sheet order and then the
    // reason for each, so row 4 reports three problems at once: class 3 when only 1 and 2 exist,
    // 1e999, which is beyond the range of a double, and a mark that is no number.
    EXPECT_EQ(r.Findings,
              L({"第2条: 预设标识 语文：预设标识：“必须”不是“限定”或“优先”；语文：“八十”不是分数",
                 "第3条: 预设班级(注意不要超出范围)：预设标识为“限定”，但没有预设班级",
                 "第4条: 预设班级(注意不要超出范围) 语文 数学：预设班级：“3”不是本任务的班级（1–2）；"
                 "语文：1e999超出范围（±1,000,000,000）；数学：“x”不是分数"}));
}

TEST_F(TaskBuilderTest, PresetClassWithoutMarkerColumnBindsTheStudent)
{
    sheetio::Sheet sheet = MakeSheet(
        {{"姓名", "预设班级", "语文"}, {"  张 三 ", "a1", "90"}, {"李四", "", "80"}, {"王五", "", "70"}});
    TTaskBuildResult r = Build(Request(sheet, L({"A1", "B1"})));
    ASSERT_TRUE(r.Inst) << r.Error.toStdString() << r.Findings.join(u'\n').toStdString();
    const TStudent* s = r.Inst->Students()[0];
    // Spaces are removed inside the name as well as around it.
    EXPECT_EQ(s->Xingming(), U("张三"));
    // With no 预设标识 column a filled-in class alone forces the student into it. The cell says a1 and
    // the class is A1, so the match ignores case. An empty cell leaves the student unbound.
    EXPECT_EQ(s->BWK(), bwkForced);
    ASSERT_NE(s->WantBan(), nullptr);
    EXPECT_EQ(s->WantBan()->Name(), U("A1"));
    EXPECT_EQ(r.Inst->Students()[1]->BWK(), bwkUnmeaning);
    EXPECT_EQ(r.Inst->NOSForced(), 1);
}

TEST_F(TaskBuilderTest, GivenGroupsComeFirstAndSameSoundGroupsFollow)
{
    sheetio::Sheet sheet = MakeSheet(
        {{"姓名", "语文"}, {"张三", "90"}, {"章三", "80"}, {"李四", "70"}, {"王五", "60"}, {"赵六", "50"}});
    TTaskBuildRequest req = Request(sheet);
    // Groups hold student numbers counted from 1. Repeats are dropped and the numbers sorted, so
    // 4, 5, 5 becomes 4,5 and 3, 1 becomes 1,3, while the groups themselves keep the order given.
    req.Groups = {{4, 5, 5}, {3, 1}};
    req.Brief = U("手写简述");
    TTaskBuildResult r = Build(req);
    ASSERT_TRUE(r.Inst) << r.Error.toStdString();
    ASSERT_EQ(r.Inst->Sans().Count(), 3);
    EXPECT_EQ(r.Inst->Sans()[0]->SanInfo().GetAsString(false), U("4,5"));
    EXPECT_EQ(r.Inst->Sans()[1]->SanInfo().GetAsString(false), U("1,3"));
    EXPECT_EQ(r.Inst->Sans()[2]->SanInfo().GetAsString(false), U("1,2")); // 张三 and 章三
    // The user's own groups are told apart from the ones found among the names.
    EXPECT_EQ(r.Inst->Sans()[0]->Origin(), TSanOrigin::Hand);
    EXPECT_EQ(r.Inst->Sans()[1]->Origin(), TSanOrigin::Hand);
    EXPECT_EQ(r.Inst->Sans()[2]->Origin(), TSanOrigin::SameSound);
    EXPECT_EQ(r.Inst->TaskBrief(), U("手写简述"));

    // Same-sound groups are found through the readings, so without readings only the two given
    // groups remain.
    req.XingmingYinEnabled = false;
    r = Build(req);
    ASSERT_TRUE(r.Inst);
    EXPECT_EQ(r.Inst->Sans().Count(), 2);
    EXPECT_TRUE(r.Inst->Students()[0]->XingmingYin().isEmpty());

    // The message counts groups from 1, so 99 is reported for group 2. Number 0 is refused because
    // numbering starts at 1, and 2, 2 is only one distinct student.
    for (const auto& [groups, error] : std::vector<std::pair<QList<QList<int>>, QString>>{
             {{{1, 2}, {3, 99}}, U("分散组第2组：序号99不存在！")},
             {{{0, 1}}, U("分散组第1组：序号0不存在！")},
             {{{2, 2}}, U("分散组第1组：至少需要2名不同的学生！")},
             {{{}}, U("分散组第1组：至少需要2名不同的学生！")}}) {
        req.Groups = groups;
        r = Build(req);
        EXPECT_FALSE(r.Inst);
        EXPECT_EQ(r.Error, error);
    }
}

} // namespace

namespace {

class TaskBuilderFixture : public testing::TestWithParam<const char*>
{
};

// The readers' fixture list: 姓名, 性别, 语文, 数学, 英语, 总分, 预设班级, with an empty third row.
TEST_P(TaskBuilderFixture, BuildsATaskFromARealWorkbook)
{
    EnsureApp();
    QString error;
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(
        QStringLiteral(ZEB_TEST_DATA "/sheetio/") + QString::fromUtf8(GetParam()), &error);
    ASSERT_TRUE(book) << error.toStdString();
    T字音Manager readings;
    TTaskBuildRequest r;
    r.Sheet = book->Sheets[0];
    r.SourceFileName = QStringLiteral(ZEB_TEST_DATA "/sheetio/") + QString::fromUtf8(GetParam());
    r.ClassNames = L({"1班", "2班"});
    r.Readings = &readings;
    // The rule book here is a temporary that lives until this statement ends, while the readings
    // last for the whole test.
    const TTaskBuildResult built = BuildTask(r, TCKBook::Defaults(), TUserPrefs(), *DefaultFNMRuleBook());
    ASSERT_TRUE(built.Inst) << built.Error.toStdString() << built.Findings.join(u'\n').toStdString();
    TInst& inst = *built.Inst;
    QStringList fields;
    for (int i = 0; i < inst.StudentFieldInfos().Count(); ++i)
        fields << inst.StudentFieldInfos()[i]->Name();
    EXPECT_EQ(fields, L({"序号", "姓名", "预设标识", "读音", "性别", "语文", "数学", "英语", "总分",
                         "预设班级", "录取班级"}));
    // The import ends at the empty third row.
    ASSERT_EQ(inst.Students().size(), 2u);
    const TStudent* first = inst.Students()[0];
    EXPECT_EQ(first->Xingming(), U("张三"));
    EXPECT_EQ(first->BWK(), bwkForced);
    // Compares addresses: the wanted class must be the very object in the task's class list, not
    // an equal copy.
    EXPECT_EQ(first->WantBan(), inst.Bans()[0]);
    ASSERT_NE(inst.neoZKMSubject(), nullptr);
    EXPECT_EQ(inst.neoZKMSubject()->MSubjectKind(), mskDK);
    // The total is a plain mark column of the sheet, so 275.5 is the imported value.
    EXPECT_DOUBLE_EQ(first->MSubjects()[static_cast<size_t>(inst.neoZKMSubject()->Index())].MarkValue, 275.5);
    // The extension is cut from the brief, which is why one expected text fits both formats.
    EXPECT_EQ(inst.TaskBrief(), U("libreoffice.学生名单"));
}

INSTANTIATE_TEST_SUITE_P(Formats, TaskBuilderFixture, testing::Values("libreoffice.xls", "libreoffice.xlsx"));

} // namespace
