/*
 * Builds spiral passes for the regions of a nest tree, and also standalone helix and spiral
 * traces. spiralWalk sizes each region with tasGetTurns and hands it to tasSpiralNode, which
 * generates one turn at a time into a reused work trace. SpiralBuilder cuts that turn at the loop
 * and islands, keeps the pieces that lie in material and, where it can, links them to the previous
 * pass along a loop. It remembers the end and direction of the last pass, so turns and pieces must
 * reach it in travel order. Each region gets its own builder, so no link runs from one region to
 * another.
 */
#include "milling/tas.h"

#include <climits>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "trace/TracePocketing.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTenthPi = 0.3141592653589793;
// No curve is built with more points than this.
constexpr double kMaxPoints = 1e7;
constexpr int32_t kCodeSpiral = 102;

// Points of a turn that starts at radius r.
double pointsPerTurn(double r, double tolerance) {
  // A chord over the angle delta strays from the circle by about r * delta^2 / 8, which here is
  // half the tolerance. With r = 100 and tolerance 0.01, delta is 0.02 and the turn gets 1 + 314 =
  // 315 points. A radius no larger than the tolerance, zero included, takes the fixed angle and
  // gets 21 points.
  const double delta = r > tolerance ? 2.0 * std::sqrt(tolerance * r) / r : kTenthPi;
  return 1.0 - std::trunc(-kTwoPi / delta);
}

bool usableTolerance(double tolerance) { return std::isfinite(tolerance) && tolerance > 0.0; }

// The turn count times the points of the largest turn stays within kMaxPoints.
bool sizeFits(int turns, double radius, double tolerance) {
  // The product is formed in double, before callers cast the point count to int, so an oversized
  // request is rejected instead of overflowing.
  return turns >= 1 && std::isfinite(radius) && radius >= 0.0 &&
         double(turns) * pointsPerTurn(radius, tolerance) <= kMaxPoints;
}

int appendXYZ(double x, double y, double z, Trace *trace) {
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.z = z;
  return ringAppend(trace, &p);
}

RingNode *lastNode(const Trace *t) { return static_cast<RingNode *>(t->used)->prev; }

// Appends the n points of one turn at angles 0, +-2 pi / n, ... with the radius changing by
// `radiusStep` and the height by `rise` after every point.
int appendTurn(const Point3 &centre, double z, int n, int direction, double *radius, double radiusStep, double *h,
               double rise, Trace *trace) {
  // A nonzero direction turns counterclockwise. The last point lies one step short of the full
  // circle: n = 4 gives 0, 90, 180 and 270 degrees, and the next turn starts again at 0.
  const double step = (direction ? 1.0 : -1.0) * kTwoPi / n;
  int status = ST_OK;
  // Radius and height advance through the pointers, so after the turn they have changed by n steps
  // in total. Callers pass pitch / n to get one pitch per turn.
  for (int k = 0; k < n && status == ST_OK; ++k) {
    const double theta = k * step;
    status = appendXYZ(centre.x + *radius * std::cos(theta), centre.y + *radius * std::sin(theta), z + *h, trace);
    *radius += radiusStep;
    *h += rise;
  }
  return status;
}

bool holdsLoop(const TraceNest *node) { return node && node->trace; }

// The place on the nearest loop of the region to p, at height z.
struct Nearest {
  const TraceNest *loop = nullptr;
  TracePlace place{};
};

int nearestPlace(const Point3 &p, double z, const TraceNest *node, BsList children, Nearest *out) {
  Point3 closest{};
  double distance = 0.0, param = 0.0;
  RingNode *start = nullptr;
  int status = tracenestGetClosestPoint(&p, node, children, &out->loop, &closest, &distance, nullptr, nullptr, &start,
                                        nullptr, &param);
  if (status != ST_OK) return status;
  // Finding no loop is not an error: the null loop tells connect that there is nothing to link
  // along.
  if (!start || !out->loop) {
    out->loop = nullptr;
    return ST_OK;
  }
  // Only the height of the point changes; node and parameter still refer to the loop itself.
  closest.z = z;
  out->place = {out->loop->trace, start, closest, param, ringIndexOf(start, out->loop->trace)};
  return ST_OK;
}

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Builds the passes of one region; the state carries the end of the last pass.
struct SpiralBuilder {
  TraceNest *node;
  BsList children;
  double z;
  BsList *groups;
  // While this is false, lastEnd and lastTangent hold no pass data and connect returns at once.
  bool havePass = false;
  Point3 lastEnd{}, lastTangent{};

  // The group takes the trace over; it is freed when that fails.
  int addPass(Trace *trace) {
    Point3 end{};
    // The end frame is read before the hand-over, because afterwards the trace belongs to the
    // group or has been freed.
    traceGetEndFrame(1, trace, &lastEnd, &lastTangent);
    havePass = true;
    const int status = TracePocketingAddLink(0, kCodeSpiral, trace, &end, groups);
    if (status != ST_OK) ringFree(&trace);
    return status;
  }

  int inMaterial(const Trace *trace, bool *inside) {
    *inside = false;
    Point3 mid{};
    // One point can decide for the whole piece, since a piece between neighbouring crossings stays
    // on one side of the loops. A trace without a middle point counts as outside, not as a
    // failure.
    if (traceGetMiddlePoint(trace, &mid) != ST_OK) return ST_OK;
    int result = 0;
    const int status = tracenestIsPointInside(&mid, node, children, &result);
    *inside = result == 1;
    return status;
  }

  // The part of the loop both the last pass's end and the piece's start lie nearest to.
  int connect(const Trace *piece) {
    if (!havePass || !piece->used) return ST_OK;
    const auto *first = static_cast<const TracePoint *>(static_cast<RingNode *>(piece->used)->data);
    const Point3 start{first->x, first->y, first->z};
    // A piece that begins where the last pass ended needs no connection.
    if (std::hypot(start.x - lastEnd.x, start.y - lastEnd.y) <= 1e-6) return ST_OK;
    Nearest from, to;
    int status = nearestPlace(lastEnd, z, node, children, &from);
    if (status == ST_OK) status = nearestPlace(start, z, node, children, &to);
    // If the two ends are nearest to different loops, or to none, no link is added and the piece
    // starts a separate pass with ST_OK.
    if (status != ST_OK || !from.loop || from.loop != to.loop) return status;
    Trace *part = nullptr;
    if ((status = traceExtractBetween(0, from.loop->trace, &from.place, &to.place, &part)) != ST_OK) return status;
    Point3 p{}, t{};
    traceGetEndFrame(0, part, &p, &t);
    // Of the two ways round the loop, the one that continues the last pass's direction is kept. A
    // last tangent of (0.6, 0.8) and a start tangent of (1, 0) give 0.6, so the part stays; with
    // (-1, 0) the result is -0.6 and the opposite way is extracted.
    if (dot(t, lastTangent) < 1e-14) {
      ringFree(&part);
      if ((status = traceExtractBetween(1, from.loop->trace, &from.place, &to.place, &part)) != ST_OK) return status;
    }
    if (ringCount(part) < 2) {
      ringFree(&part);
      return ST_OK;
    }
    return addPass(part);
  }

  int turn(Trace *work, ElemArray *crossings) {
    int status = tasIntersectRegion(work, node, children, crossings);
    if (status != ST_OK) return status;
    bool inside = false;
    if (crossings->count == 0) {
      if ((status = inMaterial(work, &inside)) != ST_OK || !inside) return status;
      // The work trace is emptied for the next turn, so an uncut turn needs a trace of its own to
      // become a pass.
      Trace *copy = nullptr;
      if ((status = traceCopy(work, &copy)) != ST_OK) return status;
      return addPass(copy);
    }
    TraceList pieces = nullptr;
    if ((status = traceSplitAtIntersections(crossings, work, &pieces)) != ST_OK) return status;
    // The pieces leave the list; each is kept as a pass or freed.
    std::vector<Trace *> traces;
    if (auto *head = static_cast<TraceListNode *>(pieces)) {
      TraceListNode *piece = head;
      do {
        traces.push_back(piece->trace);
        // Nulled so that releasing the list below does not take the trace with it.
        piece->trace = nullptr;
        piece = piece->next;
      } while (piece != head);
    }
    traceFreeList(&pieces);
    for (Trace *&trace : traces) {
      // The order of these conditions matters: connect must add its link from the end of the
      // previous pass before addPass moves that end to this piece. After a failure the remaining
      // pieces are only freed.
      if (status == ST_OK && (status = inMaterial(trace, &inside)) == ST_OK && inside &&
          (status = connect(trace)) == ST_OK) {
        status = addPass(trace);
        // By now addPass has handed over or freed the trace, whatever it returned, so the pointer
        // must not reach ringFree.
        trace = nullptr;
      }
      ringFree(&trace);
    }
    traceFreeList(&pieces);
    return status;
  }
};

}  // namespace

int tasGetMaxRadius(const TraceNest *node, Point3 *centre, double *radius) {
  if (!holdsLoop(node)) return STATUS_ERR(ST_NULL_REF);
  if (!centre || !radius) return STATUS_ERR(ST_BAD_ARGS);
  if (!node->trace->used) return STATUS_ERR(ST_BAD_ARGS);
  int status = traceGetCentroid(node->trace, centre);
  if (status != ST_OK) return status;
  double r = 0.0;
  auto *head = static_cast<RingNode *>(node->trace->used);
  RingNode *n = head;
  do {
    const auto *p = static_cast<const TracePoint *>(n->data);
    // Measured in XY only: offsets of 3 and 4 count as 5. The centroid need not be the middle of
    // the loop, so the farthest point decides.
    r = std::max(r, std::hypot(p->x - centre->x, p->y - centre->y));
    n = n->next;
  } while (n != head);
  *radius = r;
  return ST_OK;
}

// With a count, pitch is an output: 4 turns at radius 10 set it to 2.5, and a count below 1 is
// raised to 1. Without one, pitch is an input and the radius is widened to whole turns: radius 10
// and pitch 3 give 4 turns and radius 12. An exact multiple still gains a turn, so radius 9 and
// pitch 3 also give 4 turns and 12.
int tasGetTurns(const TraceNest *node, const int *count, int *turns, double *radius, double *pitch, Point3 *centre) {
  if (!holdsLoop(node)) return STATUS_ERR(ST_NULL_REF);
  if (!turns || !radius || !pitch || !centre) return STATUS_ERR(ST_BAD_ARGS);
  int status = tasGetMaxRadius(node, centre, radius);
  if (status != ST_OK) return status;
  if (count) {
    *turns = std::max(*count, 1);
    *pitch = *radius / *turns;
  } else {
    // The turn count must be one an int can hold.
    const double q = *radius / *pitch;
    // The negated comparison catches a NaN pitch too, and the bound on q keeps int(q) + 1
    // representable.
    if (!(*pitch > 1e-14) || !std::isfinite(*pitch) || !std::isfinite(q) || q >= double(INT_MAX) - 1.0)
      return STATUS_ERR(ST_BAD_ARGS);
    *turns = int(q) + 1;
  }
  *radius = *turns * *pitch;
  return ST_OK;
}

// Every turn keeps the same radius and climbs by pitch from centre->z; a negative pitch descends.
// The node is only checked for a loop and does not shape the curve. The trace stops one point
// short of the full height: two turns of pitch 5 with 100 points each end at 9.95, not 10.
int tasCreateHelixTrace(double tolerance, int turns, double pitch, double radius, int ignored1, int ignored2,
                        const Point3 *centre, int ignored3, int ignored4, int ignored5, int direction,
                        const TraceNest *node, int ignored6, int ignored7, Trace **out) {
  (void)ignored1, (void)ignored2, (void)ignored3, (void)ignored4, (void)ignored5, (void)ignored6, (void)ignored7;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!holdsLoop(node)) return STATUS_ERR(ST_NULL_REF);
  if (!centre || !usableTolerance(tolerance) || !std::isfinite(pitch) || !sizeFits(turns, radius, tolerance))
    return STATUS_ERR(ST_BAD_ARGS);
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  double h = 0.0;
  for (int i = 0; i < turns && status == ST_OK; ++i) {
    const int n = int(pointsPerTurn(radius, tolerance));
    double r = radius;
    status = appendTurn(*centre, centre->z, n, direction, &r, 0.0, &h, pitch / n, trace);
  }
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *out = trace;
  return ST_OK;
}

// Winds inward at the constant height z and loses one pitch of radius per turn: a start radius of
// 10 and pitch 2 make three turns begin at 10, 8 and 6.
int tasCreateSpiralTrace(double tolerance, int turns, double startRadius, double pitch, const Point3 *centre,
                         double z, int ignored1, int direction, const TraceNest *node, int ignored2, int ignored3,
                         Trace **out) {
  (void)ignored1, (void)ignored2, (void)ignored3;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!holdsLoop(node)) return STATUS_ERR(ST_NULL_REF);
  if (!centre || !usableTolerance(tolerance) || !std::isfinite(pitch) || !sizeFits(turns, startRadius, tolerance))
    return STATUS_ERR(ST_BAD_ARGS);
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  double r = startRadius, h = 0.0;
  for (int i = 0; i < turns && status == ST_OK; ++i) {
    // Recomputed from the radius the previous turn left behind, so narrower turns get by with
    // fewer points.
    const int n = int(pointsPerTurn(r, tolerance));
    status = appendTurn(*centre, z, n, direction, &r, -pitch / n, &h, 0.0, trace);
  }
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *out = trace;
  return ST_OK;
}

int tasIntersectRegion(Trace *trace, const TraceNest *node, BsList children, ElemArray *array) {
  if (!trace || !node || !array) return STATUS_ERR(ST_BAD_ARGS);
  // Cleared once, because the loop and all islands then add to the same array; a count of 0
  // afterwards means that the trace crosses none of them.
  int status = arrayClearElem(array);
  if (status == ST_OK && node->trace) status = traceIntersect(trace, node->trace, array);
  if (status != ST_OK || !children) return status;
  auto *head = static_cast<TraceNest *>(children);
  TraceNest *island = head;
  do {
    if (island->trace && (status = traceIntersect(trace, island->trace, array)) != ST_OK) return status;
    island = island->next;
  } while (island != head);
  return ST_OK;
}

int tasSpiralNode(double tolerance, int turns, double radius, double pitch, const Point3 *centre, double z,
                  int inward, int counterClockwise, TraceNest *node, BsList children, BsList *groups) {
  if (!holdsLoop(node)) return STATUS_ERR(ST_NULL_REF);
  // An inward spiral is widest at radius and an outward one at turns * pitch, so the larger of the
  // two goes into the size check.
  if (!centre || !groups || !usableTolerance(tolerance) || !std::isfinite(pitch) ||
      !sizeFits(turns, std::max(radius, std::fabs(turns * pitch)), tolerance))
    return STATUS_ERR(ST_BAD_ARGS);
  Trace *work = nullptr;
  ElemArray *crossings = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &work);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &crossings);
  SpiralBuilder builder{node, children, z, groups};
  // With radius 12, pitch 3 and 4 turns, inward turns start at 12, 9, 6 and 3, outward ones at 0,
  // 3, 6 and 9.
  double r = inward ? radius : 0.0, h = 0.0;
  const double sense = inward ? -1.0 : 1.0;
  TracePoint previousEnd{};
  for (int i = 0; i < turns && status == ST_OK; ++i) {
    ringReleaseAll(work);
    // Consecutive turns join: each begins where the one before ended.
    if (i > 0) status = ringAppend(work, &previousEnd);
    const int n = int(pointsPerTurn(r, tolerance));
    if (status == ST_OK) status = appendTurn(*centre, z, n, counterClockwise, &r, sense * pitch / n, &h, 0.0, work);
    if (status == ST_OK) {
      // Copied by value, because ringReleaseAll empties the work trace before this point is
      // appended again.
      previousEnd = *static_cast<const TracePoint *>(lastNode(work)->data);
      status = builder.turn(work, crossings);
    }
  }
  arrayFree(crossings);
  ringFree(&work);
  return status;
}

namespace {

int spiralWalk(SpiralParams *params, BsList list) {
  auto *head = static_cast<TraceNest *>(list);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    traceFreeNestList(&node->groups);
    int turns = 0;
    double radius = 0.0;
    Point3 centre{};
    // With a turn count, each region overwrites params->pitch from its own radius. Without one,
    // the given pitch is only read and applies to the whole tree.
    int status = tasGetTurns(node, params->turnCount, &turns, &radius, &params->pitch, &centre);
    if (status == ST_OK)
      status = tasSpiralNode(params->tolerance, turns, radius, params->pitch, &centre, params->z, params->inward,
                             params->counterClockwise, node, node->children, &node->groups);
    if (status != ST_OK) return status;
    if (auto *first = static_cast<TraceNest *>(node->children)) {
      TraceNest *child = first;
      do {
        if (child->children && (status = spiralWalk(params, child->children)) != ST_OK) return status;
        child = child->next;
      } while (child != first);
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

}  // namespace

// The parameters come in by value, so pitches written during the walk do not reach the caller. A
// null tree is an error here, although spiralWalk itself accepts an empty list.
int tasSpiralPasses(SpiralParams params) {
  if (!params.tree) return STATUS_ERR(ST_BAD_ARGS);
  return spiralWalk(&params, params.tree);
}
