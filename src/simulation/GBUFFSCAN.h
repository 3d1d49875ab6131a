#pragma once
// Filling a height grid from geometry: sizing with a cache test, scan conversion of the
// triangles of a geometry set, and a milling tool dropped at every cell onto the offset entities
// of the part's cell grid.

#include "core/bs.h"

struct GBuff;
struct GeomSet;
struct MillTool;

// Sizes and fills `grid` over `box` (minimum, maximum pairs) grown by two cells in x and y:
// countX = int((maxX - minX + 4c) / c) + 1 of the given box, likewise in y. With a tool and a
// geometry (the part's cell Grid) the tool is dropped at every cell; with a geometry alone (a
// GeomSet) its triangles are scan-converted; with neither the grid stays empty. Flags exactly
// 256 size the header only. Nothing changes when GBUFFFindCached finds the grid current.
// `source` is stored nowhere and must match the grid's region source. -2 for a null grid or box
// or a cell size not above 1e-14 or not finite; -7 for more than INT_MAX cells or without memory;
// -20 when the user aborts the drop fill; failures of the tool drop pass up.
int GBUFFAddGeometry(int flags, void *geometry, MillTool *tool, const BBox *box, double floorZ, double cellSize,
                     double tolerance, GBuff *source, GBuff *grid);
// 0 when the grid was computed from exactly these inputs and its sources are not newer, 1 when it
// must be recomputed. `box` is the grown box of GBUFFAddGeometry.
int GBUFFFindCached(int flags, const void *geometry, const MillTool *tool, const BBox *box, double floorZ,
                    double cellSize, double tolerance, const GBuff *source, const GBuff *grid);
// Raises every cell whose centre lies under a non-vertical triangle of the set to the triangle's
// height there, over cells first set to floorZ. -2 for null arguments or a grid without heights.
int GBUFFSCANTriangles(int normals, const GeomSet *set, GBuff *grid);
// Drops the grid's tool at every cell onto the entities of its geometry (a cell Grid filled with
// the part's offset entities), one column at a time. -20 when the user aborts.
int GBUFFScanMesh(int flags, GBuff *grid);

struct Grid;
struct Ring;

// What a 2½-axis driver hands over for a region grid: the two heights whose mean is the
// reference depth h, its tool, the part and the part's cell grid filled with the tool's offsets.
struct GBuffRegionSource {
  double height1, height2;
  MillTool *tool;
  GeomSet *part;
  Grid *cells;
};

// The tool dropped on the part over the region trace's box grown by R + 10d, at cells of
// d = sqrt(R^2 - (R - h)^2) (h when that is not larger or the root is not real), floor at the
// part's bottom - 10d. -2 for null arguments or a cell that is not positive and finite; -7 for
// more than INT_MAX cells. The caller frees the grid; nothing is handed out on failure.
int GBUFFCreateForRegions(const Ring *region, const GBuffRegionSource *source, GBuff **out);
