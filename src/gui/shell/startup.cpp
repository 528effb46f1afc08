/*
 * Gets the desktop program from its command line to a usable database and a signed-in user, as
 * free functions and three small classes that the start-up code calls in turn. The parsed identity
 * supplies the lock title and the settings file names; the lock path in turn yields the socket
 * path on which a running copy receives task files from later ones. The lock has to be acquired
 * before the listener starts, because listening first deletes the socket file it finds. Steps that
 * can fail either fill an optional error string or show a message box themselves and return a
 * fallback. The start seed is the one piece of state kept between free functions.
 */
#include "gui/shell/startup.h"

#include "gui/shell/firstaccountform.h"
#include "gui/shell/messagebox.h"

#include "core/storage/dbconnection.h"
#include "core/storage/localsettings.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Lets callers pass no error pointer when they only need the bool result.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Holds the seed in a function-local static, created at first use and empty until SetStartSeed()
// stores a value. StartSeed() and SetStartSeed() both go through this reference and take no lock.
std::optional<quint64>& SeedValue()
{
    static std::optional<quint64> seed;
    return seed;
}

} // namespace

TProgramIdentity TProgramIdentity::FromProgramPath(const QString& programFilePath)
{
    const QFileInfo info(programFilePath);
    TProgramIdentity identity;
    // Cuts only the last suffix, so "Zeb.old.exe" gives "Zeb.old". The lock file and both settings
    // files are named after this, so renaming the program file gives it separate ones.
    identity.Name = info.completeBaseName();
    identity.Folder = QDir(info.absolutePath()).absolutePath();
    // A root folder already ends with the separator and must not get a second one.
    if (!identity.Folder.endsWith(QLatin1Char('/')))
        identity.Folder += QLatin1Char('/');
    identity.Title = identity.Name;
    return identity;
}

bool ParseStartOptions(const QStringList& arguments, TStartOptions& options, QString* error)
{
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("S"));
    const QCommandLineOption settings(QStringLiteral("settings"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption firstWindow(QStringLiteral("first-window"));
    QCommandLineParser parser;
    parser.addOption(seed);
    parser.addOption(settings);
    parser.addOption(version);
    parser.addOption(firstWindow);
    // parse() only reports a bad option, whereas process() would print and end the program itself;
    // the caller keeps the choice of message and exit code.
    if (!parser.parse(arguments)) {
        SetError(error, parser.errorText());
        return false;
    }
    if (parser.positionalArguments().size() > 1) {
        SetError(error, QStringLiteral("只能打开一个任务文件：多余的参数“%1”")
                            .arg(parser.positionalArguments().mid(1).join(QLatin1Char(' '))));
        return false;
    }
    // Up to here a failure leaves the caller's options untouched. After this reset, a bad seed or
    // an empty settings path returns false with some fields already filled, so options must not be
    // used after false.
    options = TStartOptions();
    options.ShowVersion = parser.isSet(version);
    options.FirstWindow = parser.isSet(firstWindow);
    if (!parser.positionalArguments().isEmpty())
        options.TaskFile = parser.positionalArguments().first();
    if (parser.isSet(seed)) {
        bool ok = false;
        const quint64 value = parser.value(seed).toULongLong(&ok);
        // Text such as "abc", an empty value or a number above 18446744073709551615 fails the
        // conversion. Without this check it would silently become seed 0.
        if (!ok) {
            SetError(error,
                     QStringLiteral("--seed 的值“%1”不正确：随机种子应为非负整数").arg(parser.value(seed)));
            return false;
        }
        options.Seed = value;
    }
    if (parser.isSet(settings)) {
        options.SettingsFile = parser.value(settings);
        if (options.SettingsFile.isEmpty()) {
            SetError(error, QStringLiteral("--settings 需要设置文件的路径"));
            return false;
        }
    }
    return true;
}

QString VersionLine(const QString& programName)
{
    return programName + QLatin1Char(' ') + QStringLiteral(ZEB_VERSION);
}

// Builds one line from the title, a message box's text and the visible edits, for example "Login |
// user=ann | password=(已填)". Line breaks in the message become spaces so that one window stays one
// output line.
QString DescribeWindow(const QWidget* window)
{
    QStringList parts{window->windowTitle()};
    if (const auto* box = qobject_cast<const QMessageBox*>(window))
        parts << QString(box->text()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        // Asks whether the edit would show inside this window, not whether it is on screen now, so
        // the result does not depend on the window itself being shown.
        if (!edit->isVisibleTo(window))
            continue;
        // Only an edit in Normal echo mode gives its text; every other mode reports just empty or
        // filled, which keeps passwords out of the output.
        const QString value =
            edit->echoMode() == QLineEdit::Normal
                ? edit->text()
                : (edit->text().isEmpty() ? QStringLiteral("(空)") : QStringLiteral("(已填)"));
        parts << edit->objectName() + QLatin1Char('=') + value;
    }
    return parts.join(QStringLiteral(" | "));
}

// Polls every 20 ms from a timer owned by the application object, so a QApplication must exist
// first. The timer also fires inside the nested event loop of a dialog's exec(), which is how a
// blocking dialog gets closed. Each tick handles one dialog; one lying beneath it is taken by a
// later tick.
void CloseWindowsAsTheyOpen()
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        QWidget* window = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible())
            return;
        std::fprintf(stdout, "%s\n", DescribeWindow(dialog).toUtf8().constData());
        // Output to a pipe is buffered, so the line is pushed out before the dialog closes and the
        // program possibly ends.
        std::fflush(stdout);
        // Rejecting sends the caller down its cancel path, the same as a user closing the dialog.
        dialog->reject();
    });
    timer->start();
}

std::optional<quint64> StartSeed()
{
    return SeedValue();
}

void SetStartSeed(std::optional<quint64> seed)
{
    SeedValue() = seed;
}

TSingleInstance::TSingleInstance(const QString& title, const QString& lockFolder)
{
    QString folder = lockFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // The title comes from the program's file name; keep it a single, harmless file name.
    QString name = title;
    // A separator left in the title would make filePath() point into another folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    FPath = QDir(folder).filePath(name + QStringLiteral(".lock"));
    FLock = std::make_unique<QLockFile>(FPath);
    // Only a lock whose process is gone is stale; a running copy keeps it however long it runs.
    FLock->setStaleLockTime(0);
}

// Defined here because the header only forward-declares QLockFile, and unique_ptr needs the full
// type to delete it. Destroying the QLockFile releases a held lock.
TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::TryAcquire()
{
    // A wait of 0 makes a second copy learn at once that the lock is taken.
    return FLock->tryLock(0);
}

QString TSingleInstance::LockFilePath() const
{
    return FPath;
}

QString TSingleInstance::SocketPath() const
{
    QString path = FPath;
    // The constructor ends FPath with ".lock", so cutting those 5 characters leaves the shared
    // stem: "/run/user/1000/Zeb.lock" becomes "/run/user/1000/Zeb.socket". Both copies must derive
    // the same path here or they cannot meet.
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".socket");
}

TTaskFileListener::TTaskFileListener(QObject* parent) : QObject(parent), FServer(new QLocalServer(this))
{
    // Has to be set before listen(), which applies the access rights when it creates the socket.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket* socket = FServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // One line: the UTF-8 path of the file, at most a few kilobytes.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 8192)
                        socket->abort();
                    return;
                }
                const QString path = QString::fromUtf8(socket->readLine(8192)).trimmed();
                // The confirmation goes out before the signal is emitted, since a directly
                // connected receiver may take long to open the file while the sender's wait is
                // running out. An empty line is confirmed too but not announced.
                socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
                if (!path.isEmpty())
                    emit TaskFileReceived(path);
            });
        }
    });
}

TTaskFileListener::~TTaskFileListener() = default;

// Call only while holding the lock from TSingleInstance::TryAcquire(); otherwise the removal could
// take the socket away from a copy that is still listening.
bool TTaskFileListener::Listen(const QString& socketPath)
{
    // A socket file left by a copy that crashed: the lock (held by now) says nobody uses it.
    QLocalServer::removeServer(socketPath);
    return FServer->listen(socketPath);
}

// Blocks without needing an event loop. The timeout applies to each wait for connecting, writing
// and reading, so the whole call may last longer than timeoutMs.
bool SendTaskFileToRunningCopy(const QString& socketPath, const QString& taskFile, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The running copy may have another working directory, so a relative path would mean a
    // different file there. The line end is what tells the listener that the path is complete.
    socket.write(QFileInfo(taskFile).absoluteFilePath().toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

QString TSingleInstance::AlreadyRunningText(const QString& title)
{
    return title + QStringLiteral("已有运行实例!");
}

QString LocalSettingsFilePath(const TProgramIdentity& identity, const QString& overrideFile)
{
    if (!overrideFile.isEmpty())
        return QFileInfo(overrideFile).absoluteFilePath();
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(configFolder);
    return QDir(configFolder).filePath(identity.Name + QStringLiteral(".culi"));
}

QString MachineSettingsFilePath(const TProgramIdentity& identity, const QString& overrideFile)
{
    if (!overrideFile.isEmpty())
        return QFileInfo(overrideFile).absoluteFilePath();
    const QString fileName = identity.Name + QStringLiteral(".culi");
    const QDir program(identity.Folder);
    // An installation (<prefix>/bin beside <prefix>/share/zebclient) keeps the computer's
    // settings where the system keeps them: /etc/zebclient for /usr, else <prefix>/etc/zebclient.
    if (program.dirName() == QStringLiteral("bin") &&
        QFileInfo(program.filePath(QStringLiteral("../share/zebclient"))).isDir()) {
        // cleanPath() turns "/usr/bin/.." into "/usr", without which the comparison below would
        // not match. A program in /usr/bin gets /etc/zebclient, one in /opt/zeb/bin gets
        // /opt/zeb/etc/zebclient.
        const QString prefix = QDir::cleanPath(program.filePath(QStringLiteral("..")));
        const QString etc =
            prefix == QStringLiteral("/usr") ? QStringLiteral("/etc") : prefix + QStringLiteral("/etc");
        return etc + QStringLiteral("/zebclient/") + fileName;
    }
    return program.filePath(fileName);
}

bool LoadStartSettings(TLocalSettings& settings, TDBSettings& db, QString& addressPage, QWidget* parent)
{
    QString error;
    if (settings.TryLoadBasic(db, addressPage, DefaultAddressPage(), &error))
        return true;
    TMessageBox::Error(parent, error);
    return false;
}

qint64 LoadDivisionCount(TLocalSettings& settings, QWidget* parent)
{
    qint64 count = 0;
    if (settings.TryLoadETM(count))
        return count;
    TMessageBox::Error(parent, TLocalSettings::ETMErrorText());
    // A counter that cannot be read counts as 0, which ShouldShowIntro() treats like a program
    // that has not divided yet.
    return 0;
}

bool RecordDivisionRun(TLocalSettings& settings, qint64& divisionCount, QWidget* parent)
{
    // Counts before storing and does not roll back: if 7 becomes 8 and the write fails, the next
    // run tries to store 9, so no run is lost while the program stays open.
    ++divisionCount;
    QString error;
    if (settings.TryStoreETM(divisionCount, &error))
        return true;
    TMessageBox::Error(parent, TLocalSettings::ETMErrorText());
    return false;
}

QString DefaultAddressPage()
{
    return QString();
}

QString ExtractClientAddress(const QByteArray& answer)
{
    const qsizetype open = answer.indexOf('[');
    const qsizetype close = answer.indexOf(']');
    if (open < 0 || close < 0 || close < open)
        return QString();
    return QString::fromUtf8(answer.mid(open + 1, close - open - 1));
}

// Turns an asynchronous request into a blocking call by running a local event loop until the reply
// finishes, is aborted at the size bound or runs out of time.
QString FetchClientAddress(const QString& page, int timeoutMs, qint64 maxBytes)
{
    if (page.trimmed().isEmpty())
        return QString();
    // fromUserInput() completes a bare host name to an http address; the scheme check then turns
    // away the rest, such as local files.
    const QUrl url = QUrl::fromUserInput(page.trimmed());
    if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
        return QString();

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QByteArray answer;
    QEventLoop loop;
    // The page is tiny; an answer growing past the bound is not the address page.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Reads only what still fits: with 4000 of 4096 bytes held, at most 96 more are taken.
        answer += reply->read(maxBytes - answer.size());
        if (answer.size() >= maxBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout above restarts with incoming data, so this timer bounds the total time.
    // With the loop as its context it cannot fire after the function has returned.
    QTimer::singleShot(timeoutMs, &loop, [reply] { reply->abort(); });
    // A quit() sent before exec() has no effect, so an already finished reply must not enter the
    // loop. User input is held back so that nobody can operate the windows during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Picks up data that no readyRead has delivered. An aborted reply is closed, hence the
    // isOpen() check.
    if (answer.size() < maxBytes && reply->isOpen())
        answer += reply->read(maxBytes - answer.size());
    // Reaching the bound aborts the reply, which sets an error; the bytes gathered so far are
    // still used in that case.
    const bool ok = reply->error() == QNetworkReply::NoError || answer.size() >= maxBytes;
    reply->deleteLater();
    return ok ? ExtractClientAddress(answer) : QString();
}

QString IntroPictureName()
{
    return QStringLiteral("分班实测验证截图.jpg");
}

QStringList SchoolFileFolders(const QString& programFolder)
{
    if (programFolder.isEmpty())
        return {};
    return {QDir(programFolder).absolutePath(),
            QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("../share/zebclient")))};
}

QString FindSchoolFile(const QString& programFolder, const QString& name)
{
    // The order of the folders decides: a file beside the program hides one of the same name in
    // the data folder. A folder bearing that name is passed over.
    for (const QString& folder : SchoolFileFolders(programFolder)) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

bool ShouldShowIntro(qint64 divisionCount, const QString& programFolder)
{
    return divisionCount == 0 && !FindSchoolFile(programFolder, IntroPictureName()).isEmpty();
}

TIntroForm::TIntroForm(const QString& picturePath, int tickMs, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("introForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    setFixedSize(700, 450);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("introPicture"));
    picture->setAlignment(Qt::AlignCenter);
    QPixmap pixmap(picturePath);
    if (!pixmap.isNull()) {
        // Scaled for the screen's pixels, so that the picture stays sharp on scaled displays.
        const qreal ratio = devicePixelRatioF();
        // At a ratio of 2 the picture is fitted into 1360 x 720 pixels and then drawn in 680 x 360
        // units, inside the fixed 700 x 450 window.
        pixmap = pixmap.scaled(QSize(680, 360) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
        picture->setPixmap(pixmap);
    }
    auto* prompt = new QLabel(QStringLiteral("请您目光稍稍停留"), this);
    prompt->setObjectName(QStringLiteral("introPrompt"));
    FDotsLabel = new QLabel(this);
    FDotsLabel->setObjectName(QStringLiteral("introDots"));
    auto* text = new QHBoxLayout;
    text->addStretch();
    text->addWidget(prompt);
    text->addWidget(FDotsLabel);
    text->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 1);
    layout->addLayout(text);

    // With an available area of 1920 x 1040 at the origin, the centre (959, 519) minus the
    // window's own (349, 224) puts the corner at (610, 295).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    FTimer = new QTimer(this);
    FTimer->setInterval(tickMs);
    connect(FTimer, &QTimer::timeout, this, &TIntroForm::Tick);
    FTimer->start();
}

QString TIntroForm::DotsText() const
{
    return FDotsLabel->text();
}

// At 1000 ms a tick, the dots appear after seconds 1 to 5 and the window accepts itself after
// second 6. The timer stops first so that no further tick arrives.
void TIntroForm::Tick()
{
    ++FTicks;
    if (FTicks <= 5) {
        FDotsLabel->setText(FDotsLabel->text() + QLatin1Char('.'));
        return;
    }
    FTimer->stop();
    accept();
}

bool TryCountUsers(const TDBSettings& settings, int& count, QString* error)
{
    TDBConnection conn(settings);
    if (!conn.Open(false, error))
        return false;
    auto q = conn.Select(QStringLiteral("SELECT COUNT(*) FROM \"Users\""), {}, error);
    // A null result means Select() failed, and it was handed the error pointer itself; only a
    // result without a row needs a text from here. The caller's count stays unchanged on either
    // failure.
    if (!q || !q->next()) {
        if (q)
            SetError(error, QStringLiteral("无法读取用户表"));
        return false;
    }
    count = q->value(0).toInt();
    return true;
}

bool PrepareEmbeddedDatabase(const TDBSettings& db, QString& firstUserCode, bool& cancelled, QWidget* parent)
{
    // Both outputs are reset first, so a false return with cancelled unset means a database
    // failure that has already been shown.
    cancelled = false;
    firstUserCode.clear();
    QString error;
    // Creation must come before counting, which opens the same database.
    if (!TryCreateDatabase(db, &error)) {
        TMessageBox::Error(parent,
                           QStringLiteral("无法建立数据库 %1\n%2").arg(DatabaseDisplayName(db), error));
        return false;
    }
    int users = 0;
    if (!TryCountUsers(db, users, &error)) {
        TMessageBox::Error(parent,
                           QStringLiteral("无法读取数据库 %1\n%2").arg(DatabaseDisplayName(db), error));
        return false;
    }
    if (users > 0)
        return true;
    TFirstAccountForm form(db, parent);
    if (form.exec() != QDialog::Accepted) {
        cancelled = true;
        return false;
    }
    firstUserCode = form.UserCode();
    return true;
}

QString DatabaseDisplayName(const TDBSettings& settings)
{
    if (settings.IsServer())
        return QStringLiteral("%1:%2/%3").arg(settings.Host).arg(settings.Port).arg(settings.Database);
    return QDir::toNativeSeparators(settings.EmbeddedFile());
}

bool EnsureNewPassword(QWidget* parent, const TNewPasswordHook& hook)
{
    TUserInfo* user = StorageContext().CurrentUser();
    if (!user || !user->NeedsNewPassword())
        return true;
    // A missing hook counts as a refusal: a user who needs a new password does not get past this
    // point without one.
    if (!hook || !hook(parent))
        return false;
    // The hook may store the password by another path than the record's own command.
    if (TUserInfo* current = StorageContext().CurrentUser())
        current->SetNeedsNewPassword(false);
    return true;
}
