/*
 * Lays out one student's data as a run of columns that starts wherever the caller wants it. Titles
 * and cells are written by separate functions that compute the same offsets from the task's
 * subject and note counts, so a change to the column order must be made in both, and a new column
 * group also in StudentColumnCount.
 */
#include "core/results/expstudentcells.h"

#include "core/balancing/dsubject.h"
#include "core/balancing/msubject.h"
#include "core/division/inst.h"
#include "sheetio/bookdoc.h"

namespace {
QString FieldName(const TStudentFieldInfo* info, TStudentFieldKind kind)
{
    // A task built in code may lack the field entry; the kind's text is the name it would have.
    return info ? info->Name() : StudentFieldKindToString(kind);
}
} // namespace

QString XingmingFieldName(const TInst& inst)
{
    return FieldName(inst.StudentFieldInfos().XingmingItem, sfkXingming);
}

QString SettledBanFieldName(const TInst& inst)
{
    return FieldName(inst.StudentFieldInfos().SettledBanItem, sfkSettledBan);
}

// With firstCol 1, as behind a leading class column, this count is also the index of the last
// student column.
int StudentColumnCount(const TInst& inst)
{
    return 1 + inst.MSubjects().Count() + inst.DSubjects().Count() + inst.Notes().Count();
}

// With firstCol 1, S = 3 and D = 2 the name is in column 1, marks in 2 to 4, division values in 5
// and 6, and notes from 7 on.
void WriteStudentTitles(const TInst& inst, sheetio::SheetDoc& sheet, int firstCol)
{
    const int S = inst.MSubjects().Count();
    const int D = inst.DSubjects().Count();
    sheet.SetText(0, firstCol, XingmingFieldName(inst));
    for (int i = 0; i < S; ++i)
        sheet.SetText(0, firstCol + 1 + i, inst.MSubjects()[i]->Name());
    for (int j = 0; j < D; ++j)
        sheet.SetText(0, firstCol + 1 + S + j, inst.DSubjects()[j]->Name());
    for (int k = 0; k < inst.Notes().Count(); ++k)
        sheet.SetText(0, firstCol + 1 + S + D + k, inst.Notes()[k]->Name());
}

// The student's own lists are indexed by the task's subject and note positions, so they must be in
// the same order and at least as long.
void WriteStudentCells(const TInst& inst, const TStudent& student, sheetio::SheetDoc& sheet, int row,
                       int firstCol)
{
    const int S = inst.MSubjects().Count();
    const int D = inst.DSubjects().Count();
    sheet.SetText(row, firstCol, student.Xingming());
    for (int i = 0; i < S; ++i) {
        // Without a mark item the cell is not touched, which keeps a missing mark distinct from a
        // mark of 0.
        if (const TMarkItem* item = student.MSubjects()[static_cast<std::size_t>(i)].MarkItem)
            sheet.SetNumber(row, firstCol + 1 + i, item->Mark());
    }
    for (int j = 0; j < D; ++j) {
        if (const TDivisionItem* item = student.DSubjects()[static_cast<std::size_t>(j)].DivisionedItem)
            sheet.SetText(row, firstCol + 1 + S + j, item->Division());
    }
    for (int k = 0; k < inst.Notes().Count(); ++k)
        sheet.SetText(row, firstCol + 1 + S + D + k, student.Notes()[static_cast<std::size_t>(k)].Value);
}
