#pragma once

#include "core/storage/sqldialect.h"

#include <QList>
#include <QString>

#include <optional>

class TProgress;

// One student as the task register keeps him: name and total mark (none when the task has no
// total subject or the student has no mark in it). Rows are stored in list order; the table's
// SN1 numbers them from 1.
struct TInstStudentRow
{
    QString Xingming;
    std::optional<double> Mark;
};

// What registering a task writes: NewInst's values and the student copy.
struct TInstRegistration
{
    TNewInstParams Params;
    QList<TInstStudentRow> Students;
};

// Registers a newly created task with the process-wide database settings:
//   1. opens a connection (with the connection failure dialog);
//   2. registers the task (NewInst); on error "NewInst Error!！" (提示, error icon) when
//      dialogIfNotOk;
//   3. in one transaction, copies the students into the task's student table: the rows are
//      gathered first, one progress part each (title "任务数据扫描,请稍候...", as many parts as
//      students), then sent together in a few multi-row INSERT statements;
//   4. commits, or rolls back on any error; closes the connection.
// The registration row of step 2 is committed on its own and stays when the copy fails.
// instId receives the identifier NewInst gave, also when the copy then fails (for the log
// note "InstID:..."); it is empty when NewInst gave none. On any failure with dialogIfNotOk
// "创建任务失败!" (警告, error icon) is shown as well. progress may be null.
bool TryRegisterInst(const TInstRegistration& registration, QString& instId, bool dialogIfNotOk,
                     TProgress* progress = nullptr, QString* error = nullptr);

// The title of the progress shown while the students are copied.
QString RegisterProgressTitle();
