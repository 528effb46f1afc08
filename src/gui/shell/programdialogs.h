#pragma once

#include "gui/shell/dialogfactory.h"

class TInstManager;

// The program's dialogs behind the main window's commands: the new-task wizard (which registers the
// task through the manager), the segment and dispersion-group dialogs, the refine dialog, the rule
// book, the warning setting, the balancing preferences and the usual readings. Tests replace the
// whole factory (TNullDialogFactory) so that no command blocks on a window.
class TProgramDialogFactory : public TDialogFactory
{
public:
    // manager registers the new task; not owned.
    explicit TProgramDialogFactory(TInstManager& manager) : FManager(manager) {}

    bool RunNewInstWizard(QWidget* parent, TInst& inst) override;
    void RunCountMexparas(QWidget* parent, TInstDocument& doc, TMSubject& subject,
                          TMextremeKind side) override;
    void RunTentativeMexparas(QWidget* parent, TInstDocument& doc, TMSubject& subject,
                              TMextremeKind side) override;
    void RunSans(QWidget* parent, TInstDocument& doc) override;
    // "优化调节": the real dialog.
    void RunRefine(QWidget* parent, TInstDocument& doc) override;
    void RunFNMRuleBook(QWidget* parent) override;
    void RunXingmingMarkWarningSetting(QWidget* parent, TUserInfo& user) override;
    void RunUserSettingMEX(QWidget* parent, TUserInfo& user) override;
    void RunPolyphoneReadings(QWidget* parent) override;

private:
    TInstManager& FManager;
};
