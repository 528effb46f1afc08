/*
 * Appends rows to UserLogs for the user, address and city held in the storage context. The public
 * writers differ in how they name the operation and in whether a failed connection raises a
 * dialog. They all come down to one insert that opens its own connection and answers with a plain
 * boolean.
 */
#include "core/storage/userlog.h"

#include "core/storage/dbconnection.h"
#include "core/storage/storagecontext.h"

QString UserLogOperationText(TUserLogOperation operation)
{
    switch (operation) {
    case TUserLogOperation::Login:
        return QStringLiteral("Login");
    case TUserLogOperation::Logout:
        return QStringLiteral("Logout");
    case TUserLogOperation::创建任务失败:
        return QStringLiteral("创建任务失败");
    case TUserLogOperation::分班出错:
        return QStringLiteral("分班出错");
    case TUserLogOperation::导出:
        return QStringLiteral("导出");
    case TUserLogOperation::留言:
        return QStringLiteral("留言");
    }
    return QString();
}

QString InstIDNote(const QString& instId)
{
    return QStringLiteral("InstID:") + instId;
}

namespace {
bool Write(const QString& operation, const QString& note, bool showError, QString* error)
{
    const TStorageContext& context = StorageContext();
    TDBConnection conn;
    if (!conn.Open(showError, error))
        return false;
    // showError governs only the opening above, so a failed insert shows up as false, with its
    // text in error if given. The bound values must follow the order of the column list.
    return conn.Exec(
        QStringLiteral("INSERT INTO \"UserLogs\" (\"UserCode\", \"IP\", \"City\", \"Operation\", \"Note\") "
                       "VALUES (?, ?, ?, ?, ?)"),
        {context.CurrentUserCode(), context.ClientIP, context.ClientCity, operation, note}, error);
}
} // namespace

bool WriteUserLog(const QString& operation, const QString& note)
{
    return Write(operation, note, true, nullptr);
}

bool TryWriteUserLog(TUserLogOperation operation, const QString& note, QString* error)
{
    return Write(UserLogOperationText(operation), note, false, error);
}

bool WriteUserLog(TUserLogOperation operation, const QString& note)
{
    return WriteUserLog(UserLogOperationText(operation), note);
}
