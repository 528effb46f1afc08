#include "core/storage/instregister.h"

#include "core/common/messagesink.h"
#include "core/common/progress.h"
#include "core/storage/dbconnection.h"

#include <QSqlDatabase>

namespace {

// Rows per INSERT statement: two values each, far below the parameter limits of both servers,
// and few round trips for a grade of thousands.
constexpr int kRowsPerStatement = 250;

// Needs an open transaction: a false return can leave earlier batches inserted, and the caller's
// rollback removes them.
bool CopyStudents(TDBConnection& conn, const TInstRegistration& registration, const QString& instId,
                  TProgress* progress, QString* error)
{
    // A table name cannot be a bound parameter, so it goes into the SQL text and must be quoted
    // first.
    QString table;
    if (!conn.TryQuoteIdentifier(InstStudentsTableName(registration.Params.UserCode, instId), table, error))
        return false;

    ProgressTitle(progress, RegisterProgressTitle());
    ProgressReset(progress, registration.Students.size());
    // One flat list for all batches: student i has his name at 2 * i and his mark at 2 * i + 1. An
    // invalid QVariant stands for a NULL mark.
    QVariantList values;
    values.reserve(registration.Students.size() * 2);
    for (const TInstStudentRow& row : registration.Students) {
        values << row.Xingming;
        values << (row.Mark ? QVariant(*row.Mark) : QVariant());
        ProgressStep(progress);
    }

    const qsizetype rowCount = registration.Students.size();
    // 600 students go out as 250, 250 and 100 rows; the last batch starts at 500 and takes 200
    // values from index 1000. An empty list sends nothing and succeeds.
    for (qsizetype first = 0; first < rowCount; first += kRowsPerStatement) {
        const qsizetype n = std::min<qsizetype>(kRowsPerStatement, rowCount - first);
        QStringList tuples;
        for (qsizetype i = 0; i < n; ++i)
            tuples << QStringLiteral("(?, ?)");
        const QString sql = QStringLiteral("INSERT INTO %1 (\"Xingming\", \"Mark\") VALUES %2")
                                .arg(table, tuples.join(QStringLiteral(", ")));
        if (!conn.Exec(sql, values.mid(first * 2, n * 2), error))
            return false;
    }
    return true;
}

} // namespace

QString RegisterProgressTitle()
{
    return QStringLiteral("任务数据扫描,请稍候...");
}

bool TryRegisterInst(const TInstRegistration& registration, QString& instId, bool dialogIfNotOk,
                     TProgress* progress, QString* error)
{
    instId.clear();
    auto fail = [&] {
        if (dialogIfNotOk)
            MessageSink().ShowMessage(QStringLiteral("创建任务失败!"), QStringLiteral("警告"),
                                      TMessageIcon::Error);
        return false;
    };

    TDBConnection conn;
    if (!conn.Open(true, error))
        return fail();

    QString id;
    if (!conn.Dialect()->RegisterNewInst(conn.Database(), registration.Params, id, error)) {
        if (dialogIfNotOk)
            MessageSink().ShowMessage(QStringLiteral("NewInst Error!！"), QStringLiteral("提示"),
                                      TMessageIcon::Error);
        return fail();
    }
    instId = id;

    if (!conn.BeginTransaction(error))
        return fail();
    if (!CopyStudents(conn, registration, id, progress, error)) {
        conn.Rollback();
        return fail();
    }
    if (!conn.Commit(error))
        return fail(); // the connection rolls back on close
    return true;
}
