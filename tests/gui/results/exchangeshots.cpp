// Pictures of the dialog "调班" over the sample grade, divided, with the best and the last of the
// proposed partners selected and what each exchange would change: gui_results_exchangeshots OUTDIR
#include "results/exchangeform.h"
#include "shell/instdocument.h"

#include "../shotsupport.h"

#include "division/ban.h"
#include "division/inst.h"
#include "division/student.h"
#include "import/fnmrulebook.h"
#include "import/taskbuilder.h"
#include "import/thefnmrulebook.h"
#include "pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    QString error;
    const QString path = QStringLiteral(ZEB_EXAMPLES "/grade.xls");
    const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(path, &error);
    if (!book) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto rules = DefaultFNMRuleBook();
    auto readings = Default字音Manager();
    TTaskBuildRequest request;
    request.Sheet = book->Sheets.first();
    request.SourceFileName = path;
    // The sample's preset classes are named 1 … 8.
    for (int i = 1; i <= 8; ++i)
        request.ClassNames << QString::number(i);
    request.Readings = readings.get();
    TTaskBuildResult built = BuildTask(request, TCKBook::Defaults(), TUserPrefs(), *rules);
    if (!built.Inst) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(built.Error), qPrintable(built.Findings.join(u'\n')));
        return 1;
    }
    TInstDocument doc(built.Inst.get());
    doc.SetNextRunSeed(1);
    if (!doc.Divide(built.Inst->Prefs().TripLimit(), nullptr, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // A student of class 1 without a preset moves to class 2.
    const TInst& inst = doc.Inst();
    TStudent* student = nullptr;
    for (TStudent* s : inst.Bans()[0]->Students())
        if (s->BWK() == bwkUnmeaning) {
            student = s;
            break;
        }
    TfmSettledExchange dialog(doc, student, inst.Bans()[1]);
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
