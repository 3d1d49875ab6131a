/*
 * Tests whether the cursor touches curves by projecting model geometry into window pixels and
 * measuring there. A trace first becomes a model polyline in viewTracePolyline, and
 * PickDistanceToPolyline then walks its pieces until one lies near enough. PickTraceAt does this
 * for a list, taking the polylines from a TracePickCache and rejecting far traces by a box test.
 * The cache holds two things with different lifetimes: strokes depend on trace, stamp and
 * tolerance, while window boxes depend on the camera key.
 */
#include "app/ViewPick.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/array.h"
#include "core/cvArc.h"
#include "trace/trace.h"

namespace {

// Releases the stroking array on whichever path leaves viewTracePolyline, including the early
// returns after a failure.
struct OwnedElems {
  ElemArray *array = nullptr;
  ~OwnedElems() { arrayFree(array); }
};

Point3 toPoint(const TracePoint *p) { return {p->x, p->y, p->z}; }

}  // namespace

unsigned GetFeedbackColor(int index, unsigned currentColor) {
  switch (index) {
    case -1: return currentColor;
    case 0:
    case 4: return 0x0000FF;
    case 1: return 0xFF0000;
    case 2: return 0x00FF00;
    case 3: return 0xFFFF00;
    case 5: return 0xFF00FF;
    case 6: return 0x00FFFF;
    default: return 0xFFFFFF;
  }
}

WindowPoint viewWorldToWindow(const CViewPort &viewPort, const Point3 &p) {
  WindowPoint w;
  viewPort.WorldToScreen(p, &w.x, &w.y);
  // The viewport counts y from the bottom: with a height of 600, its y of 10 becomes 590 here.
  // viewWindowToWorld applies the same subtraction to undo it.
  w.y = viewPort.height - w.y;
  return w;
}

Point3 viewWindowToWorld(const CViewPort &viewPort, int x, int y) {
  return viewPort.ScreenToWorld(x, viewPort.height - y);
}

int ScreenDistanceToSegment(WindowPoint a, WindowPoint b, WindowPoint p, double *t) {
  const float dx = float(b.x - a.x), dy = float(b.y - a.y);
  // Holds the squared length, so the projection below divides by it without a square root. The
  // limit of 1 means the same squared or not, and it also keeps a zero-length segment from
  // dividing by zero.
  const float length = dx * dx + dy * dy;
  // The nearest point starts at A, which is why the short-segment and s < 0 cases never assign it.
  float nx = float(a.x), ny = float(a.y), s = 0.0f;
  if (length > 1.0f) {
    s = (float(p.x - a.x) * dx + float(p.y - a.y) * dy) / length;
    if (s > 1.0f) {
      s = 1.0f;
      nx = float(b.x);
      ny = float(b.y);
    } else if (s < 0.0f) {
      s = 0.0f;
    } else {
      nx = float(a.x) + s * dx;
      ny = float(a.y) + s * dy;
    }
  }
  if (t) *t = double(s);
  const float ex = float(p.x) - nx, ey = float(p.y) - ny;
  // Truncation works together with the strict comparisons of the callers: offsets (3, 3) give
  // 4.24, hence 4, and pass a limit of 5, while (3, 4) gives exactly 5 and fails.
  return int(std::sqrt(ex * ex + ey * ey));
}

int PickDistanceToSegment(const CViewPort &viewPort, const Point3 &a, const Point3 &b, WindowPoint p, double *t) {
  return ScreenDistanceToSegment(viewWorldToWindow(viewPort, a), viewWorldToWindow(viewPort, b), p, t);
}

int PickDistanceToSegment3D(const CViewPort &viewPort, const Point3 &a, const Point3 &b, const Point3 &c,
                            double *t) {
  return PickDistanceToSegment(viewPort, a, b, viewWorldToWindow(viewPort, c), t);
}

bool viewTracePolyline(const Trace *trace, double tolerance, std::vector<Point3> *out) {
  out->clear();
  if (trace == nullptr) return true;
  // One array serves the whole trace: it is created at the first arc or circle, so a trace of
  // lines allocates none, and it is emptied before each later stroking.
  OwnedElems stroke;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg) == 1) {
    // Each segment is its own polyline: pieces never join two segments.
    std::vector<Point3> piece;
    if (seg.kind == TRACE_SEG_POINT || seg.kind == TRACE_SEG_LINE) {
      piece = {toPoint(seg.p0), toPoint(seg.p1)};
    } else if (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE) {
      if (stroke.array == nullptr && arrayCreateElem(int(sizeof(Point3)), 50, 50, &stroke.array) != 0) return false;
      arrayClearElem(stroke.array);
      const Point3 a = toPoint(seg.p0), b = toPoint(seg.p1), c = toPoint(seg.p2);
      const int st = seg.kind == TRACE_SEG_ARC ? cvArc3PointsToPoints(tolerance, &a, &b, &c, stroke.array)
                                               : cvCircle3PointsToPoints(tolerance, &a, &b, &c, stroke.array);
      // On failure the output may already hold the pieces of earlier segments, so a caller must
      // discard it when the result is false.
      if (st != 0) return false;
      const auto *pts = static_cast<const Point3 *>(stroke.array->data);
      // The points are copied out because the next arc or circle overwrites the shared array.
      piece.assign(pts, pts + stroke.array->count);
    } else {
      continue;
    }
    // A piece needs two points to be measured along. When it starts exactly where the output ends,
    // its first point is left out below, so the shared vertex is stored once and adds no
    // zero-length step.
    if (piece.size() < 2) continue;
    // The segments of a trace meet end to start: they chain into one polyline.
    if (!out->empty() && out->back().x == piece.front().x && out->back().y == piece.front().y &&
        out->back().z == piece.front().z)
      out->insert(out->end(), piece.begin() + 1, piece.end());
    else
      out->insert(out->end(), piece.begin(), piece.end());
  }
  return true;
}

int PickDistanceToPolyline(const CViewPort &viewPort, WindowPoint p, const std::vector<Point3> &polyline,
                           Point3 *point) {
  if (polyline.empty()) return 0;
  // The previous vertex is carried along in window form, so each vertex is projected once although
  // two pieces share it.
  WindowPoint a = viewWorldToWindow(viewPort, polyline[0]);
  if (polyline.size() == 1) {
    if (ScreenDistanceToSegment(a, a, p) < kPickCurvePixels) {
      if (point) *point = polyline[0];
      return 1;
    }
    return 0;
  }
  for (size_t i = 1; i < polyline.size(); ++i) {
    const WindowPoint b = viewWorldToWindow(viewPort, polyline[i]);
    double t = 0;
    if (ScreenDistanceToSegment(a, b, p, &t) < kPickCurvePixels) {
      if (point) {
        // The parameter found in the window is applied to the model ends: t = 0.25 between x = 0
        // and x = 8 gives x = 2.
        const Point3 &m = polyline[i - 1], &n = polyline[i];
        *point = {m.x + t * (n.x - m.x), m.y + t * (n.y - m.y), m.z + t * (n.z - m.z)};
      }
      return 1;
    }
    a = b;
  }
  return 0;
}

int PickDistanceToTrace(const CViewPort &viewPort, WindowPoint p, const Trace *trace, Point3 *point) {
  std::vector<Point3> polyline;
  // A stroking failure is reported as a miss; the caller can't tell the two apart.
  if (!viewTracePolyline(trace, viewPort.GetPickTolerance(), &polyline)) return 0;
  return PickDistanceToPolyline(viewPort, p, polyline, point);
}

TracePickCache::Entry *TracePickCache::Get(const Trace *trace, int stamp, double tolerance) {
  const auto found = entries_.find(trace);
  if (found != entries_.end() && found->second.stamp == stamp && found->second.tolerance == tolerance)
    return &found->second;
  // The entry is built aside and stored only once stroking has succeeded. Its camera key starts at
  // 0, so new strokes also force a new window box.
  Entry e;
  e.trace = trace;
  e.stamp = stamp;
  e.tolerance = tolerance;
  if (!viewTracePolyline(trace, tolerance, &e.polyline)) {
    // The outdated entry goes too, so strokes of an older stamp or tolerance can't be returned
    // later.
    if (found != entries_.end()) entries_.erase(found);
    return nullptr;
  }
  // An empty polyline leaves the box as initialised; PickTraceAt skips such entries before reading
  // it.
  bsInitBox(&e.box);
  for (const Point3 &q : e.polyline) {
    BBox b{q.x, q.y, q.z, q.x, q.y, q.z};
    bsUnionBoxes(&e.box, &b, &e.box);
  }
  // The returned pointer refers into the map. It survives later insertions, but not Clear or the
  // erasure of this trace's entry.
  Entry &slot = entries_[trace];
  slot = std::move(e);
  return &slot;
}

int PickTraceAt(const CViewPort &viewPort, WindowPoint p, const std::vector<PickTraceInput> &traces,
                TracePickCache *cache, Point3 *point) {
  const double tolerance = viewPort.GetPickTolerance();
  // The window boxes are kept for one camera: any change of window, frame or eye recomputes them.
  unsigned long long key = 1469598103934665603ull;
  // Folds raw bytes into the key one by one, so both the values and the order of the calls below
  // shape the result.
  const auto mix = [&key](const void *data, size_t n) {
    const auto *b = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; ++i) key = (key ^ b[i]) * 1099511628211ull;
  };
  const double window[4] = {viewPort.xMin, viewPort.xMax, viewPort.yMin, viewPort.yMax};
  const int size[2] = {viewPort.width, viewPort.height};
  mix(window, sizeof window);
  mix(size, sizeof size);
  mix(&viewPort.frame, sizeof viewPort.frame);
  mix(&viewPort.eye, sizeof viewPort.eye);
  key |= 1;   // never the fresh entry's 0
  for (size_t i = 0; i < traces.size(); ++i) {
    TracePickCache::Entry *e = cache->Get(traces[i].trace, traces[i].stamp, tolerance);
    if (e == nullptr || e->polyline.empty()) continue;
    if (e->cameraKey != key) {
      // The box's corners in the window bound the strokes.
      int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
      // The three low bits of k select the maximum or minimum per axis: k = 5 is maxX, minY, maxZ.
      for (int k = 0; k < 8; ++k) {
        const Point3 c{k & 1 ? e->box.maxX : e->box.minX, k & 2 ? e->box.maxY : e->box.minY,
                       k & 4 ? e->box.maxZ : e->box.minZ};
        const WindowPoint w = viewWorldToWindow(viewPort, c);
        x0 = std::min(x0, w.x);
        y0 = std::min(y0, w.y);
        x1 = std::max(x1, w.x);
        y1 = std::max(y1, w.y);
      }
      e->window[0] = x0;
      e->window[1] = y0;
      e->window[2] = x1;
      e->window[3] = y1;
      e->cameraKey = key;
    }
    // The margin matches the pick distance, so a stroke on the box edge stays reachable: a box
    // from 100 to 200 admits x from 95 to 205.
    if (p.x < e->window[0] - kPickCurvePixels || p.x > e->window[2] + kPickCurvePixels ||
        p.y < e->window[1] - kPickCurvePixels || p.y > e->window[3] + kPickCurvePixels)
      continue;
    // The first hit ends the search even if a later trace is nearer, so the list order is the pick
    // priority.
    if (PickDistanceToPolyline(viewPort, p, e->polyline, point)) return int(i);
  }
  return -1;
}
