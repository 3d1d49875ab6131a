/*
 * Builds medial-axis traces from the edges of the kit's current diagram. ext_appl_vdCollectEdges
 * walks the edges, lets ext_appl_vdKeepEdge choose, and writes an edge between two like sites as a
 * straight trace and one between a point and a segment through ext_appl_vdTraceEdge. Node
 * positions, clearances and the step stay normalised until ext_appl_vdAddEdgePoints converts them,
 * whereas the threshold is compared with lengths in world units. Edges with an arc site give no
 * trace.
 */
#include "trace/voronoi/ext_appl_vd.h"

#include <algorithm>
#include <cmath>

#include "core/bs.h"
#include "core/cv.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "platform/voronoi/vkit.h"
#include "trace/voronoi/ext_appl_defs.h"

namespace {

constexpr double kMaxCornerAngle = 2.356194490192345;  // 135 degrees
constexpr double kMinComparisonScale = 1e-11;
// Most parabola steps along one branch.
constexpr double kMaxSteps = 1e6;

// A position or a direction in the kit's normalised coordinates.
struct Vec {
  double x, y;
};

Point3 worldPoint(int32_t index) {
  Point3 p{0.0, 0.0, 0.0};
  if (const VkitPoint *q = vkitGetPoint(index)) ext_appl_defsToWorld(q->x, q->y, &p.x, &p.y);
  return p;
}

// Hands a new trace to the list, or frees it when that fails.
int appendTrace(Trace *trace, TraceList *out) {
  TraceListNode *node = nullptr;
  const int status = traceListCreateNode(trace, &node);
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  return bslistAppend(node, out);
}

int straightTrace(double x0, double y0, double x1, double y1, TraceList *out) {
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  if ((status = ext_appl_vdAddEdgePoints(x0, y0, x1, y1, trace)) != ST_OK) {
    ringFree(&trace);
    return status;
  }
  return appendTrace(trace, out);
}

// The parabola of points at clearance r from the point site P and the line with unit normal n
// (towards P), P at distance h from the line, F the foot of P, t the line's direction.
struct Parabola {
  Vec foot, normal, tangent;
  double h;

  Vec at(double r, double sign) const {
    // A point at height r above the line and w along it is r away from P when w^2 + (h - r)^2 =
    // r^2, so w^2 = (2r - h)h. With h = 2 and r = 2, w is 2; at the apex, r = h / 2, it is 0. The
    // clamp stops rounding near the apex from giving the root of a negative number.
    const double w = sign * std::sqrt(std::max(0.0, (2.0 * r - h) * h));
    return Vec{foot.x + r * normal.x + w * tangent.x, foot.y + r * normal.y + w * tangent.y};
  }
};

// One branch from `from` (clearance r0) to `to` (clearance r1) as one trace.
int traceBranch(const Parabola &parabola, double step, Vec from, double r0, Vec to, double r1, double sign,
                TraceList *out) {
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  Vec previous = from;
  // Clearance must rise from r0 to r1, so callers pass the end with the smaller clearance first.
  // Otherwise, or with an unusable step, only the chord is written.
  if (step > 0.0 && std::isfinite(step) && r1 > r0) {
    if ((r1 - r0) / step > kMaxSteps) step = (r1 - r0) / kMaxSteps;
    for (int64_t i = 1; status == ST_OK; ++i) {
      // Computed from i rather than summed, so rounding does not build up. From r0 = 1 to r1 = 2.2
      // with step 0.5 the points lie at 1.5 and 2.0, and `to` closes the branch.
      const double r = r0 + double(i) * step;
      if (!(r < r1) || double(i) > kMaxSteps) break;
      const Vec x = parabola.at(r, sign);
      status = ext_appl_vdAddEdgePoints(previous.x, previous.y, x.x, x.y, trace);
      previous = x;
    }
  }
  // Ends on the node's own coordinates, not on a computed parabola point. Each call appends both
  // ends of its piece, so inner points occur twice; VRONIInterfaceGetMedialAxis removes the
  // zero-length segments this makes.
  if (status == ST_OK) status = ext_appl_vdAddEdgePoints(previous.x, previous.y, to.x, to.y, trace);
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  return appendTrace(trace, out);
}

}  // namespace

int ext_appl_vdAddEdgePoints(double x0, double y0, double x1, double y1, Trace *trace) {
  if (!trace) return STATUS_ERR(ST_BAD_ARGS);
  TracePoint p{};
  ext_appl_defsToWorld(x0, y0, &p.x, &p.y);
  int status = ringAppend(trace, &p);
  if (status != ST_OK) return status;
  ext_appl_defsToWorld(x1, y1, &p.x, &p.y);
  return ringAppend(trace, &p);
}

int ext_appl_vdKeepEdge(double threshold, int edge) {
  const VkitEdge *e = vkitGetEdge(edge);
  if (!e || e->site1 < 0 || e->site2 < 0) return 0;
  // The threshold plays no part for point sites; it bears only on two segments that share an end.
  if (e->type1 == VKIT_SITE_POINT && e->type2 == VKIT_SITE_POINT) return e->site1 != e->site2 ? 1 : 0;
  if ((e->type1 == VKIT_SITE_POINT && e->type2 == VKIT_SITE_SEGMENT) ||
      (e->type1 == VKIT_SITE_SEGMENT && e->type2 == VKIT_SITE_POINT)) {
    const int32_t p = e->type1 == VKIT_SITE_POINT ? e->site1 : e->site2;
    const VkitSegment *s = vkitGetSegment(e->type1 == VKIT_SITE_POINT ? e->site2 : e->site1);
    // A point that ends the segment is part of the same outline corner, and the edge between the
    // two is dropped.
    return s && p != s->start && p != s->end ? 1 : 0;
  }
  if (e->type1 != VKIT_SITE_SEGMENT || e->type2 != VKIT_SITE_SEGMENT) return 0;
  const VkitSegment *s1 = vkitGetSegment(e->site1), *s2 = vkitGetSegment(e->site2);
  if (!s1 || !s2) return 0;
  int32_t v, a, b;
  // Shared ends are recognised by point index, not by position. v becomes the common point, a the
  // far end of the first segment and b the far end of the second.
  if (s1->start == s2->start || s1->start == s2->end) {
    v = s1->start;
    a = s1->end;
    b = s1->start == s2->start ? s2->end : s2->start;
  } else if (s1->end == s2->start || s1->end == s2->end) {
    v = s1->end;
    a = s1->start;
    b = s1->end == s2->start ? s2->end : s2->start;
  } else {
    return 1;
  }
  // A corner: kept only where it opens no wider than 135 degrees and bends enough for the threshold.
  const Point3 A = worldPoint(a), V = worldPoint(v), B = worldPoint(b);
  Arc arc{};
  // Three points in line have no circle through them; when the call fails the edge is dropped.
  if (cvArcFrom3Points2D(&A, &V, &B, &arc) != ST_OK) return 0;
  Point3 foot{};
  double t = 0.0, chordDistance = 0.0;
  if (cvClosestPointOnSegment2D(&V, &A, &B, &foot, &t, &chordDistance) != ST_OK) return 0;
  if (!(chordDistance >= threshold + 1e-6)) return 0;
  const Point3 m1{(A.x + V.x) * 0.5, (A.y + V.y) * 0.5, 0.0}, m2{(B.x + V.x) * 0.5, (B.y + V.y) * 0.5, 0.0};
  const double d1 = std::hypot(m1.x - arc.centre.x, m1.y - arc.centre.y);
  const double d2 = std::hypot(m2.x - arc.centre.x, m2.y - arc.centre.y);
  // The radius less the distance from the centre to a side's midpoint is how far the circle bulges
  // beyond that side. For A (4, 0), V (0, 0), B (0, 3) the radius is 2.5 and the bulges are 1.0
  // and 0.5, so threshold 0.8 passes and 1.0 does not.
  if (!(threshold < arc.radius - d1 || threshold < arc.radius - d2)) return 0;
  const Point3 va{V.x - A.x, V.y - A.y, 0.0}, vb{V.x - B.x, V.y - B.y, 0.0}, axis{0.0, 0.0, 1.0};
  bool startAtCorner = false;
  if (const VkitNode *n = vkitGetNode(e->start)) {
    double x = 0.0, y = 0.0;
    ext_appl_defsToWorld(n->x, n->y, &x, &y);
    startAtCorner = std::hypot(x - V.x, y - V.y) <= 1e-14;
  }
  double angle = 0.0;
  // The angle is taken about the fixed +Z axis, so the order of the vectors follows which end of
  // the edge lies on the corner.
  const int status = startAtCorner ? bsAngleBetweenVectors(&vb, &va, &axis, &angle)
                                   : bsAngleBetweenVectors(&va, &vb, &axis, &angle);
  if (status != ST_OK) return 0;
  return angle <= kMaxCornerAngle ? 1 : 0;
}

int ext_appl_vdTraceEdge(double step, int edge, double startClearance, double endClearance, double x0, double y0,
                         double x1, double y1, TraceList *out) {
  const VkitEdge *e = vkitGetEdge(edge);
  if (!e || !out) return STATUS_ERR(ST_BAD_ARGS);
  const bool pointFirst = e->type1 == VKIT_SITE_POINT && e->type2 == VKIT_SITE_SEGMENT;
  const bool pointSecond = e->type1 == VKIT_SITE_SEGMENT && e->type2 == VKIT_SITE_POINT;
  if (!pointFirst && !pointSecond) return STATUS_ERR(ST_BAD_ARGS);
  const VkitPoint *p = vkitGetPoint(pointFirst ? e->site1 : e->site2);
  const VkitSegment *s = vkitGetSegment(pointFirst ? e->site2 : e->site1);
  if (!p || !s) return STATUS_ERR(ST_BAD_ARGS);
  const int32_t pointIndex = pointFirst ? e->site1 : e->site2;
  // ext_appl_vdKeepEdge already drops such edges during collection; a direct call gets the
  // straight trace.
  if (pointIndex == s->start || pointIndex == s->end) return straightTrace(x0, y0, x1, y1, out);

  Vec n{s->nx, s->ny};
  // Signed distance of the point from the segment's line, which relies on (nx, ny) having unit
  // length. A negative value flips the normal so that it points towards the site and h is
  // positive.
  double h = n.x * p->x + n.y * p->y + s->c;
  if (h < 0.0) {
    n = Vec{-n.x, -n.y};
    h = -h;
  }
  if (!(h > 0.0)) return straightTrace(x0, y0, x1, y1, out);
  const Parabola parabola{Vec{p->x - h * n.x, p->y - h * n.y}, n, Vec{n.y, -n.x}, h};
  const auto sideOf = [&](double x, double y) {
    const double w = (x - parabola.foot.x) * parabola.tangent.x + (y - parabola.foot.y) * parabola.tangent.y;
    return double((w > 0.0) - (w < 0.0));
  };
  const double side0 = sideOf(x0, y0), side1 = sideOf(x1, y1);
  const Vec n0{x0, y0}, n1{x1, y1};
  // Clearance falls to h / 2 at the apex and rises on both sides, so an edge across it has to be
  // split to give traceBranch a rising range. For P (0, 2) over the line y = 0, nodes at (-2, 2)
  // and (2, 2) give two traces from (0, 1).
  if (side0 * side1 < 0.0) {
    // Through the apex: one trace from the apex out to each node.
    const Vec apex = parabola.at(0.5 * h, 1.0);
    const int status = traceBranch(parabola, step, apex, 0.5 * h, n0, startClearance, side0, out);
    if (status != ST_OK) return status;
    return traceBranch(parabola, step, apex, 0.5 * h, n1, endClearance, side1, out);
  }
  // A node exactly on the apex has side 0, so the other node decides.
  const double side = side0 != 0.0 ? side0 : (side1 != 0.0 ? side1 : 1.0);
  // The trace runs towards the larger clearance, which may be against the edge's own direction.
  if (startClearance <= endClearance)
    return traceBranch(parabola, step, n0, startClearance, n1, endClearance, side, out);
  return traceBranch(parabola, step, n1, endClearance, n0, startClearance, side, out);
}

int ext_appl_vdCollectEdges(double threshold, double step, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  vkitGetInputBox(&minX, &minY, &maxX, &maxY);
  // The larger side of the input's box is the scale, so a 40 by 25 input gives 40; the floor keeps
  // it above zero for an input without extent.
  vkitSetComparisonScale(std::max(kMinComparisonScale, std::max(maxX - minX, maxY - minY)));
  const int count = vkitEdgeCount();
  if (count <= VKIT_FIRST_EDGE) return ST_OK;
  for (int i = VKIT_FIRST_EDGE; i < count; ++i) {
    const VkitEdge *e = vkitGetEdge(i);
    // Deleted edges still occupy their index, so they are skipped here rather than missing from
    // the count.
    if (!e || e->deleted || e->site1 < 0 || e->site2 < 0) continue;
    const VkitNode *a = vkitGetNode(e->start), *b = vkitGetNode(e->end);
    if (!a || !b) continue;
    const bool straight = e->type1 == e->type2 && (e->type1 == VKIT_SITE_POINT || e->type1 == VKIT_SITE_SEGMENT);
    const bool parabolic = (e->type1 == VKIT_SITE_POINT && e->type2 == VKIT_SITE_SEGMENT) ||
                           (e->type1 == VKIT_SITE_SEGMENT && e->type2 == VKIT_SITE_POINT);
    if (!(straight || parabolic) || !ext_appl_vdKeepEdge(threshold, i)) continue;
    const int status = straight ? straightTrace(a->x, a->y, b->x, b->y, out)
                                : ext_appl_vdTraceEdge(step, i, a->clearance, b->clearance, a->x, a->y, b->x,
                                                       b->y, out);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}
