// The wizard's two steps (import, then create over the edited table) and its 清空数据.

#include "core/import/taskbuilder.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/balancing/san.h"
#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/import/fnmrulebook.h"
#include "core/import/sheetdata.h"
#include "core/import/thefnmrulebook.h"
#include "core/import/xmrecordchecker.h"
#include "core/import/xmtable.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "core/pronunciation/ziyinmanager.h"

#include "importtestutil.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace {

// A full path, while the expected error texts quote just grade.xls: messages must name the file
// without its directories.
const QString kSource = QStringLiteral("/tmp/某校/grade.xls");

// Everything of a created task that the import and creation decide, one line per part.
QStringList Describe(const TInst& inst)
{
    // The parts come in a fixed order and keep the order of their lists, so two tasks with the
    // same content in another order count as different.
    QStringList out;
    QStringList parts;
    for (int i = 0; i < inst.StudentFieldInfos().Count(); ++i)
        parts << inst.StudentFieldInfos()[i]->Name();
    out << U("fields: ") + parts.join(u',');
    parts.clear();
    for (int i = 0; i < inst.Bans().Count(); ++i)
        parts << inst.Bans()[i]->Name();
    out << U("classes: ") + parts.join(u',');
    for (int i = 0; i < inst.MSubjects().Count(); ++i) {
        const TMSubject* m = inst.MSubjects()[i];
        // H and L give the number of parameters on the high and the low side of the subject, so a
        // difference in the balancing setup shows up as well.
        out << QStringLiteral("mark %1 %2 [%3] H%4 L%5")
                   .arg(m->Name())
                   .arg(m->MSubjectKind() == mskXK ? U("XK") : U("DK"))
                   .arg(m->XKCalcTermsAsString())
                   .arg(m->MextremeHLSides(meH)->Mexparas().Count())
                   .arg(m->MextremeHLSides(meL)->Mexparas().Count());
    }
    // The total subject and the total field are separate: a task with neither gives "total: - -1",
    // and a task where just one of them is set stays distinguishable.
    out << U("total: ") + (inst.neoZKMSubject() ? inst.neoZKMSubject()->Name() : U("-")) + u' ' +
               QString::number(inst._总分FieldInfo ? inst._总分FieldInfo->Index() : -1);
    for (int i = 0; i < inst.DSubjects().Count(); ++i)
        out << U("division ") + inst.DSubjects()[i]->Name();
    for (int i = 0; i < inst.Notes().Count(); ++i)
        out << U("note ") + inst.Notes()[i]->Name();
    for (const TStudent* s : inst.Students()) {
        // A student without a preset class leaves an empty part between two bars, so the later
        // parts keep their places.
        QStringList line{QString::number(s->SN1()), s->Xingming(), s->XingmingYin(),
                         QString::number(s->BWK()), s->WantBan() ? s->WantBan()->Name() : QString()};
        // A missing mark is written as "-" to keep it apart from a real 0.
        for (const TStudentMSubject& m : s->MSubjects())
            line << (m.MarkIsNull ? U("-") : QString::number(m.MarkValue));
        for (const TStudentDSubject& d : s->DSubjects())
            line << d.DivisionedItemAsString;
        for (const TStudentNote& n : s->Notes())
            line << n.Value;
        out << line.join(u'|');
    }
    for (int i = 0; i < inst.Sans().Count(); ++i)
        out << U("group ") + inst.Sans()[i]->SanInfo().GetAsString(false);
    return out;
}

// The wizard's state over one new task: the task, its student table and the candidate readings.
class TWizard
{
public:
    // The classes and the mark warning setting come from the wizard, not from the sheet, so they
    // are set once here and stay in place across imports and clearing.
    TWizard(const TUserPrefs& prefs, const QStringList& classes)
        : Inst(TCKBook::Defaults(), prefs), Table(&Inst)
    {
        Inst.SetBans(classes);
        Table.SetMarkWarningSetting(MarkWarningSettingOf(prefs));
    }

    // Maps the title row to columns with the rules, then lets ImportTaskRows fill the task, the
    // table and the candidates. On failure the reason is in Error and the three are left empty,
    // ready for another import; Warnings may be filled either way. The columns are not checked
    // beforehand, so a bad mapping has to be refused by ImportTaskRows.
    bool Import(const sheetio::Sheet& sheet, const TFNMRuleBook& rules, const T字音Manager& readings)
    {
        const TSheetData data = TSheetData::FromSheet(sheet);
        return ImportTaskRows(Inst, Table, data, MapImportColumns(data.TitleRow(), rules), kSource, readings,
                              &Candidates, nullptr, &Error, &Warnings);
    }

    // Column positions depend on the imported sheet, so they are looked up through the task's
    // field infos at each call and must not be kept across imports.
    int Field(TStudentFieldInfo* info) const { return Table.FieldIndexOf(info); }
    int NameField() const { return Field(Inst.StudentFieldInfos().XingmingItem); }
    int ReadingField() const { return Field(Inst.StudentFieldInfos().XingmingYinItem); }
    int MarkerField() const { return Field(Inst.StudentFieldInfos().BWKItem); }
    // The table has this field even when the sheet has no class column, which lets a class be
    // typed in after importing FourColumns.
    int ClassField() const { return Field(Inst.StudentFieldInfos().WantBanItem); }

    // Nothing of an import is left: no fields, subjects or notes, the table closed, no candidates.
    void ExpectCleared() const
    {
        // The classes are left out on purpose: they do not come from the import, and the next one
        // still needs them.
        EXPECT_EQ(Inst.StudentFieldInfos().Count(), 0);
        EXPECT_EQ(Inst.MSubjects().Count(), 0);
        EXPECT_EQ(Inst.DSubjects().Count(), 0);
        EXPECT_EQ(Inst.Notes().Count(), 0);
        // Has to be reset together with the fields, since it points to one of them.
        EXPECT_EQ(Inst._总分FieldInfo, nullptr);
        EXPECT_FALSE(Table.Active());
        EXPECT_EQ(Table.RowCount(), 0);
        EXPECT_EQ(Table.FieldCount(), 0);
        EXPECT_EQ(Table.XMap().Count(), 0);
        EXPECT_TRUE(Candidates.isEmpty());
    }

    // Must stay declared before Table, which gets its address in the constructor: members are
    // built in this order and destroyed in reverse.
    TInst Inst;
    TXMTable Table;
    // Keyed by the row number counted from 1, so the candidates of table row 0 are under key 1.
    QHash<int, QStringList> Candidates;
    QString Error;
    QStringList Warnings;
};

class NewTaskPhases : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        Rules = DefaultFNMRuleBook();
        // The entry for 单 gives it more than one reading. The readings test relies on SHan being
        // the one chosen for 单田芳, with the others remaining as candidates.
        ASSERT_TRUE(Readings.LoadFromDataset({{U("单"), U("SHan"), U("Dan")}}));
    }

    // Gives the reference result: BuildTask gets the same sheet, classes, preferences and groups
    // and does import and creation in a single call. Inst is null on failure, so callers test it
    // first.
    TTaskBuildResult BuildInOneGo(const sheetio::Sheet& sheet, const QStringList& classes,
                                  const TUserPrefs& prefs, const QList<QList<int>>& groups)
    {
        TTaskBuildRequest r;
        r.Sheet = sheet;
        r.SourceFileName = kSource;
        r.ClassNames = classes;
        r.Groups = groups;
        r.Readings = &Readings;
        return BuildTask(r, TCKBook::Defaults(), prefs, *Rules);
    }

    std::unique_ptr<TFNMRuleBook> Rules;
    T字音Manager Readings;
};

// Has neither a class nor a marker column. 张三 and 章三 sound the same, and 单田芳 has several possible
// readings, which gives the reading code something to do.
sheetio::Sheet FourColumns()
{
    return MakeSheet({{"姓名", "性别", "语文", "数学"},
                      {"张三", "男", "90", "80"},
                      {"章三", "女", "85", "95"},
                      {"单田芳", "男", "70", "60"},
                      {"赵六", "女", "88", "77"}});
}

// Two students have a class but the sheet has no marker column, so the markers must be derived. 林平
// has no 数学 mark, which tests a missing mark on the way through the table.
sheetio::Sheet PresetClassesAndNotes()
{
    return MakeSheet({{"姓名", "预设班级", "语文", "数学", "备注"},
                      {"林平", "2", "90", "", "转学"},
                      {"凌平", "", "85", "95", ""},
                      {"王五", "1", "70", "60", ""},
                      {"赵六", "", "30", "100", "住校"},
                      {"孙七", "", "88", "77", ""}});
}

// The sheet brings its own markers, which must then be kept as they are. The totals agree with the
// two subjects: 90 + 81 = 171, 85 + 95 = 180, 70 + 60 = 130.
sheetio::Sheet OwnMarkersAndTotal()
{
    return MakeSheet({{"姓名", "预设标识", "预设班级", "总分", "语文", "物理"},
                      {"张三", "优先", "1", "171", "90", "81"},
                      {"李四", "", "", "180", "85", "95"},
                      {"王五", "限定", "2", "130", "70", "60"}});
}

TEST_F(NewTaskPhases, ImportThenCreateGiveTheTaskBuildTaskGives)
{
    struct Case
    {
        const char* what;
        sheetio::Sheet sheet;
        bool sameSound;
        bool autoZK;
        // Students are numbered from 1: the group {2, 5, 3} reaches the last of five rows.
        QList<QList<int>> groups;
    };
    const QList<Case> cases = {
        {"sex and two subjects, automatic total", FourColumns(), true, true, {}},
        {"same-sound check off", FourColumns(), false, true, {{1, 4}}},
        {"preset classes without markers, a note", PresetClassesAndNotes(), true, true, {{2, 5, 3}}},
        {"no automatic total", PresetClassesAndNotes(), true, false, {}},
        {"own markers and a total column", OwnMarkersAndTotal(), true, true, {}},
    };
    const QStringList classes = L({"1", "2"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUserPrefs prefs;
        prefs.XingmingYinEnabled = c.sameSound;
        prefs.AutoZK = c.autoZK;
        const TTaskBuildResult built = BuildInOneGo(c.sheet, classes, prefs, c.groups);
        ASSERT_TRUE(built.Inst) << built.Error.toStdString() << built.Findings.join(u'\n').toStdString();

        TWizard wizard(prefs, classes);
        ASSERT_TRUE(wizard.Import(c.sheet, *Rules, Readings)) << wizard.Error.toStdString();
        TTaskBuildResult created;
        // The import's warnings are carried over by hand before creating, because BuildTask
        // returns those of both steps in one list and the two lists are compared below.
        created.Warnings = wizard.Warnings;
        ASSERT_TRUE(CreateTaskFromTable(wizard.Inst, wizard.Table, prefs, c.groups, created))
            << created.Error.toStdString() << created.Findings.join(u'\n').toStdString();
        EXPECT_EQ(Describe(wizard.Inst), Describe(*built.Inst));
        EXPECT_EQ(created.Warnings, built.Warnings);
        // Holds for the case with the same-sound check off too: the candidates are prepared
        // regardless of that preference.
        EXPECT_FALSE(wizard.Candidates.isEmpty());
    }
}

TEST_F(NewTaskPhases, ReadingsArePreparedAlsoWithoutTheSameSoundCheckAndFollowAnEditedName)
{
    TUserPrefs prefs;
    prefs.XingmingYinEnabled = false; // the user may tick it after the import
    TWizard wizard(prefs, L({"1", "2"}));
    ASSERT_TRUE(wizard.Import(FourColumns(), *Rules, Readings)) << wizard.Error.toStdString();
    EXPECT_EQ(wizard.Table.Text(2, wizard.ReadingField()), U("SHan Tian Fang"));
    EXPECT_EQ(wizard.Candidates.value(1), L({"ZHang San"}));
    // One entry for each of the four rows, including those with a single candidate.
    ASSERT_EQ(wizard.Candidates.size(), 4);

    struct Case
    {
        const char* name;
        const char* reading;
        QStringList candidates;
    };
    // The names are typed into row 0 one after another, so each case starts from what the previous
    // one left, and row 0 ends up as 张A.
    const QList<Case> cases = {
        {"单田芳", "SHan Tian Fang", L({"CHan Tian Fang", "Dan Tian Fang", "SHan Tian Fang"})},
        {"李四", "Li Si", L({"Li Si"})},
        {"张A", "ZHang", {}}, // a character without a reading: no candidates
    };
    // The second round passes no candidate map: the reading must still follow the name, while the
    // map stays as the first round left it.
    for (bool withCandidates : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QHash<int, QStringList> before = wizard.Candidates;
            wizard.Table.SetText(0, wizard.NameField(), U(c.name));
            RefreshRowXingmingYin(wizard.Table, 0, Readings, withCandidates ? &wizard.Candidates : nullptr);
            EXPECT_EQ(wizard.Table.Text(0, wizard.ReadingField()), U(c.reading));
            if (!withCandidates) {
                EXPECT_EQ(wizard.Candidates, before);
                continue;
            }
            // The order of the candidates is not part of what is tested, so a sorted copy is
            // compared.
            QStringList got = wizard.Candidates.value(1);
            got.sort();
            EXPECT_EQ(got, c.candidates);
            EXPECT_EQ(wizard.Candidates.value(2), before.value(2)); // other rows keep theirs
        }
    }
    // Ticked before creating: the students get the readings of the table.
    wizard.Inst.SetXingmingYinEnabled(true);
    TTaskBuildResult created;
    // prefs still has the same-sound check off; the switch set on the task itself is what counts
    // when creating.
    ASSERT_TRUE(CreateTaskFromTable(wizard.Inst, wizard.Table, prefs, {}, created));
    // A character without a reading is skipped, so 张A keeps the reading of its first character
    // alone.
    EXPECT_EQ(wizard.Inst.Students()[0]->XingmingYin(), U("ZHang"));
    EXPECT_EQ(wizard.Inst.Students()[2]->XingmingYin(), U("SHan Tian Fang"));
}

TEST_F(NewTaskPhases, MarkersFollowClassesEditedInTheGridUnlessTheSheetHadItsOwn)
{
    struct Case
    {
        const char* what;
        sheetio::Sheet sheet;
        int row;
        const char* newClass;
        const char* marker;  // the row's marker after SyncBWKWithWantBan
        bool checkedAlready; // whether the table check passes before the markers are synced
        bool created;
    };
    // Without a marker column the markers follow the classes: clearing the class of 林平 leaves a
    // marker without a class, which fails the check until syncing empties it, and a new class gets
    // 限定. With its own marker column the sheet's markers stay untouched, so clearing the class of
    // 王五 or giving one to 李四 leaves a mismatch that also stops the creation.
    const QList<Case> cases = {
        {"class cleared", PresetClassesAndNotes(), 0, "", "", false, true},
        {"class added", PresetClassesAndNotes(), 1, "1", "限定", true, true},
        {"no class column, class typed in the grid", FourColumns(), 3, "2", "限定", true, true},
        {"own marker column, class cleared", OwnMarkersAndTotal(), 2, "", "限定", false, false},
        {"own marker column, class added", OwnMarkersAndTotal(), 1, "2", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWizard wizard(TUserPrefs(), L({"1", "2"}));
        ASSERT_TRUE(wizard.Import(c.sheet, *Rules, Readings)) << wizard.Error.toStdString();
        wizard.Table.SetText(c.row, wizard.ClassField(), U(c.newClass));
        // Has to run before the sync below, which would already have repaired the derived markers.
        EXPECT_EQ(TXMDataChecker(L({"1", "2"}), wizard.Table).GetOk(), c.checkedAlready);

        SyncBWKWithWantBan(wizard.Table);
        EXPECT_EQ(wizard.Table.Text(c.row, wizard.MarkerField()), U(c.marker));
        TTaskBuildResult created;
        EXPECT_EQ(CreateTaskFromTable(wizard.Inst, wizard.Table, TUserPrefs(), {}, created), c.created)
            << created.Error.toStdString() << created.Findings.join(u'\n').toStdString();
        if (!c.created) {
            EXPECT_FALSE(created.Findings.isEmpty());
            EXPECT_TRUE(wizard.Inst.Students().empty()); // the user corrects the grid and tries again
            continue;
        }
        // Students are created in table order, so the row number is also the index of the student.
        const TStudent* s = wizard.Inst.Students()[static_cast<size_t>(c.row)];
        // Testing for a non-empty marker is enough, because the cases that get this far expect
        // either 限定 or nothing.
        EXPECT_EQ(s->BWK(), *c.marker ? bwkForced : bwkUnmeaning);
        EXPECT_EQ(s->WantBan() ? s->WantBan()->Name() : QString(), U(c.newClass));
    }
}

TEST_F(NewTaskPhases, AFailedImportNamesTheFileAndLeavesNothingBehind)
{
    sheetio::Sheet tooMany = MakeSheet({{"姓名", "语文"}});
    // The <= adds one student more than the limit, which gives the 20001 in the expected text; i %
    // 100 keeps the marks between 0 and 99.
    for (int i = 0; i <= kMaxNOSOfInst; ++i)
        tooMany.Rows.append(QStringList{QStringLiteral("学生%1").arg(i), QString::number(i % 100)});
    struct Case
    {
        const char* what;
        sheetio::Sheet sheet;
        QString error;
        QStringList warnings;
    };
    // The first case shows that warnings survive a failed import: the empty row ends the list
    // before any student, and the row below it is still counted.
    const QList<Case> cases = {
        {"nobody above the empty row", MakeSheet({{"姓名", "语文"}, {}, {"甲", "1"}}),
         U("导入“grade.xls”失败：名单中没有可导入的学生！"), L({"第2行为空行，其后的1行未导入"})},
        {"more students than a task may hold",
         tooMany,
         U("导入“grade.xls”失败：学生人数（20001人）超过上限：一个分班任务最多20000名学生！"),
         {}},
        {"columns not checked: two named 语文",
         MakeSheet({{"姓名", "语文", "语文"}, {"甲", "1", "2"}}),
         U("导入“grade.xls”失败：请确定字段不重名！"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWizard wizard(TUserPrefs(), L({"1", "2"}));
        // A planted leftover proves that a failure empties the map, rather than merely adding
        // nothing to it.
        wizard.Candidates.insert(99, L({"X"}));
        EXPECT_FALSE(wizard.Import(c.sheet, *Rules, Readings));
        EXPECT_EQ(wizard.Error, c.error);
        EXPECT_EQ(wizard.Warnings, c.warnings);
        wizard.ExpectCleared();

        // The task can take the next import.
        wizard.Error.clear();
        // No call to ClearImportedTask in between: the failed import has to clean up after itself.
        ASSERT_TRUE(wizard.Import(FourColumns(), *Rules, Readings)) << wizard.Error.toStdString();
        EXPECT_EQ(wizard.Table.RowCount(), 4);
    }
}

TEST_F(NewTaskPhases, ClearingThenImportingAgainGivesTheTaskOfTheSecondSheet)
{
    // The first sheet has markers and a total column that the second lacks, so anything left over
    // from it would show in the comparison at the end.
    TWizard wizard(TUserPrefs(), L({"1", "2"}));
    ASSERT_TRUE(wizard.Import(OwnMarkersAndTotal(), *Rules, Readings)) << wizard.Error.toStdString();
    ClearImportedTask(wizard.Inst, wizard.Table, &wizard.Candidates);
    wizard.ExpectCleared();

    ASSERT_TRUE(wizard.Import(PresetClassesAndNotes(), *Rules, Readings)) << wizard.Error.toStdString();
    TTaskBuildResult created;
    ASSERT_TRUE(CreateTaskFromTable(wizard.Inst, wizard.Table, TUserPrefs(), {}, created))
        << created.Error.toStdString() << created.Findings.join(u'\n').toStdString();
    // The reference task never saw the first sheet, so equal descriptions mean that clearing left
    // no trace in the result.
    const TTaskBuildResult built = BuildInOneGo(PresetClassesAndNotes(), L({"1", "2"}), TUserPrefs(), {});
    ASSERT_TRUE(built.Inst);
    EXPECT_EQ(Describe(wizard.Inst), Describe(*built.Inst));
}

} // namespace
