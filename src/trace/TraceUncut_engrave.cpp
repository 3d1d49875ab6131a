/*
 * Cuts axis traces where they meet offset loops, hangs the resulting pieces on those offsets as
 * attachments, and turns the pieces into tool moves at depths taken from the tool's shape. A piece
 * becomes a link between nested loops, an out-and-back excursion spliced into a loop, or a trace
 * of its own; TraceUncutCarveTrace gives it its Z in each of these cases. The functions share
 * state through the attachment lists and through each piece's done flag, which keeps a piece from
 * being cut twice. Splitting has to come first, because the later steps read the attached pieces,
 * and aligning loop starts has to precede linking, because linking looks for pieces that touch
 * those starts.
 */
#include "trace/TraceUncut_engrave.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/bslist.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/path.h"
#include "milling/taftrace.h"
#include "milling/tahnest.h"
#include "trace/TraceArcFit.h"
#include "trace/TraceOffset_passes.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"

namespace {

// kZero compares segment parameters and values expected to be equal; kSmall compares distances and
// is also the shortest piece worth keeping.
constexpr double kZero = 1e-14;
constexpr double kSmall = 1e-6;
// Tags an attachment whose data is an EngravePiece. The data pointer is untyped, so this kind has
// to be checked before casting it.
constexpr int32_t kPieceAttachment = 2;

inline TracePoint *rec(const RingNode *node) { return static_cast<TracePoint *>(node->data); }
inline RingNode *firstNode(const Trace *trace) { return static_cast<RingNode *>(trace->used); }
inline Point3 pos(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
inline double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline double dist3(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
// True only strictly inside a segment. Parameters 0 and 1 are existing nodes, so no extra point
// has to be made for them.
inline bool interior(double t) { return t > kZero && t < 1.0 - kZero; }

// Returns a snapshot of the ring's nodes, so a caller can go on iterating while the ring changes.
// The vector may throw std::bad_alloc, which the list-level functions turn into ST_NO_MEMORY.
std::vector<RingNode *> nodesOf(const Trace *trace) {
  return trace ? bslistRecords<RingNode>(trace->used) : std::vector<RingNode *>{};
}

// The attachment records of a trace.
std::vector<TraceAttachment *> attachmentsOf(const Trace *trace) {
  return trace ? bslistRecords<TraceAttachment>(trace->extra) : std::vector<TraceAttachment *>{};
}

// 1 when the trace's attachment list holds engraving pieces.
bool holdsPieces(const Trace *trace) {
  return trace && trace->extra && static_cast<const TraceAttachment *>(trace->extra)->kind == kPieceAttachment;
}

// The pointers are borrowed: the attachments still own the pieces. Pieces already marked done are
// returned too, so callers test the flag where it matters.
std::vector<EngravePiece *> piecesOf(const Trace *trace) {
  std::vector<EngravePiece *> pieces;
  if (!holdsPieces(trace)) return pieces;
  for (TraceAttachment *a : attachmentsOf(trace))
    if (a->kind == kPieceAttachment && a->data) pieces.push_back(static_cast<EngravePiece *>(a->data));
  return pieces;
}

// Tests membership by looking the node up in the ring, since a piece can name nodes of other
// traces.
bool nodeOf(const RingNode *node, const Trace *trace) { return node && trace && ringIndexOf(node, trace) >= 0; }

// Frees the piece together with the trace it owns and clears the caller's pointer. A null piece is
// accepted.
void freePiece(EngravePiece **piece) {
  if (!*piece) return;
  ringFree(&(*piece)->trace);
  std::free(*piece);
  *piece = nullptr;
}

// The release of a piece attachment: the piece owns its trace.
void releasePiece(void *piece) {
  auto *owned = static_cast<EngravePiece *>(piece);
  freePiece(&owned);
}

// Hangs a new piece (a copy of `piece`, which keeps nothing) on the offset. The piece's trace is
// freed when the records cannot be allocated.
int attachPiece(EngravePiece *piece, Trace *offset) {
  // The record is attached while still empty and filled only afterwards. If attaching fails, the
  // trace therefore has a single owner, the caller's piece, and is freed just once.
  auto *held = static_cast<EngravePiece *>(std::calloc(1, sizeof(EngravePiece)));
  if (!held || traceAttach(offset, kPieceAttachment, held, releasePiece) != ST_OK) {
    std::free(held);
    ringFree(&piece->trace);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *held = *piece;
  // Ownership has moved to the attached copy. Clearing the pointer keeps the caller's piece from
  // freeing the same trace again.
  piece->trace = nullptr;
  return ST_OK;
}

// Serves as the level of an offset when pieces are placed, and as the height test against levelZ
// when they are carved.
double boxTopZ(const Trace *trace) {
  BBox box;
  bsInitBox(&box);
  traceGetBBox(trace, &box);
  return box.maxZ;
}

double machiningTolerance() { return g_toleranceTable.values[7]; }

// The callers act on relations 0 and 1 only, combined with the loop's orientation. Any other value
// selects nothing.
int relationOf(const Trace *piece, const Trace *loop, int *relation) {
  TraceOffsetPieceQuery query{piece, loop, 0};
  const int status = TraceOffsetPieceRelation(&query);
  *relation = query.relation;
  return status;
}

// Area of a closed trace; 0 for an open one.
double areaOf(const Trace *trace) {
  // Because an open trace counts as 0, it loses any size comparison with a closed loop that has
  // area.
  double area = 0.0;
  if (trace && traceIsClosedXY(trace)) traceGetArea(trace, &area);
  return area;
}

// The first record's Z stands for the level of the whole loop; an empty or null trace counts as
// level 0.
double startZ(const Trace *trace) { return trace && trace->used ? rec(firstNode(trace))->z : 0.0; }

// A new group at the end of the list; null without memory.
TraceGroup *appendGroup(BsList *groups) {
  TraceGroup *group = bslistNewRecord<TraceGroup>();
  if (group) bslistAppend(group, groups);
  return group;
}

// Hands the trace to a new node (with the motion type) at the end of the list; the trace is
// freed when no node can be made.
int appendTrace(Trace **trace, int32_t motionType, TraceList *list) {
  TraceListNode *node = nullptr;
  const int status = traceListCreateNode(*trace, &node);
  if (status != ST_OK) {
    ringFree(trace);
    return status;
  }
  *trace = nullptr;
  node->motionType = motionType;
  bslistAppend(node, list);
  return ST_OK;
}

}  // namespace

// Walks the full attachment list, whatever kind comes first, and leaves other kinds in place. Each
// record is unlinked before it is freed so the list never points at freed memory; iterating is
// possible because attachmentsOf returns a snapshot.
void TraceUncutFreeAttachedPieces(Trace *trace) {
  if (!trace) return;
  for (TraceAttachment *a : attachmentsOf(trace)) {
    if (a->kind != kPieceAttachment) continue;
    bslistUnlink(a, &trace->extra);
    auto *piece = static_cast<EngravePiece *>(a->data);
    freePiece(&piece);
    std::free(a);
  }
}

// The elements hold their traces by pointer, so the traces must go before the array. The caller's
// pointer is cleared, which makes a second call do nothing.
void TraceUncutFreePieceArray(ElemArray **pieces) {
  if (!pieces || !*pieces) return;
  auto *elements = static_cast<EngravePiece *>((*pieces)->data);
  for (int i = 0; i < (*pieces)->count; ++i) ringFree(&elements[i].trace);
  arrayFree(*pieces);
  *pieces = nullptr;
}

// Intersects each trace of the first list with each of the second and gathers all results in one
// array. On failure the results found so far stay in the array.
int TraceUncutIntersectLists(TraceList a, TraceList b, ElemArray *array) {
  if (!array) return STATUS_ERR(ST_BAD_ARGS);
  try {
    for (TraceListNode *na : bslistRecords<TraceListNode>(a))
      for (TraceListNode *nb : bslistRecords<TraceListNode>(b)) {
        const int status = traceIntersect(na->trace, nb->trace, array);
        if (status != ST_OK) return status;
      }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

namespace {

// A place on the axis trace with the record it came from and which of its places it is.
struct AxisPlace {
  TracePlace place;
  int32_t record;
  int32_t which;   // 0 the record's first place, 1 its second
};

// Sorting puts the places in order along the axis, so that two neighbours in the array bound one
// piece.
int compareAxisPlaces(const void *a, const void *b) {
  return traceComparePlaces(&static_cast<const AxisPlace *>(a)->place, &static_cast<const AxisPlace *>(b)->place);
}

// The place on the offset that pairs with an axis place.
const TracePlace &offsetPlace(const ElemArray *array, const AxisPlace &p) {
  const auto *records = static_cast<const TraceIntersection *>(array->data);
  // The axis is on one side of the intersection record and the offset on the other, so the side
  // opposite to `which` is returned.
  return p.which == 0 ? records[p.record].second : records[p.record].first;
}

// X and Y come from the crossing but Z from the top of the offset's box, so point1 and z1 always
// agree and levels can be compared between pieces.
void setStart(EngravePiece *piece, const TracePlace &at) {
  piece->offset1 = at.trace;
  piece->node1 = at.node;
  piece->param1 = at.param;
  piece->z1 = boxTopZ(at.trace);
  piece->point1 = Point3{at.point.x, at.point.y, piece->z1};
}

void setEnd(EngravePiece *piece, const TracePlace &at) {
  piece->offset2 = at.trace;
  piece->node2 = at.node;
  piece->param2 = at.param;
  piece->z2 = boxTopZ(at.trace);
  piece->point2 = Point3{at.point.x, at.point.y, piece->z2};
}

// Builds and attaches the piece of the axis between the places `before` and `after` (-1 for an
// end of the axis). Takes the trace.
int placePiece(const ElemArray *array, const AxisPlace *before, const AxisPlace *after, Trace **trace) {
  // Sets the kind, the direction and the owning offset of a piece. A null `before` or `after`
  // means the piece ends freely there; both may not be null. Whatever the case, the piece is
  // attached to the offset named by its start, so later searches begin at that offset.
  EngravePiece piece{};
  piece.trace = *trace;
  *trace = nullptr;
  if (!before || !after) {
    const AxisPlace &at = before ? *before : *after;
    const TracePlace &on = offsetPlace(array, at);
    piece.kind = ENGRAVE_PIECE_FREE_END;
    // A free-ended piece must run from the offset towards its free end. If its first point is not
    // at the crossing in plan, the crossing is at the other end and the piece is turned round.
    if (distXY(pos(rec(firstNode(piece.trace))), at.place.point) > kSmall) ringReverse(piece.trace);
    setStart(&piece, on);
    return attachPiece(&piece, on.trace);
  }
  const TracePlace &a = offsetPlace(array, *before), &b = offsetPlace(array, *after);
  const double za = boxTopZ(a.trace), zb = boxTopZ(b.trace);
  if (std::fabs(za - zb) > kSmall) {
    piece.kind = ENGRAVE_PIECE_BETWEEN_LEVELS;
    // Pieces between levels always run from the lower offset to the upper one. With za = -1 and zb
    // = -3 the piece comes in running downwards, so it is reversed, starts on b and is attached to
    // b's offset. linkPair counts on this direction.
    const bool fromA = za < zb;
    const TracePlace &lower = fromA ? a : b, &upper = fromA ? b : a;
    if (!fromA) ringReverse(piece.trace);
    setStart(&piece, lower);
    setEnd(&piece, upper);
    return attachPiece(&piece, lower.trace);
  }
  // With equal levels the cut order stands: the piece is attached to the offset of its first place
  // only, and the other offset is known just through offset2.
  piece.kind = ENGRAVE_PIECE_SAME_LEVEL;
  setStart(&piece, a);
  setEnd(&piece, b);
  return attachPiece(&piece, a.trace);
}

}  // namespace

// Collects the places where this axis meets offsets, sorts them, cuts the axis there, and pairs
// each cut piece with its bounding places to attach it. Only an axis that meets no offset goes
// into `pieces`. Records are matched by trace pointer, so the array must have been made with this
// very axis trace.
int TraceUncutSplitAxis(const ElemArray *array, Trace *axis, ElemArray *pieces) {
  if (!array || !axis || !pieces) return STATUS_ERR(ST_NULL_REF);
  if (array->elemSize != int(sizeof(TraceIntersection))) return STATUS_ERR(ST_BAD_ARGS);
  if (!axis->used) return ST_OK;
  // Each record can yield two places, so the count is limited to keep 2 * count within an int.
  if (array->count > INT32_MAX / 2 - 1) return STATUS_ERR(ST_NO_MEMORY);
  ElemArray *places = nullptr;
  int status = arrayCreateElem(int(sizeof(AxisPlace)), std::max(1, 2 * array->count), 10, &places);
  if (status != ST_OK) return status;
  const auto *records = static_cast<const TraceIntersection *>(array->data);
  for (int k = 0; k < array->count && status == ST_OK; ++k) {
    // A crossing of the axis with itself names no offset.
    if (records[k].first.trace == records[k].second.trace) continue;
    if (records[k].first.trace == axis) {
      const AxisPlace p{records[k].first, k, 0};
      status = arrayAppendElem(&p, places);
    }
    if (status == ST_OK && records[k].second.trace == axis) {
      const AxisPlace p{records[k].second, k, 1};
      status = arrayAppendElem(&p, places);
    }
  }
  if (status == ST_OK) status = arraySortElem(places, compareAxisPlaces);
  if (status != ST_OK) {
    arrayFree(places);
    return status;
  }

  // No offset met: the whole trace is a piece of its own.
  if (places->count == 0) {
    arrayFree(places);
    double length = 0.0;
    traceGetLength(axis, &length);
    // An axis this short is dropped without an error.
    if (length < kSmall) return ST_OK;
    EngravePiece piece{};
    piece.kind = ENGRAVE_PIECE_WHOLE;
    if ((status = traceCopy(axis, &piece.trace)) != ST_OK) return status;
    // Once appended, the array element owns the copied trace; if appending fails, nothing else
    // does, so it is freed here.
    if ((status = arrayAppendElem(&piece, pieces)) != ST_OK) ringFree(&piece.trace);
    return status;
  }

  // Cut at the places; the cutter makes a leading piece unless the axis starts at the first
  // place, one piece between each two places, a trailing piece unless it ends at the last, and
  // joins the leading and trailing pieces of a closed axis through its seam.
  std::vector<AxisPlace> at(static_cast<const AxisPlace *>(places->data),
                            static_cast<const AxisPlace *>(places->data) + places->count);
  ElemArray *cuts = nullptr;
  status = arrayCreateElem(int(sizeof(TraceIntersection)), places->count, 10, &cuts);
  arrayFree(places);
  if (status != ST_OK) return status;
  for (const AxisPlace &p : at) {
    TraceIntersection cut{};
    cut.kind = 1;
    cut.first = p.place;
    if ((status = arrayAppendElem(&cut, cuts)) != ST_OK) break;
  }
  TraceList cutPieces = nullptr;
  if (status == ST_OK) status = traceSplitAtIntersections(cuts, axis, &cutPieces);
  arrayFree(cuts);
  if (status != ST_OK) {
    traceFreeList(&cutPieces);
    return status;
  }
  RingNode *first = firstNode(axis), *last = first->prev;
  const TracePlace &p1 = at.front().place, &pl = at.back().place;
  // The axis starts at a place either when the points coincide in plan or when the place is the
  // first node at parameter 0. Then the cutter makes no leading piece.
  const bool startsAtPlace =
      distXY(pos(rec(first)), p1.point) <= kZero || (p1.node == first && std::fabs(p1.param) <= kZero);
  // The end of the axis can be given as the last node at parameter 0 or as the segment before it
  // at parameter 1, so both forms are tested beside the distance.
  const bool endsAtPlace = distXY(pos(rec(last)), pl.point) <= kZero ||
                           (pl.node == last && std::fabs(pl.param) <= kZero) ||
                           (pl.node == last->prev && std::fabs(pl.param - 1.0) <= kZero);
  // Bounding places of each piece in cut order (null for an end of the axis).
  std::vector<std::pair<const AxisPlace *, const AxisPlace *>> bounds;
  // Three places on an open axis with both ends free give four bounds: (end, 0), (0, 1), (1, 2),
  // (2, end). They must follow the order of the cut pieces, since the two are paired by position
  // alone.
  if (!startsAtPlace) bounds.emplace_back(nullptr, &at[0]);
  for (size_t k = 1; k < at.size(); ++k) bounds.emplace_back(&at[k - 1], &at[k]);
  if (!endsAtPlace) bounds.emplace_back(&at.back(), nullptr);
  const int count = bslistCount(cutPieces);
  // One piece fewer than expected shows that the cutter joined the two ends. With three places the
  // bounds then become (0, 1), (1, 2), (2, 0): the leading entry goes and the trailing one runs on
  // to the first place.
  if (count == int(bounds.size()) - 1 && !startsAtPlace && !endsAtPlace && at.size() >= 2) {
    // Seam joined: the trailing piece went on through the seam into the leading one.
    bounds.erase(bounds.begin());
    bounds.back().second = &at.front();
  }
  // With differing counts the pairing by position would attach pieces to the wrong offsets, so
  // nothing is attached and an error is returned.
  if (count != int(bounds.size())) {
    traceFreeList(&cutPieces);
    return STATUS_ERR(ST_DEGENERATE);
  }
  size_t k = 0;
  while (cutPieces) {
    void *item = nullptr;
    bslistPopHead(&cutPieces, &item);
    auto *node = static_cast<TraceListNode *>(item);
    Trace *trace = node->trace;
    std::free(node);
    // The bounds advance for dropped pieces too; otherwise every later piece would get the places
    // of its neighbour.
    const auto [before, after] = bounds[k++];
    double length = 0.0;
    traceGetLength(trace, &length);
    // After a failure the loop keeps running only to free the remaining pieces. Pieces shorter
    // than 1e-6 are dropped in the same way.
    if (status != ST_OK || !trace || length < kSmall) {
      ringFree(&trace);
      continue;
    }
    status = placePiece(array, before, after, &trace);
  }
  return status;
}

// Empties the axis list as it goes and frees each axis trace, which is possible because the pieces
// hold traces of their own. On failure the axes not yet reached stay in the list and still belong
// to the caller.
int TraceUncutSplitAxisList(const ElemArray *array, TraceList *axis, ElemArray *pieces) {
  if (!array || !axis || !pieces) return STATUS_ERR(ST_NULL_REF);
  try {
    while (*axis) {
      void *item = nullptr;
      bslistPopHead(axis, &item);
      auto *node = static_cast<TraceListNode *>(item);
      const int status = TraceUncutSplitAxis(array, node->trace, pieces);
      ringFree(&node->trace);
      std::free(node);
      if (status != ST_OK) return status;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// The array holds pointers, so each argument is a pointer to a piece pointer. The parameter alone
// is compared, which gives a meaningful order only among pieces that start on the same node.
int TraceUncutComparePieces(const void *a, const void *b) {
  const auto *p = *static_cast<const EngravePiece *const *>(a);
  const auto *q = *static_cast<const EngravePiece *const *>(b);
  if (p->param1 < q->param1) return -1;
  if (p->param1 > q->param1) return 1;
  return 0;
}

// Follows pieces from offset to offset: the next one is the first unused piece that starts at the
// node where the current one ended. Only that first match is followed, with no going back to try
// others. A free end stops the walk.
int TraceUncutPieceChainReaches(const Trace *trace, const EngravePiece *piece) {
  std::vector<const EngravePiece *> seen;
  while (piece) {
    if (piece->offset2 == trace) return 1;
    // Pieces may lead round in a circle; meeting one a second time ends the search instead of
    // looping forever.
    if (std::find(seen.begin(), seen.end(), piece) != seen.end()) return 0;
    seen.push_back(piece);
    const EngravePiece *next = nullptr;
    if (holdsPieces(piece->offset2))
      for (EngravePiece *p : piecesOf(piece->offset2))
        if (!p->done && p->node1 == piece->node2) {
          next = p;
          break;
        }
    piece = next;
  }
  return 0;
}

// Looks for an unused piece from `a` to `b`. Since pieces hang on the offset they start from, `a`
// has to be the lower loop when the levels differ. The flag takes precedence over `trace`; with
// neither, the first piece joining the two loops is taken.
int TraceUncutFindConnectingPiece(const int *flag, const Trace *trace, Trace *a, Trace *b, EngravePiece **out) {
  if (out) *out = nullptr;
  if (!a || !b || !holdsPieces(a)) return 0;
  for (EngravePiece *p : piecesOf(a)) {
    if (p->done || !nodeOf(p->node1, a) || !nodeOf(p->node2, b)) continue;
    bool qualifies = true;
    if (flag) {
      // With flag 1 the piece must leave from the first point of `a`; with flag 0 it must arrive
      // at the first point of `b`. Only the plan distance counts, as the loops may lie at
      // different levels.
      const Point3 start = *flag ? pos(rec(firstNode(a))) : pos(rec(firstNode(b)));
      const Point3 at = *flag ? pos(rec(p->node1)) : pos(rec(p->node2));
      qualifies = distXY(start, at) <= kSmall;
    } else if (trace) {
      qualifies = TraceUncutPieceChainReaches(trace, p) != 0;
    }
    if (qualifies) {
      if (out) *out = p;
      return 1;
    }
  }
  return 0;
}

int TraceUncutRenameNode(RingNode *from, Trace *offset, RingNode *to) {
  for (EngravePiece *p : piecesOf(offset))
    if (p->node1 == from) p->node1 = to;
  return ST_OK;
}

// Looks at the records only. A trace without points gives -DBL_MAX with ST_OK, so callers have to
// test for that value.
int TraceUncutGetTopZ(const Trace *trace, double *out) {
  if (!trace || !out) return STATUS_ERR(ST_NULL_REF);
  double top = -DBL_MAX;
  for (RingNode *n : nodesOf(trace)) top = std::max(top, rec(n)->z);
  *out = top;
  return ST_OK;
}

// Sets each point's Z to the outline's top minus the tool's height at the distance to the nearest
// outline. With top 0, a distance of 2 and a height of 1.5 at radius 2, Z becomes -1.5. The points
// of `trace` itself are changed, so a caller who needs the old depths passes a copy. *out may stay
// null with ST_OK.
int TraceUncutCarveTrace(const MillTool *tool, TraceList boundary, Ring *work, TraceProjector *projector,
                         Trace *trace, int *notProjected, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!boundary || !trace) return ST_OK;
  // The first outline alone sets the top level, while the distances further down are measured to
  // all outlines.
  const Trace *outline = static_cast<TraceListNode *>(boundary)->trace;
  if (!outline) return ST_OK;
  double top = 0.0;
  int status = TraceUncutGetTopZ(outline, &top);
  if (status != ST_OK) return status;
  // An outline without points has no top: nothing to carve from.
  if (top == DBL_MAX || top == -DBL_MAX) return ST_OK;
  try {
    const std::vector<TraceListNode *> outlines = bslistRecords<TraceListNode>(boundary);
    for (RingNode *n : nodesOf(trace)) {
      TracePoint *p = rec(n);
      const Point3 at = pos(p);
      double d = DBL_MAX;
      for (TraceListNode *b : outlines) {
        if (!b->trace || !b->trace->used) continue;
        double distance = DBL_MAX;
        status = traceGetClosestPointXY(&at, b->trace, nullptr, &distance, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
        if (status != ST_OK) return status;
        d = std::min(d, distance);
      }
      // No outline with points was found, so there is no distance to work with and the point keeps
      // its Z.
      if (std::fabs(d - DBL_MAX) <= kZero) continue;
      double h = 0.0;
      if ((status = MTOOLGetHeightAtRadius(tool, d, &h)) != ST_OK) return status;
      p->z = top - h;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  double highest = 0.0;
  TraceUncutGetTopZ(trace, &highest);
  // Projection is used only when the highest carved point reaches the top of the outline and both
  // a projector and a work ring are given. notProjected is written in this case alone, so the
  // caller has to preset it.
  if (highest != DBL_MAX && bsEqualTol(highest, top, kZero) && projector && work) {
    if ((status = pathProjectTraces(trace, projector, work, out)) != ST_OK) return status;
    if (notProjected) *notProjected = 0;
    return ST_OK;
  }
  return traceCopy(trace, out);
}

namespace {

// Moves the start of a closed offset to the place and keeps its pieces where they were: a piece
// on the segment that was cut moves to the part it lies on, with its parameter taken onto that
// part. Returns the new first node in *start (the old one when nothing moved).
int moveStart(Trace *offset, RingNode *node, double param, const Point3 &point, RingNode **start) {
  RingNode *oldFirst = firstNode(offset);
  *start = oldFirst;
  TraceSegment seg{};
  RingNode *cursor = node;
  // The call moves the cursor on to the end of the segment. Keeping that node lets pieces recorded
  // there be recognised when the start is placed at parameter 1.
  const bool hasSegment = traceGetSegmentAtNode(&cursor, &seg) == ST_OK && seg.startNode == node;
  const bool wholeCircle = hasSegment && seg.kind == TRACE_SEG_CIRCLE && node == oldFirst &&
                           cursor == oldFirst->prev;
  RingNode *segmentEnd = hasSegment ? cursor : nullptr;
  TracePlace place{offset, node, point, param, 0};
  int status = traceInsertPointAt(&place, offset);
  if (status != ST_OK) return status;
  RingNode *newFirst = firstNode(offset);
  *start = newFirst;
  // The start was already at the place, so the pieces' nodes and parameters still hold.
  if (newFirst == oldFirst) return ST_OK;
  for (EngravePiece *p : piecesOf(offset)) {
    if (param <= kZero) {
      if (p->node1 == node) p->node1 = newFirst;
    } else if (param >= 1.0 - kZero) {
      // Parameter 1 of a segment is the same point as its end node. Pieces recorded in either way
      // move to the new first node, the second sort with parameter 0.
      if (p->node1 == segmentEnd) {
        p->node1 = newFirst;
      } else if (p->node1 == node && p->param1 >= 1.0 - kZero) {
        p->node1 = newFirst;
        p->param1 = 0.0;
      }
    } else if (p->node1 == node) {
      // A full circle stays one segment, so its parameters only shift and wrap round. With the
      // start moved to 0.4, a piece at 0.7 goes to 0.3 and one at 0.2 goes to 0.8.
      if (wholeCircle) {
        p->node1 = newFirst;
        p->param1 = p->param1 >= param ? p->param1 - param : p->param1 - param + 1.0;
      } else if (p->param1 >= param) {
        p->node1 = newFirst;
        p->param1 = (p->param1 - param) / (1.0 - param);
      } else {
        p->param1 = p->param1 / param;
      }
    }
  }
  return ST_OK;
}

// Aligns an inner loop with its outer loop: both starts onto a connecting piece when there is one,
// else the outer start nearest the inner start.
int alignPair(const int *flag, const Trace *top, Trace *inner, Trace *outer) {
  if (!inner || !outer || !inner->used || !outer->used || !traceIsClosed(outer)) return ST_OK;
  // Pieces between levels hang on the lower loop, so the search must start there whichever loop is
  // the inner one.
  const bool innerLower = startZ(inner) <= startZ(outer);
  Trace *a = innerLower ? inner : outer;
  Trace *b = innerLower ? outer : inner;
  EngravePiece *piece = nullptr;
  if (TraceUncutFindConnectingPiece(flag, top, a, b, &piece)) {
    RingNode *startA = nullptr, *startB = nullptr;
    // X and Y come from the piece but Z from the loop's own record, because the piece's point
    // carries the top of the offset's box.
    const Point3 atA{piece->point1.x, piece->point1.y, rec(piece->node1)->z};
    const Point3 atB{piece->point2.x, piece->point2.y, rec(piece->node2)->z};
    RingNode *node2 = piece->node2;
    const double param2 = piece->param2;
    int status = moveStart(a, piece->node1, piece->param1, atA, &startA);
    if (status == ST_OK) status = moveStart(b, node2, param2, atB, &startB);
    if (status != ST_OK) return status;
    // Both loops now begin at the ends of this piece. Writing that into the piece is what lets
    // linkPair find it later by its distance to the loop starts.
    piece->node1 = startA;
    piece->node2 = startB;
    piece->param1 = piece->param2 = 0.0;
    return ST_OK;
  }
  const Point3 target = pos(rec(firstNode(inner)));
  Point3 closest{};
  double distance = 0.0, param = 0.0;
  RingNode *node = nullptr;
  int status = traceGetClosestPoint3D(&target, outer, &closest, &distance, &param, nullptr, nullptr, &node, nullptr);
  if (status != ST_OK || !node) return status;
  // A piece already starts from the nearest node, so the outer loop keeps its start.
  for (EngravePiece *p : piecesOf(outer))
    if (p->node1 == node) return ST_OK;
  RingNode *start = nullptr;
  return moveStart(outer, node, param, closest, &start);
}

// Children before parents: each aligned child with the loop of its parent.
int alignTree(const int *flag, const Trace *top, TraceNest *parent) {
  const std::vector<TraceNest *> children = bslistRecords<TraceNest>(parent->children);
  for (size_t i = 0; i < children.size(); ++i) {
    TraceNest *child = children[i];
    int status = alignTree(flag, top, child);
    if (status != ST_OK) return status;
    // Only one child per parent is aligned, since a loop has a single start: the first child with
    // flag 1, the last with flag 0.
    const bool aligned = *flag ? i == 0 : i + 1 == children.size();
    if (!aligned) continue;
    const bool hasChildren = child->children != nullptr;
    // A leaf has no start fixed by a deeper pair, so the flag is not passed on for it. With flag 1
    // a leaf instead needs a piece whose chain leads to the top loop; with flag 0 any piece
    // joining the two loops will do.
    status = alignPair(hasChildren ? flag : nullptr, !hasChildren && *flag ? top : nullptr, child->trace,
                       parent->trace);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

}  // namespace

int TraceUncutAlignLoopStarts(BsList records) {
  try {
    for (TraceNest *r : bslistRecords<TraceNest>(records)) {
      const auto *child = static_cast<const TraceNest *>(r->children);
      if (!r->trace || !child || !child->trace) continue;
      // Decided once for each tree from its root and first child: 1 when the root is at least as
      // large, so that the children lie inward.
      const int flag = areaOf(r->trace) >= areaOf(child->trace) ? 1 : 0;
      const int status = alignTree(&flag, r->trace, r);
      if (status != ST_OK) return status;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

namespace {

// The straight move from the first point of `from` to the first point of `to`.
int straightMove(const Trace *from, const Trace *to, Trace **out) {
  // Both rings must have a point, which the caller checks. The two new records start zeroed, so
  // only the coordinates are set. On failure the new ring is freed.
  int status = ringCreate(int(sizeof(TracePoint)), out);
  if (status != ST_OK) return status;
  TracePoint a{}, b{};
  const TracePoint *pa = rec(firstNode(from)), *pb = rec(firstNode(to));
  a.x = pa->x, a.y = pa->y, a.z = pa->z;
  b.x = pb->x, b.y = pb->y, b.z = pb->z;
  if ((status = ringAppend(*out, &a)) == ST_OK) status = ringAppend(*out, &b);
  if (status != ST_OK) ringFree(out);
  return status;
}

// Smallest distance between the two loops taken flat.
int flatDistance(const Trace *a, const Trace *b, double *distance) {
  // Works on copies set to Z 0, so the difference in level does not add to the distance and the
  // real loops keep their depths.
  Trace *fa = nullptr, *fb = nullptr;
  int status = traceCopy(a, &fa);
  if (status == ST_OK) status = traceCopy(b, &fb);
  if (status == ST_OK) {
    traceSetZ(0.0, fa);
    traceSetZ(0.0, fb);
    status = traceGetMinDistance(fa, fb, distance, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  ringFree(&fa);
  ringFree(&fb);
  return status;
}

// Makes the move from the upper loop down to the lower one, along a connecting piece if one
// touches the loop starts, else straight if that is short enough. When neither works, the record
// keeps an empty group and the result is still ST_OK.
int linkPair(const MillTool *tool, TraceList boundary, TraceNest *record, const TraceNest *child) {
  const int flag = areaOf(record->trace) >= areaOf(child->trace) ? 1 : 0;
  const bool ownLower = startZ(record->trace) <= startZ(child->trace);
  Trace *lower = ownLower ? record->trace : child->trace;
  Trace *upper = ownLower ? child->trace : record->trace;
  TraceGroup *group = appendGroup(&record->groups);
  if (!group) return STATUS_ERR(ST_NO_MEMORY);
  EngravePiece *piece = nullptr;
  int status;
  if (TraceUncutFindConnectingPiece(&flag, nullptr, lower, upper, &piece)) {
    Trace *copy = nullptr, *carved = nullptr;
    if ((status = traceCopy(piece->trace, &copy)) != ST_OK) return status;
    // The piece runs from the lower loop to the upper one, but the link goes down, so the copy is
    // turned round before it is carved.
    status = ringReverse(copy);
    if (status == ST_OK) status = TraceUncutCarveTrace(tool, boundary, nullptr, nullptr, copy, nullptr, &carved);
    ringFree(&copy);
    if (status != ST_OK) return status;
    // Marking the piece keeps TraceUncutEngraveLoop from cutting it again as an excursion.
    piece->done = 1;
    return carved ? appendTrace(&carved, ENGRAVE_MOTION_LINK, &group->traces) : int(ST_OK);
  }
  if (!upper->used || !lower->used) return ST_OK;
  Trace *move = nullptr;
  if ((status = straightMove(upper, lower, &move)) != ST_OK) return status;
  const Point3 a = pos(rec(firstNode(upper))), b = pos(rec(firstNode(lower)));
  const double length = distXY(a, b);
  double d = DBL_MAX;
  if ((status = flatDistance(record->trace, child->trace, &d)) != ST_OK) {
    ringFree(&move);
    return status;
  }
  // A straight link is made only while the loop starts are no further apart than about 1.414 times
  // the smallest gap between the loops. For a gap of 1, starts 1.3 apart are linked and starts 1.5
  // apart are not.
  if (std::sqrt(2.0) * d + kSmall > length) return appendTrace(&move, ENGRAVE_MOTION_LINK, &group->traces);
  ringFree(&move);
  return ST_OK;
}

}  // namespace

int TraceUncutLinkNestedLoops(const MillTool *tool, TraceList boundary, BsList records) {
  try {
    for (TraceNest *r : bslistRecords<TraceNest>(records)) {
      if (r->trace) {
        TraceArcFitDrawTraceDefault(r->trace);
        // Only the first child is linked to its parent; the recursion then does the same at each
        // deeper level.
        const auto *child = static_cast<const TraceNest *>(r->children);
        if (child && child->trace) {
          const int status = linkPair(tool, boundary, r, child);
          if (status != ST_OK) return status;
        }
      }
      const int status = TraceUncutLinkNestedLoops(tool, boundary, r->children);
      if (status != ST_OK) return status;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

namespace {

int appendRecord(const TracePoint &r, Trace *output) { return ringAppend(output, &r); }

TracePoint *lastRecord(const Trace *trace) { return trace->used ? rec(firstNode(trace)->prev) : nullptr; }

// The point at parameter t of the segment (x, y, z set on a copy of the start record).
int pointOnSegment(const TraceSegment &seg, double t, Point3 *point) {
  // The parameter runs from 0 to 1. A line is interpolated in all three axes, while an arc or
  // circle is evaluated through its three points, so p2 is read only for those.
  const Point3 p0 = pos(seg.p0), p1 = pos(seg.p1);
  if (seg.kind == TRACE_SEG_LINE) {
    *point = Point3{p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z)};
    return ST_OK;
  }
  const Point3 p2 = pos(seg.p2);
  Point3 tangent{};
  return cvArcEvaluate3P(seg.kind == TRACE_SEG_ARC ? 1 : 0, &p0, &p1, &p2, t, point, &tangent);
}

// Everything but the position and the arc flag is inherited from the given record. The flag marks
// a point in the middle of an arc; the unflagged record after it is the arc's end.
TracePoint withPoint(const TracePoint &from, const Point3 &p, bool arc) {
  TracePoint r = from;
  r.x = p.x, r.y = p.y, r.z = p.z;
  r.flags = arc ? (r.flags | TRACE_POINT_ARC) : (r.flags & ~TRACE_POINT_ARC);
  return r;
}

}  // namespace

// Adds one out-and-back trip along a piece to the output: first along the loop from `previous` to
// the piece's start, then over the carved piece and back. `previous` is the parameter of the
// excursion before it on the same segment, or 0. For the last one on an arc, the rest of the arc
// is rebuilt as well.
int TraceUncutAddExcursion(int last, double previous, const MillTool *tool, TraceList boundary, EngravePiece *piece,
                           RingNode *node, Ring *work, TraceProjector *projector, Trace * /*offset*/, int *advanced,
                           Trace *output) {
  if (advanced) *advanced = 0;
  if (!piece || !output) return STATUS_ERR(ST_NULL_REF);
  if (!node) return STATUS_ERR(ST_BAD_ARGS);
  const double t = piece->param1;
  TraceSegment seg{};
  RingNode *cursor = node;
  const bool hasSegment = node->next != node && traceGetSegmentAtNode(&cursor, &seg) == ST_OK &&
                          seg.startNode == node && seg.kind != TRACE_SEG_POINT;
  const bool curved = hasSegment && (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE);
  const TracePoint &base = *rec(node);
  int status;

  // Along the segment to the piece's start.
  if (hasSegment && std::fabs(t - previous) > kZero && interior(t)) {
    Point3 at{};
    if ((status = pointOnSegment(seg, t, &at)) != ST_OK) return status;
    if (!curved) {
      double length = 0.0;
      traceSegmentLength(&seg, &length);
      if (length > kSmall && (status = appendRecord(withPoint(base, at, false), output)) != ST_OK) return status;
    } else {
      Point3 mid{};
      // Part of an arc needs a middle point of its own. Going from 0.2 to 0.6, the point at 0.4 is
      // written with the arc flag and the one at 0.6 without it.
      if ((status = pointOnSegment(seg, (previous + t) / 2.0, &mid)) != ST_OK) return status;
      if (dist3(mid, at) > kSmall && (status = appendRecord(withPoint(base, mid, true), output)) != ST_OK)
        return status;
      if ((status = appendRecord(withPoint(base, at, false), output)) != ST_OK) return status;
    }
  }

  // Down the carved piece and back up.
  int notProjected = 1;
  Trace *carved = nullptr;
  if ((status = TraceUncutCarveTrace(tool, boundary, work, projector, piece->trace, &notProjected, &carved)) != ST_OK)
    return status;
  if (carved && carved->used) {
    const TracePoint *end = lastRecord(output);
    // Projection can move the start of the piece away from where the tool stands. The current
    // point is then put in front, so the way out starts there and the way back returns to it.
    if (!notProjected && end && dist3(pos(end), pos(rec(firstNode(carved)))) > kSmall) {
      TracePoint lead = *end;
      lead.flags &= ~TRACE_POINT_ARC;
      if ((status = ringPrepend(carved, &lead)) != ST_OK) {
        ringFree(&carved);
        return status;
      }
    }
    const std::vector<RingNode *> points = nodesOf(carved);
    for (size_t i = 0; i < points.size() && status == ST_OK; ++i) status = appendRecord(*rec(points[i]), output);
    // An arc's flagged middle point stays between its two ends when the records are read
    // backwards, so the same records serve for the return. The turning point is written twice;
    // TraceUncutEngraveLoop removes such zero-length segments at the end.
    for (size_t i = points.size(); i-- > 0 && status == ST_OK;) status = appendRecord(*rec(points[i]), output);
  }
  ringFree(&carved);
  if (status != ST_OK) return status;
  piece->done = 1;

  // The rest of an arc cut by the last excursion: a new arc point in place of the old one(s).
  const double reached = interior(t) ? t : (interior(previous) ? previous : -1.0);
  if (last && curved && reached >= 0.0) {
    Point3 at{}, mid{};
    if ((status = pointOnSegment(seg, reached, &at)) != ST_OK) return status;
    if ((status = pointOnSegment(seg, (reached + 1.0) / 2.0, &mid)) != ST_OK) return status;
    if (dist3(mid, at) > kSmall && (status = appendRecord(withPoint(base, mid, true), output)) != ST_OK)
      return status;
    // The old middle points describe the uncut arc and no longer fit, so the caller must skip
    // them: one node for an arc, two for a circle. With 0.6 reached, the new middle point lies at
    // 0.8.
    if (advanced) *advanced = seg.kind == TRACE_SEG_CIRCLE ? 2 : 1;
  }
  return ST_OK;
}

// Rebuilds a loop record by record, adding after each one the excursions that start on the segment
// leaving it. *out stays null with ST_OK when the loop has no pieces, and the caller then keeps
// the old loop. The old loop itself is not changed, though the pieces used are marked done.
int TraceUncutEngraveLoop(double levelZ, const MillTool *tool, TraceList boundary, Ring *work,
                          TraceProjector *projector, TraceNest *record, Trace **out) {
  if (!record || !out) return STATUS_ERR(ST_NULL_REF);
  *out = nullptr;
  Trace *loop = record->trace;
  if (!holdsPieces(loop)) return ST_OK;
  const std::vector<EngravePiece *> attached = piecesOf(loop);
  if (attached.empty()) return ST_OK;
  if (machiningTolerance() < kSmall) return STATUS_ERR(ST_BAD_TOLERANCE);
  int orientation = 0;
  int status = traceGetOrientation(loop, &orientation);
  if (status != ST_OK) return status;
  PtrArray *counted = nullptr;
  if ((status = arrayCreatePtr(int(attached.size()), int(attached.size()), &counted)) != ST_OK) return status;
  Trace *output = nullptr;
  if ((status = ringCreate(int(sizeof(TracePoint)), &output)) != ST_OK) {
    arrayFree(counted);
    return status;
  }
  const std::vector<RingNode *> nodes = nodesOf(loop);
  for (size_t i = 0; i < nodes.size() && status == ST_OK; ++i) {
    RingNode *n = nodes[i];
    if ((status = appendRecord(*rec(n), output)) != ST_OK) break;
    arrayClearPtr(counted);
    for (EngravePiece *p : attached) {
      if (p->node1 != n || p->done) continue;
      int r = 0;
      if ((status = relationOf(p->trace, loop, &r)) != ST_OK) break;
      bool counts = false;
      // With orientation 1, relation 0 always counts, and relation 1 only if the carved piece
      // rises above levelZ. With orientation -1, only relation 1 counts.
      if (orientation == 1 && r == 0) {
        counts = true;
      } else if (orientation == 1 && r == 1) {
        // This is a trial cut on a copy, because carving overwrites the depths and the piece may
        // turn out not to be used.
        Trace *copy = nullptr, *carved = nullptr;
        if ((status = traceCopy(p->trace, &copy)) != ST_OK) break;
        status = TraceUncutCarveTrace(tool, boundary, nullptr, nullptr, copy, nullptr, &carved);
        counts = status == ST_OK && carved && boxTopZ(carved) > levelZ;
        ringFree(&copy);
        ringFree(&carved);
        if (status != ST_OK) break;
      } else if (orientation == -1 && r == 1) {
        counts = true;
      }
      if (counts && (status = arrayAppendPtr(p, counted)) != ST_OK) break;
    }
    if (status != ST_OK) break;
    // In order of parameter the tool moves one way along the segment, and each excursion can start
    // from the parameter of the one before.
    if ((status = arraySortPtr(counted, TraceUncutComparePieces)) != ST_OK) break;
    int skip = 0;
    for (int k = 0; k < counted->count && status == ST_OK; ++k) {
      auto *piece = static_cast<EngravePiece *>(counted->data[k]);
      const double previous = k == 0 ? 0.0 : static_cast<EngravePiece *>(counted->data[k - 1])->param1;
      int advanced = 0;
      status = TraceUncutAddExcursion(k + 1 == counted->count, previous, tool, boundary, piece, n, work, projector,
                                      loop, &advanced, output);
      skip = std::max(skip, advanced);
    }
    // Steps over the arc points that the last excursion replaced; copying them as well would
    // describe the same arc twice.
    i += size_t(skip);
  }
  arrayFree(counted);
  if (status == ST_OK) status = traceRemoveZeroSegments(&output);
  if (status != ST_OK) {
    ringFree(&output);
    return status;
  }
  *out = output;
  return ST_OK;
}

int TraceUncutEngraveList(double levelZ, const MillTool *tool, TraceList boundary, Ring *work,
                          TraceProjector *projector, BsList records) {
  try {
    for (TraceNest *r : bslistRecords<TraceNest>(records)) {
      Trace *loop = nullptr;
      int status = TraceUncutEngraveLoop(levelZ, tool, boundary, work, projector, r, &loop);
      if (status != ST_OK) return status;
      if (loop) {
        // The pieces refer to nodes of the old loop, so they are freed before it is replaced,
        // including those not cut into the new one.
        TraceUncutFreeAttachedPieces(r->trace);
        ringFree(&r->trace);
        r->trace = loop;
      }
      if ((status = TraceUncutEngraveList(levelZ, tool, boundary, work, projector, r->children)) != ST_OK)
        return status;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// Takes the pieces off the offsets and returns the unused ones on the wanted side as separate
// carved traces. The results are gathered in a local list and reach `out` only when everything has
// succeeded, so a failure leaves `out` as it was.
int TraceUncutEngraveRegions(double /*unused1*/, double /*unused2*/, const MillTool *tool, TraceList boundary,
                             Ring *work, TraceProjector *projector, TraceList offsets, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (machiningTolerance() < kSmall) return STATUS_ERR(ST_BAD_TOLERANCE);
  TraceList result = nullptr;
  int status = ST_OK;
  try {
    for (TraceListNode *node : bslistRecords<TraceListNode>(offsets)) {
      Trace *offset = node->trace;
      if (!holdsPieces(offset)) continue;
      int orientation = 0;
      if ((status = traceGetOrientation(offset, &orientation)) != ST_OK) break;
      // Every piece comes off the offset; attachments of other kinds stay.
      for (TraceAttachment *attachment : attachmentsOf(offset)) {
        // After an error the remaining attachments are left on the offset, which still owns them.
        if (status != ST_OK) break;
        if (attachment->kind != kPieceAttachment) continue;
        bslistUnlink(attachment, &offset->extra);
        auto *piece = static_cast<EngravePiece *>(attachment->data);
        std::free(attachment);
        if (!piece) continue;
        if (!piece->done) {
          int r = 0;
          status = relationOf(piece->trace, offset, &r);
          // These are the relations that TraceUncutEngraveLoop does not take unconditionally:
          // relation 1 at orientation 1, and relation 0 at orientation -1.
          if (status == ST_OK && ((orientation == 1 && r == 1) || (orientation == -1 && r == 0))) {
            Trace *carved = nullptr;
            status = TraceUncutCarveTrace(tool, boundary, work, projector, piece->trace, nullptr, &carved);
            if (status == ST_OK && carved) status = appendTrace(&carved, 0, &result);
          }
        }
        freePiece(&piece);
      }
      if (status != ST_OK) break;
    }
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  if (status == ST_OK) status = traceListSimplify(machiningTolerance() / 2.0, nullptr, nullptr, &result);
  if (status != ST_OK) {
    traceFreeList(&result);
    return status;
  }
  if (result) bslistAppendList(result, out);
  return ST_OK;
}

// Carves the pieces that met no offset, as far as they lie on the requested side of the boundary
// nest. The traces stay with the array, though carving changes their depths; the caller receives
// the carved results in `out`.
int TraceUncutEngraveLevel(int side, double levelZ, double /*unused1*/, double /*unused2*/, const MillTool *tool,
                           TraceList boundary, Ring *work, TraceProjector *projector, ElemArray *pieces,
                           TraceList *out) {
  if (!pieces || pieces->count == 0) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (pieces->elemSize != int(sizeof(EngravePiece))) return STATUS_ERR(ST_BAD_ARGS);
  auto *level = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
  if (!level) return STATUS_ERR(ST_NO_MEMORY);
  // Linked to itself, the record forms a pass list of one, which lets the general pass list
  // release free it with its loops and nest.
  level->next = level->prev = level;
  BsList ring = level;
  // The loops are copied because the record is freed at the end along with them, and the boundary
  // belongs to the caller.
  int status = traceListCopy(boundary, &level->loops);
  if (status == ST_OK) status = tahnestLinkLoops(level);
  if (status == ST_OK) status = tracenestBuild(&level->nest);
  if (status == ST_OK) status = tracenestOrient(level->nest);
  try {
    auto *elements = static_cast<EngravePiece *>(pieces->data);
    for (int i = 0; i < pieces->count && status == ST_OK; ++i) {
      EngravePiece &piece = elements[i];
      if (!piece.trace || !piece.trace->used || piece.done) continue;
      // One point in the middle decides for the whole piece.
      Point3 middle{};
      if ((status = traceGetMiddlePoint(piece.trace, &middle)) != ST_OK) break;
      int located = 0;
      if ((status = tracenestLocatePoint(&middle, level->nest, &located)) != ST_OK) break;
      bool insideTop = false;
      for (TraceNest *top : bslistRecords<TraceNest>(level->nest)) {
        int inside = 0;
        if ((status = traceIsPointInside(&middle, top->trace, &inside)) != ST_OK) break;
        if (inside == 1) {
          insideTop = true;
          break;
        }
      }
      if (status != ST_OK) break;
      // A nonzero side takes the pieces whose middle is located with result 1. Side 0 takes the
      // others, but only inside one of the top loops, so pieces outside all of them are used by
      // neither side.
      const bool use = (located == 1 && side) || (located != 1 && !side && insideTop);
      if (!use) continue;
      Trace *carved = nullptr;
      if ((status = TraceUncutCarveTrace(tool, boundary, work, projector, piece.trace, nullptr, &carved)) != ST_OK)
        break;
      // Set even when the carved result is dropped below, so a later call with the same array
      // passes the piece over.
      piece.done = 1;
      // Only what rises above this level is kept: at levelZ -5, a carved trace with its top at -2
      // is returned and one with its top at -6 is freed.
      if (carved && boxTopZ(carved) > levelZ)
        status = appendTrace(&carved, 0, out);
      else
        ringFree(&carved);
    }
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  // Reached after errors and exceptions too, so the copied loops and the nest are released on each
  // of those paths.
  taftraceFreePassList(&ring);
  return status;
}
