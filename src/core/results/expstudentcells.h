#pragma once

#include <QString>

class TInst;
class TStudent;

namespace sheetio {
struct SheetDoc;
}

// The student columns shared by the whole list and the class lists: the name, then one column
// per mark subject, per division subject and per note, in the task's order, starting at
// firstCol.

// 1 + mark subjects + division subjects + notes.
int StudentColumnCount(const TInst& inst);
// The column titles in row 0.
void WriteStudentTitles(const TInst& inst, sheetio::SheetDoc& sheet, int firstCol);
// One student's cells: the name as text, each mark as a number (empty without a mark item),
// each division value and note as text.
void WriteStudentCells(const TInst& inst, const TStudent& student, sheetio::SheetDoc& sheet, int row,
                       int firstCol);
// The titles of the fixed fields, as the task's field list names them.
QString XingmingFieldName(const TInst& inst);
QString SettledBanFieldName(const TInst& inst);
