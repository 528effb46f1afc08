// Saving, opening and recovering tasks through the main window: real widgets, a real SQLite
// database, real task files, and for the recovery a real process that is killed.

#define ZEB_EXAMPLES ZEB_TEST_DATA "/../../examples"

#include "gui/results/resultviewfactory.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/formmain.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/taskstore.h"
#include "gui/shell/viewmemory.h"
#include "support/modaldriver.h"
#include "support/nulldialogs.h"
#include "support/placementdigest.h"
#include "support/sampletask.h"
#include "gui/results/forminstret.h"
#include "gui/results/resultgrid.h"

#include "core/common/messagesink.h"
#include "core/division/ban.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/division/student.h"
#include "core/storage/instmanager.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"
#include "core/taskfile/taskfile.h"
#include "core/taskfile/taskfilelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using testsupport::PlacementDigest;

namespace {

// init() adds both users to the new database with the same password and signs in kUser. kOtherUser
// is there for the tests that change the user or open a file carrying another user's code.
const QString kUser = QStringLiteral("u1");
const QString kOtherUser = QStringLiteral("u2");
const QString kPassword = QStringLiteral("pw-1");

// The texts of the message boxes recorded since the last ClearShown(), in the order shown. The
// record is static, so a test that compares the whole list must clear it first if earlier steps
// may have shown something.
QStringList ShownTexts()
{
    QStringList texts;
    for (const TMessageBox::TShown& s : TMessageBox::Shown())
        texts << s.Text;
    return texts;
}

// Reads the task's brief, so it must be called while the task still exists: the tests that close
// tabs build the question beforehand and compare it afterwards.
QString SaveQuestion(const TInst& inst)
{
    return QStringLiteral("任务“%1”已修改，是否保存？").arg(inst.TaskBrief());
}

// What a step of the table tests does to a divided task.
enum class TChange { Divide, Clear, Exchange, ExchangeUndone, Coefficients, CoefficientsUndone };

} // namespace

// Lets TChange travel through QTest::addColumn and QFETCH, which store their values in a QVariant.
// The macro specializes a Qt template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TChange)

class TTaskFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once, init() and cleanup() run around
    // every test and, for a table test, around every row. A slot with the suffix _data fills the
    // table for the slot without it.
    void initTestCase();
    void init();
    void cleanup();

    void toolBarOffersOpenAndSave();
    void roundTripKeepsPlacementAndUndoableExchanges();
    void changesMarkTheCaption_data();
    void changesMarkTheCaption();
    void closingAChangedTabAsks_data();
    void closingAChangedTabAsks();
    void leavingAsksForEachChangedTab_data();
    void leavingAsksForEachChangedTab();
    void recentListKeepsExistingFilesNewestFirst();
    void openingKeepsTheRegisterTrue_data();
    void openingKeepsTheRegisterTrue();
    void openingTheSameFileTwiceTurnsToItsTab();
    void unreadableFileOpensNothing();
    void windowAndColumnsAreRememberedPerUser();
    void inputWarningsTravelWithTheFile();
    void autosaveFollowsChangesAndGoesWithTheTab();
    void aChangedTaskLocksItsFileAndOutputsNeverReplaceAnotherFile();
    void killedProcessIsRestored_data();
    void killedProcessIsRestored();

private:
    TUserInfo* User() const { return StorageContext().CurrentUser(); }
    void MakeForm();
    // The sample grade in a new tab, divided with seed 1 (a copy of the one division of the
    // program, FDividedSample).
    TInstDocument* OpenDividedSample();
    // Only builds the name: the file need not exist, which the tests use for save targets and for
    // a database that cannot be opened.
    QString Path(const QString& name) const { return FDir->filePath(name); }
    QString Caption(const TInstDocument* doc) const;

    // The task file of the sample grade divided with seed 1, made once: dividing it takes seconds.
    QByteArray FDividedSample;
    // The members below are declared so that a later one may use an earlier one: the form holds on
    // to the manager, the dialog factory and the view factory, the scoped sink to the sink, and
    // files lie in FDir. Destruction in reverse order keeps these valid, and cleanup() follows the
    // same dependences.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TGuiMessageSink> FSink;
    std::unique_ptr<TScopedMessageSink> FScopedSink;
    std::unique_ptr<TInstManager> FManager;
    std::unique_ptr<TNullDialogFactory> FDialogs;
    std::unique_ptr<TResultViewFactory> FViews;
    std::unique_ptr<TFormMain> FForm;
    std::unique_ptr<TModalDriver> FDriver;
};

// If this fails, Qt Test runs none of the tests, so they may rely on FDividedSample being filled.
void TTaskFilesTest::initTestCase()
{
    QString error;
    FDividedSample = testsupport::DividedSampleTaskFile(&error);
    QVERIFY2(!FDividedSample.isEmpty(), qPrintable(error));
}

// The steps build on each other: the users need the database, signing in needs the settings in
// StorageContext(), and MakeForm() needs the signed-in user. Since the folder is new, no file,
// recent list or register entry of an earlier test or row is seen here.
void TTaskFilesTest::init()
{
    qputenv("ZEB_PWHASH_FAST", "1");
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    const TDBSettings settings = TDBSettings::Embedded(Path(QStringLiteral("zeb.sqlite")));
    QString error;
    QVERIFY2(TryCreateDatabase(settings, &error), qPrintable(error));
    QVERIFY2(TryAddUser(settings, kUser, kPassword, &error), qPrintable(error));
    QVERIFY2(TryAddUser(settings, kOtherUser, kPassword, &error), qPrintable(error));
    StorageContext().SetDBSettings(settings);
    ResetTheCKBook();
    QVERIFY2(TrySignInAsCurrentUser(kUser, kPassword, &error), qPrintable(error));
    FSink = std::make_unique<TGuiMessageSink>();
    FScopedSink = std::make_unique<TScopedMessageSink>(FSink.get());
    FManager = std::make_unique<TInstManager>();
    FDialogs = std::make_unique<TNullDialogFactory>();
    FViews = std::make_unique<TResultViewFactory>();
    // Prepared answers are static and would outlive the test that set them. For the file dialog,
    // std::nullopt means that no answer is prepared, while an empty QString, as the tests use it,
    // is a cancelled dialog.
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    TFileDialog::SetNextFileName(std::nullopt);
    // Made before the form, so that it is already watching when MakeForm() shows the window and
    // reports the sign-in.
    FDriver = std::make_unique<TModalDriver>();
    MakeForm();
    // Drops what MakeForm() may have shown, so a test that counts messages starts from zero.
    TMessageBox::ClearShown();
}

// Called again inside a test, it plays the next start of the program: the window is new, while the
// database and the user data under "data" stay. FManager, FDialogs and FViews are the same objects
// as before.
void TTaskFilesTest::MakeForm()
{
    // The new form is constructed before the assignment destroys the former one, but the former
    // one is gone by the time DoAfterUserLogin() runs below.
    FForm = std::make_unique<TFormMain>(*FManager, *FDialogs, *FViews, [] { return true; });
    // Has to come before DoAfterUserLogin(), which looks there for the user's autosaved tasks.
    // killedProcessIsRestored() gives its child process the same root, so that the form finds what
    // the child wrote.
    FForm->SetUserDataRoot(Path(QStringLiteral("data")));
    FForm->SetUrlOpener([](const QUrl&) {});
    FForm->SetProgramFolder(FDir->path());
    FForm->show();
    FForm->DoAfterUserLogin();
}

void TTaskFilesTest::cleanup()
{
    // FDriver is still null when init() stopped at a failed check before making it.
    if (FDriver)
        QVERIFY2(FDriver->Unexpected.isEmpty(), qPrintable(FDriver->Unexpected.join(QLatin1Char('|'))));
    FDriver.reset();
    // The form goes before the factories and the manager it was given by reference. The current
    // user and the database settings are cleared only when no window is left to use them, and the
    // folder is removed last, after its users.
    FForm.reset();
    FDialogs.reset();
    FViews.reset();
    FManager.reset();
    FScopedSink.reset();
    FSink.reset();
    StorageContext().SetCurrentUser(nullptr);
    ResetTheCKBook();
    StorageContext().SetDBSettings(TDBSettings());
    FDir.reset();
}

// Decodes the file anew at each call, so two calls in one test give two separate tasks in two
// tabs, the later one active. Failure is reported by a warning and nullptr, because QVERIFY
// contains a plain return and cannot stand in a function that returns a value; callers check the
// pointer.
TInstDocument* TTaskFilesTest::OpenDividedSample()
{
    QString error;
    TTaskFileExtras extras;
    std::unique_ptr<TInst> sample = DecodeTaskFile(FDividedSample, &extras, &error);
    if (!sample) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    // Registered, as the new-task wizard registers a task.
    TInst* inst = FManager->AdoptInst(std::move(sample));
    QString instId;
    if (!FManager->TrySaveNewInstToDB(inst, instId, false)) {
        qWarning("not registered");
        return nullptr;
    }
    TInstDocument* doc = FForm->AddInstTab(inst)->Document();
    // Decoding splits the file into the task and its extras, so the extras have to be handed to
    // the document separately. Tests rely on the result: a document with a run seed that counts as
    // changed and has no file yet.
    testsupport::MarkAsJustDivided(*doc, extras);
    return doc;
}

// Searches by document rather than by index, so it stays right whichever tab is active. The
// pointer is only compared, not followed. Without a matching tab the result is an empty string,
// which has no '*' in front either.
QString TTaskFilesTest::Caption(const TInstDocument* doc) const
{
    for (int i = 0; i < FForm->pg()->count(); ++i)
        if (auto* tab = qobject_cast<TInstTab*>(FForm->pg()->widget(i)); tab && tab->Document() == doc)
            return FForm->pg()->tabText(i);
    return QString();
}

void TTaskFilesTest::toolBarOffersOpenAndSave()
{
    QCOMPARE(FForm->OpenTaskAction()->text(), QStringLiteral("打开任务"));
    QCOMPARE(FForm->OpenTaskAction()->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(FForm->SaveTaskAction()->text(), QStringLiteral("保存任务"));
    QCOMPARE(FForm->SaveTaskAction()->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(FForm->SaveTaskAsAction()->text(), QStringLiteral("另存为…"));
    // Without a task, saving says so and asks for no file.
    FForm->SaveTask();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("当前没有分班任务！")});
    QVERIFY(TFileDialog::LastCaption() != QStringLiteral("保存任务"));
    // Ctrl+O asks for a task file.
    FForm->activateWindow();
    // The shortcut reaches its action only in an active window, so the key must not be sent
    // earlier.
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    // An empty name cancels the dialog: nothing is opened, and the recorded caption is what shows
    // that the shortcut worked.
    TFileDialog::SetNextFileName(QString());
    QTest::keyClick(FForm.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(TFileDialog::LastCaption(), QStringLiteral("打开任务"));
}

void TTaskFilesTest::roundTripKeepsPlacementAndUndoableExchanges()
{
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    const TInst& inst = doc->Inst();
    const QString divided = PlacementDigest(inst);
    // This exchange takes students of classes 0 and 1, the next one students of classes 2 and 3.
    // The pairs do not overlap, so the states divided, afterFirst and saved differ step by step,
    // and undoing can be checked against them in reverse.
    QVERIFY(doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front()));
    const QString afterFirst = PlacementDigest(inst);
    const double evaluationAfterFirst = inst.EVBook().Evaluation();
    QVERIFY(doc->ExchangeSettled(inst.Bans()[2]->Students().front(), inst.Bans()[3]->Students().front()));
    const QString saved = PlacementDigest(inst);
    const double savedEvaluation = inst.EVBook().Evaluation();
    // A copy, because the document is destroyed with its tab before the seed is compared.
    const auto seed = doc->LastRunSeed();
    QVERIFY(seed);
    QVERIFY(Caption(doc).startsWith(QLatin1Char('*')));

    // Ctrl+S on a task never saved asks for the name; the suffix is added.
    const QString file = Path(QStringLiteral("任务一"));
    // The name is given without a suffix; the check below looks for 任务一.zebtask.
    TFileDialog::SetNextFileName(file);
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(TFileDialog::LastCaption(), QStringLiteral("保存任务"));
    QVERIFY(QFileInfo(file + QStringLiteral(".zebtask")).isFile());
    QCOMPARE(Caption(doc), inst.TaskBrief());
    QVERIFY(!doc->IsModified());

    // Closing a saved tab asks nothing; reopening gives the saved placement and history back.
    FForm->CloseInstTab(0);
    QCOMPARE(FForm->pg()->count(), 0);
    QVERIFY(TMessageBox::Shown().isEmpty());
    QVERIFY(FForm->OpenTaskFile(file + QStringLiteral(".zebtask")));
    TInstDocument* reopened = FForm->ActiveDocument();
    QVERIFY(reopened);
    QCOMPARE(PlacementDigest(reopened->Inst()), saved);
    QVERIFY(reopened->Inst().Executed());
    // The tolerance is relative, since an evaluation computed again after loading may differ in
    // its last digits: for a saved value of 1000 a difference of up to 0.000001 passes.
    QVERIFY(std::abs(reopened->Inst().EVBook().Evaluation() - savedEvaluation) <=
            1e-9 * std::abs(savedEvaluation));
    QCOMPARE(reopened->LastRunSeed().has_value(), true);
    QCOMPARE(*reopened->LastRunSeed(), *seed);
    QVERIFY(!reopened->IsModified());
    QCOMPARE(Caption(reopened), reopened->Inst().TaskBrief());
    QVERIFY(TMessageBox::Shown().isEmpty());

    // 撤销调班 takes the saved exchanges back one by one, and the task is then changed.
    // (An undone exchange appends the two to their classes: compare the members of each class.)
    auto members = [](const QString& digest) {
        QStringList classes = digest.split(u';');
        for (QString& c : classes) {
            QStringList sn = c.section(u':', 1).split(u',');
            sn.sort();
            c = c.section(u':', 0, 0) + u':' + sn.join(u',');
        }
        return classes;
    };
    // Nothing has been exchanged in the reopened document, so the action can be enabled only
    // through the history read from the file.
    QVERIFY(FForm->UndoExchangeAction()->isEnabled());
    FForm->UndoExchangeAction()->trigger();
    QCOMPARE(members(PlacementDigest(reopened->Inst())), members(afterFirst));
    const double evaluation = reopened->Inst().EVBook().Evaluation();
    QVERIFY(std::abs(evaluation - evaluationAfterFirst) <= 1e-9 * std::abs(evaluationAfterFirst));
    QVERIFY(Caption(reopened).startsWith(QLatin1Char('*')));
    // Two exchanges were saved, so after this second undo none is left and the action must turn
    // itself off.
    FForm->UndoExchangeAction()->trigger();
    QVERIFY(!FForm->UndoExchangeAction()->isEnabled());
    QCOMPARE(members(PlacementDigest(reopened->Inst())), members(divided));
}

// The expected mark compares the task with its saved state rather than counting edits: a change
// followed by its undo ends unmarked.
void TTaskFilesTest::changesMarkTheCaption_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<bool>("modified");
    QTest::newRow("division") << TChange::Divide << true;
    QTest::newRow("cleared result") << TChange::Clear << true;
    QTest::newRow("hand exchange") << TChange::Exchange << true;
    QTest::newRow("exchange undone back to the saved state") << TChange::ExchangeUndone << false;
    QTest::newRow("coefficients") << TChange::Coefficients << true;
    QTest::newRow("coefficients undone") << TChange::CoefficientsUndone << false;
}

void TTaskFilesTest::changesMarkTheCaption()
{
    QFETCH(TChange, change);
    QFETCH(bool, modified);
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    // A task never saved counts as changed.
    QVERIFY(Caption(doc).startsWith(QLatin1Char('*')));
    // Saving first removes the mark that a new task has, so a mark seen later can come only from
    // the change under test.
    TFileDialog::SetNextFileName(Path(QStringLiteral("a.zebtask")));
    QVERIFY(FForm->SaveTask());
    QCOMPARE(Caption(doc), doc->Inst().TaskBrief());

    const TInst& inst = doc->Inst();
    QString error;
    switch (change) {
    case TChange::Divide:
        // Divides the open task anew. Even on a task that was divided before, the new run has to
        // count as a change.
        QVERIFY2(testsupport::DivideSampleTask(*doc, &error), qPrintable(error));
        break;
    case TChange::Clear:
        doc->ClearResult();
        break;
    case TChange::Exchange:
    case TChange::ExchangeUndone:
        QVERIFY(doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front()));
        // Checked before the undo as well: without this, the undone row would also pass if the
        // exchange had never been noticed.
        QVERIFY(Caption(doc).startsWith(QLatin1Char('*')));
        if (change == TChange::ExchangeUndone)
            QVERIFY(doc->UndoExchange());
        break;
    case TChange::Coefficients:
    case TChange::CoefficientsUndone: {
        TPC0EValues values = doc->PC0E();
        // Adding 1 to one value makes the set differ from the saved one whatever the sample holds.
        // The change is made on a copy and takes effect through SetPC0E().
        values.San += 1.0;
        doc->SetPC0E(values);
        QVERIFY(Caption(doc).startsWith(QLatin1Char('*')));
        if (change == TChange::CoefficientsUndone)
            doc->UndoStack()->undo();
        break;
    }
    }
    QCOMPARE(doc->IsModified(), modified);
    QCOMPARE(Caption(doc).startsWith(QLatin1Char('*')), modified);
    // Saving clears the mark, also for the changes that emptied the undo stack.
    QVERIFY(FForm->SaveTask());
    QCOMPARE(Caption(doc), inst.TaskBrief());
    QVERIFY(!doc->IsModified());
}

// The second row is the subtle one: choosing to save and then cancelling the name must count as
// cancelling the close, so the tab stays and no file appears. Treating it as done would lose the
// changes.
void TTaskFilesTest::closingAChangedTabAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("fileName"); // answered to the save dialog; empty: cancelled
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::newRow("保存") << int(QMessageBox::Save) << QStringLiteral("b.zebtask") << true << true;
    QTest::newRow("保存, name dialog cancelled") << int(QMessageBox::Save) << QString() << false << false;
    QTest::newRow("不保存") << int(QMessageBox::Discard) << QString() << true << false;
    QTest::newRow("取消") << int(QMessageBox::Cancel) << QString() << false << false;
}

void TTaskFilesTest::closingAChangedTabAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, fileName);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    // Taken now, because in the rows that close the tab the task is gone when the texts are
    // compared.
    const QString question = SaveQuestion(doc->Inst());
    const QString file = Path(QStringLiteral("b.zebtask"));
    TMessageBox::ClearShown();
    TMessageBox::SetNextAnswer(static_cast<QMessageBox::StandardButton>(answer));
    // A name is prepared only for the row that is expected to ask for one; in the others init()
    // has left the dialog without an answer.
    if (answer == QMessageBox::Save)
        TFileDialog::SetNextFileName(fileName.isEmpty() ? QString() : Path(fileName));
    FForm->CloseInstTab(0);
    QCOMPARE(ShownTexts(), QStringList{question});
    QCOMPARE(TMessageBox::Shown().first().Buttons,
             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(FForm->pg()->count(), closed ? 0 : 1);
    // The manager owns the tasks, so closing a tab must also remove its task there; otherwise the
    // count would stay at 1.
    QCOMPARE(FManager->Insts().size(), size_t(closed ? 0 : 1));
    QCOMPARE(QFileInfo(file).isFile(), written);
    if (!closed)
        QVERIFY(Caption(doc).startsWith(QLatin1Char('*')));
}

void TTaskFilesTest::leavingAsksForEachChangedTab_data()
{
    // The answers in the order of the questions: 退出 first, then each changed tab.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("firstSaved");
    const int yes = QMessageBox::Yes;
    const int save = QMessageBox::Save;
    const int discard = QMessageBox::Discard;
    const int cancel = QMessageBox::Cancel;
    // Refusing the first question ends the matter: no tab is asked about, so one answer is enough.
    QTest::newRow("no to leaving") << QList<int>{QMessageBox::No} << 1 << false << false;
    QTest::newRow("discard both") << QList<int>{yes, discard, discard} << 3 << true << false;
    QTest::newRow("save first, discard second") << QList<int>{yes, save, discard} << 3 << true << true;
    QTest::newRow("cancel on the first") << QList<int>{yes, cancel} << 2 << false << false;
    QTest::newRow("cancel on the second") << QList<int>{yes, save, cancel} << 3 << false << true;
}

// Opens three tabs: a changed one, a saved one and another changed one. The saved one sits in the
// middle, so the test also shows that the walk goes on past a tab that needs no question.
void TTaskFilesTest::leavingAsksForEachChangedTab()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, left);
    QFETCH(bool, firstSaved);
    TInstDocument* first = OpenDividedSample();
    QVERIFY(first);
    TInstDocument* unchanged = OpenDividedSample();
    QVERIFY(unchanged);
    // SaveTask() works on the active tab, which is the one just opened, so the first task keeps
    // its unsaved state.
    TFileDialog::SetNextFileName(Path(QStringLiteral("unchanged.zebtask")));
    QVERIFY(FForm->SaveTask());
    // (A second task, not divided: saving it needs no division.)
    QString sampleError;
    std::unique_ptr<TInst> sample = testsupport::SampleTask(&sampleError);
    QVERIFY2(sample, qPrintable(sampleError));
    // This task has never been saved and therefore counts as changed, although it has not been
    // divided.
    TInstDocument* second = FForm->AddInstTab(FManager->AdoptInst(std::move(sample)))->Document();
    QVERIFY(second);
    const QString firstFile = Path(QStringLiteral("first.zebtask"));
    TMessageBox::ClearShown();
    // close() asks all its questions within one call, so the answers have to be queued beforehand,
    // in the order of the questions.
    for (int a : answers)
        FDriver->Answers << static_cast<QMessageBox::StandardButton>(a);
    // One prepared name is enough, since no row answers more than one question with saving.
    if (answers.contains(QMessageBox::Save))
        TFileDialog::SetNextFileName(firstFile);

    // The list holds the questions for a complete exit and is built while the tasks still exist. A
    // row compares only its beginning: with 2 questions, the one about leaving and the one about
    // the first task.
    QStringList expected{QStringLiteral("确定要退出程序吗？！")};
    // The saved tab in the middle is not asked about.
    expected << SaveQuestion(first->Inst()) << SaveQuestion(second->Inst());
    // QWidget::close() returns false when the window refuses to close, which is how a cancelled
    // question shows here.
    QCOMPARE(FForm->close(), left);
    QCOMPARE(ShownTexts(), expected.mid(0, questions));
    // All or nothing: a cancel on the second task must leave all three tabs open, including the
    // one saved a moment before.
    QCOMPARE(FForm->pg()->count(), left ? 0 : 3);
    QCOMPARE(FManager->Insts().empty(), left);
    QCOMPARE(QFileInfo(firstFile).isFile(), firstSaved);
}

void TTaskFilesTest::recentListKeepsExistingFilesNewestFirst()
{
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    QStringList files;
    // Two more files than the list can hold. One document is enough for all of them, since each
    // save-as writes it under a new name; prepending keeps files in the expected order, r3, r2, r1
    // after three rounds.
    for (int i = 1; i <= TUserTaskStore::MaxRecent + 2; ++i) {
        files.prepend(Path(QStringLiteral("r%1.zebtask").arg(i)));
        TFileDialog::SetNextFileName(files.first());
        QVERIFY(FForm->SaveTaskAs());
    }
    // Index 1 is the second newest file, well inside the list, so its absence can only come from
    // the deletion.
    QVERIFY(QFile::remove(files[1]));
    // The oldest two fell off the list; the deleted file is dropped.
    QStringList expected = files.mid(0, TUserTaskStore::MaxRecent);
    // One entry shorter than the limit: the place of the deleted file is not filled with an older
    // one that had already fallen off.
    expected.removeAt(1);
    QCOMPARE(FForm->TaskStore()->RecentFiles(), expected);

    // Kept for the user across runs, shown in the menu by name, and opened from it.
    MakeForm();
    // The menu gets its entries when it is about to be shown, so the signal is sent by hand
    // instead of popping the menu up.
    emit FForm->RecentMenu()->aboutToShow();
    QStringList titles;
    for (const QAction* a : FForm->RecentMenu()->actions())
        titles << a->text();
    QCOMPARE(titles.size(), expected.size());
    QCOMPARE(titles.first(), QFileInfo(expected.first()).fileName());
    // The third entry is chosen because it is not at the front: opening it must move it to the
    // first place, which the last check of this part sees.
    FForm->RecentMenu()->actions().at(2)->trigger();
    QCOMPARE(FForm->ActiveDocument()->FilePath(), expected.at(2));
    QCOMPARE(FForm->TaskStore()->RecentFiles().first(), expected.at(2));

    // Another user has his own list.
    QString error;
    QVERIFY2(TrySignInAsCurrentUser(kOtherUser, kPassword, &error), qPrintable(error));
    MakeForm();
    QVERIFY(FForm->TaskStore()->RecentFiles().isEmpty());
}

// In the last row the registration fails, so the task opens under its old ID and its old owner,
// and a warning replaces the new entry.
void TTaskFilesTest::openingKeepsTheRegisterTrue_data()
{
    QTest::addColumn<QString>("fileUser");
    QTest::addColumn<bool>("databaseWorks");
    QTest::addColumn<bool>("newId");
    QTest::addColumn<bool>("warned");
    QTest::newRow("same user: not registered again") << kUser << true << false << false;
    QTest::newRow("other user: a new task of the signed-in user") << kOtherUser << true << true << false;
    QTest::newRow("other user, registration fails: opens with a warning")
        << kOtherUser << false << false << true;
}

void TTaskFilesTest::openingKeepsTheRegisterTrue()
{
    QFETCH(QString, fileUser);
    QFETCH(bool, databaseWorks);
    QFETCH(bool, newId);
    QFETCH(bool, warned);
    QString error;
    std::unique_ptr<TInst> sample = testsupport::SampleTask(&error);
    QVERIFY2(sample, qPrintable(error));
    // The ID is set by hand, so that a newly given one can be told from the one in the file.
    const QString oldId = QStringLiteral("9001");
    sample->SetID(oldId);
    TTaskFileExtras extras;
    extras.UserCode = fileUser;
    const QString file = Path(QStringLiteral("reg.zebtask"));
    QVERIFY2(SaveTaskFile(file, *sample, extras, &error), qPrintable(error));

    const TDBSettings settings = StorageContext().DBSettings();
    if (!databaseWorks)
        StorageContext().SetDBSettings(TDBSettings::Embedded(Path(QStringLiteral("missing/none.sqlite"))));
    QVERIFY(FForm->OpenTaskFile(file));
    StorageContext().SetDBSettings(settings);
    TInstDocument* doc = FForm->ActiveDocument();
    QVERIFY(doc);
    QCOMPARE(doc->Inst().ID() != oldId, newId);
    QVERIFY(!doc->Inst().ID().isEmpty());
    // The owner changes together with the ID: a newly registered task belongs to u1, while one
    // whose registration failed still belongs to u2, as its file says.
    QCOMPARE(doc->OwnerUserCode(), newId ? kUser : fileUser);
    // A task that got a new ID differs from its file until saved.
    QCOMPARE(doc->IsModified(), newId);
    QCOMPARE(TMessageBox::Shown().size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(TMessageBox::Shown().first().Icon, QMessageBox::Warning);
        QVERIFY(TMessageBox::Shown().first().Text.contains(doc->Inst().TaskBrief()));
    }

    // Saved, the file names the task's register entry as it now is.
    QVERIFY(FForm->SaveTask());
    TTaskFileExtras reread;
    std::unique_ptr<TInst> again = LoadTaskFile(file, &reread, &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->ID(), doc->Inst().ID());
    QCOMPARE(reread.UserCode, doc->OwnerUserCode());
}

void TTaskFilesTest::openingTheSameFileTwiceTurnsToItsTab()
{
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    const QString file = Path(QStringLiteral("same.zebtask"));
    TFileDialog::SetNextFileName(file);
    QVERIFY(FForm->SaveTask());
    // A second tab becomes active, so that turning back to the first one is a visible step.
    QVERIFY(OpenDividedSample());
    QCOMPARE(FForm->pg()->currentIndex(), 1);
    // Also by another spelling of the same path.
    QVERIFY(FForm->OpenTaskFile(Path(QStringLiteral("./same.zebtask"))));
    QCOMPARE(FForm->pg()->count(), 2);
    QCOMPARE(FForm->ActiveDocument(), doc);
    // Saving the other task under the open file's name is refused.
    FForm->pg()->setCurrentIndex(1);
    TFileDialog::SetNextFileName(file);
    QVERIFY(!FForm->SaveTaskAs());
    QCOMPARE(TMessageBox::Shown().size(), 1);
    // The refused save must not leave the name behind: the second task still has no file.
    QVERIFY(FForm->ActiveDocument()->FilePath().isEmpty());
}

// The main window's place and size and the column widths the user drags come back at his next
// sign-in; another user has his own.
void TTaskFilesTest::windowAndColumnsAreRememberedPerUser()
{
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    // A maximized window would not take the geometry set next.
    FForm->showNormal();
    FForm->setGeometry(40, 50, 900, 610);
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    TFormInst* form = FForm->ActiveInstTab()->TheInstForm();
    form->pg()->setCurrentWidget(form->AspectTabOfRet());
    // The cast is not checked at run time; it relies on the result tab holding a TFormInstRet.
    auto* ret = static_cast<TFormInstRet*>(form->AspectTabOfRet()->TheAspectForm());
    QHeaderView* header = ret->Grid()->Table()->horizontalHeader();
    // The drag below uses positions in the header, so it has to wait until the header is on the
    // screen.
    QTRY_VERIFY(header->isVisible());
    const int before = header->sectionSize(1);
    // The user drags the right edge of 语文's title 30 pixels to the right.
    const int edge = header->sectionViewportPosition(1) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 15, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 30, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, y));
    const int dragged = header->sectionSize(1);
    // Only a growth is required, not exactly 30 pixels; the width really reached is what must come
    // back later.
    QVERIFY2(dragged > before, qPrintable(QStringLiteral("%1 → %2").arg(before).arg(dragged)));
    // The width is kept under the view's key and the column's title, not under the column's index.
    QCOMPARE(TViewMemory::ColumnWidth(QStringLiteral("ret"),
                                      header->model()->headerData(1, Qt::Horizontal).toString()),
             dragged);
    const QRect geometry = FForm->geometry();

    // Without this, logging out would ask whether to save the task.
    doc->MarkSaved();
    QVERIFY(FForm->DoBeforeUserLogout());
    // After logging out no user's view file is in use, so later changes of size cannot be written
    // to it.
    QVERIFY(TViewMemory::File().isEmpty());
    // Destroys the old window before the new one is made, which the assignment in MakeForm() alone
    // would do only afterwards.
    FForm.reset();
    MakeForm();
    QCOMPARE(FForm->size(), geometry.size());
    // A new tab builds a new grid, so its width must come from the stored one and not from the
    // grid that was dragged.
    OpenDividedSample();
    form = FForm->ActiveInstTab()->TheInstForm();
    ret = static_cast<TFormInstRet*>(form->AspectTabOfRet()->TheAspectForm());
    QCOMPARE(ret->Grid()->Table()->horizontalHeader()->sectionSize(1), dragged);
    FForm->ActiveInstTab()->Document()->MarkSaved();
    QVERIFY(FForm->DoBeforeUserLogout());
    FForm.reset();

    // Another user starts with the window that fits the screen.
    QString error;
    QVERIFY2(TrySignInAsCurrentUser(kOtherUser, kPassword, &error), qPrintable(error));
    MakeForm();
    QVERIFY(FForm->size() != geometry.size());
    const QRect area = FForm->screen()->availableGeometry();
    QVERIFY(FForm->width() <= area.width() && FForm->height() <= area.height());
}

// The warnings about the input are kept in the task file and shown again after opening it.
void TTaskFilesTest::inputWarningsTravelWithTheFile()
{
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    const QStringList warnings{QStringLiteral("第40行之后有空行，其后的行未导入")};
    // Set on the task as the new-task wizard sets them, before the document shows it.
    for (const std::unique_ptr<TInst>& inst : FManager->Insts())
        if (inst.get() == &doc->Inst())
            inst->SetInputWarnings(warnings);
    QCOMPARE(TaskFileExtrasOf(*doc).InputWarnings, warnings);
    const QString path = Path(QStringLiteral("w.zebtask"));
    QString error;
    // Written directly and not through the window, so the open document does not know the file,
    // and OpenTaskFile() has to load it into a new tab instead of turning to the existing one.
    QVERIFY2(SaveTaskFile(path, doc->Inst(), TaskFileExtrasOf(*doc), &error), qPrintable(error));
    QVERIFY(FForm->OpenTaskFile(path));
    QCOMPARE(FForm->ActiveDocument()->Inst().InputWarnings(), warnings);
}

void TTaskFilesTest::unreadableFileOpensNothing()
{
    const QString file = Path(QStringLiteral("bad.zebtask"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a task file");
    // Closing flushes the text, so that the form reads the whole content and not an empty file.
    f.close();
    TFileDialog::SetNextFileName(file);
    FForm->OpenTask();
    QCOMPARE(FForm->pg()->count(), 0);
    QVERIFY(FManager->Insts().empty());
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Icon, QMessageBox::Warning);
    // A file that could not be opened must not enter the recent list either.
    QVERIFY(FForm->TaskStore()->RecentFiles().isEmpty());
}

void TTaskFilesTest::autosaveFollowsChangesAndGoesWithTheTab()
{
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    // The autosave object is a QObject child of its document, which is how the test reaches it.
    auto* autosave = doc->findChild<TTaskAutosave*>();
    QVERIFY(autosave);
    const QString path = autosave->Path();
    QVERIFY(path.startsWith(FForm->TaskStore()->Folder()));
    QVERIFY(!path.startsWith(QCoreApplication::applicationDirPath()));
    // The write happens later from the event loop, which QTRY_VERIFY keeps running. A new
    // QFileInfo is made at each try, because an existing one may keep returning a cached size.
    QTRY_VERIFY(QFileInfo(path).size() > 0 && !autosave->Pending());
    QString error;
    TTaskFileExtras extras;
    std::unique_ptr<TInst> written = LoadTaskFile(path, &extras, &error);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(PlacementDigest(*written), PlacementDigest(doc->Inst()));

    // An exchange is written after the short delay, coalesced with what follows it.
    const TInst& inst = doc->Inst();
    QVERIFY(doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front()));
    QVERIFY(autosave->Pending());
    QTRY_VERIFY(!autosave->Pending());
    written = LoadTaskFile(path, &extras, &error);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(PlacementDigest(*written), PlacementDigest(inst));
    // The exchange itself is stored beside the placement, so that it can still be undone after a
    // recovery.
    QCOMPARE(extras.HandExchanges.size(), size_t(1));

    // Saved, the autosave is emptied; closed, it goes.
    TFileDialog::SetNextFileName(Path(QStringLiteral("c.zebtask")));
    QVERIFY(FForm->SaveTask());
    QCOMPARE(QFileInfo(path).size(), 0);
    FForm->CloseInstTab(0);
    // Its disappearance matters at the next sign-in: a file left behind could be offered as an
    // unsaved task.
    QVERIFY(!QFileInfo::exists(path));
}

// While a task has unsaved changes its file is locked (zeb swap waits, then refuses); saving
// releases it. An export or save-as whose name leads (also through a link) to an open task's file
// or to the database is refused, and the file stays as it was.
void TTaskFilesTest::aChangedTaskLocksItsFileAndOutputsNeverReplaceAnotherFile()
{
    TInstDocument* doc = OpenDividedSample();
    QVERIFY(doc);
    const QString file = Path(QStringLiteral("一.zebtask"));
    TFileDialog::SetNextFileName(file);
    QVERIFY(FForm->SaveTask());
    QString error;
    // Plays the other program, although it lives in this process; this is why the messages checked
    // below name the process ID of the test itself.
    TTaskFileLock other(file);
    QVERIFY2(other.TryLock(0, &error), qPrintable(error)); // saved: not held
    // Released again, since otherwise the document could not take the lock at its next change.
    other.Unlock();

    const TInst& inst = doc->Inst();
    QVERIFY(doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front()));
    QVERIFY(doc->HoldsFileLock());
    QVERIFY(!other.TryLock(0, &error));
    QVERIFY2(error.contains(QStringLiteral("任务文件正被另一个程序修改")), qPrintable(error));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Read before the refused exports and compared after them: the exchange is not in the file
    // yet, so its bytes must stay as they are.
    const QByteArray saved = f.readAll();
    f.close();
#ifdef Q_OS_UNIX
    // Links are tested only on Unix, where QFile::link() makes a symbolic link; on Windows it
    // creates a shortcut file instead, which does not lead to the target when opened.
    const QString toTask = Path(QStringLiteral("结果.xls"));
    QVERIFY(QFile::link(file, toTask));
    TFileDialog::SetNextFileName(toTask);
    FForm->Export();
    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY2(ShownTexts().first().startsWith(QStringLiteral("不能导出到“")),
             qPrintable(ShownTexts().first()));
    QVERIFY(ShownTexts().first().contains(QStringLiteral("的任务文件")));
    TMessageBox::ClearShown();
    const QString toDb = Path(QStringLiteral("库.xls"));
    // The link ends in .xls like an ordinary export, so the refusal must come from where the name
    // leads and not from how it looks.
    QVERIFY(QFile::link(Path(QStringLiteral("zeb.sqlite")), toDb));
    TFileDialog::SetNextFileName(toDb);
    FForm->Export();
    QVERIFY(ShownTexts().value(0).contains(QStringLiteral("本程序的数据库文件")));
    TMessageBox::ClearShown();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
    f.close();
#endif

    // Saving takes the file back: the lock goes with the changes.
    QVERIFY(FForm->SaveTask());
    QVERIFY(!doc->HoldsFileLock());
    QVERIFY2(other.TryLock(0, &error), qPrintable(error));
    // Now another program holds it: the task's next change cannot lock it and says who holds it,
    // and a save is refused.
    TMessageBox::ClearShown();
    // Answers the message that the next change brings up because the file cannot be locked.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    // The exchange itself succeeds: a missing lock does not stop the user from working, it is
    // reported and noted in the document.
    QVERIFY(doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front()));
    QVERIFY(!doc->HoldsFileLock());
    QVERIFY(doc->FileLockProblem().contains(QStringLiteral("任务文件正被另一个程序修改")));
    QVERIFY(doc->FileLockedElsewhere());
    QCOMPARE(ShownTexts().size(), 1);
    QVERIFY2(ShownTexts().first().contains(QString::number(QCoreApplication::applicationPid())),
             qPrintable(ShownTexts().first()));
    QVERIFY(FForm->pg()->tabToolTip(0).contains(QStringLiteral("任务文件正被另一个程序修改")));
    TMessageBox::ClearShown();
    std::unique_ptr<TTaskFileLock> held;
    // Asks for the lock directly, as a save would, and checks that the reason names the holder.
    QVERIFY(!doc->LockFileForSave(file, 0, held, &error));
    QVERIFY(error.contains(QString::number(QCoreApplication::applicationPid())));
    // Given up here, so that the part below is refused because of the names and not because of
    // this lock.
    other.Unlock();

    // Save-as onto another open task's file through a link, or onto the database, is refused.
    // (A second task, not divided: saving it needs no division.)
    QString sampleError;
    std::unique_ptr<TInst> sample = testsupport::SampleTask(&sampleError);
    QVERIFY2(sample, qPrintable(sampleError));
    TInstDocument* second = FForm->AddInstTab(FManager->AdoptInst(std::move(sample)))->Document();
    QVERIFY(second);
    const QString secondFile = Path(QStringLiteral("二.zebtask"));
    TFileDialog::SetNextFileName(secondFile);
    QVERIFY(FForm->SaveTask());
#ifdef Q_OS_UNIX
    const QString toSecond = Path(QStringLiteral("链接.zebtask"));
    QVERIFY(QFile::link(secondFile, toSecond));
    // Back to the first task: saving the second one onto its own file through the link would be a
    // different case.
    FForm->pg()->setCurrentIndex(0);
    TMessageBox::ClearShown();
    TFileDialog::SetNextFileName(toSecond);
    QVERIFY(!FForm->SaveTaskAs());
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("该文件已在另一个任务标签中打开，请换一个文件名。")});
    TMessageBox::ClearShown();
    const QString dbLink = Path(QStringLiteral("库.zebtask"));
    QVERIFY(QFile::link(Path(QStringLiteral("zeb.sqlite")), dbLink));
    TFileDialog::SetNextFileName(dbLink);
    QVERIFY(!FForm->SaveTaskAs());
    QVERIFY(ShownTexts().value(0).contains(QStringLiteral("本程序的数据库文件")));
    TMessageBox::ClearShown();
    // The check on the message alone would not show whether the database had already been emptied.
    QVERIFY(QFileInfo(Path(QStringLiteral("zeb.sqlite"))).size() > 0);
#endif
    // After the refused attempts the task still belongs to the file it was first saved to.
    QCOMPARE(doc->FilePath(), file);
}

void TTaskFilesTest::killedProcessIsRestored_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("恢复") << int(QMessageBox::Yes);
    QTest::newRow("放弃") << int(QMessageBox::No);
}

// A child process signs in, opens the sample and reports its autosave; the test kills it and then
// starts a form on the same user data. The child has to be a separate process, because a form
// destroyed in this one would remove its autosave in the ordinary way.
void TTaskFilesTest::killedProcessIsRestored()
{
    QFETCH(int, answer);
    const QString dataRoot = Path(QStringLiteral("data"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the child run without a display, whatever platform the test itself uses.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The divided task is handed over as a file, so the child does not have to divide it again.
    const QString sampleFile = Path(QStringLiteral("divided-sample.zebtask"));
    QFile sample(sampleFile);
    QVERIFY(sample.open(QIODevice::WriteOnly) && sample.write(FDividedSample) == FDividedSample.size());
    sample.close();
    // The helper program must lie in the same folder as this test.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/gui_shell_autosavechild"),
                {Path(QStringLiteral("zeb.sqlite")), kUser, kPassword, dataRoot, sampleFile});
    QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
    QByteArray line;
    // The line may arrive in pieces, so they are joined until the line break comes. If the child
    // ends early the loop stops too, and the check below shows what it wrote.
    while (!line.endsWith('\n') && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        line += child.readLine();
    }
    QVERIFY2(line.startsWith("autosaved "), line.constData());
    // "autosaved " has 10 characters, so mid(10) leaves the digest and trimmed() removes the line
    // break. It describes the placement as the child saw it and is compared with the recovered
    // one.
    const QString digest = QString::fromUtf8(line.mid(10).trimmed());

    // While it runs, a second copy does not take its autosaves.
    MakeForm();
    QVERIFY(TMessageBox::Shown().isEmpty());
    QCOMPARE(FForm->pg()->count(), 0);

    // The child gets no chance to remove its autosave, as it would when closing normally; the exit
    // status below confirms that it did not end by itself.
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Set before MakeForm(), because the question is asked while the form handles the sign-in.
    TMessageBox::SetNextAnswer(static_cast<QMessageBox::StandardButton>(answer));
    MakeForm();
    QCOMPARE(TMessageBox::Shown().size(), 1);
    const TMessageBox::TShown asked = TMessageBox::Shown().first();
    QVERIFY(asked.Text.contains(QStringLiteral("1 个未保存的分班任务")));
    QCOMPARE(asked.Captions.value(QMessageBox::Yes), QStringLiteral("恢复"));
    QCOMPARE(asked.Captions.value(QMessageBox::No), QStringLiteral("放弃"));

    if (answer == QMessageBox::Yes) {
        QCOMPARE(FForm->pg()->count(), 1);
        TInstDocument* doc = FForm->ActiveDocument();
        QCOMPARE(PlacementDigest(doc->Inst()), digest);
        QVERIFY(doc->Inst().Executed());
        // A recovered task is still unsaved: its content exists only as an autosave until the user
        // saves it.
        QVERIFY(doc->IsModified());
        QVERIFY(FForm->pg()->tabText(0).startsWith(QLatin1Char('*')));
        // The sample was divided with seed 1, so the run's seed has survived both the sample file
        // and the autosave.
        QCOMPARE(doc->LastRunSeed()->Value, std::uint64_t(1));
        QVERIFY(FForm->UndoExchangeAction()->isEnabled());
        // It is autosaved again in this run before the old copy goes.
        QVERIFY(QFileInfo(doc->findChild<TTaskAutosave*>()->Path()).size() > 0);
    } else {
        QCOMPARE(FForm->pg()->count(), 0);
    }
    // Offered once: the next run finds nothing.
    TMessageBox::ClearShown();
    // In the first row the form just replaced still had the recovered task open; neither its
    // autosave nor the child's may be offered again.
    MakeForm();
    QVERIFY(TMessageBox::Shown().isEmpty());
}

// Supplies main() with the QApplication that widgets need. The moc output is included afterwards
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TTaskFilesTest)
#include "taskfiles_test.moc"
