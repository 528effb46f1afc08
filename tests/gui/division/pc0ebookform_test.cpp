/*
 * Drives the dialog for five strength factors as a user would, with clicks, typed text and focus
 * changes. Each test fills a TPC0EBook, opens the dialog on it through TOpenDialog and compares
 * the texts of the edits, the values the form reports and the recorded applied() emissions. Rows
 * are addressed by index 0 to 4, which RowKeys turns into the object names of their widgets. An
 * edit shows the bare number while it has the focus and the worded form otherwise, so the position
 * of the focus matters in many steps. The answer to a message box has to be set before the step
 * that raises it.
 */
#include "gui/division/pc0ebookform.h"

#include "core/division/ckbook.h"
#include "core/division/enums.h"
#include "gui/shell/messagebox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(TPC0EValues)

namespace {

// The order is the contract of the tests: it matches the arguments of Values() and the lists of
// expected texts. Row 3, for example, is divisionItem, so its edit is found as
// divisionItemLineEdit.
const std::array<QString, 5> RowKeys{QStringLiteral("maverage"), QStringLiteral("mextremeH"),
                                     QStringLiteral("mextremeL"), QStringLiteral("divisionItem"),
                                     QStringLiteral("san")};

// The dialog shown and active, so that focus changes and keys reach it as they do for the user,
// with every emission of applied() recorded.
struct TOpenDialog
{
    explicit TOpenDialog(const TPC0EBook& book) : Form(book)
    {
        // Connected before the form is shown, so no emission is missed. The lambda holds this, so
        // the struct has to stay where it was built.
        QObject::connect(&Form, &TFMPC0EBook::applied, &Form,
                         [this](const TPC0EValues& v) { Applied.push_back(v); });
        Form.show();
        Form.activateWindow();
        QApplication::setActiveWindow(&Form);
        (void)QTest::qWaitForWindowActive(&Form);
    }
    QLineEdit* Edit(int row) const
    {
        return Form.findChild<QLineEdit*>(RowKeys[static_cast<std::size_t>(row)] +
                                          QStringLiteral("LineEdit"));
    }
    // Builds the name from row, action and suffix: row 2 with Raise gives mextremeLRaiseButton.
    // The overload below takes a full name instead, for the buttons that belong to no row.
    QPushButton* Button(int row, const QString& which) const
    {
        return Form.findChild<QPushButton*>(RowKeys[static_cast<std::size_t>(row)] + which +
                                            QStringLiteral("Button"));
    }
    QPushButton* Button(const QString& name) const { return Form.findChild<QPushButton*>(name); }
    // Puts the focus into the row's edit as a click would and types the text over its value.
    void Type(int row, const QString& text)
    {
        // There is no selectAll here. The keys replace the old value only because the dialog
        // selects it when the edit gets the focus. An empty text sends no key and leaves the old
        // value standing.
        Edit(row)->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), Edit(row));
        QTest::keyClicks(Edit(row), text);
    }

    TFMPC0EBook Form;
    std::vector<TPC0EValues> Applied;
};

// The arguments follow the row order, so an expected result reads like the dialog from top to
// bottom.
TPC0EValues Values(double maverage, double h, double l, double division, double san)
{
    TPC0EValues v;
    v.Maverage = maverage;
    v.MextremeH = h;
    v.MextremeL = l;
    v.DivisionItem = division;
    v.San = san;
    return v;
}

} // namespace

class TPC0EBookFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests as private slots. A slot with the suffix _data supplies the rows for
    // the test of the same name, and init() runs before each of those rows.
    void init();
    void newTaskShowsStandardStrengthInEveryRow();
    void showsTheBooksValues();
    void raiseLowerAndResetEachRow();
    void typedValueIsShownOnLeaving_data();
    void typedValueIsShownOnLeaving();
    void focusShowsTheBareValue();
    void enterCommitsTheTypedValue();
    void badValueKeepsThePreviousOneAndTheDialogOpen_data();
    void badValueKeepsThePreviousOneAndTheDialogOpen();
    void badValueLeftByTabIsReportedAndUndone();
    void applyThenCancelKeepsTheApplication();
    void cancelAndEscapeApplyNothing();
    void raiseAndLowerStopAtTheLimits();
};

void TPC0EBookFormTest::init()
{
    TMessageBox::ClearShown();
    // The prepared answer is shared state too. Resetting it keeps an answer that one test set and
    // never used from serving the next one.
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
}

void TPC0EBookFormTest::newTaskShowsStandardStrengthInEveryRow()
{
    // A book left as constructed has the factor 1 in every row, which is shown as the plain 标准强度
    // without a multiplier.
    TPC0EBook book;
    TOpenDialog d(book);
    QCOMPARE(d.Form.windowTitle(), QStringLiteral("优化调节"));
    auto* group = d.Form.findChild<QGroupBox*>(QStringLiteral("pc0eGroupBox"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("各项目指标强度优化调节"));
    const QStringList labels{QStringLiteral("平均分均衡"), QStringLiteral("高分方向均衡"),
                             QStringLiteral("低分方向均衡"), QStringLiteral("分类人数均衡"),
                             QStringLiteral("互斥分散")};
    // The labels above are listed in the order of RowKeys, so one index serves for both.
    for (int r = 0; r < 5; ++r) {
        auto* label =
            d.Form.findChild<QLabel*>(RowKeys[static_cast<std::size_t>(r)] + QStringLiteral("Label"));
        QVERIFY(label);
        QCOMPARE(label->text(), labels[r]);
        QCOMPARE(d.Edit(r)->text(), QStringLiteral("标准强度"));
        QCOMPARE(d.Button(r, QStringLiteral("Lower"))->text(), QStringLiteral("<降低"));
        QCOMPARE(d.Button(r, QStringLiteral("Raise"))->text(), QStringLiteral("提升>"));
        QCOMPARE(d.Button(r, QStringLiteral("Reset"))->text(), QStringLiteral("重置"));
    }
    // Being the default button is what lets Enter in an edit confirm the dialog.
    QVERIFY(d.Button(QStringLiteral("okButton"))->isDefault());
    QCOMPARE(d.Button(QStringLiteral("cancelButton"))->text(), QStringLiteral("取消"));
    QCOMPARE(d.Button(QStringLiteral("applyButton"))->text(), QStringLiteral("应用"));
    QVERIFY(d.Form.Values() == TPC0EValues());
}

void TPC0EBookFormTest::showsTheBooksValues()
{
    TPC0EBook book;
    // The five numbers in the middle are the factors in row order. They all differ, so two rows
    // mixed up by the dialog would show.
    book.SetValues(1, 0.5, 4, 0.25, 8, 0.75, false);
    TOpenDialog d(book);
    const QStringList shown{QStringLiteral("标准强度×0.5"), QStringLiteral("标准强度×4"),
                            QStringLiteral("标准强度×0.25"), QStringLiteral("标准强度×8"),
                            QStringLiteral("标准强度×0.75")};
    for (int r = 0; r < 5; ++r)
        QCOMPARE(d.Edit(r)->text(), shown[r]);
    QVERIFY(d.Form.Values() == Values(0.5, 4, 0.25, 8, 0.75));
}

void TPC0EBookFormTest::raiseLowerAndResetEachRow()
{
    TPC0EBook book;
    TOpenDialog d(book);
    for (int r = 0; r < 5; ++r) {
        // Raise doubles and Lower halves: two raises lead from 1 over 2 to 4, one Lower goes back
        // to 2, and Reset returns to 1.
        QTest::mouseClick(d.Button(r, QStringLiteral("Raise")), Qt::LeftButton);
        QTest::mouseClick(d.Button(r, QStringLiteral("Raise")), Qt::LeftButton);
        QCOMPARE(d.Edit(r)->text(), QStringLiteral("标准强度×4"));
        QTest::mouseClick(d.Button(r, QStringLiteral("Lower")), Qt::LeftButton);
        QCOMPARE(d.Edit(r)->text(), QStringLiteral("标准强度×2"));
        // Only the row's own value moves.
        for (int other = 0; other < 5; ++other)
            if (other != r)
                QCOMPARE(d.Edit(other)->text(), QStringLiteral("标准强度"));
        QTest::mouseClick(d.Button(r, QStringLiteral("Reset")), Qt::LeftButton);
        QCOMPARE(d.Edit(r)->text(), QStringLiteral("标准强度"));
    }
    // The row buttons change only the dialog's own values. Nothing is emitted until the user
    // applies or confirms.
    QVERIFY(d.Applied.empty());
}

void TPC0EBookFormTest::typedValueIsShownOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("value");
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("标准强度") << 1.0;
    QTest::newRow("0.75") << QStringLiteral("0.75") << QStringLiteral("标准强度×0.75") << 0.75;
    // Blanks around the number are ignored and do not make it a bad value.
    QTest::newRow("blanks around") << QStringLiteral(" 2 ") << QStringLiteral("标准强度×2") << 2.0;
    // The upper limit itself is allowed.
    QTest::newRow("1024") << QStringLiteral("1024") << QStringLiteral("标准强度×1024") << 1024.0;
}

void TPC0EBookFormTest::typedValueIsShownOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, value);
    TPC0EBook book;
    // Row 4 starts at 8, which none of the typed values equals, so a text that was never read
    // can't pass by accident.
    book.SetValues(1, 1, 1, 1, 1, 8, false);
    TOpenDialog d(book);
    d.Type(4, typed);
    // Leaving the edit is what takes the text over; until then it is only text in the widget.
    QTest::keyClick(d.Edit(4), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != d.Edit(4));
    QCOMPARE(d.Edit(4)->text(), shown);
    QCOMPARE(d.Form.Values().San, value);
    QVERIFY(TMessageBox::Shown().isEmpty());
    QVERIFY(d.Applied.empty());
}

void TPC0EBookFormTest::focusShowsTheBareValue()
{
    TPC0EBook book;
    book.SetValues(1, 1, 0.5, 1, 1, 1, false);
    TOpenDialog d(book);
    // Entering row 1 turns its worded form into the bare 0.5, which is what the user can edit.
    d.Edit(1)->setFocus(Qt::TabFocusReason);
    QCOMPARE(d.Edit(1)->text(), QStringLiteral("0.5"));
    // Leaving without typing reads the same value back.
    d.Edit(2)->setFocus(Qt::TabFocusReason);
    QCOMPARE(d.Edit(1)->text(), QStringLiteral("标准强度×0.5"));
    QCOMPARE(d.Edit(2)->text(), QStringLiteral("1"));
    QCOMPARE(d.Form.Values().MextremeH, 0.5);
    // The buttons of the row being edited act on its value and leave it in edit form.
    QTest::mouseClick(d.Button(2, QStringLiteral("Raise")), Qt::LeftButton);
    // If the button took the focus, the edit would be left and would show the worded form instead
    // of the bare 2.
    QCOMPARE(QApplication::focusWidget(), d.Edit(2));
    QCOMPARE(d.Edit(2)->text(), QStringLiteral("2"));
}

void TPC0EBookFormTest::enterCommitsTheTypedValue()
{
    TPC0EBook book;
    TOpenDialog d(book);
    // A change made by button in one row and a typed one in another must arrive together in a
    // single emission.
    QTest::mouseClick(d.Button(0, QStringLiteral("Raise")), Qt::LeftButton);
    d.Type(1, QStringLiteral("0.5"));
    QTest::keyClick(d.Edit(1), Qt::Key_Return);
    // The typed 0.5 has to be read before the dialog closes, since the focus never left the edit.
    QCOMPARE(d.Form.result(), int(QDialog::Accepted));
    QVERIFY(!d.Form.isVisible());
    QCOMPARE(d.Applied.size(), std::size_t(1));
    QVERIFY(d.Applied[0] == Values(2, 0.5, 1, 1, 1));
    // The dialog does not write the book; its caller does.
    QCOMPARE(book.Maverage, 1.0);
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TPC0EBookFormTest::badValueKeepsThePreviousOneAndTheDialogOpen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    // Three ways to confirm times seven texts give 21 rows. 0 and -2 are too small, 2000 lies
    // above 1024, and 1e-9 lies below 1/1024, which is about 0.00098. The text nan is there
    // because number parsers may accept it, although it lies in no range.
    for (const QString& how : {QStringLiteral("enter"), QStringLiteral("ok"), QStringLiteral("apply")}) {
        for (const char* typed : {"abc", "0", "-2", "2000", "1e-9", "nan", ""})
            QTest::addRow("%s %s", qPrintable(how), typed) << QString::fromLatin1(typed) << how;
    }
}

void TPC0EBookFormTest::badValueKeepsThePreviousOneAndTheDialogOpen()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    TPC0EBook book;
    // Row 3 starts at 4 and not at the standard 1, so restoring the previous value can be told
    // apart from resetting the row.
    book.SetValues(1, 1, 1, 1, 4, 1, false);
    TOpenDialog d(book);
    d.Type(3, typed);
    // Typing an empty text sends no key, so the selected 4 has to be deleted to make the edit
    // really empty.
    if (typed.isEmpty())
        QTest::keyClick(d.Edit(3), Qt::Key_Backspace);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    // Only Enter keeps the keyboard in the edit. The other two click the button whose name is made
    // from the row's word, such as applyButton.
    if (how == QStringLiteral("enter"))
        QTest::keyClick(d.Edit(3), Qt::Key_Return);
    else
        QTest::mouseClick(d.Button(how + QStringLiteral("Button")), Qt::LeftButton);

    // One box, not two: the bad text may not be reported once on leaving the edit and again on
    // confirming.
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown()[0].Title, QStringLiteral("提示"));
    QVERIFY2(TMessageBox::Shown()[0].Text.contains(QStringLiteral("请输入1/1024至1024之间的数值")),
             qPrintable(TMessageBox::Shown()[0].Text));
    QVERIFY(d.Form.isVisible());
    QVERIFY(d.Applied.empty());
    QCOMPARE(d.Form.Values().DivisionItem, 4.0);
    // The edit still has the focus and offers the previous value for typing again.
    QCOMPARE(QApplication::focusWidget(), d.Edit(3));
    QCOMPARE(d.Edit(3)->text(), QStringLiteral("4"));

    // A good value then goes through.
    QTest::keyClicks(d.Edit(3), QStringLiteral("3"));
    QTest::keyClick(d.Edit(3), Qt::Key_Return);
    // The refused attempt emitted nothing, so the only emission is the one with the 3.
    QCOMPARE(d.Applied.size(), std::size_t(1));
    QCOMPARE(d.Applied[0].DivisionItem, 3.0);
    QCOMPARE(TMessageBox::Shown().size(), 1);
}

void TPC0EBookFormTest::badValueLeftByTabIsReportedAndUndone()
{
    TPC0EBook book;
    TOpenDialog d(book);
    // Brings row 2 to 0.5 while the book still says 1. The bad text must then fall back to the
    // dialog's current value and not to the book's.
    QTest::mouseClick(d.Button(2, QStringLiteral("Lower")), Qt::LeftButton);
    // Starts with a digit but is refused as a whole; it isn't read as 2.
    d.Type(2, QStringLiteral("2x"));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::keyClick(d.Edit(2), Qt::Key_Tab);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(d.Edit(2)->text(), QStringLiteral("标准强度×0.5"));
    QCOMPARE(d.Form.Values().MextremeL, 0.5);
    // Nothing is left pending: applying now reads no edit and reports nothing.
    QTest::mouseClick(d.Button(QStringLiteral("applyButton")), Qt::LeftButton);
    // Still the one box from leaving the edit: the bad text was replaced there, so it can't be
    // reported a second time.
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(d.Applied.size(), std::size_t(1));
    QVERIFY(d.Applied[0] == Values(1, 1, 0.5, 1, 1));
}

void TPC0EBookFormTest::applyThenCancelKeepsTheApplication()
{
    TPC0EBook book;
    TOpenDialog d(book);
    QTest::mouseClick(d.Button(0, QStringLiteral("Raise")), Qt::LeftButton);
    QTest::mouseClick(d.Button(QStringLiteral("applyButton")), Qt::LeftButton);
    QVERIFY(d.Form.isVisible());
    QCOMPARE(d.Applied.size(), std::size_t(1));
    QVERIFY(d.Applied[0] == Values(2, 1, 1, 1, 1));
    // This change comes after the emission, so it must be lost on cancelling while the earlier
    // application stands.
    QTest::mouseClick(d.Button(4, QStringLiteral("Raise")), Qt::LeftButton);
    QTest::mouseClick(d.Button(QStringLiteral("cancelButton")), Qt::LeftButton);
    QCOMPARE(d.Form.result(), int(QDialog::Rejected));
    QCOMPARE(d.Applied.size(), std::size_t(1));
}

void TPC0EBookFormTest::cancelAndEscapeApplyNothing()
{
    TPC0EBook book;
    // Both ways out get a fresh dialog on the same book, since the first round closes its own.
    for (const bool escape : {false, true}) {
        TOpenDialog d(book);
        QTest::mouseClick(d.Button(1, QStringLiteral("Raise")), Qt::LeftButton);
        // Even an unreadable text being typed is dropped without a word.
        d.Type(3, QStringLiteral("abc"));
        if (escape)
            QTest::keyClick(d.Edit(3), Qt::Key_Escape);
        else
            QTest::mouseClick(d.Button(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(!d.Form.isVisible());
        QCOMPARE(d.Form.result(), int(QDialog::Rejected));
        QVERIFY(d.Applied.empty());
        // Cancelling skips the reading of the edit altogether. If it read the text, abc would
        // raise a box here.
        QVERIFY(TMessageBox::Shown().isEmpty());
    }
}

void TPC0EBookFormTest::raiseAndLowerStopAtTheLimits()
{
    TPC0EBook book;
    // Rows: 512, 1/512, 1024, 1/1024, 1.
    book.SetValues(1, 512, 1.0 / 512, 1024, 1.0 / 1024, 1, false);
    TOpenDialog d(book);
    // At a limit only the button leading beyond it is disabled; the one leading back must stay
    // usable.
    QVERIFY(!d.Button(2, QStringLiteral("Raise"))->isEnabled());
    QVERIFY(d.Button(2, QStringLiteral("Lower"))->isEnabled());
    QVERIFY(!d.Button(3, QStringLiteral("Lower"))->isEnabled());
    QVERIFY(d.Button(3, QStringLiteral("Raise"))->isEnabled());

    // 512 doubled gives exactly 1024, so the limit can still be reached and the button goes off
    // only after that.
    QTest::mouseClick(d.Button(0, QStringLiteral("Raise")), Qt::LeftButton);
    QCOMPARE(d.Edit(0)->text(), QStringLiteral("标准强度×1024"));
    QVERIFY(!d.Button(0, QStringLiteral("Raise"))->isEnabled());
    QTest::mouseClick(d.Button(1, QStringLiteral("Lower")), Qt::LeftButton);
    // Half of 1/512 is 1/1024, shown with all its decimals and not rounded or in exponent form.
    QCOMPARE(d.Edit(1)->text(), QStringLiteral("标准强度×0.0009765625"));
    QVERIFY(!d.Button(1, QStringLiteral("Lower"))->isEnabled());
    // Back from the limit, the button comes back.
    QTest::mouseClick(d.Button(1, QStringLiteral("Raise")), Qt::LeftButton);
    QVERIFY(d.Button(1, QStringLiteral("Lower"))->isEnabled());
    // A typed value at the limit disables its button too.
    d.Type(4, QStringLiteral("1024"));
    QTest::keyClick(d.Edit(4), Qt::Key_Tab);
    QVERIFY(!d.Button(4, QStringLiteral("Raise"))->isEnabled());
    // Row 1 went down to 1/1024 and up again to 2/1024, and row 4 got its 1024 by typing. The
    // comparison needs no tolerance because these values are exact.
    QVERIFY(d.Form.Values() == Values(1024, 2.0 / 1024, 1024, 1.0 / 1024, 1024));
}

QTEST_MAIN(TPC0EBookFormTest)
#include "pc0ebookform_test.moc"
