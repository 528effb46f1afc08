#pragma once

#include "core/common/stagedprogress.h"

// A division run (TInst::Execute) reports under its first title the first arrangement, the pair list,
// the sort of the pairs and then one stage per exchange trip, each from 0 to its own total; polishing
// follows under a title of its own. Passed through this, the run shows one bar per phase that only
// grows: the first three stages take 5%, 20% and 5% of the bar, every trip half of what is left.
inline QString DivisionRunTitle()
{
    return QStringLiteral("正在自动分班,请稍候...");
}

inline TStagedProgress DivisionProgress(TProgress* outer)
{
    return TStagedProgress(outer, DivisionRunTitle(), {0.05, 0.20, 0.05});
}
