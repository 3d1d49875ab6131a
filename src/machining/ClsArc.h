#pragma once
// Arc fitting of cutter-location lists: runs of consecutive CLS_GOTO records whose points lie on
// a circle within a tolerance become one CLS_CIRCLE record between the run's first and last
// points. Any other record ends a run, so an arc never spans a motion or feed change.

#include <cstdint>

#include "core/bs.h"

struct ClsList;

struct ClsArcFitParams {
  double tolerance;       // kept with the others; not read by the fitting
  double fitTolerance;    // largest radial and chordal deviation; also the closing distance
  double minLength;       // shorter arcs (sweep x radius) are not made
  double limit;           // kept with the others; not read by the fitting
  double maxRadius;       // larger arcs are not made
  int32_t planeXY;        // nonzero: arcs about +-Z may be made
  int32_t planeXZ;        // nonzero: arcs about +-Y
  int32_t planeYZ;        // nonzero: arcs about +-X
  int32_t constrained;    // working field: nonzero while a plane pass runs
  Point3 planeNormal;     // working field: normal of the current plane pass
};

// Flags 1 XY, 2 XZ, 4 YZ. No flag or a tolerance below 1e-6: nothing is done. All three flags fit
// in any plane; fewer fit plane by plane.
int ClsArcFitList(int flags, double tolerance, ClsList *list);
// One pass; arcs may lie in any plane.
int ClsArcFitAllPlanes(ClsArcFitParams *params, ClsList *list);
// One constrained pass per ticked plane, in the order XY, XZ, YZ; the first failure ends it.
int ClsArcFitPlanes(ClsArcFitParams *params, ClsList *list);
// One fitting pass over the whole list: 0, or -7 when an arc record cannot be made (the arcs
// made before stay).
int ClsArcFitRun(ClsArcFitParams *params, ClsList *list);
