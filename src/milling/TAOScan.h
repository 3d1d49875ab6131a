#pragma once
// Slope areas: the tool is dropped over a grid, every tool position is classified by the slope of
// the part under it, and the boundaries between the two classes become loops (class-1 area on
// the left). The pieces here are the classification record and the grid and boundary rules the
// scan is built from.

#include "core/bs.h"
#include "core/array.h"
#include "core/ring.h"
#include "trace/trace.h"

struct ProjPoint;
struct SegmentProjector;

// Modes as the drivers pass them.
enum : int {
  SLOPE_MODE_PLATEAU = 0,      // class 1 where steeper than the angle
  SLOPE_MODE_STEEP_ACROSS = 1, // flatter, or steep with the wall across the reference direction
  SLOPE_MODE_STEEP_ALONG = 16, // flatter, or steep with the wall along the reference direction
  SLOPE_MODE_HORIZONTAL = 256  // steep areas for level finishing; stored as 0
};

// Largest number of grid cells along one side of a tile.
enum : int { SLOPE_TILE_CELLS = 750 };

struct SlopeScanContext {
  int mode;
  double tolerance;      // mean tolerance of the projection
  double cosine;         // cosine of the slope angle
  double angle;          // slope angle, radians
  Point3 reference;      // only x and y are used
  ElemArray *samples;    // ProjPoint elements
  SegmentProjector *projector;
};

// Fills the mode and the angle fields (256 stored as 0); the other fields are left alone. -2 for
// a null context.
int TAOScanSetSlope(int mode, double angle, const Point3 *reference, SlopeScanContext *context);

// Grid step of the scan: s = min(step, cutWidth), then max(s, tolerance); when the box's longer
// side holds fewer than 100 steps, s = side / 100. -2 when the result is not positive (a box of
// zero size) or for a null out-parameter.
int TAOScanGridStep(double step, double cutWidth, double tolerance, double longSide, double *gridStep);

// Tiles along one axis of length extent: one tile when it has at most 750 cells, else
// ceiling(extent / (750 s)) tiles of width ceiling(extent / tiles / s) * s. -2 for s <= 0,
// a negative extent or null out-parameters.
int TAOScanTiles(double extent, double gridStep, int *tiles, double *tileWidth);

// Index (0 for a, 1 for b) of the sample whose tool tip marks the boundary between the
// consecutive samples a and b of different class; -1 when they are of the same class. Mode is
// the stored one (0 for plateau and horizontal).
int TAOScanBoundarySample(const SlopeScanContext *context, const ProjPoint *a, const ProjPoint *b);

// Decision of one side probe: 1 keep (right class 0, left class 1), -1 reverse (right 1, left 0),
// 0 undecided.
int TAOScanSideDecision(int rightClass, int leftClass);

struct BBox;
struct Proj;
struct SBuff;

// Grid predicate: nonzero when the two nodes are of different class (data: the context).
int TAOScanIsCrossing(ProjPoint *a, ProjPoint *b, void *data);
// Grid emitter: one boundary point (the chosen sample's tool tip, flags 1) for every class change
// along the positions walked over an edge.
int TAOScanEmitBoundary(int column, int row, ElemArray *positions, void *data, Ring *ring);
// Class-boundary traces of the box: the scan of the grid step tile by tile, traced and joined
// where ends meet within a cell's diagonal. Appended to *out. -9 for a missing projection object
// or buffer; -2 for a missing box, context or out, or a step that cannot be scanned.
int TAOScanAreaLoops(double step, const BBox *box, Proj *projection, SBuff *buffer, SlopeScanContext *context,
                     TraceList *out);

// Classes of the two sides of a loop segment: the context's projector walks from middle + width *
// normal (the right) to middle - width * normal (the left); *decision as TAOScanSideDecision of the
// first and last samples. -2 for null arguments or a context without projector.
int TAOScanProbeSide(SlopeScanContext *context, const Point3 *middle, const Point3 *normal, double width,
                     int *decision);
// Orients every loop with the class-1 area on its left, deciding by its first segment (3D length
// at least 1e-3) whose sides differ; a loop that no segment decides is freed.
int TAOScanOrientLoops(double width, SlopeScanContext *context, TraceList *loops);

// Clips the area loops to the boundary tree: both are cut at their crossings, the boundary pieces
// inside an area loop and the area pieces inside the boundary are kept and chained into closed
// loops, which replace *loops (emptied on failure). The tree is left unchanged. Nothing for an
// empty tree or list.
int TAOScanClipToBoundary(BsList boundary, TraceList *loops);

// The first boundary point along start-end: the tip of the sample TAOScanBoundarySample picks
// from the first pair of consecutive samples of different class, the pair first narrowed by
// bisection until its two positions lie within `precision` (no narrowing at 0). The Z of start
// and end become the tips of the first and last samples when those touch the part. *found is 0
// when the class does not change along the segment. -2 for null arguments or a context without
// projector.
int TAOScanBoundaryOnSegment(SlopeScanContext *context, double precision, Point3 *start, Point3 *end, Point3 *point,
                             int *found);

// State of the boundary refinement of one loop, shared by its three call-backs.
struct SlopeRefinement {
  SlopeScanContext *context;
  double scale;    // a boundary point within this of a segment does not split it; also the
                   // precision the boundary is located to
  Point3 found;    // the boundary point of the last probe (the walk's reference point)
  int status;      // first failure of the probe, which cannot return one
};

// Probe across a loop segment (data: the refinement): 1 with the boundary point on the cross
// segment in data->found when it lies farther than the scale from the segment; 0 when the cross
// segment holds no boundary or the segment already follows it.
int TAOScanFindBoundary(void *data, const Point3 *right, const Point3 *left, const Point3 *reference);
// Inserts the reference point (flags 1) after the node.
int TAOScanInsertPoint(void *data, Trace *loop, const Point3 *reference, RingNode *node);
// *flag 1 when a boundary point lies along the segment start-end: the class changes on it.
int TAOScanMarkCrossing(void *data, const TracePoint *start, const TracePoint *end, int *flag);
// Refines the loop where a segment cuts across the class boundary: the boundary point found
// across its middle (probe half-length halfLength) is inserted and both parts are examined
// again, until every segment keeps to its side of the boundary within the scale.
int TAOScanRefineLoop(SlopeScanContext *context, double scale, double halfLength, Trace *loop);

enum : int { TAOSCAN_ST_NOTHING_LEFT = -34 };  // "Error creating toolpath!  Please check settings and input parameters."

// The slope-area loops of the part, appended to *out: the class boundaries over the part's box
// (grown by the largest tool radius except in modes 1 and 16), at Z 0, flags 1, class 1 on the
// left. Mode 256 turns them into region loops: offset out by the radius and back by a cell and
// the radius, with the part box as outer loop. With a boundary tree the loops are clipped to it.
// Loops not above max((0.1 r)^2, 5 cells^2) are dropped. -9 for a missing projection object,
// tool, part or buffer; -34 when the mode-256 offsets leave nothing; on failure nothing is
// appended.
int TAOScanSlopeAreas(int mode, double angle, const Point3 *reference, Proj *projection, double step, SBuff *buffer,
                      BsList boundary, TraceList *out);
