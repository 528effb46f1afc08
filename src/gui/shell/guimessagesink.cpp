/*
 * Maps each icon kind to its TMessageBox call; FParent is a QPointer, so after the window is
 * destroyed a null parent is passed.
 */
#include "gui/shell/guimessagesink.h"

#include "gui/shell/messagebox.h"

void TGuiMessageSink::ShowMessage(const QString& text, const QString& title, TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Information:
        TMessageBox::Information(FParent, text, title);
        break;
    case TMessageIcon::Warning:
        TMessageBox::Warning(FParent, text, title);
        break;
    case TMessageIcon::Error:
        TMessageBox::Error(FParent, text, title);
        break;
    }
}
