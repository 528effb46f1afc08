/*
 * Drives the usual-readings dialog through its real widgets, over an embedded database that is
 * made anew in a temporary folder for each test. An edit goes from the cell's combo box into the
 * model when the cell is committed, and from there into the manager and the database when the
 * dialog is applied or accepted. The tests therefore look at three places: the model, the manager
 * the dialog works on, and a second manager loaded from the database. Message boxes are closed by
 * a timer and recorded, so a test checks them after the action that raised them.
 */
#include "gui/pronunciation/usualreadingsform.h"

#include "gui/shell/guimessagesink.h"
#include "gui/shell/messagebox.h"

#include "core/common/messagesink.h"
#include "core/pronunciation/ziyinmanager.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"
#include "support/unreachablepath.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Reads one reading straight from the manager, past the dialog and its model. A column other than
// col作姓 gives the given-name reading, so pass 1 or 2 only. For a character without an entry,
// value() yields a default-built record and not an error.
QString Usual(const T字音Manager& manager, char32_t hc, int column)
{
    const T多音字常用音 r = manager.多音字_常用音().value(hc);
    return column == TUsualReadingsModel::col作姓 ? r.作姓常用音 : r.作名常用音;
}

// What the database holds now, read by a fresh manager.
std::unique_ptr<T字音Manager> Reloaded()
{
    // A failed load is only logged and the manager is returned all the same, so look for the
    // warning in the output when a comparison with reloaded values fails.
    auto manager = std::make_unique<T字音Manager>();
    QString error;
    if (!manager->TryLoad多音字常用音FromDB(false, &error))
        qWarning("reload failed: %s", qPrintable(error));
    return manager;
}

// Answers every message box that comes up modally with OK, as the user would read and close it;
// TMessageBox records each one either way.
class TBoxCloser : public QObject
{
public:
    // A modal box runs its own event loop inside the call that raised it, and this timer fires in
    // that loop every 5 ms. Without it the call would wait for a user and the test would hang.
    TBoxCloser()
    {
        FTimer.setInterval(5);
        connect(&FTimer, &QTimer::timeout, this, [] {
            // Only message boxes are closed. Another modal window, such as the dialog opened by
            // RunUsualReadingsDialog, fails the cast and stays open.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        FTimer.start();
    }

private:
    // Being a member, the timer stops when the closer is destroyed, so no box is answered after
    // cleanup() has reset it.
    QTimer FTimer;
};

} // namespace

class TUsualReadingsFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsEveryPolyphonicCharacterWithItsReadings();
    void filterShowsTheRowOfOneCharacterOnly_data();
    void filterShowsTheRowOfOneCharacterOnly();
    void pickListHoldsTheCharactersReadingsAndAnEmptyEntry();
    void readingTheCharacterDoesNotHaveIsRefused_data();
    void readingTheCharacterDoesNotHaveIsRefused();
    void refusedOpenCellKeepsTheDialogOpenAndSavesNothing();
    void applySavesAndUpdatesTheManager();
    void failedSaveKeepsEditsAndFilterAndTheNextTrySaves();
    void cancelChangesNothing();
    void entryPointReportsAManagerThatCannotLoad();

private:
    // Opens the cell's editor as a click does and returns its pick list.
    QComboBox* OpenEditor(int row, int column);
    int RowOf(const QString& hc) const;
    // Looks the button up by object name and gives null when none matches. The tests use the
    // result at once, so renaming a button in the form has to be followed here.
    QPushButton* Button(const char* name) const
    {
        return FForm->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    std::unique_ptr<QTemporaryDir> FDir;
    // Kept for the whole test so that the tests which point the storage context at an unreachable
    // path can switch back to the working database.
    TDBSettings FDb;
    std::unique_ptr<TGuiMessageSink> FSink;
    // Built on a raw pointer to FSink, so it has to be reset before FSink.
    std::unique_ptr<TScopedMessageSink> FScopedSink;
    // The form is built on a reference to this manager, so the manager has to outlive the form.
    std::unique_ptr<T字音Manager> FManager;
    std::unique_ptr<TFMUsualReadings> FForm;
    std::unique_ptr<TBoxCloser> FCloser;
};

// Builds the fixture in order of dependence: the database, the storage context, the message sink,
// the loaded manager, then the form over it. A check that fails here makes Qt Test skip the test
// function, so no test runs on a half-built fixture.
void TUsualReadingsFormTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FDb = TDBSettings::Embedded(FDir->filePath(QStringLiteral("zeb.sqlite")));
    QString error;
    QVERIFY2(TryCreateDatabase(FDb, &error), qPrintable(error));
    // The manager's load takes no settings of its own, so the shared storage context has to point
    // at the new database before the load below.
    StorageContext().SetDBSettings(FDb);
    FSink = std::make_unique<TGuiMessageSink>();
    FScopedSink = std::make_unique<TScopedMessageSink>(FSink.get());
    FManager = std::make_unique<T字音Manager>();
    QVERIFY2(FManager->TryLoad多音字常用音FromDB(false, &error), qPrintable(error));
    // The preset answer and the list of shown boxes are static state that outlives the fixture.
    // Without this reset a test could count boxes left by the one before it.
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    TMessageBox::ClearShown();
    FCloser = std::make_unique<TBoxCloser>();
    FForm = std::make_unique<TFMUsualReadings>(*FManager);
    FForm->show();
    FForm->activateWindow();
    QApplication::setActiveWindow(FForm.get());
    // Key presses and focus changes in the tests need an active window, and activation may arrive
    // only after some events have run.
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
}

// Takes the fixture down from the users to what they use: the form before its manager, the scoped
// sink before the sink it points to. The storage settings are cleared before the folder is
// deleted, so they do not go on naming a file that is gone.
void TUsualReadingsFormTest::cleanup()
{
    FForm.reset();
    FCloser.reset();
    FManager.reset();
    FScopedSink.reset();
    FSink.reset();
    StorageContext().SetDBSettings(TDBSettings());
    FDir.reset();
}

// The row counts in the model as it is filtered now. The result is null when the cell has no
// editor or the editor is not a combo box.
QComboBox* TUsualReadingsFormTest::OpenEditor(int row, int column)
{
    const QModelIndex index = FForm->Model()->index(row, column);
    FForm->View()->setFocus();
    FForm->View()->setCurrentIndex(index); // opens the editor, as a click on the cell does
    // Making a cell current opens no editor when it was current already, since nothing changes
    // then. In that case the editor is asked for directly.
    if (!FForm->View()->indexWidget(index))
        FForm->View()->edit(index);
    return qobject_cast<QComboBox*>(FForm->View()->indexWidget(index));
}

// Searches only the rows the model holds at the moment and returns -1 when the character is not
// among them. A row number found before the filter changes may point to another character
// afterwards.
int TUsualReadingsFormTest::RowOf(const QString& hc) const
{
    const TUsualReadingsModel* model = FForm->Model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, TUsualReadingsModel::colHC).data().toString() == hc)
            return r;
    return -1;
}

void TUsualReadingsFormTest::showsEveryPolyphonicCharacterWithItsReadings()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("FM多音字常用音"));
    const TUsualReadingsModel* model = FForm->Model();
    // The row count is compared with the manager's own table and not with a fixed number, so the
    // test still holds when characters are added.
    QCOMPARE(model->rowCount(), int(FManager->多音字_常用音().size()));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("多音字"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("作姓读音"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("作名读音"));
    QCOMPARE(Button("okButton")->text(), QStringLiteral("确定"));
    QCOMPARE(Button("applyButton")->text(), QStringLiteral("应用"));
    QCOMPARE(Button("cancelButton")->text(), QStringLiteral("取消"));
    const int row = RowOf(QStringLiteral("单"));
    QVERIFY(row >= 0);
    QCOMPARE(model->index(row, 1).data().toString(), Usual(*FManager, U'单', 1));
    QCOMPARE(model->index(row, 2).data().toString(), Usual(*FManager, U'单', 2));
    // The character identifies the row and is read-only; only the readings can be edited.
    QVERIFY(!(model->flags(model->index(row, 0)) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->index(row, 1)) & Qt::ItemIsEditable);
}

void TUsualReadingsFormTest::filterShowsTheRowOfOneCharacterOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("only"); // the one row shown; empty: all rows, "-": none
    QTest::newRow("one polyphonic character") << QStringLiteral("曾") << QStringLiteral("曾");
    QTest::newRow("two characters show all") << QStringLiteral("曾国") << QString();
    QTest::newRow("empty shows all") << QString() << QString();
    QTest::newRow("a character with one reading has no row") << QStringLiteral("张") << QStringLiteral("-");
    // This character takes two UTF-16 units. Counting units would treat it as two characters and
    // show all rows, like 曾国 above, whereas the expected result is no row.
    QTest::newRow("beyond the BMP is one character") << QStringLiteral("𬌗") << QStringLiteral("-");
}

void TUsualReadingsFormTest::filterShowsTheRowOfOneCharacterOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, only);
    // Typed as an input method hands it over (key clicks carry Latin-1 only), after another filter.
    FForm->FilterEdit()->setFocus();
    FForm->FilterEdit()->insert(QStringLiteral("乐"));
    FForm->FilterEdit()->clear();
    // For the empty case this inserts nothing, so the full list checked below is the work of
    // clear(), which has to undo the filter for 乐.
    FForm->FilterEdit()->insert(text);
    const TUsualReadingsModel* model = FForm->Model();
    if (only.isEmpty()) {
        QCOMPARE(model->rowCount(), int(FManager->多音字_常用音().size()));
    } else if (only == QStringLiteral("-")) {
        QCOMPARE(model->rowCount(), 0);
    } else {
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), only);
    }
}

void TUsualReadingsFormTest::pickListHoldsTheCharactersReadingsAndAnEmptyEntry()
{
    struct TCase
    {
        const char* HC;
        QStringList Picks;
    };
    // The whole list is compared, order included: the readings first, the empty entry last. For 单
    // that is CHan, Dan, SHan and then the empty text.
    const TCase cases[] = {
        {"单", {QStringLiteral("CHan"), QStringLiteral("Dan"), QStringLiteral("SHan"), QString()}},
        {"行", {QStringLiteral("Hang"), QStringLiteral("Heng"), QStringLiteral("Xing"), QString()}},
        {"曾", {QStringLiteral("Ceng"), QStringLiteral("Zeng"), QString()}},
    };
    for (const TCase& c : cases) {
        // Both reading columns have to offer the same picks, since the choices depend on the
        // character and not on its use in a name.
        for (int column : {1, 2}) {
            const int row = RowOf(QString::fromUtf8(c.HC));
            QVERIFY(row >= 0);
            QComboBox* combo = OpenEditor(row, column);
            QVERIFY2(combo, c.HC);
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            QCOMPARE(items, c.Picks);
            // The editor has to open on the value the model holds; otherwise opening and leaving a
            // cell could change it.
            QCOMPARE(combo->currentText(), FForm->Model()->index(row, column).data().toString());
            // Picking the empty entry clears the reading.
            combo->setCurrentIndex(combo->count() - 1);
            // Picking in the combo box alone does not reach the model. The commit writes it there,
            // and its true result means the value was accepted.
            QVERIFY(FForm->View()->CommitOpenEditor());
            QCOMPARE(FForm->Model()->index(row, column).data().toString(), QString());
        }
    }
    // Clearing a reading is a valid edit, so none of the six cells may have raised a box.
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TUsualReadingsFormTest::readingTheCharacterDoesNotHaveIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("another character's reading") << QStringLiteral("zhang");
    QTest::newRow("a reading of the table it lacks") << QStringLiteral("ZHang");
    // Dang, like Dan Dan in the next row, begins with Dan, which 单 does have. A comparison of the
    // beginning alone would let both through, so the whole text has to match.
    QTest::newRow("a reading of a near syllable") << QStringLiteral("Dang");
    QTest::newRow("no syllable at all") << QStringLiteral("Dan Dan");
}

void TUsualReadingsFormTest::readingTheCharacterDoesNotHaveIsRefused()
{
    QFETCH(QString, typed);
    const int row = RowOf(QStringLiteral("单"));
    for (int column : {1, 2}) {
        // Cleared for each column, because the check below expects exactly one box per refused
        // entry.
        TMessageBox::ClearShown();
        const QString before = FForm->Model()->index(row, column).data().toString();
        QComboBox* combo = OpenEditor(row, column);
        QVERIFY(combo);
        combo->setEditText(typed);
        // Enter commits the cell (once pending events run, as in the program).
        QTest::keyClick(combo, Qt::Key_Return);
        // The commit comes after the key press has returned, so the check is repeated while events
        // run. The same event loop lets the box closer answer the box.
        QTRY_COMPARE(TMessageBox::Shown().size(), 1);
        QVERIFY(TMessageBox::Shown().first().Text.contains(typed));
        QVERIFY(TMessageBox::Shown().first().Text.contains(QStringLiteral("CHan、Dan、SHan")));
        QCOMPARE(FForm->Model()->index(row, column).data().toString(), before);
        // The model refuses the text when called directly too, so the rule does not depend on the
        // editor.
        QVERIFY(!FForm->Model()->setData(FForm->Model()->index(row, column), typed));
    }
    // Readings are compared as stored, case included.
    QVERIFY(!FForm->Model()->setData(FForm->Model()->index(row, 1), QStringLiteral("dan")));
    // One of its readings, typed, is taken.
    QComboBox* combo = OpenEditor(row, 2);
    combo->setEditText(QStringLiteral("Dan"));
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_COMPARE(FForm->Model()->index(row, 2).data().toString(), QStringLiteral("Dan"));
}

// Presses OK while a cell still holds a reading that is refused. The failed commit has to stop the
// whole action: no save, no closing, and the text left open for correction.
void TUsualReadingsFormTest::refusedOpenCellKeepsTheDialogOpenAndSavesNothing()
{
    const int row = RowOf(QStringLiteral("单"));
    const QString before = Usual(*FManager, U'单', 1);
    QComboBox* combo = OpenEditor(row, 1);
    combo->setEditText(QStringLiteral("zhang"));
    // Pressed without the focus leaving the cell (a mouse press would commit the cell first, and
    // the message box that comes up takes the release, so the click never happens).
    Button("okButton")->click();
    QVERIFY(FForm->isVisible());
    // Exactly one box: the refusal is reported once, and no message about a save follows it.
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
    // The editor is still there, so the user can correct the entry where it was typed.
    QVERIFY(FForm->View()->indexWidget(FForm->Model()->index(row, 1)));
    QCOMPARE(Usual(*FManager, U'单', 1), before);
    // The check above covers the manager in memory; this one covers the database.
    QCOMPARE(Usual(*Reloaded(), U'单', 1), before);
}

void TUsualReadingsFormTest::applySavesAndUpdatesTheManager()
{
    const int row = RowOf(QStringLiteral("曾"));
    QComboBox* combo = OpenEditor(row, 1);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Ceng")));
    // The open cell is committed by 应用 itself.
    QTest::mouseClick(Button("applyButton"), Qt::LeftButton);
    // Applying leaves the dialog open, whereas a successful OK closes it.
    QVERIFY(FForm->isVisible());
    QVERIFY(TMessageBox::Shown().isEmpty());
    QCOMPARE(Usual(*FManager, U'曾', 1), QStringLiteral("Ceng"));
    QCOMPARE(Usual(*Reloaded(), U'曾', 1), QStringLiteral("Ceng"));
    // The surname's usual reading goes into the default reading of a full name, so 曾国藩 now starts
    // with Ceng. The manager has to use the new value at once, without a reload.
    QCOMPARE(FManager->Get姓名默认读音(QStringLiteral("曾国藩")), QStringLiteral("Ceng Guo Fan"));
}

void TUsualReadingsFormTest::failedSaveKeepsEditsAndFilterAndTheNextTrySaves()
{
    const QString before = Usual(*FManager, U'曾', 2);
    // Chooses the reading that is not in use now: Zeng if the value is Ceng, otherwise Ceng.
    // Saving an unchanged value would prove nothing.
    const QString wanted = before == QStringLiteral("Ceng") ? QStringLiteral("Zeng") : QStringLiteral("Ceng");
    FForm->FilterEdit()->setFocus();
    FForm->FilterEdit()->insert(QStringLiteral("曾"));
    QCOMPARE(FForm->Model()->rowCount(), 1);
    // With the filter set, 曾 is the only row left, so its row number is 0.
    QComboBox* combo = OpenEditor(0, 2);
    combo->setCurrentIndex(combo->findText(wanted));

    const TUnreachablePath unreachable;
    // The settings are switched only after the dialog is loaded and edited, so it is the save that
    // fails and not the load.
    StorageContext().SetDBSettings(TDBSettings::Embedded(unreachable.Path()));
    QTest::mouseClick(Button("okButton"), Qt::LeftButton);
    QVERIFY(FForm->isVisible());
    QVERIFY(!TMessageBox::Shown().isEmpty());
    // The last box is compared because others may come before it.
    QCOMPARE(TMessageBox::Shown().last().Text, QStringLiteral("DYZCYY失败！"));
    QCOMPARE(TMessageBox::Shown().last().Title, QStringLiteral("提示"));
    // The edit and the filter are kept; the manager is not touched.
    QCOMPARE(FForm->FilterEdit()->text(), QStringLiteral("曾"));
    QCOMPARE(FForm->Model()->rowCount(), 1);
    QCOMPARE(FForm->Model()->index(0, 2).data().toString(), wanted);
    QCOMPARE(Usual(*FManager, U'曾', 2), before);

    // The next try really saves what was typed.
    StorageContext().SetDBSettings(FDb);
    // Drops the boxes of the failed try, so that an empty list below means the second try raised
    // none.
    TMessageBox::ClearShown();
    QTest::mouseClick(Button("okButton"), Qt::LeftButton);
    QVERIFY(TMessageBox::Shown().isEmpty());
    QVERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), int(QDialog::Accepted));
    QCOMPARE(Usual(*FManager, U'曾', 2), wanted);
    QCOMPARE(Usual(*Reloaded(), U'曾', 2), wanted);
}

void TUsualReadingsFormTest::cancelChangesNothing()
{
    const QList<T多音字常用音Row> before = FManager->ToRows();
    const int row = RowOf(QStringLiteral("单"));
    QComboBox* combo = OpenEditor(row, 1);
    combo->setCurrentIndex(combo->count() - 1);
    // The edit is committed to the model first, so Cancel has a real change to discard and not
    // just an open editor.
    QVERIFY(FForm->View()->CommitOpenEditor());
    QCOMPARE(FForm->Model()->index(row, 1).data().toString(), QString());
    QTest::mouseClick(Button("cancelButton"), Qt::LeftButton);
    QVERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), int(QDialog::Rejected));
    const auto same = [](const QList<T多音字常用音Row>& a, const QList<T多音字常用音Row>& b) {
        // Comparing the sizes first keeps the index valid for both lists. Rows are then compared
        // position by position, so a change in their order counts as a difference too.
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].HC != b[i].HC || a[i].作姓常用音 != b[i].作姓常用音 ||
                a[i].作名常用音 != b[i].作名常用音)
                return false;
        return true;
    };
    QVERIFY(same(FManager->ToRows(), before));
    QVERIFY(same(Reloaded()->ToRows(), before));
}

void TUsualReadingsFormTest::entryPointReportsAManagerThatCannotLoad()
{
    FForm.reset();
    // Without a process-wide manager the entry point has to load one. A manager set earlier would
    // hide the failure this test is about.
    SetThe字音Manager(nullptr);
    const TUnreachablePath unreachable;
    StorageContext().SetDBSettings(TDBSettings::Embedded(unreachable.Path()));
    RunUsualReadingsDialog(nullptr); // returns at once: nothing is opened
    QVERIFY(!TMessageBox::Shown().isEmpty());
    QCOMPARE(TMessageBox::Shown().last().Text, QStringLiteral("获取DYZCYY失败！"));
    QVERIFY(!QApplication::activeModalWidget());

    // The next request tries again and opens the dialog over the process-wide manager.
    StorageContext().SetDBSettings(FDb);
    // The boxes of the failed request are dropped, so the final check speaks for the second
    // request alone.
    TMessageBox::ClearShown();
    bool opened = false;
    // Armed before the call because RunUsualReadingsDialog does not return until the dialog
    // closes. The timer fires inside the dialog's event loop, notes whether there are rows, and
    // rejects the dialog so that the call can return.
    QTimer::singleShot(50, [&opened] {
        if (auto* form = qobject_cast<TFMUsualReadings*>(QApplication::activeModalWidget())) {
            opened = form->Model()->rowCount() > 0;
            form->reject();
        }
    });
    RunUsualReadingsDialog(nullptr);
    // Stays false when the dialog was not the active modal widget as the timer fired, or when it
    // had no rows.
    QVERIFY(opened);
    QVERIFY(TMessageBox::Shown().isEmpty());
    // The process-wide manager outlives the fixture, so it is removed to keep it from reaching
    // another test.
    SetThe字音Manager(nullptr);
}

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(TUsualReadingsFormTest)
#include "usualreadingsform_test.moc"
