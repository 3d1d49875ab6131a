#include "machining/ClsArc.h"

#include <algorithm>
#include <cmath>

#include "core/cvArc.h"
#include "core/status.h"
#include "machining/cls.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kAxisDrift = 5e-7;     // a growing arc keeps its plane and sense within this
constexpr double kCentreClearance = 1e-6;
// Sweep past a full turn that an arc record still reads as a full circle.
constexpr double kFullTurnSlack = 5e-7;

struct Circle {
  Point3 centre;
  Point3 axis;      // unit
  double radius;
};

Point3 sub(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scale(const Point3 &a, double s) { return Point3{a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len(const Point3 &a) { return std::sqrt(dot(a, a)); }
double dist(const Point3 &a, const Point3 &b) { return len(sub(a, b)); }
double maxAbs(const Point3 &a) { return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}); }
Point3 cross(const Point3 &a, const Point3 &b) {
  return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Signed angle from p to q seen from the centre, counter-clockwise about the axis.
double turnBetween(const Point3 &p, const Point3 &q, const Point3 &centre, const Point3 &axis) {
  const Point3 u = sub(p, centre), v = sub(q, centre);
  return std::atan2(dot(cross(u, v), axis), dot(u, v));
}

Point3 at(const ClsRecord *r) {
  const auto *g = static_cast<const ClsGoto *>(r->payload);
  return Point3{g->x, g->y, g->z};
}

bool sameWithin(const Point3 &a, const Point3 &b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// The circle through three points: world centre, unit axis (the points run counter-clockwise
// about it) and radius.
int ClsArcCircleFromPoints(const Point3 &s, const Point3 &m, const Point3 &e, Circle *circle) {
  return clsArcFromThreePoints(&s, &m, &e, &circle->centre, &circle->axis, &circle->radius);
}

// The moved point of the length test: p pushed outwards from the centre by `reach`.
Point3 pushedOut(const Point3 &p, const Point3 &centre, double reach) {
  Point3 u = sub(p, centre);
  const double d = len(u);
  if (d > kZero) u = scale(u, 1.0 / d);
  return add(p, scale(u, reach));
}

// What the checks of a run S..E need, gathered against one reference circle so that a run that
// grows by one point costs O(1): the exact checks are repeated over the whole run only when
// these bounds cannot vouch for the candidate circle.
struct RunStats {
  bool valid = false;
  const ClsRecord *start = nullptr;
  const ClsRecord *end = nullptr;   // E of the gathered run
  int chords = 0;
  Circle ref{};
  // The tested points (every point after S and every chord midpoint) against the reference.
  double maxRadialDev = 0.0, minTestDist = 0.0, maxTestDist = 0.0, maxOffPlane = 0.0;
  double maxChord2 = 0.0;           // exact whatever the circle
  // Run points against the reference centre: largest distance over S..E-1, smallest over S..E.
  double maxPointDist = 0.0, minPointDist = 0.0;
  // Length test at the reference: the push-out distance and the summed pushed-out chords.
  double reach = 0.0, pushedLength = 0.0;
  Point3 lastPushed{};
  // Summed turn of the chords about the reference.
  double sweep = 0.0;
};

void addTestPoint(RunStats *st, const Point3 &x) {
  const Point3 v = sub(x, st->ref.centre);
  const double d = len(v);
  st->maxRadialDev = std::max(st->maxRadialDev, std::fabs(st->ref.radius - d));
  st->minTestDist = std::min(st->minTestDist, d);
  st->maxTestDist = std::max(st->maxTestDist, d);
  st->maxOffPlane = std::max(st->maxOffPlane, std::fabs(dot(v, st->ref.axis)));
}

// The on-circle test of one point.
bool onCircle(const Circle &c, double tol, const Point3 &x) {
  const Point3 v = sub(x, c.centre);
  const double d = len(v);
  if (d <= kZero) return false;
  if (std::fabs(c.radius - d) > tol) return false;
  return std::fabs(dot(v, c.axis) / c.radius) <= tol;
}

bool sagittaOk(const Circle &c, double tol, double chord2) {
  const double r = c.radius;
  return (r - tol) * (r - tol) <= r * r - chord2 / 4.0;
}

// The chord and length checks over the whole run, exactly; the statistics are gathered anew with
// the circle as reference.
bool exactRunChecks(const Circle &c, double tol, double arcLength, const ClsRecord *s, const ClsRecord *e,
                    RunStats *st) {
  *st = RunStats{};
  st->ref = c;
  st->start = s;
  st->end = e;
  st->minTestDist = st->minPointDist = HUGE_VAL;
  bool chordsOk = true;
  Point3 p = at(s);
  st->minPointDist = dist(p, c.centre);
  double reach = 0.0;
  for (const ClsRecord *r = s; r != e;) {
    r = r->next;
    const Point3 q = at(r);
    reach = std::max(reach, dist(p, c.centre));
    st->minPointDist = std::min(st->minPointDist, dist(q, c.centre));
    const double chord2 = dot(sub(q, p), sub(q, p));
    st->maxChord2 = std::max(st->maxChord2, chord2);
    const Point3 mid = scale(add(p, q), 0.5);
    addTestPoint(st, q);
    addTestPoint(st, mid);
    st->sweep += turnBetween(p, q, c.centre, c.axis);
    if (chordsOk && !(onCircle(c, tol, q) && onCircle(c, tol, mid) && sagittaOk(c, tol, chord2))) chordsOk = false;
    ++st->chords;
    p = q;
  }
  st->maxPointDist = reach;
  st->reach = reach;
  Point3 previous = pushedOut(at(s), c.centre, reach);
  double pushed = 0.0;
  for (const ClsRecord *r = s; r != e;) {
    r = r->next;
    const Point3 m = pushedOut(at(r), c.centre, reach);
    pushed += dist(m, previous);
    previous = m;
  }
  st->pushedLength = pushed;
  st->lastPushed = previous;
  st->valid = true;
  const bool lengthOk = arcLength >= kZero && reach >= kZero && pushed >= arcLength + tol;
  // An arc record cannot wind past a full turn: it would read as the short way round.
  const bool oneTurn = st->sweep <= kTwoPi + kFullTurnSlack;
  return chordsOk && lengthOk && oneTurn;
}

// Takes the next point of the run into the statistics (E moved on by one).
void extendStats(RunStats *st, const ClsRecord *e) {
  const Point3 p = at(st->end), q = at(e);
  const double chord2 = dot(sub(q, p), sub(q, p));
  st->maxChord2 = std::max(st->maxChord2, chord2);
  addTestPoint(st, q);
  addTestPoint(st, scale(add(p, q), 0.5));
  st->sweep += turnBetween(p, q, st->ref.centre, st->ref.axis);
  st->maxPointDist = std::max(st->maxPointDist, dist(p, st->ref.centre));
  st->minPointDist = std::min(st->minPointDist, dist(q, st->ref.centre));
  const Point3 m = pushedOut(q, st->ref.centre, st->reach);
  st->pushedLength += dist(m, st->lastPushed);
  st->lastPushed = m;
  st->end = e;
  ++st->chords;
}

// Whether the statistics prove that the candidate circle passes the chord and length checks.
// False means "cannot tell", never "fails".
bool boundsVouch(const RunStats &st, const Circle &c, double tol, double arcLength) {
  const Circle &r0 = st.ref;
  const double dc = dist(c.centre, r0.centre);
  const double dr = std::fabs(c.radius - r0.radius);
  const double dn = std::min(dist(c.axis, r0.axis), len(add(c.axis, r0.axis)));
  const double scaleOf = 1.0 + maxAbs(r0.centre) + r0.radius + st.maxTestDist + st.maxPointDist;
  const double eps = 1e-11 * scaleOf + 1e-9 * tol;
  // Chords: every tested point on the circle, every sagitta within the tolerance.
  if (!(st.minTestDist - dc > kZero + eps)) return false;
  if (!(st.maxRadialDev + dr + dc <= tol - eps)) return false;
  if (!(c.radius > 0.0) || !((st.maxOffPlane + st.maxTestDist * dn + dc) / c.radius <= tol - eps)) return false;
  if (!sagittaOk(c, tol, st.maxChord2)) return false;
  // Length: the candidate's push-out distance lies within dc of the reference's largest distance,
  // and each pushed-out point moves by at most |reach change| + 2 reach dc / distance.
  if (!(arcLength >= kZero)) return false;
  if (!(st.maxPointDist - dc >= kZero + eps)) return false;
  const double nearest = st.minPointDist - dc;
  if (!(nearest > 2.0 * kZero + eps)) return false;
  const double reachChange = std::fabs(st.maxPointDist - st.reach) + dc;
  const double move = reachChange + 2.0 * (st.reach + reachChange) * dc / nearest;
  const double lowest = st.pushedLength - 2.0 * st.chords * move;
  const double lengthEps = 1e-9 * (st.pushedLength + arcLength) + eps;
  if (!(lowest >= arcLength + tol + lengthEps)) return false;
  // Turn: each chord's turn moves by at most the turn of its two end directions and the tilt.
  const double turnSlack = st.chords * (kTwoPi * dc / nearest + dn + 1e-12) + eps;
  return st.sweep + turnSlack <= kTwoPi + kFullTurnSlack;
}

// ClsArcFitsRun: whether the circle fits the run S..E (middle M, E = S + k).
bool ClsArcFitsRun(const ClsArcFitParams *params, const Circle &c, const Circle *remembered, const ClsRecord *s,
                   const ClsRecord *m, const ClsRecord *e, RunStats *st) {
  const double tol = params->fitTolerance;
  if (!(c.radius <= params->maxRadius)) return false;
  if (remembered) {
    if (!sameWithin(c.axis, remembered->axis, kAxisDrift)) return false;
  } else if (params->constrained) {
    const Point3 &n = params->planeNormal;
    const Point3 negated{-n.x, -n.y, -n.z};
    if (!sameWithin(c.axis, n, kZero) && !sameWithin(c.axis, negated, kZero)) return false;
  }
  const Point3 ps = at(s), pe = at(e);
  if (!(dist(ps, c.centre) > kCentreClearance && dist(pe, c.centre) > kCentreClearance)) return false;
  const Point3 p1 = at(e->prev), p2 = at(e->prev->prev);
  if (dot(sub(p1, p2), sub(pe, p1)) < 0.0) return false;
  const Point3 pm = at(m);
  double arcLength = 0.0;
  cvArcLength3P(1, &ps, &pm, &pe, &arcLength);
  if (st->valid && st->start == s && st->end == e->prev) extendStats(st, e);
  if (st->valid && st->start == s && st->end == e && boundsVouch(*st, c, tol, arcLength)) return true;
  return exactRunChecks(c, tol, arcLength, s, e, st);
}

// ClsArcIsTooShort: fewer than 4 points, or sweep x radius below the minimum length.
bool ClsArcIsTooShort(const ClsArcFitParams *params, const Circle &c, const ClsRecord *s, const ClsRecord *e,
                      int points) {
  if (points < 4) return true;
  const Point3 u = sub(at(s), c.centre), v = sub(at(e), c.centre);
  double sweep = 0.0;
  if (bsAngleBetweenVectors(&u, &v, &c.axis, &sweep) != ST_OK || sweep == 0.0) sweep = kTwoPi;
  return sweep * c.radius < params->minLength;
}

// ClsArcReplaceRun: the arc record goes right after S; the points strictly between S and E are
// released for good.
int ClsArcReplaceRun(ClsList *list, const Circle &c, ClsRecord *s, ClsRecord *e) {
  ClsRecord *arc = nullptr;
  const int status = clsAllocRecord(CLS_CIRCLE, list, &arc);
  if (status != ST_OK) return status;
  auto *payload = static_cast<ClsCircle *>(arc->payload);
  payload->centre[0] = c.centre.x, payload->centre[1] = c.centre.y, payload->centre[2] = c.centre.z;
  payload->axis[0] = c.axis.x, payload->axis[1] = c.axis.y, payload->axis[2] = c.axis.z;
  payload->radius = c.radius;
  for (ClsRecord *r = s->next; r != e;) {
    ClsRecord *next = r->next;
    bslistUnlink(r, &list->records);
    clsRecycleRecord(nullptr, &r);
    r = next;
  }
  arc->prev = s;
  arc->next = e;
  s->next = arc;
  e->prev = arc;
  return ST_OK;
}

int makeArc(const ClsArcFitParams *params, ClsList *list, const Circle &c, ClsRecord *s, ClsRecord *e, int points) {
  if (ClsArcIsTooShort(params, c, s, e, points)) return ST_OK;
  return ClsArcReplaceRun(list, c, s, e);
}

// Whether `n` more points follow x up to the run's last point.
bool pointsFollow(const ClsRecord *x, int n, const ClsRecord *runEnd) {
  for (int i = 0; i < n; ++i) {
    if (x == runEnd) return false;
    x = x->next;
  }
  return true;
}

// Fits arcs into one run of at least 4 points.
int fitRun(const ClsArcFitParams *params, ClsList *list, ClsRecord *s, ClsRecord *runEnd) {
  const double tol = params->fitTolerance;
  RunStats stats;
  while (pointsFollow(s, 3, runEnd)) {
    int k = 3;
    ClsRecord *m = s->next;
    ClsRecord *e = s->next->next->next;
    bool haveRemembered = false;
    Circle remembered{};
    stats.valid = false;
    for (;;) {
      const Point3 ps = at(s), pm = at(m), pe = at(e);
      Circle c{};
      const int status = ClsArcCircleFromPoints(ps, pm, pe, &c);
      bool accepted = false;
      if (status == ST_COLLINEAR || sameWithin(ps, pe, tol)) {
        if (haveRemembered) {
          c = remembered;
          accepted = ClsArcFitsRun(params, c, &remembered, s, m, e, &stats);
        }
      } else if (status == ST_OK) {
        accepted = ClsArcFitsRun(params, c, haveRemembered ? &remembered : nullptr, s, m, e, &stats);
      }
      if (accepted) {
        if (e == runEnd) return makeArc(params, list, c, s, e, k + 1);
        remembered = c;
        haveRemembered = true;
        ++k;
        e = e->next;
        if (k % 2 == 0) m = m->next;
        continue;
      }
      ClsRecord *next = s->next;
      if (haveRemembered) {
        next = e->prev;
        const int made = makeArc(params, list, remembered, s, next, k);
        if (made != ST_OK) return made;
      }
      if (e == runEnd) return ST_OK;
      s = next;
      break;
    }
  }
  return ST_OK;
}

bool endsRun(const ClsRecord *r, const ClsRecord *head) { return r->next == head || r->next->type != CLS_GOTO; }

}  // namespace

int ClsArcFitList(int flags, double tolerance, ClsList *list) {
  if (flags == 0 || !(tolerance >= 1e-6)) return ST_OK;
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  ClsArcFitParams params{};
  params.tolerance = tolerance;
  params.fitTolerance = tolerance;
  params.minLength = 5.0 * tolerance;
  params.limit = 1000.0 * tolerance;
  params.maxRadius = 100000.0 * tolerance;
  params.planeXY = (flags & 1) ? 1 : 0;
  params.planeXZ = (flags & 2) ? 1 : 0;
  params.planeYZ = (flags & 4) ? 1 : 0;
  if ((flags & 7) == 7) return ClsArcFitAllPlanes(&params, list);
  return ClsArcFitPlanes(&params, list);
}

int ClsArcFitAllPlanes(ClsArcFitParams *params, ClsList *list) {
  if (!params || !list) return STATUS_ERR(ST_BAD_ARGS);
  params->constrained = 0;
  return ClsArcFitRun(params, list);
}

int ClsArcFitPlanes(ClsArcFitParams *params, ClsList *list) {
  if (!params || !list) return STATUS_ERR(ST_BAD_ARGS);
  const struct {
    int32_t on;
    Point3 normal;
  } planes[3] = {{params->planeXY, {0.0, 0.0, 1.0}},
                 {params->planeXZ, {0.0, 1.0, 0.0}},
                 {params->planeYZ, {1.0, 0.0, 0.0}}};
  for (const auto &plane : planes) {
    if (!plane.on) continue;
    params->constrained = 1;
    params->planeNormal = plane.normal;
    const int status = ClsArcFitRun(params, list);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int ClsArcFitRun(ClsArcFitParams *params, ClsList *list) {
  if (!params || !list) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<ClsRecord *>(list->records);
  if (!head) return ST_OK;
  ClsRecord *first = head;
  while (first->type != CLS_GOTO) {
    first = first->next;
    if (first == head) return ST_OK;
  }
  ClsRecord *last = head->prev;
  while (last->type != CLS_GOTO) last = last->prev;
  if (first == last) return ST_OK;
  for (ClsRecord *s = first;;) {
    ClsRecord *runEnd = s;
    int count = 1;
    while (!endsRun(runEnd, head)) {
      runEnd = runEnd->next;
      ++count;
    }
    if (count >= 4) {
      const int status = fitRun(params, list, s, runEnd);
      if (status != ST_OK) return status;
    }
    if (runEnd == last) return ST_OK;
    s = runEnd->next;
    while (s->type != CLS_GOTO) s = s->next;
  }
}
