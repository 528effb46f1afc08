#pragma once

#include "shell/dialogfactory.h"

#include <QString>

class TInstManager;

// The dialogs of subsystems whose windows do not exist yet. The new task is made from a chosen
// workbook in one step, the way `zeb divide` makes it (first worksheet, columns by the user's rules,
// classes as the main window set them), and registered on the server; every other dialog only says
// that it is not available yet.
class TPlaceholderDialogFactory : public TDialogFactory
{
public:
    // manager registers the new task; not owned.
    explicit TPlaceholderDialogFactory(TInstManager& manager) : FManager(manager) {}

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

    static QString NotAvailableText() { return QStringLiteral("该功能尚未开放，敬请期待！"); }
    static QString WorkbookFilter()
    {
        return QStringLiteral("学生名单 (*.xls *.xlsx *.csv);;Excel 97-2003 工作簿 (*.xls);;Excel 工作簿 "
                              "(*.xlsx);;CSV 文件 (*.csv)");
    }

private:
    TInstManager& FManager;
};
