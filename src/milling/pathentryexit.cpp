/*
 * Puts ramps, lead-ins, approaches, retracts and departures around the passes of a nest tree. The
 * parameter block is first decoded into an EntryExitParams, which then steers either a walk over
 * the whole tree or the treatment of a single node. Each group gets its engage move first, then
 * the approach in front of that, then the exit behind its last pass; the order matters because
 * each step attaches to whatever is first or last in the group at that moment. Leads are tested
 * against the collected loops and, for pocketing, against the node's region, and one that does not
 * fit is left out without an error. A small walk state passes from group to group, so that a ramp
 * is skipped where the tool is already at the start.
 */
#include "milling/pathentryexit.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/mop.h"
#include "milling/TAHOffset.h"
#include "milling/tah.h"
#include "trace/TraceProfile.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

// Radians per degree. The angles in the parameters are in degrees.
constexpr double kDegree = 0.017453292519943295;
// Leads, approaches and retracts shorter than this (or arcs of a smaller radius) are not made:
// they move nothing and their arcs have no defined centre.
constexpr double kShortestMove = 1e-6;

// Offsets of the entry/exit block's fields.
enum : size_t {
  // These are byte offsets and must match the layout of MillEngRetParams. The entries named Type
  // are read as int32_t, all others as double.
  kFinishEngageType = 4, kFinishEngageLength = 16, kFinishEngageAngle = 24, kFinishEngageRadius = 32,
  kFinishApproachType = 40, kFinishApproachDistance = 48, kFinishApproachAngle = 56, kFinishApproachLength = 64,
  kFinishRetractType = 72, kFinishRetractLength = 88, kFinishRetractAngle = 96, kFinishRetractRadius = 104,
  kFinishDepartType = 112, kFinishDepartAngle = 128, kFinishDepartLength = 136,
  kRoughEngageType = 144, kRoughApproachLength = 152, kRoughRampHeight = 160, kRoughRampDistance = 168,
  kRoughRampAngle = 176, kRoughHelixRadius = 184,
  kRoughRetractType = 228, kRoughRetractLength = 240, kRoughRetractAngle = 248, kRoughRetractRadius = 256,
  kRoughDepartType = 264, kRoughDepartAngle = 272, kRoughDepartLength = 280,
  kAirLinearExtension = 304,
};

// Copies the bytes out instead of casting the pointer, which keeps alignment and aliasing rules
// satisfied. T must be the type stored at the offset, as nothing checks it.
template <typename T>
T field(const MillEngRetParams *p, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}

// T decides how many bytes are overwritten: an int32_t at offset 264 changes bytes 264 to 267
// only.
template <typename T>
void setField(MillEngRetParams *p, size_t offset, T v) {
  std::memcpy(reinterpret_cast<unsigned char *>(p) + offset, &v, sizeof v);
}

Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 scale(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Point3 &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }
// A zero vector comes back unchanged instead of being divided by zero, so callers can still
// recognise it by its length.
Point3 unit(const Point3 &a) {
  const double l = length(a);
  return l > 0.0 ? scale(a, 1.0 / l) : a;
}

// Rotation by `degrees` about the vertical binormal (counter-clockwise seen from its tip).
Point3 rotate(const Point3 &v, double degrees, const Point3 &binormal) {
  // With 90 degrees, (1, 0, 0) becomes (0, 1, 0) for an upward binormal and (0, -1, 0) for a
  // downward one. A binormal with z of 0 counts as upward, and z of the vector is kept.
  const double a = (binormal.z < 0.0 ? -degrees : degrees) * kDegree;
  const double c = std::cos(a), s = std::sin(a);
  return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

// Reads the same tolerance, index 7, that pathPassPoints uses to chord arcs.
double machiningTolerance() {
  double t = 0.0;
  bsGetTolerance(7, &t);
  return t;
}

const TracePoint *rec(const RingNode *node) { return static_cast<const TracePoint *>(node->data); }
Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }
Point3 traceStartPoint(const Trace *t) { return pos(rec(static_cast<const RingNode *>(t->used))); }
// The points form a closed ring, so the one before the first is the last. The trace must have
// points; hasPoints is the test for that.
Point3 traceEndPoint(const Trace *t) { return pos(rec(static_cast<const RingNode *>(t->used)->prev)); }
bool hasPoints(const Trace *t) { return t && t->used; }

TraceListNode *firstPass(const TraceGroup *group) { return static_cast<TraceListNode *>(group->traces); }
// Uses the ring in the same way, and gives null for a group without passes.
TraceListNode *lastPass(const TraceGroup *group) {
  auto *first = firstPass(group);
  return first ? first->prev : nullptr;
}

// A one-move list node holding a line or a quarter arc.
int lineMove(const Point3 &a, const Point3 &b, int32_t motion, TraceListNode **out) {
  *out = nullptr;
  // The list made here has a single node, so its head is that node. It belongs to the caller until
  // it is inserted into a group.
  TraceList list = nullptr;
  int status = traceListCreateLine(&a, &b, &list, nullptr);
  if (status != ST_OK) return status;
  *out = static_cast<TraceListNode *>(list);
  (*out)->motionType = motion;
  return ST_OK;
}

// The point m lies on the arc between a and b and settles which way it bulges. Until the node
// exists the arc has no other owner, so a failure frees it here.
int arcMove(const Point3 &a, const Point3 &m, const Point3 &b, int32_t motion, TraceListNode **out) {
  *out = nullptr;
  Trace *arc = nullptr;
  int status = traceCreateArc3Points(&a, &m, &b, &arc);
  if (status != ST_OK) return status;
  status = traceListCreateNode(arc, out);
  if (status != ST_OK) {
    ringFree(&arc);
    return status;
  }
  (*out)->motionType = motion;
  return ST_OK;
}

// What the moves of one walk share: the entry offset of the first group, the groups engaged
// so far and where the last of them ended.
struct WalkState {
  // True until the entry offset has been tried once; addRamp then clears it for the rest of the
  // walk.
  bool firstMove;
  // Counted by addRamp only. While it is 0, lastEnd holds no position yet and must not be
  // compared.
  int groups;
  Point3 lastEnd;
};

// The settings of one call, with all pointers borrowed. During a tree walk only node differs from
// one copy to the next.
struct Context {
  int mopType, cutDirection, startPoint, compensation;
  double clearanceZ;
  EntryExitParams *params;
  TraceList *loops;
  double leadClearance;
  TraceNest *node;
};

// For pocketing a move must keep inside the node's region (the tool-centre boundary and its
// islands): every point of the chorded move and the middle of every chord inside it or within
// the machining tolerance of its loops.
int insideRegion(const Context &c, const Trace *move, bool *inside) {
  *inside = true;
  // Outside pocketing, or without a region, every move counts as inside.
  if (c.mopType != 34 || !c.node || !c.node->trace) return ST_OK;
  const double tolerance = machiningTolerance();
  // Accepts points on or just outside a boundary, which the inside test alone may reject through
  // rounding or chording. The distance is set back to DBL_MAX before each query so that a value
  // from the previous loop cannot pass for a hit.
  auto nearLoops = [&](const Point3 &p) {
    double d = DBL_MAX;
    traceGetClosestPointXY(&p, c.node->trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (d <= tolerance) return true;
    auto *head = static_cast<const TraceNest *>(c.node->children);
    if (!head) return false;
    const TraceNest *child = head;
    do {
      d = DBL_MAX;
      traceGetClosestPointXY(&p, child->trace, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (d <= tolerance) return true;
      child = child->next;
    } while (child != head);
    return false;
  };
  Trace *chorded = nullptr;
  int status = traceLinearize(tolerance, move, &chorded);
  if (status != ST_OK) return status;
  const RingNode *first = static_cast<const RingNode *>(chorded->used);
  const RingNode *n = first;
  do {
    const Point3 p = pos(rec(n));
    // The last point has no successor because the move is open, so it is paired with itself
    // instead of the first point.
    const Point3 q = n->next != first ? pos(rec(n->next)) : p;
    // The midpoint catches a chord whose ends are both inside while its middle is not: from (0, 0)
    // to (10, 0), an island around (5, 0) would otherwise go unnoticed.
    for (const Point3 &s : {p, scale(add(p, q), 0.5)}) {
      int result = 0;
      status = tracenestIsPointInside(&s, c.node, c.node->children, &result);
      if (status != ST_OK) break;
      if (result == 0 && !nearLoops(s)) {
        *inside = false;
        break;
      }
    }
    n = n->next;
  } while (status == ST_OK && *inside && n != first);
  ringFree(&chorded);
  return status;
}

// A move that comes within the lead clearance of a loop (its own direction, or reversed for the
// moves in front of a pass), or for pocketing one that leaves the node's region, is not used.
int moveFits(const Context &c, const Trace *move, bool reversed, bool *fits) {
  *fits = true;
  // A move that does not fit is reported through fits with ST_OK; another status means that the
  // test itself failed. The reversal is done on a copy, so the move keeps its direction.
  const Trace *test = move;
  Trace *copy = nullptr;
  if (reversed) {
    int status = traceCopy(move, &copy);
    if (status == ST_OK) status = ringReverse(copy);
    if (status != ST_OK) {
      ringFree(&copy);
      return status;
    }
    test = copy;
  }
  if (c.loops && *c.loops) {
    auto *head = static_cast<const TraceListNode *>(*c.loops);
    const TraceListNode *loop = head;
    do {
      if (loop->trace && TraceProfileIsTooClose(c.leadClearance, test, loop->trace)) *fits = false;
      loop = loop->next;
    } while (*fits && loop != head);
  }
  // The region test below uses the original move. It looks at points and chord middles, for which
  // direction does not matter.
  ringFree(&copy);
  if (!*fits) return ST_OK;
  return insideRegion(c, move, fits);
}

// The inward offset of a closed pass for a compensated entry: the offset side follows the
// loop's turning, so the reversed loop is tried when the first offset does not lie inside.
int entryOffset(double distance, const Point3 &start, const Trace *pass, Trace **out) {
  *out = nullptr;
  Trace *reversed = nullptr;
  int status = ST_OK;
  // The first attempt offsets the pass as it runs, the second a reversed copy. If neither lies
  // inside, out stays null with ST_OK and the caller ramps along the pass itself.
  for (int attempt = 0; attempt < 2 && status == ST_OK && !*out; ++attempt) {
    const Trace *source = pass;
    if (attempt == 1) {
      status = traceCopy(pass, &reversed);
      if (status == ST_OK) status = ringReverse(reversed);
      if (status != ST_OK) break;
      source = reversed;
    }
    Trace *loop = nullptr;
    status = TraceUncutOffsetForEntry(distance, &start, source, &loop);
    if (status != ST_OK) break;
    int inside = 0;
    if (hasPoints(loop)) {
      // Only the start point of the offset loop is tested, always against the original pass. Any
      // result other than 1 rejects the loop.
      const Point3 p = traceStartPoint(loop);
      status = traceIsPointInside(&p, pass, &inside);
    }
    if (status == ST_OK && inside == 1)
      *out = loop;
    else
      ringFree(&loop);
  }
  ringFree(&reversed);
  return status;
}

// Facing: a pass that starts on the node's loop or a child loop at a point or segment flagged
// as open edge or piece start comes in from outside the stock.
bool startsOnOpenEdge(const TraceNest *node, const Point3 &start) {
  auto onFlagged = [&](const Trace *loop) {
    if (!hasPoints(loop)) return false;
    double d = DBL_MAX;
    TracePoint *r0 = nullptr, *r1 = nullptr;
    if (traceGetClosestPointXY(&start, loop, nullptr, &d, nullptr, &r0, &r1, nullptr, nullptr) != ST_OK) return false;
    // The start has to lie on the loop itself, within 1e-6 in XY, not merely near it.
    if (!(d <= 1e-6)) return false;
    const int32_t mask = TRACE_POINT_OPEN_EDGE | TRACE_POINT_PIECE_START;
    // One flagged record of the two returned with the closest point is enough.
    return (r0 && (r0->flags & mask)) || (r1 && (r1->flags & mask));
  };
  if (onFlagged(node->trace)) return true;
  auto *head = static_cast<const TraceNest *>(node->children);
  if (!head) return false;
  const TraceNest *child = head;
  do {
    if (onFlagged(child->trace)) return true;
    child = child->next;
  } while (child != head);
  return false;
}

// Ramp engage (kinds 2 to 4). *engaged tells whether anything was put in front of the pass.
int addRamp(const Context &c, WalkState *state, TraceGroup *group, bool *engaged) {
  *engaged = false;
  const EntryExitParams &p = *c.params;
  const double angle = p.rampAngle * kDegree;
  // An angle below about 0.057 degrees gives no ramp, since the length below divides by its sine.
  // This return leaves the walk state untouched.
  if (!(std::sin(angle) > 0.001)) return ST_OK;
  // Length along the slope: a height of 2 at 30 degrees gives 4.
  const double rampLength = p.rampHeight / std::sin(angle);
  TraceListNode *pass = firstPass(group);
  const Point3 passStart = traceStartPoint(pass->trace);

  Trace *entryLoop = nullptr;
  int status = ST_OK;
  // With compensation and start point 1, the first ramp of the walk is laid on an inward offset of
  // the pass. The flag is cleared before the offset is tried, so later groups do not get one even
  // if this one finds none.
  if (state->firstMove && c.compensation && c.startPoint == 1) {
    state->firstMove = false;
    // Twice the lead clearance, or the helix radius if that is larger: with clearance 0.5, a
    // radius of 3 gives 3 and a radius of 0.8 gives 1.
    double distance = 2.0 * c.leadClearance;
    if (p.engageKind == 4 && p.helixRadius > distance) distance = p.helixRadius;
    status = entryOffset(distance, passStart, pass->trace, &entryLoop);
    if (status != ST_OK) return status;
  }

  // A group that starts where the previous one ended needs no ramp. The comparison is in XY only,
  // so a difference in z does not count.
  const bool continues = state->groups > 0 && distXY(passStart, state->lastEnd) <= 1e-6;
  ++state->groups;
  // Taken before addExit appends anything to this group, so it is the end of the cut and not of
  // the retract. It is updated even when the ramp is skipped below.
  state->lastEnd = traceEndPoint(lastPass(group)->trace);
  if (continues || (c.mopType == 36 && startsOnOpenEdge(c.node, passStart))) {
    ringFree(&entryLoop);
    return ST_OK;
  }

  // The ramp follows the entry loop when there is one. Arcs are turned into chords first, and
  // without arcs the trace is used directly.
  const Trace *source = entryLoop ? entryLoop : pass->trace;
  Trace *linear = nullptr;
  if (traceHasArcs(source) == 1) {
    status = traceLinearize(machiningTolerance(), source, &linear);
    if (status != ST_OK) {
      ringFree(&entryLoop);
      return status;
    }
  }
  // Borrows from linear, entryLoop or the pass, so it is never freed by itself, and the first two
  // must outlive the ramp building.
  Trace *loop = linear ? linear : const_cast<Trace *>(source);
  Trace *ramp = nullptr;
  int32_t motion = ENTRYEXIT_PATH_RAMP;
  if (p.engageKind == 3) {
    status = TAHOffsetLinearRamp(c.node, c.clearanceZ, loop, p.rampHeight, p.legLength, angle, &ramp);
    motion = ENTRYEXIT_LINEAR_RAMP;
  } else if (p.engageKind == 4) {
    status = TAHOffsetHelixRamp(c.node, c.clearanceZ, loop, p.rampHeight, angle, p.helixRadius, &ramp);
    motion = ENTRYEXIT_HELIX_RAMP;
  }
  // Reached for engage kind 2, and as the fallback when the linear or helix ramp found no place.
  if (status == ST_OK && !ramp && angle > 0.001) {
    status = TAHOffsetPathRamp(c.node, c.clearanceZ, c.leadClearance / 2.0, loop, rampLength, angle, &ramp);
    motion = ENTRYEXIT_PATH_RAMP;
  }
  // A ramp that leaves the pocket is not used; the ramp along the pass is tried in its place.
  for (int attempt = 0; attempt < 2 && status == ST_OK && hasPoints(ramp); ++attempt) {
    // The first round tests the ramp built above and may replace it with one along the pass, which
    // the second round tests. A rejected path ramp has no substitute, so the loop ends with a ramp
    // that fits or with none.
    bool inside = true;
    status = insideRegion(c, ramp, &inside);
    if (status != ST_OK || inside) break;
    ringFree(&ramp);
    if (motion != ENTRYEXIT_PATH_RAMP && angle > 0.001) {
      status = TAHOffsetPathRamp(c.node, c.clearanceZ, c.leadClearance / 2.0, loop, rampLength, angle, &ramp);
      motion = ENTRYEXIT_PATH_RAMP;
    }
  }
  ringFree(&linear);
  ringFree(&entryLoop);
  // Finding no ramp is not an error: the status is ST_OK, engaged stays false and the pass keeps
  // its plain start.
  if (status != ST_OK || !hasPoints(ramp)) {
    ringFree(&ramp);
    return status;
  }

  TraceListNode *link = nullptr;
  const Point3 rampEnd = traceEndPoint(ramp);
  // A ramp on the offset loop ends away from the pass, so a straight link closes the distance.
  // With a compensated entry the link carries the compensation value, 209 for cut direction 0 and
  // 208 otherwise.
  if (distXY(rampEnd, passStart) > machiningTolerance()) {
    status = lineMove(rampEnd, passStart, ENTRYEXIT_LINK, &link);
    if (status == ST_OK && c.compensation && c.startPoint == 1) link->compensation = c.cutDirection == 0 ? 209 : 208;
  }
  TraceListNode *rampNode = nullptr;
  if (status == ST_OK) status = traceListCreateNode(ramp, &rampNode);
  // Neither move is in the group yet, so both have to be freed here.
  if (status != ST_OK) {
    traceFreeListNode(&link);
    ringFree(&ramp);
    return status;
  }
  rampNode->motionType = motion;
  // Both go in at the head, the link first, so the group then runs ramp, link, pass.
  if (link) bslistInsertHead(link, &group->traces);
  bslistInsertHead(rampNode, &group->traces);
  *engaged = true;
  return ST_OK;
}

// Straight (kind 5) or arc (kind 6) lead-in.
int addLeadIn(const Context &c, TraceGroup *group, bool *engaged) {
  *engaged = false;
  const EntryExitParams &p = *c.params;
  Point3 start{}, t{}, n{}, b{};
  int status = pathentryexitGetPassFrame(1, c.cutDirection, group, c.node ? c.node->trace : nullptr,
                                         c.loops ? *c.loops : nullptr, &start, &t, &n, &b);
  // The side normal is zero where the pass starts vertically. There is then no side to lead in
  // from, and the pass is left as it is.
  if (status != ST_OK || length(n) == 0.0) return status;
  TraceListNode *move = nullptr;
  if (p.engageKind == 5) {
    if (!(p.leadLength > kShortestMove)) return ST_OK;
    // Turning the travel direction away from the side normal puts the start of the lead on the
    // normal's side. For a start at (0, 0), t (1, 0), n (0, 1), length 10 and 30 degrees, the lead
    // runs from (-8.66, 5) to (0, 0).
    const Point3 d = p.leadAngle > 1e-6 ? rotate(t, -p.leadAngle, b) : t;
    status = lineMove(sub(start, scale(d, p.leadLength)), start, ENTRYEXIT_LINE_LEAD_IN, &move);
  } else {
    const double r = p.arcLeadRadius;
    if (!(r > kShortestMove)) return ST_OK;
    // The centre lies on the side normal, so the quarter arc meets the pass tangentially. For a
    // start at (0, 0), t (1, 0), n (0, 1) and r 2, the centre is (0, 2), the arc starts at (-2, 2)
    // and its middle is (-1.41, 0.59).
    const Point3 centre = add(start, scale(n, r));
    const Point3 arcStart = sub(centre, scale(t, r));
    const Point3 middle = add(centre, scale(unit(sub(scale(t, -1.0), n)), r));
    status = arcMove(arcStart, middle, start, ENTRYEXIT_ARC_LEAD_IN, &move);
  }
  if (status != ST_OK) return status;
  bool fits = true;
  status = moveFits(c, move->trace, true, &fits);
  // A lead that does not fit is freed and dropped, and engaged stays false, which addApproach
  // takes into account.
  if (status != ST_OK || !fits) {
    traceFreeListNode(&move);
    return status;
  }
  bslistInsertHead(move, &group->traces);
  *engaged = true;
  return ST_OK;
}

// The point of `loops` (or of the node's loop) nearest to p; false when there is none.
bool nearestLoopPoint(const Context &c, const Point3 &p, Point3 *nearest) {
  // DBL_MAX doubles as the sign that no loop gave a point. The node's own loop is consulted only
  // when there is no list of loops.
  double best = DBL_MAX;
  auto consider = [&](const Trace *loop) {
    if (!hasPoints(loop)) return;
    double d = DBL_MAX;
    Point3 q{};
    if (traceGetClosestPointXY(&p, loop, &q, &d, nullptr, nullptr, nullptr, nullptr, nullptr) == ST_OK && d < best) {
      best = d;
      *nearest = q;
    }
  };
  if (c.loops && *c.loops) {
    auto *head = static_cast<const TraceListNode *>(*c.loops);
    const TraceListNode *loop = head;
    do {
      consider(loop->trace);
      loop = loop->next;
    } while (loop != head);
  } else if (c.node) {
    consider(c.node->trace);
  }
  return best < DBL_MAX;
}

// Puts the approach in front of whatever now comes first, which is the ramp or lead-in if one was
// added. engageStart and engageNormal describe the pass as it was before that.
int addApproach(const Context &c, TraceGroup *group, bool engaged, const Point3 &engageStart,
                const Point3 &engageNormal) {
  const EntryExitParams &p = *c.params;
  Point3 start{}, t{}, n{}, b{};
  int status = pathentryexitGetPassFrame(1, c.cutDirection, group, c.node ? c.node->trace : nullptr,
                                         c.loops ? *c.loops : nullptr, &start, &t, &n, &b);
  if (status != ST_OK) return status;
  TraceListNode *move = nullptr;
  if (p.approachKind == 1) {
    // The vertical approach starts approachDistance straight above the first point and needs no
    // side normal, so it also works on a vertical start.
    if (!(p.approachDistance > kShortestMove)) return ST_OK;
    status = lineMove(add(start, Point3{0, 0, p.approachDistance}), start, ENTRYEXIT_VERTICAL_APPROACH, &move);
  } else {
    if (!(p.approachLength > kShortestMove) || length(n) == 0.0) return ST_OK;
    // Without an engage move, the side is taken from the nearest loop point. If the start lies on
    // that loop, no direction results and the normal of the frame is kept.
    if (!engaged) {
      Point3 q{};
      if (nearestLoopPoint(c, start, &q)) {
        const Point3 away{start.x - q.x, start.y - q.y, 0.0};
        if (length(away) > 1e-12) n = unit(away);
      }
    } else if (cross(sub(start, engageStart), engageNormal).z < 1e-14) {
      // The sign tells on which side of the engage normal the engage move begins. For a pass start
      // at (0, 0) with normal (0, 1) and a lead from (-8.66, 5), z is -8.66 and the normal is
      // flipped.
      n = scale(n, -1.0);
    }
    // Recomputed because n may have changed above. The sign of its z decides which way the
    // approach angle turns.
    b = unit(cross(t, n));
    // Angle 0 places the approach straight behind the start, in line with the first move. For t
    // (1, 0) and an upward binormal, 90 degrees places it towards (0, -1).
    const Point3 d = rotate(scale(t, -1.0), p.approachAngle, b);
    status = lineMove(add(start, scale(d, p.approachLength)), start, ENTRYEXIT_ANGLED_APPROACH, &move);
  }
  if (status != ST_OK) return status;
  bool fits = true;
  status = moveFits(c, move->trace, true, &fits);
  if (status != ST_OK || !fits) {
    traceFreeListNode(&move);
    return status;
  }
  if (c.mopType == 35 && c.compensation && (c.startPoint == 0 || c.startPoint == 1))
    move->compensation = c.cutDirection == 0 ? 206 : 205;
  bslistInsertHead(move, &group->traces);
  return ST_OK;
}

// Retract and departure behind the group's last pass.
int addExit(const Context &c, TraceGroup *group) {
  // At this end the frame's tangent points back into the pass, so subtracting it moves onward. For
  // a pass ending at (0, 0) along +x with cut direction 0, a retract of length 10 at 30 degrees
  // ends at (8.66, 5).
  const EntryExitParams &p = *c.params;
  Point3 end{}, t{}, n{}, b{};
  int status = pathentryexitGetPassFrame(0, c.cutDirection, group, c.node ? c.node->trace : nullptr,
                                         c.loops ? *c.loops : nullptr, &end, &t, &n, &b);
  if (status != ST_OK || length(n) == 0.0) return status;
  // The departure begins here: at the end of the pass, or at the end of the retract once that has
  // been accepted.
  Point3 from = end;
  TraceListNode *move = nullptr;
  if (p.retractKind == 2 && p.retractLength > kShortestMove) {
    const Point3 d = p.retractAngle > 1e-6 ? rotate(t, -p.retractAngle, b) : t;
    status = lineMove(end, sub(end, scale(d, p.retractLength)), ENTRYEXIT_LINE_LEAD_OUT, &move);
  } else if (p.retractKind == 3 && p.retractRadius > kShortestMove) {
    const double r = p.retractRadius;
    const Point3 centre = add(end, scale(n, r));
    const Point3 arcEnd = sub(centre, scale(t, r));
    const Point3 middle = add(centre, scale(unit(sub(scale(t, -1.0), n)), r));
    status = arcMove(end, middle, arcEnd, ENTRYEXIT_ARC_LEAD_OUT, &move);
  }
  if (status != ST_OK) return status;
  if (move) {
    bool fits = true;
    status = moveFits(c, move->trace, false, &fits);
    // A retract that does not fit is only dropped, and the departure is still tried from the end
    // of the pass. A failed status ends the work.
    if (status != ST_OK || !fits) {
      traceFreeListNode(&move);
      if (status != ST_OK) return status;
    } else {
      from = traceEndPoint(move->trace);
      bslistAppend(move, &group->traces);
    }
  }
  if (p.departureKind != 2 || !(p.departureLength > kShortestMove)) return ST_OK;
  const Point3 d = rotate(t, p.departureAngle, b);
  // The previous move has by now been handed to the group or freed, so the pointer can be reused.
  status = lineMove(from, add(from, scale(d, p.departureLength)), ENTRYEXIT_DEPARTURE, &move);
  if (status != ST_OK) return status;
  bool fits = true;
  status = moveFits(c, move->trace, false, &fits);
  if (status != ST_OK || !fits) {
    traceFreeListNode(&move);
    return status;
  }
  if (c.compensation) move->compensation = 207;
  bslistAppend(move, &group->traces);
  return ST_OK;
}

int addToNode(const Context &c, WalkState *state) {
  if (!c.node || !c.params) return STATUS_ERR(ST_NULL_REF);
  auto *head = static_cast<TraceGroup *>(c.node->groups);
  if (!head) return ST_OK;
  const EntryExitParams &p = *c.params;
  TraceGroup *group = head;
  do {
    TraceListNode *pass = firstPass(group);
    // Groups with an empty first or last pass are skipped, because the frame and end point
    // functions need points at both ends.
    if (pass && hasPoints(pass->trace) && hasPoints(lastPass(group)->trace)) {
      int status = ST_OK;
      // A group that begins with a link is reached by that link and gets no entry; the same holds
      // below for the exit of a group that ends with one.
      if (pass->motionType != ENTRYEXIT_LINK) {
        bool engaged = false;
        Point3 engageStart{}, t{}, engageNormal{}, b{};
        // Taken before any engage move is inserted, because afterwards the first entry of the
        // group is no longer the pass.
        status = pathentryexitGetPassFrame(1, c.cutDirection, group, c.node->trace, c.loops ? *c.loops : nullptr,
                                           &engageStart, &t, &engageNormal, &b);
        if (status == ST_OK && p.engageKind >= 2 && p.engageKind <= 4) status = addRamp(c, state, group, &engaged);
        else if (status == ST_OK && (p.engageKind == 5 || p.engageKind == 6)) status = addLeadIn(c, group, &engaged);
        if (status == ST_OK && (p.approachKind == 1 || p.approachKind == 2))
          status = addApproach(c, group, engaged, engageStart, engageNormal);
      }
      if (status == ST_OK && lastPass(group)->motionType != ENTRYEXIT_LINK) status = addExit(c, group);
      if (status != ST_OK) return status;
    }
    group = group->next;
  } while (group != head);
  return ST_OK;
}

// Handles each node before its children. The state is shared by the whole tree, so a group that
// continues from one in another node is recognised as well. Moves added before a failure stay in
// the tree.
int addToTree(const Context &base, WalkState *state, BsList nest) {
  auto *head = static_cast<TraceNest *>(nest);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    // Each node gets its own copy of the context, so the node set here does not carry over to its
    // siblings.
    Context c = base;
    c.node = node;
    int status = addToNode(c, state);
    if (status == ST_OK) status = addToTree(base, state, node->children);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);
  return ST_OK;
}

}  // namespace

int pathentryexitGetParams(int mopType, MillEngRetParams *engRet, EntryExitParams *params) {
  if (!engRet || !params) return STATUS_ERR(ST_NULL_REF);
  // For other operations the result is ST_OK and params is not written, so the caller has to
  // initialise it.
  if (mopType != 34 && mopType != 35 && mopType != 36 && mopType != 40) return ST_OK;
  // Everything starts at zero, and kind 0 means no such move. Unlisted types fall through the
  // switches below and keep it.
  EntryExitParams e{};
  if (mopType == 34 || mopType == 36) {
    // Types 2, 7 and 8 become engage kinds 2, 3 and 4: the ramp along the pass, the linear ramp
    // and the helix.
    switch (field<int32_t>(engRet, kRoughEngageType)) {
      case 2: e.engageKind = 2; break;
      case 7: e.engageKind = 3; break;
      case 8: e.engageKind = 4; break;
      default: break;
    }
    e.rampAngle = field<double>(engRet, kRoughRampAngle);
    e.rampHeight = field<double>(engRet, kRoughRampHeight);
    e.legLength = field<double>(engRet, kRoughRampDistance);
    e.helixRadius = field<double>(engRet, kRoughHelixRadius);
    // Pocketing and facing get a vertical approach whatever the block says; addApproach omits it
    // when the distance is 1e-6 or less.
    e.approachKind = 1;
    e.approachDistance = field<double>(engRet, kRoughApproachLength);
    if (mopType == 34) {
      switch (field<int32_t>(engRet, kRoughRetractType)) {
        case 4: e.retractKind = 2; break;
        case 5: e.retractKind = 3; break;
        default: break;
      }
      e.retractLength = field<double>(engRet, kRoughRetractLength);
      e.retractAngle = field<double>(engRet, kRoughRetractAngle);
      e.retractRadius = field<double>(engRet, kRoughRetractRadius);
      // The angle and length are copied in any case but take effect only with departure kind 2.
      if (field<int32_t>(engRet, kRoughDepartType) == 3) e.departureKind = 2;
      e.departureAngle = field<double>(engRet, kRoughDepartAngle);
      e.departureLength = field<double>(engRet, kRoughDepartLength);
    } else {
      // Facing runs every pass out straight by the linear extension.
      e.retractKind = 2;
      e.retractLength = field<double>(engRet, kAirLinearExtension);
      // This writes to the caller's block, which is why engRet is not const. The departure kind in
      // params stays 0 as well.
      setField<int32_t>(engRet, kRoughDepartType, 1);
    }
  } else {
    // Finishing types 4 and 5 become engage kinds 5 and 6, the straight and the arc lead-in.
    switch (field<int32_t>(engRet, kFinishEngageType)) {
      case 4: e.engageKind = 5; break;
      case 5: e.engageKind = 6; break;
      default: break;
    }
    e.leadLength = field<double>(engRet, kFinishEngageLength);
    e.leadAngle = field<double>(engRet, kFinishEngageAngle);
    e.arcLeadRadius = field<double>(engRet, kFinishEngageRadius);
    const int32_t approach = field<int32_t>(engRet, kFinishApproachType);
    // Operation 35 accepts only the angled approach and operation 40 only the vertical one; any
    // other combination gives no approach.
    if (mopType == 35 && approach == 3) {
      e.approachKind = 2;
      e.approachAngle = field<double>(engRet, kFinishApproachAngle);
      e.approachLength = field<double>(engRet, kFinishApproachLength);
    } else if (mopType == 40 && approach == 1) {
      e.approachKind = 1;
      e.approachDistance = field<double>(engRet, kFinishApproachDistance);
    }
    switch (field<int32_t>(engRet, kFinishRetractType)) {
      case 4: e.retractKind = 2; break;
      case 5: e.retractKind = 3; break;
      default: break;
    }
    e.retractLength = field<double>(engRet, kFinishRetractLength);
    e.retractAngle = field<double>(engRet, kFinishRetractAngle);
    e.retractRadius = field<double>(engRet, kFinishRetractRadius);
    if (mopType == 35 && field<int32_t>(engRet, kFinishDepartType) == 3) {
      e.departureKind = 2;
      e.departureAngle = field<double>(engRet, kFinishDepartAngle);
      e.departureLength = field<double>(engRet, kFinishDepartLength);
    }
  }
  *params = e;
  return ST_OK;
}

int pathentryexitGetPassFrame(int endFlag, int cutDirection, const TraceGroup *group, const Trace *loop,
                              TraceList loops, Point3 *point, Point3 *tangent, Point3 *sideNormal, Point3 *binormal) {
  (void)loop;
  (void)loops;
  // loop and loops do not influence the frame, so callers may pass null for them.
  if (!group || !group->traces || !point || !tangent || !sideNormal || !binormal) return STATUS_ERR(ST_NULL_REF);
  const TraceListNode *pass = endFlag == 1 ? firstPass(group) : lastPass(group);
  if (!hasPoints(pass->trace)) return STATUS_ERR(ST_NULL_REF);
  *sideNormal = *binormal = Point3{};
  // The flag is inverted for this call: endFlag 1, the start of the pass, is passed on as 0.
  int status = traceGetEndFrame(endFlag == 1 ? 0 : 1, pass->trace, point, tangent);
  if (status != ST_OK) return status;
  Point3 t{tangent->x, tangent->y, 0.0};
  const double l = std::hypot(t.x, t.y);
  *tangent = t;
  // A vertical or nearly vertical end has no direction in XY. The status is ST_OK with zero normal
  // and binormal, so callers must test the normal before using it.
  if (l < 1e-6) return ST_OK;
  t = scale(t, 1.0 / l);
  // At the end of the pass the tangent is turned round, so at both ends it points from the end
  // into the pass.
  if (endFlag != 1) t = scale(t, -1.0);
  Point3 n{-t.y, t.x, 0.0};
  // Keeps the normal on the same side of travel at both ends: left for cut direction 0, right for
  // 1. For travel along +x and direction 0 it is (0, 1) at the start; at the end the tangent is
  // (-1, 0), whose left is (0, -1), and the flip gives (0, 1) again.
  if ((endFlag == 1 && cutDirection == 1) || (endFlag != 1 && cutDirection == 0)) n = scale(n, -1.0);
  *tangent = t;
  *sideNormal = n;
  *binormal = unit(cross(t, n));
  return ST_OK;
}

int pathentryexitAddToNode(int firstMove, int mopType, int cutDirection, int startPoint, int compensation,
                           double clearanceZ, EntryExitParams *params, TraceList *loops, double leadClearance,
                           TraceNest *node) {
  if (!node || !params) return STATUS_ERR(ST_NULL_REF);
  // The state is new on each call, so a group does not count as a continuation of one from an
  // earlier call.
  WalkState state{firstMove != 0, 0, {}};
  const Context c{mopType, cutDirection, startPoint, compensation, clearanceZ, params, loops, leadClearance, node};
  return addToNode(c, &state);
}

int pathentryexitAddToTree(int mopType, int cutDirection, int startPoint, int compensation, double clearanceZ,
                           EntryExitParams *params, TraceList *loops, double leadClearance, BsList nest) {
  if (!params || !loops) return STATUS_ERR(ST_NULL_REF);
  // The loops have to be gathered before the walk, since every lead is tested against them. They
  // remain in the caller's list afterwards, also on failure.
  int status = tahCollectTreeAbove(-DBL_MAX, nest, loops);
  if (status != ST_OK) return status;
  WalkState state{true, 0, {}};
  // The node is null only as a starting value; addToTree sets it before each use.
  const Context c{mopType, cutDirection, startPoint, compensation, clearanceZ, params, loops, leadClearance, nullptr};
  return addToTree(c, &state, nest);
}
