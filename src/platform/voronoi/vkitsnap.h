#pragma once
// The Voronoi kit's input on its integer grid. The diagram builder takes segments with integer
// end points that meet only in shared end points; the cleaning pass here makes the snapped input
// so: it drops zero-length and repeated segments and splits segments where others touch or cross
// them, the crossing points rounded to the grid.

#include <cstdint>

#include "platform/voronoi/vkitbuf.h"

// Grid coordinates stay within +-VKIT_GRID_LIMIT (a little over 2^29), so that orientation tests
// fit in 64 bits.
constexpr int32_t VKIT_GRID_LIMIT = (int32_t(1) << 29) + (int32_t(1) << 24);

struct VkitGridSegment {
  int32_t x0, y0, x1, y1;  // grid end points, in the input's direction
  int32_t arc;             // the kit arc this is a chord of, -1 for a straight input segment
  int32_t start, end;      // indices of the end points in the kit's point table, once it exists
};

// One cleaning pass. Zero-length segments go; of segments with the same two end points (either
// direction) the first stays; then every segment is split at the end points of others lying on
// it, at collinear overlaps and at crossings (rounded to the grid). *split is 1 when anything was
// split: the pieces may cross others after rounding, so another pass must check them. Order of the
// remaining segments is kept; pieces keep their segment's direction and arc. -7 without memory.
int vkitsnapClean(VkitBuf<VkitGridSegment> *segments, int *split);
