/*
 * Fills a height grid from a part, either by scan-converting triangles or by dropping a milling
 * tool at the cells. GBUFFCreateForRegions derives a box and cell size for GBUFFAddGeometry, which
 * stops early when GBUFFFindCached finds the grid current and otherwise sizes the header,
 * allocates the arrays and picks a fill. Both fills take extents and counts from the grid, so the
 * header must be set first. The tool fill goes column by column: nearby offset entities are
 * collected, crossed with the column and filed into segments that the drop consults.
 */
#include "simulation/GBUFFSCAN.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/GRID.h"
#include "core/TRI.h"
#include "core/array.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"
#include "simulation/GBUFF.h"
#include "trace/trace_measure.h"

namespace {

constexpr double kMinCellSize = 1e-14;
constexpr int kOffsetKinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;

// Cells are stored column by column, so j runs fastest: with countY 15, cell (2, 3) is at 2 * 15 +
// 3 = 33. The product is taken in 64 bits.
int64_t cellIndex(const GBuff *g, int64_t i, int64_t j) { return j + i * int64_t(g->countY); }

// The grid's box grown by two cells in x and y.
BBox grownBox(const BBox *box, double c) {
  BBox b = *box;
  b.minX -= 2 * c, b.maxX += 2 * c;
  b.minY -= 2 * c, b.maxY += 2 * c;
  return b;
}

// Calls f on the meshes of a circular list and stops at the first status that is not ST_OK. A
// node's data holds the bytes of a Mesh pointer, not the mesh itself, hence the memcpy. An empty
// set counts as success.
template <class F>
int forEachMesh(const GeomSet *set, F f) {
  if (!set || !set->meshes || !set->meshes->used) return ST_OK;
  const auto *first = static_cast<const RingNode *>(set->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = nullptr;
    if (node->data) std::memcpy(&mesh, node->data, sizeof mesh);
    if (mesh) {
      const int status = f(mesh);
      if (status != ST_OK) return status;
    }
    node = node->next;
  } while (node != first);
  return ST_OK;
}

struct Crossing {
  double t, z;
};

// The lowest and highest crossings of the line {axis coordinate = at} with the triangle's edges
// in XY, t running along the other axis. False when the line misses the triangle.
bool lineTriangle(const Point3 *v[3], bool alongY, double at, Crossing *lo, Crossing *hi) {
  // Each edge is cut at parameter s, and the crossings with the smallest and largest t are kept.
  // Example: corners (0,0,0), (4,0,8), (0,4,0) and the column x = 1 give s = 0.25 on the first
  // edge (t 0, z 2) and s = 0.75 on the second (t 3, z 2); the third runs parallel to the column
  // and is skipped.
  bool any = false;
  for (int e = 0; e < 3; ++e) {
    const Point3 &a = *v[e], &b = *v[(e + 1) % 3];
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (std::hypot(dx, dy) < 1e-7) continue;
    // Fixed coordinate: x for a column walk (alongY), y for a row walk.
    const double fa = alongY ? a.x : a.y, fd = alongY ? dx : dy;
    // An edge parallel to the line would divide by zero below. Its end points are also ends of the
    // other two edges, which supply the crossings.
    if (std::fabs(fd) <= 0.0) continue;
    const double s = (at - fa) / fd;
    if (s < -1e-14 || s > 1 + 1e-14) continue;
    const double t = alongY ? a.y + s * dy : a.x + s * dx;
    const double z = a.z + s * (b.z - a.z);
    if (!any || t < lo->t) *lo = {t, z};
    if (!any || t > hi->t) *hi = {t, z};
    any = true;
  }
  return any;
}

}  // namespace

// Compares the stored inputs exactly, without a tolerance, so a NaN input always means a
// recompute. Equal pointers only show that the same objects are used; changes made inside them
// show through their stamps, and a grid stamp equal to the source's still counts as current. The
// box's z range is not compared.
int GBUFFFindCached(int flags, const void *geometry, const MillTool *tool, const BBox *box, double floorZ,
                    double cellSize, double tolerance, const GBuff *source, const GBuff *grid) {
  if (!grid || !box) return 1;
  if (grid->scanFlags != flags || grid->cellSize != cellSize || grid->tolerance != tolerance ||
      grid->floorZ != floorZ)
    return 1;
  if (grid->minX != box->minX || grid->maxX != box->maxX || grid->minY != box->minY || grid->maxY != box->maxY)
    return 1;
  if (grid->geometry != geometry) return 1;
  if (geometry) {
    // A tool grid's geometry is the part's cell grid, a scan grid's a geometry set.
    const int32_t stamp = tool ? static_cast<const Grid *>(geometry)->stamp : static_cast<const GeomSet *>(geometry)->stamp;
    if (grid->stamp < stamp) return 1;
  }
  if (grid->tool != tool) return 1;
  if (tool && (!MTOOLIsSameShape(grid->tool, tool) || grid->stamp < tool->stamp)) return 1;
  if (grid->regionSource != source) return 1;
  return 0;
}

int GBUFFAddGeometry(int flags, void *geometry, MillTool *tool, const BBox *box, double floorZ, double cellSize,
                     double tolerance, GBuff *source, GBuff *grid) {
  if (!grid || !box || !std::isfinite(cellSize) || cellSize <= kMinCellSize) return STATUS_ERR(ST_BAD_ARGS);
  // The grid stores its grown limits, so the cache test needs the grown box too. The test comes
  // before any field is written, which leaves a current grid untouched.
  const BBox grown = grownBox(box, cellSize);
  if (GBUFFFindCached(flags, geometry, tool, &grown, floorZ, cellSize, tolerance, source, grid) == 0) return ST_OK;
  // Example: a box from 0 to 10 with cell size 1 gives floor(14 / 1) + 1 = 15 positions, from -2
  // to 12.
  const double cx = std::floor((box->maxX - box->minX + 4 * cellSize) / cellSize) + 1.0;
  const double cy = std::floor((box->maxY - box->minY + 4 * cellSize) / cellSize) + 1.0;
  if (!std::isfinite(cx) || !std::isfinite(cy) || cx < 1 || cy < 1 || !std::isfinite(grown.minZ))
    return STATUS_ERR(ST_BAD_ARGS);
  // Multiplied as doubles so that the product cannot wrap. Both factors are at least 1, so this
  // bound also keeps the separate counts within the int32_t casts below.
  if (!(cx * cy <= double(INT_MAX))) return STATUS_ERR(ST_NO_MEMORY);
  // These fields are the key that GBUFFFindCached compares. An input that affects the fill has to
  // be stored here and compared there, or a stale grid passes as current.
  grid->geometry = geometry;
  grid->floorZ = floorZ;
  grid->tolerance = tolerance;
  grid->tool = tool;
  grid->scanFlags = flags;
  grid->regionSource = nullptr;
  grid->baseZ = box->minZ;
  // An inverted range, so the first contact height replaces both ends. It stays inverted when the
  // tool touches nothing.
  grid->minZ = DBL_MAX, grid->maxZ = -DBL_MAX;
  grid->minX = grown.minX, grid->maxX = grown.maxX;
  grid->minY = grown.minY, grid->maxY = grown.maxY;
  // The triangle fill measures with cellSize and the tool fill with stepX and stepY, so the three
  // must stay equal.
  grid->cellSize = grid->stepX = grid->stepY = cellSize;
  grid->countX = int32_t(cx);
  grid->countY = int32_t(cy);
  const int32_t cells = int32_t(int64_t(grid->countX) * grid->countY);
  // The arrays share one capacity and are replaced only when the grid outgrows it. Freed pointers
  // are nulled because the allocations below run only for null arrays.
  if (cells > grid->cellCapacity) {
    std::free(grid->heights), std::free(grid->normals), std::free(grid->cellFlags);
    grid->heights = nullptr, grid->normals = nullptr, grid->cellFlags = nullptr;
    grid->cellCapacity = cells;
  } else {
    GBUFFReset(grid);
  }
  // An exact comparison, not a bit test: this flag combined with others goes on to allocate and
  // fill.
  if (flags == GBUFF_SCAN_HEADER_ONLY) {
    grid->stamp = TRINextStamp();
    return ST_OK;
  }
  // Sized by capacity rather than by the current cell count, so an array first requested while the
  // grid is small still fits when the grid later grows within that capacity.
  const size_t n = size_t(grid->cellCapacity);
  if ((flags & GBUFF_SCAN_HEIGHTS) && !grid->heights) {
    grid->heights = static_cast<float *>(std::calloc(n, sizeof(float)));
    if (!grid->heights) return STATUS_ERR(ST_NO_MEMORY);
  }
  if ((flags & GBUFF_SCAN_NORMALS) && !grid->normals) {
    grid->normals = static_cast<double *>(std::calloc(3 * n, sizeof(double)));
    if (!grid->normals) return STATUS_ERR(ST_NO_MEMORY);
  }
  if (!grid->cellFlags) {
    grid->cellFlags = static_cast<int32_t *>(std::calloc(n, sizeof(int32_t)));
    if (!grid->cellFlags) return STATUS_ERR(ST_NO_MEMORY);
  }
  int status = ST_OK;
  if (tool && geometry) {
    grid->contentKind = GBUFF_CONTENT_DROPPED_TOOL;
    status = GBUFFScanMesh(flags, grid);
  } else if (geometry) {
    grid->contentKind = GBUFF_CONTENT_GEOMETRY;
    status = grid->heights ? GBUFFSCANTriangles(flags & GBUFF_SCAN_NORMALS, static_cast<GeomSet *>(geometry), grid)
                           : ST_OK;
  } else {
    grid->contentKind = GBUFF_CONTENT_NONE;
  }
  if (status == ST_OK) grid->stamp = TRINextStamp();
  return status;
}

int GBUFFSCANTriangles(int /*normals*/, const GeomSet *set, GBuff *grid) {
  if (!set || !grid || !grid->heights || grid->countX <= 0 || grid->countY <= 0) return STATUS_ERR(ST_BAD_ARGS);
  const int64_t cells = int64_t(grid->countX) * grid->countY;
  // Cells start at the floor and are only ever raised, so a triangle below floorZ leaves no mark.
  std::fill(grid->heights, grid->heights + cells, static_cast<float>(grid->floorZ));
  double lowest = DBL_MAX, highest = -DBL_MAX;
  const double c = grid->cellSize;
  const int status = forEachMesh(set, [&](const Mesh *mesh) -> int {
    for (int32_t t = 0; t < mesh->triangleCount; ++t) {
      const MeshTriangle *tri = &mesh->triangles[t];
      if ((tri->flags & MESH_TRIANGLE_DELETED) || std::fabs(tri->normal.z) < 1e-14) continue;
      MeshVertex *corner[3] = {};
      const int s = meshGetTriangleCorners(tri, corner);
      if (s != ST_OK) return s;
      const Point3 *v[3] = {&corner[0]->position, &corner[1]->position, &corner[2]->position};
      const double x0 = std::min({v[0]->x, v[1]->x, v[2]->x}), x1 = std::max({v[0]->x, v[1]->x, v[2]->x});
      const double y0 = std::min({v[0]->y, v[1]->y, v[2]->y}), y1 = std::max({v[0]->y, v[1]->y, v[2]->y});
      // Walk the lines across the shorter extent: columns (constant x) when x is the longer one.
      const bool columns = (x1 - x0) > (y1 - y0);
      const double lo = columns ? x0 : y0, hi = columns ? x1 : y1;
      const double origin = columns ? grid->minX : grid->minY, other = columns ? grid->minY : grid->minX;
      const int64_t lineCount = columns ? grid->countX : grid->countY, along = columns ? grid->countY : grid->countX;
      // Line numbers of the triangle's extent, widened by a millionth of a cell against rounding.
      // Truncation may add a line just outside the triangle; lineTriangle then reports a miss.
      const double l0 = (lo - origin) / c - 1e-6, l1 = (hi - origin) / c + 1e-6;
      // Negated so that NaN coordinates are skipped too. They must not reach the integer
      // conversions below, where the clamp keeps huge values in range but lets NaN through.
      if (!(l0 <= l1)) continue;
      const int64_t first = std::max<int64_t>(0, int64_t(std::clamp(l0, -1.0, double(lineCount))));
      const int64_t last = std::min<int64_t>(lineCount - 1, int64_t(std::clamp(l1, -1.0, double(lineCount))));
      for (int64_t k = first; k <= last; ++k) {
        Crossing a{}, b{};
        if (!lineTriangle(v, columns, origin + double(k) * c, &a, &b)) continue;
        // First cell centre not below a.t, last not above b.t, both allowing 1e-12.
        const double f0 = std::ceil((a.t - other) / c - 1e-12 / c);
        const double f1 = std::floor((b.t + 1e-12 - other) / c);
        if (!(f0 <= f1)) continue;   // also a crossing that is not finite
        const int64_t m0 = std::max<int64_t>(0, int64_t(std::clamp(f0, -1.0, double(along))));
        const int64_t m1 = std::min<int64_t>(along - 1, int64_t(std::clamp(f1, -1.0, double(along))));
        for (int64_t m = m0; m <= m1; ++m) {
          const double tc = other + double(m) * c;
          // The mean height serves a crossing too short to interpolate. Otherwise z follows the
          // chord: from (t 0, z 2) to (t 4, z 10), a centre at t = 1 gets 2 + 8 * 1 / 4 = 4.
          double z = 0.5 * (a.z + b.z);
          if (b.t - a.t > 1e-14) {
            const double inc = (b.z - a.z) * (tc - a.t) / (b.t - a.t);
            if (std::fabs(inc) <= std::fabs(b.z - a.z)) z = a.z + inc;
          }
          float &h = grid->heights[columns ? cellIndex(grid, k, m) : cellIndex(grid, m, k)];
          const float zf = static_cast<float>(z);
          // Compared as float, the precision the cell stores. On a tie the stored height does not
          // change, but a column walk still takes z into lowest and highest while a row walk does
          // not.
          if (columns ? zf >= h : zf > h) {
            h = zf;
            lowest = std::min(lowest, z), highest = std::max(highest, z);
          }
        }
      }
    }
    return ST_OK;
  });
  grid->baseZ = set->box.minZ;
  // The range covers heights at the time they were written, so the minimum may belong to a cell
  // that a higher triangle raised later. With no cell written it stays inverted.
  grid->minZ = lowest;
  grid->maxZ = highest;
  return status;
}

namespace {

// Drops the tool at cell (i, j) onto the entities filed in `segments`.
int dropAtCell(int flags, GBuff *grid, GeomSet *part, const TipSegments *segments, int64_t i, int64_t j) {
  ProjPoint p{};
  p.query = {grid->minX + double(i) * grid->stepX, grid->minY + double(j) * grid->stepY, 0.0};
  // One ProjPoint carries the query in and brings the contact back.
  const int status = TPOSDropTool(grid->tool, &p, part, nullptr, segments, &p);
  if (status != ST_OK) return status;
  const int64_t k = cellIndex(grid, i, j);
  // A cell where the tool meets nothing keeps these defaults: floor height and a vertical normal.
  // Such floor heights do not enter minZ and maxZ.
  Point3 normal{0, 0, 1};
  double height = grid->floorZ;
  if (p.flags & PROJ_POINT_CONTACT) {
    height = p.tip.z;
    normal = p.normal;
    grid->minZ = std::min(grid->minZ, height), grid->maxZ = std::max(grid->maxZ, height);
    if (grid->cellFlags) {
      grid->cellFlags[k] |= GBUFF_CELL_COVERED;
      if (p.contactKind != PROJ_CONTACT_FACE && TPOSIsSilhouetteContact(&p)) grid->cellFlags[k] |= GBUFF_CELL_MARKED_FACE;
    }
  } else if (grid->cellFlags) {
    // Cleared explicitly so that a reused flag array does not keep the bit from an earlier fill.
    grid->cellFlags[k] &= ~GBUFF_CELL_COVERED;
  }
  if ((flags & GBUFF_SCAN_HEIGHTS) && grid->heights) grid->heights[k] = static_cast<float>(height);
  if ((flags & GBUFF_SCAN_NORMALS) && grid->normals) {
    grid->normals[3 * k] = normal.x, grid->normals[3 * k + 1] = normal.y, grid->normals[3 * k + 2] = normal.z;
  }
  return ST_OK;
}

}  // namespace

int GBUFFScanMesh(int flags, GBuff *grid) {
  if (!grid || !grid->geometry || !grid->tool || grid->countX <= 0 || grid->countY <= 0)
    return STATUS_ERR(ST_BAD_ARGS);
  auto *cells = static_cast<Grid *>(grid->geometry);
  GeomSet *part = cells->geometry;
  if (!part) return STATUS_ERR(ST_BAD_ARGS);
  // Once these exist, failures leave the loop by break or by its condition, never by return, so
  // the three frees at the end are reached.
  ElemArray *hits = nullptr, *crossings = nullptr;
  TipSegments *segments = nullptr;
  int status = arrayCreateElem(sizeof(GridHit), 500, 100, &hits);
  if (status == ST_OK) status = arrayCreateElem(sizeof(OffsetCrossing), 500, 100, &crossings);
  // Reaches one step past the last cell centre: 15 cells of step 1 have their last centre at 14
  // and a span of 15.
  const double span = double(grid->countY) * grid->stepY;
  for (int64_t i = 0; status == ST_OK && i < grid->countX; ++i) {
    // Polled once per column. Columns finished before an abort keep their new values.
    if (PollUserAbort()) {
      status = STATUS_ERR(ST_ABORTED);
      break;
    }
    const double x = grid->minX + double(i) * grid->stepX;
    const Point3 a{x, grid->minY, 0.0}, b{x, grid->minY + span, 0.0};
    arrayClearElem(hits);
    if ((status = GRIDCollectInRange(kOffsetKinds, &a, &b, cells, hits)) != ST_OK) break;
    if ((status = TPOSIntersectMoveWithOffsets(&a, &b, grid->tool, hits, crossings)) != ST_OK) break;
    // Created on the first column only. Later columns have the same y span and step, so the
    // segments are reused and just refilled.
    if (!segments && (status = TPOSCreateTipSegments(&a, &b, grid->stepY, &segments)) != ST_OK) break;
    if ((status = TPOSFillTipSegments(&a, &b, crossings, segments)) != ST_OK) break;
    for (int64_t j = 0; status == ST_OK && j < grid->countY; ++j) status = dropAtCell(flags, grid, part, segments, i, j);
  }
  TPOSFreeTipSegments(&segments);
  arrayFree(crossings);
  arrayFree(hits);
  return status;
}

int GBUFFCreateForRegions(const Ring *region, const GBuffRegionSource *source, GBuff **out) {
  if (!region || !source || !source->tool || !source->part || !source->cells || !out) return STATUS_ERR(ST_BAD_ARGS);
  const double R = source->tool->radius;
  const double h = 0.5 * (source->height1 + source->height2);
  // Past 2R the radicand turns negative: the cell is h then, as it is whenever h is larger.
  const double radicand = R * R - (R - h) * (R - h);
  // Half the width of a circle of radius R, measured h above its lowest point. R = 5 and h = 1
  // give sqrt(25 - 16) = 3; h = 8 gives 4, which the next line raises to 8.
  double d = radicand > 0 ? std::sqrt(radicand) : h;
  if (h > d) d = h;
  if (!std::isfinite(d) || d <= kMinCellSize) return STATUS_ERR(ST_BAD_ARGS);
  BBox box;
  bsInitBox(&box);
  int status = traceGetBBox(region, &box);
  if (status != ST_OK) return status;
  if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
  // With R = 5 and d = 3 this adds 35 on each side, and GBUFFAddGeometry adds two more cells, 6,
  // for 41 in all.
  const double grow = R + 10 * d;
  box.minX -= grow, box.maxX += grow, box.minY -= grow, box.maxY += grow;
  GBuff *grid = nullptr;
  if ((status = GBUFFCreateEmpty(&grid)) != ST_OK) return status;
  status = GBUFFAddGeometry(GBUFF_SCAN_HEIGHTS, source->cells, source->tool, &box, source->part->box.minZ - 10 * d, d,
                            h, nullptr, grid);
  if (status != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  *out = grid;
  return ST_OK;
}
