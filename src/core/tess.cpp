/*
 * Cuts polygons into triangles by ear clipping, with two front ends that give out corner indices,
 * three to a triangle. tessTriangulate lays indexed 3D points into a plane frame, keeps the
 * corners in the ring of a reusable TessWork, cleans and orients that ring, then clips it. Its
 * later steps trust the stored cornerClass values, so a removal classifies both neighbours again.
 * tessTriangulateTrace works on a turned, counter-clockwise copy of a trace and has its own
 * diagonal tests, since parts of such a ring may run along each other.
 */
#include "core/tess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/bs.h"
#include "core/status.h"
#include "trace/trace_inside.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

constexpr int kBufferStart = 200;
// Room for the 198 triangles of a polygon with kBufferStart corners: 3 * (200 - 2) = 594.
constexpr int kIndexCapacity = 594;
constexpr double kZero = 1e-14;

// ---- 2D arithmetic ----------------------------------------------------------------------------

double tessSnapZero(double x) { return bsEqual(x, 0.0) ? 0.0 : x; }

struct Vec2 {
  double u, v;
};

// Differences that bsEqual takes for zero become exactly 0.0. The cross and dot products are
// snapped in the same way, which is why the tests below may compare with == 0.0.
Vec2 tessVector2D(double u0, double v0, double u1, double v1) {
  return {tessSnapZero(u1 - u0), tessSnapZero(v1 - v0)};
}
double tessCross2D(Vec2 a, Vec2 b) { return tessSnapZero(a.u * b.v - a.v * b.u); }
double tessDot2D(Vec2 a, Vec2 b) { return tessSnapZero(a.u * b.u + a.v * b.v); }

Vec2 unit2D(Vec2 a) {
  const double len = std::hypot(a.u, a.v);
  // A vector without length gives the zero vector instead of a division by zero; tessAreCollinear
  // uses that to recognise coinciding points.
  if (len <= 0.0) return {0.0, 0.0};
  return {a.u / len, a.v / len};
}

// ---- Ring access ------------------------------------------------------------------------------

TessVertex *vx(const RingNode *node) { return static_cast<TessVertex *>(node->data); }
RingNode *headOf(const Ring *ring) { return static_cast<RingNode *>(ring->used); }

Vec2 vec(const TessVertex *a, const TessVertex *b) { return tessVector2D(a->u, a->v, b->u, b->v); }

// cross(Q) = (R - Q) x (P - Q)
double cornerCross(const TessVertex *p, const TessVertex *q, const TessVertex *r) {
  return tessCross2D(vec(q, r), vec(q, p));
}
// Side of c against the line a -> b: > 0 left, < 0 right, 0 on it.
double side(const TessVertex *a, const TessVertex *b, const TessVertex *c) { return tessCross2D(vec(a, b), vec(a, c)); }

int sign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

bool tessPointsCoincide(const TessVertex *a, const TessVertex *b) {
  const Vec2 d = vec(a, b);
  return d.u == 0.0 && d.v == 0.0;
}

// m lies strictly between p and r on their line.
bool tessAreCollinear(const TessVertex *p, const TessVertex *m, const TessVertex *r) {
  // Unit vectors make the result depend on the angle and not on the side lengths. With p = (0,0),
  // m = (1,0), r = (3,0) the two dot products are 1 and -1, so m lies between. With m = (4,0) both
  // are 1 and the answer is false, which leaves the tip of a spike to tessRemoveStraightRun.
  const Vec2 d1 = unit2D(vec(p, m));
  const Vec2 d2 = unit2D(vec(p, r));
  const Vec2 d3 = unit2D(vec(r, m));
  if ((d1.u == 0.0 && d1.v == 0.0) || (d3.u == 0.0 && d3.v == 0.0)) return false;
  return tessCross2D(d1, d2) == 0.0 && tessDot2D(d1, d2) > 0.0 && tessDot2D(d3, d2) < 0.0;
}

// True only strictly inside. Equal signs on all three sides are enough, so the triangle may run
// either way round; a point on a side's line gives a 0 and is left to the caller.
bool tessPointInTriangle(const TessVertex *w, const TessVertex *a, const TessVertex *b, const TessVertex *c) {
  const int s1 = sign(side(a, b, w));
  const int s2 = sign(side(b, c, w));
  const int s3 = sign(side(c, a, w));
  return s1 != 0 && s1 == s2 && s2 == s3;
}

// ---- Classification ---------------------------------------------------------------------------

int tessClassifyVertex(const TessWork *work, RingNode *node) {
  // 2 is a convex corner, -1 a reflex one, 0 a straight one. In a counter-clockwise square the
  // corner (1,0) between (0,0) and (1,1) gives (0,1) x (-1,0) = 1, hence 2. A clockwise ring gives
  // the opposite sign, which reversed turns back.
  double c = cornerCross(vx(node->prev), vx(node), vx(node->next));
  if (c == 0.0) return 0;
  if (work->reversed) c = -c;
  return c >= 0.0 ? 2 : -1;
}

void reclassify(TessWork *work, RingNode *node) { vx(node)->cornerClass = tessClassifyVertex(work, node); }

bool tessIsFlatCorner(RingNode *node) { return cornerCross(vx(node->prev), vx(node), vx(node->next)) == 0.0; }

// ---- Emitting ---------------------------------------------------------------------------------

int tessPrependTriangleIndexes(int a, int b, int c, ElemArray *out) {
  // Inserted last to first, so that the three stand as a, b, c at the front.
  int status = arrayInsertElem(&c, 0, out);
  if (status == ST_OK) status = arrayInsertElem(&b, 0, out);
  if (status == ST_OK) status = arrayInsertElem(&a, 0, out);
  return status;
}

int tessAppendTriangleIndexes(int a, int b, int c, ElemArray *out) {
  int status = arrayAppendElem(&a, out);
  if (status == ST_OK) status = arrayAppendElem(&b, out);
  if (status == ST_OK) status = arrayAppendElem(&c, out);
  return status;
}

// Removes Q from the ring and classifies its neighbours again.
int removeCorner(TessWork *work, RingNode *node) {
  // Taken before the release, because the node's links cannot be used after it.
  RingNode *p = node->prev;
  RingNode *r = node->next;
  const int status = ringReleaseNode(node, work->ring);
  if (status != ST_OK) return status;
  --work->count;
  reclassify(work, p);
  reclassify(work, r);
  return ST_OK;
}

int tessClipEar(TessWork *work, RingNode *node) {
  // The order previous, next, corner runs against the ring's direction, as in tessEmitTriangle.
  const int status = tessPrependTriangleIndexes(vx(node->prev)->index, vx(node->next)->index, vx(node)->index,
                                                work->indices);
  if (status != ST_OK) return status;
  return removeCorner(work, node);
}

// Serves the clean-up walks, whose corners span no area. A dropped corner still yields a triangle,
// so a polygon of n corners gives n - 2 in all: five corners with one straight give one here, one
// ear and the final triangle. These triples gather at the end of the list, counted by removed,
// while real ears go in front.
int tessClipEarAppend(TessWork *work, RingNode *node) {
  const int status = tessAppendTriangleIndexes(vx(node)->index, vx(node->next)->index, vx(node->prev)->index,
                                               work->indices);
  if (status != ST_OK) return status;
  ++work->removed;
  return removeCorner(work, node);
}

int tessEmitTriangle(TessWork *work) {
  RingNode *h = headOf(work->ring);
  return tessPrependTriangleIndexes(vx(h->prev)->index, vx(h->next)->index, vx(h)->index, work->indices);
}

// ---- Clean-up walks ---------------------------------------------------------------------------

// Removes the first corner that passes the test, lap after lap, until a lap removes nothing or
// only two corners remain (count then becomes 0).
template <class Test>
int removeWhere(TessWork *work, Test test) {
  for (;;) {
    if (work->count <= 2) {
      // Zero tells tessClipAll and tessClipEars that nothing is left to cut; the last nodes stay
      // in the ring until tessReset.
      work->count = 0;
      return ST_OK;
    }
    RingNode *head = headOf(work->ring);
    RingNode *node = head;
    bool hit = false;
    do {
      if (test(node)) {
        const int status = tessClipEarAppend(work, node);
        if (status != ST_OK) return status;
        hit = true;
        // The node has left the ring and its neighbours have changed, so the walk starts again
        // from the current head.
        break;
      }
      node = node->next;
    } while (node != head);
    if (!hit) return ST_OK;
  }
}

int tessRemoveDuplicates(TessWork *work) {
  return removeWhere(work, [](RingNode *n) { return tessPointsCoincide(vx(n->prev), vx(n)); });
}

int tessRemoveCollinear(TessWork *work) {
  return removeWhere(work, [](RingNode *n) { return tessAreCollinear(vx(n->prev), vx(n), vx(n->next)); });
}

int tessRemoveStraightRun(TessWork *work) {
  if (work->count <= 2) return ST_OK;
  RingNode *start = headOf(work->ring);
  // Steps back to a corner that turns, so that a straight run is not entered in its middle. That
  // corner is the fixed end of the walk and is not removed here.
  for (int k = 0; vx(start)->cornerClass == 0; ++k) {
    if (k >= work->count) return STATUS_ERR(ST_FAILURE);   // every corner straight
    start = start->prev;
  }
  RingNode *node = start->next;
  while (node != start && vx(node)->cornerClass != 0) node = node->next;
  if (node == start) return ST_OK;
  // The class is read afresh each time, since the removal just before may have made this corner a
  // turning one. One run is cleared per call; tessClipAll calls again for the others.
  while (work->count > 2 && vx(node)->cornerClass == 0 && node != start) {
    RingNode *next = node->next;
    const int status = tessClipEarAppend(work, node);
    if (status != ST_OK) return status;
    node = next;
  }
  return ST_OK;
}

// Repeats the three clean-ups until a pass leaves the count unchanged, because one removal can
// make work for another. In a spike (0,0), (2,0), (0,0) the tip is straight by its cross product;
// once it is gone, its neighbours coincide and the duplicate walk takes one of them. The count
// only falls, so the loop ends.
int tessClipAll(TessWork *work) {
  for (;;) {
    const int before = work->count;
    if (before < 3) return ST_OK;
    int status = tessRemoveStraightRun(work);
    if (status == ST_OK) status = tessRemoveDuplicates(work);
    if (status == ST_OK) status = tessRemoveCollinear(work);
    if (status != ST_OK) return status;
    if (work->count == before) return ST_OK;
  }
}

int tessCleanAndClip(TessWork *work) {
  int status = tessRemoveDuplicates(work);
  if (status == ST_OK) status = tessRemoveCollinear(work);
  if (status == ST_OK) status = tessClipAll(work);
  return status;
}

// ---- Orientation ------------------------------------------------------------------------------

RingNode *tessFindLowestVertex(const TessWork *work) {
  RingNode *head = headOf(work->ring);
  RingNode *node = head;
  RingNode *lowest = nullptr;
  do {
    // A straight corner has no turn and cannot tell the ring's direction, so it is passed over. Of
    // corners at equal height the first one stays; null comes back when all are straight.
    if (!tessIsFlatCorner(node) && (lowest == nullptr || (vx(node)->v < vx(lowest)->v && !bsEqual(vx(node)->v, vx(lowest)->v))))
      lowest = node;
    node = node->next;
  } while (node != head);
  return lowest;
}

int tessFindOrientation(TessWork *work) {
  if (work->count < 3) return STATUS_ERR(ST_FAILURE);
  RingNode *lowest = tessFindLowestVertex(work);
  if (lowest == nullptr) return STATUS_ERR(ST_FAILURE);
  // Must be 0 before the call below, which would otherwise flip its sign by an earlier value. The
  // lowest turning corner of a simple polygon is convex, so a -1 there means that the ring runs
  // clockwise.
  work->reversed = 0;
  if (tessClassifyVertex(work, lowest) == -1) work->reversed = 1;
  RingNode *head = headOf(work->ring);
  RingNode *node = head;
  do {
    vx(node)->cornerClass = node == lowest ? 2 : tessClassifyVertex(work, node);
    node = node->next;
  } while (node != head);
  return ST_OK;
}

// ---- Ear clipping -----------------------------------------------------------------------------

bool tessIsEar(const TessWork *work, RingNode *q) {
  // The corner fails if another vertex lies strictly inside P, Q, R, or lies on a side while the
  // ring runs from it into the triangle.
  RingNode *p = q->prev;
  RingNode *r = q->next;
  const TessVertex *tri[3] = {vx(p), vx(q), vx(r)};
  RingNode *head = headOf(work->ring);
  RingNode *w = head;
  do {
    if (w != p && w != q && w != r) {
      const TessVertex *pw = vx(w);
      if (tessPointInTriangle(pw, tri[0], tri[1], tri[2])) return false;
      for (int s = 0; s < 3; ++s) {
        const TessVertex *a = tri[s];
        const TessVertex *b = tri[(s + 1) % 3];
        const TessVertex *c = tri[(s + 2) % 3];
        if (!tessAreCollinear(a, pw, b)) continue;
        // The sign of the side on which the triangle lies. A vertex on the side a-b does no harm
        // while both its neighbours keep off that side of the line; if either is on it, a ring
        // edge enters the triangle.
        const int inner = sign(side(a, b, c));
        if (inner != 0 && (sign(side(a, b, vx(w->prev))) == inner || sign(side(a, b, vx(w->next))) == inner))
          return false;
      }
    }
    w = w->next;
  } while (w != head);
  return true;
}

int tessClipEars(TessWork *work) {
  while (work->count >= 4) {
    RingNode *head = headOf(work->ring);
    RingNode *node = head;
    bool clipped = false;
    do {
      if (vx(node)->cornerClass == 2 && tessIsEar(work, node)) {
        int status = tessClipEar(work, node);
        // Cutting an ear can leave its neighbours straight or coinciding, so the ring is cleaned
        // before the next search. This may bring the count down to 3 or to 0, which ends the loop.
        if (status == ST_OK) status = tessCleanAndClip(work);
        if (status != ST_OK) return status;
        clipped = true;
        break;
      }
      node = node->next;
    } while (node != head);
    // A simple polygon always has an ear: a lap without one means crossing or degenerate input.
    if (!clipped) return STATUS_ERR(ST_FAILURE);
  }
  if (work->count == 3) return tessEmitTriangle(work);
  return ST_OK;
}

// ---- Plane frame ------------------------------------------------------------------------------

Point3 sub3(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 cross3(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot3(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len3(const Point3 &a) { return std::sqrt(dot3(a, a)); }
Point3 scale3(const Point3 &a, double f) { return {a.x * f, a.y * f, a.z * f}; }

const Point3 &pointAt(const ElemArray *points, const int *idx, int i) {
  return static_cast<const Point3 *>(points->data)[idx[i]];
}

// Takes the first corner whose two sides are not parallel. Next at (2,0,0) and previous at (0,3,0)
// from the origin give the normal (0,0,6), so the axes are x, y and z themselves. At a reflex
// corner the normal points the other way and the ring appears clockwise in the frame;
// tessFindOrientation allows for that.
int tessComputePlane(const ElemArray *points, const int *idx, int n, PlaneFrame *frame) {
  for (int i = 0; i < n; ++i) {
    const Point3 &o = pointAt(points, idx, i);
    const Point3 dn = sub3(pointAt(points, idx, (i + 1) % n), o);
    const Point3 dp = sub3(pointAt(points, idx, (i + n - 1) % n), o);
    const Point3 normal = cross3(dn, dp);
    const double len = len3(normal);
    if (bsEqual(len, 0.0)) continue;
    frame->origin = o;
    // The length cannot be 0 here, as the normal made from dn is not.
    frame->xAxis = scale3(dn, 1.0 / len3(dn));
    frame->zAxis = scale3(normal, 1.0 / len);
    frame->yAxis = cross3(frame->zAxis, frame->xAxis);
    return ST_OK;
  }
  return STATUS_ERR(ST_FAILURE);
}

int growBuffer(TessWork *work, int n) {
  if (n <= work->bufferCapacity) return ST_OK;
  const size_t bytes = static_cast<size_t>(n) * sizeof(TessVertex);
  // Dividing back shows whether the product overflowed size_t.
  if (bytes / sizeof(TessVertex) != static_cast<size_t>(n)) return STATUS_ERR(ST_NO_MEMORY);
  // A failed realloc leaves the old block valid, so buffer and bufferCapacity change only after
  // success.
  void *grown = std::realloc(work->buffer, bytes);
  if (grown == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  work->buffer = static_cast<TessVertex *>(grown);
  work->bufferCapacity = n;
  return ST_OK;
}

int tessBuildTriangles(const ElemArray *points, const int *idx, TessWork *work) {
  const int n = work->count;
  PlaneFrame frame{};
  int status = tessComputePlane(points, idx, n, &frame);
  if (status != ST_OK) return status;
  status = growBuffer(work, n);
  if (status != ST_OK) return status;
  for (int i = 0; i < n; ++i) {
    // Only the x and y shares are kept: a point off the plane is dropped onto it without an error.
    // The caller's point index travels along in the vertex.
    const Point3 d = sub3(pointAt(points, idx, i), frame.origin);
    work->buffer[i] = TessVertex{dot3(d, frame.xAxis), dot3(d, frame.yAxis), idx[i], 0};
  }
  for (int i = 0; i < n; ++i) {
    status = ringAppend(work->ring, &work->buffer[i]);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// ---- Trace front end --------------------------------------------------------------------------

TracePoint *tp(const RingNode *node) { return static_cast<TracePoint *>(node->data); }

// Expects a counter-clockwise ring. 2 turns left, -1 turns right, 1 is straight and 0 has a
// neighbour at its own place; unlike in tessClassifyVertex, 0 does not mean straight.
// tessClipTraceEars tries only 2 and 1 as ears.
int tessClassifyTraceCorner(RingNode *q) {
  const TracePoint *p = tp(q->prev);
  const TracePoint *c = tp(q);
  const TracePoint *r = tp(q->next);
  auto near3 = [](const TracePoint *a, const TracePoint *b) {
    const double d = std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) + (a->z - b->z) * (a->z - b->z));
    return d <= kZero;
  };
  if (near3(p, c) || near3(r, c)) return 0;
  const double cr = tessCross2D(tessVector2D(c->x, c->y, r->x, r->y), tessVector2D(c->x, c->y, p->x, p->y));
  if (cr == 0.0) return 1;
  return cr < 0.0 ? -1 : 2;
}

// The diagonal a-b crosses segment c-d inside c-d and away from the diagonal's own ends.
bool diagonalCrosses(const TracePoint *a, const TracePoint *b, const TracePoint *c, const TracePoint *d) {
  const Vec2 r = tessVector2D(a->x, a->y, b->x, b->y);
  const Vec2 s = tessVector2D(c->x, c->y, d->x, d->y);
  // Solves a + t*r = c + u*s. For the diagonal (0,0)-(4,0) and the edge (1,-1)-(1,1) the divisor
  // is 8, t = 2/8 and u = 4/8, so they cross. Parallel segments, even overlapping ones, do not
  // count as crossing.
  const double denom = tessCross2D(r, s);
  if (denom == 0.0) return false;
  const Vec2 ac = tessVector2D(a->x, a->y, c->x, c->y);
  const double t = tessCross2D(ac, s) / denom;   // on the diagonal
  const double u = tessCross2D(ac, r) / denom;   // on the edge
  if (u < -kZero || u > 1.0 + kZero) return false;
  return t > kZero && t < 1.0 - kZero;
}

double traceOrient(const TracePoint *a, const TracePoint *b, const TracePoint *c) {
  return tessCross2D(tessVector2D(a->x, a->y, b->x, b->y), tessVector2D(a->x, a->y, c->x, c->y));
}

bool sameXY(const TracePoint *a, const TracePoint *b) {
  return std::hypot(a->x - b->x, a->y - b->y) < kZero;
}

// The nearest neighbour in the given direction at another place than the node's own.
RingNode *distinctNeighbour(RingNode *node, bool forward) {
  // Steps without length give no direction and are skipped. The node itself comes back when the
  // whole ring lies at one place.
  RingNode *n = forward ? node->next : node->prev;
  while (n != node && sameXY(tp(n), tp(node))) n = forward ? n->next : n->prev;
  return n;
}

// The direction from a to b starts strictly inside the ring's corner at a (counter-clockwise ring).
bool tessInCone(RingNode *a, const TracePoint *b) {
  const TracePoint *pa = tp(a);
  const TracePoint *a0 = tp(distinctNeighbour(a, false));
  const TracePoint *a1 = tp(distinctNeighbour(a, true));
  // At a convex or straight corner b must have the previous neighbour on its left and the next one
  // on its right. For a = (0,0) with next (1,0) and previous (0,1), b = (1,1) gives 1 in both
  // tests.
  if (traceOrient(pa, a1, a0) >= 0.0) return traceOrient(pa, b, a0) > 0.0 && traceOrient(b, pa, a1) > 0.0;
  // A reflex corner opens wider than half a turn, so the test is that b lies outside the remaining
  // wedge, whose sides belong to the wedge.
  return !(traceOrient(pa, b, a1) >= 0.0 && traceOrient(b, pa, a0) >= 0.0);
}

int tessIsTraceEar(Trace *ring, RingNode *q, bool *ear) {
  *ear = false;
  RingNode *p = q->prev;
  RingNode *r = q->next;
  const TracePoint *pp = tp(p);
  const TracePoint *pr = tp(r);
  // With both neighbours at one place there is no diagonal to test.
  if (std::hypot(pr->x - pp->x, pr->y - pp->y) < kZero) return ST_OK;
  // A turning corner's diagonal must leave both its ends into the ring: where parts of the ring
  // run along each other (a hole joined by a cut) the midpoint test alone lets a diagonal run
  // over the outside.
  if (ringCount(ring) > 3 && traceOrient(pp, tp(q), pr) != 0.0 && (!tessInCone(p, pr) || !tessInCone(r, pp)))
    return ST_OK;
  RingNode *head = headOf(ring);
  RingNode *a = head;
  do {
    RingNode *b = a->next;
    // Edges at these three nodes meet the corner's own sides or the diagonal's ends, so they are
    // left out. Nodes are compared, not places.
    const bool touches = a == p || a == q || a == r || b == p || b == q || b == r;
    if (!touches && diagonalCrosses(pp, pr, tp(a), tp(b))) return ST_OK;
    a = b;
  } while (a != head);
  const Point3 mid{(pp->x + pr->x) / 2.0, (pp->y + pr->y) / 2.0, (pp->z + pr->z) / 2.0};
  const int before = ringCount(ring);
  int status = traceClose(ring);
  if (status != ST_OK) return status;
  int inside = 0;
  status = traceIsPointInside(&mid, ring, &inside);
  // Takes off the point that traceClose added at the tail, if it added one, so that the caller's
  // walk finds the same nodes. This happens even after a failed test, whose status is then kept.
  if (ringCount(ring) > before) {
    const int released = ringReleaseNode(static_cast<RingNode *>(headOf(ring)->prev), ring);
    if (status == ST_OK) status = released;
  }
  if (status != ST_OK) return status;
  *ear = inside != 0;   // on the boundary counts as inside
  return ST_OK;
}

bool ringWithoutArea(const Trace *ring) {
  RingNode *head = headOf(ring);
  RingNode *node = head;
  double area = 0.0, minX = tp(head)->x, maxX = minX, minY = tp(head)->y, maxY = minY;
  do {
    const TracePoint *a = tp(node);
    const TracePoint *b = tp(node->next);
    // Sums twice the signed area, measured from the head's point so that a ring far from the
    // origin does not lose precision in large products.
    area += (a->x - tp(head)->x) * (b->y - tp(head)->y) - (b->x - tp(head)->x) * (a->y - tp(head)->y);
    minX = std::min(minX, a->x);
    maxX = std::max(maxX, a->x);
    minY = std::min(minY, a->y);
    maxY = std::max(maxY, a->y);
    node = node->next;
  } while (node != head);
  const double extent = std::max(maxX - minX, maxY - minY);
  // The limit grows with the square of the larger extent: 1e-10 for a ring 10 wide, but never
  // below 1e-12.
  return std::fabs(area) / 2.0 <= 1e-12 * std::max(1.0, extent * extent);
}

int tessClipTraceEar(Trace *ring, RingNode *q, ElemArray *triangles) {
  // The point's value holds its index. The order corner, next, previous follows the ring, so the
  // triangles run counter-clockwise in the turned plane.
  const int status = tessAppendTriangleIndexes(static_cast<int>(tp(q)->value), static_cast<int>(tp(q->next)->value),
                                               static_cast<int>(tp(q->prev)->value), triangles);
  if (status != ST_OK) return status;
  return ringReleaseNode(q, ring);
}

}  // namespace

// Makes the work space on the first call and only empties it on later ones, which keeps the grown
// buffer. A failed first call leaves the caller's pointer null.
int tessReset(TessWork **work) {
  if (work == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  TessWork *w = *work;
  if (w != nullptr) {
    int status = arrayClearElem(w->indices);
    if (status != ST_OK) return status;
    ringReleaseAll(w->ring);
    w->removed = 0;
    w->reversed = 0;
    w->count = 0;
    return ST_OK;
  }
  w = static_cast<TessWork *>(std::calloc(1, sizeof(TessWork)));
  if (w == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = growBuffer(w, kBufferStart);
  if (status == ST_OK) status = ringCreate(sizeof(TessVertex), &w->ring);
  if (status == ST_OK) status = arrayCreateElem(sizeof(int), kIndexCapacity, 3, &w->indices);
  if (status != ST_OK) {
    tessFreeWork(&w);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *work = w;
  return ST_OK;
}

void tessFreeWork(TessWork **work) {
  if (work == nullptr || *work == nullptr) return;
  TessWork *w = *work;
  std::free(w->buffer);
  ringFree(&w->ring);
  arrayFree(w->indices);
  std::free(w);
  *work = nullptr;
}

// The result stays in (*work)->indices, as indices into points, until the next call with the same
// work or tessFreeWork. The caller owns the work, also after a failure.
int tessTriangulate(ElemArray *points, ElemArray *indexes, TessWork **work) {
  if (points == nullptr || indexes == nullptr || work == nullptr || points->count <= 0)
    return STATUS_ERR(ST_BAD_ARGS);
  // The data is read as Point3 and int without further checks, so the element sizes must match
  // exactly.
  if (points->elemSize != static_cast<int32_t>(sizeof(Point3)) || indexes->elemSize != static_cast<int32_t>(sizeof(int)))
    return STATUS_ERR(ST_BAD_ARGS);
  const int *idx = static_cast<const int *>(indexes->data);
  for (int i = 0; i < indexes->count; ++i)
    if (idx[i] < 0 || idx[i] >= points->count) return STATUS_ERR(ST_BAD_ARGS);
  int status = tessReset(work);
  if (status != ST_OK) return status;
  TessWork *w = *work;
  w->count = indexes->count;
  if (w->count < 3) return STATUS_ERR(ST_FAILURE);
  status = tessBuildTriangles(points, idx, w);
  if (status == ST_OK) status = tessRemoveDuplicates(w);
  if (status == ST_OK) status = tessRemoveCollinear(w);
  // Must come before tessClipAll: new vertices carry class 0, which tessRemoveStraightRun would
  // read as straight. It fails if the two walks above have already used up the polygon.
  if (status == ST_OK) status = tessFindOrientation(w);
  if (status == ST_OK) status = tessClipAll(w);
  if (status == ST_OK) status = tessClipEars(w);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Uses up the ring, one corner per lap, so the caller passes a copy. Triangles already appended
// stay in the array when a later lap fails.
int tessClipTraceEars(Trace *ring, ElemArray *triangles) {
  if (ring == nullptr || triangles == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  for (;;) {
    if (ringCount(ring) <= 2) return ST_OK;
    int status = traceRemoveClosingPoint(ring);
    if (status != ST_OK) return status;
    if (ringCount(ring) <= 2) return ST_OK;
    // Turning corners first: clipping a straight corner beside a diagonal would leave a vertex
    // in the middle of a later triangle's side.
    RingNode *head = headOf(ring);
    bool clipped = false;
    for (int wanted = 2; wanted >= 1 && !clipped; --wanted) {
      RingNode *node = head;
      do {
        if (tessClassifyTraceCorner(node) == wanted) {
          bool ear = false;
          status = tessIsTraceEar(ring, node, &ear);
          if (status != ST_OK) return status;
          if (ear) {
            status = tessClipTraceEar(ring, node, triangles);
            if (status != ST_OK) return status;
            clipped = true;
            break;
          }
        }
        node = node->next;
      } while (node != head);
    }
    if (!clipped) {
      // What is left may be cuts running to and fro without area: the triangles cover the ring.
      if (ringWithoutArea(ring)) return ST_OK;
      return STATUS_ERR(ST_FAILURE);
    }
  }
}

int tessTriangulateTrace(Trace *trace, ElemArray **triangles) {
  if (trace == nullptr || triangles == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // Success without a result: *triangles is left as it was, here and when fewer than three points
  // remain further down, so the caller must set it beforehand.
  if (ringCount(trace) < 3) return ST_OK;
  int planar = 0;
  Point3 normal{};
  int status = traceGetPlaneNormal(1e-6, trace, &planar, &normal);
  if (status != ST_OK) return STATUS_ERR(status);
  if (!planar) return STATUS_ERR(ST_BAD_ARGS);
  Matrix3 axes{};
  status = bsFrameFromZAxis(&normal, &axes);
  if (status != ST_OK) return STATUS_ERR(status);
  const PlaneFrame frame{{0.0, 0.0, 0.0},
                         {axes.m[0][0], axes.m[0][1], axes.m[0][2]},
                         {axes.m[1][0], axes.m[1][1], axes.m[1][2]},
                         {axes.m[2][0], axes.m[2][1], axes.m[2][2]}};
  Trace *copy = nullptr;
  status = traceCopy(trace, &copy);
  if (status != ST_OK) return STATUS_ERR(status);
  traceTransform(0, &frame, copy);
  int position = 0;
  RingNode *head = headOf(copy);
  RingNode *node = head;
  do {
    // Numbers the points before the ring is reversed or thinned out, so that the triangles refer
    // to positions in the caller's trace. Only the copy's values are overwritten.
    tp(node)->value = position++;
    node = node->next;
  } while (node != head);
  int orientation = 0;
  status = traceGetOrientation(copy, &orientation);
  // The corner classes and the cone test hold only for a counter-clockwise ring.
  if (status == ST_OK && orientation == -1) status = ringReverse(copy);
  if (status == ST_OK) status = traceRemoveZeroSegments(&copy);
  if (status != ST_OK) {
    ringFree(&copy);
    return STATUS_ERR(status);
  }
  const int n = copy == nullptr ? 0 : ringCount(copy);
  if (n < 3) {
    ringFree(&copy);
    return ST_OK;
  }
  // Keeps 3 * (n - 2) within int.
  if (n - 2 > INT32_MAX / 3) {
    ringFree(&copy);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  ElemArray *out = nullptr;
  // Each ear takes one point and two points remain, so n points give at most n - 2 triangles: six
  // points need 12 indices.
  status = arrayCreateElem(sizeof(int), 3 * (n - 2), 3, &out);
  if (status != ST_OK) {
    ringFree(&copy);
    return STATUS_ERR(status);
  }
  status = tessClipTraceEars(copy, out);
  ringFree(&copy);
  // ST_FAILURE means that no further ear was found; the triangles cut so far are still handed over
  // along with that status. After any other error the array is freed and *triangles stays
  // untouched.
  if (status != ST_OK && status != ST_FAILURE) {
    arrayFree(out);
    return STATUS_ERR(status);
  }
  *triangles = out;
  return status == ST_OK ? ST_OK : STATUS_ERR(status);
}
