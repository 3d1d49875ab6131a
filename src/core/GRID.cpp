/*
 * Sorts mesh entities into a uniform XY grid whose cells hold one pointer list per kind, then uses
 * the lists to merge coincident vertices and to collect what lies near a segment. GRIDBuild
 * creates, replaces or clears a grid and fills it again through the GRIDAdd functions. Except for
 * vertices, an entity may be filed in several cells, so collection marks entities in their own
 * flags to list them once, and clears the marks at the end. The point hash reuses the cell records
 * as buckets and creates their lists on demand. Lists point into the meshes' arrays, which must
 * stay in place meanwhile.
 */
#include "core/GRID.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/MOFF.h"
#include "core/array.h"
#include "core/TRI.h"
#include "core/cv.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/numtext.h"
#include "core/rapid/rapid.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"

namespace {

constexpr double kZero = 1e-14;
// The grid merge applies this to the distance, the point hash to each axis. Points 0.9e-6 apart on
// all three axes (distance about 1.56e-6) are therefore one point to the hash but two to the
// merge.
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

// Lists are created, cleared and freed by looping over this array, so a new kind must be added
// here as well as in cellList. Callers dereference cellList's result unchecked, hence it must know
// each entry. The order is also the order of hits within a cell.
constexpr int kKinds[] = {GRID_VERTICES,         GRID_EDGES,        GRID_TRIANGLES,
                          GRID_TRIANGLE_OFFSETS, GRID_EDGE_OFFSETS, GRID_VERTEX_OFFSETS};

// GRIDCreate also calls this when a list could not be made halfway through, passing the full cell
// count: the lists not yet reached are still null from calloc.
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
  // 12.3 gives 13 cells and 12.0 gives 12. A quotient that rounding has pushed to
  // 12.000000000000002 also stays at 12 instead of gaining an empty row.
  const double whole = std::floor(r);
  return static_cast<int64_t>(whole) + (r - whole > kZero ? 1 : 0);
}

// Index of a coordinate along one side, truncated and clamped into [0, n - 1].
int clampIndex(double d, int n) {
  // With n = 5, -3 gives 0, 2.7 gives 2 and 9 gives 4. The limits are tested before the cast
  // because converting a double outside the range of int is undefined.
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

// Walks the meshes of a set in ring order, stopping at the first failing status.
template <class F>
int forEachMesh(const GeomSet *set, F f) {
  if (set == nullptr || set->meshes == nullptr || set->meshes->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(set->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = nullptr;
    // The node's data holds a pointer to the mesh, not the mesh itself; copying the bytes out
    // avoids any assumption about the type or alignment of the storage.
    if (node->data != nullptr) std::memcpy(&mesh, node->data, sizeof mesh);
    if (mesh != nullptr) {
      const int status = f(mesh);
      if (status != ST_OK) return status;
    }
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// Triangles of all meshes of a set (deleted ones included); 0 for null.
int64_t totalTriangles(const GeomSet *set) {
  int64_t total = 0;
  forEachMesh(set, [&total](Mesh *mesh) {
    if (mesh->triangleCount > 0) total += mesh->triangleCount;
    return static_cast<int>(ST_OK);
  });
  return total;
}

// A vertex of the merge with its bucket key.
struct MergeEntry {
  uint32_t kz, kx, ky;
  int32_t index;
};

// Leaves the index out on purpose, so that equal_range with this order returns a whole bucket.
bool keyLess(const MergeEntry &a, const MergeEntry &b) {
  if (a.kz != b.kz) return a.kz < b.kz;
  if (a.kx != b.kx) return a.kx < b.kx;
  return a.ky < b.ky;
}
bool sameKey(const MergeEntry &a, const MergeEntry &b) { return a.kz == b.kz && a.kx == b.kx && a.ky == b.ky; }

// Which neighbouring buckets along one axis a coordinate may reach within the tolerance:
// offsets[0 .. *n - 1] out of -1, 0, +1.
void neighbourOffsets(double value, double base, double bucket, uint32_t key, int offsets[3], int *n) {
  // With base 0 and buckets of 1e-4, key 3 covers 3e-4 to 4e-4. The value 3.01e-4 lies 1e-6 above
  // the lower border and gives 0 and -1; 3.5e-4 gives 0 alone. As a bucket is much wider than two
  // margins, no value is near both borders, so an axis yields at most two offsets.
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
  if (out == nullptr || !isFiniteBox(*box)) return STATUS_ERR(ST_BAD_ARGS);
  // The box may enlarge the cell (never beyond 100 cells along a side); a cell that is still not
  // a positive finite length (a negative or unusable size, or 0 on a flat box) is refused.
  double c = cellSize;
  const double width = box->maxX - box->minX, height = box->maxY - box->minY;
  // A width of 1000, a height of 20 and a cell of 2 make 500 cells, so c becomes 10; the height is
  // then judged with the new c. A cell size of 0 picks the size from the box, since width / 0 is
  // infinite and exceeds 100.
  if (width / c > 100.0) c = width * 0.01;
  if (height / c > 100.0) c = height * 0.01;
  if (!(c > 0.0) || !std::isfinite(c)) return STATUS_ERR(ST_BAD_ARGS);

  // A border of one cell surrounds the box: width 1000 and height 20 with c = 10 give 102 by 4
  // cells.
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
  // Lists grow in blocks of the average triangle count per cell, 20 to 100.
  const int64_t perCell = totalTriangles(geometry) / cellTotal;
  // 50000 triangles over 408 cells average 122, which is lowered to 100. Without geometry the
  // average is 0 and the block size 20.
  const int blockSize = static_cast<int>(std::clamp<int64_t>(perCell, 20, 100));
  for (int64_t i = 0; i < cellTotal; ++i)
    for (int kind : kKinds) {
      // A kind that was not asked for keeps null lists, which the filing functions take as nothing
      // to do.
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
  // GRIDNeedsRebuild compares this with the geometry's stamp: a set stamped later than its grid
  // forces a new one.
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

// Taking 1e-6 of a cell off puts a point on a border into the lower cell: with minX 0 and cells of
// 10, x = 20 gives column 1 and x = 20.1 column 2. Points outside the grid land in its border
// cells.
void GRIDCellOfPoint(const Grid *grid, const Point3 *p, int *ix, int *iy) {
  *ix = clampIndex((p->x - grid->minX) / grid->cellSize - 1e-6, grid->nx);
  *iy = clampIndex((p->y - grid->minY) / grid->cellSize - 1e-6, grid->ny);
}

// Files a vertex in exactly one cell, unlike the other kinds. The negated z test also drops a NaN
// height, whereas a NaN x or y is filed in index 0, so readers of the list must check positions
// themselves.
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
  // Aims at 25 to 100 cells along the longer side. With size 10, an extent of 2000 would need 200
  // cells and gets size 20; 100 would need 10 and gets size 4; 500 keeps 10. When all vertices
  // share one XY position m is 0 and the default size stays.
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

// Visits vertices by rising index; each one still live absorbs the live vertices within 1e-6 of
// it, which are flagged deleted while their edges move over. The grid only supplies the
// candidates: finer buckets are built here, so pairs split by a cell border are found too. Merging
// does not chain: of points at 0, 0.8e-6 and 1.6e-6 the first takes the second, and the third
// stays, being too far from the first.
int GRIDMergeVerticesByCell(Mesh *mesh, Grid *grid) {
  if (mesh == nullptr || grid == nullptr) return STATUS_ERR(ST_NULL_REF);
  // The work sits in a lambda so that each of its returns, running out of memory included, still
  // reaches meshResetStates below.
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
          // Indices come from pointer subtraction, which is meaningful only inside this mesh's
          // array, so vertices of other meshes in the grid are ignored. A position that is not
          // finite would spoil the box and the keys.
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
      // The bucket widens only for very large meshes: 2^30 buckets of 1e-4 span about 107374
      // units, so an extent of 200000 gets buckets of about 1.86e-4. The 2 taken off leaves room
      // for a neighbour's key.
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
      // Ordering a bucket by index makes the result independent of the order in which the cells
      // were filled.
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
        // Passes over vertices that are not filed, already merged, or whose edge count is one
        // below the slots per vertex. Such a nearly full vertex takes in no others, though a later
        // one may still absorb it.
        if (at < 0 || (v->flags & MESH_VERTEX_DELETED) != 0 || v->edgeCount == mesh->slotsPerVertex - 1) continue;
        const Point3 &p = v->position;
        merged.clear();
        auto consider = [&](int64_t j) {
          MeshVertex *w = mesh->vertices + entries[static_cast<size_t>(j)].index;
          if (w == v || (w->flags & MESH_VERTEX_DELETED) != 0) return;
          const double dx = w->position.x - p.x, dy = w->position.y - p.y, dz = w->position.z - p.z;
          if (std::fabs(dx) <= kMergeTol && std::fabs(dy) <= kMergeTol && std::fabs(dz) <= kMergeTol &&
              dx * dx + dy * dy + dz * dz <= kMergeTol * kMergeTol) {
            // Flagged at once, so that neither another bucket nor a later vertex takes w again.
            // The flag is withdrawn below if the edges cannot be moved.
            w->flags |= MESH_VERTEX_DELETED;
            merged.push_back(w);
          }
        };
        const MergeEntry &own = entries[static_cast<size_t>(at)];
        // The bucket is contiguous in the sorted entries, so it is scanned outwards from v's own
        // place without a search.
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
              // Converting -1 to unsigned and adding wraps round to key - 1. It cannot pass below
              // 0, because neighbourOffsets offers -1 only for keys above 0.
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
        // Appending to v is the step that can fail, so it comes before any edge end is changed. On
        // failure only the flags of this group have to be undone; merges finished for earlier
        // vertices stay.
        const int appended = moved.size() > static_cast<size_t>(INT32_MAX)
                                 ? ST_BAD_ARGS
                                 : meshAppendVertexEdges(mesh, v, moved.data(), static_cast<int>(moved.size()));
        if (appended != ST_OK) {
          for (MeshVertex *w : merged) w->flags &= ~MESH_VERTEX_DELETED;
          return appended;
        }
        // The ends are redirected only now because the selection above recognised the edges by
        // their link to w.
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

// A hash is a grid of one row: nx buckets and ny = 1, which lets GRIDFree release it like any
// other. Kind flags and cell size stay 0, so the functions that file by position must not be used
// on it; GRIDFindOrAddPoint makes a bucket's list on first use.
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

// The sum cannot overflow 32 bits, since 1/13, 1/11 and 1/7 add up to about 0.31.
// GRIDFindOrAddPoint chooses buckets with hashCell instead, so a bucket number from here does not
// find the vertices it files.
unsigned GRIDHashPoint(unsigned bucketCount, const Point3 *p) {
  if (p == nullptr || bucketCount == 0) return 0;
  const uint32_t sum = hashBits(p->x) / 13u + hashBits(p->y) / 11u + hashBits(p->z) / 7u;
  return sum % bucketCount;
}

namespace {

// The point hash files a vertex under the cell of a lattice of kHashCell cubes that holds it. A
// point within the merge tolerance of p lies in a cell of the key range [p - reach, p + reach]
// on every axis: one cell a side, or two near a cell's face. Cells many tolerances wide keep the
// second cell rare (one axis in eight), and hold more than one vertex only where vertices lie
// closer than the cell. The reach exceeds the tolerance by a relative 1e-9 so that a difference
// that rounds down to the tolerance is still looked for.
constexpr double kHashCell = 16.0 * kMergeTol;
constexpr double kHashReach = kMergeTol * (1.0 + 1e-9);
// Keys stay far inside int64 whatever the coordinate; beyond it (and for NaN) the key is clamped
// and the coordinate comparison decides.
constexpr double kMaxHashKey = 4.0e18;

// Rounds down rather than towards zero, so the cells on both sides of 0 have equal width: 4e-5
// gives 2.5 and key 2, while -1e-6 gives key -1. The negated comparison catches NaN together with
// the very negative values.
int64_t hashKey(double value) {
  const double q = std::floor(value / kHashCell);
  if (!(q > -kMaxHashKey)) return std::isnan(q) ? 0 : static_cast<int64_t>(-kMaxHashKey);
  if (q > kMaxHashKey) return static_cast<int64_t>(kMaxHashKey);
  return static_cast<int64_t>(q);
}

// Unsigned arithmetic wraps by definition, so negative keys are allowed. The shift folds high bits
// into the low ones before the remainder is taken.
unsigned hashCell(unsigned bucketCount, int64_t kx, int64_t ky, int64_t kz) {
  const uint64_t h = static_cast<uint64_t>(kx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(ky) * 0xC2B2AE3D27D4EB4Full ^
                     static_cast<uint64_t>(kz) * 0x165667B19E3779F9ull;
  return static_cast<unsigned>((h ^ (h >> 29)) % bucketCount);
}

bool within(const Point3 &a, const Point3 &b) {
  return std::fabs(a.x - b.x) <= kMergeTol && std::fabs(a.y - b.y) <= kMergeTol && std::fabs(a.z - b.z) <= kMergeTol;
}

}  // namespace

// Returns the vertex lowest in the array that matches p on each axis, or appends p as a new one.
// Buckets hold pointers into the array, so it must not be moved between calls, and bucketCount
// must stay the same because it decides the bucket of a key.
int GRIDFindOrAddPoint(Grid *hash, int bucketCount, MeshVertex *vertices, int *vertexCount, int capacity,
                       const Point3 *p, MeshVertex **out) {
  if (hash == nullptr || hash->cells == nullptr || vertices == nullptr || vertexCount == nullptr || p == nullptr ||
      out == nullptr || bucketCount <= 0 || bucketCount > static_cast<int64_t>(hash->nx) * hash->ny ||
      *vertexCount < 0)
    return STATUS_ERR(ST_BAD_ARGS);
  const unsigned buckets = static_cast<unsigned>(bucketCount);
  const double c[3] = {p->x, p->y, p->z};
  int64_t lo[3], hi[3];
  // With cells of 1.6e-5, x = 2.4e-5 reaches 2.3e-5 to 2.5e-5, which is key 1 alone; x = 1.65e-5
  // reaches 1.55e-5 to 1.75e-5, keys 0 and 1. Capping hi at lo + 1 limits the search to two keys
  // an axis, hence the eight places in seen.
  for (int a = 0; a < 3; ++a) {
    lo[a] = hashKey(c[a] - kHashReach);
    hi[a] = std::min(hashKey(c[a] + kHashReach), lo[a] + 1);
  }
  // The first kept vertex within the tolerance, as a search of the whole array finds it.
  MeshVertex *best = nullptr;
  unsigned seen[8];
  int nSeen = 0;
  for (int64_t kx = lo[0]; kx <= hi[0]; ++kx)
    for (int64_t ky = lo[1]; ky <= hi[1]; ++ky)
      for (int64_t kz = lo[2]; kz <= hi[2]; ++kz) {
        const unsigned bucket = hashCell(buckets, kx, ky, kz);
        // Different lattice cells can hash to one bucket, which needs only one scan.
        if (std::find(seen, seen + nSeen, bucket) != seen + nSeen) continue;
        seen[nSeen++] = bucket;
        const ChunkPtrArray *list = hash->cells[bucket].vertices;
        if (list == nullptr) continue;
        for (int i = 0; i < list->count; ++i) {
          auto *v = static_cast<MeshVertex *>(darrayGetPtr(list, i));
          // The search does not stop at the first match, as a later bucket may hold a vertex lower
          // in the array.
          if (v != nullptr && (best == nullptr || v < best) && within(v->position, *p)) best = v;
        }
      }
  if (best != nullptr) {
    *out = best;
    return ST_OK;
  }
  // Capacity matters only for a new vertex: a point that is already present is still found in a
  // full array.
  if (*vertexCount >= capacity) return STATUS_ERR(ST_BAD_ARGS);
  ChunkPtrArray **list = &hash->cells[hashCell(buckets, hashKey(p->x), hashKey(p->y), hashKey(p->z))].vertices;
  if (*list == nullptr) {
    const int status = darrayCreatePtr(10, list);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  MeshVertex *v = vertices + *vertexCount;
  // Filed before the count grows, so a failure leaves the number of vertices as it was. Of the
  // vertex only the position is written; its other fields keep what the caller's array held.
  const int status = darrayAppendPtr(v, *list);
  if (status != ST_OK) return STATUS_ERR(status);
  v->position = *p;
  ++*vertexCount;
  *out = v;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Filing, collection, collision holder and statistics.

namespace {

// Plain minimum and maximum (the library's fmin and fmax are calls that care for NaN).
inline double lower(double a, double b) { return b < a ? b : a; }
inline double upper(double a, double b) { return b > a ? b : a; }

// Half the diagonal of a cell, and the reach of an edge's cells.
constexpr double kHalfDiagonal = 0.70710678118654752440;   // sqrt(2) x 0.5
constexpr double kEdgeReach = 0.55901699437494742410;      // sqrt(1.25) x 0.5
// Used in two measures: entityRange adds it in cells, the reaches add it in units of length.
constexpr double kCellMargin = 1e-6;

ChunkPtrArray *listAt(const Grid *grid, int ix, int iy, int kind) {
  return *cellList(grid->cells + static_cast<int64_t>(ix) * grid->ny + iy, kind);
}

// First and last cell (inclusive) along one side that an extent [lo, hi] (in cells from the grid's
// start) reaches: lower ends truncated after taking 1e-6 off and raised to 0, upper ends truncated
// after adding 1e-6 and lowered to n - 1. An extent wholly outside gives an empty range.
void entityRange(double lo, double hi, int n, int *first, int *last) {
  // For n = 10, [3.0, 3.5] gives cells 2 to 3, because the lower end falls just short of 3. An
  // extent [12, 14] gives 10 to 9 and [-5, -3] gives 0 to -1, both of which run no loop in
  // fileIntoCells.
  lo -= kCellMargin;
  hi += kCellMargin;
  if (!(lo >= 1.0))
    *first = 0;   // truncation of anything below 1 raised to 0 (also NaN)
  else
    *first = lo >= n ? n : static_cast<int>(lo);
  if (!(hi > -1.0))
    *last = -1;   // truncates below 0: nothing (also NaN)
  else
    *last = hi >= n - 1 ? n - 1 : static_cast<int>(hi);
}

// The cells reached by the XY box [x0, x1] x [y0, y1] of an entity.
void entityCells(const Grid *grid, double x0, double x1, double y0, double y1, int *ix0, int *ix1, int *iy0,
                 int *iy1) {
  entityRange((x0 - grid->minX) / grid->cellSize, (x1 - grid->minX) / grid->cellSize, grid->nx, ix0, ix1);
  entityRange((y0 - grid->minY) / grid->cellSize, (y1 - grid->minY) / grid->cellSize, grid->ny, iy0, iy1);
}

Point3 cellCentre(const Grid *grid, int ix, int iy) {
  return {(ix + 0.5) * grid->cellSize + grid->minX, (iy + 0.5) * grid->cellSize + grid->minY, 0.0};
}

// XY distance from p to the segment a-b: to the foot of the perpendicular, or to the nearer end
// beyond the segment (to its middle for a segment without XY length), as
// cvClosestPointOnSegment2D measures it.
double segmentDistance(const Point3 &p, const Point3 &a, const Point3 &b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double fx, fy;
  // For a = (0, 0), b = (10, 0) and p = (12, 5), t is 1.2, so the foot is b and the distance about
  // 5.39. The test keeps the division away from a zero length.
  if (length2 > kZero * kZero) {
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    if (t >= 1.0 + kZero) {
      fx = b.x, fy = b.y;
    } else if (t <= -kZero) {
      fx = a.x, fy = a.y;
    } else {
      fx = a.x + t * dx, fy = a.y + t * dy;
    }
  } else {
    fx = (a.x + b.x) * 0.5, fy = (a.y + b.y) * 0.5;
  }
  return std::sqrt((p.x - fx) * (p.x - fx) + (p.y - fy) * (p.y - fy));
}

bool insideXY(const Point3 &p, const Point3 corners[3]) {
  int flag = 0;
  TRIPointInTriangleXY(&p, corners, &flag);
  return flag != 0;
}

// The centre lies within `reach` of a side of the triangle or inside it.
bool nearTriangle(const Point3 &centre, const Point3 t[3], double reach) {
  // The inside test is needed for large triangles, where a cell's centre can lie within the area
  // yet far from all three sides.
  return segmentDistance(centre, t[0], t[1]) <= reach || segmentDistance(centre, t[1], t[2]) <= reach ||
         segmentDistance(centre, t[2], t[0]) <= reach || insideXY(centre, t);
}

bool zOverlaps(const Grid *grid, double lo, double hi, double margin) {
  return lo <= grid->zMax + margin && hi >= grid->zMin - margin;
}

int append(ChunkPtrArray *list, void *entity) {
  const int status = darrayAppendPtr(entity, list);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Files a triangle-like area (the polygons' sides and insides) into the cells of an XY box.
template <class Test>
int fileIntoCells(Grid *grid, int kind, void *entity, double x0, double x1, double y0, double y1, Test near) {
  // The box proposes cells and near decides on their centres. A failed append is not undone: the
  // entity stays in the cells filed so far, and the grid has to be cleared or freed.
  int ix0, ix1, iy0, iy1;
  entityCells(grid, x0, x1, y0, y1, &ix0, &ix1, &iy0, &iy1);
  for (int ix = ix0; ix <= ix1; ++ix)
    for (int iy = iy0; iy <= iy1; ++iy) {
      ChunkPtrArray *list = listAt(grid, ix, iy, kind);
      if (list == nullptr || !near(cellCentre(grid, ix, iy))) continue;
      const int status = append(list, entity);
      if (status != ST_OK) return status;
    }
  return ST_OK;
}

bool hasKind(const Grid *grid, int kind) { return grid != nullptr && grid->cells != nullptr && (grid->kindFlags & kind); }

// Walks every record of a chunked array of a mesh's offsets.
template <class F>
int forEachRecord(ChunkArray *array, F f) {
  if (array == nullptr) return ST_OK;
  for (int32_t k = 0; k < array->count; ++k) {
    void *record = darrayGet(array, k);
    if (record == nullptr) continue;
    const int status = f(record);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

}  // namespace

int GRIDAddEdge(Grid *grid, MeshEdge *edge) {
  if (edge == nullptr || !hasKind(grid, GRID_EDGES)) return ST_OK;
  if ((edge->flags & MESH_EDGE_DELETED) != 0 || (edge->flags & MESH_EDGE_HAS_OFFSET) == 0) return ST_OK;
  if (edge->from == nullptr || edge->to == nullptr) return ST_OK;
  const Point3 a = edge->from->position, b = edge->to->position;
  if (!zOverlaps(grid, lower(a.z, b.z), upper(a.z, b.z), kZero)) return ST_OK;
  // With cells of 10, the edge goes to cells of its box whose centre lies within 5.59 of it, a
  // tighter reach than the 7.07 used for offsets.
  const double reach = grid->cellSize * kEdgeReach + kCellMargin;
  return fileIntoCells(grid, GRID_EDGES, edge, lower(a.x, b.x), upper(a.x, b.x), lower(a.y, b.y),
                       upper(a.y, b.y), [&](const Point3 &c) { return segmentDistance(c, a, b) <= reach; });
}

// Files the triangle into every cell of its XY box without a closer test, so a long diagonal
// triangle also appears in cells it does not touch. takeTriangle adds no test either, so collected
// triangles are candidates.
int GRIDAddTriangle(Grid *grid, MeshTriangle *triangle) {
  if (triangle == nullptr || !hasKind(grid, GRID_TRIANGLES)) return ST_OK;
  if ((triangle->flags & MESH_TRIANGLE_DELETED) != 0) return ST_OK;
  BBox box;
  if (meshTriangleBox(triangle, &box) != ST_OK) return ST_OK;
  if (!zOverlaps(grid, box.minZ, box.maxZ, 0.0)) return ST_OK;
  return fileIntoCells(grid, GRID_TRIANGLES, triangle, box.minX, box.maxX, box.minY, box.maxY,
                       [](const Point3 &) { return true; });
}

int GRIDAddTriangleOffset(Grid *grid, TriangleOffset *record) {
  if (record == nullptr || record->triangle == nullptr || !hasKind(grid, GRID_TRIANGLE_OFFSETS)) return ST_OK;
  if ((record->triangle->flags & MESH_TRIANGLE_DELETED) != 0) return ST_OK;
  Point3 corners[3], moved[3];
  if (MOFFGetOffsetCorners(record, corners, moved) != ST_OK) return ST_OK;
  // The height and the cells are those of the moved corners, not of the triangle the record
  // belongs to.
  const double zLo = lower(moved[0].z, lower(moved[1].z, moved[2].z));
  const double zHi = upper(moved[0].z, upper(moved[1].z, moved[2].z));
  if (!zOverlaps(grid, zLo, zHi, 0.0)) return ST_OK;
  const double reach = grid->cellSize * kHalfDiagonal + kCellMargin;
  return fileIntoCells(grid, GRID_TRIANGLE_OFFSETS, record,
                       lower(moved[0].x, lower(moved[1].x, moved[2].x)),
                       upper(moved[0].x, upper(moved[1].x, moved[2].x)),
                       lower(moved[0].y, lower(moved[1].y, moved[2].y)),
                       upper(moved[0].y, upper(moved[1].y, moved[2].y)),
                       [&](const Point3 &c) { return nearTriangle(c, moved, reach); });
}

// A null record or edge is an error here, which stops GRIDAddEdgeOffsets, whereas
// GRIDAddTriangleOffset skips such a record.
int GRIDAddEdgeOffset(Grid *grid, EdgeOffset *record) {
  if (grid == nullptr || record == nullptr || record->edge == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (!hasKind(grid, GRID_EDGE_OFFSETS) || (record->edge->flags & MESH_EDGE_DELETED) != 0) return ST_OK;
  Point3 p[4];
  if (MOFFEdgeOffsetFrame(record, p) != ST_OK) return ST_OK;
  // The two triangles share the side p[0] to p[3], so together they cover the quadrilateral with
  // corners 0, 1, 3, 2.
  const Point3 first[3] = {p[0], p[1], p[3]}, second[3] = {p[2], p[3], p[0]};
  const double reach = grid->cellSize * kHalfDiagonal + kCellMargin;
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (int k = 1; k < 4; ++k) {
    x0 = lower(x0, p[k].x);
    x1 = upper(x1, p[k].x);
    y0 = lower(y0, p[k].y);
    y1 = upper(y1, p[k].y);
  }
  return fileIntoCells(grid, GRID_EDGE_OFFSETS, record, x0, x1, y0, y1, [&](const Point3 &c) {
    return nearTriangle(c, first, reach) || nearTriangle(c, second, reach);
  });
}

// The record is a disc around (cx, cy), filed without a look at the grid's height range. With
// cells of 10 and radius 3, the cells whose centre lies within about 10.07 of the disc's centre
// receive it.
int GRIDAddVertexOffset(Grid *grid, VertexOffset *record) {
  if (grid == nullptr || record == nullptr || record->vertex == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (!hasKind(grid, GRID_VERTEX_OFFSETS) || (record->vertex->flags & MESH_VERTEX_DELETED) != 0) return ST_OK;
  const double x = record->cx, y = record->cy, r = record->radius;
  const double reach = grid->cellSize * kHalfDiagonal + kCellMargin + r;
  return fileIntoCells(grid, GRID_VERTEX_OFFSETS, record, x - r, x + r, y - r, y + r, [&](const Point3 &c) {
    const double dx = c.x - x, dy = c.y - y;
    return dx * dx + dy * dy < reach * reach + kZero;
  });
}

int GRIDAddVertices(GeomSet *geometry, Grid *grid) {
  return forEachMesh(geometry, [grid](Mesh *mesh) {
    for (int32_t i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i)
      if (const int status = GRIDAddVertex(grid, mesh->vertices + i); status != ST_OK) return status;
    return static_cast<int>(ST_OK);
  });
}

int GRIDAddEdges(GeomSet *geometry, Grid *grid) {
  return forEachMesh(geometry, [grid](Mesh *mesh) {
    for (int32_t i = 0; i < mesh->edgeCount && mesh->edges != nullptr; ++i)
      if (const int status = GRIDAddEdge(grid, mesh->edges + i); status != ST_OK) return status;
    return static_cast<int>(ST_OK);
  });
}

int GRIDAddTriangles(GeomSet *geometry, Grid *grid) {
  return forEachMesh(geometry, [grid](Mesh *mesh) {
    for (int32_t i = 0; i < mesh->triangleCount && mesh->triangles != nullptr; ++i)
      if (const int status = GRIDAddTriangle(grid, mesh->triangles + i); status != ST_OK) return status;
    return static_cast<int>(ST_OK);
  });
}

int GRIDAddTriangleOffsets(GeomSet *geometry, Grid *grid) {
  return forEachMesh(geometry, [grid](Mesh *mesh) {
    if (mesh->offsets == nullptr) return static_cast<int>(ST_OK);
    return forEachRecord(mesh->offsets->triangleOffsets,
                         [grid](void *r) { return GRIDAddTriangleOffset(grid, static_cast<TriangleOffset *>(r)); });
  });
}

int GRIDAddEdgeOffsets(GeomSet *geometry, Grid *grid) {
  return forEachMesh(geometry, [grid](Mesh *mesh) {
    if (mesh->offsets == nullptr) return static_cast<int>(ST_OK);
    return forEachRecord(mesh->offsets->edgeOffsets,
                         [grid](void *r) { return GRIDAddEdgeOffset(grid, static_cast<EdgeOffset *>(r)); });
  });
}

int GRIDAddVertexOffsets(GeomSet *geometry, Grid *grid) {
  return forEachMesh(geometry, [grid](Mesh *mesh) {
    if (mesh->offsets == nullptr) return static_cast<int>(ST_OK);
    return forEachRecord(mesh->offsets->vertexOffsets,
                         [grid](void *r) { return GRIDAddVertexOffset(grid, static_cast<VertexOffset *>(r)); });
  });
}

// Adds to what the lists hold, so filling twice without GRIDClear files entities twice. Kinds the
// grid was not created with add nothing. A failure leaves the earlier kinds filed.
int GRIDFill(int kindFlags, GeomSet *geometry, Grid *grid) {
  if (grid == nullptr) return ST_OK;
  using Adder = int (*)(GeomSet *, Grid *);
  const struct {
    int kind;
    Adder add;
  } steps[] = {{GRID_VERTICES, GRIDAddVertices},
               {GRID_EDGES, GRIDAddEdges},
               {GRID_TRIANGLES, GRIDAddTriangles},
               {GRID_TRIANGLE_OFFSETS, GRIDAddTriangleOffsets},
               {GRID_EDGE_OFFSETS, GRIDAddEdgeOffsets},
               {GRID_VERTEX_OFFSETS, GRIDAddVertexOffsets}};
  for (const auto &step : steps) {
    if ((kindFlags & step.kind) == 0) continue;
    const int status = step.add(geometry, grid);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  return ST_OK;
}

void GRIDClear(int kindFlags, Grid *grid) {
  if (grid == nullptr) return;
  const int64_t cellTotal = static_cast<int64_t>(grid->nx) * grid->ny;
  for (int64_t i = 0; grid->cells != nullptr && i < cellTotal; ++i)
    for (int kind : kKinds) {
      if ((kindFlags & kind) == 0) continue;
      ChunkPtrArray *list = *cellList(grid->cells + i, kind);
      if (list != nullptr) darrayClearPtr(list);
    }
  // Set before any refill, so the caller must fill the grid next: until then GRIDNeedsRebuild
  // would take the emptied lists as current.
  grid->stamp = TRINextStamp();
}

int GRIDNeedsRebuild(int kindFlags, const GeomSet *geometry, const BBox *box, double cellSize, const Grid *grid) {
  (void)box;   // a grid over another box still files every entity (into its border cells at worst)
  if (grid == nullptr || grid->geometry != geometry || grid->kindFlags != kindFlags) return 1;
  // Larger cells than asked for are accepted, smaller ones are not: for a request of 5, a grid of
  // 10 stays and one of 2 is replaced.
  if (grid->cellSize < cellSize) return 1;
  if (geometry != nullptr && grid->stamp < geometry->stamp) return 1;
  return 0;
}

int GRIDBuild(int kindFlags, GeomSet *geometry, const BBox *box, double cellSize, Grid **grid) {
  if (box == nullptr) return ST_OK;
  if (grid == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  if (*grid == nullptr) {
    status = GRIDCreate(kindFlags, geometry, box, cellSize, nullptr, grid);
  } else if (GRIDNeedsRebuild(kindFlags, geometry, box, cellSize, *grid)) {
    // The old grid is gone before the new one exists, so a failing GRIDCreate leaves *grid null.
    GRIDFree(grid);
    status = GRIDCreate(kindFlags, geometry, box, cellSize, nullptr, grid);
  } else {
    // Saves only the allocation of cells and lists: the contents are filed anew at every build,
    // even when nothing has changed.
    GRIDClear(kindFlags, *grid);
  }
  if (status != ST_OK) return STATUS_ERR(status);
  // If filling fails, *grid still holds the partly filled grid, which the caller has to free or
  // build again.
  status = GRIDFill(kindFlags, geometry, *grid);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// The range is given as x from, x to, y from, y to. Ends outside the grid are clamped to its
// border cells, so the result is never empty, in contrast to entityRange.
void GRIDGetCellRange(const Grid *grid, const double range[4], int *ix0, int *ix1, int *iy0, int *iy1) {
  if (grid == nullptr || range == nullptr || ix0 == nullptr || ix1 == nullptr || iy0 == nullptr || iy1 == nullptr)
    return;
  *ix0 = clampIndex((range[0] - grid->minX) / grid->cellSize, grid->nx);
  *ix1 = clampIndex((range[1] - grid->minX) / grid->cellSize, grid->nx);
  *iy0 = clampIndex((range[2] - grid->minY) / grid->cellSize, grid->ny);
  *iy1 = clampIndex((range[3] - grid->minY) / grid->cellSize, grid->ny);
}

namespace {

// Side of each corner against the line A->B; true when all lie strictly on one side.
bool whollyOnOneSide(const Point3 *A, const Point3 *B, const Point3 *corners, int n) {
  // A corner exactly on the line counts as touching, so the entity is kept. The line runs on
  // beyond A and B, hence a polygon past the segment's end can still be collected if its cell is
  // visited.
  int first = 0;
  cvOrientation2D(A, B, corners, &first);
  if (first == 0) return false;
  for (int k = 1; k < n; ++k) {
    int side = 0;
    cvOrientation2D(A, B, corners + k, &side);
    if (side != first) return false;
  }
  return true;
}

int appendHit(ElemArray *hits, int kind, void *entity) {
  GridHit hit = {0, 0, kind, entity, 0, 0};
  const int status = arrayAppendElem(&hit, hits);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Whether the entity of a list entry is collected; marks it when it is.
bool takeVertex(MeshVertex *v) {
  // Only vertices with an offset are listed; the others are left unmarked, so no mark outlives
  // the collection.
  if ((v->flags & (MESH_VERTEX_PICKED | MESH_VERTEX_HAS_OFFSET)) != MESH_VERTEX_HAS_OFFSET) return false;
  v->flags |= MESH_VERTEX_PICKED;
  return true;
}

// The mark stops an edge filed in several cells from being listed twice. An edge already marked
// when the collection starts is left out, so marks must be clear beforehand.
bool takeEdge(MeshEdge *e) {
  if ((e->flags & (MESH_EDGE_DELETED | MESH_EDGE_PICKED)) != 0 || (e->flags & MESH_EDGE_HAS_OFFSET) == 0)
    return false;
  e->flags |= MESH_EDGE_PICKED;
  return true;
}

bool takeTriangle(MeshTriangle *t) {
  if ((t->flags & (MESH_TRIANGLE_DELETED | MESH_TRIANGLE_PICKED)) != 0) return false;
  t->flags |= MESH_TRIANGLE_PICKED;
  return true;
}

// The mark sits on the triangle rather than on the record, so of several records for one triangle
// only the first that passes is listed. It is set after the tests; a record that fails is tested
// again in its next cell.
bool takeTriangleOffset(TriangleOffset *record, const Point3 *A, const Point3 *B) {
  MeshTriangle *t = record->triangle;
  if (t == nullptr || (t->flags & MESH_TRIANGLE_OFFSET_PICKED) != 0) return false;
  Point3 corners[3], moved[3];
  if (MOFFGetOffsetCorners(record, corners, moved) != ST_OK || whollyOnOneSide(A, B, moved, 3)) return false;
  t->flags |= MESH_TRIANGLE_OFFSET_PICKED;
  return true;
}

bool takeEdgeOffset(EdgeOffset *record, const Point3 *A, const Point3 *B) {
  MeshEdge *e = record->edge;
  if (e == nullptr || (e->flags & MESH_EDGE_OFFSET_PICKED) != 0) return false;
  Point3 corners[4];
  if (MOFFEdgeOffsetFrame(record, corners) != ST_OK || whollyOnOneSide(A, B, corners, 4)) return false;
  e->flags |= MESH_EDGE_OFFSET_PICKED;
  return true;
}

bool takeVertexOffset(VertexOffset *record, const Point3 *A, const Point3 *B) {
  MeshVertex *v = record->vertex;
  if (v == nullptr || (v->flags & MESH_VERTEX_OFFSET_PICKED) != 0) return false;
  const Point3 centre = {record->cx, record->cy, 0.0};
  // Measured to the segment itself, not to the endless line used for the polygons. The comparison
  // is in single precision with 1e-6 to spare, so a disc that just touches the segment is taken;
  // NaN is refused.
  const float distance = static_cast<float>(segmentDistance(centre, *A, *B));
  if (!(distance <= record->radius + 1e-6f)) return false;
  v->flags |= MESH_VERTEX_OFFSET_PICKED;
  return true;
}

// Walks one cell's lists of the selected kinds and appends what is collected.
int collectCell(int kindFlags, const Point3 *A, const Point3 *B, GridCell *cell, ElemArray *hits) {
  for (int kind : kKinds) {
    if ((kindFlags & kind) == 0) continue;
    ChunkPtrArray *list = *cellList(cell, kind);
    if (list == nullptr) continue;
    for (int32_t k = 0; k < list->count; ++k) {
      void *entity = darrayGetPtr(list, k);
      if (entity == nullptr) continue;
      bool take = false;
      switch (kind) {
        case GRID_VERTICES: take = takeVertex(static_cast<MeshVertex *>(entity)); break;
        case GRID_EDGES: take = takeEdge(static_cast<MeshEdge *>(entity)); break;
        case GRID_TRIANGLES: take = takeTriangle(static_cast<MeshTriangle *>(entity)); break;
        case GRID_TRIANGLE_OFFSETS: take = takeTriangleOffset(static_cast<TriangleOffset *>(entity), A, B); break;
        case GRID_EDGE_OFFSETS: take = takeEdgeOffset(static_cast<EdgeOffset *>(entity), A, B); break;
        case GRID_VERTEX_OFFSETS: take = takeVertexOffset(static_cast<VertexOffset *>(entity), A, B); break;
        default: break;
      }
      if (!take) continue;
      const int status = appendHit(hits, kind, entity);
      if (status != ST_OK) {
        // The entity was marked but is not listed: unmark it with the others.
        GridHit lost = {0, 0, kind, entity, 0, 0};
        // Wraps the single hit on the stack as an array, the form meshClearPickMarks takes.
        ElemArray one = {&lost, static_cast<int32_t>(sizeof(GridHit)), 1, 1, 1, 1};
        meshClearPickMarks(&one);
        return status;
      }
    }
  }
  return ST_OK;
}

}  // namespace

// Appends to hits whatever the cells near the segment A to B offer, keeping earlier entries. Since
// the marks live in the flags of the shared entities, two collections over the same geometry must
// not run at once.
int GRIDCollectInRange(int kindFlags, const Point3 *A, const Point3 *B, Grid *grid, ElemArray *hits) {
  if (A == nullptr || B == nullptr || grid == nullptr || hits == nullptr ||
      hits->elemSize != static_cast<int32_t>(sizeof(GridHit)))
    return STATUS_ERR(ST_BAD_ARGS);
  if (grid->cells == nullptr) return ST_OK;
  const double range[4] = {lower(A->x, B->x), upper(A->x, B->x), lower(A->y, B->y),
                           upper(A->y, B->y)};
  int ix0, ix1, iy0, iy1;
  GRIDGetCellRange(grid, range, &ix0, &ix1, &iy0, &iy1);
  if (ix0 > ix1) std::swap(ix0, ix1);
  if (iy0 > iy1) std::swap(iy0, iy1);
  const double reach = grid->cellSize * kHalfDiagonal + kCellMargin;
  const int32_t before = hits->count;
  int status = ST_OK;
  for (int ix = ix0; ix <= ix1 && status == ST_OK; ++ix)
    for (int iy = iy0; iy <= iy1 && status == ST_OK; ++iy) {
      // A cell the segment crosses has its centre at most half a diagonal away: 7.07 for cells of
      // 10. This drops most of the box around a slanting segment.
      if (!(segmentDistance(cellCentre(grid, ix, iy), *A, *B) <= reach)) continue;
      status = collectCell(kindFlags, A, B, grid->cells + static_cast<int64_t>(ix) * grid->ny + iy, hits);
    }
  // Every mark set here goes again, failure or not.
  if (hits->data != nullptr && hits->count > before) {
    // A view of the hits added by this call, sharing their storage, so it must be neither grown
    // nor freed. With 3 hits before and 8 now, it starts at the fourth and counts 5. The hits stay
    // listed even after a failure.
    ElemArray added = *hits;
    added.data = static_cast<char *>(hits->data) + static_cast<size_t>(before) * sizeof(GridHit);
    added.count = hits->count - before;
    meshClearPickMarks(&added);
  }
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// The holder owns both the model and the hit list. *out is written only on success; on failure
// whatever was made is released through GRIDFreeCollisionModel.
int GRIDCreateCollisionModel(GeomSet *geometry, InterferenceModel **out) {
  if (geometry == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  InterferenceModel *holder = static_cast<InterferenceModel *>(std::calloc(1, sizeof(InterferenceModel)));
  if (holder == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = rapidCreateModel(geometry, &holder->model);
  if (status == ST_OK) status = darrayCreatePtr(100, &holder->hits);
  if (status != ST_OK) {
    GRIDFreeCollisionModel(&holder);
    return status > 0 ? status : STATUS_ERR(status);
  }
  *out = holder;
  return ST_OK;
}

// Frees the old model first, so after a failure *model is null and the previous one is no longer
// available.
int GRIDRebuildCollisionModel(GeomSet *geometry, InterferenceModel **model) {
  if (model == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  GRIDFreeCollisionModel(model);
  const int status = GRIDCreateCollisionModel(geometry, model);
  if (status != ST_OK) return status > 0 ? status : STATUS_ERR(status);
  return ST_OK;
}

void GRIDFreeCollisionModel(InterferenceModel **model) {
  if (model == nullptr || *model == nullptr) return;
  rapidFreeModel(&(*model)->model);
  darrayFree((*model)->hits);
  std::free(*model);
  *model = nullptr;
}

void GRIDLogStatistics(const Grid *grid) {
  if (grid == nullptr) return;
  // Printed as the minimum of a kind for which no cell holds an entry.
  constexpr int kNone = 1000000;
  constexpr int64_t kCellRecordBytes = 32;   // a cell record of the 32-bit layout
  const int offsetKinds[3] = {GRID_TRIANGLE_OFFSETS, GRID_EDGE_OFFSETS, GRID_VERTEX_OFFSETS};
  int most[3] = {0, 0, 0}, least[3] = {kNone, kNone, kNone};
  const int64_t cellTotal = static_cast<int64_t>(grid->nx) * grid->ny;
  // Counts a fixed 32 bytes a cell instead of the size of GridCell, then adds the lists of the
  // three offset kinds; lists of other kinds are not included.
  int64_t bytes = cellTotal * kCellRecordBytes;
  for (int64_t i = 0; grid->cells != nullptr && i < cellTotal; ++i)
    for (int k = 0; k < 3; ++k) {
      const ChunkPtrArray *list = *cellList(grid->cells + i, offsetKinds[k]);
      if (list == nullptr) continue;
      most[k] = std::max(most[k], static_cast<int>(list->count));
      // Empty lists are left out of the minimum: counts of 0, 4 and 9 give a maximum of 9 and a
      // minimum of 4.
      if (list->count > 0) least[k] = std::min(least[k], static_cast<int>(list->count));
      bytes += darrayMemorySizePtr(list);
    }
  char line[160];
  numtextFormat(line, sizeof line, "Grid Statistics: %d X %d ", grid->nx, grid->ny);
  WriteLogLine(line);
  numtextFormat(line, sizeof line, "Maxtcount: %d, Maxecount: %d, Maxvcount: %d", most[0], most[1], most[2]);
  WriteLogLine(line);
  numtextFormat(line, sizeof line, "Mintcount: %d, Minecount: %d, Minvcount: %d", least[0], least[1], least[2]);
  WriteLogLine(line);
  numtextFormat(line, sizeof line, "Memory for Grid Cells:  %d  Kb", static_cast<int>(bytes / 1024));
  WriteLogLine(line);
}
