#pragma once

// What every picture program shares: it looks as ZebClient does and writes PNGs of its windows into
// the folder given as the first argument (/tmp/shots without one).
#include "gui/shell/look.h"

#include "core/storage/dbsettings.h"
#include "core/storage/signin.h"
#include "core/storage/storagecontext.h"
#include "core/storage/useradmin.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace shots {

inline QString OutDir;

// The application's name and look, and the picture folder (made when missing).
inline void Begin(QApplication& app, int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("ZebClient"));
    ApplyZebLook(app);
    OutDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(OutDir);
}

// Shows the widget, lets it paint and writes it as OutDir/name.png.
inline void Save(QWidget* widget, const QString& name)
{
    widget->show();
    QApplication::processEvents();
    const QString path = QDir(OutDir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Signs the user "demo" (password demo-pw) in on a new embedded database in dir, as the programs
// that picture the main window need; false with the reason in error.
inline bool SignInDemoUser(const QTemporaryDir& dir, QString* error)
{
    const TDBSettings settings = TDBSettings::Embedded(dir.filePath(QStringLiteral("zeb.sqlite")));
    if (!TryCreateDatabase(settings, error) ||
        !TryAddUser(settings, QStringLiteral("demo"), QStringLiteral("demo-pw"), error))
        return false;
    StorageContext().SetDBSettings(settings);
    return TrySignInAsCurrentUser(QStringLiteral("demo"), QStringLiteral("demo-pw"), error);
}

} // namespace shots
