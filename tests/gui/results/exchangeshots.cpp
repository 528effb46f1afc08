// Pictures of the dialog "调班" over the sample grade, divided, with the best and the last of the
// proposed partners selected and what each exchange would change: gui_results_exchangeshots OUTDIR
#include "gui/results/exchangeform.h"
#include "gui/shell/instdocument.h"
#include "support/sampletask.h"

#include "../shotsupport.h"

#include "core/division/ban.h"
#include "core/division/inst.h"
#include "core/division/student.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    QString error;
    const std::unique_ptr<TInst> inst = testsupport::SampleTask(&error);
    if (!inst) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TInstDocument doc(inst.get());
    if (!testsupport::DivideSampleTask(doc, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // A student of class 1 without a preset moves to class 2.
    TStudent* student = nullptr;
    for (TStudent* s : inst->Bans()[0]->Students())
        if (s->BWK() == bwkUnmeaning) {
            student = s;
            break;
        }
    TfmSettledExchange dialog(doc, student, inst->Bans()[1]);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("partnerListWidget"));
    if (!list || list->count() == 0) {
        std::fprintf(stderr, "no partner proposed\n");
        return 1;
    }
    dialog.show();
    list->setCurrentRow(0);
    shots::Save(&dialog, QStringLiteral("exchange-best"));
    list->setCurrentRow(list->count() - 1);
    list->scrollToItem(list->currentItem());
    shots::Save(&dialog, QStringLiteral("exchange-last"));
    return 0;
}
