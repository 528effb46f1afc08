#include "core/results/expbanlist.h"

#include "core/balancing/msubject.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"
#include "core/results/expstudentcells.h"
#include "core/results/expstyle.h"
#include "sheetio/bookdoc.h"

using expstyle::Area;

namespace {
const double TitleRowPoints = 200;
} // namespace

void TEXP按班名单::doCells()
{
    sheetio::SheetDoc& sheet = *SHEET;
    const int lastCol = StudentColumnCount(FInst) - 1;

    WriteStudentTitles(FInst, sheet, 0);
    sheet.RowHeights[0] = TitleRowPoints;
    expstyle::SetBold(sheet, Area(0, 0, lastCol, 0));

    // Task order, not the class's own order, which exchanges reshuffle.
    int row = 1;
    for (const TStudent* s : FInst.Students()) {
        if (s->SettledBan() != Ban)
            continue;
        WriteStudentCells(FInst, *s, sheet, row, 0);
        ++row;
    }

    sheet.SetText(row, 0, QStringLiteral("全班"));
    for (int i = 0; i < FInst.MSubjects().Count(); ++i) {
        const TEVMSubject* ev = FInst.MSubjects()[i]->EV();
        const double average = ev && ev->Maverage ? ev->Maverage->AverageOfBan(Ban->Index()) : 0.0;
        sheet.SetNumber(row, 1 + i, average);
    }
    expstyle::SetBold(sheet, Area(0, row, lastCol, row));
    // A class whose name cannot name a sheet gets a safe sheet name (ClassSheetNames); its
    // full name then stands below the list.
    if (sheet.Name != Ban->Name())
        sheet.SetText(row + 1, 0, QStringLiteral("班级：") + Ban->Name());
}
