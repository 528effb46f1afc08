#pragma once

#include <QList>
#include <QString>

// Checks, before a long run, that a file can be written at a path: its folder exists and takes
// new files, and the path is not a folder nor a file that cannot be replaced. A path that is a
// link is checked where the write lands: the file it leads to, in that file's folder. Nothing is left
// behind. False with a Chinese *error naming the path and the cause; `what` names the file's
// role ("报告文件", "结果工作簿").
bool CheckWritablePath(const QString& path, const QString& what, QString* error);

// One file a command reads or writes, with its role as messages name it ("学生名单", "报告文件").
struct TRunFile
{
    QString Path;
    QString What;
    bool Written = false;
};

// Refuses a run in which a file it writes is another file of the run, compared as files: through
// links (a written path that is a link writes the file it leads to) and other names of one file
// included. Files given empty are left out. False with *error naming both.
bool CheckRunFilesDistinct(const QList<TRunFile>& files, QString* error);

// Bounded reading of a small text file given on the command line: refuses what is not a
// regular file (a folder, a device, a pipe) and a file larger than maxBytes, before reading.
bool ReadSmallFile(const QString& path, const QString& what, qint64 maxBytes, QByteArray& bytes,
                   QString* error);

// The dispersion groups file of `zeb divide --groups`: one group per line, 序号 (SN1) separated
// by commas or blanks; at most kMaxGroupsFileBytes.
constexpr qint64 kMaxGroupsFileBytes = 1024 * 1024;
bool ReadGroupsFile(const QString& path, QList<QList<int>>& groups, QString* error);
