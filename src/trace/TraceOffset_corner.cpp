#include "trace/TraceOffset_corner.h"

#include <cmath>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/TraceOffset_segment.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"

namespace {

constexpr double kPi = 3.141592653589793;

int newTrace(Trace **out) { return ringCreate(int(sizeof(TracePoint)), out); }

// Moves the records of *piece behind those of *dest; a null piece does nothing. Zero-length
// segments at the seams are removed once the whole offset is assembled (finishPiece), so that
// assembling stays linear in the number of points.
int appendPiece(Trace **piece, Trace **dest) {
  if (!*piece) return ST_OK;
  if (!*dest) {
    *dest = *piece;
    *piece = nullptr;
    return ST_OK;
  }
  return ringMergeInto(piece, dest);
}

int finishPiece(Trace **piece) { return *piece ? traceRemoveZeroSegments(piece) : ST_OK; }

int appendRecord(Trace **dest, const TracePoint *record) {
  if (!*dest) {
    const int status = newTrace(dest);
    if (status != ST_OK) return status;
  }
  return ringAppend(*dest, record);
}

int pushPiece(Trace **piece, TraceList *list) {
  int status = finishPiece(piece);
  if (status != ST_OK || !*piece) return status;
  TraceListNode *node = nullptr;
  status = traceListCreateNode(*piece, &node);
  if (status != ST_OK) return status;
  *piece = nullptr;
  return bslistAppend(node, list);
}

TracePoint offsetRecord(const TracePoint *base, const Point3 &p, int32_t flags) {
  TracePoint r = *base;
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  r.flags = flags;
  return r;
}

// An arc whose radius is at most the distance on its inner side: its points offset past the
// centre onto the arc of radius distance - R, run against the arc's direction. Keeping it (and
// so the arc's own end normals) joins the neighbours' offsets around the arc's real end points;
// the loop it makes is cut away with the other self-intersections.
int collapsedArcOffset(double distance, const TraceSegment &seg, TraceOffsetEnds *ends, Trace **piece, bool *skip) {
  const Point3 a = {seg.p0->x, seg.p0->y, seg.p0->z}, b = {seg.p1->x, seg.p1->y, seg.p1->z},
               c = {seg.p2->x, seg.p2->y, seg.p2->z};
  const Point3 &u0 = ends->startNormal, &u2 = ends->endNormal;
  const Point3 ab = {b.x - a.x, b.y - a.y, b.z - a.z};
  const double along = 2.0 * (u0.x * ab.x + u0.y * ab.y + u0.z * ab.z);
  const double radius = (ab.x * ab.x + ab.y * ab.y + ab.z * ab.z) / along;
  if (!(along > 1e-12) || !std::isfinite(radius)) {
    *skip = true;
    return ST_OK;
  }
  const Point3 centre = {a.x + radius * u0.x, a.y + radius * u0.y, a.z + radius * u0.z};
  Point3 u1 = {centre.x - b.x, centre.y - b.y, centre.z - b.z};
  const double len = std::sqrt(u1.x * u1.x + u1.y * u1.y + u1.z * u1.z);
  if (len > 1e-14) u1 = {u1.x / len, u1.y / len, u1.z / len};
  const Point3 q0 = {a.x + distance * u0.x, a.y + distance * u0.y, a.z + distance * u0.z};
  const Point3 q1 = {b.x + distance * u1.x, b.y + distance * u1.y, b.z + distance * u1.z};
  const Point3 q2 = {c.x + distance * u2.x, c.y + distance * u2.y, c.z + distance * u2.z};
  ends->start = q0;
  ends->end = q2;
  Trace *trace = nullptr;
  int status = newTrace(&trace);
  if (status != ST_OK) return status;
  const TracePoint r0 = offsetRecord(seg.p0, q0, seg.p0->flags | TRACE_POINT_OFFSET);
  status = ringAppend(trace, &r0);
  // At distance == radius the whole arc offsets onto its centre: one point.
  if (status == ST_OK && distance - radius > 1e-9) {
    const TracePoint r1 = offsetRecord(seg.p1, q1, seg.p1->flags | TRACE_POINT_OFFSET_ARC);
    const TracePoint r2 = offsetRecord(seg.p2, q2, seg.p2->flags | TRACE_POINT_OFFSET);
    if ((status = ringAppend(trace, &r1)) == ST_OK) status = ringAppend(trace, &r2);
  }
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *piece = trace;
  return ST_OK;
}

// The offset of one segment: a trace, or for a line the flags of its two records (at the ends),
// which go straight onto the trace being assembled.
struct SegmentOffset {
  Trace *piece = nullptr;
  int32_t lineFlags = 0;
  bool isLine = false;
};

// Moves the segment's offset behind the records of *dest, as appendPiece does. A line's records
// are written on `scratch`, a zeroed record whose flags and position alone are ever set.
int appendOffset(SegmentOffset *offset, const TraceOffsetEnds &ends, TracePoint *scratch, Trace **dest) {
  if (!offset->isLine) return appendPiece(&offset->piece, dest);
  scratch->flags = offset->lineFlags;
  scratch->x = ends.start.x;
  scratch->y = ends.start.y;
  scratch->z = ends.start.z;
  int status = appendRecord(dest, scratch);
  if (status != ST_OK) return status;
  scratch->x = ends.end.x;
  scratch->y = ends.end.y;
  scratch->z = ends.end.z;
  return appendRecord(dest, scratch);
}

// Offset of one segment; *skip is set for a segment that gives nothing.
int offsetSegment(double distance, const TraceSegment &seg, TraceOffsetEnds *ends, SegmentOffset *offset,
                  bool *skip) {
  *skip = false;
  offset->piece = nullptr;
  offset->isLine = false;
  if (seg.kind == TRACE_SEG_LINE) {
    if (traceOffsetLineEnds(distance, seg.p0, seg.p1, ends) != ST_OK) {
      *skip = true;
    } else {
      offset->isLine = true;
      offset->lineFlags = (seg.p0->flags & ~TRACE_POINT_ARC) | TRACE_POINT_OFFSET;
    }
    return ST_OK;
  }
  Trace **piece = &offset->piece;
  if (seg.kind == TRACE_SEG_ARC || seg.kind == TRACE_SEG_CIRCLE) {
    const int status = traceOffsetArcSegment(distance, seg.p0, seg.p1, seg.p2, ends, piece);
    if (status != ST_OK) return status;
    if (!*piece && seg.kind == TRACE_SEG_ARC) return collapsedArcOffset(distance, seg, ends, piece, skip);
    if (!*piece) *skip = true;
    return ST_OK;
  }
  *skip = true;
  return ST_OK;
}

// The next segment of the trace as traceNextSegment gives it, read straight from the records;
// false at the end.
bool nextSegment(const Trace *trace, RingNode **cursor, TraceSegment *s) {
  RingNode *first = static_cast<RingNode *>(trace->used);
  if (!first) return false;
  RingNode *last = first->prev;
  if (*cursor == last) return false;
  auto rec = [](const RingNode *n) { return static_cast<TracePoint *>(n->data); };
  auto arc = [&](const RingNode *n) { return (rec(n)->flags & TRACE_POINT_ARC) != 0; };
  RingNode *start = *cursor ? *cursor : first;
  RingNode *n = start->next;
  RingNode *end;
  if (n == start) {
    s->kind = TRACE_SEG_POINT;
    s->p0 = s->p1 = rec(start);
    end = start;
  } else if (!arc(n)) {
    s->kind = TRACE_SEG_LINE;
    s->p0 = rec(start);
    s->p1 = rec(n);
    end = n;
  } else {
    if (n == last) return false;   // a dangling arc at the end is no segment
    RingNode *m = n->next;
    s->p0 = rec(start);
    s->p1 = rec(n);
    s->p2 = rec(m);
    if (!arc(m)) {
      s->kind = TRACE_SEG_ARC;
      end = m;
    } else {
      if (m == last) return false;
      end = m->next;
      s->kind = TRACE_SEG_CIRCLE;
      s->p3 = rec(end);
    }
  }
  s->index = *cursor ? s->index + 1 : 0;
  s->startNode = start;
  s->endNode = end;
  *cursor = end;
  return true;
}

// The fan step of one radius and tolerance, worked out once for all corners of an offset.
struct FanStep {
  bool valid = false;   // false: no corner gets a fan
  double step = 0.0;    // angle between fan points
  double cutoff = 0.0;  // a turn whose squared sine is below this gets no fan (see fanIsSurelyEmpty)
};

FanStep fanStepOf(double radius, double tolerance) {
  FanStep f;
  if (!(tolerance <= radius) || !(tolerance >= 0.0)) return f;
  if (bsArcAngleFromSagitta(radius, tolerance, &f.step) != ST_OK || !(f.step > 0.0)) return f;
  f.valid = true;
  // Half the larger of the step and the least angle, with a factor of two on the sine to spare.
  const double s = 0.5 * std::sin(0.5 * std::fmax(f.step, 1e-6));
  f.cutoff = s * s;
  return f;
}

// True when the turn from n1 to n2 is surely below half the step (or the least angle): the
// angle then gives one point at most, and no fan.
bool fanIsSurelyEmpty(const FanStep &f, const Point3 *n1, const Point3 *n2) {
  if (!f.valid) return true;
  const double c = n1->x * n2->x + n1->y * n2->y + n1->z * n2->z;
  if (!(c > 0.0)) return false;
  const Point3 w = {n1->y * n2->z - n1->z * n2->y, n1->z * n2->x - n1->x * n2->z, n1->x * n2->y - n1->y * n2->x};
  const double l1 = n1->x * n1->x + n1->y * n1->y + n1->z * n1->z;
  const double l2 = n2->x * n2->x + n2->y * n2->y + n2->z * n2->z;
  return w.x * w.x + w.y * w.y + w.z * w.z < f.cutoff * (l1 * l2);
}

// The fan's points go behind the records of *dest (a new trace when null); *made tells whether
// there were any.
int cornerFan(const FanStep &f, int selector, const TracePoint *corner, const Point3 *prevTangent, const Point3 *n1,
              const Point3 *n2, double radius, int32_t *flags, Trace **dest, bool *made) {
  *made = false;
  if (fanIsSurelyEmpty(f, n1, n2)) return ST_OK;
  double angle = 0.0;
  if (bsAngleBetweenVectors(n1, n2, nullptr, &angle) != ST_OK) return ST_OK;
  if (angle < 1e-6 || angle > kPi) return ST_OK;
  const double step = f.step;
  const double count = std::floor(angle / step + 1.0);
  if (!(count > 1.0) || count > 1e7) return ST_OK;
  const int k = int(count);
  *flags |= selector ? TRACE_POINT_CORNER2 : TRACE_POINT_CORNER;

  double turn = n1->x * n2->y - n1->y * n2->x;
  if (std::fabs(turn) < 1e-6) turn = n1->x * prevTangent->y - n1->y * prevTangent->x;
  const Point3 axis = {0.0, 0.0, turn > 0.0 ? 1.0 : -1.0};
  const double delta = angle / (k + 1);
  Matrix3 rot;
  bsRotationMatrix(std::cos(delta), std::sin(delta), &axis, &rot);

  *made = true;
  Point3 v = *n1;
  for (int i = 0; i < k; ++i) {
    const Point3 w = {rot.m[0][0] * v.x + rot.m[0][1] * v.y + rot.m[0][2] * v.z,
                      rot.m[1][0] * v.x + rot.m[1][1] * v.y + rot.m[1][2] * v.z,
                      rot.m[2][0] * v.x + rot.m[2][1] * v.y + rot.m[2][2] * v.z};
    v = w;
    TracePoint p{};
    p.flags = *flags;
    p.x = corner->x + radius * v.x;
    p.y = corner->y + radius * v.y;
    p.z = corner->z + radius * v.z;
    const int status = appendRecord(dest, &p);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

}  // namespace

int traceDotPositive(const Point3 *u, const Point3 *v, double *dot) {
  const double d = u->x * v->x + u->y * v->y + u->z * v->z;
  if (dot) *dot = d;
  return d > 1e-6 ? 1 : 0;
}

int traceOffsetCornerFan(int selector, const TracePoint *corner, const Point3 *prevTangent, const Point3 *n1,
                         const Point3 *prevEnd, const Point3 *n2, const Point3 *nextStart, double radius,
                         double tolerance, int32_t *flags, Trace **out) {
  (void)prevEnd;
  (void)nextStart;
  if (!corner || !prevTangent || !n1 || !n2 || !flags || !out) return STATUS_ERR(ST_BAD_ARGS);
  Trace *fan = nullptr;
  bool made = false;
  const int status =
      cornerFan(fanStepOf(radius, tolerance), selector, corner, prevTangent, n1, n2, radius, flags, &fan, &made);
  if (status != ST_OK) {
    if (fan) ringFree(&fan);
    return status;
  }
  if (made) *out = fan;
  return ST_OK;
}

int traceOffsetOpen(double distance, double tolerance, const Trace *trace, TraceList *list) {
  if (!trace) return ST_OK;
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  Trace *current = nullptr;
  int status = newTrace(&current);
  if (status != ST_OK) return status;
  auto fail = [&](int s) {
    if (current) ringFree(&current);
    return s;
  };

  const FanStep fan0 = fanStepOf(distance, tolerance);
  TracePoint scratch{};
  bool first = true;
  Point3 a0{}, firstNormal{}, firstTangent{};
  TraceOffsetEnds prev{};
  int32_t lastFanFlags = TRACE_POINT_OFFSET;
  bool hadFan = false;
  int32_t lastStartFlags = 0;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (nextSegment(trace, &cursor, &seg)) {
    TraceOffsetEnds ends{};
    SegmentOffset offset;
    Trace *&piece = offset.piece;
    bool skip = false;
    if ((status = offsetSegment(distance, seg, &ends, &offset, &skip)) != ST_OK) return fail(status);
    if (skip) continue;
    if (seg.kind == TRACE_SEG_CIRCLE) {
      traceRemoveZeroSegments(&piece);
      if (piece && (status = appendPiece(&piece, &current)) != ST_OK) {
        if (piece) ringFree(&piece);
        return fail(status);
      }
      if ((status = pushPiece(&current, list)) != ST_OK) return fail(status);
      return ST_OK;
    }
    if (first) {
      first = false;
      a0 = ends.start;
      firstNormal = ends.startNormal;
      firstTangent = ends.startTangent;
    } else if (traceDotPositive(&prev.endNormal, &ends.startTangent, nullptr)) {
      if ((status = pushPiece(&current, list)) != ST_OK) {
        ringFree(&piece);
        return fail(status);
      }
      if ((status = newTrace(&current)) != ST_OK) {
        ringFree(&piece);
        return fail(status);
      }
    } else {
      int32_t word = (seg.p0->flags & ~TRACE_POINT_ARC) | TRACE_POINT_OFFSET;
      bool made = false;
      status = cornerFan(fan0, 0, seg.p0, &prev.endTangent, &prev.endNormal, &ends.startNormal, distance, &word,
                         &current, &made);
      if (status != ST_OK) {
        if (piece) ringFree(&piece);
        return fail(status);
      }
      if (made) {
        hadFan = true;
        lastFanFlags = word;
      }
    }
    if ((status = appendOffset(&offset, ends, &scratch, &current)) != ST_OK) {
      if (piece) ringFree(&piece);
      return fail(status);
    }
    prev = ends;
    lastStartFlags = seg.p0->flags;
  }

  if (!first && traceIsClosedXY(trace) && !traceDotPositive(&prev.endNormal, &firstTangent, nullptr)) {
    const TracePoint *last = static_cast<const TracePoint *>(static_cast<RingNode *>(trace->used)->prev->data);
    int32_t word = hadFan ? lastFanFlags : TRACE_POINT_OFFSET;
    bool made = false;
    status =
        cornerFan(fan0, 0, last, &prev.endTangent, &prev.endNormal, &firstNormal, distance, &word, &current, &made);
    if (status != ST_OK) return fail(status);
    if (!current && (status = newTrace(&current)) != ST_OK) return fail(status);
    RingNode *tail = current->used ? static_cast<RingNode *>(current->used)->prev : nullptr;
    TracePoint *lp = tail ? static_cast<TracePoint *>(tail->data) : nullptr;
    if (lp && std::hypot(lp->x - a0.x, lp->y - a0.y) <= 1e-6) {
      lp->x = a0.x;
      lp->y = a0.y;
      lp->z = a0.z;
    } else {
      TracePoint p{};
      p.flags = (lastStartFlags & ~TRACE_POINT_ARC) | TRACE_POINT_OFFSET;
      p.x = a0.x;
      p.y = a0.y;
      p.z = a0.z;
      if ((status = ringAppend(current, &p)) != ST_OK) return fail(status);
    }
  }
  if ((status = pushPiece(&current, list)) != ST_OK) return fail(status);
  return traceListSimplify(1e-8, nullptr, nullptr, list);
}

int traceOffsetClosed(double distance, double tolerance, const Trace *trace, TraceList *list) {
  if (!trace) return ST_OK;
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  Trace *piece = nullptr;
  int status = newTrace(&piece);
  if (status != ST_OK) return status;
  auto fail = [&](int s) {
    if (piece) ringFree(&piece);
    return s;
  };

  const FanStep fan0 = fanStepOf(distance, tolerance);
  TracePoint scratch{};
  bool first = true;
  Point3 a0{}, firstNormal{};
  TraceOffsetEnds prev{};
  int32_t prevStartFlags = 0, lastFanFlags = TRACE_POINT_OFFSET;
  RingNode *cursor = nullptr;
  TraceSegment seg{};
  while (nextSegment(trace, &cursor, &seg)) {
    TraceOffsetEnds ends{};
    SegmentOffset made;
    Trace *&offset = made.piece;
    bool skip = false;
    if ((status = offsetSegment(distance, seg, &ends, &made, &skip)) != ST_OK) return fail(status);
    if (skip) continue;
    if (first) {
      first = false;
      a0 = ends.start;
      firstNormal = ends.startNormal;
    } else if (!traceDotPositive(&prev.endNormal, &ends.startTangent, nullptr)) {
      const bool selector =
          ((seg.p0->flags & TRACE_POINT_CORNER_CONDITION) != 0) != ((prevStartFlags & TRACE_POINT_CORNER_CONDITION) != 0);
      int32_t word = seg.p0->flags & ~TRACE_POINT_ARC;
      bool fanned = false;
      status = cornerFan(fan0, selector ? 1 : 0, seg.p0, &prev.endTangent, &prev.endNormal, &ends.startNormal, distance,
                         &word, &piece, &fanned);
      if (status != ST_OK) {
        if (offset) ringFree(&offset);
        return fail(status);
      }
      if (fanned) lastFanFlags = word;
    }
    if ((status = appendOffset(&made, ends, &scratch, &piece)) != ST_OK) {
      if (offset) ringFree(&offset);
      return fail(status);
    }
    prev = ends;
    prevStartFlags = seg.p0->flags;
  }

  if (!first && traceIsClosedXY(trace)) {
    const TracePoint *firstPoint = static_cast<const TracePoint *>(static_cast<RingNode *>(trace->used)->data);
    int32_t word = lastFanFlags | TRACE_POINT_CORNER2;
    bool made = false;
    status = cornerFan(fan0, 1, firstPoint, &prev.endTangent, &prev.endNormal, &firstNormal, distance, &word, &piece,
                       &made);
    if (status != ST_OK) return fail(status);
    TracePoint p{};
    p.flags = (firstPoint->flags & ~TRACE_POINT_ARC) | TRACE_POINT_OFFSET;
    p.x = a0.x;
    p.y = a0.y;
    p.z = a0.z;
    if ((status = appendRecord(&piece, &p)) != ST_OK) return fail(status);
  }
  if ((status = finishPiece(&piece)) != ST_OK) return fail(status);
  TraceListNode *node = nullptr;
  if (!piece && (status = newTrace(&piece)) != ST_OK) return status;
  if (traceListCreateNode(piece, &node) != ST_OK) return fail(STATUS_ERR(ST_NO_MEMORY));
  piece = nullptr;
  *list = nullptr;
  bslistAppend(node, list);
  return traceListSimplify(1e-8, nullptr, nullptr, list);
}
