/*
 * Turns a cursor position into a snapped model point by letting two groups of candidates compete.
 * The cursor is projected onto the construction plane; that point is the result when nothing else
 * wins. One candidate comes from grid, origin or ortho, another from the object queries, and their
 * window distances decide between them. Nothing but the projection is tried when the request is
 * not allowed.
 */
#include "app/ViewSnap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "model/CPlaneGrid.h"

namespace {

// The larger of the two axis offsets: (3, 4) measures 4 here and 5 in euclid, so the two must not
// be mixed within one comparison.
int chebyshev(WindowPoint a, WindowPoint b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }
int euclid(WindowPoint a, WindowPoint b) { return ScreenDistanceToSegment(a, a, b); }

}  // namespace

void viewGetSnapPoint(const CViewPort &viewPort, const CPlaneGrid &plane, WindowPoint at, const SnapRequest &request,
                      SnapQueries *queries, SnapResult *out) {
  *out = SnapResult{};
  const int snapMode = request.snapMode, osnapMode = request.osnapMode;
  // The grid switch is set on a copy, leaving the caller's plane unchanged.
  CPlaneGrid grid = plane;
  grid.m_snap = (snapMode & SNAP_GRID) != 0 ? 1 : 0;
  const Point3 model = viewWindowToWorld(viewPort, at.x, at.y);
  const Point3 direction = viewPort.GetViewDirection();
  Point3 node{}, projected{};
  grid.SnapAndProject(direction, model, &node, &projected);
  out->projected = projected;
  Point3 result = projected;

  // Grid, origin and ortho candidate.
  bool hasCandidate = false;
  Point3 candidate{};
  int candidateKind = 0, candidateDistance = INT_MAX;
  if (request.allowed && (snapMode & SNAP_GRID)) {
    hasCandidate = true;
    candidate = node;
    candidateKind = SNAP_GRID;
    candidateDistance = chebyshev(viewWorldToWindow(viewPort, node), at);
  }
  if (request.allowed && (snapMode & SNAP_ORIGIN) && queries) {
    int best = kPickCurvePixels;
    bool found = false;
    Point3 origin{};
    for (const Point3 &o : queries->Origins()) {
      const int d = chebyshev(viewWorldToWindow(viewPort, o), at);
      if (d < best) {
        best = d;
        origin = o;
        found = true;
      }
    }
    // An origin replaces the grid node only when strictly nearer; on a tie the node stays.
    if (found && best < candidateDistance) {
      hasCandidate = true;
      candidate = origin;
      candidateKind = SNAP_ORIGIN;
      candidateDistance = best;
    }
  }
  Point3 last{};
  // Ortho replaces a grid or origin candidate without comparing distances, as soon as a last input
  // point exists.
  if (request.allowed && (snapMode & SNAP_ORTHO) && queries && queries->LastInputPoint(&last)) {
    grid.ConstrainToAxes(direction, last, model, &candidate);
    hasCandidate = true;
    candidateKind = SNAP_ORTHO;
  }

  // Object candidates, measured from the projected point.
  bool hasObject = false;
  Point3 object{};
  int objectKind = 0, objectDistance = kPickSnapPixels;
  if (request.allowed && queries) {
    const WindowPoint from = viewWorldToWindow(viewPort, projected);
    const auto offer = [&](const Point3 &p, int kind) {
      const int d = euclid(viewWorldToWindow(viewPort, p), from);
      // The strict test starts from 15 pixels, so 14 is accepted and 15 is not. On equal distances
      // the earlier offer stays, which makes the order of the queries below matter.
      if (d < objectDistance) {
        objectDistance = d;
        object = p;
        objectKind = kind;
        hasObject = true;
      }
    };
    Point3 p{};
    if (queries->InteractorPoint(&p)) offer(p, kOsnapEndPoint);
    int kind = 0;
    if (osnapMode != 0 && queries->NearestObjectPoint(osnapMode, at, projected, &p, &kind)) offer(p, kind);
    if ((osnapMode & kOsnapEndPoint) && queries->NearestToolpathMove(at, &p)) offer(p, kOsnapEndPoint);
  }

  // The candidate is measured from the cursor, the object from the projected point. A tie goes to
  // the object: at 6 pixels each, the object wins. Without an object the candidate wins at
  // whatever distance it lies.
  if (hasCandidate && (!hasObject || euclid(viewWorldToWindow(viewPort, candidate), at) < objectDistance)) {
    result = candidate;
    out->snapKind = candidateKind;
  } else if (hasObject) {
    result = object;
    out->osnapKind = objectKind;
  }
  out->point = result;
  out->window = viewWorldToWindow(viewPort, result);
}

int viewSnapCursor(int snapKind, int osnapKind) {
  // The snap kind is looked at first; viewGetSnapPoint sets at most one of the two kinds.
  switch (snapKind) {
    case SNAP_GRID: return 166;
    case SNAP_ORTHO: return 167;
    case SNAP_ORIGIN: return 168;
    default: break;
  }
  switch (osnapKind) {
    case 1: return 161;
    case 2: return 162;
    case 4: return 165;
    case 16: return 163;
    case 32: return 164;
    default: return 0;
  }
}
