#pragma once
// The Voronoi diagram of the kit's cleaned grid segments, built by Boost.Polygon's sweep-line
// builder into a half-edge structure of our own: plain malloc'd arrays with indices in place of
// pointers. Each segment gives three sites (its two end points and the open segment); end
// points shared by several segments are one site. Half-edges come in twin pairs (2k, 2k + 1);
// a half-edge runs counter-clockwise around its cell, so its cell lies on its left.

#include <cstdint>

#include "platform/voronoi/vkitsnap.h"

// Site types of a cell.
enum : int32_t {
  VKIT_CELL_SEGMENT = 0,
  VKIT_CELL_POINT = 2,
};

enum : uint32_t {
  VKIT_HALFEDGE_LINEAR = 1,   // a straight edge (else a parabolic arc between a point and a segment)
  VKIT_HALFEDGE_PRIMARY = 2,  // else a secondary edge between a segment and one of its end points
};

struct VkitCell {
  int32_t siteType;  // VKIT_CELL_*
  int32_t site;      // point index (the segments' start/end) or segment index
  int32_t segment;   // the input segment the site came from
  int32_t incident;  // a half-edge of its boundary, -1 for a cell without edges
};

struct VkitVertex {
  double x, y;       // grid coordinates
  int32_t incident;  // a half-edge that starts here
};

struct VkitHalfEdge {
  int32_t cell;
  int32_t vertex0;   // start vertex, -1 at infinity; the end is vertex0 of the twin (index ^ 1)
  int32_t next;      // counter-clockwise around the cell; edges at infinity are linked through it
  int32_t prev;
  uint32_t flags;    // VKIT_HALFEDGE_*
};

struct VkitDiagram {
  VkitCell *cells;
  int32_t cellCount;
  VkitVertex *vertices;
  int32_t vertexCount;
  VkitHalfEdge *edges;
  int32_t edgeCount;  // even
};

// Builds the diagram of the segments (their start and end point indices must be set). The
// diagram must be empty. -7 without memory (checked before the builder runs: the blocks held
// here are larger than any block the builder asks for), -1 when the builder fails.
int vkitdiagramBuild(const VkitGridSegment *segments, int32_t count, VkitDiagram *diagram);
// Frees the arrays and empties the record.
void vkitdiagramFree(VkitDiagram *diagram);
