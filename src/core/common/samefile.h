#pragma once

#include <QString>

// Where a write to `path` lands: the file itself, or the file that a link at `path` (a chain of
// links, also one that leads nowhere yet) points to, with every link among its folders followed.
// QSaveFile and the writers built on it write through links, so this is the file they change.
// An absolute, clean path; an empty text for an empty path.
QString WriteTargetPath(const QString& path);

// Whether the two paths lead to one file: the same written target, or, when both exist, one
// file under two names (a hard link: same device and file number). False when either is empty.
bool SameFile(const QString& a, const QString& b);
