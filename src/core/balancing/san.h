#pragma once

#include "core/balancing/editplan.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TInst;
class TStudent;
class TSans;
class TEVSan;

// Where a group came from: found among same-sounding names when the task was made, or made by the
// user (by hand in the group dialogs, or listed in a groups file).
enum class TSanOrigin {
    Hand,
    SameSound,
};

// "手工", "同音姓名".
QString SanOriginText(TSanOrigin origin);

// An ordered member list, sorted by the students' position in the task. It carries the group's
// origin, which goes with every copy: an edited copy of a same-sound group describes the same group
// and stays same-sound, so the user can still tell which groups the system found. Equality compares
// the members only.
class TSanInfo : public std::vector<TStudent*>
{
public:
    TSanInfo() = default;
    explicit TSanInfo(TSanOrigin origin) : FOrigin(origin) {}
    TSanOrigin Origin() const { return FOrigin; }

    int CheckInsertIndex(const TStudent* s) const;
    int Add(TStudent* s);
    bool CheckIsEqualToAnother(const TSanInfo& another) const;
    void DoChange(const TSanInfo& model) { *this = model; }
    // SN1 of each member (followed by his name when withName), joined by ",".
    QString GetAsString(bool withName) const;

private:
    TSanOrigin FOrigin = TSanOrigin::Hand;
};

struct TSanRSDict
{
    double RestlessWhenAgree = 0;
    double RestlessWhenNotAgree = 0;
};

// A dispersion group: students to be spread over different classes.
class TSan
{
public:
    TSan(TInst* inst, TSans* collection, const TSanInfo& model);
    int Index() const;
    const TSanInfo& SanInfo() const { return FSanInfo; }
    const TSanInfo& Members() const { return FSanInfo; }
    int NOA() const { return static_cast<int>(FSanInfo.size()); }
    TSanOrigin Origin() const { return FSanInfo.Origin(); }
    double NOAPercapita() const { return FNOAPercapita; }
    double SD() const { return FSD; }
    TEVSan* EV() const;
    // The group's flag of a student: true for members.
    bool IsMember(const TStudent* s) const;

    void DoChange(const TSanInfo& model);
    double CalcRestlessWhenAgree() const;
    double CalcRestlessWhenNotAgree() const { return 0; }
    void GetRSDict(TSanRSDict& rs) const;

private:
    friend class TSans;
    void CalcShare();
    void SetFlags(bool on);

    TInst* FInst;
    TSans* FCollection;
    TSanInfo FSanInfo;
    double FNOAPercapita = 0;
    double FSD = 0;
    // Task indices of the members, ascending. A grade of 20,000 students can hold thousands
    // of same-sound groups, so a flag per student and group would grow with their product.
    std::vector<std::uint32_t> FMemberIndices;
};

inline const TSanInfo& PlanInfoOf(const TSan* s)
{
    return s->SanInfo();
}

class TSansPlan;

class TSans
{
public:
    explicit TSans(TInst* inst) : FInst(inst) {}
    ~TSans();
    int Count() const { return static_cast<int>(FItems.size()); }
    TSan* operator[](int i) const { return FItems[i].get(); }
    int IndexOf(const TSan* item) const;
    TSan* Add(const TSanInfo& info, int insertIndex = -1);
    void Remove(TSan* item);
    void ClearItems();
    void GetRSDicts(std::vector<TSanRSDict>& dicts) const;
    void ApplyPlan(TSansPlan& plan, std::vector<TSan*>& newSans);
    void Exchange(int i, int j);

private:
    TInst* FInst;
    std::vector<std::unique_ptr<TSan>> FItems;
};

// A pending edit of the task's groups, applied in one step; works like the segment plan.
class TSansPlan : public TEditPlan<TSan, TSanInfo>
{
public:
    explicit TSansPlan(const TInst* inst);
    ~TSansPlan() override = default;
    // A deep copy bound to the same task, for a dialog that edits a copy; the caller owns it.
    std::unique_ptr<TSansPlan> Clone() const;

    TSanInfo* 存续SanToAfterInfo(const TSan* san) const { return ItemToAfterInfo(san); }

protected:
    std::vector<TSan*> CurrentItems() const override;

private:
    TSansPlan(const TSansPlan& other, TEditPlanCloneTag tag);

    const TInst* FInst;
};
