/*
 * Builds the outline of a turning insert from its dimensions and keeps it in a tool record that
 * can be created, updated, copied, written and read. Creating, updating and reading all pass
 * through buildFromValues, which works on a scratch copy. From there ttoolBuildInsertProfile picks
 * the builder for the insert kind. Most builders list the corners of a sharp polygon and let
 * buildRounded round them, which also gives the nose centre. The result is stored twice, as the
 * outline and as a linearised copy. Further functions derive the tip offset and a holder outline
 * from a finished tool.
 */
#include "machining/ttool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/TRI.h"
#include "core/fileio.h"
#include "core/ring.h"
#include "core/status.h"
#include "core/bslist.h"
#include "trace/TraceOffset.h"
#include "trace/trace_arc.h"
#include "trace/trace_intersect.h"
#include "trace/tracegraph.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

// Degrees to radians, pi / 180. The angles of a tool are in degrees, and dividing by this turns
// radians back into degrees.
constexpr double kDeg = 0.017453292519943295;
// The square root of 3: an equilateral triangle has a side of this many inscribed circle
// diameters.
constexpr double kTriangleSideFactor = 1.732050807568875;

struct Pt {
  double x, y;
};

// The point at this distance from the origin, the angle counted counter-clockwise from the x axis:
// polar(10, 90) is (0, 10) up to rounding.
Pt polar(double length, double degrees) {
  return {length * std::cos(degrees * kDeg), length * std::sin(degrees * kDeg)};
}

// The values a build reads, as ttoolInit takes them.
struct ToolValues {
  // Borrowed text that may be null, which stands for an empty name. It must stay valid until the
  // build is over.
  const char *name;
  double tipRadius, inscribedCircle, thickness, tipLength, tipWidth, length, width, noseLength;
  double chamferAngle, tipAngle, reliefAngle, leadAngle;
  int orientation, programPoint, insertKind;
};

int appendPoint(Trace *trace, double x, double y, int32_t flags) {
  TracePoint p{};
  // Flag 0 marks a corner of straight edges. TRACE_POINT_ARC marks a point within an arc that runs
  // from the point before it to the point after it.
  p.flags = flags;
  p.x = x;
  p.y = y;
  return ringAppend(trace, &p);
}

bool allFinite(const std::vector<Pt> &points) {
  for (const Pt &p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// A closed polygon trace through the points (the last point repeats the first).
int makePolygon(const std::vector<Pt> &points, Trace **out) {
  *out = nullptr;
  // Gathers the bad dimensions of all polygon builders, which divide and take tangents without
  // tests of their own. A diamond with a tip angle of 0 divides by zero, gets infinite corners and
  // is refused here.
  if (!allFinite(points)) return STATUS_ERR(ST_BAD_ARGS);
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  for (const Pt &p : points) {
    status = appendPoint(trace, p.x, p.y, 0);
    if (status != ST_OK) {
      ringFree(&trace);
      return status;
    }
  }
  *out = trace;
  return ST_OK;
}

void translatePoints(std::vector<Pt> &points, double dx, double dy) {
  for (Pt &p : points) {
    p.x += dx;
    p.y += dy;
  }
}

double dist(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The distinct corners of a closed polygon trace, the closing point left out.
std::vector<Pt> cornersOf(const Trace *polygon) {
  std::vector<Pt> v;
  if (const auto *first = static_cast<const RingNode *>(polygon->used)) {
    const RingNode *node = first;
    do {
      const auto *tp = static_cast<const TracePoint *>(node->data);
      // Points closer than 1e-12 to the one before are dropped, and the loop after this one drops
      // the repeated closing point. The callers compute turns from neighbouring corners, and a
      // double point would give a turn of zero.
      if (v.empty() || dist(v.back(), {tp->x, tp->y}) > 1e-12) v.push_back({tp->x, tp->y});
      node = node->next;
    } while (node != first);
  }
  while (v.size() > 1 && dist(v.front(), v.back()) <= 1e-12) v.pop_back();
  return v;
}

// True when p lies inside the polygon or within 1e-12 of its edges.
bool insideOrOn(const std::vector<Pt> &v, Pt p) {
  const size_t n = v.size();
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Pt &a = v[j], &b = v[i];
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // The place of the foot of p on the edge, limited to 0..1 so that it stays between the ends.
    // An edge without length uses its start point.
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) <= 1e-12) return true;
    // Counts the edges crossed by a ray towards larger x; an odd count means inside. Comparing
    // both ends with the same strict test counts a corner once and skips horizontal edges, so dy
    // is not zero in the division.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / dy * dx) inside = !inside;
  }
  return inside;
}

// The grown outline as arcs: every run of three or more points that turns left round one of the
// centres (the convex corners of the shrunk outline) at distance r becomes one arc of radius r
// about it. The trace starts with the arc
// about `first` when there is one.
int fitRoundedArcs(const std::vector<Pt> &grown, const std::vector<Pt> &centres, double r, Pt first, Trace **out) {
  *out = nullptr;
  const size_t n = grown.size();   // distinct points of the closed outline, no closing point
  if (n < 3) return STATUS_ERR(ST_FAILURE);
  // The tolerance grows with the radius, because rounding errors in the distances do as well.
  const double eps = 1e-9 * (1.0 + r);
  auto onCircle = [&](Pt p, Pt c) { return std::fabs(dist(p, c) - r) <= eps; };
  // Cross product of the two spokes from the centre: positive when the step from a to b runs
  // counter-clockwise about c.
  auto turnsLeft = [&](Pt a, Pt b, Pt c) { return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x) > 0.0; };
  // link[i]: the centre about which the step from point i to i + 1 turns left on the circle
  // (two circles of radius r that share two points and turn the same way are one).
  std::vector<long> link(n, -1);
  for (size_t i = 0; i < n; ++i) {
    // The index wraps, so the step from the last point back to the first is classified too.
    const Pt a = grown[i], b = grown[(i + 1) % n];
    for (size_t k = 0; k < centres.size() && link[i] < 0; ++k)
      if (onCircle(a, centres[k]) && onCircle(b, centres[k]) && turnsLeft(a, b, centres[k])) link[i] = long(k);
  }
  // Runs are two or more equal links in a row; start at a point that no run passes through.
  size_t start = n;
  // Starting inside a run would cut its arc in two at the array's end. A point qualifies when its
  // own step has no centre or another centre than the step before it.
  for (size_t i = 0; i < n && start == n; ++i)
    if (link[i] < 0 || link[(i + n - 1) % n] != link[i]) start = i;
  // All steps share one centre, so the outline is a full circle and offers no corner to start
  // from.
  if (start == n) return STATUS_ERR(ST_FAILURE);

  struct Out {
    Pt p;
    bool arc;
    long centre;   // for a segment start: the centre of the arc it starts, else -1
  };
  std::vector<Out> pts;
  for (size_t i = start; i < start + n;) {
    size_t end = i;
    // Steps i to end - 1 share the centre k, so the run covers the points i to end.
    const long k = link[i % n];
    if (k >= 0)
      while (end < start + n && link[end % n] == k) ++end;
    // Two steps, hence three points, are needed for an arc. A single step may be a straight edge
    // whose ends happen to lie on the circle, and it stays straight.
    if (end >= i + 2) {
      const Pt c = centres[size_t(k)], a = grown[i % n], b = grown[end % n];
      const double a0 = std::atan2(a.y - c.y, a.x - c.x);
      // Brought into the range above zero, since these arcs run counter-clockwise. From 135 to
      // -135 degrees the raw difference is -270, which becomes 90, and the middle lies at 180.
      double sweep = std::atan2(b.y - c.y, b.x - c.x) - a0;
      while (sweep <= 0.0) sweep += 2.0 * std::acos(-1.0);
      const double mid = a0 + sweep / 2.0;
      // Stores the start and a point halfway along the arc. The end is not stored here: it opens
      // the next piece, which is why i moves to end and not beyond it.
      pts.push_back({a, false, k});
      pts.push_back({{c.x + r * std::cos(mid), c.y + r * std::sin(mid)}, true, -1});
      i = end;
    } else {
      pts.push_back({grown[i % n], false, -1});
      ++i;
    }
  }
  // The arc about `first` leads.
  size_t lead = 0;
  // Centres are compared by position, within eps. If no arc belongs to the first centre, lead
  // stays 0 and the order is unchanged.
  for (size_t i = 0; i < pts.size(); ++i)
    if (pts[i].centre >= 0 && dist(centres[size_t(pts[i].centre)], first) <= eps) {
      lead = i;
      break;
    }
  // The lead is a start point, so the rotation cannot separate an arc's start from its middle
  // point.
  std::rotate(pts.begin(), pts.begin() + long(lead), pts.end());
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  // Runs one step past the end to repeat the first point and close the trace. That point is the
  // start of a piece, so it is not an arc point.
  for (size_t i = 0; status == ST_OK && i <= pts.size(); ++i) {
    const Out &o = pts[i % pts.size()];
    status = appendPoint(trace, o.p.x, o.p.y, o.arc ? TRACE_POINT_ARC : 0);
  }
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *out = trace;
  return ST_OK;
}

// Rounds the convex corners of a closed counter-clockwise polygon with arcs of radius r: the
// outline shrunk by r and grown back by r, with arcs where the growing turned round a corner
// of the shrunk outline. Concave corners stay sharp; an edge too short for the arcs of both its
// corners loses what no circle of radius r inside the outline reaches. The nose centre is the
// start of the shrunk outline, the centre of the first corner's arc; the rounded outline starts
// where that arc starts.
int ttoolRoundCorners(double tolerance, double r, Trace **outline, double *noseX, double *noseY) {
  // Written as a negated comparison so that NaN takes this path too. The outline stays sharp, and
  // the nose centre is the origin.
  if (!(r > 1e-6)) {
    *noseX = 0.0;
    *noseY = 0.0;
    return ST_OK;
  }
  // Offsets stroke their corners within the tolerance: a nose a billion tolerances wide would
  // take tens of thousands of points a corner, and no insert is one.
  if (!(r <= 1e9 * tolerance)) return STATUS_ERR(ST_BAD_ARGS);
  // Inwards is the left of a counter-clockwise outline (dimensions can mirror a polygon).
  int orientation = 0;
  // The sides given to the offsets below hold for a counter-clockwise outline, so the direction is
  // settled before the corners are copied.
  int status = traceGetOrientation(*outline, &orientation);
  if (status != ST_OK) return status;
  if (orientation == -1) ringReverse(*outline);
  // The sharp corners are kept because grown points that stray outside the polygon are moved back
  // onto them further down.
  const std::vector<Pt> sharp = cornersOf(*outline);
  if (sharp.size() < 3) return STATUS_ERR(ST_FAILURE);
  TraceList inner = nullptr, grown = nullptr;
  // Frees both lists and hands the code through. It serves the error exits and, called with ST_OK,
  // the normal clean-up.
  auto fail = [&](int code) {
    traceFreeList(&inner);
    traceFreeList(&grown);
    return code;
  };
  // Shrinks the outline: side 1 is the left, which is the inside here. A radius too large for the
  // insert leaves nothing, which counts as a failure.
  status = TraceOffsetTrace(1, r, tolerance, nullptr, *outline, &inner);
  if (status != ST_OK) return fail(status);
  if (!inner) return fail(STATUS_ERR(ST_FAILURE));
  Point3 nose{}, tangent{};
  // The shrunk outline starts at the first corner moved inward. For a square of side 10 with its
  // first corner at the origin and r = 1, that is (1, 1).
  status = traceGetEndFrame(0, static_cast<TraceListNode *>(inner)->trace, &nose, &tangent);
  if (status != ST_OK) return fail(status);
  std::vector<Pt> centres;
  for (TraceListNode *node : bslistRecords<TraceListNode>(inner)) {
    const std::vector<Pt> corners = cornersOf(node->trace);
    for (size_t i = 0; corners.size() >= 3 && i < corners.size(); ++i) {   // its convex corners
      const Pt &a = corners[(i + corners.size() - 1) % corners.size()], &b = corners[i],
               &c = corners[(i + 1) % corners.size()];
      // A left turn on a counter-clockwise outline is a convex corner. Arcs of the grown outline
      // turn about these points alone, so concave corners are left out of the centres.
      if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) > 0.0) centres.push_back(b);
    }
    TraceList piece = nullptr;
    // Side 0 is the right, so each shrunk piece grows outward again by the same radius.
    status = TraceOffsetTrace(0, r, tolerance, nullptr, node->trace, &piece);
    if (status != ST_OK) {
      traceFreeList(&piece);
      return fail(status);
    }
    // Appending moves the grown piece into the list, which frees it from then on.
    if (piece) bslistAppendList(piece, &grown);
  }
  // A narrow neck can split the shrunk outline into several pieces whose grown outlines overlap.
  // They are cut where they cross, so that the chaining can join the parts into whole loops.
  if (bslistCount(grown) > 1 && (status = traceListSplitAtIntersections(&grown)) != ST_OK) return fail(status);
  if ((status = tracegraphChainList(1e-6, 1, &grown)) != ST_OK) return fail(status);
  Trace *largest = nullptr;
  // The loop with the largest area is the insert. It is taken out of the list, so the clean-up
  // below does not free it.
  if (!grown || (status = traceListTakeLargest(&grown, &largest)) != ST_OK || !largest)
    return fail(status != ST_OK ? status : STATUS_ERR(ST_FAILURE));
  fail(ST_OK);
  std::vector<Pt> points = cornersOf(largest);
  ringFree(&largest);
  // The shrunk outline turns round each concave corner on chords of a circle of radius r, so
  // growing it back pushes the corner out by up to the chords' sagitta: what lies outside the
  // polygon is that corner.
  for (Pt &p : points) {
    if (insideOrOn(sharp, p)) continue;
    const Pt *nearest = &sharp.front();
    for (const Pt &c : sharp)
      if (dist(c, p) < dist(*nearest, p)) nearest = &c;
    // The stray part beside a concave corner is small. A point farther from its nearest corner
    // than two tolerances is a sign of another problem, so the build fails instead of bending the
    // outline.
    if (dist(*nearest, p) > 2.0 * tolerance) return STATUS_ERR(ST_FAILURE);
    p = *nearest;
  }
  // Several points may have been moved onto the same corner. They are merged again, because
  // fitRoundedArcs needs distinct points.
  std::vector<Pt> distinct;
  for (const Pt &p : points)
    if (distinct.empty() || dist(distinct.back(), p) > 1e-12) distinct.push_back(p);
  while (distinct.size() > 1 && dist(distinct.front(), distinct.back()) <= 1e-12) distinct.pop_back();
  Trace *rounded = nullptr;
  status = fitRoundedArcs(distinct, centres, r, {nose.x, nose.y}, &rounded);
  if (status != ST_OK) return status;
  // The caller's outline is replaced after everything has succeeded. On an earlier failure it
  // still holds the sharp polygon, possibly reversed.
  ringFree(outline);
  *outline = rounded;
  *noseX = nose.x;
  *noseY = nose.y;
  return ST_OK;
}

// A polygon that the corner rounding follows.
int buildRounded(double tolerance, const std::vector<Pt> &points, double r, Trace **outline, double *noseX, double *noseY) {
  // The common end of the polygon builders. The corner listed first decides the nose centre, so
  // the order of a builder's points matters. On failure no outline is left for the caller to free.
  int status = makePolygon(points, outline);
  if (status != ST_OK) return status;
  status = ttoolRoundCorners(tolerance, r, outline, noseX, noseY);
  if (status != ST_OK) ringFree(outline);
  return status;
}

// The centre lies at (0, r), so the circle touches the x axis at the origin and the nose centre is
// the circle's own.
int ttoolBuildCircle(double tolerance, const TurnTool *tool, Trace **outline, double *noseX, double *noseY) {
  const double r = tool->tipRadius;
  if (!(r >= 1e-14) || !std::isfinite(r)) return STATUS_ERR(ST_FAILURE);
  const Point3 centre{0.0, r, 0.0}, xDir{1.0, 0.0, 0.0}, normal{0.0, 0.0, 1.0};
  int status = traceCreateCircle(&centre, r, &xDir, &normal, outline);
  if (status != ST_OK) return status;
  // The circle is turned into chords in place, so this outline holds no arcs afterwards.
  status = traceLinearizeInPlace(tolerance, *outline);
  if (status != ST_OK) {
    ringFree(outline);
    return status;
  }
  *noseX = 0.0;
  *noseY = r;
  return ST_OK;
}

int ttoolBuildDiamond(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double d = t->inscribedCircle, a = t->tipAngle, q = t->reliefAngle;
  const double half = a / 2.0 * kDeg;
  // The side of a rhombus around a circle of diameter d is d / sin(a), written with the half
  // angle. For d = 12.7 and a = 80, the side is about 12.90 and the long diagonal about 19.76.
  const double s = (d / 2.0) / (std::sin(half) * std::cos(half));
  const double diag = d / std::sin(half);
  // The tip lies at the origin. The relief angle turns the whole shape, and the far corner lies on
  // the bisector of the tip angle.
  const std::vector<Pt> pts{{0, 0}, polar(s, q), polar(diag, q + a / 2.0), polar(s, q + a), {0, 0}};
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

int ttoolBuildTriangle(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  // An inscribed circle of 10 gives a side of about 17.32. The tip angle is not used, because the
  // corners are 60 degrees by construction.
  const double side = t->inscribedCircle * kTriangleSideFactor, q = t->reliefAngle;
  const std::vector<Pt> pts{{0, 0}, polar(side, q), polar(side, q + 60.0), {0, 0}};
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

int ttoolBuildTrigon(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double d = t->inscribedCircle, a = t->tipAngle, q = t->reliefAngle;
  // Half of what the tip angle has beyond 60 degrees: 10 for a tip of 80. The shape is an
  // equilateral triangle whose side middles are pushed outward, and h is the angle between a
  // triangle side and the real edge.
  const double hDeg = (a - 60.0) / 2.0, h = hDeg * kDeg;
  const double big = std::tan(h) + std::tan(30.0 * kDeg);
  // f is how far a side's middle is pushed out, e the triangle's side, g the edge from the tip to
  // a pushed middle, and k the triangle's height. For d = 10 and a tip of 80 they are about 1.17,
  // 13.27, 6.74 and 11.49.
  const double f = std::tan(h) * (d / 2.0) / big;
  const double e = d / big;
  // A tip angle of 60 makes both f and the sine zero. The quotient is then not a number, and
  // makePolygon refuses the points.
  const double g = f / std::sin(h);
  const double k = e * std::sqrt(3.0) / 2.0;
  // Tip corners and pushed middles alternate. The middle opposite the tip lies on the bisector, at
  // the height plus the push.
  const std::vector<Pt> pts{{0, 0},
                            polar(g, q),
                            polar(e, q + hDeg),
                            polar(k + f, q + hDeg + 30.0),
                            polar(e, q + hDeg + 60.0),
                            polar(g, q + a),
                            {0, 0}};
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

int ttoolBuildSquare(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  // Sized by the length, not by the inscribed circle. The far corner is the diagonal, 45 degrees
  // beyond the first edge.
  const double l = t->length, q = t->reliefAngle;
  const std::vector<Pt> pts{{0, 0}, polar(l, q), polar(l * std::sqrt(2.0), q + 45.0), polar(l, q + 90.0), {0, 0}};
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

int ttoolBuildRectangle(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double l = t->length, w = t->width, q = t->reliefAngle;
  // The angle of the diagonal, in degrees. For 40 by 30 it is about 36.87, and the far corner lies
  // 50 from the tip.
  const double phi = std::atan(w / l) / kDeg;
  const std::vector<Pt> pts{{0, 0}, polar(l, q), polar(std::sqrt(l * l + w * w), q + phi), polar(w, q + 90.0), {0, 0}};
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

int ttoolBuildParallelogram(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double l = t->length, w = t->width, a = t->tipAngle, q = t->reliefAngle;
  // The height of the slanted side and the reach of the far corner give the diagonal. With l = 20,
  // w = 10 and a tip of 60, the height is about 8.66, the reach 25, the angle 19.1 degrees and the
  // diagonal about 26.46.
  const double hh = w * std::sin(a * kDeg);
  const double phi = std::atan(hh / (w * std::cos(a * kDeg) + l));
  const double diag = hh / std::sin(phi);
  const std::vector<Pt> pts{{0, 0}, polar(l, q), polar(diag, q + phi / kDeg), polar(w, q + a), {0, 0}};
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

// A six-cornered blade with a point at each end. The half width and the full tip angle give the
// height of a point: 3 and 60 degrees make about 5.20. With a length of 20 the shoulders lie near
// 5.20 and 14.80.
std::vector<Pt> threadPoints(double hw, double a, double *length) {
  const double hh = hw / std::tan(a / 2.0 * kDeg);
  const double l = *length;
  return {{0, 0}, {hw, hh}, {hw, l - hh}, {0, l}, {-hw, l - hh}, {-hw, hh}, {0, 0}};
}

int ttoolBuildLTThread(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  double l = t->length;
  // The width comes from the tip width here, while ttoolBuildKThread takes the tool's width.
  return buildRounded(tolerance, threadPoints(t->tipWidth / 2.0, t->tipAngle, &l), t->tipRadius, outline, noseX, noseY);
}

int ttoolBuildKThread(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double hw = t->width / 2.0;
  const double hh = hw / std::tan(t->tipAngle / 2.0 * kDeg);
  double l = t->length;
  // The blade must be long enough for both points, or the shoulders would cross. With heights of
  // 5.20, a length of 8 becomes about 10.39, and the shape becomes a diamond. The longer value is
  // used for the outline and not stored in the tool.
  if (2.0 * hh > l) l = 2.0 * hh;
  int status = buildRounded(tolerance, threadPoints(hw, t->tipAngle, &l), t->tipRadius, outline, noseX, noseY);
  // The centre found by the rounding is replaced. A 60 degree tip with radius 1 would put it at
  // (0, 2), while this kind reports (0, 1), one radius above the sharp tip.
  if (status != ST_OK) return status;
  *noseX = 0.0;
  *noseY = t->tipRadius;
  return ST_OK;
}

int ttoolBuildGroove(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double tw = t->tipWidth, tl = t->tipLength, w = t->width, l = t->length, r = t->tipRadius;
  // A narrow tip of width tw up to the height tl, with a wider body above it. Both share the left
  // edge at x = 0.
  const std::vector<Pt> pts{{0, 0}, {tw, 0}, {tw, tl}, {w, tl}, {w, l}, {0, l}, {0, 0}};
  int status = buildRounded(tolerance, pts, r, outline, noseX, noseY);
  if (status != ST_OK) return status;
  // The program point moves the nose centre to the left, the middle or the right of the tip. For a
  // tip width of 4 and a radius of 0.4, x becomes 0.4, 2 or 3.6. Other values keep the centre
  // found by the rounding.
  switch (t->programPoint) {
    case 0: *noseX = r; *noseY = r; break;
    case 1: *noseX = tw / 2.0; *noseY = r; break;
    case 2: *noseX = tw - r; *noseY = r; break;
    default: break;
  }
  return ST_OK;
}

int ttoolBuildGrooveChamfer(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double tw = t->tipWidth, tl = t->tipLength, w = t->width, l = t->length;
  // A slope of 90 degrees or more has no chamfer height.
  const double cosine = std::cos(t->chamferAngle * kDeg);
  if (!(std::fabs(cosine) > 1e-12)) return STATUS_ERR(ST_BAD_ARGS);
  // How far the left end of the cutting edge is raised: a tip width of 4 at 15 degrees gives about
  // 1.07.
  const double c = tw * std::tan(t->chamferAngle * kDeg);
  std::vector<Pt> pts{{0, c}, {tw, 0}, {tw, tl}, {w, tl}, {w, l}, {0, l}, {0, c}};
  // Moves the lower right corner, the deepest point of the tip, to the origin.
  translatePoints(pts, -tw, 0.0);
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

int ttoolBuildGrooveAngle(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double tw = t->tipWidth, tl = t->tipLength, w = t->width, l = t->length, n = t->noseLength;
  // Half the width of the pointed nose where it meets the flat part of the tip. A nose length of 2
  // at 60 degrees gives about 1.15, so on a tip width of 6 the nose runs from about 1.85 to 4.15.
  const double tn = std::tan(t->tipAngle / 2.0 * kDeg) * n;
  std::vector<Pt> pts{{0, n},  {tw / 2.0 - tn, n}, {tw / 2.0, 0}, {tw / 2.0 + tn, n}, {tw, n},
                      {tw, tl}, {w, tl},           {w, l},        {0, l},            {0, n}};
  // Centres the tip on x = 0, which puts the point of the nose at the origin.
  translatePoints(pts, -tw / 2.0, 0.0);
  return buildRounded(tolerance, pts, t->tipRadius, outline, noseX, noseY);
}

// Kinds 46 and 47 share this outline.
int ttoolBuildGrooveRadius(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double tw = t->tipWidth, tl = t->tipLength, w = t->width, l = t->length, r = t->tipRadius;
  // The height from the arc's centre up to the tip's side edges, squared. A radius of 5 and a tip
  // width of 6 give 25 - 9 = 16, so e is 4 and the arc ends at y = 9. A tip wider than twice the
  // radius has no such arc and is refused.
  const double square = r * r - tw * tw / 4.0;
  if (!(r > 1e-14) || !(square >= 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  const double e = std::sqrt(square);
  const double hw = tw / 2.0;
  const std::vector<Pt> pts{{-hw, r + e}, {0, 0},     {hw, r + e}, {hw, tl},
                            {w - hw, tl}, {w - hw, l}, {-hw, l},    {-hw, r + e}};
  int status = makePolygon(pts, outline);
  if (status != ST_OK) return status;
  // The second point lies in the arc about (0, r) that passes below.
  auto *arcPoint = static_cast<TracePoint *>(ringGetAt(*outline, 1));
  arcPoint->flags = TRACE_POINT_ARC;
  // The polygon is not passed to the rounding, because its one arc already is the cutting edge.
  // Flattening it must wait until the point carries its arc flag.
  status = traceLinearizeInPlace(tolerance, *outline);
  if (status != ST_OK) {
    ringFree(outline);
    return status;
  }
  *noseX = 0.0;
  *noseY = r;
  return ST_OK;
}

int ttoolBuildGrooveRound(double tolerance, const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  return ttoolBuildGrooveRadius(tolerance, t, outline, noseX, noseY);
}

// A plain rectangle without rounding, which is why it takes no tolerance. The program point
// selects which place of the lower edge lies at x = 0: the left corner, the middle for 1 or the
// right corner for 2.
int ttoolBuildPartOff(const TurnTool *t, Trace **outline, double *noseX, double *noseY) {
  const double w = t->width, l = t->length;
  std::vector<Pt> pts{{0, 0}, {w, 0}, {w, l}, {0, l}, {0, 0}};
  if (t->programPoint == 2) translatePoints(pts, -w, 0.0);
  else if (t->programPoint == 1) translatePoints(pts, -w / 2.0, 0.0);
  int status = makePolygon(pts, outline);
  if (status != ST_OK) return status;
  *noseX = 0.0;
  *noseY = 0.0;
  return ST_OK;
}

void freeOutlines(TurnTool *tool) {
  ringFree(&tool->outline);
  ringFree(&tool->linearOutline);
}

void copyValues(const ToolValues &v, TurnTool *tool) {
  // The whole array is cleared first, because writeRecord stores all its bytes and remains of a
  // longer old name would reach the file. The caller has checked that the name fits with its
  // terminator.
  std::memset(tool->name, 0, sizeof tool->name);
  if (v.name) std::memcpy(tool->name, v.name, std::strlen(v.name));
  tool->tipRadius = v.tipRadius;
  tool->inscribedCircle = v.inscribedCircle;
  tool->thickness = v.thickness;
  tool->tipLength = v.tipLength;
  tool->tipWidth = v.tipWidth;
  tool->length = v.length;
  tool->width = v.width;
  tool->noseLength = v.noseLength;
  tool->chamferAngle = v.chamferAngle;
  tool->tipAngle = v.tipAngle;
  tool->reliefAngle = v.reliefAngle;
  tool->leadAngle = v.leadAngle;
  tool->orientation = v.orientation;
  tool->programPoint = v.programPoint;
  tool->insertKind = v.insertKind;
}

// Fills the values and builds fresh outlines on a scratch copy, and puts the copy in place only
// when everything succeeded: a failed build leaves the record (values, outlines, stamp) as it was.
int buildFromValues(const ToolValues &v, TurnTool *tool) {
  if (v.name && std::strlen(v.name) >= sizeof tool->name) return STATUS_ERR(ST_BAD_ARGS);
  double tolerance = 0.0;
  int status = bsGetTolerance(7, &tolerance);
  if (status != ST_OK) return status;
  // The same negated form as elsewhere, so a tolerance that is not a number is refused as well.
  if (!(tolerance >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);

  auto *scratch = static_cast<TurnTool *>(std::malloc(sizeof(TurnTool)));
  if (!scratch) return STATUS_ERR(ST_NO_MEMORY);
  // Brings along the fields that no build value covers, such as the tool number, the material and
  // the comments.
  std::memcpy(scratch, tool, sizeof(TurnTool));
  // The scratch copy must not share the tool's outlines. ttoolBuildInsertProfile frees the ones it
  // finds, and those still belong to the tool.
  scratch->outline = nullptr;
  scratch->linearOutline = nullptr;
  // Writing into the copy also lets the name point into the tool's own record, which is untouched
  // so far.
  copyValues(v, scratch);
  status = ttoolBuildInsertProfile(tolerance, scratch);
  if (status != ST_OK) {
    freeOutlines(scratch);
    std::free(scratch);
    return status;
  }
  // The old outlines go first, since the copy overwrites the pointers to them. Afterwards the new
  // ones belong to the tool, and the scratch record is freed without them.
  freeOutlines(tool);
  std::memcpy(tool, scratch, sizeof(TurnTool));
  std::free(scratch);
  tool->stamp = TRINextStamp();
  return ST_OK;
}

void setOffset(Point3 *out, double x, double z) {
  out->x = x;
  out->y = 0.0;
  out->z = z;
}

int makeCounterClockwise(Trace *trace) {
  int orientation = 0;
  int status = traceGetOrientation(trace, &orientation);
  if (status != ST_OK) return status;
  // Clockwise outlines are reversed in place; any other answer leaves the order alone.
  if (orientation == -1) ringReverse(trace);
  return ST_OK;
}

int appendPolygon(Trace *out, const std::vector<Point3> &points) {
  for (const Point3 &p : points) {
    TracePoint tp{};
    tp.x = p.x;
    tp.y = p.y;
    tp.z = p.z;
    int status = ringAppend(out, &tp);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

Point3 add(const Point3 &p, double dx, double dy) { return {p.x + dx, p.y + dy, p.z}; }

}  // namespace

int ttoolCreate(const char *name, double tipRadius, double inscribedCircle, double thickness, double tipLength,
                double tipWidth, double length, double width, double noseLength, double chamferAngle,
                double tipAngle, double reliefAngle, double leadAngle, int orientation, int programPoint,
                int insertKind, TurnTool **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory matters: buildFromValues frees the outlines it finds in the record, so they have
  // to start as null.
  auto *tool = static_cast<TurnTool *>(std::calloc(1, sizeof(TurnTool)));
  if (!tool) return STATUS_ERR(ST_NO_MEMORY);
  int status = ttoolInit(name, tipRadius, inscribedCircle, thickness, tipLength, tipWidth, length, width, noseLength,
                         chamferAngle, tipAngle, reliefAngle, leadAngle, orientation, programPoint, insertKind, tool);
  if (status != ST_OK) {
    ttoolFree(&tool);
    return status;
  }
  *out = tool;
  return ST_OK;
}

// The record must be zeroed or already built, because its outline pointers are freed when the
// build succeeds. Raw memory will not do.
int ttoolInit(const char *name, double tipRadius, double inscribedCircle, double thickness, double tipLength,
              double tipWidth, double length, double width, double noseLength, double chamferAngle, double tipAngle,
              double reliefAngle, double leadAngle, int orientation, int programPoint, int insertKind,
              TurnTool *tool) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  // Filled by position, so the order must follow the struct, with tip length before tip width and
  // length before width. A swap among these doubles would compile without complaint.
  const ToolValues v{name,         tipRadius, inscribedCircle, thickness,   tipLength,   tipWidth,
                     length,       width,     noseLength,      chamferAngle, tipAngle,   reliefAngle,
                     leadAngle,    orientation, programPoint,  insertKind};
  return buildFromValues(v, tool);
}

int ttoolUpdate(const char *name, double tipRadius, double inscribedCircle, double thickness, double tipLength,
                double tipWidth, double length, double width, double noseLength, double chamferAngle,
                double tipAngle, double reliefAngle, double leadAngle, int orientation, int programPoint,
                int insertKind, TurnTool **tool) {
  if (!tool || !*tool) return STATUS_ERR(ST_BAD_ARGS);
  return ttoolInit(name, tipRadius, inscribedCircle, thickness, tipLength, tipWidth, length, width, noseLength,
                   chamferAngle, tipAngle, reliefAngle, leadAngle, orientation, programPoint, insertKind, *tool);
}

int ttoolFree(TurnTool **tool) {
  // A null tool is reported as a bad argument here, while stockFree takes it as success.
  if (!tool || !*tool) return STATUS_ERR(ST_BAD_ARGS);
  freeOutlines(*tool);
  std::free(*tool);
  *tool = nullptr;
  return ST_OK;
}

int ttoolCopy(const TurnTool *source, TurnTool **out) {
  if (!source || !out) return STATUS_ERR(ST_BAD_ARGS);
  auto *copy = static_cast<TurnTool *>(std::malloc(sizeof(TurnTool)));
  if (!copy) return STATUS_ERR(ST_NO_MEMORY);
  // Copies the plain fields, the stamp among them, so a copy counts as the same state as its
  // source.
  std::memcpy(copy, source, sizeof(TurnTool));
  // Nulled before anything can fail: freeing a half-made copy must not release the outlines of the
  // source.
  copy->outline = nullptr;
  copy->linearOutline = nullptr;
  int status = ST_OK;
  if (source->outline) status = traceCopy(source->outline, &copy->outline);
  if (status == ST_OK && source->linearOutline) status = traceCopy(source->linearOutline, &copy->linearOutline);
  if (status != ST_OK) {
    ttoolFree(&copy);
    return status;
  }
  *out = copy;
  return ST_OK;
}

// Builds both outlines into locals first and touches the tool at the end, so a failure leaves it
// as it was. The stamp is left to the caller.
int ttoolBuildInsertProfile(double tolerance, TurnTool *tool) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  Trace *outline = nullptr;
  double noseX = 0.0, noseY = 0.0;
  int status = ST_OK;
  switch (tool->insertKind) {
    case TURN_INSERT_CIRCULAR: status = ttoolBuildCircle(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_DIAMOND: status = ttoolBuildDiamond(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_TRIANGULAR: status = ttoolBuildTriangle(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_TRIGON: status = ttoolBuildTrigon(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_SQUARE: status = ttoolBuildSquare(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_RECTANGULAR: status = ttoolBuildRectangle(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_PARALLELOGRAM: status = ttoolBuildParallelogram(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_LT_THREAD: status = ttoolBuildLTThread(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_THREAD: status = ttoolBuildKThread(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_GROOVE: status = ttoolBuildGroove(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_GROOVE_CHAMFER: status = ttoolBuildGrooveChamfer(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_GROOVE_ANGLE: status = ttoolBuildGrooveAngle(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_GROOVE_RADIUS:
      status = ttoolBuildGrooveRadius(tolerance, tool, &outline, &noseX, &noseY);
      break;
    case TURN_INSERT_GROOVE_ROUND: status = ttoolBuildGrooveRound(tolerance, tool, &outline, &noseX, &noseY); break;
    case TURN_INSERT_PART_OFF: status = ttoolBuildPartOff(tool, &outline, &noseX, &noseY); break;
    default: break;   // no outline: the linearisation below fails with -9
  }
  if (status != ST_OK) return status;
  if (outline) {
    // Builders that skip the rounding, or whose radius is tiny, have not settled the direction
    // yet, and dimensions can mirror a polygon.
    status = makeCounterClockwise(outline);
    if (status != ST_OK) {
      ringFree(&outline);
      return status;
    }
  }
  Trace *linear = nullptr;
  status = traceLinearize(tolerance, outline, &linear);
  if (status != ST_OK) {
    ringFree(&outline);
    return status;
  }
  ringFree(&tool->outline);
  ringFree(&tool->linearOutline);
  // Both traces now belong to the tool, and the nose centre is stored with them so that the three
  // always match.
  tool->outline = outline;
  tool->linearOutline = linear;
  tool->noseCentreX = noseX;
  tool->noseCentreY = noseY;
  return ST_OK;
}

int ttoolIsGroove(const TurnTool *tool) {
  // Relies on the groove kinds having consecutive numbers. A kind inserted into that range would
  // count as a groove.
  return tool && tool->insertKind >= TURN_INSERT_GROOVE && tool->insertKind <= TURN_INSERT_GROOVE_ROUND ? 1 : 0;
}

int ttoolIsThread(const TurnTool *tool) {
  return tool && (tool->insertKind == TURN_INSERT_LT_THREAD || tool->insertKind == TURN_INSERT_THREAD) ? 1 : 0;
}

int ttoolIsParting(const TurnTool *tool) { return tool && tool->insertKind == TURN_INSERT_PART_OFF ? 1 : 0; }

void ttoolGetTipOffset(int approachType, const TurnTool *tool, Point3 *out) {
  if (!out) return;
  // Set first, so each early return below gives a zero offset: no tool, no radius, a thread
  // insert, or a combination without an entry.
  setOffset(out, 0.0, 0.0);
  if (!tool) return;
  const double r = tool->tipRadius;
  if (!(r > 1e-14) || ttoolIsThread(tool)) return;
  if (!ttoolIsGroove(tool) && !ttoolIsParting(tool)) {
    // The offset shifts by one radius in x and z, with signs from the approach and the
    // orientation. Approach 0 with orientation 1 and a radius of 0.8 gives x = -0.8 and z = 0.8.
    if (approachType == 0) {
      if (tool->orientation == 0) setOffset(out, -r, -r);
      else if (tool->orientation == 1) setOffset(out, -r, r);
    } else if (approachType == 2) {
      // This approach does not look at the orientation.
      setOffset(out, -r, -r);
    } else if (approachType == 1) {
      if (tool->orientation == 2) setOffset(out, r, -r);
      else if (tool->orientation == 3) setOffset(out, r, r);
    }
    return;
  }
  // Rows are program points and columns approaches; each pair holds the factors for x and z. The
  // centre point with approach 2 and a radius of 0.4 gives (0, -0.4), since a centred tip needs no
  // sideways shift.
  static const double table[3][3][2] = {
      // approach 0        approach 1      approach 2
      {{-1, -1}, {1, 1}, {1, -1}},    // left
      {{-1, 0}, {1, 0}, {0, -1}},     // center
      {{-1, 1}, {1, -1}, {-1, -1}},   // right
  };
  // Both values index the table directly, so anything outside 0..2 has to leave here.
  if (tool->programPoint < 0 || tool->programPoint > 2 || approachType < 0 || approachType > 2) return;
  const double *f = table[tool->programPoint][approachType];
  setOffset(out, f[0] * r, f[1] * r);
}

int ttoolBuildOutline(int approachType, const TurnTool *tool, const Trace *insertOutline, Trace *out) {
  if (!out || !tool || !insertOutline) return STATUS_ERR(ST_BAD_ARGS);
  // Empties the output before the insert is measured, so the two must be different traces. An
  // unknown approach therefore yields an empty trace and ST_OK.
  ringReleaseAll(out);
  if (approachType < 0 || approachType > 2) return ST_OK;
  BBox box;
  bsInitBox(&box);
  traceGetBBox(insertOutline, &box);
  const Point3 c{(box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0, (box.minZ + box.maxZ) / 2.0};
  // The holder has no dimensions of its own. All its sizes are multiples of the insert's width and
  // height.
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  const bool special = ttoolIsThread(tool) || ttoolIsGroove(tool) || ttoolIsParting(tool);
  std::vector<Point3> pts;
  bool orient = false;
  if (special) {
    if (approachType != 1) {
      // The holder starts at the left edge: at mid height for threads, at the top for parting
      // inserts, and one tip length above the bottom for grooves, so that the tip stays clear.
      Point3 b{box.minX, c.y, 0.0};
      if (ttoolIsParting(tool)) b.y = box.maxY;
      else if (ttoolIsGroove(tool)) b.y = box.minY + tool->tipLength;
      pts = {b, add(b, 2 * w, 0), add(b, 2 * w, 3 * h), add(b, 0, 3 * h), b};
    } else {
      const Point3 b{box.maxX, box.maxY, 0.0};
      // For approach 1 the holder lies to the left of the insert, three heights long and one width
      // tall. These corners run clockwise, so the order is corrected at the end.
      pts = {b, add(b, 0, -w), add(b, -3 * h, -w), add(b, -3 * h, 0), b};
      orient = true;
    }
  } else {
    // An angle of zero counts as not given and falls back to 45 or 135 degrees. A lead angle of 30
    // gives a direction of 60.
    const double a1 = (tool->reliefAngle == 0.0 ? 45.0 : tool->reliefAngle) * kDeg;
    const double a2 = (tool->leadAngle == 0.0 ? 135.0 : 90.0 - tool->leadAngle) * kDeg;
    const Point3 z{c.x + w * std::cos(a1), c.y + w * std::sin(a1), c.z};
    const Point3 p{c.x + w * std::cos(a2), c.y + w * std::sin(a2), c.z};
    if (approachType != 1) {
      // The holder leaves the insert's centre along both directions and then runs straight up,
      // four insert heights beyond z. For approach 1 it runs towards larger x instead.
      pts = {c, z, add(z, 0, 4 * h), {p.x, z.y + 4 * h, c.z}, p, c};
    } else {
      pts = {c, z, add(z, 4 * h, 0), add(z, 4 * h, w), {p.x, z.y + w, c.z}, p, c};
      orient = true;
    }
  }
  int status = appendPolygon(out, pts);
  if (status == ST_OK && orient) status = makeCounterClockwise(out);
  return status;
}

namespace {

int writeRecord(SafeWriter *w, const TurnTool *t) {
  // A leading block of zeros: 1 + 4 * 4 + 10 * 8 = 97 bytes. ttoolRead skips the same number, so
  // both must change together.
  binWriteUInt8(w, 0);
  for (int i = 0; i < 4; ++i) binWriteInt32(w, 0);
  for (int i = 0; i < 10; ++i) binWriteDouble(w, 0.0);
  binWriteInt32(w, t->stamp);
  // Text arrays are written at full size, which keeps the record's length independent of the
  // texts.
  binWriteBytes(w, t->name, sizeof t->name);
  binWriteBytes(w, t->userToolFile, sizeof t->userToolFile);
  binWriteInt32(w, t->reserved1);
  binWriteInt32(w, t->reserved2);
  binWriteInt32(w, t->insertKind);
  binWriteInt32(w, t->toolNumber);
  binWriteInt32(w, t->materialIndex);
  binWriteBytes(w, t->materialName, sizeof t->materialName);
  binWriteInt32(w, t->coolant);
  binWriteBytes(w, t->comments, sizeof t->comments);
  // This order is the file's, with tip width before tip length and width before length, and it
  // differs from ToolValues. The pointer list in ttoolRead must match it entry by entry.
  const double dims[12] = {t->tipRadius, t->inscribedCircle, t->thickness, t->tipWidth,   t->tipLength, t->width,
                           t->length,    t->noseLength,      t->tipAngle,  t->reliefAngle, t->leadAngle, t->chamferAngle};
  for (double d : dims) binWriteDouble(w, d);
  binWriteInt32(w, t->offsetRegister);
  binWriteInt32(w, t->cutcomRegister);
  binWriteInt32(w, t->orientation);
  binWriteInt32(w, t->programPoint);
  // A closing block of zeros, 23 * 8 + 24 * 4 = 280 bytes, which the reader skips as well.
  for (int i = 0; i < 23; ++i) binWriteDouble(w, 0.0);
  for (int i = 0; i < 24; ++i) binWriteInt32(w, 0);
  return w->failed;   // the first failed field, if any
}

bool knownKind(int kind) {
  // Two separate ranges: numbers between the parallelogram and the first thread kind belong to no
  // insert and are refused.
  return (kind >= TURN_INSERT_CIRCULAR && kind <= TURN_INSERT_PARALLELOGRAM) ||
         (kind >= TURN_INSERT_LT_THREAD && kind <= TURN_INSERT_PART_OFF);
}

}  // namespace

int ttoolWrite(FILE *stream, const TurnTool *tool) {
  if (!tool) return ST_OK;
  if (!stream) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  // The writer borrows the caller's stream for this one record and is detached from it again
  // before it goes out of scope.
  writer.file = stream;
  const int status = writeRecord(&writer, tool);
  writer.file = nullptr;
  return status == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

int ttoolRead(double /*version*/, FILE *stream, TurnTool **out) {
  // Without a stream the call succeeds and leaves the output untouched, so the caller has to set
  // its pointer beforehand.
  if (!stream) return ST_OK;
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *tool = static_cast<TurnTool *>(std::calloc(1, sizeof(TurnTool)));
  if (!tool) return STATUS_ERR(ST_NO_MEMORY);
  BinReader r;
  // The reader is limited to the size of one record, so it cannot run into the data that follows.
  binReaderInit(&r, stream, TTOOL_FILE_RECORD_SIZE);
  // Each step runs only while the status is good, so the first failed read skips all the others
  // and one test at the end is enough.
  int st = binSkip(&r, 1 + 4 * 4 + 10 * 8);
  int32_t stamp = 0;
  if (st == ST_OK) st = binReadInt32(&r, &stamp);
  if (st == ST_OK) st = binReadBytes(&r, tool->name, sizeof tool->name);
  if (st == ST_OK) st = binReadBytes(&r, tool->userToolFile, sizeof tool->userToolFile);
  if (st == ST_OK) st = binReadInt32(&r, &tool->reserved1);
  if (st == ST_OK) st = binReadInt32(&r, &tool->reserved2);
  if (st == ST_OK) st = binReadInt32(&r, &tool->insertKind);
  if (st == ST_OK) st = binReadInt32(&r, &tool->toolNumber);
  if (st == ST_OK) st = binReadInt32(&r, &tool->materialIndex);
  if (st == ST_OK) st = binReadBytes(&r, tool->materialName, sizeof tool->materialName);
  if (st == ST_OK) st = binReadInt32(&r, &tool->coolant);
  if (st == ST_OK) st = binReadBytes(&r, tool->comments, sizeof tool->comments);
  double *dims[12] = {&tool->tipRadius, &tool->inscribedCircle, &tool->thickness, &tool->tipWidth,
                      &tool->tipLength, &tool->width,           &tool->length,    &tool->noseLength,
                      &tool->tipAngle,  &tool->reliefAngle,     &tool->leadAngle, &tool->chamferAngle};
  for (double *d : dims)
    if (st == ST_OK) st = binReadDouble(&r, d);
  if (st == ST_OK) st = binReadInt32(&r, &tool->offsetRegister);
  if (st == ST_OK) st = binReadInt32(&r, &tool->cutcomRegister);
  if (st == ST_OK) st = binReadInt32(&r, &tool->orientation);
  if (st == ST_OK) st = binReadInt32(&r, &tool->programPoint);
  if (st == ST_OK) st = binSkip(&r, 23 * 8 + 24 * 4);
  if (st != ST_OK) {
    // No outline exists yet, so freeing the record alone is enough.
    std::free(tool);
    return STATUS_ERR(ST_READ_FAILED);
  }
  // Texts always end within their arrays, whatever the file holds.
  tool->name[sizeof tool->name - 1] = '\0';
  tool->userToolFile[sizeof tool->userToolFile - 1] = '\0';
  tool->materialName[sizeof tool->materialName - 1] = '\0';
  tool->comments[sizeof tool->comments - 1] = '\0';
  // The stamp must be one the change counter accepts (reading it raises the counter).
  bool damaged = !knownKind(tool->insertKind) || TRIRaiseStampCounter(stamp) < 0;
  // Infinite and undefined dimensions are refused here, before any builder computes with them.
  for (double *d : dims) damaged = damaged || !std::isfinite(*d);
  if (damaged) {
    std::free(tool);
    return STATUS_ERR(ST_READ_FAILED);
  }
  const ToolValues v{nullptr,           tool->tipRadius,   tool->inscribedCircle, tool->thickness,
                     tool->tipLength,   tool->tipWidth,    tool->length,          tool->width,
                     tool->noseLength,  tool->chamferAngle, tool->tipAngle,       tool->reliefAngle,
                     tool->leadAngle,   tool->orientation, tool->programPoint,    tool->insertKind};
  // The build clears and refills the name array, so its bytes are kept aside and put back
  // afterwards.
  char name[sizeof tool->name];
  std::memcpy(name, tool->name, sizeof name);
  ToolValues withName = v;
  withName.name = name;
  // The file holds dimensions but no outlines; they are built here in the same way as for a new
  // tool.
  st = buildFromValues(withName, tool);
  if (st != ST_OK) {
    freeOutlines(tool);
    std::free(tool);
    // Dimensions that give no insert are a damaged record; other failures pass as they are.
    if (st == ST_FAILURE || st == ST_BAD_ARGS || st == ST_NULL_REF) return STATUS_ERR(ST_READ_FAILED);
    return st;
  }
  // The name array comes back exactly as read (bytes after the terminator included).
  std::memcpy(tool->name, name, sizeof name);
  // The build has given the tool a fresh stamp. The stored one replaces it, so a tool that was
  // read counts as the same state as when it was written.
  tool->stamp = stamp;
  *out = tool;
  return ST_OK;
}
