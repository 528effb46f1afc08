// Writes pictures of a task tab over the sample grade, divided, into the folder given as the only
// argument, for looking at them: QT_QPA_PLATFORM=offscreen gui_shell_insttabshots /tmp/shots
#include "gui/shell/insttab.h"
#include "support/sampletask.h"

#include "../shotsupport.h"

#include <QApplication>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    testsupport::TSampleTaskTab sample;
    QString error;
    if (!sample.Open(QSize(1100, 640), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTabWidget& pg = sample.Pg;
    TInstTab* tab = sample.Tab;
    QTabWidget* inner = tab->TheInstForm()->pg();
    const QStringList names{QStringLiteral("insttab-students"), QStringLiteral("insttab-class1"),
                            QStringLiteral("insttab-ret")};
    const QList<int> pages{
        0, inner->indexOf(tab->TheInstForm()->AspectTabsOfBan().value(sample.Inst->Bans()[0])),
        inner->indexOf(tab->TheInstForm()->AspectTabOfRet())};
    for (int i = 0; i < pages.size(); ++i) {
        inner->setCurrentIndex(pages[i]);
        QApplication::processEvents();
        shots::Save(&pg, names[i]);
    }
    return 0;
}
