/*
 * Feeds traces to the Voronoi kit as line and arc sites, and maps the kit's normalised coordinates
 * back to world units. Curved segments are first rebuilt as arc records from their three points
 * and then split into pieces. Sites go in with the trace's own coordinates, while points read back
 * from the diagram have to pass through ext_appl_defsToWorld.
 */
#include "trace/voronoi/ext_appl_defs.h"

#include <cmath>

#include "core/cvArc.h"
#include "core/status.h"
#include "platform/voronoi/vkit.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kMinLength = 1e-6;

Point3 positionOf(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }

// Arc sites of at most 90 degrees along the arc record from its start point.
int addArcPieces(const Arc &arc, const Point3 &start) {
  // An end angle at or below the start wraps past zero: 270 to 90 degrees gives 360 - 270 + 90 =
  // 180.
  const double sweep =
      arc.endAngle > arc.startAngle ? arc.endAngle - arc.startAngle : kTwoPi - arc.startAngle + arc.endAngle;
  const double quarter = sweep * 0.6366197723675814;
  int n = 1;
  // The 1e-14 margin keeps a quarter arc with rounding noise in one piece. A sweep of 200 degrees
  // gives ceil(2.22) = 3 pieces.
  if (sweep > 0.5 * 3.14159265358979323846 && std::fabs(sweep - 0.5 * 3.14159265358979323846) > 1e-14)
    n = int(std::ceil(quarter));
  const int orientation = arc.clockwise ? -1 : 1;
  Point3 previous = start;
  for (int i = 1; i <= n; ++i) {
    Point3 q{};
    int status = cvArcEvaluate(&arc.centre, arc.radius, arc.startAngle, arc.endAngle, arc.clockwise,
                               double(i) / double(n), &q, nullptr, nullptr);
    if (status != ST_OK) return status;
    status = vkitAddArc(previous.x, previous.y, q.x, q.y, arc.centre.x, arc.centre.y, orientation);
    if (status != ST_OK) return status;
    // The next piece starts on the very coordinates this one ended on, so neighbouring pieces meet
    // exactly.
    previous = q;
  }
  return ST_OK;
}

}  // namespace

int ext_appl_defsAddTrace(const Trace *trace) {
  if (!trace) return STATUS_ERR(ST_NULL_REF);
  RingNode *cursor = nullptr;
  TraceSegment segment{};
  while (traceNextSegment(trace, &cursor, &segment)) {
    double length = 0.0;
    traceSegmentLength(&segment, &length);
    if (length < kMinLength) continue;  // a length that is not a number goes on to be refused
    int status = ST_OK;
    if (segment.kind == TRACE_SEG_LINE) {
      status = vkitAddSegment(segment.p0->x, segment.p0->y, segment.p1->x, segment.p1->y);
    } else if (segment.kind == TRACE_SEG_ARC || segment.kind == TRACE_SEG_CIRCLE) {
      const Point3 p0 = positionOf(segment.p0), p1 = positionOf(segment.p1), p2 = positionOf(segment.p2);
      Arc arc{};
      status = segment.kind == TRACE_SEG_ARC ? cvArcFrom3Points2D(&p0, &p1, &p2, &arc)
                                             : cvCircleFrom3Points2D(&p0, &p1, &p2, &arc);
      if (status == ST_OK && segment.kind == TRACE_SEG_CIRCLE && arc.clockwise) {
        // The record of a clockwise circle starts at its third point; the pieces start at the first.
        double start = std::atan2(p0.y - arc.centre.y, p0.x - arc.centre.x);
        if (start < 0.0) start += kTwoPi;
        // The angles stay a full turn apart to keep the sweep at 360 degrees: a first point at 90
        // gives end 90 and start -270.
        arc.endAngle = start;
        arc.startAngle = start - kTwoPi;
      }
      if (status == ST_OK) status = addArcPieces(arc, p0);
    }
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

void ext_appl_defsToWorld(double x, double y, double *worldX, double *worldY) {
  double scale = 1.0, shiftX = 0.0, shiftY = 0.0;
  vkitGetNormalisation(&scale, &shiftX, &shiftY);
  // The scale is undone before the shift: scale 0.1 and shift 5 take x = 0.3 to 3 + 5 = 8.
  if (worldX) *worldX = x / scale + shiftX;
  if (worldY) *worldY = y / scale + shiftY;
}
