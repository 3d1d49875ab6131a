#pragma once
// Pass records: one record per Z level or region set of a pass ring, with its loops and their
// nest tree. The milling and turning drivers build rings of them and free them here.

#include <cstddef>

#include "core/bslist.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

// A node of a pass ring (a BsList; the ring is the address of its head pointer, null when
// empty). A calloc block linked to itself at creation.
struct PassRecord {
  PassRecord *next;
  PassRecord *prev;
  double z;               // level height; 0 when the record is not a level
  TraceList loops;        // closed loops of the record; owned
  BsList nest;            // TraceNest tree of the loops; owned
  BsList secondNest;      // second TraceNest list, owned and freed by the driver that fills it
  TraceList spareLoops;   // loops a level scan keeps aside; owned
  TraceList extraLoops;   // further loops of the pass builders; owned
};
static_assert(offsetof(PassRecord, next) == offsetof(BsNode, next) &&
                  offsetof(PassRecord, prev) == offsetof(BsNode, prev),
              "PassRecord begins with the links of a BsNode");

// Frees every record of the ring with its loops, nest tree, spare and extra loops; the second
// nest list is left alone. *ring ends null; a null address or an empty ring does nothing. A
// caller that lent a loop list to a record sets the record's loops to null first.
void taftraceFreePassList(BsList *ring);

// Pencil passes from contact traces.
// Splits the trace of `node` into runs of steep (slope >= limit, degrees, also vertical
// segments) and shallow line segments; a steep run also ends where its climbing direction turns.
// The pieces are copies appended to *steep and *shallow; the node's trace stays, except that a
// trace of at most one point is freed. -2 for a null node.
int taftraceSplitBySlope(double limitDeg, TraceListNode *node, TraceList *steep, TraceList *shallow);
// Replaces every trace of the list by its shallow pieces.
int taftraceDropSteep(double limitDeg, TraceList *list);
// Steep passes run uphill (climb 0) or downhill (climb 1); other climb values leave them. The
// shallow and leftover passes are oriented by the higher wall and, with reverse 1, reversed.
int taftraceOrientPasses(int unused1, int unused2, int climb, int reverse, TraceList steep, TraceList shallow,
                         TraceList leftover);

// Pencil passes: the traces of *input (consumed) split by slope; pieces at least as long as their
// minimum length, or at most 5u long, are steep or shallow passes; the other short pieces are
// joined into a pass of the other kind where their ends meet (within 1e-6), and the rest go to
// *leftover, joined end to end.
int taftracePencilPasses(double u, double slopeDeg, double minSteep, double minShallow, TraceList *input,
                         TraceList *steep, TraceList *shallow, TraceList *leftover);

struct ElemArray;
struct MillTool;
struct Proj;
struct SegmentProjector;

// The next point of a contact trace at `distance` along its 3D path (the first point when
// *cursor is null, the last point at the end): tip and contacts interpolated, the normals of the
// earlier point. 1 while a point is yielded; 0 at the end and for a distance at or below 1e-14.
int taftraceNextPointAt(const Trace *trace, double distance, RingNode **cursor, TracePoint *point);
// A valley cross pass from the samples of a projected cross segment (samples without contact
// are filled in first): from the tip at P1 (or where the tips reach P1's height) to the tip at
// P2 likewise. -2 when no sample has a contact.
int taftraceCrossPass(double t, const Point3 *P1, const Point3 *P2, ElemArray *samples, Trace **out);
// Valley passes: along every valley contact trace, at the spacing, a pass across the valley from
// the tool touching contact 1 to the tool touching contact 2 (extended by a at both ends); with
// zigzag every second pass reversed and linked to the one before (link points flagged 8 and
// appended to the previous pass). One TraceGroup per valley trace into *out (null first). -2 for
// a spacing at or below 1e-14 or a negative a.
int taftraceValleyPasses(const MillTool *reference, int zigzag, double a, int unused1, int unused2, TraceList valleys,
                         Proj *proj, ElemArray *samples, double spacing, BsList *out);
// Call-backs of the valley link refinement.
int taftraceInsertPoint(Trace *trace, RingNode *node, const Point3 *point);
// *flag 1 when the projected tool along start-end (longer than t in XY) rises more than 2t above
// the straight line between them.
int taftraceMarkGouge(SegmentProjector *projector, double t, const TracePoint *start, const TracePoint *end,
                      int *flag);
// Strokes across every curve at the spacing, w long to the left of travel (right with side 0),
// or 2w centred on the curve with bothSides; with zigzag the strokes of a curve form one pass.
// -2 for a spacing at or below 1e-14 or a negative width.
int taftraceCurveStrokes(int zigzag, int side, int bothSides, double w, double spacing, TraceList curves,
                         TraceList *out);
