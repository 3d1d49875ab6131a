#pragma once
// The curve type of the machining core. A trace is a ring of point records in curve order:
// straight segments join consecutive points, and a point flagged TRACE_POINT_ARC is the
// interior point of a circular arc from the point before it to the point after it. Two
// consecutive flagged points make a full circle (start, arc point, arc point, start again).
// The first and the last point never carry the flag. A closed trace repeats its first point.
// Algorithms read traces only through the segment iterators declared here.

#include <cstddef>
#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"

// Point flags. Only TRACE_POINT_ARC has a meaning for the trace itself; the others are
// markers that the pass builders set and read, carried along with the points.
enum : int32_t {
  TRACE_POINT_WALL = 0x01,               // on a region wall the tool may not cross
  TRACE_POINT_OPEN_EDGE = 0x02,          // on an open edge the tool may run over
  TRACE_POINT_MARK = 0x08,               // reported by traceIterNextPoint
  TRACE_POINT_ARC = 0x10,                // interior point of an arc
  TRACE_POINT_OFFSET = 0x20,             // made by a segment offset
  TRACE_POINT_OFFSET_ARC = 0x30,         // offset arc point
  TRACE_POINT_PIECE_START = 0x40,        // first point of a piece cut at an intersection
  TRACE_POINT_CORNER = 0x80,             // corner point made by a corner join
  TRACE_POINT_CORNER2 = 0x100,           // corner point made by a corner join
  TRACE_POINT_CORNER_CONDITION = 0x200,  // corner condition read by the corner joins
  TRACE_POINT_FLUTE_TOP = 0x800 // where the flutes of a tool outline end
};

// One point of a trace (136 bytes).
struct TracePoint {
  int32_t flags;    // TRACE_POINT_* bits
  double x, y, z;
  double value;     // carried with the point, never changed by the trace operations
  Point3 contact1;  // first tool contact position; zero unless set
  Point3 contact2;  // second tool contact position
  Point3 normal;    // direction at the point; zero unless set
  Point3 normal2;   // unit direction from contact2 to the point
};
static_assert(sizeof(TracePoint) == 136, "TracePoint is a 136-byte record");

// A trace is a Ring of TracePoint records. The ring's `tag` is the pass tag (0 for new traces
// and copies) and its `extra` list holds TraceAttachment records.
typedef Ring Trace;

// A record on a trace's attachment list: kind 1 names a TraceList of rest passes, kind 2 an
// engraving piece. The record's `release` frees its data when the trace is freed; a record
// without one refers to data the trace does not own, which freeing the trace leaves alone.
struct TraceAttachment {
  TraceAttachment *next;
  TraceAttachment *prev;
  void *data;
  int32_t kind;
  void (*release)(void *data);
};
static_assert(offsetof(TraceAttachment, next) == offsetof(BsNode, next) &&
                  offsetof(TraceAttachment, prev) == offsetof(BsNode, prev),
              "TraceAttachment begins with the links of a BsNode");

enum TraceSegmentKind : int32_t {
  TRACE_SEG_POINT = 1,   // a trace of one point
  TRACE_SEG_LINE = 2,
  TRACE_SEG_ARC = 3,
  TRACE_SEG_CIRCLE = 4,
};

// The view of one segment. The pointers refer to records inside the trace and stay valid only
// while those nodes stay in it. point: p0 = p1; line: start, end; arc: start, arc point, end;
// full circle: start, arc point, arc point, end. Pointers the kind does not use are untouched.
struct TraceSegment {
  int32_t kind;        // TraceSegmentKind
  int32_t index;       // zero-based number of the segment from the start of the trace
  RingNode *startNode;
  RingNode *endNode;
  TracePoint *p0;
  TracePoint *p1;
  TracePoint *p2;
  TracePoint *p3;
};

// One trace of a TraceList. The list owns its nodes and each node owns its trace.
struct TraceListNode {
  TraceListNode *next;
  TraceListNode *prev;
  Trace *trace;
  int32_t stamp;
  int32_t userWords[5];   // kept for the callers; copied with the node
  int32_t motionType;     // MotionType of the move the trace stands for; 0 none
  int32_t compensation;   // cutter compensation: 203 left, 204 right, 0 none
};
static_assert(offsetof(TraceListNode, next) == offsetof(BsNode, next) &&
                  offsetof(TraceListNode, prev) == offsetof(BsNode, prev),
              "TraceListNode begins with the links of a BsNode");

// A list of traces: a BsList of TraceListNode records (pointer to the head, null = empty).
typedef BsList TraceList;

// One continuous pass; groups sit on a BsList. The two words belong to the builders of groups.
struct TraceGroup {
  TraceGroup *next;
  TraceGroup *prev;
  int32_t word1;
  TraceList traces;
  int32_t word2;
};
static_assert(offsetof(TraceGroup, next) == offsetof(BsNode, next) &&
                  offsetof(TraceGroup, prev) == offsetof(BsNode, prev),
              "TraceGroup begins with the links of a BsNode");

// State of a point iterator: set `next` to the trace's first node (and `last` to null) before
// the first call.
struct TracePointIter {
  Trace *trace;
  RingNode *next;   // node to deliver next
  RingNode *last;   // node delivered last
};

// Creation, copying and freeing. New traces are ringCreate(sizeof(TracePoint)) rings, filled
// with ringAppend and freed with ringFree.
int traceCopy(const Trace *source, Trace **out);
int traceListCopy(TraceList source, TraceList *out);
int traceListCreateNode(Trace *trace, TraceListNode **out);
int traceFreeList(TraceList *list);
int traceFreeRegionRecord(TraceGroup **group);
int traceFreeNestList(BsList *groups);
int traceJoin(Trace **source, Trace **destination);

// Segment iteration. The cursor is a node pointer owned by the caller, null before the first
// call. Both iterators return 1 while they fill a segment, else 0.
int traceNextSegment(const Trace *trace, RingNode **cursor, TraceSegment *segment);
int tracePrevSegment(const Trace *trace, RingNode **cursor, TraceSegment *segment);
int traceCountSegments(const Trace *trace);
int traceSegmentsEqual(const TraceSegment *a, const TraceSegment *b);
int traceGetFirstSegment(double minLength, const Trace *trace, TraceSegment *segment);
int traceGetLastSegment(double minLength, const Trace *trace, TraceSegment *segment);
int traceIsNextLongSegment(double minLength, const Trace *trace, const TraceSegment *after,
                           const TraceSegment *candidate);
int traceGetSegmentAtNode(RingNode **cursor, TraceSegment *segment);
// Walks the segments in traceNextSegment's order straight from the records: line(p0, p1) for a
// line to a plain point, arc(kind, p0, p1, p2) for an arc over one arc point (TRACE_SEG_ARC) or
// a full circle over two (TRACE_SEG_CIRCLE); an arc left open at the end and a lone point give
// nothing. A status other than ST_OK from arc ends the walk and is returned.
template <class Line, class Arc>
int traceWalkRecordSegments(const Trace *trace, Line line, Arc arc) {
  auto record = [](const RingNode *node) { return static_cast<const TracePoint *>(node->data); };
  RingNode *const first = trace ? static_cast<RingNode *>(trace->used) : nullptr;
  if (!first) return ST_OK;
  RingNode *const last = first->prev;
  for (RingNode *start = first; start != last;) {
    RingNode *n = start->next;
    const TracePoint *p0 = record(start), *p1 = record(n);
    if (!(p1->flags & TRACE_POINT_ARC)) {
      line(p0, p1);
      start = n;
      continue;
    }
    if (n == last) break;
    RingNode *m = n->next;
    int kind = TRACE_SEG_ARC;
    RingNode *end = m;
    if (record(m)->flags & TRACE_POINT_ARC) {
      if (m == last) break;
      kind = TRACE_SEG_CIRCLE;
      end = m->next;
    }
    const int status = arc(kind, p0, p1, record(m));
    if (status != ST_OK) return status;
    start = end;
  }
  return ST_OK;
}
int traceSegmentLength(const TraceSegment *segment, double *length);
int traceSegmentGetMidPoint(const TraceSegment *segment, Point3 *out);
int traceSegmentIsPointOnArc(const TraceSegment *segment, const Point3 *point, int *count);
int traceSegmentGetFrames(const TraceSegment *segment, Point3 *startNormal, Point3 *endNormal,
                          Point3 *startTangent, Point3 *endTangent);
void traceAppendSegmentPoints(const TraceSegment *segment, const Point3 *startVector,
                              const Point3 *endVector, Trace **out);

// Point iteration.
int traceIterNextPoint(TracePointIter *iter, Point3 *point, int *flag);
int traceIterNextPointClosed(TracePointIter *iter, Point3 *point);

// Attachments.
// Appends an attachment record to the trace; `release` (may be null) frees the data with the
// trace. From then on freeing the trace frees its attachment records. -9 for a null trace, -7
// without memory (nothing attached, the data untouched).
int traceAttach(Trace *trace, int32_t kind, void *data, void (*release)(void *data));
// Frees the attachment records of an attachment list, each record's data through its release.
void traceFreeAttachments(BsList *attachments);
// The release of an attachment that owns a TraceList.
void traceReleaseAttachedList(void *list);
// Moves the attachment list of one trace to another, which must have none.
void traceMoveAttachments(Trace *from, Trace *to);

// Lists.
int traceListGetNewestStamp(TraceList list);
// Hands the trace to a new node at the end of the list; when that fails the trace is freed.
int traceListAppendTrace(Trace *trace, TraceList *list);
// Frees a node of a TraceList with its trace; the node must be off any list (or alone on it).
void traceFreeListNode(TraceListNode **node);
