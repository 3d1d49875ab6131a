/*
 * Converts the kit's offset curves, stored as runs of elements, into closed traces in world
 * coordinates. An element holds only its start point and the kind of piece that leaves it, so an
 * arc cannot be written until the next point is known. collectCurve therefore keeps the arc as
 * pending state, and ext_appl_offsetAddElement completes it when the following point arrives.
 */
#include "trace/voronoi/ext_appl_offset.h"

#include <cmath>
#include <cstdlib>

#include "core/ring.h"
#include "core/status.h"
#include "platform/voronoi/vkit.h"
#include "trace/voronoi/ext_appl_defs.h"

namespace {

// Arcs become pending only towards an element farther away than this.
constexpr double kMinArcChord = 1e-6;

int appendPoint(Trace *trace, double x, double y, int32_t flags) {
  TracePoint p{};
  p.flags = flags;
  p.x = x;
  p.y = y;
  return ringAppend(trace, &p);
}

Point3 worldOf(const VkitOffsetElement *e) {
  Point3 p{0.0, 0.0, 0.0};
  ext_appl_defsToWorld(e->x, e->y, &p.x, &p.y);
  return p;
}

// Centre of the circle an element of kind 2, 6 or 7 runs on, in world coordinates.
Point3 centreOf(const VkitOffsetElement *e) {
  Point3 c{0.0, 0.0, 0.0};
  // The meaning of `site` depends on the kind: here it indexes the kit's points, and the point
  // itself is the centre; otherwise it indexes the arcs.
  if (e->kind == VKIT_OFFSET_POINT_ARC) {
    if (const VkitPoint *p = vkitGetPoint(e->site)) ext_appl_defsToWorld(p->x, p->y, &c.x, &c.y);
  } else if (const VkitArc *a = vkitGetArc(e->site)) {
    ext_appl_defsToWorld(a->cx, a->cy, &c.x, &c.y);
  }
  return c;
}

int collectCurve(const VkitOffsetCurve *curve, TraceList *out) {
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  Point3 arcStart{}, arcCentre{};
  int pending = 0, orientation = 1;
  for (int i = curve->first; i <= curve->last && status == ST_OK; ++i) {
    const VkitOffsetElement *e = vkitGetOffsetElement(i);
    if (!e) break;
    const Point3 at = worldOf(e);
    // Must come before the arc state is overwritten below: this call finishes the arc that the
    // previous element left pending, with that element's orientation.
    status = ext_appl_offsetAddElement(at.x, at.y, orientation, &arcStart, &arcCentre, &pending, trace);
    if (status != ST_OK || e->kind == VKIT_OFFSET_LINE) continue;
    // The last element leads back to the first, so the closing piece may be an arc too.
    const VkitOffsetElement *next = vkitGetOffsetElement(i < curve->last ? i + 1 : curve->first);
    const Point3 to = worldOf(next);
    if (std::hypot(to.x - at.x, to.y - at.y) > kMinArcChord) {
      pending = 1;
      arcStart = at;
      arcCentre = centreOf(e);
      orientation = e->kind == VKIT_OFFSET_ARC_CCW ? 1 : -1;
    }
  }
  if (status == ST_OK) {
    // Repeats the first point to close the curve, which also completes an arc left pending by the
    // last element.
    if (const VkitOffsetElement *first = vkitGetOffsetElement(curve->first)) {
      const Point3 at = worldOf(first);
      status = ext_appl_offsetAddElement(at.x, at.y, orientation, &arcStart, &arcCentre, &pending, trace);
    }
  }
  if (status != ST_OK || ringCount(trace) == 0) {
    ringFree(&trace);
    return status;
  }
  TraceListNode *node = nullptr;
  status = traceListCreateNode(trace, &node);
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  return bslistAppend(node, out);
}

}  // namespace

int ext_appl_offsetCollectTraces(TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  const int count = vkitOffsetCurveCount();
  for (int c = 0; c < count; ++c) {
    const int status = collectCurve(vkitGetOffsetCurve(c), out);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int ext_appl_offsetAddElement(double x, double y, int orientation, Point3 *arcStart, Point3 *arcCentre,
                              int *arcPending, Trace *trace) {
  if (!arcStart || !arcCentre || !arcPending || !trace) return STATUS_ERR(ST_BAD_ARGS);
  if (*arcPending) {
    *arcPending = 0;
    const Point3 u{arcStart->x - arcCentre->x, arcStart->y - arcCentre->y, 0.0};
    const Point3 v{x - arcCentre->x, y - arcCentre->y, 0.0};
    // Turning about -Z instead of +Z makes the same angle and rotation calls serve clockwise arcs.
    const Point3 axis{0.0, 0.0, orientation == 1 ? 1.0 : -1.0};
    const double r = std::hypot(u.x, u.y);
    double angle = 0.0;
    if (r > 0.0 && bsAngleBetweenVectors(&u, &v, &axis, &angle) == ST_OK) {
      const Point3 unit{u.x / r, u.y / r, 0.0};
      Point3 turned{};
      // Half the angle from start to end gives the middle point: centre (0, 0), start (2, 0) and
      // end (0, 2), counter-clockwise, turn by 45 degrees to about (1.414, 1.414).
      bsRotatePoint(&unit, &axis, 0.5 * angle, &turned);
      const int status =
          appendPoint(trace, arcCentre->x + r * turned.x, arcCentre->y + r * turned.y, TRACE_POINT_ARC);
      if (status != ST_OK) return status;
    }
  }
  return appendPoint(trace, x, y, 0);
}
