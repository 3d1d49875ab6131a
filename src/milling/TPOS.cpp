/*
 * Finds where a tool's tip sits when the tool touches a part: from a known contact and normal, by
 * a vertical drop along a move, or by a drop along a free axis. For a move, the tip segments are
 * created first, TPOSIntersectMoveWithOffsets lists the stretches where the move crosses offset
 * shapes, TPOSFillTipSegments sorts them into buckets, and TPOSDropTool searches the bucket of its
 * query. Buckets point into the crossing array, which must stay in place until the drops are done.
 * Drops mark mesh entities with a visit stamp, so two must not run on one mesh at once.
 */
#include "milling/TPOS.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "trace/trace.h"
#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/TRI.h"
#include "core/cvX.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "milling/TPOS_cutter.h"

namespace {

constexpr double kShortXY = 1e-6;

// The unit XY direction of the normal, or zero when it is shorter than 1e-6.
Point3 horizontalOf(const Point3 &n) {
  const double len = std::sqrt(n.x * n.x + n.y * n.y);
  if (!(len >= kShortXY)) return {0.0, 0.0, 0.0};
  return {n.x / len, n.y / len, 0.0};
}

// The tip when the tool point at `radial` out from the axis and `height` above the tip touches.
Point3 tipFor(const Point3 &p, const Point3 &u, double radial, double height) {
  // u points from the contact towards the tool axis: with contact x 10, radial 5 and u (1, 0, 0)
  // the tip is at x 15.
  return {p.x + radial * u.x, p.y + radial * u.y, p.z - height};
}

// How far the tip lies along the normal from the contact: the tool point that meets the surface
// first is the one whose tip lies farthest out.
double reach(const Point3 &tip, const Point3 &p, const Point3 &n) {
  return (tip.x - p.x) * n.x + (tip.y - p.y) * n.y + (tip.z - p.z) * n.z;
}

// Kinds given by a profile: the outline point (x <= 0 on the left of the axis, z above the tip)
// that meets the surface first.
int profileContact(const MillTool *tool, const Point3 &p, const Point3 &n, const Point3 &u, Point3 *out) {
  if (tool->profile == nullptr || tool->profile->used == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const bool sideways = u.x != 0.0 || u.y != 0.0;
  const RingNode *first = static_cast<const RingNode *>(tool->profile->used);
  const RingNode *node = first;
  bool found = false;
  double best = 0.0;
  Point3 bestTip = p;
  do {
    const TracePoint *point = static_cast<const TracePoint *>(node->data);
    if (point != nullptr && std::isfinite(point->x) && std::isfinite(point->z)) {
      // Without a sideways direction the radius is left out, so the lowest outline point wins for
      // an upward normal.
      const Point3 tip = tipFor(p, u, sideways ? std::fabs(point->x) : 0.0, point->z);
      const double r = reach(tip, p, n);
      // The outline point with the largest reach is the one that touches. For points (-5, 0) and
      // (-5, 20) as x and z, and normal (0.6, 0, 0.8), the reaches are 3 and -13, so the lower one
      // is kept. On a tie the first point stays.
      if (!found || r > best) {
        found = true;
        best = r;
        bestTip = tip;
      }
    }
    node = node->next;
  } while (node != first);
  if (!found) return STATUS_ERR(ST_BAD_ARGS);
  *out = bestTip;
  return ST_OK;
}

}  // namespace

int TPOSGetContactOffset(const MillTool *tool, const Point3 *contact, const Point3 *normal, Point3 *out) {
  if (tool == nullptr || contact == nullptr || normal == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 p = *contact, n = *normal;
  const Point3 u = horizontalOf(n);
  const double h = std::hypot(n.x, n.y);
  const tpos::Cutter k = tpos::cutterOf(tool);
  // The corner torus of outer radius `outer` touching with its corner circle.
  auto corner = [&](double outer) -> Point3 {
    // A vertical normal meets the flat bottom, so the contact itself serves as the tip. Otherwise,
    // with outer 5, k.c 1, normal (0.6, 0, 0.8) and the contact at the origin, the tip is at (4.6,
    // 0, -0.2).
    if (!(h > tpos::kTiny)) return p;
    return {p.x + k.c * n.x + (outer - k.c) * n.x / h, p.y + k.c * n.y + (outer - k.c) * n.y / h,
            p.z + k.c * (n.z - 1.0)};
  };
  const Point3 rim = tipFor(p, u, k.Rtop, tool->fluteLength);
  switch (tool->kind) {
    case MTOOL_FLAT:
      *out = tipFor(p, u, k.R, 0.0);
      return ST_OK;
    // Goes from the contact along the normal to the ball centre, then down by the same amount:
    // with k.R 5 and normal (0.6, 0, 0.8) the tip moves by (3, 0, -1).
    case MTOOL_BALL:
      *out = {p.x + k.R * n.x, p.y + k.R * n.y, p.z + k.R * n.z - k.R};
      return ST_OK;
    case MTOOL_CORNER_RADIUS:
      *out = corner(k.R);
      return ST_OK;
    case MTOOL_TAPER_FLAT:
      // Walls steeper than the taper meet the rim at the top of the flutes.
      *out = n.z >= k.sinA || std::fabs(n.z - k.sinA) <= tpos::kTiny ? tipFor(p, u, k.Rb, 0.0) : rim;
      return ST_OK;
    case MTOOL_TAPER_BALL:
    case MTOOL_TAPER_CORNER_RADIUS:
      // Here the normal is square to the taper wall, so the contact could be anywhere along it.
      // The tolerance is needed because rounding would otherwise send such walls to either
      // neighbouring case.
      if (std::fabs(n.z - k.sinA) <= tpos::kTiny) {
        *out = tipFor(p, u, k.Rb, k.hb);
      } else if (n.z > k.sinA) {
        // The taper ball's tip shape is the ball of radius Rt, in height as across.
        *out = tool->kind == MTOOL_TAPER_BALL
                   ? Point3{p.x + k.Rt * n.x, p.y + k.Rt * n.y, p.z + k.Rt * (n.z - 1.0)}
                   : corner(k.Rt);
      } else {
        *out = rim;
      }
      return ST_OK;
    case MTOOL_FACE_MILL:
    case MTOOL_DOVETAIL:
    case MTOOL_LOLLIPOP:
    case MTOOL_USER_DEFINED: {
      const int status = profileContact(tool, p, n, u, out);
      if (status != ST_OK) return STATUS_ERR(status);
      return ST_OK;
    }
    default:
      return STATUS_ERR(ST_BAD_ARGS);
  }
}

// ---------------------------------------------------------------------------------------------
// Dropping the tool onto the part: tip segments along a move, and drops along any axis.


namespace {

constexpr double kNear = 1e-14;           // parameters and lengths taken as equal
constexpr double kQueryMargin = 1e-6;     // drops: parameter ranges and reach widened by this
constexpr int kBucketCapacity = 20;       // bucket arrays: first capacity and growth
constexpr int32_t kProcessed = 2;         // GridHit flag: handled by this call

double xyLength(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A t outside 0 to 1 extends the line, which vertex crossings use when they begin before the move
// or end after it.
Point3 lerp(const Point3 &a, const Point3 &b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// Truncation of a bucket position, kept inside the int range.
int bucketIndex(double position) {
  // Converting a double out of int range is undefined, so both ends are cut off first. NaN fails
  // this test and gives -1.
  if (!(position > -1.0)) return -1;
  if (!(position < static_cast<double>(INT_MAX))) return INT_MAX;
  return static_cast<int>(position);
}

bool seen(const MeshTriangle *t, int stamp) { return t->state == stamp; }
bool seen(const MeshEdge *e, int stamp) { return e->state == stamp; }
bool seen(const MeshVertex *v, int stamp) { return v->state == stamp; }
void mark(MeshTriangle *t, int stamp) { t->state = static_cast<uint16_t>(stamp); }
void mark(MeshEdge *e, int stamp) { e->state = static_cast<uint16_t>(stamp); }
void mark(MeshVertex *v, int stamp) { v->state = static_cast<uint16_t>(stamp); }

void markEnds(MeshEdge *e, int stamp) {
  if (e == nullptr) return;
  mark(e, stamp);
  if (e->from != nullptr) mark(e->from, stamp);
  if (e->to != nullptr) mark(e->to, stamp);
}

void markSides(MeshTriangle *t, int stamp) {
  mark(t, stamp);
  markEnds(t->e0, stamp);
  markEnds(t->e1, stamp);
  markEnds(t->e2, stamp);
}

// One side of an XY footprint polygon crossed by the move.
struct SideHit {
  double moveT;
  double sideT;
  int side;
};

// The sides of the polygon (corners in side order) that the move crosses, with the move and side
// parameters; sides within [-tol, 1 + tol] of their own span count, parallel ones do not.
int crossSides(const Point3 &start, const Point3 &end, const Point3 *corners, const int (*sides)[2], int sideCount,
               double tol, SideHit *hits) {
  // The hits array must have room for sideCount entries. No limit is put on moveT here;
  // TPOSFillTipSegments later cuts the ranges to the buckets.
  int count = 0;
  for (int i = 0; i < sideCount; ++i) {
    const Point3 &p = corners[sides[i][0]], &q = corners[sides[i][1]];
    double point[2], s = 0.0, t = 0.0;
    int kind = 0;
    const int status = cvXIntersectSegments2D(start, end, p, q, point, &s, &t, &kind);
    if (status != 0 && status != 1) continue;
    if (kind != 0 && kind != 1) continue;
    if (t < -tol || t > 1.0 + tol) continue;
    hits[count++] = {s, t, i};
  }
  return count;
}

}  // namespace

// A move of 10 with spacing 3 has three whole parts and a rest, so it gets 4 buckets and
// bucketStep 0.25, while spacing keeps the requested 3. A zero-length move gets one bucket. The
// result is written to out only on success.
int TPOSCreateTipSegments(const Point3 *start, const Point3 *end, double spacing, TipSegments **out) {
  if (start == nullptr || end == nullptr || out == nullptr || !(spacing > 0.0) || !std::isfinite(spacing))
    return STATUS_ERR(ST_BAD_ARGS);
  const double dx = end->x - start->x, dy = end->y - start->y, dz = end->z - start->z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!std::isfinite(length)) return STATUS_ERR(ST_BAD_ARGS);
  double whole = std::floor(length / spacing);
  if (length - whole * spacing > kNear) whole += 1.0;
  if (whole < 1.0) whole = 1.0;
  if (whole > static_cast<double>(INT_MAX)) return STATUS_ERR(ST_BAD_ARGS);
  const int count = static_cast<int>(whole);
  TipSegments *segments = static_cast<TipSegments *>(std::calloc(1, sizeof(TipSegments)));
  if (segments == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  segments->buckets = static_cast<PtrArray **>(std::calloc(static_cast<size_t>(count), sizeof(PtrArray *)));
  // Set before the buckets are filled, because TPOSFreeTipSegments goes by it when creating one of
  // them fails.
  segments->bucketCount = count;
  if (segments->buckets == nullptr) {
    std::free(segments);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  for (int i = 0; i < count; ++i) {
    if (arrayCreatePtr(kBucketCapacity, kBucketCapacity, &segments->buckets[i]) != ST_OK) {
      TPOSFreeTipSegments(&segments);
      return STATUS_ERR(ST_NO_MEMORY);
    }
  }
  segments->spacing = spacing;
  segments->bucketStep = 1.0 / count;
  segments->start = *start;
  segments->end = *end;
  *out = segments;
  return ST_OK;
}

void TPOSFreeTipSegments(TipSegments **segments) {
  if (segments == nullptr || *segments == nullptr) return;
  TipSegments *s = *segments;
  for (int i = 0; s->buckets != nullptr && i < s->bucketCount; ++i) arrayFree(s->buckets[i]);
  std::free(s->buckets);
  std::free(s);
  *segments = nullptr;
}

void TPOSResetTipSegments(TipSegments *segments) {
  if (segments == nullptr || segments->buckets == nullptr) return;
  for (int i = 0; i < segments->bucketCount; ++i)
    if (segments->buckets[i] != nullptr) arrayClearPtr(segments->buckets[i]);
}

// Reuses the buckets for a new move without changing their number: bucketStep is a fraction of the
// move, so it fits whatever the length. A null list returns before the reset and leaves the old
// contents.
int TPOSFillTipSegments(const Point3 *start, const Point3 *end, const ElemArray *crossings, TipSegments *segments) {
  if (segments == nullptr || start == nullptr || end == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (crossings == nullptr) return ST_OK;
  if (crossings->elemSize != static_cast<int32_t>(sizeof(OffsetCrossing))) return STATUS_ERR(ST_BAD_ARGS);
  TPOSResetTipSegments(segments);
  segments->start = *start;
  segments->end = *end;
  const double step = segments->bucketStep;
  OffsetCrossing *all = static_cast<OffsetCrossing *>(crossings->data);
  for (int i = 0; i < crossings->count; ++i) {
    // The buckets hold this address, so growing the crossing array afterwards could leave them
    // dangling.
    OffsetCrossing *c = all + i;
    // With step 0.25, a range from 0.3 to 0.8 goes into buckets 1 to 3. kNear widens both ends a
    // little, so a range that starts on a bucket border is also listed in the bucket before it.
    const int j0 = std::max(0, bucketIndex(c->entryParameter / step - kNear));
    const int j1 = std::min(segments->bucketCount - 1, bucketIndex(c->exitParameter / step + kNear));
    for (int j = j0; j <= j1; ++j) {
      const int status = arrayAppendPtr(c, segments->buckets[j]);
      if (status != ST_OK) return STATUS_ERR(status);
    }
  }
  return ST_OK;
}

// An entity gives at most one crossing. A triangle gets its heights from the offset triangle here;
// for edges and vertices just the range on the move matters, as TPOSDropTool works out their
// height at the query.
int TPOSIntersectMoveWithOffsets(const Point3 *start, const Point3 *end, const MillTool *tool, ElemArray *entities,
                                 ElemArray *crossings) {
  if (entities == nullptr || crossings == nullptr) return ST_OK;
  if (start == nullptr || end == nullptr || tool == nullptr ||
      entities->elemSize != static_cast<int32_t>(sizeof(GridHit)) ||
      crossings->elemSize != static_cast<int32_t>(sizeof(OffsetCrossing)))
    return STATUS_ERR(ST_BAD_ARGS);
  // Room for one crossing per entity is made up front, so the appends below need not move the
  // array.
  int status = arrayReserveElem(crossings, entities->capacity);
  if (status != ST_OK) return STATUS_ERR(status);
  arrayClearElem(crossings);
  const double len = xyLength(*start, *end);
  if (len < kNear) return ST_OK;
  const double reach = tpos::cutterOf(tool).effectiveRadius();
  GridHit *hits = static_cast<GridHit *>(entities->data);
  for (int i = 0; i < entities->count; ++i) {
    GridHit &hit = hits[i];
    // The flag stays on the caller's hits, so an entity is taken once; running the same hits again
    // gives nothing unless the flag is cleared.
    if ((hit.flags & kProcessed) != 0 || hit.entity == nullptr) continue;
    hit.flags |= kProcessed;
    OffsetCrossing c{};
    bool found = false;
    if (hit.kind == GRID_TRIANGLE_OFFSETS) {
      const TriangleOffset *record = static_cast<const TriangleOffset *>(hit.entity);
      MeshTriangle *tri = record->triangle;
      if (tri == nullptr || (tri->flags & MESH_TRIANGLE_DELETED) != 0) continue;
      Point3 corners[3], moved[3];
      if (MOFFGetOffsetCorners(record, corners, moved) != ST_OK) continue;
      static constexpr int kSides[3][2] = {{0, 1}, {1, 2}, {2, 0}};
      SideHit sides[3];
      int n = crossSides(*start, *end, moved, kSides, 3, kNear, sides);
      // A straight line enters and leaves a triangle, so an odd count points to a corner that was
      // accepted on one side and missed on the other. The wider tolerance gives the missed side a
      // second chance.
      if (n % 2 == 1) n = crossSides(*start, *end, moved, kSides, 3, 1e-13, sides);
      if (n == 0) continue;
      const SideHit *lo = &sides[0], *hi = &sides[0];
      for (int k = 1; k < n; ++k) {
        if (sides[k].moveT < lo->moveT) lo = &sides[k];
        if (sides[k].moveT > hi->moveT) hi = &sides[k];
      }
      // The triangle's edge of each side: the edge joining that side's two corners.
      MeshVertex *cv[3];
      if (meshGetTriangleCorners(tri, cv) != ST_OK) continue;
      MeshEdge *edges[3] = {tri->e0, tri->e1, tri->e2};
      auto sideEdge = [&](int side) -> MeshEdge * {
        const MeshVertex *a = cv[kSides[side][0]], *b = cv[kSides[side][1]];
        for (MeshEdge *e : edges)
          if (e != nullptr && ((e->from == a && e->to == b) || (e->from == b && e->to == a))) return e;
        return nullptr;
      };
      // The tip takes XY from the move and Z from the offset side, while the contact is the point
      // at the same parameter on the real triangle. Half-way along a side from Z 4 to Z 6 the tip
      // height is 5.
      auto fill = [&](ProjPoint &p, const SideHit &h) {
        const Point3 &p0 = moved[kSides[h.side][0]], &p1 = moved[kSides[h.side][1]];
        const Point3 at = lerp(*start, *end, h.moveT);
        p.tip = {at.x, at.y, p0.z + h.sideT * (p1.z - p0.z)};
        p.contact = lerp(corners[kSides[h.side][0]], corners[kSides[h.side][1]], h.sideT);
        p.entity = sideEdge(h.side);
      };
      fill(c.entry, *lo);
      fill(c.exit, *hi);
      c.entryParameter = lo->moveT;
      c.exitParameter = hi->moveT;
      c.meshEntity = tri;
      c.entityKind = TPOS_CROSS_TRIANGLE;
      found = true;
    } else if (hit.kind == GRID_EDGE_OFFSETS) {
      const EdgeOffset *record = static_cast<const EdgeOffset *>(hit.entity);
      MeshEdge *edge = record->edge;
      if (edge == nullptr || (edge->flags & MESH_EDGE_HAS_OFFSET) == 0) continue;
      Point3 corners[4];
      if (MOFFEdgeOffsetFrame(record, corners) != ST_OK) continue;
      static constexpr int kSides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
      SideHit sides[4];
      const int n = crossSides(*start, *end, corners, kSides, 4, kNear, sides);
      if (n == 0) continue;
      double t0 = sides[0].moveT, t1 = sides[0].moveT;
      for (int k = 1; k < n; ++k) {
        t0 = std::min(t0, sides[k].moveT);
        t1 = std::max(t1, sides[k].moveT);
      }
      c.entry.tip = lerp(*start, *end, t0);
      c.exit.tip = lerp(*start, *end, t1);
      c.entryParameter = t0;
      c.exitParameter = t1;
      c.meshEntity = edge;
      c.entityKind = TPOS_CROSS_EDGE;
      found = true;
    } else if (hit.kind == GRID_VERTEX_OFFSETS) {
      const VertexOffset *record = static_cast<const VertexOffset *>(hit.entity);
      MeshVertex *vertex = record->vertex;
      if (vertex == nullptr || (vertex->flags & MESH_VERTEX_DELETED) != 0) continue;
      const Point3 v = vertex->position;
      const double ux = (end->x - start->x) / len, uy = (end->y - start->y) / len;
      // Clamped to the move, so the distance below is measured to its nearest point and not to the
      // endless line through it.
      const double along = std::clamp((v.x - start->x) * ux + (v.y - start->y) * uy, 0.0, len);
      const double dx = start->x + along * ux - v.x, dy = start->y + along * uy - v.y;
      if (!(std::hypot(dx, dy) <= reach + kNear)) continue;
      const double centre = (record->cx - start->x) * ux + (record->cy - start->y) * uy;
      const double r = record->radius;
      // With centre 4, r 5 and len 20 the range is -0.05 to 0.45. It ignores sideways distance, so
      // it can be too wide; TPOSDropTool checks the distance from the query to the vertex itself.
      c.entryParameter = (centre - r) / len;
      c.exitParameter = (centre + r) / len;
      c.entry.tip = lerp(*start, *end, c.entryParameter);
      c.exit.tip = lerp(*start, *end, c.exitParameter);
      c.meshEntity = vertex;
      c.entityKind = TPOS_CROSS_VERTEX;
      found = true;
    }
    // A range of no length, such as a triangle touched at one corner, is dropped; for triangles
    // TPOSDropTool divides by the XY length between entry and exit.
    if (!found || c.exitParameter == c.entryParameter) continue;
    c.offsetRecord = hit.entity;
    status = arrayAppendElem(&c, crossings);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  return ST_OK;
}

namespace {

// The best contact of one drop.
struct Best {
  double tip = -DBL_MAX;
  Point3 contact{};
  void *entity = nullptr;
  int16_t kind = 0;
  bool found = false;
  void take(double z, const Point3 &p, void *e, int16_t k) {
    tip = z;
    contact = p;
    entity = e;
    kind = k;
    found = true;
  }
};

// Normal, flag and the real tool's tip of a found contact.
void finishDrop(const MillTool *tool, const Point3 &tip, const Best &best, ProjPoint *out) {
  Point3 normal = out->normal;
  TPOSCONTSetContactNormal(tool, &tip, &best.contact, &normal);
  if (normal.z < 0.0) normal = {-normal.x, -normal.y, -normal.z};
  out->tip = tip;
  out->contact = best.contact;
  out->normal = normal;
  out->entity = best.entity;
  out->contactKind = best.kind;
  out->flags |= PROJ_POINT_CONTACT;
}

}  // namespace

// Takes faces, then edges, then vertices, since a face that holds the query settles its own edges
// and corners through markSides and saves their drops. With no contact the result is ST_OK with
// the contact flag clear and the other fields of out untouched.
int TPOSDropTool(const MillTool *tool, const ProjPoint *query, GeomSet *part, Grid *grid, const TipSegments *segments,
                 ProjPoint *out) {
  (void)grid;
  if (tool == nullptr || segments == nullptr || query == nullptr || part == nullptr || out == nullptr ||
      segments->buckets == nullptr || segments->bucketCount < 1)
    return STATUS_ERR(ST_BAD_ARGS);
  const Point3 q = query->query;
  out->flags &= ~PROJ_POINT_CONTACT;
  const int stamp = geomTakeVisitStamp(part);
  const double L = xyLength(segments->start, segments->end);
  if (L < kQueryMargin) return ST_OK;
  // A plain distance from the start, so the query has to lie on the move; a point behind the start
  // would be taken as one ahead of it.
  const double t = xyLength(segments->start, q) / L;
  const int bucket = std::clamp(bucketIndex(t / segments->bucketStep + kQueryMargin), 0, segments->bucketCount - 1);
  const PtrArray *list = segments->buckets[bucket];
  const tpos::Cutter cutter = tpos::cutterOf(tool);
  const double reach = cutter.effectiveRadius();
  Best best;
  auto inRange = [&](const OffsetCrossing *c) {
    return t >= c->entryParameter - kQueryMargin && t <= c->exitParameter + kQueryMargin;
  };
  const Point3 axis{q.x, q.y, q.z};
  for (int pass = 0; pass < 3; ++pass) {
    const int16_t wanted = pass == 0 ? TPOS_CROSS_TRIANGLE : pass == 1 ? TPOS_CROSS_EDGE : TPOS_CROSS_VERTEX;
    for (int i = 0; list != nullptr && i < list->count; ++i) {
      const OffsetCrossing *c = static_cast<const OffsetCrossing *>(list->data[i]);
      if (c == nullptr || c->entityKind != wanted) continue;
      if (wanted == TPOS_CROSS_TRIANGLE) {
        MeshTriangle *tri = static_cast<MeshTriangle *>(c->meshEntity);
        // Upright triangles have no single height under the axis, so they are left to their edges.
        if (seen(tri, stamp) || !inRange(c) || !(std::fabs(tri->normal.z) > kNear)) continue;
        if (!(best.tip - kQueryMargin < c->entry.tip.z || best.tip - kQueryMargin < c->exit.tip.z)) continue;
        const double u = xyLength(c->entry.tip, c->exit.tip);
        if (u <= kNear) continue;
        // Fraction of the way from entry to exit: 3 along a range of 12 gives 0.25, and tips at 4
        // and 8 then give z 5. A value just above 1 is let through for rounding.
        const double B = xyLength(c->entry.tip, q) / u;
        if (B > 1.000001) continue;
        // Marked only once the query is known to be over the triangle; a triangle rejected above
        // must leave its edges to the next pass.
        markSides(tri, stamp);
        const double z = c->entry.tip.z + B * (c->exit.tip.z - c->entry.tip.z);
        if (z > best.tip - kNear)
          best.take(z, lerp(c->entry.contact, c->exit.contact, B), tri, PROJ_CONTACT_FACE);
      } else if (wanted == TPOS_CROSS_EDGE) {
        MeshEdge *edge = static_cast<MeshEdge *>(c->meshEntity);
        if (seen(edge, stamp) || !inRange(c) || edge->from == nullptr || edge->to == nullptr) continue;
        mark(edge, stamp);
        const Point3 A = edge->from->position, Bp = edge->to->position;
        // The tip cannot sit above the point it touches, so an edge whose higher end is not above
        // the best tip cannot raise it.
        if (!(std::max(A.z, Bp.z) > best.tip)) continue;
        Point3 contact{}, position{};
        int kind = 0;
        TPOSLINDropOnEdge(&axis, tool, &A, &Bp, &contact, &position, &kind);
        if (kind == 0) continue;
        // The edge drop has dealt with both ends as well: kind 3 is a contact inside the edge,
        // kind 1 one at its from vertex, and what remains one at its to vertex.
        mark(edge->from, stamp);
        mark(edge->to, stamp);
        if (!(position.z > best.tip)) continue;
        if (kind == 3) best.take(position.z, contact, edge, PROJ_CONTACT_EDGE);
        else best.take(position.z, contact, kind == 1 ? edge->from : edge->to, PROJ_CONTACT_VERTEX);
      } else {
        MeshVertex *vertex = static_cast<MeshVertex *>(c->meshEntity);
        if (seen(vertex, stamp) || !inRange(c)) continue;
        mark(vertex, stamp);
        const Point3 v = vertex->position;
        if (v.z < best.tip) continue;
        const double dx = v.x - q.x, dy = v.y - q.y;
        if (std::fabs(dx) > reach + kQueryMargin || std::fabs(dy) > reach + kQueryMargin) continue;
        if (dx * dx + dy * dy > reach * reach + kQueryMargin) continue;
        Point3 position{};
        int flag = 0;
        TPOSVRTDropOnVertex(&axis, tool, &v, &position, &flag);
        if (position.z > best.tip) best.take(position.z, v, vertex, PROJ_CONTACT_VERTEX);
      }
    }
  }
  if (!best.found) return ST_OK;
  const Point3 tip{q.x, q.y, best.tip};
  finishDrop(tool, tip, best, out);
  // Added last, because finishDrop needs the tip that really touches to work out the normal.
  out->tip.z += tool->offsetAllowance;
  return ST_OK;
}

namespace {

Point3 toFrame(const Matrix3 &f, const Point3 &origin, const Point3 &p) {
  const Point3 d{p.x - origin.x, p.y - origin.y, p.z - origin.z};
  return {f.m[0][0] * d.x + f.m[0][1] * d.y + f.m[0][2] * d.z, f.m[1][0] * d.x + f.m[1][1] * d.y + f.m[1][2] * d.z,
          f.m[2][0] * d.x + f.m[2][1] * d.y + f.m[2][2] * d.z};
}

// Multiplies by the transpose, which undoes the rotation in toFrame only while the rows of f are
// unit vectors square to each other.
Point3 vectorToWorld(const Matrix3 &f, const Point3 &v) {
  return {f.m[0][0] * v.x + f.m[1][0] * v.y + f.m[2][0] * v.z, f.m[0][1] * v.x + f.m[1][1] * v.y + f.m[2][1] * v.z,
          f.m[0][2] * v.x + f.m[1][2] * v.y + f.m[2][2] * v.z};
}

Point3 toWorld(const Matrix3 &f, const Point3 &origin, const Point3 &p) {
  const Point3 v = vectorToWorld(f, p);
  return {origin.x + v.x, origin.y + v.y, origin.z + v.z};
}

// A given list wins over the part, even when it is empty. The mesh ring stores pointers, so the
// data of a node is read as a Mesh pointer and not as a Mesh.
template <typename F>
void forEachTriangle(GeomSet *part, const PtrArray *triangles, F f) {
  if (triangles != nullptr) {
    for (int i = 0; i < triangles->count; ++i)
      if (triangles->data[i] != nullptr) f(static_cast<MeshTriangle *>(triangles->data[i]));
    return;
  }
  if (part == nullptr || part->meshes == nullptr || part->meshes->used == nullptr) return;
  const RingNode *first = static_cast<const RingNode *>(part->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = nullptr;
    if (node->data != nullptr) std::memcpy(&mesh, node->data, sizeof mesh);
    for (int i = 0; mesh != nullptr && mesh->triangles != nullptr && i < mesh->triangleCount; ++i)
      f(&mesh->triangles[i]);
    node = node->next;
  } while (node != first);
}

}  // namespace

// Works in a frame with its origin at the query and Z along the axis, so a drop along any axis
// becomes a vertical one at (0, 0). There is no vertex pass: edge drops cover the ends, and such
// contacts are reported as edges.
int TPOSDropAlongAxis(const ProjPoint *query, const Point3 *axis, const Point3 *floorPoint, const MillTool *tool,
                      GeomSet *part, const PtrArray *triangles, ProjPoint *out) {
  if (tool == nullptr || query == nullptr || out == nullptr || axis == nullptr || floorPoint == nullptr ||
      (part == nullptr && triangles == nullptr))
    return STATUS_ERR(ST_BAD_ARGS);
  out->flags &= ~PROJ_POINT_CONTACT;
  const int stamp = geomTakeVisitStamp(part);
  Matrix3 frame;
  const int status = bsFrameFromZAxis(axis, &frame);
  if (status != ST_OK) return STATUS_ERR(status);
  const Point3 origin = query->query;
  const double floorZ = toFrame(frame, origin, *floorPoint).z;
  const Point3 local{0.0, 0.0, 0.0};
  Best best;
  // The edge is marked before the height test, so a neighbouring triangle does not try it again.
  // Skipping it for good is right because best.tip only rises.
  auto tryEdge = [&](MeshEdge *e, const Point3 &a, const Point3 &b) {
    if (e == nullptr || seen(e, stamp)) return;
    mark(e, stamp);
    const double top = std::max(a.z, b.z);
    if (!(top >= best.tip && top >= floorZ)) return;
    Point3 contact{}, position{};
    int kind = 0;
    TPOSLINDropOnEdge(&local, tool, &a, &b, &contact, &position, &kind);
    if (kind != 0 && position.z > best.tip) best.take(position.z, contact, e, PROJ_CONTACT_EDGE);
  };
  forEachTriangle(part, triangles, [&](MeshTriangle *tri) {
    if ((tri->flags & MESH_TRIANGLE_DELETED) != 0 || seen(tri, stamp)) return;
    mark(tri, stamp);
    MeshVertex *cv[3];
    if (meshGetTriangleCorners(tri, cv) != ST_OK) return;
    Point3 c[3];
    for (int k = 0; k < 3; ++k) c[k] = toFrame(frame, origin, cv[k]->position);
    const double top = std::max({c[0].z, c[1].z, c[2].z});
    // Edges of a triangle this low cannot win either, so they are marked along with it.
    if (!(top >= best.tip && top >= floorZ)) {
      markSides(tri, stamp);
      return;
    }
    Point3 normal;
    bsPlaneNormalFrom3Points(&c[0], &c[1], &c[2], &normal);
    Point3 contact{}, position{};
    int flag = 0;
    TPOSPLNDropOnPlane(&local, tool, &c[0], &normal, &contact, &position, &flag);
    int inside = 0;
    if (flag == 1) TRIPointInTriangleXY(&contact, c, &inside);
    // The plane is endless, so its contact counts only when it falls inside the triangle;
    // otherwise the edges decide.
    if (flag == 1 && inside == 1) {
      if (position.z > best.tip) best.take(position.z, contact, tri, PROJ_CONTACT_FACE);
      markSides(tri, stamp);
      return;
    }
    MeshEdge *edges[3] = {tri->e0, tri->e1, tri->e2};
    for (MeshEdge *e : edges) {
      if (e == nullptr || e->from == nullptr || e->to == nullptr) continue;
      tryEdge(e, toFrame(frame, origin, e->from->position), toFrame(frame, origin, e->to->position));
    }
  });
  if (!best.found) return ST_OK;
  Point3 normal = out->normal;
  const Point3 tipLocal{0.0, 0.0, best.tip};
  TPOSGetContactNormal(tool, &tipLocal, &best.contact, &normal);
  if (normal.z < 0.0) normal = {-normal.x, -normal.y, -normal.z};
  double tipZ = best.tip;
  bool contactFlag = true;
  // A best tip of -3 over a floor at -1 is raised to -1 and reported without the contact flag,
  // though contact, entity and kind are still filled in. With no contact at all the function has
  // returned already and the floor is not used.
  if (tipZ < floorZ) {
    tipZ = floorZ;
    contactFlag = false;
  }
  tipZ += tool->offsetAllowance;
  out->tip = toWorld(frame, origin, {0.0, 0.0, tipZ});
  out->contact = toWorld(frame, origin, best.contact);
  out->normal = vectorToWorld(frame, normal);
  out->entity = best.entity;
  out->contactKind = best.kind;
  if (contactFlag) out->flags |= PROJ_POINT_CONTACT;
  return ST_OK;
}

// The contact kind tells what entity points to, so the two must be set together. A vertex counts
// when at least one edge at it is a silhouette; a face contact gives 0.
int TPOSIsSilhouetteContact(const ProjPoint *point) {
  if (point == nullptr || point->entity == nullptr) return 0;
  if (point->contactKind == PROJ_CONTACT_EDGE)
    return (static_cast<const MeshEdge *>(point->entity)->flags & MESH_EDGE_SILHOUETTE) != 0 ? 1 : 0;
  if (point->contactKind == PROJ_CONTACT_VERTEX) {
    const MeshVertex *v = static_cast<const MeshVertex *>(point->entity);
    for (int i = 0; v->edges != nullptr && i < v->edgeCount; ++i) {
      const MeshEdge *e = v->edges[i];
      if (e != nullptr && (e->flags & MESH_EDGE_SILHOUETTE) != 0) return 1;
    }
  }
  return 0;
}
