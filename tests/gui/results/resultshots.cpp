// Writes pictures of the three result views of the sample grade, divided, into the folder given as the
// only argument, for looking at them: QT_QPA_PLATFORM=offscreen gui_results_resultshots /tmp/shots
#include "gui/results/forminststudents.h"
#include "gui/results/resultgrid.h"
#include "gui/shell/insttab.h"
#include "support/sampletask.h"

#include "../shotsupport.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QPainter>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    testsupport::TSampleTaskTab sample;
    QString error;
    if (!sample.Open(QSize(1180, 660), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTabWidget& pg = sample.Pg;
    TInstTab* tab = sample.Tab;
    TFormInst* form = tab->TheInstForm();
    QTabWidget* inner = form->pg();
    // A page shown the first time settles its layout (the grid's scroll bar comes or goes once its
    // columns are measured) before it is pictured.
    auto savePage = [&](int page, const QString& name) {
        inner->setCurrentIndex(page);
        QApplication::processEvents();
        shots::Save(&pg, name);
    };
    savePage(inner->indexOf(form->AspectTabOfStudents()), QStringLiteral("results-students"));
    savePage(inner->indexOf(form->AspectTabsOfBan().value(sample.Inst->Bans()[0])),
             QStringLiteral("results-class1"));
    savePage(inner->indexOf(form->AspectTabOfRet()), QStringLiteral("results-ret"));
    // Scrolled to the segment columns: their shared titles, the footers following the columns.
    if (auto* ret = form->AspectTabOfRet()->TheAspectForm()->findChild<TResultGrid*>()) {
        ret->HorizontalBar()->setValue(ret->HorizontalBar()->maximum());
        shots::Save(&pg, QStringLiteral("results-ret-scrolled"));
    }

    // The exchange menu of a settled-class cell, over the all-students view.
    inner->setCurrentIndex(0);
    QApplication::processEvents();
    auto* students = static_cast<TFormInstStudents*>(form->AspectTabOfStudents()->TheAspectForm());
    TResultTableView* table = students->Grid()->Table();
    const QModelIndex cell =
        table->model()->index(3, students->Grid()->FindColumn(QStringLiteral("录取班级")));
    const QRect rect = table->visualRect(cell);
    students->PopUpExchangeMenu(cell, table->viewport()->mapToGlobal(rect.bottomLeft()));
    QApplication::processEvents();
    if (QMenu* menu = students->ExchangeMenu()) {
        // The menu is a window of its own: the picture puts it where it pops up.
        QPixmap picture = pg.grab();
        QPainter painter(&picture);
        painter.drawPixmap(pg.mapFromGlobal(menu->pos()), menu->grab());
        painter.end();
        picture.save(QDir(shots::OutDir).filePath(QStringLiteral("results-exchangemenu.png")));
        menu->hide();
    }
    return 0;
}
