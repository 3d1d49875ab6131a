#pragma once
// Height grid: a 2½-dimensional solid as one height per cell over a rectangle in XY, with an
// optional unit normal and a flag word per cell. The stock model of the own simulation and the
// surface model of the 2½-axis passes.
//
// Invariants: cell (i, j), 0 <= i < countX along x and 0 <= j < countY along y, is element
// j + i * countY of heights, cellFlags and (times three) normals; its centre is
// (minX + i * stepX, minY + j * stepY). countX * countY <= cellCapacity <= INT_MAX, and every
// owned array is absent or holds cellCapacity elements. Heights are single precision.

#include <cstdint>

#include "core/bs.h"

struct GeomSet;
struct MillTool;

// What filled the grid (contentKind).
enum GBuffContent : int32_t {
  GBUFF_CONTENT_DROPPED_TOOL = 0,   // a tool dropped on the part or on region grids
  GBUFF_CONTENT_GEOMETRY = 2,       // the triangles of a geometry set
  GBUFF_CONTENT_BLOCK = 3,          // a block stock
  GBUFF_CONTENT_NONE = 4,           // neither geometry nor tool given
};

// What was asked for (scanFlags).
enum : int32_t {
  GBUFF_SCAN_HEIGHTS = 0x01,
  GBUFF_SCAN_NORMALS = 0x10,
  GBUFF_SCAN_HEADER_ONLY = 256,
};

// The cell flag word.
enum : int32_t {
  GBUFF_CELL_MARKED_FACE = 0x01,   // a dropped tool touched mesh geometry carrying the mesh flag 4
  GBUFF_CELL_BIT1 = 0x02,
  GBUFF_CELL_SCANNED = 0x08,       // set by the 2D region scan
  GBUFF_CELL_COVERED = 0x10,       // a dropped tool touched geometry here
  GBUFF_CUT_MARK_MASK = 0x1FE0,    // bits 5-12: an 8-bit cut mark
  GBUFF_CUT_MARK_FEED = 0x40,      // mark 2: cut by a feed move of the running simulation
  GBUFF_CUT_MARK_TRANSFER = 0x60,  // mark 3: cut or touched by a transfer move
};

struct GBuff {
  int32_t stamp;                 // a new one after every fill, reset and translation
  int32_t contentKind;           // GBuffContent
  int32_t scanFlags;
  MillTool *tool;                // the tool the grid was computed for; not owned
  float *heights;                // owned
  double *normals;               // owned; three per cell, only when asked for
  double minX, maxX, minY, maxY, minZ, maxZ;
  double cellSize;
  double stepX, stepY;           // both cellSize
  int32_t countX, countY;
  int32_t cellCapacity;
  double tolerance;              // height differences below a tenth of it count as flat
  void *geometry;                // a GeomSet or its cell grid; not owned
  void *work1, *work2;           // owned, freed with the grid
  int32_t *cellFlags;            // owned; null until allocated
  int32_t decimation;            // display factor, default 1
  int32_t decimation2;           // second display factor, default 3; stored only
  int32_t triangleBudget;        // stored only
  double baseZ;                  // height of cells without material; the bottom of the solid
  double floorZ;                 // height of cells no geometry covers during a scan
  GBuff *regionSource;           // not owned; never set here
};

// Box conversions: the grid keeps (minimum, maximum) pairs per axis. SetBox takes the smaller of
// each pair as the minimum.
void GBUFFSetBox(GBuff *grid, const BBox *box);
void GBUFFGetBox(const GBuff *grid, BBox *box);
// Every field but stamp, contentKind and regionSource to zero or null; decimation 1 and
// decimation2 3. Arrays are not freed.
void GBUFFInit(GBuff *grid);
// Moves the box by v and adds v.z to baseZ and to every height; new stamp.
void GBUFFTranslate(GBuff *grid, const Point3 *v);

// A zero-filled grid with the defaults of a new grid (GBUFFInit, content 3, scan flags 1, a new
// stamp); no cells. -2 for a null address, -7.
int GBUFFCreateEmpty(GBuff **out);
// Zeroed heights for countX * countY cells (sets cellCapacity; frees the flags and normals).
// -2 for a null grid or a count not above 0, -7 for more than INT_MAX cells or without memory.
int GBUFFAllocHeights(GBuff *grid);

// Block stock: the box grown by the margins in x and y (one more cell towards the minimum) and
// upward in z; odd cell counts; cells whose centre lies inside the grown box hold its top, the
// others baseZ (the box's bottom). New stamp. -2 for null arguments, a cell size not above 1e-14,
// a box, margin or cell that is not finite, or an empty grown box; -7 for more than INT_MAX
// cells or without memory. Nothing is handed out on failure.
int GBUFFCreate(const BBox *box, const Point3 *margins, double tolerance, double cellSize, GBuff **out);
// GBUFFCreate, the cell flags and the default display factors.
int GBUFFCreateForStock(const BBox *box, const Point3 *margins, double tolerance, double cellSize, GBuff **out);
// The part's surface raised by the offset as a ball of that radius sees it, over the part's box
// grown by the offset and ten cells. -2 for a null part, a cell size not above 1e-14 or a
// negative offset; -7.
int GBUFFCreateFromPartOffset(const GeomSet *part, double offset, double tolerance, double cellSize, GBuff **out);
// A grid over the geometry's box grown by 1e-4 on all sides; each cell holds the highest
// triangle above its centre, or the box's bottom. -2 for a null geometry, an empty box or a cell
// size not above 1e-14; -7.
int GBUFFCreateFromGeometry(int flags, const GeomSet *geometry, double cellSize, GBuff **out);

// Zeroes heights and normals and every flag word; new stamp. -2 for a null grid.
int GBUFFReset(GBuff *grid);
// A zeroed flag word per cell unless the grid has them. -2 for a null grid or one without cells, -7.
int GBUFFAllocCellFlags(GBuff *grid);
// Flag operations; -2 for a null grid, nothing without a flag array.
int GBUFFClearCutMarks(GBuff *grid);    // bits 5-12
int GBUFFClearFlagBit1(GBuff *grid);
int GBUFFClearCellFlags(GBuff *grid);   // every bit
// Frees the arrays, the work blocks and the record; nulls the pointer. A null address or grid: 0.
int GBUFFFree(GBuff **grid);
