/*
 * Watches the events of the whole application and, when the top-level window that was last active
 * hides, activates the main window again if no other visible window is active by then.
 */
#include "gui/shell/focuskeeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TFocusKeeper::TFocusKeeper(QWidget* window) : QObject(window), FWindow(window)
{
    // Installed on the application, because a filter on the window alone would not see other
    // windows hide.
    qApp->installEventFilter(this);
}

bool TFocusKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Qt takes the active state from a window before it tells that it hides: remember the last
    // window that was active.
    if (event->type() == QEvent::WindowActivate && widget->isWindow())
        FLastActive = widget;
    else if (event->type() == QEvent::Hide && widget->isWindow() && widget != FWindow &&
             (FLastActive == widget || !FLastActive || !FLastActive->isVisible()))
        QTimer::singleShot(0, this, &TFocusKeeper::TakeFocusBack);
    return QObject::eventFilter(watched, event);
}

// Runs from the event loop after the hide, when another window may have become active by itself.
// An active window that is no longer visible counts as none, and an open modal dialog keeps the
// focus.
void TFocusKeeper::TakeFocusBack()
{
    if (!FWindow || !FWindow->isVisible() || QApplication::activeModalWidget())
        return;
    const QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return;
    FWindow->activateWindow();
}
