#pragma once
// Groove geometry of the lathe plane (x the spindle axis, y the radius, z = 0): the groove region
// closed on the approach side, the groove pass that the reference point of a grooving insert
// follows along the walls and the bottom, and the plunges of groove roughing.
//
// Approach types fix two unit vectors: V1 into the material and V2 across the groove.
//   0 outer diameter: V1 (0, -1), V2 (1, 0);  2 face: V1 (-1, 0), V2 (0, -1);
//   1 inner diameter: V1 (0, 1), V2 (-1, 0).
// The insert is `tipWidth` wide with the nose radius `tipRadius` at both front corners; its
// reference point (`programPoint` 0, 1, 2) sets how far it reaches to each side of the groove.

#include <cstddef>
#include <cstdint>

#include "core/bs.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct TurnCutParams;
struct TurnTool;

// Statuses of the groove geometry besides the common ones.
enum : int {
  GROOVE_ERR_BAD_STEPOVER = -61,   // "Invalid stepover parameters!"
  GROOVE_ERR_INTERNAL = -100,      // "Unknown internal error!"
};

// Classes of the straight segments of a clockwise groove region (by the inward normal n).
enum GrooveSegmentClass : int {
  GROOVE_SEG_OPEN = 1,       // n = V1: the closing line on the approach side
  GROOVE_SEG_BOTTOM = 2,     // n = -V1
  GROOVE_SEG_WALL_NEG = 3,   // n . V2 > 0: the wall on the -V2 side
  GROOVE_SEG_WALL_POS = 4,   // the wall on the +V2 side
};

// One depth level of groove roughing: the level (y for the diameters, x for the face) and its
// pass node, whose one group holds the plunges (code 305) and returns (306) of the level. The
// records form a ring in level order and share the layout of PassRecord, so the ring is freed
// with taftraceFreePassList (or TraceTurningFreePlungeLevels).
struct PlungeLevel {
  PlungeLevel *next;
  PlungeLevel *prev;
  double level;
  TraceList unusedLoops;   // always null
  BsList passNode;         // TraceNest ring of one node, owned
  BsList unused[3];        // always null
};

// Frees the ring with its pass nodes; *levels ends null.
void TraceTurningFreePlungeLevels(PlungeLevel **levels);

// ---- Groove region and groove pass

// Closes the open groove profile into a region on the approach side: a line 2 x `width` beyond
// the farthest of the profile's ends and the box (approach 0: above, 2: beyond in x, 1: below
// the axis), then back to the start. -2 for a null or closed profile or null outputs.
int TraceTurningGrooveRegion(int approachType, double width, const Trace *profile, const BBox *box, Trace **region);

// Appends the pieces of the region by class to the four lists (pieces that meet are joined).
// -9 for a null region, -33 for a machining tolerance below 1e-6, -2 for a null list address.
int TraceTurningSplitGroove(int approachType, const Trace *region, TraceList *wallsNeg, TraceList *wallsPos,
                            TraceList *bottoms, TraceList *openSides);

// Lengthens the trace by `length` + 1e-6 along `direction`: after its end when it runs along
// the direction, else before its start. 0 and nothing for a null trace.
int TraceTurningExtendAlong(const Point3 *direction, double length, Trace *trace);

// Opens the pass loop across the groove at the two corners and keeps the pieces on the
// material side of them. A corner whose line misses the loop moves to the loop point nearest
// to it. -2 for a null loop or list address.
int TraceTurningTrimGrooveLoop(int approachType, const Point3 *corner1, const Point3 *corner2, const Trace *loop,
                               TraceList *pieces);

// The groove pass of the region of `node`: walls and bottoms offset for the insert, joined with
// the open side into one loop and opened between the corners. The pass goes to the node's
// sub-tree (one node) and a copy to its trace list. The region ends clockwise. -9 for a null
// node or region, -48 (no open side, no loop, no pass), -100 (more than one loop or pass), -7.
int TraceTurningGroovePasses(int approachType, double tolerance, double allowance, const Point3 *corner1,
                             const Point3 *corner2, const TurnTool *tool, TraceNest *node);

// ---- Groove roughing plunges

// The top line the plunges start from, between the ends of the groove pass, the nose radius
// beyond the farther of the pass and topOfCut. -48 for a null pass or stock list (the list is
// not read otherwise), -100 when the line falls in several pieces.
int TraceTurningGrooveTopLine(const TurnCutParams *cut, const TurnTool *tool, const Trace *groovePass,
                              const TraceList *stockProfiles, Trace **topLine);

// The pieces of `line` strictly between the across positions of start and end. -2 for a null
// line or list address.
int TraceTurningGrooveTopSpan(int approachType, const Point3 *start, const Point3 *end, const Trace *line,
                              TraceList *pieces);

// The first crossing (in the trace's segment order) of the ray from `origin` along `direction`
// with the trace, far enough to pass the trace's box. *found 0 when there is none or the trace
// is null.
int TraceTurningRayHit(const Point3 *origin, const Point3 *direction, const Trace *trace, Point3 *hit, int *found);

// The plunge positions across the groove: one row from the start side, or with cutDirection 0
// and more than two plunges two rows from the middle outward. Bottom rows hold the points on the
// groove pass, top rows those on the top line (flags -1 where the ray met nothing). -48 for a
// null pass or top line, -61 for a bad stepover (unknown mode, steps below 1, step below 1e-6),
// -7.
int TraceTurningGroovePlungePositions(const TurnCutParams *cut, const TurnTool *tool, const Trace *groovePass,
                                      const Trace *topLine, TraceList *bottomRows, TraceList *topRows);

// The depth levels from the top line down to the deepest point (first plunge, then next plunge
// each) and the plunge and return moves of each level. -2 for a null pass or top line, -703 for
// a first or next plunge not above 1e-6 (or more levels than can be listed), -7. Null rows give
// 0 and no levels.
int TraceTurningGroovePlungeMoves(const TurnCutParams *cut, const TurnTool *tool, const Trace *groovePass,
                                  const Trace *topLine, const TraceList *bottomRows, const TraceList *topRows,
                                  PlungeLevel **levels);
