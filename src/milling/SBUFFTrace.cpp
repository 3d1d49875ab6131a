/*
 * Links the boundary points held in the row and column rings into contours by walking from grid
 * cell to grid cell. A start is picked from what the rings still hold, one walk goes forward from
 * it, a second goes backward from the cell across the start edge, and the halves are joined and
 * closed where the rule allows. The default emitter unlinks a point from its ring as it takes it,
 * so the rings themselves record what is left to trace. The edge search expects the points in a
 * ring in ascending index order. Finished contours gather in a private list that reaches the
 * caller's list only when the whole call succeeds.
 */
#include "milling/SBUFFTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "trace/trace_measure.h"

namespace {

// Vectors no longer than this are left unnormalized in the saddle test, which avoids a division by
// zero and gives them a score of about 0.
constexpr double kZero = 1e-14;
// End cells this close (|d column| + |d row|) make a contour a candidate for closing.
constexpr int kCloseCells = 3;
// Ends this close count as meeting whatever the tangent says; testing this first also keeps a zero
// length out of the division in closeContour.
constexpr double kMeetDistance = 1e-6;

TracePoint *pointOf(RingNode *node) { return static_cast<TracePoint *>(node->data); }

// A missing array or an index off the grid gives null, which the edge search treats like an empty
// ring.
Ring *ringAt(const PtrArray *rings, int index) {
  if (rings == nullptr || index < 0 || index >= rings->count) return nullptr;
  return static_cast<Ring *>(rings->data[index]);
}

// The indices are those of the lower node of the edge that holds the point: in a column ring the
// column names the grid line and the row the edge along it, in a row ring the other way round.
int columnOf(const TracePoint *p) {
  int c, r;
  SBuffGetPointIndices(p, &c, &r);
  return c;
}
int rowOf(const TracePoint *p) {
  int c, r;
  SBuffGetPointIndices(p, &c, &r);
  return r;
}

double distance3(const TracePoint *a, const TracePoint *b) {
  return std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) + (a->z - b->z) * (a->z - b->z));
}

// The module's work arrays for one tracing call: the ring nodes found on each edge of the cell.
struct EdgeLists {
  // Slot e - 1 belongs to edge e. The lists only borrow nodes that are still linked in their
  // rings, so their entries are valid until a node is taken or the next cell is collected.
  PtrArray *list[4] = {};
  Ring *ring[4] = {};
  int create() {
    // A failure part way leaves the arrays made so far to the destructor.
    for (auto &l : list)
      if (int st = arrayCreatePtr(4, 10, &l); st != ST_OK) return st;
    return ST_OK;
  }
  ~EdgeLists() {
    for (auto *l : list) arrayFree(l);
  }
};

// The two nodes of edge e of cell (i, j) in the order the edge search wants them.
void edgeNodes(int i, int j, int edge, SBuffNode *a, SBuffNode *b) {
  // For cell (3, 5), edge 2 runs from node (4, 5) to (4, 6), so it is found in column ring 4 at
  // row index 5; edge 3 runs from (4, 6) to (3, 6) and is found in row ring 6 at column index 3.
  switch (edge) {
    case 1: *a = {i, j}; *b = {i + 1, j}; break;
    case 2: *a = {i + 1, j}; *b = {i + 1, j + 1}; break;
    case 3: *a = {i + 1, j + 1}; *b = {i, j + 1}; break;
    default: *a = {i, j + 1}; *b = {i, j}; break;
  }
}

// There is one cell fewer than nodes each way: 5 columns give cells 0 to 3.
bool cellInside(const SBuff *buffer, int i, int j) {
  return i >= 0 && j >= 0 && i < buffer->columns - 1 && j < buffer->rows - 1;
}

// Collects the points of the four edges; their total count.
int collectCell(PtrArray *columns, PtrArray *rows, int i, int j, EdgeLists &edges) {
  // The edge by which the walk entered is searched too. The current point has left its ring by
  // then and is not found again, but another point on that same edge counts as a candidate.
  int n = 0;
  for (int e = 1; e <= 4; ++e) {
    SBuffNode a, b;
    edgeNodes(i, j, e, &a, &b);
    arrayClearPtr(edges.list[e - 1]);
    // The edge search writes the ring only when it finds points, so the entry of the previous cell
    // must be wiped here.
    edges.ring[e - 1] = nullptr;
    if (SBUFFTraceEdgeCrossings(columns, rows, a, b, &edges.ring[e - 1], edges.list[e - 1]))
      n += edges.list[e - 1]->count;
  }
  return n;
}

// Edge numbers run from 1 to 4, and 0 means nothing was chosen. The node still hangs in the ring
// until the emitter takes it.
struct Choice {
  int edge = 0;
  Ring *ring = nullptr;
  RingNode *node = nullptr;
};

// Calls f(edge, ring, node) for every collected point in edge order.
template <typename F>
void forEachCollected(EdgeLists &edges, F f) {
  for (int e = 0; e < 4; ++e)
    for (int k = 0; k < edges.list[e]->count; ++k) f(e + 1, edges.ring[e], static_cast<RingNode *>(edges.list[e]->data[k]));
}

// With one or two crossings left the nearest in space wins, and on a tie the one on the lower edge
// number. With three or more, distance could jump to the other branch through the cell, so
// direction decides instead.
bool nextCrossing(const SBuff *buffer, PtrArray *columns, PtrArray *rows, int i, int j, const TracePoint *current,
                  EdgeLists &edges, Choice *out) {
  if (!cellInside(buffer, i, j)) return false;
  const int n = collectCell(columns, rows, i, j, edges);
  if (n == 0) return false;
  if (n <= 2) {
    double best = INFINITY;
    forEachCollected(edges, [&](int e, Ring *r, RingNode *node) {
      const double d = distance3(current, pointOf(node));
      if (d < best) {
        best = d;
        *out = Choice{e, r, node};
      }
    });
    return true;
  }
  // A saddle cell: keep to the side of the current point's contact.
  Point3 d{current->contact1.x - current->x, current->contact1.y - current->y, current->contact1.z - current->z};
  // The score is the cosine between the direction to the contact and the direction to the
  // candidate. With the contact toward +X, a crossing straight along +X scores 1, one along +Y 0
  // and one along -X -1, so the first is taken. If the point coincides with its contact, all
  // scores are 0 and the first collected crossing stays.
  const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len > kZero) d = Point3{d.x / len, d.y / len, d.z / len};
  double best = -INFINITY;
  forEachCollected(edges, [&](int e, Ring *r, RingNode *node) {
    const TracePoint *p = pointOf(node);
    Point3 u{p->x - current->x, p->y - current->y, p->z - current->z};
    const double l = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (l > kZero) u = Point3{u.x / l, u.y / l, u.z / l};
    const double score = d.x * u.x + d.y * u.y + d.z * u.z;
    if (score > best) {
      best = score;
      *out = Choice{e, r, node};
    }
  });
  return true;
}

// The exit by the caller's distance; false also when the remaining crossings belong to each other.
int nextCrossingByDistance(const SBuff *buffer, PtrArray *columns, PtrArray *rows, int i, int j,
                           const TracePoint *current, void *data, SBuffTraceDistance distance, EdgeLists &edges,
                           Choice *out, bool *found) {
  *found = false;
  if (!cellInside(buffer, i, j)) return ST_OK;
  const int n = collectCell(columns, rows, i, j, edges);
  // After entering a cell with four crossings three remain, an odd number, and the nearest is
  // taken. Four or more in an even number give no exit, and the walk ends here with an OK status.
  if (n == 0 || (n % 2 == 0 && n >= 4)) return ST_OK;
  Choice c[2];
  int k = 0;
  if (n == 2) {
    forEachCollected(edges, [&](int e, Ring *r, RingNode *node) { c[k++] = Choice{e, r, node}; });
    // The distances compare all three pairs among the current point and the two crossings. With
    // 0.8, 0.3 and 0.9 the crossings are closest to each other, so neither continues this walk;
    // with 0.4, 0.6 and 0.9 the first crossing is the exit. A tie goes to the lower index, so the
    // first crossing wins over the pair.
    double d[3];
    int st = distance(data, current, pointOf(c[0].node), &d[0]);
    if (st == ST_OK) st = distance(data, pointOf(c[0].node), pointOf(c[1].node), &d[1]);
    if (st == ST_OK) st = distance(data, pointOf(c[1].node), current, &d[2]);
    if (st != ST_OK) return st;
    int best = 0;
    for (int m = 1; m < 3; ++m)
      if (d[m] < d[best]) best = m;
    if (best == 1) return ST_OK;
    *out = best == 0 ? c[0] : c[1];
    *found = true;
    return ST_OK;
  }
  double best = INFINITY;
  int status = ST_OK;
  forEachCollected(edges, [&](int e, Ring *r, RingNode *node) {
    double d = 0.0;
    // The loop cannot be left from inside the callback, so after a failed distance call the
    // remaining points are skipped one by one and the failure is returned.
    if (status != ST_OK) return;
    if ((status = distance(data, current, pointOf(node), &d)) != ST_OK) return;
    if (d < best) {
      best = d;
      *out = Choice{e, r, node};
      *found = true;
    }
  });
  return status;
}

// The first start left: rows first, then columns; scan positions advance past empty rings.
bool findStart(const SBuff *buffer, PtrArray *columns, PtrArray *rows, int *columnScan, int *rowScan, int *i,
               int *j, EdgeLists &edges, Choice *out) {
  // Takes the first point on the lowest numbered edge that holds one, which need not be the ring's
  // first point that led to the cell.
  auto fromCell = [&](int ci, int cj, Ring *ring, RingNode *first, int fallbackEdge) {
    collectCell(columns, rows, ci, cj, edges);
    for (int e = 0; e < 4; ++e)
      if (edges.list[e]->count > 0) {
        *out = Choice{e + 1, edges.ring[e], static_cast<RingNode *>(edges.list[e]->data[0])};
        *i = ci;
        *j = cj;
        return;
      }
    // The ring's first point lies on no edge of its cell (indices off the grid): a start of its own.
    *out = Choice{fallbackEdge, ring, first};
    *i = ci;
    *j = cj;
  };
  // Row r must be the bottom of a cell, so the scan stops at rows - 2; points in the last row ring
  // are reached only as top edges of the cells below it.
  for (int r = *rowScan; r <= buffer->rows - 2; ++r) {
    Ring *ring = ringAt(rows, r);
    // The position stays on the last empty ring seen, so later calls do not rescan the rings
    // before it. This relies on an empty ring staying empty while the tracing runs.
    if (ring == nullptr || ring->used == nullptr) {
      *rowScan = r;
      continue;
    }
    auto *first = static_cast<RingNode *>(ring->used);
    fromCell(columnOf(pointOf(first)), r, ring, first, 1);
    return true;
  }
  // Reached only when rows 0 to rows - 2 are empty; it picks up contours that cross column lines
  // alone.
  for (int c = *columnScan; c <= buffer->columns - 2; ++c) {
    Ring *ring = ringAt(columns, c);
    if (ring == nullptr || ring->used == nullptr) {
      *columnScan = c;
      continue;
    }
    auto *first = static_cast<RingNode *>(ring->used);
    fromCell(c, rowOf(pointOf(first)), ring, first, 4);
    return true;
  }
  return false;
}

// Joins the backward part (reversed) before the forward part into *second.
int defaultJoin(Ring **first, Ring **second) {
  // The backward part runs away from the start and does not contain it. With backward b1, b2, b3
  // and forward s, f1, f2 the result is b3, b2, b1, s, f1, f2.
  ringReverse(*second);
  int status = ringTransfer(*first, *second);
  if (status == ST_OK) ringFree(first);
  return status;
}

// Appends a copy of the first point when the ends come back within three cells and the rule holds.
int closeContour(int tangentClose, Ring *contour) {
  if (ringCount(contour) <= 2) return ST_OK;
  auto *firstNode = static_cast<RingNode *>(contour->used);
  const TracePoint *F = pointOf(firstNode), *L = pointOf(firstNode->prev);
  // The sum of both index differences counts: ends in (4, 7) and (6, 6) differ by 2 + 1 = 3 and go
  // on, ends in (4, 7) and (6, 5) differ by 4 and stay open.
  if (std::abs(columnOf(L) - columnOf(F)) + std::abs(rowOf(L) - rowOf(F)) > kCloseCells) return ST_OK;
  bool close = true;
  if (tangentClose) {
    // A negative product means the last point lies behind the start, so the contour runs on into
    // its own beginning. With the start at (0, 0), tangent (1, 0) and last point (-0.2, 0.1) the
    // product is -0.2 and the contour closes; a last point ahead of the start leaves it open.
    Point3 start{}, tangent{};
    traceGetEndFrame(0, contour, &start, &tangent);
    Point3 v{L->x - start.x, L->y - start.y, L->z - start.z};
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    close = len <= kMeetDistance || (tangent.x * v.x + tangent.y * v.y + tangent.z * v.z) / len < 0.0;
  }
  if (!close) return ST_OK;
  // The closing point is a second record with the same values, so a closed contour has one point
  // more than it has distinct ones.
  TracePoint copy = *F;
  return ringAppend(contour, &copy);
}

// The settings of one tracing call; nothing here is owned. A null distance selects the built-in
// exit rule and a null joiner the default join, while the emitter has already been filled in by
// the entry points.
struct Tracer {
  SBuff *buffer;
  PtrArray *columns, *rows;
  void *emitterData;
  SBuffTraceEmitter emitter;
  SBuffTraceJoiner joiner;
  void *distanceData = nullptr;
  SBuffTraceDistance distance = nullptr;
  int tangentClose = 1;
};

// One walk from the cell through its exits, each taken into *trace.
int walk(const Tracer &t, EdgeLists &edges, int i, int j, const TracePoint *current, Ring **trace) {
  // A copy, refreshed before each emitter call, so the next search does not depend on what the
  // emitter does with the node. The emitter must take the point out of its ring, or the same
  // crossing could be found again and the walk would not end.
  TracePoint last = *current;
  for (;;) {
    Choice c;
    bool found = false;
    if (t.distance) {
      if (int st = nextCrossingByDistance(t.buffer, t.columns, t.rows, i, j, &last, t.distanceData, t.distance,
                                          edges, &c, &found);
          st != ST_OK)
        return st;
    } else {
      found = nextCrossing(t.buffer, t.columns, t.rows, i, j, &last, edges, &c);
    }
    if (!found) return ST_OK;
    last = *pointOf(c.node);
    if (int st = t.emitter(t.emitterData, c.ring, c.node, trace); st != ST_OK) return st;
    int edge = c.edge;
    // Leaving the grid is a normal end of the walk. The new entry edge is not kept, because the
    // next search looks at all four edges.
    if (!SBUFFTraceStepCell(t.buffer, &i, &j, &edge)) return ST_OK;
  }
}

int traceAll(const Tracer &t, TraceList *out) {
  EdgeLists edges;
  int status = edges.create();
  if (status != ST_OK) return status;
  TraceList made = nullptr;
  int columnScan = 0, rowScan = 0;
  for (;;) {
    int i = 0, j = 0;
    Choice start;
    if (!findStart(t.buffer, t.columns, t.rows, &columnScan, &rowScan, &i, &j, edges, &start)) break;
    // The position is needed for both walks after the emitter has taken the node, hence the copy.
    const TracePoint startPoint = *pointOf(start.node);
    Ring *forward = nullptr, *backward = nullptr;
    status = t.emitter(t.emitterData, start.ring, start.node, &forward);
    if (status == ST_OK) status = walk(t, edges, i, j, &startPoint, &forward);
    if (status == ST_OK) {
      // The first walk got the cell by value, so i and j still name the start cell. A start edge
      // on the border has no cell behind it and leaves only the forward half.
      int bi = i, bj = j, edge = start.edge;
      if (SBUFFTraceStepCell(t.buffer, &bi, &bj, &edge)) status = walk(t, edges, bi, bj, &startPoint, &backward);
    }
    Ring *contour = nullptr;
    if (status == ST_OK) {
      if (ringCount(forward) > 0 && ringCount(backward) > 0) {
        status = t.joiner ? t.joiner(&forward, &backward) : defaultJoin(&forward, &backward);
        if (status == ST_OK) {
          // The joined contour is in backward by the joiner's contract; clearing the pointer hands
          // it over, so the cleanup below does not free it.
          contour = backward;
          backward = nullptr;
          ringFree(&forward);
        }
      } else if (ringCount(backward) > 0) {
        contour = backward;
        backward = nullptr;
      } else {
        contour = forward;
        forward = nullptr;
      }
    }
    ringFree(&forward);
    ringFree(&backward);
    if (status == ST_OK && contour != nullptr) status = closeContour(t.tangentClose, contour);
    TraceListNode *node = nullptr;
    if (status == ST_OK && contour != nullptr) {
      status = traceListCreateNode(contour, &node);
      if (status == ST_OK) {
        // The list node owns the contour from here on, so the pointer is cleared before the common
        // release.
        contour = nullptr;
        bslistAppend(node, &made);
      }
    }
    ringFree(&contour);
    // The caller's list is untouched on failure, but points already taken from the rings are not
    // put back; the buffer has to be filled again before another try.
    if (status != ST_OK) {
      traceFreeList(&made);
      return status;
    }
  }
  // Appended, so traces already in the caller's list stay in front.
  if (made) bslistAppendList(made, out);
  return ST_OK;
}

}  // namespace

int SBUFFTraceEdgeCrossings(PtrArray *columnRings, PtrArray *rowRings, SBuffNode a, SBuffNode b, Ring **ring,
                            PtrArray *list) {
  if (list == nullptr) return 0;
  arrayClearPtr(list);
  Ring *r = nullptr;
  // Nodes in the same column span a vertical edge, found in that column's ring by row; otherwise
  // the row ring is searched by column. The smaller index names the edge, so the order of a and b
  // does not matter.
  bool vertical = a.column == b.column;
  int wanted = 0;
  if (vertical) {
    r = ringAt(columnRings, a.column);
    wanted = std::min(a.row, b.row);
  } else {
    r = ringAt(rowRings, a.row);
    wanted = std::min(a.column, b.column);
  }
  if (r == nullptr || r->used == nullptr) return 0;
  auto *first = static_cast<RingNode *>(r->used);
  RingNode *node = first;
  do {
    const TracePoint *p = pointOf(node);
    const int index = vertical ? rowOf(p) : columnOf(p);
    // Relies on ascending indices: with 1, 3, 3, 5 and 3 wanted, both middle nodes are collected
    // and the 5 ends the search. A 3 behind the 5 would be missed.
    if (index > wanted) break;
    if (index == wanted && arrayAppendPtr(node, list) != ST_OK) break;
    node = node->next;
  } while (node != first);
  if (list->count == 0) return 0;
  if (ring) *ring = r;
  return 1;
}

// The scan positions belong to the caller and should start at 0. The returned point is still in
// its ring and must be taken before the next call, or the same start comes back. A failed
// allocation also gives 0.
int SBUFFTraceFindStart(SBuff *buffer, PtrArray *columnRings, PtrArray *rowRings, int *columnScan, int *rowScan,
                        int *column, int *row, int *edge, Ring **ring, RingNode **point) {
  if (buffer == nullptr || columnScan == nullptr || rowScan == nullptr || column == nullptr || row == nullptr ||
      edge == nullptr || ring == nullptr || point == nullptr)
    return 0;
  EdgeLists edges;
  if (edges.create() != ST_OK) return 0;
  Choice c;
  if (!findStart(buffer, columnRings, rowRings, columnScan, rowScan, column, row, edges, &c)) return 0;
  *edge = c.edge;
  *ring = c.ring;
  *point = c.node;
  return 1;
}

int SBUFFTraceNextCrossing(SBuff *buffer, Ring * /*trace*/, PtrArray *columnRings, PtrArray *rowRings, int column,
                           int row, int *edge, Ring **ring, RingNode **point) {
  // The point is input and output: the current point on entry, the exit on return. It is replaced
  // only when an exit is found.
  if (buffer == nullptr || edge == nullptr || ring == nullptr || point == nullptr || *point == nullptr) return 0;
  EdgeLists edges;
  if (edges.create() != ST_OK) return 0;
  Choice c;
  if (!nextCrossing(buffer, columnRings, rowRings, column, row, pointOf(*point), edges, &c)) return 0;
  *edge = c.edge;
  *ring = c.ring;
  *point = c.node;
  return 1;
}

int SBUFFTraceNextCrossingByDistance(SBuff *buffer, Ring * /*trace*/, PtrArray *columnRings, PtrArray *rowRings,
                                     void *distanceData, SBuffTraceDistance distance, int column, int row, int *edge,
                                     Ring **ring, RingNode **point) {
  if (buffer == nullptr || distance == nullptr || edge == nullptr || ring == nullptr || point == nullptr ||
      *point == nullptr)
    return 0;
  EdgeLists edges;
  if (edges.create() != ST_OK) return 0;
  Choice c;
  bool found = false;
  // An OK status alone is not enough, since a cell without an exit also returns OK with found left
  // false.
  if (nextCrossingByDistance(buffer, columnRings, rowRings, column, row, pointOf(*point), distanceData, distance,
                             edges, &c, &found) != ST_OK ||
      !found)
    return 0;
  *edge = c.edge;
  *ring = c.ring;
  *point = c.node;
  return 1;
}

int SBUFFTraceTakeCrossing(void * /*data*/, Ring *ring, RingNode *point, Ring **trace) {
  if (ring == nullptr || point == nullptr || trace == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (*trace == nullptr) {
    if (int st = ringCreate(int(sizeof(TracePoint)), trace); st != ST_OK) return st;
  }
  // A node hangs in one ring at a time, so it is unlinked before it is linked. The ring's head is
  // passed by address so that it can move on when its first node is taken.
  ringUnlink(point, &ring->used);
  return ringLink(point, &(*trace)->used);
}

int SBUFFTraceStepCell(const SBuff *buffer, int *column, int *row, int *edge) {
  if (buffer == nullptr || column == nullptr || row == nullptr || edge == nullptr) return 0;
  int i = *column, j = *row, entry = 0;
  // The edge left by is the opposite edge of the neighbour: leaving (3, 5) through edge 2 enters
  // (4, 5) through its edge 4. The work is done on local copies, so a step off the grid leaves the
  // caller's values alone.
  switch (*edge) {
    case 1: --j; entry = 3; break;
    case 2: ++i; entry = 4; break;
    case 3: ++j; entry = 1; break;
    case 4: --i; entry = 2; break;
    default: return 0;
  }
  if (!cellInside(buffer, i, j)) return 0;
  *column = i;
  *row = j;
  *edge = entry;
  return 1;
}

int SBUFFTraceContours(int tangentClose, SBuff *buffer, PtrArray *columnRings, PtrArray *rowRings, void *emitterData,
                       SBuffTraceEmitter emitter, SBuffTraceJoiner joiner, TraceList *out) {
  if (buffer == nullptr || columnRings == nullptr || rowRings == nullptr || out == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  // No distance is set, so the walks use the nearest or contact-side rule.
  Tracer t{buffer, columnRings, rowRings, emitterData, emitter ? emitter : SBUFFTraceTakeCrossing, joiner};
  t.tangentClose = tangentClose;
  return traceAll(t, out);
}

int SBUFFTraceContoursByDistance(SBuff *buffer, PtrArray *columnRings, PtrArray *rowRings, void *distanceData,
                                 SBuffTraceDistance distance, void *emitterData, SBuffTraceEmitter emitter,
                                 SBuffTraceJoiner joiner, TraceList *out) {
  if (buffer == nullptr || columnRings == nullptr || rowRings == nullptr || distance == nullptr || out == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  Tracer t{buffer, columnRings, rowRings, emitterData, emitter ? emitter : SBUFFTraceTakeCrossing, joiner};
  t.distanceData = distanceData;
  t.distance = distance;
  t.tangentClose = 1;
  return traceAll(t, out);
}
