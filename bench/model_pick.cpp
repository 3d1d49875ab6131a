// Picking and intersections of the model: the kept intersection points of 5,000 random segments
// (sort and sweep on the boxes), the snap pick per mouse move over 20,000 curves of 50 segments,
// and the hit test of a 1,000,000-triangle mesh. Each prints a checksum of its result.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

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

}  // namespace
