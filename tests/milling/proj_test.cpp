#include "milling/proj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/GRID.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"
#include "support/drop_oracle.h"
#include "support/proj_part.h"

namespace {

using testsupport::CutterEnvelope;
using testsupport::kNoTip;
using testsupport::PartPtr;
using testsupport::Triangle3;

struct ToolFree {
  void operator()(MillTool *t) const { MTOOLFree(&t); }
};
using ToolPtr = std::unique_ptr<MillTool, ToolFree>;
using ProjPtr = std::unique_ptr<Proj, testsupport::ProjFree>;

ToolPtr standardTool(double diameter, double corner) {
  MillTool *t = nullptr;
  EXPECT_EQ(MTOOLCreate("t", 0, diameter, corner, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, diameter,
                        0.0, nullptr, &t),
            ST_OK);
  return ToolPtr(t);
}

ProjPtr build(int mode, double tol, const MillTool *tool, GeomSet *part) {
  Proj *p = nullptr;
  EXPECT_EQ(projBuild(mode, tol, tol, 0.0, const_cast<MillTool *>(tool), part, &p), ST_OK);
  return ProjPtr(p);
}

struct Output {
  ElemArray *a = nullptr;
  Output() { EXPECT_EQ(arrayCreateElem(sizeof(ProjPoint), 500, 500, &a), ST_OK); }
  ~Output() { arrayFree(a); }
  std::vector<ProjPoint> points() const {
    const auto *p = static_cast<const ProjPoint *>(a->data);
    return std::vector<ProjPoint>(p, p + a->count);
  }
};

struct Segments {
  SegmentProjector *p = nullptr;
  Output out;
  explicit Segments(Proj *proj) { EXPECT_EQ(projCreateSegmentProjector(proj, out.a, nullptr, nullptr, &p), ST_OK); }
  ~Segments() { projFreeSegmentProjector(&p); }
  std::vector<ProjPoint> walk(Point3 a, Point3 b) {
    EXPECT_EQ(projSetSegment(&a, &b, p), ST_OK);
    EXPECT_EQ(projProjectSegment(p), ST_OK);
    return out.points();
  }
  ProjPoint drop(double x, double y) {
    ProjPoint q{};
    q.query = {x, y, 0.0};
    EXPECT_EQ(projDropAtPoint(p, &q), ST_OK);
    return q;
  }
};

bool hit(const ProjPoint &p) { return (p.flags & PROJ_POINT_CONTACT) != 0; }

std::vector<Triangle3> trianglesOf(GeomSet *set) {
  Mesh *mesh = *static_cast<Mesh **>(static_cast<RingNode *>(set->meshes->used)->data);
  std::vector<Triangle3> out;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    MeshVertex *cv[3];
    if ((mesh->triangles[i].flags & MESH_TRIANGLE_DELETED) != 0 || meshGetTriangleCorners(&mesh->triangles[i], cv) != ST_OK)
      continue;
    out.push_back({cv[0]->position, cv[1]->position, cv[2]->position});
  }
  return out;
}

// The highest touching tip over the triangles, by the independent envelope oracle.
double oracleTip(const CutterEnvelope &k, const std::vector<Triangle3> &triangles, double qx, double qy) {
  double best = kNoTip;
  for (const Triangle3 &t : triangles) {
    bool near = false;
    for (const Point3 &p : t) near = near || std::hypot(p.x - qx, p.y - qy) <= k.reach() + 1.5;
    if (!near || std::max({t[0].z, t[1].z, t[2].z}) < best) continue;
    best = std::max(best, testsupport::triangleTip(k, qx, qy, t.data(), 16));
  }
  return best;
}

// A smooth wavy field with a raised block: walls to locate, slopes to refine.
std::vector<Triangle3> wavyWithBlock() {
  return testsupport::heightField(0, 0, 30, 20, 30, 20, [](double x, double y) {
    double h = 1.2 * std::sin(0.3 * x) * std::cos(0.25 * y);
    if (x >= 14 && x <= 20 && y >= 6 && y <= 14) h += 4.0;
    return h;
  });
}

// ---------------------------------------------------------------------------------------------

TEST(ProjWalk, WalkedPointsTouchAndChordsStayWithinToleranceOfDenseDrops) {
  PartPtr part = testsupport::meshPart(wavyWithBlock());
  const std::vector<Triangle3> triangles = trianglesOf(part.get());
  const double tol = 0.01;
  const struct {
    const char *name;
    double diameter, corner;
  } tools[] = {{"ball", 6.0, 3.0}, {"bull-nose", 6.0, 1.0}};
  const Point3 segments[][2] = {{{1, 10, 0}, {29, 10, 0}}, {{2, 2, 0}, {28, 18, 0}}, {{17, 1, 0}, {17, 19, 0}}};
  for (const auto &named : tools) {
    ToolPtr tool = standardTool(named.diameter, named.corner);
    ProjPtr proj = build(PROJ_MODE_VERTICAL, tol, tool.get(), part.get());
    ASSERT_NE(proj, nullptr);
    const CutterEnvelope k = CutterEnvelope::of(*proj->tool);
    Segments s(proj.get());
    for (const auto &seg : segments) {
      SCOPED_TRACE(std::string(named.name) + " from " + std::to_string(seg[0].x) + ", " + std::to_string(seg[0].y));
      const std::vector<ProjPoint> walked = s.walk(seg[0], seg[1]);
      ASSERT_GE(walked.size(), 2u);
      int located = 0;
      // Every walked point touches: never below the oracle's highest touching tip (a gouge), and
      // above it by at most the tolerance the offset surfaces were built to.
      for (const ProjPoint &p : walked) {
        ASSERT_TRUE(hit(p));
        const double expected = oracleTip(k, triangles, p.query.x, p.query.y);
        EXPECT_GE(p.tip.z, expected - 1e-7) << p.query.x << ", " << p.query.y;
        EXPECT_LE(p.tip.z, expected + tol) << p.query.x << ", " << p.query.y;
      }
      const double length = std::hypot(seg[1].x - seg[0].x, seg[1].y - seg[0].y);
      auto along = [&](const ProjPoint &p) { return std::hypot(p.query.x - seg[0].x, p.query.y - seg[0].y); };
      for (size_t i = 0; i + 1 < walked.size(); ++i) {
        const ProjPoint &a = walked[i], &b = walked[i + 1];
        const double sa = along(a), sb = along(b);
        ASSERT_LE(sa, sb + 1e-9);
        if (a.state == PROJ_STATE_STEP_LOW && b.state == PROJ_STATE_STEP_HIGH) {
          ++located;
          EXPECT_LT(std::hypot(a.query.x - b.query.x, a.query.y - b.query.y), tol);
          continue;
        }
        // Dense drops between the two walked points stay near the chord. The refinement judges the
        // chord at its midpoint only, so where the ball rolls from an edge onto a face the chord may
        // leave the tolerance elsewhere; twice the tolerance bounds it.
        const int n = std::max(2, static_cast<int>((sb - sa) / 0.05));
        for (int j = 1; j < n; ++j) {
          const double f = static_cast<double>(j) / n, at = sa + f * (sb - sa);
          const ProjPoint d = s.drop(seg[0].x + (seg[1].x - seg[0].x) * at / length,
                                     seg[0].y + (seg[1].y - seg[0].y) * at / length);
          ASSERT_TRUE(hit(d));
          EXPECT_LE(std::fabs(a.tip.z + f * (b.tip.z - a.tip.z) - d.tip.z), 2.0 * tol)
              << "between " << sa << " and " << sb << " at " << at;
        }
      }
      if (seg[0].x == 1) {
        EXPECT_EQ(located, 2);   // up the block and down again
      }
    }
  }
}

TEST(ProjWalk, FlatFaceGivesOnePointPerToolRadius) {
  std::vector<Triangle3> plate;
  testsupport::addRectangle(plate, -20, -20, 20, 20, 2.0);
  PartPtr part = testsupport::meshPart(plate);
  ToolPtr ball = standardTool(6.0, 3.0);
  ProjPtr proj = build(PROJ_MODE_VERTICAL, 0.01, ball.get(), part.get());
  Segments s(proj.get());
  const std::vector<ProjPoint> walked = s.walk({-10, 1, 0}, {10, 1, 0});
  ASSERT_EQ(walked.size(), 8u);   // 0, 3, ..., 18 and the end
  for (size_t i = 0; i < walked.size(); ++i) {
    EXPECT_NEAR(walked[i].query.x, i + 1 < walked.size() ? -10.0 + 3.0 * i : 10.0, 1e-12);
    EXPECT_TRUE(hit(walked[i]));
    EXPECT_NEAR(walked[i].tip.z, 2.0, 1e-12);
  }
  // No XY length: the start and the end (a move without length finds no contact).
  const std::vector<ProjPoint> still = s.walk({1, 1, 0}, {1, 1, 0});
  ASSERT_EQ(still.size(), 2u);
  EXPECT_EQ(still[0].query.x, 1.0);
  EXPECT_EQ(still[1].query.x, 1.0);
}

TEST(ProjWalk, WallsAreLocatedAndTheEdgeOfThePartIsRefined) {
  std::vector<Triangle3> t = testsupport::boxTriangles(0, -5, 0, 10, 5, 5);
  testsupport::addRectangle(t, -20, -20, 0, 20, 0.0);   // the floor before the wall
  PartPtr part = testsupport::meshPart(t);
  ToolPtr ball = standardTool(6.0, 3.0);
  const double tol = 0.01;
  ProjPtr proj = build(PROJ_MODE_VERTICAL, tol, ball.get(), part.get());
  Segments s(proj.get());
  // Up the wall: the ball leaves the floor (tip 0) for the wall's top edge (tip 2) at x = -3.
  std::vector<ProjPoint> walked = s.walk({-10, 0, 0}, {5, 0, 0});
  int pairs = 0;
  for (size_t i = 0; i + 1 < walked.size(); ++i) {
    if (walked[i].state != PROJ_STATE_STEP_LOW || walked[i + 1].state != PROJ_STATE_STEP_HIGH) continue;
    ++pairs;
    EXPECT_LT(std::fabs(walked[i].query.x - walked[i + 1].query.x), tol);
    EXPECT_NEAR(walked[i].query.x, -3.0, tol);
    EXPECT_NEAR(walked[i].tip.z, 0.0, 1e-9);
    // The high side rolls over the wall's top edge: tip 5 - 3 + sqrt(9 - d^2) at distance d.
    const double d = -walked[i + 1].query.x;
    EXPECT_NEAR(walked[i + 1].tip.z, 2.0 + std::sqrt(9.0 - d * d), 1e-9);
  }
  EXPECT_EQ(pairs, 1);
  // Off the far side of the box: beyond x = 13 the ball finds nothing; the transition is refined.
  walked = s.walk({5, 0, 0}, {20, 0, 0});
  size_t last = 0;
  while (last + 1 < walked.size() && hit(walked[last + 1])) ++last;
  ASSERT_LT(last + 1, walked.size());
  EXPECT_NEAR(walked[last].query.x, 13.0, tol);
  EXPECT_LT(walked[last + 1].query.x - walked[last].query.x, tol);
  for (size_t i = last + 1; i < walked.size(); ++i) EXPECT_FALSE(hit(walked[i])) << walked[i].query.x;
}

// A source over a list of points with flags.
struct Source {
  std::vector<Point3> points;
  std::vector<int> flags;
  size_t next = 0;
  static int call(void *data, Point3 *p, int *flag) {
    auto *s = static_cast<Source *>(data);
    if (s->next >= s->points.size()) return 0;
    *p = s->points[s->next];
    *flag = s->flags.empty() ? 0 : s->flags[s->next];
    ++s->next;
    return 1;
  }
};

int collect(void *data, const ProjPoint *p) {
  static_cast<std::vector<ProjPoint> *>(data)->push_back(*p);
  return ST_OK;
}

TEST(ProjTrace, ShortSegmentsAreSkippedAndFlaggedPointsLiftToTheirLine) {
  std::vector<Triangle3> plate;
  testsupport::addRectangle(plate, -20, -20, 20, 20, 0.0);
  PartPtr part = testsupport::meshPart(plate);
  ToolPtr ball = standardTool(2.0, 1.0);
  ProjPtr proj = build(PROJ_MODE_VERTICAL, 0.01, ball.get(), part.get());
  std::vector<ProjPoint> got;
  // (0, 0) to (4, 0), a step of 1e-7, then to (4, 4): two segments; the last two points carry
  // the source flag with heights 1 and 3, so the second segment's tips rise to their line.
  Source src{{{0, 0, 0}, {4, 0, 1}, {4, 1e-7, 1}, {4, 4, 3}}, {0, 0, 1, 1}};
  TraceProjector *tp = nullptr;
  ASSERT_EQ(projCreateTraceProjector(proj.get(), &src, Source::call, &got, collect, &tp), ST_OK);
  ASSERT_EQ(projProjectTrace(tp), ST_OK);
  // Each segment of length 4 walks in steps of the radius 1: five points each.
  ASSERT_EQ(got.size(), 10u);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(got[i].tip.z, 0.0, 1e-12);
  for (size_t i = 5; i < 10; ++i) EXPECT_NEAR(got[i].tip.z, 1.0 + 2.0 * (got[i].query.y - 1e-7) / (4 - 1e-7), 1e-9);
  // A consumer's failure stops the projection and comes back.
  src.next = 0;
  ASSERT_EQ(projSetTraceSource(&src, Source::call, tp), ST_OK);
  tp->consumer = [](void *, const ProjPoint *) { return -5; };
  EXPECT_EQ(projProjectTrace(tp), -5);
  projFreeTraceProjector(&tp);
}

// ---------------------------------------------------------------------------------------------

struct LogCapture {
  std::string path;
  LogCapture() {
    char name[] = "/tmp/projlogXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    hostSetLogPath(path.c_str());
  }
  ~LogCapture() {
    hostSetLogPath(nullptr);
    std::remove(path.c_str());
  }
  int count(const std::string &text) const {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
    return n;
  }
};

Mesh *meshOf(GeomSet *set) { return *static_cast<Mesh **>(static_cast<RingNode *>(set->meshes->used)->data); }

// Silhouette flags of the mesh's live edges by what they join: horizontal boundary, diagonal, vertical.
void expectOutline(GeomSet *set, bool closedBox) {
  Mesh *mesh = meshOf(set);
  int outlines = 0;
  for (int i = 0; i < mesh->edgeCount; ++i) {
    const MeshEdge &e = mesh->edges[i];
    if ((e.flags & MESH_EDGE_DELETED) != 0) continue;
    const Point3 a = e.from->position, b = e.to->position;
    const bool vertical = std::hypot(a.x - b.x, a.y - b.y) < 1e-9;
    const bool axisParallel = std::fabs(a.x - b.x) < 1e-9 || std::fabs(a.y - b.y) < 1e-9;
    const bool outline = !vertical && axisParallel && std::fabs(a.z - b.z) < 1e-9;
    EXPECT_EQ((e.flags & MESH_EDGE_SILHOUETTE) != 0, outline) << a.x << "," << a.y << "," << a.z << " - " << b.x << ","
                                                              << b.y << "," << b.z;
    outlines += outline;
  }
  EXPECT_EQ(outlines, closedBox ? 8 : 4);
  EXPECT_TRUE(set->flags & GEOM_FLAG_OUTLINES_MARKED);
}

TEST(ProjBuild, OutlineEdgesOfARectangleAndOfABox) {
  std::vector<Triangle3> plate;
  testsupport::addRectangle(plate, 0, 0, 10, 6, 1.0);
  PartPtr rectangle = testsupport::meshPart(plate);
  PartPtr box = testsupport::meshPart(testsupport::boxTriangles(0, 0, 0, 10, 6, 4));
  ToolPtr ball = standardTool(2.0, 1.0);
  ProjPtr p1 = build(PROJ_MODE_VERTICAL, 0.01, ball.get(), rectangle.get());
  expectOutline(rectangle.get(), false);
  ProjPtr p2 = build(PROJ_MODE_VERTICAL, 0.01, ball.get(), box.get());
  expectOutline(box.get(), true);
  // The height probe: the top inside, nothing outside.
  Point3 at{};
  int found = 0;
  const Point3 inside{3, 3, 0}, outside{-3, 3, 0};
  ASSERT_EQ(SPOSSurfaceHeight(&inside, p2->grid, &at, &found), ST_OK);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(at.z, 4.0, 1e-12);
  ASSERT_EQ(SPOSSurfaceHeight(&outside, p2->grid, &at, &found), ST_OK);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(SPOSSurfaceHeight(&inside, nullptr, &at, &found), ST_BAD_ARGS);
}

TEST(ProjBuild, RebuildsOnlyWhatChangedAndLogsEveryCall) {
  LogCapture log;
  PartPtr part = testsupport::meshPart(testsupport::boxTriangles(0, 0, 0, 10, 6, 4));
  ToolPtr ball = standardTool(6.0, 3.0);
  Proj *proj = nullptr;
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.02, 0.0, ball.get(), part.get(), &proj), ST_OK);
  EXPECT_EQ(log.count("Starting Silhoutte processing"), 1);
  EXPECT_EQ(log.count("Ending Silhoutte processing"), 1);
  EXPECT_NEAR(proj->tool->radius, 3.005, 1e-12);
  EXPECT_NEAR(proj->tool->offsetAllowance, 0.005, 1e-12);
  // Equal arguments: nothing rebuilt, the statistics logged again.
  const int stamp = proj->stamp;
  const Grid *grid = proj->grid;
  const int gridStamp = grid->stamp;
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.02, 0.0, ball.get(), part.get(), &proj), ST_OK);
  EXPECT_EQ(proj->stamp, stamp);
  EXPECT_EQ(proj->grid, grid);
  EXPECT_EQ(proj->grid->stamp, gridStamp);
  EXPECT_EQ(log.count("Projection Object Statistics:"), 2);
  // Another stock: offsets and grid rebuilt for the larger tool, the outline marks kept as they are.
  Mesh *mesh = meshOf(part.get());
  int marked = -1;
  for (int i = 0; i < mesh->edgeCount && marked < 0; ++i)
    if (mesh->edges[i].flags & MESH_EDGE_SILHOUETTE) marked = i;
  ASSERT_GE(marked, 0);
  mesh->edges[marked].flags &= ~MESH_EDGE_SILHOUETTE;
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.02, 0.5, ball.get(), part.get(), &proj), ST_OK);
  EXPECT_GT(proj->stamp, stamp);
  EXPECT_NEAR(proj->tool->radius, 3.505, 1e-12);
  EXPECT_FALSE(mesh->edges[marked].flags & MESH_EDGE_SILHOUETTE);
  EXPECT_EQ(log.count("Projection Object Statistics:"), 3);
  // A changed part is marked again.
  const Point3 move{1, 0, 0};
  geomTranslateAll(part.get(), &move);
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.02, 0.5, ball.get(), part.get(), &proj), ST_OK);
  EXPECT_TRUE(mesh->edges[marked].flags & MESH_EDGE_SILHOUETTE);
  // A ball shrunk below nothing.
  EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, -4.0, ball.get(), part.get(), &proj), MTOOL_ST_OFFSET_RADIUS);
  EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, nullptr, part.get(), &proj), ST_BAD_ARGS);
  projFree(&proj);
  EXPECT_EQ(proj, nullptr);
  projFree(&proj);
  // A part already marked only builds its grid; the radial mode builds the interference model.
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.02, 0.0, ball.get(), part.get(), &proj), ST_OK);
  EXPECT_EQ(log.count("Starting grid building"), 1);
  EXPECT_EQ(log.count("Ending grid building"), 1);
  EXPECT_EQ(log.count("Starting Silhoutte processing"), 1);
  projFree(&proj);
  ASSERT_EQ(projBuild(PROJ_MODE_RADIAL, 0.01, 0.02, 0.0, ball.get(), part.get(), &proj), ST_OK);
  EXPECT_NE(proj->model, nullptr);
  EXPECT_EQ(log.count("Starting RAPID model building"), 1);
  EXPECT_EQ(log.count("Ending RAPID model building"), 1);
  projFree(&proj);
}

TEST(ProjBuild, AFailedRebuildLeavesNoHalfBuiltObject) {
  PartPtr part = testsupport::meshPart(testsupport::boxTriangles(0, 0, 0, 10, 6, 4));
  ToolPtr ball = standardTool(6.0, 3.0);
  Proj *proj = nullptr;
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, ball.get(), part.get(), &proj), ST_OK);
  // A tolerance as wide as the tool fails the offsets part-way.
  EXPECT_NE(projBuild(PROJ_MODE_VERTICAL, 4.0, 4.0, 0.0, ball.get(), part.get(), &proj), ST_OK);
  EXPECT_EQ(proj, nullptr);
  // The old arguments build afresh, and drops stand on the top again.
  ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, ball.get(), part.get(), &proj), ST_OK);
  ProjPtr owner(proj);
  Segments s(proj);
  const std::vector<ProjPoint> walked = s.walk({2, 3, 0}, {8, 3, 0});
  for (const ProjPoint &p : walked) EXPECT_NEAR(p.tip.z, 4.0, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Radial projection about the X axis.

double fromAxis(const Point3 &p) { return std::hypot(p.y, p.z); }

struct Radial {
  RadialSegmentProjector *p = nullptr;
  Output out;
  Radial(Proj *proj, Point3 axisPoint = {0, 0, 0}, Point3 axis = {1, 0, 0}) {
    EXPECT_EQ(projCreateRadialSegmentProjector(&axisPoint, &axis, proj, out.a, nullptr, &p), ST_OK);
  }
  ~Radial() { projFreeRadialSegmentProjector(&p); }
  ProjPoint drop(Point3 q) {
    ProjPoint r{};
    r.query = q;
    EXPECT_EQ(projDropRadial(p, &r), ST_OK);
    return r;
  }
};

std::vector<Triangle3> sphere(double radius, int n, int m) {
  std::vector<Triangle3> out;
  auto p = [&](int i, int j) {
    const double a = 2.0 * M_PI * i / n, b = M_PI * j / m;
    return Point3{radius * std::cos(b), radius * std::sin(b) * std::cos(a), radius * std::sin(b) * std::sin(a)};
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      if (j > 0) out.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
      if (j + 1 < m) out.push_back({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
    }
  return out;
}

TEST(ProjDropRadial, CylinderAndSphereAboutTheAxis) {
  const struct {
    const char *name;
    std::vector<Triangle3> triangles;
    double radius, sag;
    bool isSphere;
  } parts[] = {
      {"cylinder", testsupport::cylinderAboutX(20.0, -30, 30, 720, 6), 20.0, 20.0 * (1 - std::cos(M_PI / 720)) + 1e-9,
       false},
      {"sphere", sphere(15.0, 360, 180), 15.0, 15.0 * (1 - std::cos(M_PI / 180)) + 1e-9, true},
  };
  ToolPtr ball = standardTool(4.0, 2.0);
  for (const auto &part : parts) {
    SCOPED_TRACE(part.name);
    PartPtr set = testsupport::meshPart(part.triangles);
    ProjPtr proj = build(PROJ_MODE_RADIAL, 0.01, ball.get(), set.get());
    ASSERT_NE(proj, nullptr);
    ASSERT_NE(proj->model, nullptr);
    Radial r(proj.get());
    for (int i = 0; i < 12; ++i) {
      const double a = 0.37 + 2.0 * M_PI * i / 12, x = i % 3 - 1.0;
      const ProjPoint p = r.drop({x, 40.0 * std::cos(a), 40.0 * std::sin(a)});
      ASSERT_TRUE(hit(p)) << i;
      // The ball's centre stands the radius off the surface on the radial line.
      const double expected = part.isSphere ? std::sqrt(17.0 * 17.0 - x * x) - 2.0 : part.radius;
      EXPECT_NEAR(fromAxis(p.tip), expected, part.sag) << i;
      // On the radial line, with the radial direction and normal.
      EXPECT_NEAR(p.tip.x, x, 1e-9);
      EXPECT_NEAR(std::atan2(p.tip.z, p.tip.y), std::atan2(std::sin(a), std::cos(a)), 1e-9);
      EXPECT_NEAR(p.direction.y, std::cos(a), 1e-12);
      EXPECT_NEAR(p.direction.z, std::sin(a), 1e-12);
      // The normal is the surface's own: radial about the axis, or about the sphere's centre.
      const Point3 n = part.isSphere ? Point3{p.contact.x / 15, p.contact.y / 15, p.contact.z / 15} : p.direction;
      EXPECT_GT(p.normal.x * n.x + p.normal.y * n.y + p.normal.z * n.z, 0.9999);
      EXPECT_TRUE(p.contactKind == PROJ_CONTACT_FACE || p.contactKind == PROJ_CONTACT_EDGE);
    }
    // A ray beyond the part's bounding sphere misses.
    EXPECT_FALSE(hit(r.drop({500, 30, 0})));
  }
}

TEST(ProjDropRadial, TheFarSideIsNeverTouchedAndTheAxisPointLooksUp) {
  // A plate below the axis only: rays upwards stop at the axis without contact.
  std::vector<Triangle3> plate;
  testsupport::addRectangle(plate, -20, -20, 20, 20, -10.0);
  PartPtr part = testsupport::meshPart(plate);
  ToolPtr ball = standardTool(4.0, 2.0);
  ProjPtr proj = build(PROJ_MODE_RADIAL, 0.01, ball.get(), part.get());
  Radial r(proj.get());
  ProjPoint up = r.drop({0, 0, 30});
  EXPECT_FALSE(hit(up));
  // Downwards it lands on the plate.
  ProjPoint down = r.drop({0, 0, -30});
  ASSERT_TRUE(hit(down));
  EXPECT_NEAR(down.tip.z, -10.0, 1e-9);
  // On the axis itself: the direction is +z, which finds nothing above.
  ProjPoint on = r.drop({3, 0, 0});
  EXPECT_FALSE(hit(on));
  EXPECT_EQ(on.direction.z, 1.0);
}

TEST(ProjRadialTrace, WrapsAroundTheCylinderAndSkipsRepeatedPoints) {
  PartPtr part = testsupport::meshPart(testsupport::cylinderAboutX(20.0, -30, 30, 720, 6));
  ToolPtr ball = standardTool(4.0, 2.0);
  ProjPtr proj = build(PROJ_MODE_RADIAL, 0.01, ball.get(), part.get());
  struct Points {
    std::vector<Point3> p;
    size_t next = 0;
    static int call(void *d, Point3 *out) {
      auto *s = static_cast<Points *>(d);
      if (s->next >= s->p.size()) return 0;
      *out = s->p[s->next++];
      return 1;
    }
  } src{{{-10, 0, 30}, {10, 0, 30}, {10, 0, 30 + 1e-15}, {10, 30, 0}}};
  std::vector<ProjPoint> got;
  RadialTraceProjector *tp = nullptr;
  const Point3 origin{0, 0, 0}, axis{1, 0, 0};
  ASSERT_EQ(projCreateRadialTraceProjector(&origin, &axis, proj.get(), &src, Points::call, &got, collect, &tp), ST_OK);
  ASSERT_EQ(projProjectRadialTrace(tp), ST_OK);
  ASSERT_GE(got.size(), 4u);
  for (const ProjPoint &p : got) {
    ASSERT_TRUE(hit(p));
    EXPECT_NEAR(fromAxis(p.tip), 20.0, 1e-3);
  }
  EXPECT_NEAR(got.front().tip.x, -10.0, 1e-9);
  EXPECT_NEAR(got.back().tip.y, 20.0, 1e-3);
  projFreeRadialTraceProjector(&tp);
}

TEST(ProjIntersect, LinesWithSpheresAndCylinders) {
  const Point3 o{0, 0, 0}, x{1, 0, 0};
  double t1, t2;
  Point3 p1, p2;
  const struct {
    Point3 point, direction;
    double radius;
    int count;
    double t1, t2;
  } spheres[] = {
      {{-5, 0, 0}, {1, 0, 0}, 2.0, 2, 7.0, 3.0},
      {{-5, 2, 0}, {1, 0, 0}, 2.0, 1, 5.0, 5.0},
      {{-5, 3, 0}, {1, 0, 0}, 2.0, 0, 0, 0},
      {{0, 0, 0}, {0, 0, 2}, 4.0, 2, 2.0, -2.0},
  };
  for (const auto &c : spheres) {
    ASSERT_EQ(projIntersectLineSphere(&c.point, &c.direction, &o, c.radius, &t1, &t2, &p1, &p2), c.count);
    if (c.count == 0) continue;
    EXPECT_NEAR(t1, c.t1, 1e-12);
    EXPECT_NEAR(t2, c.t2, 1e-12);
    EXPECT_NEAR(std::hypot(p1.x, p1.y, p1.z), c.radius, 1e-12);
  }
  double f1, f2;
  const Point3 a{-3, -10, 3}, b{5, 10, 3};
  ASSERT_EQ(projIntersectLineCylinder(&a, &b, &o, &x, 5.0, &f1, &f2, &p1, &p2), 2);
  EXPECT_LT(f1, f2);
  EXPECT_NEAR(fromAxis(p1), 5.0, 1e-12);
  EXPECT_NEAR(fromAxis(p2), 5.0, 1e-12);
  const Point3 c{-3, 0, 4}, d{5, 0, 4};
  EXPECT_EQ(projIntersectLineCylinder(&c, &d, &o, &x, 4.0, &f1, &f2, &p1, &p2), 1);   // parallel, on it
  EXPECT_EQ(f1, 0.0);
  EXPECT_EQ(f2, 1.0);
  EXPECT_EQ(projIntersectLineCylinder(&c, &d, &o, &x, 5.0, &f1, &f2, &p1, &p2), 0);
  EXPECT_EQ(projIntersectLineCylinder(&a, &b, &o, &x, 2.0, &f1, &f2, &p1, &p2), 0);   // passes 3 from it
  EXPECT_EQ(projIntersectLineCylinder(&a, &a, &o, &x, 5.0, &f1, &f2, &p1, &p2), 0);
}

}  // namespace
