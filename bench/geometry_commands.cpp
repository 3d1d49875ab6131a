// The rubber band of the rounded rectangle: one mouse move at the radius step rebuilds the
// rounded rectangle whose corner passes through the cursor, strokes it at the view's pick
// tolerance and hands the chain to the view. With a 1,000-unit corner radius and a pick tolerance
// of 1e-6 (about 70,000 points) a move must stay well inside a frame (16 ms at 60 Hz). The chain
// grows with the root of the radius; its points and chord middles are checked against the exact
// outline, and a checksum of the points is printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "commands/RectangleCommands.h"
#include "model/CRubberBand.h"
#include "model/CViewInteractor.h"
#include "model/ModelView.h"

namespace {

// A flat view of the model's XY plane at one unit per pixel, with the pick tolerance given.
class FlatView : public ModelView {
public:
  explicit FlatView(double tolerance) : tolerance_(tolerance) {}
  void WorldToScreen(const Point3 &p, double *x, double *y) const override {
    *x = p.x;
    *y = p.y;
  }
  void ScreenToView(double x, double y, double *vx, double *vy) const override {
    *vx = x;
    *vy = y;
  }
  void ViewToWorld(double vx, double vy, Point3 *out) const override { *out = {vx, vy, 0}; }
  void WorldToView(const Point3 &p, Point3 *out) const override { *out = {p.x, p.y, 0}; }
  void GetViewDirection(Point3 *out) const override { *out = {0, 0, -1}; }
  void GetFrame(PlaneFrame *out) const override { *out = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
  double GetPickTolerance() const override { return tolerance_; }
  double GetZoomFactor() const override { return 1; }
  double GetSceneRadius() const override { return 5000; }
  int GetHeight() const override { return 4000; }
  bool IsCtrlDown() const override { return false; }
  void ToggleOverlay(const ViewFigure &figure) override { points_ += figure.points.size() / 2; }
  void RequestRedraw() override {}
  size_t points_ = 0;

private:
  double tolerance_;
};

class QuietBar : public CommandBar {
public:
  void AppendHistory(const std::string &) override {}
  void SetInputKind(int, int) override {}
  void ClearInput() override {}
  void FocusInput() override {}
  void SetInputText(const std::string &) override {}
  TypedInput *TypedInputRecord() override { return &typed_; }
  void OnEnter() override {}

private:
  TypedInput typed_;
};

// Distance of a point from the outline of the rectangle [0, w] x [0, h] with corners of radius r.
double outlineDistance(const Point3 &p, double w, double h, double r) {
  const double qx = std::clamp(p.x, r, w - r), qy = std::clamp(p.y, r, h - r);
  return std::fabs(std::hypot(p.x - qx, p.y - qy) - r);
}

// Arg: the corner radius. The rectangle is 4,000 x 3,000, the cursor on the first corner's
// bisector where the radius through it is the argument; the pick tolerance is 1e-6.
void BM_RoundedRectangleFeedback(benchmark::State &state) {
  constexpr double kTolerance = 1e-6, kWidth = 4000, kHeight = 3000;
  const double radius = double(state.range(0));
  FlatView view(kTolerance);
  QuietBar bar;
  CInteractorSlot slot;
  CommandContext context;
  context.frame = &slot;
  context.bar = &bar;
  context.view = &view;
  CRoundedRectangleCmd::s_radius = 0.0;
  auto *command = new CRoundedRectangleCmd(&context, 33097);
  command->OnLButtonDown(&view, 0, 0, {0, 0, 0});
  command->OnLButtonDown(&view, int(kWidth), int(kHeight), {kWidth, kHeight, 0});
  // On the bisector, radius / (sqrt 2 + 1) from the corner.
  const double s = radius / (std::sqrt(2.0) + 1.0) / std::sqrt(2.0);
  double wobble = 0.0;
  for (auto _ : state) {
    wobble = wobble == 0.0 ? 1e-12 : 0.0;   // a fresh cursor position each move
    const Point3 cursor{s + wobble, s + wobble, 0};
    command->OnMouseMove(&view, int(cursor.x), int(cursor.y), cursor);
  }
  // The last band must close, and its points and the middles of its chords must lie on the
  // outline within the tolerance.
  const PointChainNode *chain = CRubberBand::SharedChains();
  const ElemArray *points = chain != nullptr ? chain->points : nullptr;
  const int count = points != nullptr ? points->count : 0;
  const auto *p = count > 0 ? static_cast<const Point3 *>(points->data) : nullptr;
  uint64_t checksum = uint64_t(count);
  double worst = count > 1 ? std::hypot(p[0].x - p[count - 1].x, p[0].y - p[count - 1].y) : 1.0;
  for (int i = 0; i < count; ++i) {
    worst = std::max(worst, outlineDistance(p[i], kWidth, kHeight, radius));
    if (i > 0) {
      const Point3 middle{0.5 * (p[i - 1].x + p[i].x), 0.5 * (p[i - 1].y + p[i].y), 0};
      worst = std::max(worst, outlineDistance(middle, kWidth, kHeight, radius));
    }
    checksum = checksum * 31 + uint64_t(std::llround(p[i].x * 1e3)) + uint64_t(std::llround(p[i].y * 1e3));
  }
  command->Cancel();
  delete command;
  if (count < 5 || !(worst <= kTolerance * 1.001 + 1e-9)) {
    state.SkipWithError("the rubber band left the outline");
    return;
  }
  state.counters["chain_points"] = count;
  state.counters["overlay_points"] = double(view.points_) / double(state.iterations());
  state.counters["checksum"] = benchmark::Counter(double(checksum % 1000000007u));
  state.SetComplexityN(count);
}
// The case is the 1,000-unit radius: one move must stay well inside a 16 ms frame.
BENCHMARK(BM_RoundedRectangleFeedback)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
