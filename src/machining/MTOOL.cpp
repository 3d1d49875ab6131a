/*
 * Turns milling cutter dimensions into tool records with outlines, copies, offsets, stores and
 * reads them, and answers width, radius and height queries. Creating, refilling and reading share
 * two fill functions: one derives the standard kinds from the values, the other stores the kind as
 * passed. Both build an exact outline with arcs and one with chords, and the tool owns both.
 * Outlines run from the axis at the top down the outside on negative X to the tip at the origin;
 * for a user-defined tool the exact one is instead the caller's curve, not placed on the tool.
 */
#include "machining/MTOOL.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "core/TRI.h"
#include "core/bs.h"
#include "core/fileio.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_measure.h"
#include "trace/trace_record.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kZero = 1e-14;
constexpr double kKindTol = 1e-6;        // corner radius and taper tests of the standard kinds
// New tools get finer chords than tools refilled or offset later.
constexpr double kCreateTolerance = 0.001;
constexpr double kRefillTolerance = 0.005;
constexpr double kHalfRoot2 = 0.70710678118654752440;   // 1 / sqrt(2)
constexpr int kMaxChordsPerArc = 100000;
constexpr double kVersionEps = 1e-9;
// Cutter records are written in the version-5 layout; their user curve carries point flags.
constexpr double kRecordVersion = 5.0;

// ---------------------------------------------------------------------------------------------
// Small helpers

bool isFiniteValue(double v) { return std::isfinite(v); }

// Bounded copy into a fixed text field; the rest of the field is zeroed and the last byte is 0.
void copyText(char *field, size_t size, const char *text) {
  std::memset(field, 0, size);
  if (!text) return;
  for (size_t i = 0; i + 1 < size && text[i]; ++i) field[i] = text[i];
}

// Gives 0 instead of a NaN where rounding, or a depth outside the circle, makes the value
// negative.
double rootOrZero(double v) { return v > 0.0 ? std::sqrt(v) : 0.0; }

double clampUnit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

TracePoint *pointOf(const RingNode *node) { return static_cast<TracePoint *>(node->data); }

void freeTrace(Trace **trace) {
  if (*trace) ringFree(trace);
  *trace = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Outline construction

// Appends points to a new trace; the first failure sticks and later calls do nothing.
struct OutlineBuilder {
  Trace *trace = nullptr;
  int status = ST_OK;

  OutlineBuilder() { status = ringCreate(int(sizeof(TracePoint)), &trace); }
  // An outline that release has not handed over is freed here, so early returns need no cleanup.
  ~OutlineBuilder() { freeTrace(&trace); }
  OutlineBuilder(const OutlineBuilder &) = delete;
  OutlineBuilder &operator=(const OutlineBuilder &) = delete;

  void add(double x, double z, double nx, double nz, int32_t flags = 0) {
    if (status != ST_OK) return;
    TracePoint p{};
    p.flags = flags;
    p.x = x;
    p.z = z;
    p.normal = Point3{nx, 0.0, nz};
    status = ringAppend(trace, &p);
  }
  // A point of a circle of radius c about (cx, cz) with its radial normal (nx, nz).
  void addOnCircle(double cx, double cz, double c, double nx, double nz, int32_t flags = 0) {
    add(cx + c * nx, cz + c * nz, nx, nz, flags);
  }
  Trace *release() {
    Trace *t = trace;
    trace = nullptr;
    return t;
  }
};

// Centre and radius of the circle through three points of the XZ plane; false when they are
// (nearly) collinear. `turn` is +1 when p0, p1, p2 run counter-clockwise in (x, z), else -1.
bool circleXZ(const TracePoint *p0, const TracePoint *p1, const TracePoint *p2, double *cx, double *cz,
              double *radius, int *turn) {
  const double ax = p1->x - p0->x, az = p1->z - p0->z;
  const double bx = p2->x - p1->x, bz = p2->z - p1->z;
  const double cross = ax * bz - az * bx;
  const double scale = (std::fabs(ax) + std::fabs(az) + std::fabs(bx) + std::fabs(bz));
  // The limit grows with the square of the size, so the test gives the same answer for a small and
  // a large cutter. Three equal points fail it too.
  if (!(std::fabs(cross) > 1e-12 * scale * scale) || scale <= kZero) return false;
  // Solve |c - p0| = |c - p1| = |c - p2|.
  const double ex = p2->x - p0->x, ez = p2->z - p0->z;
  // The points (1, 0), (0, 1), (-1, 0) give cross 2, so the turn is +1, then d = 4, ux = -1 and uz
  // = 0, which puts the centre at (0, 0) with radius 1.
  const double d = 2.0 * (ax * ez - az * ex);
  const double a2 = ax * ax + az * az, e2 = ex * ex + ez * ez;
  const double ux = (ez * a2 - az * e2) / d;
  const double uz = (ax * e2 - ex * a2) / d;
  *cx = p0->x + ux;
  *cz = p0->z + uz;
  *radius = std::hypot(ux, uz);
  *turn = cross > 0.0 ? 1 : -1;
  return isFiniteValue(*cx) && isFiniteValue(*cz) && isFiniteValue(*radius);
}

// Appends the inner chord points of the arc (or full circle) p0 -> p1 -> p2 within the chord
// tolerance, each with its outward normal; the end points are not appended.
int appendArcChords(double tolerance, const TracePoint *p0, const TracePoint *p1, const TracePoint *p2,
                    bool fullCircle, Trace *out) {
  double cx, cz, rho;
  int turn;
  if (!circleXZ(p0, p1, p2, &cx, &cz, &rho, &turn)) return ST_OK;   // a straight "arc": one chord
  const double a0 = std::atan2(p0->z - cz, p0->x - cx);
  double sweep;
  if (fullCircle) {
    sweep = 2.0 * M_PI;
  } else {
    // atan2 jumps at 180 degrees, so the difference is wrapped into one turn. From 170 to -170
    // degrees counter-clockwise it is -340, which becomes 20. Equal angles become a whole turn.
    const double a2 = std::atan2(p2->z - cz, p2->x - cx);
    sweep = turn > 0 ? a2 - a0 : a0 - a2;
    while (sweep <= 0.0) sweep += 2.0 * M_PI;
    while (sweep > 2.0 * M_PI) sweep -= 2.0 * M_PI;
  }
  // A chord strays from its arc by rho * (1 - cos(step / 2)), and the step makes that equal to the
  // tolerance. Radius 5 and tolerance 0.001 give ratio 0.9998 and a step of about 0.04, so a
  // quarter circle (1.571) needs 40 chords. A tolerance of the diameter or more takes the full
  // turn in one step.
  const double ratio = 1.0 - tolerance / rho;
  const double step = ratio <= -1.0 ? 2.0 * M_PI : 2.0 * std::acos(clampUnit(ratio));
  // The step becomes 0 when the tolerance is too small against the radius to move the ratio away
  // from 1; the cap then bounds the number of points.
  double count = step > 0.0 ? std::ceil(sweep / step) : double(kMaxChordsPerArc);
  if (!(count >= 1.0)) count = 1.0;
  if (count > kMaxChordsPerArc) count = kMaxChordsPerArc;
  const int n = int(count);
  // Inner points only: chordOutline has already appended the start and appends the end itself.
  for (int i = 1; i < n; ++i) {
    const double a = a0 + turn * sweep * double(i) / double(n);
    TracePoint p{};
    const double ux = std::cos(a), uz = std::sin(a);
    p.x = cx + rho * ux;
    p.y = p0->y;
    p.z = cz + rho * uz;
    // Counter-clockwise in (x, z) runs with the outside on the circle's outer side.
    p.normal = Point3{turn * ux, 0.0, turn * uz};
    const int status = ringAppend(out, &p);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// A copy of an outline whose arcs are replaced by chords; the points of the outline keep their
// own fields, the chord points carry their outward normals and no flags.
int chordOutline(double tolerance, const Trace *exact, Trace **out) {
  Trace *result = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &result);
  if (status != ST_OK) return status;
  const RingNode *first = static_cast<const RingNode *>(exact->used);
  const RingNode *node = first;
  if (node) {
    do {
      const TracePoint *p = pointOf(node);
      // The first and last points cannot be the middle of an arc, even if flagged.
      const bool inner = node != first && node->next != first;
      if (inner && (p->flags & TRACE_POINT_ARC)) {
        const RingNode *next = node->next;
        // An arc is stored as start, flagged point, end; a full circle as start, two flagged
        // points, end. Two flagged neighbours therefore mean a circle, provided the second is not
        // the last point.
        const bool circle = next->next != first && (pointOf(next)->flags & TRACE_POINT_ARC);
        const TracePoint *prev = pointOf(node->prev);
        status = appendArcChords(tolerance, prev, p, pointOf(next), circle, result);
        if (circle) node = next;   // both arc points of a full circle are replaced
      } else {
        TracePoint copy = *p;
        copy.flags &= ~TRACE_POINT_ARC;
        status = ringAppend(result, &copy);
      }
      node = node->next;
    } while (status == ST_OK && node != first);
  }
  if (status != ST_OK) {
    ringFree(&result);
    return status;
  }
  *out = result;
  return ST_OK;
}

// Filled by outlineInput: r, c, R and Rt are the radius, corner radius, profile radius and top
// radius, w the insert width, A the taper angle in degrees, F and L the flute and full length, S
// half the shank diameter.
struct OutlineInput {
  int kind;
  int hasInserts;
  double r, c, R, Rt, w, A, F, L, S;
};

// Points 1 to 4 of the end mill outlines: top, top corner, side down to the top of the flutes.
void addEndMillTop(OutlineBuilder &b, const OutlineInput &in) {
  b.add(0.0, in.L, 0.0, 1.0);
  b.add(-in.Rt, in.L, 0.0, 1.0);
  b.add(-in.Rt, in.L, -1.0, 0.0);
  b.add(-in.Rt, in.F, -1.0, 0.0, TRACE_POINT_FLUTE_TOP);
}

// Angle (radians, measured below the horizontal through the corner centre) of the middle point
// of a corner arc that starts at the taper angle and ends at the bottom. The 45 degree point
// lies inside the arc only for tapers below 45 degrees; steeper tapers take the middle angle.
double cornerMiddleAngle(double taperDegrees) {
  // A taper of 10 gives 45; a taper of 60 gives (60 + 90) / 2 = 75, which lies between the arc's
  // ends at 60 and 90.
  if (taperDegrees < 45.0 - 1e-6) return 45.0 * kDegToRad;
  return 0.5 * (taperDegrees + 90.0) * kDegToRad;
}

void buildFlat(OutlineBuilder &b, const OutlineInput &in) {
  addEndMillTop(b, in);
  b.add(-in.R, 0.0, -1.0, 0.0);
  b.add(-in.R, 0.0, 0.0, -1.0);
  // Inserts form a ring of width w around a recess of height w. With R 10 and w 3 the bottom runs
  // from x = -10 to -7, rises to height 3 and goes in to the axis. setInserts refuses a w larger
  // than the radius.
  if (in.hasInserts) {
    const double x = -(in.R - in.w);
    b.add(x, 0.0, 0.0, -1.0);
    b.add(x, 0.0, 1.0, 0.0);
    b.add(x, in.w, 1.0, 0.0);
    b.add(x, in.w, 0.0, -1.0);
    b.add(0.0, in.w, 0.0, -1.0);
  } else {
    b.add(0.0, 0.0, 0.0, -1.0);
  }
}

void buildBall(OutlineBuilder &b, const OutlineInput &in) {
  // The ball's centre is on the axis at height c. The arc starts at the taper angle below the
  // horizontal, so a straight side gives (-c, c).
  const double a = in.A * kDegToRad;
  addEndMillTop(b, in);
  b.addOnCircle(0.0, in.c, in.c, -std::cos(a), -std::sin(a));
  const double m = cornerMiddleAngle(in.A);
  b.addOnCircle(0.0, in.c, in.c, -std::cos(m), -std::sin(m), TRACE_POINT_ARC);
  b.add(0.0, 0.0, 0.0, -1.0);
}

void buildCornerRadius(OutlineBuilder &b, const OutlineInput &in) {
  const double a = in.A * kDegToRad;
  // Chosen so that the arc starts exactly at the radius: centre + c * cos(a) = r. With r 10, c 2
  // and no taper the centre is 8, and the arc runs from (-10, 2) through about (-9.41, 0.59) to
  // (-8, 0).
  const double centre = in.r - in.c * std::cos(a);   // the corner circle lies at (-centre, c)
  addEndMillTop(b, in);
  b.add(-in.r, in.c - in.c * std::sin(a), -std::cos(a), -std::sin(a));
  if (in.hasInserts) {
    // With inserts the arc goes on past its lowest point (-centre, 0), which is now its middle,
    // and up the inner side to height c; the recess then runs in to the axis at that height.
    b.add(-centre, 0.0, 0.0, -1.0, TRACE_POINT_ARC);
    b.add(-centre + in.c, in.c, 1.0, 0.0);
    b.add(-centre + in.c, in.c, 0.0, -1.0);
    b.add(0.0, in.c, 0.0, -1.0);
    return;
  }
  const double m = cornerMiddleAngle(in.A);
  b.addOnCircle(-centre, in.c, in.c, -std::cos(m), -std::sin(m), TRACE_POINT_ARC);
  b.add(-centre, 0.0, 0.0, -1.0);
  b.add(0.0, 0.0, 0.0, -1.0);
}

void addShankTop(OutlineBuilder &b, const OutlineInput &in) {
  b.add(0.0, in.L, 0.0, 1.0);
  b.add(-in.S, in.L, 0.0, 1.0);
  b.add(-in.S, in.L, -1.0, 0.0);
  b.add(-in.S, in.F, -1.0, 0.0, TRACE_POINT_FLUTE_TOP);
}

void buildFaceMill(OutlineBuilder &b, const OutlineInput &in) {
  addShankTop(b, in);
  b.add(-in.S, in.F, 0.0, 1.0);
  b.add(-in.R, in.F, 0.0, 1.0);
  b.add(-in.R, in.F, -1.0, 0.0);
  b.add(-in.R, 0.0, -1.0, 0.0);
  b.add(-in.R, 0.0, 0.0, -1.0);
  b.add(0.0, 0.0, 0.0, -1.0);
}

void buildDovetail(OutlineBuilder &b, const OutlineInput &in) {
  const double a = in.A * kDegToRad;
  const double centre = in.R - in.c;
  addShankTop(b, in);
  // The flank undercuts, so its normal points outwards and up, unlike that of a tapered end mill.
  // The corner arc starts with the same normal, and its middle point, 45 degrees below the
  // horizontal, is inside the arc for any taper from 0 up to 90.
  b.add(-in.S, in.F, -std::cos(a), std::sin(a));
  b.addOnCircle(-centre, in.c, in.c, -std::cos(a), std::sin(a));
  // Without a corner the arc shrinks to the corner point, which then stands twice.
  if (in.c > kZero) b.addOnCircle(-centre, in.c, in.c, -kHalfRoot2, -kHalfRoot2, TRACE_POINT_ARC);
  b.add(-centre, 0.0, 0.0, -1.0);
  b.add(0.0, 0.0, 0.0, -1.0);
}

// The head's side is an arc of radius c around (-(R - c), c), joined to a shank of radius S.
void buildLollipop(OutlineBuilder &b, const OutlineInput &in) {
  const double R = in.R, c = in.c, S = in.S;
  // A corner radius beyond the cutter radius describes no head, so only the shank and the tip are
  // drawn.
  if (c > R + kKindTol) {
    b.add(0.0, in.L, 0.0, 1.0);
    b.add(-S, in.L, 0.0, 1.0);
    b.add(-S, in.L, -1.0, 0.0);
    b.add(0.0, 0.0, 0.0, -1.0);
    return;
  }
  const double a = R - c;
  const bool sphere = std::fabs(c - R) <= kKindTol;
  // P(t): angle t at the centre (-a, c), from straight up towards -X.
  auto px = [&](double t) { return -a - c * std::sin(t); };
  auto pz = [&](double t) { return c + c * std::cos(t); };
  auto point = [&](double t, int32_t flags) { b.add(px(t), pz(t), -std::sin(t), std::cos(t), flags); };
  const double quarter = 0.5 * M_PI, half = M_PI;

  // Angle at which the shank meets the head. For a ball with R 5 and S 3, asin(3 / 5) is 36.9
  // degrees and the junction lies at height 5 + 5 * 0.8 = 9. A shank inside the flat middle part
  // takes 0, the top of the arc; one wider than the head is clamped to the widest point.
  double tJ;
  if (sphere)
    tJ = R > kZero ? std::asin(clampUnit(S / R)) : 0.0;
  else if (S < a + kKindTol)
    tJ = 0.0;
  else
    tJ = c > kZero ? std::asin(clampUnit((S - a) / c)) : quarter;
  const double jx = px(tJ), jz = pz(tJ);

  b.add(0.0, in.L, 0.0, 1.0);
  b.add(-S, in.L, 0.0, 1.0);
  b.add(-S, in.L, -1.0, 0.0);
  // When the whole head lies below the flute length the junction carries the flute-top mark;
  // otherwise the mark goes on the arc at height F.
  const bool wholeHead = jz + kKindTol < in.F;
  b.add(jx, jz, -1.0, 0.0, wholeHead ? TRACE_POINT_FLUTE_TOP : 0);
  if (std::hypot(jx + a, jz - c) <= kZero)
    b.add(jx, jz, 0.0, 0.0);
  else
    b.add(jx, jz, -std::sin(tJ), std::cos(tJ));

  // An arc from angle t0 to t1 gets its middle point only when it has a length.
  auto hasLength = [&](double t0, double t1) { return c * (t1 - t0) > 1e-12; };
  if (wholeHead) {
    if (hasLength(tJ, half)) {
      // The quarter point lies inside the arc unless the junction is at it or below it.
      const double mid = tJ < quarter - 1e-9 ? quarter : 0.5 * (tJ + half);
      point(mid, TRACE_POINT_ARC);
      b.add(-a, 0.0, 0.0, -1.0);
    }
  } else {
    // Angle where the arc passes height F: with c 5 and F 7 it is acos(2 / 5), 66.4 degrees. The
    // arc is split there, because the flute-top mark needs a point of its own, and each piece that
    // has a length gets its own middle point.
    const double tF = std::acos(clampUnit((in.F - c) / (c > kZero ? c : 1.0)));
    if (hasLength(tJ, tF)) {
      point(0.5 * (tJ + tF), TRACE_POINT_ARC);
      point(tF, TRACE_POINT_FLUTE_TOP);
    } else if (b.status == ST_OK) {
      // The flutes end at the junction.
      pointOf(static_cast<RingNode *>(b.trace->used)->prev->prev)->flags |= TRACE_POINT_FLUTE_TOP;
    }
    if (hasLength(tF, half)) {
      point(0.5 * (tF + half), TRACE_POINT_ARC);
      b.add(-a, 0.0, 0.0, -1.0);
    }
  }
  // A ball's arc already ends on the axis; other heads still need the flat bottom from (-a, 0) to
  // it.
  if (!sphere) b.add(0.0, 0.0, 0.0, -1.0);
}

// Outward normal of the direction (dx, dz) of an outline that runs from the top down the
// outside: the direction turned clockwise in (x, z).
Point3 outwardNormal(double dx, double dz) {
  const double len = std::hypot(dx, dz);
  if (!(len > kZero)) return Point3{0.0, 0.0, 0.0};
  return Point3{dz / len, 0.0, -dx / len};
}

// turn reverses the radial direction for clockwise arcs, so a hollow in the outline gets a normal
// towards its centre, still away from the cutter's body.
Point3 arcNormalAt(const TracePoint *p, double cx, double cz, double rho, int turn) {
  if (!(rho > kZero)) return Point3{0.0, 0.0, 0.0};
  return Point3{turn * (p->x - cx) / rho, 0.0, turn * (p->z - cz) / rho};
}

bool sameNormal(const Point3 &a, const Point3 &b) {
  return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.z - b.z) <= 1e-9;
}

// Appends the placed user curve segment by segment with outward normals; a joint where the
// normal changes stands twice. The first point carries the flute-top flag.
int appendUserCurve(const Trace *placed, OutlineBuilder &b) {
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  bool first = true;
  Point3 lastNormal{0, 0, 0};
  while (b.status == ST_OK && traceNextSegment(placed, &cursor, &seg)) {
    Point3 n0, n1, nm{0, 0, 0}, nm2{0, 0, 0};
    const TracePoint *end = seg.p1;
    if (seg.kind == TRACE_SEG_LINE) {
      n0 = n1 = outwardNormal(seg.p1->x - seg.p0->x, seg.p1->z - seg.p0->z);
    } else if (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE) {
      end = seg.kind == TRACE_SEG_ARC ? seg.p2 : seg.p3;
      double cx, cz, rho;
      int turn;
      // An arc too flat for a circle is treated as a line, and its middle points share the line's
      // normal.
      if (!circleXZ(seg.p0, seg.p1, seg.p2, &cx, &cz, &rho, &turn)) {
        n0 = n1 = outwardNormal(end->x - seg.p0->x, end->z - seg.p0->z);
        nm = nm2 = n0;
      } else {
        n0 = arcNormalAt(seg.p0, cx, cz, rho, turn);
        nm = arcNormalAt(seg.p1, cx, cz, rho, turn);
        nm2 = arcNormalAt(seg.p2, cx, cz, rho, turn);
        n1 = arcNormalAt(end, cx, cz, rho, turn);
      }
    } else {
      n0 = n1 = lastNormal;
    }
    if (first || !sameNormal(n0, lastNormal))
      b.add(seg.p0->x, seg.p0->z, n0.x, n0.z, first ? TRACE_POINT_FLUTE_TOP : 0);
    if (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE)
      b.add(seg.p1->x, seg.p1->z, nm.x, nm.z, TRACE_POINT_ARC);
    // The second flagged point is what makes chordOutline recognise a full circle.
    if (seg.kind == TRACE_SEG_CIRCLE) b.add(seg.p2->x, seg.p2->z, nm2.x, nm2.z, TRACE_POINT_ARC);
    if (seg.kind != TRACE_SEG_POINT) b.add(end->x, end->z, n1.x, n1.z);
    lastNormal = n1;
    first = false;
  }
  return b.status;
}

// Places a copy of the user curve on the tool: start on the axis at the tip, the start direction
// pointing away from the axis (-X), the curve above the tip, its order reversed so that it runs
// from the top of the flutes down to the tip, scaled so that its X extent is the radius.
int placeUserCurve(const Trace *user, double radius, Trace **out) {
  int planar = 0;
  Point3 normal{0, 0, 0};
  // The curve must lie in one plane within 1e-6; the plane's normal and the start direction then
  // define the tool's axes.
  if (traceGetPlaneNormal(1e-6, user, &planar, &normal) != ST_OK || !planar) return STATUS_ERR(ST_FAILURE);
  Point3 start{0, 0, 0}, tangent{0, 0, 0};
  traceGetEndFrame(0, user, &start, &tangent);
  // The start direction is turned round so that the curve leaves the axis towards -X. Its part
  // along the plane normal is then taken out, so that the axes are at right angles; a direction
  // that is nearly all normal is refused.
  Point3 xDir{-tangent.x, -tangent.y, -tangent.z};
  const double along = xDir.x * normal.x + xDir.y * normal.y + xDir.z * normal.z;
  xDir = Point3{xDir.x - along * normal.x, xDir.y - along * normal.y, xDir.z - along * normal.z};
  const double xLen = std::sqrt(xDir.x * xDir.x + xDir.y * xDir.y + xDir.z * xDir.z);
  if (!(xLen > 1e-6)) return STATUS_ERR(ST_FAILURE);
  xDir = Point3{xDir.x / xLen, xDir.y / xLen, xDir.z / xLen};
  const Point3 yDir{normal.y * xDir.z - normal.z * xDir.y, normal.z * xDir.x - normal.x * xDir.z,
                    normal.x * xDir.y - normal.y * xDir.x};

  Trace *work = nullptr;
  int status = traceCopy(user, &work);
  if (status != ST_OK) return status;
  traceTransformToFrame(work, &start, &xDir, &yDir);
  // The caller's curve starts at the tip, while outlines run from the top down.
  ringReverse(work);
  // Onto the XZ plane, every point a clean record.
  double minX = std::numeric_limits<double>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
  const RingNode *first = static_cast<const RingNode *>(work->used);
  const RingNode *node = first;
  do {
    TracePoint *p = pointOf(node);
    TracePoint placed{};
    placed.flags = p->flags & TRACE_POINT_ARC;
    placed.x = p->x;
    placed.z = p->y;
    *p = placed;
    minX = std::fmin(minX, placed.x), maxX = std::fmax(maxX, placed.x);
    minZ = std::fmin(minZ, placed.z), maxZ = std::fmax(maxZ, placed.z);
    node = node->next;
  } while (node != first);
  // The plane normal's sign is arbitrary: the curve goes up from the tip and out to -X.
  const double fx = maxX > -minX ? -1.0 : 1.0, fz = maxZ < -minZ ? -1.0 : 1.0;
  // With an X extent of 20 and a radius of 5 the curve is scaled by 0.25 in both directions, so
  // its height shrinks with it. A curve without X extent keeps its size.
  const double extent = maxX - minX;
  const double scale = extent > kZero ? radius / extent : 1.0;
  node = first;
  do {
    TracePoint *p = pointOf(node);
    p->x *= fx * scale;
    p->z *= fz * scale;
    node = node->next;
  } while (node != first);
  *out = work;
  return ST_OK;
}

int buildUserOutline(double tolerance, const OutlineInput &in, const Trace *user, Trace **exact, Trace **chords) {
  if (!user) return STATUS_ERR(ST_NULL_REF);
  // The copy becomes the exact outline: the curve as the caller gave it, neither placed nor
  // scaled, so that MTOOLWrite can store it and a later rebuild can place it again for another
  // radius.
  Trace *copy = nullptr;
  int status = traceCopy(user, &copy);
  if (status != ST_OK) return status;
  Trace *placed = nullptr;
  status = placeUserCurve(user, in.R, &placed);
  if (status != ST_OK) {
    ringFree(&copy);
    return status;
  }
  double minZ = 0, maxZ = 0;
  traceGetExtremes(placed, nullptr, nullptr, nullptr, nullptr, &minZ, &maxZ);
  const double H = maxZ - minZ;
  const double x1 = pointOf(static_cast<RingNode *>(placed->used))->x;
  // A tool shorter than its curve is drawn twice the curve's height: length 30 and a curve 40 high
  // give a top at 80, while length 100 stays 100.
  const double D = in.L < H ? 2.0 * H : in.L;
  OutlineBuilder b;
  b.add(0.0, D, 0.0, 1.0);
  b.add(x1, D, 0.0, 1.0);
  b.add(x1, D, -1.0, 0.0);
  status = appendUserCurve(placed, b);
  ringFree(&placed);
  Trace *linear = nullptr;
  if (status == ST_OK) status = chordOutline(tolerance, b.trace, &linear);
  if (status != ST_OK) {
    ringFree(&copy);
    return status;
  }
  *exact = copy;
  *chords = linear;
  return ST_OK;
}

// Builds the two outlines of the kind; no builder leaves both null with status 0.
int buildOutlines(double tolerance, const OutlineInput &in, const Trace *user, Trace **exact, Trace **chords) {
  *exact = *chords = nullptr;
  void (*builder)(OutlineBuilder &, const OutlineInput &) = nullptr;
  // hasOutlineBuilder must accept the same kinds as this switch.
  switch (in.kind) {
    case 1: case 5: case 8: builder = buildFlat; break;
    case 2: case 6: builder = buildBall; break;
    case 3: case 7: builder = buildCornerRadius; break;
    case 9: builder = buildFaceMill; break;
    case 10: builder = buildDovetail; break;
    case 11: builder = buildLollipop; break;
    // User-defined tools have no builder function, because they need the caller's curve; they go
    // to buildUserOutline after the tolerance check.
    case 12: break;
    default: return ST_OK;
  }
  if (!(tolerance > 0.0) || !isFiniteValue(tolerance)) return STATUS_ERR(ST_BAD_ARGS);
  if (in.kind == 12) return buildUserOutline(tolerance, in, user, exact, chords);
  OutlineBuilder b;
  builder(b, in);
  if (b.status != ST_OK) return b.status;
  Trace *linear = nullptr;
  const int status = chordOutline(tolerance, b.trace, &linear);
  if (status != ST_OK) return status;
  *exact = b.release();
  *chords = linear;
  return ST_OK;
}

OutlineInput outlineInput(const MillTool *tool) {
  OutlineInput in{};
  in.kind = tool->kind;
  in.hasInserts = tool->hasInserts;
  in.r = tool->radius;
  in.c = tool->cornerRadius;
  in.R = tool->profileRadius;
  in.Rt = tool->topRadius;
  in.w = tool->insertWidth;
  in.A = tool->taperAngle;
  in.F = tool->fluteLength;
  in.L = tool->length;
  in.S = tool->shankDiameter / 2.0;
  return in;
}

bool hasOutlineBuilder(int kind) { return kind >= 1 && kind <= 12 && kind != 4; }

// Replaces the tool's outlines by new ones built from its values; a kind without outline gets
// none.
int rebuildOutlines(double tolerance, const Trace *user, MillTool *tool) {
  Trace *exact = nullptr, *chords = nullptr;
  // New outlines are built before the old ones are freed: a failure keeps the old ones, and user
  // may point to the tool's own exactProfile.
  const int status = buildOutlines(tolerance, outlineInput(tool), user, &exact, &chords);
  if (status != ST_OK) return status;
  freeTrace(&tool->profile);
  freeTrace(&tool->exactProfile);
  tool->profile = chords;
  tool->exactProfile = exact;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Filling

struct FillArgs {
  int kind;
  const char *name;
  int mode;
  double diameter, cornerRadius, fluteLength, length, taperAngle;
  int hasInserts;
  double insertWidth, shankDiameter, pitch;
  const Trace *userProfile;
};

bool lengthsValid(const FillArgs &a) {
  if (!(a.length > 0.0)) return false;
  return (a.fluteLength < a.length && a.fluteLength >= 0.0) || a.userProfile;
}

bool valuesFinite(const FillArgs &a) {
  for (double v : {a.diameter, a.cornerRadius, a.fluteLength, a.length, a.taperAngle, a.insertWidth,
                   a.shankDiameter, a.pitch})
    if (!isFiniteValue(v)) return false;
  return true;
}

void setTaperValues(MillTool *t) {
  // The radius, corner radius, flute length and taper angle must be set before this call.
  const double a = t->taperAngle * kDegToRad;
  t->taperCos = std::cos(a);
  t->taperSin = std::sin(a);
  t->taperTan = std::tan(a);
  // The side widens by tan(A) per unit of height, counted from where the corner ends. With radius
  // 5, no corner, taper 10 and flute length 20 the top radius is 5 + 0.1763 * 20 = 8.53; a corner
  // of 1 leaves a tapered part 19.17 high and gives 8.38.
  t->topRadius = t->radius + t->taperTan * (t->taperSin * t->cornerRadius + (t->fluteLength - t->cornerRadius));
  t->cornerJoinRadius = t->radius + t->cornerRadius * (1.0 - t->taperCos);
  t->cornerJoinHeight = t->cornerRadius * (1.0 - t->taperSin);
  t->taperHeight = t->fluteLength - t->cornerJoinHeight;
}

// For a straight side: taperTan 0 is what MTOOLGetHeightAtRadius tests before it divides by it.
void clearTaperValues(MillTool *t) {
  t->topRadius = t->radius;
  t->cornerJoinRadius = t->cornerJoinHeight = t->taperHeight = 0.0;
  t->taperTan = t->taperCos = t->taperSin = 0.0;
}

int setInserts(const FillArgs &a, MillTool *t) {
  if (a.insertWidth > 0.0 && a.hasInserts) {
    t->hasInserts = a.hasInserts;
    t->insertWidth = a.insertWidth;
    // The radius must be filled before this call. The rule keeps the insert ring of the flat
    // outline from crossing the axis.
    if (t->radius < t->insertWidth) return STATUS_ERR(ST_BAD_ARGS);
  } else {
    t->hasInserts = 0;
    t->insertWidth = 0.0;
  }
  return ST_OK;
}

// Fills a standard kind (1-3, 5-7) from the values. The result goes to *tool only on success,
// with new outlines and a new stamp.
int fillStandard(const FillArgs &a, bool refill, MillTool *tool) {
  // The kind in the arguments is ignored here; the taper and the corner radius decide it.
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  if (!valuesFinite(a) || !lengthsValid(a)) return STATUS_ERR(ST_BAD_ARGS);
  if (!(a.diameter > 0.0) || !(a.taperAngle >= 0.0 && a.taperAngle < 90.0)) return STATUS_ERR(ST_BAD_ARGS);
  // Failures before the outlines are built leave *tool untouched, and fields not among the
  // arguments carry over from it.
  MillTool t = *tool;
  const double r = a.diameter / 2.0, c = a.cornerRadius, A = a.taperAngle;
  copyText(t.name, sizeof t.name, a.name);
  if (!refill) t.pitch = 0.0;
  t.taperAngle = A;
  t.fluteLength = a.fluteLength;
  t.length = a.length;
  t.modeFlag = a.mode == 0 ? 2 : 1;
  t.shankDiameter = a.shankDiameter;
  t.radius = t.profileRadius = r;
  if (A != 0.0) {
    if (c > kKindTol) {
      // Twice the distance from the axis to the corner circle's centre. Zero puts the centre on
      // the axis, a tapered ball; positive is a corner radius; negative would cross the axis and
      // is refused. Diameter 10, taper 10 and corner 5.0771 give 0; corner 2 gives 10 - 3.94 =
      // 6.06.
      const double v = a.diameter - 2.0 * c * std::cos(A * kDegToRad);
      if (std::fabs(v) <= kKindTol) {
        t.kind = MTOOL_TAPER_BALL;
        // The ball is stored with its radius, not with the corner radius passed in, so the stored
        // value does not lead back to this kind on its own. MTOOLRead converts it first.
        t.cornerRadius = r;
      } else if (v >= kKindTol) {
        t.kind = MTOOL_TAPER_CORNER_RADIUS;
        t.cornerRadius = c;
      } else {
        return STATUS_ERR(ST_BAD_ARGS);
      }
    } else {
      t.kind = MTOOL_TAPER_FLAT;
      t.cornerRadius = 0.0;
    }
    setTaperValues(&t);
  } else {
    // For diameter 10: corner 0 is flat, 5 a ball, 2 a corner radius tool, and 6 is refused since
    // it is larger than the radius.
    if (c <= kKindTol) {
      t.kind = MTOOL_FLAT;
      t.cornerRadius = 0.0;
    } else if (std::fabs(c - r) <= kKindTol) {
      t.kind = MTOOL_BALL;
      t.cornerRadius = r;
    } else if (c > r + kKindTol) {
      return STATUS_ERR(ST_BAD_ARGS);
    } else {
      t.kind = MTOOL_CORNER_RADIUS;
      t.cornerRadius = c;
    }
    clearTaperValues(&t);
  }
  int status = setInserts(a, &t);
  if (status != ST_OK) return status;
  // t shares its outline pointers with *tool, so success here frees the old outlines of *tool as
  // well. Nothing may fail between this and the assignment, or the caller would keep freed
  // pointers.
  status = rebuildOutlines(refill ? kRefillTolerance : kCreateTolerance, a.userProfile, &t);
  if (status != ST_OK) return status;
  t.stamp = TRINextStamp();
  *tool = t;
  return ST_OK;
}

// Fills any other kind, stored as passed.
int fillOther(const FillArgs &a, bool refill, MillTool *tool) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  if (!valuesFinite(a) || !lengthsValid(a)) return STATUS_ERR(ST_BAD_ARGS);
  if (!(a.diameter > 0.0) || !(a.cornerRadius >= 0.0) || !(a.taperAngle >= 0.0 && a.taperAngle < 90.0))
    return STATUS_ERR(ST_BAD_ARGS);
  MillTool t = *tool;
  copyText(t.name, sizeof t.name, a.name);
  t.radius = t.profileRadius = t.topRadius = a.diameter / 2.0;
  t.taperAngle = a.taperAngle;
  t.fluteLength = a.fluteLength;
  t.length = a.length;
  t.cornerRadius = a.cornerRadius;
  t.shankDiameter = a.shankDiameter;
  t.pitch = a.pitch;
  t.kind = a.kind;
  if (refill) t.modeFlag = a.mode == 0 ? 2 : 1;
  // The same taper values on creation and on refill, so that a tool keeps its outline.
  if (t.taperAngle != 0.0)
    setTaperValues(&t);
  else
    clearTaperValues(&t);
  int status = setInserts(a, &t);
  if (status != ST_OK) return status;
  // As in fillStandard, *tool must be assigned once this has succeeded.
  status = rebuildOutlines(refill ? kRefillTolerance : kCreateTolerance, a.userProfile, &t);
  if (status != ST_OK) return status;
  t.stamp = TRINextStamp();
  *tool = t;
  return ST_OK;
}

FillArgs fillArgs(int kind, const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                  double length, double taperAngle, int hasInserts, double insertWidth, double shankDiameter,
                  double pitch, const Trace *userProfile) {
  return FillArgs{kind,       name,        mode,          diameter, cornerRadius, fluteLength, length,
                  taperAngle, hasInserts, insertWidth, shankDiameter, pitch,        userProfile};
}

// ---------------------------------------------------------------------------------------------
// Records


// Stamps read must be ones the change counter accepts; reading one raises the counter.
void readStamp(FieldReader &fr, int32_t *v) {
  fr.i32(v);
  if (fr.status == ST_OK && TRIRaiseStampCounter(*v) < 0) fr.status = STATUS_ERR(ST_READ_FAILED);
}

// The user curve of a cutter record: a trace record with flags; a missing curve is written as no
// points.
void writeUserCurve(const Trace *trace, FieldWriter &fw) {
  if (fw.status != ST_OK) return;
  if (!trace || ringCount(trace) == 0) {
    fw.i32(0);
    return;
  }
  fw.status = traceWrite(kRecordVersion, &fw.w, trace);
}

// Reads the user curve; no points gives no curve. The arc flag is kept only on inner points.
int readUserCurve(FieldReader &fr, Trace **out) {
  *out = nullptr;
  if (fr.status != ST_OK) return fr.status;
  fr.status = traceRead(kRecordVersion, &fr.r, out);
  if (fr.status != ST_OK || !*out) return fr.status;
  const RingNode *first = static_cast<const RingNode *>((*out)->used);
  // The ring closes on itself, so first->prev is the last point. An arc's middle point needs a
  // neighbour on both sides, which the ends lack.
  pointOf(first)->flags &= ~TRACE_POINT_ARC;
  pointOf(static_cast<const RingNode *>(first->prev))->flags &= ~TRACE_POINT_ARC;
  return ST_OK;
}

bool atLeast(double version, double from) { return version >= from - kVersionEps; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and refilling

int MTOOLIsStandardKind(int kind) {
  // -1 stands for a standard tool whose kind is still to be derived from its values.
  return kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 6 || kind == 7 || kind == -1;
}

// The record must be zero-filled or own its outlines, since filling it frees them.
int MTOOLInitStandard(const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                      double length, double taperAngle, double /*spareValue*/, int hasInserts, double insertWidth,
                      double shankDiameter, const Trace *userProfile, MillTool *tool) {
  return fillStandard(fillArgs(-1, name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, hasInserts,
                               insertWidth, shankDiameter, 0.0, userProfile),
                      false, tool);
}

int MTOOLInitOther(int kind, const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                   double length, double taperAngle, double /*spareValue*/, int hasInserts, double insertWidth,
                   double shankDiameter, double pitch, const Trace *userProfile, MillTool *tool) {
  return fillOther(fillArgs(kind, name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, hasInserts,
                            insertWidth, shankDiameter, pitch, userProfile),
                   false, tool);
}

int MTOOLUpdateStandard(const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                        double length, double taperAngle, double /*spareValue*/, int hasInserts, double insertWidth,
                        double shankDiameter, const Trace *userProfile, MillTool *tool) {
  return fillStandard(fillArgs(-1, name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, hasInserts,
                               insertWidth, shankDiameter, 0.0, userProfile),
                      true, tool);
}

int MTOOLUpdateOther(int kind, const char *name, int mode, double diameter, double cornerRadius,
                     double fluteLength, double length, double taperAngle, double /*spareValue*/, int hasInserts,
                     double insertWidth, double shankDiameter, double pitch, const Trace *userProfile,
                     MillTool *tool) {
  return fillOther(fillArgs(kind, name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, hasInserts,
                            insertWidth, shankDiameter, pitch, userProfile),
                   true, tool);
}

int MTOOLCreate(const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                double length, double taperAngle, double spareValue, int hasInserts, double insertWidth, int kind,
                double shankDiameter, double pitch, const Trace *userProfile, MillTool **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *tool = static_cast<MillTool *>(std::calloc(1, sizeof(MillTool)));
  if (!tool) return STATUS_ERR(ST_NO_MEMORY);
  const int status =
      MTOOLIsStandardKind(kind)
          ? MTOOLInitStandard(name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, spareValue,
                              hasInserts, insertWidth, shankDiameter, userProfile, tool)
          : MTOOLInitOther(kind, name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, spareValue,
                           hasInserts, insertWidth, shankDiameter, pitch, userProfile, tool);
  if (status != ST_OK) {
    MTOOLFree(&tool);
    return status;
  }
  *out = tool;
  return ST_OK;
}

// A standard kind may change with the values: a flat mill refilled with a corner radius becomes a
// corner radius tool. Kinds outside the standard set stay as passed.
int MTOOLUpdate(int kind, const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                double length, double taperAngle, double spareValue, int hasInserts, double insertWidth,
                double shankDiameter, double pitch, const Trace *userProfile, MillTool *tool) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  if (MTOOLIsStandardKind(kind))
    return MTOOLUpdateStandard(name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, spareValue,
                               hasInserts, insertWidth, shankDiameter, userProfile, tool);
  return MTOOLUpdateOther(kind, name, mode, diameter, cornerRadius, fluteLength, length, taperAngle, spareValue,
                          hasInserts, insertWidth, shankDiameter, pitch, userProfile, tool);
}

// Replaces only the outlines; values and stamp stay. userProfile matters only for a user-defined
// tool, where null gives ST_NULL_REF.
int MTOOLBuildProfile(double chordTolerance, const Trace *userProfile, MillTool *tool) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  if (!hasOutlineBuilder(tool->kind)) return ST_OK;   // both outlines stay as they are
  return rebuildOutlines(chordTolerance, userProfile, tool);
}

// ---------------------------------------------------------------------------------------------
// Copies and freeing

int MTOOLCopy(const MillTool *source, MillTool *destination) {
  if (!source || !destination) return STATUS_ERR(ST_BAD_ARGS);
  MillTool copy = *source;
  // The struct copy shares the source's outlines; clearing the pointers keeps them from being
  // freed twice.
  copy.profile = copy.exactProfile = nullptr;
  // The copy gets outlines of its own: the source's when it has them, else built from the values.
  int status = ST_OK;
  if (source->profile && source->exactProfile) {
    status = traceCopy(source->profile, &copy.profile);
    if (status == ST_OK) status = traceCopy(source->exactProfile, &copy.exactProfile);
    if (status != ST_OK) {
      freeTrace(&copy.profile);
      return status;
    }
  } else {
    // For a user-defined tool the exact outline is the caller's curve, so it serves as input here;
    // other kinds do not use it.
    status = rebuildOutlines(kRefillTolerance, source->exactProfile, &copy);
    if (status != ST_OK) return status;
  }
  copy.stamp = TRINextStamp();
  // Freed after the last use of source, so a failure leaves the destination whole and a tool can
  // be copied onto itself.
  freeTrace(&destination->profile);
  freeTrace(&destination->exactProfile);
  *destination = copy;
  return ST_OK;
}

int MTOOLFree(MillTool **tool) {
  if (!tool || !*tool) return STATUS_ERR(ST_BAD_ARGS);
  freeTrace(&(*tool)->profile);
  freeTrace(&(*tool)->exactProfile);
  std::free(*tool);
  *tool = nullptr;
  return ST_OK;
}

// Frees the tools and their nodes and leaves the list empty, ready for use again.
int MTOOLFreeList(BsList *list) {
  if (!list) return ST_OK;
  while (*list) {
    void *node = nullptr;
    bslistPopHead(list, &node);
    auto *entry = static_cast<MillToolListNode *>(node);
    if (entry->tool) MTOOLFree(&entry->tool);
    std::free(entry);
  }
  return ST_OK;
}

int MTOOLCreateOffset(const MillTool *source, double allowance, MillTool **out) {
  if (!source || !out || !(source->radius > kZero) || !isFiniteValue(allowance)) return STATUS_ERR(ST_BAD_ARGS);
  auto *tool = static_cast<MillTool *>(std::calloc(1, sizeof(MillTool)));
  if (!tool) return STATUS_ERR(ST_NO_MEMORY);
  *tool = *source;
  tool->profile = tool->exactProfile = nullptr;
  tool->stamp = TRINextStamp();
  const double d = allowance;
  tool->radius += d;
  tool->topRadius += d;
  tool->profileRadius += d;
  // A negative allowance can use up the whole radius: radius 5 with -5 leaves 0 and fails.
  if (!(tool->radius >= kZero)) {
    MTOOLFree(&tool);
    return STATUS_ERR(MTOOL_ST_OFFSET_RADIUS);
  }
  switch (tool->kind) {
    case MTOOL_BALL:
    case MTOOL_TAPER_BALL:
      tool->cornerRadius = tool->radius;
      break;
    case MTOOL_FLAT:
    case MTOOL_TAPER_FLAT:
      // Growing a sharp edge on all sides rounds it: a flat mill of radius 5 with 0.5 becomes a
      // corner radius tool of radius 5.5 and corner 0.5. Shrinking keeps the edge sharp.
      if (d < kZero) {
        tool->cornerRadius = 0.0;
      } else {
        tool->kind = tool->kind == MTOOL_FLAT ? MTOOL_CORNER_RADIUS : MTOOL_TAPER_CORNER_RADIUS;
        tool->cornerRadius = d;
      }
      break;
    case MTOOL_CORNER_RADIUS:
    case MTOOL_TAPER_CORNER_RADIUS:
      // A corner of 1 shrinks to 0.6 with -0.4, but with -1.5 it is used up and the tool becomes
      // flat.
      if (tool->cornerRadius + d < kZero) {
        tool->kind = tool->kind == MTOOL_CORNER_RADIUS ? MTOOL_FLAT : MTOOL_TAPER_FLAT;
        tool->cornerRadius = 0.0;
      } else {
        tool->cornerRadius += d;
      }
      break;
    default:
      break;
  }
  // Must follow the switch, which changes the corner radius these values depend on. The straight
  // kinds 1 to 3 keep the values they have.
  if (tool->kind < 1 || tool->kind > 3) {
    tool->cornerJoinRadius = (1.0 - tool->taperCos) * tool->cornerRadius + tool->profileRadius;
    tool->cornerJoinHeight = (1.0 - tool->taperSin) * tool->cornerRadius;
    tool->taperHeight = tool->fluteLength - tool->cornerJoinHeight;
  }
  tool->offsetAllowance = d;
  // The enlarged tool gets the outline of its own size.
  const int status = rebuildOutlines(kRefillTolerance, source->exactProfile, tool);
  if (status != ST_OK) {
    MTOOLFree(&tool);
    return status;
  }
  tool->stamp = TRINextStamp();
  *out = tool;
  return ST_OK;
}

int MTOOLIsSameShape(const MillTool *a, const MillTool *b) {
  // Two null pointers do not count as the same shape. Values are compared exactly; lengths, shank
  // and pitch are left out, so tools of different flute length can match.
  if (!a || !b) return 0;
  return a->modeFlag == b->modeFlag && a->kind == b->kind && a->radius == b->radius &&
         a->cornerRadius == b->cornerRadius && a->taperAngle == b->taperAngle &&
         a->offsetAllowance == b->offsetAllowance && a->hasInserts == b->hasInserts &&
         a->insertWidth == b->insertWidth;
}

// ---------------------------------------------------------------------------------------------
// Records in files

int MTOOLWrite(FILE *file, const MillTool *tool) {
  // The field order below is the file format and must match MTOOLRead. A null tool writes nothing
  // and succeeds.
  if (!tool) return ST_OK;
  if (!file) return STATUS_ERR(ST_BAD_ARGS);
  FieldWriter fw(file);
  fw.i32(tool->stamp);
  fw.text(tool->name, sizeof tool->name);
  fw.i32(tool->kind);
  fw.f64(tool->radius);
  fw.f64(tool->cornerRadius);
  fw.f64(tool->fluteLength);
  fw.f64(tool->length);
  fw.f64(tool->taperAngle);
  fw.f64(tool->spareValue);
  fw.i32(tool->toolNumber);
  fw.i32(tool->fluteCount);
  fw.i32(tool->materialIndex);
  fw.text(tool->materialName, sizeof tool->materialName);
  fw.i32(tool->modeFlag);
  fw.i32(tool->adjustRegister);
  fw.i32(tool->cutcomRegister);
  fw.f64(tool->zOffset);
  fw.i32(tool->hasInserts);
  fw.f64(tool->insertWidth);
  fw.text(tool->comments, sizeof tool->comments);
  fw.f64(tool->shankDiameter);
  fw.i32(tool->coolant);
  fw.f64(tool->pitch);
  fw.zeros(25, 25);
  if (tool->kind == MTOOL_USER_DEFINED) {
    fw.text(tool->userToolFile, sizeof tool->userToolFile);
    // Stores the curve as the caller gave it. The outlines of other kinds are not written, since
    // reading rebuilds them from the values.
    writeUserCurve(tool->exactProfile, fw);
  }
  return fw.status;
}

int MTOOLRead(double version, FILE *file, MillTool **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Succeeds without setting *out.
  if (!file) return ST_OK;
  auto *tool = static_cast<MillTool *>(std::calloc(1, sizeof(MillTool)));
  if (!tool) return STATUS_ERR(ST_NO_MEMORY);
  FieldReader fr(file);
  readStamp(fr, &tool->stamp);
  fr.text(tool->name, sizeof tool->name);
  fr.i32(&tool->kind);
  fr.f64(&tool->radius);
  fr.f64(&tool->cornerRadius);
  fr.f64(&tool->fluteLength);
  fr.f64(&tool->length);
  fr.f64(&tool->taperAngle);
  fr.f64(&tool->spareValue);
  fr.i32(&tool->toolNumber);
  fr.i32(&tool->fluteCount);
  fr.i32(&tool->materialIndex);
  fr.text(tool->materialName, sizeof tool->materialName);
  // Fields that an older version lacks keep the zeros of calloc.
  const bool hasMode = atLeast(version, 2.5);
  if (hasMode) {
    fr.i32(&tool->modeFlag);
    fr.i32(&tool->adjustRegister);
    fr.i32(&tool->cutcomRegister);
    fr.f64(&tool->zOffset);
  }
  if (atLeast(version, 4.0)) {
    fr.i32(&tool->hasInserts);
    fr.f64(&tool->insertWidth);
    fr.text(tool->comments, sizeof tool->comments);
  }
  Trace *user = nullptr;
  if (atLeast(version, 5.0)) {
    fr.f64(&tool->shankDiameter);
    fr.i32(&tool->coolant);
    fr.f64(&tool->pitch);
    fr.skip(25 * 8 + 25 * 4);
    if (fr.status == ST_OK && tool->kind == MTOOL_USER_DEFINED) {
      fr.text(tool->userToolFile, sizeof tool->userToolFile);
      readUserCurve(fr, &user);
    }
  }
  int status = fr.status;
  if (status == ST_OK) {
    // The refill gives a new stamp and turns a stored mode flag of 2 into 1, so both are kept and
    // put back.
    const int32_t stamp = tool->stamp, modeFlag = tool->modeFlag;
    char name[sizeof tool->name];
    std::memcpy(name, tool->name, sizeof name);
    // A tapered ball keeps its radius as corner radius; its kind comes back from the corner
    // radius that makes the ball's centre lie on the axis.
    double corner = tool->cornerRadius;
    // Radius 5 and taper 10 give 5 / 0.9848 = 5.0771, for which fillStandard finds the centre on
    // the axis and chooses the tapered ball again.
    if (tool->kind == MTOOL_TAPER_BALL && tool->taperAngle > 0.0 && tool->taperAngle < 90.0)
      corner = tool->radius / std::cos(tool->taperAngle * kDegToRad);
    // Runs the checks of a new tool and builds the outlines. The user curve is copied there, so it
    // is freed below in either case.
    status = MTOOLUpdate(tool->kind, name, tool->modeFlag, 2.0 * tool->radius, corner, tool->fluteLength,
                         tool->length, tool->taperAngle, tool->spareValue, tool->hasInserts, tool->insertWidth,
                         tool->shankDiameter, tool->pitch, user, tool);
    // Values that fail the tool's own tests make a damaged record.
    if (status != ST_OK && status != ST_NO_MEMORY) status = STATUS_ERR(ST_READ_FAILED);
    tool->stamp = stamp;
    // Records before 2.5 hold no flag and keep the one the refill sets for mode 0, which is 2.
    if (hasMode) tool->modeFlag = modeFlag;
  }
  freeTrace(&user);
  if (status != ST_OK) {
    MTOOLFree(&tool);
    return status;
  }
  *out = tool;
  return ST_OK;
}

int MTOOLReadListOld(double version, FILE *file, BsList *out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  FieldReader fr(file);
  int32_t count = 0;
  fr.i32(&count);
  if (fr.status != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (count <= 0) return ST_OK;
  if (binCheckCount(&fr.r, count, 455) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  // Reading into a list of its own means that a failure halfway frees what was read and leaves
  // *out as it was.
  BsList list = nullptr;
  int status = ST_OK;
  for (int32_t i = 0; i < count && status == ST_OK; ++i) {
    MillTool *tool = nullptr;
    status = MTOOLRead(version, file, &tool);
    if (status != ST_OK) break;
    auto *node = static_cast<MillToolListNode *>(std::calloc(1, sizeof(MillToolListNode)));
    if (!node) {
      // The tool is not yet in the list, so MTOOLFreeList would miss it.
      MTOOLFree(&tool);
      status = STATUS_ERR(ST_NO_MEMORY);
      break;
    }
    node->tool = tool;
    bslistAppend(node, &list);
  }
  if (status != ST_OK) {
    MTOOLFreeList(&list);
    return status;
  }
  bslistAppendList(list, out);
  return ST_OK;
}

// Sets two fields that MTOOLRead finds only from version 5.0 on: no coolant, and a shank as wide
// as the cutter, 10 for radius 5.
void MTOOLUpgrade(MillTool *tool) {
  if (!tool) return;
  tool->coolant = 0;
  tool->shankDiameter = 2.0 * tool->radius;
}

// ---------------------------------------------------------------------------------------------
// Geometric queries

int MTOOLGetBallCutWidth(const MillTool *tool, double depth, double *width) {
  if (!tool) return STATUS_ERR(ST_NULL_REF);
  if (!width) return STATUS_ERR(ST_BAD_ARGS);
  // Width of the ball's circle at the depth: radius 5 and depth 1 give 2 * sqrt(25 - 16) = 6. Past
  // the centre the width shrinks again, and from depth 10 on it is 0.
  const double r = tool->radius;
  *width = 2.0 * rootOrZero(r * r - (r - depth) * (r - depth));
  return ST_OK;
}

int MTOOLGetCutWidth(double depth, const MillTool *tool, double *width) {
  if (!tool || !width) return STATUS_ERR(ST_BAD_ARGS);
  const double r = tool->radius, c = tool->cornerRadius;
  switch (tool->kind) {
    // The widest cut is taken as 1.998 * r, 0.999 of the diameter. The taper is ignored.
    case MTOOL_FLAT:
    case MTOOL_TAPER_FLAT:
      *width = 1.998 * r;
      break;
    case MTOOL_BALL:
    case MTOOL_TAPER_BALL: {
      if (depth >= r) {
        *width = 1.998 * r;
      } else {
        // A depth of about 0 would give width 0; 0.001 is used instead so that the width stays
        // above it.
        const double d = std::fabs(depth) > 1e-6 ? depth : 0.001;
        *width = 2.0 * rootOrZero(r * r - (r - d) * (r - d));
      }
      break;
    }
    case MTOOL_CORNER_RADIUS:
    case MTOOL_TAPER_CORNER_RADIUS:
      // Radius 5, corner 2 and depth 0.5 give 2 * (sqrt(4 - 2.25) + 3), about 8.65: the flat
      // bottom plus the corner's share on each side.
      if (depth >= c)
        *width = 1.998 * r;
      else
        *width = 2.0 * (rootOrZero(c * c - (c - depth) * (c - depth)) + (r - c));
      break;
    // Other kinds leave *width as it was and return ST_OK.
    default:
      break;
  }
  return ST_OK;
}

int MTOOLGetCutWidthTol(double depth, const MillTool *tool, double *width) {
  if (!tool || !width) return STATUS_ERR(ST_BAD_ARGS);
  // Treats the tool as a ball of its radius: the kind and the corner radius are not looked at. A
  // depth of about 0 is replaced by a tolerance from bsGetTolerance.
  const double r = tool->radius;
  if (depth >= r) {
    *width = 1.998 * r;
    return ST_OK;
  }
  double d = depth;
  if (!(std::fabs(depth) > 1e-6)) bsGetTolerance(7, &d);
  *width = 2.0 * rootOrZero(r * r - (r - d) * (r - d));
  return ST_OK;
}

int MTOOLGetProfileAtHeight(const MillTool *tool, double height, double *radius) {
  if (!tool || !radius) return STATUS_ERR(ST_BAD_ARGS);
  const double r = tool->radius, c = tool->cornerRadius, T = tool->taperTan, h = height;
  switch (tool->kind) {
    case MTOOL_FLAT:
    case MTOOL_TAPER_FLAT:
      *radius = (h < kZero || tool->kind == MTOOL_FLAT) ? r : r + h * T;
      return ST_OK;
    case MTOOL_BALL:
    case MTOOL_TAPER_BALL:
      if (h < kZero)
        *radius = 0.0;
      else if (h < r)
        *radius = rootOrZero(r * r - (r - h) * (r - h));
      else
        *radius = tool->kind == MTOOL_BALL ? r : r + (h - r) * T;
      return ST_OK;
    // Radius 5 and corner 2 give sqrt(4 - 2.25) + 3, about 4.32, at height 0.5. Below the tip the
    // result is the radius of the flat bottom, 3.
    case MTOOL_CORNER_RADIUS:
    case MTOOL_TAPER_CORNER_RADIUS:
      if (h < kZero)
        *radius = r - c;
      else if (h < c)
        *radius = rootOrZero(c * c - (c - h) * (c - h)) + (r - c);
      else
        *radius = tool->kind == MTOOL_CORNER_RADIUS ? r : r + (h - c) * T;
      return ST_OK;
    // These kinds have no formula, so they leave the switch and are measured on the chord outline.
    case MTOOL_FACE_MILL:
    case MTOOL_DOVETAIL:
    case MTOOL_LOLLIPOP:
    case MTOOL_USER_DEFINED:
      break;
    default:
      return STATUS_ERR(ST_BAD_ARGS);
  }
  if (h < kZero) {
    *radius = r;
    return ST_OK;
  }
  // Where the outline crosses the height, nearest the axis and within twice the radius of it.
  if (!tool->profile || !tool->profile->used) return STATUS_ERR(ST_BAD_ARGS);
  const double reach = 2.0 * r;
  double best = std::numeric_limits<double>::max();
  const RingNode *first = static_cast<const RingNode *>(tool->profile->used);
  // Stops before the last point, since the ring would otherwise add a segment from the tip back to
  // the top.
  for (const RingNode *node = first; node->next != first; node = node->next) {
    const TracePoint *a = pointOf(node), *b = pointOf(node->next);
    const double lo = std::fmin(a->z, b->z), hi = std::fmax(a->z, b->z);
    // The slack grows with the height and keeps a height equal to a corner's from falling between
    // two segments.
    const double eps = 1e-12 * (1.0 + std::fabs(h));
    if (h < lo - eps || h > hi + eps) continue;
    double x;
    // Level segments and the doubled corner points have no height difference to divide by.
    if (hi - lo <= eps) {
      x = std::fabs(a->x) < std::fabs(b->x) ? a->x : b->x;   // along the height: its inner end
    } else {
      // From (-5, 10) to (-3, 0) at height 5, t = 0.5 and x = -4. Clamping t keeps the slack from
      // reaching past the ends.
      const double t = (h - a->z) / (b->z - a->z);
      x = a->x + (b->x - a->x) * (t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t));
    }
    const double distance = std::fabs(x);
    if (x <= 0.0 && distance <= reach && distance < best) best = distance;
  }
  if (best == std::numeric_limits<double>::max()) return STATUS_ERR(ST_BAD_ARGS);
  *radius = best;
  return ST_OK;
}

int MTOOLGetHeightAtRadius(const MillTool *tool, double distance, double *height) {
  if (!tool || !height) return STATUS_ERR(ST_BAD_ARGS);
  // The reverse of MTOOLGetProfileAtHeight for the flat, ball and corner radius kinds. Beyond the
  // radius of a straight tool the height stays at the upper end of the rounding, or 0 for a flat
  // mill, instead of failing.
  const double r = tool->radius, c = tool->cornerRadius, T = tool->taperTan, x = distance;
  switch (tool->kind) {
    // With radius 5 and taper 10 a distance of 8.53 gives 3.53 / 0.1763, about 20.
    case MTOOL_FLAT:
    case MTOOL_TAPER_FLAT:
      // The flat bottom is at height 0 out to the radius; beyond it the taper rises.
      *height = (tool->kind == MTOOL_FLAT || x < r + kZero || !(T > 0.0)) ? 0.0 : (x - r) / T;
      return ST_OK;
    case MTOOL_BALL:
    case MTOOL_TAPER_BALL:
      if (std::fabs(x) <= kZero)
        *height = 0.0;
      else if (x < r + kZero)
        *height = r - rootOrZero(r * r - x * x);
      else
        *height = (tool->kind == MTOOL_BALL || !(T > 0.0)) ? r : r + (x - r) / T;
      return ST_OK;
    // With radius 5 and corner 2 a distance of 4 lies 1 outside the corner's centre, so the height
    // is 2 - sqrt(4 - 1), about 0.27.
    case MTOOL_CORNER_RADIUS:
    case MTOOL_TAPER_CORNER_RADIUS:
      if (x < r - c + kZero)
        *height = 0.0;
      else if (x < r + kZero)
        *height = c - rootOrZero(c * c - (x - r + c) * (x - r + c));
      else
        *height = (tool->kind == MTOOL_CORNER_RADIUS || !(T > 0.0)) ? c : c + (x - r) / T;
      return ST_OK;
    default:
      return STATUS_ERR(ST_BAD_ARGS);
  }
}
