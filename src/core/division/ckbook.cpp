#include "core/division/ckbook.h"

TCKBook TCKBook::Defaults()
{
    // Calibrated on rosters of 300/6 and 1000/20: see docs/defaults.md.
    TCKBook book;
    book.WishMeet.失望率 = 0.05;
    book.MSubject.Maverage.班均SD = 1.0;
    book.MSubject.MextremeHLSides[meH].Mexpara.班积SD增一基数 = 10.0;
    book.MSubject.MextremeHLSides[meL].Mexpara.班积SD增一基数 = 10.0;
    book.DSubject.DivisionItem.班积SD增一基数 = 2.0;
    book.San.班积SD增一基数 = 2.0;
    book.PBStyle = pbs分值;
    return book;
}

TPC0EBook::TPC0EBook(TInst* inst) : FInst(inst)
{
    SetValues(1.0, 1.0, 1.0, 1.0, 1.0, 1.0, false);
}

void TPC0EBook::SetValues(double wishMeet, double maverage, double mextremeH, double mextremeL,
                          double divisionItem, double san, bool refreshEVBook)
{
    WishMeet = wishMeet;
    Maverage = maverage;
    MextremeHLSides[meH] = mextremeH;
    MextremeHLSides[meL] = mextremeL;
    DivisionItem = divisionItem;
    San = san;
    // The evaluation book reads the coefficients at its next calculation; nothing to refresh now.
    (void)refreshEVBook;
}
