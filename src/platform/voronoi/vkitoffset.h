#pragma once
// Offset curves of the Voronoi kit traced from its diagram: the points at clearance d on the
// diagram's edges, joined inside each cell by a straight piece parallel to a segment site or a
// circular piece about a point site, chained into closed curves and turned so that the sites lie
// on their right. The pieces along the chords of one arc become one element about the arc's
// centre, its joins with the neighbours moved onto the crossings of the exact curves (the arc's
// exact offset circle and the neighbour's line or circle) where that keeps every piece running
// its own way. Runs stay in pieces where the offset circle would be smaller than 20 times the
// chords' error, would pass behind the centre, or keeps an end more than half the chords' error
// off it; pieces along chords stray from the exact offset by at most the chords' error.

#include <cstdint>

#include "platform/voronoi/vkit.h"
#include "platform/voronoi/vkitbuf.h"
#include "platform/voronoi/vkitdiagram.h"

// The kit's sites in normalised coordinates, with what the offsets need to know of the points.
struct VkitSiteTables {
  const VkitPoint *points;
  int32_t pointCount;
  const VkitSegment *segments;
  int32_t segmentCount;
  const VkitArc *arcs;
  int32_t arcCount;
  const int32_t *pointArc;      // per point: the arc whose chords meet there (not at its ends), or -1
  const int32_t *pointSegment;  // per point: a segment that ends there, or -1
  double chordTolerance;        // how far the chords of arcs may stray from them
};

struct VkitOffsets {
  VkitBuf<VkitOffsetElement> elements;
  VkitBuf<VkitOffsetCurve> curves;
};

// Appends the offset curves at the normalised distance on the requested sides. nodes holds the
// position and clearance of every diagram vertex (same indices), normalised. A curve belongs to
// the left side when its straight pieces lie left of their segments (curves around open ends
// have pieces on both sides and belong to both). -7 without memory (the curves appended so far
// stay; the caller drops them).
int vkitoffsetCompute(const VkitSiteTables *sites, const VkitDiagram *diagram, const VkitNode *nodes, double distance,
                      int left, int right, VkitOffsets *out);
void vkitoffsetFree(VkitOffsets *offsets);
