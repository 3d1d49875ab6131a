#pragma once
// What the cursor touches, in whole window pixels (y counted from the top): the distance from a
// window point to a segment, to a model segment and to a trace, and the colours of the feedback
// marks. Plain functions over the viewport, so pickers and tests need no window.

#include <unordered_map>
#include <vector>

#include "app/vwport.h"
#include "core/bs.h"

#include "trace/trace.h"

// A window point, y counted from the top.
struct WindowPoint {
  int x = 0, y = 0;
};

// Pick distances in window pixels.
constexpr int kPickCurvePixels = 5;    // curves and coordinate-system origins
constexpr int kPickSnapPixels = 15;    // object-snap candidates

// The feedback colour of an index (RGB, red in the low byte): -1 the view's own colour, 0 and 4
// red, 1 blue, 2 green, 3 cyan, 5 magenta, 6 yellow, any other white.
unsigned GetFeedbackColor(int index, unsigned currentColor);

// Window point of a model point: the viewport's, flipped.
WindowPoint viewWorldToWindow(const CViewPort &viewPort, const Point3 &p);
// Model point under a window point: flipped, then the viewport's.
Point3 viewWindowToWorld(const CViewPort &viewPort, int x, int y);

// Distance from P to the segment AB, computed in single precision and truncated to whole pixels.
// A segment of at most one pixel measures to A. *t (when given) gets the parameter of the nearest
// point, clamped to 0..1.
int ScreenDistanceToSegment(WindowPoint a, WindowPoint b, WindowPoint p, double *t = nullptr);
// The same with the ends given as model points.
int PickDistanceToSegment(const CViewPort &viewPort, const Point3 &a, const Point3 &b, WindowPoint p,
                          double *t = nullptr);
// The same with the query point given as a model point too.
int PickDistanceToSegment3D(const CViewPort &viewPort, const Point3 &a, const Point3 &b, const Point3 &c,
                            double *t = nullptr);

// The model polyline a trace is measured along: lines and points by their ends, arcs and circles
// stroked with the tolerance. Empty for a null trace; false when stroking fails.
bool viewTracePolyline(const Trace *trace, double tolerance, std::vector<Point3> *out);
// 1 when a piece of the polyline passes within kPickCurvePixels of P (the first such piece), with
// the model point on it; else 0.
int PickDistanceToPolyline(const CViewPort &viewPort, WindowPoint p, const std::vector<Point3> &polyline,
                           Point3 *point = nullptr);
// The trace stroked with the view's pick tolerance, then PickDistanceToPolyline.
int PickDistanceToTrace(const CViewPort &viewPort, WindowPoint p, const Trace *trace, Point3 *point = nullptr);

// Stroked traces kept between mouse moves: a trace is stroked again only when its stamp or the
// tolerance changes; each polyline keeps its model box.
class TracePickCache {
public:
  struct Entry {
    const Trace *trace = nullptr;
    int stamp = 0;
    double tolerance = 0;
    std::vector<Point3> polyline;
    BBox box{};
    // The box in the window for the camera of `cameraKey` (x0, y0, x1, y1).
    unsigned long long cameraKey = 0;
    int window[4] = {0, 0, 0, 0};
  };
  // The entry of the trace, stroked when needed; null when stroking fails.
  Entry *Get(const Trace *trace, int stamp, double tolerance);
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

private:
  std::unordered_map<const Trace *, Entry> entries_;
};

// A trace offered to the cursor, with the stamp that tells its cache entry is current.
struct PickTraceInput {
  const Trace *trace = nullptr;
  int stamp = 0;
};
// The first trace of the list that passes within kPickCurvePixels of P (its index, and the model
// point on it), -1 when none does. Strokes come from the cache; a trace whose box, seen in the
// window, lies farther away than that is not looked at.
int PickTraceAt(const CViewPort &viewPort, WindowPoint p, const std::vector<PickTraceInput> &traces,
                TracePickCache *cache, Point3 *point = nullptr);
