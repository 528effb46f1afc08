// Writes pictures of the main window over divided grades of many classes into the folder given as the
// first argument: 60 classes at 1366×768 (the common school screen) and at 1920×1080, 20 classes at
// 1366×768. Each shows the statistics page with its line on the evaluation and the warning line, the
// class selector opened, the all-students page with 预设标识 and the unmet wishes marked, a segment
// heading's tooltip, the list of warnings, and the progress window during the division and as
// polishing starts.
// For looking at them: xvfb-run -a -s "-screen 0 1920x1080x24" gui_shell_manyclassesshots /tmp/shots
#include "../shotsupport.h"
#include "../results/resultfixture.h"

#include "gui/results/resultgrid.h"
#include "gui/results/resultviewfactory.h"
#include "gui/results/studentlistmodel.h"
#include "gui/shell/banselector.h"
#include "gui/shell/formmain.h"
#include "gui/shell/guimessagesink.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/insttab.h"
#include "gui/shell/programdialogs.h"
#include "gui/shell/progressform.h"
#include "gui/shell/resultwarningsbar.h"
#include "gui/shell/startup.h"
#include "support/taskfactory.h"

#include "core/common/messagesink.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/divisionprogress.h"
#include "core/division/inst.h"
#include "core/storage/instmanager.h"
#include "core/storage/storagecontext.h"
#include "core/storage/theckbook.h"
#include "core/storage/userinfo.h"

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The window with a popup window (a menu, a tooltip) drawn where it stands on the screen.
void SaveWith(QWidget* window, QWidget* popup, const QString& name)
{
    Settle();
    QPixmap picture = window->grab();
    if (popup && popup->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(popup->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), popup->grab());
    }
    const QString path = QDir(shots::OutDir).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

QWidget* VisibleToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

struct TShot
{
    int Classes;
    int Students;
    QSize Size;
    QString Tag;
};

bool Picture(const TShot& shot, TInstManager& manager, TDialogFactory& dialogs, TAspectViewFactory& views,
             const QString& folder)
{
    TFormMain form(manager, dialogs, views, [] { return true; });
    form.SetProgramFolder(folder);
    form.SetUrlOpener([](const QUrl&) {});
    form.setWindowTitle(QStringLiteral("ZebClient"));
    form.resize(shot.Size);
    form.move(0, 0);
    form.show();
    form.DoAfterUserLogin();

    TUserPrefs prefs;
    prefs.PolishBudget = 200000;
    auto inst = testsupport::TaskOfGrade(
        testsupport::MakeSyntheticGrade(shot.Students, shot.Classes, 11, 0.01, 0.2), shot.Classes, prefs);
    resultfixture::AddFields(*inst);
    inst->SetTaskBrief(QStringLiteral("高一分班（%1班）").arg(shot.Classes));
    inst->SetInputWarnings({QStringLiteral("第1203行之后有空行，其后的5行未导入")});
    TInstTab* tab = form.AddInstTab(manager.AdoptInst(std::move(inst)));
    TInstDocument* doc = tab->Document();
    {
        // The top tenth of the total, and the students above its mean.
        TMSubject* total = doc->Inst().neoZKMSubject();
        std::vector<double> marks;
        for (const TStudent* s : doc->Inst().Students())
            marks.push_back(s->MSubjects()[static_cast<std::size_t>(total->Index())].MarkValue);
        std::sort(marks.begin(), marks.end(), std::greater<>());
        TMexparasPlan plan(&doc->Inst(), total, meH);
        while (plan.Count() > 0)
            plan.DelItem(plan.Item(0));
        TMPInterval top;
        top.LeftMark = marks.front();
        top.LeftIncluded = true;
        top.RightMark = marks[marks.size() / 10];
        top.RightIncluded = true;
        plan.AddItem(std::make_unique<TMexparaInfo>(false, QStringLiteral("前10%"), top));
        doc->ApplyMexparasPlan(total, meH, plan);
    }
    doc->SetNextRunSeed(3);
    QString error;
    bool divided = false;
    {
        // As 自动分班 runs it, the progress window pictured in the trips and as polishing starts.
        TProgressFormHolder progress(&form, DivisionRunTitle(), 100, Qt::NonModal);
        progress->SetStopOffered(true);
        QTimer poll;
        bool trips = false;
        bool polish = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TProgressForm* window = TProgressForm::Current();
            if (!window)
                return;
            if (!trips && window->Title() == DivisionRunTitle() && window->ProPercent() >= 50) {
                trips = true;
                shots::Save(window, QStringLiteral("many-%1-progress-division").arg(shot.Tag));
            } else if (!polish && window->Title() != DivisionRunTitle()) {
                polish = true;
                shots::Save(window, QStringLiteral("many-%1-progress-polish").arg(shot.Tag));
            }
        });
        poll.start(0);
        TStagedProgress staged = DivisionProgress(progress.Form());
        divided = doc->Divide(doc->Inst().Prefs().TripLimit(), &staged, &error);
    }
    if (!divided) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    TFormInst* inner = tab->TheInstForm();
    inner->pg()->setCurrentWidget(inner->AspectTabOfRet());
    SaveWith(&form, nullptr, QStringLiteral("many-%1-ret").arg(shot.Tag));

    // The class selector open over the page.
    TBanSelector* selector = inner->BanSelector();
    QMenu* popup = selector->Popup();
    popup->popup(selector->mapToGlobal(QPoint(selector->width(), selector->height())) -
                 QPoint(popup->sizeHint().width(), 0));
    SaveWith(&form, popup, QStringLiteral("many-%1-selector").arg(shot.Tag));
    popup->hide();

    // A segment heading's tooltip.
    auto* ret = inner->AspectTabOfRet()->TheAspectForm();
    if (auto* grid = ret->findChild<TResultGrid*>()) {
        QHeaderView* header = grid->Table()->horizontalHeader();
        const int last = header->count() - 1;
        grid->Table()->scrollTo(grid->Table()->model()->index(0, last));
        Settle();
        const QPoint at(header->sectionViewportPosition(last) + 8, header->height() - 6);
        QToolTip::showText(
            header->viewport()->mapToGlobal(at),
            grid->Table()->model()->headerData(last, Qt::Horizontal, Qt::ToolTipRole).toString(),
            header->viewport());
        SaveWith(&form, VisibleToolTip(), QStringLiteral("many-%1-segment-tooltip").arg(shot.Tag));
        QToolTip::hideText();
        grid->Table()->scrollTo(grid->Table()->model()->index(0, 0));
    }

    // The students, 优先 and 限定 first: 预设标识 beside 预设班级, unmet wishes coloured.
    inner->pg()->setCurrentWidget(inner->AspectTabOfStudents());
    if (auto* grid = inner->AspectTabOfStudents()->TheAspectForm()->findChild<TResultGrid*>()) {
        grid->SortBy(2, Qt::DescendingOrder);
        grid->GoToFirstRow();
        // The first 优先 student outside his wished class, in the middle of the page.
        QAbstractItemModel* rows = grid->Table()->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->index(r, 0).data(TStudentListModel::kUnmetWishRole).toBool()) {
                grid->Table()->scrollTo(rows->index(r, 1), QAbstractItemView::PositionAtCenter);
                grid->Table()->setCurrentIndex(rows->index(r, 1));
                break;
            }
    }
    SaveWith(&form, nullptr, QStringLiteral("many-%1-students").arg(shot.Tag));

    // The whole list of warnings.
    inner->WarningsBar()->ShowList();
    Settle();
    if (auto* list = form.findChild<QDialog*>(QStringLiteral("resultWarningsDialog"))) {
        shots::Save(list, QStringLiteral("many-%1-warnings").arg(shot.Tag));
        list->close();
    }
    doc->MarkSaved();
    form.DoBeforeUserLogout();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);
    qputenv("ZEB_PWHASH_FAST", "1");
    SetStartSeed(2026);
    QTemporaryDir dir;
    QString error;
    if (!shots::SignInDemoUser(dir, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    int status = 0;
    {
        TGuiMessageSink sink;
        TScopedMessageSink scopedSink(&sink);
        TInstManager manager;
        TProgramDialogFactory dialogs(manager);
        TResultViewFactory views;
        for (const TShot& shot : {TShot{60, 1800, QSize(1366, 728), QStringLiteral("60-1366")},
                                  TShot{20, 1000, QSize(1366, 728), QStringLiteral("20-1366")},
                                  TShot{60, 1800, QSize(1920, 1040), QStringLiteral("60-1920")}})
            if (!Picture(shot, manager, dialogs, views, dir.path()))
                status = 1;
    }
    StorageContext().SetCurrentUser(nullptr);
    ResetTheCKBook();
    return status;
}
