// "段落定义": the refusals of 确定 in their order, bounds read as they are typed and confirmed with
// Enter, the rank edits' long and bare forms, and the native title.
#include "gui/balancing/mexparaform.h"

#include "gui/shell/messagebox.h"
#include "support/modaldriver.h"
#include "support/taskfactory.h"

#include "core/balancing/mexpara.h"
#include "core/division/inst.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

// Qt Test carries column values through QVariant, so addColumn and QFETCH in refusals need both
// enums known to the meta-type system.
Q_DECLARE_METATYPE(TPBStyle)
Q_DECLARE_METATYPE(TMextremeKind)

namespace {

// Twelve students with one subject. The marks run from 60 in steps of 3 up to 93 (i = 11 gives 60
// + 33), so no two students share a mark.
std::unique_ptr<TInst> SmallTask(TPBStyle style)
{
    TStudentRows rows;
    for (int i = 0; i < 12; ++i)
        rows.Rows.append(
            testsupport::Row(QStringLiteral("学生%1").arg(i + 1), {QString::number(60 + 3 * i)}));
    auto inst = testsupport::MakeTask(3, {QStringLiteral("语文")}, {}, rows);
    inst->SetPBStyle(style);
    return inst;
}

// The dialog over a plan of the task's 语文 side that already holds one segment titled "前5人".
struct TOpenSegment
{
    // The form isn't built here but in Open, so that a test can first fill Info with the segment
    // to be edited.
    TOpenSegment(TPBStyle style, TMextremeKind side) : Inst(SmallTask(style)), Side(side)
    {
        Plan = std::make_unique<TMexparasPlan>(Inst.get(), Inst->MSubjects()[0], side);
        TMPInterval iv;
        iv.LeftOrder = 1;
        iv.RightOrder = 5;
        // The plan takes ownership of the segment. Existing only borrows it and stays usable as
        // long as Plan holds the item.
        Existing = Plan->AddItem(std::make_unique<TMexparaInfo>(false, QStringLiteral("前5人"), iv));
    }
    // Info must have its starting content before this call. back names the segment of the plan
    // that is being edited, and null means a new one. Without it, the edited segment's own name
    // would count as taken.
    void Open(const TMexparaInfo* back = nullptr)
    {
        Form = std::make_unique<TFMMexpara>(*Inst, Side, *Plan, Info, back);
        Form->show();
        // The edits switch between their long and bare forms on focus changes, and those reach the
        // widgets only in an active window.
        QApplication::setActiveWindow(Form.get());
        (void)QTest::qWaitForWindowActive(Form.get());
    }
    // Finds the edit by object name and returns null for an unknown one. The tests use the result
    // unchecked, so renaming a widget in the dialog has to be followed here.
    QLineEdit* Edit(const char* name) const { return Form->findChild<QLineEdit*>(QLatin1String(name)); }
    QCheckBox* Check(const char* name) const { return Form->findChild<QCheckBox*>(QLatin1String(name)); }
    // Clicks into the edit and types over its text, as the user does.
    void Type(const char* name, const QString& text)
    {
        // The focus comes first because it may replace the text, as a rank edit goes from its long
        // form to the bare number. Selecting before that would select text that is about to
        // change. The Backspace empties the edit even when the text to type is empty, which is how
        // the rows with a missing bound work.
        QLineEdit* edit = Edit(name);
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Key events carry Latin-1 only; Chinese goes in as an input method would put it.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(edit, c.toLatin1());
            else
                edit->insert(QString(c));
        }
    }

    // Members are destroyed in reverse order, so Form goes before the Info, Plan and Inst it was
    // built on, and Plan goes before the task whose pointer it was given. Keep Form last and Inst
    // first.
    std::unique_ptr<TInst> Inst;
    TMextremeKind Side;
    std::unique_ptr<TMexparasPlan> Plan;
    TMexparaInfo* Existing = nullptr;
    // A blank segment that is named automatically. The first argument is the TitleIsNative flag,
    // so the name edit starts closed unless a test replaces Info.
    TMexparaInfo Info{true, QString(), TMPInterval()};
    std::unique_ptr<TFMMexpara> Form;
};

} // namespace

// Each test opens the dialog through TOpenSegment, works it with keys and clicks, and then checks
// three places: the widgets, the Info record the dialog edits, and the message boxes recorded by
// TMessageBox.
class TMexparaFormTest : public QObject
{
    Q_OBJECT

private slots:
    // The list of shown boxes is shared by the whole program. Qt Test runs init() before each data
    // row as well, so the counts in refusals start from zero every time.
    void init() { TMessageBox::ClearShown(); }

    void texts()
    {
        // The two dialogs pair the high side with marks and the low side with ranks, so two
        // openings cover both warnings and both basis texts.
        TOpenSegment high(pbs分值, meH);
        high.Open();
        QCOMPARE(high.Form->windowTitle(), QStringLiteral("段落定义"));
        QCOMPARE(high.Form->findChild<QLabel*>(QStringLiteral("warningLabel"))->text(),
                 QStringLiteral("注意：高分段落定义时须确保左边界优于右边界!"));
        QCOMPARE(high.Form->findChild<QLabel*>(QStringLiteral("basisLabel"))->text(),
                 QStringLiteral("当前任务所使用段落界定依据:'分值',如需采用'名次'可在系统选项设置"));
        TOpenSegment low(pbs名次, meL);
        low.Open();
        QCOMPARE(low.Form->findChild<QLabel*>(QStringLiteral("warningLabel"))->text(),
                 QStringLiteral("注意：低分段落定义时须确保左边界逊于右边界!"));
        QCOMPARE(low.Form->findChild<QLabel*>(QStringLiteral("basisLabel"))->text(),
                 QStringLiteral("当前任务所使用段落界定依据:'名次',如需采用'分值'可在系统选项设置"));
        // A blank segment: both bounds empty, named automatically, the name edit closed.
        QVERIFY(low.Edit("leftLineEdit")->text().isEmpty());
        // The box is ticked because Info starts with its native flag set, and that flag is also
        // what keeps the name edit disabled.
        QVERIFY(low.Check("titleIsNativeCheckBox")->isChecked());
        QVERIFY(!low.Edit("titleLineEdit")->isEnabled());
    }

    // Each row types the bounds (and a name when given), confirms with Enter in the last edit typed
    // in, and expects the first refusal of 确定, or none.
    void refusals_data()
    {
        QTest::addColumn<TPBStyle>("style");
        QTest::addColumn<TMextremeKind>("side");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("title"); // null: named automatically
        QTest::addColumn<QString>("refusal");

        const QString bothMissing = QStringLiteral("请正确填写段落边界:左边界,右边界");
        const QString leftMissing = QStringLiteral("请正确填写段落边界:左边界");
        const QString rightMissing = QStringLiteral("请正确填写段落边界:右边界");
        const QString highOrder = QStringLiteral("高分方向段落须保证左边界优于右边界!");
        const QString lowOrder = QStringLiteral("低分方向段落须保证左边界逊于右边界!");
        const QString badTitle = QStringLiteral("请正确填写段落命名!");
        // An empty refusal means that 确定 must accept the input. native is a null string, which
        // tells refusals to leave the automatic naming ticked.
        const QString none;
        const QString native;

        // Both missing bounds are named in one message, joined by a comma, rather than one after
        // the other.
        QTest::newRow("marks: nothing typed")
            << pbs分值 << meH << QString() << QString() << native << bothMissing;
        QTest::newRow("marks: right missing")
            << pbs分值 << meH << "100" << QString() << native << rightMissing;
        // A text that can't be read as a mark counts as no bound at all, so the refusal is the one
        // for an empty edit.
        QTest::newRow("marks: unreadable left is cleared") << pbs分值 << meH << "abc"
                                                           << "90" << native << leftMissing;
        QTest::newRow("marks: negative left is cleared") << pbs分值 << meH << "-5"
                                                         << "90" << native << leftMissing;
        QTest::newRow("marks: high side reversed") << pbs分值 << meH << "90"
                                                   << "100" << native << highOrder;
        // The left bound has to be strictly better: 90 against 90 is refused just like 90 against
        // 100.
        QTest::newRow("marks: high side equal") << pbs分值 << meH << "90"
                                                << "90" << native << highOrder;
        QTest::newRow("marks: low side reversed") << pbs分值 << meL << "100"
                                                  << "90" << native << lowOrder;
        // Marks may have a fraction, so 92.5 passes here, while the rank 2.5 further down is
        // cleared.
        QTest::newRow("marks: high side ok") << pbs分值 << meH << "100"
                                             << "92.5" << native << none;
        // Zero is a valid mark, although a left rank of 0 is not.
        QTest::newRow("marks: low side ok") << pbs分值 << meL << "0"
                                            << "60" << native << none;
        // The left rank 0 is dropped as unreadable, so the message speaks of a missing bound and
        // not of the order.
        QTest::newRow("ranks: left 0 is cleared") << pbs名次 << meH << "0"
                                                  << "10" << native << leftMissing;
        // Unlike on the left, a 0 on the right survives reading. It then fails the order, since
        // the left rank must be the smaller number and 1 is not below 0.
        QTest::newRow("ranks: right 0 fails the order") << pbs名次 << meL << "1"
                                                        << "0" << native << lowOrder;
        QTest::newRow("ranks: fraction is cleared") << pbs名次 << meH << "1"
                                                    << "2.5" << native << rightMissing;
        QTest::newRow("ranks: reversed") << pbs名次 << meH << "10"
                                         << "1" << native << highOrder;
        // Rank 50 lies beyond the 12 students of SmallTask and is accepted all the same: the
        // dialog doesn't hold the ranks against the number of students.
        QTest::newRow("ranks: ok") << pbs名次 << meH << "1"
                                   << "50" << native << none;
        // The rows with a name use the valid bounds 100 and 90, because the bounds are checked
        // first and a bad one would hide the refusal of the name.
        QTest::newRow("name with a slash") << pbs分值 << meH << "100"
                                           << "90"
                                           << "前10/人" << badTitle;
        QTest::newRow("name with a blank") << pbs分值 << meH << "100"
                                           << "90"
                                           << "前 10" << badTitle;
        // The literal gives an empty string that is not null, so the row does untick the automatic
        // naming and leaves the name blank.
        QTest::newRow("name empty") << pbs分值 << meH << "100"
                                    << "90"
                                    << "" << badTitle;
        // This is the title TOpenSegment gives to the segment already in the plan. The dialog is
        // opened without back, so the name counts as taken.
        QTest::newRow("name of another segment") << pbs分值 << meH << "100"
                                                 << "90"
                                                 << "前5人" << badTitle;
        QTest::newRow("name of letters, digits and marks") << pbs分值 << meH << "100"
                                                           << "90"
                                                           << "A-z.(0)[9]<=>尖子" << none;
    }
    void refusals()
    {
        QFETCH(TPBStyle, style);
        QFETCH(TMextremeKind, side);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, title);
        QFETCH(QString, refusal);

        // Declared before the dialog, so it is still there while the dialog is worked and
        // destroyed.
        TModalDriver driver;
        TOpenSegment s(style, side);
        s.Open();
        s.Type("leftLineEdit", left);
        s.Type("rightLineEdit", right);
        // Enter goes to the edit typed in last. Its text hasn't been taken over by a focus change
        // yet, so the confirmation itself has to read it.
        const char* last = "rightLineEdit";
        if (!title.isNull()) {
            // The box starts ticked, so one click unticks it. The name edit must be enabled before
            // typing, since a disabled widget takes no focus.
            s.Check("titleIsNativeCheckBox")->click();
            QVERIFY(s.Edit("titleLineEdit")->isEnabled());
            s.Type("titleLineEdit", title);
            last = "titleLineEdit";
        }
        QTest::keyClick(s.Edit(last), Qt::Key_Return);

        if (refusal.isEmpty()) {
            // value(0) gives an empty entry when no box was shown, where an index would run past
            // the end of the list.
            QVERIFY2(TMessageBox::Shown().isEmpty(), qPrintable(TMessageBox::Shown().value(0).Text));
            QCOMPARE(s.Form->result(), int(QDialog::Accepted));
            QVERIFY(!s.Form->isVisible());
        } else {
            // Exactly one box: the first failed check ends the confirmation, and later ones are
            // not reported on top of it.
            QCOMPARE(TMessageBox::Shown().size(), 1);
            QCOMPARE(TMessageBox::Shown()[0].Text, refusal);
            QCOMPARE(TMessageBox::Shown()[0].Title, QStringLiteral("提示"));
            QCOMPARE(TMessageBox::Shown()[0].Icon, QMessageBox::Information);
            QVERIFY(s.Form->isVisible());
            // The input stays as typed, except that an unreadable bound is cleared.
            if (!title.isNull())
                QCOMPARE(s.Edit("titleLineEdit")->text(), title);
        }
        QVERIFY(driver.Unexpected.isEmpty());
    }

    // What Enter confirmed is what the segment holds.
    void boundsConfirmedWithEnterAreSaved()
    {
        TModalDriver driver;
        TOpenSegment s(pbs分值, meH);
        s.Open();
        s.Type("leftLineEdit", QStringLiteral("100"));
        QTest::keyClick(s.Edit("leftLineEdit"), Qt::Key_Tab);
        s.Type("rightLineEdit", QStringLiteral("88.5"));
        // click() toggles the box without moving the focus, so the right edit is still being
        // edited when the next text replaces 88.5.
        s.Check("rightIncludedCheckBox")->click();
        // Type over the right bound again and confirm with Enter straight away.
        s.Type("rightLineEdit", QStringLiteral("90"));
        // No focus change comes between typing 90 and confirming. The mark is 90 afterwards only
        // if Enter reads the edit before the dialog closes.
        QTest::keyClick(s.Edit("rightLineEdit"), Qt::Key_Return);
        QVERIFY(!s.Form->isVisible());
        QCOMPARE(s.Info.Interval.LeftMark, 100.0);
        QCOMPARE(s.Info.Interval.RightMark, 90.0);
        QVERIFY(!s.Info.Interval.RightIncluded);
        // The round bracket on the right stands for the excluded bound, and the square one on the
        // left for the included bound.
        QCOMPARE(s.Info.Title, QStringLiteral("[100-90)"));
        QVERIFY(s.Info.TitleIsNative);
    }

    void rankEditsShowLongFormAtRest()
    {
        TOpenSegment s(pbs名次, meL);
        s.Open();
        s.Type("leftLineEdit", QStringLiteral("3"));
        s.Type("rightLineEdit", QStringLiteral("40"));
        // Moving the focus away makes the right edit take over its text as well; the left one did
        // so when the right one was entered.
        s.Check("rightIncludedCheckBox")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(s.Edit("leftLineEdit")->text(), QStringLiteral("倒数第3名"));
        QCOMPARE(s.Edit("rightLineEdit")->text(), QStringLiteral("倒数第40名"));
        QCOMPARE(s.Edit("titleLineEdit")->text(), QStringLiteral("[倒数第3-40名]"));
        s.Edit("leftLineEdit")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(s.Edit("leftLineEdit")->text(), QStringLiteral("3"));
        // Excluding the left bound turns its bracket round in the name at once, while the left
        // edit keeps the focus.
        s.Check("leftIncludedCheckBox")->click();
        QCOMPARE(s.Edit("titleLineEdit")->text(), QStringLiteral("(倒数第3-40名]"));
        // Info holds the ranks although 确定 was never pressed: the dialog writes into the record as
        // the edits are left.
        QCOMPARE(s.Info.Interval.LeftOrder, 3);
        QCOMPARE(s.Info.Interval.RightOrder, 40);
    }

    // Editing a segment: its own name is no clash, and the untouched long forms read back as ranks.
    void ownTitleIsAccepted()
    {
        TModalDriver driver;
        TOpenSegment s(pbs名次, meH);
        // The record is a copy, so the dialog edits Info while the plan's own segment stays as the
        // yardstick for the comparison at the end.
        s.Info = *s.Existing;
        s.Open(s.Existing);
        // The left edit has the focus, so it shows the bare number.
        QCOMPARE(s.Edit("leftLineEdit")->text(), QStringLiteral("1"));
        QCOMPARE(s.Edit("rightLineEdit")->text(), QStringLiteral("顺数第5名"));
        QCOMPARE(s.Edit("titleLineEdit")->text(), QStringLiteral("前5人"));
        QVERIFY(s.Edit("titleLineEdit")->isEnabled());
        // The right edit was never entered, so accepting has to get the rank 5 back from 顺数第5名.
        s.Form->accept();
        QVERIFY(TMessageBox::Shown().isEmpty());
        QCOMPARE(s.Form->result(), int(QDialog::Accepted));
        QVERIFY(s.Info.CheckIsEqualToAnother(*s.Existing));
    }

    // Ticking 自动命名 names the segment after its bounds; both bounds are needed for a name.
    void nativeTitleFollowsTheBounds()
    {
        TOpenSegment s(pbs分值, meH);
        // Starts with a name of its own and the native flag off, so the click below ticks the box
        // instead of unticking it.
        s.Info = TMexparaInfo(false, QStringLiteral("尖子"), TMPInterval());
        s.Open();
        s.Type("leftLineEdit", QStringLiteral("100"));
        s.Check("titleIsNativeCheckBox")->click();
        QVERIFY(!s.Edit("titleLineEdit")->isEnabled());
        // Only the left bound is there, so the name becomes empty; the old 尖子 is not kept.
        QCOMPARE(s.Edit("titleLineEdit")->text(), QString());
        s.Type("rightLineEdit", QStringLiteral("95"));
        // Leaving the right edit hands over the 95, which completes the bounds and brings the
        // name.
        s.Edit("leftLineEdit")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(s.Edit("titleLineEdit")->text(), QStringLiteral("[100-95]"));
    }
};

// Provides main() with a QApplication, which widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TMexparaFormTest)
#include "mexparaform_test.moc"
