// "TFM拟值Mexparas": 启用 and 停用 applied at once through the task document, the refusal for a
// single subject, and a side that has nobody beyond the mean.
#include "gui/balancing/tentativemexparasform.h"

#include "gui/results/resultfixture.h"
#include "gui/shell/messagebox.h"
#include "support/modaldriver.h"

#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/inst.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace resultfixture;

namespace {

// The form is a direct member built on the document and the subject, so a test must create its
// task and document before this struct to have them outlive it.
struct TOpenSwitch
{
    TOpenSwitch(TInstDocument& doc, TMSubject* subject, TMextremeKind side) : Form(doc, *subject, side)
    {
        Form.show();
        QApplication::setActiveWindow(&Form);
        (void)QTest::qWaitForWindowActive(&Form);
    }
    QPushButton* Button(const char* name) const { return Form.findChild<QPushButton*>(QLatin1String(name)); }
    TFMTentativeMexparas Form;
};

// Counts the segments in the task's own plan, not in the dialog, so it shows what has really been
// applied.
int SideCount(const TMSubject* subject, TMextremeKind side)
{
    return subject->MextremeHLSides(side)->Mexparas().Count();
}

// Tests compare the whole list of texts, so a box too many fails them just as a wrong text does.
QStringList ShownTexts()
{
    QStringList texts;
    for (const auto& shown : TMessageBox::Shown())
        texts << shown.Text;
    return texts;
}

} // namespace

// The dialog offers either 启用 or 停用, depending on whether the side has segments. The tests check
// that pair of buttons together with the plan in the task, the message shown and the signal of the
// document.
class TTentativeMexparasFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { TMessageBox::ClearShown(); }

    void enableThenDisable()
    {
        TModalDriver driver;
        TTab tab(Grade(60, 4));
        // The style is set before the dialog is opened and used, as in the test of the unsuitable
        // side below.
        tab.Inst->SetPVStyleZK(pvs拟值);
        TMSubject* total = tab.Inst->neoZKMSubject();
        int announced = 0;
        // A QCOMPARE that fails inside the lambda leaves only the lambda. The counter then isn't
        // raised, so the count checked after the click is wrong too.
        QObject::connect(tab.Doc.get(), &TInstDocument::AfterMexparasChange, tab.Doc.get(),
                         [&](TMSubject* s, TMextremeKind side) {
                             QCOMPARE(s, total);
                             QCOMPARE(side, meL);
                             ++announced;
                         });
        TOpenSwitch d(*tab.Doc, total, meL);
        QCOMPARE(d.Form.findChild<QLabel*>(QStringLiteral("headingLabel"))->text(),
                 QStringLiteral("【超强逐点均衡(差生)】"));
        // The low side has no segments yet, so only 启用 can be pressed.
        QVERIFY(d.Button("enableButton")->isEnabled());
        QVERIFY(!d.Button("disableButton")->isEnabled());

        d.Button("enableButton")->click();
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("已启用超强逐点均衡!")});
        QVERIFY(SideCount(total, meL) > 0);
        // One click gives one announcement, however many segments it adds.
        QCOMPARE(announced, 1);
        QVERIFY(!d.Button("enableButton")->isEnabled());
        QVERIFY(d.Button("disableButton")->isEnabled());

        // Without this the list would still hold the message of 启用 and the comparison below would
        // see two texts.
        TMessageBox::ClearShown();
        d.Button("disableButton")->click();
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("已停用超强逐点均衡!")});
        QCOMPARE(SideCount(total, meL), 0);
        // The counter runs on from the first click, so 2 means that 停用 announced its change
        // exactly once.
        QCOMPARE(announced, 2);
        QVERIFY(d.Button("enableButton")->isEnabled());
        QVERIFY(!d.Button("disableButton")->isEnabled());

        // On again in the same dialog: the plan goes on from what was applied.
        d.Button("enableButton")->click();
        QVERIFY(SideCount(total, meL) > 0);
        QVERIFY(driver.Unexpected.isEmpty());
    }

    // The high side already has a segment: 停用 is the one offered.
    void opensOnASideWithSegments()
    {
        TTab tab(Grade(60, 4));
        TOpenSwitch d(*tab.Doc, tab.Inst->neoZKMSubject(), meH);
        QCOMPARE(d.Form.findChild<QLabel*>(QStringLiteral("headingLabel"))->text(),
                 QStringLiteral("【超强逐点均衡(尖子)】"));
        // Nothing has been clicked: the state of the buttons comes from the segments found when
        // the dialog opens.
        QVERIFY(!d.Button("enableButton")->isEnabled());
        QVERIFY(d.Button("disableButton")->isEnabled());
    }

    void singleSubjectIsRefused()
    {
        TModalDriver driver;
        TTab tab(Grade(60, 4));
        // A subject from the task's list instead of the total one. The button can be pressed all
        // the same, and the refusal comes only after the click.
        TMSubject* chinese = tab.Inst->MSubjects()[0];
        TOpenSwitch d(*tab.Doc, chinese, meH);
        d.Button("enableButton")->click();
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("单科逐点均衡不可以!")});
        QCOMPARE(TMessageBox::Shown()[0].Icon, QMessageBox::Critical);
        QCOMPARE(SideCount(chinese, meH), 0);
    }

    // Everybody has the same mark: nobody lies above the mean, so there is nothing to balance.
    void sideWithoutStudentsIsNotSuitable()
    {
        // Eight marks of 80 give a mean of 80, so the high side is empty.
        TModalDriver driver;
        TStudentRows rows;
        for (int i = 0; i < 8; ++i)
            rows.Rows.append(testsupport::Row(QStringLiteral("学生%1").arg(i + 1), {QStringLiteral("80")}));
        auto inst = testsupport::MakeTask(2, {QStringLiteral("语文")}, {}, rows);
        // Makes the only subject the total one, so that the click gets past the refusal for a
        // single subject and reaches the check of the data.
        inst->SetNeoZKMSubject(inst->MSubjects()[0]);
        inst->SetPVStyleZK(pvs拟值);
        // The document gets a bare pointer and the unique_ptr keeps the ownership, so inst has to
        // be declared before doc.
        TInstDocument doc(inst.get());
        TOpenSwitch d(doc, inst->neoZKMSubject(), meH);
        d.Button("enableButton")->click();
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("当前数据不适合启用高分超强逐点精细均衡!")});
        QCOMPARE(SideCount(inst->neoZKMSubject(), meH), 0);
        // The attempt changed nothing, so the dialog must go on offering 启用 and not switch over to
        // 停用.
        QVERIFY(d.Button("enableButton")->isEnabled());
        QVERIFY(!d.Button("disableButton")->isEnabled());
    }
};

QTEST_MAIN(TTentativeMexparasFormTest)
#include "tentativemexparasform_test.moc"
