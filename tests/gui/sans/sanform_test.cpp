/*
 * Drives the dialog that edits the members of one group, by clicking its buttons and reading back
 * both the list and Info(). A test builds a named task and opens the dialog on the info of one of
 * its groups; changes gather in the dialog. The student picker opened by moveInButton is modal, so
 * its steps have to be queued in a TModalDriver before the click. Answers to message boxes are
 * likewise set before the click that raises them. Widgets are found by object name, so renaming
 * one in the dialog breaks these tests.
 */
#include "gui/sans/sanform.h"

#include "sansfixture.h"
#include "gui/shell/messagebox.h"
#include "support/modaldriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace sansfixture;

namespace {

// Each row is the serial number followed directly by the name, as in 1张三. The list is used without
// a null check, so membersListWidget has to exist under that name.
QStringList Rows(const TFMSan& d)
{
    auto* list = d.findChild<QListWidget*>(QStringLiteral("membersListWidget"));
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gives null when no button has this object name, and the callers use the result at once.
QPushButton* Button(const TFMSan& d, const char* name)
{
    return d.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

class TSanFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Both the record of shown boxes and the prepared answer are static. Resetting them keeps an
    // answer that one test did not use up from answering a box in the next.
    void init()
    {
        TMessageBox::ClearShown();
        TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    }

    void showsTheMembersAndTheirOrigin()
    {
        auto inst = NamedTask();
        TFMSan d(*inst, inst->Sans()[0]->SanInfo());
        QCOMPARE(d.windowTitle(), QStringLiteral("互斥分散组成员"));
        QCOMPARE(Rows(d),
                 (QStringList{QStringLiteral("1张三"), QStringLiteral("2章三"), QStringLiteral("3张山")}));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("originLabel"))->text(),
                 QStringLiteral("来源：同音姓名"));
        QCOMPARE(Button(d, "moveInButton")->text(), QStringLiteral("移入组员"));
        QCOMPARE(Button(d, "moveOutButton")->text(), QStringLiteral("移出组员"));
        // Opened on an empty info, the dialog must report the origin of a group made by hand.
        TFMSan fresh(*inst, TSanInfo());
        QCOMPARE(fresh.findChild<QLabel*>(QStringLiteral("originLabel"))->text(),
                 QStringLiteral("来源：手工"));
    }

    // Students picked in any order join at their places in the task; the picker is told the
    // members, so they cannot be picked twice.
    void moveInKeepsTheTaskOrder()
    {
        auto inst = NamedTask();
        TFMSan d(*inst, inst->Sans()[1]->SanInfo());
        TModalDriver driver;
        // Runs inside the click on moveInButton, while the picker is open. The first entry, 4, is
        // already a member and is refused; the picker stays open and the second entry goes through
        // in the same step.
        driver.Steps << [](QWidget* picker) {
            picker->findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))->setText(QStringLiteral("4"));
            TMessageBox::SetNextAnswer(QMessageBox::Ok);
            picker->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            picker->findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))
                ->setText(QStringLiteral("10,1,6"));
            picker->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        };
        Button(d, "moveInButton")->click();
        QVERIFY(driver.Unexpected.isEmpty());
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown().first().Text, QStringLiteral("请检查输入是否有误:\n'4':学生已存在"));
        QCOMPARE(Rows(d),
                 (QStringList{QStringLiteral("1张三"), QStringLiteral("4李四"), QStringLiteral("5王五"),
                              QStringLiteral("6赵六"), QStringLiteral("10吴十")}));
        // The group 4,5 joined by 10,1,6 gives 1,4,5,6,10: 10 comes last, so the order is that of
        // the numbers and not of their text.
        QCOMPARE(d.Info().GetAsString(false), QStringLiteral("1,4,5,6,10"));
        QCOMPARE(d.Info().Origin(), TSanOrigin::Hand);
    }

    void cancelledPickerAddsNothing()
    {
        auto inst = NamedTask();
        TFMSan d(*inst, inst->Sans()[1]->SanInfo());
        TModalDriver driver;
        driver.Steps << [](QWidget* picker) {
            picker->findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))->setText(QStringLiteral("0,7"));
            TMessageBox::SetNextAnswer(QMessageBox::Ok);
            picker->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            picker->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        };
        Button(d, "moveInButton")->click();
        QVERIFY(driver.Unexpected.isEmpty());
        // Cancelling drops the whole entry: 7 does not join, and the group is still 4,5.
        QCOMPARE(d.Info().GetAsString(false), QStringLiteral("4,5"));
        QCOMPARE(Rows(d).size(), 2);
    }

    void moveOutRemovesTheSelected()
    {
        auto inst = NamedTask();
        TFMSan d(*inst, inst->Sans()[0]->SanInfo());
        auto* list = d.findChild<QListWidget*>(QStringLiteral("membersListWidget"));
        // Rows 0 and 2 are not adjacent, so a removal that shifted the later rows too early would
        // leave the wrong student.
        list->item(0)->setSelected(true);
        list->item(2)->setSelected(true);
        Button(d, "moveOutButton")->click();
        QCOMPARE(Rows(d), QStringList{QStringLiteral("2章三")});
        QCOMPARE(d.Info().GetAsString(false), QStringLiteral("2"));
        // The group keeps its origin; the task's group is not touched.
        QCOMPARE(d.Info().Origin(), TSanOrigin::SameSound);
        QCOMPARE(inst->Sans()[0]->SanInfo().GetAsString(false), QStringLiteral("1,2,3"));
    }

    void tooFewMembersAreRefused_data()
    {
        QTest::addColumn<int>("keep");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
    }

    // Removing members is allowed down to none; the limit is applied only when OK is pressed. The
    // refusal leaves the dialog open with the members as they are, without bringing back the
    // removed ones.
    void tooFewMembersAreRefused()
    {
        QFETCH(int, keep);
        auto inst = NamedTask();
        TFMSan d(*inst, inst->Sans()[0]->SanInfo());
        d.show();
        auto* list = d.findChild<QListWidget*>(QStringLiteral("membersListWidget"));
        // Selects everything from row keep onwards. With three members, keep = 1 removes rows 1
        // and 2 and leaves one; keep = 0 removes all three.
        for (int i = keep; i < list->count(); ++i)
            list->item(i)->setSelected(true);
        Button(d, "moveOutButton")->click();
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        Button(d, "okButton")->click();
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown().first().Text, QStringLiteral("组合中成员过少！"));
        QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
        QCOMPARE(TMessageBox::Shown().first().Icon, QMessageBox::Critical);
        QVERIFY(d.isVisible());
        QCOMPARE(static_cast<int>(d.Info().size()), keep);
    }

    // The lower limit from the other side: the group 4,5 has exactly two members and closes with
    // Accepted and no message.
    void twoMembersAreAccepted()
    {
        auto inst = NamedTask();
        TFMSan d(*inst, inst->Sans()[1]->SanInfo());
        d.show();
        Button(d, "okButton")->click();
        QVERIFY(TMessageBox::Shown().isEmpty());
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
    }
};

QTEST_MAIN(TSanFormTest)
#include "sanform_test.moc"
