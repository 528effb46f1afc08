// Writes pictures of a task tab over the sample grade, divided, into the folder given as the only
// argument, for looking at them: QT_QPA_PLATFORM=offscreen gui_shell_insttabshots /tmp/shots
#include "results/resultviewfactory.h"
#include "shell/look.h"
#include "shell/dialogfactory.h"
#include "shell/instdocument.h"
#include "shell/insttab.h"

#include "common/randomsource.h"
#include "division/inst.h"
#include "import/fnmrulebook.h"
#include "import/taskbuilder.h"
#include "import/thefnmrulebook.h"
#include "pronunciation/ziyinmanager.h"
#include "sheetio/workbook.h"

#include <QApplication>
#include <QDir>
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
    ApplyZebLook(app); // the look ZebClient has
    if (argc < 2) {
        std::fprintf(stderr, "usage: gui_shell_insttabshots OUTDIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);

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
    pg.resize(1100, 640);
    TNoDialogs dialogs;
    TResultViewFactory views;
    auto* tab = new TInstTab(std::make_unique<TInstDocument>(built.Inst.get()), dialogs, views, &pg);
    pg.show();
    tab->Document()->SetNextRunSeed(1);
    if (!tab->Document()->Divide(built.Inst->Prefs().TripLimit(), nullptr, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTabWidget* inner = tab->TheInstForm()->pg();
    const QStringList names{QStringLiteral("insttab-students"), QStringLiteral("insttab-class1"),
                            QStringLiteral("insttab-ret")};
    const QList<int> pages{0, 1, inner->indexOf(tab->TheInstForm()->AspectTabOfRet())};
    for (int i = 0; i < pages.size(); ++i) {
        inner->setCurrentIndex(pages[i]);
        QApplication::processEvents();
        const QString file = QDir(outDir).filePath(names[i] + QStringLiteral(".png"));
        if (!pg.grab().save(file))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    delete tab;
    return 0;
}
