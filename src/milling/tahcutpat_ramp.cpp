// Ramp entries of region passes: ramps along a loop.

#include <cmath>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/tahcutpat.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

// Slack for the sine of the ramp angle and for reaching the full ramp length.
constexpr double kZero = 1e-14;
// Serves both as the shortest step accepted and as the largest gap tolerated between the ramp's
// end and the requested start.
constexpr double kShortStep = 1e-6;

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
RingNode *firstNode(const Trace *t) { return static_cast<RingNode *>(t->used); }
// In a circular ring the node before the head is the last one; the trace must not be empty.
RingNode *lastNode(const Trace *t) { return firstNode(t)->prev; }

double dist3(double ax, double ay, double az, double bx, double by, double bz) {
  return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

// A copy of a loop point's record at a new place. A ramp runs along chords, so it carries no arc
// flag.
TracePoint movedRecord(const TracePoint &record, double x, double y, double z) {
  TracePoint t = record;
  t.flags &= ~TRACE_POINT_ARC;
  t.x = x;
  t.y = y;
  t.z = z;
  return t;
}

// Expects an empty ring and a non-empty loop made of chords. The ramp is built from its low end
// upward and reversed at the end.
int walkLoop(const Point3 &start, const Trace *loop, double maxLength, double angle, Trace *ring) {
  const double slope = std::tan(angle);
  const Point3 lift{0.0, 0.0, 1.0};
  Point3 closest{};
  double distance = 0.0;
  TracePoint *record0 = nullptr;
  RingNode *startNode = nullptr, *nextNode = nullptr;
  int status =
      traceGetClosestPointXY(&start, loop, &closest, &distance, nullptr, &record0, nullptr, &startNode, &nextNode);
  if (status != ST_OK) return status;
  if (!record0 || !startNode) return ST_OK;
  // The climb begins on the loop, at the closest point and its height, not at `start`; the gap
  // between the two is closed after the reversal.
  const TracePoint firstRecord = movedRecord(*record0, closest.x, closest.y, closest.z);
  if ((status = ringAppend(ring, &firstRecord)) != ST_OK) return status;

  const bool closed = traceIsClosedXY(loop) != 0;
  RingNode *head = firstNode(loop), *tail = lastNode(loop);
  int direction = closed ? -1 : 1;
  // The first target is the segment end that lies in the walking direction: startNode when going
  // backwards round a closed loop, nextNode when going forwards along an open one.
  RingNode *node = closed ? startNode : (nextNode ? nextNode : startNode);
  TracePoint previous = firstRecord;
  double running = 0.0;
  // Every step skipped for a whole round trip: the loop has no length to climb along.
  const int idleLimit = 2 * ringCount(loop) + 2;
  int idle = 0;
  while (running < maxLength) {
    TracePoint next{};
    status = tahcutpatRampStep(&previous, rec(node), slope, &lift, maxLength, &running, &next, ring);
    if (status == ST_OK) {
      // `previous` moves only on an accepted step. Points closer than 1e-6 are thus skipped
      // without losing distance, since the next step is measured from the last accepted point.
      previous = next;
      idle = 0;
    } else if (status == ST_DEGENERATE) {
      // Only consecutive skips count. A loop of 4 points allows 10 of them; one more empties the
      // ring and reports success, which callers see as no ramp. Without this limit a loop of
      // coincident points would never end.
      if (++idle > idleLimit) {
        ringReleaseAll(ring);
        return ST_OK;
      }
    } else {
      return status;
    }
    if (running >= maxLength) break;
    if (closed) {
      node = node->prev;
    } else if (direction > 0) {
      // At an open end the walk turns and aims at the neighbour, so the end point is not targeted
      // twice. With a single node it stays put and the idle limit ends the walk.
      if (node == tail) {
        direction = -1;
        node = node != head ? node->prev : node;
      } else {
        node = node->next;
      }
    } else if (node == head) {
      direction = 1;
      node = node != tail ? node->next : node;
    } else {
      node = node->prev;
    }
  }
  // After the reversal the closest point is last and the highest point first.
  if ((status = ringReverse(ring)) != ST_OK) return status;
  const TracePoint *end = rec(lastNode(ring));
  // This closing piece is not counted in maxLength, so the finished ramp can be longer by the gap.
  if (dist3(end->x, end->y, end->z, start.x, start.y, start.z) > kShortStep) {
    const TracePoint last = movedRecord(firstRecord, start.x, start.y, start.z);
    status = ringAppend(ring, &last);
  }
  return status;
}

}  // namespace

int tahcutpatRampStep(const TracePoint *previous, const TracePoint *next, double slope, const Point3 *lift,
                      double maxLength, double *running, TracePoint *out, Trace *ring) {
  if (!previous || !next || !lift || !running || !out || !ring) return STATUS_ERR(ST_BAD_ARGS);
  // The height builds on `previous`, and next's own Z is ignored: slope 0.1 over an XY distance of
  // 10 adds 1 to previous->z with a vertical unit lift.
  const double rise = slope * std::hypot(next->x - previous->x, next->y - previous->y);
  double x = next->x + lift->x * rise, y = next->y + lift->y * rise, z = previous->z + lift->z * rise;
  const double step = dist3(previous->x, previous->y, previous->z, x, y, z);
  // Written as a negation so that NaN is refused too. Nothing has been changed yet, so the caller
  // may simply try the next point; it also keeps the division by step below away from zero.
  if (!(step > kShortStep)) return ST_DEGENERATE;
  // With running 8, maxLength 10 and a step of 4, f is 0.5 and half the step is kept. Running is
  // then set to maxLength itself, not summed, so that the walk's end test holds despite rounding.
  if (*running + step > maxLength - kZero) {
    const double f = (maxLength - *running) / step;
    x = previous->x + f * (x - previous->x);
    y = previous->y + f * (y - previous->y);
    z = previous->z + f * (z - previous->z);
    *running = maxLength;
  } else {
    *running += step;
  }
  *out = movedRecord(*next, x, y, z);
  return ringAppend(ring, out);
}

int tahcutpatBuildRamp(const Point3 *start, const Trace *loop, double maxLength, double angle, Trace *ring) {
  if (!loop || !ring || !start) return STATUS_ERR(ST_BAD_ARGS);
  ringReleaseAll(ring);
  // An infinite maxLength would give the walk no end, and a sine near zero means no climb. These
  // cases return ST_OK with the ring already emptied.
  if (std::sin(angle) <= kZero || !std::isfinite(angle) || !std::isfinite(maxLength) || !loop->used) return ST_OK;
  // Arcs are walked as chords within the machining tolerance.
  if (traceHasArcs(loop)) {
    double tolerance = 0.0;
    bsGetTolerance(7, &tolerance);
    // The chorded copy belongs to this function and is freed whether or not the walk succeeds; the
    // caller's loop is left as it is.
    Trace *linear = nullptr;
    int status = traceLinearize(tolerance, loop, &linear);
    if (status == ST_OK) status = walkLoop(*start, linear, maxLength, angle, ring);
    ringFree(&linear);
    return status;
  }
  return walkLoop(*start, loop, maxLength, angle, ring);
}

int tahcutpatRampAlongLoop(double topZ, double startX, double startY, double startZ, const Trace *loop, int enabled,
                           double maxLength, double angle, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  // The negated comparisons turn NaN away as well. This test comes before the null check, so a
  // null loop is an error only when a ramp is really wanted.
  if (!enabled || !(maxLength > 0.0) || !(angle > 0.0)) return ST_OK;
  if (!loop) return STATUS_ERR(ST_BAD_ARGS);
  Trace *ramp = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &ramp);
  if (status != ST_OK) return status;
  const Point3 start{startX, startY, startZ};
  // A single point is no ramp. Status may be ST_OK here, with *out still null.
  if ((status = tahcutpatBuildRamp(&start, loop, maxLength, angle, ramp)) != ST_OK || ringCount(ramp) < 2) {
    ringFree(&ramp);
    return status;
  }
  int above = 0;
  const int count = ringCount(ramp);
  RingNode *n = firstNode(ramp);
  for (int i = 0; i < count; ++i, n = n->next)
    if (rec(n)->z > topZ) ++above;
  // Points exactly at topZ do not count as above, so a ramp that just touches it is kept.
  if (above == count) {
    ringFree(&ramp);
    return ST_OK;
  }
  // At least one point is at or below topZ here, which ends the removal loop. It keeps the last
  // point above topZ, because the cut needs both ends of the crossing segment.
  if (above > 0) {
    while (rec(firstNode(ramp)->next)->z > topZ) ringReleaseNode(firstNode(ramp), ramp);
    TracePoint *a = rec(firstNode(ramp)), *b = rec(firstNode(ramp)->next);
    if (a->z > topZ) {
      // The second point is not above topZ, so the divisor is positive. With heights 12 and 8 and
      // topZ 10, f is 0.5 and the first point moves halfway; Z is then assigned directly to avoid
      // rounding.
      const double f = (a->z - topZ) / (a->z - b->z);
      a->x += f * (b->x - a->x);
      a->y += f * (b->y - a->y);
      a->z = topZ;
    }
  }
  *out = ramp;
  return ST_OK;
}
