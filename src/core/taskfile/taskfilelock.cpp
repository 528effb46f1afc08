#include "core/taskfile/taskfilelock.h"

#include "core/common/samefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

TTaskFileLock::TTaskFileLock(const QString& taskFile)
    : FTaskFile(taskFile), FLock(std::make_unique<QLockFile>(LockPathOf(taskFile)))
{
    // A lock stays as long as its holder runs, however long that is (an open task may keep
    // unsaved changes for hours); only a lock whose program has ended is stale.
    FLock->setStaleLockTime(0);
}

TTaskFileLock::~TTaskFileLock() = default;

QString TTaskFileLock::LockPathOf(const QString& taskFile)
{
    return WriteTargetPath(taskFile) + QStringLiteral(".lock");
}

qint64 TTaskFileLock::HolderPid() const
{
    qint64 pid = 0;
    QString host, app;
    return FLock->getLockInfo(&pid, &host, &app) ? pid : 0;
}

bool TTaskFileLock::TryLock(int waitMs, QString* error)
{
    if (FLock->isLocked())
        return true;
    // Waiting is for one holder: while others take their turn (several swaps at once), the wait
    // starts again with each new holder, so a queue of short changes all get through.
    qint64 holder = HolderPid();
    for (int turn = 0; turn < kMaxTurns; ++turn) {
        if (FLock->tryLock(waitMs))
            return true;
        if (waitMs <= 0 || FLock->error() != QLockFile::LockFailedError)
            break;
        const qint64 now = HolderPid();
        if (now == holder)
            break;
        holder = now;
    }
    if (!error)
        return false;
    const QString name = QFileInfo(FTaskFile).fileName();
    if (FLock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        QString who;
        if (FLock->getLockInfo(&pid, &host, &app))
            who = QStringLiteral("（%1，进程号%2%3）")
                      .arg(app.isEmpty() ? QStringLiteral("未知程序") : app)
                      .arg(pid)
                      .arg(host.isEmpty() ? QString() : QStringLiteral("，计算机") + host);
        *error = QStringLiteral("任务文件正被另一个程序修改：“%1”%2").arg(name, who);
    } else {
        *error = QStringLiteral("无法锁定任务文件“%1”：无法在文件夹“%2”中建立锁文件")
                     .arg(name, QDir::toNativeSeparators(QFileInfo(LockPathOf(FTaskFile)).absolutePath()));
    }
    return false;
}

void TTaskFileLock::Unlock()
{
    if (FLock->isLocked())
        FLock->unlock();
}

bool TTaskFileLock::HeldElsewhere() const
{
    return !FLock->isLocked() && FLock->error() == QLockFile::LockFailedError;
}

bool TTaskFileLock::IsLocked() const
{
    return FLock->isLocked();
}
