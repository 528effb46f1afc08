// Pictures of what a newcomer meets in the first hour, at the size of a common school screen
// (1366×768) and a larger one: the sign-in after the first account, the new-task menu with
// 其他班数…, its dialog, the wizard with the findings docked below the grid and the question
// before an import is thrown away, the task tab after the division, and the user guide.
// QT_QPA_PLATFORM=offscreen gui_shell_firsthourshots /tmp/shots
#include "gui/import/newinstform.h"
#include "gui/import/xmtablemodel.h"
#include "gui/import/xmtableview.h"
#include "gui/results/resultviewfactory.h"
#include "gui/shell/classcountform.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/formmain.h"
#include "gui/shell/guidewindow.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/insttab.h"
#include "gui/shell/loginform.h"
#include "gui/shell/look.h"
#include "gui/shell/programdialogs.h"
#include "gui/shell/startup.h"

#include "../shotsupport.h"

#include "core/common/messagesink.h"
#include "core/import/xmtable.h"
#include "core/storage/instmanager.h"
#include "core/storage/localsettings.h"
#include "core/storage/settingscipher.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/userinfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>

namespace {

// Filled once in main() after shots::Begin() has received the arguments; Save() joins it with each
// picture's name.
QString gOut;

void Save(QWidget* widget, const QString& name)
{
    // The widget is shown and the pending events are run before grab(), so that layout and first
    // paint are done. A picture that cannot be written is reported on stderr and the run goes on
    // with the next one.
    widget->show();
    QApplication::processEvents();
    const QString path = QDir(gOut).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The next modal window, pictured and answered.
void WhenModal(const QString& name, QMessageBox::StandardButton answer)
{
    // Must be called before the code that opens the window, because that code blocks in its own
    // event loop. The timer looks after 20 ms and sets itself again until a modal window is up;
    // the lambda copies its arguments because WhenModal() has returned by then.
    QTimer::singleShot(20, [name, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            WhenModal(name, answer);
            return;
        }
        // Marked before Save(), which runs events: the timer in main() could otherwise fire during
        // the picture and answer the box with OK.
        modal->setProperty("pictured", true);
        Save(modal, name);
        // QMessageBox is itself a QDialog, so it is tried first; otherwise it would be rejected
        // instead of receiving the chosen answer.
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->done(answer);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

} // namespace

int main(int argc, char* argv[])
{
    TChineseSystemLocale chinese;
    QApplication app(argc, argv);
    chinese.Release();
    shots::Begin(app, argc, argv);
    gOut = shots::OutDir;

    qputenv("ZEB_PWHASH_FAST", "1");
    SetStartSeed(2026);
    QTemporaryDir dir;
    QString error;
    if (!shots::SignInDemoUser(dir, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        // The settings file lies in the temporary folder and uses a fixed key of 32 equal bytes,
        // so no key file is needed. The block ends before the next window is made, which removes
        // the login form and its settings first.
        TLocalSettings settings(dir.filePath(QStringLiteral("ZebClient.culi")),
                                *TSettingsCipher::FromKey(QByteArray(32, '\x11')));
        TLoginForm login(settings);
        login.SetFirstAccount(QStringLiteral("admin"));
        Save(&login, QStringLiteral("signin-first-account"));
    }
    {
        TClassCountForm count(20);
        Save(&count, QStringLiteral("class-count"));
    }

    // The other message boxes (created, divided) are answered and noted.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && !box->property("pictured").toBool()) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            box->done(QMessageBox::Ok);
        }
    });
    // At 200 ms this timer is ten times slower than the one in WhenModal(), so a box waiting for
    // its picture is normally reached and marked there first.
    boxes.start(200);
    TGuiMessageSink sink;
    TScopedMessageSink scopedSink(&sink);
    TInstManager manager;
    TProgramDialogFactory dialogs(manager);
    TResultViewFactory views;
    {
        TFormMain form(manager, dialogs, views, [] { return true; });
        form.SetProgramFolder(dir.path());
        form.SetUrlOpener([](const QUrl&) {});
        form.setWindowTitle(QStringLiteral("ZebClient"));
        // 0 lets the division follow the creation of a task without a question, so the pictures
        // taken after NewInst() show a divided task.
        StorageContext().CurrentUser()->Prefs().自动分班时机 = 0;
        form.resize(1366, 728);
        form.show();
        form.DoAfterUserLogin();
        // popup() returns at once, unlike exec(), so the open menu can be pictured and hidden by
        // the next lines.
        form.pmNew()->popup(form.mapToGlobal(QPoint(8, 60)));
        Save(form.pmNew(), QStringLiteral("newtask-menu"));
        form.pmNew()->hide();

        // A list with careless cells: the findings below the grid, red cells, then the question
        // before the import is thrown away; then the corrected list is created.
        const QString careless = dir.filePath(QStringLiteral("高一名单.csv"));
        QFile f(careless);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray rows = "姓名,性别,预设班级,语文,数学,英语\n";
        // Twenty surnames with three given names make 60 different names: row 25 takes surname 5
        // and given name 1 and becomes 杨芳明.
        const char* surnames[] = {"张", "王", "李", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                  "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
        const char* given[] = {"伟", "芳", "娜"};
        for (int i = 0; i < 60; ++i) {
            const QByteArray name =
                i == 6 ? QByteArray() : QByteArray(surnames[i % 20]) + given[i / 20] + "明";
            // The marks are computed so that each run shows the same list: this one lies between
            // 60 and 100, for example 97 in row 1. The careless cells are the dash in row 2, the
            // class 25 of only 20 in row 4, the empty name in row 6, and the marks of rows 9 and
            // 14; class 3 in row 11 is valid.
            const QByteArray chinese = i == 2 ? QByteArray("—") : QByteArray::number(60 + (i * 37) % 41);
            const QByteArray math = i == 9    ? QByteArray("88%")
                                    : i == 14 ? QByteArray("1e308")
                                              : QByteArray::number(55 + (i * 53) % 46);
            const QByteArray preset = i == 4 ? QByteArray("25") : i == 11 ? QByteArray("3") : QByteArray();
            rows += name + (i % 2 ? ",女," : ",男,") + preset + ',' + chinese + ',' + math + ',' +
                    QByteArray::number(50 + (i * 29) % 51) + '\n';
        }
        f.write(rows);
        f.close();
        // Stands for the user while form.NewInst(20) below runs the wizard; the value returned
        // tells whether the task was created.
        SetNewInstWizardDriver([&careless](TFormCuNewInst& wizard) {
            for (const QSize size : {QSize(900, 640), QSize(1200, 800)}) {
                wizard.resize(size);
                wizard.show();
                if (!wizard.SetXLSFileName(careless) || !wizard.ImportData())
                    return false;
                // The result is ignored because the call is made to bring up the findings, which
                // are then pictured. After the smaller size the import is discarded and cleared,
                // so the second pass starts from an empty wizard; its rows stay for the
                // corrections that follow.
                wizard.CreateInst();
                Save(&wizard, QStringLiteral("wizard-findings-%1").arg(size.width()));
                if (size.width() == 900) {
                    WhenModal(QStringLiteral("wizard-discard-question"), QMessageBox::Discard);
                    wizard.reject();
                    wizard.ClearData();
                }
            }
            // Corrected in the grid: the list follows at once.
            auto set = [&wizard](int row, const char* field, const char* text) {
                const int column = wizard.XMTable().FieldIndexByName(QString::fromUtf8(field));
                wizard.Model()->setData(wizard.Model()->index(row, column), QString::fromUtf8(text));
            };
            set(2, "语文", "75");
            set(6, "姓名", "赵伟明");
            set(9, "数学", "88");
            // Rows 4 and 14 are still wrong at this point, so the picture shows a shorter list of
            // findings, not an empty one. They are corrected next, before CreateInst() is called
            // for the result.
            wizard.RecheckRecords();
            Save(&wizard, QStringLiteral("wizard-findings-corrected"));
            set(4, "预设班级", "2");
            set(14, "数学", "98");
            wizard.RecheckRecords();
            return wizard.CreateInst();
        });
        TFileDialog::SetNextFileName(careless);
        form.NewInst(20);
        // The driver refers to the local file name, so it is removed as soon as NewInst() has
        // returned.
        SetNewInstWizardDriver({});
        if (!form.ActiveInst()) {
            std::fprintf(stderr, "no task was created\n");
            return 1;
        }
        Save(&form, QStringLiteral("main-divided-1366"));
        form.resize(1920, 1040);
        Save(&form, QStringLiteral("main-divided-1920"));

        form.Help();
        if (auto* guide = form.findChild<TGuideWindow*>()) {
            Save(guide, QStringLiteral("guide"));
            guide->Browser()->scrollToAnchor(QStringLiteral("figures"));
            Save(guide, QStringLiteral("guide-figures"));
            guide->close();
        }
    }
    // The main window has gone with its block; the user and the book are released before the
    // temporary folder is deleted on return.
    StorageContext().SetCurrentUser(nullptr);
    ResetTheCKBook();
    return 0;
}
