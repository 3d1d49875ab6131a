#pragma once
// Level scans: splitting loops by side, the level sections of the part and their clean-up.

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "milling/SBuff.h"
#include "milling/proj.h"
#include "trace/trace.h"

// The corner search found no usable corner: "No valid solution could be found!"
enum : int { TAHSCAN_ST_NO_SOLUTION = -6 };

// Splits the trace into runs of consecutive points of one side (side 1: TRACE_POINT_WALL set,
// side 2: clear), each run a new trace in a new node appended to *out whose motionType word holds
// the side. A last run of the first run's side is merged into the first. A trace whose points
// are all of one side gives no runs. *hasSide1 and *hasSide2 tell which sides occur.
// -2 for null arguments, -7 without memory.
int TAHScanSplitBySide(const Trace *trace, TraceList *out, int *hasSide1, int *hasSide2);

// ---------------------------------------------------------------------------------------------
// Level sections: the outlines that the tool tip traces at given heights, sampled over a grid of
// tool positions (scan-line buffer), traced, chained and cleaned; and the clean-up tools of the
// level pass builders (material side, sharp corners, self-intersections).


// Handed to both call-backs of the buffer fill. mode goes into the flags of every boundary point
// (1 the current tool's sections, 2 the previous tool's); levels is a ring of PassRecords sorted
// from the top down whose loop lists receive the sections.
struct LevelScanData {
  int32_t mode;
  BsList levels;
};

// Appends the sections of every level of the ring to the level's loops. The grid step is the
// smaller of step and the ball cut width at the mean tolerance t times factor, at least 100 steps
// along the longer side of the box and never below t; the box is scanned in tiles of at most 1000
// steps a side. -9 without projection object or buffer; -2 for a step that is not positive and
// finite, a box that is null or not finite, or no data; -20 on abort; the statuses of the
// buffer, tracing and chaining unchanged (sections already appended stay).
int TAHScanLevelSections(double step, double factor, const BBox *box, Proj *projection, SBuff *buffer,
                         LevelScanData *data, BsList levels);
// The buffer predicate: nonzero when a level of the data's list lies between the tips of the two
// nodes (a node without contact counts as below every level).
int TAHScanLevelBetween(ProjPoint *a, ProjPoint *b, void *data);
// The buffer emitter: one boundary point per position (the tip and the contact; without contact
// the query 1 below the lowest level); a first position on the ring's last point only renames it.
int TAHScanEmitBoundary(int column, int row, ElemArray *positions, void *data, Ring *ring);
// Fills the crossing rings for one level from the boundary rings. -2 for a buffer without
// crossing rings; -7.
int TAHScanLevelCrossings(double z, SBuff *buffer);
// Moves every trace not longer than 1e-6 to the end of *shortList. -2 for null addresses.
int TAHScanSetAsideShort(TraceList *list, TraceList *shortList);

// Side of the material of a loop: 1 right of its direction, -1 left, 0 undecided, probed across
// its segments (from the longest on) with the projector at the given width (at least five
// machining tolerances). -2 for null arguments.
int TAHScanMaterialSide(double width, SegmentProjector *projector, ElemArray *positions, Trace *loop, int *side);
// Reverses the loops whose material lies to their left; with mode 1 every loop is then reversed
// (material to the left). -2 without projector.
int TAHScanOrientLoops(int mode, double width, ElemArray *positions, SegmentProjector *projector, TraceList list);
// Puts back the sharp corners that the grid cut off with a short chamfer, where a probe confirms
// the section reaches the corner within the tolerance sum. -2 when the list or projector is missing.
int TAHScanRestoreCorners(double step, ElemArray *positions, SegmentProjector *projector, TraceList list);

struct TAHScanProbeData {
  double levelZ;
  ElemArray *positions;
  SegmentProjector *projector;
};
// Where the section of the level crosses the segment from..to (nearest the middle): 1 with the
// point (z the level, contact as second point), 0 when projecting fails.
typedef int (*TAHScanProbe)(void *data, const Point3 *from, const Point3 *to, TracePoint *out);
int TAHScanProbeCorner(void *data, const Point3 *from, const Point3 *to, TracePoint *out);
// The corner where the edge coming along a into P meets the edge leaving N backwards along d,
// confirmed by the probe: found 1 with the corner (z of P); found 0 when the probe misses it by
// the miss limit or more. -6 for every geometric failure, -2 for null arguments.
int TAHScanCornerPoint(double missLimit, double step, const Point3 *P, const Point3 *a, const Point3 *N,
                       const Point3 *d, void *probeData, TAHScanProbe probe, int *found, Point3 *corner);

// Moves the end points of open sections onto the nearest point of another section within the
// distance; closed sections stay. No trace is added or removed. -2 for a null list.
int TAHScanSnapOpenEnds(double distance, TraceList list);
// found 1 when two segments that are not neighbours cross in XY. -2 for null arguments.
int TAHScanSelfIntersects(const Trace *trace, int *found);
// Splits the self-intersecting traces at their crossings (split 1), chains all pieces, and when
// more than one trace results removes open pieces up to the length limit and closed ones up to the
// area limit. -2 for a null list.
int TAHScanSplitSelfIntersecting(double lengthLimit, double areaLimit, TraceList *list, int *split);
