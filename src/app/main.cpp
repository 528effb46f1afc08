#include "shell/guimessagesink.h"
#include "shell/loginform.h"
#include "shell/look.h"
#include "shell/messagebox.h"
#include "shell/startup.h"

#include "common/messagesink.h"
#include "storage/localsettings.h"
#include "storage/settingscipher.h"
#include "storage/storagecontext.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include <cstdio>
#include <memory>

namespace {

// ---- Main window placeholder: replaced by TFormMain (shell/formmain.h) when it is merged. ----
// What start-up needs of the main window: it is created before sign-in, DoAfterUserLogin runs
// after a successful sign-in, and the new-password command serves users with a legacy password.
// The real window also writes the division counter after each run (RecordDivisionRun).
std::unique_ptr<QMainWindow> CreateMainWindow(const TProgramIdentity& identity, TLocalSettings& /*settings*/,
                                              qint64& /*divisionCount*/)
{
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("mainWindow"));
    window->setWindowTitle(identity.Title);
    window->resize(1024, 700);
    return window;
}

void DoAfterUserLogin(QMainWindow& window)
{
    window.show();
}

bool AskNewPasswordInMainWindow(QWidget* window)
{
    return AskNewPassword(window);
}
// ---- end of the placeholder ----

int Exit(TExitCode code)
{
    return static_cast<int>(code);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const TProgramIdentity identity =
        TProgramIdentity::FromProgramPath(QCoreApplication::applicationFilePath());
    QApplication::setApplicationName(identity.Title);
    ApplyZebLook(app);

    // The core's messages become message boxes for as long as the program runs.
    TGuiMessageSink sink;
    SetMessageSink(&sink);
    const std::unique_ptr<TGuiMessageSink, void (*)(TGuiMessageSink*)> sinkScope(
        &sink, [](TGuiMessageSink*) { SetMessageSink(nullptr); });

    TStartOptions options;
    QString error;
    if (!ParseStartOptions(QApplication::arguments(), options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        TMessageBox::Error(nullptr, error);
        return Exit(TExitCode::BadArguments);
    }
    SetStartSeed(options.Seed);

    TSingleInstance single(identity.Title);
    if (!single.TryAcquire()) {
        TMessageBox::Error(nullptr, TSingleInstance::AlreadyRunningText(identity.Title));
        return Exit(TExitCode::AlreadyRunning);
    }

    // The settings file's values are enciphered with a key kept apart from the program.
    const std::optional<TSettingsCipher> cipher =
        TSettingsCipher::FromKeyFile(TSettingsCipher::DefaultKeyFile());
    if (!cipher) {
        TMessageBox::Error(nullptr, TLocalSettings::BasicErrorText());
        return Exit(TExitCode::SettingsFailed);
    }
    TLocalSettings settings(LocalSettingsFilePath(identity, options.SettingsFile), *cipher);
    TDBSettings db;
    QString addressPage;
    if (!LoadStartSettings(settings, db, addressPage))
        return Exit(TExitCode::SettingsFailed);
    StorageContext().SetDBSettings(db);

    qint64 divisionCount = LoadDivisionCount(settings);
    if (ShouldShowIntro(divisionCount, identity.Folder)) {
        TIntroForm intro(QDir(identity.Folder).filePath(IntroPictureName()));
        intro.exec();
    }

    StorageContext().ClientIP = FetchClientAddress(addressPage);
    StorageContext().ClientCity = QStringLiteral("未查");

    std::unique_ptr<QMainWindow> mainWindow = CreateMainWindow(identity, settings, divisionCount);

    QString firstUserCode;
    if (!db.IsServer()) {
        bool cancelled = false;
        if (!PrepareEmbeddedDatabase(db, firstUserCode, cancelled))
            return Exit(cancelled ? TExitCode::Ok : TExitCode::DatabaseFailed);
    }

    {
        TLoginForm login(settings);
        if (!firstUserCode.isEmpty())
            login.SetUserCode(firstUserCode);
        if (login.exec() != QDialog::Accepted)
            return Exit(TExitCode::Ok);
    }
    if (!EnsureNewPassword(mainWindow.get(), &AskNewPasswordInMainWindow))
        return Exit(TExitCode::NoNewPassword);

    DoAfterUserLogin(*mainWindow);
    return QApplication::exec();
}
