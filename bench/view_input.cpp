// One mouse move over the view with an interactive command running: the cursor is snapped
// (grid, object snap points of every curve, the nearest move of the shown toolpath) and the
// curves are hit-tested under it, at 2,500 and 10,000 curves with toolpaths of 50,000 and 200,000
// moves. Curves are stroked once and kept per stamp, and the candidates are culled by their boxes;
// the toolpath's moves are searched through an index built once per list and camera. So a move
// costs far less than a frame (a frame at 60 Hz is 16.7 ms). Each size checks its answers against
// a brute-force pass over the same cursor positions and prints their checksum.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/ViewMouse.h"
#include "app/ViewPick.h"
#include "app/ViewSnap.h"
#include "core/ring.h"
#include "host/host.h"
#include "machining/cls.h"
#include "machining/cls_select.h"
#include "model/CLayer.h"
#include "model/CModelDisplay.h"
#include "model/CPlaneGrid.h"
#include "model/CViewInteractor.h"
#include "model/MDataBase.h"
#include "model/ModelView.h"
#include "trace/trace.h"

namespace {

constexpr int kWidth = 1000, kHeight = 800;

CViewPort camera() {
  CViewPort vp;
  vp.width = kWidth;
  vp.height = kHeight;
  vp.SetCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  vp.xMin = -kWidth / 2.0;
  vp.xMax = kWidth / 2.0;
  vp.yMin = -kHeight / 2.0;
  vp.yMax = kHeight / 2.0;
  return vp;
}

// The model's view of the same camera (y counted from the bottom).
class CameraView : public ModelView {
public:
  explicit CameraView(const CViewPort *vp) : vp_(vp) {}
  void WorldToScreen(const Point3 &p, double *x, double *y) const override {
    double u = 0, v = 0;
    vp_->WorldToView(p, &u, &v);
    *x = (u - vp_->xMin) * vp_->width / (vp_->xMax - vp_->xMin);
    *y = (v - vp_->yMin) * vp_->height / (vp_->yMax - vp_->yMin);
  }
  void ScreenToView(double x, double y, double *vx, double *vy) const override { vp_->ScreenToView(x, y, vx, vy); }
  void ViewToWorld(double vx, double vy, Point3 *out) const override { *out = vp_->ViewToWorld(vx, vy); }
  void WorldToView(const Point3 &p, Point3 *out) const override {
    double u = 0, v = 0;
    vp_->WorldToView(p, &u, &v);
    *out = {u, v, 0};
  }
  void GetViewDirection(Point3 *out) const override { *out = {0, 0, -1}; }
  void GetFrame(PlaneFrame *out) const override { *out = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
  double GetPickTolerance() const override { return vp_->GetPickTolerance(); }
  double GetZoomFactor() const override { return 1; }
  double GetSceneRadius() const override { return 500; }
  int GetHeight() const override { return vp_->height; }
  bool IsCtrlDown() const override { return false; }
  void ToggleOverlay(const ViewFigure &) override {}
  void RequestRedraw() override {}

private:
  const CViewPort *vp_;
};

// The core's window points come from the same camera.
class CameraHost : public HostServices {
public:
  explicit CameraHost(const CViewPort *vp) : vp_(vp) {}
  void worldToScreen(const Point3 *p, int *x, int *y) override {
    const WindowPoint w = viewWorldToWindow(*vp_, *p);
    *x = w.x;
    *y = w.y;
  }

private:
  const CViewPort *vp_;
};

struct Command : CInputInteractor {
  int GetKind() const override { return INTERACTOR_COMMAND; }
};

Trace *traceOf(const std::vector<Point3> &points, const std::vector<int> &flags) {
  Trace *trace = nullptr;
  ringCreate(int(sizeof(TracePoint)), &trace);
  for (size_t i = 0; i < points.size(); ++i) {
    TracePoint r{};
    r.x = points[i].x;
    r.y = points[i].y;
    r.flags = flags[i];
    ringAppend(trace, &r);
  }
  return trace;
}

// The part, the toolpath and the view's input over them.
struct Scene : ViewMouseHost, SnapQueries {
  CViewPort vp = camera();
  CameraView modelView{&vp};
  CameraHost host{&vp};
  HostServices *previous = nullptr;
  CLayerList layers;
  MDataBase db;
  ClsList *toolpath = nullptr;
  ClsMoveIndex *moves = nullptr;
  CPlaneGrid grid;
  Command command;
  std::vector<PickTraceInput> traces;
  TracePickCache cache;
  ViewMouse mouse{this};
  // What the last move found.
  SnapResult snap;
  int hit = -1;

  Scene(int curves, int moveCount) {
    previous = hostInstall(&host);
    db.SetLayers(&layers);
    db.GetDisplay()->SetView(&modelView);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coordinate(-480, 480);
    std::uniform_real_distribution<double> step(-3, 3);
    for (int i = 0; i < curves; ++i) {
      // A wiggle of 12 lines with an arc in the middle.
      std::vector<Point3> points;
      std::vector<int> flags;
      Point3 p{coordinate(random), coordinate(random) * 0.8, 0};
      for (int k = 0; k <= 14; ++k) {
        points.push_back(p);
        flags.push_back(k == 7 ? TRACE_POINT_ARC : 0);
        p.x += k == 6 ? 2 : step(random);
        p.y += k == 6 ? 2 : step(random);
      }
      auto *curve = new MCurve(traceOf(points, flags), &db);
      db.AddCurve(curve);
      traces.push_back({curve->GetTrace(), curve->GetStamp()});
    }
    clsCreate(&toolpath);
    for (int i = 0; i < moveCount; ++i) {
      // Zigzag rows across the window.
      const int row = i / 500, col = i % 500;
      const Point3 q{-490.0 + 1.96 * (row % 2 ? 499 - col : col), -390.0 + 780.0 * row / (moveCount / 500.0), 0};
      clsAddMove(1, &q, toolpath);
    }
    clsMoveIndexCreate(toolpath, &moves);
    grid.m_spacing = 10;
  }
  ~Scene() {
    clsMoveIndexFree(&moves);
    clsFree(&toolpath);
    db.GetDisplay()->SetView(nullptr);
    db.Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
    hostInstall(previous);
  }

  // ViewMouseHost.
  CViewPort &Camera() override { return vp; }
  bool HasMainFrame() const override { return true; }
  bool IsBusy() const override { return false; }
  CViewInteractor *ActiveInteractor() const override { return const_cast<Command *>(&command); }
  ModelView *InteractorView() override { return &modelView; }
  void Snap(WindowPoint at, SnapResult *out) override {
    viewGetSnapPoint(vp, grid, at, SnapRequest{true, SNAP_GRID, MODEL_SNAP_END | MODEL_SNAP_MID}, this, out);
    snap = *out;
    hit = PickTraceAt(vp, at, traces, &cache);
  }
  Point3 SceneCentre() override { return {0, 0, 0}; }
  const CPlaneGrid *ConstructionPlane() override { return &grid; }
  void ComputeSceneBox() override {}
  void SetProjection() override {}
  void SetModelView() override {}
  void Redraw() override {}
  void CaptureMouse() override {}
  void ReleaseMouse() override {}
  void StartHoldTimer(int) override {}
  void KillHoldTimer() override {}

  // SnapQueries.
  bool NearestObjectPoint(int mode, WindowPoint at, const Point3 &, Point3 *out, int *kind) override {
    PickResult r{};
    if (!db.PickNearest(mode, PickPoint{at.x, vp.height - at.y}, &r)) return false;
    *out = r.point;
    *kind = r.kind;
    return true;
  }
  bool NearestToolpathMove(WindowPoint at, Point3 *out) override {
    double d = 0;
    return clsMoveIndexFindNearest(moves, at.x, at.y, out, &d) == 0 && d < 1e300;
  }
};

WindowPoint cursorAt(int i) { return {37 + (i * 131) % (kWidth - 74), 29 + (i * 71) % (kHeight - 58)}; }

double answerSum(const SnapResult &s, int hit) { return s.point.x + 3 * s.point.y + 7 * s.osnapKind + 11 * hit; }

void BM_MouseMove(benchmark::State &state) {
  const int curves = int(state.range(0)), moveCount = int(state.range(1));
  Scene scene(curves, moveCount);
  constexpr int kPositions = 64;
  // The answers without caches or culling: every curve stroked and measured, every move looked at.
  double expected = 0;
  for (int i = 0; i < kPositions; ++i) {
    const WindowPoint at = cursorAt(i);
    struct Plain : SnapQueries {
      Scene *s;
      bool NearestObjectPoint(int mode, WindowPoint p, const Point3 &m, Point3 *out, int *kind) override {
        return s->NearestObjectPoint(mode, p, m, out, kind);
      }
      bool NearestToolpathMove(WindowPoint p, Point3 *out) override {
        double d = 0;
        clsFindNearestMove(s->toolpath, p.x, p.y, out, &d);
        return d < 1e300;
      }
    } plain;
    plain.s = &scene;
    SnapResult snap;
    viewGetSnapPoint(scene.vp, scene.grid, at, SnapRequest{true, SNAP_GRID, MODEL_SNAP_END | MODEL_SNAP_MID}, &plain,
                     &snap);
    int hit = -1;
    for (size_t k = 0; k < scene.traces.size() && hit < 0; ++k)
      if (PickDistanceToTrace(scene.vp, at, scene.traces[k].trace)) hit = int(k);
    expected += answerSum(snap, hit);
  }
  // The same positions through the view's input, untimed: strokes are made and kept here.
  double sum = 0;
  for (int i = 0; i < kPositions; ++i) {
    const WindowPoint at = cursorAt(i);
    scene.mouse.MouseMove(at.x, at.y);
    sum += answerSum(scene.snap, scene.hit);
  }
  if (std::fabs(sum - expected) > 1e-6 * (1 + std::fabs(expected))) {
    state.SkipWithError("the cached answers differ from the brute-force ones");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    const WindowPoint at = cursorAt(i++ % kPositions);
    scene.mouse.MouseMove(at.x, at.y);
    benchmark::DoNotOptimize(scene.hit);
  }
  state.SetComplexityN(curves);
  state.counters["curves"] = curves;
  state.counters["moves"] = moveCount;
  std::printf("checksum MouseMove %d %d %.6f\n", curves, moveCount, expected);
}
BENCHMARK(BM_MouseMove)
    ->Args({2500, 50000})
    ->Args({10000, 200000})
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace

namespace {

// The parts of one move apart: the model's snap pick (0), the toolpath's nearest move (1) and the
// hit test of the kept strokes (2).
void BM_MovePart(benchmark::State &state) {
  const int curves = int(state.range(0)), moveCount = int(state.range(1)), part = int(state.range(2));
  Scene scene(curves, moveCount);
  PickTraceAt(scene.vp, cursorAt(0), scene.traces, &scene.cache);   // the strokes, untimed
  int i = 0;
  double sum = 0;
  for (auto _ : state) {
    const WindowPoint at = cursorAt(i++ % 64);
    Point3 p{};
    int kind = 0;
    if (part == 0 && scene.NearestObjectPoint(MODEL_SNAP_END | MODEL_SNAP_MID, at, p, &p, &kind)) sum += p.x;
    if (part == 1 && scene.NearestToolpathMove(at, &p)) sum += p.x;
    if (part == 2) sum += PickTraceAt(scene.vp, at, scene.traces, &scene.cache);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MovePart)
    ->Args({10000, 200000, 0})
    ->Args({10000, 200000, 1})
    ->Args({10000, 200000, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
