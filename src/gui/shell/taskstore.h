#pragma once

#include "core/taskfile/taskfile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QLockFile;
class TInstDocument;

// What a task file of the document holds beside the task: its exchanges in force, the seed of
// its last division and the user it is registered to.
TTaskFileExtras TaskFileExtrasOf(const TInstDocument& doc);

// What the desktop program keeps of one signed-in user's task files, in his own folder under the
// user data root (never the program folder): the list of recent task files and the autosaves of
// the tasks open in this run.
//
// Autosaves live in one session folder per run ("autosave/<id>/"), locked for as long as the run
// lasts ("autosave/<id>.lock", a QLockFile that a dead process leaves stale). A session folder
// whose lock can be taken belongs to a run that died: its tasks are offered for restoring. A
// second copy of the program running for the same user holds its own lock, so its autosaves are
// never taken from it.
class TUserTaskStore
{
public:
    // The files of a run that died, and the task file each had been saved to (may be empty).
    struct TOrphan
    {
        QString AutosaveFile;
        QString SavedPath;
    };

    TUserTaskStore(const QString& root, const QString& userCode);
    ~TUserTaskStore();
    TUserTaskStore(const TUserTaskStore&) = delete;
    TUserTaskStore& operator=(const TUserTaskStore&) = delete;

    // The user's folder: the root with the user code spelled in hexadecimal, so that no code can
    // name another path.
    QString Folder() const { return FFolder; }

    // The recent task files, newest first, without those that no longer exist; at most MaxRecent.
    QStringList RecentFiles() const;
    void AddRecent(const QString& path);
    static constexpr int MaxRecent = 8;

    // Locks this run's session folder; false when the folder cannot be made or locked (the run
    // then keeps no autosaves).
    bool BeginSession();
    // A new file name in this run's session folder; empty without a session.
    QString NewAutosavePath();
    // Writes beside an autosave the task file it was last saved to (none: the note goes).
    static void NoteSavedPath(const QString& autosavePath, const QString& savedPath);

    // Takes the locks of the session folders left by runs that died and lists their autosaves,
    // oldest session first. The locks are held until ForgetOrphans().
    std::vector<TOrphan> TakeOrphans();
    // Deletes the session folders taken by TakeOrphans() and frees their locks.
    void ForgetOrphans();

private:
    QString AutosaveFolder() const;

    QString FFolder;
    QString FSessionFolder;
    std::unique_ptr<QLockFile> FSessionLock;
    std::vector<std::pair<QString, std::unique_ptr<QLockFile>>> FOrphanLocks;
};

// Keeps the autosave of one open task: a change starts a short single-shot timer, whose end
// writes the task (atomically, SaveTaskFile) while it has unsaved changes and removes the file
// once it has none. While a long operation runs the write waits for its end. The file goes when
// this object goes (the tab was closed normally).
class TTaskAutosave : public QObject
{
    Q_OBJECT

public:
    // doc is not owned and must outlive this object (make it the document's child); an empty path
    // keeps no autosave.
    TTaskAutosave(TInstDocument* doc, const QString& path, int delayMs = DefaultDelayMs);
    static constexpr int DefaultDelayMs = 500;
    ~TTaskAutosave() override;

    QString Path() const { return FPath; }
    // A change waits for its write.
    bool Pending() const { return FTimer.isActive(); }
    // Writes or removes now, as the timer would.
    void Flush();
    // The task was saved to a task file: the autosave goes, and the next one names the file.
    void Saved(const QString& savedPath);

private:
    void Remove();

    TInstDocument* FDoc;
    QString FPath;
    QTimer FTimer;
};
