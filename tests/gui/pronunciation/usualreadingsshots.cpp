// Writes pictures of the usual-readings dialog (all rows, and filtered with a cell open) into the
// folder given as the only argument: QT_QPA_PLATFORM=offscreen gui_pronunciation_usualreadingsshots
// /tmp/shots
#include "../shotsupport.h"
#include "gui/pronunciation/usualreadingsform.h"

#include "core/pronunciation/ziyinmanager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

#include <cstdio>

using shots::Save;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    // The built-in rows stand in for the database's; nothing is saved.
    T字音Manager manager;
    QList<T多音字常用音Row> rows = manager.ToRows();
    for (T多音字常用音Row& row : rows) {
        if (row.HC == QStringLiteral("单"))
            row = {row.HC, QStringLiteral("SHan"), QStringLiteral("Dan")};
        else if (row.HC == QStringLiteral("曾"))
            row = {row.HC, QStringLiteral("Zeng"), QStringLiteral("Ceng")};
    }
    manager.LoadFromDataset(rows);
    {
        TFMUsualReadings form(manager);
        Save(&form, QStringLiteral("usual-readings"));
    }
    {
        TFMUsualReadings form(manager);
        form.show();
        form.FilterEdit()->setText(QStringLiteral("单"));
        const QModelIndex cell = form.Model()->index(0, TUsualReadingsModel::col作名);
        form.View()->setCurrentIndex(cell);
        if (!form.View()->indexWidget(cell))
            form.View()->edit(cell);
        QApplication::processEvents();
        Save(&form, QStringLiteral("usual-readings-filtered"));
        if (auto* combo = qobject_cast<QComboBox*>(form.View()->indexWidget(cell))) {
            combo->showPopup();
            QApplication::processEvents();
            // The pick list is a window of its own: draw the dialog and the list together.
            QPixmap shot = form.grab();
            const QWidget* popup = combo->view()->window();
            const QPoint at = popup->mapToGlobal(QPoint()) - form.mapToGlobal(QPoint());
            QPixmap canvas(std::max(shot.width(), at.x() + popup->width()),
                           std::max(shot.height(), at.y() + popup->height()));
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            painter.drawPixmap(0, 0, shot);
            painter.drawPixmap(at, const_cast<QWidget*>(popup)->grab());
            painter.end();
            canvas.save(QDir(shots::OutDir).filePath(QStringLiteral("usual-readings-picklist.png")));
        }
    }
    return 0;
}
