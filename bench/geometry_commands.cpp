// The rubber band of the rounded rectangle: one mouse move at the radius step rebuilds the
// rounded rectangle whose corner passes through the cursor, strokes it at the view's pick
// tolerance and hands the chain to the view. With a 1,000-unit corner radius and a pick tolerance
// of 1e-6 a move must stay well inside a frame (16 ms at 60 Hz); the chain length is printed so a
// change of the stroking shows.

#include <benchmark/benchmark.h>

#include <cmath>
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

void BM_RoundedRectangleFeedback(benchmark::State &state) {
  FlatView view(1e-6);
  QuietBar bar;
  CInteractorSlot slot;
  CommandContext context;
  context.frame = &slot;
  context.bar = &bar;
  context.view = &view;
  CRoundedRectangleCmd::s_radius = 0.0;
  auto *command = new CRoundedRectangleCmd(&context, 33097);
  command->OnLButtonDown(&view, 0, 0, {0, 0, 0});
  command->OnLButtonDown(&view, 4000, 3000, {4000, 3000, 0});
  // On the first corner's bisector, 1000 / (sqrt 2 + 1) from the corner: a radius of 1,000.
  const double s = 1000.0 / (std::sqrt(2.0) + 1.0) / std::sqrt(2.0);
  double wobble = 0.0;
  for (auto _ : state) {
    wobble = wobble == 0.0 ? 1e-9 : 0.0;   // a fresh cursor position each move
    const Point3 cursor{s + wobble, s + wobble, 0};
    command->OnMouseMove(&view, int(cursor.x), int(cursor.y), cursor);
  }
  state.counters["overlay_points"] = double(view.points_) / double(state.iterations());
  // Checksum of the last rubber band: the sum of its coordinates.
  double checksum = 0.0;
  if (const PointChainNode *chain = CRubberBand::SharedChains(); chain != nullptr && chain->points != nullptr) {
    const auto *p = static_cast<const Point3 *>(chain->points->data);
    for (int i = 0; i < chain->points->count; ++i) checksum += p[i].x + p[i].y + p[i].z;
  }
  state.counters["checksum"] = checksum;
  command->Cancel();
  delete command;
}
BENCHMARK(BM_RoundedRectangleFeedback)->Unit(benchmark::kMillisecond);

}  // namespace
