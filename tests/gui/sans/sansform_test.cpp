/*
 * Drives the group list dialog through its named child widgets and compares what its list shows
 * with what the task holds. Edits stay in the dialog until "应用" or "确定" brings them into the task,
 * which the tests follow through Groups and the SansChanged signal. Member dialogs and pickers
 * open modally inside a click, so the TModalDriver steps that answer them are queued before that
 * click. The last test compares the evaluation of a divided task with that of a second task built
 * in another order.
 */
#include "gui/sans/sansform.h"

#include "sansfixture.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/messagebox.h"
#include "support/modaldriver.h"

#include "core/division/ban.h"
#include "core/division/evbook.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace sansfixture;

namespace {

// The widgets are found by object name, and findChild gives null for a name that does not exist,
// so renaming a widget in the dialog means renaming it here too.
QTreeWidget* List(const TFMSans& d)
{
    return d.findChild<QTreeWidget*>(QStringLiteral("sansTreeWidget"));
}

// Each row as "members|origin".
QStringList Rows(const TFMSans& d)
{
    QStringList out;
    QTreeWidget* list = List(d);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
    return out;
}

// Takes any QWidget, so it serves the group list dialog as well as the member dialogs handed to
// the driver's steps.
QPushButton* Button(const QWidget& d, const char* name)
{
    return d.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The old selection is dropped first, so an empty list leaves no row selected. The row numbers
// have to exist in the list.
void Select(const TFMSans& d, const QList<int>& rows)
{
    List(d)->clearSelection();
    for (int r : rows)
        List(d)->topLevelItem(r)->setSelected(true);
}

// A step for the member dialog: "移入组员" with the numbers typed into the picker, then "确定".
// The picker opens in a nested loop, so the click is posted and the member dialog is handed back
// to the driver for its "确定".
std::function<void(QWidget*)> MoveInThenOk(TModalDriver& driver, const QString& numbers)
{
    // The driver is captured by reference and has to outlive the step; the numbers are copied.
    // This part runs when the member dialog comes up and only prepares what follows.
    return [&driver, numbers](QWidget* san) {
        // Put at the front because the picker is the next dialog to open, ahead of anything the
        // test queued itself.
        driver.Steps.prepend([san, numbers](QWidget* picker) {
            picker->findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))->setText(numbers);
            // Reset before the picker's "确定", because the member dialog is the next to be driven
            // once the picker has closed, and it has been driven once already.
            san->setProperty("zebDriven", false);
            picker->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        // Index 1 is right behind the picker step just prepended, so steps queued by the test
        // still come after both.
        driver.Steps.insert(1, [](QWidget* again) { Button(*again, "okButton")->click(); });
        // A direct click would not return until the picker had closed, and this step would still
        // be running while the picker needs its own.
        QTimer::singleShot(0, Button(*san, "moveInButton"), &QPushButton::click);
    };
}

} // namespace

// Each test builds its own task, document and dialog, in that order, so that they are destroyed in
// reverse and the dialog never outlives what it refers to.
class TSansFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function. The shown boxes and the next answer are static
    // state of TMessageBox and would otherwise carry over from one test to the next.
    void init()
    {
        TMessageBox::ClearShown();
        TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    }

    void showsTheGroupsWithTheirOrigin()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        TFMSans d(doc);
        QCOMPARE(d.windowTitle(), QStringLiteral("互斥分散组"));
        QCOMPARE(
            d.findChild<QLabel*>(QStringLiteral("descriptionLabel"))->text(),
            QStringLiteral(
                "“互斥分散组”用于强行拆散某些特定关系学生组合，如早恋学生、不良小团体、同名同音或读音易混学生"
                "（须在任务新建时启用\"同名同音易混读音自动识别\"）等。"));
        // The list shows number and name together, with numbers counted from 1, while Students()
        // is indexed from 0.
        QCOMPARE(Rows(d), (QStringList{QStringLiteral("1张三,2章三,3张山|同音姓名"),
                                       QStringLiteral("4李四,5王五|手工")}));
        QCOMPARE(List(d)->headerItem()->text(1), QStringLiteral("来源"));
        QStringList menu;
        for (QAction* a : List(d)->actions())
            menu << a->text();
        QCOMPARE(menu, (QStringList{QStringLiteral("新建"), QStringLiteral("修改"), QStringLiteral("删除"),
                                    QStringLiteral("清空")}));
        QCOMPARE(Button(d, "newButton")->text(), QStringLiteral("自定义组"));
        QCOMPARE(Button(d, "applyButton")->text(), QStringLiteral("应用"));
    }

    // A new group is the user's; "确定" applies it after the groups there were.
    void newGroupThroughThePicker()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        // The spy is connected before the dialog exists, so a signal sent while the dialog is
        // being built would be counted as well.
        QSignalSpy changed(&doc, &TInstDocument::SansChanged);
        TFMSans d(doc);
        TModalDriver driver;
        driver.Steps << MoveInThenOk(driver, QStringLiteral("9,6"));
        Button(d, "newButton")->click();
        QVERIFY2(driver.Unexpected.isEmpty(), qPrintable(driver.Unexpected.join(u',')));
        // An empty queue shows that the member dialog and the picker both opened and were
        // answered.
        QVERIFY(driver.Steps.isEmpty());
        // Typed as "9,6" but listed as 6 and 9: a group shows its members by number, not in the
        // order they were entered.
        QCOMPARE(Rows(d).last(), QStringLiteral("6赵六,9周九|手工"));
        QCOMPARE(inst->Sans().Count(), 2); // not applied yet
        Button(d, "okButton")->click();
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Groups(*inst), (QStringList{QStringLiteral("1,2,3|同音姓名"), QStringLiteral("4,5|手工"),
                                             QStringLiteral("6,9|手工")}));
        // Student number 6 sits at index 5. Membership is asked of the applied group as well as
        // read from its text.
        QVERIFY(inst->Sans()[2]->IsMember(inst->Students()[5]));
    }

    // A same-sound group edited by the user stays a same-sound group, in its place; the flags follow.
    void editKeepsPositionAndOrigin()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        TFMSans d(doc);
        TModalDriver driver;
        driver.Steps << [](QWidget* san) {
            auto* members = san->findChild<QListWidget*>(QStringLiteral("membersListWidget"));
            // Members are listed by number, so item 2 of the group 1, 2, 3 is 张山.
            members->item(2)->setSelected(true);
            Button(*san, "moveOutButton")->click();
            Button(*san, "okButton")->click();
        };
        Select(d, {0});
        d.findChild<QAction*>(QStringLiteral("editAction"))->trigger();
        QVERIFY(driver.Unexpected.isEmpty());
        QCOMPARE(Rows(d).first(), QStringLiteral("1张三,2章三|同音姓名"));
        Button(d, "okButton")->click();
        QCOMPARE(Groups(*inst), (QStringList{QStringLiteral("1,2|同音姓名"), QStringLiteral("4,5|手工")}));
        // Index 2 is 张山, who was moved out; 章三 at index 1 has to remain a member.
        QVERIFY(!inst->Sans()[0]->IsMember(inst->Students()[2]));
        QVERIFY(inst->Sans()[0]->IsMember(inst->Students()[1]));
    }

    // "修改" needs exactly one selected row; a cancelled member dialog changes nothing.
    void editNeedsOneRowAndCancelKeepsIt()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        TFMSans d(doc);
        TModalDriver driver;
        // No step is queued for the two triggers, one with two rows selected and one with none, so
        // a dialog opened by either would end up in driver.Unexpected.
        Select(d, {0, 1});
        d.findChild<QAction*>(QStringLiteral("editAction"))->trigger();
        Select(d, {});
        d.findChild<QAction*>(QStringLiteral("editAction"))->trigger();
        QVERIFY(driver.Unexpected.isEmpty());

        // A member is moved out before "取消", so that there is a change for the cancel to throw
        // away.
        driver.Steps << [](QWidget* san) {
            san->findChild<QListWidget*>(QStringLiteral("membersListWidget"))->item(0)->setSelected(true);
            Button(*san, "moveOutButton")->click();
            Button(*san, "cancelButton")->click();
        };
        Select(d, {1});
        d.findChild<QAction*>(QStringLiteral("editAction"))->trigger();
        // Without this check the unchanged rows below could also mean that the member dialog had
        // not opened at all.
        QVERIFY(driver.Steps.isEmpty());
        QCOMPARE(Rows(d), (QStringList{QStringLiteral("1张三,2章三,3张山|同音姓名"),
                                       QStringLiteral("4李四,5王五|手工")}));
    }

    // A double click edits the row under the cursor; one beside the rows opens nothing.
    void doubleClickEditsTheRowUnderTheCursor()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        TFMSans d(doc);
        // The mouse events below aim at pixel positions, which need a window that is shown and
        // laid out.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        TModalDriver driver;
        QStringList seen;
        driver.Steps << [&seen](QWidget* san) {
            auto* members = san->findChild<QListWidget*>(QStringLiteral("membersListWidget"));
            for (int i = 0; i < members->count(); ++i)
                seen << members->item(i)->text();
            static_cast<QDialog*>(san)->reject();
        };
        QTreeWidget* list = List(d);
        // Row 0 is selected beforehand, so that 李四 and 王五 can only be seen if the row under the
        // cursor wins over the earlier selection.
        Select(d, {0});
        const QRect row = list->visualItemRect(list->topLevelItem(1));
        // As the user does it: the first click of a double click arrives as a click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(seen, (QStringList{QStringLiteral("4李四"), QStringLiteral("5王五")}));
        // Four pixels above the lower edge of the viewport, which is empty as long as two rows do
        // not fill the list.
        const QPoint below(row.center().x(), list->viewport()->height() - 4);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
        // The only step was used up by the first double click, so a dialog opened by the second
        // would be reported here.
        QVERIFY(driver.Unexpected.isEmpty());
        QCOMPARE(Rows(d).size(), 2);
    }

    // Also covers two applies from one dialog: the first takes over the deletion, the second the
    // clearing.
    void deleteRemovesTheSelectedAndClearRemovesAll()
    {
        auto inst = NamedTask();
        // 周九 and 吴十 form a third group. It enters the task before the dialog is built, so the list
        // starts with three rows.
        TSanInfo third;
        third.Add(inst->Students()[8]);
        third.Add(inst->Students()[9]);
        inst->Sans().Add(third);
        TInstDocument doc(inst.get());
        TFMSans d(doc);
        // The rows are not adjacent on purpose: once row 0 is gone the third group moves up to row
        // 1, so removing by the old positions would miss it.
        Select(d, {0, 2});
        d.findChild<QAction*>(QStringLiteral("deleteAction"))->trigger();
        QCOMPARE(Rows(d), QStringList{QStringLiteral("4李四,5王五|手工")});
        Button(d, "applyButton")->click();
        QCOMPARE(Groups(*inst), QStringList{QStringLiteral("4,5|手工")});
        d.findChild<QAction*>(QStringLiteral("clearAction"))->trigger();
        QVERIFY(Rows(d).isEmpty());
        Button(d, "okButton")->click();
        QCOMPARE(inst->Sans().Count(), 0);
        // The classes have group lists of their own, and none of them may still hold a removed
        // group.
        for (int b = 0; b < inst->Bans().Count(); ++b)
            QVERIFY(inst->Bans()[b]->Sans().empty());
    }

    // "取消" takes back only what was changed after the last "应用"; what was applied stays in the
    // task.
    void applyThenCancelKeepsTheApplied()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        QSignalSpy changed(&doc, &TInstDocument::SansChanged);
        TFMSans d(doc);
        // Shown so that isVisible can tell below whether "应用" left the dialog open.
        d.show();
        Select(d, {1});
        d.findChild<QAction*>(QStringLiteral("deleteAction"))->trigger();
        Button(d, "applyButton")->click();
        QVERIFY(d.isVisible());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Groups(*inst), QStringList{QStringLiteral("1,2,3|同音姓名")});
        // This is the pending change that "取消" has to drop; the signal count stays at 1 because it
        // never reaches the task.
        d.findChild<QAction*>(QStringLiteral("clearAction"))->trigger();
        Button(d, "cancelButton")->click();
        QCOMPARE(d.result(), static_cast<int>(QDialog::Rejected));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Groups(*inst), QStringList{QStringLiteral("1,2,3|同音姓名")});
    }

    void cancelAloneChangesNothing()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        QSignalSpy changed(&doc, &TInstDocument::SansChanged);
        const QStringList before = Groups(*inst);
        {
            // The dialog lives in an inner block, so the checks after it also cover its
            // destruction.
            TFMSans d(doc);
            // Clearing and then adding a group leaves the dialog's list different from the task in
            // every row before it is rejected.
            d.findChild<QAction*>(QStringLiteral("clearAction"))->trigger();
            TModalDriver driver;
            driver.Steps << MoveInThenOk(driver, QStringLiteral("7,8"));
            d.findChild<QAction*>(QStringLiteral("newAction"))->trigger();
            QCOMPARE(Rows(d), QStringList{QStringLiteral("7钱七,8孙八|手工")});
            d.reject();
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Groups(*inst), before);
    }

    // 确定 or 应用 with nothing changed, also after an edit that puts back the same members, leaves
    // the task as it was: no change announced, no unsaved mark.
    void applyWithoutChangeLeavesTheTaskUnmodified()
    {
        auto inst = NamedTask();
        TInstDocument doc(inst.get());
        // Sets the starting point for IsModified, so that a mark found at the end comes from the
        // dialog.
        doc.MarkSaved();
        QSignalSpy changed(&doc, &TInstDocument::SansChanged);
        const QStringList before = Groups(*inst);
        TFMSans d(doc);
        d.show();
        Button(d, "applyButton")->click();
        TModalDriver driver;
        // Confirms the member dialog without touching the members, which gives back the same
        // group.
        driver.Steps << [](QWidget* san) { Button(*san, "okButton")->click(); };
        Select(d, {0});
        d.findChild<QAction*>(QStringLiteral("editAction"))->trigger();
        QVERIFY(driver.Unexpected.isEmpty());
        Button(d, "okButton")->click();
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!doc.IsModified());
        QCOMPARE(Groups(*inst), before);
    }

    // Groups changed on a divided task leave the evaluation equal to that of a task given the same
    // groups before its students were placed where the divided task has them.
    void dividedTaskKeepsItsEvaluation()
    {
        // Called twice, for the task that is divided and for its twin. The comparison at the end
        // rests on both calls giving the same students in the same order.
        auto make = [] {
            auto inst = testsupport::TaskOfGrade(testsupport::MakeSyntheticGrade(60, 3, 5, 0.0, 0.0), 3);
            TSanInfo group;
            for (int i : {1, 2, 3})
                group.Add(inst->Students()[static_cast<std::size_t>(i)]);
            inst->Sans().Add(group);
            return inst;
        };
        auto inst = make();
        TInstDocument doc(inst.get());
        // The seed is fixed for the run, but the checks do not depend on one particular division,
        // since the twin copies whatever placement comes out.
        doc.SetNextRunSeed(3);
        QString error;
        QVERIFY2(doc.Divide(inst->Prefs().TripLimit(), nullptr, &error), qPrintable(error));

        TFMSans d(doc);
        TModalDriver driver;
        // The new group and the edit that follows are both pending until the "确定" of the group
        // list, so they reach the divided task together.
        driver.Steps << MoveInThenOk(driver, QStringLiteral("20,10,30,40"));
        Button(d, "newButton")->click();
        // The group starts as students 2, 3 and 4; item 0 is number 2, which leaves "3,4".
        driver.Steps << [](QWidget* san) {
            san->findChild<QListWidget*>(QStringLiteral("membersListWidget"))->item(0)->setSelected(true);
            Button(*san, "moveOutButton")->click();
            Button(*san, "okButton")->click();
        };
        Select(d, {0});
        d.findChild<QAction*>(QStringLiteral("editAction"))->trigger();
        Button(d, "okButton")->click();
        QVERIFY(driver.Unexpected.isEmpty());
        QCOMPARE(Groups(*inst),
                 (QStringList{QStringLiteral("3,4|手工"), QStringLiteral("10,20,30,40|手工")}));

        auto twin = make();
        // The division values enter the book at the first placement, before the groups changed.
        twin->Students()[0]->EVVisits();
        TSansPlan plan(twin.get());
        TSanInfo* first = plan.存续SanToAfterInfo(twin->Sans()[0]);
        // Takes out student 2, as the member dialog did on the divided task.
        first->erase(first->begin());
        auto added = std::make_unique<TSanInfo>();
        // Indexes 9, 19, 29 and 39 are the numbers 10, 20, 30 and 40 typed into the picker.
        for (int i : {9, 19, 29, 39})
            added->Add(twin->Students()[static_cast<std::size_t>(i)]);
        plan.AddItem(std::move(added));
        std::vector<TSan*> created;
        twin->Sans().ApplyPlan(plan, created);
        // Each student of the twin goes to the class with the same index as in the divided task.
        // This comes after ApplyPlan, since the twin has to have its groups before the placement.
        for (std::size_t i = 0; i < inst->Students().size(); ++i)
            twin->Students()[i]->SettleTo(twin->Bans()[inst->Students()[i]->SettledBan()->Index()], false);
        // The twin is calculated here, after its last placement, while the evaluation of the
        // divided task is read as the dialog left it.
        twin->EVBook().CalcEvaluation();
        QCOMPARE(doc.Inst().EVBook().Evaluation(), twin->EVBook().Evaluation());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below it for its
// slots to be found and linked.
QTEST_MAIN(TSansFormTest)
#include "sansform_test.moc"
