#pragma once
// Drilling toolpath of the hole-making operations (drilling, tapping, boring, back boring): one
// canned cycle per hole. Every region curve stands for a hole: the centre of a lone arc or
// circle, the area centroid of another closed curve, the start of an open curve. Holes may be
// sorted in rows along a direction (one-way or alternating) and duplicates dropped.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "trace/trace.h"

struct ClearancePlane;
struct ClsList;
struct CurveSet;
struct DrillTool;
struct GeomSet;
struct HoleCycleParams;
struct HoleEngRetParams;
struct MopFeeds;

enum : int { DPATH_ST_BAD_DEPTH = -39 };   // "Bad drill depth!"

// One hole of the work array. New holes have both keys at the largest double.
struct DrillHole {
  Point3 position;
  Point3 projection;   // foot on the sort line (filled by the sort)
  double rowKey;       // distance from the sort line, then the row key
  double alongKey;     // position along the sort line
  int32_t reserved;
};

// The sort fields of the hole-cycle block.
struct HoleSortParams {
  double sortStartAngle;   // degrees: direction of the rows
  int32_t sortOrder;       // 0 low to high, 1 high to low
  int32_t sortPattern;     // 1 every row the same way, 0 alternate rows reversed
};

// Writes the toolpath into `cls`: a transfer to the first hole at the clearance height, then per
// hole a cycle record, the hole's GOTO, CYCLE/OFF and the retract. -2 for missing arguments,
// -39 when the depth is not above 0, -60 for a bad clearance mode, or the failure of a step; on
// any failure the list is emptied.
int DPathDrill(const GeomSet *part, const CurveSet *curves, const DrillTool *tool, const MopFeeds *feeds,
               const TraceList *regions, const HoleCycleParams *cycle, const HoleEngRetParams *engRet,
               const ClearancePlane *clearance, ClsList *cls);
// A new array of holes, one per curve in list order (duplicates within 1e-14 dropped when asked);
// null for a null or empty list. Curves without points give no hole.
int DPathCollectHoles(int removeDuplicates, const TraceList *regions, ElemArray **out);
// Sorts the holes in place into rows.
int DPathSortHoles(const HoleSortParams *params, ElemArray *holes);
