/*
 * Builds a Voronoi diagram, its medial-axis nodes and edges, and offset curves from line segments
 * and arcs given in world coordinates. Input collects in one global state. A compute call
 * normalises it, turns arcs into chords, snaps everything to an integer grid, cleans crossings in
 * repeated passes, then builds the site tables, the diagram and the node and edge lists. Each
 * stage is derived from the one before, so adding input drops the later ones. Add input first,
 * compute the diagram next, ask for offsets last. Results come back in normalised units, not world
 * units.
 */
#include "platform/voronoi/vkit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/bs.h"
#include "core/status.h"
#include "platform/voronoi/vkitbuf.h"
#include "platform/voronoi/vkitdiagram.h"
#include "platform/voronoi/vkitoffset.h"
#include "platform/voronoi/vkitsnap.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Grid steps per normalised unit.
constexpr double kGrid = 1073741824.0;  // 2^30
// Cleaning passes before crossing input is given up.
constexpr int kMaxPasses = 8;
// Most chords an arc is split into.
constexpr int32_t kMaxChords = 1 << 16;
// Vertices this close to a point site (normalised) are that point.
constexpr double kOnPoint = 1e-12;

enum : int32_t { INPUT_SEGMENT = 0, INPUT_ARC = 1 };

// One segment or arc in world units, kept as given so the grid can be rebuilt from it. For
// segments the centre and orientation are 0; for arcs orientation is 1 for counter-clockwise and
// -1 for clockwise.
struct InputItem {
  int32_t kind;
  double x0, y0, x1, y1, cx, cy;
  int32_t orientation;
};

// Grid end points of an arc, to find them in the point table.
struct ArcEnds {
  int32_t x0, y0, x1, y1;
};

struct GridKey {
  int32_t x, y;
};

// Orders by x, then y, so (1, 9) comes before (2, 0). The sort in buildSites and the binary search
// in pointIndex must use this same order.
bool keyLess(const GridKey &a, const GridKey &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// The members fall into three lifetimes: the input and its box, the snapped grid with its arcs,
// and the tables, diagram and offsets built from that grid. freeGrid and freeDiagram release the
// last two separately, so a new buffer has to join the function that matches its lifetime, and
// vkitHasData as well.
struct Kit {
  VkitBuf<InputItem> input;
  double minX, minY, maxX, maxY;
  int hasBox;
  // Normalised = (world - shift) * scale, and a grid coordinate is that times kGrid.
  double scale, shiftX, shiftY;
  double comparisonScale;
  double chordTolerance;  // world
  // The snapped input between cleaning passes.
  VkitBuf<VkitGridSegment> grid;
  // Runs parallel to arcs: entry i holds the snapped ends of arc i.
  VkitBuf<ArcEnds> arcEnds;
  // Set once the grid matches the current input; later passes then go on from the cleaned grid
  // instead of snapping again.
  int gridReady;
  // Passes in a row that still had to split segments; cleared by success and by freeGrid.
  int passes;
  // Sites and diagram.
  VkitBuf<VkitArc> arcs;
  VkitBuf<GridKey> keys;
  VkitBuf<VkitPoint> points;
  // For each point, the arc it is an inner chord joint of, or -1. The arc's own ends are not
  // entered for that arc.
  VkitBuf<int32_t> pointArc;
  // For each point, the first segment in grid order that touches it.
  VkitBuf<int32_t> pointSegment;
  VkitBuf<VkitSegment> segments;
  VkitDiagram diagram;
  int hasDiagram;
  VkitBuf<VkitNode> nodes;
  VkitBuf<VkitEdge> edges;
  VkitOffsets offsets;
};

Kit g_vkit{};

void freeOffsets() { vkitoffsetFree(&g_vkit.offsets); }

// Leaves the grid and the arcs alone, because computePass calls this at the start of every pass
// and the cleaning must carry on from the last result. Offsets go too, since they are derived from
// the diagram.
void freeDiagram() {
  freeOffsets();
  vkitbufFree(&g_vkit.keys);
  vkitbufFree(&g_vkit.points);
  vkitbufFree(&g_vkit.pointArc);
  vkitbufFree(&g_vkit.pointSegment);
  vkitbufFree(&g_vkit.segments);
  vkitdiagramFree(&g_vkit.diagram);
  vkitbufFree(&g_vkit.nodes);
  vkitbufFree(&g_vkit.edges);
  g_vkit.hasDiagram = 0;
}

// Arcs are freed here and not with the diagram because addArcChords makes them together with their
// chords, and the chords refer to them by index.
void freeGrid() {
  vkitbufFree(&g_vkit.grid);
  vkitbufFree(&g_vkit.arcEnds);
  vkitbufFree(&g_vkit.arcs);
  g_vkit.gridReady = 0;
  g_vkit.passes = 0;
}

void resetBox() {
  g_vkit.minX = g_vkit.minY = g_vkit.maxX = g_vkit.maxY = 0.0;
  g_vkit.hasBox = 0;
}

// The first point sets both corners; merging it with the zeroed box would wrongly pull the origin
// in.
void extendBox(double x, double y) {
  if (!g_vkit.hasBox) {
    g_vkit.minX = g_vkit.maxX = x;
    g_vkit.minY = g_vkit.maxY = y;
    g_vkit.hasBox = 1;
    return;
  }
  g_vkit.minX = std::min(g_vkit.minX, x);
  g_vkit.maxX = std::max(g_vkit.maxX, x);
  g_vkit.minY = std::min(g_vkit.minY, y);
  g_vkit.maxY = std::max(g_vkit.maxY, y);
}

bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Counter-clockwise sweep from angle a to angle b in (0, 2 pi]; equal angles give 2 pi.
double sweepCCW(double a, double b) {
  double s = b - a;
  while (s <= 0.0) s += 2.0 * kPi;
  while (s > 2.0 * kPi) s -= 2.0 * kPi;
  return s;
}

// Rounds to the nearest grid step and clamps before the cast, since converting an out-of-range
// double to int32_t is undefined. Equal world points give equal grid points, which is how touching
// input comes to share a site.
int32_t snap(double world, double shift) {
  double g = std::nearbyint((world - shift) * g_vkit.scale * kGrid);
  g = std::min<double>(VKIT_GRID_LIMIT, std::max<double>(-VKIT_GRID_LIMIT, g));
  return int32_t(g);
}

int pushGridSegment(double x0, double y0, double x1, double y1, int32_t arc) {
  VkitGridSegment s{snap(x0, g_vkit.shiftX), snap(y0, g_vkit.shiftY), snap(x1, g_vkit.shiftX),
                    snap(y1, g_vkit.shiftY), arc, -1, -1};
  // Input that collapses to one grid point is dropped without an error; a zero-length segment has
  // no normal, and buildSites divides by the length.
  if (s.x0 == s.x1 && s.y0 == s.y1) return ST_OK;
  return vkitbufPush(&g_vkit.grid, s);
}

// Chords of one input arc within a tenth of the machining tolerance, in the arc's direction.
int addArcChords(const InputItem &a) {
  // The two end points may lie at slightly different distances from the centre, so the mean is
  // used as the radius.
  const double r0 = std::hypot(a.x0 - a.cx, a.y0 - a.cy), r1 = std::hypot(a.x1 - a.cx, a.y1 - a.cy);
  const double radius = 0.5 * (r0 + r1);
  const double t0 = std::atan2(a.y0 - a.cy, a.x0 - a.cx), t1 = std::atan2(a.y1 - a.cy, a.x1 - a.cx);
  const bool full = a.x0 == a.x1 && a.y0 == a.y1;
  // The sweep is always positive: a clockwise arc is measured from its end to its start, and the
  // direction is applied when the chord points are placed. Equal ends mean a full circle.
  const double sweep = full ? 2.0 * kPi : (a.orientation == 1 ? sweepCCW(t0, t1) : sweepCCW(t1, t0));
  const int32_t arcIndex = g_vkit.arcs.count;

  VkitArc arc{};
  // The point indices are unknown until buildSites has numbered the points.
  arc.start = arc.end = -1;
  arc.cx = (a.cx - g_vkit.shiftX) * g_vkit.scale;
  arc.cy = (a.cy - g_vkit.shiftY) * g_vkit.scale;
  arc.radius = radius * g_vkit.scale;
  arc.orientation = a.orientation;
  int status = vkitbufPush(&g_vkit.arcs, arc);
  if (status != ST_OK) return status;
  // Stored counter-clockwise: a clockwise arc runs from its end to its start.
  const ArcEnds ends = a.orientation == 1
                           ? ArcEnds{snap(a.x0, g_vkit.shiftX), snap(a.y0, g_vkit.shiftY), snap(a.x1, g_vkit.shiftX),
                                     snap(a.y1, g_vkit.shiftY)}
                           : ArcEnds{snap(a.x1, g_vkit.shiftX), snap(a.y1, g_vkit.shiftY), snap(a.x0, g_vkit.shiftX),
                                     snap(a.y0, g_vkit.shiftY)};
  status = vkitbufPush(&g_vkit.arcEnds, ends);
  if (status != ST_OK) return status;

  const double tol = g_vkit.chordTolerance;
  int64_t n;
  if (tol >= radius) {
    n = int64_t(std::ceil(sweep / (0.5 * kPi)));
  } else {
    // A chord spanning angle s strays from its arc by radius * (1 - cos(s / 2)); setting that
    // equal to tol gives this step. With tol / radius = 0.01 the step is about 0.283, so a full
    // circle takes 23 chords. If tol reaches the radius, the branch above uses quarter turns
    // instead.
    const double step = 2.0 * std::acos(1.0 - tol / radius);
    n = int64_t(std::ceil(sweep / step));
  }
  // Chords much shorter than the grid step would only vanish.
  const double gridSteps = sweep * radius * g_vkit.scale * kGrid / 8.0;
  if (double(n) > gridSteps) n = int64_t(gridSteps);
  n = std::max<int64_t>(1, std::min<int64_t>(n, kMaxChords));
  status = vkitbufReserve(&g_vkit.grid, int64_t(g_vkit.grid.count) + n);
  if (status != ST_OK) return status;
  const double direction = a.orientation == 1 ? 1.0 : -1.0;
  double px = a.x0, py = a.y0;
  for (int64_t i = 1; i <= n; ++i) {
    // The last chord ends on the given end point, not on a computed one, so rounding in cos and
    // sin cannot open a gap to the next input item.
    double qx = a.x1, qy = a.y1;
    if (i < n) {
      const double t = t0 + direction * sweep * double(i) / double(n);
      qx = a.cx + radius * std::cos(t);
      qy = a.cy + radius * std::sin(t);
    }
    status = pushGridSegment(px, py, qx, qy, arcIndex);
    if (status != ST_OK) return status;
    px = qx;
    py = qy;
  }
  return ST_OK;
}

// Normalises the input and snaps it to the grid.
int buildGrid() {
  freeGrid();
  g_vkit.scale = 1.0;
  g_vkit.shiftX = g_vkit.shiftY = 0.0;
  // Set before the early returns, because an empty grid is a valid result for empty input or input
  // without extent. freeGrid clears it again on failure.
  g_vkit.gridReady = 1;
  if (!g_vkit.hasBox || g_vkit.input.count == 0) return ST_OK;
  const double extent = std::max(g_vkit.maxX - g_vkit.minX, g_vkit.maxY - g_vkit.minY);
  g_vkit.shiftX = 0.5 * (g_vkit.minX + g_vkit.maxX);
  g_vkit.shiftY = 0.5 * (g_vkit.minY + g_vkit.maxY);
  if (!(extent > 0.0) || !std::isfinite(extent)) return ST_OK;
  // A power of two, and a shift on the grid, so that input on a binary grid snaps exactly.
  g_vkit.scale = std::ldexp(1.0, -std::ilogb(extent) - 1);
  const double step = 1.0 / (g_vkit.scale * kGrid);
  g_vkit.shiftX = std::nearbyint(g_vkit.shiftX / step) * step;
  g_vkit.shiftY = std::nearbyint(g_vkit.shiftY / step) * step;
  // Chords stay within a tenth of the machining tolerance of their arcs.
  double tol = 0.0;
  bsGetTolerance(7, &tol);
  g_vkit.chordTolerance = 0.1 * tol;
  // tol starts at 0, so a tolerance that is unset, negative or not finite ends up here and is
  // replaced by one relative to the input size.
  if (!(g_vkit.chordTolerance > 0.0) || !std::isfinite(g_vkit.chordTolerance)) g_vkit.chordTolerance = 1e-7 * extent;
  int status = vkitbufReserve(&g_vkit.grid, g_vkit.input.count);
  for (int32_t i = 0; i < g_vkit.input.count && status == ST_OK; ++i) {
    const InputItem &item = g_vkit.input.data[i];
    if (item.kind == INPUT_SEGMENT)
      status = pushGridSegment(item.x0, item.y0, item.x1, item.y1, -1);
    else
      status = addArcChords(item);
  }
  if (status != ST_OK) freeGrid();
  return status;
}

// Binary search in the sorted, duplicate-free keys; the position found is the point's index in all
// the point tables. Gives -1 if no segment ends at that grid point.
int32_t pointIndex(int32_t x, int32_t y) {
  const GridKey key{x, y};
  const GridKey *begin = g_vkit.keys.data, *end = g_vkit.keys.data + g_vkit.keys.count;
  const GridKey *at = std::lower_bound(begin, end, key, keyLess);
  if (at == end || at->x != x || at->y != y) return -1;
  return int32_t(at - g_vkit.keys.data);
}

// Point and segment tables of the cleaned grid input.
int buildSites() {
  VkitBuf<VkitGridSegment> &grid = g_vkit.grid;
  // Every segment adds two ends, so the loop below can write without checking capacity. The count
  // relies on freeDiagram having emptied the tables before this pass.
  int status = vkitbufReserve(&g_vkit.keys, 2 * int64_t(grid.count));
  if (status != ST_OK) return status;
  for (int32_t i = 0; i < grid.count; ++i) {
    g_vkit.keys.data[g_vkit.keys.count++] = GridKey{grid.data[i].x0, grid.data[i].y0};
    g_vkit.keys.data[g_vkit.keys.count++] = GridKey{grid.data[i].x1, grid.data[i].y1};
  }
  std::sort(g_vkit.keys.data, g_vkit.keys.data + g_vkit.keys.count, keyLess);
  const GridKey *last = std::unique(g_vkit.keys.data, g_vkit.keys.data + g_vkit.keys.count,
                                    [](const GridKey &a, const GridKey &b) { return a.x == b.x && a.y == b.y; });
  g_vkit.keys.count = int32_t(last - g_vkit.keys.data);
  const int32_t n = g_vkit.keys.count;
  if ((status = vkitbufReserve(&g_vkit.points, n)) != ST_OK) return status;
  if ((status = vkitbufReserve(&g_vkit.pointArc, n)) != ST_OK) return status;
  if ((status = vkitbufReserve(&g_vkit.pointSegment, n)) != ST_OK) return status;
  if ((status = vkitbufReserve(&g_vkit.segments, grid.count)) != ST_OK) return status;
  for (int32_t p = 0; p < n; ++p) {
    // Dividing a 32-bit integer by a power of two is exact in a double, so points keep their grid
    // position without rounding.
    g_vkit.points.data[p] = VkitPoint{g_vkit.keys.data[p].x / kGrid, g_vkit.keys.data[p].y / kGrid};
    g_vkit.pointArc.data[p] = -1;
    g_vkit.pointSegment.data[p] = -1;
  }
  g_vkit.points.count = g_vkit.pointArc.count = g_vkit.pointSegment.count = n;
  for (int32_t a = 0; a < g_vkit.arcs.count; ++a) {
    const ArcEnds &e = g_vkit.arcEnds.data[a];
    // Rewritten on each build, since the point numbers depend on the cleaned grid.
    g_vkit.arcs.data[a].start = pointIndex(e.x0, e.y0);
    g_vkit.arcs.data[a].end = pointIndex(e.x1, e.y1);
  }
  for (int32_t i = 0; i < grid.count; ++i) {
    VkitGridSegment &g = grid.data[i];
    g.start = pointIndex(g.x0, g.y0);
    g.end = pointIndex(g.x1, g.y1);
    const VkitPoint &p = g_vkit.points.data[g.start], &q = g_vkit.points.data[g.end];
    const double dx = q.x - p.x, dy = q.y - p.y, l = std::hypot(dx, dy);
    VkitSegment s{};
    s.start = g.start;
    s.end = g.end;
    // Unit normal to the left of the direction of travel, with nx * x + ny * y + c = 0 on the line
    // and positive values on the left. A segment from (0, 0.25) to (0.5, 0.25) gets normal (0, 1)
    // and c = -0.25, so a point at y = 0.5 gives 0.25.
    s.nx = -dy / l;
    s.ny = dx / l;
    s.c = -(s.nx * p.x + s.ny * p.y);
    s.arc = g.arc;
    g_vkit.segments.data[g_vkit.segments.count++] = s;
    for (int32_t end : {g.start, g.end}) {
      if (g_vkit.pointSegment.data[end] < 0) g_vkit.pointSegment.data[end] = i;
      // Marks inner chord joints only. The arc's real ends stay point sites of their own, because
      // other input can meet there. If several arcs share a joint, the first one keeps it.
      if (g.arc >= 0 && g_vkit.pointArc.data[end] < 0 && end != g_vkit.arcs.data[g.arc].start &&
          end != g_vkit.arcs.data[g.arc].end)
        g_vkit.pointArc.data[end] = g.arc;
    }
  }
  return ST_OK;
}

double distanceToSite(const VkitCell &cell, double x, double y) {
  if (cell.siteType == VKIT_CELL_POINT) {
    const VkitPoint &p = g_vkit.points.data[cell.site];
    return std::hypot(x - p.x, y - p.y);
  }
  const VkitSegment &s = g_vkit.segments.data[cell.site];
  const VkitPoint &a = g_vkit.points.data[s.start], &b = g_vkit.points.data[s.end];
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
  // Clamping keeps the foot point on the segment. For (0, 0) to (1, 0) and the point (1.3, 0.4), t
  // drops from 1.3 to 1 and the distance is 0.5, measured to the end point.
  t = std::min(1.0, std::max(0.0, t));
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Nodes with their clearances and the edge list of the medial-axis walk.
int buildNodesAndEdges() {
  const VkitDiagram &d = g_vkit.diagram;
  int status = vkitbufReserve(&g_vkit.nodes, d.vertexCount);
  if (status != ST_OK) return status;
  for (int32_t v = 0; v < d.vertexCount; ++v) {
    VkitNode node{d.vertices[v].x / kGrid, d.vertices[v].y / kGrid, HUGE_VAL};
    const int32_t first = d.vertices[v].incident;
    // Bounds the walk around the vertex, so that it ends even if the links never lead back to the
    // first edge.
    int32_t e = first, guard = d.edgeCount;
    int32_t nearest = -1;
    double nearestDistance = HUGE_VAL;
    do {
      const VkitCell &cell = d.cells[d.edges[e].cell];
      const double dist = distanceToSite(cell, node.x, node.y);
      // The clearance is the smallest distance to the sites of the cells met around the vertex.
      node.clearance = std::min(node.clearance, dist);
      if (cell.siteType == VKIT_CELL_POINT && dist < nearestDistance) {
        nearestDistance = dist;
        nearest = cell.site;
      }
      const int32_t prev = d.edges[e].prev;
      // Half-edges are stored in pairs 2k and 2k + 1, so ^ 1 gives the twin. The twin of the
      // previous edge is the next one leaving this vertex; a negative prev ends the walk.
      e = prev < 0 ? -1 : prev ^ 1;
    } while (e >= 0 && e != first && guard-- > 0);
    // Puts the node exactly on the site with clearance 0, so rounding leaves no tiny positive
    // value. A grid step is about 9.3e-10, far above kOnPoint, so two different points cannot both
    // qualify.
    if (nearest >= 0 && nearestDistance < kOnPoint) {
      node.x = g_vkit.points.data[nearest].x;
      node.y = g_vkit.points.data[nearest].y;
      node.clearance = 0.0;
    }
    g_vkit.nodes.data[g_vkit.nodes.count++] = node;
  }
  const int32_t pairs = d.edgeCount / 2;
  if (pairs == 0) return ST_OK;
  if ((status = vkitbufReserve(&g_vkit.edges, int64_t(VKIT_FIRST_EDGE) + pairs)) != ST_OK) return status;
  // Fills the indices below VKIT_FIRST_EDGE with placeholders, so half-edge pair k is found at
  // VKIT_FIRST_EDGE + k. They are included in vkitEdgeCount.
  for (int32_t k = 0; k < VKIT_FIRST_EDGE; ++k)
    g_vkit.edges.data[g_vkit.edges.count++] = VkitEdge{-1, -1, -1, -1, -1, -1, 1};
  // Chords of an arc and the points between them stand for the arc.
  const auto siteOf = [](const VkitCell &cell, int32_t *site, int32_t *type) {
    const int32_t arc =
        cell.siteType == VKIT_CELL_POINT ? g_vkit.pointArc.data[cell.site] : g_vkit.segments.data[cell.site].arc;
    if (arc >= 0) {
      *site = arc;
      *type = VKIT_SITE_ARC;
    } else {
      *site = cell.site;
      *type = cell.siteType == VKIT_CELL_POINT ? VKIT_SITE_POINT : VKIT_SITE_SEGMENT;
    }
  };
  for (int32_t k = 0; k < pairs; ++k) {
    const VkitHalfEdge &a = d.edges[2 * k], &b = d.edges[2 * k + 1];
    VkitEdge e{};
    e.start = a.vertex0;
    e.end = b.vertex0;
    siteOf(d.cells[a.cell], &e.site1, &e.type1);
    siteOf(d.cells[b.cell], &e.site2, &e.type2);
    // An edge lacking a vertex at either end is kept, to hold the numbering, but marked deleted.
    e.deleted = e.start < 0 || e.end < 0 ? 1 : 0;
    g_vkit.edges.data[g_vkit.edges.count++] = e;
  }
  return ST_OK;
}

// Runs one cleaning pass and, once nothing is split any more, builds the diagram. With *restart
// set to 1 and ST_OK returned there is no diagram yet and the caller must call again.
int computePass(int *restart) {
  *restart = 0;
  freeDiagram();
  int status;
  if (!g_vkit.gridReady && (status = buildGrid()) != ST_OK) return status;
  int split = 0;
  if ((status = vkitsnapClean(&g_vkit.grid, &split)) != ST_OK) {
    freeGrid();
    return status;
  }
  if (split) {
    // Splitting rounds new points to the grid, which can create new crossings, so the cleaned grid
    // must be checked again. Seven passes in a row may ask for a restart; if the eighth still
    // splits, the input is refused and the grid dropped.
    if (++g_vkit.passes < kMaxPasses) {
      *restart = 1;
      return ST_OK;
    }
    freeGrid();
    return STATUS_ERR(ST_SELF_INTERSECTION);
  }
  if ((status = buildSites()) == ST_OK &&
      (status = vkitdiagramBuild(g_vkit.grid.data, g_vkit.grid.count, &g_vkit.diagram)) == ST_OK &&
      (status = buildNodesAndEdges()) == ST_OK) {
    // Set last, so the point, segment and arc getters never expose half-built tables.
    g_vkit.hasDiagram = 1;
    g_vkit.passes = 0;
    return ST_OK;
  }
  freeDiagram();
  return status;
}

// New input makes the diagram and the snapped input stale.
void inputChanged() {
  freeDiagram();
  freeGrid();
}

// Gives null for an index out of range. The pointer goes straight into the buffer, so it must not
// be used after a call that frees or rebuilds that buffer.
template <typename T>
const T *itemAt(const VkitBuf<T> &buf, int index) {
  return index >= 0 && index < buf.count ? &buf.data[index] : nullptr;
}

}  // namespace

void vkitResetInput() {
  inputChanged();
  vkitbufFree(&g_vkit.input);
  resetBox();
  g_vkit.scale = 1.0;
  g_vkit.shiftX = g_vkit.shiftY = 0.0;
}

void vkitSetBound() {
  // Does nothing once input exists, as the box then belongs to that input and buildGrid needs it.
  if (g_vkit.input.count == 0) resetBox();
}

int vkitAddSegment(double x0, double y0, double x1, double y1) {
  if (!finite({x0, y0, x1, y1})) return STATUS_ERR(ST_BAD_ARGS);
  // Comes after the argument check, so refused values leave the current diagram intact. The box
  // grows only after the push has succeeded.
  inputChanged();
  const int status = vkitbufPush(&g_vkit.input, InputItem{INPUT_SEGMENT, x0, y0, x1, y1, 0.0, 0.0, 0});
  if (status != ST_OK) return status;
  extendBox(x0, y0);
  extendBox(x1, y1);
  return ST_OK;
}

int vkitAddArc(double x0, double y0, double x1, double y1, double cx, double cy, int orientation) {
  if (!finite({x0, y0, x1, y1, cx, cy}) || (orientation != 1 && orientation != -1)) return STATUS_ERR(ST_BAD_ARGS);
  inputChanged();
  const int status = vkitbufPush(&g_vkit.input, InputItem{INPUT_ARC, x0, y0, x1, y1, cx, cy, orientation});
  if (status != ST_OK) return status;
  extendBox(x0, y0);
  extendBox(x1, y1);
  // The arc's extreme points in x and y that lie on it.
  const double radius = 0.5 * (std::hypot(x0 - cx, y0 - cy) + std::hypot(x1 - cx, y1 - cy));
  const double t0 = std::atan2(y0 - cy, x0 - cx), t1 = std::atan2(y1 - cy, x1 - cx);
  const bool full = x0 == x1 && y0 == y1;
  const double from = orientation == 1 ? t0 : t1, sweep = full ? 2.0 * kPi : sweepCCW(from, orientation == 1 ? t1 : t0);
  for (int k = 0; k < 4; ++k) {
    const double angle = k * 0.5 * kPi;
    // An axis direction counts if it is reached within the sweep. For a counter-clockwise arc from
    // 45 to 135 degrees, 90 is 45 away and within the sweep of 90, while 0 is 315 away and is left
    // out. A direction equal to the start measures a full turn, but that end point is already in
    // the box.
    if (sweepCCW(from, angle) <= sweep || full)
      extendBox(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
  return ST_OK;
}

// With a restart pointer it runs a single pass and leaves the repetition to the caller; with null
// it loops until the diagram is done or a pass fails. The pass limit keeps the loop finite.
int vkitComputeDiagram(int *restart) {
  int again = 0;
  if (restart) return computePass(restart);
  int status;
  do {
    status = computePass(&again);
  } while (status == ST_OK && again);
  return status;
}

void vkitPrepareOffset() { freeOffsets(); }

int vkitComputeOffsets(double distance, int left, int right) {
  freeOffsets();
  // Without a diagram this succeeds and leaves no offset curves.
  if (!g_vkit.hasDiagram) return ST_OK;
  const VkitSiteTables sites{g_vkit.points.data,   g_vkit.points.count,   g_vkit.segments.data,
                            g_vkit.segments.count, g_vkit.arcs.data,     g_vkit.arcs.count,
                            g_vkit.pointArc.data,  g_vkit.pointSegment.data,
                            g_vkit.chordTolerance * g_vkit.scale};
  // The distance and the chord tolerance are world lengths and are scaled here, because the site
  // tables and nodes are normalised.
  const int status = vkitoffsetCompute(&sites, &g_vkit.diagram, g_vkit.nodes.data, distance * g_vkit.scale, left,
                                       right, &g_vkit.offsets);
  if (status != ST_OK) freeOffsets();
  return status;
}

void vkitSetComparisonScale(double scale) { g_vkit.comparisonScale = scale; }
double vkitGetComparisonScale() { return g_vkit.comparisonScale; }

// Also clears the comparison scale, which vkitResetInput keeps.
void vkitFreeAll() {
  vkitResetInput();
  g_vkit.comparisonScale = 0.0;
}

// Tests the buffer pointers and not the counts, so a buffer that is reserved but empty still
// counts as data.
int vkitHasData() {
  const Kit &k = g_vkit;
  return k.input.data || k.grid.data || k.arcEnds.data || k.arcs.data || k.keys.data || k.points.data ||
                 k.pointArc.data || k.pointSegment.data || k.segments.data || k.diagram.cells ||
                 k.diagram.vertices || k.diagram.edges || k.nodes.data || k.edges.data ||
                 k.offsets.elements.data || k.offsets.curves.data
             ? 1
             : 0;
}

// Converts results back with world = value / scale + shift. Adding input does not update these
// values; the next grid build does. Null pointers are skipped.
void vkitGetNormalisation(double *scale, double *shiftX, double *shiftY) {
  if (scale) *scale = g_vkit.scale;
  if (shiftX) *shiftX = g_vkit.shiftX;
  if (shiftY) *shiftY = g_vkit.shiftY;
}

void vkitGetInputBox(double *minX, double *minY, double *maxX, double *maxY) {
  if (minX) *minX = g_vkit.minX;
  if (minY) *minY = g_vkit.minY;
  if (maxX) *maxX = g_vkit.maxX;
  if (maxY) *maxY = g_vkit.maxY;
}

int vkitPointCount() { return g_vkit.hasDiagram ? g_vkit.points.count : 0; }
int vkitSegmentCount() { return g_vkit.hasDiagram ? g_vkit.segments.count : 0; }
// Arcs are created with the grid, before a diagram exists, and their start and end are filled in
// later, so access to them depends on hasDiagram and not on the count alone.
int vkitArcCount() { return g_vkit.hasDiagram ? g_vkit.arcs.count : 0; }
int vkitNodeCount() { return g_vkit.nodes.count; }
int vkitEdgeCount() { return g_vkit.edges.count; }
int vkitOffsetCurveCount() { return g_vkit.offsets.curves.count; }
int vkitOffsetElementCount() { return g_vkit.offsets.elements.count; }

const VkitPoint *vkitGetPoint(int index) { return g_vkit.hasDiagram ? itemAt(g_vkit.points, index) : nullptr; }
const VkitSegment *vkitGetSegment(int index) { return g_vkit.hasDiagram ? itemAt(g_vkit.segments, index) : nullptr; }
const VkitArc *vkitGetArc(int index) { return g_vkit.hasDiagram ? itemAt(g_vkit.arcs, index) : nullptr; }
const VkitNode *vkitGetNode(int index) { return itemAt(g_vkit.nodes, index); }
const VkitEdge *vkitGetEdge(int index) { return itemAt(g_vkit.edges, index); }
const VkitOffsetCurve *vkitGetOffsetCurve(int index) { return itemAt(g_vkit.offsets.curves, index); }
const VkitOffsetElement *vkitGetOffsetElement(int index) { return itemAt(g_vkit.offsets.elements, index); }
