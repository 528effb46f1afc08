/*
 * Drives the class-name dialog through its own methods, its child widgets and real key and mouse
 * events, then compares the names, the dialog result and the messages shown. No message box is
 * answered by hand: a test queues an answer with SetNextAnswer and afterwards reads the text back
 * from TMessageBox::Shown(). That record is emptied before each test, so counts and last messages
 * belong to the running case. Tests that call RunBanNamesDialog queue a zero timer first, because
 * the call returns only once the dialog is closed, and the timer's lambda is what presses the
 * button.
 */
#include "gui/import/bannamesform.h"

#include "gui/shell/messagebox.h"

#include "core/division/inst.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Replaces the selection with the given rows, which must exist because item() gives null past the
// end. The first row listed becomes the current one, and NoUpdate keeps that from altering the
// selection: {3, 1} selects both rows with row 3 current.
void Select(QListWidget* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int r : rows)
        list->item(r)->setSelected(true);
    if (rows.size() > 0)
        list->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
}

// Gives the texts in list order, whatever order the rows were selected in.
QStringList SelectedRows(QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << list->item(i)->text();
    return rows;
}

// Gives a null string when nothing was shown; QString treats null and empty as equal, so this
// matches the empty message of an accepted data row.
QString LastMessage()
{
    return TMessageBox::Shown().isEmpty() ? QString() : TMessageBox::Shown().constLast().Text;
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which run around every test
// and every data row, and the _data slot, which supplies the rows for the slot of the same name.
class TBanNamesFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { TMessageBox::ClearShown(); }
    // Overwrites an answer that was queued but not used, such as the Ok queued for names that are
    // accepted, so it cannot answer a box in the next test.
    void cleanup() { TMessageBox::SetNextAnswer(QMessageBox::NoButton); }
    void confirmChecksNamesInOrder_data();
    void confirmChecksNamesInOrder();
    void okIsDisabledWhileAnEntryIsEdited();
    void addModifyDeleteAndMove();
    void buttonsWithoutSelectionSayWhatIsMissing();
    void runReplacesNamesOnlyOnOk();
    void typingAfterAddNamesTheNewClass();
    void generateNumbersTheClasses();
};

void TBanNamesFormTest::typingAfterAddNamesTheNewClass()
{
    TfmBanNamesSetting form({QStringLiteral("1"), QStringLiteral("2")});
    form.show();
    QApplication::setActiveWindow(&form);
    // QApplication::focusWidget() is null unless a window of the application is active, so the
    // test has to wait here before relying on the focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.findChild<QPushButton*>(QStringLiteral("addButton"))->click();
    QVERIFY(form.Editing());
    // Straight to whatever has the focus, as a user types.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The expected name is "3B" alone, so the first key must replace the preset text of the new
    // entry rather than extend it.
    QTest::keyClicks(focus, QStringLiteral("3B"));
    QTest::keyClick(focus, Qt::Key_Return);
    // Return closes the editor through a queued call, so the state has to be polled while events
    // are processed.
    QTRY_VERIFY(!form.Editing());
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3B")}));
    QVERIFY(form.Confirm());
}

void TBanNamesFormTest::generateNumbersTheClasses()
{
    QStringList names{QStringLiteral("一班"), QStringLiteral("二班")};
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QString::number(i);
    // Has to be queued before the dialog runs; it fires inside the modal loop, when the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TfmBanNamesSetting*>(QApplication::activeModalWidget());
        QVERIFY(form);
        // The spin box starts at the number of names passed in, here 2.
        QCOMPARE(form->CountSpinBox()->value(), 2);
        QCOMPARE(form->CountSpinBox()->maximum(), kMaxBansOfInst);
        form->CountSpinBox()->setValue(20);
        // Generating replaces the old names instead of adding to them: 一班 and 二班 give way to "1"
        // to "20".
        form->findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
        form->OkButton()->click();
    });
    QVERIFY(RunBanNamesDialog(nullptr, names));
    QCOMPARE(names, twenty);
}

void TBanNamesFormTest::confirmChecksNamesInOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString chars = QStringLiteral("班级名称只能包含中英文及数字!");
    const QString repeated = QStringLiteral("班级名称不得重复!");
    const QString few = QStringLiteral("班级数过少!");
    QTest::newRow("一班 twice") << QStringList{QStringLiteral("一班"), QStringLiteral("一班")} << repeated;
    // Repetition ignores case, so A1 and a1 count as the same name.
    QTest::newRow("A1 a1") << QStringList{QStringLiteral("A1"), QStringLiteral("a1")} << repeated;
    QTest::newRow("1班 2班") << QStringList{QStringLiteral("1班"), QStringLiteral("2班")} << QString();
    QTest::newRow("single class") << QStringList{QStringLiteral("1班")} << few;
    QTest::newRow("no class") << QStringList{} << few;
    // An empty name counts as a bad character, not as a missing class.
    QTest::newRow("empty name") << QStringList{QStringLiteral("1班"), QString()} << chars;
    QTest::newRow("space") << QStringList{QStringLiteral("1 班"), QStringLiteral("2班")} << chars;
    // The full-width digit is a digit in Unicode, yet it is refused like any other foreign
    // character.
    QTest::newRow("full-width digit") << QStringList{QStringLiteral("１班"), QStringLiteral("2班")} << chars;
    QTest::newRow("sheet-name character")
        << QStringList{QStringLiteral("1/班"), QStringLiteral("2班")} << chars;
    // The character check comes before the repetition and count checks.
    QTest::newRow("repeated and bad")
        << QStringList{QStringLiteral("一班"), QStringLiteral("一班"), QStringLiteral("三-班")} << chars;
    QTest::newRow("single repeated") << QStringList{QStringLiteral("x"), QStringLiteral("X")} << repeated;
    // These two rows fix the upper bound of the accepted ideographs: U+9FA5 passes and the next
    // code point, U+9FA6, does not.
    QTest::newRow("last ideograph") << QStringList{QStringLiteral("\u9FA5"), QStringLiteral("\u4E00")}
                                    << QString();
    QTest::newRow("past the ideographs")
        << QStringList{QStringLiteral("\u9FA6"), QStringLiteral("\u4E00")} << chars;
}

void TBanNamesFormTest::confirmChecksNamesInOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QString, message);

    TfmBanNamesSetting form(names);
    form.show();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    const bool accepted = form.Confirm();
    QCOMPARE(accepted, message.isEmpty());
    // A dialog's result is Rejected from the start, so a refused Confirm leaves it alone and an
    // accepted one must set it.
    QCOMPARE(form.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(LastMessage(), message);
    if (!accepted) {
        QCOMPARE(TMessageBox::Shown().constLast().Title, QStringLiteral("提示"));
        QVERIFY(form.isVisible());
    }
    // Confirm checks the names without tidying them: "1 班" keeps its space after being refused.
    QCOMPARE(form.Names(), names);
}

void TBanNamesFormTest::okIsDisabledWhileAnEntryIsEdited()
{
    TfmBanNamesSetting form({QStringLiteral("1"), QStringLiteral("2")});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.OkButton()->isEnabled());

    Select(form.List(), {1});
    form.Modify();
    QVERIFY(form.Editing());
    QVERIFY(!form.OkButton()->isEnabled());
    // Calling Confirm directly is refused too, so the rule does not rest on the disabled button
    // alone.
    QVERIFY(!form.Confirm());
    QCOMPARE(form.result(), int(QDialog::Rejected));

    // The list creates this line edit as its child only while an entry is edited, so it is looked
    // up by type.
    auto* editor = form.List()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("二班"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!form.Editing());
    QVERIFY(form.OkButton()->isEnabled());
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("1"), QStringLiteral("二班")}));

    // Escape ends the edit too, without taking the text.
    form.List()->editItem(form.List()->item(0));
    QVERIFY(!form.OkButton()->isEnabled());
    // Look the editor up again: each edit gets a new widget, and the earlier pointer must not be
    // used after its editor has closed.
    editor = form.List()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(form.OkButton()->isEnabled());
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("1"), QStringLiteral("二班")}));
    QVERIFY(form.Confirm());

    // A click on the selected entry opens its editor in place.
    TfmBanNamesSetting clicked({QStringLiteral("1"), QStringLiteral("2")});
    clicked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clicked));
    // The entry must be selected before the click, as a click on an unselected one would select
    // it. The view then waits for a possible double click before it opens the editor, hence the
    // polling below.
    Select(clicked.List(), {0});
    const QPoint at = clicked.List()->visualItemRect(clicked.List()->item(0)).center();
    QTest::mouseClick(clicked.List()->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(clicked.Editing());
    QVERIFY(!clicked.OkButton()->isEnabled());
}

void TBanNamesFormTest::addModifyDeleteAndMove()
{
    TfmBanNamesSetting form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                             QStringLiteral("D"), QStringLiteral("E")});
    form.show();
    QListWidget* list = form.List();

    form.Add();
    QCOMPARE(form.Names().constLast(), QStringLiteral("新的班级"));
    QCOMPARE(SelectedRows(list), QStringList{QStringLiteral("新的班级")});
    QCOMPARE(list->currentRow(), 5);
    // Its editor is open: Enter keeps the text.
    QVERIFY(form.Editing());
    QTest::keyClick(list->findChild<QLineEdit*>(), Qt::Key_Return);
    QTRY_VERIFY(!form.Editing());

    // Deleting B and D selects what now stands where B stood.
    Select(list, {3, 1});
    // Row 3 is current here, yet C at row 1 ends up selected: the choice follows the lowest
    // deleted row, not the current one.
    form.DeleteSelected();
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E"),
                                        QStringLiteral("新的班级")}));
    QCOMPARE(SelectedRows(list), QStringList{QStringLiteral("C")});
    // Deleting the last entry selects the one now last.
    Select(list, {3});
    // Row 3 no longer exists afterwards, so the selection falls back to row 2, E.
    form.DeleteSelected();
    QCOMPARE(SelectedRows(list), QStringList{QStringLiteral("E")});

    // Moving stops at the ends and keeps the entry selected.
    Select(list, {1});
    form.MoveUp();
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("E")}));
    form.MoveUp();
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("E")}));
    QCOMPARE(SelectedRows(list), QStringList{QStringLiteral("C")});
    form.MoveDown();
    // From C A E the first step gives A C E, the second A E C, and the third has no effect because
    // C is already last.
    form.MoveDown();
    form.MoveDown();
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("C")}));
    QCOMPARE(SelectedRows(list), QStringList{QStringLiteral("C")});

    form.Clear();
    QVERIFY(form.Names().isEmpty());
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(!form.Confirm());
    QCOMPARE(LastMessage(), QStringLiteral("班级数过少!"));
    // One message in the whole test also shows that deleting, moving and clearing ask nothing.
    QVERIFY(TMessageBox::Shown().size() == 1);
}

void TBanNamesFormTest::buttonsWithoutSelectionSayWhatIsMissing()
{
    TfmBanNamesSetting form({QStringLiteral("A"), QStringLiteral("B")});
    form.show();
    form.List()->clearSelection();

    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    form.Modify();
    QCOMPARE(LastMessage(), QStringLiteral("请选择需要修改的条目"));
    QVERIFY(!form.Editing());
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    form.DeleteSelected();
    QCOMPARE(LastMessage(), QStringLiteral("请选择需要删除的条目"));
    // Moving without a selection is silently ignored, so the message count below stays at 2.
    form.MoveUp();
    form.MoveDown();
    QCOMPARE(form.Names(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(TMessageBox::Shown().size(), 2);
}

void TBanNamesFormTest::runReplacesNamesOnlyOnOk()
{
    const QStringList before{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    struct TCase
    {
        const char* Button;
        bool Ok;
    };
    for (const TCase& c : {TCase{"cancelButton", false}, TCase{"okButton", true}}) {
        QStringList names = before;
        // Capturing c by reference works because the lambda runs inside RunBanNamesDialog, before
        // this loop pass ends.
        QTimer::singleShot(0, [&c] {
            auto* form = qobject_cast<TfmBanNamesSetting*>(QApplication::activeModalWidget());
            QVERIFY(form);
            form->Add();
            // The new entry's editor is open; Enter takes its text, and 确定 can be clicked.
            QVERIFY(!form->OkButton()->isEnabled());
            QTest::keyClick(form->List()->findChild<QLineEdit*>(), Qt::Key_Return);
            QTRY_VERIFY(form->OkButton()->isEnabled());
            form->findChild<QPushButton*>(QString::fromLatin1(c.Button))->click();
        });
        QCOMPARE(RunBanNamesDialog(nullptr, names), c.Ok);
        // Cancel discards the added entry and leaves the caller's list as it was; OK hands back
        // all four names.
        QCOMPARE(names, c.Ok ? before + QStringList{QStringLiteral("新的班级")} : before);
    }
}

QTEST_MAIN(TBanNamesFormTest)
#include "bannamesform_test.moc"
