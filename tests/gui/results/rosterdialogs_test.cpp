// Changes of the roster in the desktop program: the preview before a change, the change put in force
// through the document, 撤销 taking it back like a hand exchange (interleaved with exchanges), the
// history saved with the task, and the views of the tab made again for the task in force.
#include "resultfixture.h"
#include "gui/results/forminststudents.h"
#include "gui/results/resultgrid.h"
#include "gui/results/studentlistmodel.h"
#include "gui/results/resultviewfactory.h"
#include "gui/results/rosterdialogs.h"
#include "gui/sans/studentssector.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/stringform.h"
#include "gui/shell/taskstore.h"
#include "support/modaldriver.h"
#include "support/nulldialogs.h"
#include "support/taskfactory.h"

#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"
#include "core/pronunciation/ziyinmanager.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace testsupport;

namespace {

// Checks how roster changes (adding, removing and editing students) reach a divided task, with and
// without their dialogs. A change is first worked out as an outcome that holds a new task and a
// list of changes, and the document in force stays as it is until it is given that outcome. The
// document then announces the replacement, the tab makes its form again, and undo returns to the
// earlier task. Tests that run the dialogs queue file names, message answers and handlers for
// modal windows before the call that opens them.
struct TFixture
{
    TFixture() : Inst(MakeSyntheticTask(40, 4, 7)), Doc(Inst.get())
    {
        // A fixed seed makes the division repeatable, so the tests meet the same classes on each
        // run.
        Doc.SetNextRunSeed(5);
        Ok = Doc.Divide(10, nullptr);
    }
    // Works out the arrival of one boy with marks 70 to 75 in the first six subjects. The document
    // is not changed: the caller puts the outcome in force or just looks at it.
    TRosterOutcome Add(const QString& name)
    {
        // Static, so the rules and readings are made once and shared by later calls.
        static const auto rules = DefaultFNMRuleBook();
        static const auto readings = Default字音Manager();
        TStudentRow r = EmptyRowOf(Doc.Inst());
        r.Xingming = name;
        for (int i = 0; i < 6; ++i)
            r.Marks[i] = QString::number(70 + i);
        r.Divisions[0] = QStringLiteral("男");
        return AddStudents(Doc.Inst(), {r}, 0, *readings, *rules);
    }
    // Must stay declared before Doc, which is constructed from its pointer. Members are destroyed
    // in reverse order, so the task also outlives the document.
    std::unique_ptr<TInst> Inst;
    TInstDocument Doc;
    // Result of the division, kept because a failing QVERIFY inside the constructor would not end
    // the test. The tests check it first.
    bool Ok = false;
};

// First student of the class whose BWK is bwkUnmeaning, or nullptr if there is none. Several
// callers use the result at once, so they count on the class having one.
TStudent* FreeStudentOf(const TInst& inst, int ban)
{
    for (TStudent* s : inst.Bans()[ban]->Students())
        if (s->BWK() == bwkUnmeaning)
            return s;
    return nullptr;
}

} // namespace

// The list of shown messages is not cleared between these tests, so they read its last entry and
// do not count the entries.
class TestRosterDialogs : public QObject
{
    Q_OBJECT

private slots:
    void changeIsUndoneLikeAnExchange()
    {
        TFixture f;
        QVERIFY(f.Ok);
        // An exchange, a late arrival, another exchange: 撤销 takes them back in that order.
        QVERIFY(f.Doc.ExchangeSettled(FreeStudentOf(f.Doc.Inst(), 0), FreeStudentOf(f.Doc.Inst(), 1)));
        TRosterOutcome o = f.Add(QStringLiteral("插班生"));
        QVERIFY2(o.Inst, qPrintable(o.Error));
        QSignalSpy replaced(&f.Doc, &TInstDocument::Replaced);
        // The address is kept to show later that undo brings back this very task and not an equal
        // copy.
        const TInst* before = &f.Doc.Inst();
        f.Doc.ReplaceByRosterChange(std::move(o.Inst), std::move(o.Changes));
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 41);
        QVERIFY(f.Doc.Inst().Executed());
        QVERIFY(f.Doc.IsModified());
        // The students are looked up again, because the document now holds another task and the
        // earlier pointers belong to the old one.
        QVERIFY(f.Doc.ExchangeSettled(FreeStudentOf(f.Doc.Inst(), 2), FreeStudentOf(f.Doc.Inst(), 3)));

        std::vector<TRosterChange> changes = f.Doc.RosterChanges();
        QCOMPARE(changes.size(), std::size_t{1});
        QCOMPARE(changes[0].SN1, 41);
        // Places the change among the exchanges: one came before it, the other after. Undo needs
        // this order to be right.
        QCOMPARE(changes[0].AfterExchanges, 1);
        const TTaskFileExtras extras = TaskFileExtrasOf(f.Doc);
        QCOMPARE(extras.HandExchanges.size(), std::size_t{2});
        QCOMPARE(extras.RosterChanges.size(), std::size_t{1});

        QVERIFY(f.Doc.UndoExchange()); // the second exchange
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 41);
        QVERIFY(f.Doc.CanUndoExchange());
        QVERIFY(f.Doc.UndoExchange()); // the late arrival
        // Undoing a roster change replaces the task as well, so the signal comes a second time.
        // Undoing the exchange before it did not raise the count.
        QCOMPARE(replaced.count(), 2);
        QCOMPARE(&f.Doc.Inst(), before);
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 40);
        QVERIFY(f.Doc.RosterChanges().empty());
        QVERIFY(f.Doc.UndoExchange()); // the first exchange, on the task it was made on
        QVERIFY(!f.Doc.CanUndoExchange());
        // Two redo steps bring back the first exchange and the arrival. The second exchange stays
        // undone, hence 41 students and one change.
        f.Doc.UndoStack()->redo();
        f.Doc.UndoStack()->redo();
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 41);
        QCOMPARE(f.Doc.RosterChanges().size(), std::size_t{1});
    }

    void historyFromAFileIsKeptButNotUndone()
    {
        TFixture f;
        QVERIFY(f.Ok);
        TRosterChange old;
        old.Kind = TRosterChange::TKind::Remove;
        old.SN1 = 7;
        // Puts the old removal between the two exchanges restored below, so that just the second
        // one lies after it.
        old.AfterExchanges = 1;
        const int a = FreeStudentOf(f.Doc.Inst(), 0)->SN1();
        const int b = FreeStudentOf(f.Doc.Inst(), 1)->SN1();
        QVERIFY(f.Doc.RestoreHistory({{a, b}, {b, a}}, std::nullopt, {old}));
        QCOMPARE(f.Doc.RosterChanges().size(), std::size_t{1});
        QCOMPARE(f.Doc.HandExchanges().size(), std::size_t{2});
        QVERIFY(f.Doc.UndoExchange()); // the exchange after the change
        // Undo stops at the removal, since the restored history names the change but brings no
        // task from before it. The first exchange therefore stays in the list although it can no
        // longer be taken back.
        QVERIFY(!f.Doc.CanUndoExchange());
        QCOMPARE(f.Doc.HandExchanges().size(), std::size_t{1});
        QCOMPARE(f.Doc.RosterChanges().size(), std::size_t{1});
    }

    void previewShowsTheChangeAndTheClasses()
    {
        TFixture f;
        QVERIFY(f.Ok);
        TRosterOutcome o = f.Add(QStringLiteral("插班生"));
        QVERIFY(o.Inst);
        // The preview is built but not run, so its tables can be read without a modal loop.
        TfmRosterPreview preview(f.Doc.Inst(), o, QStringLiteral("添加学生"));
        auto* changes = preview.findChild<QTableWidget*>(QStringLiteral("changesTableWidget"));
        auto* bans = preview.findChild<QTableWidget*>(QStringLiteral("bansTableWidget"));
        QVERIFY(changes && bans);
        QCOMPARE(changes->rowCount(), 1);
        QCOMPARE(changes->item(0, 0)->text(), QStringLiteral("插班"));
        QVERIFY(changes->item(0, 1)->text().startsWith(QStringLiteral("第41号插班生 进入")));
        QCOMPARE(bans->rowCount(), 1); // only the class that took him
        // Forty students in 4 classes make 10 each, and the class that takes the newcomer goes to
        // 11.
        QVERIFY(bans->item(0, 1)->text().endsWith(QStringLiteral("→ 11")));
        QVERIFY(!preview.findChild<QCheckBox*>(QStringLiteral("takeProposalsCheckBox")));
    }

    void removalThroughTheDialogsWithTheProposedMove()
    {
        TFixture f;
        QVERIFY(f.Ok);
        // Two students of one class leave: the preview proposes the move that restores the sizes.
        std::vector<int> gone;
        // Numbers are collected, not pointers, because the students belong to a task that is about
        // to be replaced.
        for (const TStudent* s : f.Doc.Inst().Bans()[0]->Students())
            if (s->BWK() == bwkUnmeaning && gone.size() < 2)
                gone.push_back(s->SN1());
        bool sawProposal = false;
        // Has to be set up before the call below, which blocks while the preview is open. The
        // check box is left as the preview sets it, so the proposal counts as taken by default.
        WhenModalOpens<TfmRosterPreview>([&](TfmRosterPreview* preview) {
            sawProposal = preview->findChild<QCheckBox*>(QStringLiteral("takeProposalsCheckBox")) != nullptr;
            preview->accept();
        });
        QVERIFY(RunRemoveStudents(nullptr, f.Doc, gone));
        QVERIFY(sawProposal);
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 38);
        // Two leaving a class of 10 make the sizes 8, 10, 10, 10. One move turns them into 9, 9,
        // 10, 10, a difference of 1.
        QVERIFY(f.Doc.Inst().Bans().MaxNOSOfBan() - f.Doc.Inst().Bans().MinNOSOfBan() <= 1);
        QCOMPARE(f.Doc.RosterChanges().size(), std::size_t{3}); // two removals, one move

        // A number that does not exist: a message, nothing changed.
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        QVERIFY(!RunRemoveStudents(nullptr, f.Doc, {999}));
        QVERIFY(TMessageBox::Shown().last().Text.contains(QStringLiteral("没有序号为“999”的学生")));
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 38);
    }

    void editThroughTheRecordDialog()
    {
        TFixture f;
        QVERIFY(f.Ok);
        const int sn1 = FreeStudentOf(f.Doc.Inst(), 0)->SN1();
        WhenModalOpens<TfmStudentRecord>([&](TfmStudentRecord* record) {
            // The edits are numbered from 0, so 1 is 数学, the subject looked for in the change's
            // detail below.
            auto* mark = record->findChild<QLineEdit*>(QStringLiteral("markLineEdit1"));
            QVERIFY(mark);
            mark->setText(QStringLiteral("100"));
            // The second handler is set inside the first, before the record is accepted, because
            // the preview opens as the next step of the same command.
            WhenModalOpens<TfmRosterPreview>([](TfmRosterPreview* preview) { preview->accept(); });
            record->accept();
        });
        // Read before the edit, as the document's task and its evaluation are replaced by it.
        const double before = f.Doc.Inst().EVBook().Evaluation();
        QVERIFY(RunEditStudent(nullptr, f.Doc, sn1));
        QCOMPARE(f.Doc.RosterChanges().size(), std::size_t{1});
        QVERIFY(f.Doc.RosterChanges()[0].Detail.contains(QStringLiteral("数学")));
        QVERIFY(f.Doc.Inst().EVBook().Evaluation() != before);
    }

    // After a student left, the group dialog's numbers are 序号, not places in the list.
    void groupNumbersFollowTheSerialNumbers()
    {
        TFixture f;
        QVERIFY(f.Ok);
        TRosterOutcome o = RemoveStudents(f.Doc.Inst(), {3}, true);
        QVERIFY(o.Inst);
        std::vector<int> chosen;
        QStringList errors;
        // With number 3 gone, 4 sits at index 2 and 40 at index 38. 40 is accepted although the
        // list has 39 students, while 3 is refused although it lies within the range.
        TFMStudentsSector::ParseNumbers(QStringLiteral("4,3,40"), 39, {}, chosen, errors,
                                        &o.Inst->Students());
        QCOMPARE(chosen, (std::vector<int>{2, 38}));
        QCOMPARE(errors, QStringList{QStringLiteral("'3':序号范围错误")});
    }

    // 从名单添加…: the workbook chosen, the exchanges allowed asked for, the preview taken.
    void addFromAWorkbook()
    {
        TFixture f;
        QVERIFY(f.Ok);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("新生.csv"));
        {
            // The inner block closes the file before the command reads it. Otherwise the text
            // could still be in the write buffer.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("姓名,性别,语文,数学\n插班甲,男,80,81\n插班乙,女,70,71\n").toUtf8());
        }
        TFileDialog::SetNextFileName(path);
        WhenModalOpens<TStringForm>([](TStringForm* prompt) {
            WhenModalOpens<TfmRosterPreview>([](TfmRosterPreview* preview) {
                auto* changes = preview->findChild<QTableWidget*>(QStringLiteral("changesTableWidget"));
                QVERIFY(changes && changes->rowCount() == 2);
                preview->accept();
            });
            prompt->accept();
        });
        QVERIFY(RunAddFromList(nullptr, f.Doc));
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 42);
        // Newcomers go to the end of the list and take the next numbers, 41 and 42.
        QCOMPARE(f.Doc.Inst().Students().back()->SN1(), 42);

        // A workbook with a column the task does not have: refused with its name, nothing changed.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Opening with WriteOnly empties the file first, so nothing of the earlier list
            // remains at the same path.
            file.write(QStringLiteral("姓名,体育\n丙,90\n").toUtf8());
        }
        TFileDialog::SetNextFileName(path);
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        QVERIFY(!RunAddFromList(nullptr, f.Doc));
        QVERIFY(TMessageBox::Shown().last().Text.contains(QStringLiteral("“体育”")));
        QCOMPARE(f.Doc.Inst().Students().GetNOS(), 42);
    }

    void tabMakesItsViewsAgainForTheTaskInForce()
    {
        auto inst = MakeSyntheticTask(40, 4, 7);
        auto doc = std::make_unique<TInstDocument>(inst.get());
        // The tab takes over the document below, so a plain pointer is kept for later calls. It is
        // valid as long as the tab lives.
        TInstDocument* d = doc.get();
        d->SetNextRunSeed(5);
        QVERIFY(d->Divide(10, nullptr));
        TNullDialogFactory dialogs;
        TResultViewFactory views;
        QTabWidget pg;
        TInstTab tab(std::move(doc), dialogs, views, &pg);
        TFormInst* first = tab.TheInstForm();
        QSignalSpy formReplaced(&tab, &TInstTab::FormReplaced);
        // An empty list of rows gives an outcome without a task, which must not be handed to the
        // document.
        TRosterOutcome o = AddStudents(d->Inst(), {}, 0, *Default字音Manager(), *DefaultFNMRuleBook());
        QVERIFY(!o.Inst); // nothing to add
        TStudentRow r = EmptyRowOf(d->Inst());
        r.Xingming = QStringLiteral("插班生");
        r.Divisions[0] = QStringLiteral("女");
        o = AddStudents(d->Inst(), {r}, 0, *Default字音Manager(), *DefaultFNMRuleBook());
        QVERIFY2(o.Inst, qPrintable(o.Error));
        d->ReplaceByRosterChange(std::move(o.Inst), std::move(o.Changes));
        QCOMPARE(formReplaced.count(), 1);
        QVERIFY(tab.TheInstForm() != first);
        QCOMPARE(tab.TheInstForm()->AspectTabsOfBan().size(), 4);
        QCOMPARE(&tab.Inst(), &d->Inst());
        // The original task stays the one the document was opened with, and the test still owns
        // it. The replacement is a separate object.
        QCOMPARE(d->OriginalInst(), inst.get());
    }

    // The student list's menu of a class cell: 转出学生… runs from a view of the old form, which the
    // tab replaces while the command is still on the stack.
    void removalFromTheStudentListsMenu()
    {
        auto inst = MakeSyntheticTask(40, 4, 7);
        resultfixture::AddFields(*inst);
        auto doc = std::make_unique<TInstDocument>(inst.get());
        TInstDocument* d = doc.get();
        d->SetNextRunSeed(5);
        QVERIFY(d->Divide(10, nullptr));
        TNullDialogFactory dialogs;
        TResultViewFactory views;
        QTabWidget pg;
        TInstTab tab(std::move(doc), dialogs, views, &pg);
        pg.resize(900, 600);
        pg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pg));
        tab.TheInstForm()->pg()->setCurrentWidget(tab.TheInstForm()->AspectTabOfStudents());
        auto* view =
            qobject_cast<TFormInstStudents*>(tab.TheInstForm()->AspectTabOfStudents()->TheAspectForm());
        QVERIFY(view);
        // The column is looked up by kind in the view's model and used with the table's model,
        // which works because both number the columns alike.
        const QModelIndex cell =
            view->Grid()->Table()->model()->index(2, view->Model()->ColumnOfKind(sfkSettledBan));
        QVERIFY(view->PopUpExchangeMenu(cell, QPoint(10, 10)));
        QAction* remove = view->ExchangeMenu()->findChild<QAction*>(QStringLiteral("removeStudentAction"));
        QVERIFY(remove);
        // Becomes null once the view is deleted, which lets the test watch the old form go without
        // touching it.
        QPointer<TFormInstStudents> old(view);
        WhenModalOpens<TfmRosterPreview>([](TfmRosterPreview* preview) { preview->accept(); });
        remove->trigger();
        // The old view is still used here, so its deletion must wait for the event loop. The check
        // below runs that loop until the view is gone; deleting it within the command would leave
        // this pointer dangling.
        view->ExchangeMenu()->hide();
        QTRY_VERIFY(old.isNull());
        QCOMPARE(d->Inst().Students().GetNOS(), 39);
        // The tab is fetched again from the new form, as pointers into the old one are no longer
        // valid.
        tab.TheInstForm()->pg()->setCurrentWidget(tab.TheInstForm()->AspectTabOfStudents());
        auto* now =
            qobject_cast<TFormInstStudents*>(tab.TheInstForm()->AspectTabOfStudents()->TheAspectForm());
        QVERIFY(now);
        QCOMPARE(now->Model()->rowCount(), 39);
        QVERIFY(d->UndoExchange());
        QCOMPARE(d->Inst().Students().GetNOS(), 40);
    }
};

QTEST_MAIN(TestRosterDialogs)
#include "rosterdialogs_test.moc"
