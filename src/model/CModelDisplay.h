#pragma once
// The database's display and pick object. This build gives the type names of model objects and
// the drawing attributes; drawing and picking answer as a display without a view does (nothing
// drawn, nothing hit) until the view's drawing code lands.

#include <cstdint>
#include <string>

#include "core/array.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "trace/trace.h"

// A pick in window coordinates.
struct PickPoint {
  int x;
  int y;
};

// Snap kinds of a PickResult.
enum : int {
  MODEL_SNAP_END = 1,
  MODEL_SNAP_MID = 2,
  MODEL_SNAP_CENTRE = 4,
  MODEL_SNAP_INTERSECTION = 16,
  MODEL_SNAP_QUADRANT = 32,
};

// The snap-pick record.
struct PickResult {
  PickPoint window;
  int pixelDistance;
  Point3 point;
  int snapKind;
};

struct DrawingAttributes {
  int startPoints;   // non-zero: mark curve start points
  int directions;    // non-zero: mark curve directions
  double tolerance;  // tessellation tolerance
};

class CModelDisplay {
public:
  // The first of 0x20 "Point", 0x100 "Arc", 0x200 "Circle", 0x40 "Line", 0x80 "Polyline",
  // 0x8 "Curve", 0x400 "Plane", 0x10 "Mesh" whose bit is set; "" otherwise.
  static std::string GetTypeName(int type);
  // The two document switches and the view's pick tolerance; without a view 0, 0 and the
  // machining tolerance of the tolerance table.
  void GetDrawingAttributes(DrawingAttributes *out) const;

  void DrawTrace(const ElemArray * /*points*/, const Point3 * /*start*/, const Point3 * /*seam*/,
                 const Point3 * /*seamTangent*/, const uint8_t /*rgb*/[3], int /*attribute*/, int /*flags*/) {}
  void DrawMesh(const Mesh * /*mesh*/, const uint8_t /*rgb*/[3], int /*flags*/) {}
  bool HitTestTrace(const ElemArray * /*points*/, const PickPoint & /*pick*/, double *distance) {
    *distance = -1.0;
    return false;
  }
  bool HitTestMesh(const Mesh * /*mesh*/, const PickPoint & /*pick*/, double *distance) {
    *distance = -1.0;
    return false;
  }
  bool IsTraceInRegion(const Trace * /*trace*/, const Trace * /*region*/) { return false; }
  bool IsMeshInRegion(const Mesh * /*mesh*/, const Trace * /*region*/) { return false; }
  bool PickNearestOnTrace(int /*mode*/, const PickPoint & /*pick*/, const Trace * /*trace*/, PickResult * /*out*/) {
    return false;
  }
  bool PickNearestOnMesh(const PickPoint & /*pick*/, const Mesh * /*mesh*/, PickResult * /*out*/) { return false; }
};
