#pragma once

#include <QTableView>

#include <functional>

// A table view whose open cell editor can be handed to the model from outside: before a dialog's
// OK, an import or a save acts on the model.
class TEditingTableView : public QTableView
{
public:
    using QTableView::QTableView;

    // Writes the open editor's value into the model and closes the editor; nothing without one.
    // When refused (asked after the write) says the model refused the value, the editor stays open
    // with the focus and the answer is false.
    bool CommitOpenEditor(const std::function<bool()>& refused = {});
};
