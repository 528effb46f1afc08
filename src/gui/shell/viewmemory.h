#pragma once

#include <QString>
#include <QVariant>

class QWidget;

// What the signed-in user's windows looked like last time: the main window's place and size and the
// widths he gave the columns of the result grids. Kept in an INI file in the user's own folder (the
// main window names it after sign-in and drops it at sign-out); without a file nothing is kept.
class TViewMemory
{
public:
    // An empty path keeps nothing; the file of the previous user is written out first.
    static void SetFile(const QString& iniPath);
    static QString File();

    static QVariant Value(const QString& key);
    static void SetValue(const QString& key, const QVariant& value);

    // The width the user gave a result grid's column, by the grid's kind ("students", "ban", "ret")
    // and the column's title; 0 when none.
    static int ColumnWidth(const QString& grid, const QString& caption);
    static void SetColumnWidth(const QString& grid, const QString& caption, int width);

    // The place, size and maximized state of a top-level window under a name.
    static void SaveGeometry(const QString& name, const QWidget& window);
    // False (nothing changed) when nothing was saved under the name.
    static bool RestoreGeometry(const QString& name, QWidget& window);
};
