#pragma once
// Checks of the insert adjustment's steep cuts for tests: the rounds that take their outline view
// over from the last round's instead of walking the outline.

#include "core/bs.h"
#include "trace/trace.h"

// The steep cut of TraceTurningSteepCutCW (side 1) or TraceTurningSteepCutCCW (side 0) from the
// outline's start, with each view a round takes over compared with the outline walked afresh:
// the same result and status, or -1 at the first view that differs.
int TraceTurningSteepCutChecked(int side, double insertAngle, Point3 *lastCut, int *cutFlag, const Trace *profile,
                                Trace **result);
