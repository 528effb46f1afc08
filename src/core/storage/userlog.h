#pragma once

#include <QString>

// The operations written to the log table UserLogs.
enum class TUserLogOperation { Login, Logout, 创建任务失败, 分班出错, 导出, 留言 };

// "Login", "Logout", "创建任务失败", "分班出错", "导出", "留言".
QString UserLogOperationText(TUserLogOperation operation);

// Appends one row to UserLogs: the current user's code (empty before sign-in), the client
// address and city of the storage context, the operation and the note. Opens its own
// connection with the failure dialog, swallows every error and reports only whether the row
// was written; callers may ignore the result.
// Notes by operation: Login, Logout, 导出: empty; 创建任务失败: "InstID:" + identifier
// (InstIDNote); 分班出错: "Error"; 留言: the feedback text.
bool WriteUserLog(const QString& operation, const QString& note = QString());
bool WriteUserLog(TUserLogOperation operation, const QString& note = QString());
// The same without a dialog: false with *error (Chinese, the driver's text where it has one)
// when the row could not be written.
bool TryWriteUserLog(TUserLogOperation operation, const QString& note, QString* error);
QString InstIDNote(const QString& instId);
