/*
 * Pushes the value of an open cell editor into the model on demand and closes the editor unless
 * the caller reports a refusal.
 */
#include "gui/shell/editingtableview.h"

bool TEditingTableView::CommitOpenEditor(const std::function<bool()>& refused)
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    // commitData returns nothing, so a refusal can only be learned from the callback.
    commitData(editor);
    if (refused && refused()) {
        editor->setFocus();
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}
