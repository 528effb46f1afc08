#pragma once

#include "core/division/enums.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class QMenu;
class QTabWidget;
class TBan;
class TBanSelector;
class TResultWarningsBar;
class TDialogFactory;
class TFormInst;
class TInst;
class TInstDocument;
class TMSubject;
class TStudent;

enum TInstAspectTabKind { iatkStudnets, iatkBan, iatkRet, iatkChart };

// Base of the views inside a task form ("全体学生", one class, "各班录取情况统计", "图表"). A view reads the
// task through its document (const) and is told of every change by the five calls below, which its form
// forwards from the document's signals.
class TFormInstAspect : public QWidget
{
    Q_OBJECT

public:
    TFormInstAspect(TInstDocument* doc, QWidget* parent = nullptr);

    TInstDocument* Document() const { return FDocument; }

    virtual void DoOfUnExecuted() = 0;
    virtual void DoOfExecuted() = 0;
    virtual void DoBeforeMexparasChange(TMSubject* subject, TMextremeKind side) = 0;
    virtual void DoAfterMexparasChange(TMSubject* subject, TMextremeKind side) = 0;
    virtual void DoAfter已决学生调班(TStudent* student1, TStudent* student2) = 0;
    // The dispersion groups or the priority coefficients changed (the evaluation with them); views
    // that show them refresh. The form sends it to the result view only.
    virtual void DoAfterBalancingChange() {}
    // The class's students stand in another order (the trials of the exchange dialog move each tried
    // student to the end of his class). The form sends it to the views of the classes concerned; a
    // class view lists its class in the class's order, so the default fills it again as after a
    // division.
    virtual void DoAfterBanOrderChanged() { DoOfExecuted(); }

private:
    TInstDocument* FDocument;
};

// Makes the view of an aspect tab; the results subsystem supplies the real views, the shell has plain
// placeholders. ban is null except for class tabs.
class TAspectViewFactory
{
public:
    virtual ~TAspectViewFactory() = default;
    virtual TFormInstAspect* CreateView(TInstAspectTabKind kind, TInstDocument* doc, TBan* ban,
                                        QWidget* parent) = 0;
};

// One page of a task form's inner tabs; its view is made on first show.
class TInstAspectTab : public QWidget
{
    Q_OBJECT

public:
    TInstAspectTab(TFormInst* form, TInstAspectTabKind kind, TBan* ban, bool immedAspectForm);

    TBan* Ban() const { return FBan; }
    TFormInstAspect* TheAspectForm() const { return FAspectForm; } // null before first show
    // Makes the view once, from the form's view factory; later calls do nothing.
    void CreateTheAspectForm();
    // "全体学生", the class's name, "各班录取情况统计" or "图表".
    QString Caption() const;

    // Pass the notification on to the view, when it exists.
    void DoOfExecuted();
    void DoOfUnExecuted();
    void DoAfter已决学生调班(TStudent* student1, TStudent* student2);
    void DoAfterBanOrderChanged();

private:
    TFormInst* FForm;
    TInstAspectTabKind FTabKind;
    TBan* FBan;
    TFormInstAspect* FAspectForm = nullptr;
};

// The form that fills a task tab: the line of the result's warnings, the inner tabs "全体学生",
// "各班录取情况统计", "图表" and one per class (natural order of the names), the class selector beside
// them, and the per-subject menus of the two balancing buttons. Ctrl+PgDn / Ctrl+PgUp go to the next
// or previous page.
class TFormInst : public QWidget
{
    Q_OBJECT

public:
    TFormInst(TInstDocument* doc, TDialogFactory& dialogs, TAspectViewFactory& views,
              QWidget* parent = nullptr);

    TInstDocument* Document() const { return FDocument; }
    QTabWidget* pg() const { return FPg; }
    QMenu* pmMEHParas() const { return FpmMEHParas; }
    QMenu* pmMELParas() const { return FpmMELParas; }
    TInstAspectTab* AspectTabOfStudents() const { return FAspectTabOfStudents; }
    TInstAspectTab* AspectTabOfRet() const { return FAspectTabOfRet; }
    TInstAspectTab* AspectTabOfChart() const { return FAspectTabOfChart; }
    const QMap<TBan*, TInstAspectTab*>& AspectTabsOfBan() const { return FAspectTabsOfBan; }
    TAspectViewFactory& Views() const { return FViews; }
    TBanSelector* BanSelector() const { return FBanSelector; }
    TResultWarningsBar* WarningsBar() const { return FWarningsBar; }

    void DoOfExecuted();
    void DoOfUnExecuted();
    void DoBeforeMexparasChange(TMSubject* subject, TMextremeKind side);
    void DoAfterMexparasChange(TMSubject* subject, TMextremeKind side);
    void DoAfter已决学生调班(TStudent* student1, TStudent* student2);
    void DoAfterBalancingChange();
    // Tells the views of the two classes (made ones only) that their lists were reordered.
    void DoAfterBanOrderChanged(TBan* ban1, TBan* ban2);

    // The progress window's total while the tabs are made: classes + mark subjects + 1 + (with a total
    // subject: its high and low parameters) + the division items that need evaluation. The tabs advance
    // one part each (the all-students tab, then each class after the result tab); the views may advance
    // the rest.
    static std::int64_t InitProgressTotal(const TInst& inst);

private:
    void InitAspectTabs();
    TInstAspectTab* AddAspectTab(TInstAspectTabKind kind, TBan* ban, bool immedAspectForm);
    void BuildMexparasMenu(QMenu* menu, TMextremeKind side);
    void DoBeforeShowTab(int index);
    // The page step pages on, around the end.
    void StepPage(int step);

    TInstDocument* FDocument;
    TDialogFactory& FDialogs;
    TAspectViewFactory& FViews;
    QTabWidget* FPg;
    QMenu* FpmMEHParas;
    QMenu* FpmMELParas;
    TInstAspectTab* FAspectTabOfStudents = nullptr;
    TInstAspectTab* FAspectTabOfRet = nullptr;
    TInstAspectTab* FAspectTabOfChart = nullptr;
    QMap<TBan*, TInstAspectTab*> FAspectTabsOfBan;
    TBanSelector* FBanSelector = nullptr;
    TResultWarningsBar* FWarningsBar = nullptr;
};

// A tab of the main window's task tab control: caption TaskBrief, holds the task's form and owns the task's
// document. Creating it adds it to pg (which becomes visible); destroying the last tab of pg hides pg
// (whether it was removed from pg first or is deleted while still in it).
class TInstTab : public QWidget
{
    Q_OBJECT

public:
    TInstTab(std::unique_ptr<TInstDocument> doc, TDialogFactory& dialogs, TAspectViewFactory& views,
             QTabWidget* pg);
    ~TInstTab() override;

    TInstDocument* Document() const;
    const TInst& Inst() const;
    TFormInst* TheInstForm() const { return FForm; }
    // The line above the views after a division ("已自动分班：20班，评价值…，用时…秒"); hidden while
    // empty, and emptied when the result is cleared.
    void SetDivisionNote(const QString& text);
    QLabel* DivisionNoteLabel() const { return FDivisionNote; }

signals:
    // The form was made again for another task in force (TInstDocument::Replaced).
    void FormReplaced();

private:
    std::unique_ptr<TInstDocument> FDocument;
    TFormInst* FForm;
    QLabel* FDivisionNote;
    QPointer<QTabWidget> FPg;
};
