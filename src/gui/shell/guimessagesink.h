#pragma once

#include "core/common/messagesink.h"

#include <QPointer>
#include <QWidget>

// Shows the core's messages as message boxes (through TMessageBox) over the given window, with the
// title the core gives and the icon of its kind. The window is not owned; without one the boxes are
// centred on the screen.
class TGuiMessageSink : public TMessageSink
{
public:
    explicit TGuiMessageSink(QWidget* parent = nullptr) : FParent(parent) {}
    void ShowMessage(const QString& text, const QString& title, TMessageIcon icon) override;

private:
    QPointer<QWidget> FParent;
};
