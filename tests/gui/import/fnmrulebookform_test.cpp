/*
 * Exercises the rule-list dialog and the single-rule dialog it opens, against a temporary SQLite
 * database. Before each test a new file is created, the storage context is pointed at it, and
 * FBook is filled with rules A to E. The list dialog edits its own copy, WorkBook(), and FBook
 * takes over the edits only when accept() has saved them. AddRule and DefineRule pass the
 * single-rule dialog to the BeforeRuleDialog hook, where a test fills in fields and confirms,
 * cancels or deletes. Message boxes take the answer queued beforehand and are read back through
 * TMessageBox::Shown().
 */
#include "gui/import/fnmrulebookform.h"

#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "gui/shell/messagebox.h"
#include "core/storage/dbconnection.h"
#include "core/storage/dbsettings.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Holds a rule's values apart from the book. A book hands out pointers to its rules, so a snapshot
// of values is needed to notice a later change; the defaulted comparison covers all five fields.
struct TRuleRow
{
    QString Flag;
    TFNMRuleFlagPos Pos;
    TStudentFieldKind Kind;
    bool NoFlag;
    bool Enabled;
    bool operator==(const TRuleRow&) const = default;
};

// Takes a snapshot in book order, so comparing two of them detects moved rules as well as altered
// ones.
QList<TRuleRow> Rows(const TFNMRuleBook& book)
{
    QList<TRuleRow> rows;
    for (int i = 0; i < book.Count(); ++i) {
        const TFNMRule* r = book[i];
        rows.append({r->Flag(), r->FlagPos(), r->DefaultFieldKind(), r->NoFlagWhenNotXBWB(), r->Enabled()});
    }
    return rows;
}

// Enough to check order and membership, as the five starting rules have different one-letter
// flags.
QStringList Flags(const TFNMRuleBook& book)
{
    QStringList flags;
    for (int i = 0; i < book.Count(); ++i)
        flags.append(book[i]->Flag());
    return flags;
}

// One flag per letter: Letters("ACE") is A, C, E.
QStringList Letters(const char* letters)
{
    QStringList list;
    for (const char* c = letters; *c; ++c)
        list.append(QString(QLatin1Char(*c)));
    return list;
}

// Selects whole rows, since selectedRows() reports a row only if all its columns are selected. The
// first row listed becomes current without changing the selection.
void Select(QTableView* view, std::initializer_list<int> rows)
{
    QItemSelectionModel* sel = view->selectionModel();
    sel->clearSelection();
    for (int r : rows)
        sel->select(view->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (rows.size() > 0)
        sel->setCurrentIndex(view->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
}

// Both the object name and the type must match, otherwise findChild gives null; a widget renamed
// in the dialogs has to be renamed in these tests too.
template <typename T> T* Child(QObject& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TFNMRuleBookFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void confirmRefusesMissingInputsInOrder_data();
    void confirmRefusesMissingInputsInOrder();
    void newRuleIsAppendedEnabledAndShownInBrowseMode();
    void deleteEnableDisableActOnSelectedLinesOnly();
    void ruleDialogDeleteAsksAndRemovesItsLine();
    void movingKeepsTheRuleSelectedAndStopsAtTheEnds();
    void failedSaveKeepsTheDialogOpenWithTheEdits();
    void cancelChangesNothing();
    void unreadableBookOpensNoDialog();

private:
    void DropRuleTable();

    // Owns the folder with the database file and deletes it on reset.
    std::unique_ptr<QTemporaryDir> FDir;
    TDBSettings FDb;
    // The book handed to the dialogs by reference, so it has to outlive them; cleanup releases it
    // after the test's local dialogs are gone.
    std::unique_ptr<TFNMRuleBook> FBook;
};

void TFNMRuleBookFormTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FDb = TDBSettings::Embedded(FDir->filePath(QStringLiteral("zeb.sqlite")));
    QString error;
    QVERIFY2(TryCreateDatabase(FDb, &error), qPrintable(error));
    // LoadRulesFromDB is given no settings, so the storage context must point at the new file
    // before the book is loaded.
    StorageContext().SetDBSettings(FDb);
    FBook = std::make_unique<TFNMRuleBook>();
    QVERIFY2(FBook->LoadRulesFromDB(&error), qPrintable(error));
    // Drops whatever the load brought in, so that rows 0 to 4 are exactly A to E.
    FBook->ClearRules();
    FBook->AppendNewRule(QStringLiteral("A"), fpSameToFlag, sfkXingming, false, true);
    FBook->AppendNewRule(QStringLiteral("B"), fpStartsAsFlag, sfkMSubjectDK, true, true);
    FBook->AppendNewRule(QStringLiteral("C"), fpEndsAsFlag, sfkDSubject, false, true);
    // D is the one rule that starts disabled, which lets the enabling test see a change.
    FBook->AppendNewRule(QStringLiteral("D"), fpContainsFlag, sfkWantBan, false, false);
    FBook->AppendNewRule(QStringLiteral("E"), fpContainsFlag, sfkMSubjectDK, true, true);
    TMessageBox::ClearShown();
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
}

void TFNMRuleBookFormTest::cleanup()
{
    FBook.reset();
    // The shared book is global state; dropping it keeps the next test from seeing rules that
    // belong to this one's database.
    SetTheFNMRuleBook(nullptr);
    StorageContext().SetDBSettings(TDBSettings());
    TDBConnection::ForgetCheckedSchemas();
    // The folder goes last, once the storage context no longer points at the file in it.
    FDir.reset();
}

void TFNMRuleBookFormTest::DropRuleTable()
{
    // A connection name of its own keeps this from replacing the default connection or another one
    // in use.
    const QString name = QStringLiteral("fnmrule-test-drop");
    {
        // The inner block destroys the query and the database handle before removeDatabase, which
        // Qt requires: otherwise it warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(FDb.EmbeddedFile());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE \"FNMRules\"")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TFNMRuleBookFormTest::confirmRefusesMissingInputsInOrder_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("flagPos");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each row fills in one input more than the row before, so the message and the focus show
    // which missing input is reported first. An index of -1 means nothing is chosen.
    QTest::newRow("no flag") << QString() << -1 << -1 << QStringLiteral("请确认标志字符串正确填写！")
                             << QStringLiteral("flagEdit");
    QTest::newRow("no condition") << QStringLiteral("成绩") << -1 << -1 << QStringLiteral("请选择映射条件！")
                                  << QStringLiteral("flagPosCombo");
    QTest::newRow("no kind") << QStringLiteral("成绩") << 2 << -1
                             << QStringLiteral("请设定默认映射的字段类型！") << QStringLiteral("kindCombo");
}

void TFNMRuleBookFormTest::confirmRefusesMissingInputsInOrder()
{
    QFETCH(QString, flag);
    QFETCH(int, flagPos);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TCuFormFNMRuleBook book(*FBook);
    // The checks sit inside the hook, so without this flag the test would pass even if the hook
    // were never called.
    bool ran = false;
    book.BeforeRuleDialog = [&](TCuFormFNMRule& form) {
        ran = true;
        QCOMPARE(form.State(), TCuFormFNMRule::isNew);
        // A new rule starts with the first condition chosen but no kind, so the row without a
        // condition has to set the index to -1 itself.
        QCOMPARE(Child<QComboBox>(form, "flagPosCombo")->currentIndex(), 0);
        QCOMPARE(Child<QComboBox>(form, "kindCombo")->currentIndex(), -1);
        // The rule is not in the book yet, so there is nothing to edit or delete.
        QVERIFY(!Child<QPushButton>(form, "editButton")->isEnabled());
        QVERIFY(!Child<QPushButton>(form, "deleteButton")->isEnabled());
        form.show();
        QApplication::setActiveWindow(&form);
        Child<QLineEdit>(form, "flagEdit")->setText(flag);
        Child<QComboBox>(form, "flagPosCombo")->setCurrentIndex(flagPos);
        Child<QComboBox>(form, "kindCombo")->setCurrentIndex(kind);
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        QVERIFY(!form.Confirm());
        QCOMPARE(form.State(), TCuFormFNMRule::isNew);
        // A single message appears even in the first row, where all three inputs are missing:
        // checking stops at the first problem.
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown().first().Text, message);
        QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
        QCOMPARE(form.focusWidget() ? form.focusWidget()->objectName() : QString(), focus);
    };
    book.AddRule();
    QVERIFY(ran);
    // The refused rule left no trace in the list, which still has its five rules and counts as
    // unchanged.
    QCOMPARE(book.WorkBook().Count(), 5);
    QVERIFY(!book.Changed());
}

void TFNMRuleBookFormTest::newRuleIsAppendedEnabledAndShownInBrowseMode()
{
    TCuFormFNMRuleBook book(*FBook);
    book.BeforeRuleDialog = [&](TCuFormFNMRule& form) {
        Child<QLineEdit>(form, "flagEdit")->setText(QStringLiteral("成绩"));
        Child<QComboBox>(form, "flagPosCombo")->setCurrentIndex(2);
        Child<QComboBox>(form, "kindCombo")->setCurrentIndex(0); // 姓名: named by its kind
        // isHidden() is used because the form has not been shown: isVisible() would be false for
        // its children in either case.
        QVERIFY(Child<QCheckBox>(form, "noFlagCheck")->isHidden());
        Child<QComboBox>(form, "kindCombo")->setCurrentIndex(3); // 分值
        QVERIFY(!Child<QCheckBox>(form, "noFlagCheck")->isHidden());
        Child<QCheckBox>(form, "noFlagCheck")->setChecked(true);
        QVERIFY(form.Confirm());
        // Confirming a new rule leaves the form in browse mode, with its fields locked and the
        // edit button available.
        QCOMPARE(form.State(), TCuFormFNMRule::isBrowse);
        QVERIFY(!Child<QLineEdit>(form, "flagEdit")->isEnabled());
        QVERIFY(Child<QPushButton>(form, "editButton")->isEnabled());
    };
    book.AddRule();
    const TFNMRuleBook& work = book.WorkBook();
    QCOMPARE(work.Count(), 6);
    // Index 2 became fpEndsAsFlag and index 3 became sfkMSubjectDK. The last value is true
    // although the test never set it: new rules start enabled.
    QCOMPARE(Rows(work).last(), (TRuleRow{QStringLiteral("成绩"), fpEndsAsFlag, sfkMSubjectDK, true, true}));
    QCOMPARE(work[5]->Description(), QStringLiteral("如果列名结尾为'成绩',则默认映射为分值字段"));
    QCOMPARE(book.View()->selectionModel()->selectedRows().size(), 1);
    // The new rule stands behind rows 0 to 4 and is the sole selected line.
    QCOMPARE(book.View()->selectionModel()->selectedRows().first().row(), 5);
    QVERIFY(book.Changed());
    QCOMPARE(FBook->Count(), 5); // the dialog's book only changes on a successful save
}

void TFNMRuleBookFormTest::deleteEnableDisableActOnSelectedLinesOnly()
{
    TCuFormFNMRuleBook book(*FBook);
    const TFNMRuleBook& work = book.WorkBook();
    QTableView* view = book.View();

    Select(view, {1, 3});
    // Enabling rows 1 and 3 changes D, as B is enabled already. Disabling rows 0 and 2 then turns
    // off A and C, which gives false, true, false, true, true; E is untouched.
    book.SetSelectedEnabled(true);
    Select(view, {0, 2});
    book.SetSelectedEnabled(false);
    QList<bool> enabled;
    for (int i = 0; i < work.Count(); ++i)
        enabled.append(work[i]->Enabled());
    QCOMPARE(enabled, (QList<bool>{false, true, false, true, true}));
    // The check boxes in the view must agree with the rules themselves.
    QCOMPARE(view->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(view->model()->index(4, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    Select(view, {1, 3});
    TMessageBox::SetNextAnswer(QMessageBox::No);
    book.DeleteSelectedRules();
    QCOMPARE(Flags(work), Letters("ABCDE"));
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    // The selection survives the refusal, so this second call acts on B and D without selecting
    // them again.
    book.DeleteSelectedRules();
    QCOMPARE(TMessageBox::Shown().last().Text, QStringLiteral("确定要删除选中的规则吗？！"));
    QCOMPARE(Flags(work), Letters("ACE"));
    QCOMPARE(view->model()->rowCount(), 3);
    QVERIFY(book.Changed());
}

void TFNMRuleBookFormTest::ruleDialogDeleteAsksAndRemovesItsLine()
{
    TCuFormFNMRuleBook book(*FBook);
    // Row 2 is C, and DefineRule opens the rule of the selected line.
    Select(book.View(), {2});
    book.BeforeRuleDialog = [&](TCuFormFNMRule& form) {
        QCOMPARE(form.State(), TCuFormFNMRule::isBrowse);
        QCOMPARE(Child<QLineEdit>(form, "flagEdit")->text(), QStringLiteral("C"));
        // In browse mode there is nothing to confirm.
        QVERIFY(!Child<QPushButton>(form, "okButton")->isEnabled());
        TMessageBox::SetNextAnswer(QMessageBox::No);
        form.Delete();
        // Answering No keeps the rule; the count falls only after Yes.
        QCOMPARE(book.WorkBook().Count(), 5);
        TMessageBox::SetNextAnswer(QMessageBox::Yes);
        form.Delete();
        QCOMPARE(TMessageBox::Shown().size(), 2);
        QCOMPARE(TMessageBox::Shown().last().Text, QStringLiteral("确定要删除选中的规则吗？！"));
        // Once its rule is gone, the form empties its fields and disables every control checked
        // below, so the deleted rule can be neither edited nor confirmed.
        QCOMPARE(Child<QLineEdit>(form, "flagEdit")->text(), QString());
        for (const char* name : {"flagEdit", "flagPosCombo", "kindCombo", "editButton", "deleteButton",
                                 "cancelButton", "okButton"})
            QVERIFY2(!Child<QWidget>(form, name)->isEnabled(), name);
    };
    book.DefineRule();
    QCOMPARE(Flags(book.WorkBook()), Letters("ABDE"));
    QVERIFY(book.Changed());
}

void TFNMRuleBookFormTest::movingKeepsTheRuleSelectedAndStopsAtTheEnds()
{
    TCuFormFNMRuleBook book(*FBook);
    Select(book.View(), {0});
    // The first rule cannot move further up, and an attempt without effect must not mark the book
    // as changed.
    book.MoveSelectedUp();
    QVERIFY(!book.Changed());
    book.MoveSelectedDown();
    // A moves from ABCDE over BACDE to BCADE and stays selected, now at row 2.
    book.MoveSelectedDown();
    QCOMPARE(Flags(book.WorkBook()), Letters("BCADE"));
    QCOMPARE(book.View()->selectionModel()->selectedRows().first().row(), 2);
    Select(book.View(), {4});
    book.MoveSelectedDown();
    QCOMPARE(Flags(book.WorkBook()), Letters("BCADE"));

    // Dragging line 1 onto line 4 moves its rule there; ticking a box switches that rule only.
    QAbstractItemModel* model = book.View()->model();
    // mimeData() returns an object that the caller owns. Row 0 of BCADE is dragged, so the rule on
    // the move is B.
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(0, 1)}));
    // Row and column -1 with a valid parent index mean a drop onto that line itself. B lands at
    // row 3, giving CADBE, and the selection follows it.
    model->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, model->index(3, 1));
    QCOMPARE(Flags(book.WorkBook()), Letters("CADBE"));
    QCOMPARE(book.View()->selectionModel()->selectedRows().first().row(), 3);
    // Row 1 now holds A; its neighbour C at row 0 must stay enabled.
    QVERIFY(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!book.WorkBook()[1]->Enabled());
    QVERIFY(book.WorkBook()[0]->Enabled());
}

void TFNMRuleBookFormTest::failedSaveKeepsTheDialogOpenWithTheEdits()
{
    const QList<TRuleRow> before = Rows(*FBook);
    // With the table gone, saving must fail. FBook is already filled, so the dialog can still be
    // opened.
    DropRuleTable();
    TCuFormFNMRuleBook book(*FBook);
    book.show();
    Select(book.View(), {0});
    book.SetSelectedEnabled(false);

    TMessageBox::SetNextAnswer(QMessageBox::Cancel);
    book.accept();
    QVERIFY(book.isVisible());
    QVERIFY(TMessageBox::Shown().last().Text.startsWith(QStringLiteral("提交规则列表失败！")));
    // The edit survives in the working copy while FBook still equals the snapshot taken at the
    // start.
    QVERIFY(!book.WorkBook()[0]->Enabled());
    QCOMPARE(Rows(*FBook), before);

    // The table is back: the next close really saves and hands the edits over.
    const QString name = QStringLiteral("fnmrule-test-create");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(FDb.EmbeddedFile());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"FNMRules\" (\"ItemIndex\" INTEGER, \"Flag\" TEXT, "
                                      "\"FlagPos\" TEXT, \"DefaultFieldKind\" TEXT, "
                                      "\"NoFlagWhenNotXBWB\" BOOLEAN, \"Enabled\" BOOLEAN)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The same dialog tries again with the edits it kept; nothing is entered a second time.
    book.accept();
    QVERIFY(!book.isVisible());
    QVERIFY(!FBook->operator[](0)->Enabled());
    // A separate book loaded from the database shows that the edit reached the file and not just
    // FBook.
    TFNMRuleBook stored;
    QVERIFY(stored.LoadRulesFromDB());
    QCOMPARE(Flags(stored), Flags(*FBook));
    QVERIFY(!stored[0]->Enabled());
}

void TFNMRuleBookFormTest::cancelChangesNothing()
{
    const QList<TRuleRow> before = Rows(*FBook);
    DropRuleTable(); // any attempt to save would now show a failure
    {
        TCuFormFNMRuleBook book(*FBook);
        book.show();
        Select(book.View(), {1});
        book.BeforeRuleDialog = [&](TCuFormFNMRule& form) {
            form.Edit();
            QCOMPARE(form.State(), TCuFormFNMRule::isEdit);
            Child<QLineEdit>(form, "flagEdit")->setText(QStringLiteral("X"));
            Child<QComboBox>(form, "kindCombo")->setCurrentIndex(4);
            // Cancelling an edit returns to browse mode and puts back B's values, including its
            // ticked check box, instead of closing the form with X in it.
            form.Cancel();
            QCOMPARE(form.State(), TCuFormFNMRule::isBrowse);
            QCOMPARE(Child<QLineEdit>(form, "flagEdit")->text(), QStringLiteral("B"));
            QVERIFY(Child<QCheckBox>(form, "noFlagCheck")->isChecked());
        };
        book.DefineRule();
        // The hook is replaced before AddRule, because a new rule behaves differently: cancelling
        // it empties the field, as there are no earlier values to put back.
        book.BeforeRuleDialog = [&](TCuFormFNMRule& form) {
            Child<QLineEdit>(form, "flagEdit")->setText(QStringLiteral("Y"));
            form.Cancel();
            QCOMPARE(form.State(), TCuFormFNMRule::isBrowse);
            QCOMPARE(Child<QLineEdit>(form, "flagEdit")->text(), QString());
        };
        book.AddRule();
        QCOMPARE(Rows(book.WorkBook()), before);
        QVERIFY(!book.Changed());
        // With nothing changed, accept() closes without saving; an attempt to save would meet the
        // missing table and show a message, which the check after this block rules out.
        book.accept();
        QVERIFY(!book.isVisible());
    }
    QVERIFY(TMessageBox::Shown().isEmpty());
    QCOMPARE(Rows(*FBook), before);
}

void TFNMRuleBookFormTest::unreadableBookOpensNoDialog()
{
    DropRuleTable();
    // Dropping the shared book forces the dialog function to load it again, and that fails because
    // the table is missing.
    SetTheFNMRuleBook(nullptr);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    // Returns after the error message; no hook or timer is set up here to close a dialog if one
    // were opened.
    RunFNMRuleBookDialog(nullptr);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Text, QStringLiteral("Error:TheFNMRuleBook"));
    QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("错误"));
}

QTEST_MAIN(TFNMRuleBookFormTest)
#include "fnmrulebookform_test.moc"
