#pragma once
// Z level lists (heights sorted from the top down) and the small loop functions the level
// drivers share.

#include "core/array.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct GBuff;
struct GeomSet;
struct PassRecord;
struct SegmentProjector;

// Heights of the part's flat horizontal areas, raised by `raise` (+ just under 1e-4), those
// within `gap` of the part's top or of another height left out; sorted from the top down.
int tahFlatLevels(int flag, double gap, GeomSet *part, double raise, ElemArray *heights);
// Comparator of doubles for sorting from the top down.
int tahCompareDescending(const double *a, const double *b);
// Heights below `top` down to `bottom` in steps (evened out when no extra heights are given),
// taking in the extra heights (sorted from the top down) that lie between. -2 for a step that is
// not positive and finite or a top or bottom that is not finite.
int tahStepDownLevels(double top, double bottom, double step, const ElemArray *extra, ElemArray *heights);
// Rough and finish levels below `top`, plus the extra heights raised by `offset` (raised in the
// caller's array too), as a ring of level records appended to *out.
int tahDepthLevels(double offset, double top, double roughDepth, double roughStep, double finishDepth,
                   double finishStep, ElemArray *extra, BsList *out);

// Arguments of tahDepthLevelsFromGrid.
struct TahGridLevelArgs {
  double offset;
  double top;
  double roughStep;
  double finishDepth;
  double finishStep;
  ElemArray *extra;      // extra heights or null
  TraceNest *region;     // nest tree of the region
  GBuff *grid;           // height grid under the region or null
  BsList *out;
};
// tahDepthLevels down to the lowest grid height inside the region: the finish depth is kept
// (cut to the bottom alone when the whole depth is smaller), the rest is rough depth. Without
// a grid, or with nothing below the top, one level at the top.
int tahDepthLevelsFromGrid(TahGridLevelArgs args);

// Arguments of tahDepthLevelsFromProfile.
struct TahProfileLevelArgs {
  int unused1;
  int unused2;
  double halfWidth;      // probe half-width across the profile
  double top;
  double roughStep;
  double finishDepth;
  double finishStep;
  TraceListNode *profile;  // or null
  SegmentProjector *projector;
  ElemArray *positions;  // the projector's output array (ProjPoint)
  BsList *out;
};
// Rough and finish levels from the top down to the lowest tool tip found across the profile
// (see tahLowestToolZ); one level at the top without a profile or depth.
int tahDepthLevelsFromProfile(TahProfileLevelArgs args);
// Lowers *lowest to the lowest tool tip of probes across the middle of every segment of the
// profile (arcs chorded at twice the projection's tolerance band). `positions` must be the
// projector's output array. -2 for a null profile, projector, positions or lowest.
int tahLowestToolZ(int unused1, int unused2, double halfWidth, const Trace *profile, SegmentProjector *projector,
                   ElemArray *positions, double *lowest);
// Distinct start heights (0.001 apart) of the first child loops below the ring of nodes.
int tahLoopLevels(TraceNest *node, ElemArray *heights);
// A copy of every trace of `list` in a new list that replaces *out. -2 for a null list.
int tahCopyLoops(TraceList list, void *unused, TraceList *out);
// Copies of the loops of the tree at or above z (start point's Z >= z - 1e-6), descending only
// into qualifying nodes.
int tahCollectLoopsAbove(double z, BsList nest, TraceList *out);
// Every top node's loop, then its children's loops at or above z.
int tahCollectTreeAbove(double z, BsList nest, TraceList *out);
// The record's nest from the regions at and above z: *prepared is nested at z, the trees at or
// above z (tahCollectTreeAbove) become the record's loops and are nested; *prepared is freed.
struct PassRecord;
int tahNestRegionsAbove(double z, TraceList *prepared, PassRecord *record);
// The node's loop, then its children's loops at or above z.
int tahCollectNodeAbove(double z, const TraceNest *node, TraceList *out);
// The pieces of a loop its point flags keep (see tahSplitFlaggedPieces); *whole = 1 when the
// whole loop was copied.
int tahNestLoops(const Trace *loop, TraceList *out, int *whole);
// Runs of segments that touch a TRACE_POINT_WALL point, joined at the machining tolerance.
int tahSplitFlaggedPieces(const Trace *loop, TraceList *out);
