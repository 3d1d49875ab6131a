/*
 * Answers what a mouse pick or a selection region touches in the model view, and supplies type
 * names and drawing colours. Hit tests and snap picks project world points through the view and
 * compare them with the pick in pixels, while region tests stroke the region into a polygon in
 * view coordinates and check points against it. A RegionQuery keeps that polygon for its lifetime,
 * so many tests against one region stroke it once. One generator of snap candidates feeds both the
 * snap pick and GetSnapBox, so the box holds every point the pick could offer. Without a view the
 * hit, pick and region tests return false.
 */
#include "model/CModelDisplay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "core/TRI.h"
#include "host/StringTable.h"
#include "model/MObject.h"
#include "model/ModelView.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"

namespace {
struct TypeName {
  int bit;
  int stringId;
};
// In order of precedence: the most specific shape first.
constexpr TypeName kTypeNames[] = {
    {MODEL_TYPE_POINT, 62562},    {MODEL_TYPE_ARC, 62564},   {MODEL_TYPE_CIRCLE, 62565},
    {MODEL_TYPE_LINE, 62563},     {MODEL_TYPE_POLYLINE, 62567}, {MODEL_TYPE_CURVE, 62566},
    {MODEL_TYPE_PLANE, 62568},    {MODEL_TYPE_SURFACE, 62181},
};

Point3 positionOf(const TracePoint *p) { return {p->x, p->y, p->z}; }

// Even-odd test of a point against a closed polygon in XY.
bool insidePolygon(const std::vector<Point3> &polygon, double x, double y) {
  // A ray runs from the point towards larger x, and each edge it crosses flips the answer. In a
  // square from 0 to 10 the point (3,5) crosses only the edge x = 10 and is inside. Points on x =
  // 10 or y = 10 come out as outside, those on x = 0 with y between as inside.
  bool inside = false;
  const size_t n = polygon.size();
  // Starting j at the last corner includes the closing edge, so the polygon need not repeat its
  // first point. An empty polygon skips the loop and gives false.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point3 &a = polygon[i];
    const Point3 &b = polygon[j];
    // The comparison of the two y tests counts a corner shared by two edges only once on a rising
    // or falling outline. It also rejects horizontal edges before the division by b.y - a.y, which
    // would be zero for them.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// The region's stroked outline in view coordinates; empty when it cannot be stroked.
std::vector<Point3> regionInView(const ModelView &view, const Trace *region, double tolerance) {
  std::vector<Point3> polygon;
  ElemArray *points = nullptr;
  if (arrayCreateElem(int(sizeof(Point3)), 64, 64, &points) != 0) return polygon;
  if (modelStrokeTrace(tolerance, region, points) == 0) {
    const auto *p = static_cast<const Point3 *>(points->data);
    for (int i = 0; i < points->count; ++i) {
      Point3 v{};
      view.WorldToView(p[i], &v);
      polygon.push_back(v);
    }
  }
  // Freed whether or not stroking succeeded; a failure just leaves the polygon empty.
  arrayFree(points);
  return polygon;
}

// A box in the view frame's XY.
struct ViewBox {
  // Starts inverted, so the first added point sets all four limits. For the same reason add must
  // test each point against both the minimum and the maximum.
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
  void add(double x, double y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  // Boxes that only touch do not miss each other: one ending at x = 10 and one starting there go
  // on to the exact test.
  bool misses(const ViewBox &o) const { return maxX < o.minX || o.maxX < minX || maxY < o.minY || o.maxY < minY; }
  // Strictly inside by more than `margin` (the point test counts the region's edges outside).
  bool within(const ViewBox &o, double margin) const {
    return minX > o.minX + margin && maxX < o.maxX - margin && minY > o.minY + margin && maxY < o.maxY - margin;
  }
};

// The world box's eight corners in the view: a box holding everything the world box holds.
ViewBox viewBoxOf(const ModelView &view, const BBox &box) {
  ViewBox out;
  // The bits of k choose the corner, 1 for x, 2 for y and 4 for z: k = 5 is maxX, minY, maxZ. All
  // eight are needed because a turned view can put any of them at the rim.
  for (int k = 0; k < 8; ++k) {
    const Point3 corner{(k & 1) != 0 ? box.maxX : box.minX, (k & 2) != 0 ? box.maxY : box.minY,
                        (k & 4) != 0 ? box.maxZ : box.minZ};
    Point3 v{};
    view.WorldToView(corner, &v);
    out.add(v.x, v.y);
  }
  return out;
}

ViewBox viewBoxOf(const std::vector<Point3> &polygon) {
  ViewBox out;
  for (const Point3 &p : polygon) out.add(p.x, p.y);
  return out;
}

// The negated form makes a box with a NaN limit count as empty too. A flat box with equal limits
// is not empty.
bool emptyBox(const BBox &box) { return !(box.minX <= box.maxX && box.minY <= box.maxY && box.minZ <= box.maxZ); }

// Every edge of the polygon runs along an edge of its box: the region is the box (a window).
bool isOwnBox(const std::vector<Point3> &polygon, const ViewBox &box) {
  // The tolerance grows with the box but is at least 1e-9. A box whose longer side is 2000 gives
  // 2e-6.
  const double eps = 1e-9 * std::max({1.0, box.maxX - box.minX, box.maxY - box.minY});
  auto on = [eps](double v, double edge) { return std::fabs(v - edge) <= eps; };
  // The modulo closes the polygon. A repeated closing point makes an edge of no length, which
  // passes as long as it lies on the border. An empty polygon would pass as well, so the caller
  // checks for three points first.
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point3 &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
    const bool vertical = on(a.x, b.x) && (on(a.x, box.minX) || on(a.x, box.maxX));
    const bool horizontal = on(a.y, b.y) && (on(a.y, box.minY) || on(a.y, box.maxY));
    if (!vertical && !horizontal) return false;
  }
  return true;
}

}  // namespace

// The foot of the perpendicular is clamped to the segment, so beyond an end the distance is taken
// to that end. For (0,0) to (10,0) and the point (13,4), 1.3 becomes 1 and the distance is 5. A
// segment of no length keeps t = 0 and measures to its first point.
double modelScreenDistanceToSegment(double ax, double ay, double bx, double by, double px, double py,
                                    double *param) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0);
  if (param != nullptr) *param = t;
  return std::hypot(ax + t * dx - px, ay + t * dy - py);
}

std::string CModelDisplay::GetTypeName(int type) {
  // The type may carry several bits, and the first match wins. One with both the circle and the
  // curve bit, and none listed earlier, gets the circle's name. With no known bit the name is
  // empty.
  for (const TypeName &entry : kTypeNames) {
    if ((type & entry.bit) != 0) {
      return StringTableGet(entry.stringId);
    }
  }
  return "";
}

void CModelDisplay::GetDrawingAttributes(DrawingAttributes *out) const {
  out->startPoints = m_settings.startPoints;
  out->directions = m_settings.directions;
  out->tolerance = m_pView != nullptr ? m_pView->GetPickTolerance() : g_toleranceTable.values[7];
  // The negated test also catches NaN, so whatever the view reports, an unusable tolerance is
  // replaced by the table's value before anything is stroked with it.
  if (!(out->tolerance > 0.0)) out->tolerance = g_toleranceTable.values[7];
}

void CModelDisplay::GetSelectionColor(uint8_t out[3]) const {
  for (int i = 0; i < 3; ++i) out[i] = m_settings.selection[i];
}

void CModelDisplay::GetBackgroundColor(uint8_t out[3]) const {
  for (int i = 0; i < 3; ++i) out[i] = m_settings.background[i];
}

// The background flag beats the selected flag, so with both set the background colour is used. The
// object's own colour is left for when neither is set.
void CModelDisplay::ChooseColor(int flags, const uint8_t own[3], uint8_t out[3]) const {
  const uint8_t *from = (flags & MODEL_DRAW_BACKGROUND) != 0 ? m_settings.background
                        : (flags & MODEL_DRAW_SELECTED) != 0 ? m_settings.selection
                                                             : own;
  for (int i = 0; i < 3; ++i) out[i] = from[i];
}

// The distance is cut to whole pixels, so 4.9 becomes 4. Callers check m_pView before they call
// this.
int CModelDisplay::PixelDistance(const Point3 &p, const PickPoint &pick) const {
  double x = 0.0;
  double y = 0.0;
  m_pView->WorldToScreen(p, &x, &y);
  return int(std::hypot(x - pick.x, y - pick.y));
}

// Stops at the first segment near enough, so the distance on a hit belongs to that segment and not
// to the nearest one. On a miss it is that of the last segment tested, or -1 if nothing was
// measured.
bool CModelDisplay::HitTestTrace(const ElemArray *points, const PickPoint &pick, double *distance) const {
  *distance = -1.0;
  if (m_pView == nullptr || points == nullptr || points->count < 1) return false;
  const auto *p = static_cast<const Point3 *>(points->data);
  // A single point has no segment, so the loop below would not test it.
  if (points->count == 1) {
    const int d = PixelDistance(p[0], pick);
    *distance = d;
    return d < MODEL_HIT_PIXELS;
  }
  double ax = 0.0;
  double ay = 0.0;
  m_pView->WorldToScreen(p[0], &ax, &ay);
  for (int i = 1; i < points->count; ++i) {
    double bx = 0.0;
    double by = 0.0;
    m_pView->WorldToScreen(p[i], &bx, &by);
    double t = 0.0;
    const int d = int(modelScreenDistanceToSegment(ax, ay, bx, by, pick.x, pick.y, &t));
    *distance = d;
    if (d < MODEL_HIT_PIXELS) return true;
    // The end of this segment starts the next one, so each point is projected only once.
    ax = bx;
    ay = by;
  }
  return false;
}

// Goes through all triangles and keeps the smallest depth, because the first one under the pick
// may lie behind another. Without a hit the distance stays DBL_MAX.
bool CModelDisplay::HitTestMesh(const Mesh *mesh, const PickPoint &pick, double *distance) const {
  *distance = DBL_MAX;
  if (m_pView == nullptr || mesh == nullptr) return false;
  double vx = 0.0;
  double vy = 0.0;
  m_pView->ScreenToView(pick.x, pick.y, &vx, &vy);
  Point3 onPlane{};
  m_pView->ViewToWorld(vx, vy, &onPlane);
  Point3 d{};
  m_pView->GetViewDirection(&d);
  // The pick moved towards the viewer by the scene radius, so depths grow into the scene.
  const double radius = m_pView->GetSceneRadius();
  const Point3 from{onPlane.x - d.x * radius, onPlane.y - d.y * radius, onPlane.z - d.z * radius};
  const Point3 pickView{vx, vy, 0.0};
  bool hit = false;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle &tri = mesh->triangles[i];
    if ((tri.flags & MESH_TRIANGLE_DELETED) != 0) continue;
    MeshVertex *corners[3] = {};
    if (meshGetTriangleCorners(&tri, corners) != 0) continue;
    const Point3 &n = tri.normal;
    const double dn = d.x * n.x + d.y * n.y + d.z * n.z;
    if (std::fabs(dn) < 1e-14) continue;   // seen edge-on: no depth
    Point3 projected[3];
    for (int k = 0; k < 3; ++k) m_pView->WorldToView(corners[k]->position, &projected[k]);
    // The triangle test works in the view plane, where the pick has z = 0, so the corners are
    // flattened to match. Depth comes from the world positions below.
    for (Point3 &q : projected) q.z = 0.0;
    int inside = 0;
    TRIPointInTriangleXY(&pickView, projected, &inside);
    if (inside == 0) continue;
    const Point3 &q = corners[0]->position;
    // Depth along the view direction to the triangle's plane. With direction {0,0,-1}, from at z =
    // 100 and a triangle at z = 20 with normal {0,0,1}, dn is -1 and the depth 80; a triangle at z
    // = 50 gives 50 and wins. Flipping the normal changes the sign of both products, so its facing
    // makes no difference.
    const double depth = std::fabs(((from.x - q.x) * n.x + (from.y - q.y) * n.y + (from.z - q.z) * n.z) / dn);
    if (depth < *distance) *distance = depth;
    hit = true;
  }
  return hit;
}

CModelDisplay::RegionQuery::RegionQuery(const CModelDisplay &display, const Trace *region)
    : m_display(display), m_previousRegion(display.m_queryRegion), m_previousOutline(std::move(display.m_queryOutline)) {
  // Cleared first because the old outline has been moved away. If a nested query used the same
  // region, RegionOutline would otherwise find it as current and return the emptied outline.
  display.m_queryRegion = nullptr;
  std::vector<Point3> made;
  display.RegionOutline(region, &made);
  display.m_queryOutline = std::move(made);
  // Set only when the outline is in place, since from here on a matching pointer means the stored
  // polygon is used. The region and the view must not change while the query lives.
  display.m_queryRegion = region;
}

// Puts back what the constructor found, so queries can nest. They have to end in the reverse order
// of their creation.
CModelDisplay::RegionQuery::~RegionQuery() {
  m_display.m_queryRegion = m_previousRegion;
  m_display.m_queryOutline = std::move(m_previousOutline);
}

// Returns either the stored outline or *made, so made must outlive the use of the reference. A
// region is recognised by its address, not its shape. The polygon is empty when there is no view
// or region or when stroking fails.
const std::vector<Point3> &CModelDisplay::RegionOutline(const Trace *region, std::vector<Point3> *made) const {
  if (region != nullptr && region == m_queryRegion) return m_queryOutline;
  made->clear();
  if (m_pView == nullptr || region == nullptr) return *made;
  DrawingAttributes attributes{};
  GetDrawingAttributes(&attributes);
  *made = regionInView(*m_pView, region, attributes.tolerance);
  return *made;
}

// Works out the box for callers that have none at hand; the overload uses it only for its
// shortcuts.
bool CModelDisplay::IsTraceInRegion(const Trace *trace, const Trace *region) const {
  if (trace == nullptr) return false;
  BBox box{};
  bsInitBox(&box);
  traceGetBBox(trace, &box);
  return IsTraceInRegion(trace, region, box);
}

// A trace is in the region when all its stroked points are inside the outline. The box of the
// whole trace can settle the question before any stroking; an empty box just skips these
// shortcuts.
bool CModelDisplay::IsTraceInRegion(const Trace *trace, const Trace *region, const BBox &wholeBox) const {
  if (m_pView == nullptr || trace == nullptr || region == nullptr) return false;
  DrawingAttributes attributes{};
  GetDrawingAttributes(&attributes);
  std::vector<Point3> made;
  const std::vector<Point3> &polygon = RegionOutline(region, &made);
  if (polygon.size() < 3) return false;
  if (!emptyBox(wholeBox) && trace->used != nullptr) {
    const ViewBox outline = viewBoxOf(polygon), box = viewBoxOf(*m_pView, wholeBox);
    // Nothing in the trace can be inside if its box in the view does not even meet the outline's
    // box.
    if (box.misses(outline)) return false;
    const double margin = 1e-9 * std::max({1.0, outline.maxX - outline.minX, outline.maxY - outline.minY});
    // Being within the outline's box is enough only when the region is that box. In an L-shaped
    // region the trace could lie in the notch, so other shapes go on to the point test.
    if (box.within(outline, margin) && isOwnBox(polygon, outline)) return true;
  }
  ElemArray *points = nullptr;
  if (arrayCreateElem(int(sizeof(Point3)), 64, 64, &points) != 0) return false;
  // A trace that strokes to no points must not count as inside, as the loop below would find
  // nothing against it.
  bool inside = modelStrokeTrace(attributes.tolerance, trace, points) == 0 && points->count > 0;
  const auto *p = static_cast<const Point3 *>(points->data);
  for (int i = 0; inside && i < points->count; ++i) {
    Point3 v{};
    m_pView->WorldToView(p[i], &v);
    inside = insidePolygon(polygon, v.x, v.y);
  }
  arrayFree(points);
  return inside;
}

bool CModelDisplay::IsMeshInRegion(const Mesh *mesh, const Trace *region) const {
  if (m_pView == nullptr || mesh == nullptr || region == nullptr) return false;
  std::vector<Point3> made;
  const std::vector<Point3> &polygon = RegionOutline(region, &made);
  // The box serves only to refuse early here; acceptance comes from the vertices one by one.
  if (polygon.size() >= 3 && !emptyBox(mesh->box) && viewBoxOf(*m_pView, mesh->box).misses(viewBoxOf(polygon))) {
    return false;
  }
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex &vertex = mesh->vertices[i];
    if ((vertex.flags & MESH_VERTEX_DELETED) != 0) continue;
    Point3 v{};
    m_pView->WorldToView(vertex.position, &v);
    // The first vertex outside decides. With fewer than three outline points the first live vertex
    // gives false, while a mesh whose vertices are all deleted reaches the end and gives true.
    if (polygon.size() < 3 || !insidePolygon(polygon, v.x, v.y)) return false;
  }
  return true;
}

namespace {

// Every snap candidate of the mode bits in the order the pick offers them.
template <class Offer> void forEachSnapCandidate(int mode, const Trace *trace, Offer &&offer) {
  // The segment loop offers only the first point p0 of each segment, so this point is offered
  // besides them. Coming first, it wins ties in the pick.
  if ((mode & MODEL_SNAP_END) != 0) {
    Point3 end{};
    Point3 tangent{};
    traceGetEndFrame(1, trace, &end, &tangent);
    offer(end, MODEL_SNAP_END);
  }
  // The centroid is a centre candidate for closed traces only, and needs more than two nodes. Arcs
  // and circles add their own centres in the loop.
  if ((mode & MODEL_SNAP_CENTRE) != 0 && ringCount(trace) > 2 && traceIsClosed(trace) == 1) {
    Point3 centroid{};
    if (traceGetCentroid(trace, &centroid) == 0) offer(centroid, MODEL_SNAP_CENTRE);
  }
  // A null cursor starts the walk at the beginning, and traceNextSegment moves it on. The loop
  // ends at the first result other than 1.
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (traceNextSegment(trace, &cursor, &seg) == 1) {
    if ((mode & MODEL_SNAP_END) != 0) offer(positionOf(seg.p0), MODEL_SNAP_END);
    if ((mode & MODEL_SNAP_MID) != 0 && seg.kind != TRACE_SEG_POINT) {
      Point3 mid{};
      if (traceSegmentGetMidPoint(&seg, &mid) == 0) offer(mid, MODEL_SNAP_MID);
    }
    // Quadrant points and centres are asked for only on arcs and circles, the segments that p0, p1
    // and p2 describe as round.
    const bool round = seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE;
    if (round && (mode & MODEL_SNAP_QUADRANT) != 0) {
      Point3 quadrants[4];
      int count = 0;
      if (traceArcGetQuadrantPoints(seg.p0, seg.p1, seg.p2, quadrants, &count) == 0) {
        for (int k = 0; k < count; ++k) offer(quadrants[k], MODEL_SNAP_QUADRANT);
      }
    }
    if (round && (mode & MODEL_SNAP_CENTRE) != 0) {
      Point3 centre{};
      if (traceGetArcCenter(seg.p0, seg.p1, seg.p2, &centre) == 0) offer(centre, MODEL_SNAP_CENTRE);
    }
  }
}

}  // namespace

// Writes only distance, point and kind, and only when a candidate is found; other fields of the
// result stay as the caller had them.
bool CModelDisplay::PickNearestOnTrace(int mode, const PickPoint &pick, const Trace *trace, PickResult *out) const {
  if (m_pView == nullptr || trace == nullptr || trace->used == nullptr) return false;
  int best = 100000;
  bool found = false;
  Point3 bestPoint{};
  int bestKind = 0;
  forEachSnapCandidate(mode, trace, [&](const Point3 &p, int kind) {
    const int d = PixelDistance(p, pick);
    // The comparison is strict, so the candidate offered first wins a tie. Distances are whole
    // pixels, so 3.2 and 3.9 tie at 3. A candidate 100000 or more pixels away is not taken.
    if (d < best) {
      best = d;
      bestPoint = p;
      bestKind = kind;
      found = true;
    }
  });
  if (!found) return false;
  out->distance = best;
  out->point = bestPoint;
  out->kind = bestKind;
  return true;
}

bool CModelDisplay::GetSnapBox(const Trace *trace, BBox *box) {
  if (trace == nullptr || trace->used == nullptr) return false;
  bool any = false;
  // All mode bits are set, so the box holds the candidates of whichever mode a later pick uses. It
  // is in world coordinates and needs no view.
  forEachSnapCandidate(~0, trace, [&](const Point3 &p, int) {
    // The first candidate starts the box, so the caller's old limits do not mix in. Without
    // candidates the box is left untouched.
    if (!any) {
      *box = {p.x, p.y, p.z, p.x, p.y, p.z};
      any = true;
      return;
    }
    box->minX = std::min(box->minX, p.x);
    box->minY = std::min(box->minY, p.y);
    box->minZ = std::min(box->minZ, p.z);
    box->maxX = std::max(box->maxX, p.x);
    box->maxY = std::max(box->maxY, p.y);
    box->maxZ = std::max(box->maxZ, p.z);
  });
  return any;
}

// Measures to the screen rectangle around the projected corners and gives 0 inside it. For x from
// 100 to 200, y from 50 to 80 and a pick at (210,60) the result is 10. The caller must have a view
// set.
double CModelDisplay::PixelDistanceToBox(const BBox &box, const PickPoint &pick) const {
  double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
  // In a flat box the four corners with the z bit set would repeat the first four.
  const int corners = box.minZ == box.maxZ ? 4 : 8;
  for (int corner = 0; corner < corners; ++corner) {
    const Point3 p{(corner & 1) != 0 ? box.maxX : box.minX, (corner & 2) != 0 ? box.maxY : box.minY,
                   (corner & 4) != 0 ? box.maxZ : box.minZ};
    double x = 0.0;
    double y = 0.0;
    m_pView->WorldToScreen(p, &x, &y);
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // At most one of the two differences is positive, the one on the side where the pick lies
  // outside; 0 covers a pick between the limits.
  const double dx = std::max({x0 - pick.x, 0.0, pick.x - x1});
  const double dy = std::max({y0 - pick.y, 0.0, pick.y - y1});
  return std::hypot(dx, dy);
}

bool CModelDisplay::PickNearestOnMesh(const PickPoint &pick, const Mesh *mesh, PickResult *out) const {
  if (m_pView == nullptr || mesh == nullptr) return false;
  double best = 1000000.0;
  int bestIndex = -1;
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex &vertex = mesh->vertices[i];
    // Only feature vertices can be snapped to, so the inner vertices of a smooth area do not
    // attract the pick.
    if ((vertex.flags & MESH_VERTEX_DELETED) != 0 || meshIsFeatureVertex(&vertex) != 1) continue;
    double x = 0.0;
    double y = 0.0;
    m_pView->WorldToScreen(vertex.position, &x, &y);
    // The larger of the two offsets counts here, not the straight distance of PixelDistance, and
    // it is not cut to whole pixels: offsets 3 and 4 give 4, not 5.
    const double d = std::max(std::fabs(x - pick.x), std::fabs(y - pick.y));
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  if (bestIndex < 0) return false;
  // Filled only after a vertex is found. Unlike the trace pick this also records the pick, the
  // mesh and the object type.
  out->window = pick;
  out->distance = best;
  out->point = mesh->vertices[bestIndex].position;
  out->kind = MODEL_SNAP_END;
  out->pEngine = mesh;
  out->objectType = MODEL_TYPE_SURFACE;
  return true;
}

// Applies no distance limit: true means only that the intersection can be offered, and the caller
// has to judge the returned distance. The mode is not consulted.
bool CModelDisplay::PickIntersection(int /*mode*/, const PickPoint &pick, const IntersectionPair *pair,
                                     PickResult *out) const {
  if (m_pView == nullptr || pair == nullptr || pair->a == nullptr || pair->b == nullptr) return false;
  for (const MCurve *curve : {pair->a, pair->b}) {
    // Both curves must be out of the trash and on a visible layer; if either is not, their
    // intersection is not offered.
    if (curve->m_listState == MODEL_LIST_TRASH || curve->IsLayerHidden()) return false;
  }
  out->distance = PixelDistance(pair->point, pick);
  out->point = pair->point;
  out->kind = MODEL_SNAP_INTERSECTION;
  return true;
}
