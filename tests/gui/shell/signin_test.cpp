/*
 * Checks signing in from the dialogs down to real storage: each test gets a temporary folder with
 * an embedded database holding one user, and an encrypted settings file for the remembered code
 * and password. The forms are driven by simulated keys and clicks, and the outcome is read from
 * the form's result, the global StorageContext and the list of message boxes shown. An answer for
 * a message box, or a handler for a modal dialog, must be set up before the action that opens it.
 * The later tests cover what surrounds the sign-in dialog: making the first account in an empty
 * database and replacing a password stored in the legacy form.
 */
#include "gui/shell/firstaccountform.h"
#include "gui/shell/loginform.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/rememberform.h"
#include "gui/shell/startup.h"
#include "support/modaldriver.h"

#include "core/storage/dbconnection.h"
#include "core/storage/localsettings.h"
#include "core/storage/passwordhash.h"
#include "core/storage/settingscipher.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Not Latin-1, so a code also passes through settings, database and dialogs as full Unicode.
const QString kCode = QStringLiteral("教务1");
// Typed with QTest, which types Latin-1 only; the code is set directly.
const QString kPassword = QStringLiteral("secret-pw");

// The key is the same on every call, so settings objects made separately can read each other's
// files. FromKey's result is dereferenced unchecked, which relies on the 32 bytes being an
// accepted key length.
TSettingsCipher TestCipher()
{
    return *TSettingsCipher::FromKey(QByteArray(32, '\x33'));
}

// Finds a child widget by type and object name. A missing one ends the whole run with its name, so
// callers can use the result without checking it; renaming a widget in a form therefore shows up
// here.
template <typename T> T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

} // namespace

class TSignInTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rememberedValuesFollowTheirFlags_data();
    void rememberedValuesFollowTheirFlags();
    void emptyCodeIsRefused();
    void wrongPasswordKeepsDialogOpen();
    void rightPasswordSignsIn();
    void serverSignIn();
    void unreachableDatabaseIsNamed_data();
    void unreachableDatabaseIsNamed();

    void rememberDialogWritesAllFour();
    void rememberDialogCancelWritesNothing();
    void rememberDialogFromSignInLeavesFieldsAlone();
    void rememberDialogWriteFailureKeepsItOpen();

    void firstAccountOnEmptyDatabase();
    void firstAccountChecksItsInput_data();
    void firstAccountChecksItsInput();
    void existingUsersNeedNoFirstAccount();

    void legacyPasswordCallsHook();

private:
    void UseSettings(const TLocalInfoRemember& values);

    // Declared before FSettings, so the folder outlives the settings whose file lies in it, even
    // without cleanup().
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TLocalSettings> FSettings;
    // The embedded database of the current test, with kCode as its only user at the start.
    TDBSettings FDb;
};

void TSignInTest::initTestCase()
{
    // Set once for the whole run, before init() stores the first password.
    qputenv("ZEB_PWHASH_FAST", "1");
}

void TSignInTest::init()
{
    // The shown boxes and the prepared answer are static, so what one test left behind would
    // otherwise count in the next.
    TMessageBox::ClearShown();
    TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    FDir = std::make_unique<QTemporaryDir>();
    FDb = TDBSettings::Embedded(FDir->filePath(QStringLiteral("zeb.sqlite")));
    QString error;
    QVERIFY2(TryCreateDatabase(FDb, &error), qPrintable(error));
    QVERIFY2(TryAddUser(FDb, kCode, kPassword, &error), qPrintable(error));
    // The context is global. Pointing it at the fresh database here means that a test may redirect
    // it without putting it back.
    StorageContext().SetDBSettings(FDb);
    StorageContext().SetCurrentUser(nullptr);
    FSettings =
        std::make_unique<TLocalSettings>(FDir->filePath(QStringLiteral("ZebClient.culi")), TestCipher());
}

void TSignInTest::cleanup()
{
    StorageContext().SetCurrentUser(nullptr);
    // The settings go before the folder that holds their file.
    FSettings.reset();
    FDir.reset();
}

// Stores the remembered values. Call it before creating a form, because the forms read the
// settings when they are constructed. A QVERIFY failing in here only leaves this helper; the
// calling test is marked as failed but carries on.
void TSignInTest::UseSettings(const TLocalInfoRemember& values)
{
    QVERIFY(FSettings->TryStoreRemember(values));
}

void TSignInTest::rememberedValuesFollowTheirFlags_data()
{
    QTest::addColumn<bool>("rememberCode");
    QTest::addColumn<bool>("rememberPassword");
    QTest::newRow("neither") << false << false;
    QTest::newRow("code only") << true << false;
    QTest::newRow("password only") << false << true;
    QTest::newRow("both") << true << true;
}

void TSignInTest::rememberedValuesFollowTheirFlags()
{
    QFETCH(bool, rememberCode);
    QFETCH(bool, rememberPassword);
    // Both values are stored whatever the flags say, so an empty field below is the work of the
    // flag and not of a missing value.
    UseSettings({rememberCode, kCode, rememberPassword, kPassword});
    TLoginForm form(*FSettings);
    form.show();
    QCOMPARE(form.UserCode(), rememberCode ? kCode : QString());
    QCOMPARE(form.Password(), rememberPassword ? kPassword : QString());
    QCOMPARE(Child<QLineEdit>(&form, "passwordEdit")->echoMode(), QLineEdit::Password);
    // Focus: the code field while it is empty, then the password field while that is empty, then
    // the sign-in button.
    QWidget* expected = !rememberCode       ? static_cast<QWidget*>(Child<QLineEdit>(&form, "codeEdit"))
                        : !rememberPassword ? static_cast<QWidget*>(Child<QLineEdit>(&form, "passwordEdit"))
                                            : Child<QPushButton>(&form, "signInButton");
    // The form's own focus widget is asked for, which does not depend on the window being active.
    QCOMPARE(form.focusWidget(), expected);
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TSignInTest::emptyCodeIsRefused()
{
    TLoginForm form(*FSettings);
    form.show();
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), kPassword);
    // Must be set before the click: the box opens and is answered while the click is being
    // handled.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(Child<QPushButton>(&form, "signInButton"), Qt::LeftButton);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("请正确输入账号!"));
    QCOMPARE(TMessageBox::Shown()[0].Title, QStringLiteral("提示"));
    QCOMPARE(TMessageBox::Shown()[0].Icon, QMessageBox::Information);
    QVERIFY(form.isVisible());
    // Rejected is also the value of a dialog that has not finished, so it is the visibility above
    // that proves the form stayed open.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!StorageContext().CurrentUser());
}

void TSignInTest::wrongPasswordKeepsDialogOpen()
{
    TLoginForm form(*FSettings);
    form.show();
    // Set directly, since the code cannot be typed with QTest.
    form.SetUserCode(kCode);
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), QStringLiteral("wrong"));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::keyClick(Child<QLineEdit>(&form, "passwordEdit"), Qt::Key_Return);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("验证失败！"));
    QCOMPARE(TMessageBox::Shown()[0].Title, QStringLiteral("提示"));
    // A wrong password is a warning titled 提示; an unreachable database gives a critical box titled
    // 错误 instead.
    QCOMPARE(TMessageBox::Shown()[0].Icon, QMessageBox::Warning);
    QVERIFY(form.isVisible());
    QVERIFY(!StorageContext().CurrentUser());
    // The code stays, so only the password has to be entered again.
    QCOMPARE(form.UserCode(), kCode);
}

void TSignInTest::rightPasswordSignsIn()
{
    // The remembered code fills its field, so only the password is typed here.
    UseSettings({true, kCode, false, QString()});
    TLoginForm form(*FSettings);
    form.show();
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), kPassword);
    QTest::keyClick(Child<QLineEdit>(&form, "passwordEdit"), Qt::Key_Return);
    QVERIFY(TMessageBox::Shown().isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    QVERIFY(StorageContext().CurrentUser());
    QCOMPARE(StorageContext().CurrentUser()->UserCode(), kCode);
    // An account made by TryAddUser already has a password in the current form, so no replacement
    // is asked for.
    QVERIFY(!StorageContext().CurrentUser()->NeedsNewPassword());
}

// The same dialog against the throwaway PostgreSQL server of scripts/pg.sh, when one runs.
void TSignInTest::serverSignIn()
{
    if (qEnvironmentVariableIsEmpty("ZEB_TEST_PG_HOST"))
        QSKIP("no test PostgreSQL server (source scripts/pg.sh; pg_start)");
    const QString host = qEnvironmentVariable("ZEB_TEST_PG_HOST");
    const int port = qEnvironmentVariable("ZEB_TEST_PG_PORT").toInt();
    const QString login = qEnvironmentVariable("ZEB_TEST_PG_USER");
    // The process id in the name keeps runs at the same time on one server apart.
    const QString name = QStringLiteral("zebsignin_%1").arg(QCoreApplication::applicationPid());
    const TDBSettings server = TDBSettings::Server(host, port, login, name, QString());
    QString error;
    QVERIFY2(TryCreateDatabase(server, &error), qPrintable(error));
    // Set up only after the database was created, and run even when a later check returns early.
    // The form is declared after it and so is destroyed before the drop.
    const auto dropDatabase = qScopeGuard([&] {
        // Connects to the postgres database, because PostgreSQL does not drop the database a
        // session is connected to. FORCE ends sessions still open on it.
        TDBConnection admin(TDBSettings::Server(host, port, login, QStringLiteral("postgres"), QString()));
        if (admin.Open(false))
            admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    });
    QVERIFY2(TryAddUser(server, kCode, kPassword, &error), qPrintable(error));
    StorageContext().SetDBSettings(server);

    TLoginForm form(*FSettings);
    form.SetUserCode(kCode);
    form.show();
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), QStringLiteral("wrong"));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::keyClick(Child<QLineEdit>(&form, "passwordEdit"), Qt::Key_Return);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    QCOMPARE(TMessageBox::Shown()[0].Text, QStringLiteral("验证失败！"));
    QVERIFY(form.isVisible());

    // Replaces whatever is left in the field after the failed attempt; typing could have added to
    // it.
    Child<QLineEdit>(&form, "passwordEdit")->setText(kPassword);
    QTest::keyClick(Child<QLineEdit>(&form, "passwordEdit"), Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(StorageContext().CurrentUserCode(), kCode);
    // The user is dropped and the context turned back to the embedded database before the guard
    // removes the server's database.
    StorageContext().SetCurrentUser(nullptr);
    StorageContext().SetDBSettings(FDb);
}

void TSignInTest::unreachableDatabaseIsNamed_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("server") << true;
    QTest::newRow("embedded") << false;
}

void TSignInTest::unreachableDatabaseIsNamed()
{
    QFETCH(bool, server);
    TDBSettings db;
    QString name;
    if (server) {
        quint16 freePort = 0;
        {
            QTcpServer probe;
            // Listening without a port number lets the system pick a free one. When the probe goes
            // out of scope nobody listens there any more, so the connection is refused.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            freePort = probe.serverPort();
        }
        db = TDBSettings::Server(QStringLiteral("127.0.0.1"), freePort, QStringLiteral("zeb"),
                                 QStringLiteral("school"), QString());
        // The message is expected to name the server as host:port/database.
        name = QStringLiteral("127.0.0.1:%1/school").arg(freePort);
    } else {
        // A file that is not a database.
        const QString file = FDir->filePath(QStringLiteral("notes.sqlite"));
        QFile notes(file);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        // SQLite recognises its files by their header, so this text cannot be read as a database.
        notes.write("not a database, just notes\n");
        notes.close();
        db = TDBSettings::Embedded(file);
        name = QDir::toNativeSeparators(file);
    }
    StorageContext().SetDBSettings(db);
    TLoginForm form(*FSettings);
    form.show();
    form.SetUserCode(kCode);
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), kPassword);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(Child<QPushButton>(&form, "signInButton"), Qt::LeftButton);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    const TMessageBox::TShown box = TMessageBox::Shown()[0];
    // The text begins like the one for a wrong password, and the name of the database must appear
    // in it.
    QVERIFY2(box.Text.startsWith(QStringLiteral("验证失败！")), qPrintable(box.Text));
    QVERIFY2(box.Text.contains(name), qPrintable(box.Text));
    QCOMPARE(box.Title, QStringLiteral("错误"));
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QVERIFY(form.isVisible());
    QVERIFY(!StorageContext().CurrentUser());
}

void TSignInTest::rememberDialogWritesAllFour()
{
    // All stored values differ from the code and password passed to the form, so what it shows
    // first can only have come from the settings.
    UseSettings({false, QStringLiteral("旧"), true, QStringLiteral("旧密码")});
    TRememberForm form(*FSettings, kCode, kPassword);
    form.show();
    // It shows what is stored, flags included.
    QCOMPARE(Child<QLineEdit>(&form, "codeEdit")->text(), QStringLiteral("旧"));
    QCOMPARE(Child<QLineEdit>(&form, "passwordEdit")->text(), QStringLiteral("旧密码"));
    QCOMPARE(Child<QLineEdit>(&form, "passwordEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(!Child<QCheckBox>(&form, "rememberCodeCheck")->isChecked());
    QVERIFY(Child<QCheckBox>(&form, "rememberPasswordCheck")->isChecked());

    // The two take buttons replace the fields with the code and password the form was constructed
    // with.
    QTest::mouseClick(Child<QPushButton>(&form, "takeCodeButton"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&form, "takePasswordButton"), Qt::LeftButton);
    // Each click toggles, so the flags swap: the code goes from off to on and the password from on
    // to off.
    QTest::mouseClick(Child<QCheckBox>(&form, "rememberCodeCheck"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(&form, "rememberPasswordCheck"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&form, "okButton"), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));

    TLocalInfoRemember stored;
    QVERIFY(FSettings->TryLoadRemember(stored));
    // The password is stored although its flag is now off; the flags decide what is filled in
    // later, not what is written.
    QCOMPARE(stored, (TLocalInfoRemember{true, kCode, false, kPassword}));
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TSignInTest::rememberDialogCancelWritesNothing()
{
    const TLocalInfoRemember before{true, QStringLiteral("旧"), false, QString()};
    UseSettings(before);
    TRememberForm form(*FSettings, kCode, kPassword);
    form.show();
    // Changes a field and a flag first, so that cancelling has something to discard.
    QTest::mouseClick(Child<QPushButton>(&form, "takeCodeButton"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(&form, "rememberPasswordCheck"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&form, "cancelButton"), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    TLocalInfoRemember stored;
    QVERIFY(FSettings->TryLoadRemember(stored));
    QCOMPARE(stored, before);
}

void TSignInTest::rememberDialogFromSignInLeavesFieldsAlone()
{
    TLoginForm form(*FSettings);
    form.show();
    QTest::keyClicks(Child<QLineEdit>(&form, "codeEdit"), QStringLiteral("abc"));
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), QStringLiteral("pw1"));
    bool opened = false;
    // Registered before the link is activated, since the dialog is opened and dealt with during
    // that signal.
    WhenModalOpens<TRememberForm>([&](TRememberForm* remember) {
        opened = true;
        // Takes over "abc" as typed in the sign-in dialog, although nothing has been stored yet.
        QTest::mouseClick(Child<QPushButton>(remember, "takeCodeButton"), Qt::LeftButton);
        Child<QLineEdit>(remember, "passwordEdit")->setText(QStringLiteral("other"));
        QTest::mouseClick(Child<QCheckBox>(remember, "rememberCodeCheck"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(remember, "okButton"), Qt::LeftButton);
    });
    // Emitting the signal directly avoids having to find where the link is drawn in the label.
    emit Child<QLabel>(&form, "rememberLink")->linkActivated(QStringLiteral("#"));
    QVERIFY(opened);
    QCOMPARE(form.UserCode(), QStringLiteral("abc"));
    // The password "other" goes to the settings only and does not flow back into the open sign-in
    // dialog.
    QCOMPARE(form.Password(), QStringLiteral("pw1"));
    TLocalInfoRemember stored;
    QVERIFY(FSettings->TryLoadRemember(stored));
    QCOMPARE(stored, (TLocalInfoRemember{true, QStringLiteral("abc"), false, QStringLiteral("other")}));
}

void TSignInTest::rememberDialogWriteFailureKeepsItOpen()
{
    const QString blocked = FDir->filePath(QStringLiteral("blocked.culi"));
    // A folder where the file should be makes reading and writing fail alike.
    QVERIFY(QDir().mkpath(blocked));
    TLocalSettings settings(blocked, TestCipher());
    TMessageBox::SetNextAnswer(QMessageBox::Ok); // the read on creation fails too
    TRememberForm form(settings, kCode, kPassword);
    form.show();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(Child<QPushButton>(&form, "okButton"), Qt::LeftButton);
    // The values could not be written, so the form must stay open and not drop what was entered.
    QVERIFY(form.isVisible());
    // The sign-in dialog reports the same failure and starts empty.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    TLoginForm login(settings);
    QVERIFY(login.UserCode().isEmpty());
    // One box each for the read when the remember form is created, the write on OK, and the read
    // when the sign-in form is created.
    QCOMPARE(TMessageBox::Shown().size(), 3);
    for (const TMessageBox::TShown& box : TMessageBox::Shown()) {
        QCOMPARE(box.Text, QStringLiteral("culi Error!"));
        QCOMPARE(box.Title, QStringLiteral("错误"));
        QCOMPARE(box.Icon, QMessageBox::Critical);
    }
    QVERIFY(form.isVisible());
}

void TSignInTest::firstAccountOnEmptyDatabase()
{
    // A database file that does not exist yet.
    const TDBSettings fresh = TDBSettings::Embedded(FDir->filePath(QStringLiteral("new/zeb.sqlite")));
    StorageContext().SetDBSettings(fresh);
    // Registered first, because PrepareEmbeddedDatabase opens the form itself and returns only
    // after it has closed.
    WhenModalOpens<TFirstAccountForm>([](TFirstAccountForm* form) {
        auto* ok = Child<QPushButton>(form, "okButton");
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(Child<QLineEdit>(form, "codeEdit"), QStringLiteral("admin"));
        QTest::keyClicks(Child<QLineEdit>(form, "passwordEdit"), QStringLiteral("first-pw"));
        // A code and one password are not enough; the button is enabled once the repetition is
        // filled in as well.
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(Child<QLineEdit>(form, "againEdit"), QStringLiteral("first-pw"));
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QString firstCode;
    // Starts as true, so the check below proves that the call resets it.
    bool cancelled = true;
    // Neither the file nor its folder "new" exists before this call.
    QVERIFY(PrepareEmbeddedDatabase(fresh, firstCode, cancelled));
    QVERIFY(!cancelled);
    QCOMPARE(firstCode, QStringLiteral("admin"));
    int users = 0;
    QVERIFY(TryCountUsers(fresh, users));
    QCOMPARE(users, 1);

    // Sign-in follows with the new code filled in, says that the account was made and waits for
    // the password: what is typed goes there, and Enter signs in.
    TLoginForm login(*FSettings);
    // Unlike SetUserCode, this also brings up the notice that the account was created.
    login.SetFirstAccount(firstCode);
    login.show();
    QApplication::setActiveWindow(&login);
    QVERIFY(Child<QLabel>(&login, "noticeLabel")->isVisible());
    QCOMPARE(Child<QLabel>(&login, "noticeLabel")->text(), QStringLiteral("帐号已创建，请登录"));
    QCOMPARE(login.focusWidget(), Child<QLineEdit>(&login, "passwordEdit"));
    // Typed into whatever has the focus, as a user would, instead of into a field looked up by
    // name.
    QTest::keyClicks(login.focusWidget(), QStringLiteral("first-pw"));
    QTest::keyClick(login.focusWidget(), Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(StorageContext().CurrentUserCode(), QStringLiteral("admin"));

    // Closing the dialog instead ends the start-up without an account.
    const TDBSettings other = TDBSettings::Embedded(FDir->filePath(QStringLiteral("other.sqlite")));
    WhenModalOpens<TFirstAccountForm>([](TFirstAccountForm* form) { form->reject(); });
    QVERIFY(!PrepareEmbeddedDatabase(other, firstCode, cancelled));
    // The flag turns from false to true here. Together with the empty list of boxes below it marks
    // closing as the user's choice, not an error to report.
    QVERIFY(cancelled);
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TSignInTest::firstAccountChecksItsInput_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message"); // the start of the text shown
    QTest::newRow("passwords differ")
        << QStringLiteral("admin") << QStringLiteral("other") << QStringLiteral("两次输入不一致！");
    // The code has 11 characters, and both passwords are "pw", so only its length can be at fault.
    QTest::newRow("code too long") << QStringLiteral("abcdefghijk") << QStringLiteral("pw")
                                   << QStringLiteral("用户代码“abcdefghijk”不正确");
    // init() has already added this user.
    QTest::newRow("existing code") << kCode << QStringLiteral("pw") << QStringLiteral("创建帐号失败");
}

void TSignInTest::firstAccountChecksItsInput()
{
    QFETCH(QString, code);
    QFETCH(QString, again);
    QFETCH(QString, message);
    TFirstAccountForm form(FDb);
    form.show();
    // Set directly because one row uses kCode, which QTest cannot type.
    Child<QLineEdit>(&form, "codeEdit")->setText(code);
    // The first password is "pw" in every row, so only the row repeating it as "other" has a
    // mismatch.
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), QStringLiteral("pw"));
    QTest::keyClicks(Child<QLineEdit>(&form, "againEdit"), again);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::keyClick(Child<QLineEdit>(&form, "againEdit"), Qt::Key_Return);
    QCOMPARE(TMessageBox::Shown().size(), 1);
    // Only the start is compared, as details may follow it.
    QVERIFY2(TMessageBox::Shown()[0].Text.startsWith(message), qPrintable(TMessageBox::Shown()[0].Text));
    QVERIFY(form.isVisible());
    int users = 0;
    QVERIFY(TryCountUsers(FDb, users));
    // Still just the user from init(): a refused input must not leave an account behind.
    QCOMPARE(users, 1);
}

void TSignInTest::existingUsersNeedNoFirstAccount()
{
    // A value that is not empty shows that the call clears it when no account was made.
    QString firstCode = QStringLiteral("x");
    bool cancelled = true;
    QVERIFY(PrepareEmbeddedDatabase(FDb, firstCode, cancelled));
    QVERIFY(!cancelled);
    QVERIFY(firstCode.isEmpty());
    QVERIFY(TMessageBox::Shown().isEmpty());
}

void TSignInTest::legacyPasswordCallsHook()
{
    {
        // Puts the legacy digest in place of the stored password, as in an account not yet
        // converted. The block ends the connection before the form signs in.
        TDBConnection conn(FDb);
        QVERIFY(conn.Open(false));
        QVERIFY(conn.Exec(QStringLiteral("UPDATE \"Users\" SET \"Password\" = ? WHERE \"UserCode\" = ?"),
                          {LegacyPasswordDigest(kPassword), kCode}));
    }
    TLoginForm form(*FSettings);
    form.show();
    form.SetUserCode(kCode);
    QTest::keyClicks(Child<QLineEdit>(&form, "passwordEdit"), kPassword);
    QTest::keyClick(Child<QLineEdit>(&form, "passwordEdit"), Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The legacy password is accepted, but the user is marked as having to choose a new one.
    QVERIFY(StorageContext().CurrentUser()->NeedsNewPassword());

    // Refusing to set one ends the start-up.
    int calls = 0;
    // The hook stands in for the dialog that asks for a password; its false must come back as the
    // result of EnsureNewPassword.
    QVERIFY(!EnsureNewPassword(nullptr, [&](QWidget*) {
        ++calls;
        return false;
    }));
    QCOMPARE(calls, 1);

    QVERIFY(EnsureNewPassword(nullptr, [&](QWidget*) {
        ++calls;
        // Really changes the password, which also clears the mark checked below.
        return StorageContext().CurrentUser()->TryChangePassword(QStringLiteral("new-pw"));
    }));
    QCOMPARE(calls, 2);
    QVERIFY(!StorageContext().CurrentUser()->NeedsNewPassword());
    // No further call once the password is new.
    QVERIFY(EnsureNewPassword(nullptr, [&](QWidget*) { return ++calls, false; }));
    // Had the hook run again, the count would be 3 and its false would have failed the check
    // above.
    QCOMPARE(calls, 2);

    // The new password now signs in without the hook.
    StorageContext().SetCurrentUser(nullptr);
    // The old password must stop working once the new one is stored.
    QVERIFY(!TrySignIn(FDb, kCode, kPassword));
    auto user = TrySignIn(FDb, kCode, QStringLiteral("new-pw"));
    QVERIFY(user);
    QVERIFY(!user->NeedsNewPassword());
}

// Supplies a main() with a QApplication and runs the private slots, with init() and cleanup()
// around each test. The moc file has to be included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TSignInTest)
#include "signin_test.moc"
