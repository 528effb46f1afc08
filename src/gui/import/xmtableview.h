#pragma once

#include "gui/shell/editingtableview.h"

class TXingmingYinDelegate;

// The grid of the student table in the new-task wizard: edited by typing, F2 or a double click;
// the 读音 column through its drop-down (TXingmingYinDelegate, installed as the view's delegate);
// Ctrl+C copies the selected cells as tab-separated rows that paste into a spreadsheet.
class TXMTableView : public TEditingTableView
{
    Q_OBJECT

public:
    explicit TXMTableView(QWidget* parent = nullptr);

    TXingmingYinDelegate* YinDelegate() const { return FDelegate; }

    // The selected cells as tab-separated rows (TableSelectionText), and the same on the clipboard.
    QString SelectionText() const;
    void CopySelection() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TXingmingYinDelegate* FDelegate;
};
