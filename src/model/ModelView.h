#pragma once
// What model display, picking and the interactors need of a view: the viewport conversions,
// the pick tolerance, the zoom factor, the view direction and frame, the scene radius, the Ctrl
// flag, the direction marker and the overlay figures drawn over the picture. The window layer
// implements it; tests use an orthographic fake.

#include <vector>

#include "core/bs.h"

// An overlay figure in window pixels (y counted from the top): a closed or open polyline, or a
// circle given by its bounding square (two corners), outlined or filled.
struct ViewFigure {
  enum Kind { POLYLINE = 1, ELLIPSE = 2, FILLED_ELLIPSE = 3 };
  int kind;
  int penWidth;
  int colour;                  // RGB
  std::vector<int> points;     // x0, y0, x1, y1, ...
  bool operator==(const ViewFigure &o) const {
    return kind == o.kind && penWidth == o.penWidth && colour == o.colour && points == o.points;
  }
};

class ModelView {
public:
  virtual ~ModelView() = default;
  // Window pixels of a model point, y counted from the bottom.
  virtual void WorldToScreen(const Point3 &p, double *x, double *y) const = 0;
  // View-plane coordinates of a window point (y counted from the bottom).
  virtual void ScreenToView(double x, double y, double *vx, double *vy) const = 0;
  // The model point on the view's target plane at view-plane coordinates.
  virtual void ViewToWorld(double vx, double vy, Point3 *out) const = 0;
  // View-plane coordinates (x, y) and the depth along the view normal (z) of a model point.
  virtual void WorldToView(const Point3 &p, Point3 *out) const = 0;
  // Unit direction from the eye into the scene.
  virtual void GetViewDirection(Point3 *out) const = 0;
  // Target point and the view's X, Y and normal axes.
  virtual void GetFrame(PlaneFrame *out) const = 0;
  // 0.0075 times the smaller extent of the model window.
  virtual double GetPickTolerance() const = 0;
  virtual double GetZoomFactor() const = 0;
  // Half the diagonal of the box of everything the view shows.
  virtual double GetSceneRadius() const = 0;
  virtual int GetHeight() const = 0;
  virtual bool IsCtrlDown() const = 0;
  // Draws an XOR figure over the picture: a figure that is on the screen is removed again.
  virtual void ToggleOverlay(const ViewFigure &figure) = 0;
  // Asks for a repaint (back buffer and swap) of the scene.
  virtual void RequestRedraw() = 0;
  // The direction marker: `size` pixels long at a point along a direction.
  virtual void DrawDirectionMarker(const Point3 & /*point*/, const Point3 & /*direction*/, int /*size*/) {}
  // Whether the view is inside its repaint (draws go to the current buffer).
  virtual bool IsPainting() const { return false; }
};

// Pixel distance from a window point to a window segment (to a point when both ends meet);
// *param receives the parameter of the nearest point on the segment.
double modelScreenDistanceToSegment(double ax, double ay, double bx, double by, double px, double py,
                                    double *param);
