#pragma once

#include <QString>

#include <memory>
#include <vector>

class TInst;
class TNotes;

// One note column ("备注").
class TNote
{
public:
    TNote(TInst* inst, TNotes* collection, const QString& name)
        : FInst(inst), FCollection(collection), FName(name)
    {
    }
    int Index() const;
    const QString& Name() const { return FName; }

private:
    TInst* FInst;
    TNotes* FCollection;
    QString FName;
};

class TNotes
{
public:
    explicit TNotes(TInst* inst) : FInst(inst) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    TNote* operator[](int i) const { return FItems[i].get(); }
    int IndexOf(const TNote* note) const;
    // Appends a column and lengthens every student's note array by one empty value.
    TNote* NewItem(const QString& name);
    void RemoveItem(TNote* item);
    void ClearItems();

private:
    TInst* FInst;
    std::vector<std::unique_ptr<TNote>> FItems;
};
