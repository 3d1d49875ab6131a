/*
 * Selects stretches of a cutter-location list, edits the list at their boundaries, turns them into
 * curves and finds the point record nearest a window position. The selection ring is the shared
 * state: clsSelectMoves, clsAddSelection or clsExtendSelection fill it, clsIsolateSelection turns
 * it into its complement, and clsNextSelectionPair hands out its stretches two entries at a time.
 * clsMoveSelectionZ works on whole records and ignores entry positions, so boundaries in the
 * middle of a move first need clsApplyEditedPoints to give them records of their own. The
 * nearest-point search exists as a plain scan and as a prebuilt grid that gives the same answers.
 */
#include "machining/cls_select.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "machining/cls_record.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_transform.h"

namespace {

// Positions this close count as equal. The margin is so small that in practice it accepts only
// coordinates that were copied, not ones computed again by another route.
constexpr double kZero = 1e-14;
// An arc whose start or end lies this close to its centre has no usable middle.
constexpr double kArcCentreMin = 1e-6;
// Window distances at or above this are no candidates for the snap.
constexpr double kSnapLimit = 100000.0;
// The display points split the arc into 100 equal steps, so index 50 is the halfway point.
constexpr int kArcMiddleIndex = 50;   // of the 101 display points of an arc
constexpr int kIntersectionCapacity = 5;

using clsrecord::headOf;
using clsrecord::isPoint;
using clsrecord::pointOf;

// A record's own position; the origin for records without one.
Point3 positionOf(const ClsRecord *r) { return r && isPoint(r) ? pointOf(r) : Point3{0, 0, 0}; }

// Valid for point records only, since the payload is cast without a check. It serves both point
// types because ClsGotoAxis begins with the same members as ClsGoto.
void setZ(ClsRecord *r, double z) { static_cast<ClsGoto *>(r->payload)->z = z; }

double dist(const Point3 &a, const Point3 &b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

ClsSelection *entryOf(RingNode *node) { return static_cast<ClsSelection *>(node->data); }

// Returns the nodes as an indexable snapshot, empty for a null ring. The pointers die with their
// nodes, so a snapshot must not be used after entries are released.
std::vector<RingNode *> nodesOf(const Ring *ring) { return bslistRecords<RingNode>(ring ? ring->used : nullptr); }

int append(Ring *ring, ClsRecord *record, const Point3 &position) {
  const ClsSelection entry{record, position};
  return ringAppend(ring, &entry);
}

// Inserts `node` right after `after`.
void linkAfter(ClsRecord *node, ClsRecord *after) {
  // Both links of the new node are set while after->next still names the old successor. After the
  // tail that successor is the head, so the new node becomes the tail and the ring stays closed;
  // the head never changes here.
  node->prev = after;
  node->next = after->next;
  after->next->prev = node;
  after->next = node;
}

// Whether `to` is reached walking forward from `from` without passing the tail.
bool follows(const ClsRecord *from, const ClsRecord *to, const ClsRecord *head) {
  // Tests `to` before looking for the tail, so a record follows itself and the tail can be found.
  // A `to` that lies before `from` gives false instead of being reached round the ring.
  for (const ClsRecord *r = from;; r = r->next) {
    if (r == to) return true;
    if (r->next == head) return false;
  }
}

// The local coordinates of a point in the view's frame.
Point3 toView(const PlaneFrame *f, const Point3 &p) {
  // Subtracting the origin and projecting on the three axes is an affine map, so a fraction along
  // a move in local coordinates is the same fraction in world coordinates. addCrossings relies on
  // this.
  const Point3 d{p.x - f->origin.x, p.y - f->origin.y, p.z - f->origin.z};
  auto dot = [](const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  return Point3{dot(d, f->xAxis), dot(d, f->yAxis), dot(d, f->zAxis)};
}

using TracePtr = std::unique_ptr<Trace, void (*)(Trace *)>;
// Deleter for TracePtr; ringFree wants the address of a pointer, and here it gets that of the
// parameter.
void freeTrace(Trace *t) { ringFree(&t); }

// Builds the straight segment a -> b as a trace so that it can be intersected with an outline. On
// success the caller owns *out; if an append fails, the ring is freed here.
int twoPointTrace(const Point3 &a, const Point3 &b, Trace **out) {
  int status = ringCreate(int(sizeof(TracePoint)), out);
  if (status != ST_OK) return status;
  TracePoint p{};
  p.x = a.x, p.y = a.y, p.z = a.z;
  status = ringAppend(*out, &p);
  p.x = b.x, p.y = b.y, p.z = b.z;
  if (status == ST_OK) status = ringAppend(*out, &p);
  if (status != ST_OK) ringFree(out);
  return status;
}

// `first` is the parameter on the move, because traceIntersect gets the segment as its first
// trace. Comparing instead of subtracting keeps small differences from being cut to 0 in the int
// result.
int compareParams(const void *a, const void *b) {
  const double ta = static_cast<const TraceIntersection *>(a)->first.param;
  const double tb = static_cast<const TraceIntersection *>(b)->first.param;
  return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

// Adds the crossings of the move P -> Q (local pl -> ql) with the outline, sorted along it.
int addCrossings(ClsRecord *from, const Point3 &p, const Point3 &q, const Point3 &pl, const Point3 &ql,
                 Trace *outline, ElemArray *crossings, Ring *selection, bool *found) {
  *found = false;
  Trace *raw = nullptr;
  int status = twoPointTrace(pl, ql, &raw);
  if (status != ST_OK) return status;
  TracePtr segment(raw, freeTrace);
  // The array is reused for every move, so the crossings of the previous one have to go first.
  arrayClearElem(crossings);
  status = traceIntersect(segment.get(), outline, crossings);
  if (status != ST_OK) return status;
  if (crossings->count == 0) return ST_OK;
  // Entries must follow the toolpath, as they are later read in pairs; the crossings of one move
  // are therefore ordered by their distance along it.
  status = arraySortElem(crossings, compareParams);
  if (status != ST_OK) return status;
  const auto *c = static_cast<const TraceIntersection *>(crossings->data);
  for (int i = 0; i < crossings->count; ++i) {
    const double t = c[i].first.param;
    // The parameter was found in local coordinates but is applied to the world points. With P (0,
    // 0, 0), Q (8, 0, 4) and t = 0.25 the entry lies at (2, 0, 1).
    const Point3 at{(1 - t) * p.x + t * q.x, (1 - t) * p.y + t * q.y, (1 - t) * p.z + t * q.z};
    // Every crossing is filed under the record the move starts from, so several entries in a row
    // can share one record. clsApplyEditedPoints works on such groups.
    status = append(selection, from, at);
    if (status != ST_OK) return status;
  }
  *found = true;
  return ST_OK;
}

// Takes the point in the view's frame; the outline must already have been transformed into it.
int isInside(const Point3 &local, const Trace *outline, bool *inside) {
  int result = 0;
  const int status = traceIsPointInside(&local, outline, &result);
  *inside = result != 0;
  return status;
}

// Expects the outline in local coordinates, as clsSelectMoves leaves it during the call. Entries
// are added in toolpath order: the first point if inside, the crossings move by move, the last
// point if inside. A path that starts inside and leaves once thus gives {first point, crossing},
// which is one complete stretch.
int selectMoves(const PlaneFrame *view, Trace *outline, const ClsList *list, Ring *selection, int *firstIndex) {
  ClsRecord *head = headOf(list);
  ClsRecord *first = clsFindFirstPoint(list);
  if (!head || !first) return ST_OK;
  bool inside = false;
  int status = isInside(toView(view, pointOf(first)), outline, &inside);
  if (status != ST_OK) return status;
  if (inside && (status = append(selection, first, pointOf(first))) != ST_OK) return status;

  ElemArray *raw = nullptr;
  status = arrayCreateElem(int(sizeof(TraceIntersection)), kIntersectionCapacity, kIntersectionCapacity, &raw);
  if (status != ST_OK) return status;
  std::unique_ptr<ElemArray, void (*)(ElemArray *)> crossings(raw, [](ElemArray *a) { arrayFree(a); });
  ClsRecord *previous = nullptr;
  int index = 0, previousIndex = 0;
  // The index counts all records, not just points, so previousIndex is the place in the list of
  // the record where the current move starts.
  for (ClsRecord *r = head;; r = r->next, ++index) {
    // Records between two points are passed over, so each move is tested as the straight line
    // between its points.
    if (isPoint(r)) {
      if (previous) {
        const Point3 p = pointOf(previous), q = pointOf(r);
        bool found = false;
        status = addCrossings(previous, p, q, toView(view, p), toView(view, q), outline, crossings.get(), selection,
                              &found);
        if (status != ST_OK) return status;
        if (found && firstIndex && *firstIndex == 0) *firstIndex = previousIndex;
      }
      previous = r;
      previousIndex = index;
    }
    if (r->next == head) break;
  }
  ClsRecord *last = clsFindLastPoint(list);
  status = isInside(toView(view, pointOf(last)), outline, &inside);
  if (status != ST_OK) return status;
  if (inside) return append(selection, last, pointOf(last));
  return ST_OK;
}

}  // namespace

int clsAddSelection(ClsRecord *record, const Point3 *position, Ring *selection) {
  if (!record || !selection || !position) return STATUS_ERR(ST_BAD_ARGS);
  return append(selection, record, *position);
}

int clsExtendSelection(const ClsList *list, Ring *selection, ClsRecord *segmentStart, ClsRecord *segmentEnd) {
  if (!selection || !selection->used) return STATUS_ERR(ST_BAD_ARGS);
  const std::vector<RingNode *> nodes = nodesOf(selection);
  ClsRecord *firstPick = entryOf(nodes[0])->record;
  ClsRecord *secondPick = nodes.size() > 1 ? entryOf(nodes[1])->record : firstPick;
  // The picked records were read out above because this releases the entries that name them;
  // `nodes` is stale from here on. The ring is also empty when a later check fails.
  ringReleaseAll(selection);
  ClsRecord *head = headOf(list);
  if (!firstPick || !secondPick || !head) return STATUS_ERR(ST_BAD_ARGS);
  if (segmentEnd) {
    // Searches forward from the first pick up to the tail. This direction is tried first, so
    // segmentStart matters only when segmentEnd is null or lies before the pick.
    for (ClsRecord *r = firstPick;; r = r->next) {
      if (r == segmentEnd) {
        int status = append(selection, firstPick, positionOf(firstPick));
        if (status == ST_OK) status = append(selection, segmentEnd, positionOf(segmentEnd));
        return status;
      }
      if (r->next == head) break;
    }
  }
  if (segmentStart) {
    // Searches backward from the second pick. The head is compared before the loop stops there, so
    // a segment starting at the very first record is found.
    for (ClsRecord *r = secondPick;; r = r->prev) {
      if (r == segmentStart) {
        int status = append(selection, segmentStart, positionOf(segmentStart));
        if (status == ST_OK) status = append(selection, secondPick, positionOf(secondPick));
        return status;
      }
      if (r == head) break;
    }
  }
  return STATUS_ERR(ST_BAD_ARGS);
}

int clsSelectMoves(const PlaneFrame *view, Trace *outline, const ClsList *list, Ring *selection, int *firstIndex) {
  if (!list) return ST_OK;
  if (!view || !outline || !selection) return STATUS_ERR(ST_BAD_ARGS);
  ringReleaseAll(selection);
  // Mode 0 takes the outline into the view's frame and mode 1 takes it back. The status is looked
  // at only after the second call, so a failure inside selectMoves cannot leave the caller's
  // outline in local coordinates.
  traceTransform(0, view, outline);
  const int status = selectMoves(view, outline, list, selection, firstIndex);
  traceTransform(1, view, outline);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Toggling the two ends shifts the pairing by one entry, which swaps selected and unselected
// stretches. {x1, x2} becomes {first, x1, x2, last}, that is first to x1 and x2 to last; {first,
// x1} becomes {x1, last}.
int clsIsolateSelection(const ClsList *list, Ring *selection) {
  if (!list || !selection || !selection->used) return STATUS_ERR(ST_NULL_REF);
  if (ClsRecord *first = clsFindFirstPoint(list)) {
    RingNode *node = static_cast<RingNode *>(selection->used);
    const ClsSelection *e = entryOf(node);
    // The record alone does not decide: a crossing on the first move is filed under the first
    // record too, but at another position, and has to stay.
    if (e->record == first && dist(e->position, pointOf(first)) <= kZero) {
      ringReleaseNode(node, selection);
    } else {
      const ClsSelection added{first, pointOf(first)};
      const int status = ringPrepend(selection, &added);
      if (status != ST_OK) return status;
    }
  }
  if (ClsRecord *last = clsFindLastPoint(list)) {
    // The ring may have become empty through the release above. In a closed ring the node before
    // the first one is the last one.
    RingNode *node = selection->used ? static_cast<RingNode *>(selection->used)->prev : nullptr;
    if (node && entryOf(node)->record == last && dist(entryOf(node)->position, pointOf(last)) <= kZero) {
      ringReleaseNode(node, selection);
    } else {
      const int status = append(selection, last, pointOf(last));
      if (status != ST_OK) return status;
    }
  }
  return ST_OK;
}

// Splits moves at the selection boundaries. Each entry off its record gets a copy of that record
// at its own position and is pointed to the copy, after which both ends of a stretch are real
// records that can be edited.
int clsApplyEditedPoints(Ring *selection, ClsList *list) {
  if (!selection || !list) return STATUS_ERR(ST_BAD_ARGS);
  const std::vector<RingNode *> nodes = nodesOf(selection);
  for (size_t groupEnd = nodes.size(); groupEnd > 0;) {
    // The group of consecutive entries on one record, worked from its last entry back.
    ClsRecord *record = entryOf(nodes[groupEnd - 1])->record;
    size_t groupStart = groupEnd - 1;
    while (groupStart > 0 && entryOf(nodes[groupStart - 1])->record == record) --groupStart;
    // Every copy goes directly behind the same record, so going backward leaves them in path
    // order. For entries at 0.2 and 0.6 of the move from R, the 0.6 copy goes in first and the 0.2
    // copy then lands between R and it.
    for (size_t i = groupEnd; i-- > groupStart;) {
      ClsSelection *e = entryOf(nodes[i]);
      // An entry already at its record needs no new point, and a null record or one without a
      // position cannot be split.
      if (!record || !isPoint(record) || dist(e->position, pointOf(record)) <= kZero) continue;
      ClsRecord *copy = nullptr;
      const int status = clsDupRecord(record, list, &copy);
      if (status != ST_OK) return status;
      auto *g = static_cast<ClsGoto *>(copy->payload);
      g->x = e->position.x, g->y = e->position.y, g->z = e->position.z;
      copy->mark |= CLS_MARK_INSERTED;
      linkAfter(copy, record);
      e->record = copy;
    }
    groupEnd = groupStart;
  }
  return ST_OK;
}

// Stateless apart from *index: start at 0 and call until it returns 0. With five entries the calls
// give 0/1 and 2/3, then stop at index 4 because entry 5 does not exist. Entries must not be added
// or removed between calls, since *index counts positions in the ring.
int clsNextSelectionPair(const Ring *selection, const ClsList * /*list*/, Point3 *a, Point3 *b, ClsRecord **recordA,
                         ClsRecord **recordB, int *index) {
  if (!selection || !index || *index < 0) return 0;
  const std::vector<RingNode *> nodes = nodesOf(selection);
  int i = *index;
  if (i % 2) ++i;   // a pair opens at an even position
  if (size_t(i) + 1 >= nodes.size()) return 0;
  const ClsSelection *ea = entryOf(nodes[i]), *eb = entryOf(nodes[i + 1]);
  if (a) *a = ea->position;
  if (b) *b = eb->position;
  if (recordA) *recordA = ea->record;
  if (recordB) *recordB = eb->record;
  *index = i + 2;
  return 1;
}

// Lifts or lowers each stretch and keeps the path joined by leaving its old end points in place.
// With dz = 2 and a stretch inside the path at z 5, the points run 5, 7, ..., 7, 5, so the tool
// moves vertically into and out of the stretch. Two boundaries on one record make no stretch,
// which is why edited points have to be applied beforehand.
int clsMoveSelectionZ(int absolute, Ring *selection, ClsList *list, double dz, double z, int *changed) {
  if (changed) *changed = 0;
  if (!list) return ST_OK;
  if (!selection) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *head = headOf(list);
  ClsRecord *first = clsFindFirstPoint(list);
  ClsRecord *last = clsFindLastPoint(list);
  if (!head || !first) return ST_OK;
  auto moved = [&](double v) { return absolute ? z : v + dz; };
  int index = 0;
  ClsRecord *s = nullptr, *e = nullptr;
  while (clsNextSelectionPair(selection, list, nullptr, nullptr, &s, &e, &index)) {
    // A stretch must run forward between two distinct records of the list.
    if (!s || !e || s == e || !follows(s, e, head) || !isPoint(s) || !isPoint(e)) continue;
    ClsRecord *stretchStart = s;
    // The original start stays at its height and the copy behind it is the one that moves. The
    // first point of the path has no move leading to it, so it is moved itself.
    if (s != first) {
      ClsRecord *copy = nullptr;
      const int status = clsDupRecord(s, list, &copy);
      if (status != ST_OK) return status;
      // Only the original keeps the picked mark; otherwise one pick would show up as two records.
      copy->mark &= ~CLS_MARK_PICKED;
      linkAfter(copy, s);
      stretchStart = copy;
    }
    // Here the roles are reversed: the original end moves and the copy behind it keeps the old
    // height. The copy must be made before the loop below changes e, and the loop stops at e, so
    // it never reaches the copy.
    if (e != last) {
      ClsRecord *copy = nullptr;
      const int status = clsDupRecord(e, list, &copy);
      if (status != ST_OK) return status;
      copy->mark &= ~CLS_MARK_PICKED;
      linkAfter(copy, e);
    }
    // Arcs between moved points move with them, so each keeps its radius about its ends.
    for (ClsRecord *r = stretchStart;; r = r->next) {
      if (isPoint(r)) {
        setZ(r, moved(pointOf(r).z));
        if (changed) *changed = 1;
      } else if (r->type == CLS_CIRCLE) {
        auto *arc = static_cast<ClsCircle *>(r->payload);
        // The centre gets the same rule as the points, including being set to z in absolute mode,
        // so that arc and end points stay at one level.
        arc->centre[2] = moved(arc->centre[2]);
      }
      if (r == e) break;
    }
    // Nothing lies behind the last point, so no later pair can hold another forward stretch.
    if (e == last) break;
  }
  return ST_OK;
}

// Takes the middle from the display points of the arc rather than from the chord, so it lies on
// the arc itself.
int clsArcMidPoint(const Point3 *start, const Point3 *end, const ClsCircle *arc, Point3 *middle) {
  if (!start || !end || !arc || !middle) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 centre{arc->centre[0], arc->centre[1], arc->centre[2]};
  if (dist(*start, centre) <= kArcCentreMin || dist(*end, centre) <= kArcCentreMin) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *raw = nullptr;
  const int status = clsArcToPoints(arc, start, end, nullptr, &raw);
  // Takes ownership before the status is checked, so an array handed out by a failing call is
  // freed as well; a null pointer never reaches the deleter.
  std::unique_ptr<ElemArray, void (*)(ElemArray *)> points(raw, [](ElemArray *a) { arrayFree(a); });
  if (status != ST_OK) return status;
  *middle = static_cast<const Point3 *>(points->data)[kArcMiddleIndex];
  return ST_OK;
}

// Builds one curve per pair from A's position, the points after A's record up to and including B's
// record, and B's position. Curves appended before a failure stay in `curves`.
int clsSelectionToCurves(Ring *selection, BsList *curves) {
  if (!selection || !curves) return STATUS_ERR(ST_BAD_ARGS);
  int index = 0;
  Point3 a{}, b{};
  ClsRecord *ra = nullptr, *rb = nullptr;
  while (clsNextSelectionPair(selection, nullptr, &a, &b, &ra, &rb, &index)) {
    if (!ra || !rb) continue;
    // Both ends lie on the same move, so there are no points between them and the curve is a
    // single line.
    if (ra == rb) {
      TraceList line = nullptr;
      const int status = traceListCreateLine(&a, &b, &line, nullptr);
      if (status != ST_OK) return status;
      bslistAppendList(line, curves);
      continue;
    }
    Trace *raw = nullptr;
    int status = ringCreate(int(sizeof(TracePoint)), &raw);
    if (status != ST_OK) return status;
    TracePtr trace(raw, freeTrace);
    // Remembers the end of the curve so far, so that B's position is not added twice when it
    // coincides with B's record.
    Point3 lastAdded = a;
    auto add = [&](const Point3 &p, int flags) {
      TracePoint tp{};
      tp.flags = flags;
      tp.x = p.x, tp.y = p.y, tp.z = p.z;
      lastAdded = p;
      return ringAppend(trace.get(), &tp);
    };
    status = add(a, 0);
    // Walk to B's record; a stretch that never meets it ends at the list's tail.
    for (ClsRecord *r = ra->next; status == ST_OK && r != ra; r = r->next) {
      if (isPoint(r)) {
        const ClsRecord *before = r->prev;
        // An arc record stands between its start and end points and needs both to be evaluated.
        // Its middle goes in before the end point, which gives the order start, middle, end.
        if (before->type == CLS_CIRCLE && before->prev != ra && isPoint(before->prev)) {
          Point3 middle{};
          const Point3 s = pointOf(before->prev), e = pointOf(r);
          status = clsArcMidPoint(&s, &e, static_cast<const ClsCircle *>(before->payload), &middle);
          if (status == ST_OK) status = add(middle, TRACE_POINT_ARC);
        }
        if (status == ST_OK) status = add(pointOf(r), 0);
      }
      // Tested after the record has been added, because B's position lies on the move that starts
      // there and B's own point belongs to the curve.
      if (r == rb) break;
    }
    // B's position closes the curve unless it is the point just added.
    if (status == ST_OK && dist(lastAdded, b) > kZero) status = add(b, 0);
    TraceListNode *node = nullptr;
    if (status == ST_OK) status = traceListCreateNode(trace.get(), &node);
    if (status != ST_OK) return status;
    // From here the list node owns the trace. Until the node exists every return frees it through
    // TracePtr.
    trace.release();
    bslistAppend(node, curves);
  }
  return ST_OK;
}

// ---- Nearest move

int clsFindNearestMove(const ClsList *list, int x, int y, Point3 *position, double *distance) {
  double best = DBL_MAX;
  ClsRecord *head = headOf(list);
  if (head) {
    const ClsRecord *r = head;
    do {
      if (isPoint(r)) {
        const Point3 p = pointOf(r);
        int px = 0, py = 0;
        displayWorldToScreen(&p, &px, &py);
        const double d = std::max(std::fabs(double(x) - px), std::fabs(double(y) - py));
        // The strict comparison keeps the earliest of equally distant points, a rule the indexed
        // search has to reproduce.
        if (d < kSnapLimit && d < best) {
          best = d;
          if (position) *position = p;
        }
      }
      r = r->next;
    } while (r != head);
  }
  if (distance) *distance = best;
  return ST_OK;
}

// Points bucketed by window position in a uniform grid of square cells; each cell keeps its
// points in list order, so the first of equal distances is the one with the lowest order.
struct ClsMoveIndex {
  struct Entry {
    int32_t x, y;
    // Rank among the point records of the list, used to settle equal distances.
    int32_t order;
    Point3 position;
  };
  std::vector<Entry> entries;       // grouped by cell
  // Cell c holds the entries from cellStart[c] up to, not including, cellStart[c + 1]; the extra
  // last offset spares the final cell a special case.
  std::vector<int32_t> cellStart;   // cells + 1 offsets into entries
  int64_t minX = 0, minY = 0;
  int64_t cell = 1;                 // cell side in pixels
  int64_t columns = 0, rows = 0;
};

namespace {

// Points per cell aimed at, and the largest grid side.
constexpr double kPointsPerCell = 2.0;
// Limits the grid to 4096 x 4096 = 16,777,216 cells, so cell numbers fit in int32_t.
constexpr int64_t kMaxGridSide = 4096;

// Clamps to the grid, so a query outside it starts from the nearest border cell. `count` must be
// at least 1, which holds as soon as the index has an entry.
int64_t cellIndex(const ClsMoveIndex &ix, int64_t v, int64_t min, int64_t count) {
  return std::clamp<int64_t>((v - min) / ix.cell, 0, count - 1);
}

}  // namespace

// Projects every point once and sorts the results into cells. A null or empty list gives a valid
// index without entries, whose searches find nothing. The window positions are those of the view
// at the time of the call.
int clsMoveIndexCreate(const ClsList *list, ClsMoveIndex **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  auto *index = new (std::nothrow) ClsMoveIndex;
  if (!index) return STATUS_ERR(ST_NO_MEMORY);
  std::unique_ptr<ClsMoveIndex> owner(index);
  try {
    std::vector<ClsMoveIndex::Entry> points;
    if (ClsRecord *head = headOf(list)) {
      size_t count = 0;
      const ClsRecord *r = head;
      do {
        count += isPoint(r) ? 1 : 0;
        r = r->next;
      } while (r != head);
      points.reserve(count);
      int order = 0;
      r = head;
      do {
        if (isPoint(r)) {
          const Point3 p = pointOf(r);
          int px = 0, py = 0;
          displayWorldToScreen(&p, &px, &py);
          points.push_back({px, py, order++, p});
        }
        r = r->next;
      } while (r != head);
    }
    if (!points.empty()) {
      int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
      for (const auto &e : points) {
        minX = std::min<int64_t>(minX, e.x), maxX = std::max<int64_t>(maxX, e.x);
        minY = std::min<int64_t>(minY, e.y), maxY = std::max<int64_t>(maxY, e.y);
      }
      // The + 1 counts pixels inclusively, so a single point still spans 1 x 1. The span is taken
      // in 64 bits because the difference of two int values can exceed an int.
      const double width = double(maxX - minX + 1), height = double(maxY - minY + 1);
      const double cells = std::max(1.0, double(points.size()) / kPointsPerCell);
      // Picks the side that gives about two points per cell. 200 points over 1000 x 400 pixels aim
      // at 100 cells: sqrt(400000 / 100) = 63.2, so the side is 64 and the grid 16 x 7.
      int64_t side = int64_t(std::ceil(std::sqrt(width * height / cells)));
      side = std::max<int64_t>(side, 1);
      // Long thin layouts need this second bound. 100 points in one row 10,000,000 pixels wide
      // would get side 448 and over 22,000 columns; this raises the side to 2442, which gives
      // 4096.
      side = std::max<int64_t>(side, int64_t(std::ceil(std::max(width, height) / double(kMaxGridSide))));
      index->cell = side;
      index->minX = minX, index->minY = minY;
      index->columns = (maxX - minX) / side + 1;
      index->rows = (maxY - minY) / side + 1;
      const int64_t count = index->columns * index->rows;
      std::vector<int32_t> cellOf(points.size());
      index->cellStart.assign(size_t(count) + 1, 0);
      for (size_t i = 0; i < points.size(); ++i) {
        const int64_t c = cellIndex(*index, points[i].y, minY, index->rows) * index->columns +
                          cellIndex(*index, points[i].x, minX, index->columns);
        cellOf[i] = int32_t(c);
        // Counting sort: the counts are stored one slot further on, so that the running sum below
        // turns them into start offsets. Counts 2, 0, 3 give cellStart 0, 2, 2, 5.
        ++index->cellStart[size_t(c) + 1];
      }
      for (int64_t c = 0; c < count; ++c) index->cellStart[size_t(c) + 1] += index->cellStart[size_t(c)];
      index->entries.resize(points.size());
      // A separate set of write cursors, as cellStart itself must keep the offsets. Points are
      // placed in list order, so each cell stays in that order.
      std::vector<int32_t> fill(index->cellStart.begin(), index->cellStart.end() - 1);
      for (size_t i = 0; i < points.size(); ++i) index->entries[size_t(fill[size_t(cellOf[i])]++)] = points[i];
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *out = owner.release();
  return ST_OK;
}

void clsMoveIndexFree(ClsMoveIndex **index) {
  if (!index) return;
  delete *index;
  *index = nullptr;
}

// Visits the cells in square rings around the query's cell and stops once no further ring can hold
// a better point. A null or empty index gives DBL_MAX and leaves *position alone.
int clsMoveIndexFindNearest(const ClsMoveIndex *index, int x, int y, Point3 *position, double *distance) {
  double best = DBL_MAX;
  int32_t bestOrder = INT32_MAX;
  const ClsMoveIndex::Entry *found = nullptr;
  if (index && !index->entries.empty()) {
    const ClsMoveIndex &ix = *index;
    const int64_t cx = cellIndex(ix, x, ix.minX, ix.columns), cy = cellIndex(ix, y, ix.minY, ix.rows);
    // The distance in cells to the farthest grid border, so that the rings cover the whole grid if
    // nothing stops the search earlier.
    const int64_t maxRing = std::max({cx, ix.columns - 1 - cx, cy, ix.rows - 1 - cy});
    auto visit = [&](int64_t col, int64_t row) {
      const size_t c = size_t(row * ix.columns + col);
      for (int32_t k = ix.cellStart[c]; k < ix.cellStart[c + 1]; ++k) {
        const auto &e = ix.entries[size_t(k)];
        const double d = std::max(std::fabs(double(x) - e.x), std::fabs(double(y) - e.y));
        // Cells are not visited in list order, so equal distances are settled by the stored order
        // to match the plain scan.
        if (d < kSnapLimit && (d < best || (d == best && e.order < bestOrder))) {
          best = d;
          bestOrder = e.order;
          found = &e;
        }
      }
    };
    for (int64_t ring = 0; ring <= maxRing; ++ring) {
      // Every point in a ring lies at least (ring - 1) cells away from the query.
      const double nearest = double(ring - 1) * double(ix.cell);
      // The bound must exceed best, not just equal it, since an equally distant point with a lower
      // order may still follow. With 64-pixel cells and best = 70, ring 2 (at least 64) is
      // searched and ring 3 (at least 128) is not.
      if (ring >= 1 && (nearest > best || nearest >= kSnapLimit)) break;
      const int64_t c0 = cx - ring, c1 = cx + ring, r0 = cy - ring, r1 = cy + ring;
      for (int64_t row = std::max<int64_t>(r0, 0); row <= std::min(r1, ix.rows - 1); ++row) {
        // The top and bottom rows of a ring are visited in full, the rows between only at their
        // two end cells, so no cell is seen twice. Ring 0 is a single row and a single cell.
        if (row == r0 || row == r1) {
          for (int64_t col = std::max<int64_t>(c0, 0); col <= std::min(c1, ix.columns - 1); ++col) visit(col, row);
        } else {
          if (c0 >= 0) visit(c0, row);
          if (c1 < ix.columns) visit(c1, row);
        }
      }
    }
  }
  if (found && position) *position = found->position;
  if (distance) *distance = best;
  return ST_OK;
}
