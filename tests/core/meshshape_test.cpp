/*
 * Checks the builders that make meshes from boxes, outlines and profiles, and the walks that turn
 * a mesh back into traces: flat regions, edge curves and plane slices. Outlines go in as rings
 * from makeTrace; results come back on a TraceList, which takeTraces copies into vectors and
 * frees, so the same list variable can serve the next call. Small helpers count live elements and
 * test closure directly on the mesh arrays, where deleted entries keep their places. Each test
 * frees its own meshes and outlines, and the cylinder test restores the shared tolerance it
 * changes.
 */
#include "core/meshshape.h"

#include "core/bs.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<Point3>;

// Points without an entry in flags get 0, so straight outlines need no flags at all. An empty
// vector still gives a ring, one without points, and the caller frees the result with ringFree.
Trace *makeTrace(const Points &points, const std::vector<int> &flags = {}) {
  Trace *trace = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &trace), ST_OK);
  for (size_t i = 0; i < points.size(); ++i) {
    TracePoint p{};
    p.x = points[i].x;
    p.y = points[i].y;
    p.z = points[i].z;
    p.flags = i < flags.size() ? flags[i] : 0;
    EXPECT_EQ(ringAppend(trace, &p), ST_OK);
  }
  return trace;
}

// The points of every trace of a list, and the list freed.
std::vector<Points> takeTraces(TraceList *list) {
  std::vector<Points> out;
  if (*list != nullptr) {
    auto *first = static_cast<TraceListNode *>(*list);
    auto *node = first;
    // List and rings are circular, so both loops stop on coming back to their first node. A do
    // loop is needed because the start and the end are the same node; each trace must hold at
    // least one point.
    do {
      EXPECT_EQ(node->stamp, 0);
      Points pts;
      auto *rfirst = static_cast<RingNode *>(node->trace->used);
      auto *r = rfirst;
      do {
        const auto *p = static_cast<const TracePoint *>(r->data);
        EXPECT_EQ(p->flags, 0);
        pts.push_back({p->x, p->y, p->z});
        r = r->next;
      } while (r != rfirst);
      out.push_back(pts);
      node = node->next;
    } while (node != first);
  }
  // Takes the address of the list variable so that it is null afterwards; callers go on to compare
  // it with null or pass it to another walk.
  traceFreeList(list);
  return out;
}

int liveTriangles(const Mesh *m) {
  int n = 0;
  for (int i = 0; i < m->triangleCount; ++i) n += (m->triangles[i].flags & MESH_TRIANGLE_DELETED) == 0;
  return n;
}
int liveEdges(const Mesh *m) {
  int n = 0;
  for (int i = 0; i < m->edgeCount; ++i) n += (m->edges[i].flags & MESH_EDGE_DELETED) == 0;
  return n;
}
// A vertex counts only while some edge uses it, so points left without edges do not disturb the
// expected numbers.
int liveVertices(const Mesh *m) {
  int n = 0;
  for (int i = 0; i < m->vertexCount; ++i)
    n += (m->vertices[i].flags & MESH_VERTEX_DELETED) == 0 && m->vertices[i].edgeCount > 0;
  return n;
}

// Every live edge lies between two live triangles.
bool watertight(const Mesh *m) {
  // Deleted edges are passed over, as their triangle links no longer matter. A mesh without live
  // edges passes, so closure is tested along with counts or bounds.
  for (int i = 0; i < m->edgeCount; ++i) {
    const MeshEdge &e = m->edges[i];
    if (e.flags & MESH_EDGE_DELETED) continue;
    if (e.tri0 == nullptr || e.tri1 == nullptr) return false;
    // The flags are joined first, so one test catches a deleted triangle on either side.
    if ((e.tri0->flags | e.tri1->flags) & MESH_TRIANGLE_DELETED) return false;
  }
  return true;
}

// Tells whether a walk has cleared its PICKED marks. Deleted triangles and edges are looked at
// too.
bool noMarks(const Mesh *m) {
  for (int i = 0; i < m->triangleCount; ++i)
    if (m->triangles[i].flags & MESH_TRIANGLE_PICKED) return false;
  for (int i = 0; i < m->edgeCount; ++i)
    if (m->edges[i].flags & MESH_EDGE_PICKED) return false;
  return true;
}

std::array<Point3, 3> corners(const Mesh *m, int i) {
  MeshVertex *v[3];
  EXPECT_EQ(meshGetTriangleCorners(m->triangles + i, v), ST_OK);
  return {v[0]->position, v[1]->position, v[2]->position};
}

// Compares each coordinate on its own, so the tolerance is a box and not a distance. A NaN
// coordinate never compares as equal.
bool same(const Point3 &a, const Point3 &b, double tol = 1e-12) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

double radiusXY(const Point3 &p) { return std::hypot(p.x, p.y); }

Mesh *block(const BBox &box, const Point3 &margin) {
  Mesh *m = nullptr;
  EXPECT_EQ(meshCreateBlock(&box, &margin, &m), ST_OK);
  return m;
}

// A tube of inner radius r0, outer r1 and height h about Z, revolved from its XZ rectangle.
Mesh *tube(double r0, double r1, double h, double tolerance) {
  // The first point is repeated to close the rectangle: five points make four sides, and each side
  // gives two triangles per sector.
  Trace *profile = makeTrace({{r0, 0, 0}, {r1, 0, 0}, {r1, 0, h}, {r0, 0, h}, {r0, 0, 0}});
  const Point3 origin{0, 0, 0}, z{0, 0, 1};
  Mesh *m = nullptr;
  EXPECT_EQ(meshCreateRevolved(tolerance, profile, &origin, &z, &m), ST_OK);
  ringFree(&profile);
  return m;
}

// ---- Shapes -----------------------------------------------------------------------------------

TEST(MeshShapes, BlockBoundsCountsAndFacing) {
  Mesh *m = block({0, 0, 0, 10, 20, 5}, {1, 2, 3});
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "Stock Mesh");
  EXPECT_EQ(m->units, 0);
  EXPECT_EQ(m->triangleCount, 12);
  EXPECT_EQ(liveTriangles(m), 12);
  // On a closed mesh 12 triangles have 36 sides, shared in pairs, which makes 18 edges: the 12 of
  // the box and 6 face diagonals. Eight vertices show that the corners of neighbouring faces were
  // merged.
  EXPECT_EQ(liveVertices(m), 8);
  EXPECT_EQ(liveEdges(m), 18);
  EXPECT_TRUE(watertight(m));
  EXPECT_EQ(m->box.minX, -1.0);
  EXPECT_EQ(m->box.maxX, 11.0);
  EXPECT_EQ(m->box.minY, -2.0);
  EXPECT_EQ(m->box.maxY, 22.0);
  EXPECT_EQ(m->box.minZ, 0.0);   // the z margin widens the top only
  EXPECT_EQ(m->box.maxZ, 8.0);
  // Top, y0 and x1 sides face outward; bottom, y1 and x0 sides inward.
  const Point3 expected[6] = {{0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {0, -1, 0}, {1, 0, 0}, {1, 0, 0}};
  // Triangles come in pairs, one pair to a face, so i / 2 picks the face: triangle 5 is compared
  // with expected[2].
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(same(m->triangles[i].normal, expected[i / 2])) << "triangle " << i;
  const auto first = corners(m, 0);
  EXPECT_TRUE(same(first[0], {-1, -2, 8}));
  EXPECT_TRUE(same(first[1], {11, -2, 8}));
  EXPECT_TRUE(same(first[2], {11, 22, 8}));
  meshFree(&m);

  // Corners in either order give the same block; a null margin is none.
  Mesh *swapped = block({10, 20, 5, 0, 0, 0}, {1, 2, 3});
  EXPECT_EQ(swapped->box.minX, -1.0);
  EXPECT_EQ(swapped->box.maxZ, 8.0);
  meshFree(&swapped);
  const BBox box{0, 0, 0, 1, 1, 1};
  Mesh *plain = nullptr;
  ASSERT_EQ(meshCreateBlock(&box, nullptr, &plain), ST_OK);
  EXPECT_EQ(plain->box.maxZ, 1.0);
  meshFree(&plain);
}

TEST(MeshShapes, FlatShapes) {
  const BBox box{0, 0, 2, 4, 3, 6};
  Mesh *plane = nullptr;
  ASSERT_EQ(meshCreatePartingPlane(&box, &plane), ST_OK);
  EXPECT_STREQ(plane->name, "Parting Plane Mesh");
  EXPECT_EQ(liveTriangles(plane), 2);
  // The plane lies halfway up the box: (2 + 6) / 2 = 4.
  EXPECT_EQ(plane->box.minZ, 4.0);
  EXPECT_EQ(plane->box.maxZ, 4.0);
  EXPECT_EQ(plane->box.maxX, 4.0);
  EXPECT_TRUE(same(plane->triangles[0].normal, {0, 0, 1}));
  meshFree(&plane);

  // The z margin is made large so that any use of it would show at once in the floor's level.
  const Point3 margin{1, 0.5, 100};
  Mesh *floor = nullptr;
  ASSERT_EQ(meshCreateFloor(&box, &margin, &floor), ST_OK);
  EXPECT_STREQ(floor->name, "Stock Mesh");
  EXPECT_EQ(floor->box.minX, -1.0);
  EXPECT_EQ(floor->box.maxY, 3.5);
  EXPECT_EQ(floor->box.minZ, 2.0);   // the z margin is not used
  EXPECT_EQ(floor->box.maxZ, 2.0);
  meshFree(&floor);

  const Point3 quad[5] = {{0, 0, 0}, {2, 0, 1}, {2, 2, 1}, {0, 2, 0}, {0, 0, 0}};
  Mesh *q = nullptr;
  ASSERT_EQ(meshCreateQuad(quad, &q), ST_OK);
  EXPECT_EQ(liveTriangles(q), 2);
  // Two triangles bring six corners; four live vertices mean that the two ends of the shared
  // diagonal were merged.
  EXPECT_EQ(liveVertices(q), 4);
  const auto second = corners(q, 1);
  EXPECT_TRUE(same(second[0], quad[2]));
  EXPECT_TRUE(same(second[2], quad[0]));
  meshFree(&q);

  Mesh *none = nullptr;
  EXPECT_EQ(meshCreatePartingPlane(nullptr, &none), ST_BAD_ARGS);
  EXPECT_EQ(meshCreateFloor(nullptr, &margin, &none), ST_BAD_ARGS);
  EXPECT_EQ(meshCreateBlock(nullptr, &margin, &none), ST_BAD_ARGS);
  EXPECT_EQ(meshCreateQuad(nullptr, &none), ST_BAD_ARGS);
  // An empty box is refused, although a box with its corners swapped is accepted above, so the two
  // must be told apart.
  BBox empty;
  bsInitBox(&empty);
  EXPECT_EQ(meshCreateBlock(&empty, &margin, &none), ST_BAD_ARGS);
  EXPECT_EQ(none, nullptr);
}

TEST(MeshShapes, ExtrusionWalls) {
  const Point3 up{0, 0, 1};
  struct Case {
    const char *what;
    Points outline;
    int triangles;
  };
  // Each wall is two triangles, so a square has 8. In the second case the step of 5e-7 is too
  // short for a wall, and six points still give four walls. Three open points give two walls.
  const Case cases[] = {
      {"closed square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, 8},
      {"coincident points add no wall", {{0, 0, 0}, {1, 0, 0}, {1, 0, 5e-7}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, 8},
      {"open outline has no closing wall", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 4},
      {"one point", {{0, 0, 0}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Trace *outline = makeTrace(c.outline);
    Mesh *m = nullptr;
    ASSERT_EQ(meshCreateExtrusion(outline, &up, 2.5, &m), ST_OK);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "ExtrusionMesh");
    EXPECT_EQ(m->triangleCount, c.triangles);
    // A single point gives a mesh without triangles, which has no corners or bounds to read.
    if (c.triangles > 0) {
      EXPECT_EQ(m->box.maxZ, 2.5);
      EXPECT_EQ(m->box.minZ, 0.0);
      // First wall: (P, Q, P + h), (Q + h, Q, P + h).
      const auto a = corners(m, 0), b = corners(m, 1);
      EXPECT_TRUE(same(a[2], {0, 0, 2.5}));
      EXPECT_TRUE(same(b[0], {1, 0, 2.5}));
      EXPECT_EQ(liveTriangles(m), c.triangles);
    }
    meshFree(&m);
    ringFree(&outline);
  }
  // An outline without points succeeds but makes no mesh, unlike a single point, so a caller has
  // to test the pointer as well as the status.
  Trace *empty = makeTrace({});
  Mesh *m = nullptr;
  EXPECT_EQ(meshCreateExtrusion(empty, &up, 1, &m), ST_OK);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(meshCreateExtrusion(nullptr, &up, 1, &m), ST_BAD_ARGS);
  EXPECT_EQ(meshCreateExtrusion(empty, nullptr, 1, &m), ST_BAD_ARGS);
  ringFree(&empty);
}

TEST(MeshShapes, CylinderIsClosedAndFollowsTheTolerance) {
  double saved = 0;
  // The tolerance is shared state outside the test, so its value is kept here to be put back
  // below.
  bsGetTolerance(7, &saved);
  ASSERT_EQ(bsSetTolerance(7, 0.01), ST_OK);
  const Point3 centre{1, 2, 3}, x{1, 0, 0}, axis{0, 0, 2};   // the axis length does not scale the height
  Mesh *m = nullptr;
  // Height 5 from z = 3 ends at z = 8. If the axis length of 2 counted as well, the top would lie
  // at 13.
  ASSERT_EQ(meshCreateCylinder(&centre, &x, &axis, 5, 2, &m), ST_OK);
  EXPECT_STREQ(m->name, "Cylinder Stock Mesh");
  EXPECT_TRUE(watertight(m));
  EXPECT_EQ(liveTriangles(m), m->triangleCount);
  // Each side of the cylinder takes two wall triangles and one in each cap, so the total divides
  // by 4.
  EXPECT_EQ(m->triangleCount % 4, 0);
  // Here acos(0.995) is about 0.10004 and pi / 0.10004 is 31.4, so at least 32 sides are needed.
  const int sides = m->triangleCount / 4;
  // Chords within 0.01 of a radius-2 circle need more than pi / acos(1 - 0.01 / 2) sides.
  EXPECT_GE(sides, int(std::ceil(3.141592653589793 / std::acos(1 - 0.005))));
  // The x bounds are 1 - 2 and 1 + 2. Meeting both this closely takes a rim vertex at each end of
  // the x diameter.
  EXPECT_NEAR(m->box.minX, -1, 1e-12);
  EXPECT_NEAR(m->box.maxX, 3, 1e-12);
  EXPECT_NEAR(m->box.minZ, 3, 1e-12);
  EXPECT_NEAR(m->box.maxZ, 8, 1e-12);
  for (int i = 0; i < m->vertexCount; ++i) {
    const MeshVertex &v = m->vertices[i];
    if ((v.flags & MESH_VERTEX_DELETED) || v.edgeCount == 0) continue;
    const double r = std::hypot(v.position.x - 1, v.position.y - 2);
    EXPECT_TRUE(std::fabs(r - 2) < 1e-9 || r < 1e-12) << r;   // rim or cap centre
  }
  meshFree(&m);

  ASSERT_EQ(bsSetTolerance(7, 1e-7), ST_OK);
  EXPECT_EQ(meshCreateCylinder(&centre, &x, &axis, 5, 2, &m), ST_BAD_TOLERANCE);
  // Put back before the remaining refusals, so that these are not caused by the tiny tolerance.
  ASSERT_EQ(bsSetTolerance(7, saved), ST_OK);
  // Its dot product with the axis is 1 * 0 + 1 * 2 = 2, where a usable x direction needs 0.
  const Point3 slanted{1, 0, 1};
  EXPECT_NE(meshCreateCylinder(&centre, &slanted, &axis, 5, 2, &m), ST_OK);   // not perpendicular
  EXPECT_EQ(meshCreateCylinder(&centre, &x, &axis, 5, 0, &m), ST_BAD_ARGS);
  EXPECT_EQ(meshCreateCylinder(nullptr, &x, &axis, 5, 2, &m), ST_BAD_ARGS);
  EXPECT_EQ(m, nullptr);
}

TEST(MeshShapes, RevolvedSectorCounts) {
  struct Case {
    double inner, outer, tolerance;
    int sectors;
  };
  // The expected count is a full turn divided by the sector angle, rounded down: 6.2832 / 0.10004
  // = 62.8 gives 62. The outer radius decides: with the inner radius of 1 the angle would be
  // acos(0.99) and the count 44.
  const Case cases[] = {
      {0.04, 0.05, 0.01, 20},      // 10 x tolerance beyond the radius: pi / 10
      {99, 100, 0.001, 1404},      // acos(0.99999)
      {1, 2, 0.01, 62},            // acos(0.995) = 0.10004
      {1, 2, 1, 20},               // the angle is capped at pi / 10
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.outer);
    Mesh *m = tube(c.inner, c.outer, 1, c.tolerance);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "Revolved Mesh");
    // Four profile sides with two triangles each make 8 per sector.
    EXPECT_EQ(m->triangleCount, 8 * c.sectors);
    EXPECT_EQ(liveTriangles(m), m->triangleCount);
    EXPECT_TRUE(watertight(m));
    meshFree(&m);
  }
}

TEST(MeshShapes, RevolvedShapesAreExact) {
  const Point3 origin{0, 0, 0}, z{0, 0, 1};
  // A cone: the apex and the base centre lie on the axis, so their sectors collapse.
  Trace *cone = makeTrace({{0, 0, 0}, {3, 0, 0}, {0, 0, 4}, {0, 0, 0}});
  Mesh *m = nullptr;
  ASSERT_EQ(meshCreateRevolved(0.01, cone, &origin, &z, &m), ST_OK);
  EXPECT_EQ(liveTriangles(m), m->triangleCount);
  // Each sector keeps one base triangle and one slanted triangle; the profile side along the axis
  // sweeps no area and adds none.
  EXPECT_EQ(m->triangleCount % 2, 0);
  EXPECT_TRUE(watertight(m));
  EXPECT_NEAR(m->box.maxX, 3, 1e-12);
  EXPECT_NEAR(m->box.maxZ, 4, 1e-12);
  for (int i = 0; i < m->vertexCount; ++i) {
    const MeshVertex &v = m->vertices[i];
    if ((v.flags & MESH_VERTEX_DELETED) || v.edgeCount == 0) continue;
    const double r = radiusXY(v.position);
    // Only two kinds of vertex may remain: those on the axis, and those of the base rim at radius
    // 3 and z = 0.
    EXPECT_TRUE(r < 1e-12 || (std::fabs(r - 3) < 1e-9 && std::fabs(v.position.z) < 1e-12)) << r;
  }
  meshFree(&m);
  ringFree(&cone);

  // A sphere from a half circle given as an arc, about Z and about a slanted axis: closed at both
  // poles, every vertex on the sphere, chords within the tolerance of it.
  const double k = 1 / std::sqrt(3.0), h = 1 / std::sqrt(2.0);
  // Each row holds a unit axis u and a unit vector v perpendicular to it; for the slanted pair the
  // dot product is kh - kh = 0.
  const Point3 axes[2][2] = {{{0, 0, 1}, {1, 0, 0}}, {{k, k, k}, {h, -h, 0}}};
  for (const auto &[u, v] : axes) {
    SCOPED_TRACE(u.x);
    // The arc flag on v makes the profile bend from -u through v to u. The last point closes it
    // with a straight line along the axis.
    Trace *half = makeTrace({{-u.x, -u.y, -u.z}, v, u, {-u.x, -u.y, -u.z}}, {0, TRACE_POINT_ARC, 0, 0});
    ASSERT_EQ(meshCreateRevolved(0.001, half, &origin, &u, &m), ST_OK);
    EXPECT_TRUE(watertight(m));
    EXPECT_EQ(liveTriangles(m), m->triangleCount);
    for (int i = 0; i < m->vertexCount; ++i) {
      const Point3 &p = m->vertices[i].position;
      EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0, 1e-12);
    }
    for (int i = 0; i < m->triangleCount; ++i) {
      const auto c = corners(m, i);
      // The middle of a flat triangle lies inside the sphere. The limit is twice the tolerance,
      // which leaves room for chords along the arc and chords around the axis.
      const Point3 mid{(c[0].x + c[1].x + c[2].x) / 3, (c[0].y + c[1].y + c[2].y) / 3,
                       (c[0].z + c[1].z + c[2].z) / 3};
      EXPECT_GT(std::sqrt(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z), 1 - 0.002);
    }
    meshFree(&m);
    ringFree(&half);
  }
}

TEST(MeshShapes, RevolvedRefusals) {
  const Point3 origin{0, 0, 0}, z{0, 0, 1}, y{0, 1, 0}, none{0, 0, 0};
  Trace *profile = makeTrace({{1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 0}});
  // The third point lies 0.5 off the XZ plane that holds the other points.
  Trace *bent = makeTrace({{1, 0, 0}, {2, 0, 0}, {2, 0.5, 1}, {1, 0, 1}, {1, 0, 0}});
  // With radius 1e9 and tolerance 1e-6 the sector angle is about 4.5e-8, which means some 1.4e8
  // sectors and, with three sides of two triangles each, over 8e8 triangles.
  Trace *far = makeTrace({{1e9, 0, 0}, {1e9 + 1, 0, 0}, {1e9 + 1, 0, 1}, {1e9, 0, 0}});
  Mesh *m = nullptr;
  EXPECT_EQ(meshCreateRevolved(0.01, profile, &origin, &y, &m), ST_BAD_ARGS);   // axis across the plane
  EXPECT_EQ(meshCreateRevolved(0.01, bent, &origin, &z, &m), ST_BAD_ARGS);      // not planar
  EXPECT_EQ(meshCreateRevolved(0.01, profile, &origin, &none, &m), ST_BAD_ARGS);
  EXPECT_EQ(meshCreateRevolved(0.01, nullptr, &origin, &z, &m), ST_BAD_ARGS);
  // 9e-7 is refused while 1e-6 passes this check in the call below. NaN makes every comparison
  // false, so a plain "less than the limit" test would let it through.
  for (double tolerance : {0.0, -1.0, 9e-7, std::nan("")})
    EXPECT_EQ(meshCreateRevolved(tolerance, profile, &origin, &z, &m), ST_BAD_TOLERANCE) << tolerance;
  // So many sectors that the triangles do not fit a mesh.
  EXPECT_EQ(meshCreateRevolved(1e-6, far, &origin, &z, &m), ST_NO_MEMORY);
  EXPECT_EQ(m, nullptr);
  ringFree(&profile);
  ringFree(&bent);
  ringFree(&far);
}

// ---- Walks ------------------------------------------------------------------------------------

TEST(MeshWalks, FlatRegionsOfABlock) {
  Mesh *m = block({0, 0, 0, 4, 3, 2}, {0, 0, 0});
  TraceList out = nullptr;
  ASSERT_EQ(meshExtractFlatRegions(m, &out), ST_OK);
  EXPECT_TRUE(noMarks(m));
  const auto traces = takeTraces(&out);
  ASSERT_EQ(traces.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Points &t = traces[i];
    // The two triangles of a face are joined into one outline: four corners and the start again,
    // without the diagonal.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_TRUE(same(t.front(), t.back()));
    const double zLevel = i == 0 ? 2.0 : 0.0;   // the top triangles come first
    for (const Point3 &p : t) {
      EXPECT_EQ(p.z, zLevel);
      EXPECT_TRUE((p.x == 0 || p.x == 4) && (p.y == 0 || p.y == 3));
    }
  }
  EXPECT_EQ(meshExtractFlatRegions(nullptr, &out), ST_BAD_ARGS);
  meshFree(&m);

  // A vertical wall has no flat area.
  Trace *line = makeTrace({{0, 0, 0}, {1, 0, 0}});
  const Point3 up{0, 0, 1};
  ASSERT_EQ(meshCreateExtrusion(line, &up, 1, &m), ST_OK);
  ASSERT_EQ(meshExtractFlatRegions(m, &out), ST_OK);
  EXPECT_EQ(out, nullptr);
  meshFree(&m);
  ringFree(&line);
}

TEST(MeshWalks, EdgeCurvesCoverTheBlockEdgesOnce) {
  Mesh *m = block({0, 0, 0, 4, 3, 2}, {0, 0, 0});
  TraceList out = nullptr;
  // With 0 as the first argument the block gives no curves, yet the call succeeds.
  ASSERT_EQ(meshExtractEdgeCurves(0, m, &out), ST_OK);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(meshExtractEdgeCurves(1, m, &out), ST_OK);
  EXPECT_TRUE(noMarks(m));
  // A multiset keeps repeats, so an edge traced twice would raise the size above 12 and not
  // vanish.
  std::multiset<std::pair<std::array<double, 3>, std::array<double, 3>>> pieces;
  for (const Points &t : takeTraces(&out))
    for (size_t i = 1; i < t.size(); ++i) {
      std::array<double, 3> a{t[i - 1].x, t[i - 1].y, t[i - 1].z}, b{t[i].x, t[i].y, t[i].z};
      // The smaller end goes first, so a piece counts as the same whichever way its trace runs.
      if (b < a) std::swap(a, b);
      pieces.insert({a, b});
    }
  ASSERT_EQ(pieces.size(), 12u);
  for (const auto &[a, b] : pieces) {
    EXPECT_EQ(pieces.count({a, b}), 1u);
    // The ends of a box edge differ in one coordinate, those of a face diagonal in two.
    const int differing = (a[0] != b[0]) + (a[1] != b[1]) + (a[2] != b[2]);
    EXPECT_EQ(differing, 1);   // box edges, no face diagonals
  }
  EXPECT_EQ(meshExtractEdgeCurves(1, nullptr, &out), ST_BAD_ARGS);
  meshFree(&m);
}

TEST(MeshWalks, SliceOfABlockAtMidHeight) {
  Mesh *m = block({0, 0, 0, 4, 3, 2}, {0, 0, 0});
  // The normal is deliberately not of unit length; only its direction may matter.
  const Point3 at{0, 0, 1}, up{0, 0, 5};
  TraceList out = nullptr;
  ASSERT_EQ(meshSliceWithPlane(&at, &up, m, &out), ST_OK);
  EXPECT_TRUE(noMarks(m));
  const auto traces = takeTraces(&out);
  ASSERT_EQ(traces.size(), 1u);
  const Points &t = traces[0];
  ASSERT_EQ(t.size(), 9u);   // two segments per side face, the start repeated
  EXPECT_TRUE(same(t.front(), t.back()));
  double length = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_NEAR(t[i].z, 1.0, 1e-12);
    const bool onSide = std::fabs(t[i].x) < 1e-12 || std::fabs(t[i].x - 4) < 1e-12 || std::fabs(t[i].y) < 1e-12 ||
                        std::fabs(t[i].y - 3) < 1e-12;
    EXPECT_TRUE(onSide);
    if (i > 0) length += std::hypot(t[i].x - t[i - 1].x, t[i].y - t[i - 1].y);
  }
  // The perimeter of the 4 by 3 section is 2 * (4 + 3) = 14; a gap or a doubled segment would
  // change it.
  EXPECT_NEAR(length, 14.0, 1e-12);

  // A plane beside the block cuts nothing.
  const Point3 beside{0, 0, 7};
  ASSERT_EQ(meshSliceWithPlane(&beside, &up, m, &out), ST_OK);
  EXPECT_EQ(out, nullptr);
  meshFree(&m);
}

TEST(MeshWalks, SliceOfAnOpenWallIsOneTraceWhateverTheOrderOfItsSegments) {
  // A zig-zag wall walked either way: the open section runs from one end of the outline to the
  // other through every corner, as long as the outline.
  for (const bool backwards : {false, true}) {
    Points outline;
    // Seven points, with y switching between 0 and 0.5, make six walls. Reversing them reverses
    // the order in which the walls, and so the cut segments, are made.
    for (int i = 0; i <= 6; ++i) outline.push_back({double(i), 0.5 * (i % 2), 0.0});
    if (backwards) std::reverse(outline.begin(), outline.end());
    Trace *trace = makeTrace(outline);
    const Point3 up{0, 0, 1}, at{0, 0, 0.5};
    Mesh *m = nullptr;
    ASSERT_EQ(meshCreateExtrusion(trace, &up, 1.0, &m), ST_OK);
    ringFree(&trace);
    TraceList out = nullptr;
    ASSERT_EQ(meshSliceWithPlane(&at, &up, m, &out), ST_OK);
    const auto traces = takeTraces(&out);
    ASSERT_EQ(traces.size(), 1u) << (backwards ? "backwards" : "forwards");
    const Points &t = traces[0];
    const Point3 ends[2] = {{0, 0, 0.5}, {6, 0, 0.5}};
    // The direction of an open trace is not fixed, so either end may come first.
    EXPECT_TRUE((same(t.front(), ends[0]) && same(t.back(), ends[1])) ||
                (same(t.front(), ends[1]) && same(t.back(), ends[0])));
    double length = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      EXPECT_NEAR(t[i].z, 0.5, 1e-12);
      if (i > 0) length += std::hypot(t[i].x - t[i - 1].x, t[i].y - t[i - 1].y);
    }
    // Each piece is sqrt(1 + 0.25) = 1.118 long, about 6.708 in all. A trace that jumped or turned
    // back on itself would be longer.
    EXPECT_NEAR(length, 6.0 * std::hypot(1.0, 0.5), 1e-9);
    for (const Point3 &corner : outline) {
      const Point3 c{corner.x, corner.y, 0.5};
      EXPECT_TRUE(std::any_of(t.begin(), t.end(), [&](const Point3 &p) { return same(p, c); }));
    }
    meshFree(&m);
  }
}

TEST(MeshWalks, SliceThroughSharedEdgesDropsDuplicates) {
  // The vertical plane x = y holds the diagonal shared by the two top triangles, the one shared by
  // the two bottom triangles and two vertical block edges: each cut segment comes from two
  // triangles, and the section is the one rectangle.
  Mesh *m = block({0, 0, 0, 1, 1, 1}, {0, 0, 0});
  const Point3 at{0, 0, 0}, normal{1, -1, 0};
  TraceList out = nullptr;
  ASSERT_EQ(meshSliceWithPlane(&at, &normal, m, &out), ST_OK);
  const auto traces = takeTraces(&out);
  ASSERT_EQ(traces.size(), 1u);
  // Four sides and the repeated start make five points. If both copies of each segment were kept
  // there would be eight segments and not four.
  ASSERT_EQ(traces[0].size(), 5u);
  EXPECT_TRUE(same(traces[0].front(), traces[0].back()));
  for (const Point3 &p : traces[0]) EXPECT_NEAR(p.x, p.y, 1e-12);
  meshFree(&m);
}

// Two triangles in a vertical plane along `axis` (x or y) whose cuts at z = 0.5 run from
// along 0.5 before `at` to `at`, and from `at` + gap to 0.5 beyond it: their vertices lie a unit
// apart, so only the cut points come near each other.
Mesh *nearlyMeeting(double at, double gap, int axis) {
  auto p = [&](double along, double z) { return axis == 0 ? Point3{along, 0.25, z} : Point3{-0.75, along, z}; };
  // At z = 0.5 the upright edge is cut at `at`, and the edge from (at - 1, 0) to (at, 2) a quarter
  // of the way along, at `at` - 0.75.
  const Point3 first[3] = {p(at, -1), p(at, 2), p(at - 1, 0)};
  // The upright edge is cut at `at` + gap, and the slanted edge from z = -1 to z = 2 at its
  // middle, 0.5 further on.
  const Point3 second[3] = {p(at + gap, -1), p(at + gap + 1, 2), p(at + gap, 2)};
  const int capacity = 2;
  Mesh *m = nullptr;
  EXPECT_EQ(meshCreate("near", &capacity, &m), ST_OK);
  EXPECT_EQ(meshAddTriangle(first, nullptr, m), ST_OK);
  EXPECT_EQ(meshAddTriangle(second, nullptr, m), ST_OK);
  EXPECT_EQ(meshBuildTopology(m), ST_OK);
  return m;
}

TEST(MeshWalks, SliceJoinsCutEndsWithinTheToleranceWhereverTheyLie) {
  // The meeting point swept in steps of 2e-7 over 1e-4, along x and along y: ends 9e-7 apart join
  // into one trace of three points, ends 1.1e-6 apart stay two traces. Marks set before the slice
  // are cleared.
  const struct {
    double gap;
    size_t traces;
  } cases[] = {{0.0, 1}, {9e-7, 1}, {1.1e-6, 2}};
  for (int axis = 0; axis < 2; ++axis)
    for (const auto &c : cases)
      for (int k = 0; k < 500; ++k) {
        // A join that sorted points into fixed cells could miss two close ends lying in
        // neighbouring cells. Steps smaller than the gap move the pair across such borders, so a
        // miss would show at some k.
        const double at = 0.3 + 2e-7 * k;
        Mesh *m = nearlyMeeting(at, c.gap, axis);
        // Everything starts out marked. A slice that took these marks for its own would pass over
        // both triangles and miss the expected traces.
        for (int i = 0; i < m->triangleCount; ++i) m->triangles[i].flags |= MESH_TRIANGLE_PICKED;
        for (int i = 0; i < m->edgeCount; ++i) m->edges[i].flags |= MESH_EDGE_PICKED;
        const Point3 level{0, 0, 0.5}, up{0, 0, 1};
        TraceList out = nullptr;
        ASSERT_EQ(meshSliceWithPlane(&level, &up, m, &out), ST_OK);
        EXPECT_TRUE(noMarks(m));
        const auto traces = takeTraces(&out);
        ASSERT_EQ(traces.size(), c.traces) << "axis " << axis << " gap " << c.gap << " at " << at;
        size_t points = 0;
        for (const Points &t : traces) points += t.size();
        // Two segments have four ends; a join turns two of them into one point, leaving three.
        EXPECT_EQ(points, c.traces == 1 ? 3u : 4u);
        meshFree(&m);
      }
}

TEST(MeshWalks, SliceOfATubeGivesTwoCircles) {
  Mesh *m = tube(1, 2, 1, 0.01);
  const Point3 at{0, 0, 0.25}, up{0, 0, 1};
  TraceList out = nullptr;
  ASSERT_EQ(meshSliceWithPlane(&at, &up, m, &out), ST_OK);
  auto traces = takeTraces(&out);
  ASSERT_EQ(traces.size(), 2u);
  // The order of the two circles is not fixed. Radii 1 and 2 lie far enough apart for the first
  // point alone to sort them.
  std::sort(traces.begin(), traces.end(),
            [](const Points &a, const Points &b) { return radiusXY(a[0]) < radiusXY(b[0]); });
  const double radii[2] = {1, 2};
  for (int k = 0; k < 2; ++k) {
    const Points &t = traces[k];
    EXPECT_TRUE(same(t.front(), t.back(), 1e-9));
    // The profile and tolerance are those of the 62-sector case above, so each circle has 124
    // pieces and 125 points.
    EXPECT_EQ(t.size(), 2u * 62u + 1u);   // two triangles of a sector's wall each give a piece
    for (const Point3 &p : t) {
      EXPECT_NEAR(p.z, 0.25, 1e-12);
      // Cut points lie on chords, so they may fall inside the circle but not outside it. On the
      // outer one the middle of a chord is 2 * (1 - cos(pi / 62)), about 0.0026, inside.
      EXPECT_LE(radiusXY(p), radii[k] + 1e-12);
      EXPECT_GE(radiusXY(p), radii[k] - 0.01);
    }
  }
  meshFree(&m);
}

TEST(MeshWalks, SliceDropsShortTracesOfTheWholeList) {
  // A trace already on the list that is shorter than 1e-6 leaves it; a longer one stays first.
  TraceList out = nullptr;
  TraceListNode *node = nullptr;
  // From here the trace travels with its node on the list; the test keeps no pointer to it and
  // does not free it separately.
  ASSERT_EQ(traceListCreateNode(makeTrace({{0, 0, 0}, {5, 0, 0}}), &node), ST_OK);
  bslistAppend(node, &out);
  ASSERT_EQ(traceListCreateNode(makeTrace({{0, 0, 0}, {5e-7, 0, 0}}), &node), ST_OK);
  bslistAppend(node, &out);
  Mesh *m = block({0, 0, 0, 1, 1, 1}, {0, 0, 0});
  const Point3 at{0, 0, 0.5}, up{0, 0, 1};
  ASSERT_EQ(meshSliceWithPlane(&at, &up, m, &out), ST_OK);
  const auto traces = takeTraces(&out);
  // Of the two traces put on the list only the one of length 5 stays, followed by the new section
  // of the block, so the slice adds to the list and does not replace it.
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0].size(), 2u);
  EXPECT_EQ(traces[1].size(), 9u);
  // A zero normal gives the plane no direction and is refused.
  const Point3 none{0, 0, 0};
  EXPECT_EQ(meshSliceWithPlane(&at, &none, m, &out), ST_BAD_ARGS);
  EXPECT_EQ(meshSliceWithPlane(&at, &up, nullptr, &out), ST_BAD_ARGS);
  meshFree(&m);
}

}  // namespace
