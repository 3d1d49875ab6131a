#pragma once
// Engraving passes: the tool runs along the offsets of the regions at each level and along their
// medial axis, at the depth where its cutting radius equals the distance to the region boundary.
// The medial axis is cut at its crossings with the offsets into pieces that hang on the offsets
// (TraceAttachment kind 2 on the offset's `extra` list); nested loops are aligned and linked by
// connecting moves (motion type 102), each loop is rebuilt with excursions down its pieces into
// the corners, and the free pieces of the axis become passes of their own.
//
// Nested-loop records are TraceNest nodes: `trace` the loop, `children` the loops of the next
// level, `groups` the connecting moves made for them.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

struct MillTool;
struct TraceProjector;

// Kinds of EngravePiece.
enum : int32_t {
  ENGRAVE_PIECE_BETWEEN_LEVELS = 0,   // between offsets of different levels
  ENGRAVE_PIECE_FREE_END = 1,         // from an offset to a free end of the axis
  ENGRAVE_PIECE_WHOLE = 2,            // a whole axis trace that meets no offset
  ENGRAVE_PIECE_SAME_LEVEL = 3,       // between two offsets of the same level
};

// Motion type of the connecting moves between nested loops.
enum : int32_t { ENGRAVE_MOTION_LINK = 102 };

// A piece of the medial axis.
struct EngravePiece {
  Trace *trace;       // the piece, running away from its first offset; owned
  RingNode *node1;    // node of offset1's segment where the piece starts
  RingNode *node2;    // node of offset2's segment where it ends (none for kinds 1 and 2)
  Trace *offset1;     // offset where the piece starts
  Trace *offset2;     // offset where it ends (none for kinds 1 and 2)
  double param1;      // parameter of the start on offset1's segment
  double param2;      // parameter of the end on offset2's segment
  double z1;          // level (highest z of the box) of offset1
  double z2;          // level of offset2
  Point3 point1;      // start point: x, y of the crossing, z = z1
  Point3 point2;      // end point: z = z2
  int32_t done;       // set once a pass has used the piece
  int32_t kind;       // ENGRAVE_PIECE_*
};

// Every trace of A intersected with every trace of B; records appended. -2 for a null array.
int TraceUncutIntersectLists(TraceList a, TraceList b, ElemArray *array);

// Splits every trace of *axis (the list is consumed and ends empty) at the places of the
// intersection array: pieces that touch an offset are attached to it, whole traces go to the
// piece array (EngravePiece elements). -9 for a null array, axis address or piece array.
int TraceUncutSplitAxisList(const ElemArray *array, TraceList *axis, ElemArray *pieces);
int TraceUncutSplitAxis(const ElemArray *array, Trace *axis, ElemArray *pieces);

// Order of EngravePiece pointers by param1 for arraySortPtr (a and b are slot addresses).
int TraceUncutComparePieces(const void *a, const void *b);

// 1 when following unused kind-0 pieces from the piece's end offset reaches the trace.
int TraceUncutPieceChainReaches(const Trace *trace, const EngravePiece *piece);

// 1 with *out when an unused piece attached to A runs from a node of A to a node of B. With a
// flag, the first point of A (flag set) or of B (flag clear) must lie on the piece's node1 or
// node2; else with a trace, the piece's chain must reach the trace.
int TraceUncutFindConnectingPiece(const int *flag, const Trace *trace, Trace *a, Trace *b, EngravePiece **out);

// Moves the starts of nested loops onto the connecting pieces between them (or near each other).
int TraceUncutAlignLoopStarts(BsList records);

// Connecting moves from each loop down to its first child's loop, into a new group of the record.
int TraceUncutLinkNestedLoops(const MillTool *tool, TraceList boundary, BsList records);

// Each record's loop replaced by the loop with excursions (recursively through the children).
int TraceUncutEngraveList(double levelZ, const MillTool *tool, TraceList boundary, Ring *work,
                          TraceProjector *projector, BsList records);
// The loop of the record rebuilt with excursions into its pieces; *out null when the loop has no
// pieces. -9 for a null record or output, -33 for a machining tolerance below 1e-6.
int TraceUncutEngraveLoop(double levelZ, const MillTool *tool, TraceList boundary, Ring *work,
                          TraceProjector *projector, TraceNest *record, Trace **out);
// One excursion: along the segment from `node` to the piece's start, down the carved piece and
// back. *advanced is 1 when the arc point after the node was replaced. -9 for a null piece or
// output.
int TraceUncutAddExcursion(int last, double previous, const MillTool *tool, TraceList boundary, EngravePiece *piece,
                           RingNode *node, Ring *work, TraceProjector *projector, Trace *offset, int *advanced,
                           Trace *output);

// Carved passes of the unused pieces of the offsets that lie in the region the offset bounds,
// appended to *out. The two words are not read. -33 for a machining tolerance below 1e-6.
int TraceUncutEngraveRegions(double unused1, double unused2, const MillTool *tool, TraceList boundary, Ring *work,
                             TraceProjector *projector, TraceList offsets, TraceList *out);

// Carved passes of the whole-axis pieces inside the regions (side set) or inside a top boundary
// but outside every region (side clear) that reach above the level, appended to *out.
int TraceUncutEngraveLevel(int side, double levelZ, double unused1, double unused2, const MillTool *tool,
                           TraceList boundary, Ring *work, TraceProjector *projector, ElemArray *pieces,
                           TraceList *out);

// Sets each point's z to top - h(d), d its XY distance to the boundary, top the highest z of the
// first boundary trace, h the tool's height at radius d; then projects the trace (when both a
// projector and a work ring are given and it reaches the top; *notProjected is cleared) or
// copies it into *out. *out null when there is no boundary, no trace or no top.
int TraceUncutCarveTrace(const MillTool *tool, TraceList boundary, Ring *work, TraceProjector *projector,
                         Trace *trace, int *notProjected, Trace **out);

// Highest z of the trace's points; -DBL_MAX for an empty trace. -9 for a null trace or output.
int TraceUncutGetTopZ(const Trace *trace, double *out);

// Every piece attached to the offset whose node1 is `from` gets `to`. Returns 0.
int TraceUncutRenameNode(RingNode *from, Trace *offset, RingNode *to);

// Frees the pieces attached to the trace (with their traces) and their attachment records.
void TraceUncutFreeAttachedPieces(Trace *trace);
// Frees the traces of a piece array's elements and the array; *pieces ends null.
void TraceUncutFreePieceArray(ElemArray **pieces);
