#include "simulation/GBUFF.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"

namespace {

// Cell counts are whole multiples of the display's decimation block.
constexpr int kDisplayBlock = 4;
// The part-offset grid reaches this many cells past the offset box.
constexpr int kPartOffsetBorderCells = 10;
// The geometry grid's box is grown by this on every side, so the outer triangles have cells.
constexpr double kGeometryBorder = 1e-4;
constexpr double kMinCellSize = 1e-14;
// Largest count of cells along one side; beyond it the grid could not be held.
constexpr double kMaxCellsAcross = 1 << 20;

bool goodCellSize(double cell) { return std::isfinite(cell) && cell > kMinCellSize; }

// Cells needed to cover `extent`, rounded up to whole display blocks; 0 when it cannot be held.
int32_t cellsFor(double extent, double cell) {
  const double n = std::ceil(extent / cell - 1e-9);
  if (!std::isfinite(n) || n > kMaxCellsAcross) return 0;
  const int32_t cells = std::max<int32_t>(1, static_cast<int32_t>(n));
  return (cells + kDisplayBlock - 1) / kDisplayBlock * kDisplayBlock;
}

// A grid of nx x ny cells of the given size from (minX, minY), every height `fill`.
int makeGrid(double minX, double minY, double minZ, double maxZ, double cell, double extentX, double extentY,
             double value, float fill, GBuff **out) {
  const int32_t nx = cellsFor(extentX, cell);
  const int32_t ny = cellsFor(extentY, cell);
  if (nx == 0 || ny == 0) return STATUS_ERR(ST_BAD_ARGS);
  GBuff *grid = nullptr;
  int status = GBUFFCreateEmpty(&grid);
  if (status != ST_OK) return status;
  grid->nx = nx;
  grid->ny = ny;
  grid->cellSize = cell;
  grid->stepX = grid->stepY = cell;
  grid->value = value;
  grid->box = {minX, minY, minZ, minX + nx * cell, minY + ny * cell, maxZ};
  grid->floor = grid->floor2 = minZ;
  if ((status = GBUFFAllocHeights(grid)) != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  std::fill(grid->heights, grid->heights + grid->cellCount, fill);
  *out = grid;
  return ST_OK;
}

template <class F>
void forEachMesh(const GeomSet *set, F f) {
  if (!set || !set->meshes || !set->meshes->used) return;
  const auto *first = static_cast<const RingNode *>(set->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = nullptr;
    if (node->data) std::memcpy(&mesh, node->data, sizeof mesh);
    if (mesh) f(mesh);
    node = node->next;
  } while (node != first);
}

// Raises each cell whose centre lies under a triangle of the geometry to the triangle's height there.
void rasterize(const GeomSet *set, GBuff *grid) {
  forEachMesh(set, [grid](const Mesh *mesh) {
    for (int32_t t = 0; t < mesh->triangleCount; ++t) {
      const MeshTriangle *tri = &mesh->triangles[t];
      if (tri->flags & MESH_TRIANGLE_DELETED) continue;
      MeshVertex *v[3] = {};
      if (meshGetTriangleCorners(tri, v) != ST_OK) continue;
      const Point3 &a = v[0]->position, &b = v[1]->position, &c = v[2]->position;
      const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      if (std::fabs(det) <= 1e-20) continue;   // vertical or degenerate: seen by its neighbours
      const double lo[2] = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})};
      const double hi[2] = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
      const int32_t i0 = std::max(0, static_cast<int32_t>(std::floor((lo[0] - grid->box.minX) / grid->stepX - 0.5)));
      const int32_t j0 = std::max(0, static_cast<int32_t>(std::floor((lo[1] - grid->box.minY) / grid->stepY - 0.5)));
      const int32_t i1 = std::min(grid->nx - 1, static_cast<int32_t>(std::ceil((hi[0] - grid->box.minX) / grid->stepX)));
      const int32_t j1 = std::min(grid->ny - 1, static_cast<int32_t>(std::ceil((hi[1] - grid->box.minY) / grid->stepY)));
      for (int32_t j = j0; j <= j1; ++j) {
        const double y = grid->box.minY + (j + 0.5) * grid->stepY;
        for (int32_t i = i0; i <= i1; ++i) {
          const double x = grid->box.minX + (i + 0.5) * grid->stepX;
          const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
          const double w = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
          if (u < -1e-12 || w < -1e-12 || u + w > 1 + 1e-12) continue;
          const float z = static_cast<float>(a.z + u * (b.z - a.z) + w * (c.z - a.z));
          float &h = grid->heights[static_cast<int64_t>(j) * grid->nx + i];
          h = std::max(h, z);
        }
      }
    }
  });
}

}  // namespace

int GBUFFCreateEmpty(GBuff **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *grid = static_cast<GBuff *>(std::calloc(1, sizeof(GBuff)));
  if (!grid) return STATUS_ERR(ST_NO_MEMORY);
  grid->headerWord1 = 3;
  grid->headerWord2 = 1;
  grid->stamp = TRINextStamp();
  *out = grid;
  return ST_OK;
}

int GBUFFAllocHeights(GBuff *grid) {
  if (!grid || grid->nx <= 0 || grid->ny <= 0) return STATUS_ERR(ST_BAD_ARGS);
  const int64_t count = static_cast<int64_t>(grid->nx) * grid->ny;
  if (static_cast<uint64_t>(count) > SIZE_MAX / sizeof(int32_t)) return STATUS_ERR(ST_NO_MEMORY);
  auto *heights = static_cast<float *>(std::calloc(static_cast<size_t>(count), sizeof(float)));
  if (!heights) return STATUS_ERR(ST_NO_MEMORY);
  std::free(grid->heights);
  std::free(grid->flags);
  grid->flags = nullptr;
  grid->heights = heights;
  grid->cellCount = count;
  return ST_OK;
}

int GBUFFCreate(const BBox *box, const Point3 *margins, double value, double cellSize, GBuff **out) {
  if (!box || !margins || !out || !goodCellSize(cellSize)) return STATUS_ERR(ST_BAD_ARGS);
  // One more cell towards the minimum; the grown box's extent from there.
  const double minX = box->minX - margins->x - cellSize;
  const double minY = box->minY - margins->y - cellSize;
  const double maxX = box->maxX + margins->x;
  const double maxY = box->maxY + margins->y;
  const double top = box->maxZ + margins->z;
  GBuff *grid = nullptr;
  int status = makeGrid(minX, minY, box->minZ, top, cellSize, maxX - minX, maxY - minY, value,
                        static_cast<float>(box->minZ), &grid);
  if (status != ST_OK) return status;
  for (int32_t j = 0; j < grid->ny; ++j) {
    const double y = grid->box.minY + (j + 0.5) * cellSize;
    for (int32_t i = 0; i < grid->nx; ++i) {
      const double x = grid->box.minX + (i + 0.5) * cellSize;
      if (x >= minX + cellSize && y >= minY + cellSize && x <= maxX && y <= maxY) grid->heights[static_cast<int64_t>(j) * grid->nx + i] = static_cast<float>(top);
    }
  }
  *out = grid;
  return ST_OK;
}

int GBUFFCreateForStock(const BBox *box, const Point3 *margins, double value, double cellSize, GBuff **out) {
  GBuff *grid = nullptr;
  int status = GBUFFCreate(box, margins, value, cellSize, &grid);
  if (status != ST_OK) return status;
  if ((status = GBUFFAllocCellFlags(grid)) != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  *out = grid;
  return ST_OK;
}

int GBUFFCreateFromGeometry(int /*flags*/, const GeomSet *geometry, double cellSize, GBuff **out) {
  if (!geometry || !out || !goodCellSize(cellSize) || !bsIsBoxSet(&geometry->box)) return STATUS_ERR(ST_BAD_ARGS);
  BBox box = geometry->box;
  bsExpandBoxBy(&box, kGeometryBorder);
  GBuff *grid = nullptr;
  const int status = makeGrid(box.minX, box.minY, box.minZ, box.maxZ, cellSize, box.maxX - box.minX,
                              box.maxY - box.minY, 0.0, static_cast<float>(box.minZ), &grid);
  if (status != ST_OK) return status;
  rasterize(geometry, grid);
  *out = grid;
  return ST_OK;
}

int GBUFFCreateFromPartOffset(const GeomSet *part, double offset, double value, double cellSize, GBuff **out) {
  if (!part || !out || !goodCellSize(cellSize) || !(offset >= 0) || !std::isfinite(offset) ||
      !bsIsBoxSet(&part->box))
    return STATUS_ERR(ST_BAD_ARGS);
  BBox box = part->box;
  const double grow = offset + kPartOffsetBorderCells * cellSize;
  box.minX -= grow, box.minY -= grow, box.maxX += grow, box.maxY += grow;
  box.maxZ += offset;
  GBuff *surface = nullptr;
  int status = makeGrid(box.minX, box.minY, box.minZ, box.maxZ, cellSize, box.maxX - box.minX,
                        box.maxY - box.minY, value, static_cast<float>(box.minZ), &surface);
  if (status != ST_OK) return status;
  rasterize(part, surface);
  // The ball's centre height over each cell: the highest surface cell within reach plus the
  // ball's height there.
  GBuff *grid = nullptr;
  status = makeGrid(box.minX, box.minY, box.minZ, box.maxZ, cellSize, box.maxX - box.minX, box.maxY - box.minY,
                    value, static_cast<float>(box.minZ), &grid);
  if (status != ST_OK) {
    GBUFFFree(&surface);
    return status;
  }
  const int32_t reach = static_cast<int32_t>(std::floor(offset / cellSize));
  for (int32_t j = 0; j < grid->ny; ++j) {
    for (int32_t i = 0; i < grid->nx; ++i) {
      double best = -HUGE_VAL;
      for (int32_t dj = -reach; dj <= reach; ++dj) {
        const int32_t jj = j + dj;
        if (jj < 0 || jj >= grid->ny) continue;
        for (int32_t di = -reach; di <= reach; ++di) {
          const int32_t ii = i + di;
          if (ii < 0 || ii >= grid->nx) continue;
          const double d2 = (di * cellSize) * (di * cellSize) + (dj * cellSize) * (dj * cellSize);
          if (d2 > offset * offset) continue;
          const double h = surface->heights[static_cast<int64_t>(jj) * grid->nx + ii];
          best = std::max(best, h + std::sqrt(offset * offset - d2));
        }
      }
      grid->heights[static_cast<int64_t>(j) * grid->nx + i] = static_cast<float>(best);
    }
  }
  GBUFFFree(&surface);
  *out = grid;
  return ST_OK;
}

int GBUFFAllocCellFlags(GBuff *grid) {
  if (!grid || grid->cellCount <= 0) return STATUS_ERR(ST_BAD_ARGS);
  if (grid->flags) return ST_OK;
  if (static_cast<uint64_t>(grid->cellCount) > SIZE_MAX / sizeof(int32_t)) return STATUS_ERR(ST_NO_MEMORY);
  grid->flags = static_cast<int32_t *>(std::calloc(static_cast<size_t>(grid->cellCount), sizeof(int32_t)));
  return grid->flags ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
}

void GBUFFFree(GBuff **grid) {
  if (!grid || !*grid) return;
  std::free((*grid)->heights);
  std::free((*grid)->flags);
  std::free(*grid);
  *grid = nullptr;
}
