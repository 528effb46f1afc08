#include "gui/shell/programdialogs.h"

#include "gui/balancing/countmexparasform.h"
#include "gui/balancing/tentativemexparasform.h"
#include "gui/balancing/usersettingmexform.h"
#include "gui/division/pc0ebookform.h"
#include "gui/import/fnmrulebookform.h"
#include "gui/import/newinstform.h"
#include "gui/pronunciation/usualreadingsform.h"
#include "gui/pronunciation/xingmingmarkwarningsettingform.h"
#include "gui/sans/sansform.h"

#include "gui/shell/messagebox.h"

#include "core/common/zeberror.h"
#include "core/division/inst.h"
#include "core/pronunciation/xingmingmarkwarningsetting.h"
#include "core/import/thefnmrulebook.h"
#include "core/storage/instmanager.h"
#include "core/storage/storagecontext.h"
#include "core/storage/userinfo.h"

bool TProgramDialogFactory::RunNewInstWizard(QWidget* parent, TInst& inst)
{
    TNewInstWizardContext context;
    context.Manager = &FManager;
    context.OpenWarningSetting = [this](QWidget* owner) {
        if (TUserInfo* user = StorageContext().CurrentUser())
            RunXingmingMarkWarningSetting(owner, *user);
    };
    return RunNewInstWizardDialog(parent, inst, context);
}

void TProgramDialogFactory::RunCountMexparas(QWidget* parent, TInstDocument& doc, TMSubject& subject,
                                             TMextremeKind side)
{
    RunCountMexparasDialog(parent, doc, subject, side);
}

void TProgramDialogFactory::RunTentativeMexparas(QWidget* parent, TInstDocument& doc, TMSubject& subject,
                                                 TMextremeKind side)
{
    RunTentativeMexparasDialog(parent, doc, subject, side);
}

void TProgramDialogFactory::RunSans(QWidget* parent, TInstDocument& doc)
{
    // The dialog edits its own plan and hands it to the document on "应用" and "确定".
    TFMSans dialog(doc, parent);
    dialog.exec();
}

void TProgramDialogFactory::RunRefine(QWidget* parent, TInstDocument& doc)
{
    // The dialog edits its own rows; "应用" and "确定" hand them to the document, which changes the task.
    TFMPC0EBook dialog(doc.Inst().PC0EBook(), parent);
    QObject::connect(&dialog, &TFMPC0EBook::applied, &doc, &TInstDocument::SetPC0E);
    dialog.exec();
}

void TProgramDialogFactory::RunFNMRuleBook(QWidget* parent)
{
    RunFNMRuleBookDialog(parent);
}

void TProgramDialogFactory::RunXingmingMarkWarningSetting(QWidget* parent, TUserInfo& user)
{
    // The import judges names and marks by the process-wide setting: it takes the values the dialog
    // put into the user's record (also when they could not be stored and last only for this run).
    RunXingmingMarkWarningSettingDialog(parent, user, [&user] {
        try {
            TXingmingMarkWarningSetting& setting = TheXingmingMarkWarningSetting();
            const TWarningColumns values = user.WarningColumns();
            setting.SetXingmingWarning(values.XingmingWarning);
            setting.SetLowMarkWarning(values.LowMarkWarning);
            setting.SetLowMarkCordon(values.LowMarkCordon);
            setting.SetHighMarkWarning(values.HighMarkWarning);
            setting.SetHighMarkCordon(values.HighMarkCordon);
        } catch (const EZebError&) {
            // Not loadable now: the next use loads the stored values.
        }
    });
}

void TProgramDialogFactory::RunUserSettingMEX(QWidget* parent, TUserInfo& user)
{
    RunUserSettingMEXDialog(parent, user);
}

void TProgramDialogFactory::RunPolyphoneReadings(QWidget* parent)
{
    RunUsualReadingsDialog(parent);
}
