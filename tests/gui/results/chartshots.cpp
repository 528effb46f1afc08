// Writes pictures of the chart page of a task tab and of the export's questions into the folder given as
// the first argument: the sample grade divided into eight classes (its total, a chosen subject, the
// segment and category bars), a synthetic grade of 60 classes, the overwrite question, a failed
// export and the page of a cleared result.
// For looking at them: QT_QPA_PLATFORM=offscreen gui_results_chartshots /tmp/shots
#include "../shotsupport.h"

#include "gui/import/newinstform.h"
#include "gui/results/chartview.h"
#include "gui/shell/filedialog.h"
#include "gui/shell/formmain.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/programdialogs.h"
#include "gui/shell/startup.h"
#include "support/nulldialogs.h"
#include "support/taskfactory.h"

#include "core/common/messagesink.h"
#include "core/storage/instmanager.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/useradmin.h"
#include "core/storage/userinfo.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The chart page is what is pictured; the other pages stay empty.
class TChartViews : public TAspectViewFactory
{
public:
    TFormInstAspect* CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan*, QWidget* parent) override
    {
        return kind == iatkChart ? CreateChartView(doc, parent) : nullptr;
    }
};

TFormInstChart* ShowChartPage(TFormInst* form)
{
    form->pg()->setCurrentWidget(form->AspectTabOfChart());
    QApplication::processEvents();
    return qobject_cast<TFormInstChart*>(form->AspectTabOfChart()->TheAspectForm());
}

void Choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    else
        std::fprintf(stderr, "no choice %s\n", qPrintable(text));
}

// Pictures the message boxes as they come, each under the next name, and answers them.
class TBoxShots
{
public:
    TBoxShots()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(20);
    }
    void Expect(const QString& name, QMessageBox::StandardButton answer) { FNext.append({name, answer}); }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("zebShot").toBool())
            return;
        box->setProperty("zebShot", true);
        std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!FNext.isEmpty()) {
            const auto next = FNext.takeFirst();
            shots::Save(box, next.first);
            answer = next.second;
        }
        box->done(answer);
    }

    QTimer FTimer;
    QList<QPair<QString, QMessageBox::StandardButton>> FNext;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);
    const QString workbook = QStringLiteral(ZEB_TEST_DATA "/../../examples/grade.xls");

    qputenv("ZEB_PWHASH_FAST", "1");
    SetStartSeed(2026); // the same pictures on every run
    QTemporaryDir dir;
    QString error;
    if (!shots::SignInDemoUser(dir, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TBoxShots boxes;

    {
        TGuiMessageSink sink;
        TScopedMessageSink scopedSink(&sink);
        TInstManager manager;
        TProgramDialogFactory dialogs(manager);
        TChartViews views;
        TFormMain form(manager, dialogs, views, [] { return true; });
        form.SetProgramFolder(dir.path());
        form.SetUrlOpener([](const QUrl&) {});
        form.setWindowTitle(QStringLiteral("ZebClient"));
        form.resize(1180, 760);
        form.show();
        form.DoAfterUserLogin();

        SetNewInstWizardDriver([](TFormCuNewInst& wizard) {
            wizard.ChooseFile();
            return wizard.ImportData() && wizard.CreateInst();
        });
        TFileDialog::SetNextFileName(workbook);
        form.NewInst(8);
        SetNewInstWizardDriver({});
        if (!form.ActiveInst()) {
            std::fprintf(stderr, "no task was created\n");
            return 1;
        }
        TFormInstChart* chart = ShowChartPage(form.ActiveInstForm());
        if (!form.ActiveInst()->Executed()) {
            form.Divide();
            chart = ShowChartPage(form.ActiveInstForm());
        }
        shots::Save(&form, QStringLiteral("chart-sample"));
        Choose(chart->SubjectComboBox(), QStringLiteral("数学"));
        Choose(chart->CountComboBox(), QStringLiteral("性别"));
        shots::Save(&form, QStringLiteral("chart-sample-math-sex"));

        // Export over an existing file: the question; then into a folder that does not exist.
        const QString existing = dir.filePath(QStringLiteral("一年级_分班结果.xls"));
        QFile old(existing);
        if (old.open(QIODevice::WriteOnly))
            old.write("earlier");
        old.close();
        boxes.Expect(QStringLiteral("export-overwrite"), QMessageBox::No);
        TFileDialog::SetNextFileName(existing);
        form.Export();
        boxes.Expect(QStringLiteral("export-failed"), QMessageBox::Ok);
        TFileDialog::SetNextFileName(dir.filePath(QStringLiteral("无此文件夹/一年级_分班结果.xls")));
        form.Export();
        // A cleared result: the empty state.
        form.ActiveDocument()->ClearResult();
        ShowChartPage(form.ActiveInstForm());
        shots::Save(&form, QStringLiteral("chart-undivided"));
        StorageContext().SetCurrentUser(nullptr);
        ResetTheCKBook();
    }

    // Sixty classes: the page scrolls instead of squeezing the boxes.
    auto inst = testsupport::MakeSyntheticTask(3000, 60, 7);
    inst->SetTaskBrief(QStringLiteral("高一"));
    TInstDocument doc(inst.get());
    TNullDialogFactory noDialogs;
    TChartViews views;
    TFormInst form(&doc, noDialogs, views);
    form.resize(1180, 700);
    form.show();
    doc.SetNextRunSeed(1);
    if (!doc.Divide(5, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TFormInstChart* chart = ShowChartPage(&form);
    Choose(chart->CountComboBox(), QStringLiteral("性别"));
    shots::Save(&form, QStringLiteral("chart-60classes"));
    const QString whole = QDir(shots::OutDir).filePath(QStringLiteral("chart-60classes-whole.png"));
    if (!chart->SaveImage(whole, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return 0;
}
