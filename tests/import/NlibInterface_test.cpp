#include "import/NlibInterface.h"

#include "core/bs.h"
#include "core/cvgeom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/stack.h"
#include "core/status.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "support/rect_nest.h"

namespace {

// A straight kernel curve made in the set's kernel context (opened when it has none).
NkCurve *kernelCurve(CurveSet *set) {
  EXPECT_EQ(cvgeomCreateNurbsContext(set), ST_OK);
  const Point3 ends[2] = {{0, 0, 0}, {1, 0, 0}};
  NkCurve *curve = nullptr;
  EXPECT_EQ(NlibInterfaceFitCurve(set->kernelContext, 1, 2, ends, Point3{}, Point3{}, &curve), ST_OK);
  return curve;
}

NurbsCurveNode *curveNode(NkCurve *curve, std::vector<NurbsCurveNode *> children = {}) {
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  node->curve = curve;
  if (!children.empty()) {
    EXPECT_EQ(ringCreate(int(sizeof(void *)), &node->children), ST_OK);
    for (NurbsCurveNode *child : children) EXPECT_EQ(ringAppend(node->children, &child), ST_OK);
  }
  return node;
}

void addRecord(CurveSet *set, NurbsCurveNode *node) {
  if (!set->nurbsCurves) {
    ASSERT_EQ(ringCreate(int(sizeof(void *)), &set->nurbsCurves), ST_OK);
  }
  ASSERT_EQ(ringAppend(set->nurbsCurves, &node), ST_OK);
}

// Pushes a new heap block on the context's free list i.
void *pushBlock(stacks *context, int i) {
  void *block = std::calloc(1, 32);
  std::memcpy(block, &context->heads[i], sizeof(void *));
  context->heads[i] = block;
  return block;
}

std::vector<void *> blocksOf(void *head) {
  std::vector<void *> out;
  while (head) {
    out.push_back(head);
    std::memcpy(&head, head, sizeof head);
  }
  return out;
}

TEST(NlibInterfaceStroke, SetsWithoutKernelCurves) {
  EXPECT_EQ(NlibInterfaceStrokeCurves(0.01, nullptr), ST_BAD_ARGS);
  CurveSet *set = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  EXPECT_EQ(NlibInterfaceStrokeCurves(0.01, set), ST_OK);
  // Records without a kernel curve anywhere in their tree give no trace; a null record is
  // skipped; the tolerance matters only once a curve is to be stroked.
  addRecord(set, curveNode(nullptr));
  addRecord(set, nullptr);
  addRecord(set, curveNode(nullptr, {curveNode(nullptr), curveNode(nullptr, {curveNode(nullptr)})}));
  for (double tolerance : {0.01, 0.0, std::nan("")}) {
    EXPECT_EQ(NlibInterfaceStrokeCurves(tolerance, set), ST_OK) << tolerance;
    EXPECT_EQ(cvgeomCountTraces(set), 0);
    EXPECT_FALSE(bsIsBoxSet(&set->box));
  }
  cvgeomFree(&set);
}

TEST(NlibInterfaceStroke, KernelCurvesBecomeTracesBadTolerancesChangeNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double tolerance;
    int status;
    int traces;
  } cases[] = {{0.01, ST_OK, 2}, {0.0, ST_OK, 2}, {-0.1, ST_BAD_ARGS, 0}, {inf, ST_BAD_ARGS, 0},
               {std::nan(""), ST_BAD_ARGS, 0}};
  for (const auto &c : cases) {
    CurveSet *set = nullptr;
    ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
    const int stamp = set->stamp;
    // A composite whose second piece holds a kernel curve, then a curve of its own.
    addRecord(set, curveNode(nullptr));
    addRecord(set, curveNode(nullptr, {curveNode(nullptr), curveNode(kernelCurve(set))}));
    addRecord(set, curveNode(kernelCurve(set)));
    EXPECT_EQ(NlibInterfaceStrokeCurves(c.tolerance, set), c.status) << c.tolerance;
    EXPECT_EQ(cvgeomCountTraces(set), c.traces) << c.tolerance;
    if (c.status != ST_OK) {
      EXPECT_EQ(set->stamp, stamp);
    }
    EXPECT_EQ(ringCount(set->nurbsCurves), 3);  // the records stay the set's
    cvgeomFree(&set);
  }
}

TEST(NlibInterfaceStacks, MergeAppendsAndEndReleasesAll) {
  stacks *source = nullptr, *target = nullptr;
  ASSERT_EQ(NlibInterfaceCreateStacks(&source), ST_OK);
  ASSERT_EQ(NlibInterfaceCreateStacks(&target), ST_OK);
  for (void *head : source->heads) EXPECT_EQ(head, nullptr);
  // List 0 on both sides, list 5 only in the source, the last list only in the target.
  void *t0 = pushBlock(target, 0);
  void *s0b = pushBlock(source, 0);
  void *s0a = pushBlock(source, 0);
  void *s5 = pushBlock(source, 5);
  void *tLast = pushBlock(target, NURBS_STACK_COUNT - 1);

  NlibInterfaceMergeStacks(source, source);  // onto itself: nothing
  EXPECT_EQ(blocksOf(source->heads[0]), (std::vector<void *>{s0a, s0b}));
  NlibInterfaceMergeStacks(source, target);
  for (void *head : source->heads) EXPECT_EQ(head, nullptr);
  EXPECT_EQ(blocksOf(target->heads[0]), (std::vector<void *>{t0, s0a, s0b}));
  EXPECT_EQ(blocksOf(target->heads[5]), (std::vector<void *>{s5}));
  EXPECT_EQ(blocksOf(target->heads[NURBS_STACK_COUNT - 1]), (std::vector<void *>{tLast}));

  // Ending frees every block (the leak checker would see any left) and leaves the record empty.
  NlibInterfaceEndStacks(target);
  for (void *head : target->heads) EXPECT_EQ(head, nullptr);
  NlibInterfaceEndStacks(source);
  std::free(source);
  std::free(target);
}

TEST(NlibInterfaceStacks, FreeCurveTreeDepthFirst) {
  // Three levels with several children each; the leak checker sees any node left behind.
  // The kernel curve stays with its context.
  CurveSet *owner = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &owner), ST_OK);
  NkCurve *curve = kernelCurve(owner);
  NurbsCurveNode *tree = curveNode(nullptr, {curveNode(curve),
                                             curveNode(nullptr, {curveNode(nullptr), curveNode(nullptr)}),
                                             curveNode(nullptr, {curveNode(nullptr, {curveNode(nullptr)})})});
  NlibInterfaceFreeCurveTree(tree);
  int degree = 0;
  EXPECT_EQ(U_curdeg(curve, &degree), NK_OK);
  EXPECT_EQ(degree, 1);
  cvgeomFree(&owner);
  // A node whose ring of children is empty.
  NurbsCurveNode *bare = curveNode(nullptr);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &bare->children), ST_OK);
  NlibInterfaceFreeCurveTree(bare);
  NlibInterfaceFreeCurveTree(nullptr);
}

// ---- Planar regions ---------------------------------------------------------------------------

using testsupport::Rect;

std::vector<Rect> squares(const std::vector<std::pair<double, double>> &ranges) {
  std::vector<Rect> r;
  for (const auto &[lo, hi] : ranges) r.push_back(Rect{lo, lo, hi, hi});
  return r;
}

using Region = testsupport::RectNest;

struct FlatMeshFacts {
  int triangles = 0;
  double area = 0.0;
  bool allUpAtZ = true;
  double borderLength = 0.0;   // edges of one triangle: the loops' length when nothing cracks
  int overusedEdges = 0;       // edges of more than two triangles
};

FlatMeshFacts factsOf(const Mesh *mesh, double z) {
  FlatMeshFacts f;
  std::map<std::pair<const MeshVertex *, const MeshVertex *>, int> uses;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle *tri = &mesh->triangles[i];
    if (tri->flags & MESH_TRIANGLE_DELETED) continue;
    MeshVertex *c[3] = {};
    EXPECT_EQ(meshGetTriangleCorners(tri, c), ST_OK);
    const Point3 &a = c[0]->position, &b = c[1]->position, &d = c[2]->position;
    const double s = ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2.0;
    ++f.triangles;
    f.area += s;
    if (s <= 0.0 || a.z != z || b.z != z || d.z != z || std::fabs(tri->normal.z - 1.0) > 1e-12) f.allUpAtZ = false;
    for (int k = 0; k < 3; ++k) {
      const MeshVertex *p = c[k], *q = c[(k + 1) % 3];
      ++uses[{std::min(p, q), std::max(p, q)}];
    }
  }
  for (const auto &[edge, n] : uses) {
    if (n == 1) f.borderLength += std::hypot(edge.first->position.x - edge.second->position.x,
                                             edge.first->position.y - edge.second->position.y);
    if (n > 2) ++f.overusedEdges;
  }
  return f;
}

TEST(NlibInterfaceMeshPlanarRegion, RegionsWithHolesAndIslands) {
  const BBox box{0, 0, -4, 10, 10, 3};
  struct Case {
    const char *name;
    std::vector<std::pair<double, double>> squares;
    double area;
  };
  const std::vector<Case> cases{
      {"square", {{0, 10}}, 100.0},
      {"square with a hole", {{0, 10}, {4, 6}}, 96.0},
      {"island inside the hole", {{0, 10}, {2, 8}, {4, 6}}, 68.0},
      {"two holes", {{0, 10}, {1, 3}, {6, 9}}, 100.0 - 4.0 - 9.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Region region(squares(c.squares));
    Mesh *mesh = nullptr;
    ASSERT_EQ(NlibInterfaceMeshPlanarRegion(0.001, region.nest, &box, &mesh), ST_OK);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name, "TestMesh");
    const FlatMeshFacts f = factsOf(mesh, 3.0);
    double perimeter = 0.0;
    for (const auto &[lo, hi] : c.squares) perimeter += 4 * (hi - lo);
    // Loops pass the quadtree in single precision.
    EXPECT_NEAR(f.area, c.area, 1e-5);
    EXPECT_NEAR(f.borderLength, perimeter, 1e-5);
    EXPECT_EQ(f.overusedEdges, 0);
    EXPECT_TRUE(f.allUpAtZ);
    meshFree(&mesh);
  }
}

TEST(NlibInterfaceMeshPlanarRegion, ManyHolesAndTwoOuterRegions) {
  std::vector<Rect> rects{{0, 0, 100, 100}, {120, 0, 150, 40}, {125, 5, 130, 10}};
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) rects.push_back(Rect{10.0 * i + 2, 10.0 * j + 2, 10.0 * i + 5, 10.0 * j + 5 + 0.5 * (i % 3)});
  double holes = 0.0;
  for (size_t k = 3; k < rects.size(); ++k) holes += (rects[k].x1 - rects[k].x0) * (rects[k].y1 - rects[k].y0);
  Region region(rects);
  const BBox box{0, 0, 0, 150, 100, 1};
  Mesh *mesh = nullptr;
  ASSERT_EQ(NlibInterfaceMeshPlanarRegion(0.001, region.nest, &box, &mesh), ST_OK);
  const FlatMeshFacts f = factsOf(mesh, 1.0);
  double perimeter = 0.0;
  for (const Rect &r : rects) perimeter += 2 * (r.x1 - r.x0 + r.y1 - r.y0);
  // Loops pass the quadtree in single precision: corners move by up to about 1e-5 here.
  EXPECT_NEAR(f.area, 10000.0 - holes + 1200.0 - 25.0, 2e-3);
  EXPECT_NEAR(f.borderLength, perimeter, 1e-3);
  EXPECT_EQ(f.overusedEdges, 0);
  EXPECT_TRUE(f.allUpAtZ);
  meshFree(&mesh);
}

TEST(NlibInterfaceMeshPlanarRegion, ArcsAreStrokedAtTheTolerance) {
  Region region(squares({{0, 10}}));
  // A round hole of radius 2 made of two half arcs, made a child of the square.
  Trace *circle = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &circle), ST_OK);
  const double pts[5][3] = {{7, 5, 0}, {5, 7, TRACE_POINT_ARC}, {3, 5, 0}, {5, 3, TRACE_POINT_ARC}, {7, 5, 0}};
  for (const auto &p : pts) {
    TracePoint r{};
    r.x = p[0];
    r.y = p[1];
    r.flags = int32_t(p[2]);
    ASSERT_EQ(ringAppend(circle, &r), ST_OK);
  }
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(circle, &node), ST_OK);
  ASSERT_EQ(bslistAppend(node, &region.traces), ST_OK);
  auto *hole = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  hole->next = hole->prev = hole;
  hole->trace = circle;
  TraceNest **tree = reinterpret_cast<TraceNest **>(&region.nest);
  ASSERT_EQ(bslistAppend(hole, &(*tree)->children), ST_OK);
  const BBox box{0, 0, 0, 10, 10, 0};
  Mesh *mesh = nullptr;
  ASSERT_EQ(NlibInterfaceMeshPlanarRegion(0.001, region.nest, &box, &mesh), ST_OK);
  const FlatMeshFacts f = factsOf(mesh, 0.0);
  EXPECT_GT(f.triangles, 40);
  EXPECT_NEAR(f.area, 100.0 - 4.0 * M_PI, 0.05);
  EXPECT_NEAR(f.borderLength, 40.0 + 4.0 * M_PI, 0.01);
  EXPECT_LT(f.borderLength, 40.0 + 4.0 * M_PI);   // chords are shorter than the arcs
  EXPECT_GT(f.area, 100.0 - 4.0 * M_PI);   // chords cut inside the circle
  EXPECT_TRUE(f.allUpAtZ);
  meshFree(&mesh);
}

TEST(NlibInterfaceMeshPlanarRegion, BadArguments) {
  const BBox box{0, 0, 0, 10, 10, 0};
  Region region(squares({{0, 10}}));
  Mesh *mesh = nullptr;
  EXPECT_EQ(NlibInterfaceMeshPlanarRegion(0.001, nullptr, &box, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMeshPlanarRegion(0.001, region.nest, nullptr, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMeshPlanarRegion(0.001, region.nest, &box, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMeshPlanarRegion(0.0, region.nest, &box, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(NlibInterfaceMeshPlanarRegion(std::numeric_limits<double>::quiet_NaN(), region.nest, &box, &mesh),
            ST_BAD_ARGS);
  EXPECT_EQ(mesh, nullptr);
  // A box without width or height spans no patch.
  for (const BBox &flatBox : {BBox{0, 0, 0, 0, 10, 0}, BBox{0, 0, 0, 10, 0, 0}, BBox{5, 0, 0, 0, 10, 0}}) {
    EXPECT_EQ(NlibInterfaceMeshPlanarRegion(0.001, region.nest, &flatBox, &mesh), ST_BAD_ARGS);
  }
  // A loop without area gives no triangle.
  Region flat(squares({{5, 5}}));
  EXPECT_EQ(NlibInterfaceMeshPlanarRegion(0.001, flat.nest, &box, &mesh), ST_FAILURE);
  EXPECT_EQ(mesh, nullptr);
}

}  // namespace
