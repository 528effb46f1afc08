// Pictures of the task-file commands over the sample grade: the tool bar with 打开任务 and 保存任务
// and a changed task's caption, the notice that another program is changing its file, the recent-file menu,
// the save question on closing and the restore question after a run that died. gui_shell_taskfileshots OUTDIR
// (not a test).
#include "../shotsupport.h"
#include "gui/results/resultviewfactory.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/formmain.h"
#include "gui/shell/insttab.h"
#include "gui/shell/taskstore.h"
#include "support/nulldialogs.h"
#include "support/sampletask.h"

#include "core/division/inst.h"
#include "core/storage/instmanager.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/userinfo.h"
#include "core/taskfile/taskfilelock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>

namespace {

using shots::Save;

// Grabs the modal window that action opens, then answers it with button.
void SaveModal(const QString& name, QMessageBox::StandardButton button, const std::function<void()>& action)
{
    QTimer::singleShot(100, [name, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Save(box, name);
            box->done(button);
        }
    });
    action();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);
    QTemporaryDir dir;
    QString error;
    if (!shots::SignInDemoUser(dir, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString dataRoot = dir.filePath(QStringLiteral("data"));
    {
        TInstManager manager;
        TNullDialogFactory dialogs;
        TResultViewFactory views;
        TFormMain form(manager, dialogs, views, [] { return true; });
        form.SetUserDataRoot(dataRoot);
        form.SetProgramFolder(dir.path());
        form.SetUrlOpener([](const QUrl&) {});
        form.setWindowTitle(QStringLiteral("ZebClient"));
        form.resize(1100, 720);
        form.show();
        form.DoAfterUserLogin();

        std::unique_ptr<TInst> sample = testsupport::SampleTask(&error);
        if (!sample) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        TInstDocument* doc = form.AddInstTab(manager.AdoptInst(std::move(sample)))->Document();
        testsupport::DivideSampleTask(*doc, &error);
        // Two saved files for the recent list, then a change: the caption is marked.
        for (const QString& name :
             {QStringLiteral("初一年级分班.zebtask"), QStringLiteral("初一年级分班（周五调整）.zebtask")}) {
            TFileDialog::SetNextFileName(dir.filePath(name));
            form.SaveTaskAs();
        }
        const TInst& inst = doc->Inst();
        {
            // Another program changes the file (a zeb swap, another copy): the first change says who.
            TTaskFileLock elsewhere(doc->FilePath());
            elsewhere.TryLock(0, nullptr);
            SaveModal(QStringLiteral("taskfile-lock-held"), QMessageBox::Ok, [&] {
                doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front());
            });
        }
        Save(&form, QStringLiteral("taskfile-main-changed"));

        auto* openButton = form.findChild<QToolButton*>(QStringLiteral("openTaskToolButton"));
        QTimer::singleShot(200, [&] {
            QApplication::processEvents();
            if (QMenu* menu = form.RecentMenu(); menu->isVisible()) {
                Save(&form, QStringLiteral("taskfile-recent-window"));
                Save(menu, QStringLiteral("taskfile-recent-menu"));
                menu->close();
            }
        });
        openButton->showMenu();

        SaveModal(QStringLiteral("taskfile-save-question"), QMessageBox::Cancel,
                  [&] { form.CloseInstTab(0); });
        // Left as a crashed run would leave it: the autosave stays, its lock is that of a dead run.
        doc->findChild<TTaskAutosave*>()->Flush();
        const QString session = QFileInfo(doc->findChild<TTaskAutosave*>()->Path()).absolutePath();
        const QString copy = session + QStringLiteral("-copy");
        QDir().mkpath(copy);
        QFile::copy(doc->findChild<TTaskAutosave*>()->Path(), copy + QStringLiteral("/1.zebtask"));

        TInstManager manager2;
        TFormMain second(manager2, dialogs, views, [] { return true; });
        second.SetUserDataRoot(dataRoot);
        second.setWindowTitle(QStringLiteral("ZebClient"));
        second.resize(1100, 720);
        second.show();
        SaveModal(QStringLiteral("taskfile-restore-question"), QMessageBox::Yes,
                  [&] { second.DoAfterUserLogin(); });
        Save(&second, QStringLiteral("taskfile-restored"));
        StorageContext().SetCurrentUser(nullptr);
        ResetTheCKBook();
    }
    return 0;
}
