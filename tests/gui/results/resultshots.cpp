// Writes pictures of the three result views of the sample grade, divided, into the folder given as the
// only argument, for looking at them: QT_QPA_PLATFORM=offscreen gui_results_resultshots /tmp/shots
#include "results/forminststudents.h"
#include "results/resultgrid.h"
#include "results/resultviewfactory.h"
#include "shell/dialogfactory.h"
#include "shell/instdocument.h"
#include "shell/insttab.h"

#include "../shotsupport.h"

#include "division/inst.h"
#include "import/fnmrulebook.h"
#include "import/taskbuilder.h"
#include "import/thefnmrulebook.h"
#include "pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QPainter>
#include <QTabWidget>

#include <cstdio>

namespace {

class TNoDialogs : public TDialogFactory
{
public:
    bool RunNewInstWizard(QWidget*, TInst&) override { return false; }
    void RunCountMexparas(QWidget*, TInstDocument&, TMSubject&, TMextremeKind) override {}
    void RunTentativeMexparas(QWidget*, TInstDocument&, TMSubject&, TMextremeKind) override {}
    void RunSans(QWidget*, TInstDocument&) override {}
    void RunRefine(QWidget*, TInstDocument&) override {}
    void RunFNMRuleBook(QWidget*) override {}
    void RunXingmingMarkWarningSetting(QWidget*, TUserInfo&) override {}
    void RunUserSettingMEX(QWidget*, TUserInfo&) override {}
    void RunPolyphoneReadings(QWidget*) override {}
};

} // namespace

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

    QTabWidget pg;
    pg.setTabPosition(QTabWidget::South);
    pg.resize(1180, 660);
    TNoDialogs dialogs;
    TResultViewFactory views;
    auto* tab = new TInstTab(std::make_unique<TInstDocument>(built.Inst.get()), dialogs, views, &pg);
    pg.show();
    tab->Document()->SetNextRunSeed(1);
    if (!tab->Document()->Divide(built.Inst->Prefs().TripLimit(), nullptr, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TFormInst* form = tab->TheInstForm();
    QTabWidget* inner = form->pg();
    // A page shown the first time settles its layout (the grid's scroll bar comes or goes once its
    // columns are measured) before it is pictured.
    auto savePage = [&](int page, const QString& name) {
        inner->setCurrentIndex(page);
        QApplication::processEvents();
        shots::Save(&pg, name);
    };
    savePage(0, QStringLiteral("results-students"));
    savePage(1, QStringLiteral("results-class1"));
    savePage(inner->count() - 1, QStringLiteral("results-ret"));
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
    delete tab;
    return 0;
}
