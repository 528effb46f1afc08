/*
 * Turns numbered schema scripts into statements that can be run one at a time.
 * LoadMigrationScripts reads the files of a folder whole and puts them in version order;
 * SplitSqlScript cuts such a text in one forward scan. Each branch of the scan consumes a whole
 * comment, quoted text or dollar-quoted body, so a semicolon met at the top of the loop really
 * ends a statement.
 */
#include "core/storage/sqlscript.h"

#include <QDir>
#include <QFile>

#include <algorithm>

QStringList SplitSqlScript(const QString& script)
{
    QStringList statements;
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements << s;
        current.clear();
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            // Stops at the newline without consuming it: it is then copied as an ordinary
            // character and keeps the words of the two lines apart.
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays inside: the scan simply re-enters the same kind.
            qsizetype j = i + 1;
            while (j < n && script[j] != c)
                ++j;
            // Without a closing quote j is n: mid() takes the rest of the script and i = n + 1
            // ends the scan.
            current += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$')) {
            // $tag$ ... $tag$ (tag may be empty).
            qsizetype j = i + 1;
            while (j < n && (script[j].isLetterOrNumber() || script[j] == QLatin1Char('_')))
                ++j;
            // A dollar sign that opens no tag, as in "$1", falls through and is copied as plain
            // text.
            if (j < n && script[j] == QLatin1Char('$')) {
                const QString tag = script.mid(i, j + 1 - i);
                const qsizetype end = script.indexOf(tag, j + 1);
                const qsizetype stop = end < 0 ? n : end + tag.size();
                current += script.mid(i, stop - i);
                i = stop;
                continue;
            }
        }
        if (c == QLatin1Char(';')) {
            flush();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    flush();
    return statements;
}

QList<TMigrationScript> LoadMigrationScripts(const QString& folder)
{
    QList<TMigrationScript> scripts;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        qsizetype digits = 0;
        while (digits < name.size() && name[digits].isDigit())
            ++digits;
        if (digits == 0)
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        scripts.push_back({name.left(digits).toInt(), name, QString::fromUtf8(file.readAll())});
    }
    // The listing is in text order, where "10_b.sql" comes before "2_a.sql"; versions must be
    // compared as numbers.
    std::sort(scripts.begin(), scripts.end(),
              [](const TMigrationScript& a, const TMigrationScript& b) { return a.Version < b.Version; });
    return scripts;
}
