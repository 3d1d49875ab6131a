#pragma once
// Cursor snapping: a window point becomes a model point on the construction plane, moved to a
// grid node, a coordinate-system origin, the orthogonal of the last input point or an object
// point when one is near enough. Plain code over the viewport and the snap queries, so tests
// drive it without a window.

#include <vector>

#include "app/ViewPick.h"
#include "app/vwport.h"
#include "core/bs.h"

class CPlaneGrid;

// Snap switches of the status bar.
enum : int {
  SNAP_GRID = 1,
  SNAP_ORTHO = 2,
  SNAP_ORIGIN = 4,
};
// Object-snap switch that also offers the nearest toolpath move.
constexpr int kOsnapEndPoint = 1;

// What snapping asks of the document and the active interactor. Object queries get the window
// point and the projected model point; each answers false when it has no candidate.
class SnapQueries {
public:
  virtual ~SnapQueries() = default;
  // A point the interactor offers itself (object-snap kind 1).
  virtual bool InteractorPoint(Point3 * /*out*/) { return false; }
  // The interactor's last input point, for the ortho constraint.
  virtual bool LastInputPoint(Point3 * /*out*/) { return false; }
  // The nearest object point for the switches, with the kind it found.
  virtual bool NearestObjectPoint(int /*osnapMode*/, WindowPoint /*at*/, const Point3 & /*model*/, Point3 * /*out*/,
                                  int * /*kind*/) {
    return false;
  }
  // The nearest move of the shown toolpath.
  virtual bool NearestToolpathMove(WindowPoint /*at*/, Point3 * /*out*/) { return false; }
  // The coordinate-system origins.
  virtual std::vector<Point3> Origins() { return {}; }
};

struct SnapRequest {
  bool allowed = false;   // the active interactor is a dialog picker or an interactive command
  int snapMode = 0;
  int osnapMode = 0;
};

struct SnapResult {
  Point3 point{};          // the snapped model point
  Point3 projected{};      // the cursor on the construction plane
  WindowPoint window;      // the snapped point in the window
  int snapKind = 0;        // SNAP_* of the winner, 0 for none or an object point
  int osnapKind = 0;       // object-snap kind of the winner
};

// The snapped point of a window point. The grid's snap flag follows the grid switch.
void viewGetSnapPoint(const CViewPort &viewPort, const CPlaneGrid &grid, WindowPoint at, const SnapRequest &request,
                      SnapQueries *queries, SnapResult *out);

// Cursor resource of a snap result; 0 leaves the cursor as it is.
int viewSnapCursor(int snapKind, int osnapKind);
