#pragma once
// The insert adjustment as it was before it walked on from each cut (test-only reference).

#include "core/cv.h"
#include "machining/ttool.h"
#include "trace/trace.h"

namespace adjustref {

int SteepCutCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile, Trace **result);
int SteepCutCCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile, Trace **result);
int AdjustForInsertSide(int side, int start, double insertAngle, Trace **profile);
int AdjustForInsert(const TurnTool *tool, Trace **profile);

}  // namespace adjustref
