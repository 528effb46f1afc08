/*
 * Saves a new task through the manager and returns at once on success; on failure it logs the
 * identifier, then gives one fixed message to the caller's error string, a dialog or both.
 */
#include "core/import/taskregistration.h"

#include "core/common/messagesink.h"
#include "core/storage/instmanager.h"
#include "core/storage/userlog.h"

QString RegisterNewTaskFailedText()
{
    return QStringLiteral("当前网络保护，服务被拒绝，请重新尝试!！");
}

bool RegisterNewTask(TInstManager& manager, TInst* inst, bool dialogIfNotOk, TProgress* progress,
                     QString* error)
{
    QString instId;
    if (manager.TrySaveNewInstToDB(inst, instId, dialogIfNotOk, progress))
        return true;
    WriteUserLog(TUserLogOperation::创建任务失败, InstIDNote(instId));
    if (error)
        *error = RegisterNewTaskFailedText();
    if (dialogIfNotOk)
        ShowHint(RegisterNewTaskFailedText());
    return false;
}
