// Tool drops judged by an independent oracle: the highest touching tip found by dense search over
// the cutter's lower envelope (tests/support/drop_oracle.h).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/array.h"
#include "core/bs.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"
#include "support/drop_oracle.h"

namespace {

using testsupport::CutterEnvelope;
using testsupport::kNoTip;

// The unique_ptr hands the deleter a plain pointer, while MTOOLFree takes the address of one, so
// the by-value parameter serves as the variable whose address is passed. A null pointer never gets
// here, because unique_ptr skips its deleter for null.
struct ToolDeleter {
  void operator()(MillTool *t) const { MTOOLFree(&t); }
};
using ToolPtr = std::unique_ptr<MillTool, ToolDeleter>;

// A standard tool built as the tool dialog builds it.
ToolPtr standardTool(double diameter, double corner, double taper, double flute = 20.0) {
  MillTool *t = nullptr;
  // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the enclosing function
  // without a value and so does not compile in a function that returns one. The kind is left to be
  // derived from the dimensions; EveryKindTouchesAsItsEnvelopeSays checks that this gives the kind
  // listed in kTools.
  EXPECT_EQ(MTOOLCreate("t", 0, diameter, corner, flute, 50.0, taper, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY,
                        diameter, 0.0, nullptr, &t),
            ST_OK);
  return ToolPtr(t);
}

// One row of the tool table. The taper is in degrees, and kind is the expected outcome of building
// the tool from the three dimensions, not an input to standardTool.
struct NamedTool {
  const char *name;
  int kind;
  double diameter, corner, taper;
};

// Every kind the tool dialog makes, with radius 3.
const NamedTool kTools[] = {
    {"flat", MTOOL_FLAT, 6.0, 0.0, 0.0},
    {"ball", MTOOL_BALL, 6.0, 3.0, 0.0},
    {"bull-nose", MTOOL_CORNER_RADIUS, 6.0, 1.0, 0.0},
    {"taper flat", MTOOL_TAPER_FLAT, 6.0, 0.0, 10.0},
    // A taper ball's diameter is taken where the ball meets the flank: 2 c cos(taper).
    {"taper ball", MTOOL_TAPER_BALL, 6.0, 3.0 / std::cos(10.0 * M_PI / 180.0), 10.0},
    {"taper bull-nose", MTOOL_TAPER_CORNER_RADIUS, 6.0, 1.0, 10.0},
};

// The argument is ignored, so edge contacts of all kinds are held to 1e-9. The mesh and
// tilted-axis tests multiply the result by 10, which allows 1e-8 there.
double edgeTolerance(int) { return 1e-9; }

// Drops the tool over one vertex and returns the tip height. The flag is expected to be 1 even
// when the vertex is out of reach: a miss shows up as a height of -DBL_MAX, so callers compare
// against that value and not against a flag.
double vertexTip(const MillTool &tool, double qx, double qy, const Point3 &v) {
  const Point3 axis{qx, qy, 0.0};
  Point3 position{};
  int flag = 0;
  EXPECT_EQ(TPOSVRTDropOnVertex(&axis, &tool, &v, &position, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
  return position.z;
}

TEST(TPOSVRTDropOnVertex, EveryKindTouchesAsItsEnvelopeSays) {
  for (const NamedTool &named : kTools) {
    ToolPtr tool = standardTool(named.diameter, named.corner, named.taper);
    ASSERT_EQ(tool->kind, named.kind) << named.name;
    const CutterEnvelope k = CutterEnvelope::of(*tool);
    const double reach = k.reach();
    // Distances from the axis, at the centre, across the bottom, and tightly around the outermost
    // radius. They are laid out along (0.6, 0.8), a unit direction, so d = 3 puts the vertex at
    // (1.8, 2.4), which is 3 from the axis up to rounding.
    const double distances[] = {0.0, 0.3, 1.5, 2.0, 2.5, 2.9, 3.0, reach - 1e-9, reach, reach + 1e-13, reach + 0.5};
    for (double d : distances) {
      const Point3 v{d * 0.6, d * 0.8, 7.0};
      const double expected = testsupport::tipAt(k, 0.0, 0.0, v);
      const double got = vertexTip(*tool, 0.0, 0.0, v);
      SCOPED_TRACE(std::string(named.name) + " d=" + std::to_string(d));
      if (std::fabs(d - reach) <= 1e-12 && d != reach) continue;   // the rim's own tolerance: pinned below
      // Two outcomes are checked: a clear miss must give -DBL_MAX and a touch must match the
      // oracle. If rounding of 0.6 d and 0.8 d makes the oracle report a miss for d equal to the
      // reach, neither branch applies and nothing is compared.
      if (expected == kNoTip && d > reach + 1e-12) {
        EXPECT_EQ(got, -DBL_MAX);
      } else if (expected != kNoTip) {
        EXPECT_NEAR(got, expected, 1e-9);
      }
    }
  }
}

// Expected values worked out by hand, independent of the envelope oracle. For the ball, a vertex
// at height 2 and 1.5 off the axis gives 2 + 3 (0.8660 - 1) = 1.598. The rim cases compare
// exactly, so a tolerance added to the flat disc's radius would fail here.
TEST(TPOSVRTDropOnVertex, PinnedCases) {
  ToolPtr ball = standardTool(6.0, 3.0, 0.0), flat = standardTool(6.0, 0.0, 0.0);
  // A ball over a vertex half a radius off the axis stands R (sqrt(0.75) - 1) below it.
  EXPECT_NEAR(vertexTip(*ball, 0.0, 0.0, {1.5, 0.0, 2.0}), 2.0 + 3.0 * (std::sqrt(0.75) - 1.0), 1e-12);
  // On the flat disc's rim it touches; 1e-13 outside it does not.
  EXPECT_EQ(vertexTip(*flat, 0.0, 0.0, {3.0, 0.0, 2.0}), 2.0);
  EXPECT_EQ(vertexTip(*flat, 0.0, 0.0, {3.0 + 1e-13, 0.0, 2.0}), -DBL_MAX);
  // A ball does not reach a vertex beyond its radius, whatever the caller passes.
  EXPECT_EQ(vertexTip(*ball, 0.0, 0.0, {3.5, 0.0, 2.0}), -DBL_MAX);
  // Kinds without contact rules touch nothing and succeed.
  MillTool other = *flat;
  // The kind is changed on a copy, so the tool owned by the smart pointer keeps its own kind and
  // the copy is never passed to MTOOLFree.
  other.kind = MTOOL_THREAD_MILL;
  EXPECT_EQ(vertexTip(other, 0.0, 0.0, {0.0, 0.0, 2.0}), -DBL_MAX);
}

TEST(TPOSPLNDropOnPlane, EveryKindTouchesTheHighestPlanePointItReaches) {
  // Slopes from flat to steeper than the taper, in several directions; the plane goes through the
  // origin and the oracle searches a large triangle of it.
  const double slopes[] = {0.0, 10.0, 45.0, 82.0, 85.0};
  // With a 10 degree taper the flank rises at 80 degrees. Planes of 10 and 45 degrees therefore
  // meet the bottom part of a tapered tool, while 82 and 85 are steeper than the flank and move
  // the contact up to the top rim.
  for (const NamedTool &named : kTools) {
    ToolPtr tool = standardTool(named.diameter, named.corner, named.taper);
    const CutterEnvelope k = CutterEnvelope::of(*tool);
    for (double slope : slopes)
      for (double azimuth : {40.0, 200.0}) {
        const double s = slope * M_PI / 180.0, a = azimuth * M_PI / 180.0;
        // The slope is the angle between the normal and z, which makes the vector unit length by
        // construction. Slope 0 gives (0, 0, 1) up to the sign of zero for both azimuths, so that
        // case simply runs twice.
        Point3 normal{std::sin(s) * std::cos(a), std::sin(s) * std::sin(a), std::cos(s)};
        const Point3 p0{0.0, 0.0, 0.0};
        const Point3 axis{0.3, -0.2, 99.0};
        Point3 contact{}, position{};
        int flag = 0;
        ASSERT_EQ(TPOSPLNDropOnPlane(&axis, tool.get(), &p0, &normal, &contact, &position, &flag), ST_OK);
        ASSERT_EQ(flag, 1);
        // The plane as a big triangle around the axis.
        auto onPlane = [&](double x, double y) {
          // Solves normal . p = 0 for z, as the plane passes through the origin. This needs a
          // nonzero normal.z; the steepest slope, 85 degrees, still leaves about 0.087.
          return Point3{x, y, -(normal.x * x + normal.y * y) / normal.z};
        };
        // The triangle stands in for an unbounded plane, so its border must stay outside the
        // tool's reach. The nearest side is about 17.7 from the axis in XY; a much wider tool
        // would need larger corners.
        const Point3 tri[3] = {onPlane(-40, -40), onPlane(40, -40), onPlane(0, 40)};
        const double expected = testsupport::triangleTip(k, axis.x, axis.y, tri);
        SCOPED_TRACE(std::string(named.name) + " slope " + std::to_string(slope) + " azimuth " +
                     std::to_string(azimuth));
        // The axis record carries z 99, far from the expected heights, so a result that merely
        // kept the query's z would fail here.
        EXPECT_NEAR(position.z, expected, 1e-9);
        EXPECT_EQ(position.x, axis.x);
        // The contact lies on the plane, at the tip's envelope height.
        EXPECT_NEAR(contact.z, onPlane(contact.x, contact.y).z, 1e-9);
        EXPECT_NEAR(testsupport::tipAt(k, axis.x, axis.y, contact), position.z, 1e-9);
      }
  }
}

TEST(TPOSPLNDropOnPlane, VerticalAndDownwardNormals) {
  ToolPtr ball = standardTool(6.0, 3.0, 0.0), flat = standardTool(6.0, 0.0, 0.0), bull = standardTool(6.0, 1.0, 0.0);
  const Point3 p0{0.0, 0.0, 5.0}, axis{1.0, 1.0, 42.0};
  // Expected flags near vertical. With a normal z of 1e-10 the ball still reports a contact, while
  // the flat and bull-nose tools treat the plane as vertical.
  struct Case {
    const char *name;
    const MillTool *tool;
    Point3 normal;
    int flag;
  } cases[] = {
      {"vertical ball", ball.get(), {1.0, 0.0, 0.0}, 0},
      {"vertical flat", flat.get(), {0.0, 1.0, 0.0}, 0},
      {"vertical bull-nose", bull.get(), {0.6, 0.8, 0.0}, 0},
      {"nearly vertical ball touches", ball.get(), {1.0, 0.0, 1e-10}, 1},
      {"nearly vertical flat does not", flat.get(), {1.0, 0.0, 1e-10}, 0},
      {"nearly vertical bull-nose does not", bull.get(), {1.0, 0.0, 1e-10}, 0},
  };
  for (const Case &c : cases) {
    // The normal is copied because the call may rewrite the caller's record, as the downward case
    // below shows. The flag starts at 7 so that a result of 0 proves the call wrote it.
    Point3 normal = c.normal, contact{}, position{};
    int flag = 7;
    ASSERT_EQ(TPOSPLNDropOnPlane(&axis, c.tool, &p0, &normal, &contact, &position, &flag), ST_OK);
    EXPECT_EQ(flag, c.flag) << c.name;
    if (flag == 0) {
      // A miss on a plane leaves the query's height in the position, unlike a vertex drop, which
      // reports -DBL_MAX.
      EXPECT_EQ(position.z, 42.0) << c.name;   // the query's own z
    }
  }
  // A downward normal is turned up in the caller's record and gives the same contact.
  Point3 down{0.0, -0.6, -0.8}, up{0.0, 0.6, 0.8}, c1{}, c2{}, t1{}, t2{};
  int f1 = 0, f2 = 0;
  TPOSPLNDropOnPlane(&axis, ball.get(), &p0, &down, &c1, &t1, &f1);
  TPOSPLNDropOnPlane(&axis, ball.get(), &p0, &up, &c2, &t2, &f2);
  EXPECT_EQ(down.y, 0.6);
  EXPECT_EQ(down.z, 0.8);
  EXPECT_EQ(t1.z, t2.z);
  // A taper flat end mill on a plane steeper than its taper touches with the top rim, the tip the
  // flute length below the contact.
  ToolPtr taper = standardTool(6.0, 0.0, 10.0);
  // The plane is at 85 degrees and the flank at 80, so the contact must be on the top rim: one
  // flute length above the tip and one top radius away from the axis.
  Point3 steep{std::sin(85.0 * M_PI / 180.0), 0.0, std::cos(85.0 * M_PI / 180.0)};
  Point3 contact{}, position{};
  int flag = 0;
  TPOSPLNDropOnPlane(&axis, taper.get(), &p0, &steep, &contact, &position, &flag);
  EXPECT_NEAR(contact.z - position.z, taper->fluteLength, 1e-12);
  EXPECT_NEAR(std::hypot(contact.x - axis.x, contact.y - axis.y), taper->topRadius, 1e-12);
}

// A segment to drop on with the axis at the origin. The name describes where the edge lies, not
// the expected result: the same edge may be a miss for one tool and a touch for a wider one, and
// the oracle decides which.
struct EdgeCase {
  const char *name;
  Point3 A, B;
};

// Edges around the axis through the origin: under it, beside it, beyond their ends, sloped,
// steep, vertical.
const EdgeCase kEdges[] = {
    {"horizontal under the axis", {-5, 0.5, 1}, {5, 0.5, 1}},
    {"horizontal at 2", {-5, 2.0, 1}, {5, 2.0, 1}},
    {"horizontal near the rim", {-5, 2.95, 1}, {5, 2.95, 1}},
    {"sloped under the axis", {-5, 0.2, -1}, {5, 0.7, 3}},
    {"sloped beside", {-5, 1.7, -2}, {5, 2.2, 4}},
    {"rising beyond its end", {-5, 1.0, 0}, {0.5, 1.0, 6}},
    {"steep", {1.0, -1.0, -3}, {1.2, 1.0, 9}},
    {"steep under the corner", {2.4, -0.4, -6}, {2.6, 0.4, 8}},
    {"short inside the footprint", {0.5, 0.5, 0}, {1.0, 0.7, 0.4}},
    {"vertical within reach", {1.5, 1.0, -2}, {1.5, 1.0, 3}},
    {"vertical out of reach", {4.5, 0.0, -2}, {4.5, 0.0, 3}},
    {"outside the rim", {-5, 3.2, 1}, {5, 3.3, 1}},
    {"diagonal", {-3, -3, 0}, {3, 3, 2}},
};

TEST(TPOSLINDropOnEdge, EveryKindTouchesTheHighestEdgePointItReaches) {
  for (const NamedTool &named : kTools) {
    ToolPtr tool = standardTool(named.diameter, named.corner, named.taper);
    const CutterEnvelope k = CutterEnvelope::of(*tool);
    for (const EdgeCase &e : kEdges) {
      SCOPED_TRACE(std::string(named.name) + ": " + e.name);
      const Point3 axis{0.0, 0.0, 0.0};
      Point3 contact{}, position{};
      // Starts at -1, which is none of the values tested below, so a call that never wrote the
      // kind would fail both the miss and the touch checks.
      int kind = -1;
      ASSERT_EQ(TPOSLINDropOnEdge(&axis, tool.get(), &e.A, &e.B, &contact, &position, &kind), ST_OK);
      const double expected = testsupport::segmentTip(k, 0.0, 0.0, e.A, e.B);
      if (expected == kNoTip) {
        EXPECT_EQ(kind, 0);
        continue;
      }
      ASSERT_NE(kind, 0) << "expected tip " << expected;
      EXPECT_NEAR(position.z, expected, edgeTolerance(named.kind));
      // The contact lies on the segment and at the tip's envelope height.
      const double len = std::hypot(e.B.x - e.A.x, e.B.y - e.A.y, e.B.z - e.A.z);
      // The distances to both ends add up to the segment length when the point lies between them,
      // so one sum checks that the contact is on the line and within its ends.
      const double dA = std::hypot(contact.x - e.A.x, contact.y - e.A.y, contact.z - e.A.z);
      const double dB = std::hypot(contact.x - e.B.x, contact.y - e.B.y, contact.z - e.B.z);
      EXPECT_NEAR(dA + dB, len, 1e-6);
      EXPECT_NEAR(testsupport::tipAt(k, 0.0, 0.0, contact), position.z, edgeTolerance(named.kind));
      // Kind 1 means the contact is at A. Kind 2 means it is at B or, when B is farther away, at a
      // place where the edge passes through the circle of the tool's outermost radius.
      if (kind == 1) {
        EXPECT_LT(dA, 1e-9);
      }
      if (kind == 2 && dB > 1e-9) {
        EXPECT_NEAR(std::hypot(contact.x, contact.y), k.reach(), 1e-9);   // grazing
      }
    }
  }
}

TEST(TPOSLINDropOnEdge, RandomEdgesAgainstTheOracle) {
  // The fixed seed repeats the same edges on each run with a given standard library. The generator
  // is shared across the tool loop, so the kinds are tried on different edges.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> xy(-4.0, 4.0), z(-3.0, 3.0);
  for (const NamedTool &named : kTools) {
    ToolPtr tool = standardTool(named.diameter, named.corner, named.taper);
    const CutterEnvelope k = CutterEnvelope::of(*tool);
    int compared = 0;
    for (int i = 0; i < 150; ++i) {
      // Braced initialisers are evaluated left to right, so the order of the draws is defined. A
      // call with these draws as function arguments would leave the order to the compiler and make
      // case numbers hard to compare.
      const Point3 A{xy(rng), xy(rng), z(rng)}, B{xy(rng), xy(rng), z(rng)};
      const Point3 axis{0.0, 0.0, 0.0};
      Point3 contact{}, position{};
      int kind = 0;
      TPOSLINDropOnEdge(&axis, tool.get(), &A, &B, &contact, &position, &kind);
      const double expected = testsupport::segmentTip(k, 0.0, 0.0, A, B, 2000);
      SCOPED_TRACE(std::string(named.name) + " case " + std::to_string(i));
      if (expected == kNoTip) {
        EXPECT_EQ(kind, 0);
        continue;
      }
      ASSERT_NE(kind, 0);
      EXPECT_NEAR(position.z, expected, edgeTolerance(named.kind));
      ++compared;
    }
    // Guards against an empty pass: if nearly all random edges missed the tool, the height
    // comparison would hardly run. More than 60 of the 150 edges must touch.
    EXPECT_GT(compared, 60) << named.name;
  }
}

// ---------------------------------------------------------------------------------------------
// The drop walk over a part mesh.

struct MeshFree {
  // Releases the part through its set. The mesh is handed to the set in the builders and is not
  // freed separately by the tests.
  void operator()(GeomSet *s) const { geomFree(&s); }
};

// A wavy height field over [0, n]^2 with a raised block (steep walls, sharp edges and corners).
std::unique_ptr<GeomSet, MeshFree> wavyPart(int n, double cell, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-0.15, 0.15);
  auto height = [&](int i, int j) {
    const double x = i * cell, y = j * cell;
    double h = 1.5 * std::sin(x * 0.35) * std::cos(y * 0.27) + 0.4 * std::sin(x * 1.3 + y * 0.7);
    if (i >= n / 3 && i <= n / 2 && j >= n / 3 && j <= n / 2) h += 4.0;   // the block
    return h;
  };
  // Heights are stored once per grid point, (n + 1) per row, 625 for n = 24. Triangles sharing a
  // corner thus get identical coordinates; drawing the jitter per triangle would tear the surface
  // apart. The jitter is at most 0.015.
  std::vector<double> h((n + 1) * (n + 1));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) h[i * (n + 1) + j] = height(i, j) + jitter(rng) * 0.1;
  int capacity = 2 * n * n;
  Mesh *mesh = nullptr;
  EXPECT_EQ(meshCreate("wavy", &capacity, &mesh), ST_OK);
  auto p = [&](int i, int j) { return Point3{i * cell, j * cell, h[i * (n + 1) + j]}; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Both triangles use the diagonal from (i, j) to (i + 1, j + 1) and run counter-clockwise
      // seen from above, so their right-hand normals point up.
      const Point3 a[3] = {p(i, j), p(i + 1, j), p(i + 1, j + 1)};
      const Point3 b[3] = {p(i, j), p(i + 1, j + 1), p(i, j + 1)};
      EXPECT_EQ(meshAddTriangle(a, nullptr, mesh), ST_OK);
      EXPECT_EQ(meshAddTriangle(b, nullptr, mesh), ST_OK);
    }
  EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
  GeomSet *set = nullptr;
  EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
  EXPECT_EQ(geomAddMesh(mesh, set), ST_OK);
  return std::unique_ptr<GeomSet, MeshFree>(set);
}

// The ring node's payload is the Mesh pointer itself, so its bytes are copied out rather than read
// through a cast. The set must hold at least one mesh: nothing is checked on the way.
Mesh *firstMesh(GeomSet *set) {
  Mesh *mesh = nullptr;
  std::memcpy(&mesh, static_cast<RingNode *>(set->meshes->used)->data, sizeof mesh);
  return mesh;
}

// The highest touching tip over the given triangles (oracle); a triangle whose highest corner is
// below the best tip so far cannot raise it.
double oracleOver(const CutterEnvelope &k, std::vector<std::array<Point3, 3>> triangles, double qx, double qy) {
  // Descending by highest corner, which is what allows the loop to stop at the first triangle that
  // cannot help. The vector is taken by value because it is reordered here.
  std::sort(triangles.begin(), triangles.end(), [](const auto &a, const auto &b) {
    return std::max({a[0].z, a[1].z, a[2].z}) > std::max({b[0].z, b[1].z, b[2].z});
  });
  double best = kNoTip;
  for (const auto &t : triangles) {
    // A tip never stands above the point it touches, nor that point above the triangle's highest
    // corner. With a best tip of 3.0, a triangle topping out at 2.9 ends the search, and so do all
    // those sorted after it.
    if (std::max({t[0].z, t[1].z, t[2].z}) < best) break;
    bool near = false;
    // A cheap filter by corner distance that relies on small triangles. A unit cell's diagonal is
    // 1.41 in XY, so a triangle entering the footprint has a corner within the 2.0 margin. A
    // coarser mesh needs a larger margin, or triangles crossing the footprint would be dropped.
    for (const Point3 &p : t) near = near || std::hypot(p.x - qx, p.y - qy) <= k.reach() + 2.0;
    if (near) best = std::max(best, testsupport::triangleTip(k, qx, qy, t.data(), 36));
  }
  return best;
}

// The part's triangles, mapped.
template <typename Map>
std::vector<std::array<Point3, 3>> trianglesOf(GeomSet *set, Map map) {
  Mesh *mesh = firstMesh(set);
  std::vector<std::array<Point3, 3>> out;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    MeshTriangle *t = &mesh->triangles[i];
    MeshVertex *cv[3];
    // Deleted triangles are ruled out before their corners are asked for, and a triangle whose
    // corners cannot be read is left out rather than failing the test.
    if ((t->flags & MESH_TRIANGLE_DELETED) != 0 || meshGetTriangleCorners(t, cv) != ST_OK) continue;
    out.push_back({map(cv[0]->position), map(cv[1]->position), map(cv[2]->position)});
  }
  return out;
}

double oracleTip(const CutterEnvelope &k, GeomSet *set, double qx, double qy) {
  return oracleOver(k, trianglesOf(set, [](const Point3 &p) { return p; }), qx, qy);
}

// The drop pipeline of one move: offsets, grid, crossings, tip segments.
struct MoveDropper {
  // The part and the tool are borrowed and must outlive the dropper; the four pointers below are
  // freed by its destructor. A drop needs a preceding prepare, which creates the segments.
  GeomSet *part;
  MillTool *tool;
  Grid *grid = nullptr;
  ElemArray *hits = nullptr;
  ElemArray *crossings = nullptr;
  TipSegments *segments = nullptr;

  // The mesh offsets are built for this tool before the grid, which is asked for exactly those
  // triangle, edge and vertex offsets. The tests therefore use one dropper per tool and part, and
  // let it go before making the next.
  MoveDropper(GeomSet *p, MillTool *t) : part(p), tool(t) {
    MeshOffsetRequest request{0.01, tool, firstMesh(part), nullptr};
    EXPECT_EQ(MOFFBuildMeshOffset(request), ST_OK);
    const int kinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;
    EXPECT_EQ(GRIDBuild(kinds, part, &part->box, 1.0, &grid), ST_OK);
    EXPECT_EQ(arrayCreateElem(sizeof(GridHit), 64, 64, &hits), ST_OK);
    EXPECT_EQ(arrayCreateElem(sizeof(OffsetCrossing), 64, 64, &crossings), ST_OK);
  }
  ~MoveDropper() {
    // The buckets hold pointers into the crossings array, as BucketCountsAndFiling shows, so the
    // segments are released before the crossings.
    TPOSFreeTipSegments(&segments);
    arrayFree(crossings);
    arrayFree(hits);
    GRIDFree(&grid);
  }
  // Runs the stages for one move, each fed by the one before. The segments are rebuilt after the
  // new crossings are known, since the old buckets refer to the previous contents. A fatal
  // assertion here leaves prepare but not the calling test.
  void prepare(const Point3 &a, const Point3 &b, double spacing) {
    const int kinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;
    arrayClearElem(hits);
    ASSERT_EQ(GRIDCollectInRange(kinds, &a, &b, grid, hits), ST_OK);
    ASSERT_EQ(TPOSIntersectMoveWithOffsets(&a, &b, tool, hits, crossings), ST_OK);
    TPOSFreeTipSegments(&segments);
    ASSERT_EQ(TPOSCreateTipSegments(&a, &b, spacing, &segments), ST_OK);
    ASSERT_EQ(TPOSFillTipSegments(&a, &b, crossings, segments), ST_OK);
  }
  // One record is both query and result. The point should lie on the move last given to prepare,
  // because the segments hold the crossings of that line and not of the whole part.
  ProjPoint drop(double x, double y) {
    ProjPoint p{};
    p.query = {x, y, 0.0};
    EXPECT_EQ(TPOSDropTool(tool, &p, part, nullptr, segments, &p), ST_OK);
    return p;
  }
};

TEST(TPOSDropTool, DropsAlongMovesTouchTheWavyPartAndNeverGouge) {
  auto part = wavyPart(24, 1.0, 3);
  const Point3 moves[][2] = {
      {{0.5, 0.7, 0}, {23.5, 20.1, 0}},
      {{3.2, 22.0, 0}, {21.0, 2.5, 0}},
      {{1.0, 9.0, 0}, {23.0, 9.0, 0}},      // through the block
      {{11.3, 1.0, 0}, {11.3, 23.0, 0}},    // along a block wall
  };
  for (const NamedTool &named : kTools) {
    ToolPtr tool = standardTool(named.diameter, named.corner, named.taper);
    const CutterEnvelope k = CutterEnvelope::of(*tool);
    MoveDropper dropper(part.get(), tool.get());
    for (const auto &move : moves) {
      dropper.prepare(move[0], move[1], 0.5);
      // Seventeen evenly spaced queries, both ends of the move included. The ends matter because
      // they fall in the first and last bucket.
      for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        const double x = move[0].x + t * (move[1].x - move[0].x), y = move[0].y + t * (move[1].y - move[0].y);
        const ProjPoint p = dropper.drop(x, y);
        const double expected = oracleTip(k, part.get(), x, y);
        SCOPED_TRACE(std::string(named.name) + " at " + std::to_string(x) + ", " + std::to_string(y));
        ASSERT_TRUE(p.flags & PROJ_POINT_CONTACT);
        // The comparison works in both directions: a tip below the oracle's would cut into the
        // part, and one above it would hang without touching.
        EXPECT_NEAR(p.tip.z, expected, 10 * edgeTolerance(named.kind));
        EXPECT_NEAR(testsupport::tipAt(k, x, y, p.contact), p.tip.z, 10 * edgeTolerance(named.kind));
        EXPECT_GE(p.normal.z, 0.0);
      }
    }
  }
}

TEST(TPOSDropTool, BallGapToTheNearestTriangleIsItsRadius) {
  auto part = wavyPart(16, 1.0, 11);
  ToolPtr ball = standardTool(6.0, 3.0, 0.0);
  MoveDropper dropper(part.get(), ball.get());
  const Point3 a{0.3, 0.4, 0}, b{15.6, 15.1, 0};
  dropper.prepare(a, b, 0.7);
  Mesh *mesh = firstMesh(part.get());
  for (int i = 0; i <= 30; ++i) {
    const double t = i / 30.0;
    const ProjPoint p = dropper.drop(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
    ASSERT_TRUE(p.flags & PROJ_POINT_CONTACT);
    // The ball centre is one radius above the tip. Its distance to the closest triangle must be
    // exactly 3: less means the ball cuts in, more means it floats. This uses plain
    // point-to-triangle distance and not the envelope oracle.
    const Point3 centre{p.tip.x, p.tip.y, p.tip.z + 3.0};
    double gap = DBL_MAX;
    for (int j = 0; j < mesh->triangleCount; ++j) {
      MeshVertex *cv[3];
      if (meshGetTriangleCorners(&mesh->triangles[j], cv) != ST_OK) continue;
      gap = std::min(gap, testsupport::pointTriangleDistance(centre, cv[0]->position, cv[1]->position, cv[2]->position));
    }
    EXPECT_NEAR(gap, 3.0, 1e-9) << "query " << i;
    // The normal points from the contact to the ball centre.
    EXPECT_NEAR(p.normal.x, (centre.x - p.contact.x) / 3.0, 1e-6);
    EXPECT_NEAR(p.normal.z, (centre.z - p.contact.z) / 3.0, 1e-6);
  }
}

TEST(TPOSDropTool, BucketBordersEmptySpaceAndZeroMoves) {
  auto part = wavyPart(8, 1.0, 5);
  ToolPtr flat = standardTool(2.0, 0.0, 0.0);
  const CutterEnvelope k = CutterEnvelope::of(*flat);
  MoveDropper dropper(part.get(), flat.get());
  // Ten buckets of 0.8: queries exactly on every border still see their crossings.
  const Point3 a{0.0, 4.0, 0}, b{8.0, 4.0, 0};
  dropper.prepare(a, b, 0.8);
  ASSERT_EQ(dropper.segments->bucketCount, 10);
  for (int i = 0; i <= 10; ++i) {
    // The product may round to either side of a border: 0.8 * 3 gives 2.4000000000000004. A query
    // can thus land in either neighbouring bucket, and both must hold the crossing.
    const double x = 0.8 * i;
    const ProjPoint p = dropper.drop(x, 4.0);
    ASSERT_TRUE(p.flags & PROJ_POINT_CONTACT) << x;
    EXPECT_NEAR(p.tip.z, oracleTip(k, part.get(), x, 4.0), 1e-9) << x;
  }
  // Over empty space: no contact, the record otherwise untouched.
  dropper.prepare({30, 30, 0}, {40, 30, 0}, 1.0);
  ProjPoint far{};
  far.query = {35.0, 30.0, 0.0};
  far.tip = {1, 2, 3};
  // The record is filled with a stale contact, another flag bit and a recognisable tip. The drop
  // must clear the contact bit alone, leaving 0x1 and the tip's z of 3.
  far.flags = PROJ_POINT_CONTACT | 0x1;
  ASSERT_EQ(TPOSDropTool(flat.get(), &far, part.get(), nullptr, dropper.segments, &far), ST_OK);
  EXPECT_EQ(far.flags, 0x1);
  EXPECT_EQ(far.tip.z, 3.0);
  // A move without XY length finds nothing.
  dropper.prepare({4, 4, 0}, {4, 4, 5}, 1.0);
  // The move from (4, 4, 0) to (4, 4, 5) is vertical, so no contact is reported even though the
  // part lies right under the query.
  const ProjPoint still = dropper.drop(4.0, 4.0);
  EXPECT_FALSE(still.flags & PROJ_POINT_CONTACT);
}

TEST(TPOSDropTool, EnlargedToolReportsTheRealTip) {
  // A flat plate at z 10, an enlarged ball (allowance 0.5): the real tool's tip stands at 10.5.
  int capacity = 2;
  Mesh *mesh = nullptr;
  ASSERT_EQ(meshCreate("plate", &capacity, &mesh), ST_OK);
  const Point3 t0[3] = {{-20, -20, 10}, {20, -20, 10}, {20, 20, 10}}, t1[3] = {{-20, -20, 10}, {20, 20, 10}, {-20, 20, 10}};
  meshAddTriangle(t0, nullptr, mesh);
  meshAddTriangle(t1, nullptr, mesh);
  ASSERT_EQ(meshBuildTopology(mesh), ST_OK);
  GeomSet *raw = nullptr;
  ASSERT_EQ(geomCreate(1, GEOM_KIND_OTHER, &raw), ST_OK);
  // From here the smart pointer owns the set and raw is just an alias. The tools and the dropper
  // are declared later and so are destroyed earlier, while the part still exists.
  std::unique_ptr<GeomSet, MeshFree> set(raw);
  ASSERT_EQ(geomAddMesh(mesh, raw), ST_OK);
  ToolPtr ball = standardTool(6.0, 3.0, 0.0);
  MillTool *enlarged = nullptr;
  ASSERT_EQ(MTOOLCreateOffset(ball.get(), 0.5, &enlarged), ST_OK);
  ToolPtr owner(enlarged);
  MoveDropper dropper(raw, enlarged);
  dropper.prepare({-5, 0, 0}, {5, 0, 0}, 1.0);
  // The plate's two triangles meet along y = x. The query (1, 0) is off that line, so the contact
  // is inside a face; a query at the origin would sit on the shared edge and make the contact kind
  // ambiguous.
  const ProjPoint p = dropper.drop(1.0, 0.0);
  ASSERT_TRUE(p.flags & PROJ_POINT_CONTACT);
  EXPECT_NEAR(p.tip.z, 10.5, 1e-12);
  EXPECT_EQ(p.contactKind, PROJ_CONTACT_FACE);
}

TEST(TPOSDropTool, VisitStampsWrapAroundWithoutLosingContacts) {
  auto part = wavyPart(8, 1.0, 9);
  ToolPtr ball = standardTool(4.0, 2.0, 0.0);
  const CutterEnvelope k = CutterEnvelope::of(*ball);
  MoveDropper dropper(part.get(), ball.get());
  dropper.prepare({0.5, 3.5, 0}, {7.5, 4.5, 0}, 1.0);
  // Placed just below the limit after prepare, so that the six drops below carry the counter past
  // it. The range checks then require it to stay between 1 and the limit throughout.
  part->state = GEOM_VISIT_LIMIT - 2;
  for (int i = 0; i < 6; ++i) {
    const double x = 1.0 + i, y = 3.5 + (x - 0.5) / 7.0;   // on the move
    const ProjPoint p = dropper.drop(x, y);
    ASSERT_TRUE(p.flags & PROJ_POINT_CONTACT);
    EXPECT_NEAR(p.tip.z, oracleTip(k, part.get(), x, y), 1e-9) << i;
    EXPECT_GE(part->state, 1);
    EXPECT_LE(part->state, GEOM_VISIT_LIMIT);
  }
  EXPECT_LT(part->state, 10);   // wrapped
}

// The bucket count is length over spacing rounded up, and at least 1: 10 / 3 gives 4 buckets, and
// 1e-12 beyond ten spacings adds an eleventh. The step is a share of the move's parameter from 0
// to 1, so 4 buckets have a step of 0.25.
TEST(TPOSTipSegments, BucketCountsAndFiling) {
  const struct {
    double length, spacing;
    int count;
  } cases[] = {{10.0, 1.0, 10}, {10.0, 3.0, 4}, {0.0, 1.0, 1}, {0.5, 1.0, 1}, {10.0 + 1e-12, 1.0, 11}};
  for (const auto &c : cases) {
    TipSegments *s = nullptr;
    const Point3 a{0, 0, 0}, b{c.length, 0, 0};
    ASSERT_EQ(TPOSCreateTipSegments(&a, &b, c.spacing, &s), ST_OK);
    EXPECT_EQ(s->bucketCount, c.count) << c.length << " / " << c.spacing;
    EXPECT_DOUBLE_EQ(s->bucketStep, 1.0 / c.count);
    TPOSFreeTipSegments(&s);
    EXPECT_EQ(s, nullptr);
  }
  TipSegments *s = nullptr;
  const Point3 a{0, 0, 0}, b{10, 0, 0};
  EXPECT_EQ(TPOSCreateTipSegments(&a, &b, 0.0, &s), ST_BAD_ARGS);
  EXPECT_EQ(TPOSCreateTipSegments(&a, &b, -1.0, &s), ST_BAD_ARGS);
  EXPECT_EQ(TPOSCreateTipSegments(&a, &b, 1e-300, &s), ST_BAD_ARGS);   // more buckets than an int holds
  // Comparisons with NaN are false, so a check written as spacing <= 0 would let it through; it
  // has to be refused as well.
  EXPECT_EQ(TPOSCreateTipSegments(&a, &b, std::nan(""), &s), ST_BAD_ARGS);
  TPOSFreeTipSegments(nullptr);

  // Crossings go into the buckets their parameter range covers.
  ASSERT_EQ(TPOSCreateTipSegments(&a, &b, 1.0, &s), ST_OK);
  ElemArray *crossings = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(OffsetCrossing), 4, 4, &crossings), ST_OK);
  // With ten buckets, 0.25 to 0.45 covers 2 to 4. Ranges that start before 0 or end after 1 are
  // clamped to the first or last bucket. The last row starts on the border at 0.3 and must be
  // filed on both sides of it, which is what keeps border queries from losing contacts to
  // rounding.
  const struct {
    double t0, t1;
    int first, last;
  } filed[] = {{0.25, 0.45, 2, 4}, {-0.5, 0.05, 0, 0}, {0.95, 1.7, 9, 9}, {0.3, 0.3 + 1e-16, 2, 3}};
  for (const auto &f : filed) {
    OffsetCrossing c{};
    c.entryParameter = f.t0;
    c.exitParameter = f.t1;
    ASSERT_EQ(arrayAppendElem(&c, crossings), ST_OK);
  }
  // Filling comes after all the appends: the buckets keep addresses of array elements, and an
  // append that made the array grow could move them.
  ASSERT_EQ(TPOSFillTipSegments(&a, &b, crossings, s), ST_OK);
  for (int i = 0; i < 4; ++i) {
    const OffsetCrossing *c = static_cast<const OffsetCrossing *>(crossings->data) + i;
    for (int j = 0; j < 10; ++j) {
      bool in = false;
      // Compared by address, so the bucket must refer to the very element in the crossings array
      // and not to an equal copy.
      for (int e = 0; e < s->buckets[j]->count; ++e) in = in || s->buckets[j]->data[e] == c;
      EXPECT_EQ(in, j >= filed[i].first && j <= filed[i].last) << "crossing " << i << " bucket " << j;
    }
  }
  // Reset empties the buckets but keeps them allocated, so the segments still have to be freed
  // afterwards.
  TPOSResetTipSegments(s);
  for (int j = 0; j < 10; ++j) EXPECT_EQ(s->buckets[j]->count, 0);
  arrayFree(crossings);
  TPOSFreeTipSegments(&s);
}

TEST(TPOSDropAlongAxis, TiltedAxisMatchesTheOracleInTheAxisFrame) {
  auto part = wavyPart(12, 1.0, 21);
  const double tilt = 30.0 * M_PI / 180.0;
  const Point3 axis{std::sin(tilt), 0.0, std::cos(tilt)};
  for (const NamedTool &named : {kTools[0], kTools[1], kTools[2]}) {
    ToolPtr tool = standardTool(named.diameter, named.corner, named.taper);
    const CutterEnvelope k = CutterEnvelope::of(*tool);
    int touched = 0;
    for (int i = 0; i < 8; ++i) {
      ProjPoint q{};
      q.query = {2.0 + i * 1.1, 3.0 + i * 0.7, -10.0};
      ProjPoint out{};
      SCOPED_TRACE(std::string(named.name) + " query " + std::to_string(i));
      // The floor is far below the part, so it cannot decide the result in this half of the test.
      const Point3 floorPoint{q.query.x, q.query.y, -50.0};
      ASSERT_EQ(TPOSDropAlongAxis(&q, &axis, &floorPoint, tool.get(), part.get(), nullptr, &out), ST_OK);
      // Oracle: the mesh in the frame whose z is the axis, the query at its origin.
      Matrix3 f;
      ASSERT_EQ(bsFrameFromZAxis(&axis, &f), ST_OK);
      // The rows of the frame are its axes, so multiplying by the offset from the query gives
      // local coordinates, with z measured along the tool axis. A correct tip then has local x and
      // y of 0, because the tool slides along the line through the query.
      auto local = [&](const Point3 &p) {
        const Point3 d{p.x - q.query.x, p.y - q.query.y, p.z - q.query.z};
        return Point3{f.m[0][0] * d.x + f.m[0][1] * d.y + f.m[0][2] * d.z, f.m[1][0] * d.x + f.m[1][1] * d.y + f.m[1][2] * d.z,
                      f.m[2][0] * d.x + f.m[2][1] * d.y + f.m[2][2] * d.z};
      };
      const double expected = oracleOver(k, trianglesOf(part.get(), local), 0.0, 0.0);
      if (expected == kNoTip) {
        EXPECT_FALSE(out.flags & PROJ_POINT_CONTACT);
        continue;
      }
      ASSERT_TRUE(out.flags & PROJ_POINT_CONTACT);
      ++touched;
      const Point3 tipLocal = local(out.tip);
      EXPECT_NEAR(tipLocal.x, 0.0, 1e-9);
      EXPECT_NEAR(tipLocal.y, 0.0, 1e-9);
      EXPECT_NEAR(tipLocal.z, expected, 10 * edgeTolerance(named.kind));
    }
    // Queries that find nothing are accepted when the oracle agrees, so this makes sure at least 6
    // of the 8 compared real contacts.
    EXPECT_GE(touched, 6) << named.name;
  }
  // A tool that would pass the floor stands on it without a contact: a ball resting on the block's
  // wall (contact well above its tip) with the floor between tip and contact.
  ToolPtr ball = standardTool(4.0, 2.0, 0.0);
  const Point3 up{0, 0, 1};
  ProjPoint q{}, out{};
  Point3 floorPoint{};
  bool tried = false;
  // Searches towards the wall for a position where the ball touches with its side. Contacts less
  // than 0.2 above the tip are passed over, since a floor must fit clearly between the two.
  for (double x = 2.0; x < 4.0 && !tried; x += 0.1) {
    q.query = {x, 5.0, -10.0};
    floorPoint = {x, 5.0, -100.0};
    ASSERT_EQ(TPOSDropAlongAxis(&q, &up, &floorPoint, ball.get(), part.get(), nullptr, &out), ST_OK);
    if (!(out.flags & PROJ_POINT_CONTACT) || out.contact.z - out.tip.z < 0.2) continue;
    tried = true;
    // Halfway between tip and contact: for a tip at 2.0 and a contact at 3.0 the floor is at 2.5.
    // The tool would have to sink below it to reach the wall, so it must stop with its tip at 2.5
    // and report no contact.
    floorPoint.z = 0.5 * (out.contact.z + out.tip.z);
    // Cleared so that the contact flag of the previous drop cannot be mistaken for a result of
    // this one.
    out = ProjPoint{};
    ASSERT_EQ(TPOSDropAlongAxis(&q, &up, &floorPoint, ball.get(), part.get(), nullptr, &out), ST_OK);
    EXPECT_FALSE(out.flags & PROJ_POINT_CONTACT);
    EXPECT_NEAR(out.tip.z, floorPoint.z, 1e-12);
  }
  EXPECT_TRUE(tried);
  EXPECT_EQ(TPOSDropAlongAxis(&q, &up, &floorPoint, ball.get(), nullptr, nullptr, &out), ST_BAD_ARGS);
}

// The contact kind decides how the entity pointer is read. An edge contact looks at the edge's own
// flag, a vertex contact at the edges listed on the vertex, so v0 counts as soon as its single
// edge is marked.
TEST(TPOSIsSilhouetteContact, EdgesAndVerticesWithSilhouetteEdges) {
  MeshVertex v0{}, v1{};
  MeshEdge edge{};
  edge.from = &v0;
  edge.to = &v1;
  MeshEdge *list[1] = {&edge};
  v0.edges = list;
  v0.edgeCount = 1;
  ProjPoint p{};
  p.entity = &edge;
  p.contactKind = PROJ_CONTACT_EDGE;
  EXPECT_EQ(TPOSIsSilhouetteContact(&p), 0);
  edge.flags = MESH_EDGE_SILHOUETTE;
  EXPECT_EQ(TPOSIsSilhouetteContact(&p), 1);
  p.entity = &v0;
  p.contactKind = PROJ_CONTACT_VERTEX;
  EXPECT_EQ(TPOSIsSilhouetteContact(&p), 1);
  // The entity still points to a vertex with a silhouette edge, yet the answer must be 0, because
  // a face contact never counts.
  p.contactKind = PROJ_CONTACT_FACE;
  EXPECT_EQ(TPOSIsSilhouetteContact(&p), 0);
}

}  // namespace
