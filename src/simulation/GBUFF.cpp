/*
 * Creates, moves, resets and frees height grids. Block stock goes through makeGrid, which sizes
 * the cell counts, takes an empty record, allocates the heights and fills them; the two
 * geometry-based creators start from an empty record and let GBUFFAddGeometry size and fill it.
 * After such a fill, putWalls closes the outline with cells at baseZ, so baseZ has to be final by
 * then. The creators build into a local pointer and store it in the caller's only on success; a
 * failure after allocation frees the partial grid through GBUFFFree. Fills, resets and
 * translations take a new stamp from TRINextStamp, while the flag operations leave the stamp
 * alone.
 */
#include "simulation/GBUFF.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "simulation/GBUFFSCAN.h"
#include "simulation/GbuffTri_Fly.h"

namespace {

// The part-offset grid reaches this many cells past the offset box.
constexpr int kPartOffsetBorderCells = 10;
// The geometry grid's box is grown by this on every side, so the outer triangles have cells.
constexpr double kGeometryBorder = 1e-4;
// Lower bound for the divisor in countFor; a cell of zero or next to zero would make the count
// meaningless.
constexpr double kMinCellSize = 1e-14;
constexpr int kOffsetKinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;

bool goodCellSize(double cell) { return std::isfinite(cell) && cell > kMinCellSize; }

// The y index runs fastest: with countY 5, cell (2, 3) is element 3 + 2 * 5 = 13. The 64-bit
// parameters keep the product from overflowing int.
int64_t cellIndex(const GBuff *g, int64_t i, int64_t j) { return j + i * g->countY; }

// Cells along an extent: int(extent / cell) + 1, made odd for the display's 2 x 2 blocks (the
// count gets its remainder modulo twice the decimation, then one more). -2 for an extent that is
// negative or not finite, -7 for more than INT_MAX cells.
int countFor(double extent, double cell, int decimation, int32_t *count) {
  if (!std::isfinite(extent) || extent < 0) return STATUS_ERR(ST_BAD_ARGS);
  // An extent of 10 with cell 1 gives 11 centres, 0 to 10. The remainder modulo 2 makes that 12
  // and the final step 13. An extent of 9 gives 10, which has no remainder, and ends at 11.
  const double cells = std::floor(extent / cell) + 1.0;
  const int64_t block = 2 * int64_t(std::max(decimation, 1));
  // Leaves room for the largest remainder and the final increment, so the narrowing to int32_t
  // below cannot overflow. Written as a negation, it also refuses a quotient that overflowed to
  // infinity.
  if (!(cells < double(INT_MAX) - double(block) - 1.0)) return STATUS_ERR(ST_NO_MEMORY);
  int64_t n = int64_t(cells);
  // The block is even, so n and its remainder have the same parity and their sum is even; adding
  // one then always gives an odd count.
  n += n % block;
  n += 1;
  *count = int32_t(n);
  return ST_OK;
}

// A grid over [minX, minX + extentX] x [minY, minY + extentY] in z [minZ, maxZ], every height
// `fill`, its counts made to fit the display blocks.
int makeGrid(double minX, double minY, double minZ, double maxZ, double cell, double extentX, double extentY,
             double tolerance, int content, float fill, GBuff **out) {
  // Only the corners are checked here; countFor rejects extents that are negative or not finite.
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(minZ) || !std::isfinite(maxZ))
    return STATUS_ERR(ST_BAD_ARGS);
  int32_t countX = 0, countY = 0;
  int status = countFor(extentX, cell, 1, &countX);
  if (status == ST_OK) status = countFor(extentY, cell, 1, &countY);
  if (status != ST_OK) return status;
  // Each count fits an int32_t, but their product may not, hence the 64-bit multiplication before
  // anything is allocated.
  if (int64_t(countX) * countY > INT_MAX) return STATUS_ERR(ST_NO_MEMORY);
  GBuff *grid = nullptr;
  if ((status = GBUFFCreateEmpty(&grid)) != ST_OK) return status;
  grid->contentKind = content;
  grid->countX = countX;
  grid->countY = countY;
  grid->cellSize = cell;
  grid->stepX = grid->stepY = cell;
  grid->tolerance = tolerance;
  // The box keeps the requested extent although the rounded counts reach past it: the last cell
  // centre lies beyond maxX and maxY.
  grid->minX = minX, grid->maxX = minX + extentX;
  grid->minY = minY, grid->maxY = minY + extentY;
  grid->minZ = minZ, grid->maxZ = maxZ;
  grid->baseZ = grid->floorZ = minZ;
  if ((status = GBUFFAllocHeights(grid)) != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  // GBUFFAllocHeights leaves zeros, which would be a real height here, so each cell gets the fill
  // value.
  std::fill(grid->heights, grid->heights + grid->cellCapacity, fill);
  *out = grid;
  return ST_OK;
}

// Calls f for each mesh of the set's ring. The ring is circular, so the walk ends on returning to
// its first node, and a node's data is the storage holding a mesh pointer, not the mesh itself.
// The next node is read after f returns, so f must not unlink the current one. There is no early
// exit; a caller that wants to stop has to make f do nothing.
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

}  // namespace

void GBUFFSetBox(GBuff *grid, const BBox *box) {
  if (!grid || !box) return;
  grid->minX = std::min(box->minX, box->maxX), grid->maxX = std::max(box->minX, box->maxX);
  grid->minY = std::min(box->minY, box->maxY), grid->maxY = std::max(box->minY, box->maxY);
  grid->minZ = std::min(box->minZ, box->maxZ), grid->maxZ = std::max(box->minZ, box->maxZ);
}

void GBUFFGetBox(const GBuff *grid, BBox *box) {
  if (!grid || !box) return;
  *box = BBox{grid->minX, grid->minY, grid->minZ, grid->maxX, grid->maxY, grid->maxZ};
}

void GBUFFInit(GBuff *grid) {
  if (!grid) return;
  // Saved first because the assignment below clears the whole record. The reads also mean that the
  // record must already hold defined values on entry.
  const int32_t stamp = grid->stamp, content = grid->contentKind;
  GBuff *source = grid->regionSource;
  *grid = GBuff{};
  grid->stamp = stamp;
  grid->contentKind = content;
  grid->regionSource = source;
  grid->decimation = 1;
  grid->decimation2 = 3;
}

void GBUFFTranslate(GBuff *grid, const Point3 *v) {
  if (!grid || !v) return;
  grid->minX += v->x, grid->maxX += v->x;
  grid->minY += v->y, grid->maxY += v->y;
  grid->minZ += v->z, grid->maxZ += v->z;
  grid->baseZ += v->z;
  // All cells move, walls included, so that they stay level with the shifted baseZ.
  const float dz = static_cast<float>(v->z);
  if (grid->heights)
    for (int32_t k = 0; k < grid->cellCapacity; ++k) grid->heights[k] += dz;
  grid->stamp = TRINextStamp();
}

int GBUFFCreateEmpty(GBuff **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory is needed, not just convenient: GBUFFInit reads three fields before it clears
  // the record. The record comes from calloc because GBUFFFree releases it with free.
  auto *grid = static_cast<GBuff *>(std::calloc(1, sizeof(GBuff)));
  if (!grid) return STATUS_ERR(ST_NO_MEMORY);
  GBUFFInit(grid);
  grid->contentKind = GBUFF_CONTENT_BLOCK;
  grid->scanFlags = GBUFF_SCAN_HEIGHTS;
  grid->stamp = TRINextStamp();
  *out = grid;
  return ST_OK;
}

int GBUFFAllocHeights(GBuff *grid) {
  if (!grid || grid->countX <= 0 || grid->countY <= 0) return STATUS_ERR(ST_BAD_ARGS);
  const int64_t count = int64_t(grid->countX) * grid->countY;
  if (count > INT_MAX) return STATUS_ERR(ST_NO_MEMORY);
  // The new array is obtained before the old ones are released, so a failure leaves the grid as it
  // was. Flags and normals are dropped because they were sized for the former capacity.
  auto *heights = static_cast<float *>(std::calloc(size_t(count), sizeof(float)));
  if (!heights) return STATUS_ERR(ST_NO_MEMORY);
  std::free(grid->heights);
  std::free(grid->cellFlags);
  std::free(grid->normals);
  grid->cellFlags = nullptr;
  grid->normals = nullptr;
  grid->heights = heights;
  grid->cellCapacity = int32_t(count);
  return ST_OK;
}

int GBUFFCreate(const BBox *box, const Point3 *margins, double tolerance, double cellSize, GBuff **out) {
  if (!box || !margins || !out || !goodCellSize(cellSize)) return STATUS_ERR(ST_BAD_ARGS);
  // One more cell towards the minimum in x and y; no margin below.
  const double minX = box->minX - margins->x - cellSize, maxX = box->maxX + margins->x;
  const double minY = box->minY - margins->y - cellSize, maxY = box->maxY + margins->y;
  const double top = box->maxZ + margins->z;
  // An infinite or NaN bound makes the difference infinite or NaN, so testing the difference
  // covers both ends.
  if (!std::isfinite(maxX - minX) || !std::isfinite(maxY - minY) || !std::isfinite(top) ||
      !std::isfinite(box->minZ))
    return STATUS_ERR(ST_BAD_ARGS);
  GBuff *grid = nullptr;
  int status = makeGrid(minX, minY, box->minZ, top, cellSize, maxX - minX, maxY - minY, tolerance,
                        GBUFF_CONTENT_BLOCK, static_cast<float>(top), &grid);
  if (status != ST_OK) return status;
  // Cells whose centre lies outside the grown box (the extra low row and the rounding cells on
  // the high side) are walls at the bottom.
  const double loX = box->minX - margins->x, loY = box->minY - margins->y;
  const float base = static_cast<float>(grid->baseZ);
  // For a box from 0 to 10 in x, no margin and cell 1, the grid starts at -1 with extent 11 and
  // gets 13 cells. Centres -1 and 11 fall outside and become walls, while 0 to 10 keep the top
  // height.
  for (int64_t i = 0; i < grid->countX; ++i) {
    const double x = grid->minX + double(i) * cellSize;
    const bool outX = x < loX || x > maxX;
    for (int64_t j = 0; j < grid->countY; ++j) {
      const double y = grid->minY + double(j) * cellSize;
      if (outX || y < loY || y > maxY) grid->heights[cellIndex(grid, i, j)] = base;
    }
  }
  *out = grid;
  return ST_OK;
}

int GBUFFCreateForStock(const BBox *box, const Point3 *margins, double tolerance, double cellSize, GBuff **out) {
  GBuff *grid = nullptr;
  int status = GBUFFCreate(box, margins, tolerance, cellSize, &grid);
  if (status != ST_OK) return status;
  // The flags need the cell capacity set by GBUFFCreate, so they come after it; they start at
  // zero, without any cut mark.
  if ((status = GBUFFAllocCellFlags(grid)) != ST_OK ||
      (status = GbuffTri_FlySetDecimation(grid, 1, 3)) != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  *out = grid;
  return ST_OK;
}

namespace {

// Walls: in every row and every column, the cell just before the first covered cell and the
// cell just after the last one get baseZ.
void putWalls(GBuff *grid, const std::function<bool(int64_t)> &covered) {
  // Only the outer ends of a line are closed: with cells 3, 4 and 7 covered, 2 and 8 become walls
  // while 5 and 6 stay as they are. A wall never replaces a covered cell, since it lies outside
  // the covered span of its line. The second pass runs on a grid that already has the walls of the
  // first, which a predicate reading heights will see.
  const float base = static_cast<float>(grid->baseZ);
  for (int pass = 0; pass < 2; ++pass) {
    const int64_t lines = pass == 0 ? grid->countX : grid->countY, along = pass == 0 ? grid->countY : grid->countX;
    for (int64_t a = 0; a < lines; ++a) {
      auto at = [&](int64_t b) { return pass == 0 ? cellIndex(grid, a, b) : cellIndex(grid, b, a); };
      int64_t first = -1, last = -1;
      for (int64_t b = 0; b < along; ++b)
        if (covered(at(b))) {
          if (first < 0) first = b;
          last = b;
        }
      // A line without covered cells gets no wall.
      if (first < 0) continue;
      if (first > 0) grid->heights[at(first - 1)] = base;
      if (last + 1 < along) grid->heights[at(last + 1)] = base;
    }
  }
}

}  // namespace

int GBUFFCreateFromGeometry(int flags, const GeomSet *geometry, double cellSize, GBuff **out) {
  if (!geometry || !out || !goodCellSize(cellSize) || !bsIsBoxSet(&geometry->box)) return STATUS_ERR(ST_BAD_ARGS);
  BBox box = geometry->box;
  bsExpandBoxBy(&box, kGeometryBorder);
  GBuff *grid = nullptr;
  int status = GBUFFCreateEmpty(&grid);
  if (status != ST_OK) return status;
  // The box is the grown one, but the bottom passed along is that of the original box.
  status = GBUFFAddGeometry(flags, const_cast<GeomSet *>(geometry), nullptr, &box, geometry->box.minZ, cellSize,
                            1e-6, nullptr, grid);
  if (status == ST_OK && grid->heights) {
    // Narrowed to float to match the stored heights. A double 0.1 differs from the same value
    // stored as float, so without the cast untouched cells would count as covered. A surface
    // exactly at the floor height counts as uncovered.
    const float floor = static_cast<float>(grid->floorZ);
    putWalls(grid, [grid, floor](int64_t k) { return grid->heights[k] != floor; });
  }
  if (status != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  grid->minZ = grid->baseZ;
  grid->stamp = TRINextStamp();
  *out = grid;
  return ST_OK;
}

int GBUFFCreateFromPartOffset(const GeomSet *part, double offset, double tolerance, double cellSize, GBuff **out) {
  if (!part || !out || !goodCellSize(cellSize) || !(offset >= 0) || !std::isfinite(offset) ||
      !bsIsBoxSet(&part->box))
    return STATUS_ERR(ST_BAD_ARGS);
  auto *set = const_cast<GeomSet *>(part);
  // A temporary ball tool whose sizes all follow from the offset: an offset of 3 passes 6, 3, 15
  // and 30. It serves the fill only and is freed before returning.
  MillTool *tool = nullptr;
  int status = MTOOLCreate("Temporary", 0, 2 * offset, offset, 5 * offset, 10 * offset, 0.0, 0.0, 0, 0.0,
                           MTOOL_KIND_FROM_GEOMETRY, 2 * offset, 0.0, nullptr, &tool);
  if (status != ST_OK) return status;
  Grid *cells = nullptr;
  GBuff *grid = nullptr;
  // The mesh offsets come first because the cell grid below is built from the offset kinds. After
  // a failure the status test skips the remaining meshes.
  forEachMesh(set, [&](Mesh *mesh) {
    if (status == ST_OK) status = MOFFBuildMeshOffset(MeshOffsetRequest{tolerance, tool, mesh, nullptr});
  });
  if (status == ST_OK) status = GRIDBuild(kOffsetKinds, set, &set->box, offset, &cells);
  if (status == ST_OK) status = GBUFFCreateEmpty(&grid);
  if (status == ST_OK) {
    const double grow = offset + kPartOffsetBorderCells * cellSize;
    BBox box = part->box;
    box.minX -= grow, box.minY -= grow, box.maxX += grow, box.maxY += grow;
    box.maxZ += offset;
    status = GBUFFAddGeometry(GBUFF_SCAN_HEIGHTS, cells, tool, &box, part->box.minZ, cellSize, tolerance, nullptr,
                              grid);
  }
  if (status == ST_OK) {
    // The ball's centre: the surface at the offset above the part.
    const int64_t n = int64_t(grid->countX) * grid->countY;
    // Starts at the part's bottom and is lowered to any covered height below it, so the walls put
    // afterwards never stand above the surface.
    grid->baseZ = part->box.minZ;
    double highest = -DBL_MAX;
    for (int64_t k = 0; k < n; ++k) {
      if (!(grid->cellFlags[k] & GBUFF_CELL_COVERED)) continue;
      // The scan leaves the height of the ball's tip: on a flat top at 10 with offset 3 it is 10,
      // and the stored centre becomes 13. Uncovered cells are skipped and keep their scan value.
      grid->heights[k] = static_cast<float>(grid->heights[k] + offset);
      grid->baseZ = std::min(grid->baseZ, double(grid->heights[k]));
      highest = std::max(highest, double(grid->heights[k]));
    }
    // Coverage is read from the flags, which the walls do not change, so both passes see the same
    // outline.
    putWalls(grid, [grid](int64_t k) { return (grid->cellFlags[k] & GBUFF_CELL_COVERED) != 0; });
    grid->minZ = grid->baseZ;
    grid->maxZ = highest;
    // The cell grid lives only for the fill: the grid keeps the part as its source.
    grid->geometry = set;
    // The tool is freed below, so the grid must not keep its address. The part it now refers to is
    // borrowed and has to outlive that reference.
    grid->tool = nullptr;
    grid->stamp = TRINextStamp();
  }
  GRIDFree(&cells);
  MTOOLFree(&tool);
  // GBUFFFree accepts a null grid, so this also serves failures that came before the grid existed.
  if (status != ST_OK) {
    GBUFFFree(&grid);
    return status;
  }
  *out = grid;
  return ST_OK;
}

int GBUFFReset(GBuff *grid) {
  if (!grid) return STATUS_ERR(ST_BAD_ARGS);
  // The heights become 0, not baseZ; the box, the counts and baseZ stay unchanged.
  if (grid->heights) std::fill(grid->heights, grid->heights + grid->cellCapacity, 0.0f);
  // Widened before use because three values per cell can exceed the int range even when the cell
  // count does not.
  if (grid->normals) std::fill(grid->normals, grid->normals + 3 * int64_t(grid->cellCapacity), 0.0);
  GBUFFClearCellFlags(grid);
  grid->stamp = TRINextStamp();
  return ST_OK;
}

int GBUFFAllocCellFlags(GBuff *grid) {
  if (!grid || grid->cellCapacity <= 0) return STATUS_ERR(ST_BAD_ARGS);
  // Existing flag words are kept, not cleared.
  if (grid->cellFlags) return ST_OK;
  grid->cellFlags = static_cast<int32_t *>(std::calloc(size_t(grid->cellCapacity), sizeof(int32_t)));
  return grid->cellFlags ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
}

namespace {

// Replaces each flag word by f of it; a grid without flags counts as success, since there is
// nothing to clear.
template <class F>
int eachFlag(GBuff *grid, F f) {
  if (!grid) return STATUS_ERR(ST_BAD_ARGS);
  if (grid->cellFlags)
    for (int32_t k = 0; k < grid->cellCapacity; ++k) grid->cellFlags[k] = f(grid->cellFlags[k]);
  return ST_OK;
}

}  // namespace

int GBUFFClearCutMarks(GBuff *grid) {
  // Keeps the bits outside the mark: 0x52, which is covered, bit 1 and cut mark 2, becomes 0x12.
  return eachFlag(grid, [](int32_t w) { return w & ~GBUFF_CUT_MARK_MASK; });
}

int GBUFFClearFlagBit1(GBuff *grid) {
  return eachFlag(grid, [](int32_t w) { return w & ~GBUFF_CELL_BIT1; });
}

int GBUFFClearCellFlags(GBuff *grid) {
  return eachFlag(grid, [](int32_t) { return 0; });
}

int GBUFFFree(GBuff **grid) {
  if (!grid || !*grid) return ST_OK;
  GBuff *g = *grid;
  // Everything released here has to come from the malloc family, the work blocks included. The
  // tool, geometry and region source are borrowed and left alone.
  std::free(g->heights);
  std::free(g->normals);
  std::free(g->cellFlags);
  std::free(g->work1);
  std::free(g->work2);
  std::free(g);
  *grid = nullptr;
  return ST_OK;
}
