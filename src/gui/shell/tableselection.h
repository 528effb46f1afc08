#pragma once

#include <QString>

class QTableView;

// The selected cells of a grid's visible rows and columns, in screen order: one line per row that has a
// selected cell, cells separated by tabs, empty where a cell in the selection's span is not selected. Tabs
// and line breaks inside a cell become spaces so the shape survives pasting into a spreadsheet.
QString TableSelectionText(const QTableView& view);
// Puts TableSelectionText on the clipboard; nothing when no cell is selected.
void CopyTableSelection(const QTableView& view);
