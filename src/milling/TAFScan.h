#pragma once
// Contact traces of the pencil and valley scans: traces whose points carry the tool tip (x, y, z),
// the two places where the tool touches the part (contact1, contact2) and the part normals there
// (normal, normal2). The operations here join the traced pieces where their ends meet, order them
// for short travel and orient them by the side of the higher wall.

#include "trace/trace.h"

// Swaps the two contacts and the two normals of a point.
void TAFScanSwapContacts(TracePoint *point);

// The end pair of two traces whose end points lie nearest in XY: 0 first end - second start,
// 1 first end - second end, 2 first start - second start, 3 first start - second end. -2 for a
// null or empty trace.
int TAFScanNearestEnds(const Trace *first, const Trace *second, int *pair, double *distance);

// Joins pieces whose ends are the only ones within d of each other. -2 for a null or empty list.
int TAFScanJoinUnique(double d, TraceList *list);
// Joins each trace with the nearest later one when their ends are closer than d. -2 for a null
// or empty list.
int TAFScanJoinNearest(double d, TraceList *list);
// Keeps the first trace first; each next one starts nearest to the end of the one before.
// -2 for a null or empty list.
int TAFScanOrderTraces(TraceList *list);

// Which side of the travel the chosen contact (0 contact1, 1 contact2) lies on more often:
// 1 right (also on a tie), -1 left.
int TAFScanWallSide(int side, const Trace *trace, int *out);
// Reverses each trace whose higher contact lies more often on the left of its travel.
int TAFScanOrientTraces(TraceList list);

// Corner test of the trace refinement: *flag = 1 when the current point lies farther than the
// threshold (*(const double *)data) from the 3D segment between its neighbours.
int TAFScanMarkDeviation(void *data, const TracePoint *previous, const TracePoint *next,
                         const TracePoint *current, int *flag);

// Frees the traces whose length is not above the minimum length.
int TAFRemoveShortTraces(double minLength, TraceList *list);

// Valley traces: where the paths of contact 1 and contact 2 cross between two points, the
// contacts and normals of that point and all later ones are swapped, so that each contact path
// stays on one wall.
int TAFScanUntangleContacts(TraceList list);

// Lowers every contact lying r or more above its tool tip to tip + r, makes its normal
// horizontal and pushes the contact 0.001 along it.
int TAFScanClampContacts(double r, TraceList list);
