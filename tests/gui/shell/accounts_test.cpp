// Several OS accounts of one computer start the same installed program: each keeps its own
// settings, key and database, and none sees another's remembered sign-in. Runs ZebClient itself
// (a copy in a program folder of its own) with --first-window, once per account.

#include "core/storage/dbsettings.h"
#include "core/storage/localsettings.h"
#include "core/storage/settingscipher.h"
#include "core/storage/useradmin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One OS account: its home, data, configuration and runtime folders.
struct TAccount
{
    QString Root;

    QString DataFolder() const { return Root + QStringLiteral("/data/ZebClient"); }
    QString ConfigFolder() const { return Root + QStringLiteral("/config/ZebClient"); }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), Root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Root + QStringLiteral("/run"));
        env.remove(QStringLiteral("ZEB_CULI_KEY_FILE"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    TSettingsCipher Cipher() const
    {
        return *TSettingsCipher::FromKeyFile(DataFolder() + QStringLiteral("/culi.key"));
    }
};

TAccount MakeAccount(const QString& root)
{
    TAccount account{root};
    for (const QString& sub : {QStringLiteral("/data"), QStringLiteral("/config"), QStringLiteral("/run")})
        QDir().mkpath(root + sub);
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return account;
}

struct TRun
{
    int ExitCode = -1;
    QStringList Windows;
    QString Errors;
};

TRun Start(const QString& program, const TAccount& account)
{
    QProcess process;
    process.setProcessEnvironment(account.Environment());
    process.start(program, {QStringLiteral("--first-window")});
    TRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        run.Errors = QStringLiteral("did not end");
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Windows =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TAccountsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyAccountReachesItsOwnSignIn();
};

void TAccountsTest::everyAccountReachesItsOwnSignIn()
{
#ifndef Q_OS_LINUX
    QSKIP("the accounts' folders are set through the XDG_* variables of freedesktop systems");
#endif
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString programFolder = root.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(programFolder));
    const QString program = programFolder + QStringLiteral("/ZebClient");
    QVERIFY(QFile::copy(QStringLiteral(ZEB_CLIENT_BINARY), program));

    // Account A: a user in its embedded database, and its code and password remembered.
    const TAccount a = MakeAccount(root.filePath(QStringLiteral("a")));
    const TDBSettings dbA = TDBSettings::Embedded(a.DataFolder() + QStringLiteral("/zebclient.sqlite"));
    QVERIFY(TryCreateDatabase(dbA));
    QVERIFY(TryAddUser(dbA, QStringLiteral("A01"), QStringLiteral("secret-a")));
    QVERIFY(QDir().mkpath(a.ConfigFolder()));
    // What the program of the earlier form left beside itself for A: the whole file enciphered
    // with A's key (the second account failed on it with "LoadCULI_Basic Error!").
    TLocalSettings earlier(programFolder + QStringLiteral("/ZebClient.culi"), a.Cipher());
    QVERIFY(earlier.TryStoreRemember({true, QStringLiteral("A01"), true, QStringLiteral("secret-a")}));
    QVERIFY(earlier.TryStoreETM(3));

    // Account B starts first: its first-account dialog, no message, nothing of A's.
    const TAccount b = MakeAccount(root.filePath(QStringLiteral("b")));
    TRun run = Start(program, b);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Windows.size(), 1);
    QVERIFY2(run.Windows.first().startsWith(QStringLiteral("创建第一个帐号 |")),
             qPrintable(run.Windows.join(QLatin1Char('\n'))));
    QVERIFY(!run.Windows.first().contains(QStringLiteral("A01")));
    // B's data folder (key, database) is B's alone.
    QCOMPARE(QFileInfo(b.DataFolder()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    // A: its own sign-in, filled from what it remembered.
    run = Start(program, a);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Windows, QStringList{QStringLiteral("登录 | codeEdit=A01 | passwordEdit=(已填)")});
    // A's values now live in A's configuration folder; the file beside the program keeps only
    // what holds for every account.
    QVERIFY(QFile::exists(a.ConfigFolder() + QStringLiteral("/ZebClient.culi")));
    QSettings machine(programFolder + QStringLiteral("/ZebClient.culi"), QSettings::IniFormat);
    QVERIFY2(!machine.contains(QStringLiteral("Remember/RememberedPassword")),
             qPrintable(machine.allKeys().join(QLatin1Char(' '))));

    // B again, with a user of its own now: its sign-in is empty.
    const TDBSettings dbB = TDBSettings::Embedded(b.DataFolder() + QStringLiteral("/zebclient.sqlite"));
    QVERIFY(TryCreateDatabase(dbB));
    QVERIFY(TryAddUser(dbB, QStringLiteral("B01"), QStringLiteral("secret-b")));
    run = Start(program, b);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Windows, QStringList{QStringLiteral("登录 | codeEdit= | passwordEdit=(空)")});

    // A whose data folder was cleared (a new key): its old values read as absent, no message.
    QVERIFY(QDir(a.DataFolder()).removeRecursively());
    run = Start(program, a);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Windows.size(), 1);
    QVERIFY2(run.Windows.first().startsWith(QStringLiteral("创建第一个帐号 |")),
             qPrintable(run.Windows.join(QLatin1Char('\n'))));
    QVERIFY(!run.Windows.first().contains(QStringLiteral("A01")));

    // A settings file that cannot be read at all is named, with what to do.
    QVERIFY(QFile::remove(b.ConfigFolder() + QStringLiteral("/ZebClient.culi")));
    QVERIFY(QDir().mkpath(b.ConfigFolder() + QStringLiteral("/ZebClient.culi")));
    run = Start(program, b);
    QCOMPARE(run.ExitCode, 3);
    QCOMPARE(run.Windows.size(), 1);
    const QString box = run.Windows.first();
    QVERIFY2(box.startsWith(QStringLiteral("错误 | LoadCULI_Basic Error! ")) &&
                 box.contains(b.ConfigFolder() + QStringLiteral("/ZebClient.culi")) &&
                 box.contains(QStringLiteral("可删除该文件后重新启动")),
             qPrintable(box));
}

QTEST_MAIN(TAccountsTest)
#include "accounts_test.moc"
