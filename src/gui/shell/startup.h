#pragma once

#include "core/storage/dbsettings.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLockFile;
class QTimer;
class TLocalSettings;

// The steps of the desktop program's start-up, each on its own so that tests can run them:
//   identity -> single copy -> local settings -> division counter (introduction window) ->
//   client address -> main window -> (first account) -> sign-in -> new password -> message loop.
// src/app/main.cpp runs them in that order.

// Exit codes of ZebClient.
enum class TExitCode : int {
    Ok = 0,             // normal end, or the sign-in was cancelled
    BadArguments = 1,   // an unknown or malformed command-line option
    AlreadyRunning = 2, // another copy with the same application title runs
    SettingsFailed = 3, // the local settings file (or its key) cannot be read or written
    DatabaseFailed = 4, // the embedded database cannot be made or read, or no first account
    NoNewPassword = 5,  // the user signed in with a legacy password and set no new one
};

// Name, folder and title of the running program: the name is the program file's name without
// its extension, the folder ends with a separator, and the title is the name.
struct TProgramIdentity
{
    QString Name;
    QString Folder;
    QString Title;

    static TProgramIdentity FromProgramPath(const QString& programFilePath);
};

// What the command line may say. The program needs none of it; a task file is what the file
// manager hands it, the options exist for tests, scripts and reproducible runs.
//   TASK.zebtask      after the sign-in, the task file is opened in a tab
//   --seed S          every division of this run starts from seed S (otherwise from the clock)
//   --settings FILE   the one settings file to use instead of the user's and the machine's
//   --version         prints the version and ends
//   --first-window    goes through start-up, prints every window it reaches (title and the
//                     texts of its fields, a password field only as set or empty) and closes it,
//                     so that an installation can be checked without a person: the sign-in or
//                     first-account dialog, closed, ends the program with 0
struct TStartOptions
{
    std::optional<quint64> Seed;
    QString SettingsFile;
    QString TaskFile;
    bool ShowVersion = false;
    bool FirstWindow = false;
};
// False with the reason (Chinese) for an unknown option, a seed that is not a whole number or
// more than one file.
bool ParseStartOptions(const QStringList& arguments, TStartOptions& options, QString* error = nullptr);

// "ZebClient <version>", the line of --version.
QString VersionLine(const QString& programName);

// For --first-window: from now on every modal window that opens is described on standard output
// and closed.
void CloseWindowsAsTheyOpen();
// The line CloseWindowsAsTheyOpen() prints for a window.
QString DescribeWindow(const QWidget* window);

// The seed given with --seed, for the main window's division runs: pass it to
// RandomSource().StartRun() before each run (none: StartRun() draws from the clock).
std::optional<quint64> StartSeed();
void SetStartSeed(std::optional<quint64> seed);

// One running copy per application title: a lock file named after the title in the user's
// runtime (or temporary) folder. A lock left by a crashed copy is taken over (the lock file
// records its process, which no longer runs). Held until the object is destroyed.
class TSingleInstance
{
public:
    // lockFolder empty: the user's runtime folder, or the temporary folder when there is none.
    explicit TSingleInstance(const QString& title, const QString& lockFolder = QString());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // False when another copy holds the lock.
    bool TryAcquire();
    QString LockFilePath() const;
    // The local socket beside the lock file on which the running copy takes task files.
    QString SocketPath() const;

    // "<title>已有运行实例!", shown with "错误".
    static QString AlreadyRunningText(const QString& title);

private:
    std::unique_ptr<QLockFile> FLock;
    QString FPath;
};

// The running copy's side of a task file opened while it runs (a double click in the file
// manager starts a second copy, which hands the file over and ends): listens on the single-copy
// socket, for the user only, and announces each file path it is sent.
class TTaskFileListener : public QObject
{
    Q_OBJECT

public:
    explicit TTaskFileListener(QObject* parent = nullptr);
    ~TTaskFileListener() override;
    // False when the socket cannot be made.
    bool Listen(const QString& socketPath);

signals:
    void TaskFileReceived(const QString& path);

private:
    class QLocalServer* FServer;
};

// The second copy's side: sends the absolute path of the task file to the running copy. False
// when none listens (it is still starting or signing in) or it does not confirm.
bool SendTaskFileToRunningCopy(const QString& socketPath, const QString& taskFile, int timeoutMs = 3000);

// The user's settings file: the override when given, else "<name>.culi" in the user's own
// configuration folder (made when missing).
QString LocalSettingsFilePath(const TProgramIdentity& identity, const QString& overrideFile = QString());
// The machine's settings file (values for every account: the address page): the override when
// given (then one file holds both parts), else "<name>.culi" in the program folder; for an
// installed program (<prefix>/bin with <prefix>/share/zebclient) in /etc/zebclient (prefix /usr)
// or <prefix>/etc/zebclient, which the administrator makes (the program never creates it).
QString MachineSettingsFilePath(const TProgramIdentity& identity, const QString& overrideFile = QString());

// The basic part of the settings file (database settings and address page, the latter written
// with DefaultAddressPage() when missing). Shows "LoadCULI_Basic Error!" ("错误") with the file
// that cannot be read on failure.
bool LoadStartSettings(TLocalSettings& settings, TDBSettings& db, QString& addressPage,
                       QWidget* parent = nullptr);
// The division counter; on failure shows "culi_ETM_ETM Error!" ("错误") and gives 0.
qint64 LoadDivisionCount(TLocalSettings& settings, QWidget* parent = nullptr);

// After every division run: the counter grows by one and is written to the settings file; a
// failure shows "culi_ETM_ETM Error!" ("错误") and keeps the grown count in memory.
bool RecordDivisionRun(TLocalSettings& settings, qint64& divisionCount, QWidget* parent = nullptr);

// The address page written into a new settings file: none. No request leaves the computer
// until an administrator names a page in "ASP"/"CuIP".
QString DefaultAddressPage();

// The client address in an answer of the address page: the text between the first "[" and the
// first "]" after it; empty when either is missing.
QString ExtractClientAddress(const QByteArray& answer);

// Fetches the address page and extracts the address. An empty page makes no request. At most
// maxBytes of the answer are read; a failure, a timeout or a non-http(s) address gives empty.
QString FetchClientAddress(const QString& page, int timeoutMs = 3000, qint64 maxBytes = 4096);

// The folders of the school's own files (the start page "Welcome.html", the new-task picture
// "NewTask.jpg", the introduction picture): the program folder, then the installation's data
// folder "<program folder>/../share/zebclient" (an installation under /usr).
QStringList SchoolFileFolders(const QString& programFolder);
// The first of those folders' files of that name; empty when there is none.
QString FindSchoolFile(const QString& programFolder, const QString& name);

// The picture of the introduction window, looked for in SchoolFileFolders().
QString IntroPictureName();
// The introduction window is shown only before the first division and only with its picture.
bool ShouldShowIntro(qint64 divisionCount, const QString& programFolder);

// The introduction window: borderless, stay-on-top, modal, centred; a picture, "请您目光稍稍停留"
// and a label that gets one "." per tick for five ticks; the sixth tick closes it.
class TIntroForm : public QDialog
{
    Q_OBJECT

public:
    explicit TIntroForm(const QString& picturePath, int tickMs = 1000, QWidget* parent = nullptr);

    int Ticks() const { return FTicks; }
    QString DotsText() const;

private:
    void Tick();

    QLabel* FDotsLabel;
    QTimer* FTimer;
    int FTicks = 0;
};

// Whether the database holds any user (an embedded database opened for the first time has none).
bool TryCountUsers(const TDBSettings& settings, int& count, QString* error = nullptr);

// Before the first sign-in on an embedded database: creates the database file when missing,
// and when it holds no user yet, asks for the first account (TFirstAccountForm). False with a
// shown message ("错误", naming the database) when the database cannot be made or read, or
// with cancelled set when the user closed the first-account dialog. firstUserCode is the code
// of an account made here (empty otherwise), for the sign-in dialog.
bool PrepareEmbeddedDatabase(const TDBSettings& db, QString& firstUserCode, bool& cancelled,
                             QWidget* parent = nullptr);

// Readable name of a database for messages: the SQLite file path, or "host:port/database".
QString DatabaseDisplayName(const TDBSettings& settings);

// Called right after a sign-in whose password row is still in the legacy form; it must let the
// user store a new password and return true only when one was stored.
using TNewPasswordHook = std::function<bool(QWidget* parent)>;
// Runs hook when the current user needs a new password; true when none is needed or the hook
// stored one (the user's record then no longer needs one).
bool EnsureNewPassword(QWidget* parent, const TNewPasswordHook& hook);
