/*
 * Checks the steps of a program start: naming itself from its path, parsing options, fetching a
 * client address, allowing one running copy, handing a task file to that copy, loading settings
 * and showing an intro. Network tests talk to a loopback server living in the test's own thread,
 * and file tests build their files in temporary folders. Message boxes are answered in advance and
 * recorded in a shared list that init() clears. The executable has two roles: main() runs the
 * tests or, when an environment variable is set, acts as the second copy that one test launches.
 */
#include "gui/shell/messagebox.h"
#include "gui/shell/startup.h"

#include "core/storage/localsettings.h"
#include "core/storage/settingscipher.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

TSettingsCipher TestCipher()
{
    // The result of FromKey is dereferenced without a check, so the key has to be one it accepts.
    // The key is the same on each call, so all settings objects in these tests share it.
    return *TSettingsCipher::FromKey(QByteArray(32, '\x5a'));
}

// A one-connection HTTP server that answers every request with the given body (or never, when
// silent), counting the requests it saw.
class TPageServer : public QObject
{
public:
    explicit TPageServer(QByteArray body, bool silent = false) : FBody(std::move(body)), FSilent(silent)
    {
        // No port is given, so the system picks a free one and Url() asks for it afterwards. The
        // handlers run in the thread that created the server, so a fetch from the same thread must
        // process events while it waits, or it would never be answered.
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection()) {
                // Counted when a connection is taken, before anything is read, so a silent server
                // counts too. Each answer closes its connection, so a client that asks again needs
                // a new one and raises the count.
                ++Requests;
                // The socket is also the context object, so the handler is dropped together with
                // it. The socket belongs to FServer and is destroyed with it at the latest.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (FSilent)
                        return;
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(FBody.size()) + "\r\n\r\n" + FBody);
                    // Closes only after the pending bytes have been written, so the answer is not
                    // cut off.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/ip.asp").arg(FServer.serverPort()); }
    int Requests = 0;

private:
    QTcpServer FServer;
    QByteArray FBody;
    bool FSilent;
};

} // namespace

class TStartupTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so the box counts and
    // indexes checked in a test start from an empty list.
    void init() { TMessageBox::ClearShown(); }

    void identityFromProgramPath();
    void startOptions_data();
    void startOptions();

    void clientAddressInAnswer_data();
    void clientAddressInAnswer();
    void clientAddressFetched();
    void clientAddressFailuresGiveEmpty();

    void secondCopyRefused();
    void lockOfCrashedCopyTakenOver();
    void taskFileGoesToTheRunningCopy();

    void settingsFileLocation();
    void settingsFailuresShowTheirMessages();
    void divisionCounterRecorded();

    void introOnlyWithPictureBeforeFirstDivision();
    void introTicksAndCloses();
};

void TStartupTest::identityFromProgramPath()
{
    // The name loses both folder and extension, while the folder keeps its trailing slash, so a
    // file name can be appended to it directly.
    const TProgramIdentity identity =
        TProgramIdentity::FromProgramPath(QStringLiteral("/opt/分班/ZebClient.exe"));
    QCOMPARE(identity.Name, QStringLiteral("ZebClient"));
    QCOMPARE(identity.Title, QStringLiteral("ZebClient"));
    QCOMPARE(identity.Folder, QStringLiteral("/opt/分班/"));
}

void TStartupTest::startOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    // Kept as text so that an empty string can stand for no seed, which no number could do without
    // taking a valid seed away.
    QTest::addColumn<QString>("seed"); // empty: none
    QTest::addColumn<QString>("settingsFile");
    QTest::newRow("none") << QStringList{} << true << QString() << QString();
    QTest::newRow("seed") << QStringList{QStringLiteral("--seed"), QStringLiteral("42")} << true
                          << QStringLiteral("42") << QString();
    // This is 2^64 - 1, the largest value an unsigned 64-bit seed can hold; it also covers the
    // form that joins option and value with an equals sign.
    QTest::newRow("largest seed") << QStringList{QStringLiteral("--seed=18446744073709551615")} << true
                                  << QStringLiteral("18446744073709551615") << QString();
    QTest::newRow("settings") << QStringList{QStringLiteral("--settings"), QStringLiteral("/tmp/x.culi")}
                              << true << QString() << QStringLiteral("/tmp/x.culi");
    QTest::newRow("negative seed") << QStringList{QStringLiteral("--seed"), QStringLiteral("-1")} << false
                                   << QString() << QString();
    QTest::newRow("text seed") << QStringList{QStringLiteral("--seed"), QStringLiteral("abc")} << false
                               << QString() << QString();
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--db"), QStringLiteral("x")} << false
                                    << QString() << QString();
    QTest::newRow("task file") << QStringList{QStringLiteral("任务.zebtask")} << true << QString()
                               << QString();
    QTest::newRow("two files") << QStringList{QStringLiteral("a.zebtask"), QStringLiteral("b.zebtask")}
                               << false << QString() << QString();
}

void TStartupTest::startOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, seed);
    QFETCH(QString, settingsFile);
    // The parser takes the full argument list, program name first, so the row's own arguments
    // start at index 1.
    arguments.prepend(QStringLiteral("ZebClient"));
    TStartOptions options;
    QString error;
    QCOMPARE(ParseStartOptions(arguments, options, &error), ok);
    // The error text must be filled exactly when parsing fails; a success that leaves a message
    // behind fails here as well.
    QCOMPARE(error.isEmpty(), ok);
    if (!ok)
        return;
    QCOMPARE(options.Seed.has_value(), !seed.isEmpty());
    if (options.Seed)
        QCOMPARE(*options.Seed, seed.toULongLong());
    QCOMPARE(options.SettingsFile, settingsFile);
    // With the program name in front, a size of 2 means one argument. A lone file name is
    // therefore expected as the task file, while "--seed=..." also has size 2 but is ruled out by
    // its dash, and "--seed 42" has size 3.
    QCOMPARE(options.TaskFile,
             arguments.size() == 2 && !arguments[1].startsWith(QLatin1Char('-')) ? arguments[1] : QString());

    SetStartSeed(options.Seed);
    QCOMPARE(StartSeed(), options.Seed);
    // The start seed outlives this function, so it is cleared to keep it from reaching later rows
    // and tests.
    SetStartSeed(std::nullopt);
}

void TStartupTest::clientAddressInAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("address");
    QTest::newRow("bare") << QByteArray("[10.1.2.3]") << QStringLiteral("10.1.2.3");
    QTest::newRow("in a page") << QByteArray("<html>您的IP是：[202.96.1.7] 来自：某地</html>")
                               << QStringLiteral("202.96.1.7");
    QTest::newRow("first pair") << QByteArray("[1.1.1.1] [2.2.2.2]") << QStringLiteral("1.1.1.1");
    QTest::newRow("empty brackets") << QByteArray("[]") << QString();
    QTest::newRow("no brackets") << QByteArray("10.1.2.3") << QString();
    QTest::newRow("only opening") << QByteArray("[10.1.2.3") << QString();
    QTest::newRow("only closing") << QByteArray("10.1.2.3]") << QString();
    // Both brackets are present but in the wrong order: the closing one counts only after an
    // opening one, so no address is found.
    QTest::newRow("closing first") << QByteArray("]x[10.1.2.3") << QString();
    QTest::newRow("empty answer") << QByteArray() << QString();
}

void TStartupTest::clientAddressInAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, address);
    QCOMPARE(ExtractClientAddress(answer), address);
}

void TStartupTest::clientAddressFetched()
{
    TPageServer server("<p>[192.168.5.20]</p>");
    QCOMPARE(FetchClientAddress(server.Url()), QStringLiteral("192.168.5.20"));
    // One connection shows that the address came from a single fetch, without a retry.
    QCOMPARE(server.Requests, 1);
}

void TStartupTest::clientAddressFailuresGiveEmpty()
{
    // No page set: nothing leaves the computer.
    QVERIFY(DefaultAddressPage().isEmpty());
    QCOMPARE(FetchClientAddress(QString()), QString());

    // A page that never answers is given up after the timeout.
    TPageServer silent("", true);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(FetchClientAddress(silent.Url(), 300), QString());
    // The limit is far above the 300 ms timeout to tolerate a slow machine, yet still shows that
    // the fetch did not sit through a much longer wait.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    // An answer past the bound is not read to its end: the address behind it is not taken.
    TPageServer big(QByteArray(8192, 'x') + "[10.0.0.9]");
    // The last argument is the bound: the opening bracket comes after 8192 bytes of filler, twice
    // the 4096 allowed, so it is never reached.
    QCOMPARE(FetchClientAddress(big.Url(), 3000, 4096), QString());

    // Nothing listens on the port, and a scheme other than http(s) is not fetched.
    quint16 freePort = 0;
    {
        // The probe takes a free port and gives it up at the end of the block, which leaves a port
        // number that was valid a moment ago but has no listener.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    QCOMPARE(FetchClientAddress(QStringLiteral("http://127.0.0.1:%1/").arg(freePort)), QString());
    QCOMPARE(FetchClientAddress(QStringLiteral("file:///etc/hostname")), QString());
}

void TStartupTest::secondCopyRefused()
{
    QTemporaryDir folder;
    // Held by pointer so that the first copy can be ended in the middle of the test while the
    // other objects live on.
    auto first = std::make_unique<TSingleInstance>(QStringLiteral("ZebClient"), folder.path());
    QVERIFY(first->TryAcquire());
    TSingleInstance second(QStringLiteral("ZebClient"), folder.path());
    QVERIFY(!second.TryAcquire());
    QCOMPARE(TSingleInstance::AlreadyRunningText(QStringLiteral("ZebClient")),
             QStringLiteral("ZebClient已有运行实例!"));

    // Another program name is another copy.
    TSingleInstance other(QStringLiteral("ZebClient2"), folder.path());
    QVERIFY(other.TryAcquire());

    // Destroying the holder must release the lock. The second object still exists, but it never
    // acquired anything, so it must not stand in the way of the third.
    first.reset();
    TSingleInstance third(QStringLiteral("ZebClient"), folder.path());
    QVERIFY(third.TryAcquire());
}

void TStartupTest::lockOfCrashedCopyTakenOver()
{
    QTemporaryDir folder;
    // A process that has ended, standing for a copy that crashed while holding the lock.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForStarted());
    // Read while the process object still counts as running, because QProcess reports 0 once it
    // has noticed the end.
    const qint64 deadPid = gone.processId();
    // Waiting for the end also makes sure the process is gone, so the number written below no
    // longer belongs to a living copy.
    QVERIFY(gone.waitForFinished());

    TSingleInstance instance(QStringLiteral("ZebClient"), folder.path());
    QFile lock(instance.LockFilePath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // The lock holds process number, program name and host name, one per line. The host is this
    // machine, so the number refers to a process that can be looked up here.
    lock.write(QByteArray::number(deadPid) + "\nZebClient\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QVERIFY(instance.TryAcquire());
}

void TStartupTest::taskFileGoesToTheRunningCopy()
{
    QTemporaryDir folder;
    TSingleInstance running(QStringLiteral("ZebClient"), folder.path());
    QVERIFY(running.TryAcquire());
    QVERIFY(running.SocketPath().endsWith(QStringLiteral("/ZebClient.socket")));
    // Still signing in: nobody listens, the second copy says that one runs.
    QVERIFY(!SendTaskFileToRunningCopy(running.SocketPath(), QStringLiteral("a.zebtask"), 200));

    TTaskFileListener listener;
    QVERIFY(listener.Listen(running.SocketPath()));
    QStringList received;
    connect(&listener, &TTaskFileListener::TaskFileReceived, this,
            [&received](const QString& path) { received << path; });
    // The second copy blocks while it waits for the answer: it runs in a process of its own.
    QProcess second;
    // Starts this same test executable again; the variable set below makes its main() send the
    // file instead of running tests. The rest of the environment is copied so the child runs under
    // the same conditions.
    second.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEB_SEND_TASK_FILE"), running.SocketPath());
    second.setProcessEnvironment(env);
    second.setArguments({QStringLiteral("-silent")});
    second.start();
    // The retrying macros process events while they wait, which lets the listener accept the
    // connection and answer the child. A plain blocking wait would leave both sides stuck.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // main() returns 0 only if SendTaskFileToRunningCopy() reported success, so this checks the
    // sender's side of the exchange.
    QCOMPARE(second.exitCode(), 0);
    // The child is given a bare file name, but the running copy may have another working folder,
    // so the path must arrive absolute. The child inherits this process's folder, hence the
    // expected value; the space in the name must survive too.
    QCOMPARE(received.first(), QDir::current().absoluteFilePath(QStringLiteral("任务 1.zebtask")));
}

void TStartupTest::settingsFileLocation()
{
    QTemporaryDir folder;
    TProgramIdentity identity =
        TProgramIdentity::FromProgramPath(folder.filePath(QStringLiteral("ZebClient")));
    // The machine's values beside the program, the user's in the user's configuration folder.
    QCOMPARE(MachineSettingsFilePath(identity), folder.filePath(QStringLiteral("ZebClient.culi")));
    const QString user = LocalSettingsFilePath(identity);
    QVERIFY2(!user.startsWith(folder.path()), qPrintable(user));
    QVERIFY(user.endsWith(QStringLiteral("/ZebClient.culi")));
    // The folder must exist once the path has been asked for, so that the file can be written
    // there without further preparation.
    QVERIFY(QFileInfo(user).absoluteDir().exists());
    // Installed: the machine's file is the system's configuration.
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("usr/bin"))));
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("usr/share/zebclient"))));
    // The program now sits in usr/bin with usr/share/zebclient beside it, which is what marks it
    // as installed. The settings then move to etc under the same prefix.
    const TProgramIdentity installed =
        TProgramIdentity::FromProgramPath(folder.filePath(QStringLiteral("usr/bin/ZebClient")));
    QCOMPARE(MachineSettingsFilePath(installed),
             folder.filePath(QStringLiteral("usr/etc/zebclient/ZebClient.culi")));
    // For the prefix /usr the configuration is in /etc, not /usr/etc. Whether the program counts
    // as installed depends on the machine running the test, so the expected path is chosen by
    // looking for the shared folder there.
    QCOMPARE(MachineSettingsFilePath(TProgramIdentity::FromProgramPath(QStringLiteral("/usr/bin/ZebClient"))),
             QFileInfo(QStringLiteral("/usr/share/zebclient")).isDir()
                 ? QStringLiteral("/etc/zebclient/ZebClient.culi")
                 : QStringLiteral("/usr/bin/ZebClient.culi"));
    // --settings: one file for both.
    const QString other = folder.filePath(QStringLiteral("other.culi"));
    QCOMPARE(LocalSettingsFilePath(identity, other), other);
    QCOMPARE(MachineSettingsFilePath(identity, other), other);
}

void TStartupTest::settingsFailuresShowTheirMessages()
{
    QTemporaryDir folder;
    // A folder where the file should be: it can be neither read nor written.
    const QString path = folder.filePath(QStringLiteral("ZebClient.culi"));
    QVERIFY(QDir().mkpath(path));
    TLocalSettings settings(path, TestCipher());

    TDBSettings db;
    QString page;
    // The answer must be set before the call that raises the box, since no user is there to press
    // a button. It is set again for the second call, which raises a box of its own.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(!LoadStartSettings(settings, db, page));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    // A counter that cannot be read gives 0 as well as a message, so the caller still has a usable
    // number.
    QCOMPARE(LoadDivisionCount(settings), 0);

    const QList<TMessageBox::TShown>& shown = TMessageBox::Shown();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].Text.startsWith(QStringLiteral("LoadCULI_Basic Error!\n")));
    QVERIFY(shown[0].Text.contains(path));
    QCOMPARE(shown[1].Text, QStringLiteral("culi_ETM_ETM Error!"));
    for (const TMessageBox::TShown& box : shown) {
        QCOMPARE(box.Title, QStringLiteral("错误"));
        QCOMPARE(box.Icon, QMessageBox::Critical);
    }

    // A readable file: the empty address page is written, the counter starts at 0.
    TLocalSettings good(folder.filePath(QStringLiteral("good.culi")), TestCipher());
    QVERIFY(LoadStartSettings(good, db, page));
    QCOMPARE(page, QString());
    QCOMPARE(LoadDivisionCount(good), 0);
    // Still the two boxes from the failures above, so neither call on the good file raised one.
    QCOMPARE(TMessageBox::Shown().size(), 2);
}

void TStartupTest::divisionCounterRecorded()
{
    QTemporaryDir folder;
    TLocalSettings settings(folder.filePath(QStringLiteral("ZebClient.culi")), TestCipher());
    qint64 count = LoadDivisionCount(settings);
    // The count is passed by reference and raised by the call: from 0 two runs make it 2, and
    // reading the settings again must give the same 2.
    QVERIFY(RecordDivisionRun(settings, count));
    QVERIFY(RecordDivisionRun(settings, count));
    QCOMPARE(count, 2);
    QCOMPARE(LoadDivisionCount(settings), 2);

    const QString blocked = folder.filePath(QStringLiteral("blocked.culi"));
    QVERIFY(QDir().mkpath(blocked));
    TLocalSettings unwritable(blocked, TestCipher());
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(!RecordDivisionRun(unwritable, count));
    // The failed write still raises the caller's count from 2 to 3; only the return value and the
    // message tell that it was not saved.
    QCOMPARE(count, 3);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown().first().Text, QStringLiteral("culi_ETM_ETM Error!"));
}

void TStartupTest::introOnlyWithPictureBeforeFirstDivision()
{
    QTemporaryDir folder;
    const QString programFolder = folder.path() + QLatin1Char('/');
    // The count is 0, but the folder has no picture yet, so there is nothing to show. Once the
    // picture is saved the same call gives true, and a count of 1 turns it off again.
    QVERIFY(!ShouldShowIntro(0, programFolder));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(folder.filePath(IntroPictureName()), "JPG"));
    QVERIFY(ShouldShowIntro(0, programFolder));
    QVERIFY(!ShouldShowIntro(1, programFolder));
}

void TStartupTest::introTicksAndCloses()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(IntroPictureName());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(path, "JPG"));

    TIntroForm intro(path, 20);
    QVERIFY(intro.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(intro.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(intro.isModal());
    // The window has a fixed size of its own and does not follow the 40 by 30 picture.
    QCOMPARE(intro.size(), QSize(700, 450));
    QStringList dotsSeen;
    auto* watch = new QTimer(&intro);
    // The watcher runs inside the event loop of exec() and notes the dots only when they differ
    // from the last entry, so the list holds the changes rather than every sample.
    connect(watch, &QTimer::timeout, &intro, [&] {
        if (dotsSeen.isEmpty() || dotsSeen.last() != intro.DotsText())
            dotsSeen << intro.DotsText();
    });
    watch->start(2);
    // Nobody presses anything: exec() returns because the form accepts itself after its last tick.
    QCOMPARE(intro.exec(), int(QDialog::Accepted));
    QCOMPARE(intro.Ticks(), 6);
    QCOMPARE(intro.DotsText(), QStringLiteral("....."));
    QCOMPARE(dotsSeen.last(), QStringLiteral("....."));
    // Only a lower bound, because sampling by timer can miss a step; two different texts are
    // enough to show that the dots moved.
    QVERIFY(dotsSeen.size() >= 2);
    QVERIFY(intro.findChild<QLabel*>(QStringLiteral("introPrompt")));
    QCOMPARE(intro.findChild<QLabel*>(QStringLiteral("introPrompt"))->text(),
             QStringLiteral("请您目光稍稍停留"));
}

// Started by taskFileGoesToTheRunningCopy() as the second copy: sends a file and ends.
int main(int argc, char* argv[])
{
    // Decided before any application object exists, as the sender needs only a QCoreApplication
    // and a process may have just one. QTEST_MAIN would leave no room for this branch.
    if (const QByteArray socket = qgetenv("ZEB_SEND_TASK_FILE"); !socket.isEmpty()) {
        QCoreApplication app(argc, argv);
        return SendTaskFileToRunningCopy(QString::fromLocal8Bit(socket), QStringLiteral("任务 1.zebtask"))
                   ? 0
                   : 1;
    }
    QApplication app(argc, argv);
    TStartupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "startup_test.moc"
