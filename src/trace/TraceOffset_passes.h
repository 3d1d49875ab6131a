#pragma once
// Machining passes made of offsets: the contour-parallel loops of a pocket level around its
// islands (at the tool's radius for the level, or at a fixed distance), nested offsets of a curve
// at equal steps on one or both sides, and the ordered, linked pass groups of curve machining.
//
// Regions are TraceNest nodes: the outer boundary is the node's trace, its islands the traces of
// a second nest list. Level arrays are PtrArrays whose entry i is the TraceList of the offsets at
// level i + 1 (level 1 nearest to the curve); the lists are owned by the array's holder.

#include <cstdint>

#include "core/array.h"
#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct MillTool;

// Arguments and result of TraceOffsetPieceRelation.
struct TraceOffsetPieceQuery {
  const Trace *piece;
  const Trace *loop;
  int32_t relation;   // out: -1 on the loop (or undecided), 1 inside, 0 outside
};

// Passes of one pocket level, appended to *out. The offset distance is the tool's cutting radius
// at the height of the boundary (or island) above the level, plus `allowance` inside the pocket;
// with `outside` set the boundary is offset outwards by the radius plus *extra (when given),
// without the allowance. *used (when given) receives that distance plus the allowance.
// `unused` is not read. -2 for a null outer node or output.
int TraceOffsetPocketPasses(int outside, double levelZ, double tol, double unused, double simplifyTol,
                            double allowance, const double *extra, const MillTool *tool, const TraceNest *outer,
                            BsList islands, double *used, TraceList *out);

// Passes of a region at a fixed distance from its boundary and islands, at the z of the first
// island (or of the boundary without islands), appended to *out. -2 for a null outer node, outer
// trace or output.
int TraceOffsetLevelPasses(double tol, double distance, const TraceNest *outer, BsList islands, TraceList *out);

// Relation of the point halfway along the piece to the loop. -9 for a null record, piece or loop.
int TraceOffsetPieceRelation(TraceOffsetPieceQuery *query);

// Offsets of the trace at levels of equal steps over `width`: the step is shortened so that the
// last level lies at the width. The levels of side `side` and, with `bothSides`, of the other
// side go into two new level arrays; *left receives those of side 1 and *right those of side 0.
// A null trace or a step below 1e-6 gives 0 and two null arrays.
int TraceOffsetNestedSteps(int side, int bothSides, double width, double step, double tol, const double *limit,
                           const Trace *trace, PtrArray **left, PtrArray **right);

// One group of linked passes per curve of the list, appended to *groups (a BsList of
// TraceGroup). Each curve's trace moves into its group; its node keeps a null trace. The user's
// abort is polled after each group (-20; the groups done stay on *groups).
int TraceOffsetListForCurves(int zigzag, int side, int bothSides, double width, double step, double tol,
                             const double *limit, TraceList curves, BsList *groups);

// The group of one curve: the levels of `first` from the farthest in, the curve, the levels of
// `second` outwards; with `zigzag` the levels at even indexes reversed. Passes whose ends lie
// closer than 1.5 x step are joined. The group takes the curve and every loop of both arrays
// (their entries end null and their counts 0); a null curve leaves the curve out. -2 when both
// arrays are null.
int TraceOffsetBuildCurveGroup(int zigzag, double step, Trace *curve, PtrArray *first, PtrArray *second,
                               BsList *groups);

// Frees the lists of a level array and the array; *array ends null.
void TraceOffsetFreeLevels(PtrArray **array);
