#pragma once
// An orthographic view for the model's tests: a frame (target point, X and Y in the view plane,
// the normal towards the viewer), a scale in pixels per model unit and a window size. Overlay
// figures are kept as the list of figures on the screen, so a figure drawn twice is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/CModelDisplay.h"
#include "model/ModelView.h"

namespace modeltest {

class FakeView : public ModelView {
public:
  PlaneFrame frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double scale = 10.0;   // pixels per model unit
  int width = 800;
  int height = 600;
  double sceneRadius = 100.0;
  double zoom = 1.0;
  bool ctrl = false;
  std::vector<ViewFigure> shown;
  int redraws = 0;
  int toggles = 0;

  static double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

  void WorldToView(const Point3 &p, Point3 *out) const override {
    const Point3 d{p.x - frame.origin.x, p.y - frame.origin.y, p.z - frame.origin.z};
    *out = {dot(d, frame.xAxis), dot(d, frame.yAxis), dot(d, frame.zAxis)};
  }
  void WorldToScreen(const Point3 &p, double *x, double *y) const override {
    Point3 v{};
    WorldToView(p, &v);
    *x = v.x * scale + width / 2.0;
    *y = v.y * scale + height / 2.0;
  }
  void ScreenToView(double x, double y, double *vx, double *vy) const override {
    *vx = (x - width / 2.0) / scale;
    *vy = (y - height / 2.0) / scale;
  }
  void ViewToWorld(double vx, double vy, Point3 *out) const override {
    *out = {frame.origin.x + vx * frame.xAxis.x + vy * frame.yAxis.x,
            frame.origin.y + vx * frame.xAxis.y + vy * frame.yAxis.y,
            frame.origin.z + vx * frame.xAxis.z + vy * frame.yAxis.z};
  }
  void GetViewDirection(Point3 *out) const override { *out = {-frame.zAxis.x, -frame.zAxis.y, -frame.zAxis.z}; }
  void GetFrame(PlaneFrame *out) const override { *out = frame; }
  double GetPickTolerance() const override { return 0.0075 * std::min(width, height) / scale; }
  double GetZoomFactor() const override { return zoom; }
  double GetSceneRadius() const override { return sceneRadius; }
  int GetHeight() const override { return height; }
  bool IsCtrlDown() const override { return ctrl; }
  void ToggleOverlay(const ViewFigure &figure) override {
    ++toggles;
    const auto found = std::find(shown.begin(), shown.end(), figure);
    if (found != shown.end()) {
      shown.erase(found);
    } else {
      shown.push_back(figure);
    }
  }
  void RequestRedraw() override { ++redraws; }

  // The window pick of a model point in the XY plane of a top view.
  PickPoint pickAt(double x, double y) const {
    double sx = 0.0;
    double sy = 0.0;
    WorldToScreen({x, y, 0.0}, &sx, &sy);
    return {int(sx), int(sy)};
  }
};

}  // namespace modeltest
