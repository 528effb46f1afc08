/*
 * Runs the program's real main window against a new SQLite database for each test and checks its
 * commands by what a user would see. init() creates the database and the user, signs in and builds
 * the window; cleanup() takes it all down in reverse. Modal windows block the command that opened
 * them, so a test queues its answers, dialog steps and file names first, then calls the command,
 * and afterwards reads the recorded messages, opened addresses, log rows and division counts.
 * Tests that must act during a division do so from a timer that watches for the progress window.
 */
#include "gui/shell/formmain.h"
#include "gui/import/newinstform.h"
#include "gui/results/resultviewfactory.h"
#include "gui/shell/changepassword.h"
#include "gui/shell/classcountform.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/guidewindow.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/programdialogs.h"
#include "gui/shell/progressform.h"
#include "gui/shell/startpage.h"
#include "gui/shell/stringform.h"
#include "gui/shell/textform.h"

#include "core/balancing/msubject.h"
#include "core/common/messagesink.h"
#include "core/common/zeberror.h"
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

#include "sheetio/workbook.h"
#include "support/modaldriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The single account init() adds to each test's database; UserColumn() reads its record, and the
// password tests check whether this password still signs in.
const QString kUser = QStringLiteral("u1");
const QString kPassword = QStringLiteral("pw-1");

// Answers every modal window the commands open: message boxes from Answers (Ok when none is
// queued), every other dialog by the next of Steps. The progress window is left alone.
// A step that types text into the single-text prompt and confirms it (or cancels with empty text
// and cancel true).
std::function<void(QWidget*)> AnswerPrompt(const QString& text, bool cancel = false)
{
    // Text and flag are copied into the step because it runs later, when the prompt opens, long
    // after AnswerPrompt() has returned.
    return [text, cancel](QWidget* w) {
        auto* form = qobject_cast<TStringForm*>(w);
        // A failed QVERIFY returns from the function it stands in, here the step itself; the
        // failure is recorded, but the test function that queued the step runs on.
        QVERIFY(form);
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("textLineEdit"));
        edit->setText(text);
        // Confirming goes through the button's click(), which does nothing on a disabled button,
        // so a prompt that refuses the text would not be passed by accident. Cancelling ignores
        // the text.
        if (cancel)
            form->reject();
        else
            form->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    };
}

// Texts of the recorded message boxes in the order shown. The record is shared by the whole
// process and grows until TMessageBox::ClearShown(), so tests clear it before the command they
// examine.
QStringList ShownTexts()
{
    QStringList texts;
    for (const TMessageBox::TShown& s : TMessageBox::Shown())
        texts << s.Text;
    return texts;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure because the number of bytes is compared too; the file is
    // closed when f goes out of scope.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which differs from the bytes of
    // OldWorkbookBytes(), so a vanished file fails a comparison with them as well.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands for a workbook exported earlier: any bytes, as long as a changed byte shows.
QByteArray OldWorkbookBytes()
{
    // 5000 bytes in a pattern that repeats after 251, for example 0, 7, 14 and, at index 36, 252 %
    // 251 = 1. Neighbouring bytes differ, so shifted, cut or overwritten content shows in a
    // comparison.
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(i * 7 % 251));
    return bytes;
}

// Makes a folder refuse new files for as long as it lives. Permissions bind other accounts
// only; for the superuser (as in containers) the folder is marked unchangeable instead
// (chattr +i), where the file system allows it. Holds() tells whether the folder refuses.
class TReadOnlyFolder
{
public:
    explicit TReadOnlyFolder(const QString& folder) : FFolder(folder)
    {
        // Write permission is taken away first and the folder is tried; chattr follows only when
        // files can still be created, as for the superuser.
        QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (Refuses())
            return;
        // execute() gives a negative value when the command cannot be started and the exit code
        // otherwise, so the flag is set on success only. Release() relies on it to know whether
        // there is an attribute to take off.
        FImmutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), FFolder}) == 0;
    }
    // The folder must become writable again before the temporary folder around it can be deleted,
    // also when a check ends the test early. Copies are forbidden because the first one destroyed
    // would unlock the folder for both.
    ~TReadOnlyFolder() { Release(); }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    // Tries the folder anew at each call instead of remembering the constructor's result, so it
    // also answers correctly after Release().
    bool Holds() const { return Refuses(); }
    void Release()
    {
        // The attribute is taken off before the permissions are restored, since an unchangeable
        // folder refuses a change of permissions. The flag is then cleared, so the destructor
        // after an explicit Release() does not run chattr again.
        if (FImmutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FFolder});
        FImmutable = false;
        QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    bool Refuses() const
    {
        // Creating a file is the one reliable question here: the permission bits say nothing about
        // what the superuser may do. A probe that could be created is removed again, so the
        // folder's listing stays as it was.
        QFile probe(QDir(FFolder).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

    QString FFolder;
    bool FImmutable = false;
};

// The sheet names an independent reader (xlrd, when installed) sees in an .xls file.
void CheckXlrdSheetNames(const QString& path, const QStringList& expected)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // A computer without Python or xlrd passes with a note; the same names are already compared
    // through sheetio in the test that calls this.
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")}) != 0) {
        qInfo("xlrd is not installed: the workbook is not read by it");
        return;
    }
    QProcess p;
    // The names are written as encoded bytes to stdout.buffer, so Chinese sheet names arrive as
    // UTF-8 whatever encoding Python would choose for its output.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, xlrd\n"
                                    "book = xlrd.open_workbook(sys.argv[1])\n"
                                    "sys.stdout.buffer.write('\\n'.join(book.sheet_names()).encode())\n"),
                     path});
    // These checks return from this helper only; the calling test goes on, though the failure is
    // recorded.
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')), expected);
}

// A separator has an empty text and appears in the list as an empty string, which
// newTaskMenuFollowsTheRecord() counts on. With visibleOnly false, hidden entries are listed too.
QStringList MenuTexts(const QMenu* menu, bool visibleOnly = true)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!visibleOnly || a->isVisible())
            texts << a->text();
    return texts;
}

} // namespace

class TFormMainTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolBarAndMenusInOrder();
    void newTaskMenuFollowsTheRecord_data();
    void newTaskMenuFollowsTheRecord();
    void classCountsKeepValidPieces_data();
    void classCountsKeepValidPieces();
    void taskCommandsWithoutTaskSayNoTask_data();
    void taskCommandsWithoutTaskSayNoTask();
    void newTaskOpensTabAndDivides();
    void cancelledWizardLeavesNothing();
    void refusedListLeavesNothing();
    void balancingFaces_data();
    void balancingFaces();
    void sansButtonOpensTheGroupList();
    void aboutNamesProgramAndVersion();
    void askedDivisionFollowsTheAnswer_data();
    void askedDivisionFollowsTheAnswer();
    void redivideCancelKeepsResult();
    void failedDivisionIsReportedAndClearedAndCounted();
    void stopDuringDivisionKeepsAValidDivision();
    void closingDuringADivisionAsks_data();
    void closingDuringADivisionAsks();
    void failedCounterStoreIsReported();
    void exportNamesAndOverwrite_data();
    void exportNamesAndOverwrite();
    void exportOverwriteNoStops();
    void failedExportKeepsTheOldFile_data();
    void failedExportKeepsTheOldFile();
    void closingTabsShowsStartPageAgain();
    void commandsRefusedWhileProgressShown();
    void leavingAsksAndLogsOut_data();
    void leavingAsksAndLogsOut();
    void feedbackIsLogged();
    void failedFeedbackKeepsTheText();
    void passwordPrompts_data();
    void passwordPrompts();
    void legacyPasswordPromptsAgainAfterMismatch();
    void helpOpensOnlyWebAddresses_data();
    void helpOpensOnlyWebAddresses();
    void startPageSources();
    void startPageLinks();
    void presetClassToggleStoresPreference();
    void polishToggleStoresPreference();
    void undoExchangeFollowsTheActiveTask();
    void otherClassCountMakesATaskOfThatSize();
    void shortcutsShowAndWorkAfterADialog();
    void divisionOnCreationIsNoted();

private:
    // The context owns the user, and a test may replace it, so the pointer is fetched at each use
    // and not kept.
    TUserInfo* User() const { return StorageContext().CurrentUser(); }
    // A student list of the first n students of the sample grade.
    QString SampleList(int n = 48);
    // Opens a task of the sample list with the given class count; divides it when divide.
    TInstDocument* OpenTask(int classes, bool divide);
    QList<QPair<QString, QString>> LogRows();
    QVariant UserColumn(const QString& column);

    // These are made in init() in the order they need each other and released in cleanup() the
    // other way round. The folder holds the database file and the lists the tests write, so it is
    // the first to be made and the last to go.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TGuiMessageSink> FSink;
    std::unique_ptr<TScopedMessageSink> FScopedSink;
    std::unique_ptr<TInstManager> FManager;
    std::unique_ptr<TProgramDialogFactory> FDialogs;
    std::unique_ptr<TResultViewFactory> FViews;
    std::unique_ptr<TFormMain> FForm;
    // Answers the modal windows from its queues: Answers for message boxes, Steps for other
    // dialogs, both in the order the windows open. cleanup() fails the test when it lists
    // something in Unexpected.
    std::unique_ptr<TModalDriver> FDriver;
    // Addresses handed to the window's opener are collected here, so a test starts no browser or
    // spreadsheet program.
    QList<QUrl> FOpened;
    // What had been shown, and whether a modal window was up, when the last address was opened.
    QStringList FShownWhenOpened;
    bool FModalWhenOpened = false;
    // FETMCount rises at each call of the function given to TFormMain, which the tests expect once
    // for each division; FETMStores is the result that function returns.
    int FETMCount = 0;
    bool FETMStores = true;
};

void TFormMainTest::init()
{
    qputenv("ZEB_PWHASH_FAST", "1");
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The steps depend on each other: the database must exist before the user is added, and the
    // context must point to it, with the book reset, before signing in.
    const TDBSettings settings = TDBSettings::Embedded(FDir->filePath(QStringLiteral("zeb.sqlite")));
    QString error;
    QVERIFY2(TryCreateDatabase(settings, &error), qPrintable(error));
    QVERIFY2(TryAddUser(settings, kUser, kPassword, &error), qPrintable(error));
    StorageContext().SetDBSettings(settings);
    ResetTheCKBook();
    QVERIFY2(TrySignInAsCurrentUser(kUser, kPassword, &error), qPrintable(error));

    FSink = std::make_unique<TGuiMessageSink>();
    FScopedSink = std::make_unique<TScopedMessageSink>(FSink.get());
    FManager = std::make_unique<TInstManager>();
    FDialogs = std::make_unique<TProgramDialogFactory>(*FManager);
    FViews = std::make_unique<TResultViewFactory>();
    FETMCount = 0;
    FETMStores = true;
    FOpened.clear();
    // Stands for storing the counter: it counts the call and reports success or failure as the
    // running test has set FETMStores.
    FForm = std::make_unique<TFormMain>(*FManager, *FDialogs, *FViews, [this] {
        ++FETMCount;
        return FETMStores;
    });
    FForm->SetProgramFolder(FDir->path());
    FForm->SetUrlOpener([this](const QUrl& url) {
        // What was on screen is noted at the moment of opening, because afterwards it could no
        // longer be told whether the message came before the workbook was opened.
        FOpened << url;
        FShownWhenOpened = ShownTexts();
        FModalWhenOpened = QApplication::activeModalWidget() != nullptr;
    });
    FForm->show();
    FDriver = std::make_unique<TModalDriver>();
    // The wizard as a user goes through it with a good list: file, import, create.
    SetNewInstWizardDriver([](TFormCuNewInst& wizard) {
        wizard.ChooseFile();
        return !wizard.SelectedXLSFileName().isEmpty() && wizard.ImportData() && wizard.CreateInst();
    });
    // The preset answers outlive a test, so what an earlier one left is cleared. std::nullopt
    // means that no file name is preset, whereas an empty QString stands for a dialog the user
    // cancelled.
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    TFileDialog::SetNextFileName(std::nullopt);
    // Brings the window into its signed-in state, with menus and start page filled from the user's
    // record. The messages are cleared last, so that a test's list starts empty.
    FForm->DoAfterUserLogin();
    TMessageBox::ClearShown();
}

void TFormMainTest::cleanup()
{
    // The driver is null when init() stopped at a check before making it.
    if (FDriver)
        QVERIFY2(FDriver->Unexpected.isEmpty(), qPrintable(FDriver->Unexpected.join(QLatin1Char('|'))));
    FDriver.reset();
    SetNewInstWizardDriver({});
    // The window goes first because it was given the manager, the dialogs and the views by
    // reference, and the dialogs in turn were given the manager.
    FForm.reset();
    FDialogs.reset();
    FViews.reset();
    FManager.reset();
    FScopedSink.reset();
    FSink.reset();
    StorageContext().SetCurrentUser(nullptr);
    ResetTheCKBook();
    // Empty settings point the context away from the database before FDir deletes the file.
    StorageContext().SetDBSettings(TDBSettings());
    FDir.reset();
}

QString TFormMainTest::SampleList(int n)
{
    QFile in(QStringLiteral(ZEB_TEST_DATA "/../../examples/grade.csv"));
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = in.readAll().split('\n');
    // Each call writes the same file again, so a test that opens several tasks imports the same
    // students in each. If a file cannot be opened the result is an empty name, which the file
    // dialog takes as cancelled, and OpenTask() then returns null.
    const QString path = FDir->filePath(QStringLiteral("名单.csv"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 0; i <= n && i < lines.size(); ++i)
        out.write(lines[i] + '\n');
    return path;
}

TInstDocument* TFormMainTest::OpenTask(int classes, bool divide)
{
    // The preference decides what follows creation: 0 divides at once, 1 asks, 2 leaves the task
    // undivided. OpenTask() uses the two values that need no extra answer.
    User()->Prefs().自动分班时机 = divide ? 0 : 2;
    TFileDialog::SetNextFileName(SampleList());
    // The number of tabs tells whether the wizard created a task. Without one more tab the result
    // is null, so ActiveDocument() cannot hand back an older task by mistake; callers check it
    // with QVERIFY.
    const int before = FForm->pg()->count();
    FForm->NewInst(classes);
    if (FForm->pg()->count() != before + 1)
        return nullptr;
    return FForm->ActiveDocument();
}

QList<QPair<QString, QString>> TFormMainTest::LogRows()
{
    // Reads the log through a connection of its own, not the program's. The inner block destroys
    // the query and the database handle before removeDatabase(), which Qt requires; otherwise it
    // warns that the connection is still in use.
    QList<QPair<QString, QString>> rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("formmain-test"));
        db.setDatabaseName(FDir->filePath(QStringLiteral("zeb.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            // Ordered by ID, so last() in the tests is the latest entry. If the database cannot be
            // opened the list is empty.
            q.exec(QStringLiteral("SELECT \"Operation\", \"Note\" FROM \"UserLogs\" ORDER BY \"ID\""));
            while (q.next())
                rows << qMakePair(q.value(0).toString(), q.value(1).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("formmain-test"));
    return rows;
}

QVariant TFormMainTest::UserColumn(const QString& column)
{
    // Stays an invalid QVariant when the database, the column or the user is not found. The block
    // has the same purpose as in LogRows().
    QVariant value;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("formmain-test"));
        db.setDatabaseName(FDir->filePath(QStringLiteral("zeb.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            // A placeholder can stand for a value but not for a column name, so the name is put
            // into the statement itself and must be one written in the test; the user code is
            // bound.
            q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Users\" WHERE \"UserCode\" = ?").arg(column));
            q.addBindValue(kUser);
            if (q.exec() && q.next())
                value = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("formmain-test"));
    return value;
}

void TFormMainTest::toolBarAndMenusInOrder()
{
    QStringList texts;
    // Becomes true when the stretching widget is met after exactly eleven buttons, from 新建任务 to
    // 撤销调班, so that 系统 and what follows it stand at the right edge.
    bool spacerBeforeSystem = false;
    for (QAction* action : FForm->ToolBar()->actions()) {
        QWidget* w = FForm->ToolBar()->widgetForAction(action);
        if (auto* button = qobject_cast<QToolButton*>(w))
            texts << button->text();
        else if (w && w->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding)
            spacerBeforeSystem = texts.size() == 11;
    }
    QCOMPARE(texts,
             QStringList({QStringLiteral("新建任务"), QStringLiteral("打开任务"), QStringLiteral("保存任务"),
                          QStringLiteral("高分均衡"), QStringLiteral("低分均衡"), QStringLiteral("互斥分散"),
                          QStringLiteral("优化调节"), QStringLiteral("自动分班"), QStringLiteral("导出结果"),
                          QStringLiteral("学生"), QStringLiteral("撤销调班"), QStringLiteral("系统"),
                          QStringLiteral("留言"), QStringLiteral("帮助")}));
    QVERIFY(spacerBeforeSystem);
    QCOMPARE(
        MenuTexts(FForm->SystemMenu(), false),
        QStringList({QStringLiteral("修改密码"), QStringLiteral("常用分班轨数设置"),
                     QStringLiteral("导入字段识别规则"), QStringLiteral("异常姓名分值警示"),
                     QStringLiteral("高低分均衡"), QStringLiteral("显示预设班级"), QStringLiteral("精细优化"),
                     QStringLiteral("多音字常用音"), QStringLiteral("关于")}));
    // For this user three of the nine entries are hidden: 导入字段识别规则, 显示预设班级 and 多音字常用音.
    QCOMPARE(MenuTexts(FForm->SystemMenu()),
             QStringList({QStringLiteral("修改密码"), QStringLiteral("常用分班轨数设置"),
                          QStringLiteral("异常姓名分值警示"), QStringLiteral("高低分均衡"),
                          QStringLiteral("精细优化"), QStringLiteral("关于")}));
    QCOMPARE(FForm->HighBalancingButton()->popupMode(), QToolButton::MenuButtonPopup);
    // The buttons are split from the start, but their menus belong to a task's form, so without a
    // task there is none.
    QVERIFY(!FForm->HighBalancingButton()->menu());
    QVERIFY(!FForm->LowBalancingButton()->menu());
    // The start page shows while no task is open.
    QCOMPARE(qobject_cast<QStackedWidget*>(FForm->centralWidget())->currentWidget(), FForm->wb());
    QCOMPARE(FForm->pg()->tabPosition(), QTabWidget::South);
}

void TFormMainTest::newTaskMenuFollowsTheRecord_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("three") << QStringLiteral("4,6,12")
                           << QStringList({QStringLiteral("分4个班"), QStringLiteral("分6个班"),
                                           QStringLiteral("分12个班")});
    // Commas and blanks both separate: the text falls into 1, 2, x and 3. One class is no division
    // and x is no number, so 2 and 3 remain.
    QTest::newRow("invalid pieces dropped")
        << QStringLiteral("1, 2,x 3") << QStringList({QStringLiteral("分2个班"), QStringLiteral("分3个班")});
}

void TFormMainTest::newTaskMenuFollowsTheRecord()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, items);
    TUserPrefs prefs = User()->Prefs();
    // The changed copy goes into a new user object, as after a sign-in with that record, and
    // DoAfterUserLogin() builds the menu again from it.
    prefs.MenuedTracks = stored;
    StorageContext().SetCurrentUser(std::make_unique<TUserInfo>(kUser, prefs));
    FForm->DoAfterUserLogin();
    // The stored counts, then any other count.
    QStringList expected = items;
    // The separator, listed as an empty text, is expected only when there are counts above it;
    // with an empty record 其他班数… stands alone.
    if (!items.isEmpty())
        expected << QString();
    expected << QStringLiteral("其他班数…");
    QCOMPARE(MenuTexts(FForm->pmNew()), expected);
    // The count entries carry their number as data, from which the text must follow; the separator
    // and 其他班数… give 0 and are passed over.
    for (QAction* a : FForm->pmNew()->actions())
        if (a->data().toInt() > 0)
            QCOMPARE(a->text(), QStringLiteral("分%1个班").arg(a->data().toInt()));
}

void TFormMainTest::classCountsKeepValidPieces_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    // The pieces are judged as in the menu, and the answer is stored in clean form: "1, 2,x 3"
    // becomes "2,3". In the other two rows nothing valid remains, so the old record must stay as
    // it was.
    QTest::newRow("commas and blanks")
        << QStringLiteral("1, 2,x 3") << QStringLiteral("2,3") << QStringLiteral("轨数设置提交成功！");
    QTest::newRow("nothing valid") << QStringLiteral("1,x, 0") << QStringLiteral("4,6,8,10,12")
                                   << QStringLiteral("没有有效的分班轨数");
    QTest::newRow("empty") << QString() << QStringLiteral("4,6,8,10,12")
                           << QStringLiteral("没有有效的分班轨数");
}

void TFormMainTest::classCountsKeepValidPieces()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    QString prefilled;
    // The offered text is read before AnswerPrompt() types over it. The reference to prefilled
    // stays valid because EditMenuedTracks() returns only after the prompt has closed.
    FDriver->Steps << [&prefilled, answer](QWidget* w) {
        prefilled = w->findChild<QLineEdit*>(QStringLiteral("textLineEdit"))->text();
        AnswerPrompt(answer)(w);
    };
    FForm->EditMenuedTracks();
    QCOMPARE(prefilled, QStringLiteral("4,6,8,10,12"));
    QCOMPARE(ShownTexts(), QStringList{message});
    // Read from the database file, not from the user object in memory, to show that the change was
    // really stored.
    QCOMPARE(UserColumn(QStringLiteral("MenuedTracks")).toString(), stored);
    // The two extra actions are the separator and 其他班数…, so "2,3" gives four.
    QCOMPARE(FForm->pmNew()->actions().size(),
             static_cast<qsizetype>(stored.split(QLatin1Char(',')).size()) + 2); // and 其他班数…
}

void TFormMainTest::taskCommandsWithoutTaskSayNoTask_data()
{
    QTest::addColumn<QString>("button");
    // The row's name is the button's caption and the value its object name, by which the test
    // finds it.
    QTest::newRow("高分均衡") << QStringLiteral("highBalancingToolButton");
    QTest::newRow("低分均衡") << QStringLiteral("lowBalancingToolButton");
    QTest::newRow("互斥分散") << QStringLiteral("sansToolButton");
    QTest::newRow("优化调节") << QStringLiteral("refineToolButton");
    QTest::newRow("自动分班") << QStringLiteral("divideToolButton");
    QTest::newRow("导出结果") << QStringLiteral("exportToolButton");
}

void TFormMainTest::taskCommandsWithoutTaskSayNoTask()
{
    QFETCH(QString, button);
    auto* b = FForm->ToolBar()->findChild<QToolButton*>(button);
    QVERIFY(b);
    b->click();
    // Exactly one message is expected: the command must stop there, without opening a dialog or
    // asking for a file.
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("当前没有分班任务！")});
    QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
    QCOMPARE(TMessageBox::Shown().first().Icon, QMessageBox::Information);
}

void TFormMainTest::newTaskOpensTabAndDivides()
{
    TInstDocument* doc = OpenTask(4, true);
    QVERIFY(doc);
    QCOMPARE(FManager->Insts().size(), size_t(1));
    const TInst& inst = doc->Inst();
    QCOMPARE(inst.Bans().Count(), 4);
    // New classes are named by their number starting from 1, while the list of classes counts from
    // 0.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(inst.Bans()[i]->Name(), QString::number(i + 1));
    QVERIFY(inst.Executed());
    QVERIFY(!inst.ID().isEmpty()); // registered
    // Marked as not saved yet.
    QCOMPARE(FForm->pg()->tabText(0), QStringLiteral("*") + inst.TaskBrief());
    // The centre of the window shows either the start page or the tabs; the first task switches it
    // to the tabs.
    QCOMPARE(qobject_cast<QStackedWidget*>(FForm->centralWidget())->currentWidget(), FForm->pg());
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("已成功创建分班任务！")});
    QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));
    QCOMPARE(TMessageBox::Shown().first().Icon, QMessageBox::Information);
    // The automatic division after creation is counted once, like one started by the button.
    QCOMPARE(FETMCount, 1);
    QVERIFY(FForm->isEnabled());
    // The two split buttons borrow the menus of the active task's form, so they must change
    // whenever the active tab does.
    QCOMPARE(FForm->HighBalancingButton()->menu(), FForm->ActiveInstForm()->pmMEHParas());
    QCOMPARE(FForm->LowBalancingButton()->menu(), FForm->ActiveInstForm()->pmMELParas());
}

void TFormMainTest::cancelledWizardLeavesNothing()
{
    // The empty name stands for a cancelled file dialog. The wizard driver then returns false, and
    // no task, tab or message may result.
    TFileDialog::SetNextFileName(QString());
    FForm->NewInst(4);
    QVERIFY(FManager->Insts().empty());
    QCOMPARE(FForm->pg()->count(), 0);
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TFormMainTest::refusedListLeavesNothing()
{
    const QString path = FDir->filePath(QStringLiteral("无姓名.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The list has marks but no column of names, without which it cannot be imported.
    f.write("语文,数学\n90,80\n70,60\n");
    f.close();
    TFileDialog::SetNextFileName(path);
    // The column dialog opens after the failed check; the user gives up there.
    FDriver->Steps << [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };
    FForm->NewInst(2);
    QVERIFY(FManager->Insts().empty());
    QCOMPARE(FForm->pg()->count(), 0);
    // One message names the cause, and giving up in the column dialog adds no second one.
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QVERIFY2(TMessageBox::Shown().first().Text.startsWith(QStringLiteral("请确定姓名字段！")),
             qPrintable(TMessageBox::Shown().first().Text));
}

void TFormMainTest::balancingFaces_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("autoTotal");
    QTest::addColumn<QStringList>("high");
    QTest::addColumn<QStringList>("low");
    // The dialog each command opened, by class name.
    QTest::addColumn<QStringList>("dialogs");
    // With a total, each of the two commands opens its settings dialog, so the class name is
    // expected twice and no message appears.
    QTest::newRow("with total")
        << QByteArray("姓名,性别,语文,数学\n张三,男,90,80\n李四,女,85,95\n王五,男,70,60\n赵六,女,88,77\n")
        << true << QStringList() << QStringList()
        << QStringList{QStringLiteral("TFMCountMexparas"), QStringLiteral("TFMCountMexparas")};
    // The same list with the automatic total switched off: neither command opens a dialog, and
    // neither says anything.
    QTest::newRow("marks without total")
        << QByteArray("姓名,性别,语文,数学\n张三,男,90,80\n李四,女,85,95\n王五,男,70,60\n赵六,女,88,77\n")
        << false << QStringList() << QStringList() << QStringList();
    // Without a single mark subject the high command explains why it does nothing, while the low
    // command stays silent.
    QTest::newRow("without marks") << QByteArray("姓名,性别\n张三,男\n李四,女\n王五,男\n赵六,女\n") << true
                                   << QStringList{QStringLiteral("当前任务没有分值科目！")} << QStringList()
                                   << QStringList();
}

void TFormMainTest::balancingFaces()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, autoTotal);
    QFETCH(QStringList, high);
    QFETCH(QStringList, low);
    QFETCH(QStringList, dialogs);
    const QString path = FDir->filePath(QStringLiteral("小名单.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(list);
    f.close();
    // The task is left undivided, so the commands are tried on the imported list alone.
    User()->Prefs().自动分班时机 = 2;
    User()->Prefs().AutoZK = autoTotal;
    TFileDialog::SetNextFileName(path);
    FForm->NewInst(2);
    QVERIFY(FForm->ActiveInst());
    // The total exists only when the preference asks for it and there is a mark subject to add up;
    // in the row without marks it is missing although the preference is on.
    QCOMPARE(FForm->ActiveInst()->neoZKMSubject() != nullptr,
             autoTotal && FForm->ActiveInst()->MSubjects().Count() > 0);
    QStringList opened;
    // Two steps are queued because each command may open one dialog. Rows in which none opens
    // leave them unused, and they are dropped at the end of the test.
    for (int i = 0; i < 2; ++i)
        FDriver->Steps << [&opened](QWidget* dialog) {
            opened << QString::fromLatin1(dialog->metaObject()->className());
            static_cast<QDialog*>(dialog)->reject();
        };
    TMessageBox::ClearShown();
    FForm->HighBalancingButton()->click();
    QCOMPARE(ShownTexts(), high);
    // Cleared between the two commands, so that a message of the high one is not taken for one of
    // the low one.
    TMessageBox::ClearShown();
    FForm->LowBalancingButton()->click();
    QCOMPARE(ShownTexts(), low);
    QCOMPARE(opened, dialogs);
    FDriver->Steps.clear();
}

void TFormMainTest::sansButtonOpensTheGroupList()
{
    const QString path = FDir->filePath(QStringLiteral("分散名单.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("姓名,语文\n张三,90\n李四,85\n王五,70\n赵六,88\n"));
    f.close();
    User()->Prefs().自动分班时机 = 2;
    TFileDialog::SetNextFileName(path);
    FForm->NewInst(2);
    QVERIFY(FForm->ActiveInst());
    TMessageBox::ClearShown();
    QString title;
    // The step notes the title before closing the dialog. If no dialog opened, title would stay
    // empty and the comparison would fail, so it proves the opening too.
    FDriver->Steps << [&title](QWidget* w) {
        title = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    };
    FForm->findChild<QToolButton*>(QStringLiteral("sansToolButton"))->click();
    QCOMPARE(title, QStringLiteral("互斥分散组"));
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TFormMainTest::aboutNamesProgramAndVersion()
{
    FForm->SystemMenu()->findChild<QAction*>(QStringLiteral("aboutAction"))->trigger();
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("关于"));
    QVERIFY(TMessageBox::Shown().first().Text.contains(QStringLiteral("ZebClient")));
    // Any version of three numbers is accepted, such as 1.2.3, so the test need not change with
    // each release.
    QVERIFY(
        TMessageBox::Shown().first().Text.contains(QRegularExpression(QStringLiteral("\\d+\\.\\d+\\.\\d+"))));
}

void TFormMainTest::askedDivisionFollowsTheAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("divided");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TFormMainTest::askedDivisionFollowsTheAnswer()
{
    QFETCH(int, answer);
    QFETCH(bool, divided);
    User()->Prefs().自动分班时机 = 1;
    TFileDialog::SetNextFileName(SampleList());
    // The answers are taken in the order the boxes appear: OK for the message that the task was
    // created, then the row's answer for the question about dividing.
    FDriver->Answers << QMessageBox::Ok << static_cast<QMessageBox::StandardButton>(answer);
    FForm->NewInst(3);
    QVERIFY(FForm->ActiveInst());
    QCOMPARE(ShownTexts(),
             QStringList(
                 {QStringLiteral("已成功创建分班任务！"),
                  QStringLiteral("是否立即执行自动分班？\n选择'是'立即执行自动分班,选择'否'稍候再执行。")}));
    QCOMPARE(TMessageBox::Shown().last().Icon, QMessageBox::NoIcon);
    // A refusal leaves the task open but undivided, and the division can still be started later by
    // the button.
    QCOMPARE(FForm->ActiveInst()->Executed(), divided);
}

void TFormMainTest::redivideCancelKeepsResult()
{
    TInstDocument* doc = OpenTask(3, true);
    QVERIFY(doc && doc->Inst().Executed());
    // The class of each student is kept in the order of the list. Comparing pointers is enough,
    // since a cancelled command must leave the same classes with the same students.
    QList<const TBan*> placement;
    for (const TStudent* s : doc->Inst().Students())
        placement << s->SettledBan();
    TMessageBox::ClearShown();
    // A second division would destroy the first result, so it is confirmed beforehand. After
    // Cancel the placement and the count of 1 from the opening must be unchanged.
    FDriver->Answers << QMessageBox::Cancel;
    FForm->Divide();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("重新分班将清除当前分班结果，确定继续吗?")});
    QCOMPARE(TMessageBox::Shown().first().Buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(doc->Inst().Executed());
    for (std::size_t i = 0; i < doc->Inst().Students().size(); ++i)
        QCOMPARE(static_cast<const TBan*>(doc->Inst().Students()[i]->SettledBan()), placement[i]);
    QCOMPARE(FETMCount, 1);

    FDriver->Answers << QMessageBox::Ok;
    FForm->Divide();
    QVERIFY(doc->Inst().Executed());
    // The confirmed repetition counts as a division of its own, so the counter goes from 1 to 2.
    QCOMPARE(FETMCount, 2);
}

void TFormMainTest::failedDivisionIsReportedAndClearedAndCounted()
{
    TInstDocument* doc = OpenTask(3, false);
    QVERIFY(doc && !doc->Inst().Executed());
    // The run fails inside the core: once the progress window shows, its clock raises at the run's
    // next report.
    auto* poll = new QTimer(this);
    // Divide() does not return before the run is over, so the test acts from this timer, which
    // fires whenever the run lets events through. Until the progress window is visible it simply
    // waits for the next turn.
    connect(poll, &QTimer::timeout, this, [poll] {
        TProgressForm* progress = TProgressForm::Current();
        if (!progress || !progress->isVisible())
            return;
        // The timer is stopped so that it acts once, and deleted later because this code is
        // running in its own signal.
        poll->stop();
        poll->deleteLater();
        // The clock is the way into the running division: it gives 0 to the first call and throws
        // at the second, which comes from the run itself. The counter lives in the lambda, which
        // is therefore mutable.
        progress->SetClock([calls = 0]() mutable -> std::int64_t {
            if (calls++ > 0) // the first call is SetClock's own
                throw EZebError(QStringLiteral("测试中断"));
            return 0;
        });
    });
    poll->start(0);
    TMessageBox::ClearShown();
    FForm->Divide();
    // A run that failed leaves no partial result: the task counts as undivided and no student
    // keeps a class.
    QVERIFY(!doc->Inst().Executed());
    for (const TStudent* s : doc->Inst().Students())
        QVERIFY(!s->SettledBan());
    QCOMPARE(TMessageBox::Shown().size(), 1);
    // The message has two lines, a general sentence and then the error's own text, so the cause
    // thrown above must be found in the second.
    const QStringList lines = TMessageBox::Shown().first().Text.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("当前网络保护，服务被拒绝，请退出程序重新尝试！"));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().contains(QStringLiteral("测试中断")), qPrintable(lines.last()));
    QVERIFY(LogRows().contains(qMakePair(QStringLiteral("分班出错"), QStringLiteral("Error"))));
    // The task was opened undivided, so this 1 comes from the failed run alone: failures are
    // counted too.
    QCOMPARE(FETMCount, 1);
    // The error must not skip the tidying up: the window accepts input again and the progress
    // window is gone.
    QVERIFY(FForm->isEnabled());
    QVERIFY(!TProgressForm::Current());
}

// "停止优化" is clicked with the mouse while the run reports: the window must be enabled although the
// main window is disabled, and the division reached so far is kept, complete, logged and counted.
void TFormMainTest::stopDuringDivisionKeepsAValidDivision()
{
    TInstDocument* doc = OpenTask(3, false);
    QVERIFY(doc && !doc->Inst().Executed());
    bool clickable = false;
    auto* poll = new QTimer(this);
    // Works like the timer of the failed division, but it waits for the button as well, since the
    // progress window appears before it.
    connect(poll, &QTimer::timeout, this, [poll, &clickable, this] {
        TProgressForm* progress = TProgressForm::Current();
        auto* stop = progress ? progress->findChild<QPushButton*>(QStringLiteral("stopButton")) : nullptr;
        if (!stop || !stop->isVisible()) // the window shows before the run offers the button
            return;
        poll->stop();
        poll->deleteLater();
        // Noted before the click, while the run is still going. The main window must be disabled
        // at this moment and the progress window not, otherwise a user could never press the
        // button.
        clickable = !FForm->isEnabled() && stop->isEnabled() && progress->isEnabled();
        // A simulated press takes the way of a real one, through the window's event handling,
        // which a disabled button would ignore.
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    poll->start(0);
    TMessageBox::ClearShown();
    FForm->Divide();
    QVERIFY(clickable);
    QVERIFY(doc->Inst().Executed());
    // Tells a stopped run from one that ended by itself; the division must nevertheless be
    // complete, with a class for each student.
    QVERIFY(doc->Inst().LastRunStopped());
    for (const TStudent* s : doc->Inst().Students())
        QVERIFY(s->SettledBan());
    // Stopping is the user's own wish and not an error, so no message follows, but the run is
    // logged and counted like any other.
    QVERIFY(ShownTexts().isEmpty());
    QCOMPARE(FETMCount, 1);
    QVERIFY(FForm->isEnabled());
    QVERIFY(!TProgressForm::Current());
}

void TFormMainTest::closingDuringADivisionAsks_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stop and leave") << true;
    QTest::newRow("go on dividing") << false;
}

// Closing the main window while a division runs is never ignored: the user is asked whether to stop
// and leave; on yes the run stops (keeping its division) and the usual leaving question follows.
void TFormMainTest::closingDuringADivisionAsks()
{
    QFETCH(bool, stop);
    TInstDocument* doc = OpenTask(3, false);
    QVERIFY(doc);
    bool closeRefused = false;
    const QWidget* progressWindow = nullptr;
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, stop, &closeRefused, &progressWindow, this] {
        TProgressForm* progress = TProgressForm::Current();
        auto* button = progress ? progress->findChild<QPushButton*>(QStringLiteral("stopButton")) : nullptr;
        if (!button || !button->isVisible())
            return;
        progressWindow = progress;
        poll->stop();
        poll->deleteLater();
        // The answer is set directly before close(), which asks the question before it returns.
        TMessageBox::SetNextAnswer(stop ? QMessageBox::Yes : QMessageBox::No);
        // close() is refused for both answers: even after Yes the window has to stay until the run
        // has ended, and the leaving question follows then.
        closeRefused = !FForm->close();
    });
    poll->start(0);
    TMessageBox::ClearShown();
    FForm->Divide();
    QVERIFY(closeRefused);
    QVERIFY(!ShownTexts().isEmpty());
    QVERIFY2(ShownTexts().first().startsWith(QStringLiteral("正在自动分班。要停止分班并退出程序吗？")),
             qPrintable(ShownTexts().first()));
    // Asked over the progress window (which stays on top), not hidden under it.
    QVERIFY(progressWindow);
    // By now the progress window may be gone, so its address is compared and not used for anything
    // else.
    QCOMPARE(TMessageBox::Shown().first().Parent, progressWindow);
    QVERIFY(doc->Inst().Executed());
    // No lets the division run to its end, so LastRunStopped() must equal the answer; a finished
    // division is expected either way.
    QCOMPARE(doc->Inst().LastRunStopped(), stop);
    // Once the run is over the leaving question comes; 否 keeps the window.
    TMessageBox::SetNextAnswer(QMessageBox::No);
    // After Yes the second question arrives through the event loop once Divide() has returned, so
    // the test waits for it. In the other row nothing more may come.
    if (stop)
        QTRY_COMPARE(ShownTexts().size(), 2);
    // A little more time for events, so that a question too many would appear and be counted by
    // the next line.
    QTest::qWait(20);
    QCOMPARE(ShownTexts().size(), stop ? 2 : 1);
    if (stop)
        QCOMPARE(ShownTexts().last(), QStringLiteral("确定要退出程序吗？！"));
    QVERIFY(FForm->isVisible());
    QCOMPARE(FForm->pg()->count(), 1);
}

void TFormMainTest::failedCounterStoreIsReported()
{
    // Set before the task is opened, because the division on creation already stores the counter.
    // The error therefore comes last, after the message that the task was created.
    FETMStores = false;
    QVERIFY(OpenTask(3, true));
    QCOMPARE(ShownTexts().last(), QStringLiteral("culi_ETM_ETM Error!"));
    QCOMPARE(TMessageBox::Shown().last().Title, QStringLiteral("错误"));
    QCOMPARE(TMessageBox::Shown().last().Icon, QMessageBox::Critical);
}

void TFormMainTest::exportNamesAndOverwrite_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("xlsxFilter");
    QTest::addColumn<QString>("written");
    // A name ending in .xls or .xlsx, in capitals or not, stays as typed. Anything else gets the
    // extension of the chosen filter added, so B.txt becomes B.txt.xls, and 年级xls, which has no
    // dot, becomes 年级xls.xls.
    QTest::newRow("no extension") << QStringLiteral("结果") << false << QStringLiteral("结果.xls");
    QTest::newRow("capitals kept") << QStringLiteral("A.XLS") << false << QStringLiteral("A.XLS");
    QTest::newRow("other extension") << QStringLiteral("B.txt") << false << QStringLiteral("B.txt.xls");
    QTest::newRow("letters without dot")
        << QStringLiteral("年级xls") << false << QStringLiteral("年级xls.xls");
    QTest::newRow("xlsx kept") << QStringLiteral("c.xlsx") << false << QStringLiteral("c.xlsx");
    QTest::newRow("xlsx filter") << QStringLiteral("结果") << true << QStringLiteral("结果.xlsx");
    // An extension typed by the user counts for more than the filter, so the file remains an .xls.
    QTest::newRow("xls under xlsx filter") << QStringLiteral("d.Xls") << true << QStringLiteral("d.Xls");
}

void TFormMainTest::exportNamesAndOverwrite()
{
    QFETCH(QString, chosen);
    QFETCH(bool, xlsxFilter);
    QFETCH(QString, written);
    TInstDocument* doc = OpenTask(3, true);
    QVERIFY(doc);
    TMessageBox::ClearShown();
    // Prepares one export dialog and is called again before the second export, so that both are
    // given the same name.
    const auto choose = [&] {
        TFileDialog::SetNextFileName(FDir->filePath(chosen));
        if (xlsxFilter)
            TFileDialog::SetNextSelectedFilter(QStringLiteral("Excel 工作簿 (*.xlsx)"));
    };
    choose();
    FForm->Export();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("分班结果已成功导出!")});
    const QString path = FDir->filePath(written);
    // The folder is searched for workbooks of either kind, so a second file under another name or
    // extension would show.
    QCOMPARE(QDir(FDir->path()).entryList({QStringLiteral("*.xls*"), QStringLiteral("*.XLS*")}),
             QStringList{written});
    QCOMPARE(FOpened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    // The success message first, then the workbook, with no question or message still up.
    QCOMPARE(FShownWhenOpened, QStringList{QStringLiteral("分班结果已成功导出!")});
    QVERIFY(!FModalWhenOpened);
    QVERIFY(LogRows().contains(qMakePair(QStringLiteral("导出"), QString())));

    // The workbook reads back with the whole list, one sheet per class and the evaluation.
    QString error;
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, &error);
    QVERIFY2(book, qPrintable(error));
    QStringList sheets{QStringLiteral("全体名单")};
    for (int c = 0; c < doc->Inst().Bans().Count(); ++c)
        sheets << doc->Inst().Bans()[c]->Name();
    sheets << QStringLiteral("分班结果评估");
    QCOMPARE(book->SheetNames(), sheets);
    // One row more than there are students, for the heading: 49 rows for the 48 of the sample.
    QCOMPARE(qsizetype(book->Sheets[0].Rows.size()), qsizetype(doc->Inst().Students().GetNOS() + 1));
    // Current releases of xlrd read .xls only, so the .xlsx rows are left to sheetio.
    if (!written.endsWith(QLatin1String("xlsx"), Qt::CaseInsensitive))
        CheckXlrdSheetNames(path, sheets);
    // The evaluation sheet names the seed of the run, so the division can be repeated.
    QStringList seedLines;
    for (const QStringList& row : book->Sheets.last().Rows)
        seedLines << row.filter(QStringLiteral("随机种子："));
    // The line must appear exactly once and must not be the text used when no seed was recorded.
    QCOMPARE(seedLines.size(), 1);
    QVERIFY2(seedLines[0] != QStringLiteral("随机种子：未记录"), qPrintable(seedLines[0]));

    // The same name again: asked; Yes replaces the file.
    TMessageBox::ClearShown();
    // This time the file exists, so one question comes before the success message and needs its
    // own answer.
    FDriver->Answers << QMessageBox::Yes;
    choose();
    FForm->Export();
    QCOMPARE(ShownTexts(),
             QStringList({QStringLiteral("已存在同名文件,继续执行将导致原文件被删除！是否继续?"),
                          QStringLiteral("分班结果已成功导出!")}));
    // Hidden files are listed too, so a temporary or backup copy left by the replacement would be
    // found if xls occurs in its name.
    QCOMPARE(QDir(FDir->path())
                 .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                 .filter(QStringLiteral("xls"), Qt::CaseInsensitive),
             QStringList{written});
}

void TFormMainTest::exportOverwriteNoStops()
{
    TInstDocument* doc = OpenTask(3, false);
    QVERIFY(doc);
    TMessageBox::ClearShown();
    // Without a result the command stops before the file dialog, so no name has to be preset here.
    FForm->Export();
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("请先执行自动分班！")});
    FForm->Divide();

    const QString path = FDir->filePath(QStringLiteral("old.xls"));
    const QByteArray old = OldWorkbookBytes();
    QVERIFY(WriteFile(path, old));
    TMessageBox::ClearShown();
    // No must end the export before anything is touched: the old bytes stay, nothing is opened and
    // nothing is logged.
    FDriver->Answers << QMessageBox::No;
    TFileDialog::SetNextFileName(path);
    FForm->Export();
    QCOMPARE(ShownTexts(),
             QStringList{QStringLiteral("已存在同名文件,继续执行将导致原文件被删除！是否继续?")});
    QCOMPARE(ReadFile(path), old);
    QVERIFY(FOpened.isEmpty());
    QVERIFY(!LogRows().contains(qMakePair(QStringLiteral("导出"), QString())));

    // A cancelled dialog does nothing; the dialog offers the brief's name.
    TMessageBox::ClearShown();
    TFileDialog::SetNextFileName(QString());
    FForm->Export();
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TFormMainTest::failedExportKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("new file") << false;
    QTest::newRow("existing file") << true;
}

void TFormMainTest::failedExportKeepsTheOldFile()
{
    QFETCH(bool, oldFile);
    QVERIFY(OpenTask(3, true));
    // A folder inside FDir is locked and not FDir itself, where the database must stay writable
    // for the log and the export must be able to fail for this reason alone.
    const QString folder = FDir->filePath(QStringLiteral("只读"));
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("只读")));
    const QString path = QDir(folder).filePath(QStringLiteral("结果.xls"));
    const QByteArray old = OldWorkbookBytes();
    // The old file has to be written before the folder is locked in the next line.
    if (oldFile)
        QVERIFY(WriteFile(path, old));
    TReadOnlyFolder readOnly(folder);
    // Skipped rather than failed: without a folder that refuses files the export would succeed and
    // the checks would say nothing.
    if (!readOnly.Holds())
        QSKIP("this account writes into read-only folders and cannot mark one unchangeable");

    TMessageBox::ClearShown();
    // The question about replacing comes only when the file exists; an answer queued in the other
    // row would be left over.
    if (oldFile)
        FDriver->Answers << QMessageBox::Yes;
    TFileDialog::SetNextFileName(path);
    FForm->Export();
    // Held in a local list because failure refers to an element of it until the end of the test.
    const QList<TMessageBox::TShown> shown = TMessageBox::Shown();
    QVERIFY(!shown.isEmpty());
    const TMessageBox::TShown& failure = shown.last();
    QVERIFY2(failure.Text.startsWith(QStringLiteral("分班结果导出失败！")), qPrintable(failure.Text));
    QVERIFY2(failure.Text.contains(QDir::toNativeSeparators(path)), qPrintable(failure.Text));
    // The assurance about the old file must be there exactly when there was one.
    QCOMPARE(failure.Text.contains(QStringLiteral("原有的同名文件未被改动")), oldFile);
    QCOMPARE(failure.Icon, QMessageBox::Warning);
    QVERIFY(!ShownTexts().contains(QStringLiteral("分班结果已成功导出!")));
    QVERIFY(FOpened.isEmpty());
    QVERIFY(!LogRows().contains(qMakePair(QStringLiteral("导出"), QString())));
    readOnly.Release();
    // Lists hidden entries as well, so that a half-written temporary file would be noticed; the
    // folder may contain the old workbook or nothing.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             oldFile ? QStringList{QStringLiteral("结果.xls")} : QStringList());
    if (oldFile)
        QCOMPARE(ReadFile(path), old);
}

void TFormMainTest::closingTabsShowsStartPageAgain()
{
    QVERIFY(OpenTask(3, false));
    QVERIFY(OpenTask(4, false));
    QCOMPARE(FForm->pg()->count(), 2);
    QTabBar* bar = FForm->pg()->tabBar();
    // Only the active tab shows its close button.
    QCOMPARE(bar->currentIndex(), 1);
    // isVisibleTo() asks about the button within its tab bar and does not depend on whether the
    // whole window is on the screen.
    QVERIFY(!bar->tabButton(0, QTabBar::RightSide)->isVisibleTo(bar));
    QVERIFY(bar->tabButton(1, QTabBar::RightSide)->isVisibleTo(bar));

    // New tasks were never saved: each close asks, and 不保存 closes.
    FDriver->Answers << QMessageBox::Discard << QMessageBox::Discard;
    // Closing the active second tab makes the first one active, so its close button appears and
    // the balancing menus change to those of its form.
    FForm->CloseInstTab(1);
    QCOMPARE(FForm->pg()->count(), 1);
    QCOMPARE(FManager->Insts().size(), size_t(1));
    QVERIFY(bar->tabButton(0, QTabBar::RightSide)->isVisibleTo(bar));
    QCOMPARE(FForm->HighBalancingButton()->menu(), FForm->ActiveInstForm()->pmMEHParas());

    // With the last tab the window returns to its first state: no task in the manager, no borrowed
    // menus, and the start page in front.
    FForm->CloseInstTab(0);
    QCOMPARE(FForm->pg()->count(), 0);
    QVERIFY(FManager->Insts().empty());
    QVERIFY(!FForm->ActiveInst());
    QVERIFY(!FForm->HighBalancingButton()->menu());
    QCOMPARE(qobject_cast<QStackedWidget*>(FForm->centralWidget())->currentWidget(), FForm->wb());
    QVERIFY(FForm->wb()->isVisible());
}

void TFormMainTest::commandsRefusedWhileProgressShown()
{
    QVERIFY(OpenTask(3, false));
    TMessageBox::ClearShown();
    {
        // While the holder lives, its progress window counts as a running operation. Each command
        // must then return without a message, a dialog or a change, so nothing is queued for the
        // driver.
        TProgressFormHolder progress(FForm.get(), QStringLiteral("进行状态"));
        FForm->Divide();
        FForm->Export();
        FForm->HighBalancing();
        FForm->Sans();
        FForm->Refine();
        FForm->Feedback();
        FForm->EditMenuedTracks();
        FForm->About();
        FForm->NewInst(3);
        FForm->CloseInstTab(0);
        // Outside a division there is no run to stop, so closing and logging out are refused
        // without a question.
        QVERIFY(!FForm->close());
        QVERIFY(!FForm->DoBeforeUserLogout());
    }
    QVERIFY(TMessageBox::Shown().isEmpty());
    // Checked after the holder has gone: the tab is still there, undivided, and no division was
    // counted.
    QCOMPARE(FForm->pg()->count(), 1);
    QVERIFY(!FForm->ActiveInst()->Executed());
    QCOMPARE(FETMCount, 0);
    QVERIFY(FForm->isVisible());
}

void TFormMainTest::leavingAsksAndLogsOut_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("left");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TFormMainTest::leavingAsksAndLogsOut()
{
    QFETCH(int, answer);
    QFETCH(bool, left);
    QVERIFY(OpenTask(3, false));
    QVERIFY(OpenTask(3, false));
    TMessageBox::ClearShown();
    // The answer to the leaving question comes first in the queue; the answers about unsaved tasks
    // are taken only if leaving was confirmed.
    FDriver->Answers << static_cast<QMessageBox::StandardButton>(answer);
    // The two new tasks were never saved: after leaving is confirmed, each is asked about.
    if (left)
        FDriver->Answers << QMessageBox::Discard << QMessageBox::Discard;
    QCOMPARE(FForm->close(), left);
    QCOMPARE(ShownTexts().first(), QStringLiteral("确定要退出程序吗？！"));
    // Three messages are the leaving question and one for each of the two tasks; after No there is
    // just the first.
    QCOMPARE(ShownTexts().size(), left ? 3 : 1);
    QCOMPARE(TMessageBox::Shown().first().Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(FForm->pg()->count(), left ? 0 : 2);
    QCOMPARE(FManager->Insts().empty(), left);
    // After No the last entry of the log is still the Login written by init(), which also shows
    // that opening tasks adds no entry of its own.
    QCOMPARE(LogRows().last().first, left ? QStringLiteral("Logout") : QStringLiteral("Login"));
}

void TFormMainTest::feedbackIsLogged()
{
    QString caption;
    // The caption is read before the step confirms, since the dialog and its label are gone once
    // Feedback() returns.
    FDriver->Steps << [&caption](QWidget* w) {
        caption = w->findChild<QLabel*>()->text();
        w->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("第一行\n第二行"));
        w->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    };
    FForm->Feedback();
    QCOMPARE(caption, QStringLiteral("您有任何建议或评论，请在此给我们留言："));
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("感谢您的留言，我们将认真阅览！")});
    // The line break must reach the log unchanged, not shortened to the first line or replaced by
    // a blank.
    QCOMPARE(LogRows().last(), qMakePair(QStringLiteral("留言"), QStringLiteral("第一行\n第二行")));
}

void TFormMainTest::failedFeedbackKeepsTheText()
{
    {
        // Drops the log table through a connection of its own, so that storing the feedback fails
        // while the user stays signed in and the window works on.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("formmain-drop"));
        db.setDatabaseName(FDir->filePath(QStringLiteral("zeb.sqlite")));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP TABLE \"UserLogs\"")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("formmain-drop"));

    QString offeredAgain;
    // Two steps, because the dialog opens twice: the first types and confirms, and after the
    // failed storing the second finds the text again and cancels, which ends the repetition.
    FDriver->Steps << [](QWidget* w) {
        w->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("请增加打印功能"));
        w->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    };
    FDriver->Steps << [&offeredAgain](QWidget* w) {
        offeredAgain = w->findChild<QPlainTextEdit*>()->toPlainText();
        qobject_cast<QDialog*>(w)->reject();
    };
    FForm->Feedback();
    QCOMPARE(offeredAgain, QStringLiteral("请增加打印功能"));
    QVERIFY(!ShownTexts().contains(QStringLiteral("感谢您的留言，我们将认真阅览！")));
    // Searched for instead of compared as a whole, so that a further message about the database
    // error would not break the test.
    QVERIFY(ShownTexts().contains(QStringLiteral("留言未能保存，请稍后再试。")));
}

void TFormMainTest::passwordPrompts_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    QTest::newRow("equal") << QStringLiteral("new-pw") << QStringLiteral("new-pw")
                           << QStringLiteral("密码修改成功！") << true;
    QTest::newRow("different") << QStringLiteral("new-pw") << QStringLiteral("new-px")
                               << QStringLiteral("两次输入不一致！") << false;
    // An empty second text stands for cancelling the second prompt, which must end the command
    // without a message and without a new password.
    QTest::newRow("second cancelled") << QStringLiteral("new-pw") << QString() << QString() << false;
}

void TFormMainTest::passwordPrompts()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    bool masked = false;
    bool emptyRefused = false;
    QString prompts;
    FDriver->Steps << [&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("textLineEdit"));
        masked = edit->echoMode() == QLineEdit::Password;
        // The field is emptied first to see that the button refuses an empty password;
        // AnswerPrompt() then types the row's text.
        edit->clear();
        emptyRefused = !w->findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled();
        prompts += w->findChild<QLabel*>(QStringLiteral("promptLabel"))->text();
        AnswerPrompt(first)(w);
    };
    FDriver->Steps << [&](QWidget* w) {
        prompts += QLatin1Char('|') + w->findChild<QLabel*>(QStringLiteral("promptLabel"))->text();
        // An empty password could not be confirmed, so the empty value is passed on as the sign to
        // cancel.
        AnswerPrompt(second, second.isEmpty())(w);
    };
    FForm->ChangePassword();
    QVERIFY(masked);
    QVERIFY(emptyRefused);
    QCOMPARE(prompts, QStringLiteral("请输入新密码|请再输一遍"));
    QCOMPARE(ShownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Exactly one of the two passwords must open the account: the new one after a change,
    // otherwise still the old one.
    QCOMPARE(bool(TrySignIn(kUser, first)), changed);
    QCOMPARE(bool(TrySignIn(kUser, kPassword)), !changed);
}

// Start-up asks a user with a password in the legacy form until he sets one or cancels.
void TFormMainTest::legacyPasswordPromptsAgainAfterMismatch()
{
    // Four prompts make two rounds: the first pair differs, so it is refused and asked again, and
    // the second pair agrees.
    FDriver->Steps << AnswerPrompt(QStringLiteral("new-pw")) << AnswerPrompt(QStringLiteral("new-px"))
                   << AnswerPrompt(QStringLiteral("new-pw")) << AnswerPrompt(QStringLiteral("new-pw"));
    QVERIFY(AskAndChangePassword(FForm.get(), true));
    QCOMPARE(ShownTexts(),
             (QStringList{QStringLiteral("两次输入不一致！"), QStringLiteral("密码修改成功！")}));
    QVERIFY(TrySignIn(kUser, QStringLiteral("new-pw")));
}

void TFormMainTest::helpOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("helpPage");
    QTest::addColumn<bool>("opened");
    // Only http and https may reach the opener. QUrl reads the drive letter of the program path as
    // a scheme of its own, so that row is refused like file: and javascript:.
    QTest::newRow("https") << QStringLiteral("https://example.org/help") << true;
    QTest::newRow("http") << QStringLiteral("http://example.org/help?a=1") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("local file") << QStringLiteral("file:///bin/sh") << false;
    QTest::newRow("program path") << QStringLiteral("C:/Windows/system32/cmd.exe") << false;
    QTest::newRow("other scheme") << QStringLiteral("javascript:alert(1)") << false;
}

void TFormMainTest::helpOpensOnlyWebAddresses()
{
    QFETCH(QString, helpPage);
    QFETCH(bool, opened);
    User()->Prefs().HelpPage = helpPage;
    FForm->Help();
    QCOMPARE(FOpened, opened ? QList<QUrl>{QUrl(helpPage)} : QList<QUrl>());
    QVERIFY(TMessageBox::Shown().isEmpty());
    // Anything else opens the guide that ships with the program, inside it.
    auto* guide = FForm->findChild<TGuideWindow*>();
    // Either the address was opened or the guide is visible, never both and never neither.
    QCOMPARE(guide != nullptr && guide->isVisible(), !opened);
    if (guide) {
        QCOMPARE(guide->windowTitle(), QStringLiteral("使用说明"));
        QVERIFY(!guide->isModal());
        const QString text = guide->Browser()->toPlainText();
        // A few words from different places of the guide; the one that is absent is named in the
        // failure.
        for (const char* part : {"五个步骤", "各班均差", "手工调班", "任务文件", "导出结果", "命令行"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        // Its pictures come with it.
        const QVariant picture = guide->Browser()->document()->resource(
            QTextDocument::ImageResource, QUrl(QStringLiteral("main-divided.png")));
        // Asks the document itself for the picture, which must be found under the short name the
        // page uses.
        QVERIFY(picture.isValid());
        // A second 帮助 raises the same window; its links to places stay in it.
        FForm->Help();
        QCOMPARE(FForm->findChildren<TGuideWindow*>().size(), 1);
        // The signal is sent directly in place of a mouse click. A place within the guide must not
        // change its source, and a web address goes to the opener instead of being loaded in the
        // guide.
        emit guide->Browser()->anchorClicked(QUrl(QStringLiteral("#cli")));
        QCOMPARE(guide->Browser()->source(), TGuideWindow::GuideUrl());
        emit guide->Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/more")));
        QCOMPARE(FOpened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/more"))});
        guide->close();
        // A closed guide is deleted through the event loop, so its disappearance has to be waited
        // for.
        QTRY_VERIFY(!FForm->findChild<TGuideWindow*>());
    }
}

void TFormMainTest::startPageSources()
{
    TStartPage* page = FForm->wb();
    // Built in: the new-task link and the steps.
    QVERIFY(page->ShownFile().isEmpty());
    QVERIFY(page->toHtml().contains(TStartPage::NewTaskAddress()));
    QVERIFY(page->toPlainText().contains(QStringLiteral("导出结果")));

    // A remote page is not loaded: the built-in page links to it.
    User()->Prefs().WelcomePage = QStringLiteral("https://school.example/welcome");
    // The page is chosen again at each sign-in, so calling this makes the changed record take
    // effect without a new window.
    FForm->DoAfterUserLogin();
    QVERIFY(page->ShownFile().isEmpty());
    QVERIFY(page->toHtml().contains(QStringLiteral("https://school.example/welcome")));

    // A local file named by the record.
    const QString own = FDir->filePath(QStringLiteral("own.html"));
    QFile f(own);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>本校分班须知</p></body></html>");
    f.close();
    User()->Prefs().WelcomePage = own;
    FForm->DoAfterUserLogin();
    QCOMPARE(page->ShownFile(), own);
    QVERIFY(page->toPlainText().contains(QStringLiteral("本校分班须知")));

    // Welcome.html in the program folder comes first.
    QFile w(FDir->filePath(TStartPage::LocalPageFileName()));
    QVERIFY(w.open(QIODevice::WriteOnly));
    w.write("<html><body><p>程序目录欢迎页</p></body></html>");
    w.close();
    // The record still names own.html at this point, so the new text proves that the file in the
    // program folder goes before it.
    FForm->DoAfterUserLogin();
    QVERIFY(page->toPlainText().contains(QStringLiteral("程序目录欢迎页")));
}

void TFormMainTest::startPageLinks()
{
    TStartPage* page = FForm->wb();
    emit page->anchorClicked(QUrl(TStartPage::NewTaskAddress()));
    // Waited for, since the menu may open only after the click has been dealt with.
    QTRY_VERIFY(FForm->pmNew()->isVisible());
    FForm->pmNew()->hide();
    emit page->anchorClicked(QUrl(QStringLiteral("https://school.example/")));
    QCOMPARE(FOpened, QList<QUrl>{QUrl(QStringLiteral("https://school.example/"))});
    emit page->anchorClicked(QUrl(QStringLiteral("file:///bin/sh")));
    // The count is still the 1 of the web address, so the local file was neither opened nor passed
    // on.
    QCOMPARE(FOpened.size(), 1);
}

void TFormMainTest::presetClassToggleStoresPreference()
{
    QAction* action = FForm->SystemMenu()->findChild<QAction*>(QStringLiteral("presetClassVisibleAction"));
    QVERIFY(action);
    // The entry is hidden in the menu for this user, but its action still holds the setting, which
    // is on at first.
    QVERIFY(action->isChecked());
    action->trigger();
    QVERIFY(!action->isChecked());
    QVERIFY(!User()->Prefs().预设班级可见);
    QCOMPARE(ShownTexts(), QStringList{QStringLiteral("已关闭预设班级可见！")});
}

void TFormMainTest::polishToggleStoresPreference()
{
    QAction* action = FForm->SystemMenu()->findChild<QAction*>(QStringLiteral("polishEnabledAction"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("精细优化"));
    QVERIFY(action->isCheckable());
    QVERIFY(action->isChecked()); // on for a new user
    struct Step
    {
        bool On;
        const char* Hint;
    };
    QStringList hints;
    // The order relies on the setting being on at the start: the first trigger switches it off,
    // the second on again.
    for (const Step& step : {Step{false, "已关闭精细优化！"}, Step{true, "已启用精细优化！"}}) {
        action->trigger();
        QCOMPARE(action->isChecked(), step.On);
        QCOMPARE(User()->Prefs().PolishEnabled, step.On);
        hints << QString::fromUtf8(step.Hint);
        // The record is not cleared between the steps, so the expected list grows from one hint to
        // two.
        QCOMPARE(ShownTexts(), hints);
    }
}

QTEST_MAIN(TFormMainTest)
#include "formmain_test.moc"

// "撤销调班" takes back the active task's hand exchanges one by one (Ctrl+Z), and only them: it is
// disabled without one in force on the task's undo stack, for another task, and after a new division.
void TFormMainTest::undoExchangeFollowsTheActiveTask()
{
    QAction* undo = FForm->UndoExchangeAction();
    QCOMPARE(undo->text(), QStringLiteral("撤销调班"));
    QVERIFY(!undo->isEnabled());
    TInstDocument* doc = OpenTask(3, true);
    QVERIFY(doc && doc->Inst().Executed());
    QVERIFY(!undo->isEnabled());
    // Gives the class of each student in the order of the list, so two calls can be compared as
    // wholes.
    auto placement = [doc] {
        QList<const TBan*> bans;
        for (const TStudent* s : doc->Inst().Students())
            bans << s->SettledBan();
        return bans;
    };
    const QList<const TBan*> before = placement();
    const double evaluation = doc->Inst().EVBook().Evaluation();
    const TInst& inst = doc->Inst();
    // Exchanges the first students of two classes. The second exchange takes whoever stands first
    // by then, so it may move a student the first one has already moved.
    QVERIFY(doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front()));
    QVERIFY(undo->isEnabled());
    QVERIFY(doc->ExchangeSettled(inst.Bans()[1]->Students().front(), inst.Bans()[2]->Students().front()));

    // Made after the two exchanges, so that it counts the undo steps alone.
    QSignalSpy exchanged(doc, &TInstDocument::Exchanged);
    FForm->activateWindow();
    // Shortcuts work in the active window only, so the keys are sent after the window has become
    // active.
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QTest::keyClick(FForm.get(), Qt::Key_Z, Qt::ControlModifier);
    // One exchange is still in force after the first undo, so the action stays enabled; the second
    // undo uses it up.
    QVERIFY(undo->isEnabled());
    QTest::keyClick(FForm.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(exchanged.count(), 2); // the views hear of each undo
    QCOMPARE(placement(), before);
    // The evaluation is recomputed in floating point and may differ in its last digits, so the
    // difference may be a billionth of the value: for 2.5 that is 2.5e-9.
    QVERIFY(std::abs(doc->Inst().EVBook().Evaluation() - evaluation) <= 1e-9 * std::abs(evaluation));

    QVERIFY(doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front()));
    QVERIFY(undo->isEnabled());
    // The new task becomes the active one and has no exchange; going back to the first tab must
    // bring the action to life again, since the exchanges belong to each task.
    QVERIFY(OpenTask(3, false));
    QVERIFY(!undo->isEnabled());
    FForm->pg()->setCurrentIndex(0);
    QVERIFY(undo->isEnabled());

    // A coefficient change on top: the exchange beneath it is still taken back, and the
    // coefficients stay (as in the task reopened from its file, which keeps the exchange only).
    TPC0EValues values = doc->PC0E();
    values.Maverage = 2.0;
    // Puts a step of another kind on top of the exchange on the task's undo stack; a plain undo of
    // the stack would take back this one first.
    doc->SetPC0E(values);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(doc->PC0E().Maverage, 2.0);
    QCOMPARE(placement(), before);
    QVERIFY(!undo->isEnabled());
    // The stack's own undo now reaches the coefficients. The exchange taken back before must not
    // return, so the action stays disabled.
    doc->UndoStack()->undo();
    QVERIFY(doc->PC0E().Maverage != 2.0);
    QVERIFY(!undo->isEnabled());

    FDriver->Answers << QMessageBox::Ok;
    // Dividing again asks for confirmation first; its new placement has nothing to do with the
    // earlier exchanges, so none may be offered for undoing.
    FForm->Divide();
    QVERIFY(doc->Inst().Executed());
    QVERIFY(!undo->isEnabled());
}

void TFormMainTest::otherClassCountMakesATaskOfThatSize()
{
    QAction* other = nullptr;
    // Found by its object name, because the entries above it change with the user's record.
    for (QAction* a : FForm->pmNew()->actions())
        if (a->objectName() == QStringLiteral("otherClassCountAction"))
            other = a;
    QVERIFY(other);
    QCOMPARE(other->text(), QStringLiteral("其他班数…"));

    // The task is created without dividing it, since only the number of classes matters here.
    User()->Prefs().自动分班时机 = 2;
    int offered = 0;
    int largest = 0;
    // The offered number and the limit are read before the keys replace them. The closing Enter
    // must accept the dialog directly from the number field.
    FDriver->Steps << [&offered, &largest](QWidget* w) {
        auto* form = qobject_cast<TClassCountForm*>(w);
        QVERIFY(form);
        offered = form->Count();
        largest = form->CountSpinBox()->maximum();
        // Typed over the number offered, then Enter.
        QTest::keyClicks(form->CountSpinBox(), QStringLiteral("24"));
        QTest::keyClick(form->CountSpinBox(), Qt::Key_Return);
    };
    TFileDialog::SetNextFileName(SampleList());
    other->trigger();
    QCOMPARE(offered, 20);
    QCOMPARE(largest, kMaxBansOfInst);
    QCOMPARE(FForm->pg()->count(), 1);
    QCOMPARE(FForm->ActiveInst()->Bans().Count(), 24);
    QCOMPARE(FForm->ActiveInst()->Bans()[23]->Name(), QStringLiteral("24"));

    // Cancelled: no task, no wizard.
    FDriver->Steps << [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    // Only the rejecting step is queued, so the driver would report a wizard or question that
    // still opened.
    other->trigger();
    QCOMPARE(FForm->pg()->count(), 1);
}

void TFormMainTest::shortcutsShowAndWorkAfterADialog()
{
    struct TKey
    {
        QAction* Action;
        QKeySequence Keys;
    };
    // Each action with the key it must have; the loop checks the key, its mention in the tooltip
    // and its display in the menu.
    const TKey keys[] = {{FForm->OpenTaskAction(), QKeySequence(Qt::CTRL | Qt::Key_O)},
                         {FForm->SaveTaskAction(), QKeySequence(Qt::CTRL | Qt::Key_S)},
                         {FForm->SaveTaskAsAction(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                         {FForm->UndoExchangeAction(), QKeySequence(Qt::CTRL | Qt::Key_Z)}};
    for (const TKey& k : keys) {
        QCOMPARE(k.Action->shortcut(), k.Keys);
        // The tooltip and the menu item show the key.
        QVERIFY2(k.Action->toolTip().contains(k.Keys.toString(QKeySequence::NativeText)),
                 qPrintable(k.Action->toolTip()));
        QVERIFY(k.Action->isShortcutVisibleInContextMenu());
    }
    auto* saveButton = FForm->findChild<QToolButton*>(QStringLiteral("saveTaskToolButton"));
    QVERIFY(saveButton->menu()->actions().contains(FForm->SaveTaskAsAction()));

    QVERIFY(OpenTask(3, false));
    // A dialog comes and goes (其他班数…, cancelled); the keys work at once.
    FDriver->Steps << [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    FForm->NewInstOfOtherCount();
    // Waits until the dialog has really gone, because a modal window would keep the shortcut from
    // reaching the main window.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    const QString path = FDir->filePath(QStringLiteral("另存.zebtask"));
    TFileDialog::SetNextFileName(path);
    // Without a window manager nobody gives the window the focus back: the window takes it.
    QTRY_VERIFY(FForm->isActiveWindow());
    // Goes through the keyboard and not the action itself, so it fails if the window has not got
    // the focus back or the shortcut is blocked.
    QTest::keySequence(FForm.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(TFileDialog::LastCaption(), QStringLiteral("保存任务"));
    // Saving under a new name also makes that file the document's own, the one it is saved to from
    // then on.
    QCOMPARE(FForm->ActiveDocument()->FilePath(), path);
}

void TFormMainTest::divisionOnCreationIsNoted()
{
    // The start page says what the program will do after 创建分班任务.
    QVERIFY(TStartPage::BuiltInHtml(QUrl(), 0).contains(QStringLiteral("立即自动分班")));
    QVERIFY(TStartPage::BuiltInHtml(QUrl(), 1).contains(QStringLiteral("询问是否立即自动分班")));
    QVERIFY(TStartPage::BuiltInHtml(QUrl(), 2).contains(QStringLiteral("点击“自动分班”")));
    User()->Prefs().自动分班时机 = 0;
    // The built-in page depends on the preference, so it is built again for the value set in the
    // line above.
    FForm->DoAfterUserLogin();
    QVERIFY(FForm->wb()->toPlainText().contains(QStringLiteral("立即自动分班")));

    TInstDocument* doc = OpenTask(3, true);
    QVERIFY(doc && doc->Inst().Executed());
    QLabel* note = FForm->ActiveInstTab()->DivisionNoteLabel();
    QVERIFY(note->isVisible());
    // Matches for example "已自动分班：3班，评价值12.345，用时0.4秒"; a division too short for one decimal reads
    // 不到0.1 instead of 0.0.
    const QRegularExpression line(
        QStringLiteral("^已自动分班：3班，评价值-?\\d+\\.\\d{3}，用时(\\d+\\.\\d|不到0\\.1)秒$"));
    QVERIFY2(line.match(note->text()).hasMatch(), qPrintable(note->text()));
    // The number must be the task's current evaluation, rounded to the three decimals the pattern
    // requires.
    QVERIFY(note->text().contains(QString::number(doc->Inst().EVBook().Evaluation(), 'f', 3)));
    // Above the views.
    QVERIFY(note->geometry().bottom() <= FForm->ActiveInstForm()->geometry().top());

    // The note describes a result, so it must go when the result is cleared, and a task that was
    // not divided on creation must not show one.
    doc->ClearResult();
    QVERIFY(!note->isVisible());
    QVERIFY(OpenTask(2, false));
    QVERIFY(!FForm->ActiveInstTab()->DivisionNoteLabel()->isVisible());
}
