#pragma once

#include "gui/shell/dialogfactory.h"

// Opens no dialog: for a task tab or main window under test whose commands are not the point.
// The new-task wizard counts as cancelled. A test that records some of the calls overrides those.
class TNullDialogFactory : public TDialogFactory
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
