#pragma once
// A height grid as triangles on the fly, without a stored mesh: drawn shaded through the host
// (coloured by the cut marks) or written as ASCII STL. Both walk the grid in blocks of 3 x 3
// cell centres (2 x 2 cells) and give a block two triangles when it is flat, up to eight when it
// is not. Every triangle of the top surface is ordered so that its normal points up.

#include <cstdint>

#include "core/fileio.h"

struct GBuff;
struct Point3;

// decimation = a (1 for 0), decimation2 = b (3 for 0), and the triangle budget of the
// simulation display. -2 for a null grid.
int GbuffTri_FlySetDecimation(GBuff *grid, int a, int b);
// 1 when the three heights in a line have a second difference below a tenth of the grid's
// tolerance.
int GbuffTri_FlyIsFlat(const GBuff *grid, float a, float b, float d);
// The colour of a drawn triangle from its corners' cut marks and heights: 0 stock, 1 cut in this
// simulation, 2 cut by a transfer move.
int GbuffTri_FlySelectColor(const int32_t flags[3], const double heights[3]);
// Draws the blocks of the index range (inclusive, clipped to the grid) through the host.
void GbuffTri_FlyDraw(const GBuff *grid, int firstX, int lastX, int firstY, int lastY);
// Writes "SOLID", the facets of the blocks of the index range and "ENDSOLID" into the open
// writer; facets at or below the base are left out (no bottom). -2 for null arguments or a grid
// without heights; a write status.
int GbuffTri_FlyWriteStl(SafeWriter *file, const GBuff *grid, int firstX, int lastX, int firstY, int lastY);
