/*
 * Builds Qt strings and string lists from UTF-8 literals, so that tests can write Chinese text
 * directly, and prints Qt strings readably.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure output for Qt strings in GoogleTest.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline QStringList List(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(Q(item));
    return list;
}
