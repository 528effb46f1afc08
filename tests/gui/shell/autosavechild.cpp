// The program a test kills: signs in, opens the sample grade in a main window, divides it, makes
// one hand exchange, waits for the autosave to be written, prints
//   autosaved <placement digest>
// and waits to be killed. Arguments: DATABASE USER PASSWORD DATAROOT [TASKFILE]; with TASKFILE
// (the sample as testsupport::DividedSampleTaskFile() writes it) it opens that division instead of
// dividing again.

#include "gui/results/resultviewfactory.h"
#include "gui/shell/formmain.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/taskstore.h"
#include "support/nulldialogs.h"
#include "support/placementdigest.h"
#include "support/sampletask.h"

#include "core/division/inst.h"
#include "core/storage/instmanager.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: %s DATABASE USER PASSWORD DATAROOT [TASKFILE]\n", argv[0]);
        return 2;
    }
    StorageContext().SetDBSettings(TDBSettings::Embedded(args[1]));
    ResetTheCKBook();
    QString error;
    if (!TrySignInAsCurrentUser(args[2], args[3], &error)) {
        std::fprintf(stderr, "sign-in: %s\n", qPrintable(error));
        return 1;
    }
    TInstManager manager;
    TNullDialogFactory dialogs;
    TResultViewFactory views;
    TFormMain form(manager, dialogs, views, [] { return true; });
    form.SetUserDataRoot(args[4]);
    form.show();
    form.DoAfterUserLogin();

    const bool divided = args.size() == 6;
    TTaskFileExtras extras;
    std::unique_ptr<TInst> sample =
        divided ? LoadTaskFile(args[5], &extras, &error) : testsupport::SampleTask(&error);
    if (!sample) {
        std::fprintf(stderr, "sample: %s\n", qPrintable(error));
        return 1;
    }
    TInstTab* tab = form.AddInstTab(manager.AdoptInst(std::move(sample)));
    TInstDocument* doc = tab->Document();
    if (divided) {
        testsupport::MarkAsJustDivided(*doc, extras);
    } else if (!testsupport::DivideSampleTask(*doc, &error)) {
        std::fprintf(stderr, "divide: %s\n", qPrintable(error));
        return 1;
    }
    const TInst& inst = doc->Inst();
    if (!doc->ExchangeSettled(inst.Bans()[0]->Students().front(), inst.Bans()[1]->Students().front())) {
        std::fprintf(stderr, "exchange refused\n");
        return 1;
    }
    // The autosave's own timer writes it.
    const TTaskAutosave* autosave = doc->findChild<TTaskAutosave*>();
    const QString path = autosave->Path();
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(path).size() == 0 || autosave->Pending()) {
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "no autosave at %s\n", qPrintable(path));
            return 1;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::printf("autosaved %s\n", qPrintable(testsupport::PlacementDigest(inst)));
    std::fflush(stdout);
    return QApplication::exec();
}
