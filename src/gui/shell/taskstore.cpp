/*
 * Keeps a user's list of recent files and the autosaves that survive a crash. The store locks one
 * session folder per run in BeginSession, hands out reserved names in it, and gathers folders left
 * by dead runs in TakeOrphans, which ForgetOrphans later deletes. Each TTaskAutosave answers its
 * document's changes with a restarted timer, whose Flush writes the file or empties it.
 * NewAutosavePath, Remove and TakeOrphans share one rule: an empty autosave file is a reserved
 * name with nothing to restore.
 */
#include "gui/shell/taskstore.h"
#include "gui/shell/instdocument.h"
#include "gui/shell/progressform.h"

#include "core/division/inst.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QUuid>

#include <algorithm>

namespace {

QString RecentKey()
{
    return QStringLiteral("RecentTaskFiles");
}

QString SavedPathNoteOf(const QString& autosavePath)
{
    return autosavePath + QStringLiteral(".path");
}

std::unique_ptr<QLockFile> LockOf(const QString& sessionFolder)
{
    // The lock file stands beside the folder, not in it, so the folder can be deleted whole while
    // the lock is still held.
    auto lock = std::make_unique<QLockFile>(sessionFolder + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale; a run keeps it however long it lasts.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

TTaskFileExtras TaskFileExtrasOf(const TInstDocument& doc)
{
    TTaskFileExtras extras;
    extras.HandExchanges = doc.HandExchanges();
    extras.RosterChanges = doc.RosterChanges();
    extras.RunSeed = doc.LastRunSeed();
    extras.UserCode = doc.OwnerUserCode();
    extras.InputWarnings = doc.Inst().InputWarnings();
    return extras;
}

// The UTF-8 bytes are spelled out, so "Ab" gives "4162" and "ab" gives "6162": codes differing
// only in case get separate folders even where the file system ignores case.
TUserTaskStore::TUserTaskStore(const QString& root, const QString& userCode)
    : FFolder(QDir(root).filePath(QStringLiteral("users/") + QString::fromLatin1(userCode.toUtf8().toHex())))
{
}

TUserTaskStore::~TUserTaskStore()
{
    // A normal end: this run's autosaves were removed with their tabs; the folder goes with the lock.
    if (FSessionLock) {
        // Deleted before the unlock: once the lock is free, another run could take the folder for
        // an orphan.
        QDir(FSessionFolder).removeRecursively();
        FSessionLock->unlock();
    }
}

QString TUserTaskStore::AutosaveFolder() const
{
    return QDir(FFolder).filePath(QStringLiteral("autosave"));
}

QStringList TUserTaskStore::RecentFiles() const
{
    QSettings settings(QDir(FFolder).filePath(QStringLiteral("recent.ini")), QSettings::IniFormat);
    QStringList files;
    // Missing files are only filtered from the result, not from the INI file, so one on a drive
    // that comes back is listed again, unless AddRecent has stored the filtered list meanwhile.
    for (const QString& file : settings.value(RecentKey()).toStringList())
        if (files.size() < MaxRecent && QFileInfo(file).isFile() && !files.contains(file))
            files << file;
    return files;
}

void TUserTaskStore::AddRecent(const QString& path)
{
    // Made absolute so that one file reached by different relative paths is not listed twice.
    // Adding a listed file again only moves it to the front; a ninth file pushes out the last.
    const QString file = QFileInfo(path).absoluteFilePath();
    QStringList files = RecentFiles();
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > MaxRecent)
        files.removeLast();
    QDir().mkpath(FFolder);
    QSettings settings(QDir(FFolder).filePath(QStringLiteral("recent.ini")), QSettings::IniFormat);
    settings.setValue(RecentKey(), files);
}

bool TUserTaskStore::BeginSession()
{
    // A second call keeps the session already open, so the paths handed out remain valid.
    if (FSessionLock)
        return true;
    const QString folder =
        QDir(AutosaveFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        return false;
    auto lock = LockOf(folder);
    if (!lock->tryLock(0)) {
        QDir(folder).removeRecursively();
        return false;
    }
    // Both members are set only once the lock is held; the destructor relies on this when it
    // deletes FSessionFolder.
    FSessionFolder = folder;
    FSessionLock = std::move(lock);
    return true;
}

QString TUserTaskStore::NewAutosavePath()
{
    if (!FSessionLock)
        return QString();
    const QDir folder(FSessionFolder);
    for (int n = 1;; ++n) {
        const QString path = folder.filePath(QString::number(n) + QLatin1String(kTaskFileSuffix));
        // Reserved by an empty file, so that two tabs opened before their first write differ.
        QFile file(path);
        // NewOnly fails if the file exists, so the open itself settles who gets the name. The file
        // closes at zero bytes when it leaves scope.
        if (!file.exists() && file.open(QIODevice::NewOnly))
            return path;
        // Ends the search in a folder where no file can be created. The empty path that results
        // turns autosaving off in TTaskAutosave.
        if (n > 100000)
            return QString();
    }
}

void TUserTaskStore::NoteSavedPath(const QString& autosavePath, const QString& savedPath)
{
    if (autosavePath.isEmpty())
        return;
    const QString note = SavedPathNoteOf(autosavePath);
    if (savedPath.isEmpty()) {
        QFile::remove(note);
        return;
    }
    // QSaveFile replaces the target only on commit(); without it the former note stays as it was.
    QSaveFile file(note);
    const QByteArray bytes = savedPath.toUtf8();
    // A short write (a full disk) is not committed: a cut path would name another file.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

std::vector<TUserTaskStore::TOrphan> TUserTaskStore::TakeOrphans()
{
    std::vector<TOrphan> orphans;
    const QDir folder(AutosaveFolder());
    // QDir::Time puts the newest first, so Reversed is needed to get the oldest session first.
    const QFileInfoList sessions =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo& session : sessions) {
        const QString path = session.absoluteFilePath();
        if (path == FSessionFolder)
            continue;
        auto lock = LockOf(path);
        // A lock that cannot be had at once leaves the folder untouched, as its run may still be
        // alive.
        if (!lock->tryLock(0))
            continue;
        QDir dir(path);
        QStringList files =
            dir.entryList({QStringLiteral("*") + QLatin1String(kTaskFileSuffix)}, QDir::Files);
        // "10" after "9": the numbers are the order the tabs were opened in.
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('.'), 0, 0).toInt() < b.section(QLatin1Char('.'), 0, 0).toInt();
        });
        for (const QString& name : files) {
            const QString file = dir.filePath(name);
            // An empty file is a name reserved by a tab that never wrote.
            if (QFileInfo(file).size() == 0)
                continue;
            TOrphan orphan;
            orphan.AutosaveFile = file;
            QFile note(SavedPathNoteOf(file));
            // Without a readable note SavedPath stays empty, meaning that no task file is known
            // for the autosave.
            if (note.open(QIODevice::ReadOnly))
                orphan.SavedPath = QString::fromUtf8(note.read(64 * 1024));
            orphans.push_back(orphan);
        }
        // Kept even when the folder held nothing to restore, so that ForgetOrphans clears it too.
        // If ForgetOrphans is never called, the locks go with this store, the folders stay and a
        // later run finds them again.
        FOrphanLocks.emplace_back(path, std::move(lock));
    }
    return orphans;
}

void TUserTaskStore::ForgetOrphans()
{
    // The autosaves named by TakeOrphans are deleted here, so the caller must have read them
    // before. As in the destructor, each folder goes before its lock.
    for (auto& [path, lock] : FOrphanLocks) {
        QDir(path).removeRecursively();
        lock->unlock();
    }
    FOrphanLocks.clear();
}

TTaskAutosave::TTaskAutosave(TInstDocument* doc, const QString& path, int delayMs)
    : QObject(doc), FDoc(doc), FPath(path)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(delayMs);
    connect(&FTimer, &QTimer::timeout, this, &TTaskAutosave::Flush);
    // start() restarts a running timer, which merges quick changes into one write: with a delay of
    // 500 ms, changes at 0, 200 and 400 ms are written at 900 ms.
    connect(doc, &TInstDocument::Changed, this, [this] {
        if (!FPath.isEmpty())
            FTimer.start();
    });
    // A document that is already modified gets its autosave without waiting for another change.
    if (!FPath.isEmpty() && doc->IsModified())
        FTimer.start();
}

// As a child of the document this may run inside the document's QObject destructor, when its
// TInstDocument part is already gone. Use only FPath here, not FDoc.
TTaskAutosave::~TTaskAutosave()
{
    if (FPath.isEmpty())
        return;
    QFile::remove(FPath);
    TUserTaskStore::NoteSavedPath(FPath, QString());
}

void TTaskAutosave::Flush()
{
    if (FPath.isEmpty())
        return;
    // Mid-division the task is half made; it is written once the run has ended.
    if (TProgressForm::Current()) {
        // Tries again after another full delay, for as long as the progress form is up.
        FTimer.start();
        return;
    }
    // Flush can also be called directly; a pending timer would then write the same state twice.
    FTimer.stop();
    if (!FDoc->IsModified()) {
        Remove();
        return;
    }
    QString error;
    // A failed write is only logged, and is not tried again until the next change or Flush().
    if (!SaveTaskFile(FPath, FDoc->Inst(), TaskFileExtrasOf(*FDoc), &error))
        qWarning("autosave: %s", qPrintable(error));
}

void TTaskAutosave::Saved(const QString& savedPath)
{
    FTimer.stop();
    Remove();
    // The note stays beside the emptied file, so a later autosave of this tab already has its task
    // file named.
    TUserTaskStore::NoteSavedPath(FPath, savedPath);
}

void TTaskAutosave::Remove()
{
    if (FPath.isEmpty())
        return;
    // The empty file keeps the name reserved for this tab.
    QFile file(FPath);
    // A missing file has size 0 as well, so it is not created here.
    if (file.size() > 0 && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}
