#pragma once
// Contour tracing in a filled scan-line buffer: boundary points are linked cell by cell into
// traces, each point moved out of its ring into the trace (never copied). Cell (i, j) has the
// edges 1 bottom (row ring j, column index i), 2 right (column ring i + 1, row index j), 3 top
// (row ring j + 1, column index i) and 4 left (column ring i, row index j). Not reentrant.

#include "core/array.h"
#include "core/ring.h"
#include "milling/SBuff.h"
#include "trace/trace.h"

// Takes a boundary point out of its ring into *trace (created when null).
typedef int (*SBuffTraceEmitter)(void *data, Ring *ring, RingNode *point, Ring **trace);
// Joins the two halves of a contour into *second.
typedef int (*SBuffTraceJoiner)(Ring **first, Ring **second);
// Distance of two boundary points for the exit choice of the distance tracer.
typedef int (*SBuffTraceDistance)(void *data, const TracePoint *a, const TracePoint *b, double *distance);

// A grid node for the edge search.
struct SBuffNode {
  int column;
  int row;
};

// Traces every contour of the ring pair (the buffer's boundary rings or its crossing rings) and
// appends them to *out. Contours whose ends come back within three cells are closed by a copy of
// their first point (tangent-close 1: only when the ends meet or the end comes at the start from
// behind). Null emitter and joiner mean SBUFFTraceTakeCrossing and reverse-and-append. -2 for
// null buffer, ring arrays or out; -7; the emitter's or joiner's status (the partial traces freed).
int SBUFFTraceContours(int tangentClose, SBuff *buffer, PtrArray *columnRings, PtrArray *rowRings, void *emitterData,
                       SBuffTraceEmitter emitter, SBuffTraceJoiner joiner, TraceList *out);
// The same with the exit chosen by the caller's distance; closes by the tangent rule.
int SBUFFTraceContoursByDistance(SBuff *buffer, PtrArray *columnRings, PtrArray *rowRings, void *distanceData,
                                 SBuffTraceDistance distance, void *emitterData, SBuffTraceEmitter emitter,
                                 SBuffTraceJoiner joiner, TraceList *out);
// 1 when the edge from a to b holds boundary points: their ring nodes replace the list's entries
// and the ring is returned; else 0.
int SBUFFTraceEdgeCrossings(PtrArray *columnRings, PtrArray *rowRings, SBuffNode a, SBuffNode b, Ring **ring,
                            PtrArray *list);
// The first start left, rows first (rows 0 .. ny - 2, then columns 0 .. nx - 2, each scan
// position advanced past empty rings): 1 with the cell, the edge, the ring and the point; else 0.
int SBUFFTraceFindStart(SBuff *buffer, PtrArray *columnRings, PtrArray *rowRings, int *columnScan, int *rowScan,
                        int *column, int *row, int *edge, Ring **ring, RingNode **point);
// The exit of cell (column, row) for the walk that entered it through *point (already taken into
// the trace): one point, the nearer of two, or in a saddle cell the one toward the current
// point's contact. 1 with edge, ring and point; else 0.
int SBUFFTraceNextCrossing(SBuff *buffer, Ring *trace, PtrArray *columnRings, PtrArray *rowRings, int column, int row,
                           int *edge, Ring **ring, RingNode **point);
// The same by the caller's distance; 0 also when the remaining crossings belong to each other or
// an even number of four or more remain. A failing distance call-back gives 0.
int SBUFFTraceNextCrossingByDistance(SBuff *buffer, Ring *trace, PtrArray *columnRings, PtrArray *rowRings,
                                     void *distanceData, SBuffTraceDistance distance, int column, int row, int *edge,
                                     Ring **ring, RingNode **point);
// The default emitter.
int SBUFFTraceTakeCrossing(void *data, Ring *ring, RingNode *point, Ring **trace);
// 1 when the cell across the edge lies inside the grid: column, row and edge (the new entry edge)
// are updated; else 0 and nothing changes.
int SBUFFTraceStepCell(const SBuff *buffer, int *column, int *row, int *edge);
