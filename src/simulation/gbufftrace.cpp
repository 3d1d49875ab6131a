/*
 * Walks a ring of trace points and lets call-backs change it where something lies beside the path.
 * For each corner or segment the test chooses, the probe looks to both sides of the midpoint and
 * may write its find to the shared reference point. The action is called when the direction from
 * that reference roughly follows the segment. Because the action may edit the ring, both walks
 * read the ring's head again afterwards and stay at the same point if its surroundings changed.
 */
#include "simulation/gbufftrace.h"

#include <cmath>

#include "core/ring.h"
#include "core/status.h"

namespace {

constexpr double kTiny = 1e-14;
// About the cosine of 30 degrees. Since absCos drops the sign, directions within 30 degrees of
// parallel pass, whether they run the same way or opposite.
constexpr double kCosLimit = 0.866;

const TracePoint *pointOf(const RingNode *node) { return static_cast<const TracePoint *>(node->data); }
Point3 at(const RingNode *node) { return Point3{pointOf(node)->x, pointOf(node)->y, pointOf(node)->z}; }

// |cos| of the XY angle between a and b; 0 when either has no length.
double absCos(double ax, double ay, double bx, double by) {
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  // The 0 stays below kCosLimit, so a direction without length never leads to an action.
  if (la < kTiny || lb < kTiny) return 0.0;
  return std::fabs(ax * bx + ay * by) / (la * lb);
}

}  // namespace

// For s (0, 0, 0), e (10, 0, 0) and distance 2 the midpoint is (5, 0, 0), the right point (5, -2,
// 0) and the left one (5, 2, 0).
int gbufftraceProbeSegment(double distance, const Point3 *s, const Point3 *e, void *context, GbufftraceProbe probe,
                           const Point3 *reference) {
  if (!s || !e || !probe) return 0;
  const double dx = e->x - s->x, dy = e->y - s->y, dz = e->z - s->z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length <= kTiny) return 0;
  const double ux = dx / length, uy = dy / length;
  // On a sloping segment ux and uy are shorter than a unit vector. Dividing by side restores the
  // length, so the offset is the full distance in XY however steep the segment is.
  const double side = std::hypot(ux, uy);
  if (side < kTiny) return 0;
  const Point3 m{0.5 * (s->x + e->x), 0.5 * (s->y + e->y), 0.5 * (s->z + e->z)};
  const Point3 n{uy / side, -ux / side, 0.0};
  const Point3 right{m.x + distance * n.x, m.y + distance * n.y, m.z};
  const Point3 left{m.x - distance * n.x, m.y - distance * n.y, m.z};
  return probe(context, &right, &left, reference);
}

int gbufftraceCheckLoops(double distance, void *probeContext, GbufftraceProbe probe, void *actionData,
                         GbufftraceAction action, void *testData, GbufftraceCornerTest test, const Point3 *reference,
                         Trace *loop) {
  if (!loop || !probe || !action || !test || !reference) return STATUS_ERR(ST_BAD_ARGS);
  auto *first = static_cast<RingNode *>(loop->used);
  // A corner needs three different points; a loop of one or two has none.
  if (!first || first->next == first || first->next->next == first) return ST_OK;
  RingNode *previous = first;
  int status = ST_OK;
  for (;;) {
    // Read afresh each round, since the action may have replaced the points that follow.
    RingNode *current = previous->next, *next = current->next;
    int flag = 0;
    status = test(testData, pointOf(previous), pointOf(next), pointOf(current), &flag);
    if (status < 0) return status;
    bool again = false;
    if (flag) {
      const Point3 p = at(previous), c = at(current);
      const double ax = c.x - p.x, ay = c.y - p.y;
      // The reference is read after the probe, which may have written the point it found there.
      const auto towards = [&] { return Point3{c.x - reference->x, c.y - reference->y, 0.0}; };
      // The order of the conditions matters: the probe has to run before towards() reads the
      // reference, and it runs just for flagged corners.
      if (gbufftraceProbeSegment(distance, &p, &c, probeContext, probe, reference) != 0 &&
          std::hypot(ax, ay) >= kTiny && std::hypot(towards().x, towards().y) >= kTiny &&
          absCos(ax, ay, towards().x, towards().y) >= kCosLimit) {
        const int count = ringCount(loop);
        const int acted = action(actionData, loop, reference, previous);
        if (acted != 0) return acted;
        // Tested again only when the action changed what follows the previous point.
        again = previous->next != current || ringCount(loop) != count;
        // The end of the walk is found by comparing with the head, which the action may have
        // moved.
        first = static_cast<RingNode *>(loop->used);
      }
    }
    if (again) continue;
    previous = previous->next;
    // Stops before a corner would reach across the head: for points A, B, C, D the corners tested
    // are B and C.
    if (previous->next == first || previous->next->next == first) return status;
  }
}

int gbufftraceCheckSegments(double step, double distance, void *probeContext, GbufftraceProbe probe,
                            void *actionData, GbufftraceAction action, void *testData, GbufftraceSegmentTest test,
                            const Point3 *reference, Trace *loop) {
  if (!loop || !probe || !action || !test || !reference) return STATUS_ERR(ST_BAD_ARGS);
  auto *first = static_cast<RingNode *>(loop->used);
  if (!first) return ST_OK;
  RingNode *start = first;
  int status = ST_OK;
  // The walk ends at the last point, so a loop of a single point has nothing to test.
  while (start->next != first) {
    RingNode *end = start->next;
    const Point3 s = at(start), e = at(end);
    const double dx = e.x - s.x, dy = e.y - s.y;
    bool again = false;
    // A segment short in both x and y is passed over before the test is called. With step 1, one
    // of 0.005 by 0.02 is still tested because of its y.
    if (std::fabs(dx) >= 0.01 * step || std::fabs(dy) >= 0.01 * step) {
      int flag = 0;
      status = test(testData, pointOf(start), pointOf(end), &flag);
      if (status < 0) return status;
      // The reference is read after the probe, which may have written the point it found there.
      const auto towards = [&] { return Point3{e.x - reference->x, e.y - reference->y, 0.0}; };
      // Stricter than the limit above: both the segment and the way from the reference must be at
      // least 0.1 step long in XY for their angle to count.
      if (flag && gbufftraceProbeSegment(distance, &s, &e, probeContext, probe, reference) != 0 &&
          std::hypot(dx, dy) >= 0.1 * step && std::hypot(towards().x, towards().y) >= 0.1 * step &&
          absCos(dx, dy, towards().x, towards().y) >= kCosLimit) {
        const int count = ringCount(loop);
        const int acted = action(actionData, loop, reference, start);
        if (acted < 0) return acted;
        again = start->next != end || ringCount(loop) != count;
        first = static_cast<RingNode *>(loop->used);
      }
    }
    // Without a change start->next is still end, so end is known to be in the ring and can be
    // stepped to.
    if (!again) start = end;
  }
  return status;
}
