#pragma once
// Services that the milling drivers share. So far: the clearance height of an operation and the
// projection of flat traces onto the part.

#include "core/ring.h"
#include "trace/trace.h"

struct ClearancePlane;
struct CurveSet;
struct GeomSet;
struct ProjPoint;
struct Stock;
struct TraceProjector;

enum : int { PATH_ST_BAD_CLEARANCE = -60 };   // "Invalid clearance control parameters!"
enum : int { PATH_ST_BAD_STEPOVER = -61 };    // the stepover mode has no usable value

struct MillCutParams;
struct MillTool;

// The clearance height by the record's mode, from the union of the boxes of `part` and `curves`
// (each when given): 0 the largest z (the stock's box taken in when a stock is given) plus
// `distance`; 1 the largest z plus the part distance; 2 the stock's top when a stock with a set
// box is given, else the largest z, plus the stock distance; 3 the absolute height. -60 for
// another mode; -2 for a null record or output, or when modes 0 to 2 find no box at all.
int pathGetClearancePlane(const Stock *stock, const GeomSet *part, double distance, const CurveSet *curves,
                          const ClearancePlane *clearance, double *out);

// The stepover of a milling operation by the mode at offset 64 of the cut block: 0 a number of
// passes n (offset 96, at least 1) over the box's y extent (box: minX, minY, minZ, maxX, maxY,
// maxZ; may be null for the other modes) plus the tool's diameter, n - 1 steps (halved for one
// pass); 1 the distance at 72; 2 the percentage at 80 of the tool's diameter; 3 the step that
// leaves the scallop height at 88 between passes of the tool's corner radius (its radius when it
// has none). -61 when the mode's value is not above 1e-14 or the mode is unknown; -2 for a null
// block, tool or output (or box in mode 0). `flag` is not read.
int pathGetStepover(const MillCutParams *params, const MillTool *tool, const double *box, int flag, double *out);

// A new trace through the tool tips of the trace projected by the projector (its source and
// consumer are set to the trace's points and the ring), gaps bridged (pathFillProjectionGaps).
// `points` (a ring of ProjPoint records) is the work ring: released
// first, left holding the projected points. *out is null when no point found the part. -2 for a
// null trace, projector, ring or out; -20 when the user aborts.
int pathProjectTraces(const Trace *trace, TraceProjector *projector, Ring *points, Trace **out);
// Runs of points without contact between two points with contact get their own XY, a height and
// a normal interpolated by XY path length between the two, and the contact flag; points without
// contact before the first and after the last contact are released.
int pathFillProjectionGaps(Ring *points);
// A new trace whose points are the tool tips of the ring's points in order.
int pathTracePointsToTrace(const Ring *points, Trace **out);
