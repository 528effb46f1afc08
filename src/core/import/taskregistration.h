#pragma once

#include <QString>

class TInst;
class TInstManager;
class TProgress;

// The text shown when a new task could not be registered.
QString RegisterNewTaskFailedText();

// Registers a created task on the server (TInstManager::TrySaveNewInstToDB). On failure writes
// the log row "创建任务失败" with the note "InstID:" + the identifier (empty when none was
// given), shows "当前网络保护，服务被拒绝，请重新尝试!！" ("提示") when asked, and puts that
// text into error. The task is not freed: the caller discards it (removing it from the
// manager when the manager owns it).
bool RegisterNewTask(TInstManager& manager, TInst* inst, bool dialogIfNotOk, TProgress* progress = nullptr,
                     QString* error = nullptr);
