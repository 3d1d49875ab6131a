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

// ---------------------------------------------------------------------------------------------
// The contact scan.

struct ElemArray;
struct Proj;
struct ProjPoint;
struct SBuff;
struct SegmentProjector;
struct TraceNest;
struct RingNode;

// Grids wider than this many cells are scanned in tiles.
enum : int { TAFSCAN_TILE_CELLS = 1000 };

// One scan's state.
struct PencilScanContext {
  double tolerance;             // mean of the projection object's tolerances
  double step;                  // grid step
  double angleLimit;            // corner angle limit, degrees
  SegmentProjector *projector;  // its output holds the samples of the current line (ProjPoint)
  ElemArray *candidates;        // TracePoint work array of the detector
  Proj *projection;
};

// The contacts found along one scan line (the projector's output) appended to `candidates`
// (TracePoint): flat and bull-nose tools by the kink of the tip path, ball tools by pairs of
// contacts across a jump that do not form a convex edge; then the angle filter. Other tool kinds
// give none. -2 without projector, projection object or array.
int TAFScanDetectContacts(void *context, ElemArray *candidates);
// Drops the candidates whose tip path shows no corner (tip within 0.1 t of the line through the
// points 2t back and ahead along the path) or a corner wider than the angle limit; the kept ones
// get the flags word 0.
int TAFScanFilterByAngle(const PencilScanContext *context, ElemArray *candidates);
// 1 when a and b are the two sides of a located jump with query points closer than the limit.
int TAFScanIsLocatedPair(const ProjPoint *a, const ProjPoint *b, double limit);
// Grid step: min(step, width * factor), at least the tolerance, and 1/100 of the box's longer
// side when that has fewer than 100 steps. -2 for a step at or below 1e-14 or a result that is
// not positive.
int TAFScanGridStep(double step, double factor, double width, double tolerance, double longSide, double *out);
// Tiles of one axis: one tile of the whole extent, or tiles of at most 1000 steps.
int TAFScanTileCount(double extent, double step, int *tiles, double *width);

// Call-backs of the contour tracer.
int TAFScanContactDistance(void *context, const TracePoint *a, const TracePoint *b, double *distance);
int TAFScanTakeContact(void *context, Ring *ring, RingNode *point, Ring **trace);
int TAFScanJoinHalves(Ring **first, Ring **second);

// The contact nearest to the line of the cross segment start-end: 1 with *out, else 0.
int TAFScanFindContact(PencilScanContext *context, const Point3 *start, const Point3 *end, TracePoint *out);
// Inserts the point after the node, its contacts swapped first when their order opposes the
// node's.
int TAFScanInsertContact(Trace *trace, RingNode *node, const TracePoint *point);
// The XY distance along the ray from point in the unit direction (reach twice *distance) to the
// first crossing with the other trace, less 0.001; unchanged when nothing is crossed.
int TAFScanDistanceAlong(const Point3 *point, const Point3 *direction, const Trace *other, double *distance);
// Extends open traces at both ends while the crease goes on, at most five steps of 0.2 s each.
// -9 for a null list.
int TAFScanExtendEnds(PencilScanContext *context, TraceList list);

// Contact traces over the box: scan, join, refine, extend and order. -9 without projection
// object or buffer; -20 on abort.
int TAFScanContacts(double step, double factor, const BBox *box, double angle, Proj *projection, SBuff *buffer,
                    TraceList *out);
// The pencil scan's entry point: contact traces over the boundary's box (or the part's) grown by
// the tool's largest radius, contacts clamped, short traces dropped, clipped by the boundary, and
// with direction 0 reversed. Appended to *out. 0 at once without projection object or tool; -9
// without part or buffer; -20 on abort.
int TAFScanPencilTraces(Proj *projection, double minLength, double angle, int direction, double step,
                        SBuff *buffer, const TraceNest *boundary, TraceList *out);

// The first place on the projected cross segment start-end where the tool tip is at height h
// (pairs of samples with a contact: one at h within 1e-14, or the lower of a pair straddling h):
// 1 with *out (Z = h), else 0.
int TAFScanFindLevelPoint(SegmentProjector *projector, double h, const Point3 *start, const Point3 *end,
                          Point3 *out);
