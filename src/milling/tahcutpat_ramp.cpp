// Ramp entries of region passes: ramps along a loop, zigzag ramps, the drivers that put them in
// front of the passes, and extended pass starts.

#include "milling/tahcutpat.h"

#include <cmath>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/pathoutput.h"
#include "trace/TraceArcFit.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kShortStep = 1e-6;

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
RingNode *firstNode(const Trace *t) { return static_cast<RingNode *>(t->used); }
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
  const TracePoint firstRecord = movedRecord(*record0, closest.x, closest.y, closest.z);
  if ((status = ringAppend(ring, &firstRecord)) != ST_OK) return status;

  const bool closed = traceIsClosedXY(loop) != 0;
  RingNode *head = firstNode(loop), *tail = lastNode(loop);
  int direction = closed ? -1 : 1;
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
      previous = next;
      idle = 0;
    } else if (status == ST_DEGENERATE) {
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
  if ((status = ringReverse(ring)) != ST_OK) return status;
  const TracePoint *end = rec(lastNode(ring));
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
  const double rise = slope * std::hypot(next->x - previous->x, next->y - previous->y);
  double x = next->x + lift->x * rise, y = next->y + lift->y * rise, z = previous->z + lift->z * rise;
  const double step = dist3(previous->x, previous->y, previous->z, x, y, z);
  if (!(step > kShortStep)) return ST_DEGENERATE;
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
  if (std::sin(angle) <= kZero || !std::isfinite(angle) || !std::isfinite(maxLength) || !loop->used) return ST_OK;
  // Arcs are walked as chords within the machining tolerance.
  if (traceHasArcs(loop)) {
    double tolerance = 0.0;
    bsGetTolerance(7, &tolerance);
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
  if (!enabled || !(maxLength > 0.0) || !(angle > 0.0)) return ST_OK;
  if (!loop) return STATUS_ERR(ST_BAD_ARGS);
  Trace *ramp = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &ramp);
  if (status != ST_OK) return status;
  const Point3 start{startX, startY, startZ};
  if ((status = tahcutpatBuildRamp(&start, loop, maxLength, angle, ramp)) != ST_OK || ringCount(ramp) < 2) {
    ringFree(&ramp);
    return status;
  }
  int above = 0;
  const int count = ringCount(ramp);
  RingNode *n = firstNode(ramp);
  for (int i = 0; i < count; ++i, n = n->next)
    if (rec(n)->z > topZ) ++above;
  if (above == count) {
    ringFree(&ramp);
    return ST_OK;
  }
  if (above > 0) {
    while (rec(firstNode(ramp)->next)->z > topZ) ringReleaseNode(firstNode(ramp), ramp);
    TracePoint *a = rec(firstNode(ramp)), *b = rec(firstNode(ramp)->next);
    if (a->z > topZ) {
      const double f = (a->z - topZ) / (a->z - b->z);
      a->x += f * (b->x - a->x);
      a->y += f * (b->y - a->y);
      a->z = topZ;
    }
  }
  *out = ramp;
  return ST_OK;
}

namespace {

constexpr double kMaxLegs = 1e6;

// XY length of the pass's leading segments that run along the unit tangent t; segments not
// longer than 1e-6 are passed over.
double straightRun(const Trace *pass, const Point3 &t) {
  double run = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment s{};
  while (traceNextSegment(pass, &cursor, &s) == 1) {
    if (s.kind != TRACE_SEG_LINE) break;
    const double dx = s.p1->x - s.p0->x, dy = s.p1->y - s.p0->y;
    const double length = std::hypot(dx, dy);
    if (length <= kShortStep) continue;
    if (std::fabs((dx * t.x + dy * t.y) / length - 1.0) > kZero) break;
    run += length;
  }
  return run;
}

// The ramp pass at the head of the group's list.
int placeRamp(Trace **ramp, int32_t code, TraceGroup *group) {
  TraceArcFitDrawTraceDefault(*ramp);
  TraceListNode *node = nullptr;
  int status = traceListCreateNode(*ramp, &node);
  if (status != ST_OK) {
    ringFree(ramp);
    return status;
  }
  *ramp = nullptr;
  node->motionType = code;
  return bslistInsertHead(node, &group->traces);
}

// The loop of the node the point lies on (within 1e-6): the boundary first, then the islands in
// order; null when none or when the loop points on either side of it are not flagged 1.
int loopUnder(const Point3 &p, const TraceNest *node, const Trace **loop) {
  *loop = nullptr;
  auto onLoop = [&](const Trace *t, bool *on, bool *flagged) {
    double distance = 0.0;
    TracePoint *r0 = nullptr, *r1 = nullptr;
    const int status = traceGetClosestPointXY(&p, t, nullptr, &distance, nullptr, &r0, &r1, nullptr, nullptr);
    *on = status == ST_OK && distance <= kShortStep;
    *flagged = *on && r0 && r1 && r0->flags == 1 && r1->flags == 1;
    return status;
  };
  bool on = false, flagged = false;
  int status = node->trace ? onLoop(node->trace, &on, &flagged) : ST_OK;
  if (status != ST_OK) return status;
  if (!on && node->children) {
    auto *head = static_cast<TraceNest *>(node->children);
    const TraceNest *island = head;
    do {
      if (island->trace && (status = onLoop(island->trace, &on, &flagged)) != ST_OK) return status;
      if (on) {
        if (flagged) *loop = island->trace;
        return ST_OK;
      }
      island = island->next;
    } while (island != head);
  }
  if (on && flagged) *loop = node->trace;
  return ST_OK;
}

}  // namespace

int tahcutpatZigzagRamp(double topZ, const Trace *pass, double height, double legLength, double angle,
                        Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!pass) return STATUS_ERR(ST_BAD_ARGS);
  if (!pass->used) return ST_OK;
  // The rise per leg follows the angle from the horizontal, as the other ramps do.
  const double s = std::sin(angle);
  if (!(s > kZero) || !(legLength > kShortStep)) return ST_OK;
  const double rise = s * legLength;
  if (!(rise <= height) || !(height / rise <= kMaxLegs)) return ST_OK;
  Point3 p{}, t{};
  int status = traceGetEndFrame(0, pass, &p, &t);
  if (status != ST_OK) return status;
  if (straightRun(pass, t) < legLength - 0.01) return ST_OK;
  Trace *ramp = nullptr;
  if ((status = ringCreate(int(sizeof(TracePoint)), &ramp)) != ST_OK) return status;
  const TracePoint &first = *rec(firstNode(pass));
  TracePoint current = movedRecord(first, first.x, first.y, first.z);
  status = ringAppend(ramp, &current);
  double climbed = 0.0;
  while (status == ST_OK && climbed < height) {
    const double z = current.z + t.z * legLength + rise;
    if (z > topZ) {
      const double f = (topZ - current.z) * legLength / rise;
      if (f > 0.0) {
        const TracePoint last = movedRecord(first, current.x + f * t.x, current.y + f * t.y, topZ);
        status = ringAppend(ramp, &last);
      }
      break;
    }
    current = movedRecord(first, current.x + legLength * t.x, current.y + legLength * t.y, z);
    status = ringAppend(ramp, &current);
    climbed += rise;
    t = {-t.x, -t.y, -t.z};
  }
  if (status == ST_OK) status = ringReverse(ramp);
  if (status != ST_OK || ringCount(ramp) < 2) {
    ringFree(&ramp);
    return status;
  }
  *out = ramp;
  return ST_OK;
}

int tahcutpatAddRamps(double topZ, int zigzag, double legLength, double angle, double height, TraceNest *node) {
  if (!node || !node->groups) return ST_OK;
  const double s = std::sin(angle);
  const double rampLength = s > 0.001 ? height / s : 0.0;
  auto *head = static_cast<TraceGroup *>(node->groups);
  TraceGroup *group = head;
  do {
    auto *pass = static_cast<TraceListNode *>(group->traces);
    if (pass && pass->trace && pass->trace->used) {
      const TracePoint &first = *rec(firstNode(pass->trace));
      const Point3 start{first.x, first.y, first.z};
      const Trace *loop = nullptr;
      int status = loopUnder(start, node, &loop);
      if (status != ST_OK) return status;
      if (loop) {
        Trace *ramp = nullptr;
        int32_t code = 108;
        if (zigzag) status = tahcutpatZigzagRamp(topZ, pass->trace, height, legLength, angle, &ramp);
        if (status == ST_OK && !ramp && angle > 0.001) {
          status = tahcutpatRampAlongLoop(topZ, start.x, start.y, start.z, loop, 1, rampLength, angle, &ramp);
          code = 107;
        }
        if (status == ST_OK && ramp) status = placeRamp(&ramp, code, group);
        if (status != ST_OK) return status;
      }
    }
    group = group->next;
  } while (group != head);
  return ST_OK;
}

int tahcutpatExtendPassStarts(SegmentProjector *projector, ElemArray *projected, double distance, ElemArray *points,
                              TraceNest *node) {
  if (!node || !node->groups) return ST_OK;
  if (!points || points->elemSize != int(sizeof(Point3))) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<TraceGroup *>(node->groups);
  TraceGroup *group = head;
  do {
    auto *pass = static_cast<TraceListNode *>(group->traces);
    if (pass && pass->trace && pass->trace->used && rec(firstNode(pass->trace))->flags == 4) {
      Point3 p{}, t{};
      int status = traceGetEndFrame(0, pass->trace, &p, &t);
      const Point3 q{p.x - distance * t.x, p.y - distance * t.y, p.z - distance * t.z};
      if (status == ST_OK) status = arrayClearElem(points);
      if (status == ST_OK) status = arrayAppendElem(&p, points);
      if (status == ST_OK) status = arrayAppendElem(&q, points);
      int gouges = 0;
      if (status == ST_OK && projector) status = pathoutputLeadGouges(0, points, projector, projected, &gouges);
      if (status != ST_OK) return status;
      if (!gouges) {
        TracePoint *first = rec(firstNode(pass->trace));
        first->x = q.x;
        first->y = q.y;
        first->z = q.z;
      }
    }
    group = group->next;
  } while (group != head);
  return ST_OK;
}
