#pragma once

class TInst;
class TBan;

namespace sheetio {
struct SheetDoc;
}

// Writer of one class's sheet: the students settled in the class, in task order, and below
// the last of them the row "全班" with the class's averages. A sheet named otherwise than its
// class (see ClassSheetNames) gives the class's full name in the row below "全班".
class TEXP按班名单
{
public:
    // The sheet is not owned; it must outlive the writer.
    TEXP按班名单(const TInst& inst, TBan* ban, sheetio::SheetDoc* sheet) : FInst(inst), Ban(ban), SHEET(sheet)
    {
    }
    void doCells();

private:
    const TInst& FInst;

public:
    TBan* Ban;
    sheetio::SheetDoc* SHEET;
};
