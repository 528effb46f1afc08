// Writes a picture of the print preview of the fairness report of the sample grade, divided, into
// the folder given as the only argument: QT_QPA_PLATFORM=offscreen gui_results_reportshots /tmp/shots
#include "gui/results/reportcommand.h"
#include "support/sampletask.h"

#include "../shotsupport.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    QString error;
    std::unique_ptr<TInst> inst = testsupport::SampleTask(&error);
    if (!inst) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TInstDocument doc(inst.get());
    if (!testsupport::DivideSampleTask(doc, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The preview is modal: picture it once it has laid out its pages, then close it.
    QTimer::singleShot(300, [] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        preview->resize(1100, 760);
        QApplication::processEvents();
        shots::Save(preview, QStringLiteral("report-print-preview"));
        if (auto* pages = preview->findChild<QPrintPreviewWidget*>()) {
            pages->setViewMode(QPrintPreviewWidget::SinglePageView);
            pages->setCurrentPage(2);
            pages->fitInView();
            QApplication::processEvents();
            shots::Save(preview, QStringLiteral("report-print-preview-page2"));
        }
        preview->reject();
    });
    PrintFairnessReport(nullptr, doc);
    return 0;
}
