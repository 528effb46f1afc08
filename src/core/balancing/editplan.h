#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

// A pending edit of an ordered list of items (segments of a side, dispersion groups), applied
// in one step: new descriptions, deleted items, and continuing items each paired with the
// description it has after the edit. The plan owns every description in Items.
//
// TItem needs Index(), DoChange(const TInfo&) and a free function PlanInfoOf(const TItem*)
// giving its current description; TInfo needs CheckIsEqualToAnother(const TInfo&).
template <typename TItem, typename TInfo>
class TEditPlan
{
public:
    virtual ~TEditPlan()
    {
        for (TInfo* info : FItems)
            delete info;
    }

    const std::vector<TInfo*>& Items() const { return FItems; }
    std::vector<TInfo*>& Items() { return FItems; }
    const std::vector<TInfo*>& NewItems() const { return FNewItems; }
    const std::vector<TItem*>& DelItems() const { return FDelItems; }

    int IndexOfItem(const TInfo* info) const
    {
        auto it = std::find(FItems.begin(), FItems.end(), info);
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }

    // Appends a new description; the plan takes ownership.
    void AddItem(std::unique_ptr<TInfo> info)
    {
        TInfo* raw = info.release();
        FNewItems.push_back(raw);
        FItems.push_back(raw);
    }

    // Drops a description: a new one simply goes, a continuing one marks its item for deletion.
    void DelItem(TInfo* info)
    {
        auto inNew = std::find(FNewItems.begin(), FNewItems.end(), info);
        if (inNew != FNewItems.end()) {
            FNewItems.erase(inNew);
        } else if (TItem* item = AfterInfoToItem(info)) {
            FDelItems.push_back(item);
            FItemToInfo.erase(item);
            FInfoToItem.erase(info);
        }
        const int i = IndexOfItem(info);
        if (i >= 0)
            FItems.erase(FItems.begin() + i);
        delete info;
    }

    TItem* AfterInfoToItem(const TInfo* info) const
    {
        auto it = FInfoToItem.find(info);
        return it == FInfoToItem.end() ? nullptr : it->second;
    }
    TInfo* ItemToAfterInfo(const TItem* item) const
    {
        auto it = FItemToInfo.find(item);
        return it == FItemToInfo.end() ? nullptr : it->second;
    }

    bool Check存续Item内容Changed(const TItem* item) const
    {
        const TInfo* after = ItemToAfterInfo(item);
        return after && !after->CheckIsEqualToAnother(PlanInfoOf(item));
    }
    bool Check存续Items内容Changed() const
    {
        for (const auto& [item, info] : FItemToInfo)
            if (!info->CheckIsEqualToAnother(PlanInfoOf(item)))
                return true;
        return false;
    }
    bool Check存续Items排列Changed() const
    {
        for (const auto& [item, info] : FItemToInfo)
            if (IndexOfItem(info) != item->Index())
                return true;
        return false;
    }
    bool CheckChanged() const
    {
        return !FNewItems.empty() || !FDelItems.empty() || Check存续Items内容Changed() || Check存续Items排列Changed();
    }

    // After an apply: the created items continue the new descriptions, in order.
    void DoAfterApply(const std::vector<TItem*>& created)
    {
        for (std::size_t i = 0; i < created.size() && i < FNewItems.size(); ++i) {
            FItemToInfo[created[i]] = FNewItems[i];
            FInfoToItem[FNewItems[i]] = created[i];
        }
        FNewItems.clear();
        FDelItems.clear();
    }

    // Drops every unapplied change and starts again from the current items.
    void DoCancel()
    {
        while (!FItems.empty()) {
            TInfo* info = FItems.back();
            if (TItem* item = AfterInfoToItem(info)) {
                FItemToInfo.erase(item);
                FInfoToItem.erase(info);
            } else {
                FNewItems.erase(std::remove(FNewItems.begin(), FNewItems.end(), info), FNewItems.end());
            }
            FItems.pop_back();
            delete info;
        }
        FDelItems.clear();
        LoadOriginalItems();
    }

    // A copy of every current item's description, paired with the item, in list order.
    void LoadOriginalItems()
    {
        for (TItem* item : CurrentItems()) {
            auto* copy = new TInfo(PlanInfoOf(item));
            FItemToInfo[item] = copy;
            FInfoToItem[copy] = item;
            FItems.push_back(copy);
        }
    }

protected:
    virtual std::vector<TItem*> CurrentItems() const = 0;

private:
    std::vector<TInfo*> FNewItems;
    std::unordered_map<const TItem*, TInfo*> FItemToInfo;
    std::unordered_map<const TInfo*, TItem*> FInfoToItem;
    std::vector<TItem*> FDelItems;
    std::vector<TInfo*> FItems;
};

// Applies a plan to its list: removes the deleted items, then for each position of the plan
// creates the new item there, or re-describes a changed continuing item and swaps it into place.
// TList needs Remove(item), Add(info, index) and Exchange(i, j).
template <typename TList, typename TItem, typename TInfo>
void ApplyEditPlan(TList& list, TEditPlan<TItem, TInfo>& plan, std::vector<TItem*>& created)
{
    for (TItem* del : plan.DelItems())
        list.Remove(del);
    const auto& items = plan.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        TInfo* info = items[i];
        TItem* existing = plan.AfterInfoToItem(info);
        if (!existing) {
            created.push_back(list.Add(*info, static_cast<int>(i)));
            continue;
        }
        if (plan.Check存续Item内容Changed(existing))
            existing->DoChange(*info);
        const int at = existing->Index();
        if (at != static_cast<int>(i))
            list.Exchange(at, static_cast<int>(i));
    }
}
