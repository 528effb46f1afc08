// "TFM计数Mexparas": the list of a side's segments, its refusal, automatic segments, adding, editing
// and deleting through the plan, and what 应用, 确定 and 取消 leave in the task and its statistics view.
#include "gui/balancing/countmexparasform.h"

#include "gui/balancing/mexparaform.h"
#include "gui/results/resultfixture.h"
#include "gui/shell/messagebox.h"
#include "support/modaldriver.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/inst.h"

#include "gui/results/retmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace resultfixture;

namespace {

// Reads the titles from the task and not from the form's plan. Comparing them with Column(1) shows
// whether a change is still pending or has been applied.
QStringList SideTitles(const TMSubject* subject, TMextremeKind side)
{
    QStringList titles;
    const TMexparas& list = subject->MextremeHLSides(side)->Mexparas();
    for (int i = 0; i < list.Count(); ++i)
        titles << list[i]->Title();
    return titles;
}

// The segment columns of the statistics view, as "group|title".
QStringList SegmentColumns(TTab& tab)
{
    // A segment's column is recognised by its group, which ends in 方向 just before the bar, as in
    // 语文低分方向|[0-60]; other columns are passed over.
    QStringList out;
    for (const QString& t : Titles(tab.Ret()->Model()))
        if (t.contains(QStringLiteral("方向|")))
            out << t;
    return out;
}

// Opens the list over a tab's document and drives it by the object names of its widgets. The form
// is shown rather than executed, so control returns to the test, and only the editors and boxes it
// opens need the modal driver.
struct TOpenList
{
    TOpenList(TTab& tab, TMSubject* subject, TMextremeKind side) : Form(*tab.Doc, *subject, side)
    {
        Form.show();
        QApplication::setActiveWindow(&Form);
        (void)QTest::qWaitForWindowActive(&Form);
    }
    QTreeWidget* List() const { return Form.findChild<QTreeWidget*>(QStringLiteral("mexparasTreeWidget")); }
    void Click(const char* button)
    {
        // The name must match the button's object name exactly, since the pointer found is used
        // without a check.
        QTest::mouseClick(Form.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }
    // Column 0 holds the range and column 1 the title, both in the order of the rows.
    QStringList Column(int c) const
    {
        QStringList texts;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            texts << List()->topLevelItem(i)->text(c);
        return texts;
    }

    TFMCountMexparas Form;
};

// A step for the modal driver: fills the segment dialog's edits and presses 确定 without leaving
// them first, so that 确定 has to read them itself.
std::function<void(QWidget*)> FillSegment(const QString& left, const QString& right, const QString& title)
{
    // The texts are captured by value because the step runs only when a dialog opens, long after
    // this function has returned.
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<TFMMexpara*>(modal);
        // A failure here leaves only this step; the test function that queued it goes on running.
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("leftLineEdit"))->setText(left);
        dialog->findChild<QLineEdit*>(QStringLiteral("rightLineEdit"))->setText(right);
        // A null title means that the dialog keeps the title it has. For a given title the native
        // box is unticked first, and clicked only if ticked, because a click toggles it.
        if (!title.isNull()) {
            auto* native = dialog->findChild<QCheckBox*>(QStringLiteral("titleIsNativeCheckBox"));
            if (native->isChecked())
                native->click();
            dialog->findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))->setText(title);
        }
        dialog->accept();
    };
}

// As the user does it: the first click of a double click arrives as a click.
void DoubleClick(QTreeWidget* list, QPoint at)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Each test builds its own grade, opens the list over one subject's side and works it through its
// buttons. What it then compares is the form's rows, the segments in the task and the columns of
// the statistics view: the rows change at once, the other two only with 应用 or 确定. Editors opened
// on the way are answered by steps queued in the driver beforehand.
class TCountMexparasFormTest : public QObject
{
    Q_OBJECT

private slots:
    // The record of shown boxes is shared by all tests, so without this the counts of boxes below
    // would include those of earlier tests.
    void init() { TMessageBox::ClearShown(); }

    void headingsAndRows()
    {
        TTab tab(Grade(60, 4));
        TMSubject* total = tab.Inst->neoZKMSubject();
        TMSubject* chinese = tab.Inst->MSubjects()[0];
        {
            // The inner scope closes this form before the second one opens over the same tab.
            TOpenList d(tab, total, meH);
            QCOMPARE(d.Form.findChild<QLabel*>(QStringLiteral("headingLabel"))->text(),
                     QStringLiteral("【高分逐段均衡】"));
            QCOMPARE(d.List()->headerItem()->text(0), QStringLiteral("段落范围"));
            QCOMPARE(d.List()->headerItem()->text(1), QStringLiteral("命名"));
            QCOMPARE(d.Column(1), QStringList{QStringLiteral("全段")});
            // The range is compared with a computed title, because its wording depends on the side
            // and on the task's style.
            const TMexparaInfo& info = total->MextremeHLSides(meH)->Mexparas()[0]->MexparaInfo();
            QCOMPARE(d.Column(0), QStringList{info.CalcNativeTitle(meH, tab.Inst->PBStyle())});
        }
        // The low side of a single subject starts without segments, and its heading names the
        // subject, which the total's heading does not.
        TOpenList d(tab, chinese, meL);
        QCOMPARE(d.Form.findChild<QLabel*>(QStringLiteral("headingLabel"))->text(),
                 QStringLiteral("【低分逐段均衡(语文)】"));
        QCOMPARE(d.List()->topLevelItemCount(), 0);
    }

    // Automatic segments are refused while the list holds any; after 清空 they fill it. Nothing
    // reaches the task before 应用.
    void automaticSegmentsNeedAnEmptyList()
    {
        TModalDriver driver;
        TTab tab(Grade(60, 4));
        TMSubject* total = tab.Inst->neoZKMSubject();
        TOpenList d(tab, total, meH);
        // The list still holds 全段, so this press must bring up the box and leave the row alone.
        d.Click("autoButton");
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("自动划段前请先清空所有段落!"));
        QCOMPARE(d.Column(1), QStringList{QStringLiteral("全段")});

        d.Click("clearButton");
        QCOMPARE(d.List()->topLevelItemCount(), 0);
        d.Click("autoButton");
        // Still the one box from the first press: on the emptied list the button works without a
        // message.
        QCOMPARE(TMessageBox::Shown().size(), 1);
        const QStringList proposed = d.Column(1);
        QVERIFY(proposed.size() > 1);
        for (const QString& t : proposed)
            QVERIFY2(t.startsWith(QStringLiteral("前")) && t.endsWith(QStringLiteral("人")), qPrintable(t));
        // The plan must follow the rows, while the task, checked next, still has its old segment.
        QCOMPARE(d.Form.Plan().Count(), proposed.size());
        QCOMPARE(SideTitles(total, meH), QStringList{QStringLiteral("全段")});

        d.Click("okButton");
        QVERIFY(!d.Form.isVisible());
        QCOMPARE(SideTitles(total, meH), proposed);
        QVERIFY(driver.Unexpected.isEmpty());
    }

    void applyThenCancelKeepsTheAppliedChange()
    {
        TModalDriver driver;
        TTab tab(Grade(60, 4));
        TMSubject* chinese = tab.Inst->MSubjects()[0];
        // The division comes first so that there is an evaluation for the applied segments to
        // change.
        QVERIFY(tab.Divide());
        const double before = tab.Inst->EVBook().Evaluation();
        TOpenList d(tab, chinese, meL);
        // Each press of 添加 opens one editor, which takes the next step in the queue. The first
        // gives 0 to 70 a title of its own; the second passes a null title, so 0 to 60 keeps the
        // native [0-60].
        driver.Steps << FillSegment(QStringLiteral("0"), QStringLiteral("70"), QStringLiteral("七十分以下"))
                     << FillSegment(QStringLiteral("0"), QStringLiteral("60"), QString());
        d.Click("addButton");
        d.Click("addButton");
        QCOMPARE(d.Column(1), (QStringList{QStringLiteral("七十分以下"), QStringLiteral("[0-60]")}));
        // Both rows are in the form, but the statistics view still shows only the total's segment.
        QCOMPARE(SegmentColumns(tab), QStringList{QStringLiteral("高分方向|全段")});

        d.Click("applyButton");
        QVERIFY(d.Form.isVisible());
        QCOMPARE(SideTitles(chinese, meL),
                 (QStringList{QStringLiteral("七十分以下"), QStringLiteral("[0-60]")}));
        // The statistics view rebuilt its columns, and the divided task's evaluation counts the segments.
        QCOMPARE(SegmentColumns(tab),
                 (QStringList{QStringLiteral("语文低分方向|七十分以下"),
                              QStringLiteral("语文低分方向|[0-60]"), QStringLiteral("高分方向|全段")}));
        QVERIFY(tab.Inst->EVBook().Evaluation() != before);

        // Deletes a row after 应用, so the plan holds one segment and the task two. 取消 must drop
        // just this deletion and not take back what was applied.
        d.List()->topLevelItem(0)->setSelected(true);
        d.Click("deleteButton");
        QCOMPARE(d.Column(1), QStringList{QStringLiteral("[0-60]")});
        d.Click("cancelButton");
        QVERIFY(!d.Form.isVisible());
        QCOMPARE(SideTitles(chinese, meL),
                 (QStringList{QStringLiteral("七十分以下"), QStringLiteral("[0-60]")}));
        QVERIFY(driver.Unexpected.isEmpty());
    }

    void cancelAloneChangesNothing()
    {
        TModalDriver driver;
        TTab tab(Grade(60, 4));
        TMSubject* total = tab.Inst->neoZKMSubject();
        // Counts the document's announcements, which would show a change even if the titles
        // happened to end up the same.
        int announced = 0;
        QObject::connect(tab.Doc.get(), &TInstDocument::AfterMexparasChange, tab.Doc.get(),
                         [&] { ++announced; });
        TOpenList d(tab, total, meH);
        // Clearing and refilling make the plan differ from the task, so that closing has something
        // to discard.
        d.Click("clearButton");
        d.Click("autoButton");
        QTest::keyClick(&d.Form, Qt::Key_Escape);
        QVERIFY(!d.Form.isVisible());
        QCOMPARE(SideTitles(total, meH), QStringList{QStringLiteral("全段")});
        QCOMPARE(announced, 0);
    }

    // A double click on the one selected row edits a copy of it; 确定 of the editor changes the row,
    // 应用 the task. A refused edit leaves the row as it was.
    void doubleClickEditsTheRow()
    {
        TModalDriver driver;
        TTab tab(Grade(60, 4));
        TMSubject* total = tab.Inst->neoZKMSubject();
        TOpenList d(tab, total, meH);
        QTreeWidgetItem* row = d.List()->topLevelItem(0);
        row->setSelected(true);
        // Taken in the viewport's coordinates, which is where DoubleClick sends its events. The
        // same point serves for the second edit, as the row stays first in the list.
        const QPoint at = d.List()->visualItemRect(row).center();
        driver.Steps << [](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("rightLineEdit"))->setText(QStringLiteral("0"));
            modal->findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))
                ->setText(QStringLiteral("全部/学生"));
            // Refused for the slash; the driver cannot answer a box opened inside its own step.
            TMessageBox::SetNextAnswer(QMessageBox::Ok);
            static_cast<QDialog*>(modal)->accept();
            // The refused 确定 must leave the editor open. The step then has to close it itself, or
            // the double click that opened it would not return.
            QVERIFY(modal->isVisible());
            static_cast<QDialog*>(modal)->reject();
        };
        DoubleClick(d.List(), at);
        QCOMPARE(d.Column(1), QStringList{QStringLiteral("全段")});
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("请正确填写段落命名!"));

        // On the high side the interval runs downwards, from 1000 on the left to 500 on the right,
        // and the range column shows it in that order.
        driver.Steps << FillSegment(QStringLiteral("1000"), QStringLiteral("500"),
                                    QStringLiteral("全部学生"));
        DoubleClick(d.List(), at);
        QCOMPARE(d.Column(1), QStringList{QStringLiteral("全部学生")});
        QCOMPARE(d.Column(0), QStringList{QStringLiteral("[1000-500]")});
        // Up to here only the row has changed; this carries the edit into the task and the
        // statistics view.
        d.Click("applyButton");
        QCOMPARE(SideTitles(total, meH), QStringList{QStringLiteral("全部学生")});
        QCOMPARE(SegmentColumns(tab), QStringList{QStringLiteral("高分方向|全部学生")});
        QVERIFY(driver.Unexpected.isEmpty());
    }

    // Deleting several selected rows removes exactly those, whatever the order they were selected in.
    void deleteRemovesTheSelectedRows()
    {
        TModalDriver driver;
        TTab tab(Grade(60, 4));
        TMSubject* chinese = tab.Inst->MSubjects()[0];
        // The segments go into the task before the list opens, because the form takes its rows
        // from there.
        ApplySegments(
            *tab.Doc, chinese, meH,
            {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")});
        TOpenList d(tab, chinese, meH);
        // Selects 丁 and then 乙, rows 3 and 1, against the order of the list. Removing row 1 first
        // would move 丁 from 3 to 2, so a deletion by stale row numbers would miss it; 甲 and 丙 must
        // be what remains.
        d.List()->topLevelItem(3)->setSelected(true);
        d.List()->topLevelItem(1)->setSelected(true);
        d.Click("deleteButton");
        QCOMPARE(d.Column(1), (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
        d.Click("okButton");
        QCOMPARE(SideTitles(chinese, meH), (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included here, after the class.
QTEST_MAIN(TCountMexparasFormTest)
#include "countmexparasform_test.moc"
