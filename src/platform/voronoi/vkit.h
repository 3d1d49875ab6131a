#pragma once
// Voronoi kit: the Voronoi diagram of line segments and circular arcs in the plane, its offset
// curves at a distance on one side of the input and the nodes and edges of its medial axis. It
// keeps one input set, one diagram and one set of offset curves in global state (one thread).
//
// Normalised coordinates: everything the kit hands back is in normalised units, in which the
// input's bounding box is centred on the origin and its larger side lies between 1/2 and 1 (the
// scale is a power of two). A world coordinate is the normalised value divided by the scale plus
// the shift (vkitGetNormalisation). Internally the input is snapped to an integer grid of 2^30
// steps per normalised unit, the shift lying on that grid, so input on a binary grid (integers,
// halves, ...) stays exact and any point moves by at most 0.71 grid steps, that is 1.4e-9 of the
// box's larger side. The snapped segments are split where they touch or cross so that they meet
// only in shared end points.
//
// Arcs: each arc is split into chords whose distance from the arc stays within a tenth of the
// machining tolerance (entry 7 of the tolerance table); the chords are the diagram's segment
// sites, and the diagram's edges name the arc for them (the nodes where an arc's cell meets
// others lie where the chords put them). Offset curves join the pieces that run along one arc's
// chords into one circular element about the arc's centre (kinds 6 and 7) on the arc's exact
// offset circle, its ends on the crossings with the neighbours' exact offsets.
//
// Accuracy: offsets of straight input lie at the distance within the grid's snapping (1.4e-9 of
// the box's larger side); where arcs are involved, within a tenth of the machining tolerance.
//
// Offset curves keep the input on their right: offsets on the left side of the input run in its
// direction, those on the right side against it. A curve is a run of elements; an element's kind
// says how the piece from its position to the next element's position runs (the last element runs
// to the first).

#include <cstdint>

// Element kinds of offset curves.
enum : int32_t {
  VKIT_OFFSET_LINE = 0,        // straight, parallel to a segment site
  VKIT_OFFSET_POINT_ARC = 2,   // clockwise about a point site (a reflex vertex of the input)
  VKIT_OFFSET_ARC_CCW = 6,     // counter-clockwise about an arc site's centre
  VKIT_OFFSET_ARC_CW = 7,      // clockwise about an arc site's centre
};

// Site types of diagram edges. An edge of a chord of an arc, or of a point between two chords,
// names the arc (type VKIT_SITE_ARC, site the arc's index).
enum : int32_t {
  VKIT_SITE_SEGMENT = 0,
  VKIT_SITE_ARC = 1,
  VKIT_SITE_POINT = 2,
};

// Diagram edges before this index are placeholders (deleted, no sites).
constexpr int32_t VKIT_FIRST_EDGE = 4;

struct VkitPoint {
  double x, y;
};

// Line of a segment: nx x + ny y + c = 0 with (nx, ny) the unit normal to the left of its direction.
struct VkitSegment {
  int32_t start, end;  // point indices
  double nx, ny, c;
  int32_t arc;         // the arc it is a chord of, -1 for a straight input segment
};

// Stored counter-clockwise from start to end; a clockwise input arc is stored from its end to its
// start with orientation -1.
struct VkitArc {
  int32_t start, end;  // point indices, -1 when the arc vanished on the grid
  double cx, cy, radius;
  int32_t orientation;  // of the input: 1 counter-clockwise, -1 clockwise
};

struct VkitNode {
  double x, y;
  double clearance;  // distance to the nearest sites
};

struct VkitEdge {
  int32_t start, end;   // node indices, -1 at infinity
  int32_t site1, type1;
  int32_t site2, type2; // VKIT_SITE_*; -1 when not set
  int32_t deleted;      // 1: not part of the diagram (placeholders and edges that reach infinity)
};

struct VkitOffsetElement {
  int32_t kind;  // VKIT_OFFSET_*
  double x, y;
  int32_t site;  // point index (kind 2), arc index (kinds 6, 7) or segment index (kind 0)
};

struct VkitOffsetCurve {
  int32_t first, last;  // element indices, inclusive
};

// Input. The adds return -2 for coordinates that are not finite (and an orientation other than
// 1 or -1), -7 without memory; segments shorter than the grid step vanish at the computation.
void vkitResetInput();
void vkitSetBound();
int vkitAddSegment(double x0, double y0, double x1, double y1);
int vkitAddArc(double x0, double y0, double x1, double y1, double cx, double cy, int orientation);

// Computes the diagram of the input added since the reset. *restart is set to 1 when the pass
// had to split crossing segments: the caller calls again until it is 0 (at most a few passes).
// Without input, or with input of no extent, the diagram is empty. -7 without memory; -25 when
// the snapped input still crosses itself after the last pass; -1 when the builder fails. Every
// failure leaves no diagram.
int vkitComputeDiagram(int *restart);

// Offsets. vkitPrepareOffset drops the previous curves. vkitComputeOffsets computes the curves
// at the world distance on the left and/or the right of the sites (nothing for a distance that is
// not above 0, or without a diagram). -7 without memory (no curves then).
void vkitPrepareOffset();
int vkitComputeOffsets(double distance, int left, int right);

// Comparison scale of the edge walk (world units); stored for the caller, the kit's own
// comparisons are exact or relative to the normalised box.
void vkitSetComparisonScale(double scale);
double vkitGetComparisonScale();

// Releases the input, the diagram and the offsets.
void vkitFreeAll();
// 1 while the kit holds any input, diagram or offset data (for checks that nothing is left).
int vkitHasData();

// Reading.
void vkitGetNormalisation(double *scale, double *shiftX, double *shiftY);
// World box of the input; all zero without input.
void vkitGetInputBox(double *minX, double *minY, double *maxX, double *maxY);
int vkitPointCount();
int vkitSegmentCount();
int vkitArcCount();
int vkitNodeCount();
int vkitEdgeCount();   // 0 without a diagram, else VKIT_FIRST_EDGE + the number of edges
int vkitOffsetCurveCount();
int vkitOffsetElementCount();
// The getters return null for an index out of range.
const VkitPoint *vkitGetPoint(int index);
const VkitSegment *vkitGetSegment(int index);
const VkitArc *vkitGetArc(int index);
const VkitNode *vkitGetNode(int index);
const VkitEdge *vkitGetEdge(int index);
const VkitOffsetCurve *vkitGetOffsetCurve(int index);
const VkitOffsetElement *vkitGetOffsetElement(int index);
