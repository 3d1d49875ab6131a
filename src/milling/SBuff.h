#pragma once
// The scan-line buffer: a regular grid of vertical (column) and horizontal (row) scan lines over an
// XY box, and on every grid line a ring of boundary points, the places where a property of the
// tool positions changes between two neighbouring grid nodes. Node (i, j) lies at (minX + i step,
// minY + j step); the row edge (i, j) runs from node (i, j) to (i + 1, j), the column edge (i, j)
// from node (i, j) to (i, j + 1); cell (i, j) has node (i, j) as its lower-left corner.
//
// Invariants: every ring element is a TracePoint whose `value` word holds the column and row index
// of the grid edge it lies on (SBuffSetPointIndices); a row ring is in ascending column order, a
// column ring in ascending row order. All rings draw their nodes from the buffer's shared spare
// list: a reset returns every node there, so repeated scans allocate nothing once the largest grid
// has been seen. A ring array never shrinks.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "milling/TPOS.h"
#include "trace/trace.h"

struct Proj;
struct SegmentProjector;

// The largest grid a buffer takes: 1000 cells a side.
constexpr int32_t SBUFF_MAX_NODES = 1001;

// Reset flag: also keep rings of level crossings.
enum : int32_t { SBUFF_CROSSING_RINGS = 0x1 };

struct SBuff {
  BBox box;                      // minX, minY, maxX, maxY used
  double stepX, stepY;
  int32_t columns;               // nodes along X (nx)
  int32_t rows;                  // nodes along Y (ny)
  double tolerance;              // mean of the projection object's tolerances
  ElemArray *refineStack;        // ProjPoint: the adaptive walk's pending points
  ElemArray *candidates;         // work array kept for users (24-byte records)
  ElemArray *crossings;          // OffsetCrossing, kept for users
  ElemArray *positions;          // ProjPoint: the walk's output during filling
  PtrArray *columnRings;         // Ring of TracePoint per column
  PtrArray *rowRings;            // per row
  PtrArray *columnCrossRings;    // crossings of one level per column (with SBUFF_CROSSING_RINGS)
  PtrArray *rowCrossRings;       // per row
  BsList spare;                  // RingNodes shared by all rings
};

// Edge indices kept in a boundary point's value word.
void SBuffSetPointIndices(TracePoint *point, int column, int row);
void SBuffGetPointIndices(const TracePoint *point, int *column, int *row);

// Sizes the buffer for the box at the step (nx = round(X extent / step) + 1, ny likewise, counted
// in 64 bits), keeps and empties all memory of the previous use and grows the ring arrays where
// the grid is larger. -2 for a missing buffer, projection object, part or tool, a step that is not
// positive and finite, a box that is not finite or inverted, or a grid beyond SBUFF_MAX_NODES a
// side; -7 without memory.
int SBuffReset(int flags, Proj *projection, double step, const BBox *box, SBuff *buffer);

// Decides between two neighbouring grid nodes (a lower or left of b): nonzero for a boundary.
typedef int (*SBuffPredicate)(ProjPoint *a, ProjPoint *b, void *data);
// Turns the tool positions of the walk over one edge into boundary points appended to the ring.
typedef int (*SBuffEmitter)(int column, int row, ElemArray *positions, void *data, Ring *ring);
// Fills the array with the boundary points (TracePoints) of the current grid line.
typedef int (*SBuffCollector)(void *data, ElemArray *points);

// Drops the tool at every node, and walks every edge the predicate marks adaptively, handing the
// positions to the emitter (row edges in the row pass, column edges column by column after it).
// Nodes without contact have their tip at Z 0. -2 without projection object, buffer or call-backs;
// -20 on abort; the projector's, walk's and emitter's statuses unchanged.
int SBuffFillByProjection(Proj *projection, SBuff *buffer, SBuffPredicate predicate, void *predicateData,
                          SBuffEmitter emitter, void *emitterData);
// Projects every grid line whole and lets the collector pick its boundary points; they are copied
// into the line's ring with the edge indices of their place. -2 without projector, its projection
// object, the points array (TracePoints) or the buffer; -20 on abort; the collector's status.
int SBuffFillByLines(SegmentProjector *projector, ElemArray *points, SBuff *buffer, SBuffCollector collector,
                     void *collectorData);

// Frees the work arrays, every ring of the four arrays, the shared spare nodes and the record;
// nulls the pointer. -2 for a null pointer or buffer.
int SBuffFree(SBuff **buffer);

// Moves spare nodes of the buffer to the ring so that appending to it takes no allocation while
// the buffer has some. Nothing for null arguments.
void SBuffLendSpares(SBuff *buffer, Ring *ring);
