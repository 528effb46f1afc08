#pragma once

#include "core/division/student.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class TInst;
class TBans;
class TSan;

struct TBanMSubject
{
};
struct TBanSan
{
};

// One class of the task.
class TBan
{
public:
    TBan(TInst* inst, TBans* collection, const QString& name, int index);

    int Index() const { return FIndex; }
    int SN1() const { return FIndex + 1; }
    const QString& Name() const { return FName; }
    const TStudentList& Students() const { return FStudents; }
    std::vector<TBanMSubject>& MSubjects() { return FMSubjects; }
    std::unordered_map<const TSan*, TBanSan>& Sans() { return FSans; }

    // Add the student to, or remove him from, the class list and tell the evaluation items.
    // Neither changes the student's class reference nor recalculates the evaluation.
    void MoveStudentIn(TStudent* in);
    void MoveStudentOut(TStudent* out);
    int NOS() const { return static_cast<int>(FStudents.size()); }

private:
    friend class TBans;
    friend class TStudent;
    friend class TInst;
    TInst* FInst;
    TBans* FCollection;
    QString FName;
    int FIndex;
    std::vector<TBanMSubject> FMSubjects;
    std::unordered_map<const TSan*, TBanSan> FSans;
    TStudentList FStudents;
};

// The task's classes, owned, in order.
class TBans
{
public:
    explicit TBans(TInst* inst) : FInst(inst) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    TBan* operator[](int i) const { return FItems[i].get(); }
    TBan* AddItem(const QString& banName);
    void RemoveItem(TBan* item);
    void ClearItems();

    // Case-insensitive look-ups by name; the Get forms raise "TBans.GetBanIndexByName(%s)".
    bool FindBanIndexByName(const QString& banName, int& index) const;
    int GetBanIndexByName(const QString& banName) const;
    TBan* GetBanByName(const QString& banName) const;

    int MaxNOSOfBan() const;
    int MinNOSOfBan() const;
    void GetSpecificNOSBans(int specificNOS, std::vector<TBan*>& bans) const;

private:
    TInst* FInst;
    std::vector<std::unique_ptr<TBan>> FItems;
};
