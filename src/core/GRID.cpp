#include "core/GRID.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/TRI.h"
#include "core/mesh.h"
#include "core/status.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kMergeTol = 1e-6;
// Edge of the buckets the merge sorts vertices into: far above the merge tolerance, so that a
// vertex needs to look into a neighbouring bucket only when it lies near the bucket's border.
constexpr double kMergeBucket = 1e-4;
// Keys stay below 2^30 whatever the extent of the mesh.
constexpr double kMaxKey = 1073741824.0;

// The cell list of one kind, or null for a kind the cell does not hold.
ChunkPtrArray **cellList(GridCell *cell, int kind) {
  switch (kind) {
    case GRID_VERTICES: return &cell->vertices;
    case GRID_EDGES: return &cell->edges;
    case GRID_TRIANGLES: return &cell->triangles;
    case GRID_TRIANGLE_OFFSETS: return &cell->triangleOffsets;
    case GRID_EDGE_OFFSETS: return &cell->edgeOffsets;
    case GRID_VERTEX_OFFSETS: return &cell->vertexOffsets;
    default: return nullptr;
  }
}

constexpr int kKinds[] = {GRID_VERTICES,         GRID_EDGES,        GRID_TRIANGLES,
                          GRID_TRIANGLE_OFFSETS, GRID_EDGE_OFFSETS, GRID_VERTEX_OFFSETS};

void freeCells(GridCell *cells, int64_t count) {
  if (cells == nullptr) return;
  for (int64_t i = 0; i < count; ++i)
    for (int kind : kKinds) {
      ChunkPtrArray **list = cellList(cells + i, kind);
      darrayFree(*list);
      *list = nullptr;
    }
  std::free(cells);
}

// Cells along one side: the whole part of r, one more for a fraction above 1e-14.
int64_t cellCount(double r) {
  const double whole = std::floor(r);
  return static_cast<int64_t>(whole) + (r - whole > kZero ? 1 : 0);
}

// Index of a coordinate along one side, truncated and clamped into [0, n - 1].
int clampIndex(double d, int n) {
  if (!(d >= 1.0)) return 0;   // also NaN
  if (d >= n - 1) return n - 1;
  return static_cast<int>(d);
}

bool isFiniteBox(const BBox &b) {
  return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.minZ) && std::isfinite(b.maxX) &&
         std::isfinite(b.maxY) && std::isfinite(b.maxZ) && b.minX <= b.maxX && b.minY <= b.maxY &&
         b.minZ <= b.maxZ;
}

bool isFinitePoint(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A vertex of the merge with its bucket key.
struct MergeEntry {
  uint32_t kz, kx, ky;
  int32_t index;
};

bool keyLess(const MergeEntry &a, const MergeEntry &b) {
  if (a.kz != b.kz) return a.kz < b.kz;
  if (a.kx != b.kx) return a.kx < b.kx;
  return a.ky < b.ky;
}
bool sameKey(const MergeEntry &a, const MergeEntry &b) { return a.kz == b.kz && a.kx == b.kx && a.ky == b.ky; }

// Which neighbouring buckets along one axis a coordinate may reach within the tolerance:
// offsets[0 .. *n - 1] out of -1, 0, +1.
void neighbourOffsets(double value, double base, double bucket, uint32_t key, int offsets[3], int *n) {
  const double lower = base + key * bucket;
  const double margin = 2.0 * kMergeTol;   // the tolerance and room for rounding
  *n = 0;
  offsets[(*n)++] = 0;
  if (key > 0 && value - lower <= margin) offsets[(*n)++] = -1;
  if (lower + bucket - value <= margin) offsets[(*n)++] = 1;   // keys stay far below 2^32
}

}  // namespace

int GRIDCreate(int kindFlags, GeomSet *geometry, const BBox *box, double cellSize, const double *zRange,
               Grid **out) {
  if (box == nullptr) return ST_OK;
  if (out == nullptr || !(cellSize > 0.0) || !std::isfinite(cellSize) || !isFiniteBox(*box))
    return STATUS_ERR(ST_BAD_ARGS);
  double c = cellSize;
  const double width = box->maxX - box->minX, height = box->maxY - box->minY;
  if (width / c > 100.0) c = width * 0.01;
  if (height / c > 100.0) c = height * 0.01;

  const double minX = box->minX - c, maxX = box->maxX + c;
  const double minY = box->minY - c, maxY = box->maxY + c;
  const int64_t nx = cellCount((maxX - minX) / c), ny = cellCount((maxY - minY) / c);
  if (nx <= 0 || ny <= 0 || nx > 100000 || ny > 100000 || !std::isfinite(maxX) || !std::isfinite(maxY))
    return STATUS_ERR(ST_BAD_ARGS);

  Grid *grid = static_cast<Grid *>(std::calloc(1, sizeof(Grid)));
  if (grid == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const int64_t cellTotal = nx * ny;
  GridCell *cells = static_cast<GridCell *>(std::calloc(static_cast<size_t>(cellTotal), sizeof(GridCell)));
  if (cells == nullptr) {
    std::free(grid);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // Lists grow in blocks of the average triangle count per cell, 20 to 100. The geometry's
  // triangle count is not known here, so the lists start at the smallest block.
  const int blockSize = 20;
  for (int64_t i = 0; i < cellTotal; ++i)
    for (int kind : kKinds) {
      if ((kindFlags & kind) == 0) continue;
      const int status = darrayCreatePtr(blockSize, cellList(cells + i, kind));
      if (status != ST_OK) {
        freeCells(cells, cellTotal);
        std::free(grid);
        return STATUS_ERR(status);
      }
    }

  grid->kindFlags = kindFlags;
  grid->geometry = geometry;
  grid->cellSize = c;
  grid->minX = minX;
  grid->maxX = maxX;
  grid->minY = minY;
  grid->maxY = maxY;
  grid->zMin = zRange != nullptr ? zRange[0] : box->minZ;
  grid->zMax = zRange != nullptr ? zRange[1] : box->maxZ;
  grid->nx = static_cast<int32_t>(nx);
  grid->ny = static_cast<int32_t>(ny);
  grid->cells = cells;
  grid->stamp = TRINextStamp();
  *out = grid;
  return ST_OK;
}

void GRIDFree(Grid **grid) {
  if (grid == nullptr || *grid == nullptr) return;
  freeCells((*grid)->cells, static_cast<int64_t>((*grid)->nx) * (*grid)->ny);
  std::free(*grid);
  *grid = nullptr;
}

void GRIDCellOfPoint(const Grid *grid, const Point3 *p, int *ix, int *iy) {
  *ix = clampIndex((p->x - grid->minX) / grid->cellSize - 1e-6, grid->nx);
  *iy = clampIndex((p->y - grid->minY) / grid->cellSize - 1e-6, grid->ny);
}

int GRIDAddVertex(Grid *grid, MeshVertex *vertex) {
  if (grid == nullptr || vertex == nullptr || grid->cells == nullptr) return ST_OK;
  if ((vertex->flags & MESH_VERTEX_DELETED) != 0) return ST_OK;
  const double z = vertex->position.z;
  if (!(z >= grid->zMin - kZero && z <= grid->zMax + kZero)) return ST_OK;
  int ix = 0, iy = 0;
  GRIDCellOfPoint(grid, &vertex->position, &ix, &iy);
  ChunkPtrArray *list = grid->cells[static_cast<int64_t>(ix) * grid->ny + iy].vertices;
  if (list == nullptr) return ST_OK;
  const int status = darrayAppendPtr(vertex, list);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int GRIDMergeMeshVertices(Mesh *mesh) {
  if (mesh == nullptr) return STATUS_ERR(ST_NULL_REF);
  // The grid covers the live vertices (the mesh's box may still hold the origin of a new mesh,
  // or be out of date).
  BBox box;
  bsInitBox(&box);
  bool any = false;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    const MeshVertex &v = mesh->vertices[i];
    if ((v.flags & MESH_VERTEX_DELETED) != 0 || !isFinitePoint(v.position)) continue;
    box.minX = std::min(box.minX, v.position.x);
    box.minY = std::min(box.minY, v.position.y);
    box.minZ = std::min(box.minZ, v.position.z);
    box.maxX = std::max(box.maxX, v.position.x);
    box.maxY = std::max(box.maxY, v.position.y);
    box.maxZ = std::max(box.maxZ, v.position.z);
    any = true;
  }
  if (!any) return STATUS_ERR(ST_BAD_ARGS);

  double size = mesh->units == 1 ? 10.0 : 0.5;
  const double m = std::max(box.maxX - box.minX, box.maxY - box.minY);
  const double d = std::trunc(m / size);
  if (d > 100.0)
    size = m * 0.01;
  else if (d < 25.0 && m > 0.0)
    size = m * 0.04;

  Grid *grid = nullptr;
  int status = GRIDCreate(GRID_VERTICES, nullptr, &box, size, nullptr, &grid);
  if (status != ST_OK) return STATUS_ERR(status);
  for (int i = 0; i < mesh->vertexCount && status == ST_OK; ++i) status = GRIDAddVertex(grid, mesh->vertices + i);
  if (status == ST_OK) status = GRIDMergeVerticesByCell(mesh, grid);
  GRIDFree(&grid);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int GRIDMergeVerticesByCell(Mesh *mesh, Grid *grid) {
  if (mesh == nullptr || grid == nullptr) return STATUS_ERR(ST_NULL_REF);
  const int status = [&]() -> int {
    const int nv = mesh->vertexCount;
    if (grid->cells == nullptr || mesh->vertices == nullptr || nv <= 0) return ST_BAD_ARGS;
    try {
      // The vertices filed in the cells, with their positions' box.
      std::vector<MergeEntry> entries;
      double base[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, top[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      const int64_t cellTotal = static_cast<int64_t>(grid->nx) * grid->ny;
      for (int64_t c = 0; c < cellTotal; ++c) {
        const ChunkPtrArray *list = grid->cells[c].vertices;
        for (int k = 0; list != nullptr && k < list->count; ++k) {
          const MeshVertex *v = static_cast<const MeshVertex *>(darrayGetPtr(list, k));
          if (v == nullptr || v < mesh->vertices || v >= mesh->vertices + nv || !isFinitePoint(v->position))
            continue;
          const double p[3] = {v->position.z, v->position.x, v->position.y};
          for (int a = 0; a < 3; ++a) {
            base[a] = std::min(base[a], p[a]);
            top[a] = std::max(top[a], p[a]);
          }
          entries.push_back({0, 0, 0, static_cast<int32_t>(v - mesh->vertices)});
        }
      }
      if (entries.empty()) return ST_BAD_ARGS;

      // Buckets: z first, so that a bucket run holds vertices of nearly one height.
      double bucket = kMergeBucket;
      for (int a = 0; a < 3; ++a) bucket = std::max(bucket, (top[a] - base[a]) / (kMaxKey - 2.0));
      auto keyOf = [&](double value, int axis) {
        return static_cast<uint32_t>(std::floor((value - base[axis]) / bucket));
      };
      for (MergeEntry &e : entries) {
        const Point3 &p = mesh->vertices[e.index].position;
        e.kz = keyOf(p.z, 0);
        e.kx = keyOf(p.x, 1);
        e.ky = keyOf(p.y, 2);
      }
      std::sort(entries.begin(), entries.end(), [](const MergeEntry &a, const MergeEntry &b) {
        return keyLess(a, b) || (sameKey(a, b) && a.index < b.index);
      });
      std::vector<int32_t> position(static_cast<size_t>(nv), -1);
      for (size_t i = 0; i < entries.size(); ++i)
        position[static_cast<size_t>(entries[i].index)] = static_cast<int32_t>(i);

      std::vector<MeshVertex *> merged;
      std::vector<MeshEdge *> moved;
      const int64_t count = static_cast<int64_t>(entries.size());
      for (int i = 0; i + 1 < nv; ++i) {
        MeshVertex *v = mesh->vertices + i;
        const int32_t at = position[static_cast<size_t>(i)];
        if (at < 0 || (v->flags & MESH_VERTEX_DELETED) != 0 || v->edgeCount == mesh->slotsPerVertex - 1) continue;
        const Point3 &p = v->position;
        merged.clear();
        auto consider = [&](int64_t j) {
          MeshVertex *w = mesh->vertices + entries[static_cast<size_t>(j)].index;
          if (w == v || (w->flags & MESH_VERTEX_DELETED) != 0) return;
          const double dx = w->position.x - p.x, dy = w->position.y - p.y, dz = w->position.z - p.z;
          if (std::fabs(dx) <= kMergeTol && std::fabs(dy) <= kMergeTol && std::fabs(dz) <= kMergeTol &&
              dx * dx + dy * dy + dz * dz <= kMergeTol * kMergeTol) {
            w->flags |= MESH_VERTEX_DELETED;
            merged.push_back(w);
          }
        };
        const MergeEntry &own = entries[static_cast<size_t>(at)];
        for (int64_t j = at - 1; j >= 0 && sameKey(entries[static_cast<size_t>(j)], own); --j) consider(j);
        for (int64_t j = at + 1; j < count && sameKey(entries[static_cast<size_t>(j)], own); ++j) consider(j);

        int oz[3], ox[3], oy[3], nz = 0, nx = 0, ny = 0;
        neighbourOffsets(p.z, base[0], bucket, own.kz, oz, &nz);
        neighbourOffsets(p.x, base[1], bucket, own.kx, ox, &nx);
        neighbourOffsets(p.y, base[2], bucket, own.ky, oy, &ny);
        for (int a = 0; a < nz; ++a)
          for (int b = 0; b < nx; ++b)
            for (int c = 0; c < ny; ++c) {
              if (oz[a] == 0 && ox[b] == 0 && oy[c] == 0) continue;
              const MergeEntry key = {own.kz + static_cast<uint32_t>(oz[a]), own.kx + static_cast<uint32_t>(ox[b]),
                                      own.ky + static_cast<uint32_t>(oy[c]), 0};
              auto range = std::equal_range(entries.begin(), entries.end(), key, keyLess);
              for (auto it = range.first; it != range.second; ++it) consider(it - entries.begin());
            }
        if (merged.empty()) continue;

        // Every edge of a merged vertex that ends at it moves onto v.
        moved.clear();
        for (MeshVertex *w : merged)
          for (int k = 0; k < w->edgeCount && w->edges != nullptr; ++k) {
            MeshEdge *e = w->edges[k];
            if (e != nullptr && (e->from == w || e->to == w)) moved.push_back(e);
          }
        const int appended = moved.size() > static_cast<size_t>(INT32_MAX)
                                 ? ST_BAD_ARGS
                                 : meshAppendVertexEdges(mesh, v, moved.data(), static_cast<int>(moved.size()));
        if (appended != ST_OK) {
          for (MeshVertex *w : merged) w->flags &= ~MESH_VERTEX_DELETED;
          return appended;
        }
        for (MeshVertex *w : merged)
          for (int k = 0; k < w->edgeCount && w->edges != nullptr; ++k) {
            MeshEdge *e = w->edges[k];
            if (e == nullptr) continue;
            if (e->from == w) e->from = v;
            if (e->to == w) e->to = v;
          }
      }
    } catch (const std::bad_alloc &) {
      return ST_NO_MEMORY;
    }
    return ST_OK;
  }();
  meshResetStates(mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

namespace {

// The 32-bit pattern of a coordinate in single precision; both zeros give the pattern of +0 so
// that coincident points on an axis share a bucket.
uint32_t hashBits(double value) {
  float f = static_cast<float>(value);
  if (f == 0.0f) f = 0.0f;
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

int GRIDCreateHash(int bucketCount, Grid **out) {
  if (out == nullptr || bucketCount <= 0) return STATUS_ERR(ST_BAD_ARGS);
  Grid *grid = static_cast<Grid *>(std::calloc(1, sizeof(Grid)));
  if (grid == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  grid->cells = static_cast<GridCell *>(std::calloc(static_cast<size_t>(bucketCount), sizeof(GridCell)));
  if (grid->cells == nullptr) {
    std::free(grid);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  grid->nx = bucketCount;
  grid->ny = 1;
  grid->stamp = TRINextStamp();
  *out = grid;
  return ST_OK;
}

unsigned GRIDHashPoint(unsigned bucketCount, const Point3 *p) {
  if (p == nullptr || bucketCount == 0) return 0;
  const uint32_t sum = hashBits(p->x) / 13u + hashBits(p->y) / 11u + hashBits(p->z) / 7u;
  return sum % bucketCount;
}

int GRIDFindOrAddPoint(Grid *hash, int bucketCount, MeshVertex *vertices, int *vertexCount, int capacity,
                       const Point3 *p, MeshVertex **out) {
  if (hash == nullptr || hash->cells == nullptr || vertices == nullptr || vertexCount == nullptr || p == nullptr ||
      out == nullptr || bucketCount <= 0 || bucketCount > static_cast<int64_t>(hash->nx) * hash->ny ||
      *vertexCount < 0)
    return STATUS_ERR(ST_BAD_ARGS);
  ChunkPtrArray **list = &hash->cells[GRIDHashPoint(static_cast<unsigned>(bucketCount), p)].vertices;
  if (*list == nullptr) {
    const int status = darrayCreatePtr(10, list);
    if (status != ST_OK) return STATUS_ERR(status);
  } else {
    for (int i = 0; i < (*list)->count; ++i) {
      MeshVertex *v = static_cast<MeshVertex *>(darrayGetPtr(*list, i));
      if (v != nullptr && std::fabs(v->position.x - p->x) <= kMergeTol &&
          std::fabs(v->position.y - p->y) <= kMergeTol && std::fabs(v->position.z - p->z) <= kMergeTol) {
        *out = v;
        return ST_OK;
      }
    }
  }
  if (*vertexCount >= capacity) return STATUS_ERR(ST_BAD_ARGS);
  MeshVertex *v = vertices + *vertexCount;
  const int status = darrayAppendPtr(v, *list);
  if (status != ST_OK) return STATUS_ERR(status);
  v->position = *p;
  ++*vertexCount;
  *out = v;
  return ST_OK;
}
