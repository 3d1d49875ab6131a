// Straight radial entry and exit of thread-milling helices.

#include <cmath>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/TraceProfile.h"
#include "trace/trace_measure.h"

namespace {

// Lengths in XY up to this limit count as zero: a radius or a distance from the axis below it
// gives the axis itself, and a line no longer than it is not made.
constexpr double kSame = 1e-6;

Point3 pointAt(const Trace *trace, int index) {
  const auto *r = static_cast<const TracePoint *>(ringGetAt(trace, index));
  return {r->x, r->y, r->z};
}

// The point at `radius` from the axis through centre, in the direction of p and at its height.
Point3 atRadius(const Point3 &centre, const Point3 &p, double radius) {
  // The offset from the axis is scaled to the wanted radius. With the axis at (0, 0), p = (3, 4,
  // -2) and radius 10, d is 5 and the result (6, 8, -2).
  const double dx = p.x - centre.x, dy = p.y - centre.y, d = std::hypot(dx, dy);
  if (radius < kSame || d < kSame) return {centre.x, centre.y, p.z};
  return {centre.x + dx / d * radius, centre.y + dy / d * radius, p.z};
}

int lineNode(const Point3 &from, const Point3 &to, int32_t motion, TraceListNode **out) {
  *out = nullptr;
  // A move without XY length succeeds with a null node, so the caller must test the node as well
  // as the status.
  if (std::hypot(to.x - from.x, to.y - from.y) <= kSame) return ST_OK;
  Trace *line = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &line);
  for (const Point3 &p : {from, to}) {
    TracePoint r{};
    r.x = p.x, r.y = p.y, r.z = p.z;
    if (status == ST_OK) status = ringAppend(line, &r);
  }
  if (status == ST_OK) status = traceListCreateNode(line, out);
  // The line still belongs to this function when no node was made, so it is freed here.
  if (status != ST_OK || !*out) {
    ringFree(&line);
    return status != ST_OK ? status : STATUS_ERR(ST_NO_MEMORY);
  }
  (*out)->motionType = motion;
  return ST_OK;
}

}  // namespace

int TraceProfileThreadMillPasses(const Trace *circle, int radialEngage, double engageRadius, int radialRetract,
                                 double retractRadius, TraceGroup *group) {
  if (!circle || !group || !group->traces || ringCount(circle) < 3) return STATUS_ERR(ST_BAD_ARGS);
  Point3 centre{};
  int status = traceGetCentroid(circle, &centre);
  if (status != ST_OK) return status;
  auto *first = static_cast<TraceListNode *>(group->traces);
  // The list is circular, so the node before the head is the last helix; with a single helix both
  // are the same node.
  TraceListNode *last = first->prev;
  if (!first->trace || !last->trace || ringCount(first->trace) < 1 || ringCount(last->trace) < 1)
    return STATUS_ERR(ST_BAD_ARGS);
  TraceListNode *entry = nullptr, *exit = nullptr;
  if (radialEngage) {
    const Point3 start = pointAt(first->trace, 0);
    status = lineNode(atRadius(centre, start, engageRadius), start, TRACE_PROFILE_LINE_ENTRY, &entry);
  }
  if (status == ST_OK && radialRetract) {
    const Point3 end = pointAt(last->trace, ringCount(last->trace) - 1);
    status = lineNode(end, atRadius(centre, end, retractRadius), TRACE_PROFILE_LINE_EXIT, &exit);
  }
  if (status != ST_OK) {
    traceFreeListNode(&entry);
    traceFreeListNode(&exit);
    return status;
  }
  // The list is changed only now, after both lines have succeeded, so a failure leaves the group
  // as it was.
  if (entry) bslistInsertHead(entry, &group->traces);
  if (exit) bslistAppend(exit, &group->traces);
  return ST_OK;
}
