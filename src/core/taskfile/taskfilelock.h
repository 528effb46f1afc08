#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The lock of one task file for a read-modify-write: a lock file beside the file (where a write
// to it lands, links followed) named after it, "<file>.lock". `zeb swap` holds it from reading
// the task to writing it back; the desktop program holds it while a task of that file has
// unsaved changes. A lock left by a program that ended is taken over.
class TTaskFileLock
{
public:
    explicit TTaskFileLock(const QString& taskFile);
    ~TTaskFileLock();
    TTaskFileLock(const TTaskFileLock&) = delete;
    TTaskFileLock& operator=(const TTaskFileLock&) = delete;

    // Waits up to waitMs for the lock (0: only tries), and as long again each time another
    // program has taken and left it meanwhile. False with *error (Chinese) saying that the file
    // is being changed by another program and which one, when known.
    bool TryLock(int waitMs, QString* error);
    void Unlock();
    bool IsLocked() const;
    // Whether the last TryLock failed because another program holds the lock (not because no
    // lock file could be made).
    bool HeldElsewhere() const;
    const QString& TaskFile() const { return FTaskFile; }

    static QString LockPathOf(const QString& taskFile);

private:
    static constexpr int kMaxTurns = 1000;
    qint64 HolderPid() const;

    QString FTaskFile;
    std::unique_ptr<QLockFile> FLock;
};
