#include "gui/shell/insttab.h"

#include "gui/shell/banorder.h"
#include "gui/shell/banselector.h"
#include "gui/shell/dialogfactory.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/progressform.h"
#include "gui/shell/resultwarningsbar.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/mexpara.h"
#include "core/balancing/msubject.h"
#include "core/division/inst.h"

#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

TFormInstAspect::TFormInstAspect(TInstDocument* doc, QWidget* parent) : QWidget(parent), FDocument(doc) {}

TInstAspectTab::TInstAspectTab(TFormInst* form, TInstAspectTabKind kind, TBan* ban, bool immedAspectForm)
    : QWidget(nullptr), FForm(form), FTabKind(kind), FBan(ban)
{
    // The layout has to be in place before CreateTheAspectForm runs, since that adds the view
    // through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (immedAspectForm)
        CreateTheAspectForm();
}

QString TInstAspectTab::Caption() const
{
    switch (FTabKind) {
    case iatkStudnets:
        return QStringLiteral("全体学生");
    case iatkBan:
        return FBan ? FBan->Name() : QString();
    case iatkRet:
        return QStringLiteral("各班录取情况统计");
    case iatkChart:
        return QStringLiteral("图表");
    }
    return QString();
}

void TInstAspectTab::CreateTheAspectForm()
{
    // Selecting a page calls this every time, so the check keeps a page to a single view.
    if (FAspectForm)
        return;
    // The page is the view's parent. If the factory returns null the page stays empty, and the
    // next selection asks the factory again.
    FAspectForm = FForm->Views().CreateView(FTabKind, FForm->Document(), FBan, this);
    if (FAspectForm)
        layout()->addWidget(FAspectForm);
}

// A page without a view drops the call; nothing is kept for a view made later. The three methods
// below work the same way.
void TInstAspectTab::DoOfExecuted()
{
    if (FAspectForm)
        FAspectForm->DoOfExecuted();
}

void TInstAspectTab::DoOfUnExecuted()
{
    if (FAspectForm)
        FAspectForm->DoOfUnExecuted();
}

void TInstAspectTab::DoAfter已决学生调班(TStudent* student1, TStudent* student2)
{
    if (FAspectForm)
        FAspectForm->DoAfter已决学生调班(student1, student2);
}

void TInstAspectTab::DoAfterBanOrderChanged()
{
    if (FAspectForm)
        FAspectForm->DoAfterBanOrderChanged();
}

TFormInst::TFormInst(TInstDocument* doc, TDialogFactory& dialogs, TAspectViewFactory& views, QWidget* parent)
    : QWidget(parent), FDocument(doc), FDialogs(dialogs), FViews(views), FPg(new QTabWidget(this)),
      FpmMEHParas(new QMenu(this)), FpmMELParas(new QMenu(this))
{
    setObjectName(QStringLiteral("instForm"));
    FPg->setObjectName(QStringLiteral("aspectTabWidget"));
    FpmMEHParas->setObjectName(QStringLiteral("pmMEHParas"));
    FpmMELParas->setObjectName(QStringLiteral("pmMELParas"));
    FWarningsBar = new TResultWarningsBar(FDocument, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FWarningsBar);
    layout->addWidget(FPg, 1);

    // Ctrl+PgUp / Ctrl+PgDn go through the pages from wherever the focus is in the window (after a
    // division or a class picked from the selector it is often outside the form); only the shown
    // task's form is visible, so only its shortcut answers.
    for (const auto& [key, step] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { StepPage(step); });
    }

    BuildMexparasMenu(FpmMEHParas, meH);
    BuildMexparasMenu(FpmMELParas, meL);

    // currentChanged comes before the new page paints: its view exists by the time it is seen.
    connect(FPg, &QTabWidget::currentChanged, this, &TFormInst::DoBeforeShowTab);
    InitAspectTabs();

    connect(FDocument, &TInstDocument::Executed, this, &TFormInst::DoOfExecuted);
    connect(FDocument, &TInstDocument::UnExecuted, this, &TFormInst::DoOfUnExecuted);
    connect(FDocument, &TInstDocument::BeforeMexparasChange, this, &TFormInst::DoBeforeMexparasChange);
    connect(FDocument, &TInstDocument::AfterMexparasChange, this, &TFormInst::DoAfterMexparasChange);
    connect(FDocument, &TInstDocument::Exchanged, this, &TFormInst::DoAfter已决学生调班);
    connect(FDocument, &TInstDocument::SansChanged, this, &TFormInst::DoAfterBalancingChange);
    connect(FDocument, &TInstDocument::PC0EChanged, this, &TFormInst::DoAfterBalancingChange);
    connect(FDocument, &TInstDocument::BanOrderChanged, this, &TFormInst::DoAfterBanOrderChanged);

    if (FDocument->Inst().Executed())
        DoOfExecuted();
    else
        DoOfUnExecuted();
}

void TFormInst::BuildMexparasMenu(QMenu* menu, TMextremeKind side)
{
    const TMSubjects& subjects = FDocument->Inst().MSubjects();
    for (int i = 0; i < subjects.Count(); ++i) {
        TMSubject* subject = subjects[i];
        // Such a subject gets no entry in either menu.
        if (subject->IsZK())
            continue;
        QAction* action = menu->addAction(subject->Name());
        // The lambda keeps the subject's pointer, so the subject must live as long as the menu
        // entry. PVStyle is read at the click, not when the menu is built, so a style changed in
        // between picks the right dialog.
        connect(action, &QAction::triggered, this, [this, subject, side] {
            // Only the total subject can balance point by point; the others count.
            if (subject->PVStyle() == pvs拟值)
                FDialogs.RunTentativeMexparas(window(), *FDocument, *subject, side);
            else
                FDialogs.RunCountMexparas(window(), *FDocument, *subject, side);
        });
    }
}

std::int64_t TFormInst::InitProgressTotal(const TInst& inst)
{
    std::int64_t total = inst.Bans().Count() + inst.MSubjects().Count() + 1;
    if (const TMSubject* zk = inst.neoZKMSubject())
        total += zk->MextremeHLSides(meH)->Mexparas().Count() + zk->MextremeHLSides(meL)->Mexparas().Count();
    const TDSubjects& dsubjects = inst.DSubjects();
    for (int i = 0; i < dsubjects.Count(); ++i) {
        const TDivisionItems& items = dsubjects[i]->DivisionItems();
        for (int j = 0; j < items.Count(); ++j)
            if (items[j]->NeedEV())
                ++total;
    }
    return total;
}

TInstAspectTab* TFormInst::AddAspectTab(TInstAspectTabKind kind, TBan* ban, bool immedAspectForm)
{
    // Made without a parent; addTab then hands it to the tab widget, which deletes it with the
    // form. An immediate view is therefore created before its page is in the tab widget.
    auto* tab = new TInstAspectTab(this, kind, ban, immedAspectForm);
    FPg->addTab(tab, tab->Caption());
    return tab;
}

void TFormInst::InitAspectTabs()
{
    const TInst& inst = FDocument->Inst();
    const QString title = QStringLiteral("正在创建任务...");
    const std::int64_t total = InitProgressTotal(inst);
    // There is one progress window at a time: a tab made while another operation shows it reports there.
    std::optional<TProgressFormHolder> holder;
    TProgressForm* progress = TProgressForm::Current();
    if (progress) {
        progress->SetTitle(title);
        progress->SetTotalParts(total);
    } else {
        // Owned by the main window when the form is already in one; a form on its own has no owner to give.
        holder.emplace(parentWidget() ? window() : nullptr, title, total);
        progress = holder->Form();
    }
    progress->SetPartsCompleted(0);

    // The pages of the whole grade first, so that they stay in sight however many classes follow;
    // the classes in the natural order of their names, each also reached from the class selector.
    FAspectTabOfStudents = AddAspectTab(iatkStudnets, nullptr, true);
    progress->IncreasePartsCompleted(1);
    FAspectTabOfRet = AddAspectTab(iatkRet, nullptr, true);
    // Drawn only when looked at.
    FAspectTabOfChart = AddAspectTab(iatkChart, nullptr, false);
    std::vector<TBanSelector::TEntry> entries;
    for (TBan* ban : BansInNaturalOrder(inst.Bans())) {
        TInstAspectTab* tab = AddAspectTab(iatkBan, ban, false);
        FAspectTabsOfBan.insert(ban, tab);
        entries.push_back({ban->Name(), tab});
        progress->IncreasePartsCompleted(1);
    }
    // A far class page scrolls the whole grade's tabs out of the bar: the selector offers them too.
    std::vector<TBanSelector::TEntry> gradePages;
    for (TInstAspectTab* tab : {FAspectTabOfStudents, FAspectTabOfRet, FAspectTabOfChart})
        gradePages.push_back({tab->Caption(), tab});
    FBanSelector = new TBanSelector(FPg, std::move(entries), FPg, std::move(gradePages));
    FPg->setCornerWidget(FBanSelector, Qt::TopRightCorner);
}

void TFormInst::StepPage(int step)
{
    const int count = FPg->count();
    if (count > 1)
        FPg->setCurrentIndex((FPg->currentIndex() + step + count) % count);
}

void TFormInst::DoBeforeShowTab(int index)
{
    // The index is -1 when no page is left; widget() then gives null and the cast passes it
    // through.
    if (auto* tab = qobject_cast<TInstAspectTab*>(FPg->widget(index)))
        tab->CreateTheAspectForm();
}

void TFormInst::DoOfExecuted()
{
    FAspectTabOfStudents->DoOfExecuted();
    // The map runs in pointer order, not tab order, which does not matter as every class page gets
    // the same call.
    for (TInstAspectTab* tab : std::as_const(FAspectTabsOfBan))
        tab->DoOfExecuted();
    FAspectTabOfRet->DoOfExecuted();
    FAspectTabOfChart->DoOfExecuted();
    // Switching comes last, so the result view has been told of the division before it is brought
    // to the front.
    FPg->setCurrentWidget(FAspectTabOfRet);
}

void TFormInst::DoOfUnExecuted()
{
    FAspectTabOfStudents->DoOfUnExecuted();
    for (TInstAspectTab* tab : std::as_const(FAspectTabsOfBan))
        tab->DoOfUnExecuted();
    FAspectTabOfRet->DoOfUnExecuted();
    FAspectTabOfChart->DoOfUnExecuted();
    FPg->setCurrentWidget(FAspectTabOfStudents);
}

// Just the result and chart views hear of parameter changes. The pages have no forwarding method
// for this call, so the view is fetched here, and it is null for a chart not yet looked at.
void TFormInst::DoBeforeMexparasChange(TMSubject* subject, TMextremeKind side)
{
    for (TInstAspectTab* tab : {FAspectTabOfRet, FAspectTabOfChart})
        if (TFormInstAspect* view = tab->TheAspectForm())
            view->DoBeforeMexparasChange(subject, side);
}

void TFormInst::DoAfterMexparasChange(TMSubject* subject, TMextremeKind side)
{
    for (TInstAspectTab* tab : {FAspectTabOfRet, FAspectTabOfChart})
        if (TFormInstAspect* view = tab->TheAspectForm())
            view->DoAfterMexparasChange(subject, side);
}

void TFormInst::DoAfter已决学生调班(TStudent* student1, TStudent* student2)
{
    FAspectTabOfStudents->DoAfter已决学生调班(student1, student2);
    // The classes the two are settled in now (each holds one of them either way).
    TBan* bans[2] = {student1 ? student1->SettledBan() : nullptr,
                     student2 ? student2->SettledBan() : nullptr};
    for (int i = 0; i < 2; ++i) {
        // If student1 is now in class 3 and student2 in class 1, both pages are told once. If both
        // are in the same class, the second round is skipped so that its page is not told twice. A
        // missing or unsettled student gives a null class and is passed over.
        if (!bans[i] || (i == 1 && bans[1] == bans[0]))
            continue;
        if (TInstAspectTab* tab = FAspectTabsOfBan.value(bans[i]))
            tab->DoAfter已决学生调班(student1, student2);
    }
    FAspectTabOfRet->DoAfter已决学生调班(student1, student2);
    FAspectTabOfChart->DoAfter已决学生调班(student1, student2);
}

void TFormInst::DoAfterBanOrderChanged(TBan* ban1, TBan* ban2)
{
    if (TInstAspectTab* tab = FAspectTabsOfBan.value(ban1))
        tab->DoAfterBanOrderChanged();
    // The same class may come in both places; the comparison spares its view a second refill.
    if (TInstAspectTab* tab = FAspectTabsOfBan.value(ban2); tab && ban2 != ban1)
        tab->DoAfterBanOrderChanged();
}

void TFormInst::DoAfterBalancingChange()
{
    if (TFormInstAspect* view = FAspectTabOfRet->TheAspectForm())
        view->DoAfterBalancingChange();
}

TInstTab::TInstTab(std::unique_ptr<TInstDocument> doc, TDialogFactory& dialogs, TAspectViewFactory& views,
                   QTabWidget* pg)
    : QWidget(pg), FDocument(std::move(doc)), FForm(nullptr), FDivisionNote(new QLabel(this)), FPg(pg)
{
    setObjectName(QStringLiteral("instTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FDivisionNote->setObjectName(QStringLiteral("divisionNoteLabel"));
    FDivisionNote->setContentsMargins(8, 4, 8, 4);
    FDivisionNote->setStyleSheet(QStringLiteral("QLabel { color: #1f4e8c; }"));
    FDivisionNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FDivisionNote->hide();
    layout->addWidget(FDivisionNote);
    FForm = new TFormInst(FDocument.get(), dialogs, views, this);
    layout->addWidget(FForm);
    // Another task in force (a change of the roster or its undo): the views are made again for it.
    connect(FDocument.get(), &TInstDocument::Replaced, this, [this, layout, &dialogs, &views] {
        const int current = FForm->pg()->currentIndex();
        // The old views may be on the call stack (a command of their menu): they go later, deaf to
        // the document meanwhile; the task they show stays alive with the document.
        TFormInst* old = FForm;
        for (QObject* o : old->findChildren<QObject*>())
            FDocument->disconnect(o);
        FDocument->disconnect(old);
        old->hide();
        layout->removeWidget(old);
        old->deleteLater();
        FForm = new TFormInst(FDocument.get(), dialogs, views, this);
        layout->addWidget(FForm);
        if (current >= 0 && current < FForm->pg()->count())
            FForm->pg()->setCurrentIndex(current);
        emit FormReplaced();
    });
    connect(FDocument.get(), &TInstDocument::UnExecuted, this, [this] { SetDivisionNote(QString()); });
    if (pg) {
        pg->addTab(this, FDocument->Inst().TaskBrief());
        pg->setVisible(true);
    }
}

TInstTab::~TInstTab()
{
    // The views read the document: they go before it, and so do forms of a task replaced since
    // whose deletion is still pending.
    for (TFormInst* old : findChildren<TFormInst*>(Qt::FindDirectChildrenOnly))
        if (old != FForm)
            delete old;
    delete FForm;
    FForm = nullptr;
    if (FPg) {
        const int others = FPg->count() - (FPg->indexOf(this) >= 0 ? 1 : 0);
        if (others == 0)
            FPg->hide();
    }
}

void TInstTab::SetDivisionNote(const QString& text)
{
    FDivisionNote->setText(text);
    FDivisionNote->setVisible(!text.isEmpty());
}

TInstDocument* TInstTab::Document() const
{
    return FDocument.get();
}

const TInst& TInstTab::Inst() const
{
    return FDocument->Inst();
}
