#pragma once

#include "core/balancing/editplan.h"
#include "core/division/enums.h"

#include <QString>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class TInst;
class TStudent;
class TMSubject;
class TMarkItem;
class TMexparas;
class TMextremeSide;
class TEVMexpara;

// The two bounds of a segment. "Left" is the bound at the side's extreme, "right" the bound
// toward the mean. Membership reads only the marks, orders and Included flags.
struct TMPInterval
{
    bool LeftLimited = true;
    double LeftMark = -1.0;
    bool LeftMarkDecided = false;
    int LeftOrder = -1;
    bool LeftOrderDecided = false;
    bool LeftIncluded = true;
    bool RightLimited = true;
    double RightMark = -1.0;
    bool RightMarkDecided = false;
    int RightOrder = -1;
    bool RightOrderDecided = false;
    bool RightIncluded = true;

    bool CheckMarkWithinWhenMEH(double m) const;
    bool CheckMarkWithinWhenMEL(double m) const;
    bool CheckOrderWithin(int o) const;
    bool operator==(const TMPInterval&) const = default;
};

// The editable description of one segment.
class TMexparaInfo
{
public:
    TMexparaInfo() = default;
    TMexparaInfo(bool titleIsNative, const QString& title, const TMPInterval& interval)
        : TitleIsNative(titleIsNative), Title(title), Interval(interval)
    {
    }
    void DoChange(const TMexparaInfo& model) { *this = model; }
    bool CheckIsEqualToAnother(const TMexparaInfo& another) const
    {
        return TitleIsNative == another.TitleIsNative && Title == another.Title &&
               Interval == another.Interval;
    }
    QString CalcNativeTitle(TMextremeKind kind, TPBStyle style) const;
    QString CalcNativeTitleWhen按分值() const;
    QString CalcNativeTitleWhen按名次(TMextremeKind kind) const;

    bool TitleIsNative = false;
    QString Title;
    TMPInterval Interval;
};

// Restlessness records of one mark item.
struct TFTMextremeSide
{
    double Total = 0;
    std::vector<double> Mexparas;
};
struct TFTMSubject
{
    double Total = 0;
    double Maverage = 0;
    std::array<TFTMextremeSide, 3> MextremeHLSides; // meH and meL filled
};

// One balancing parameter: a segment of a subject's high or low side.
class TMexpara
{
public:
    TMexpara(TInst* inst, int mSubjectIndex, TMextremeKind kind, TMexparas* collection,
             const TMexparaInfo& model);
    ~TMexpara();

    int Index() const;
    int SN1() const { return Index() + 1; }
    TMSubject* MSubject() const { return FMSubject; }
    TMextremeKind MextremeKind() const { return FMextremeKind; }
    TMextremeSide* MextremeSide() const { return FMextremeSide; }
    const TMexparaInfo& MexparaInfo() const { return FMexparaInfo; }
    const QString& Title() const { return FMexparaInfo.Title; }
    const std::vector<TMarkItem*>& MarkItems() const { return FMarkItems; }
    const std::vector<TStudent*>& Students() const { return FStudents; }
    int NOA() const { return static_cast<int>(FStudents.size()); }
    bool NeedEV() const { return NOA() > 0; }
    double MextremeAVG() const { return FMextremeAVG; }
    TEVMexpara* EV() const;

    // Re-collects the segment from a changed description, keeping the book's entry in step.
    void DoChange(const TMexparaInfo& model);
    double GetMarkRestlessWhenAgree(const TMarkItem* item) const;
    double GetMarkRestlessWhenNotAgree() const;
    // Whether the item falls in this segment under the task's bound style.
    bool CheckMarkItemWithin(const TMarkItem* item) const;

private:
    void Collect();
    void Empty();

    TInst* FInst;
    TMSubject* FMSubject;
    TMextremeKind FMextremeKind;
    TMextremeSide* FMextremeSide;
    TMexparaInfo FMexparaInfo;
    TMexparas* FCollection;
    std::vector<TMarkItem*> FMarkItems;
    std::vector<TStudent*> FStudents;
    double FMextremeSUM = 0;
    double FMextremeAVG = -1.0;
    double F符涉Ratio = -1.0;
};

inline const TMexparaInfo& PlanInfoOf(const TMexpara* p)
{
    return p->MexparaInfo();
}

class TMexparasPlan;

class TMexparas
{
public:
    TMexparas(TInst* inst, TMSubject* subject, TMextremeKind kind)
        : FInst(inst), FMSubject(subject), FMextremeKind(kind)
    {
    }
    ~TMexparas();
    int Count() const { return static_cast<int>(FItems.size()); }
    TMexpara* operator[](int i) const { return FItems[i].get(); }
    int IndexOf(const TMexpara* item) const;
    TMSubject* MSubject() const { return FMSubject; }
    TMextremeKind MextremeKind() const { return FMextremeKind; }

    // Appends (insertIndex -1) or inserts; adds the book's entry when the segment has students.
    TMexpara* Add(const TMexparaInfo& info, int insertIndex = -1);
    void Remove(TMexpara* item);
    void ClearItems();
    void GetNotAgreeRSDict(std::vector<double>& dict) const;
    void ApplyPlan(TMexparasPlan& plan, std::vector<TMexpara*>& newMexparas);
    void Exchange(int i, int j);

private:
    TInst* FInst;
    TMSubject* FMSubject;
    TMextremeKind FMextremeKind;
    std::vector<std::unique_ptr<TMexpara>> FItems;
};

// One side of a subject: the students above (meH) or below (meL) the mean.
class TMextremeSide
{
public:
    TMextremeSide(TInst* inst, TMSubject* subject, TMextremeKind kind);
    double MextremeAVG() const { return FMextremeAVG; }
    TMexparas& Mexparas() { return FMexparas; }
    const TMexparas& Mexparas() const { return FMexparas; }
    const std::vector<TStudent*>& Students() const { return FStudents; }
    TMextremeKind MextremeKind() const { return FMextremeKind; }
    TMSubject* MSubject() const { return FMSubject; }
    TPBStyle PBStyle() const;
    TPVStyle PVStyle() const;
    void Calc全体加总及平均();

private:
    TInst* FInst;
    TMSubject* FMSubject;
    TMextremeKind FMextremeKind;
    double FMextremeSUM = 0;
    double FMextremeAVG = 0;
    TMexparas FMexparas;
    std::vector<TStudent*> FStudents;
};

// A pending edit of one side's segments, applied in one step.
class TMexparasPlan : public TEditPlan<TMexpara, TMexparaInfo>
{
public:
    TMexparasPlan(const TInst* inst, TMSubject* subject, TMextremeKind kind);
    ~TMexparasPlan() override = default;
    // A deep copy bound to the same side, for a dialog that edits a copy; the caller owns it.
    std::unique_ptr<TMexparasPlan> Clone() const;

    TMexpara* 存续AfterInfoToMexpara(const TMexparaInfo* info) const { return AfterInfoToItem(info); }
    TMexparaInfo* 存续MexparaToAfterInfo(const TMexpara* mexpara) const { return ItemToAfterInfo(mexpara); }
    TMextremeSide* MextremeSide() const { return FMextremeSide; }

protected:
    std::vector<TMexpara*> CurrentItems() const override;

private:
    TMexparasPlan(const TMexparasPlan& other, TEditPlanCloneTag tag);

    const TInst* FInst;
    TMSubject* FMSubject;
    TMextremeKind FMextremeKind;
    TMextremeSide* FMextremeSide;
};

// Applies a plan to its side, as the dialogs and the task builder do.
void ApplyPlan(TMexparasPlan& plan);
