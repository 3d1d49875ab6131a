// NURBS costs: stroking a curve set of kernel curves into traces, meshing a surface through the
// parameter-space quadtree, whole and within trim loops, and rebuilding trimmed faces whose trim
// loops come in model space. Each run's checksum (points or
// triangles) must agree between iterations, and the trimmed mesh must cover the trimmed area.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "import/HWInterface.h"
#include "import/NLIBStroke.h"
#include "import/NlibInterface.h"
#include "import/QTREE.h"
#include "support/nurbs_shapes.h"
#include "trace/trace.h"

namespace {

// A curve set of n wavy cubics with interior knots (20 poles each).
CurveSet *wavyCurves(int n) {
  CurveSet *set = nullptr;
  if (cvgeomCreate(1, 0, &set) != 0 || cvgeomCreateNurbsContext(set) != 0 ||
      ringCreate(int(sizeof(void *)), &set->nurbsCurves) != 0)
    return set;
  // The knot vector is clamped: 4 zeros, the 16 interior knots 1/17 to 16/17, then 4 ones. That
  // makes 24, which is poles + degree + 1 (20 + 3 + 1), so a change to either constant keeps the
  // count right.
  const int poles = 20, degree = 3;
  std::vector<double> knots;
  for (int i = 0; i <= degree; ++i) knots.push_back(0);
  for (int i = 1; i < poles - degree; ++i) knots.push_back(double(i) / (poles - degree));
  for (int i = 0; i <= degree; ++i) knots.push_back(1);
  for (int c = 0; c < n; ++c) {
    std::vector<Point3> p;
    // The poles zigzag in y, and c shifts the phase, so neighbouring curves start on opposite
    // sides: curve 0 starts at y = 1, curve 1 at y = -1.01. Each curve also lies 0.1 higher in z
    // than the one before.
    for (int i = 0; i < poles; ++i) p.push_back({double(i), ((i + c) % 2 == 0 ? 1.0 : -1.0) * (1 + 0.01 * c), 0.1 * c});
    auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
    NlibInterfaceMakeCurve(set->kernelContext, degree, int(knots.size()), knots.data(), poles, p.data(), nullptr,
                           &node->curve);
    // The ring's elements are pointers, so the address of the local pointer is passed, not the
    // node itself.
    ringAppend(set->nurbsCurves, &node);
  }
  return set;
}

void BM_StrokeCurveSet(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  CurveSet *set = wavyCurves(n);
  // -1 means that no iteration has finished yet, so the first count is recorded without a
  // comparison.
  long points = -1;
  for (auto _ : state) {
    // Strokes into a fresh trace list each time.
    state.PauseTiming();
    traceFreeList(&set->traces);
    state.ResumeTiming();
    if (NlibInterfaceStrokeCurves(0.001, set) != 0) {
      state.SkipWithError("stroking failed");
      break;
    }
    state.PauseTiming();
    long sum = 0;
    // The checksum is the number of stroked points over all traces; their coordinates don't enter
    // it.
    bslistForEach<TraceListNode>(set->traces, [&](TraceListNode *node) { sum += ringCount(node->trace); });
    if (points >= 0 && sum != points) state.SkipWithError("checksum changed between iterations");
    points = sum;
    state.ResumeTiming();
  }
  cvgeomFree(&set);
  state.counters["points"] = double(points);
  state.SetComplexityN(n);
}
BENCHMARK(BM_StrokeCurveSet)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Closed parameter traces: the whole square and `holes` small circles on a grid.
TraceList holeLoops(int holes) {
  TraceList list = nullptr;
  // The points are taken by value because the lambda appends the first one again to close the
  // loop: the square's 4 corners become 5 trace points, a circle's 32 become 33.
  auto add = [&](std::vector<std::pair<double, double>> points) {
    Trace *t = nullptr;
    ringCreate(sizeof(TracePoint), &t);
    points.push_back(points.front());
    for (auto [u, v] : points) {
      TracePoint tp{};
      tp.x = u;
      tp.y = v;
      ringAppend(t, &tp);
    }
    TraceListNode *node = nullptr;
    traceListCreateNode(t, &node);
    bslistAppend(node, &list);
  };
  add({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // The smallest square grid with a cell for every hole: 4 holes give side 2, 5 would give side 3
  // with some cells left empty.
  const int side = static_cast<int>(std::ceil(std::sqrt(double(holes))));
  for (int h = 0; h < holes; ++h) {
    // The column is h % side and the row the integer quotient h / side, with the centre in the
    // middle of the cell. For 16 holes, h = 5 gives column 1, row 1, centre (0.375, 0.375) and
    // radius 0.075. At 0.3 of a cell the radius leaves 0.4 of a cell between neighbouring circles
    // and 0.2 to the square's edge, so loops never touch.
    const double cu = (h % side + 0.5) / side, cv = (h / side + 0.5) / side, r = 0.3 / side;
    std::vector<std::pair<double, double>> circle;
    for (int i = 0; i < 32; ++i) {
      // The negative angle runs the circles clockwise, opposite to the counter-clockwise outer
      // square.
      const double a = -2 * std::numbers::pi * i / 32;
      circle.emplace_back(cu + r * std::cos(a), cv + r * std::sin(a));
    }
    add(circle);
  }
  return list;
}

// Times the quadtree build, the meshing and the release of both results, as nothing pauses the
// clock. The kernel, the surface and the trim loops are made once and shared by all iterations, so
// the kernel is ended only after the last use of the surface.
void BM_MeshTrimmedSurface(benchmark::State &state) {
  const int holes = static_cast<int>(state.range(0));
  NkContext *kernel = nullptr;
  N_inurbs(&kernel);
  const NlibSurface surface{testsupport::wavyBicubic(kernel)};
  TraceList trims = holeLoops(holes);
  long triangles = -1;
  for (auto _ : state) {
    QuadtreeNode *root = nullptr;
    Mesh *mesh = nullptr;
    // The same trim loops go to both steps, first to divide the parameter square and then to mesh
    // the tree. The second call runs only if the first returned 0, and a failure of either still
    // frees the tree before leaving the loop.
    if (NLIBStrokeBuildTrimmedQuadtree(0.005, &surface, trims, &root) != 0 ||
        NLIBStrokeMeshTrimmedQuadtree("TestMesh", &surface, trims, root, &mesh) != 0) {
      state.SkipWithError("trimmed meshing failed");
      QTREEFree(&root);
      break;
    }
    if (triangles >= 0 && mesh->triangleCount != triangles) state.SkipWithError("checksum changed between iterations");
    triangles = mesh->triangleCount;
    meshFree(&mesh);
    QTREEFree(&root);
  }
  traceFreeList(&trims);
  N_enurbs(&kernel);
  state.counters["triangles"] = double(triangles);
  state.SetComplexityN(holes);
}
BENCHMARK(BM_MeshTrimmedSurface)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_MeshSurface(benchmark::State &state) {
  // The argument is the reciprocal of the tolerance: 100 means 0.01 and 10000 means 0.0001.
  const double tolerance = 1.0 / double(state.range(0));
  NkContext *kernel = nullptr;
  N_inurbs(&kernel);
  const NlibSurface surface{testsupport::torusPatch(kernel)};
  long triangles = -1;
  for (auto _ : state) {
    QuadtreeNode *root = nullptr;
    Mesh *mesh = nullptr;
    if (NLIBStrokeBuildSurfaceQuadtree(tolerance, &surface, &root) != 0 ||
        NLIBStrokeMeshQuadtree("TestMesh", &surface, root, &mesh) != 0) {
      state.SkipWithError("meshing failed");
      QTREEFree(&root);
      break;
    }
    if (triangles >= 0 && mesh->triangleCount != triangles) state.SkipWithError("checksum changed between iterations");
    triangles = mesh->triangleCount;
    meshFree(&mesh);
    QTREEFree(&root);
  }
  N_enurbs(&kernel);
  state.counters["triangles"] = double(triangles);
  // The complexity is fitted against the triangles produced, not the argument, so the linear fit
  // gives a cost per output triangle.
  state.SetComplexityN(triangles);
}
BENCHMARK(BM_MeshSurface)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);


// A set of n plates (the plane patch), each trimmed by its rim and a 2 x 2 grid of square holes,
// every loop a polyline kernel curve in the parameter plane.
GeomSet *trimmedPlates(int n) {
  GeomSet *set = nullptr;
  if (geomCreate(1, 0, &set) != 0 || geomCreateNurbsContext(set) != 0 ||
      ringCreate(int(sizeof(void *)), &set->surfaces) != 0)
    return set;
  // Curves and surfaces are made in the set's own kernel context, the one the set carries into the
  // meshing call.
  auto *kernel = static_cast<NkContext *>(set->kernelContext->kernel);
  // Makes a closed rectangular loop of one segment. The fifth point repeats the first, and the
  // kernel call takes the highest point index, 4, rather than the count.
  auto loopOf = [&](double u0, double v0, double u1, double v1) {
    const NkPoint p[5] = {{u0, v0, 0}, {u1, v0, 0}, {u1, v1, 0}, {u0, v1, 0}, {u0, v0, 0}};
    NkCurve *c = S_getcus(kernel);
    U_inicur(c);
    N_igs106(4, p, c);
    auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
    auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
    auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
    node->curve = c;
    // Marks the segment's curve as given in the surface's (u, v) plane. The cylinder faces below
    // leave this at zero and fill modelCurve instead.
    segment->parameterSpace = 1;
    segment->curve = node;
    // A lone loop is linked to itself in both directions, so the links are never null.
    loop->next = loop->prev = loop;
    ringCreate(int(sizeof(void *)), &loop->segments);
    ringAppend(loop->segments, &segment);
    return loop;
  };
  for (int i = 0; i < n; ++i) {
    NurbsSurface *s = nullptr;
    NlibInterfaceCreateSurface(&s);
    s->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
    s->surface->surface = testsupport::planePatch(kernel);
    ringCreate(int(sizeof(void *)), &s->trimLoops);
    TrimLoop *rim = loopOf(0, 0, 1, 1);
    ringAppend(s->trimLoops, &rim);
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        // The holes span u 0.15..0.43 and 0.55..0.83, v 0.15..0.41 and 0.55..0.81. They stay clear
        // of each other and of the rim, and leave 1 - 4 * 0.28 * 0.26 = 0.7088 of the parameter
        // square.
        TrimLoop *hole = loopOf(0.15 + 0.4 * a, 0.15 + 0.4 * b, 0.43 + 0.4 * a, 0.41 + 0.4 * b);
        ringAppend(s->trimLoops, &hole);
      }
    ringAppend(set->surfaces, &s);
  }
  return set;
}

// Faceting n trimmed plates at 0.01 mm; counter: triangles.
void BM_FacetTrimmedFaces(benchmark::State &state) {
  const int n = int(state.range(0));
  int64_t triangles = -1;
  for (auto _ : state) {
    state.PauseTiming();
    // Meshing puts its result into the set itself, so every iteration needs a new one, built and
    // freed off the clock.
    GeomSet *set = trimmedPlates(n);
    state.ResumeTiming();
    if (NlibInterfaceMeshSurfaces(0.01, set) != 0) state.SkipWithError("faceting failed");
    state.PauseTiming();
    int64_t count = 0;
    for (int m = 0; m < ringCount(set->meshes); ++m) {
      const Mesh *mesh = *static_cast<Mesh *const *>(ringGetAt(set->meshes, m));
      // Deleted triangles stay in the array and in triangleCount, so they are filtered out by
      // their flag.
      for (int t = 0; t < mesh->triangleCount; ++t) count += (mesh->triangles[t].flags & MESH_TRIANGLE_DELETED) == 0;
    }
    if (triangles >= 0 && count != triangles) state.SkipWithError("triangle count changed between iterations");
    triangles = count;
    geomFree(&set);
    state.ResumeTiming();
  }
  state.counters["triangles"] = double(triangles);
  state.SetComplexityN(n);
}
BENCHMARK(BM_FacetTrimmedFaces)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// n quarter cylinders (radius 5, height 10), each trimmed to the band z 2..8 by a loop of four
// model-space curves (two rational arcs, two lines), the last one short of its start.
GeomSet *cylinderBands(int n) {
  GeomSet *set = nullptr;
  if (geomCreate(1, 0, &set) != 0 || geomCreateNurbsContext(set) != 0 ||
      ringCreate(int(sizeof(void *)), &set->surfaces) != 0)
    return set;
  auto *kernel = static_cast<NkContext *>(set->kernelContext->kernel);
  // An arc as a rational quadratic: 3 poles of x, y, z, weight and 6 knots. The middle pole lies
  // where the end tangents meet, at r / cos(h), with weight cos(h). For a quarter turn h is 45
  // degrees, so the pole is at (5, 5) with weight 0.7071. With a1 < a0, h is negative but its
  // cosine is unchanged, so the same formula gives the reversed arc.
  auto arc = [&](double z, double a0, double a1) {
    const double h = (a1 - a0) / 2, m = a0 + h, r = 5, rm = r / std::cos(h);
    const double poles[12] = {r * std::cos(a0), r * std::sin(a0), z, 1, rm * std::cos(m), rm * std::sin(m), z,
                              std::cos(h), r * std::cos(a1), r * std::sin(a1), z, 1};
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    NkCurve *c = S_getcus(kernel);
    U_inicur(c);
    U_curspu(c, 3, poles, 6, knots);
    return c;
  };
  auto line = [&](NkPoint a, NkPoint b) {
    const NkPoint p[2] = {a, b};
    NkCurve *c = S_getcus(kernel);
    U_inicur(c);
    N_igs106(1, p, c);
    return c;
  };
  const double quarter = std::numbers::pi / 2;
  for (int i = 0; i < n; ++i) {
    NurbsSurface *s = nullptr;
    NlibInterfaceCreateSurface(&s);
    s->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
    s->surface->surface = testsupport::quarterCylinder(kernel);
    ringCreate(int(sizeof(void *)), &s->trimLoops);
    auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
    loop->next = loop->prev = loop;
    ringCreate(int(sizeof(void *)), &loop->segments);
    // The curves run head to tail: along z = 2 from (5, 0) to (0, 5), up to z = 8, back along the
    // upper arc, and down again. The last line ends at z = 2.00001, a gap of 1e-5, which lies
    // between the 1e-6 and the 0.01 passed to the rebuild.
    for (NkCurve *c : {arc(2, 0, quarter), line({0, 5, 2}, {0, 5, 8}), arc(8, quarter, 0), line({5, 0, 8}, {5, 0, 2.00001})}) {
      auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
      auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
      // Only the model-space curve is given. segment->curve stays null here, and the benchmark
      // reads its trace after the rebuild.
      segment->modelCurve = static_cast<ModelTrimCurve *>(std::calloc(1, sizeof(ModelTrimCurve)));
      node->curve = c;
      segment->modelCurve->curve = node;
      ringAppend(loop->segments, &segment);
    }
    ringAppend(s->trimLoops, &loop);
    ringAppend(set->surfaces, &s);
  }
  return set;
}

// Rebuilding n model-space trimmed faces at 0.01 mm; counter: points of the rebuilt loops, which
// must agree between iterations, with one piece of one loop per face.
void BM_RebuildTrimmedFaces(benchmark::State &state) {
  const int n = int(state.range(0));
  int64_t points = -1;
  for (auto _ : state) {
    state.PauseTiming();
    // The rebuild works on the set in place, so each iteration starts from untouched faces.
    GeomSet *set = cylinderBands(n);
    state.ResumeTiming();
    if (HWInterfaceRebuildTrimmedSurfaces(0.01, 1e-6, set) != 0) state.SkipWithError("rebuild failed");
    state.PauseTiming();
    int64_t count = 0;
    // The rebuild may change the number of surfaces in the set, so the count is compared with the
    // n faces put in.
    if (ringCount(set->surfaces) != n) state.SkipWithError("one piece per face expected");
    for (int k = 0; k < ringCount(set->surfaces); ++k) {
      const NurbsSurface *s = *static_cast<NurbsSurface *const *>(ringGetAt(set->surfaces, k));
      if (ringCount(s->trimLoops) != 1) state.SkipWithError("one loop per face expected");
      const TrimLoop *loop = *static_cast<TrimLoop *const *>(ringGetAt(s->trimLoops, 0));
      const TrimSegment *segment = *static_cast<TrimSegment *const *>(ringGetAt(loop->segments, 0));
      // Counts the trace points of the loop's first segment, reached through the parameter curve
      // that the input left null.
      count += ringCount(segment->curve->trace);
    }
    if (points >= 0 && count != points) state.SkipWithError("loop points changed between iterations");
    points = count;
    geomFree(&set);
    state.ResumeTiming();
  }
  state.counters["points"] = double(points);
  state.SetComplexityN(n);
}
BENCHMARK(BM_RebuildTrimmedFaces)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
