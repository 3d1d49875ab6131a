// Picking and intersections of the model: the kept intersection points of 5,000 random segments
// (sort and sweep on the boxes), the snap pick per mouse move over 20,000 curves of 50 segments,
// and the hit test of a 1,000,000-triangle mesh. Each prints a checksum of its result. Then window
// and polygon picks (the region queries) over 20,000 curves and a 1,000,000-triangle mesh, by the
// outline's size: objects whose boxes miss the outline are rejected before their points are
// tested, so the time follows the objects near the outline ("near" counts those whose boxes
// meet the outline's box), not all of them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "core/mesh.h"
#include "core/ring.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "model/ModelView.h"
#include "trace/trace.h"

namespace {

Trace *polyline(const std::vector<Point3> &points) {
  Trace *trace = nullptr;
  ringCreate(int(sizeof(TracePoint)), &trace);
  for (const Point3 &p : points) {
    TracePoint r{};
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    ringAppend(trace, &r);
  }
  return trace;
}

// A top view: 1 pixel per unit, model (0,0) at pixel (500,500).
class TopView : public ModelView {
public:
  void WorldToScreen(const Point3 &p, double *x, double *y) const override {
    *x = p.x + 500;
    *y = p.y + 500;
  }
  void ScreenToView(double x, double y, double *vx, double *vy) const override {
    *vx = x - 500;
    *vy = y - 500;
  }
  void ViewToWorld(double vx, double vy, Point3 *out) const override { *out = {vx, vy, 0}; }
  void WorldToView(const Point3 &p, Point3 *out) const override { *out = p; }
  void GetViewDirection(Point3 *out) const override { *out = {0, 0, -1}; }
  void GetFrame(PlaneFrame *out) const override { *out = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
  double GetPickTolerance() const override { return 0.01; }
  double GetZoomFactor() const override { return 1; }
  double GetSceneRadius() const override { return 1000; }
  int GetHeight() const override { return 1000; }
  bool IsCtrlDown() const override { return false; }
  void ToggleOverlay(const ViewFigure &) override {}
  void RequestRedraw() override {}
};

struct Model {
  CLayerList layers;
  MDataBase db;
  TopView view;
  Model() {
    db.SetLayers(&layers);
    db.GetDisplay()->SetView(&view);
  }
  ~Model() {
    db.GetDisplay()->SetView(nullptr);
    db.Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
  }
};

void BM_ComputeIntersections(benchmark::State &state) {
  Model model;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(0, 1000);
  std::uniform_real_distribution<double> step(-20, 20);
  for (int i = 0; i < 5000; ++i) {
    const double x = coordinate(random);
    const double y = coordinate(random);
    model.db.AddCurve(new MCurve(polyline({{x, y, 0}, {x + step(random), y + step(random), 0}}), &model.db));
  }
  double checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (MObject *curve : model.db.m_curves.Items()) model.db.DropIntersections(static_cast<MCurve *>(curve));
    state.ResumeTiming();
    model.db.ComputeIntersections();
  }
  for (const IntersectionPair *pair : model.db.Intersections()) checksum += pair->point.x + 2 * pair->point.y;
  state.counters["pairs"] = model.db.GetIntersectionCount();
  std::printf("checksum ComputeIntersections %d %.6f\n", model.db.GetIntersectionCount(), checksum);
}
BENCHMARK(BM_ComputeIntersections)->Unit(benchmark::kMillisecond);

void BM_PickNearest(benchmark::State &state) {
  Model model;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-400, 400);
  std::uniform_real_distribution<double> step(-2, 2);
  for (int i = 0; i < 20000; ++i) {
    std::vector<Point3> points;
    Point3 p{coordinate(random), coordinate(random), 0};
    for (int k = 0; k <= 50; ++k) {
      points.push_back(p);
      p.x += step(random);
      p.y += step(random);
    }
    model.db.AddCurve(new MCurve(polyline(points), &model.db));
  }
  double checksum = 0;
  int move = 0;
  for (auto _ : state) {
    PickResult result{};
    const PickPoint pick{100 + move % 800, 100 + (move * 7) % 800};
    ++move;
    if (model.db.PickNearest(MODEL_SNAP_END | MODEL_SNAP_MID, pick, &result)) {
      checksum += result.point.x + result.distance;
    }
  }
  std::printf("checksum PickNearest %d %.6f\n", move, checksum);
}
BENCHMARK(BM_PickNearest)->Unit(benchmark::kMillisecond);

void BM_HitTestMesh(benchmark::State &state) {
  // A 1000 x 500 grid of squares, two triangles each, under the pick.
  Mesh *mesh = nullptr;
  const int capacity = 1000000;
  meshCreate("grid", &capacity, &mesh);
  for (int i = 0; i < 1000; ++i) {
    for (int j = 0; j < 500; ++j) {
      const double x = i * 0.8 - 400;
      const double y = j * 1.6 - 400;
      const double z = std::sin(i * 0.01) * 10;
      const Point3 a[3] = {{x, y, z}, {x + 0.8, y, z}, {x + 0.8, y + 1.6, z}};
      const Point3 b[3] = {{x, y, z}, {x + 0.8, y + 1.6, z}, {x, y + 1.6, z}};
      meshAddTriangle(a, nullptr, mesh);
      meshAddTriangle(b, nullptr, mesh);
    }
  }
  meshBuildTopology(mesh);
  Model model;
  model.db.AddMesh(mesh);
  double checksum = 0;
  int hits = 0;
  int move = 0;
  for (auto _ : state) {
    double depth = 0;
    const PickPoint pick{200 + move % 600, 200 + (move * 3) % 600};
    ++move;
    if (model.db.GetDisplay()->HitTestMesh(mesh, pick, &depth)) {
      ++hits;
      checksum += depth;
    }
  }
  std::printf("checksum HitTestMesh %d %.6f\n", hits, checksum);
}
BENCHMARK(BM_HitTestMesh)->Unit(benchmark::kMillisecond);

// 20,000 random-walk curves of 50 segments over -400..400 (as the snap pick) and a 1000 x 500
// grid of squares (1,000,000 triangles) over x 0..800, y -400..400.
struct RegionModel : Model {
  std::vector<BBox> curveBoxes;
  Mesh *mesh = nullptr;
  RegionModel() {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-400, 400);
    std::uniform_real_distribution<double> step(-2, 2);
    for (int i = 0; i < 20000; ++i) {
      std::vector<Point3> points;
      Point3 p{coordinate(random), coordinate(random), 0};
      BBox box{p.x, p.y, 0, p.x, p.y, 0};
      for (int k = 0; k <= 50; ++k) {
        points.push_back(p);
        box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
        p.x += step(random);
        p.y += step(random);
      }
      db.AddCurve(new MCurve(polyline(points), &db));
      curveBoxes.push_back(box);
    }
    const int capacity = 1000000;
    meshCreate("grid", &capacity, &mesh);
    for (int i = 0; i < 1000; ++i) {
      for (int j = 0; j < 500; ++j) {
        const double x = i * 0.8, y = j * 1.6 - 400;
        const Point3 a[3] = {{x, y, 0}, {x + 0.8, y, 0}, {x + 0.8, y + 1.6, 0}};
        const Point3 b[3] = {{x, y, 0}, {x + 0.8, y + 1.6, 0}, {x, y + 1.6, 0}};
        meshAddTriangle(a, nullptr, mesh);
        meshAddTriangle(b, nullptr, mesh);
      }
    }
    meshBuildTopology(mesh);
    db.AddMesh(mesh);
  }
};

// The outline about (cx, cy) with half-size r: a window, or a star of 16 corners reaching r.
Trace *outlineAt(bool polygon, double cx, double cy, double r) {
  std::vector<Point3> points;
  if (!polygon) {
    points = {{cx - r, cy - r, 0}, {cx + r, cy - r, 0}, {cx + r, cy + r, 0}, {cx - r, cy + r, 0}};
  } else {
    for (int k = 0; k < 16; ++k) {
      const double angle = 2 * M_PI * k / 16, reach = k % 2 ? r * 0.6 : r;
      points.push_back({cx + reach * std::cos(angle), cy + reach * std::sin(angle), 0});
    }
  }
  points.push_back(points.front());
  return polyline(points);
}

// Args: the outline (0 window, 1 polygon) and its half-size. Each pick at one of 16 places.
void BM_RegionPick(benchmark::State &state) {
  static RegionModel shared;   // built once for every case
  RegionModel *model = &shared;
  const bool polygon = state.range(0) != 0;
  const double r = double(state.range(1));
  std::vector<Trace *> outlines;
  std::vector<std::pair<double, double>> centres;
  for (int k = 0; k < 16; ++k) {
    centres.push_back({-300 + 40.0 * k, -250 + 33.0 * k});
    outlines.push_back(outlineAt(polygon, centres.back().first, centres.back().second, r));
  }
  int64_t picked = 0, near = 0, picks = 0;
  double checksum = 0;
  for (auto _ : state) {
    const size_t k = size_t(picks % 16);
    ObjectList curves = model->db.CurvesInRegion(outlines[k], MODEL_TYPE_CURVE);
    ObjectList surfaces = model->db.SurfacesInRegion(outlines[k], MODEL_TYPE_SURFACE);
    picked += int64_t(curves.size() + surfaces.size());
    for (MObject *object : curves) {
      BBox box{};
      if (static_cast<MCurve *>(object)->GetWholeBox(&box)) checksum += box.minX + 2 * box.minY;
    }
    state.PauseTiming();
    const auto [cx, cy] = centres[k];
    for (const BBox &b : model->curveBoxes)
      if (b.maxX >= cx - r && b.minX <= cx + r && b.maxY >= cy - r && b.minY <= cy + r) ++near;
    ++picks;
    state.ResumeTiming();
  }
  state.counters["picked_per_pick"] = benchmark::Counter(double(picked) / double(picks));
  state.counters["near_per_pick"] = benchmark::Counter(double(near) / double(picks));
  std::printf("checksum RegionPick %s %g %lld %.3f\n", polygon ? "polygon" : "window", r, (long long)picked, checksum);
  for (Trace *t : outlines) ringFree(&t);
}
BENCHMARK(BM_RegionPick)
    ->ArgNames({"polygon", "half"})
    ->Args({0, 20})
    ->Args({0, 100})
    ->Args({0, 400})
    ->Args({1, 20})
    ->Args({1, 100})
    ->Args({1, 400})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
