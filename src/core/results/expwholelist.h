#pragma once

class TInst;

namespace sheetio {
struct SheetDoc;
}

// Writer of the whole-list sheet "全体名单": every student in task order with his settled
// class, name, marks, division values and notes under one title row.
class TEXP全体名单
{
public:
    // The sheet is not owned; it must outlive the writer.
    TEXP全体名单(const TInst& inst, sheetio::SheetDoc* sheet) : FInst(inst), SHEET(sheet) {}
    void doCells();

private:
    const TInst& FInst;

public:
    sheetio::SheetDoc* SHEET;
};
