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
