/*
 * Works out where the tool stands when it touches each triangle, edge and vertex of a mesh, and
 * keeps the results as displacements, rectangles and circles in a MeshOffset. MOFFBuildMeshOffset
 * checks the request, turns the tolerance into a sweep angle and runs the triangle, edge and
 * vertex passes. The vertex pass depends on flags that the edge pass leaves on the edges, so that
 * order must stay. Contact positions come from TPOSGetContactOffset through one helper. The edge
 * and vertex functions return a negative status on failure, 0 for nothing to offset and a positive
 * number for a filled result.
 */
#include "core/MOFF.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/TRI.h"
#include "core/cv.h"
#include "core/darray.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/numtext.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"

namespace {

// Lengths and normal components up to this size count as zero.
constexpr double kZero = 1e-14;
// Widens the swept edge rectangle on all four sides before its bounds are narrowed to float.
constexpr double kPad = 1e-6;
constexpr Point3 kUp = {0.0, 0.0, 1.0};
// Edge flag: both faces of the edge lie on one side of it.
constexpr int32_t kEdgeOneSided = 0x20;

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Plain minimum and maximum (the library's fmin and fmax are calls that care for NaN).
inline double lower(double a, double b) { return b < a ? b : a; }
// Like lower, this keeps a when b is NaN, because the comparison is then false; a NaN coordinate
// therefore never replaces a running bound.
inline double upper(double a, double b) { return b > a ? b : a; }
// XY length (plain: the library's hypot is slow).
double lengthXY(double x, double y) { return std::sqrt(x * x + y * y); }

// Null counts as not live in both tests, so callers can pass an edge's face pointers or a vertex's
// list entries unchecked.
bool isLive(const MeshTriangle *t) { return t != nullptr && (t->flags & MESH_TRIANGLE_DELETED) == 0; }
bool isLive(const MeshEdge *e) { return e != nullptr && (e->flags & MESH_EDGE_DELETED) == 0; }

// Scales v to unit length; false for a vector of length 1e-14 or less.
bool unit(Point3 *v) {
  const double len = std::sqrt(dot(*v, *v));
  // Written as a negated ">" so that a NaN length fails too. The vector is left as it was on
  // failure.
  if (!(len > kZero)) return false;
  *v = {v->x / len, v->y / len, v->z / len};
  return true;
}

// The triangle's unit normal pointing up (negated when its z is negative); the stored normal, or
// the corners' when none is stored. False for a degenerate triangle.
bool upNormal(const MeshTriangle *t, Point3 *out) {
  Point3 n = t->normal;
  if (!unit(&n)) {
    MeshVertex *c[3];
    if (meshGetTriangleCorners(t, c) != ST_OK) return false;
    const Point3 a = c[0]->position, b = c[1]->position, d = c[2]->position;
    const Point3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, v = {d.x - a.x, d.y - a.y, d.z - a.z};
    // The cross product of two sides. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); the opposite
    // winding gives (0,0,-1), which the flip below turns up again.
    n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    if (!unit(&n)) return false;
  }
  // A normal with z equal to 0 is not turned, so a vertical face keeps the side it had.
  if (n.z < 0.0) n = {-n.x, -n.y, -n.z};
  *out = n;
  return true;
}

// The tool's tip for a contact at p with normal n. The result is a position, not a displacement:
// MOFFOffsetTriangle subtracts p from it.
int contact(const MillTool *tool, const Point3 &p, const Point3 &n, Point3 *tip) {
  const int status = TPOSGetContactOffset(tool, &p, &n, tip);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// The tool's outer radius: at the top of the taper for a tapered tool.
double outerRadius(const MillTool *tool) { return tool->taperAngle > 0.0 ? tool->topRadius : tool->radius; }

// The horizontal normal Z x d of an XY direction, turned away from the face's centroid.
Point3 awayFromFace(const MeshTriangle *face, const Point3 &a, const Point3 &d) {
  // Starts on the left of d and flips if the centroid lies there. For a = (0,0), d = (1,0) and a
  // centroid at (5,3), n is (0,1), the product is 3 and the result is (0,-1). Without a centroid
  // the left normal stays.
  Point3 n = {-d.y, d.x, 0.0};
  Point3 c;
  if (meshTriangleCentroid(face, &c) == ST_OK && (c.x - a.x) * n.x + (c.y - a.y) * n.y > 0.0) n = {-n.x, -n.y, 0.0};
  return n;
}

// The XY vector from the line a-b to the triangle's centroid.
bool centroidOffset(const MeshTriangle *t, const Point3 &a, const Point3 &b, Point3 *out) {
  Point3 c, foot;
  double param = 0.0;
  // The vectors of two faces on opposite sides of the line point against each other, which
  // offsetConvexEdge tests with their dot product.
  if (meshTriangleCentroid(t, &c) != ST_OK || cvProjectOnLine2D(&c, &a, &b, &foot, &param, nullptr) != ST_OK)
    return false;
  *out = {c.x - foot.x, c.y - foot.y, 0.0};
  return true;
}

// Running extent of the contacts in the edge's XY frame.
struct Extent {
  // The bounds start inverted, so the first contact sets all four.
  double alongMin = HUGE_VAL, alongMax = -HUGE_VAL, acrossMin = HUGE_VAL, acrossMax = -HUGE_VAL;
  void add(const Point3 &q, const Point3 &a, const Point3 &d) {
    // d must have unit length for these to be distances. With a = (0,0) and d = (1,0), the point
    // (3,2) gives along 3 and across 2.
    const double along = (q.x - a.x) * d.x + (q.y - a.y) * d.y;
    const double across = (q.y - a.y) * d.x - (q.x - a.x) * d.y;   // positive on the left of a->b
    alongMin = lower(alongMin, along);
    alongMax = upper(alongMax, along);
    acrossMin = lower(acrossMin, across);
    acrossMax = upper(acrossMax, across);
  }
};

// The rectangle of an edge whose face needs no sweep: along the edge, across as wide as the tool
// reaches from the edge on a horizontal normal to either side.
int flatRectangle(const MillTool *tool, MeshEdge *edge, const Point3 &a, const Point3 &d, double length,
                  EdgeOffset *out) {
  const Point3 left = {-d.y, d.x, 0.0}, right = {d.y, -d.x, 0.0};
  Point3 p, q;
  // Only end a is probed, once with each horizontal normal; the distance between the two tips is
  // the full width, split evenly about the edge. Tips 10 apart give w0 = -5 and w1 = 5.
  int status = contact(tool, a, left, &p);
  if (status == ST_OK) status = contact(tool, a, right, &q);
  if (status != ST_OK) return STATUS_ERR(status);
  const double width = lengthXY(p.x - q.x, p.y - q.y);
  if (!(width > kZero)) return 0;
  out->edge = edge;
  // The rectangle ends exactly at the edge's ends, with neither padding nor tool reach added.
  out->s0 = 0.0f;
  out->s1 = static_cast<float>(length);
  out->w0 = static_cast<float>(-width / 2.0);
  out->w1 = static_cast<float>(width / 2.0);
  // 4 is the value buildEdgeOffsets tests for before it stores a record.
  return 4;
}

// Calls f for each node of the closed mesh ring. A node without data hands f a null mesh, so f
// must test for it. The ring must not change during the walk.
template <class F>
void forEachMesh(const GeomSet *set, F f) {
  if (set == nullptr || set->meshes == nullptr || set->meshes->used == nullptr) return;
  const RingNode *first = static_cast<const RingNode *>(set->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = nullptr;
    if (node->data != nullptr) std::memcpy(&mesh, node->data, sizeof mesh);
    f(mesh);
    node = node->next;
  } while (node != first);
}

}  // namespace

int MOFFOffsetTriangle(const MillTool *tool, const MeshTriangle *triangle, Point3 *offset) {
  if (tool == nullptr || triangle == nullptr || offset == nullptr) return STATUS_ERR(ST_NULL_REF);
  // Leaves *offset untouched, so a caller that needs a value must set it first, as
  // buildTriangleOffsets does with zeros.
  if ((triangle->flags & MESH_TRIANGLE_DELETED) != 0) return ST_OK;
  if (triangle->e0 == nullptr || triangle->e0->from == nullptr) return STATUS_ERR(ST_NULL_REF);
  Point3 n = triangle->normal;
  if (!unit(&n)) {
    // No normal stored: the corners' (a degenerate triangle keeps the zero offset).
    if (!upNormal(triangle, &n)) {
      *offset = {0.0, 0.0, 0.0};
      return ST_OK;
    }
  }
  // A face looking down is treated as if it looked up, so its winding does not change the result.
  if (n.z < -kZero) {
    n = {-n.x, -n.y, -n.z};
  } else if (!(n.z >= kZero)) {
    // Here z is within 1e-14 of zero; dropping it makes the normal exactly horizontal.
    n = {n.x, n.y, 0.0};   // a vertical face
    if (!unit(&n)) n = kUp;
  }
  // The displacement found at this one corner serves the whole triangle; MOFFGetOffsetCorners adds
  // it to all three.
  const Point3 p = triangle->e0->from->position;
  Point3 tip;
  const int status = contact(tool, p, n, &tip);
  if (status != ST_OK) return STATUS_ERR(status);
  *offset = {tip.x - p.x, tip.y - p.y, tip.z - p.z};
  return ST_OK;
}

namespace {

// The offset of a live edge that meshIsConvexEdge accepts.
int offsetConvexEdge(double angleStep, const MillTool *tool, MeshEdge *edge, EdgeOffset *out) {
  if (edge->from == nullptr || edge->to == nullptr) return 0;
  // The step divides the sweep angle below. A tolerance so small that (outer - tolerance) / outer
  // rounds to 1 gives a step of 0 and is refused here.
  if (!(angleStep > 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 a = edge->from->position, b = edge->to->position;
  const double length = lengthXY(b.x - a.x, b.y - a.y);
  // An edge that is vertical has no direction in XY, hence no rectangle.
  if (!(length >= kZero)) return 0;
  const Point3 d = {(b.x - a.x) / length, (b.y - a.y) / length, 0.0};

  // A deleted face, or one whose normal cannot be found, is treated as missing from here on.
  MeshTriangle *t0 = isLive(edge->tri0) ? edge->tri0 : nullptr;
  MeshTriangle *t1 = isLive(edge->tri1) ? edge->tri1 : nullptr;
  Point3 n0 = kUp, n1 = kUp;
  if (t0 != nullptr && !upNormal(t0, &n0)) t0 = nullptr;
  if (t1 != nullptr && !upNormal(t1, &n1)) t1 = nullptr;

  Point3 first, second;
  if (t0 != nullptr && t1 != nullptr) {
    Point3 v0, v1;
    const bool sides = centroidOffset(t0, a, b, &v0) && centroidOffset(t1, a, b, &v1);
    // Face vectors (0,3) and (0,-2) give -6: the faces lie on opposite sides and the sweep runs
    // from one normal to the other. (0,3) and (0,2) give 6, which is one-sided. A vertical face
    // has its centroid on the line, so its product is near 0 and it lands in the one-sided case
    // too.
    if (sides && v0.x * v1.x + v0.y * v1.y < -1e-6) {
      first = n0;
      second = n1;
    } else {
      // MOFFOffsetVertex reads this mark and then uses horizontal normals for the edge instead of
      // those of its faces.
      edge->flags |= kEdgeOneSided;
      // The flatter face starts the sweep, which ends at the horizontal normal pointing away from
      // it; a tie keeps tri0.
      const MeshTriangle *face = std::fabs(n1.z) > std::fabs(n0.z) ? t1 : t0;
      first = face == t1 ? n1 : n0;
      second = awayFromFace(face, a, d);
    }
  } else if (t0 != nullptr || t1 != nullptr) {
    const MeshTriangle *face = t0 != nullptr ? t0 : t1;
    first = t0 != nullptr ? n0 : n1;
    // A single face that is horizontal or vertical needs no sweep between normals.
    if (first.z >= 0.99999999999999 || first.z <= kZero) return flatRectangle(tool, edge, a, d, length, out);
    second = awayFromFace(face, a, d);
  } else {
    // No live face at all: the edge alone, as a border of a horizontal face.
    return flatRectangle(tool, edge, a, d, length, out);
  }

  // Rounding can push the product of two unit vectors just past 1, where acos would give NaN.
  const double cosine = std::fmax(-1.0, std::fmin(1.0, dot(first, second)));
  // One step more than the whole steps that fit. For radius 5 and tolerance 0.01 the step is
  // acos(0.998), about 0.0633; a quarter turn of 1.5708 holds 24 whole steps, so k is 25 and 26
  // normals are tried.
  const double steps = std::floor(std::acos(cosine) / angleStep) + 1.0;
  // Keeps the conversion to int in range and the loop finite, and refuses NaN.
  if (!(steps <= 1e7)) return STATUS_ERR(ST_BAD_ARGS);
  const int k = static_cast<int>(steps);
  Extent extent;
  for (int i = 0; i <= k; ++i) {
    Point3 n;
    // The two end normals are taken as they are, so the sweep includes both exactly.
    if (i == 0) {
      n = first;
    } else if (i == k) {
      n = second;
    } else {
      const double t = static_cast<double>(i) / k;
      n = {(1.0 - t) * first.x + t * second.x, (1.0 - t) * first.y + t * second.y,
           (1.0 - t) * first.z + t * second.z};
      // Opposite normals cancel halfway between them; that step has no direction and is skipped.
      if (!unit(&n)) continue;
    }
    Point3 pa, pb;
    // Both ends are probed with the same normal and measured from a, so the extent covers the
    // whole edge, not just its start.
    int status = contact(tool, a, n, &pa);
    if (status == ST_OK) status = contact(tool, b, n, &pb);
    if (status != ST_OK) return STATUS_ERR(status);
    extent.add(pa, a, d);
    extent.add(pb, a, d);
  }
  // All tips on the line of the edge leave a rectangle without width.
  if (!(std::fabs(extent.acrossMin) + std::fabs(extent.acrossMax) > kZero)) return 0;
  // A flat bottom or rim meets a sloped edge inside its span with the rim while the axis stands
  // beyond the edge's end (up to the tool's outer radius): the rectangle reaches that far. The
  // ball's contacts lie on the normal fan above.
  if (tool->kind != MTOOL_BALL) {
    // Can only widen the extent: for length 10 and outer radius 5 it reaches at least from -5 to
    // 15.
    extent.alongMin = std::fmin(extent.alongMin, -outerRadius(tool));
    extent.alongMax = std::fmax(extent.alongMax, length + outerRadius(tool));
  }
  out->edge = edge;
  out->s0 = static_cast<float>(extent.alongMin - kPad);
  out->s1 = static_cast<float>(extent.alongMax + kPad);
  out->w0 = static_cast<float>(extent.acrossMin - kPad);
  out->w1 = static_cast<float>(extent.acrossMax + kPad);
  return 4;
}

}  // namespace

int MOFFOffsetEdge(double angleStep, const MillTool *tool, MeshEdge *edge, EdgeOffset *out) {
  if (tool == nullptr || edge == nullptr || out == nullptr) return STATUS_ERR(ST_NULL_REF);
  // A deleted or non-convex edge gives 0 and leaves *out alone. This entry does not set
  // MESH_EDGE_HAS_OFFSET, though the call below may set kEdgeOneSided on the edge.
  if (!isLive(edge) || !meshIsConvexEdge(edge)) return 0;
  const int result = offsetConvexEdge(angleStep, tool, edge, out);
  if (result < 0) return STATUS_ERR(result);
  return result;
}

// Finds an XY circle for the tips around a vertex: the centre of their bounding box and half its
// diagonal. Outputs are written only when the result is 1.
int MOFFOffsetVertex(const MillTool *tool, const MeshVertex *vertex, double center[2], double *radius) {
  if (tool == nullptr || vertex == nullptr || center == nullptr || radius == nullptr) return STATUS_ERR(ST_NULL_REF);
  if ((vertex->flags & MESH_VERTEX_DELETED) != 0 || vertex->edges == nullptr || vertex->edgeCount <= 0) return 0;
  const Point3 p = vertex->position;
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  bool any = false;
  for (int32_t i = 0; i < vertex->edgeCount; ++i) {
    const MeshEdge *e = vertex->edges[i];
    // Only edges marked by buildEdgeOffsets take part, so without that pass the vertex yields 0.
    if (!isLive(e) || (e->flags & MESH_EDGE_HAS_OFFSET) == 0 || e->from == nullptr || e->to == nullptr) continue;
    Point3 normals[2];
    // Unless both faces are usable and on opposite sides, the edge contributes its left and right
    // horizontal normals instead, much as flatRectangle does.
    if (!isLive(e->tri0) || !isLive(e->tri1) || (e->flags & kEdgeOneSided) != 0 || !upNormal(e->tri0, &normals[0]) ||
        !upNormal(e->tri1, &normals[1])) {
      const double dx = e->to->position.x - e->from->position.x, dy = e->to->position.y - e->from->position.y;
      const double length = lengthXY(dx, dy);
      // An edge vertical in space has no left or right and adds nothing.
      if (!(length >= kZero)) continue;
      normals[0] = {-dy / length, dx / length, 0.0};
      normals[1] = {dy / length, -dx / length, 0.0};
    }
    for (const Point3 &n : normals) {
      Point3 tip;
      const int status = contact(tool, p, n, &tip);
      if (status != ST_OK) return STATUS_ERR(status);
      // Tips spanning a box of 6 by 8 give a diagonal of 10 and a radius of 5.
      x0 = lower(x0, tip.x);
      x1 = upper(x1, tip.x);
      y0 = lower(y0, tip.y);
      y1 = upper(y1, tip.y);
      any = true;
    }
  }
  if (!any) return 0;
  center[0] = (x0 + x1) * 0.5;
  center[1] = (y0 + y1) * 0.5;
  *radius = lengthXY(x1 - x0, y1 - y0) * 0.5;
  const double outer = outerRadius(tool);
  // The diagonal can overstate the reach: a 10 by 10 box gives about 7.07. With outer radius 5,
  // the circle is then centred on the vertex with radius 5.
  if (*radius > outer) {
    center[0] = p.x;
    center[1] = p.y;
    *radius = outer;
  }
  return 1;
}

// Gives the triangle's corners and the same corners displaced by the record's offset, both in the
// order of meshGetTriangleCorners. The record points into the mesh, so the mesh must still exist.
int MOFFGetOffsetCorners(const TriangleOffset *record, Point3 corners[3], Point3 moved[3]) {
  if (record == nullptr || record->triangle == nullptr || corners == nullptr || moved == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  MeshVertex *c[3];
  const int status = meshGetTriangleCorners(record->triangle, c);
  if (status != ST_OK) return STATUS_ERR(status);
  const Point3 o = record->offset;
  for (int k = 0; k < 3; ++k) {
    corners[k] = c[k]->position;
    moved[k] = {corners[k].x + o.x, corners[k].y + o.y, corners[k].z + o.z};
  }
  return ST_OK;
}

// Turns a record's edge-relative bounds back into points, undoing the measure of Extent::add. All
// four corners get the height of the edge's start, even on a sloped edge.
int MOFFEdgeOffsetFrame(const EdgeOffset *record, Point3 corners[4]) {
  if (record == nullptr || corners == nullptr || record->edge == nullptr || record->edge->from == nullptr ||
      record->edge->to == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  const Point3 a = record->edge->from->position, b = record->edge->to->position;
  const double length = lengthXY(b.x - a.x, b.y - a.y);
  // The direction below divides by this length.
  if (!(length >= kZero)) return STATUS_ERR(ST_DEGENERATE);
  const double dx = (b.x - a.x) / length, dy = (b.y - a.y) / length;
  // The corners come in pairs, one pair per end, not around the outline, which would run 0, 1, 3,
  // 2. An edge from (0,0) to (10,0) with s -1 to 11 and w -5 to 5 gives (-1,-5), (-1,5), (11,-5),
  // (11,5).
  const double along[4] = {record->s0, record->s0, record->s1, record->s1};
  const double across[4] = {record->w0, record->w1, record->w0, record->w1};
  for (int k = 0; k < 4; ++k)
    corners[k] = {a.x + along[k] * dx - across[k] * dy, a.y + along[k] * dy + across[k] * dx, a.z};
  return ST_OK;
}

// Releases the three arrays before the struct that holds their addresses, then nulls the caller's
// pointer, so a second call does nothing. The edge and vertex arrays can be null when the mesh
// gave no cause to create them.
void MOFFFree(MeshOffset **offsets) {
  if (offsets == nullptr || *offsets == nullptr) return;
  darrayFree((*offsets)->triangleOffsets);
  darrayFree((*offsets)->edgeOffsets);
  darrayFree((*offsets)->vertexOffsets);
  std::free(*offsets);
  *offsets = nullptr;
}

namespace {

int buildTriangleOffsets(const MillTool *tool, Mesh *mesh, MeshOffset *offsets) {
  if (offsets->triangleOffsets != nullptr) {
    darrayClear(offsets->triangleOffsets);
  } else {
    const int status =
        darrayCreate(static_cast<int>(sizeof(TriangleOffset)), mesh->triangleCount, &offsets->triangleOffsets);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  // Deleted triangles get a record too, with a zero offset, so record i belongs to triangle i.
  for (int32_t i = 0; i < mesh->triangleCount; ++i) {
    TriangleOffset record = {mesh->triangles + i, {0.0, 0.0, 0.0}};
    int status = MOFFOffsetTriangle(tool, record.triangle, &record.offset);
    if (status == ST_OK) status = darrayAppend(&record, offsets->triangleOffsets);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  return ST_OK;
}

int buildEdgeOffsets(const MillTool *tool, double angleStep, Mesh *mesh, MeshOffset *offsets) {
  const int32_t n = mesh->edges != nullptr && mesh->edgeCount > 0 ? mesh->edgeCount : 0;
  // Which edges are live and convex, found once.
  uint8_t *convex = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(n) + 1, 1));
  // The extra byte in the request keeps its size above zero; calloc of zero bytes may return null,
  // which would look like lack of memory here.
  if (convex == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int convexCount = 0;
  for (int32_t i = 0; i < n; ++i)
    if (isLive(mesh->edges + i) && meshIsConvexEdge(mesh->edges + i)) {
      convex[i] = 1;
      ++convexCount;
    }
  // The lambda gives its early returns one common exit, so the convex table is freed on failure as
  // well.
  const int status = [&]() -> int {
    if (offsets->edgeOffsets != nullptr) {
      // Done even when no edge is convex now, so records of an earlier run do not survive.
      darrayClear(offsets->edgeOffsets);
    } else if (convexCount > 0) {
      const int st = darrayCreate(static_cast<int>(sizeof(EdgeOffset)), convexCount, &offsets->edgeOffsets);
      if (st != ST_OK) return st;
    }
    for (int32_t i = 0; i < n; ++i) {
      MeshEdge *edge = mesh->edges + i;
      // Cleared on every edge, also those skipped next, since marks left by an earlier run would
      // mislead the vertex pass.
      edge->flags &= ~(MESH_EDGE_HAS_OFFSET | kEdgeOneSided);
      if (!convex[i]) continue;
      EdgeOffset record = {};
      const int result = offsetConvexEdge(angleStep, tool, edge, &record);
      if (result < 0) return result;
      if (result != 4 || offsets->edgeOffsets == nullptr) continue;
      record.s0 += 1e-7f;
      record.s1 += 1e-7f;
      record.w0 += 1e-7f;
      record.w1 += 1e-7f;
      edge->flags |= MESH_EDGE_HAS_OFFSET;
      const int st = darrayAppend(&record, offsets->edgeOffsets);
      if (st != ST_OK) return st;
    }
    return ST_OK;
  }();
  std::free(convex);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Used only to size the vertex array.
bool hasLiveEdge(const MeshVertex &v) {
  for (int32_t k = 0; k < v.edgeCount && v.edges != nullptr; ++k)
    if (isLive(v.edges[k])) return true;
  return false;
}

int buildVertexOffsets(const MillTool *tool, Mesh *mesh, MeshOffset *offsets) {
  if (offsets->vertexOffsets != nullptr) {
    darrayClear(offsets->vertexOffsets);
  } else {
    // An upper bound on the records: a vertex with live edges still gets none when no edge of it
    // has an offset.
    int withEdges = 0;
    for (int32_t i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
      const MeshVertex &v = mesh->vertices[i];
      if ((v.flags & MESH_VERTEX_DELETED) == 0 && hasLiveEdge(v)) ++withEdges;
    }
    if (withEdges > 0) {
      const int status = darrayCreate(static_cast<int>(sizeof(VertexOffset)), withEdges, &offsets->vertexOffsets);
      if (status != ST_OK) return STATUS_ERR(status);
    }
  }
  for (int32_t i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    MeshVertex *v = mesh->vertices + i;
    // Cleared before the deleted test, so a vertex deleted since the last run loses its mark too.
    v->flags &= ~MESH_VERTEX_HAS_OFFSET;
    if ((v->flags & MESH_VERTEX_DELETED) != 0) continue;
    double centre[2] = {0.0, 0.0}, radius = 0.0;
    const int result = MOFFOffsetVertex(tool, v, centre, &radius);
    if (result < 0) return STATUS_ERR(result);
    if (result != 1 || offsets->vertexOffsets == nullptr) continue;
    // The radius is widened slightly before it is narrowed to float.
    const VertexOffset record = {v, static_cast<float>(centre[0]), static_cast<float>(centre[1]),
                                 static_cast<float>(radius + 4e-7)};
    v->flags |= MESH_VERTEX_HAS_OFFSET;
    const int status = darrayAppend(&record, offsets->vertexOffsets);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  return ST_OK;
}

}  // namespace

int MOFFBuildMeshOffset(MeshOffsetRequest request) {
  const MillTool *tool = request.tool;
  Mesh *mesh = request.mesh;
  if (tool == nullptr || mesh == nullptr) return STATUS_ERR(ST_NULL_REF);
  const double outer = outerRadius(tool);
  if (!(outer > 0.0) || !std::isfinite(outer)) return STATUS_ERR(ST_BAD_ARGS);
  const double tolerance = request.tolerance;
  // With the tolerance between 0 and the outer radius, the ratio passed to acos below stays
  // between 0 and 1. NaN is refused as well.
  if (!(tolerance > 0.0 && tolerance < outer)) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (mesh->triangleCount <= 0 || mesh->triangles == nullptr) return ST_OK;   // nothing to offset
  // The result goes to the caller's slot if one is given, else to the mesh's own. An existing
  // MeshOffset is refilled, not replaced.
  MeshOffset **slot = request.offsets != nullptr ? request.offsets : &mesh->offsets;
  if (*slot == nullptr) {
    *slot = static_cast<MeshOffset *>(std::calloc(1, sizeof(MeshOffset)));
    if (*slot == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  }
  MeshOffset *offsets = *slot;
  // The sweep step that keeps the tool's outer radius within the tolerance.
  const double angleStep = std::acos(std::fmax(-1.0, std::fmin(1.0, (outer - tolerance) / outer)));
  int status = buildTriangleOffsets(tool, mesh, offsets);
  // Must come before the vertex pass, which reads the edge marks set here.
  if (status == ST_OK) status = buildEdgeOffsets(tool, angleStep, mesh, offsets);
  if (status == ST_OK) status = buildVertexOffsets(tool, mesh, offsets);
  // Both stamps are renewed even after a failure, because flags and arrays may have changed by
  // then; the partly filled offsets stay in the slot.
  offsets->stamp = TRINextStamp();
  mesh->stamp = TRINextStamp();
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

void MOFFLogStatistics(const GeomSet *geometry) {
  if (geometry == nullptr) return;
  int meshes = 0, withOffsets = 0;
  int64_t vertexBytes = 0, edgeBytes = 0, triangleBytes = 0;
  forEachMesh(geometry, [&](const Mesh *mesh) {
    ++meshes;
    // Covers both a ring node without a mesh and a mesh that has no offsets yet.
    if (mesh == nullptr || mesh->offsets == nullptr) return;
    ++withOffsets;
    vertexBytes += darrayMemorySize(mesh->offsets->vertexOffsets);
    edgeBytes += darrayMemorySize(mesh->offsets->edgeOffsets);
    triangleBytes += darrayMemorySize(mesh->offsets->triangleOffsets);
  });
  const int64_t total = vertexBytes + edgeBytes + triangleBytes + 16 * static_cast<int64_t>(withOffsets);
  char line[160];
  WriteLogLine("Offset Geom Statistics: ");
  // Each figure is rounded down on its own, so the lines need not add up: one mesh with 1000 bytes
  // in each array shows 0 Kb three times but a total of 2 Kb.
  numtextFormat(line, sizeof line, "Total Memory for vertex offsets:  %d Kb", static_cast<int>(vertexBytes / 1024));
  WriteLogLine(line);
  numtextFormat(line, sizeof line, "Total Memory for edge offsets:  %d Kb", static_cast<int>(edgeBytes / 1024));
  WriteLogLine(line);
  numtextFormat(line, sizeof line, "Total Memory for triangle offsets:  %d Kb",
                static_cast<int>(triangleBytes / 1024));
  WriteLogLine(line);
  numtextFormat(line, sizeof line, "Total Memory for %d offset meshes:  %d Kb", meshes,
                static_cast<int>(total / 1024));
  WriteLogLine(line);
}
