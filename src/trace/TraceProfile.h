#pragma once
// Profiling passes: a first pass round each region's contour at the tool's cutting radius plus
// the stock allowance, further passes out into the stock at finishing and roughing steps, passes
// of neighbouring regions trimmed where they come too close to another contour, then ordered
// from the outermost to the contour and linked into pass groups; and entry and exit moves added
// to pass groups.
//
// Motion codes of the pass nodes: 101 pass, 102 link, 104 entry extension, 111 line entry,
// 112 arc entry, 114 line exit, 115 arc exit, 116 exit extension.

#include <cstdint>

#include "core/array.h"
#include "core/bslist.h"
#include "machining/MTOOL.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct MillEngRetParams;

enum : int32_t {
  TRACE_PROFILE_PASS = 101,
  TRACE_PROFILE_LINK = 102,
  TRACE_PROFILE_ENTRY_EXTENSION = 104,
  TRACE_PROFILE_LINE_ENTRY = 111,
  TRACE_PROFILE_ARC_ENTRY = 112,
  TRACE_PROFILE_LINE_EXIT = 114,
  TRACE_PROFILE_ARC_EXIT = 115,
  TRACE_PROFILE_EXIT_EXTENSION = 116,
};

// One step of TraceProfileBuildRegionPasses, passed by value: every recursion level counts on
// its own copy.
struct TraceProfileStep {
  MillTool tool;               // the cutter (a shallow copy, read only)
  double level;                // cutting Z
  int32_t side;                // offset side
  double roughStep;
  int32_t roughCount;          // roughing passes made so far (start 0)
  int32_t roughLimit;          // roughing while the incremented count stays below it
  double finishStep;
  int32_t finishCount;         // finishing passes made so far (start 0)
  int32_t finishLimit;         // finishing while the incremented count stays below it
  double tolerance;            // offset and simplification tolerance
  const double *cornerRadius;  // round the corners of new passes; null: none
  int32_t rest;                // not 0: rest regions and rest passes
  double restDistance;
  const double *simplifyLimit; // upper bound of the simplification tolerance
  ElemArray *intersections;    // shared TraceIntersection records
  BsList regions;              // all region nodes of the level
  TraceNest *node;             // the pass to continue from
};

// First passes of every region node: offsets of the contour by the cutting radius at the
// contour's height plus the allowance, trimmed where they come too close to another region.
// *outOffset (may be null) receives the last region's radius plus allowance. -2 for an empty list.
int TraceProfileBuildPasses(const MillTool *tool, double level, int side, double tolerance, double simplifyTolerance,
                            double stockAllowance, const double *cornerRadius, ElemArray *intersections,
                            double *outOffset, BsList regions);
// Further passes beyond the step's node, recursively. -2 for a null node.
int TraceProfileBuildRegionPasses(TraceProfileStep step);
// Orders the region's pass tree (outermost first, the contour pass last) and links passes whose
// ends lie within 1.5 x linkStep into pass groups on the region's group list.
int TraceProfileOrientTree(int orientType, double linkStep, TraceNest *region);
// 1 when the halfway point or the end of a comes closer than the distance to b (XY), else 0.
int TraceProfileIsTooClose(double distance, const Trace *a, const Trace *b);
// Entry and exit moves (and their extensions) of every pass group of the region node. With the
// check flag, moves that come closer to the contour than the pass itself are dropped.
int TraceProfileAddEntryExit(int check, const MillEngRetParams *params, TraceNest *region);

// Thread-milling passes of one pass group whose passes are the helices round the circle (its
// centroid is the thread's axis): with radialEngage a straight entry (motion 111) from the point
// at engageRadius from the axis, level with the first helix's start and in its direction, to that
// start; with radialRetract a straight exit (motion 114) from the last helix's end out (or in) to
// retractRadius. A radius below 1e-6 means the axis. -2 for a missing circle or group, a group
// without passes or a circle without points.
int TraceProfileThreadMillPasses(const Trace *circle, int radialEngage, double engageRadius, int radialRetract,
                                 double retractRadius, TraceGroup *group);
