/*
 * Concrete evaluation items that score a placement: one follows disappointed wishes, one class
 * averages, and three class totals of a per-student amount. The first derives straight from
 * TEVItem and keeps its own figures through the move hooks. The others hand a student's value or
 * amount to a series base class and add their own coefficients and check values. Subjects,
 * division items and groups are held as plain pointers, so they must stay alive for as long as an
 * item uses them.
 */
#pragma once

#include "core/division/enums.h"
#include "core/division/evitem.h"

class TMSubject;
class TMexpara;
class TMextremeSide;
class TDSubject;
class TDivisionItem;
class TSan;

// Students placed outside their wished class.
class TEVWishMeet : public TEVItem
{
public:
    explicit TEVWishMeet(TInst* inst) : TEVItem(inst) {}
    TEVKind Kind() const override { return TEVKind::WishMeet; }
    QString Name() const override;
    double GetPC0E() const override;
    double GetCK() const override;
    // Returns the stored rate without recounting, so code that changes the disappointed count must
    // bring FSettled失望率 up to date too.
    double GetDeviation() override { return FSettled失望率; }
    bool Concerns(const TStudent* s) const override;
    void DoOnMove涉评StudentInToBan(TStudent* s, int banIndex) override;
    void DoOnMove涉评StudentOutFromBan(TStudent* s, int banIndex) override;
    void Reset() override;
    TEVFigures Figures() const override;
    void SetFigures(const TEVFigures& figures) override;

    int Settled失望人数() const { return FSettled失望人数; }
    double Settled失望率() const { return FSettled失望率; }

    void MoveIn(const TStudent* s, int banIndex);
    void MoveOut(const TStudent* s, int banIndex);

protected:
    bool SavedFiguresUnchanged() const override;

private:
    int FSettled失望人数 = 0;
    double FSettled失望率 = 0;
};

// Feeds its base a value per student through GetStudentValue, where the three classes below supply
// an amount. It also works out its own deviation.
class TEVMaverage : public TEV班均序列
{
public:
    TEVMaverage(TInst* inst, TMSubject* subject);
    TEVKind Kind() const override { return TEVKind::Maverage; }
    QString Name() const override;
    double GetPC0E() const override;
    double GetCK() const override;
    double GetDeviation() override;
    bool Concerns(const TStudent* s) const override;
    bool GetStudentValue(const TStudent* s, double& value) const override;
    TMSubject* MSubject() const { return FMSubject; }

private:
    TMSubject* FMSubject;
};

// Identified by subject, kind, side and segment object together, so one subject can have several
// of these. It overrides both GetCK and GetCKBase, while the two classes below replace only the
// base figure and inherit GetCK.
class TEVMexpara : public TEV班积序列
{
public:
    TEVMexpara(TInst* inst, TMSubject* subject, TMextremeKind kind, TMextremeSide* side, TMexpara* mexpara);
    TEVKind Kind() const override { return TEVKind::Mexpara; }
    QString Name() const override;
    double GetPC0E() const override;
    double GetCK() const override;
    double GetNOA() const override;
    double GetCKBase() const override;
    bool Concerns(const TStudent* s) const override;
    bool GetStudentAmount(const TStudent* s, double& amount) const override;
    TMSubject* MSubject() const { return FMSubject; }
    TMextremeKind MextremeKind() const { return FMextremeKind; }
    TMexpara* Mexpara() const { return FMexpara; }

private:
    TMSubject* FMSubject;
    TMextremeKind FMextremeKind;
    TMextremeSide* FMextremeSide;
    TMexpara* FMexpara;
};

class TEVDivisionItem : public TEV班积序列
{
public:
    TEVDivisionItem(TInst* inst, TDSubject* subject, TDivisionItem* item);
    TEVKind Kind() const override { return TEVKind::DivisionItem; }
    QString Name() const override;
    double GetPC0E() const override;
    double GetNOA() const override;
    double GetCKBase() const override;
    // Holds for every student, whatever GetStudentAmount reports for him, so the argument is not
    // looked at.
    bool Concerns(const TStudent*) const override { return true; }
    bool GetStudentAmount(const TStudent* s, double& amount) const override;
    TDSubject* DSubject() const { return FDSubject; }
    TDivisionItem* DivisionItem() const { return FDivisionItem; }

private:
    TDSubject* FDSubject;
    TDivisionItem* FDivisionItem;
};

class TEVSan : public TEV班积序列
{
public:
    TEVSan(TInst* inst, TSan* san);
    TEVKind Kind() const override { return TEVKind::San; }
    QString Name() const override;
    double GetPC0E() const override;
    double GetNOA() const override;
    double GetCKBase() const override;
    // Replaces the inherited step from a standard deviation to a deviation; the other two
    // amount-based items keep the base version.
    double DeviationFromSD(double sd) const override;
    // Only members move the group's figures (and only they visit it); every placed student
    // still counts as concerned (ConcernsEveryStudent).
    bool Concerns(const TStudent* s) const override;
    bool GetStudentAmount(const TStudent* s, double& amount) const override;
    TSan* San() const { return FSan; }

private:
    TSan* FSan;
};
