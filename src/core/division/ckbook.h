#pragma once

#include "core/division/enums.h"

#include <array>

class TInst;

// The signed-in user's check thresholds, shared by all tasks. Values are loaded from the
// user's row of Users; a fresh book holds zeros.
struct TCKWishMeet
{
    double 失望率 = 0;
};
struct TCKMaverage
{
    double 班均SD = 0;
};
struct TCKMexpara
{
    double 班积SD增一基数 = 0;
};
struct TCKMextremeSide
{
    TCKMexpara Mexpara;
};
struct TCKMSubject
{
    TCKMaverage Maverage;
    std::array<TCKMextremeSide, 3> MextremeHLSides; // indexed by TMextremeKind; me0 unused
};
struct TCKDivisionItem
{
    double 班积SD增一基数 = 0;
};
struct TCKDSubject
{
    TCKDivisionItem DivisionItem;
};
struct TCKSan
{
    double 班积SD增一基数 = 0;
};

class TCKBook
{
public:
    TCKWishMeet WishMeet;
    TCKMSubject MSubject;
    TCKDSubject DSubject;
    TCKSan San;
    TPBStyle PBStyle = pbs分值;

    // Loads the values from the signed-in user's row (defined by the storage layer).
    // False on any error; with dialogIfNotOk shows "加载CK时出现异常!" (警告).
    bool TryLoadFormDB(bool dialogIfNotOk);

    // The built-in defaults, the same values the database schema gives a new user.
    static TCKBook Defaults();
};

// A task's priority coefficients; all 1.0 for a new task.
class TPC0EBook
{
public:
    explicit TPC0EBook(TInst* inst = nullptr);

    void SetValues(double wishMeet, double maverage, double mextremeH, double mextremeL, double divisionItem,
                   double san, bool refreshEVBook);

    double WishMeet = 1.0;
    double Maverage = 1.0;
    std::array<double, 3> MextremeHLSides{1.0, 1.0, 1.0}; // indexed by TMextremeKind; me0 unused
    double DivisionItem = 1.0;
    double San = 1.0;

private:
    TInst* FInst;
};
