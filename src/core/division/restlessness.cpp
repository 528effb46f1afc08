/*
 * Gathers the figures restlessness is summed from: the wish part is computed here, the other lists
 * fill their own.
 */
#include "core/division/restlessness.h"

#include "core/balancing/msubject.h"
#include "core/division/evbook.h"
#include "core/division/inst.h"

void GetRSDicts(TInst& inst, TRSDicts& dicts)
{
    if (inst.NOSWish() > 0) {
        const double n = inst.TrackCount();
        // The check above keeps this from dividing by zero; TrackCount 4, NOSWish 10 and PC0 0.5
        // give 0.75 / 10 / 0.5 = 0.15.
        dicts.Wish.RSWhenWish = (1 - 1.0 / n) / inst.NOSWish() / inst.EVBook().WishMeet()->GetPC0();
        dicts.Wish.RSWhenNotWish = 0;
    }
    inst.MSubjects().GetMarkRSDicts(dicts.Marks);
    inst.DSubjects().GetRSDicts(dicts.DSubjects);
    inst.Sans().GetRSDicts(dicts.Sans);
}
