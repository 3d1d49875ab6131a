// The pencil and valley contact scans: the tool is dropped along every grid line of the scan-line
// buffer, the places where it rests on two contacts that do not form a convex edge become
// candidates, the buffer's tracer chains them into traces, and the traces are joined, refined,
// extended and ordered.

#include "milling/TAFScan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "core/bslist.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/SBUFFTrace.h"
#include "milling/SBuff.h"
#include "milling/TAOScan.h"
#include "milling/proj.h"
#include "simulation/gbufftrace.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

// Lengths at or below this count as zero before something is divided by them; the ball detection
// also uses it as the margin around a zero dot product.
constexpr double kTiny = 1e-14;
// Means "nothing found yet", so that a real distance compares smaller. TAFScanContactDistance also
// hands it out when its probe meets no crease.
constexpr double kHuge = std::numeric_limits<double>::max();

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point3 at(const TracePoint *p) { return {p->x, p->y, p->z}; }
TracePoint *pointOf(RingNode *n) { return static_cast<TracePoint *>(n->data); }
// Reads the projector's output at the time of the call, so a detection works on the segment
// projected last. The indices it stores in candidates are only meaningful until the next
// projection.
const ProjPoint *samplesOf(const PencilScanContext *c) {
  return static_cast<const ProjPoint *>(c->projector->output->data);
}
int sampleCount(const PencilScanContext *c) { return c->projector->output->count; }
bool hasContact(const ProjPoint &p) { return (p.flags & PROJ_POINT_CONTACT) != 0; }

// Vector from the first contact to the second. Its dot product with that of a neighbouring point
// is negative when the two points list their contacts in opposite order; the callers then swap one
// of them, so that contact1 stays on one side of the crease along a trace.
Point3 contactOrder(const TracePoint *p) { return sub(p->contact2, p->contact1); }

// A tapered tool is widest at its top, so the radius at the tip would be too small for it.
double largestRadius(const MillTool *tool) { return tool->taperAngle > 0.0 ? tool->topRadius : tool->radius; }

int appendCandidate(ElemArray *candidates, const TracePoint &point) {
  return arrayAppendElem(&point, candidates);
}

// The flags field carries the sample index for a while: TAFScanFilterByAngle needs it to find the
// candidate's place on the tip path, and sets it back to 0 for those it keeps.
TracePoint candidateAt(int index, const Point3 &tip) {
  TracePoint c{};
  c.flags = index;
  c.x = tip.x;
  c.y = tip.y;
  c.z = tip.z;
  return c;
}

// The point at `length` along the tip path from sample k toward `direction` (-1 back, +1 ahead),
// over samples with a contact; the last tip on that side when the path is shorter.
Point3 walkTips(const ProjPoint *s, int count, int k, int direction, double length) {
  // With tips 1 apart and a length of 1.5, the first chord leaves 0.5 and the second is cut at f =
  // 0.5. Samples without a contact are passed over, so a chord may bridge a gap.
  Point3 here = s[k].tip;
  double left = length;
  for (int i = k + direction; i >= 0 && i < count; i += direction) {
    if (!hasContact(s[i])) continue;
    const Point3 next = s[i].tip;
    const double chord = norm(sub(next, here));
    // The test for a positive chord matters when length is 0 and two tips coincide: f would
    // otherwise be 0 / 0.
    if (chord >= left && chord > 0.0) {
      const double f = left / chord;
      return {here.x + f * (next.x - here.x), here.y + f * (next.y - here.y), here.z + f * (next.z - here.z)};
    }
    left -= chord;
    here = next;
  }
  return here;
}

// Distance from p to the straight line through a and b (to a when they coincide).
double distanceToLine(const Point3 &p, const Point3 &a, const Point3 &b) {
  const Point3 d = sub(b, a);
  const double l = norm(d);
  if (l <= kTiny) return norm(sub(p, a));
  return norm(cross(sub(p, a), d)) / l;
}

// The angle is 0 when either vector has no usable length. The clamp is needed because rounding can
// push the cosine slightly past 1, where acos gives NaN.
double angleDegrees(const Point3 &u, const Point3 &v) {
  const double lu = norm(u), lv = norm(v);
  if (lu <= kTiny || lv <= kTiny) return 0.0;
  return std::acos(std::clamp(dot(u, v) / (lu * lv), -1.0, 1.0)) * 180.0 / M_PI;
}

// First sample from `from` on in `direction` whose tip lies at least 1e-6 from `tip`: its unit
// direction and distance.
bool directionTo(const ProjPoint *s, int count, int from, int direction, const Point3 &tip, Point3 *unit,
                 double *distance) {
  // Samples without a contact count here, unlike in walkTips. The search fails only when every
  // sample up to the end of the line coincides with the tip.
  for (int i = from; i >= 0 && i < count; i += direction) {
    const Point3 d = sub(s[i].tip, tip);
    const double l = norm(d);
    if (l >= 1e-6) {
      *unit = {d.x / l, d.y / l, d.z / l};
      *distance = l;
      return true;
    }
  }
  return false;
}

// Looks at four consecutive samples and tests the middle two as the pair of contacts. The outer
// two only have to have a contact, which rules out candidates right at a gap or at the end of a
// line.
int detectBall(const PencilScanContext *c, ElemArray *candidates) {
  const ProjPoint *s = samplesOf(c);
  const int n = sampleCount(c);
  const double t = c->tolerance;
  for (int i = 1; i + 2 < n; ++i) {
    const ProjPoint &a = s[i - 1], &b = s[i], &cc = s[i + 1], &d = s[i + 2];
    if (!hasContact(a) || !hasContact(b) || !hasContact(cc) || !hasContact(d)) continue;
    // Two ways to qualify: a located step pair closer than t, or ordinary neighbours at most 0.75
    // t apart. With t = 0.01 that is below 0.01 and up to 0.0075; samples further apart say
    // nothing about one common tool position.
    if (!TAFScanIsLocatedPair(&b, &cc, t) && distXY(b.query, cc.query) > 0.75 * t) continue;
    const Point3 tipStep = sub(cc.tip, b.tip);
    const double l = norm(tipStep);
    if (l <= kTiny) continue;
    const Point3 u{tipStep.x / l, tipStep.y / l, tipStep.z / l};
    // For unit normals this means less than about 8 degrees between them: both contacts then lie
    // on practically the same slope, not on two sides of a crease.
    if (dot(b.normal, cc.normal) > 0.99) continue;
    // On a ridge the normals lean away from each other. With u = (1, 0, 0), b.normal = (-0.7, 0,
    // 0.7) and cc.normal = (0.7, 0, 0.7) the products are 0.7 and -0.7 and the pair is skipped; in
    // a valley both signs turn round and it stays.
    if (dot(cc.normal, u) >= kTiny && dot(b.normal, u) <= -kTiny) continue;   // convex edge
    // The lower of the two tips becomes the position, the later sample winning a tie. The index
    // must belong to the same sample as the tip, since the angle filter starts its walk there.
    const bool lowerC = cc.tip.z <= b.tip.z;
    TracePoint candidate = candidateAt(lowerC ? i + 1 : i, lowerC ? cc.tip : b.tip);
    // The contacts follow the scan direction, earlier sample first, whichever tip was taken.
    // Neighbouring points can therefore disagree in order until TAFScanTakeContact or insertAfter
    // aligns them.
    candidate.contact1 = b.contact;
    candidate.normal = b.normal;
    candidate.contact2 = cc.contact;
    candidate.normal2 = cc.normal;
    if (int status = appendCandidate(candidates, candidate); status != ST_OK) return status;
  }
  return ST_OK;
}

// Judges the pair by the bend of the tip path around it rather than by the contact normals as
// detectBall does. The path must turn upwards at the candidate, seen in the vertical plane of the
// scan line.
int detectKink(const PencilScanContext *c, ElemArray *candidates) {
  const ProjPoint *s = samplesOf(c);
  const int n = sampleCount(c);
  if (n < 3) return ST_OK;
  // The line's direction comes from its first and last sample. Below 1e-6 there is no usable
  // direction, and the line gives no candidates.
  const Point3 ends = sub(s[n - 1].query, s[0].query);
  const double lineLength = std::hypot(ends.x, ends.y);
  if (lineLength < 1e-6) return ST_OK;
  const Point3 u{ends.x / lineLength, ends.y / lineLength, 0.0};
  // Horizontal normal of the scan plane, on the right of u. It fixes the sign of T3 below, so
  // turning it round would keep ridges and drop valleys.
  const Point3 across{u.y, -u.x, 0.0};
  const double t = c->tolerance;
  for (int i = 1; i + 2 < n; ++i) {
    const ProjPoint &g = s[i - 1], &p = s[i], &q = s[i + 1], &h = s[i + 2];
    if (!hasContact(g) || !hasContact(p) || !hasContact(q) || !hasContact(h)) continue;
    if (!TAFScanIsLocatedPair(&p, &q, 3.0 * t)) continue;
    // The lower tip is taken; on equal heights the earlier sample wins, the opposite of the tie
    // rule in detectBall.
    const bool takeP = std::fabs(p.tip.z - q.tip.z) <= kTiny || p.tip.z < q.tip.z;
    const int k = takeP ? i : i + 1;
    const Point3 tip = s[k].tip;
    Point3 F{}, B{};
    double f = 0.0, b = 0.0;
    // Both searches start outside the pair, at h going ahead and at g going back, so the step
    // between p and q does not count as part of the path's slope.
    if (!directionTo(s, n, i + 2, 1, tip, &F, &f) || !directionTo(s, n, i - 1, -1, tip, &B, &b)) continue;
    if (f < kTiny || b < kTiny) continue;
    // Negative means a valley. For a line along x, B = (-0.8, 0, 0.6) and F = (0.8, 0, 0.6) rise
    // on both sides and give -0.96; with both z values at -0.6 the result is 0.96, a ridge, and
    // the candidate is dropped.
    const double T3 = dot(cross(B, F), across);
    bool keep = T3 < -1e-6;
    if (!keep && std::fabs(T3) < 1e-6)
      keep = std::fabs(F.z) < 1e-6 && std::fabs(B.z) < 1e-6 && std::fabs(g.tip.z - h.tip.z) > 0.001;
    if (!keep) continue;
    TracePoint candidate = candidateAt(k, tip);
    // B times b leads from the candidate tip to the sample found behind it; taking it away moves
    // the contact with the tool back to the candidate. If the tip is at x = 0, g's tip at -0.01
    // and its contact at -2.01, contact1 gets x = -2.
    candidate.contact1 = {g.contact.x - b * B.x, g.contact.y - b * B.y, g.contact.z - b * B.z};
    candidate.normal = g.normal;
    candidate.contact2 = {h.contact.x - f * F.x, h.contact.y - f * F.y, h.contact.z - f * F.z};
    candidate.normal2 = h.normal;
    if (int status = appendCandidate(candidates, candidate); status != ST_OK) return status;
  }
  return ST_OK;
}

int insertAfter(Trace *trace, RingNode *node, TracePoint point) {
  // The point comes by value, so a swap here leaves the caller's record in its own order.
  if (dot(contactOrder(&point), contactOrder(pointOf(node))) < 0.0) TAFScanSwapContacts(&point);
  return ringInsertAfter(node, trace, &point);
}

// Nearest point (XY) of another trace to p, except this trace: the trace, its node and the
// distance. Only points that are neither first nor last of their trace count.
struct NearHit {
  // A null trace means that no other trace came within the limit.
  const Trace *trace = nullptr;
  RingNode *node = nullptr;
  double distance = kHuge;
};

// The nearest point is chosen per trace first, and only then is it checked for being an end. A
// trace whose nearest point is an end is left out altogether, even if one of its inner points also
// lies within the limit.
NearHit nearestInner(TraceList list, const Trace *self, const Point3 &p, double limit) {
  NearHit best;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *node) {
    const Trace *other = node->trace;
    if (other == self || !other || !other->used) return;
    auto *first = static_cast<RingNode *>(other->used);
    RingNode *bestNode = nullptr;
    double bestDistance = kHuge;
    RingNode *n = first;
    do {
      const double d = distXY(at(pointOf(n)), p);
      if (d < bestDistance) {
        bestDistance = d;
        bestNode = n;
      }
      n = n->next;
    } while (n != first);
    if (bestNode == first || bestNode == first->prev) return;
    if (bestDistance < limit && bestDistance < best.distance) best = NearHit{other, bestNode, bestDistance};
  });
  return best;
}

bool closedIn3D(const Trace *t) {
  // The ring's links are circular for open traces too, so closure is told by the last point
  // (first->prev) coinciding with the first.
  auto *first = static_cast<RingNode *>(t->used);
  if (!first || first->next == first) return false;
  return norm(sub(at(pointOf(first)), at(pointOf(first->prev)))) <= 1e-9;
}

// End point and unit XY tangent at the trace's last point; false when the tangent is shorter
// than 1e-6.
bool endFrame(const Trace *t, Point3 *end, Point3 *tangent) {
  // A tangent needs two points. The end point is written even when the tangent turns out too
  // short.
  auto *first = static_cast<RingNode *>(t->used);
  if (!first || first->next == first) return false;
  const TracePoint *last = pointOf(first->prev), *before = pointOf(first->prev->prev);
  const double dx = last->x - before->x, dy = last->y - before->y, l = std::hypot(dx, dy);
  *end = at(last);
  if (l < 1e-6) return false;
  *tangent = {dx / l, dy / l, 0.0};
  return true;
}

// Probes across the point P (half-length 0.2 s, perpendicular to T) for a contact.
int probeAt(PencilScanContext *c, const Point3 &P, const Point3 &T, TracePoint *found, int *hit) {
  // The probe is short on purpose of staying with this crease: only a contact within 0.2 of a step
  // to either side continues the trace. The outcome is in *hit; the returned status is ST_OK in
  // either case.
  const double h = 0.2 * c->step;
  const Point3 n{T.y, -T.x, 0.0};
  const Point3 right{P.x + h * n.x, P.y + h * n.y, P.z}, left{P.x - h * n.x, P.y - h * n.y, P.z};
  *hit = TAFScanFindContact(c, &right, &left, found);
  return ST_OK;
}

// Extends the trace's last end while the crease goes on.
int extendEnd(PencilScanContext *c, TraceList list, Trace *trace) {
  Point3 P{}, T{};
  // There are two ways to go on. With no inner point of another trace near, the end is probed
  // forward freely; otherwise it is led towards that trace and stops as soon as it no longer gets
  // closer. Both insert at most five points.
  if (!endFrame(trace, &P, &T)) return ST_OK;
  const double s = c->step;
  const NearHit near = nearestInner(list, trace, P, 1.5 * s);
  auto *head = static_cast<RingNode *>(trace->used);
  if (!near.trace) {
    // Five probes of 0.2 steps carry the end about one grid step further; the first miss ends it.
    for (int k = 0; k < 5; ++k) {
      const Point3 moved{P.x + 0.2 * s * T.x, P.y + 0.2 * s * T.y, P.z};
      TracePoint found{};
      int hit = 0;
      probeAt(c, moved, T, &found, &hit);
      if (!hit) break;
      if (int status = insertAfter(trace, head->prev, found); status != ST_OK) return status;
      // The end and tangent are taken again from the point just inserted, so the next probe
      // follows a curved crease instead of the first direction.
      if (!endFrame(trace, &P, &T)) break;
    }
    return ST_OK;
  }
  Point3 D = sub(at(pointOf(near.node)), P);
  double lD = std::hypot(D.x, D.y);
  if (lD <= kTiny) return ST_OK;
  D = {D.x / lD, D.y / lD, 0.0};
  // Serves as input and fallback: the crossing is searched up to 2 s ahead, and along stays s if
  // there is none. With a crossing at 0.501 it becomes 0.5, and five steps of 0.1 end just before
  // the other trace.
  double along = s;
  TAFScanDistanceAlong(&P, &T, near.trace, &along);
  const double step = 0.2 * along;
  double previous = near.distance;
  for (int k = 0; k < 5; ++k) {
    const Point3 moved{P.x + step * T.x, P.y + step * T.y, P.z};
    TracePoint found{};
    int hit = 0;
    probeAt(c, moved, T, &found, &hit);
    if (!hit) break;
    const NearHit again = nearestInner(list, trace, at(&found), 1.5 * s);
    // The new point must still be nearest to the same trace and nearer than the one before, or the
    // extension would run past it or wander off to another one.
    if (again.trace != near.trace || again.distance >= previous) break;
    Point3 toward = sub(at(pointOf(again.node)), at(&found));
    const double l = std::hypot(toward.x, toward.y);
    if (l <= kTiny) break;
    toward = {toward.x / l, toward.y / l, 0.0};
    // 0.5 is the cosine of 60 degrees. If the direction to the other trace turns by that much or
    // more, as it does when the probe has stepped across it, the point is not inserted.
    if (dot(toward, D) <= 0.5) break;
    D = toward;
    previous = again.distance;
    if (int status = insertAfter(trace, head->prev, found); status != ST_OK) return status;
    if (!endFrame(trace, &P, &T)) break;
  }
  return ST_OK;
}

// The refinement's probe context: the scan context and the point found last, whose position is
// the walk's reference.
struct RefineContext {
  PencilScanContext *scan;
  TracePoint found;
  Point3 reference;
  int inserts;
  int maxInserts;
};

// A hit is kept in the context for refineInsert, and its position is copied to reference, which
// TAFScanContacts hands to the deviation test by address. On a miss reference keeps its old value.
int refineProbe(void *data, const Point3 *right, const Point3 *left, const Point3 *) {
  auto *r = static_cast<RefineContext *>(data);
  if (!TAFScanFindContact(r->scan, right, left, &r->found)) return 0;
  r->reference = at(&r->found);
  return 1;
}

int refineInsert(void *data, Trace *loop, const Point3 *, RingNode *node) {
  auto *r = static_cast<RefineContext *>(data);
  // The cap keeps refinement from growing a trace without end; once it is reached, 0 is returned
  // and nothing more is added.
  if (r->inserts >= r->maxInserts) return 0;
  // Takes the full record left by refineProbe, contacts and normals included, not the bare
  // position passed in. It therefore relies on a successful probe having come before.
  const Point3 p = at(&r->found);
  // A point on top of either neighbour in XY would only add a segment without length.
  if (distXY(p, at(pointOf(node))) <= 1e-9 || distXY(p, at(pointOf(node->next))) <= 1e-9) return 0;
  ++r->inserts;
  return TAFScanInsertContact(loop, node, &r->found);
}

// Per axis: one tile of the whole extent, or tiles of at most 1000 cells.
int scanTiles(double extent, double s, int *tiles, double *width) {
  // For an extent of 2500, s = 1 and 1000 cells per tile there are 3 tiles, each ceil(833.3) = 834
  // wide. Rounding up to a multiple of s keeps the tiles on one common grid; the overlap past the
  // box is cut off by the caller.
  const double cells = std::ceil(extent / s);
  // Written in the negative so that NaN is refused as well, before the count is converted to int.
  if (!(cells <= 1e9)) return STATUS_ERR(ST_BAD_ARGS);
  if (cells <= double(TAFSCAN_TILE_CELLS)) {
    *tiles = 1;
    *width = extent;
    return ST_OK;
  }
  const double count = std::ceil(extent / (double(TAFSCAN_TILE_CELLS) * s));
  *tiles = int(count);
  *width = std::ceil(extent / count / s) * s;
  return ST_OK;
}

// The tips of every point of the list.
std::set<std::tuple<double, double, double>> tipsOf(TraceList list) {
  // Coordinates are compared exactly, so a point matches only if clipping left it untouched. The
  // set must be taken before the clip.
  std::set<std::tuple<double, double, double>> tips;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *node) {
    if (!node->trace) return;
    bslistForEach<RingNode>(node->trace->used, [&](RingNode *n) {
      const TracePoint *p = pointOf(n);
      tips.emplace(p->x, p->y, p->z);
    });
  });
  return tips;
}

// Points that clipping made at a boundary keep the contacts of the point their record was copied
// from, which may lie a segment away: they take those of their neighbour in the piece, moved with
// the tip.
void moveClipContacts(const std::set<std::tuple<double, double, double>> &original, TraceList list) {
  bslistForEach<TraceListNode>(list, [&](TraceListNode *node) {
    if (!node->trace || !node->trace->used) return;
    std::vector<TracePoint *> points;
    bslistForEach<RingNode>(node->trace->used, [&](RingNode *n) { points.push_back(pointOf(n)); });
    // A piece of one point has no neighbour to take contacts from and stays as it is.
    if (points.size() < 2) return;
    for (size_t i = 0; i < points.size(); ++i) {
      TracePoint *p = points[i];
      if (original.count({p->x, p->y, p->z})) continue;
      // The neighbour is the previous point, or the next one for the first point of the piece.
      const TracePoint *q = points[i == 0 ? 1 : i - 1];
      // If the neighbour has its tip at x = 4 and a contact at x = 5, a clip point with its tip at
      // x = 4.5 gets the contact at 5.5. The normals are taken over unchanged.
      const Point3 shift = sub(at(p), at(q));
      p->contact1 = {q->contact1.x + shift.x, q->contact1.y + shift.y, q->contact1.z + shift.z};
      p->contact2 = {q->contact2.x + shift.x, q->contact2.y + shift.y, q->contact2.z + shift.z};
      p->normal = q->normal;
      p->normal2 = q->normal2;
    }
  });
}

// Turns a user abort into an ordinary status, so that it leaves through the same cleanup as a
// failure.
int pollAbort() { return PollUserAbort() ? STATUS_ERR(ST_ABORTED) : ST_OK; }

}  // namespace

int TAFScanIsLocatedPair(const ProjPoint *a, const ProjPoint *b, double limit) {
  if (!a || !b) return 0;
  const bool pair = (a->state == PROJ_STATE_STEP_LOW && b->state == PROJ_STATE_STEP_HIGH) ||
                    (a->state == PROJ_STATE_STEP_HIGH && b->state == PROJ_STATE_STEP_LOW);
  // The pair counts in either order of low and high, and the limit itself is excluded.
  return pair && distXY(a->query, b->query) < limit ? 1 : 0;
}

int TAFScanGridStep(double step, double factor, double width, double tolerance, double longSide, double *out) {
  // The negated comparison also refuses a NaN step.
  if (!out || !(step > kTiny)) return STATUS_ERR(ST_BAD_ARGS);
  return TAOScanGridStep(step, width * factor, tolerance, longSide, out);
}

int TAFScanTileCount(double extent, double s, int *tiles, double *width) {
  // Checks the arguments for outside callers; TAFScanContacts has already checked its extents and
  // calls scanTiles directly.
  if (!tiles || !width || !(s > 0.0) || !(extent >= 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  return scanTiles(extent, s, tiles, width);
}

// Must run once, and while the projector still holds the samples the candidates came from: it
// reads the sample index from flags and then clears it, so a second run would take each candidate
// for sample 0.
int TAFScanFilterByAngle(const PencilScanContext *context, ElemArray *candidates) {
  if (!context || !context->projector || !candidates) return STATUS_ERR(ST_BAD_ARGS);
  const ProjPoint *s = samplesOf(context);
  const int n = sampleCount(context);
  const double t = context->tolerance;
  auto *c = static_cast<TracePoint *>(candidates->data);
  int kept = 0;
  for (int i = 0; i < candidates->count; ++i) {
    TracePoint &cand = c[i];
    const int k = cand.flags;
    if (k < 0 || k >= n) continue;
    const Point3 tip = at(&cand);
    const Point3 A1 = walkTips(s, n, k, -1, 2.0 * t), A2 = walkTips(s, n, k, 1, 2.0 * t);
    // A corner has to stand out from the chord between the two path points by more than 0.1 t.
    // With straight, even legs of 2 t that drops angles flatter than about 174 degrees, whatever
    // the angle limit is.
    if (distanceToLine(tip, A1, A2) <= 0.1 * t) continue;   // no corner
    // The angle between the two legs is 180 for a straight path and smaller for a sharper corner,
    // so a limit of 180 lets everything through.
    if (angleDegrees(sub(A2, tip), sub(A1, tip)) > context->angleLimit) continue;
    cand.flags = 0;
    c[kept++] = cand;
  }
  candidates->count = kept;
  return ST_OK;
}

// Handed to the buffer fill as a callback and also called directly by the probes. The array has to
// come in empty, because the filter at the end goes over all its entries and matches them to the
// current samples.
int TAFScanDetectContacts(void *data, ElemArray *candidates) {
  auto *c = static_cast<PencilScanContext *>(data);
  if (!c || !c->projector || !c->projection || !c->projection->tool || !c->projector->output)
    return STATUS_ERR(ST_BAD_ARGS);
  if (!candidates) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  switch (c->projection->tool->kind) {
    case MTOOL_FLAT:
    case MTOOL_TAPER_FLAT:
    case MTOOL_CORNER_RADIUS:
    case MTOOL_TAPER_CORNER_RADIUS:
      status = detectKink(c, candidates);
      break;
    case MTOOL_BALL:
    case MTOOL_TAPER_BALL:
      status = detectBall(c, candidates);
      break;
    // Other tool kinds are no error: they give no candidates.
    default:
      return ST_OK;
  }
  if (status != ST_OK) return status;
  return TAFScanFilterByAngle(c, candidates);
}

// Tells how far the crease lies from the straight link between two points, by projecting a line
// across its midpoint, one step to either side. The projector's samples and context->candidates
// are overwritten.
int TAFScanContactDistance(void *data, const TracePoint *a, const TracePoint *b, double *distance) {
  auto *c = static_cast<PencilScanContext *>(data);
  if (!c || !a || !b || !distance) return STATUS_ERR(ST_BAD_ARGS);
  *distance = kHuge;
  const Point3 p0 = at(a), p1 = at(b);
  const double dx = p1.x - p0.x, dy = p1.y - p0.y, l = std::hypot(dx, dy);
  // Coinciding points, or points one above the other, give no direction to probe across. The
  // distance stays at its largest value and the call still succeeds.
  if (norm(sub(p1, p0)) < kTiny || l < kTiny) return ST_OK;
  const Point3 m{0.5 * (p0.x + p1.x), 0.5 * (p0.y + p1.y), 0.0};
  const Point3 n{dy / l, -dx / l, 0.0};
  const double s = c->step;
  const Point3 from{m.x - s * n.x, m.y - s * n.y, 0.0}, to{m.x + s * n.x, m.y + s * n.y, 0.0};
  int status = projSetSegment(&from, &to, c->projector);
  if (status == ST_OK) status = projProjectSegment(c->projector);
  if (status != ST_OK) return status;
  arrayClearElem(c->candidates);
  if ((status = TAFScanDetectContacts(c, c->candidates)) != ST_OK) return status;
  const auto *cand = static_cast<const TracePoint *>(c->candidates->data);
  for (int i = 0; i < c->candidates->count; ++i) {
    // Measured across the link only. For a link from (0, 0) to (2, 0), n is (0, -1), and a
    // candidate at (1, 0.3) gives 0.3.
    const double d = std::fabs((cand[i].x - p0.x) * n.x + (cand[i].y - p0.y) * n.y);
    *distance = std::min(*distance, d);
  }
  return ST_OK;
}

int TAFScanTakeContact(void * /*data*/, Ring *ring, RingNode *point, Ring **trace) {
  if (!ring || !point || !trace) return STATUS_ERR(ST_BAD_ARGS);
  if (!*trace) {
    if (int status = ringCreate(int(sizeof(TracePoint)), trace); status != ST_OK) return status;
  }
  // The point is compared with the last one of the trace, head->prev, which has to be read before
  // the new point is linked in.
  auto *head = static_cast<RingNode *>((*trace)->used);
  if (head && dot(contactOrder(pointOf(point)), contactOrder(pointOf(head->prev))) < 0.0)
    TAFScanSwapContacts(pointOf(point));
  // The node itself changes rings, so it must leave the old one first; afterwards it belongs to
  // the trace.
  ringUnlink(point, &ring->used);
  return ringLink(point, &(*trace)->used);
}

int TAFScanJoinHalves(Ring **first, Ring **second) {
  if (!first || !second || !*first || !*second) return STATUS_ERR(ST_BAD_ARGS);
  // Reversing the second half puts its starting point last, next to the start of the first: s0 s1
  // s2 and f0 f1 become s2 s1 s0 f0 f1. The result is in *second, and *first is freed once its
  // points have moved.
  ringReverse(*second);
  auto *headSecond = static_cast<RingNode *>((*second)->used);
  auto *headFirst = static_cast<RingNode *>((*first)->used);
  // The order is compared at the seam alone. If it disagrees, the whole second half is swapped,
  // which keeps its points consistent with each other.
  if (headSecond && headFirst &&
      dot(contactOrder(pointOf(headSecond->prev)), contactOrder(pointOf(headFirst))) < 0.0)
    bslistForEach<RingNode>((*second)->used, [](RingNode *n) { TAFScanSwapContacts(pointOf(n)); });
  int status = ringTransfer(*first, *second);
  if (status == ST_OK) ringFree(first);
  return status;
}

int TAFScanFindContact(PencilScanContext *context, const Point3 *start, const Point3 *end, TracePoint *out) {
  // Bad arguments, failed projections and an empty line all come back as 0, so a caller cannot
  // tell a failure from a missing crease. *out is written only on a hit.
  if (!context || !context->projector || !start || !end || !out) return 0;
  const Point3 a{start->x, start->y, 0.0}, b{end->x, end->y, 0.0};
  if (projSetSegment(&a, &b, context->projector) != ST_OK) return 0;
  if (projProjectSegment(context->projector) != ST_OK) return 0;
  arrayClearElem(context->candidates);
  if (TAFScanDetectContacts(context, context->candidates) != ST_OK) return 0;
  const auto *cand = static_cast<const TracePoint *>(context->candidates->data);
  const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
  int best = -1;
  double bestDistance = kHuge;
  for (int i = 0; i < context->candidates->count; ++i) {
    double d = std::hypot(cand[i].x - a.x, cand[i].y - a.y);
    if (l > kTiny) d = std::fabs((cand[i].x - a.x) * dy - (cand[i].y - a.y) * dx) / l;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (best < 0) return 0;
  *out = cand[best];
  return 1;
}

int TAFScanInsertContact(Trace *trace, RingNode *node, const TracePoint *point) {
  if (!trace || !node || !point) return STATUS_ERR(ST_BAD_ARGS);
  return insertAfter(trace, node, *point);
}

int TAFScanDistanceAlong(const Point3 *point, const Point3 *direction, const Trace *other, double *distance) {
  if (!point || !direction || !other || !distance) return STATUS_ERR(ST_BAD_ARGS);
  // distance is input and output: it sets the reach, twice its value, and stays as it was when
  // nothing is crossed.
  const double reach = 2.0 * *distance;
  const Point3 far{point->x + reach * direction->x, point->y + reach * direction->y, 0.0};
  auto *first = static_cast<RingNode *>(other->used);
  if (!first || first->next == first) return ST_OK;
  double best = kHuge;
  // Ends at the last point, so the link from there back to the first is not taken for a segment.
  for (RingNode *n = first; n->next != first; n = n->next) {
    const Point3 a = at(pointOf(n)), b = at(pointOf(n->next));
    // Segment point + u (far - point) against a + v (b - a), in XY.
    const double rx = far.x - point->x, ry = far.y - point->y, sx = b.x - a.x, sy = b.y - a.y;
    const double den = rx * sy - ry * sx;
    if (std::fabs(den) <= kTiny) continue;
    const double qx = a.x - point->x, qy = a.y - point->y;
    // u is the fraction along the ray, v that along the segment. From (0, 0) towards (1, 0) with a
    // distance of 1, the segment (0.5, -1) to (0.5, 1) gives u = 0.25 and v = 0.5, a crossing at
    // 0.5.
    const double u = (qx * sy - qy * sx) / den, v = (qx * ry - qy * rx) / den;
    if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) continue;
    best = std::min(best, u * std::hypot(rx, ry));
  }
  // Stays 0.001 short of the crossing, so 0.5 becomes 0.499, and does not go below 0.
  if (best < kHuge) *distance = std::max(best - 0.001, 0.0);
  return ST_OK;
}

int TAFScanExtendEnds(PencilScanContext *context, TraceList list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!context) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<Trace *> traces;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *node) {
    if (node->trace && ringCount(node->trace) >= 2) traces.push_back(node->trace);
  });
  for (Trace *trace : traces) {
    if (closedIn3D(trace)) continue;
    int status = extendEnd(context, list, trace);
    if (status == ST_OK) {
      // extendEnd works on the last end only, so the trace is turned round for the other one. It
      // is turned back before the status is looked at, which keeps its direction even on failure.
      ringReverse(trace);
      status = extendEnd(context, list, trace);
      ringReverse(trace);
    }
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Runs in stages that build on each other: scan and trace tile by tile, join over the whole box,
// orient, refine, extend, order, simplify. The status is carried through them all, so a failure
// skips the rest and reaches the common cleanup.
int TAFScanContacts(double step, double factor, const BBox *box, double angle, Proj *projection, SBuff *buffer,
                    TraceList *out) {
  if (!projection || !buffer) return STATUS_ERR(ST_NULL_REF);
  if (!box || !out || !projection->tool) return STATUS_ERR(ST_BAD_ARGS);
  const double extentX = box->maxX - box->minX, extentY = box->maxY - box->minY;
  if (!(extentX >= 0.0) || !(extentY >= 0.0) || !std::isfinite(extentX) || !std::isfinite(extentY))
    return STATUS_ERR(ST_BAD_ARGS);
  const double t = 0.5 * (projection->intol + projection->outol);
  double width = 0.0, s = 0.0;
  int status = MTOOLGetBallCutWidth(projection->tool, t, &width);
  if (status != ST_OK) return status;
  if ((status = TAFScanGridStep(step, factor, width, t, std::max(extentX, extentY), &s)) != ST_OK) return status;
  int tilesX = 1, tilesY = 1;
  double tileX = 0.0, tileY = 0.0;
  if ((status = scanTiles(extentX, s, &tilesX, &tileX)) != ST_OK) return status;
  if ((status = scanTiles(extentY, s, &tilesY, &tileY)) != ST_OK) return status;

  PencilScanContext context{};
  context.tolerance = t;
  context.step = s;
  // An angle outside 1e-6 to 180 means no limit.
  context.angleLimit = (angle < 1e-6 || angle > 180.0) ? 180.0 : angle;
  context.projection = projection;
  ElemArray *samples = nullptr, *candidates = nullptr, *work = nullptr;
  TraceList traces = nullptr;
  status = arrayCreateElem(sizeof(ProjPoint), 500, 500, &samples);
  if (status == ST_OK) status = arrayCreateElem(sizeof(TracePoint), 100, 100, &candidates);
  // The line scan fills this array, separate from context.candidates, which the distance probes
  // and TAFScanFindContact clear each time.
  if (status == ST_OK) status = arrayCreateElem(sizeof(TracePoint), 100, 100, &work);
  if (status == ST_OK) status = projCreateSegmentProjector(projection, samples, nullptr, nullptr, &context.projector);
  context.candidates = candidates;

  for (int ix = 0; ix < tilesX && status == ST_OK; ++ix) {
    for (int iy = 0; iy < tilesY && status == ST_OK; ++iy) {
      BBox tile = *box;
      tile.minX = box->minX + ix * tileX;
      tile.minY = box->minY + iy * tileY;
      // Tile widths are rounded up, so the last tile is cut back to the box.
      tile.maxX = std::min(tile.minX + tileX, box->maxX);
      tile.maxY = std::min(tile.minY + tileY, box->maxY);
      if ((status = SBuffReset(0, projection, s, &tile, buffer)) != ST_OK) break;
      if ((status = SBuffFillByLines(context.projector, work, buffer, TAFScanDetectContacts, &context)) != ST_OK)
        break;
      status = SBUFFTraceContoursByDistance(buffer, buffer->columnRings, buffer->rowRings, &context,
                                            TAFScanContactDistance, &context, TAFScanTakeContact, TAFScanJoinHalves,
                                            &traces);
    }
  }
  if (status == ST_OK && traces) {
    bslistForEach<TraceListNode>(traces, [&](TraceListNode *node) {
      if (!node->trace) return;
      bslistForEach<RingNode>(node->trace->used, [&](RingNode *n) {
        TracePoint *p = pointOf(n);
        // Indices are counted from the corner of the whole box, giving points from different tiles
        // one common numbering. With minX = 10, s = 0.5 and x = 12.1 the index is 4.
        SBuffSetPointIndices(p, int(bsRoundNearest((p->x - box->minX) / s)), int(bsRoundNearest((p->y - box->minY) / s)));
      });
    });
    traceListCloseNear(2.0 * s, traces);
    // The gap widens from 2 to 3 steps, so that close ends are joined before more distant ones get
    // a chance.
    status = TAFScanJoinUnique(2.0 * s, &traces);
    if (status == ST_OK) status = TAFScanJoinUnique(3.0 * s, &traces);
    if (status == ST_OK) traceListCloseNear(3.0 * s, traces);
    if (status == ST_OK) status = traceListRemoveZeroSegments(&traces);
    if (status == ST_OK && traces) status = TAFScanJoinNearest(1.5 * 0.5 * (buffer->stepX + buffer->stepY), &traces);
    if (status == ST_OK) status = pollAbort();
    if (status == ST_OK && traces) status = TAFScanOrientTraces(traces);
  }
  if (status == ST_OK && traces) {
    // Refinement where a point strays from the crease.
    double threshold = t;
    // The traces are gathered first, so the list is not being walked while their points change.
    std::vector<Trace *> list;
    bslistForEach<TraceListNode>(traces, [&](TraceListNode *node) {
      if (node->trace) list.push_back(node->trace);
    });
    for (Trace *trace : list) {
      // The insert budget follows the trace's size before refinement: 10 points allow 140 more.
      RefineContext refine{&context, TracePoint{}, Point3{}, 0, 4 * ringCount(trace) + 100};
      const int result = gbufftraceCheckLoops(0.5 * s, &refine, refineProbe, &refine, refineInsert, &threshold,
                                              TAFScanMarkDeviation, &refine.reference, trace);
      // Only negative results are errors here; anything else lets the loop go on.
      if (result < 0) {
        status = result;
        break;
      }
      if ((status = pollAbort()) != ST_OK) break;
    }
  }
  if (status == ST_OK && traces) status = TAFScanExtendEnds(&context, traces);
  if (status == ST_OK && traces) status = TAFScanOrderTraces(&traces);
  if (status == ST_OK) status = pollAbort();
  if (status == ST_OK && traces) status = traceListSimplify(1e-6, nullptr, nullptr, &traces);
  if (status == ST_OK) status = pollAbort();

  // Reached on success and failure alike. The projector goes first because it was created on the
  // samples array.
  projFreeSegmentProjector(&context.projector);
  arrayFree(samples);
  arrayFree(candidates);
  arrayFree(work);
  if (status != ST_OK) {
    traceFreeList(&traces);
    return status;
  }
  // *out is touched only here, so a failed scan leaves the caller's list as it was.
  if (traces) bslistAppendList(traces, out);
  return ST_OK;
}

int TAFScanPencilTraces(Proj *projection, double minLength, double angle, int direction, double step,
                        SBuff *buffer, const TraceNest *boundary, TraceList *out) {
  // With no projection or tool there is nothing to scan, which counts as success.
  if (!projection || !projection->tool) return ST_OK;
  if (!projection->part || !buffer) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  BBox partBox{}, box{};
  int status = geomGetBox(projection->part, &partBox);
  if (status != ST_OK) return status;
  // The boundary replaces the part's extent in XY, while the heights are taken from the part in
  // either case.
  box = partBox;
  if (boundary && boundary->trace) {
    if ((status = traceGetBBox(boundary->trace, &box)) != ST_OK) return status;
  }
  // The tool's axis can stand up to one radius outside the part and still touch it, so the box
  // grows by the largest radius on each side.
  const double R = largestRadius(projection->tool);
  box.minX -= R;
  box.minY -= R;
  box.maxX += R;
  box.maxY += R;
  box.minZ = partBox.minZ;
  box.maxZ = partBox.maxZ;

  TraceList traces = nullptr;
  status = TAFScanContacts(step, 1.0, &box, angle, projection, buffer, &traces);
  if (status == ST_OK && traces) status = TAFScanClampContacts(R, traces);
  // Short traces go before the clip, so pieces that only the boundary makes short are kept.
  if (status == ST_OK && traces) status = TAFRemoveShortTraces(minLength, &traces);
  if (status == ST_OK && traces && boundary) {
    const auto original = tipsOf(traces);
    status = traceListClipByNest(nullptr, boundary, &traces);
    if (status == ST_OK) moveClipContacts(original, traces);
  }
  // A direction of 0 reverses the finished traces; any other value keeps them as they are.
  if (status == ST_OK && traces && direction == 0) status = traceListReverse(traces);
  if (status != ST_OK) {
    traceFreeList(&traces);
    return status;
  }
  if (traces) bslistAppendList(traces, out);
  return ST_OK;
}
