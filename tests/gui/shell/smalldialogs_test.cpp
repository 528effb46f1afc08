/*
 * Drives three small dialogs through their real widgets and checks what they allow and return: a
 * list to pick from, a one-line prompt and a multi-line text window. The tests find child widgets
 * by object name, send key and mouse events, then read the dialog's result and text, so renaming a
 * widget in a form breaks them. The prompt can open the list dialog itself; those tests hand
 * WhenModalOpens a callback that operates the nested dialog.
 */
#include "gui/shell/stringform.h"
#include "gui/shell/stringsform.h"
#include "gui/shell/textform.h"
#include "support/modaldriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// its namesake, which then runs once per row.
class TSmallDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void listOkFollowsEntries_data();
    void listOkFollowsEntries();
    void listBrowseHasNoButtons();
    void promptOkFollowsTypedText_data();
    void promptOkFollowsTypedText();
    void choiceListCopiesChosenEntry();
    void choiceListCancelKeepsText();
    void textWindowModes();
};

void TSmallDialogsTest::listOkFollowsEntries_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("okEnabled");
    QTest::newRow("empty") << QStringList() << false;
    QTest::newRow("one entry") << QStringList{QStringLiteral("分6个班")} << true;
}

void TSmallDialogsTest::listOkFollowsEntries()
{
    QFETCH(QStringList, items);
    QFETCH(bool, okEnabled);
    TStringsForm form(QStringLiteral("请选择"), items);
    form.show();
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("okButton"));
    QVERIFY(ok);
    QCOMPARE(ok->isEnabled(), okEnabled);
    // Enter in an empty list must not accept either.
    QTest::keyClick(&form, Qt::Key_Return);
    // Both rows are checked by comparing booleans: with no items the result stays Rejected, with
    // one item Return accepts the dialog.
    QCOMPARE(form.result() == QDialog::Accepted, okEnabled);
    // The test never selects a row, so this holds only if the form opens with its first entry
    // already selected.
    if (okEnabled)
        QCOMPARE(form.SelectedText(), items.first());
}

void TSmallDialogsTest::listBrowseHasNoButtons()
{
    TStringsForm form(QStringLiteral("同音名单"), {QStringLiteral("张三")}, TStringsForm::TMode::Browse);
    // findChild also returns hidden widgets, so a null result means the buttons were not created
    // at all, not just hidden.
    QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("okButton")));
    QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("cancelButton")));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
}

void TSmallDialogsTest::promptOkFollowsTypedText_data()
{
    QTest::addColumn<bool>("emptyAllowed");
    QTest::addColumn<bool>("masked");
    QTest::newRow("empty not allowed") << false << false;
    QTest::newRow("empty not allowed, masked") << false << true;
    QTest::newRow("empty allowed") << true << false;
}

void TSmallDialogsTest::promptOkFollowsTypedText()
{
    QFETCH(bool, emptyAllowed);
    QFETCH(bool, masked);
    TStringForm::TOptions options;
    options.EmptyAllowed = emptyAllowed;
    options.Masked = masked;
    TStringForm form(QStringLiteral("请输入新密码"), QString(), options);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("textLineEdit"));
    QVERIFY(ok && edit);
    QCOMPARE(edit->echoMode() == QLineEdit::Password, masked);

    QCOMPARE(ok->isEnabled(), emptyAllowed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(form.result() == QDialog::Accepted, emptyAllowed);
    // In the row that allows empty text, Return has just accepted and closed the form. Without
    // this reset the check after the mouse click could pass on that old Accepted result.
    form.setResult(QDialog::Rejected);
    form.show();

    QTest::keyClicks(edit, QStringLiteral("a"));
    QVERIFY(ok->isEnabled());
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Deleting the only character must bring OK back to its starting state: disabled where empty
    // text is refused, still enabled where it is allowed.
    QCOMPARE(ok->isEnabled(), emptyAllowed);
    QTest::keyClicks(edit, QStringLiteral("x9"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.Text(), QStringLiteral("x9"));
}

void TSmallDialogsTest::choiceListCopiesChosenEntry()
{
    TStringForm::TOptions options;
    options.Choices = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
    options.ChoicesOnly = true;
    options.EmptyAllowed = false;
    TStringForm form(QStringLiteral("科目"), QString(), options);
    form.show();
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("textLineEdit"));
    auto* choose = form.findChild<QToolButton*>(QStringLiteral("chooseToolButton"));
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("okButton"));
    QVERIFY(edit && choose && ok);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(choose->text(), QStringLiteral("▼"));
    QVERIFY(!ok->isEnabled());

    QString listTitle;
    // Registered before the click, because the title and the chosen text are read as soon as
    // mouseClick returns; by then the list must have been opened, used and closed.
    WhenModalOpens<TStringsForm>([&listTitle](TStringsForm* list) {
        auto* group = list->findChild<QWidget*>(QStringLiteral("itemsGroupBox"));
        // The group box is looked up as a plain QWidget, so its title is read as a Qt property. If
        // it is missing, the title stays empty and the comparison below fails instead of crashing.
        listTitle = group ? group->property("title").toString() : QString();
        // Rows count from 0, so row 1 is the second choice, which the prompt must show afterwards.
        list->findChild<QListWidget*>(QStringLiteral("itemsListWidget"))->setCurrentRow(1);
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(listTitle, QStringLiteral("请选择"));
    QCOMPARE(edit->text(), QStringLiteral("数学"));
    QVERIFY(ok->isEnabled());
}

void TSmallDialogsTest::choiceListCancelKeepsText()
{
    TStringForm::TOptions options;
    options.Choices = {QStringLiteral("语文"), QStringLiteral("数学")};
    // The starting text is not one of the choices, so finding it unchanged after Cancel cannot be
    // mistaken for a copied entry.
    TStringForm form(QStringLiteral("科目"), QStringLiteral("物理"), options);
    form.show();
    WhenModalOpens<TStringsForm>([](TStringsForm* list) {
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    });
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("chooseToolButton")), Qt::LeftButton);
    QCOMPARE(form.Text(), QStringLiteral("物理"));
}

void TSmallDialogsTest::textWindowModes()
{
    const QStringList lines{QStringLiteral("第一行"), QStringLiteral("第二行")};
    {
        TTextForm form(QStringLiteral("您有任何建议或评论，请在此给我们留言："), lines,
                       TTextForm::TMode::Editable);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* edit = form.findChild<QPlainTextEdit*>(QStringLiteral("textPlainTextEdit"));
        QVERIFY(edit && !edit->isReadOnly());
        // Focus can arrive some time after the window is exposed, so the check is retried while
        // events are processed.
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(form.findChild<QPushButton*>(QStringLiteral("okButton")));
        QVERIFY(form.findChild<QPushButton*>(QStringLiteral("cancelButton")));
        // The cursor is moved to the end so that the typed mark lands on the second line; Lines()
        // must then return the edited text split into two entries again.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, QStringLiteral("!"));
        QCOMPARE(form.Lines(), (QStringList{QStringLiteral("第一行"), QStringLiteral("第二行!")}));
    }
    {
        TTextForm form(QStringLiteral("说明"), lines, TTextForm::TMode::ReadOnly);
        // This form is never shown: its children and flags can be inspected as soon as it is
        // constructed.
        auto* edit = form.findChild<QPlainTextEdit*>(QStringLiteral("textPlainTextEdit"));
        QVERIFY(edit && edit->isReadOnly());
        QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("okButton")));
        QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("cancelButton")));
        QCOMPARE(form.Lines(), lines);
    }
}

QTEST_MAIN(TSmallDialogsTest)
#include "smalldialogs_test.moc"
