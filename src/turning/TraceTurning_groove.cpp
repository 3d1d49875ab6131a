// Groove geometry: the groove region, its segments by class, the groove pass of the grooving
// insert and the plunges of groove roughing.

#include "turning/TraceTurning_groove.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "milling/taftrace.h"
#include "trace/TraceOffset.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "turning/TPath.h"
#include "turning/Tpathentryexit.h"

// TraceTurningFreePlungeLevels hands a ring of PlungeLevel to taftraceFreePassList as a pass list,
// so the two records must agree in size and in the offsets of these fields. Change one struct and
// the other has to follow, or the free would read wrong pointers.
static_assert(sizeof(PlungeLevel) == sizeof(PassRecord) && offsetof(PlungeLevel, level) == offsetof(PassRecord, z) &&
                  offsetof(PlungeLevel, unusedLoops) == offsetof(PassRecord, loops) &&
                  offsetof(PlungeLevel, passNode) == offsetof(PassRecord, nest),
              "PlungeLevel shares the layout of PassRecord");

namespace {

// The most plunges across a groove or depth levels down it: beyond that the step is a slip.
constexpr double kMostSteps = 1e6;

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
// A null trace gives a null node, as does a trace without points, so a single test of firstNode
// covers both.
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }
Point3 posOf(const TracePoint *p) { return {p->x, p->y, p->z}; }
// startOf and endOf read the node unchecked: callers must first make sure that the trace has
// points. The ring is circular, so the node before the first is the last.
Point3 startOf(const Trace *t) { return posOf(rec(firstNode(t))); }
Point3 endOf(const Trace *t) { return posOf(rec(firstNode(t)->prev)); }
// Returns a + f * b. With a zero vector as a it serves to scale a direction, as the wall shifts of
// the groove pass do.
Point3 add(const Point3 &a, const Point3 &b, double f) { return {a.x + f * b.x, a.y + f * b.y, a.z + f * b.z}; }
// Works in the XY plane only, like distance below; z never takes part in a class or a length here.
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y; }
double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

double machiningTolerance() {
  double t = 0.0;
  bsGetTolerance(7, &t);
  return t;
}

// V1 into the material and V2 across the groove; false for an unknown approach type.
bool grooveAxes(int approachType, Point3 *v1, Point3 *v2) {
  switch (approachType) {
    case TURN_APPROACH_OUTER: *v1 = {0, -1, 0}, *v2 = {1, 0, 0}; return true;
    case TURN_APPROACH_FACE: *v1 = {-1, 0, 0}, *v2 = {0, -1, 0}; return true;
    case TURN_APPROACH_INNER: *v1 = {0, 1, 0}, *v2 = {-1, 0, 0}; return true;
    default: return false;
  }
}

// The value-initialised record leaves every field besides the coordinates at zero.
int appendPoint(Trace *t, const Point3 &p) {
  TracePoint r{};
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  return ringAppend(t, &r);
}

int lineOf(const Point3 &a, const Point3 &b, Trace **out) {
  Trace *t = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &t);
  if (status == ST_OK) status = appendPoint(t, a);
  if (status == ST_OK) status = appendPoint(t, b);
  if (status != ST_OK) {
    // A half-built trace is freed here and *out stays as it was, so the caller owns something only
    // after ST_OK.
    ringFree(&t);
    return status;
  }
  *out = t;
  return ST_OK;
}

BBox boxOf(const Trace *t) {
  BBox b;
  bsInitBox(&b);
  traceGetBBox(t, &b);
  return b;
}

// The point that decides whether a cut piece is kept. Pieces are cut at crossings, so their ends
// lie on the border in question and would say nothing; the middle lies clearly to one side.
Point3 halfway(const Trace *t) {
  Point3 p{}, tangent{};
  traceGetEndFrame(2, t, &p, &tangent);
  return p;
}

// Owners that free on every path.
struct OwnedTrace {
  // Setting t to null gives up ownership. Code that passes the trace on must do so, or the trace
  // is freed twice; OwnedList works the same way.
  Trace *t = nullptr;
  ~OwnedTrace() { ringFree(&t); }
};
struct OwnedList {
  TraceList l = nullptr;
  ~OwnedList() { traceFreeList(&l); }
};
struct OwnedArray {
  ElemArray *a = nullptr;
  ~OwnedArray() { arrayFree(a); }
};

// The segment index of the segment that starts at `node`.
int segmentIndexAt(const Trace *t, const RingNode *node) {
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(t, &cursor, &seg))
    if (seg.startNode == node) return seg.index;
  // Zero also stands for a node at which no segment starts.
  return 0;
}

// Records the crossings of `t` with the line a-b in `places`; when there is none, the point of
// `t` nearest to `corner` is recorded and `corner` moved onto it.
int placeOnLine(Trace *t, const Point3 &a, const Point3 &b, Point3 *corner, ElemArray *places) {
  OwnedTrace line;
  int status = lineOf(a, b, &line.t);
  OwnedArray found;
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &found.a);
  if (status == ST_OK) status = traceIntersect(t, line.t, found.a);
  if (status != ST_OK) return status;
  if (found.a->count > 0) {
    const auto *records = static_cast<const TraceIntersection *>(found.a->data);
    // All crossings are taken over, not just the one nearest to the corner, so the later split may
    // cut the trace in several places.
    for (int i = 0; i < found.a->count && status == ST_OK; ++i) status = arrayAppendElem(&records[i], places);
    return status;
  }
  Point3 closest{};
  double d = 0.0, param = 0.0;
  RingNode *node = nullptr;
  status = traceGetClosestPointXY(corner, t, &closest, &d, &param, nullptr, nullptr, &node, nullptr);
  // Without a node there is no place to record: the status is returned as it is and the corner
  // keeps its position.
  if (status != ST_OK || !node) return status;
  // A made-up crossing with only its first side filled, the side on t, which is the trace the
  // caller splits. It lets the split treat a near miss like a real crossing.
  TraceIntersection place{};
  place.kind = 1;
  place.first = {t, node, closest, param, segmentIndexAt(t, node)};
  *corner = closest;
  return arrayAppendElem(&place, places);
}

// The region runs clockwise, so the right-hand normal n of a segment points inside. For the outer
// approach V1 is (0,-1): a segment toward +x has n = (0,-1) and is open, one toward -x is bottom,
// one toward +y has n = (1,0) and is WALL_NEG. The points must differ, since the difference is
// divided by their distance.
int classOf(const Point3 &v1, const Point3 &v2, const Point3 &a, const Point3 &p) {
  const double len = distance(a, p);
  const Point3 d{(p.x - a.x) / len, (p.y - a.y) / len, 0};
  const Point3 n{d.y, -d.x, 0};
  const double along = dot(n, v1);
  // The 1e-6 is on the cosine, which allows a tilt of about 0.0014 radians, or 0.08 degrees. A
  // segment sloping more than that counts as a wall, by the side its normal leans to.
  if (std::fabs(along - 1.0) <= 1e-6) return GROOVE_SEG_OPEN;
  if (std::fabs(along + 1.0) <= 1e-6) return GROOVE_SEG_BOTTOM;
  return dot(n, v2) > 0.0 ? GROOVE_SEG_WALL_NEG : GROOVE_SEG_WALL_POS;
}

// Cleans a piece and hands it to the list of its class (a piece without length is freed).
int keepPiece(Trace *piece, TraceList *list) {
  int status = traceSimplify(1e-6, nullptr, nullptr, piece);
  if (status == ST_OK) status = traceRemoveZeroSegments(&piece);
  double length = 0.0;
  if (piece) traceGetLength(piece, &length);
  // The negated comparison also drops a length that is not a number. A dropped piece is no error:
  // the status stays ST_OK and the list is left as it was.
  if (status != ST_OK || !piece || ringCount(piece) < 2 || !(length > 1e-9)) {
    ringFree(&piece);
    return status;
  }
  // The piece belongs to this function from the call on, whatever the status, so callers must not
  // free or use it afterwards.
  return traceListAppendTrace(piece, list);
}

// Offsets every piece by `d` to the right of its direction (the inside of the clockwise
// region), moved by `shift`; a distance without size copies the pieces.
int offsetPieces(TraceList pieces, double d, double tolerance, const Point3 &shift, bool doShift, TraceList *out) {
  int status = ST_OK;
  bslistForEach<TraceListNode>(pieces, [&](TraceListNode *n) {
    // The loop over the list has no early exit, so after a failure the remaining nodes are passed
    // over here and the first bad status is the one returned.
    if (status != ST_OK || !n->trace) return;
    OwnedList offs;
    if (d > 1e-9) {
      double limit = tolerance;
      status = TraceOffsetOpenSide(0, d, tolerance, &limit, n->trace, &offs.l);
    } else {
      status = traceListAppendCopy(n->trace, &offs.l);
    }
    if (status != ST_OK) return;
    // Only the new traces are moved. The source pieces stay unchanged and stay with the caller.
    if (doShift && offs.l) traceListTranslate(offs.l, &shift);
    if (offs.l) bslistAppendList(offs.l, out);
    // The nodes now hang on the result list; without this the destructor would free them there.
    offs.l = nullptr;
  });
  return status;
}

}  // namespace

void TraceTurningFreePlungeLevels(PlungeLevel **levels) {
  if (!levels) return;
  // The free function works on a BsList, so the ring goes through a local one; the caller's
  // pointer is then cleared so that a second call finds nothing to free.
  BsList ring = *levels;
  taftraceFreePassList(&ring);
  *levels = nullptr;
}

// ---- Groove region and groove pass

int TraceTurningGrooveRegion(int approachType, double width, const Trace *profile, const BBox *box, Trace **region) {
  // The profile has to be open, because its two ends are what the region is closed from.
  if (!profile || !box || !region || !firstNode(profile) || traceIsClosed(profile)) return STATUS_ERR(ST_BAD_ARGS);
  *region = nullptr;
  OwnedTrace copy;
  int status = traceCopy(profile, &copy.t);
  if (status != ST_OK) return status;
  const Point3 s = startOf(profile), e = endOf(profile);
  const double m = 2.0 * width;
  double h = 0.0;
  // The profile is closed by going from its end out to the line h, along it, and back down to the
  // start. Outer approach with start (0,10), end (20,10), box top 12 and width 3: h = 12 + 6 = 18,
  // and the points (20,18), (0,18) and (0,10) are added.
  switch (approachType) {
    case TURN_APPROACH_OUTER:
      h = std::max({s.y, e.y, box->maxY}) + m;
      status = appendPoint(copy.t, {e.x, h, e.z});
      if (status == ST_OK) status = appendPoint(copy.t, {s.x, h, s.z});
      break;
    case TURN_APPROACH_FACE:
      h = std::max({s.x, e.x, box->maxX}) + m;
      status = appendPoint(copy.t, {h, e.y, e.z});
      if (status == ST_OK) status = appendPoint(copy.t, {h, s.y, s.z});
      break;
    case TURN_APPROACH_INNER:
      // For the inner approach outward is toward -y. The zero in the minimum keeps the line at or
      // below -m even when the whole profile lies above the axis.
      h = std::min({s.y, e.y, box->maxY, 0.0}) - m;
      status = appendPoint(copy.t, {e.x, h, e.z});
      if (status == ST_OK) status = appendPoint(copy.t, {s.x, h, s.z});
      break;
    // An unknown approach type adds no outer line; the region is then closed straight from end to
    // start.
    default: break;
  }
  if (status == ST_OK) status = appendPoint(copy.t, s);
  if (status != ST_OK) return status;
  *region = copy.t;
  copy.t = nullptr;
  return ST_OK;
}

int TraceTurningSplitGroove(int approachType, const Trace *region, TraceList *wallsNeg, TraceList *wallsPos,
                            TraceList *bottoms, TraceList *openSides) {
  if (!region) return STATUS_ERR(ST_NULL_REF);
  const double tol = machiningTolerance();
  // Written as a negation so that a tolerance that is not a number is refused too.
  if (!(tol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  Point3 v1{}, v2{};
  if (!wallsNeg || !wallsPos || !bottoms || !openSides || !grooveAxes(approachType, &v1, &v2))
    return STATUS_ERR(ST_BAD_ARGS);
  if (!firstNode(region)) return ST_OK;
  // Indexed by the class classOf returns, so the order must follow the GROOVE_SEG_ values. Slot 0
  // is empty because a class of 0 means that no segment has been classed yet.
  TraceList *byClass[5] = {nullptr, openSides, bottoms, wallsNeg, wallsPos};

  // Two copies are used side by side. walk has its arcs broken into lines so that each step has
  // one direction to class, while rest keeps the true arcs and is what gets cut. That is why each
  // change point has to be looked up on rest by nearest distance.
  OwnedTrace walk, rest;
  int status = traceHasArcs(region) ? traceLinearize(tol, region, &walk.t) : traceCopy(region, &walk.t);
  if (status == ST_OK) status = traceCopy(region, &rest.t);
  if (status != ST_OK) return status;

  int previous = 0;
  RingNode *first = firstNode(walk.t);
  for (RingNode *n = first->next; n != first && status == ST_OK; n = n->next) {
    const Point3 a = posOf(rec(n->prev)), p = posOf(rec(n));
    // Steps without length have no direction; classOf would divide by almost zero.
    if (distance(a, p) < 1e-6) continue;
    const int cls = classOf(v1, v2, a, p);
    if (previous == 0) previous = cls;
    if (cls == previous) continue;
    // The class changes at A: the rest is cut at its point nearest to A.
    Point3 closest{};
    double d = 0.0, param = 0.0;
    RingNode *node = nullptr;
    status = traceGetClosestPointXY(&a, rest.t, &closest, &d, &param, nullptr, nullptr, &node, nullptr);
    if (status != ST_OK) break;
    OwnedList halves;
    if (node) status = traceSplitAtPoint(rest.t, node, &closest, param, &halves.l);
    if (status != ST_OK) break;
    // Only a real cut yields two halves. At an end of the rest there is nothing to cut off, and
    // just the class moves on.
    if (bslistCount(halves.l) == 2) {
      // The first half ends at the change and goes to the class so far; the second becomes the new
      // rest. Both traces are detached before their list nodes are freed, as the node would take
      // its trace with it.
      auto *before = bslistPop<TraceListNode>(&halves.l);
      auto *after = bslistPop<TraceListNode>(&halves.l);
      Trace *beforeTrace = before->trace;
      before->trace = nullptr;
      ringFree(&rest.t);
      rest.t = after->trace;
      after->trace = nullptr;
      traceFreeListNode(&before);
      traceFreeListNode(&after);
      status = keepPiece(beforeTrace, byClass[previous]);
      if (status == ST_OK) status = traceSimplify(1e-6, nullptr, nullptr, rest.t);
    }
    previous = cls;
  }
  // What is left after the last change belongs to the class of the last segments.
  if (status == ST_OK && previous != 0 && rest.t) {
    // keepPiece takes the rest over on success and failure alike, so the owner lets go of it
    // whatever the status.
    status = keepPiece(rest.t, byClass[previous]);
    rest.t = nullptr;
  }
  // The walk starts wherever the ring starts, which may be in the middle of a side. That side then
  // arrives as two pieces, one from the start and one from the end of the walk, and is made whole
  // again here.
  for (TraceList *list : {wallsNeg, wallsPos, bottoms, openSides})
    if (status == ST_OK && *list && bslistCount(*list) > 1) status = traceListJoin(1e-6, list);
  return status;
}

int TraceTurningExtendAlong(const Point3 *direction, double length, Trace *trace) {
  if (!trace || !firstNode(trace)) return ST_OK;
  if (!direction) return STATUS_ERR(ST_BAD_ARGS);
  Point3 mid{}, tangent{};
  traceGetEndFrame(2, trace, &mid, &tangent);
  // Slightly longer than asked for, so a length of 2 gives a new point 2.000001 away.
  const double reach = length + 1e-6;
  TracePoint made{};
  // The tangent at the middle tells which end to lengthen. An outer bottom from (10,0) to (0,0)
  // runs toward -x: the direction (-1,0) matches and a point is appended past the end, while (1,0)
  // does not match and a point is put before the start.
  if (std::fabs(dot(tangent, *direction) - 1.0) > 1e-6) {
    const Point3 p = add(startOf(trace), *direction, reach);
    made.x = p.x, made.y = p.y, made.z = p.z;
    return ringPrepend(trace, &made);
  }
  const Point3 p = add(endOf(trace), *direction, reach);
  made.x = p.x, made.y = p.y, made.z = p.z;
  return ringAppend(trace, &made);
}

int TraceTurningTrimGrooveLoop(int approachType, const Point3 *corner1, const Point3 *corner2, const Trace *loop,
                               TraceList *pieces) {
  if (!loop || !pieces || !corner1 || !corner2 || !firstNode(loop)) return STATUS_ERR(ST_BAD_ARGS);
  Point3 v1{}, u{};
  // For an unknown approach type the corners are still looked for along x, and the switch below
  // then keeps every piece.
  if (!grooveAxes(approachType, &v1, &u)) u = {1, 0, 0};
  const BBox b = boxOf(loop);
  const double d = std::hypot(b.maxX - b.minX, b.maxY - b.minY);
  Point3 c1 = *corner1, c2 = *corner2;

  OwnedTrace work;
  OwnedArray places;
  int status = traceCopy(loop, &work.t);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &places.a);
  // Each corner is searched mostly away from the groove: corner1 a full box diagonal toward -u and
  // a tenth of it toward +u, corner2 the other way round. Both calls must come before the split,
  // because the records name nodes of the uncut work trace.
  if (status == ST_OK) status = placeOnLine(work.t, add(c1, u, 0.1 * d), add(c1, u, -d), &c1, places.a);
  if (status == ST_OK) status = placeOnLine(work.t, add(c2, u, -0.1 * d), add(c2, u, d), &c2, places.a);
  OwnedList split;
  if (status == ST_OK) status = traceSplitAtIntersections(places.a, work.t, &split.l);
  if (status != ST_OK) return status;

  OwnedList kept;
  while (TraceListNode *n = bslistPop<TraceListNode>(&split.l)) {
    bool keep = n->trace != nullptr;
    if (keep) {
      const Point3 m = halfway(n->trace);
      switch (approachType) {
        // A piece goes only when its middle lies beyond both corners. With corners at y = 10 and y
        // = 12, a middle at 11 stays and one at 13 is dropped. The corners compared are those
        // placeOnLine may have moved onto the loop.
        case TURN_APPROACH_OUTER: keep = m.y <= c1.y + 1e-6 || m.y <= c2.y + 1e-6; break;
        case TURN_APPROACH_FACE: keep = !(m.x > c1.x + 1e-6 && m.x > c2.x + 1e-6); break;
        case TURN_APPROACH_INNER: keep = !(m.y < c1.y - 1e-6 && m.y < c2.y - 1e-6); break;
        default: break;
      }
    }
    if (keep)
      bslistAppend(n, &kept.l);
    else
      traceFreeListNode(&n);
  }
  // The loop's own start point can separate two kept pieces that really follow each other; joining
  // makes them one pass, which TraceTurningGroovePasses insists on.
  if (bslistCount(kept.l) > 1) status = traceListJoin(machiningTolerance(), &kept.l);
  if (status != ST_OK) return status;
  if (kept.l) bslistAppendList(kept.l, pieces);
  kept.l = nullptr;
  return ST_OK;
}

int TraceTurningGroovePasses(int approachType, double tolerance, double allowance, const Point3 *corner1,
                             const Point3 *corner2, const TurnTool *tool, TraceNest *node) {
  if (!node || !node->trace || !tool) return STATUS_ERR(ST_NULL_REF);
  Point3 v1{}, v2{};
  if (!corner1 || !corner2 || !grooveAxes(approachType, &v1, &v2)) return STATUS_ERR(ST_BAD_ARGS);
  const double r = tool->tipRadius, w = tool->tipWidth;
  // A negative allowance counts as none.
  const double dd = std::max(allowance, 0.0) + r;
  // Reach of the insert from its programmed point to either side along V2; the two always add up
  // to the tip width. With w = 4 and r = 0.4, programPoint 0 gives dNeg = 3.6 and dPos = 0.4,
  // programPoint 2 the reverse, and other values give 2 and 2.
  double dNeg = w / 2.0, dPos = w / 2.0;
  if (tool->programPoint == 0) {
    dNeg = w - r;
    dPos = r;
  } else if (tool->programPoint == 2) {
    dNeg = r;
    dPos = w - r;
  }

  int orientation = 0;
  int status = traceGetOrientation(node->trace, &orientation);
  if (status != ST_OK) return status;
  // classOf and the offsets to the right rely on a clockwise region. The node's own trace is
  // turned in place and stays so after the return; only the finished loop is turned back to the
  // direction the caller came with.
  const bool wasCounterClockwise = orientation == 1;
  if (wasCounterClockwise) ringReverse(node->trace);

  OwnedList wallsNeg, wallsPos, bottoms, openSides, passes;
  status = TraceTurningSplitGroove(approachType, node->trace, &wallsNeg.l, &wallsPos.l, &bottoms.l, &openSides.l);
  if (status != ST_OK) return status;

  // Walls: as they are when the insert reaches no further to that side, else offset for the
  // nose and moved for the rest of the insert's reach.
  if (std::fabs(dPos) <= 1e-6) {
    bslistAppendList(wallsNeg.l, &passes.l);
    // The pieces themselves have moved to passes, so this owner must let go of them. The other
    // lists handed over below follow the same pattern.
    wallsNeg.l = nullptr;
  } else {
    status = offsetPieces(wallsNeg.l, dd, tolerance, add({0, 0, 0}, v2, dPos - r), r + 1e-6 < dPos, &passes.l);
  }
  if (status == ST_OK && std::fabs(dNeg) <= 1e-6) {
    bslistAppendList(wallsPos.l, &passes.l);
    wallsPos.l = nullptr;
  } else if (status == ST_OK) {
    // The offset covers the nose and allowance, the shift the rest of the reach. With w = 4, r =
    // 0.4, programPoint 0 and no allowance, the offset is 0.4 and the shift 3.2 against V2,
    // together dNeg = 3.6. WALL_NEG pieces then need no shift, since dPos equals r.
    status = offsetPieces(wallsPos.l, dd, tolerance, add({0, 0, 0}, v2, -(dNeg - r)), r + 1e-6 < dNeg, &passes.l);
  }
  // Bottoms: lengthened for the insert's reach to both sides, then offset for the nose.
  if (status == ST_OK && std::fabs(r) <= 1e-6) {
    bslistAppendList(bottoms.l, &passes.l);
    bottoms.l = nullptr;
  } else if (status == ST_OK) {
    const Point3 neg{-v2.x, -v2.y, 0};
    bslistForEach<TraceListNode>(bottoms.l, [&](TraceListNode *n) {
      if (status != ST_OK || !n->trace) return;
      // The lengthening changes the pieces in place, which is fine as they are this function's
      // own, and comes before the offset so that the offset line gets the full length.
      if (r + 1e-6 < dNeg) status = TraceTurningExtendAlong(&neg, dNeg - r, n->trace);
      if (status == ST_OK && r + 1e-6 < dPos) status = TraceTurningExtendAlong(&v2, dPos - r, n->trace);
    });
    if (status == ST_OK) status = offsetPieces(bottoms.l, dd, tolerance, {}, false, &passes.l);
  }
  if (status != ST_OK) return status;
  // The open side closes the loop at the top, so without one no closed pass can form.
  if (!openSides.l) return STATUS_ERR(ST_NOTHING_TO_CUT);
  bslistAppendList(openSides.l, &passes.l);
  openSides.l = nullptr;

  // Cut at the crossings with each other and with the region; keep what lies inside or on it.
  OwnedList regionList;
  // The region is split against as a list of one. It is a copy, so the node's trace keeps its
  // points for the inside test below.
  status = traceListAppendCopy(node->trace, &regionList.l);
  if (status == ST_OK && bslistCount(passes.l) > 1) status = traceListSplitAtIntersections(&passes.l);
  if (status == ST_OK) status = traceSplitAtListIntersections(regionList.l, &passes.l);
  if (status != ST_OK) return status;
  {
    OwnedList inside;
    while (TraceListNode *n = bslistPop<TraceListNode>(&passes.l)) {
      int where = 0;
      if (n->trace) {
        const Point3 m = halfway(n->trace);
        status = traceIsPointInside(&m, node->trace, &where);
      }
      if (status != ST_OK) {
        traceFreeListNode(&n);
        return status;
      }
      // Points on the border count as well as points inside: the open sides were not offset and
      // lie on the region's own outline, so a strict inside test would lose them.
      if (where != 0)
        bslistAppend(n, &inside.l);
      else
        traceFreeListNode(&n);
    }
    // The loop has emptied passes, so the kept nodes can be put in without leaking anything.
    passes.l = inside.l;
    inside.l = nullptr;
  }
  // The pieces come out of the cuts in no useful order; they have to be chained before closedness
  // can be judged. Tiny leftovers are removed only afterwards.
  if (passes.l) status = tracegraphChainList(1e-6, 0, &passes.l);
  if (status == ST_OK && passes.l) status = traceListRemoveDegenerate(&passes.l);
  if (status == ST_OK && passes.l) status = traceListRemoveShorterThan(1e-5, &passes.l);
  if (status != ST_OK) return status;
  if (!passes.l) return STATUS_ERR(ST_NOTHING_TO_CUT);

  // Close what misses closing by a hair; what stays open is no loop.
  {
    OwnedList loops;
    while (TraceListNode *n = bslistPop<TraceListNode>(&passes.l)) {
      if (n->trace && !traceIsClosed(n->trace)) traceCloseWithin(1e-5, n->trace);
      if (n->trace && traceIsClosedXY(n->trace))
        bslistAppend(n, &loops.l);
      else
        traceFreeListNode(&n);
    }
    passes.l = loops.l;
    loops.l = nullptr;
  }
  if (passes.l) status = traceListSimplify(1e-6, nullptr, nullptr, &passes.l);
  if (status != ST_OK) return status;
  if (!passes.l) return STATUS_ERR(ST_NOTHING_TO_CUT);
  // The result must be one single loop. A groove whose pass falls apart into separate pockets ends
  // with this error instead of picking one of them.
  if (bslistCount(passes.l) > 1) return STATUS_ERR(GROOVE_ERR_INTERNAL);
  Trace *loop = static_cast<TraceListNode *>(passes.l)->trace;
  if (wasCounterClockwise) ringReverse(loop);

  OwnedList pieces;
  status = TraceTurningTrimGrooveLoop(approachType, corner1, corner2, loop, &pieces.l);
  // Here the caller's tolerance sets the length limit, so a trim remainder shorter than it does
  // not count as a second pass.
  if (status == ST_OK && pieces.l) status = traceListRemoveShorterThan(tolerance, &pieces.l);
  if (status != ST_OK) return status;
  if (!pieces.l) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (bslistCount(pieces.l) > 1) return STATUS_ERR(GROOVE_ERR_INTERNAL);

  // The nest node takes the pass; its trace list holds a copy.
  TraceListNode *entry = static_cast<TraceListNode *>(pieces.l);
  // The nest nodes take over the trace of the list entry, so the copy is made first and put into
  // the entry afterwards. Nest and trace list then own separate traces and can each be freed.
  Trace *copy = nullptr;
  status = traceCopy(entry->trace, &copy);
  if (status != ST_OK) return status;
  BsList made = nullptr;
  status = tracenestCreateNodes(&pieces.l, &made);
  if (status != ST_OK) {
    traceFreeNestTree(&made);
    ringFree(&copy);
    return status;
  }
  entry->trace = copy;
  // The caller's node is touched only from here on, when nothing can fail any more; earlier errors
  // leave its subTree and traces as they were.
  bslistAppendList(made, &node->subTree);
  bslistAppendList(pieces.l, &node->traces);
  pieces.l = nullptr;
  return ST_OK;
}

// ---- Groove roughing plunges

namespace {

// Outward direction (toward the top line) and the plunge ray of the approach type.
bool plungeAxes(int approachType, Point3 *outward, Point3 *ray) {
  switch (approachType) {
    // The ray is the exact opposite of outward: it starts beyond the top line and runs into the
    // groove.
    case TURN_APPROACH_OUTER: *outward = {0, 1, 0}, *ray = {0, -1, 0}; return true;
    case TURN_APPROACH_FACE: *outward = {1, 0, 0}, *ray = {-1, 0, 0}; return true;
    case TURN_APPROACH_INNER: *outward = {0, -1, 0}, *ray = {0, 1, 0}; return true;
    default: return false;
  }
}

// Together acrossOf, levelOf and setLevel hide the swap of axes for the face approach, where depth
// runs along x and the groove extends along y.
double acrossOf(int approachType, const Point3 &p) { return approachType == TURN_APPROACH_FACE ? p.y : p.x; }
double levelOf(int approachType, const Point3 &p) { return approachType == TURN_APPROACH_FACE ? p.x : p.y; }
void setLevel(int approachType, Point3 *p, double level) {
  if (approachType == TURN_APPROACH_FACE)
    p->x = level;
  else
    p->y = level;
}

// A move as a two-point trace on the group's list with its code.
int appendMove(const Point3 &a, const Point3 &b, int code, TraceGroup *group) {
  Trace *t = nullptr;
  int status = lineOf(a, b, &t);
  if (status != ST_OK) return status;
  status = traceListAppendTrace(t, &group->traces);   // frees the trace on a failure
  if (status != ST_OK) return status;
  // A new node goes to the tail of the circular list, so it is the one before the head.
  static_cast<TraceListNode *>(group->traces)->prev->motionType = code;
  return ST_OK;
}

// The level's group, made on first use.
int levelGroup(PlungeLevel *level, TraceGroup **out) {
  if (!level->passNode) {
    auto *node = bslistNewRecord<TraceNest>();
    auto *group = bslistNewRecord<TraceGroup>();
    // Both records are needed, so when one is missing the other is freed (freeing null does
    // nothing). The level gets the node only once it is complete.
    if (!node || !group) {
      std::free(node);
      std::free(group);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    node->groups = group;
    level->passNode = node;
  }
  *out = static_cast<TraceGroup *>(static_cast<TraceNest *>(level->passNode)->groups);
  return ST_OK;
}

// Points of a row trace in order.
std::vector<TracePoint> rowPoints(const Trace *row) {
  std::vector<TracePoint> out;
  if (RingNode *first = firstNode(row)) {
    RingNode *n = first;
    do {
      // The whole record is copied, not just the position, because the flags carry the mark for a
      // missed ray.
      out.push_back(*rec(n));
      n = n->next;
    } while (n != first);
  }
  return out;
}

}  // namespace

int TraceTurningGrooveTopSpan(int approachType, const Point3 *start, const Point3 *end, const Trace *line,
                              TraceList *pieces) {
  if (!line || !pieces || !start || !end || !firstNode(line)) return STATUS_ERR(ST_BAD_ARGS);
  Point3 w{}, ray{};
  // With an unknown approach type there is no direction to cut in, and the whole line is kept.
  const bool known = plungeAxes(approachType, &w, &ray);
  const BBox b = boxOf(line);
  const double d = std::hypot(b.maxX - b.minX, b.maxY - b.minY);
  // Start and end may come in either order across the groove.
  const double lo = std::min(acrossOf(approachType, *start), acrossOf(approachType, *end));
  const double hi = std::max(acrossOf(approachType, *start), acrossOf(approachType, *end));

  OwnedTrace work;
  OwnedArray places, found;
  int status = traceCopy(line, &work.t);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &places.a);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &found.a);
  for (const Point3 *from : {start, end}) {
    if (status != ST_OK || !known) break;
    OwnedTrace rayLine;
    status = lineOf(add(*from, w, -0.1 * d), add(*from, w, d), &rayLine.t);
    if (status == ST_OK) {
      // The array is used for both rays; uncleared, the second round would record the first
      // crossings twice.
      arrayClearElem(found.a);
      status = traceIntersect(work.t, rayLine.t, found.a);
    }
    const auto *records = static_cast<const TraceIntersection *>(found.a->data);
    for (int i = 0; status == ST_OK && i < found.a->count; ++i) status = arrayAppendElem(&records[i], places.a);
  }
  OwnedList split;
  if (status == ST_OK) status = traceSplitAtIntersections(places.a, work.t, &split.l);
  if (status != ST_OK) return status;
  OwnedList kept;
  while (TraceListNode *n = bslistPop<TraceListNode>(&split.l)) {
    bool keep = n->trace != nullptr;
    if (keep && known) {
      // With a line from x = 0 to 30, start 25 and end 5, the cuts leave pieces with middles at
      // 2.5, 15 and 27.5, of which only 15 lies between lo and hi.
      const double a = acrossOf(approachType, halfway(n->trace));
      keep = a > lo - 1e-6 && a < hi + 1e-6;
    }
    if (keep)
      bslistAppend(n, &kept.l);
    else
      traceFreeListNode(&n);
  }
  if (bslistCount(kept.l) > 1) status = traceListJoin(machiningTolerance(), &kept.l);
  if (status != ST_OK) return status;
  if (kept.l) bslistAppendList(kept.l, pieces);
  kept.l = nullptr;
  return ST_OK;
}

int TraceTurningGrooveTopLine(const TurnCutParams *cut, const TurnTool *tool, const Trace *groovePass,
                              const TraceList *stockProfiles, Trace **topLine) {
  if (!groovePass || !stockProfiles || !firstNode(groovePass)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (!cut || !tool) return STATUS_ERR(ST_NULL_REF);
  if (!topLine) return STATUS_ERR(ST_BAD_ARGS);
  *topLine = nullptr;
  const BBox b = boxOf(groovePass);
  const Point3 s = startOf(groovePass), e = endOf(groovePass);
  const double r = tool->tipRadius, tol = machiningTolerance();
  Point3 a{}, z{};
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER: {
      // The line lies one nose radius beyond the higher of pass and top of cut: with 20, 22 and r
      // = 0.4 it is at 22.4. It ends a tolerance past the box, so that a ray from a point on the
      // box's edge still crosses it.
      const double h = std::max(b.maxY, cut->topOfCut) + r;
      a = {0, h, 0}, z = {b.maxX + tol, h, 0};
      break;
    }
    case TURN_APPROACH_FACE: {
      const double h = std::max(b.maxX, cut->topOfCut) + r;
      a = {h, 0, 0}, z = {h, b.maxY + tol, 0};
      break;
    }
    case TURN_APPROACH_INNER: {
      const double h = std::min(b.minY, cut->topOfCut) - r;
      a = {0, h, 0}, z = {b.maxX + tol, h, 0};
      break;
    }
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
  OwnedTrace line;
  OwnedList pieces;
  int status = lineOf(a, z, &line.t);
  if (status == ST_OK) status = TraceTurningGrooveTopSpan(cut->approachType, &s, &e, line.t, &pieces.l);
  if (status != ST_OK) return status;
  if (!pieces.l) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (bslistCount(pieces.l) > 1) return STATUS_ERR(GROOVE_ERR_INTERNAL);
  auto *n = static_cast<TraceListNode *>(pieces.l);
  *topLine = n->trace;
  // The trace now belongs to the caller; the emptied node is freed with the list.
  n->trace = nullptr;
  return ST_OK;
}

int TraceTurningRayHit(const Point3 *origin, const Point3 *direction, const Trace *trace, Point3 *hit, int *found) {
  if (!found || !origin || !direction || !hit) return STATUS_ERR(ST_BAD_ARGS);
  *found = 0;
  if (!trace || !firstNode(trace)) return ST_OK;
  const BBox b = boxOf(trace);
  // The ray has to be a line of finite length. The extra 1 keeps it from having no length when the
  // origin sits on the box.
  const double reach = std::max(std::hypot(origin->x - b.minX, origin->y - b.minY, origin->z - b.minZ),
                                std::hypot(origin->x - b.maxX, origin->y - b.maxY, origin->z - b.maxZ)) +
                       1.0;
  OwnedTrace line;
  OwnedArray crossings;
  int status = lineOf(*origin, add(*origin, *direction, reach), &line.t);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 10, 10, &crossings.a);
  if (status == ST_OK) status = traceIntersect(const_cast<Trace *>(trace), line.t, crossings.a);
  if (status != ST_OK) return status;
  // A miss is not an error: the status is ST_OK, *found stays 0 and *hit is not written.
  if (crossings.a->count > 0) {
    *hit = static_cast<const TraceIntersection *>(crossings.a->data)[0].first.point;
    *found = 1;
  }
  return ST_OK;
}

int TraceTurningGroovePlungePositions(const TurnCutParams *cut, const TurnTool *tool, const Trace *groovePass,
                                      const Trace *topLine, TraceList *bottomRows, TraceList *topRows) {
  if (!groovePass || !topLine || !firstNode(groovePass) || !firstNode(topLine)) return STATUS_ERR(ST_NOTHING_TO_CUT);
  if (!cut || !tool) return STATUS_ERR(ST_NULL_REF);
  if (!bottomRows || !topRows) return STATUS_ERR(ST_BAD_ARGS);
  const int approach = cut->approachType;
  Point3 outward{}, ray{};
  if (!plungeAxes(approach, &outward, &ray)) return STATUS_ERR(ST_BAD_ARGS);
  const double tol = machiningTolerance();
  const Point3 s = startOf(groovePass), e = endOf(groovePass);
  const BBox bp = boxOf(groovePass), bt = boxOf(topLine);
  // The rays start ten tolerances outside both the pass and the top line, so no crossing falls on
  // the starting point itself.
  double level = 0.0;
  if (approach == TURN_APPROACH_OUTER) level = std::max(bt.maxY, bp.maxY) + 10.0 * tol;
  if (approach == TURN_APPROACH_INNER) level = std::min(bt.minY, bp.minY) - 10.0 * tol;
  if (approach == TURN_APPROACH_FACE) level = std::max(bt.maxX, bp.maxX) + 10.0 * tol;
  const bool face = approach == TURN_APPROACH_FACE;
  // Drawn in by 1e-6 on both sides, so that the outermost rays fall inside the pass and not
  // exactly on its extreme points.
  const double lo = (face ? bp.minY : bp.minX) + 1e-6, hi = (face ? bp.maxY : bp.maxX) - 1e-6;
  const double width = hi - lo;
  // The rows follow the direction of the pass: plunging starts on the side where the pass starts.
  const bool reversed = acrossOf(approach, e) <= acrossOf(approach, s);
  const double first = reversed ? hi : lo;

  // Count and step of the plunges.
  double n = 0.0, step = 0.0;
  switch (cut->grooveStepOverMode) {
    // Mode 2 gives the number of plunges. Over a width of 20, five plunges are 5 apart since the
    // first and last lie on the edges; a count of 1 is raised to 2 because both edges need one.
    case 2:
      n = cut->passCount;
      if (n < 1) return STATUS_ERR(GROOVE_ERR_BAD_STEPOVER);
      if (n <= 2) {
        n = 2;
        step = width;
      } else {
        step = width / (n - 1);
      }
      break;
    case 0: step = cut->grooveStepPercent * 0.01 * tool->tipWidth; break;
    case 1: step = cut->finishDepthPerCut; break;
    default: return STATUS_ERR(GROOVE_ERR_BAD_STEPOVER);
  }
  // Refuses zero, negative and undefined steps before the width is divided by them.
  if (!(step >= 1e-6)) return STATUS_ERR(GROOVE_ERR_BAD_STEPOVER);
  if (cut->grooveStepOverMode != 2) {
    const double k = std::trunc(width / step);
    if (!(k < kMostSteps)) return STATUS_ERR(GROOVE_ERR_BAD_STEPOVER);
    if (k < 2) {
      if (cut->cutDirection == 0) {
        n = 3;
        step = width / 2.0;
      } else {
        n = 2;
        step = width;
      }
    } else if (std::fabs(k * step - width) > tol) {
      n = k + 2;
      step = width / (k + 1);
    } else {
      n = k + 1;
    }
  }

  // Positions of the rows across the groove.
  std::vector<std::vector<double>> rows;
  // Two rows, each from the middle to one edge, the first in the direction of the pass. From 0 to
  // 20 with n = 5 and step 5 they are 10, 15, 20 and 10, 5, 0; the middle appears in both.
  if (cut->cutDirection == 0 && n > 2) {
    const double mid = (lo + hi) / 2.0;
    const double sign1 = reversed ? -1.0 : 1.0;
    const double ends[2] = {reversed ? lo : hi, reversed ? hi : lo};
    for (int row = 0; row < 2; ++row) {
      const double sign = row == 0 ? sign1 : -sign1;
      rows.emplace_back();
      for (int i = 0; i < int(n); ++i) {
        double a = mid + i * sign * step;
        // A plunge that would step past the edge is put on it. With a step of 2.857 the row runs
        // 10, 12.857, 15.714, 18.571, and 21.428 becomes 20.
        if (a >= hi + 1e-6 || a <= lo - 1e-6) a = ends[row];
        rows.back().push_back(a);
        if (std::fabs(a - ends[row]) <= 1e-6) break;
      }
    }
  } else {
    const double sign = reversed ? -1.0 : 1.0;
    rows.emplace_back();
    for (int i = 0; i < int(n); ++i) rows.back().push_back(first + i * sign * step);
  }

  OwnedList bottoms, tops;
  int status = ST_OK;
  for (const std::vector<double> &row : rows) {
    OwnedTrace bottomRow, topRow;
    status = ringCreate(int(sizeof(TracePoint)), &bottomRow.t);
    if (status == ST_OK) status = ringCreate(int(sizeof(TracePoint)), &topRow.t);
    for (double a : row) {
      if (status != ST_OK) break;
      const Point3 p = face ? Point3{level, a, 0} : Point3{a, level, 0};
      for (int which = 0; which < 2 && status == ST_OK; ++which) {
        Point3 hit{};
        int found = 0;
        status = TraceTurningRayHit(&p, &ray, which == 0 ? groovePass : topLine, &hit, &found);
        if (status != ST_OK) break;
        TracePoint r{};
        r.x = hit.x, r.y = hit.y, r.z = hit.z;
        // A missed ray still adds a point, marked with flags -1, because the two rows are matched
        // by index. Leaving it out would pair later bottoms with the wrong tops;
        // TraceTurningGroovePlungeMoves skips the marked ones.
        if (!found) r.flags = -1;
        status = ringAppend(which == 0 ? bottomRow.t : topRow.t, &r);
      }
    }
    if (status == ST_OK) {
      status = traceListAppendTrace(bottomRow.t, &bottoms.l);
      // Cleared whatever the status, since traceListAppendTrace frees the trace itself when it
      // fails.
      bottomRow.t = nullptr;
    }
    if (status == ST_OK) {
      status = traceListAppendTrace(topRow.t, &tops.l);
      topRow.t = nullptr;
    }
    if (status != ST_OK) return status;
  }
  // The caller's lists grow only after every row has succeeded, and always both together, so they
  // stay matched row by row.
  bslistAppendList(bottoms.l, bottomRows);
  bslistAppendList(tops.l, topRows);
  bottoms.l = tops.l = nullptr;
  return ST_OK;
}

int TraceTurningGroovePlungeMoves(const TurnCutParams *cut, const TurnTool *tool, const Trace *groovePass,
                                  const Trace *topLine, const TraceList *bottomRows, const TraceList *topRows,
                                  PlungeLevel **levels) {
  (void)tool;
  if (!groovePass || !topLine || !levels) return STATUS_ERR(ST_BAD_ARGS);
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  *levels = nullptr;
  // No rows means no plunges: the call succeeds with *levels null.
  if (!bottomRows || !topRows || !*bottomRows || !*topRows) return ST_OK;
  const int approach = cut->approachType;
  BBox u = boxOf(groovePass);
  const BBox bt = boxOf(topLine);
  bsUnionBoxes(&u, &bt, &u);
  // Levels run from start, the outermost point of pass and top line, to deep. sign is -1 for the
  // inner approach, where deeper means larger y, so the comparisons below work for both
  // directions.
  double deep = 0.0, start = 0.0, sign = 1.0;
  switch (approach) {
    case TURN_APPROACH_OUTER: deep = u.minY, start = u.maxY; break;
    case TURN_APPROACH_INNER: deep = u.maxY, start = u.minY, sign = -1.0; break;
    case TURN_APPROACH_FACE: deep = u.minX, start = u.maxX; break;
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
  if (std::fabs(start - deep) <= 1e-6) return ST_OK;
  // Each level must go deeper, or the levels never reach the bottom.
  const double firstDepth = cut->grooveFirstPlunge, nextDepth = cut->grooveNextPlunge;
  if (!(firstDepth > 1e-6)) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  // The next depth matters only when the first plunge does not reach the bottom, so a zero there
  // is accepted for a shallow groove. The quotient limits the number of levels.
  if (std::fabs(start - deep) > firstDepth &&
      (!(nextDepth > 1e-6) || !((std::fabs(start - deep) - firstDepth) / nextDepth < kMostSteps)))
    return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);

  PlungeLevel *ring = nullptr;
  int status = ST_OK;
  double current = start;
  for (int k = 0; std::fabs(current - deep) > 1e-6; ++k) {
    double next = current - sign * (k == 0 ? firstDepth : nextDepth);
    // The last level is set on the bottom. From 22.4 down to 10 with depths 4 and 3 the levels are
    // 18.4, 15.4, 12.4 and 10, since 9.4 would go too deep. The exact value is also what ends the
    // loop.
    if (sign > 0 ? next < deep : next > deep) next = deep;
    auto *level = bslistNewRecord<PlungeLevel>();
    if (!level) {
      status = STATUS_ERR(ST_NO_MEMORY);
      break;
    }
    level->level = next;
    bslistAppend(level, reinterpret_cast<BsList *>(&ring));
    current = next;
  }

  // Plunges and returns, row by row; a plunge whose bottom lies between two levels ends on it.
  auto *bottomHead = static_cast<TraceListNode *>(*bottomRows);
  auto *topHead = static_cast<TraceListNode *>(*topRows);
  TraceListNode *bottomRow = bottomHead, *topRow = topHead;
  // The bottom and top rows are walked in step, as TraceTurningGroovePlungePositions made them in
  // pairs.
  do {
    if (status != ST_OK) break;
    const std::vector<TracePoint> bs = rowPoints(bottomRow->trace), ts = rowPoints(topRow->trace);
    // Every row begins again at the top and adds its moves to the same levels, so one level holds
    // the plunges of all rows.
    double prev = start;
    PlungeLevel *level = ring;
    do {
      if (status != ST_OK || !level) break;
      const double value = level->level;
      for (size_t i = 0; i < std::min(bs.size(), ts.size()) && status == ST_OK; ++i) {
        // Without both a bottom and a top hit the plunge has no known extent and gets no moves.
        if (bs[i].flags == -1 || ts[i].flags == -1) continue;
        const Point3 b = posOf(&bs[i]);
        const double lb = levelOf(approach, b), lt = levelOf(approach, posOf(&ts[i]));
        const double low = std::min(lb, lt) - 1e-6, high = std::max(lb, lt) + 1e-6;
        double to = value;
        // Bottom 12, top 22, levels 18, 14, 10 and 6: 18 and 14 lie in the band and are cut in
        // full. At 10 the level before, 14, was still above the bottom, so the plunge goes from 14
        // to 12. At 6 the level before was already past it and nothing is added.
        if (!(value > low && value < high)) {
          // Past the bottom while the level before was still above it: this plunge ends there.
          const bool pastBottom = sign * (value - lb) < -1e-6;
          const bool prevAbove = sign * (prev - lb) > 1e-6 && prev > low && prev < high;
          if (!(pastBottom && prevAbove)) continue;
          to = lb;
        }
        // Both points take their position across the groove from the bottom hit, so the move is
        // straight along the ray. It begins where the level before ended and returns there.
        Point3 p1 = b, p2 = b;
        setLevel(approach, &p1, prev);
        setLevel(approach, &p2, to);
        TraceGroup *group = nullptr;
        // Called only when there is a move to store, so a level without plunges keeps a null
        // passNode.
        status = levelGroup(level, &group);
        if (status == ST_OK) status = appendMove(p1, p2, TPATH_CODE_PECK_IN, group);
        if (status == ST_OK) status = appendMove(p2, p1, TPATH_CODE_PECK_OUT, group);
      }
      prev = value;
      level = level->next;
    } while (level != ring);
    bottomRow = bottomRow->next;
    topRow = topRow->next;
  } while (bottomRow != bottomHead && topRow != topHead);

  if (status != ST_OK) {
    // Frees the levels made so far along with the moves hung on them; *levels was set to null at
    // the start and stays so.
    TraceTurningFreePlungeLevels(&ring);
    return status;
  }
  *levels = ring;
  return ST_OK;
}
