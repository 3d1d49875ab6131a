/*
 * Turns the geometry of a round pocket into point traces and hangs them as pass nodes under a
 * PassRecord. The builders share no state but that record, in which their passes stand in the
 * order of the calls. A builder first rejects missing inputs, then returns ST_OK with the record
 * untouched when its geometry is degenerate. Otherwise it owns a local trace until addPass takes
 * that over, whether addPass succeeds or not. The helix gets its circle and its climb from the
 * offset and cut pattern code, while the spiral computes its own points.
 */
#include "milling/TAHHolePocket.h"

#include <cmath>

#include "core/array.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/TAHOffset.h"
#include "milling/tahcutpat.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = 0.017453292519943295;
constexpr double kTiny = 1e-14;
// Points closer than this are one.
constexpr double kSame = 1e-6;
// More spiral points than this is a runaway input.
constexpr long kMaxPoints = 10000000;

int appendPoint(const Point3 &p, Trace *trace) {
  TracePoint r{};
  r.x = p.x, r.y = p.y, r.z = p.z;
  return ringAppend(trace, &r);
}

int newTrace(Trace **out) { return ringCreate(int(sizeof(TracePoint)), out); }

Point3 pointAt(const Trace *trace, int index) {
  const auto *r = static_cast<const TracePoint *>(ringGetAt(trace, index));
  return {r->x, r->y, r->z};
}

// Takes the trace over into the record's first group (freed on failure).
int addPass(Trace *trace, int32_t motion, PassRecord *record) {
  TraceListNode *node = nullptr;
  int status = traceListCreateNode(trace, &node);
  if (status != ST_OK || !node) {
    // No node holds the trace yet, so it is freed here; further down, releasing the node is what
    // disposes of it.
    ringFree(&trace);
    return status != ST_OK ? status : STATUS_ERR(ST_NO_MEMORY);
  }
  node->motionType = motion;
  if (!record->nest) {
    TraceNest *nest = bslistNewRecord<TraceNest>();
    if (!nest) {
      traceFreeListNode(&node);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    bslistAppend(nest, &record->nest);
  }
  auto *nest = static_cast<TraceNest *>(record->nest);
  if (!nest->groups) {
    TraceGroup *group = bslistNewRecord<TraceGroup>();
    if (!group) {
      traceFreeListNode(&node);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    bslistAppend(group, &nest->groups);
  }
  bslistAppend(node, &static_cast<TraceGroup *>(nest->groups)->traces);
  return ST_OK;
}

}  // namespace

int TAHHolePocketHelix(double tolerance, double levelZ, int reverse, double startAngle, const Point3 *start,
                       int pitchMode, double radius, double pitch, double angle, Point3 *helixStart,
                       Point3 *helixEnd, PassRecord *record) {
  if (!start || !record) return STATUS_ERR(ST_BAD_ARGS);
  const double dz = start->z - levelZ;
  double length = 0.0, slope = 0.0;
  if (pitchMode == 0) {
    slope = angle * kDegree;
    if (!(slope > kTiny)) return ST_OK;
    // The drop divided by the sine gives the path length: a drop of 5 at 30 degrees needs 10.
    length = dz / std::sin(slope);
  } else {
    if (!(pitch > kTiny) || !(radius > kSame)) return ST_OK;
    const double around = 2 * kPi * radius;
    // One turn unrolled is a right triangle with the pitch and the circumference as legs, and dz /
    // pitch is the number of turns. Radius 10, pitch 2 and a drop of 6 give 3 turns of 62.86,
    // about 188.6 in all.
    length = std::sqrt(pitch * pitch + around * around) * dz / pitch;
    slope = std::atan2(pitch, around);
  }
  // Also catches a start at or below the level, where dz and with it the length are zero or
  // negative.
  if (!(length > kSame)) return ST_OK;
  // The circle at the level, from which the ramp climbs against its direction.
  const Point3 centre{start->x, start->y, levelZ};
  ElemArray *points = nullptr;
  int status = TAHOffsetCirclePoints(&centre, radius, tolerance, &points);
  Trace *loop = nullptr;
  if (status == ST_OK) status = newTrace(&loop);
  if (status == ST_OK) {
    const int n = arrayCountElem(points);
    const auto *p = static_cast<const Point3 *>(points->data);
    // The circle's first and last points coincide, so reading it backwards changes the direction
    // but not the starting point.
    for (int i = 0; i < n && status == ST_OK; ++i) status = appendPoint(p[reverse == 1 ? n - 1 - i : i], loop);
  }
  arrayFree(points);
  if (status != ST_OK) {
    ringFree(&loop);
    return status;
  }
  if (std::fabs(startAngle * kDegree) > kTiny) {
    const Point3 axis{0, 0, 1};
    traceRotate(loop, &centre, &axis, startAngle * kDegree);
  }
  const Point3 first = pointAt(loop, 0);
  Trace *helix = nullptr;
  status = tahcutpatRampAlongLoop(start->z, first.x, first.y, first.z, loop, 1, length, slope, &helix);
  ringFree(&loop);
  if (status != ST_OK || !helix) return status;
  // Read before addPass, which takes the helix over and may free it.
  if (helixStart) *helixStart = pointAt(helix, 0);
  if (helixEnd) *helixEnd = pointAt(helix, ringCount(helix) - 1);
  return addPass(helix, HOLE_POCKET_HELIX, record);
}

int TAHHolePocketSpiral(double tolerance, double levelZ, double stepover, int reverse, const Point3 *centre,
                        const Point3 *start, double clearingDiameter, Point3 *end, PassRecord *record) {
  if (!centre || !start || !record) return STATUS_ERR(ST_BAD_ARGS);
  const double outer = clearingDiameter / 2;
  if (!(stepover > kTiny) || outer - kSame < stepover) return ST_OK;
  // Bounds the loop below: from the centre, an outer radius of 10 with stepover 3 needs 4 turns,
  // the last one cut short.
  const long turns = long(std::floor(outer / stepover)) + 1;
  double r = std::hypot(start->x - centre->x, start->y - centre->y);
  double a = std::atan2(start->y - centre->y, start->x - centre->x);
  Trace *spiral = nullptr;
  int status = newTrace(&spiral);
  Point3 last{centre->x + r * std::cos(a), centre->y + r * std::sin(a), levelZ};
  if (status == ST_OK) status = appendPoint(last, spiral);
  bool done = r >= outer;
  long made = 0;
  for (long turn = 0; status == ST_OK && !done && turn < turns; ++turn) {
    // This angle makes the chord bulge about half the tolerance from its arc: radius 10 and
    // tolerance 0.1 give 0.2 rad and 32 steps. It is fixed for a whole turn from the radius at its
    // start.
    const double step = r < tolerance ? kPi / 10 : 2 * std::sqrt(tolerance * r) / r;
    const long n = 1 + long(2 * kPi / step);
    if (n > kMaxPoints || (made += n) > kMaxPoints) {
      status = STATUS_ERR(ST_BAD_ARGS);
      break;
    }
    const double da = (reverse == 1 ? -2 : 2) * kPi / double(n);
    for (long i = 0; i < n && status == ST_OK; ++i) {
      r += stepover / double(n);
      a += da;
      if (r >= outer) {
        r = outer;
        done = true;
      }
      const Point3 p{centre->x + r * std::cos(a), centre->y + r * std::sin(a), levelZ};
      // last moves on only with an appended point, so steps too small to keep add up until one is
      // far enough away.
      if (std::hypot(p.x - last.x, p.y - last.y) > kSame) {
        status = appendPoint(p, spiral);
        last = p;
      }
      if (done) break;
    }
  }
  // A start already at or beyond the outer radius leaves a single point, which is dropped here
  // with ST_OK.
  if (status != ST_OK || ringCount(spiral) < 2) {
    ringFree(&spiral);
    return status;
  }
  if (end) *end = last;
  return addPass(spiral, HOLE_POCKET_SPIRAL, record);
}

int TAHHolePocketCircle(int reverse, const Point3 *centre, const Point3 *start, PassRecord *record) {
  if (!centre || !start || !record) return STATUS_ERR(ST_BAD_ARGS);
  const double r = std::hypot(start->x - centre->x, start->y - centre->y);
  if (r < kSame) return ST_OK;
  const Point3 c{centre->x, centre->y, start->z};
  // Unit vector from the centre to the start: centre (0, 0) and start (3, 4) give r = 5 and x =
  // (0.6, 0.8). The early return above keeps r away from zero.
  const Point3 x{(start->x - centre->x) / r, (start->y - centre->y) / r, 0};
  const Point3 normal{0, 0, reverse == 1 ? -1.0 : 1.0};
  Trace *circle = nullptr;
  int status = traceCreateCircle(&c, r, &x, &normal, &circle);
  if (status != ST_OK) return status;
  return addPass(circle, 0, record);
}

int TAHHolePocketLine(const Point3 *from, const Point3 *to, int reverse, PassRecord *record) {
  if (!from || !to || !record) return STATUS_ERR(ST_BAD_ARGS);
  // The distance includes Z, so a purely vertical move still gives a pass.
  if (std::hypot(std::hypot(to->x - from->x, to->y - from->y), to->z - from->z) <= kSame) return ST_OK;
  Trace *line = nullptr;
  int status = newTrace(&line);
  if (status == ST_OK) status = appendPoint(reverse == 1 ? *to : *from, line);
  if (status == ST_OK) status = appendPoint(reverse == 1 ? *from : *to, line);
  if (status != ST_OK) {
    ringFree(&line);
    return status;
  }
  return addPass(line, 0, record);
}
