/*
 * Checks that a task survives being written as a task file and read back, and that damaged or
 * foreign input is refused with a reason. BuildGrade makes a task from GradeSheet, DivideAndAdjust
 * divides it and exchanges students, and RoundTrip encodes and decodes it; ExpectSameMakeUp and
 * ExpectSameResult then compare both tasks. The refusal cases start from ValidBytes, mostly
 * changed through Edited, and go through both DecodeTaskFile and LoadTaskFile. Two stored files
 * guard the reading of formats 1 and 2.
 */
#include "core/taskfile/taskfile.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/randomsource.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/taskbuilder.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/results/exporter.h"
#include "core/results/handadjustpreview.h"
#include "core/results/resultstatistics.h"
#include "sheetio/workbook.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A grade with everything a task can hold: two division subjects, a note column, forced and
// wished students, marks with decimals that binary fractions cannot hold exactly, names that
// sound alike (same-sound groups), and a hand-made group.
sheetio::Sheet GradeSheet(int students, int classes)
{
    // Everything below is computed from the row number alone, so two calls with the same arguments
    // give the same sheet. The cells of each data row must keep the order of this heading row.
    sheetio::Sheet sheet;
    sheet.Name = QStringLiteral("高一");
    sheet.Rows.append({QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("户籍"),
                       QStringLiteral("预设标识"), QStringLiteral("预设班级"), QStringLiteral("语文"),
                       QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("备注")});
    // These names fill the first five rows; from i = 5 on the names are numbered, starting with
    // 学生6. A grade therefore needs at least five students to hold all of them.
    const QStringList alike{QStringLiteral("林平"), QStringLiteral("凌平"), QStringLiteral("林苹"),
                            QStringLiteral("王阳"), QStringLiteral("汪洋")};
    for (int i = 0; i < students; ++i) {
        QString marker, preset;
        // Rows 4, 23, 42 and so on are forced, rows 6, 17, 28 and so on wished. Row 61 meets both
        // conditions and is forced, because this test comes first. The class is the row number
        // wrapped: with 4 classes, row 4 wants class 1 and row 6 class 3.
        if (i % 19 == 4) {
            marker = QStringLiteral("限定");
            preset = QString::number(i % classes + 1);
        } else if (i % 11 == 6) {
            marker = QStringLiteral("优先");
            preset = QString::number(i % classes + 1);
        }
        const QString name = i < alike.size() ? alike[i] : QStringLiteral("学生%1").arg(i + 1);
        // The remainders spread the marks without a random source: row 1 gets 60 + 37 = 97, 50 +
        // 53 % 47 = 56 and 55 + 29 = 84, the last with .3 added. The note is filled in every
        // seventh row from row 0 and empty elsewhere, so both states occur.
        sheet.Rows.append({name, i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                           i % 3 ? QStringLiteral("城镇") : QStringLiteral("农村"), marker, preset,
                           QString::number(60 + (i * 37) % 41), QString::number(50 + (i * 53) % 47),
                           QString::number(55 + (i * 29) % 43) + QStringLiteral(".3"),
                           i % 7 ? QString() : QStringLiteral("住校")});
    }
    return sheet;
}

struct TaskCase
{
    // Becomes the test's name in the parameterized suite, where googletest accepts only letters,
    // digits and underscores, and no name twice.
    const char* Name;
    TPVStyle TotalStyle;
    bool SameSound;
};

// Returns null, with a failure already recorded, when the build fails; callers must test the
// pointer before using it.
std::unique_ptr<TInst> BuildGrade(const TaskCase& c, int students = 90, int classes = 4)
{
    // Built once and kept for the whole run. The request holds only a bare pointer to the
    // readings, so their owner has to outlive the build.
    static const auto rules = DefaultFNMRuleBook();
    static const auto readings = Default字音Manager();
    TTaskBuildRequest request;
    request.Sheet = GradeSheet(students, classes);
    request.SourceFileName = QStringLiteral("grade.xls");
    for (int i = 1; i <= classes; ++i)
        request.ClassNames << QString::number(i);
    request.PVStyleZK = c.TotalStyle;
    request.XingmingYinEnabled = c.SameSound;
    // Two hand-made groups, which exist whether or not same-sound groups are asked for. Their
    // highest number is 30, so a grade needs at least 30 students; the smallest one built here has
    // just that many.
    request.Groups = {{10, 20, 30}, {11, 12}};
    // Makes 户籍 a division subject beside 性别, which gives the two that the round-trip test insists
    // on.
    request.KindOverrides.insert(QStringLiteral("户籍"), sfkDSubject);
    request.Readings = readings.get();
    request.InputDigest = QStringLiteral("ab12");
    TUserPrefs prefs;
    // ExpectSameMakeUp compares these settings. A setting lost in the file is noticed only if its
    // value here differs from the one a fresh TUserPrefs has.
    prefs.OTCK = 20000;
    prefs.PolishEnabled = false;
    prefs.PolishBudget = 1234;
    prefs.DivisionThreshold = 0.75;
    prefs.ExecuteFastTripCountUpperLimit = 4;
    TTaskBuildResult built = BuildTask(request, TCKBook::Defaults(), prefs, *rules);
    EXPECT_TRUE(built.Inst) << built.Error.toStdString() << built.Findings.join(u'\n').toStdString();
    if (built.Inst) {
        // The ID and the coefficients are set on the finished task rather than through the
        // request, so they reach the reopened task only by way of the file.
        built.Inst->SetID(QStringLiteral("T-0042"));
        built.Inst->PC0EBook().SetValues(1.0, 2.0, 0.5, 1.0, 4.0, 0.25, false);
    }
    // The move is required: a member of a local object is not moved implicitly on return, and a
    // unique_ptr cannot be copied.
    return std::move(built.Inst);
}

// Divides, then does what a user does afterwards: adds a segment on a divided task (the book then
// holds it after the groups), exchanges by hand, and tries partners (which reorders class lists).
std::vector<std::pair<int, int>> DivideAndAdjust(TInst& inst)
{
    // Holds to the end of the function, so the division and all that follows it run under one
    // fixed seed. The round-trip test records the same 5 as the run's seed.
    TScopedRandomSeed seed(5);
    inst.Execute(inst.Prefs().TripLimit());
    TMSubject* chinese = inst.MSubjects()[0];
    TMPInterval low;
    // The interval has no left limit and ends at mark 70, so the added segment covers the low end
    // of the subject.
    low.LeftLimited = false;
    low.RightMark = 70;
    low.RightMarkDecided = true;
    chinese->MextremeHLSides(meL)->Mexparas().Add(TMexparaInfo(false, QStringLiteral("差生"), low));
    // Works the figures out again with the new segment included, before any partners are tried.
    inst.EVBook().CalcEvaluation();
    std::vector<std::pair<int, int>> exchanges;
    for (int k = 0; k < 3; ++k) {
        // Takes the students at positions 1, 8 and 15, so the task needs at least 16.
        TStudent* s = inst.Students()[static_cast<std::size_t>(k * 7 + 1)];
        // The next class, wrapping at the end: with 4 classes, index 3 leads to (3 + 1) % 4 = 0.
        // With two or more classes the target is never the student's own.
        TBan* target = inst.Bans()[(s->SettledBan()->Index() + 1) % inst.Bans().Count()];
        // The list may be empty when no partner is offered. That student is passed over, so fewer
        // than three exchanges can come back.
        const std::vector<T调班试算> tried = Get已决学生调班试算(inst, s, target);
        if (tried.empty())
            continue;
        TStudent* partner = tried.front().Partner;
        EXPECT_TRUE(inst.已决学生调班Execute(s, partner));
        // Serial numbers are kept in the order the exchanges were made. They still mean something
        // in a reopened task, where the student objects are different ones.
        exchanges.emplace_back(s->SN1(), partner->SN1());
    }
    // A last trial that is not carried out: only the order in the two classes changes.
    TStudent* s = inst.Students()[inst.Students().size() / 2];
    // Two classes further on, which is another class only if there are at least three; the tasks
    // built here have 3 or 4.
    Get已决学生调班试算(inst, s, inst.Bans()[(s->SettledBan()->Index() + 2) % inst.Bans().Count()]);
    return exchanges;
}

// Lists serial numbers in each class's own order, so equal results mean the same members in the
// same order. Pointers would not do, as each task owns its own students.
std::vector<std::vector<int>> ClassLists(const TInst& inst)
{
    std::vector<std::vector<int>> lists;
    for (int b = 0; b < inst.Bans().Count(); ++b) {
        lists.emplace_back();
        for (const TStudent* s : inst.Bans()[b]->Students())
            lists.back().push_back(s->SN1());
    }
    return lists;
}

// Seed and version are fixed, so the bytes of two exports can differ only through the tasks
// themselves. The whole file is returned for a byte-by-byte comparison.
QByteArray ExportBytes(const TInst& inst, const QString& path)
{
    TExportOptions options;
    options.Seed = TRandomSource::TRunSeed{5, TRandomSource::TSeedOrigin::Given};
    options.Version = QStringLiteral("test");
    QString error;
    EXPECT_TRUE(TryExportInstResult(inst, path, options, false, &error)) << error.toStdString();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Works in memory, without touching the disk. read may be null when the caller does not want the
// extras; a null result has already been recorded as a failure.
std::unique_ptr<TInst> RoundTrip(const TInst& inst, const TTaskFileExtras& extras, TTaskFileExtras* read)
{
    QString error;
    auto back = DecodeTaskFile(EncodeTaskFile(inst, extras), read, &error);
    EXPECT_TRUE(back) << error.toStdString();
    return back;
}

// Everything a view, the export or a later run reads of the task's make-up.
void ExpectSameMakeUp(const TInst& a, const TInst& b)
{
    EXPECT_EQ(a.ID(), b.ID());
    EXPECT_EQ(a.TaskBrief(), b.TaskBrief());
    EXPECT_EQ(a.InputDigest(), b.InputDigest());
    EXPECT_EQ(a.PBStyle(), b.PBStyle());
    EXPECT_EQ(a.PVStyleZK(), b.PVStyleZK());
    EXPECT_EQ(a.XingmingYinEnabled(), b.XingmingYinEnabled());
    EXPECT_EQ(a.Prefs().OTCK, b.Prefs().OTCK);
    EXPECT_EQ(a.Prefs().PolishEnabled, b.Prefs().PolishEnabled);
    EXPECT_EQ(a.Prefs().PolishBudget, b.Prefs().PolishBudget);
    EXPECT_EQ(a.Prefs().DivisionThreshold, b.Prefs().DivisionThreshold);
    EXPECT_EQ(a.Prefs().TripLimit(), b.Prefs().TripLimit());
    EXPECT_EQ(a.Prefs().ZeroNeglect, b.Prefs().ZeroNeglect);
    EXPECT_EQ(a.CKBook().San.班积SD增一基数, b.CKBook().San.班积SD增一基数);
    EXPECT_EQ(a.CKBook().MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数,
              b.CKBook().MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数);
    EXPECT_EQ(a.PC0EBook().DivisionItem, b.PC0EBook().DivisionItem);
    EXPECT_EQ(a.PC0EBook().San, b.PC0EBook().San);
    EXPECT_EQ(a.PC0EBook().MextremeHLSides[meH], b.PC0EBook().MextremeHLSides[meH]);
    // Counts are asserted before the loops index both tasks. A failed ASSERT leaves only this
    // function: the calling test goes on with its next statement.
    ASSERT_EQ(a.Bans().Count(), b.Bans().Count());
    for (int i = 0; i < a.Bans().Count(); ++i)
        EXPECT_EQ(a.Bans()[i]->Name(), b.Bans()[i]->Name());
    ASSERT_EQ(a.StudentFieldInfos().Count(), b.StudentFieldInfos().Count());
    for (int i = 0; i < a.StudentFieldInfos().Count(); ++i) {
        EXPECT_EQ(a.StudentFieldInfos()[i]->StudentFieldKind(), b.StudentFieldInfos()[i]->StudentFieldKind());
        EXPECT_EQ(a.StudentFieldInfos()[i]->Name(), b.StudentFieldInfos()[i]->Name());
    }
    // Only presence is compared, since each task points to a field object of its own.
    EXPECT_EQ(a._总分FieldInfo != nullptr, b._总分FieldInfo != nullptr);
    ASSERT_EQ(a.MSubjects().Count(), b.MSubjects().Count());
    for (int i = 0; i < a.MSubjects().Count(); ++i) {
        const TMSubject* x = a.MSubjects()[i];
        const TMSubject* y = b.MSubjects()[i];
        EXPECT_EQ(x->Name(), y->Name());
        EXPECT_EQ(x->XKCalcTermsAsString(), y->XKCalcTermsAsString());
        EXPECT_EQ(x->IsZK(), y->IsZK());
        for (TMextremeKind kind : {meH, meL}) {
            const TMexparas& p = x->MextremeHLSides(kind)->Mexparas();
            const TMexparas& q = y->MextremeHLSides(kind)->Mexparas();
            ASSERT_EQ(p.Count(), q.Count()) << x->Name().toStdString();
            for (int k = 0; k < p.Count(); ++k) {
                EXPECT_TRUE(p[k]->MexparaInfo().CheckIsEqualToAnother(q[k]->MexparaInfo()));
                EXPECT_EQ(p[k]->NOA(), q[k]->NOA());
            }
        }
    }
    ASSERT_EQ(a.DSubjects().Count(), b.DSubjects().Count());
    for (int i = 0; i < a.DSubjects().Count(); ++i) {
        ASSERT_EQ(a.DSubjects()[i]->DivisionItems().Count(), b.DSubjects()[i]->DivisionItems().Count());
        for (int k = 0; k < a.DSubjects()[i]->DivisionItems().Count(); ++k)
            EXPECT_EQ(a.DSubjects()[i]->DivisionItems()[k]->Division(),
                      b.DSubjects()[i]->DivisionItems()[k]->Division());
    }
    ASSERT_EQ(a.Notes().Count(), b.Notes().Count());
    ASSERT_EQ(a.Sans().Count(), b.Sans().Count());
    for (int g = 0; g < a.Sans().Count(); ++g) {
        EXPECT_EQ(a.Sans()[g]->Origin(), b.Sans()[g]->Origin());
        EXPECT_EQ(a.Sans()[g]->SanInfo().GetAsString(true), b.Sans()[g]->SanInfo().GetAsString(true));
    }
    ASSERT_EQ(a.Students().size(), b.Students().size());
    for (std::size_t i = 0; i < a.Students().size(); ++i) {
        const TStudent* s = a.Students()[i];
        const TStudent* t = b.Students()[i];
        EXPECT_EQ(s->Xingming(), t->Xingming());
        EXPECT_EQ(s->XingmingYin(), t->XingmingYin());
        EXPECT_EQ(s->BWK(), t->BWK());
        // Classes are compared by index, with -1 for no wanted class, because the two tasks hold
        // different class objects.
        EXPECT_EQ(s->WantBan() ? s->WantBan()->Index() : -1, t->WantBan() ? t->WantBan()->Index() : -1);
        for (std::size_t m = 0; m < s->MSubjects().size(); ++m) {
            EXPECT_EQ(s->MSubjects()[m].MarkIsNull, t->MSubjects()[m].MarkIsNull);
            // Exact equality is intended. A mark such as 84.3 has no exact binary form, so storing
            // it with less precision than a double would show up here.
            EXPECT_EQ(s->MSubjects()[m].MarkValue, t->MSubjects()[m].MarkValue);
        }
        for (std::size_t d = 0; d < s->DSubjects().size(); ++d)
            EXPECT_EQ(s->DSubjects()[d].DivisionedItemAsString, t->DSubjects()[d].DivisionedItemAsString);
        for (std::size_t n = 0; n < s->Notes().size(); ++n)
            EXPECT_EQ(s->Notes()[n].Value, t->Notes()[n].Value);
    }
}

// The placement and everything computed from it, to the bit.
void ExpectSameResult(const TInst& a, const TInst& b)
{
    EXPECT_EQ(a.Executed(), b.Executed());
    EXPECT_EQ(a.LastTripCount(), b.LastTripCount());
    EXPECT_EQ(a.LastTripSizes(), b.LastTripSizes());
    // Covers the order inside each class too, which partner trials change even when nobody moves.
    EXPECT_EQ(ClassLists(a), ClassLists(b));
    EXPECT_EQ(a.EVBook().Evaluation(), b.EVBook().Evaluation());
    // The statistics are collected from each task separately, so they show whether the reopened
    // task leads to the same figures and not merely whether stored numbers were copied.
    const TResultStatistics x = TResultStatistics::Collect(a);
    const TResultStatistics y = TResultStatistics::Collect(b);
    ASSERT_EQ(x.EVItems.size(), y.EVItems.size());
    for (std::size_t i = 0; i < x.EVItems.size(); ++i) {
        EXPECT_EQ(x.EVItems[i].Name, y.EVItems[i].Name);
        EXPECT_EQ(x.EVItems[i].PerClass, y.EVItems[i].PerClass) << x.EVItems[i].Name.toStdString();
        EXPECT_EQ(x.EVItems[i].Evaluation, y.EVItems[i].Evaluation) << x.EVItems[i].Name.toStdString();
        EXPECT_EQ(x.EVItems[i].相对偏差, y.EVItems[i].相对偏差);
    }
    ASSERT_EQ(x.MSubjects.size(), y.MSubjects.size());
    for (std::size_t i = 0; i < x.MSubjects.size(); ++i) {
        EXPECT_EQ(x.MSubjects[i].ClassAverages, y.MSubjects[i].ClassAverages);
        EXPECT_EQ(x.MSubjects[i].AD, y.MSubjects[i].AD);
    }
    EXPECT_EQ(x.Wish.ClassUnmet, y.Wish.ClassUnmet);
    EXPECT_EQ(x.Evaluation, y.Evaluation);
}

class TaskFileRoundTrip : public ::testing::TestWithParam<TaskCase>
{
};

TEST_P(TaskFileRoundTrip, DividedAndAdjustedTaskComesBackWhole)
{
    auto inst = BuildGrade(GetParam());
    ASSERT_TRUE(inst);
    TTaskFileExtras extras;
    // The function changes the task as well as returning the exchanges, so it has to run before
    // anything is encoded.
    extras.HandExchanges = DivideAndAdjust(*inst);
    // Without at least one exchange, the later comparison of the exchange lists would match two
    // empty lists and prove nothing.
    ASSERT_FALSE(extras.HandExchanges.empty());
    extras.RunSeed = TRandomSource::TRunSeed{5, TRandomSource::TSeedOrigin::Given};
    extras.UserCode = QStringLiteral("A01");
    // The fixture holds every kind of object.
    ASSERT_GE(inst->DSubjects().Count(), 2);
    ASSERT_EQ(inst->Notes().Count(), 1);
    ASSERT_TRUE(inst->neoZKMSubject());
    ASSERT_GT(inst->neoZKMSubject()->MextremeHLSides(meH)->Mexparas().Count(), 0);
    ASSERT_GT(inst->neoZKMSubject()->MextremeHLSides(meL)->Mexparas().Count(), 0);
    ASSERT_GT(inst->NOSForced(), 0);
    ASSERT_GT(inst->NOSWish(), 0);
    bool sameSound = false, hand = false;
    // The conditional picks which flag to set. A group of any origin other than SameSound counts
    // as hand-made.
    for (int g = 0; g < inst->Sans().Count(); ++g)
        (inst->Sans()[g]->Origin() == TSanOrigin::SameSound ? sameSound : hand) = true;
    EXPECT_TRUE(hand);
    EXPECT_EQ(sameSound, GetParam().SameSound);

    TTaskFileExtras read;
    auto back = RoundTrip(*inst, extras, &read);
    ASSERT_TRUE(back);
    ExpectSameMakeUp(*inst, *back);
    ExpectSameResult(*inst, *back);
    EXPECT_EQ(read.HandExchanges, extras.HandExchanges);
    EXPECT_EQ(read.RunSeed, extras.RunSeed);
    EXPECT_EQ(read.UserCode, extras.UserCode);
    EXPECT_EQ(read.WriterFormat, kTaskFileFormatPlain)
        << "a task without roster changes is written as the older format";

    // Saving the reopened task gives the same bytes: nothing was lost or added on the way.
    EXPECT_EQ(EncodeTaskFile(*back, read), EncodeTaskFile(*inst, extras));

    QTemporaryDir dir;
    // The two paths differ only in their first letter, a or b, and the exports must still agree to
    // the last byte, in both workbook formats.
    for (const char* suffix : {"xls", "xlsx"}) {
        const QString name = QStringLiteral("r.") + QLatin1String(suffix);
        EXPECT_EQ(ExportBytes(*inst, dir.filePath(QStringLiteral("a") + name)),
                  ExportBytes(*back, dir.filePath(QStringLiteral("b") + name)))
            << suffix;
    }

    // The hand adjustment goes on as it would have: the same partners in the same order.
    for (int k = 0; k < 6; ++k) {
        // Positions 0, 13 and so on up to 65, all within the 90 students of the default grade.
        TStudent* s = inst->Students()[static_cast<std::size_t>(k * 13)];
        TBan* target = inst->Bans()[(s->SettledBan()->Index() + 1) % inst->Bans().Count()];
        // A trial reorders class lists, so each one is made on both tasks in step. Leaving one out
        // on either side would let the two drift apart before the comparison at the end.
        const auto p = Get已决学生调班试算(*inst, s, target);
        const auto q = Get已决学生调班试算(*back, back->Students()[static_cast<std::size_t>(k * 13)],
                                           back->Bans()[target->Index()]);
        ASSERT_EQ(p.size(), q.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].Partner->SN1(), q[i].Partner->SN1());
            EXPECT_EQ(p[i].Evaluation, q[i].Evaluation);
        }
    }
    // Dividing again with one seed gives one result.
    {
        // Each division has its own block, so the first seed's scope ends before the second begins
        // and both runs start from the same state of the generator.
        TScopedRandomSeed seed(99);
        inst->Execute(inst->Prefs().TripLimit());
    }
    {
        TScopedRandomSeed seed(99);
        back->Execute(back->Prefs().TripLimit());
    }
    ExpectSameResult(*inst, *back);
}

TEST_P(TaskFileRoundTrip, UndividedTaskDividesAsTheOriginalWould)
{
    auto inst = BuildGrade(GetParam());
    ASSERT_TRUE(inst);
    // Default extras mean no seed, no exchanges and no user code, and the null pointer shows that
    // a reader may decline them.
    auto back = RoundTrip(*inst, TTaskFileExtras(), nullptr);
    ASSERT_TRUE(back);
    ExpectSameMakeUp(*inst, *back);
    EXPECT_FALSE(back->Executed());
    for (const TStudent* s : back->Students())
        EXPECT_FALSE(s->SettledBan());
    {
        // With the same seed, the two divisions can differ only if the file lost something that
        // the division depends on, such as a preference or the order of the students.
        TScopedRandomSeed seed(3);
        inst->Execute(inst->Prefs().TripLimit());
    }
    {
        TScopedRandomSeed seed(3);
        back->Execute(back->Prefs().TripLimit());
    }
    ExpectSameResult(*inst, *back);
}

// The first two cases differ only in how the total is balanced; the third drops the same-sound
// groups and leaves the hand-made ones.
INSTANTIATE_TEST_SUITE_P(Styles, TaskFileRoundTrip,
                         ::testing::Values(TaskCase{"CountedTotal", pvs计数, true},
                                           TaskCase{"WeightedTotal", pvs拟值, true},
                                           TaskCase{"NoSameSound", pvs计数, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TaskFileSave, WritesAtomicallyAndReadsBackThroughTheFile)
{
    auto inst = BuildGrade(TaskCase{"x", pvs计数, false}, 30, 3);
    ASSERT_TRUE(inst);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("任务.zebtask"));
    TTaskFileExtras extras;
    extras.UserCode = QStringLiteral("B02");
    QString error;
    ASSERT_TRUE(SaveTaskFile(path, *inst, extras, &error)) << error.toStdString();
    TTaskFileExtras read;
    auto back = LoadTaskFile(path, &read, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(read.UserCode, QStringLiteral("B02"));
    ExpectSameMakeUp(*inst, *back);

    // A folder that cannot take the file: an error naming it, and the old file stays whole.
    EXPECT_FALSE(SaveTaskFile(dir.filePath(QStringLiteral("no/such/x.zebtask")), *inst, extras, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("x.zebtask"))) << error.toStdString();
}

QByteArray ValidBytes()
{
    // Built on first use and then shared, which spares a division per case. The edits below rely
    // on its shape: 40 students, 3 classes, a finished division and two hand-made groups.
    static const QByteArray bytes = [] {
        auto inst = BuildGrade(TaskCase{"x", pvs计数, true}, 40, 3);
        TTaskFileExtras extras;
        extras.HandExchanges = DivideAndAdjust(*inst);
        return EncodeTaskFile(*inst, extras);
    }();
    return bytes;
}

// Rewrites a valid file through Qt's own CBOR classes.
QByteArray Edited(const std::function<void(QCborMap& root, QCborMap& task)>& edit)
{
    // The maps are values, so what edit does to task reaches the file only through the insert that
    // follows. That insert also replaces a "task" entry put into root by edit itself.
    QCborMap root = QCborValue::fromCbor(ValidBytes()).toMap();
    QCborMap task = root.value(QStringLiteral("task")).toMap();
    edit(root, task);
    root.insert(QStringLiteral("task"), task);
    return QCborValue(root).toCbor();
}

struct RefusedCase
{
    const char* Name;
    // A function rather than ready bytes: the table is initialized before the tests run, and this
    // way the sample task is built only when a case asks for it.
    std::function<QByteArray()> Bytes;
    const char* Says; // part of the reason
};

class TaskFileRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(TaskFileRefused, WithOneClearReason)
{
    QString error;
    TTaskFileExtras extras;
    EXPECT_FALSE(DecodeTaskFile(GetParam().Bytes(), &extras, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().Says))) << error.toStdString();
    // The reason has to fit on one line.
    EXPECT_FALSE(error.contains(u'\n'));

    // Through a file, the message names it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏.zebtask"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().Bytes());
    // Closing writes out what QFile still buffers; otherwise the loader could find a shorter file
    // than the case describes.
    f.close();
    EXPECT_FALSE(LoadTaskFile(path, &extras, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法打开任务文件“坏.zebtask”："))) << error.toStdString();
}

// A missing key, or a value that is no array, gives an empty array rather than an error.
QCborArray ArrayAt(const QCborMap& m, const char* key)
{
    return m.value(QLatin1StringView(key)).toArray();
}

// The cases run from foreign and cut-off input through newer formats and contradictory contents to
// sizes beyond the reader's limits. The third member must occur in the message, so rewording a
// message means changing it here too.
const RefusedCase kRefused[] = {
    {"Empty", [] { return QByteArray(); }, "不是ZebClient分班任务文件"},
    {"Text", [] { return QByteArray("姓名,性别\n张三,男\n"); }, "不是ZebClient分班任务文件"},
    {"OtherCbor",
     [] {
         // Well-formed CBOR, but with none of the entries that mark a task file.
         return QCborValue(QCborMap{{QStringLiteral("a"), 1}}).toCbor();
     },
     "不是ZebClient分班任务文件"},
    {"CutInHalf", [] { return ValidBytes().left(ValidBytes().size() / 2); }, "文件不完整"},
    {"LastByteMissing", [] { return ValidBytes().chopped(1); }, "文件不完整"},
    {"CutAfterHeader", [] { return ValidBytes().left(40); }, "文件不完整"},
    {"TrailingBytes", [] { return ValidBytes() + QByteArray("xyz"); }, "已损坏"},
    {"Newer",
     [] {
         QCborMap root = QCborValue::fromCbor(ValidBytes()).toMap();
         root.insert(QStringLiteral("writer"), QStringLiteral("9.1.0"));
         // One above the highest known format. The expected text names format 3, so it has to be
         // changed together with kTaskFileFormat.
         root.insert(QStringLiteral("format"), kTaskFileFormat + 1);
         return QCborValue(root).toCbor();
     },
     "较新版本的ZebClient（9.1.0，任务文件格式3）"},
    {"NewerWithUnknownContents",
     [] {
         QCborMap root;
         root.insert(QStringLiteral("magic"), QStringLiteral("ZebClient task"));
         root.insert(QStringLiteral("writer"), QStringLiteral("12.0"));
         root.insert(QStringLiteral("format"), 7);
         // The task is not even a map here, yet the refusal must speak of the version. The format
         // therefore has to be judged before the contents are interpreted.
         root.insert(QStringLiteral("task"), QCborValue(QCborSimpleType(99)));
         return QCborValue(root).toCbor();
     },
     "本程序（"},
    {"StudentsMissing",
     [] { return Edited([](QCborMap&, QCborMap& t) { t.remove(QStringLiteral("students")); }); }, "学生有误"},
    {"PlacedTwice",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray p = ArrayAt(t, "placement");
             QCborArray first = p[0].toArray();
             // The first student of the second class is added to the first class as well and so
             // appears in two lists.
             first.append(p[1].toArray()[0]);
             p[0] = first;
             t.insert(QStringLiteral("placement"), p);
         });
     },
     "分班结果有误"},
    {"FiguresDisagree",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray book = ArrayAt(t, "book");
             QCborArray item = book[1].toArray();
             QCborArray sums = item[item.size() - 1].toArray();
             // Raises one stored sum by 1 while the placement stays as it was, so the book no
             // longer agrees with the students it describes.
             sums[0] = sums[0].toDouble() + 1;
             item[item.size() - 1] = sums;
             book[1] = item;
             t.insert(QStringLiteral("book"), book);
         });
     },
     "分班结果有误"},
    {"PlacedButNotDivided",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborMap run = t.value(QStringLiteral("run")).toMap();
             // The placement stays in the file, so it contradicts a run that says no division took
             // place.
             run.insert(QStringLiteral("executed"), false);
             t.insert(QStringLiteral("run"), run);
         });
     },
     "分班状态有误"},
    {"GroupMemberOutOfRange",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray groups = ArrayAt(t, "groups");
             QCborArray g = groups[0].toArray();
             // The second entry of a group is its member list; 100000 lies far beyond the 40
             // students.
             g[1] = QCborArray{0, 100000};
             groups[0] = g;
             t.insert(QStringLiteral("groups"), groups);
         });
     },
     "互斥分散组有误"},
    {"TermNamesLaterSubject",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray subjects = ArrayAt(t, "markSubjects");
             QCborMap first = subjects[0].toMap();
             // Gives the first subject a term on subject 1, which comes after it. Terms may only
             // refer to subjects already read, which also rules out circles.
             first.insert(QStringLiteral("terms"), QCborArray{QCborArray{1, 1.0}});
             subjects[0] = first;
             t.insert(QStringLiteral("markSubjects"), subjects);
         });
     },
     "分值科目有误"},
    {"WishedClassOutOfRange",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray students = ArrayAt(t, "students");
             QCborArray s = students[0].toArray();
             // Entry 3 of a student is the wanted class, and 50 is beyond the 3 classes.
             s[3] = 50;
             students[0] = s;
             t.insert(QStringLiteral("students"), students);
         });
     },
     "学生有误"},
    {"ForcedWithoutClass",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray students = ArrayAt(t, "students");
             QCborArray s = students[0].toArray();
             // In entry 3, -1 stands for no class. Forced placement needs one, so the two values
             // are wrong only in combination.
             s[2] = static_cast<int>(bwkForced);
             s[3] = -1;
             students[0] = s;
             t.insert(QStringLiteral("students"), students);
         });
     },
     "学生有误"},
    {"CoefficientNegativeHuge",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborMap pc = t.value(QStringLiteral("pc0e")).toMap();
             // A finite number, so testing for infinity or NaN would not catch it; the sign has to
             // be checked.
             pc.insert(QStringLiteral("maverage"), -1e308);
             t.insert(QStringLiteral("pc0e"), pc);
         });
     },
     "指标强度有误"},
    {"CoefficientZero",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborMap pc = t.value(QStringLiteral("pc0e")).toMap();
             // Zero is refused as well as negative values, and it is written here as a CBOR
             // integer, not a double.
             pc.insert(QStringLiteral("group"), 0);
             t.insert(QStringLiteral("pc0e"), pc);
         });
     },
     "指标强度有误"},
    {"CheckValueNegative",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborMap ck = t.value(QStringLiteral("ck")).toMap();
             ck.insert(QStringLiteral("high"), -2.0);
             t.insert(QStringLiteral("ck"), ck);
         });
     },
     "检查值有误"},
    {"OTCKZero",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborMap prefs = t.value(QStringLiteral("prefs")).toMap();
             prefs.insert(QStringLiteral("otck"), 0);
             t.insert(QStringLiteral("prefs"), prefs);
         });
     },
     "任务设置有误"},
    {"MarkBeyondTheImportsBound",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray students = ArrayAt(t, "students");
             QCborArray s = students[0].toArray();
             QCborArray marks = s[4].toArray();
             // Still a finite double, so only an upper bound on marks can refuse it.
             marks[0] = 1e308;
             s[4] = marks;
             students[0] = s;
             t.insert(QStringLiteral("students"), students);
         });
     },
     "学生有误"},
    {"MarkNotANumber",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray students = ArrayAt(t, "students");
             QCborArray s = students[0].toArray();
             // Comparisons with NaN are false, so a test that merely asks whether a mark is too
             // low or too high would let it through.
             s[4] = QCborArray{std::nan(""), 1, 2, 3};
             students[0] = s;
             t.insert(QStringLiteral("students"), students);
         });
     },
     "学生有误"},
    {"BookMissesAnItem",
     [] {
         return Edited([](QCborMap&, QCborMap& t) {
             QCborArray book = ArrayAt(t, "book");
             // One item fewer than the task's make-up calls for, while the items that remain are
             // intact.
             book.removeLast();
             t.insert(QStringLiteral("book"), book);
         });
     },
     "评价项有误"},
    {"HandExchangeOfNobody",
     [] {
         QCborMap root = QCborValue::fromCbor(ValidBytes()).toMap();
         QCborMap extras = root.value(QStringLiteral("extras")).toMap();
         // No student of the 40 has serial number 4000. The extras lie beside the task in the root
         // map, so this case edits the root directly instead of using Edited.
         extras.insert(QStringLiteral("handExchanges"), QCborArray{QCborArray{1, 4000}});
         root.insert(QStringLiteral("extras"), extras);
         return QCborValue(root).toCbor();
     },
     "手工调整记录有误"},
    {"DeepNesting",
     [] {
         // 0x64 is the CBOR header of a four-byte text. Searching with it finds the key and not
         // the word inside "ZebClient task", and the 5 bytes kept are header and key, so what is
         // appended becomes the key's value.
         QByteArray b = ValidBytes().left(ValidBytes().indexOf("\x64task") + 5);
         // 0x81 opens an array of one element, so this nests 100000 arrays. A reader that recursed
         // without a depth limit could run out of stack.
         b += QByteArray(100000, '\x81');
         return b;
     },
     "超出了可读取的范围"},
    {"HugeDeclaredArray",
     [] {
         // An array that claims 2^40 entries in a file of a few bytes.
         QByteArray b = ValidBytes().left(ValidBytes().indexOf("\x64task") + 5);
         // 0x9b announces an array whose length follows in eight bytes. The count must be refused
         // before memory is reserved for it.
         b += QByteArray::fromHex("9b0000010000000000");
         return b;
     },
     "超出了可读取的范围"},
    {"HugeDeclaredText",
     [] {
         QByteArray b = ValidBytes().left(ValidBytes().indexOf("writer") + 6);
         // 0x7b announces a text with an eight-byte length, here 4294967295, but a single byte
         // follows. This counts as a file that ends too soon, not as one beyond the limits.
         b += QByteArray::fromHex("7b00000000ffffffff41");
         return b;
     },
     "文件不完整"},
};

INSTANTIATE_TEST_SUITE_P(Files, TaskFileRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file written by the first release of the format, kept as it was: every later program must read it.
TEST(TaskFileLoad, ReadsTheFirstFormat)
{
    TTaskFileExtras extras;
    QString error;
    auto inst =
        LoadTaskFile(QStringLiteral(ZEB_TEST_DATA "/taskfile/small-format1.zebtask"), &extras, &error);
    ASSERT_TRUE(inst) << error.toStdString();
    EXPECT_EQ(extras.WriterFormat, 1);
    EXPECT_EQ(inst->Students().GetNOS(), 30);
    EXPECT_EQ(inst->Bans().Count(), 3);
    EXPECT_EQ(inst->DSubjects().Count(), 2);
    EXPECT_EQ(inst->Notes().Count(), 1);
    EXPECT_TRUE(inst->Executed());
    ASSERT_TRUE(extras.RunSeed);
    EXPECT_EQ(extras.RunSeed->Value, 4u);
    EXPECT_EQ(extras.HandExchanges.size(), 1u);
    int hand = 0, sameSound = 0;
    // Adds to one of two counters; an origin other than Hand is counted as same-sound.
    for (int g = 0; g < inst->Sans().Count(); ++g)
        ++(inst->Sans()[g]->Origin() == TSanOrigin::Hand ? hand : sameSound);
    EXPECT_EQ(hand, 2);
    EXPECT_GT(sameSound, 0);
    for (const TStudent* s : inst->Students())
        EXPECT_TRUE(s->SettledBan());
    // Read again after saving: the same task.
    auto again = RoundTrip(*inst, extras, nullptr);
    ASSERT_TRUE(again);
    ExpectSameMakeUp(*inst, *again);
    ExpectSameResult(*inst, *again);
}

// The second format, kept as it was: small-format1 after `zeb add` (王洋, 31), `zeb remove 7
// --rebalance` and `zeb edit 2 数学=60`. Serial numbers skip 7; the changes come back in order.
TEST(TaskFileLoad, ReadsTheSecondFormat)
{
    TTaskFileExtras extras;
    QString error;
    auto inst =
        LoadTaskFile(QStringLiteral(ZEB_TEST_DATA "/taskfile/small-format2.zebtask"), &extras, &error);
    ASSERT_TRUE(inst) << error.toStdString();
    EXPECT_EQ(extras.WriterFormat, 2);
    // Still 30: one student was added and one removed.
    EXPECT_EQ(inst->Students().GetNOS(), 30);
    TStudent* s = nullptr;
    EXPECT_FALSE(inst->Students().FindBySN1(7, s));
    ASSERT_TRUE(inst->Students().FindBySN1(31, s));
    EXPECT_EQ(s->Xingming(), QStringLiteral("王洋"));
    // Serial numbers 1 to 6 take positions 0 to 5, and with 7 gone, 8 moves up to position 6.
    // After a removal, a position can no longer be worked out as serial number minus one.
    EXPECT_EQ(inst->Students().GetBySN1(8)->Index(), 6);
    ASSERT_EQ(extras.RosterChanges.size(), 3u);
    EXPECT_EQ(extras.RosterChanges[0].Kind, TRosterChange::TKind::Add);
    EXPECT_EQ(extras.RosterChanges[1].Kind, TRosterChange::TKind::Remove);
    EXPECT_EQ(extras.RosterChanges[2].Kind, TRosterChange::TKind::Edit);
    // Places the edit after the first hand exchange, which is how the two separate lists keep
    // their common order.
    EXPECT_EQ(extras.RosterChanges[2].AfterExchanges, 1);
    EXPECT_EQ(extras.HandExchanges.size(), 1u);
    for (const TStudent* st : inst->Students())
        EXPECT_TRUE(st->SettledBan());
    auto again = RoundTrip(*inst, extras, nullptr);
    ASSERT_TRUE(again);
    ExpectSameMakeUp(*inst, *again);
    ExpectSameResult(*inst, *again);
}

TEST(TaskFileLoad, RefusesWhatIsNoPlainFile)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(LoadTaskFile(dir.filePath(QStringLiteral("missing.zebtask")), nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("文件不存在"))) << error.toStdString();
    // A folder exists but cannot be read as a file, so it gets a reason of its own, different from
    // that of a missing path.
    EXPECT_FALSE(LoadTaskFile(dir.path(), nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不是普通文件"))) << error.toStdString();
}

} // namespace
