// Writes pictures of the main window into the folder given as the first argument: the start page, and a
// task of the sample grade divided into eight classes (second argument: the workbook; default
// examples/grade.xls). For looking at them: QT_QPA_PLATFORM=offscreen gui_shell_mainshots /tmp/shots
#include "gui/import/newinstform.h"
#include "gui/results/resultviewfactory.h"
#include "gui/shell/look.h"
#include "gui/shell/startup.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/formmain.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/messagebox.h"
#include "gui/shell/programdialogs.h"

#include "../shotsupport.h"

#include "core/common/messagesink.h"
#include "core/division/inst.h"
#include "core/storage/instmanager.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

void Save(QWidget* widget, const QString& dir, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ApplyZebLook(app); // the look ZebClient has
    QApplication::setApplicationName(QStringLiteral("ZebClient"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    const QString workbook = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                      : QStringLiteral(ZEB_TEST_DATA "/../../examples/grade.xls");
    QDir().mkpath(out);

    qputenv("ZEB_PWHASH_FAST", "1");
    SetStartSeed(2026); // as ZebClient --seed 2026: the same pictures on every run
    QTemporaryDir dir;
    QString error;
    if (!shots::SignInDemoUser(dir, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Message boxes are answered and noted, so that the run needs nobody.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            box->done(QMessageBox::Ok);
        }
    });
    boxes.start(20);

    {
        TGuiMessageSink sink;
        TScopedMessageSink scopedSink(&sink);
        TInstManager manager;
        TProgramDialogFactory dialogs(manager);
        TResultViewFactory views;
        TFormMain form(manager, dialogs, views, [] { return true; });
        form.SetProgramFolder(dir.path());
        form.SetUrlOpener([](const QUrl&) {});
        form.setWindowTitle(QStringLiteral("ZebClient"));
        form.show();
        form.DoAfterUserLogin();
        Save(&form, out, QStringLiteral("main-start"));

        // The wizard as a user goes through it, pictured empty, with the workbook chosen and imported.
        SetNewInstWizardDriver([&out](TFormCuNewInst& wizard) {
            wizard.show();
            Save(&wizard, out, QStringLiteral("wizard-empty"));
            wizard.ChooseFile();
            Save(&wizard, out, QStringLiteral("wizard-chosen"));
            if (!wizard.ImportData())
                return false;
            Save(&wizard, out, QStringLiteral("wizard-imported"));
            return wizard.CreateInst();
        });
        TFileDialog::SetNextFileName(workbook);
        form.NewInst(8);
        SetNewInstWizardDriver({});
        if (!form.ActiveInst()) {
            std::fprintf(stderr, "no task was created\n");
            return 1;
        }
        Save(&form, out, QStringLiteral("main-task"));
        TFormInst* inst = form.ActiveInstForm();
        inst->pg()->setCurrentIndex(0);
        Save(&form, out, QStringLiteral("main-task-students"));
        inst->pg()->setCurrentWidget(inst->AspectTabsOfBan().value(form.ActiveInst()->Bans()[0]));
        Save(&form, out, QStringLiteral("main-task-class"));
        // 导出结果's arrow: the workbook, the fairness report, its print.
        if (auto* button = form.findChild<QToolButton*>(QStringLiteral("exportToolButton"));
            button && button->menu()) {
            button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
            Save(button->menu(), out, QStringLiteral("main-export-menu"));
            button->menu()->hide();
        }
        // 学生: late arrivals, students who leave, corrections.
        if (auto* button = form.findChild<QToolButton*>(QStringLiteral("studentsToolButton"));
            button && button->menu()) {
            button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
            Save(button->menu(), out, QStringLiteral("main-students-menu"));
            button->menu()->hide();
        }
        StorageContext().SetCurrentUser(nullptr);
        ResetTheCKBook();
    }
    return 0;
}
