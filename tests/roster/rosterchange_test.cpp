/*
 * Exercises adding, removing and editing students in a task that is already divided. Divided
 * builds and divides a small task from a generated sheet; each operation then returns an outcome
 * holding a new task and a list of changes, while the task passed in stays as it was and can serve
 * as the baseline. Placement and EvaluationWith check the outcome independently, by comparing who
 * sits where and by scoring alternative placements. The last tests send changed tasks through the
 * task file and expect the same placement, numbers and evaluation back.
 */
#include "core/roster/rosterchange.h"

#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/common/randomsource.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/taskbuilder.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/taskfile/taskfile.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const TFNMRuleBook& Rules()
{
    // Built on first use and kept until the program ends, so the references handed out by Rules
    // and Readings stay valid for every task made from them.
    static const auto rules = DefaultFNMRuleBook();
    return *rules;
}

const T字音Manager& Readings()
{
    static const auto readings = Default字音Manager();
    return *readings;
}

QStringList Titles()
{
    return {QStringLiteral("姓名"),     QStringLiteral("性别"), QStringLiteral("预设标识"),
            QStringLiteral("预设班级"), QStringLiteral("语文"), QStringLiteral("数学")};
}

// A small divided grade: 3 classes of 4, one forced student.
std::unique_ptr<TInst> Divided(int students = 12, int classes = 3, bool wishesAndSameSound = false)
{
    TTaskBuildRequest request;
    request.Sheet.Name = QStringLiteral("高一");
    request.Sheet.Rows.append(Titles());
    // Sex alternates starting with 女, and the sixth student (i = 5) is forced into class 2, so at
    // least two classes are needed. With the flag on, i = 3, 10, 17 and so on wish for class 1.
    // The marks are fixed by arithmetic: for i = 2, 语文 is 60 + 74 % 41 = 93 and 数学 is 50 + 106 %
    // 47 = 62.
    for (int i = 0; i < students; ++i)
        request.Sheet.Rows.append(
            {QStringLiteral("学生%1").arg(i + 1), i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
             i == 5 ? QStringLiteral("限定")
                    : (wishesAndSameSound && i % 7 == 3 ? QStringLiteral("优先") : QString()),
             i == 5 ? QStringLiteral("2")
                    : (wishesAndSameSound && i % 7 == 3 ? QStringLiteral("1") : QString()),
             QString::number(60 + (i * 37) % 41), QString::number(50 + (i * 53) % 47)});
    for (int i = 1; i <= classes; ++i)
        request.ClassNames << QString::number(i);
    request.Readings = &Readings();
    request.XingmingYinEnabled = wishesAndSameSound;
    if (wishesAndSameSound) {
        // Row 0 holds the titles, so rows 1 to 3 are students 1 to 3. 林平 and 凌平 differ only
        // slightly in sound; later tests add 林苹 and 汪洋, which read like 林平 and 王阳.
        request.Sheet.Rows[1][0] = QStringLiteral("林平");
        request.Sheet.Rows[2][0] = QStringLiteral("凌平");
        request.Sheet.Rows[3][0] = QStringLiteral("王阳");
    }
    TUserPrefs prefs;
    prefs.OTCK = 20000;
    TTaskBuildResult built = BuildTask(request, TCKBook::Defaults(), prefs, Rules());
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(built.Inst) << built.Error.toStdString() << built.Findings.join(u'\n').toStdString();
    // The seed is set just before the division, so equal arguments give the same placement in
    // every test.
    TScopedRandomSeed seed(3);
    built.Inst->Execute(prefs.TripLimit());
    EXPECT_TRUE(built.Inst->Executed());
    return std::move(built.Inst);
}

// Keyed by number instead of by student pointer, so that two separate tasks can be compared. A
// student without a class maps to an empty string.
std::map<int, QString> Placement(const TInst& inst)
{
    std::map<int, QString> out;
    for (const TStudent* s : inst.Students())
        out[s->SN1()] = s->SettledBan() ? s->SettledBan()->Name() : QString();
    return out;
}

TStudentRow Row(const TInst& inst, const QString& name, const QString& sex, const QString& chinese,
                const QString& math, const QString& bwk = {}, const QString& ban = {})
{
    // Starting from the task's own empty row gives the division and mark lists the lengths this
    // task expects, so the indexed writes below fit.
    TStudentRow r = EmptyRowOf(inst);
    r.Xingming = name;
    r.BWK = bwk;
    r.WantBan = ban;
    r.Divisions[0] = sex;
    // Subjects are matched by name, so the row does not depend on the order in which the task
    // keeps them.
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        if (inst.MSubjects()[i]->Name() == QStringLiteral("语文"))
            r.Marks[i] = chinese;
        if (inst.MSubjects()[i]->Name() == QStringLiteral("数学"))
            r.Marks[i] = math;
    }
    return r;
}

// A result of 0 or 1 means the sizes are as even as they can be: 4, 4, 2 gives 2, while 4, 3, 3
// gives 1.
int Spread(const TInst& inst)
{
    return inst.Bans().MaxNOSOfBan() - inst.Bans().MinNOSOfBan();
}

// The task with the given rows placed as bans says, to score a placement by hand.
double EvaluationWith(const TInst& base, const TInst& after, int sn1, int banIndex)
{
    // Rows, SN1s and Bans are parallel lists: entry i of each belongs to the same student, so they
    // must be filled together. Everyone keeps the class they have in after, except sn1, who is put
    // into banIndex.
    TRosterRebuild r;
    for (const TStudent* s : after.Students()) {
        r.Rows.Rows.append(RowOfStudent(after, s->SN1()));
        r.SN1s.push_back(s->SN1());
        r.Bans.push_back(s->SN1() == sn1 ? banIndex : s->SettledBan()->Index());
    }
    QString error;
    auto t = RebuildTaskWithRoster(base, r, &error);
    EXPECT_TRUE(t) << error.toStdString();
    // The 0 only lets the function return; a failed rebuild has already been recorded by the line
    // above.
    return t ? t->EVBook().Evaluation() : 0;
}

TEST(AddStudents, TheChosenClassIsTheBestOfAllAndNobodyElseMoves)
{
    auto inst = Divided();
    const auto before = Placement(*inst);
    TRosterOutcome o = AddStudents(*inst,
                                   {Row(*inst, QStringLiteral("新生"), QStringLiteral("男"),
                                        QStringLiteral("99"), QStringLiteral("98"))},
                                   0, Readings(), Rules());
    ASSERT_TRUE(o.Inst) << o.Error.toStdString();
    ASSERT_EQ(o.Changes.size(), 1u);
    const TRosterChange& c = o.Changes[0];
    EXPECT_EQ(c.Kind, TRosterChange::TKind::Add);
    EXPECT_EQ(c.SN1, 13);
    EXPECT_EQ(c.Name, QStringLiteral("新生"));
    // There is a single change, so the evaluation it records must also be that of the finished
    // task.
    EXPECT_DOUBLE_EQ(c.EvaluationAfter, o.Inst->EVBook().Evaluation());
    auto after = Placement(*o.Inst);
    EXPECT_EQ(after[13], c.ToBan);
    // With the newcomer taken out, the rest of the map must match the old one exactly, which
    // proves that nobody else moved.
    after.erase(13);
    EXPECT_EQ(after, before);
    // Every class holds 4: each is allowed, and none scores better than the one chosen.
    const int chosen = o.Inst->Bans().GetBanByName(c.ToBan)->Index();
    // The chosen class is scored through the same rebuild as its rivals, so like is compared with
    // like, and 1e-9 absorbs rounding.
    const double best = EvaluationWith(*inst, *o.Inst, 13, chosen);
    for (int b = 0; b < o.Inst->Bans().Count(); ++b)
        EXPECT_LE(EvaluationWith(*inst, *o.Inst, 13, b), best + 1e-9) << "class " << b;
}

TEST(AddStudents, SizesStayWithinOneForcedStudentsGoToTheirClassAndNumbersContinue)
{
    auto inst = Divided();
    std::vector<TStudentRow> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(Row(*inst, QStringLiteral("插班%1").arg(i),
                           i % 2 ? QStringLiteral("男") : QStringLiteral("女"), QString::number(70 + i),
                           QString::number(80 - i)));
    // Added last, so this student gets number 18: twelve existing students, then five, then this
    // one.
    rows.push_back(Row(*inst, QStringLiteral("限定生"), QStringLiteral("女"), QStringLiteral("75"),
                       QStringLiteral("75"), QStringLiteral("限定"), QStringLiteral("3")));
    // The 2 stands where the test above passes 0 and sees no one else move; here Exchange records
    // may appear among the changes.
    TRosterOutcome o = AddStudents(*inst, rows, 2, Readings(), Rules());
    ASSERT_TRUE(o.Inst) << o.Error.toStdString();
    EXPECT_EQ(o.Inst->Students().GetNOS(), 18);
    EXPECT_EQ(o.Inst->Students().back()->SN1(), 18);
    EXPECT_EQ(o.Inst->Students().GetBySN1(18)->SettledBan()->Name(), QStringLiteral("3"));
    // Eighteen students in three classes can only differ by at most one if every class has six.
    EXPECT_LE(Spread(*o.Inst), 1);
    // One is the student forced by Divided, the other is the newcomer sent to class 3.
    EXPECT_EQ(o.Inst->NOSForced(), 2);
    // Exchanges, when any, each raised the evaluation.
    for (const TRosterChange& c : o.Changes)
        if (c.Kind == TRosterChange::TKind::Exchange) {
            EXPECT_GT(c.EvaluationAfter, c.EvaluationBefore);
        }
    EXPECT_TRUE(o.Inst->Executed());
}

TEST(RemoveStudents, SizesAreRestoredByOneMoveAndNumbersAreNotReused)
{
    auto inst = Divided();
    // Two students of one class: the sizes then differ by two.
    const TBan* ban = inst->Students().GetBySN1(1)->SettledBan();
    // Only students with no preset are picked. A class of four includes at most the one forced
    // student, so two can always be found.
    std::vector<int> gone;
    for (const TStudent* s : ban->Students())
        if (gone.size() < 2 && s->BWK() == bwkUnmeaning)
            gone.push_back(s->SN1());
    ASSERT_EQ(gone.size(), 2u);

    // Passing false leaves the sizes at 4, 4 and 2 and only proposes the move; passing true below
    // carries it out. Both calls start from the same inst, so the first must not have altered it.
    TRosterOutcome proposed = RemoveStudents(*inst, gone, false);
    ASSERT_TRUE(proposed.Inst) << proposed.Error.toStdString();
    EXPECT_EQ(Spread(*proposed.Inst), 2);
    ASSERT_EQ(proposed.Proposed.size(), 1u);
    EXPECT_EQ(proposed.Proposed[0].ToBan, ban->Name());

    TRosterOutcome o = RemoveStudents(*inst, gone, true);
    ASSERT_TRUE(o.Inst);
    EXPECT_EQ(o.Inst->Students().GetNOS(), 10);
    // Ten students in three classes must end as 4, 3 and 3.
    EXPECT_LE(Spread(*o.Inst), 1);
    int moves = 0;
    for (const TRosterChange& c : o.Changes)
        moves += c.Kind == TRosterChange::TKind::Move;
    EXPECT_EQ(moves, 1);
    TStudent* s = nullptr;
    EXPECT_FALSE(o.Inst->Students().FindBySN1(gone[0], s));
    // Student 12 holds the highest number and must survive the removal, since the 13 expected
    // below follows from it.
    EXPECT_TRUE(o.Inst->Students().FindBySN1(12, s));
    EXPECT_EQ(s->SN1(), 12);

    // A late arrival after that takes 13, not a number that was freed.
    TRosterOutcome added = AddStudents(*o.Inst,
                                       {Row(*o.Inst, QStringLiteral("新生"), QStringLiteral("女"),
                                            QStringLiteral("80"), QStringLiteral("80"))},
                                       0, Readings(), Rules());
    ASSERT_TRUE(added.Inst) << added.Error.toStdString();
    EXPECT_EQ(added.Inst->Students().back()->SN1(), 13);
    // After the move, this class and the one that gave up a student both have three, so size alone
    // leaves two candidates. The expectation therefore also rests on the seed and on the marks in
    // this test.
    EXPECT_EQ(added.Changes[0].ToBan, ban->Name());
}

TEST(EditStudent, AMarkChangesTheEvaluationAndNobodyMoves)
{
    auto inst = Divided();
    const auto before = Placement(*inst);
    // Student 3 is already 女 in the generated sheet, so in effect this edit only raises 数学 from 62
    // to 100.
    TRosterOutcome o = EditStudent(
        *inst, 3,
        {{QStringLiteral("数学"), QStringLiteral("100")}, {QStringLiteral("性别"), QStringLiteral("女")}},
        Readings(), Rules());
    ASSERT_TRUE(o.Inst) << o.Error.toStdString() << o.Findings.join(u'\n').toStdString();
    EXPECT_EQ(Placement(*o.Inst), before);
    const TStudentRow row = RowOfStudent(*o.Inst, 3);
    EXPECT_EQ(row.Divisions[0], QStringLiteral("女"));
    ASSERT_EQ(o.Changes.size(), 1u);
    EXPECT_EQ(o.Changes[0].Kind, TRosterChange::TKind::Edit);
    EXPECT_TRUE(o.Changes[0].Detail.contains(QStringLiteral("数学"))) << o.Changes[0].Detail.toStdString();
    EXPECT_NE(o.EvaluationAfter, o.EvaluationBefore);
    // The task's own record of its input goes with it.
    inst->SetInputWarnings({QStringLiteral("名单有一条警告")});
    // Edits the original again rather than the first outcome, because the warning was set on the
    // original after that outcome had been made.
    TRosterOutcome again =
        EditStudent(*inst, 3, {{QStringLiteral("数学"), QStringLiteral("99")}}, Readings(), Rules());
    ASSERT_TRUE(again.Inst);
    EXPECT_EQ(again.Inst->InputWarnings(), inst->InputWarnings());
    EXPECT_EQ(again.Inst->ID(), inst->ID());
    EXPECT_EQ(again.Inst->InputDigest(), inst->InputDigest());
}

// Asked for, the best exchange for the corrected student: the best of every partner 调班 proposes.
TEST(EditStudent, TheBestExchangeWhenAskedFor)
{
    auto inst = Divided();
    TRosterOutcome o =
        EditStudent(*inst, 3, {{QStringLiteral("数学"), QStringLiteral("20")}}, Readings(), Rules(), true);
    ASSERT_TRUE(o.Inst) << o.Error.toStdString();
    // The correction comes first and the exchange second, so the exchange's evaluations are
    // measured with the new mark already in place.
    ASSERT_EQ(o.Changes.size(), 2u);
    EXPECT_EQ(o.Changes[1].Kind, TRosterChange::TKind::Exchange);
    EXPECT_EQ(o.Changes[1].SN1, 3);
    EXPECT_GT(o.Changes[1].EvaluationAfter, o.Changes[1].EvaluationBefore);
    // No partner does better than the one taken.
    TRosterOutcome corrected =
        EditStudent(*inst, 3, {{QStringLiteral("数学"), QStringLiteral("20")}}, Readings(), Rules());
    ASSERT_TRUE(corrected.Inst);
    TStudent* s = corrected.Inst->Students().GetBySN1(3);
    for (TStudent* partner : corrected.Inst->Students()) {
        // Presets rule a partner out, and a swap within one class would change nothing.
        if (partner->BWK() != bwkUnmeaning || partner->SettledBan() == s->SettledBan())
            continue;
        s->ExchangeWithAnother(partner);
        EXPECT_LE(corrected.Inst->EVBook().Evaluation(), o.Changes[1].EvaluationAfter + 1e-9);
        // The second exchange undoes the first, so each partner is tried from the same placement.
        // Without it the swaps would pile up and the scores could not be compared.
        s->ExchangeWithAnother(partner);
    }
}

TEST(RosterChanges, BadInputIsRefusedWithAClearMessage)
{
    auto inst = Divided();
    struct Case
    {
        const char* What;
        TRosterOutcome Outcome;
        const char* Expected;
    };
    // All the calls run while this array is being built, before anything is checked. An empty
    // Expected means that some message is required but its wording is left open.
    Case cases[] = {
        {"unknown number", RemoveStudents(*inst, {99}, true), "没有序号为“99”的学生"},
        {"edit unknown number",
         EditStudent(*inst, 99, {{QStringLiteral("数学"), QStringLiteral("1")}}, Readings(), Rules()),
         "没有序号为“99”的学生"},
        {"unknown column",
         EditStudent(*inst, 1, {{QStringLiteral("物理"), QStringLiteral("1")}}, Readings(), Rules()),
         "本任务没有“物理”列"},
        {"mark not a number",
         EditStudent(*inst, 1, {{QStringLiteral("数学"), QStringLiteral("abc")}}, Readings(), Rules()), ""},
        {"forced without class",
         EditStudent(*inst, 1, {{QStringLiteral("预设标识"), QStringLiteral("限定")}}, Readings(), Rules()),
         ""},
        {"class not of the task",
         AddStudents(*inst,
                     {Row(*inst, QStringLiteral("甲"), QStringLiteral("男"), QStringLiteral("1"),
                          QStringLiteral("1"), QStringLiteral("限定"), QStringLiteral("9"))},
                     0, Readings(), Rules()),
         ""},
    };
    for (Case& c : cases) {
        EXPECT_FALSE(c.Outcome.Inst) << c.What;
        // A refusal may explain itself through Error or through Findings; one of them is enough.
        EXPECT_FALSE(c.Outcome.Error.isEmpty() && c.Outcome.Findings.isEmpty()) << c.What;
        if (*c.Expected) {
            EXPECT_EQ(c.Outcome.Error, QString::fromUtf8(c.Expected)) << c.What;
        }
    }
    // None of the refused calls, the removal and the addition included, may have changed the size
    // of the original task.
    EXPECT_EQ(inst->Students().GetNOS(), 12);
}

TEST(ReadNewStudents, ColumnsOfTheTaskOnly)
{
    auto inst = Divided();
    sheetio::Sheet sheet;
    // The columns come in a different order from the task's and 语文 is left out; both must be
    // accepted.
    sheet.Rows.append({QStringLiteral("姓名"), QStringLiteral("数学"), QStringLiteral("性别")});
    sheet.Rows.append({QStringLiteral("甲"), QStringLiteral("88"), QStringLiteral("男")});
    std::vector<TStudentRow> rows;
    QString error;
    QStringList findings;
    ASSERT_TRUE(ReadNewStudents(*inst, sheet, Rules(), Readings(), &rows, &error, &findings))
        << error.toStdString() << findings.join(u'\n').toStdString();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Xingming, QStringLiteral("甲"));
    EXPECT_EQ(rows[0].Divisions[0], QStringLiteral("男"));

    // Renaming one title is enough to have the whole sheet refused, and the message must quote the
    // unknown column.
    sheet.Rows[0][1] = QStringLiteral("物理");
    rows.clear();
    EXPECT_FALSE(ReadNewStudents(*inst, sheet, Rules(), Readings(), &rows, &error, &findings));
    EXPECT_TRUE(error.contains(QStringLiteral("“物理”"))) << error.toStdString();
}

// A late arrival whose name sounds like a student's joins that student's same-sound group, and the
// group is spread: the two end in different classes.
TEST(AddStudents, SameSoundGroupsAreFoundAgainAndSpread)
{
    auto inst = Divided(60, 5, true);
    // This pointer belongs to the old task. The new task has its own student objects, so the match
    // below goes by number, while added comes from the new task and can be looked up by pointer.
    const TStudent* alike = inst->Students().GetBySN1(1); // 林平
    TRosterOutcome o = AddStudents(*inst,
                                   {Row(*inst, QStringLiteral("林苹"), QStringLiteral("男"),
                                        QStringLiteral("80"), QStringLiteral("80"))},
                                   0, Readings(), Rules());
    ASSERT_TRUE(o.Inst) << o.Error.toStdString();
    const TStudent* added = o.Inst->Students().back();
    bool grouped = false;
    // Groups of any other origin are passed over, so the test succeeds only if the sound of the
    // name brought the two together.
    for (int g = 0; g < o.Inst->Sans().Count(); ++g) {
        const TSan* san = o.Inst->Sans()[g];
        const auto& m = san->Members();
        if (san->Origin() == TSanOrigin::SameSound && std::find(m.begin(), m.end(), added) != m.end())
            grouped =
                std::any_of(m.begin(), m.end(), [&](const TStudent* s) { return s->SN1() == alike->SN1(); });
    }
    EXPECT_TRUE(grouped);
    EXPECT_NE(added->SettledBan()->Name(), o.Inst->Students().GetBySN1(1)->SettledBan()->Name());
}

// The changed task saved and read back scores as it did in memory: the file holds all of it.
TEST(RosterChanges, AChangedTaskReadsBackWithItsEvaluation)
{
    auto inst = Divided(60, 5, true);
    std::vector<TStudentRow> rows{
        Row(*inst, QStringLiteral("汪洋"), QStringLiteral("男"), QStringLiteral("90"), QStringLiteral("91")),
        Row(*inst, QStringLiteral("林苹"), QStringLiteral("女"), QStringLiteral("60"), QStringLiteral("61"),
            QStringLiteral("优先"), QStringLiteral("2"))};
    TRosterOutcome added = AddStudents(*inst, rows, 3, Readings(), Rules());
    ASSERT_TRUE(added.Inst) << added.Error.toStdString();
    // Applied to the result of the addition, so the second task carries both kinds of change: 62
    // students less three, with a gap in the numbers at 7 to 9.
    TRosterOutcome removed = RemoveStudents(*added.Inst, {7, 8, 9}, true);
    ASSERT_TRUE(removed.Inst) << removed.Error.toStdString();
    // The pointers only borrow the tasks, which added and removed keep alive through the loop.
    for (const TInst* t : {added.Inst.get(), removed.Inst.get()}) {
        QString error;
        auto back = DecodeTaskFile(EncodeTaskFile(*t, TTaskFileExtras()), nullptr, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_NEAR(back->EVBook().Evaluation(), t->EVBook().Evaluation(), 1e-9);
        EXPECT_EQ(Placement(*back), Placement(*t));
    }
}

TEST(RosterChanges, TheTaskFileKeepsNumbersAndHistoryInFormat2)
{
    auto inst = Divided();
    TTaskFileExtras plain;
    QString error;
    TTaskFileExtras read;
    // A task whose roster was never changed is still written in the plain format; the changed one
    // below must report the other.
    ASSERT_TRUE(DecodeTaskFile(EncodeTaskFile(*inst, plain), &read, &error));
    EXPECT_EQ(read.WriterFormat, kTaskFileFormatPlain);

    TRosterOutcome o = RemoveStudents(*inst, {4}, true);
    ASSERT_TRUE(o.Inst);
    TTaskFileExtras extras;
    // The exchange is stored as history only: the placement read back must equal that of o.Inst,
    // so decoding does not carry it out again. AfterExchanges = 1 puts the roster change after
    // this single exchange.
    extras.HandExchanges = {{1, 2}};
    extras.RosterChanges = o.Changes;
    extras.RosterChanges[0].AfterExchanges = 1;
    auto back = DecodeTaskFile(EncodeTaskFile(*o.Inst, extras), &read, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(read.WriterFormat, kTaskFileFormat);
    EXPECT_EQ(read.RosterChanges, extras.RosterChanges);
    EXPECT_EQ(Placement(*back), Placement(*o.Inst));
    EXPECT_NEAR(back->EVBook().Evaluation(), o.Inst->EVBook().Evaluation(), 1e-9);
    TStudent* s = nullptr;
    // The gap at 4 must survive the file. If students were renumbered on reading, 4 would be found
    // again and 12 would be missing.
    EXPECT_FALSE(back->Students().FindBySN1(4, s));
    EXPECT_TRUE(back->Students().FindBySN1(12, s));
}

} // namespace
