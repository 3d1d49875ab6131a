/*
 * Turns cutter-location records into single tool positions in two stages. A move record taken from
 * the operation's list is expanded into the stepper's own positions list, which is then handed out
 * one position per call; the next move is fetched when that list is used up. Create the stepper,
 * call simNextPosition until it reports the end, then call simNextOperation and repeat while that
 * returns 1. Asking for a position after the end without moving on starts the same operation
 * again.
 */
#include "simulation/sim.h"

#include <cstdlib>
#include <cstring>

#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"

namespace {

constexpr int kArcPointsCapacity = 25;
// Index of the machining tolerance in the tolerance table; arcs are stepped at twice it.
constexpr int kMachiningTolerance = 7;

ClsRecord *headOf(const ClsList *list) { return list ? static_cast<ClsRecord *>(list->records) : nullptr; }

bool isPoint(const ClsRecord *r) { return r->type == CLS_GOTO || r->type == CLS_GOTO_AXIS; }

bool isMove(const ClsRecord *r) { return isPoint(r) || r->type == CLS_CIRCLE || r->type == CLS_CYCLE; }

Point3 pointOf(const ClsRecord *r) {
  const auto *p = static_cast<const ClsGoto *>(r->payload);  // a ClsGotoAxis begins the same way
  return Point3{p->x, p->y, p->z};
}

// Valid just for CLS_GOTO_AXIS records, as a plain point has no axis to read; callers check the
// type first.
Point3 axisOf(const ClsRecord *r) {
  const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
  return Point3{g->i, g->j, g->k};
}

// Updates *feedKind in place and leaves it alone when the record right before is no motion record
// or its type has no feed kind. The old kind therefore carries over from move to move.
void takeFeedKind(const ClsRecord *r, const ClsRecord *head, int *feedKind) {
  // The list is circular: the head's prev is the last record, which does not come before it in
  // machining order.
  if (!feedKind || r == head) return;
  const ClsRecord *before = r->prev;
  if (before->type != CLS_MOTION) return;
  const int kind = clsMotionTypeToFeedKind(before->motion);
  if (kind != -1) *feedKind = kind;
}

// The next record after `record` (from the head when null) that passes the test; never wraps.
template <typename Test>
ClsRecord *findAfter(const ClsList *list, ClsRecord *record, int *feedKind, Test test) {
  ClsRecord *head = headOf(list);
  if (!head) return nullptr;
  ClsRecord *r = head;
  if (record) {
    // The record passed in is not tested itself, so after the last record there is nothing left.
    if (record->next == head) return nullptr;
    r = record->next;
  }
  for (;; r = r->next) {
    if (test(r)) {
      takeFeedKind(r, head, feedKind);
      return r;
    }
    if (r->next == head) return nullptr;
  }
}

bool isCycleOff(const ClsRecord *r) {
  if (r->type != CLS_POST_WORD) return false;
  const auto *w = static_cast<const ClsPostWord *>(r->payload);
  return std::strcmp(w->major, "CYCLE") == 0 && std::strcmp(w->minor, "OFF") == 0;
}

// Empties the positions; the position reached goes with them.
void clearPositions(SimStepper *s) {
  clsClear(s->positions);
  // It pointed into the list just emptied and would otherwise refer to a record no longer there.
  s->currentPosition = nullptr;
}

int appendPosition(SimStepper *s, const Point3 &p, const Point3 *axis) {
  return axis ? clsAddPointWithAxis(&p, axis, s->positions) : clsAddPoint(&p, s->positions);
}

// Shifts the current point and axis to previous before taking the new ones. A position without an
// axis, such as one on an arc or in a drilling cycle, keeps the axis last set.
void stepTo(SimStepper *s, ClsRecord *position) {
  s->currentPosition = position;
  s->previousPoint = s->currentPoint;
  s->previousAxis = s->currentAxis;
  s->currentPoint = pointOf(position);
  if (position->type == CLS_GOTO_AXIS) s->currentAxis = axisOf(position);
  ++s->moveCount;
}

void endOperation(SimStepper *s, int *end) {
  s->operationActive = 0;
  if (end) *end = 1;
}

}  // namespace

// *stepper must be null or an existing stepper on entry: null creates one, anything else is reused
// with its lists.
int simCreateStepper(Ring *operations, Stock *stock, int redrawEvery, SimStepper **stepper) {
  if (!operations || !stepper) return STATUS_ERR(ST_BAD_ARGS);
  SimStepper *s = *stepper;
  const bool created = s == nullptr;
  if (created) {
    // Zeroed memory leaves the members not yet created null when simFreeStepper is called after a
    // failure below.
    s = static_cast<SimStepper *>(std::calloc(1, sizeof(SimStepper)));
    if (!s) return STATUS_ERR(ST_NO_MEMORY);
    int status = arrayCreateElem(int(sizeof(Point3)), kArcPointsCapacity, kArcPointsCapacity, &s->arcPoints);
    if (status == ST_OK) status = clsCreate(&s->positions);
    if (status != ST_OK) {
      simFreeStepper(&s);
      return status;
    }
  }
  simResetStepper(s);
  s->operations = operations;
  // Null for an empty ring; simNextPosition then reports the end at once.
  s->currentOperation = static_cast<RingNode *>(operations->used);
  s->redrawEvery = redrawEvery > 0 ? redrawEvery : 1;
  *stepper = s;
  // Without a stock or a model there is nothing to attach; the stepper still walks.
  if (stock && stock->model) CutSimBeginSimulation(stock, stepper);
  return ST_OK;
}

// Clears the progress within an operation. The ring, the current operation, the model and the
// redraw interval stay, which lets simStartOperation call this for each operation.
void simResetStepper(SimStepper *s) {
  if (!s) return;
  s->operationActive = 0;
  s->cls = nullptr;
  s->currentRecord = nullptr;
  s->currentPosition = nullptr;
  s->moveCount = 0;
  s->feedKind = FEED_CUT;
  s->previousPoint = s->currentPoint = s->previousAxis = s->currentAxis = Point3{0, 0, 0};
  clearPositions(s);
  arrayClearElem(s->arcPoints);
}

void simFreeStepper(SimStepper **stepper) {
  if (!stepper || !*stepper) return;
  clsFree(&(*stepper)->positions);
  arrayFree((*stepper)->arcPoints);
  std::free(*stepper);
  *stepper = nullptr;
}

ClsRecord *simFindFirstPoint(const ClsList *list, int *feedKind) {
  return findAfter(list, nullptr, feedKind, isPoint);
}

ClsRecord *simFindNextPoint(const ClsList *list, ClsRecord *record, int *feedKind) {
  if (!record) return nullptr;
  return findAfter(list, record, feedKind, isPoint);
}

ClsRecord *simFindNextMove(const ClsList *list, ClsRecord *record, int *feedKind) {
  if (!record) return nullptr;
  return findAfter(list, record, feedKind, isMove);
}

// Passes over operations without a list or without a point. The stepper is changed just on
// success; otherwise currentOperation stays where it was.
int simAdvanceOperation(SimStepper *s, ClsRecord **first, int *feedKind) {
  if (!s || !s->operations || !s->currentOperation) return 0;
  RingNode *startNode = static_cast<RingNode *>(s->operations->used);
  for (RingNode *node = s->currentOperation;;) {
    // The node's data holds a pointer to the operation, not the operation itself, hence the double
    // indirection.
    const Mop *op = *static_cast<Mop **>(node->data);
    if (op && op->cls) {
      if (ClsRecord *r = simFindFirstPoint(op->cls, feedKind)) {
        s->currentOperation = node;
        s->cls = op->cls;
        if (first) *first = r;
        return 1;
      }
    }
    node = node->next;
    // The search stops at the head of the ring, not where it began, so operations already passed
    // are not taken again.
    if (node == startNode) return 0;
  }
}

// Running out of operations is no error: it returns ST_OK with *end = 1. Records before the first
// point, arcs included, are passed over because there is no position to start them from.
int simStartOperation(SimStepper *s, int *end) {
  if (end) *end = 0;
  if (!s || !s->currentOperation) {
    if (s) s->operationActive = 0;
    if (end) *end = 1;
    return ST_OK;
  }
  simResetStepper(s);
  ClsRecord *first = nullptr;
  int feedKind = FEED_CUT;
  if (!simAdvanceOperation(s, &first, &feedKind)) {
    endOperation(s, end);
    return ST_OK;
  }
  s->feedKind = feedKind;
  s->currentRecord = first;
  const Point3 p = pointOf(first);
  // Previous and current start equal, so the first position shows no travel from the origin.
  s->previousPoint = s->currentPoint = p;
  Point3 axis{};
  if (first->type == CLS_GOTO_AXIS) {
    axis = axisOf(first);
    s->previousAxis = s->currentAxis = axis;
  }
  const int status = appendPosition(s, p, first->type == CLS_GOTO_AXIS ? &axis : nullptr);
  if (status != ST_OK) return status;
  // Set after the position has been stored. If that failed, the next simNextPosition starts the
  // operation again.
  s->operationActive = 1;
  s->currentPosition = static_cast<ClsRecord *>(s->positions->records);
  s->moveCount = 1;
  return ST_OK;
}

int simNextPosition(SimStepper *s, int *end) {
  if (end) *end = 0;
  if (!s) {
    if (end) *end = 1;
    return ST_OK;
  }
  if (!s->operationActive) return simStartOperation(s, end);
  if (!s->currentOperation || !s->cls || !s->currentRecord) {
    endOperation(s, end);
    return ST_OK;
  }
  ClsRecord *positionsHead = static_cast<ClsRecord *>(s->positions->records);
  // Positions left over from the current move come first; the operation's list is not read until
  // they are used up.
  if (s->currentPosition && s->currentPosition->next != positionsHead) {
    stepTo(s, s->currentPosition->next);
    return ST_OK;
  }
  // Moves that give no position (an arc without an end point or without inner points, a cycle
  // without holes) are passed over.
  for (;;) {
    // Starts from the kind in force, which the search leaves alone unless a motion record stands
    // right before the move.
    int feedKind = s->feedKind;
    ClsRecord *move = simFindNextMove(s->cls, s->currentRecord, &feedKind);
    if (!move) {
      endOperation(s, end);
      return ST_OK;
    }
    s->feedKind = feedKind;
    ClsRecord *listHead = headOf(s->cls);
    if (isPoint(move)) {
      clearPositions(s);
      const Point3 axis = move->type == CLS_GOTO_AXIS ? axisOf(move) : Point3{};
      const int status = appendPosition(s, pointOf(move), move->type == CLS_GOTO_AXIS ? &axis : nullptr);
      if (status != ST_OK) return status;
      s->currentRecord = move;
      stepTo(s, static_cast<ClsRecord *>(s->positions->records));
      return ST_OK;
    }
    if (move->type == CLS_CIRCLE) {
      // The arc ends at the next point record, which is looked up but not consumed. It is taken as
      // a move of its own after the arc. The null keeps its feed kind from being applied early.
      ClsRecord *endRecord = simFindNextPoint(s->cls, move, nullptr);
      if (!endRecord) {
        // An arc with no end point is passed over; staying on it would never end the walk.
        s->currentRecord = move;
        continue;
      }
      const Point3 endPoint = pointOf(endRecord);
      double tolerance = 0.0;
      bsGetTolerance(kMachiningTolerance, &tolerance);
      int status = clsDivideArc(2.0 * tolerance, static_cast<const ClsCircle *>(move->payload), &s->currentPoint,
                                &endPoint, s->arcPoints);
      if (status != ST_OK) return status;
      clearPositions(s);
      s->currentRecord = move;
      // The division repeats the start (the current position) and the end (the next point
      // record): only the points between are stepped here.
      const auto *p = static_cast<const Point3 *>(s->arcPoints->data);
      // A division into 5 points gives 3 positions, those at indices 1 to 3. One of 2 points gives
      // none, and the loop goes on to the next move.
      for (int i = 1; i + 1 < s->arcPoints->count && status == ST_OK; ++i) status = appendPosition(s, p[i], nullptr);
      if (status != ST_OK) return status;
      if (!s->positions->records) continue;
      stepTo(s, static_cast<ClsRecord *>(s->positions->records));
      return ST_OK;
    }
    // A drilling cycle: every hole up to CYCLE/OFF in four positions. Without CYCLE/OFF the holes
    // up to the list's end are stepped and the operation ends after them.
    const auto *cycle = static_cast<const ClsCycle *>(move->payload);
    clearPositions(s);
    // Height at which the tool travels to the next hole: first where it stands, then the clearance
    // height of the hole before. From z 50, with clearance 5, depth 20 and holes at z 0, the first
    // hole gives z 50, 5, -20, 5 and the second 5, 5, -20, 5.
    double z = s->currentPoint.z;
    ClsRecord *r = move;
    int status = ST_OK;
    while (r->next != listHead && status == ST_OK) {
      r = r->next;
      if (isCycleOff(r)) break;
      // Just plain points give holes; other records between them are ignored.
      if (r->type != CLS_GOTO) continue;
      const Point3 hole = pointOf(r);
      const double clear = hole.z + cycle->clearance;
      const Point3 steps[4] = {{hole.x, hole.y, z}, {hole.x, hole.y, clear}, {hole.x, hole.y, hole.z - cycle->depth},
                               {hole.x, hole.y, clear}};
      for (const Point3 &q : steps) {
        if (status == ST_OK) status = appendPosition(s, q, nullptr);
      }
      z = clear;
    }
    if (status != ST_OK) return status;
    // Moves past the holes just expanded, so that they are not stepped again as ordinary points.
    s->currentRecord = r;
    if (s->positions->records) {
      stepTo(s, static_cast<ClsRecord *>(s->positions->records));
      return ST_OK;
    }
  }
}

// Moves on even when it returns 0, which leaves the first operation current again. It does not
// touch operationActive or the current list, so call it once the operation has ended; before that,
// simNextPosition would go on with the old list.
int simNextOperation(SimStepper *s) {
  if (!s || !s->operations || !s->currentOperation) return 0;
  s->currentOperation = s->currentOperation->next;
  return s->currentOperation == static_cast<RingNode *>(s->operations->used) ? 0 : 1;
}

ClsRecord *simSkipToNextZLevel(SimStepper *s, int *found) {
  if (found) *found = 0;
  if (!s || !s->cls) return nullptr;
  ClsRecord *positionsHead = static_cast<ClsRecord *>(s->positions->records);
  if (s->currentPosition && s->currentPosition->next != positionsHead) return nullptr;   // move not finished
  ClsRecord *head = headOf(s->cls);
  if (!head || !s->currentRecord || s->currentRecord->next == head) return nullptr;
  for (ClsRecord *r = s->currentRecord->next;; r = r->next) {
    // A move in between means that the Z-level change belongs to later cutting, so nothing is
    // skipped.
    if (isMove(r)) return nullptr;
    if (r->type == CLS_MOTION && r->motion == MOTION_ZLEVEL) {
      // The search for the next move starts after this record, and a second call here will not
      // return it again. takeFeedKind still sees it, because it looks back from the move found.
      s->currentRecord = r;
      if (found) *found = 1;
      return r;
    }
    if (r->next == head) return nullptr;
  }
}
