#include "import/newinstform.h"
#include "results/resultviewfactory.h"
#include "shell/changepassword.h"
#include "shell/formmain.h"
#include "shell/guimessagesink.h"
#include "shell/loginform.h"
#include "shell/look.h"
#include "shell/messagebox.h"
#include "shell/programdialogs.h"
#include "shell/startup.h"

#include "common/messagesink.h"
#include "storage/instmanager.h"
#include "storage/localsettings.h"
#include "storage/settingscipher.h"
#include "storage/storagecontext.h"
#include "taskfile/taskfile.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace {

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
    SetTaskFileProgramVersion(QStringLiteral(ZEB_VERSION));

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

    // The wizard's file dialog opens where the last student list came from, also after a restart.
    TFormCuNewInst::SetStartFolder(settings.LastImportFolder());
    TFormCuNewInst::SetFolderChosenHook(
        [&settings](const QString& folder) { settings.TryStoreLastImportFolder(folder); });

    qint64 divisionCount = LoadDivisionCount(settings);
    if (ShouldShowIntro(divisionCount, identity.Folder)) {
        TIntroForm intro(QDir(identity.Folder).filePath(IntroPictureName()));
        intro.exec();
    }

    StorageContext().ClientIP = FetchClientAddress(addressPage);
    StorageContext().ClientCity = QStringLiteral("未查");

    // The tasks, the dialogs and views of the task tabs, and the window over them; the window goes
    // first when main() ends (it refers to the others).
    TInstManager manager;
    TProgramDialogFactory dialogs(manager);
    TResultViewFactory views;
    auto mainWindow = std::make_unique<TFormMain>(manager, dialogs, views, [&settings, &divisionCount] {
        ++divisionCount;
        return settings.TryStoreETM(divisionCount);
    });
    mainWindow->setObjectName(QStringLiteral("mainWindow"));
    mainWindow->setWindowTitle(identity.Title);
    mainWindow->SetProgramFolder(identity.Folder);
    // Recent task files and autosaves: in the user's data folder, never beside the program.
    mainWindow->SetUserDataRoot(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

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
    if (!EnsureNewPassword(mainWindow.get(),
                           [](QWidget* parent) { return AskAndChangePassword(parent, true); }))
        return Exit(TExitCode::NoNewPassword);

    mainWindow->show();
    mainWindow->DoAfterUserLogin();
    return QApplication::exec();
}
