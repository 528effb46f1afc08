/*
 * Keeps the note columns and every student's note array in step: column i owns entry i of each
 * array.
 */
#include "core/division/note.h"

#include "core/division/inst.h"

#include <algorithm>

int TNote::Index() const
{
    return FCollection->IndexOf(this);
}

int TNotes::IndexOf(const TNote* note) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == note)
            return static_cast<int>(i);
    return -1;
}

TNote* TNotes::NewItem(const QString& name)
{
    FItems.push_back(std::make_unique<TNote>(FInst, this, name));
    for (TStudent* s : FInst->Students())
        s->Notes().emplace_back();
    return FItems.back().get();
}

void TNotes::RemoveItem(TNote* item)
{
    // Found before anything is erased, as this index also cuts the students' arrays; -1 changes
    // nothing.
    const int i = IndexOf(item);
    if (i < 0)
        return;
    for (TStudent* s : FInst->Students())
        s->Notes().erase(s->Notes().begin() + i);
    // Destroys the note, so item dangles from here on.
    FItems.erase(FItems.begin() + i);
}

void TNotes::ClearItems()
{
    while (!FItems.empty())
        RemoveItem(FItems.back().get());
}
