#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives a window the focus back when another window of the program that had it closes and
// nothing else takes it (as without a window manager, or under some systems after a modal
// dialog): the window's shortcuts (Ctrl+S, Ctrl+Shift+S …) would otherwise reach nobody until the
// user clicks into it. Only a window that was the last one active counts (or one that closes
// while the last active one is gone, as a dialog closed before the system activated it), and only
// while no other window is active. Lives as the window's child.
class TFocusKeeper : public QObject
{
    Q_OBJECT

public:
    explicit TFocusKeeper(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeFocusBack();

    QPointer<QWidget> FWindow;
    QPointer<QWidget> FLastActive;
};
