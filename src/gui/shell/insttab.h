#pragma once

#include "division/enums.h"

#include <QMap>
#include <QWidget>

#include <memory>

class QMenu;
class QTabWidget;
class TBan;
class TDialogFactory;
class TFormInst;
class TInst;
class TInstDocument;
class TMSubject;
class TStudent;

enum TInstAspectTabKind { iatkStudnets, iatkBan, iatkRet };

// Base of the three views inside a task form ("全体学生", one class, "各班录取情况统计"). A view reads the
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

    TInstAspectTabKind TabKind() const { return FTabKind; }
    TBan* Ban() const { return FBan; }
    TFormInstAspect* TheAspectForm() const { return FAspectForm; } // null before first show
    void CreateTheAspectForm();

private:
    TFormInst* FForm;
    TInstAspectTabKind FTabKind;
    TBan* FBan;
    TFormInstAspect* FAspectForm = nullptr;
};

// The form that fills a task tab: inner tabs "全体学生", one per class, "各班录取情况统计", and the per-subject
// menus of the two balancing buttons.
class TFormInst : public QWidget
{
    Q_OBJECT

public:
    TFormInst(TInstDocument* doc, TDialogFactory& dialogs, TAspectViewFactory& views, QWidget* parent = nullptr);

    TInstDocument* Document() const { return FDocument; }
    QTabWidget* pg() const { return FPg; }
    QMenu* pmMEHParas() const { return FpmMEHParas; }
    QMenu* pmMELParas() const { return FpmMELParas; }
    TInstAspectTab* AspectTabOfStudents() const { return FAspectTabOfStudents; }
    TInstAspectTab* AspectTabOfRet() const { return FAspectTabOfRet; }
    const QMap<TBan*, TInstAspectTab*>& AspectTabsOfBan() const { return FAspectTabsOfBan; }
    TAspectViewFactory& Views() const { return FViews; }

    void DoOfExecuted();
    void DoOfUnExecuted();
    void DoBeforeMexparasChange(TMSubject* subject, TMextremeKind side);
    void DoAfterMexparasChange(TMSubject* subject, TMextremeKind side);
    void DoAfter已决学生调班(TStudent* student1, TStudent* student2);

private:
    void InitAspectTabs();

    TInstDocument* FDocument;
    TDialogFactory& FDialogs;
    TAspectViewFactory& FViews;
    QTabWidget* FPg;
    QMenu* FpmMEHParas;
    QMenu* FpmMELParas;
    TInstAspectTab* FAspectTabOfStudents = nullptr;
    TInstAspectTab* FAspectTabOfRet = nullptr;
    QMap<TBan*, TInstAspectTab*> FAspectTabsOfBan;
};

// A tab of the main window's task tab control: caption TaskBrief, holds the task's form and owns the task's
// document. Creating it adds it to pg (which becomes visible).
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

private:
    std::unique_ptr<TInstDocument> FDocument;
    TFormInst* FForm;
};
