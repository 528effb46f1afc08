#include "core/results/expwholelist.h"

#include "core/division/inst.h"
#include "core/results/expstudentcells.h"
#include "core/results/expstyle.h"
#include "sheetio/bookdoc.h"

using expstyle::Area;

namespace {
const double TitleRowPoints = 107;
const double TitleFontPoints = 11;
} // namespace

void TEXP全体名单::doCells()
{
    sheetio::SheetDoc& sheet = *SHEET;
    const int lastCol = StudentColumnCount(FInst); // the class column comes first

    sheet.SetText(0, 0, SettledBanFieldName(FInst));
    WriteStudentTitles(FInst, sheet, 1);
    int row = 1;
    for (const TStudent* s : FInst.Students()) {
        if (s->SettledBan())
            sheet.SetText(row, 0, s->SettledBan()->Name());
        WriteStudentCells(FInst, *s, sheet, row, 1);
        ++row;
    }
    const int lastRow = row - 1;

    expstyle::SetFont(sheet, Area(0, 0, lastCol, 0), QStringLiteral("宋体"), TitleFontPoints);
    expstyle::SetBold(sheet, Area(0, 0, lastCol, 0));
    expstyle::SetFontSize(sheet, Area(0, 0, 0, lastRow), TitleFontPoints);
    expstyle::SetBold(sheet, Area(0, 0, 0, lastRow));
    sheet.RowHeights[0] = TitleRowPoints;
    // Student rows keep the default height, the tenth included: a tall tenth row only breaks
    // the list.
}
