/*
 * Keeps window geometry and column widths in one INI file shared by the whole process. SetFile
 * swaps the single QSettings object, which is null while no file is set. Value and SetValue test
 * for that, so the width and geometry calls built on them fall back to defaults without a file.
 */
#include "gui/shell/viewmemory.h"

#include <QSettings>
#include <QWidget>

#include <memory>

namespace {

// Returns the pointer by reference so that SetFile can replace the object itself.
std::unique_ptr<QSettings>& Settings()
{
    static std::unique_ptr<QSettings> settings;
    return settings;
}

// A title may hold "/" (a group separator for QSettings) or "|" (two-level titles).
QString ColumnKey(const QString& grid, const QString& caption)
{
    // Grid "ban" with title "A/B" gives the key "columns-ban/A_B"; left in, the slash would open a
    // further group.
    QString name = caption;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("columns-") + grid + QLatin1Char('/') + name;
}

} // namespace

void TViewMemory::SetFile(const QString& iniPath)
{
    Settings().reset();
    if (!iniPath.isEmpty())
        Settings() = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

QString TViewMemory::File()
{
    return Settings() ? Settings()->fileName() : QString();
}

QVariant TViewMemory::Value(const QString& key)
{
    return Settings() ? Settings()->value(key) : QVariant();
}

void TViewMemory::SetValue(const QString& key, const QVariant& value)
{
    if (Settings())
        Settings()->setValue(key, value);
}

int TViewMemory::ColumnWidth(const QString& grid, const QString& caption)
{
    bool ok = false;
    const int width = Value(ColumnKey(grid, caption)).toInt(&ok);
    // A missing, unreadable, zero or negative entry reads as 0, the sign for no stored width.
    return ok && width > 0 ? width : 0;
}

void TViewMemory::SetColumnWidth(const QString& grid, const QString& caption, int width)
{
    if (width > 0)
        SetValue(ColumnKey(grid, caption), width);
}

void TViewMemory::SaveGeometry(const QString& name, const QWidget& window)
{
    SetValue(QStringLiteral("windows/") + name, window.saveGeometry());
    // Written out at once instead of waiting for the event loop, which may not run again when a
    // window closes late.
    if (Settings())
        Settings()->sync();
}

bool TViewMemory::RestoreGeometry(const QString& name, QWidget& window)
{
    const QByteArray saved = Value(QStringLiteral("windows/") + name).toByteArray();
    return !saved.isEmpty() && window.restoreGeometry(saved);
}
