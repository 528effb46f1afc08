#pragma once

class QWidget;
class TInstDocument;
class TMSubject;
class TInst;
class TUserInfo;

#include "core/division/enums.h"

// Every dialog a command of the main window or a task tab opens, behind one interface, so that the
// shell does not depend on the subsystems' dialogs and tests can answer them. The application passes
// the one real factory; each function runs its dialog modally and returns when it has closed.
// Changes to a task go through the task document, never around it.
class TDialogFactory
{
public:
    virtual ~TDialogFactory() = default;

    // The new-task wizard over an empty task with its classes set: true when it ended with OK and
    // the task is ready for a tab.
    virtual bool RunNewInstWizard(QWidget* parent, TInst& inst) = 0;

    // The high/low balancing dialogs of one mark subject: count-based or tentative-value, by the
    // task's style (the caller has chosen which).
    virtual void RunCountMexparas(QWidget* parent, TInstDocument& doc, TMSubject& subject,
                                  TMextremeKind side) = 0;
    virtual void RunTentativeMexparas(QWidget* parent, TInstDocument& doc, TMSubject& subject,
                                      TMextremeKind side) = 0;
    // "互斥分散组"
    virtual void RunSans(QWidget* parent, TInstDocument& doc) = 0;
    // "优化调节"
    virtual void RunRefine(QWidget* parent, TInstDocument& doc) = 0;

    // Items of the system menu that open a dialog of another subsystem.
    virtual void RunFNMRuleBook(QWidget* parent) = 0;
    virtual void RunXingmingMarkWarningSetting(QWidget* parent, TUserInfo& user) = 0;
    virtual void RunUserSettingMEX(QWidget* parent, TUserInfo& user) = 0;
    virtual void RunPolyphoneReadings(QWidget* parent) = 0;
};
