#pragma once
// A host that records the scene drawing: every line with the colour it was drawn in, the line
// widths set, and a view projection the test chooses. Installed for its lifetime.

#include <array>
#include <functional>
#include <vector>

#include "core/bs.h"
#include "host/host.h"

namespace testsupport {

struct DrawnLine {
  std::array<int, 3> rgb;   // current colour; {-1, -1, -1} for an indexed line
  int colorIndex;           // -1 for a line in the current colour
  Point3 from, to;
  bool feedback;
};

// A shaded triangle of the grid stock with the grid colour selected when it was drawn.
struct ShadedTriangle {
  int gridColor;   // -1 when none was selected
  Point3 a, b, c;
};

class RecordingHost : public HostServices {
public:
  std::vector<DrawnLine> lines;
  std::vector<ShadedTriangle> triangles;
  int gridColor = -1;
  std::vector<double> widths;
  std::array<int, 3> color{-1, -1, -1};
  // Projection of the view; the headless one when empty.
  std::function<void(const Point3 &, int *, int *)> project;

  RecordingHost() : previous_(hostInstall(this)) {}
  ~RecordingHost() override { hostInstall(previous_); }
  RecordingHost(const RecordingHost &) = delete;
  RecordingHost &operator=(const RecordingHost &) = delete;

  void setColorRGB(int r, int g, int b) override { color = {r, g, b}; }
  void drawLine(const Point3 *from, const Point3 *to) override { lines.push_back({color, -1, *from, *to, false}); }
  void drawColoredLine(int colorIndex, const Point3 *from, const Point3 *to) override {
    lines.push_back({{-1, -1, -1}, colorIndex, *from, *to, false});
  }
  void selectGridColor(int c) override { gridColor = c; }
  void drawShadedTriangle(const Point3 *a, const Point3 *b, const Point3 *c) override {
    triangles.push_back({gridColor, *a, *b, *c});
  }
  void feedbackLine(int colorIndex, const Point3 *from, const Point3 *to) override {
    lines.push_back({{-1, -1, -1}, colorIndex, *from, *to, true});
  }
  double setLineWidth(double width) override {
    widths.push_back(width);
    return HostServices::setLineWidth(width);
  }
  void worldToScreen(const Point3 *point, int *x, int *y) override {
    if (project) {
      project(*point, x, y);
    } else {
      HostServices::worldToScreen(point, x, y);
    }
  }

private:
  HostServices *previous_;
};

}  // namespace testsupport
