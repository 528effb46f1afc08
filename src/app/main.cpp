#include "gui/import/newinstform.h"
#include "gui/results/resultviewfactory.h"
#include "gui/shell/changepassword.h"
#include "gui/shell/formmain.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/loginform.h"
#include "gui/shell/look.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/programdialogs.h"
#include "gui/shell/startpage.h"
#include "gui/shell/startup.h"

#include "core/common/messagesink.h"
#include "core/storage/instmanager.h"
#include "core/storage/localsettings.h"
#include "core/storage/settingscipher.h"
#include "core/storage/storagecontext.h"
#include "core/taskfile/taskfile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

int Exit(TExitCode code)
{
    return static_cast<int>(code);
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before the interface starts, so that it works without a display too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", VersionLine(QStringLiteral("ZebClient")).toUtf8().constData());
            return Exit(TExitCode::Ok);
        }
    }
    TChineseSystemLocale chinese;
    QApplication app(argc, argv);
    chinese.Release();
    const TProgramIdentity identity =
        TProgramIdentity::FromProgramPath(QCoreApplication::applicationFilePath());
    QApplication::setApplicationName(identity.Title);
    {
        QIcon icon;
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            icon.addFile(QStringLiteral(":/icons/zebclient-%1.png").arg(size), QSize(size, size));
        QApplication::setWindowIcon(icon);
    }
    // Wayland compositors and task bars match the window to the installed desktop entry by name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zebclient.ZebClient"));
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
    if (options.FirstWindow)
        CloseWindowsAsTheyOpen();
    SetTaskFileProgramVersion(QStringLiteral(ZEB_VERSION));

    TSingleInstance single(identity.Title);
    if (!single.TryAcquire()) {
        // A task file opened while the program runs goes to the running copy.
        if (!options.TaskFile.isEmpty() && SendTaskFileToRunningCopy(single.SocketPath(), options.TaskFile))
            return Exit(TExitCode::Ok);
        TMessageBox::Error(nullptr, TSingleInstance::AlreadyRunningText(identity.Title));
        return Exit(TExitCode::AlreadyRunning);
    }

    // The user's settings are enciphered with a key of the user's own, kept apart from the program.
    const QString keyFile = TSettingsCipher::DefaultKeyFile();
    const std::optional<TSettingsCipher> cipher = TSettingsCipher::FromKeyFile(keyFile);
    if (!cipher) {
        TMessageBox::Error(nullptr, TLocalSettings::BasicErrorText(keyFile));
        return Exit(TExitCode::SettingsFailed);
    }
    TLocalSettings settings(LocalSettingsFilePath(identity, options.SettingsFile), *cipher,
                            MachineSettingsFilePath(identity, options.SettingsFile));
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
        TIntroForm intro(FindSchoolFile(identity.Folder, IntroPictureName()));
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
    // The start page "Welcome.html" beside the program, or in the installation's data folder.
    const QString welcome = FindSchoolFile(identity.Folder, TStartPage::LocalPageFileName());
    mainWindow->SetProgramFolder(welcome.isEmpty() ? identity.Folder : QFileInfo(welcome).absolutePath());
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
            login.SetFirstAccount(firstUserCode);
        if (login.exec() != QDialog::Accepted)
            return Exit(TExitCode::Ok);
    }
    if (!EnsureNewPassword(mainWindow.get(),
                           [](QWidget* parent) { return AskAndChangePassword(parent, true); }))
        return Exit(TExitCode::NoNewPassword);

    mainWindow->show();
    mainWindow->DoAfterUserLogin();
    // The task file the program was started with (a double click in the file manager).
    if (!options.TaskFile.isEmpty())
        mainWindow->OpenTaskFile(QFileInfo(options.TaskFile).absoluteFilePath());
    // Task files opened later (a double click while the program runs) come from their copies.
    TTaskFileListener taskFiles;
    // A file comes when nothing else is going on: not during a division, a dialog or a question.
    std::function<void(const QString&)> openWhenIdle;
    openWhenIdle = [window = mainWindow.get(), &openWhenIdle](const QString& path) {
        if (QApplication::activeModalWidget()) {
            QTimer::singleShot(500, window, [path, &openWhenIdle] { openWhenIdle(path); });
            return;
        }
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        window->OpenTaskFile(path);
    };
    QObject::connect(&taskFiles, &TTaskFileListener::TaskFileReceived, mainWindow.get(), openWhenIdle);
    taskFiles.Listen(single.SocketPath());
    return QApplication::exec();
}
