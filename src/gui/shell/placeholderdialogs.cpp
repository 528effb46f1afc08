/*
 * Connects the main window's requests for dialogs to what answers them: a real dialog, a plain
 * notice, or, for a new task, a chain of steps run here. That chain picks a workbook, reads it,
 * builds the task into the caller's object and registers it when a user is signed in. Dialogs that
 * change something hand their values on through a signal or a callback, not through their exec()
 * result.
 */
#include "placeholderdialogs.h"

#include "division/pc0ebookform.h"
#include "import/fnmrulebookform.h"
#include "pronunciation/usualreadingsform.h"
#include "pronunciation/xingmingmarkwarningsettingform.h"

#include "shell/filedialog.h"
#include "shell/messagebox.h"
#include "shell/progressform.h"
#include "shell/startup.h"

#include "common/randomsource.h"
#include "common/zeberror.h"
#include "division/inst.h"
#include "import/taskbuilder.h"
#include "pronunciation/xingmingmarkwarningsetting.h"
#include "import/taskregistration.h"
#include "import/thefnmrulebook.h"
#include "sheetio/workbook.h"
#include "storage/instmanager.h"
#include "storage/storagecontext.h"
#include "storage/userinfo.h"

#include <optional>

namespace {

// A message box holds a screenful; the rest is counted.
QString Shortened(const QStringList& lines, int most = 20)
{
    // With 25 lines and the usual limit of 20, the first 20 are shown and a last line gives the
    // total, 25. Exactly 20 lines are shown without that tail.
    QStringList shown = lines.mid(0, most);
    if (lines.size() > most)
        shown << QStringLiteral("……（共%1条）").arg(lines.size());
    return shown.join(QLatin1Char('\n'));
}

} // namespace

// Returns false without a message when no file is chosen. True means inst holds a built task, and
// with a current user also that it was registered.
bool TPlaceholderDialogFactory::RunNewInstWizard(QWidget* parent, TInst& inst)
{
    const QString fileName = TFileDialog::GetOpenFileName(parent, QStringLiteral("新建分班任务(导入名单)"),
                                                          QString(), WorkbookFilter());
    if (fileName.isEmpty())
        return false;
    QString error;
    TTaskBuildRequest request;
    TTaskBuildResult result;
    bool built = false;
    {
        // The block ends the progress window before any message box opens. The holder must live
        // through the build, since the request carries a pointer to its form.
        TProgressFormHolder progress(parent, QStringLiteral("正在读取名单..."));
        const std::optional<sheetio::Workbook> book = sheetio::ReadWorkbook(fileName, &error);
        if (book && book->Sheets.isEmpty())
            error = QStringLiteral("工作簿中没有工作表！");
        if (book && !book->Sheets.isEmpty()) {
            // Only the first sheet is used; further sheets in the workbook are ignored.
            request.Sheet = book->Sheets.first();
            request.SourceFileName = fileName;
            request.InputDigest = book->SourceSha256;
            request.Progress = progress.Form();
            // Building can draw (拟值 segments): one run of the random source from here, as zeb does.
            RandomSource().StartRun(StartSeed());
            try {
                // If this throws an EZebError, the assignment doesn't happen and built stays
                // false, so the exception ends in the same report as an ordinary failure. Its text
                // travels through result.Error to error below.
                built = BuildTaskInto(&inst, request, inst.CKBook(), inst.Prefs(), TheFNMRuleBook(), result);
            } catch (const EZebError& e) {
                result.Error = e.Message();
            }
            error = result.Error;
        }
    }
    if (!built) {
        // Puts the cause first, then the findings under their heading, then the warnings. The
        // limit applies to the whole list, so a long set of findings can push the warnings out of
        // view.
        QStringList lines;
        if (!error.isEmpty())
            lines << error;
        if (!result.Findings.isEmpty())
            lines << QStringLiteral("请检查以下信息：") << result.Findings;
        lines << result.Warnings;
        TMessageBox::Warning(parent, Shortened(lines), TMessageBox::Hint());
        return false;
    }
    // Warnings don't stop a task that was built; registration goes on once the box is closed.
    if (!result.Warnings.isEmpty())
        TMessageBox::Warning(parent, Shortened(result.Warnings), TMessageBox::Hint());
    // Without a current user the task stays in inst only, and that counts as success.
    if (!StorageContext().CurrentUser())
        return true;
    TProgressFormHolder progress(parent, QStringLiteral("正在保存任务..."));
    // A false from here comes after inst has been filled, so the caller must not take false to
    // mean that inst is unchanged.
    return RegisterNewTask(FManager, &inst, true, progress.Form());
}

// The document and subject are unnamed because nothing here reads or changes them; they only
// satisfy the interface.
void TPlaceholderDialogFactory::RunCountMexparas(QWidget* parent, TInstDocument&, TMSubject&, TMextremeKind)
{
    TMessageBox::Information(parent, NotAvailableText());
}

void TPlaceholderDialogFactory::RunTentativeMexparas(QWidget* parent, TInstDocument&, TMSubject&,
                                                     TMextremeKind)
{
    TMessageBox::Information(parent, NotAvailableText());
}

void TPlaceholderDialogFactory::RunSans(QWidget* parent, TInstDocument&)
{
    TMessageBox::Information(parent, NotAvailableText());
}

void TPlaceholderDialogFactory::RunRefine(QWidget* parent, TInstDocument& doc)
{
    // The dialog edits its own rows; "应用" and "确定" hand them to the document, which changes the task.
    TFMPC0EBook dialog(doc.Inst().PC0EBook(), parent);
    // The result of exec() isn't needed, since changes arrive through this signal. With both
    // objects in one thread the slot runs at once, so the document can change while the dialog is
    // still open. The connection ends when the dialog goes out of scope.
    QObject::connect(&dialog, &TFMPC0EBook::applied, &doc, &TInstDocument::SetPC0E);
    dialog.exec();
}

void TPlaceholderDialogFactory::RunFNMRuleBook(QWidget* parent)
{
    RunFNMRuleBookDialog(parent);
}

// The callback holds user by reference, so the record must stay alive for as long as the callback
// can run.
void TPlaceholderDialogFactory::RunXingmingMarkWarningSetting(QWidget* parent, TUserInfo& user)
{
    // The import judges names and marks by the process-wide setting: it takes the values the dialog
    // put into the user's record (also when they could not be stored and last only for this run).
    RunXingmingMarkWarningSettingDialog(parent, user, [&user] {
        try {
            TXingmingMarkWarningSetting& setting = TheXingmingMarkWarningSetting();
            // Taken once, so all five values below come from the same state of the record.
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

// Leaves the user's record untouched.
void TPlaceholderDialogFactory::RunUserSettingMEX(QWidget* parent, TUserInfo&)
{
    TMessageBox::Information(parent, NotAvailableText());
}

void TPlaceholderDialogFactory::RunPolyphoneReadings(QWidget* parent)
{
    RunUsualReadingsDialog(parent);
}
