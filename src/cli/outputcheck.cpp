/*
 * Checks the files named on a command line before the long work starts, and reads the small text
 * files given there. Every check returns true or goes through Refuse, which stores a message and
 * gives false, so the first problem found ends the check. ReadGroupsFile builds on ReadSmallFile,
 * which bounds the size, and then turns each line into a list of numbers.
 */
#include "cli/outputcheck.h"

#include "core/common/samefile.h"
#include "sheetio/booksave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {
// Returns false in every case, so a check can store its message and leave in one statement. A null
// error is allowed and drops the text.
bool Refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

bool CheckWritablePath(const QString& path, const QString& what, QString* error)
{
    // Messages show the path as the user gave it, even when the checks below look at the file a
    // link leads to.
    const QString shown = QDir::toNativeSeparators(path);
    // Writers follow links: check the file and folder the write lands in.
    const QFileInfo info(WriteTargetPath(path));
    if (info.isDir())
        return Refuse(error, QStringLiteral("%1“%2”是一个文件夹").arg(what, shown));
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return Refuse(error, QStringLiteral("无法写入%1“%2”：文件夹“%3”不存在")
                                 .arg(what, shown, QDir::toNativeSeparators(folder.filePath())));
    if (!folder.isDir())
        return Refuse(error, QStringLiteral("无法写入%1“%2”：“%3”不是文件夹")
                                 .arg(what, shown, QDir::toNativeSeparators(folder.filePath())));
    if (info.exists() && !info.isFile())
        return Refuse(error, QStringLiteral("无法写入%1“%2”：它不是普通文件").arg(what, shown));
    // Checked apart from the folder, because on Unix a rename needs rights on the folder only and
    // would replace a read-only file without complaint.
    if (info.exists() && !info.isWritable())
        return Refuse(error, QStringLiteral("无法写入%1“%2”：文件只读").arg(what, shown));
    // The file is written through a temporary file in the same folder, then renamed: try that.
    QTemporaryFile probe(QDir(folder.filePath()).filePath(QStringLiteral(".zeb-check-XXXXXX")));
    // Opening creates the probe under a unique name, and its destructor removes it again when the
    // function returns.
    if (!probe.open())
        return Refuse(error, QStringLiteral("无法写入%1“%2”：文件夹“%3”不可写")
                                 .arg(what, shown, QDir::toNativeSeparators(folder.filePath())));
    return true;
}

bool CheckRunFilesDistinct(const QList<TRunFile>& files, QString* error)
{
    // With j starting after i, each pair is compared once and no file is compared with itself.
    for (qsizetype i = 0; i < files.size(); ++i)
        for (qsizetype j = i + 1; j < files.size(); ++j) {
            const TRunFile& a = files[i];
            const TRunFile& b = files[j];
            // Two files that are only read may be the same one; a pair matters only when at least
            // one of them is written.
            if (!(a.Written || b.Written) || !SameFile(a.Path, b.Path))
                continue;
            // The written one first: that is the file that would be lost.
            const TRunFile& w = a.Written ? a : b;
            const TRunFile& other = a.Written ? b : a;
            return Refuse(error, QStringLiteral("%1“%2”与%3“%4”是同一个文件，不能写入")
                                     .arg(w.What, QDir::toNativeSeparators(w.Path), other.What,
                                          QDir::toNativeSeparators(other.Path)));
        }
    return true;
}

bool ReadSmallFile(const QString& path, const QString& what, qint64 maxBytes, QByteArray& bytes,
                   QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        return Refuse(error, QStringLiteral("%1“%2”不存在").arg(what, shown));
    if (!info.isFile())
        return Refuse(error, QStringLiteral("%1“%2”不是普通文件").arg(what, shown));
    if (info.size() > maxBytes)
        return Refuse(error, QStringLiteral("%1“%2”过大：不得超过%3字节").arg(what, shown).arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(error,
                      QStringLiteral("无法读取%1“%2”：%3").arg(what, shown, sheetio::FileErrorReason(file)));
    // The file may grow after the check: never read more than the limit.
    bytes = file.read(maxBytes + 1);
    // One byte more than the limit was asked for, so a full read shows the file is too large: with
    // a limit of 1048576, getting 1048577 bytes means refusal.
    if (bytes.size() > maxBytes)
        return Refuse(error, QStringLiteral("%1“%2”过大：不得超过%3字节").arg(what, shown).arg(maxBytes));
    return true;
}

// Groups are appended as lines are read, so after a refusal the list may already hold earlier
// lines; use it only when the result is true. Numbers are checked for form only, not against the
// roster.
bool ReadGroupsFile(const QString& path, QList<QList<int>>& groups, QString* error)
{
    const QString what = QStringLiteral("分散组文件");
    QByteArray bytes;
    if (!ReadSmallFile(path, what, kMaxGroupsFileBytes, bytes, error))
        return false;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    static const QRegularExpression separators(QStringLiteral("[,，\\s]+"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return that Windows line ends leave after the split.
        const QString line = lines[i].trimmed();
        // Blank lines give no group but still count, so the line number in a message matches what
        // an editor shows.
        if (line.isEmpty())
            continue;
        QList<int> group;
        // Runs of separators count as one: "3, 5，8" gives 3, 5 and 8.
        for (const QString& part : line.split(separators, Qt::SkipEmptyParts)) {
            bool ok = false;
            const int sn1 = part.toInt(&ok);
            if (!ok)
                return Refuse(
                    error,
                    QStringLiteral("分散组文件第%1行：“%2”不是学生序号！").arg(i + 1).arg(part.left(40)));
            group.append(sn1);
        }
        groups.append(group);
    }
    return true;
}
