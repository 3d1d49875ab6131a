/*
 * Puts ramp entries in front of the passes of a region, so that the tool reaches the level on a
 * slope. TAHOffsetAddRampEntries drives the rest: it takes the first pass of a group, tries the
 * linear or helix builder if the ramp kind asks for it, and falls back to the path builder when
 * that gave no ramp. A builder answers "does not fit" with ST_OK and a null ramp, so callers must
 * test both. A finished ramp belongs to the caller until a list node takes it over. Angles are in
 * radians here.
 */
#include "milling/TAHOffset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/tahcutpat.h"
#include "trace/TraceOffset.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kHalfPi = 1.5707963267948866;
// Legs not longer than this give no ramp; nor do more legs than kMaxLegs.
constexpr double kShortLeg = 1e-6;
constexpr double kMaxLegs = 1e6;

// Pass codes of the ramp and link nodes.
constexpr int32_t kCodeLink = 102;
constexpr int32_t kCodePathRamp = 107;
constexpr int32_t kCodeLinearRamp = 108;
constexpr int32_t kCodeHelixRamp = 109;

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
Point3 pos(const TracePoint *p) { return {p->x, p->y, p->z}; }
double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

RingNode *firstNode(const Trace *t) { return static_cast<RingNode *>(t->used); }
// The ring is circular, so the node before the first is the last; the trace must not be empty.
RingNode *lastNode(const Trace *t) { return firstNode(t)->prev; }

double machiningTolerance() {
  double t = 0.0;
  bsGetTolerance(7, &t);
  return t;
}

int appendXYZ(const Point3 &p, Trace *ramp) {
  TracePoint t{};
  t.x = p.x;
  t.y = p.y;
  t.z = p.z;
  return ringAppend(ramp, &t);
}

// 1 when the trace crosses the region's loop or one of its islands.
int crossesRegion(const TraceNest *region, Trace *trace, int *crosses) {
  *crosses = 0;
  int flag = 0;
  // The boundary is tested before the islands, and the first hit ends the search.
  int status = traceIntersects(kZero, trace, region->trace, &flag);
  if (status != ST_OK || flag) {
    *crosses = flag;
    return status;
  }
  if (!region->children) return ST_OK;
  auto *head = static_cast<TraceNest *>(region->children);
  TraceNest *island = head;
  do {
    if ((status = traceIntersects(kZero, trace, island->trace, &flag)) != ST_OK) return status;
    if (flag) {
      *crosses = 1;
      return ST_OK;
    }
    island = island->next;
  } while (island != head);
  return ST_OK;
}

int insideRegion(const TraceNest *region, const Point3 &p, int *inside) {
  int result = 0;
  const int status = tracenestIsPointInside(&p, region, region->children, &result);
  *inside = status == ST_OK && result == 1;
  return status;
}

// One leg of a linear ramp from p along t fits when a clipped piece keeps its full length and
// lies inside the region.
int legFits(TraceNest *region, const Point3 &p, const Point3 &t, double legLength, int *fits) {
  *fits = 0;
  const Point3 q{p.x + legLength * t.x, p.y + legLength * t.y, p.z};
  TraceList leg = nullptr, pieces = nullptr;
  ElemArray *work = nullptr;
  int status = traceListCreateLine(&p, &q, &leg, nullptr);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &work);
  if (status == ST_OK) status = traceClipByNest(static_cast<TraceListNode *>(leg), region, 0, work, &pieces);
  if (status == ST_OK && pieces) {
    auto *head = static_cast<TraceListNode *>(pieces);
    TraceListNode *n = head;
    do {
      double length = 0.0;
      Point3 mid{};
      int inside = 0;
      // A leg cut by the boundary leaves no piece of full length: a leg of 10 cut at 6 gives at
      // most 6. An uncut leg may still lie wholly outside, which is why its midpoint is tested
      // too.
      if (n->trace && traceGetLength2D(n->trace, &length) == ST_OK && length >= legLength - kZero &&
          traceGetMidPointBetween(n->trace, nullptr, nullptr, nullptr, nullptr, &mid, nullptr) == ST_OK &&
          insideRegion(region, mid, &inside) == ST_OK && inside) {
        *fits = 1;
        break;
      }
      n = n->next;
    } while (n != head);
  }
  arrayFree(work);
  traceFreeList(&pieces);
  traceFreeList(&leg);
  return status;
}

}  // namespace

int TAHOffsetCirclePoints(const Point3 *centre, double radius, double tolerance, ElemArray **points) {
  if (!centre || !points || !(radius > 0.0) || !(tolerance > 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  // Radius 10 and tolerance 0.001 give floor(4.712 * 141.42) = 666 steps; a circle that is small
  // against the tolerance falls back to 15 below.
  const double count = std::floor(4.71238898038469 * std::sqrt(radius / (tolerance / 2.0)));
  // Checked before the conversion below, as a double that does not fit an int has no defined
  // result there.
  if (!std::isfinite(count) || count > 1e7) return STATUS_ERR(ST_NO_MEMORY);
  const int n = std::max(15, int(count));
  int status = ST_OK;
  // An array passed in is reused, which lets the helix ramp try its second side without a new one.
  if (*points) {
    if ((*points)->elemSize != int(sizeof(Point3))) return STATUS_ERR(ST_BAD_ARGS);
    status = arrayClearElem(*points);
  } else {
    status = arrayCreateElem(int(sizeof(Point3)), n + 1, n + 1, points);
  }
  if (status != ST_OK) return status;
  // p(k + 1) = 2 cos(step) p(k) - p(k - 1) on the offsets from the centre.
  const double step = 2.0 * std::numbers::pi / n;
  const double c2 = 2.0 * std::cos(step);
  // The recurrence needs two points to start from: p stands one step before angle 0 and q at angle
  // 0, so the first point emitted is (radius, 0) from the centre.
  double px = radius * std::cos(-step), py = radius * std::sin(-step);
  double qx = radius, qy = 0.0;
  for (int k = 0; k <= n && status == ST_OK; ++k) {
    Point3 p{centre->x + qx, centre->y + qy, centre->z};
    if (k == n) p = {centre->x + radius, centre->y, centre->z};  // exactly back at the start
    status = arrayAppendElem(&p, *points);
    const double nx = c2 * qx - px, ny = c2 * qy - py;
    px = qx;
    py = qy;
    qx = nx;
    qy = ny;
  }
  return status;
}

int TAHOffsetHelixRamp(TraceNest *region, double topZ, Trace *loop, double depth, double angle, double radius,
                       Trace **ramp) {
  if (!loop) return STATUS_ERR(ST_BAD_ARGS);
  if (!ramp) return STATUS_ERR(ST_BAD_ARGS);
  *ramp = nullptr;
  if (angle <= kZero || !region || !region->trace || !(radius > 0.0)) return ST_OK;
  const double length = depth / std::sin(angle);
  Point3 p{}, t{};
  traceGetEndFrame(0, loop, &p, &t);
  ElemArray *points = nullptr;
  int status = ST_OK;
  // Side 0 puts the circle to the left of the tangent, side 1 to the right: t = (1, 0) gives the
  // normal (0, 1), and the flipped t gives (0, -1). The loop stops as soon as one side yields a
  // ramp.
  for (int side = 0; side < 2 && status == ST_OK && !*ramp; ++side) {
    if (side == 1) t = {-t.x, -t.y, -t.z};
    Point3 n{-t.y, t.x, 0.0};
    const double len = std::hypot(n.x, n.y);
    // A tangent without XY extent has no sideways normal, so the ramp stays null.
    if (!(len > kZero)) break;
    n = {n.x / len, n.y / len, 0.0};
    const Point3 c0{p.x + radius * n.x, p.y + radius * n.y, p.z};
    const double r = distXY(c0, p);
    TraceList circle = nullptr;
    status = TAHOffsetCirclePoints(&c0, r, 0.001, &points);
    if (status == ST_OK) status = traceListCreateFromArray(1, nullptr, points, &circle, nullptr);
    // Starting as crossing and not inside means that a failed step cannot let the ramp through.
    int crosses = 1, inside = 0;
    if (status == ST_OK) status = crossesRegion(region, static_cast<TraceListNode *>(circle)->trace, &crosses);
    if (status == ST_OK && !crosses) status = insideRegion(region, c0, &inside);
    if (status == ST_OK && !crosses && inside)
      status = tahcutpatRampAlongLoop(topZ, p.x, p.y, p.z, static_cast<TraceListNode *>(circle)->trace, 1, length, angle, ramp);
    traceFreeList(&circle);
  }
  arrayFree(points);
  return status;
}

int TAHOffsetLinearRamp(TraceNest *region, double topZ, Trace *loop, double depth, double legLength, double angle,
                        Trace **ramp) {
  if (!loop) return STATUS_ERR(ST_BAD_ARGS);
  if (!ramp) return STATUS_ERR(ST_BAD_ARGS);
  *ramp = nullptr;
  if (!(angle > kZero && angle < kHalfPi) || !region || !region->trace || !(legLength > kShortLeg)) return ST_OK;
  const double rise = std::sin(angle) * legLength;
  // At least one whole leg must fit into the depth; the cap on depth / rise keeps the loop below
  // from running on and on with a tiny rise.
  if (!(rise <= depth) || !(depth / rise <= kMaxLegs)) return ST_OK;
  Point3 p{}, t{};
  traceGetEndFrame(0, loop, &p, &t);
  for (int side = 0; side < 2; ++side) {
    if (side == 1) t = {-t.x, -t.y, -t.z};
    int fits = 0;
    int status = legFits(region, p, t, legLength, &fits);
    if (status != ST_OK) return status;
    if (!fits) continue;
    Trace *built = nullptr;
    if ((status = ringCreate(int(sizeof(TracePoint)), &built)) != ST_OK) return status;
    status = appendXYZ(p, built);
    Point3 current = p, dir = t;
    double climbed = 0.0;
    while (status == ST_OK && climbed < depth) {
      Point3 next{current.x + legLength * dir.x, current.y + legLength * dir.y,
                  current.z + dir.z * legLength + rise};
      // The last leg is cut at topZ. With z starting at 0, a rise of 1, legs of 10 and topZ 2.5,
      // the points stand at z 1 and 2, then f = 0.5 * 10 / 1 = 5 ends the third leg halfway.
      if (next.z > topZ) {
        const double f = (topZ - current.z) * legLength / rise;
        next = {current.x + f * dir.x, current.y + f * dir.y, topZ};
        if (f > 0.0) status = appendXYZ(next, built);
        break;
      }
      status = appendXYZ(next, built);
      climbed += rise;
      current = next;
      // Turning back after a leg keeps the zigzag over the one stretch that legFits tested.
      dir = {-dir.x, -dir.y, -dir.z};
    }
    if (status == ST_OK) status = ringReverse(built);
    if (status != ST_OK || ringCount(built) < 2) {
      ringFree(&built);
      return status;
    }
    *ramp = built;
    return ST_OK;
  }
  return ST_OK;
}

int TAHOffsetPathRamp(TraceNest *region, double topZ, double offsetDistance, Trace *loop, double length,
                      double angle, Trace **ramp) {
  // Cleared before the argument checks, so the caller sees null after a bad-argument return too.
  if (ramp) *ramp = nullptr;
  if (!loop || !ramp) return STATUS_ERR(ST_BAD_ARGS);
  if (!(angle > kZero && angle < kHalfPi) || !loop->used) return ST_OK;
  const Point3 p = pos(rec(firstNode(loop)));
  double loopLength = 0.0;
  int status = traceGetLength(loop, &loopLength);
  if (status != ST_OK) return status;
  // Only a loop shorter than the ramp tries its offset; a longer one goes straight to the climb
  // along itself at the end.
  if (loopLength < length && region && region->trace) {
    TraceList offsets = nullptr;
    status = TraceOffsetTrace(0, offsetDistance, machiningTolerance(), nullptr, loop, &offsets);
    Trace *offset = offsets ? static_cast<TraceListNode *>(offsets)->trace : nullptr;
    int crosses = 1, inside = 0;
    Point3 mid{};
    if (status == ST_OK && offset) status = crossesRegion(region, offset, &crosses);
    // With no crossing, the offset lies wholly on one side of the boundaries, so one point of it
    // settles inside or outside.
    if (status == ST_OK && offset && !crosses && traceGetMiddlePoint(offset, &mid) == ST_OK)
      status = insideRegion(region, mid, &inside);
    if (status == ST_OK && offset && !crosses && inside) {
      status = traceSetStartNearestTo(offset, loop);
      if (status == ST_OK) status = tahcutpatRampAlongLoop(topZ, p.x, p.y, p.z, offset, 1, length, angle, ramp);
    }
    traceFreeList(&offsets);
    // An offset that was missing, crossed or lay outside is no error: the call falls through to
    // the loop itself.
    if (status != ST_OK || *ramp) return status;
  }
  return tahcutpatRampAlongLoop(topZ, p.x, p.y, p.z, loop, 1, length, angle, ramp);
}

int TAHOffsetAddRampEntries(double topZ, double offsetDistance, int rampKind, double legLength, double angle,
                            double depth, double helixRadius, TraceNest *region) {
  if (!region || !region->groups) return ST_OK;
  // Keeps the division below away from zero; angles flatter than about 0.001 rad get no ramps at
  // all.
  if (!(std::sin(angle) > 0.001)) return ST_OK;
  const double pathLength = depth / std::sin(angle);
  const double tolerance = machiningTolerance();
  bool haveEnd = false;
  Point3 lastEnd{};
  auto *firstGroup = static_cast<TraceGroup *>(region->groups);
  TraceGroup *group = firstGroup;
  do {
    auto *pass = static_cast<TraceListNode *>(group->traces);
    if (pass && pass->trace && pass->trace->used && pass->motionType != kCodeLink) {
      const Point3 start = pos(rec(firstNode(pass->trace)));
      // A pass that begins where the remembered end lies, seen in XY, is taken as a continuation
      // and gets no ramp.
      const bool continues = haveEnd && distXY(start, lastEnd) <= 1e-6;
      if (!continues) {
        haveEnd = true;
        lastEnd = pos(rec(lastNode(pass->trace)));
        Trace *linear = nullptr;
        int status = ST_OK;
        // Arcs are chorded into a separate trace for the builders; the pass itself keeps its arcs.
        if (traceHasArcs(pass->trace)) status = traceLinearize(tolerance, pass->trace, &linear);
        Trace *loop = linear ? linear : pass->trace;
        Trace *ramp = nullptr;
        int32_t code = 0;
        if (status == ST_OK && rampKind == 7) {
          status = TAHOffsetLinearRamp(region, topZ, loop, depth, legLength, angle, &ramp);
          code = kCodeLinearRamp;
        } else if (status == ST_OK && rampKind == 8) {
          status = TAHOffsetHelixRamp(region, topZ, loop, depth, angle, helixRadius, &ramp);
          code = kCodeHelixRamp;
        }
        // Taken for ramp kinds other than 7 and 8, and when the linear or helix ramp did not fit.
        if (status == ST_OK && !ramp && angle > 0.001) {
          status = TAHOffsetPathRamp(region, topZ, offsetDistance, loop, pathLength, angle, &ramp);
          code = kCodePathRamp;
        }
        // loop may point to linear, so it must not be used from here on; the start is read from
        // the pass again.
        ringFree(&linear);
        if (status == ST_OK && ramp) {
          const Point3 passStart = pos(rec(firstNode(pass->trace)));
          const Point3 rampEnd = pos(rec(lastNode(ramp)));
          TraceList link = nullptr;
          if (distXY(rampEnd, passStart) > tolerance) {
            status = traceListCreateLine(&rampEnd, &passStart, &link, nullptr);
            if (status == ST_OK) static_cast<TraceListNode *>(link)->motionType = kCodeLink;
          }
          TraceListNode *rampNode = nullptr;
          // The node takes the ramp over; on failure the link and the ramp are still held here and
          // must be freed.
          if (status == ST_OK) status = traceListCreateNode(ramp, &rampNode);
          if (status != ST_OK) {
            traceFreeList(&link);
            ringFree(&ramp);
            return status;
          }
          rampNode->motionType = code;
          // The link goes in first and the ramp then in front of it, which gives the order ramp,
          // link, pass.
          if (link) bslistInsertHead(link, &group->traces);
          bslistInsertHead(rampNode, &group->traces);
        }
        if (status != ST_OK) {
          ringFree(&ramp);
          return status;
        }
      }
    }
    group = group->next;
  } while (group != firstGroup);
  return ST_OK;
}
