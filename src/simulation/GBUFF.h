#pragma once
// Height grid: the simulation model of a stock as one height per cell over a rectangle in XY.
//
// Invariants: cellCount == nx * ny (both above 0) once the heights exist; cell (i, j) (i along x,
// j along y) is heights[j * nx + i] and covers box.minX + i * stepX .. + stepX, and likewise in y;
// flags, when allocated, hold one int32 per cell. Only the creation the stock needs is here so
// far: the cutting and display of the grid come with the simulation.

#include <cstdint>

#include "core/bs.h"

struct GeomSet;

struct GBuff {
  int32_t stamp;
  int32_t headerWord1;     // 3 for a new grid
  int32_t headerWord2;     // 1 for a new grid
  BBox box;
  double cellSize;
  double stepX, stepY;
  int32_t nx, ny;
  double value;            // the value given at creation
  double floor;            // the lowest height the grid holds
  double floor2;
  int64_t cellCount;       // nx * ny
  float *heights;          // owned
  int32_t *flags;          // owned; null until allocated
};

// A zeroed grid with the defaults of a new grid (header words, stamp); no cells. -2 for a null
// address, -7 without memory.
int GBUFFCreateEmpty(GBuff **out);
// Allocates zeroed heights for nx * ny cells (sets cellCount). -2 for a null grid or nx, ny not
// above 0, -7 without memory (also for a count whose bytes do not fit a size).
int GBUFFAllocHeights(GBuff *grid);

// A grid over the box grown by the margins in x and y (one more cell towards the minimum) and in
// z upward. Counts are rounded up to whole display blocks; heights inside the grown box are its
// top, padding cells hold the box's bottom. New stamp. -2 for null arguments or a cell size not
// above 1e-14 (or not finite), -7.
int GBUFFCreate(const BBox *box, const Point3 *margins, double value, double cellSize, GBuff **out);
// GBUFFCreate with the cell flags.
int GBUFFCreateForStock(const BBox *box, const Point3 *margins, double value, double cellSize, GBuff **out);
// The part's surface raised by the offset as a ball of that radius sees it, over the part's box
// grown by the offset and ten cells. -2 for a null part, a cell size not above 1e-14 or a
// negative offset; -7.
int GBUFFCreateFromPartOffset(const GeomSet *part, double offset, double value, double cellSize, GBuff **out);
// A grid over the geometry's box grown by 1e-4 on all sides; each cell holds the highest
// triangle above its centre, or the box's bottom. -2 for a null geometry, an empty box or a cell
// size not above 1e-14; -7.
int GBUFFCreateFromGeometry(int flags, const GeomSet *geometry, double cellSize, GBuff **out);
// A zeroed flag per cell unless the grid has them. -2 for a null grid or one without cells, -7.
int GBUFFAllocCellFlags(GBuff *grid);
// Frees the grid with its arrays and nulls the pointer; nothing for null.
void GBUFFFree(GBuff **grid);
