#pragma once
// The lowest height of a height grid inside a region with islands.

struct GBuff;
struct TraceNest;

// Lowers *lowest to the smallest height of the cells inside the node's loop and outside its
// islands (rows filled between pairs of edge crossings, both ends included) and of the cells
// nearest to the points of every loop; then the same for the first island's first nested region,
// recursively (other nested regions are not looked at: material may stay, never a gouge). Every
// cell gets the scanned flag. -2 for null arguments or a grid without heights; -7.
int GBUFFSCAN2DScan(const TraceNest *node, GBuff *grid, double *lowest);
