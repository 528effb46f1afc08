#pragma once

// Small worksheets and tables built in code for the import tests.

#include "sheetio/workbook.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>

// Readable QString in GoogleTest failure messages (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace importtest {

inline QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A sheet from rows of UTF-8 cell texts; row 0 holds the titles.
inline sheetio::Sheet MakeSheet(std::initializer_list<std::initializer_list<const char*>> rows,
                                const char* name = "Sheet1")
{
    sheetio::Sheet sheet;
    sheet.Name = U(name);
    for (const auto& row : rows) {
        QStringList cells;
        for (const char* c : row)
            cells.append(U(c));
        sheet.Rows.append(cells);
    }
    return sheet;
}

inline QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out.append(U(s));
    return out;
}

// Resources of the static storage library (the seed scripts) need an application object only
// for Qt's plugin and codec machinery; tests that read them create one.
inline void EnsureApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "import_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

} // namespace importtest
