/*
 * Turns toolpath passes, held as rings of points inside groups and nests, into the records of a
 * CLS list and links one pass to the next. The pass writers append to the list and compare the
 * last position with the next start to decide on a link. A second stage reworks a written list: it
 * cuts out the links, inserts retract and engage moves in their place, then adds the opening
 * engage and the closing retract. Those moves are built in shared work arrays outward from the
 * pass and tested against the part by a segment projector, so one lead must be written before the
 * next is built.
 */
#include "milling/pathoutput.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/array.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/cls_record.h"
#include "machining/MTOOL.h"
#include "machining/cls_select.h"
#include "machining/mop.h"
#include "host/host.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "trace/trace_arc.h"
#include "milling/TPOS.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

constexpr int kNullTrace = -34;   // "Error creating toolpath!  Please check settings and input parameters."

// Work arrays of the engage and retract moves: lead points, engage lift, retract lift, gouge points.
ElemArray *g_leadPoints = nullptr;
ElemArray *g_engageLift = nullptr;
ElemArray *g_retractLift = nullptr;
// Holds ProjPoint elements, unlike the other three, and is the array handed to
// projCreateSegmentProjector for the projected points.
ElemArray *g_gougePoints = nullptr;

Point3 pointOf(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }

double distXY(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }

double dist3(const Point3 &a, const Point3 &b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

// Points no more than 1e-14 apart give a zero vector instead of a division by zero, so a result of
// this function is not certain to have length 1.
Point3 unitStep(const Point3 &from, const Point3 &to) {
  const double d = dist3(from, to);
  if (d <= 1e-14) return Point3{0.0, 0.0, 0.0};
  return Point3{(to.x - from.x) / d, (to.y - from.y) / d, (to.z - from.z) / d};
}

// The end point and direction of the list's last move; false when it has none.
bool lastPosition(const ClsList *list, Point3 *point, Point3 *direction) {
  if (!list->records) return false;
  return clsGetEndDirection(list, nullptr, point, direction) == ST_OK;
}

// A trace whose used ring is null has no points; traceStart reads through that pointer, so this
// test has to come first.
bool traceHasPoints(const Trace *trace) { return trace && trace->used; }

Point3 traceStart(const Trace *trace) {
  return pointOf(static_cast<const TracePoint *>(static_cast<const RingNode *>(trace->used)->data));
}

// An array that exists is emptied and keeps its element size, so one pointer must stay with one
// element type for as long as the array lives.
int createOrClear(int elemSize, int capacity, ElemArray **array) {
  if (*array) return arrayClearElem(*array);
  return arrayCreateElem(elemSize, capacity, capacity, array);
}

int writeCompensation(const char *side, ClsList *list) { return clsAddPostWord("CUTCOM", side, list); }

// The points of a pass as moves: an arc point with its neighbours makes an arc, two arc points in
// a row a full circle; every other point is a CLS_GOTO.
int writePassPoints(const Trace *trace, ClsList *list) {
  // The trace must have points, since the first node is read without a test.
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  int status = ST_OK;
  do {
    const auto *point = static_cast<const TracePoint *>(node->data);
    // An arc needs a point on both sides, so the flag is ignored on the first and the last node;
    // those are written as plain points. The test also keeps the ring's wrap from joining the pass
    // end to its start.
    const bool arc = (point->flags & TRACE_POINT_ARC) && node != first && node->next != first;
    if (arc) {
      const Point3 before = pointOf(static_cast<const TracePoint *>(node->prev->data));
      const Point3 middle = pointOf(point);
      const auto *successor = static_cast<const TracePoint *>(node->next->data);
      const Point3 after = pointOf(successor);
      // For points A, B, C, D with B and C flagged, B, C and A go into one full-circle call, C is
      // stepped over and D is written next as a plain point. With B alone flagged the arc runs
      // from A through B to C. The second condition asks for a point behind the successor; without
      // one, the pair is taken as a simple arc.
      if ((successor->flags & TRACE_POINT_ARC) && node->next->next != first) {
        status = clsAddArcAndEndPoint(&before, &middle, &after, list);
        node = node->next;   // the successor is consumed
      } else {
        status = clsAddArcThroughPoints(&before, &middle, &after, list);
      }
    } else {
      const Point3 p = pointOf(point);
      status = clsAddPoint(&p, list);
    }
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != first);
  return ST_OK;
}

int writePassList(double clearanceZ, TraceList traces, ClsList *list) {
  auto *head = static_cast<TraceListNode *>(traces);
  if (!head) return ST_OK;
  const TraceListNode *node = head;
  do {
    // List nodes without a trace are passed over; they do not end the walk.
    if (node->trace) {
      int status = pathoutputWritePass(clearanceZ, node->trace, list);
      if (status != ST_OK) return status;
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

// Every pass of every group of the node, each with pathoutputWritePass.
int writeGroupPasses(double clearanceZ, const TraceNest *node, ClsList *list) {
  auto *head = static_cast<const TraceGroup *>(node->groups);
  if (!head) return ST_OK;
  const TraceGroup *group = head;
  do {
    int status = writePassList(clearanceZ, group->traces, list);
    if (status != ST_OK) return status;
    group = group->next;
  } while (group != head);
  return ST_OK;
}

// One projected point (see pathoutputWriteProjectedPass); `ring` selects the ring writer's rule
// for a point that repeats the last one after a gap.
int writeProjectedPoint(double clearanceZ, const ProjPoint *point, bool ring, ProjPoint *last, int *gapState,
                        Point3 *direction, ClsList *list) {
  // A point without contact writes nothing and leaves the last point alone. It just marks a gap,
  // so that the next contact point is linked from the last place where the tool touched.
  if (!(point->flags & PROJ_POINT_CONTACT)) {
    *gapState = 1;
    return ST_OK;
  }
  const bool lastValid = (last->flags & PROJ_POINT_CONTACT) != 0;
  int status = ST_OK;
  if (*gapState || !lastValid) {
    // The tool came back to where it left, so there is nothing to link. An open pass drops the
    // repeated point and closes the gap; a ring writes the point, a cut motion and the point
    // again.
    if (lastValid && distXY(last->tip, point->tip) <= 1e-14) {
      if (!ring) {
        *gapState = 0;
        return ST_OK;
      }
      status = clsAddPoint(&point->tip, list);
      if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
      if (status == ST_OK) status = clsAddPoint(&point->tip, list);
    } else {
      // The very first contact point has no valid predecessor and gets no link, just the cut
      // motion and the point. After a gap the link comes first, because its moves change the feed
      // and the cut motion must follow them.
      if (lastValid) status = pathoutputAddLinkMove(&last->tip, &point->tip, clearanceZ, list);
      if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
      if (status == ST_OK) status = clsAddPoint(&point->tip, list);
      // Across a gap the direction is that of the straight step between the two contact points,
      // not that of the link moves.
      if (status == ST_OK && lastValid && direction && dist3(last->tip, point->tip) > 1e-14)
        *direction = unitStep(last->tip, point->tip);
    }
  } else if (dist3(last->tip, point->tip) > 1e-14) {
    // Points that repeat the last one within 1e-14 write no record and keep the old direction, so
    // a zero vector never replaces a usable one here.
    if (direction) *direction = unitStep(last->tip, point->tip);
    status = clsAddPoint(&point->tip, list);
  }
  // On failure the last point and the gap state stay as they were, so they do not name a point
  // whose records may be incomplete.
  if (status != ST_OK) return status;
  *last = *point;
  *gapState = 0;
  return ST_OK;
}

}  // namespace

// Can be called again at will: arrays that exist are emptied, missing ones are created. The first
// failure stops the sequence, and the arrays made up to then remain until
// pathoutputFreeWorkArrays.
int pathoutputInitWorkArrays() {
  int status = createOrClear(int(sizeof(Point3)), 20, &g_leadPoints);
  if (status == ST_OK) status = createOrClear(int(sizeof(Point3)), 20, &g_engageLift);
  if (status == ST_OK) status = createOrClear(int(sizeof(Point3)), 20, &g_retractLift);
  if (status == ST_OK) status = createOrClear(int(sizeof(ProjPoint)), 500, &g_gougePoints);
  return status;
}

void pathoutputFreeWorkArrays() {
  for (ElemArray **array : {&g_leadPoints, &g_engageLift, &g_retractLift, &g_gougePoints}) {
    // The pointer is set to null after the free, because createOrClear and haveWorkArrays take a
    // non-null pointer for a usable array.
    arrayFree(*array);
    *array = nullptr;
  }
}

// Writes the start line to the log; the destructor is the counterpart and does the closing work on
// whichever way the driver leaves its scope.
PathDriverFrame::PathDriverFrame(const char *startLine, const char *end, ClsList *l) : endLine(end), list(l) {
  WriteLogLine(startLine);
}

PathDriverFrame::~PathDriverFrame() {
  // A failed driver leaves an empty list rather than a half-written toolpath. The status member
  // has to hold the driver's result before the scope ends.
  if (status != ST_OK && list) clsClear(list);
  // EndBusy is called just when beginBusy ran, so the two calls stay paired when a driver returns
  // before its real work.
  if (busy) EndBusy();
  WriteLogLine(endLine);
}

void PathDriverFrame::beginBusy() {
  BeginBusy();
  busy = true;
}

// Wraps a driver's `build` in the shared start and finish: log lines, busy state, one empty pass
// record and the release of the work arrays. The finish also runs after bad arguments or a failed
// allocation, so `build` needs no cleanup for these.
int pathoutputRunPassDriver(const char *startLine, const char *endLine, bool inputsPresent, ClsList *list,
                            const std::function<int(PassRecord *)> &build) {
  WriteLogLine(startLine);
  int status = ST_OK;
  bool busy = false;
  if (!inputsPresent || !list) {
    status = STATUS_ERR(ST_BAD_ARGS);
  } else {
    BeginBusy();
    busy = true;
    auto *record = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
    if (!record) {
      status = STATUS_ERR(ST_NO_MEMORY);
    } else {
      // A single record linked to itself is a valid one-element ring, to which `build` can add
      // more. The ring is released through this record whatever `build` returns, so `build` must
      // neither free it nor take it out of the ring.
      record->next = record->prev = record;
      status = build(record);
      BsList ring = record;
      taftraceFreePassList(&ring);
    }
  }
  // The work arrays are file-wide, so after this call no pointer into them may be used and a later
  // driver starts with new ones.
  pathoutputFreeWorkArrays();
  if (status != ST_OK && list) clsClear(list);
  if (busy) EndBusy();
  WriteLogLine(endLine);
  return status;
}

int pathoutputAddLinkMove(const Point3 *from, const Point3 *to, double clearanceZ, ClsList *list) {
  if (!from || !to || !list) return STATUS_ERR(ST_BAD_ARGS);
  // The test looks at XY alone: points above one another get no link even when their heights
  // differ, and the caller goes on directly to the target.
  if (distXY(*from, *to) <= 1e-6) return ST_OK;
  // From (0,0,-5) to (10,0,-5) with clearance 20 the moves go up to (0,0,20), across to (10,0,20)
  // and down to (10,0,-5). The last one leaves the engage feed active, which is why callers write
  // a cut motion behind a link.
  const Point3 up{from->x, from->y, clearanceZ};
  const Point3 over{to->x, to->y, clearanceZ};
  int status = clsAddMove(FEED_RETRACT, &up, list);
  if (status == ST_OK) status = clsAddMove(FEED_TRANSFER, &over, list);
  if (status == ST_OK) status = clsAddMove(FEED_ENGAGE, to, list);
  return status;
}

// Writes the segments of a trace without any link or motion word. The end point and direction are
// stored on success alone, and a trace without points returns ST_OK with both untouched, so
// callers set them beforehand or test for points.
int pathoutputWriteTrace(const Trace *trace, Point3 *endPoint, Point3 *endDirection, ClsList *list) {
  if (!trace) return STATUS_ERR(kNullTrace);
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (!trace->used) return ST_OK;
  // Starting with the first point means that a trace which yields no segment still writes that one
  // point at the end.
  Point3 end = traceStart(trace);
  Point3 direction{0.0, 0.0, 0.0};
  RingNode *cursor = nullptr;
  TraceSegment segment{};
  int status = ST_OK;
  while (status == ST_OK && traceNextSegment(trace, &cursor, &segment)) {
    const Point3 p0 = pointOf(segment.p0);
    switch (segment.kind) {
      case TRACE_SEG_LINE: {
        const Point3 p1 = pointOf(segment.p1);
        if (dist3(p0, p1) <= 1e-14) continue;   // zero-length lines are skipped
        // A segment writes its start but not its end, since the next segment starts there. The end
        // of the last one is added once after the loop.
        status = clsAddPoint(&p0, list);
        direction = unitStep(p0, p1);
        end = p1;
        break;
      }
      case TRACE_SEG_ARC: {
        const Point3 p1 = pointOf(segment.p1), p2 = pointOf(segment.p2);
        status = clsAddPoint(&p0, list);
        if (status == ST_OK) status = clsAddArcThroughPoints(&p0, &p1, &p2, list);
        Point3 at{};
        // Parameter 1.0 evaluates the far end of the arc, so the direction is the tangent with
        // which the tool leaves it; the evaluated position itself is not used.
        if (status == ST_OK) status = cvArcEvaluate3P(1, &p0, &p1, &p2, 1.0, &at, &direction);
        end = p2;
        break;
      }
      case TRACE_SEG_CIRCLE: {
        const Point3 p1 = pointOf(segment.p1), p2 = pointOf(segment.p2);
        status = clsAddPoint(&p0, list);
        if (status == ST_OK) status = clsAddArcAndEndPoint(&p0, &p1, &p2, list);
        // The circle ends where it started, running as it began.
        Point3 at{};
        if (status == ST_OK) status = cvArcEvaluate3P(1, &p0, &p1, &p2, 0.0, &at, &direction);
        end = pointOf(segment.p3);
        break;
      }
      default:
        // Other segment kinds write no record and just move the end to their first point.
        end = p0;
        break;
    }
  }
  if (status == ST_OK) status = clsAddPoint(&end, list);
  if (status != ST_OK) return status;
  if (endPoint) *endPoint = end;
  if (endDirection) *endDirection = direction;
  return ST_OK;
}

// A link is written when the list already has a position and the trace has points; the first pass
// of an empty list starts without one. The cut motion is written in either case, even for a trace
// without points.
int pathoutputWritePass(double clearanceZ, const Trace *trace, ClsList *list) {
  if (!trace) return STATUS_ERR(kNullTrace);
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  Point3 last{}, direction{};
  int status = ST_OK;
  if (lastPosition(list, &last, &direction) && traceHasPoints(trace)) {
    const Point3 start = traceStart(trace);
    status = pathoutputAddLinkMove(&last, &start, clearanceZ, list);
  }
  if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
  if (status == ST_OK) status = pathoutputWriteTrace(trace, nullptr, nullptr, list);
  return status;
}

int pathoutputWriteTraceList(double clearanceZ, TraceList traces, ClsList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<TraceListNode *>(traces);
  if (!head) return ST_OK;
  Point3 last{}, direction{};
  // Read from the list once; afterwards pathoutputWriteTrace keeps the position up to date, so the
  // list is not searched again for the later passes.
  bool haveLast = lastPosition(list, &last, &direction);
  const TraceListNode *node = head;
  do {
    if (traceHasPoints(node->trace)) {
      const Point3 start = traceStart(node->trace);
      int status = ST_OK;
      // Passes that meet within 1e-6 in XY run on without a link, which lets an engage, its pass
      // and the retract behind it form one chain.
      if (haveLast && distXY(last, start) > 1e-6) {
        status = pathoutputAddLinkMove(&last, &start, clearanceZ, list);
        if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
      } else if (!haveLast && clsFeedKindAtEnd(list) != FEED_CUT) {
        status = clsAddMotion(MOTION_CUT, list);
      }
      // The node's code replaces this default where clsMotionTypeFromPointCode sets a motion type.
      int motion = MOTION_CUT;
      clsMotionTypeFromPointCode(node->motionType, &motion);
      if (status == ST_OK) status = clsAddMotion(motion, list);
      if (status == ST_OK) status = pathoutputWriteTrace(node->trace, &last, &direction, list);
      if (status != ST_OK) return status;
      haveLast = true;
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

// Writes groups with motion and cutter compensation words. A motion type of -1 leaves out the
// opening word. `passCount` may be null and is added to, not reset, so one counter can run over
// several calls.
int pathoutputWriteGroups(int motionType, double clearanceZ, BsList groups, int *passCount, ClsList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  if (motionType != -1) status = clsAddMotion(motionType, list);
  if (status != ST_OK) return status;
  const ClsRecord *feedOrRapid = clsFindLastFeedOrRapid(list);
  // A feed record with feedFlag 1 as the latest feed or rapid stays in force: the cut motion that
  // would otherwise open the groups is left out.
  const bool flaggedFeed = feedOrRapid && feedOrRapid->type == CLS_FEDRAT &&
                           static_cast<const ClsFedrat *>(feedOrRapid->payload)->feedFlag == 1;
  if (!flaggedFeed) status = clsAddMotion(MOTION_CUT, list);
  if (status != ST_OK) return status;

  Point3 last{}, direction{};
  bool haveLast = lastPosition(list, &last, &direction);
  // Declared outside the group loop, so a switch-off that is still pending at the end of one group
  // carries over into the next.
  bool offAfterTransition = false;   // 208/209: switch off after the next pass of motion code 102
  auto *head = static_cast<TraceGroup *>(groups);
  if (!head) return ST_OK;
  TraceGroup *group = head;
  do {
    int lastMotion = -1;
    Trace *returnPass = nullptr;   // reversed copy of the group's last 203/204 pass
    auto *first = static_cast<TraceListNode *>(group->traces);
    TraceListNode *node = first;
    if (node) {
      do {
        // The trace goes in by address and may lose points, so it is tested for points again
        // before its start is read. The cleaned trace stays in the group.
        if (traceHasPoints(node->trace)) status = traceRemoveZeroSegments(&node->trace);
        if (status == ST_OK && traceHasPoints(node->trace)) {
          const Point3 start = traceStart(node->trace);
          if (haveLast && distXY(last, start) > 1e-6) {
            status = pathoutputAddLinkMove(&last, &start, clearanceZ, list);
            if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
            // The link has put a cut motion into the list, so the remembered motion no longer
            // holds. Resetting it makes the pass write its own motion word again, even if it
            // equals that of the pass before.
            lastMotion = -1;
          }
          int motion = MOTION_CUT;
          clsMotionTypeFromPointCode(node->motionType, &motion);
          // The word is written on a change of motion alone: three touching passes of one type
          // share a single word.
          if (status == ST_OK && motion != lastMotion) {
            status = clsAddMotion(motion, list);
            lastMotion = motion;
          }
          const int code = node->compensation;
          // Taken before the current pass can set the flag, so a 208 or 209 pass that itself has
          // motion code 102 does not switch its own compensation off; a later 102 pass does.
          const bool enteringTransition = offAfterTransition;
          if (status == ST_OK) {
            // The side is switched on in front of the pass. Codes 203 and 204 end with the return
            // pass, 207 switches off behind its own pass, 208 and 209 after a later pass of code
            // 102; 205 and 206 just switch on.
            switch (code) {
              case 203: case 205: case 208: status = writeCompensation("LEFT", list); break;
              case 204: case 206: case 209: status = writeCompensation("RIGHT", list); break;
              default: break;
            }
          }
          if (status == ST_OK && (code == 203 || code == 204)) {
            // A former copy is released first, so the group returns along its last compensated
            // pass alone. The copy is needed because the reversal works in place and would
            // otherwise turn the group's own pass around.
            ringFree(&returnPass);
            status = traceCopy(node->trace, &returnPass);
            if (status == ST_OK) status = ringReverse(returnPass);
          }
          if (status == ST_OK) status = writePassPoints(node->trace, list);
          if (status == ST_OK && code == 207) status = writeCompensation("OFF", list);
          if (status == ST_OK && enteringTransition && node->motionType == 102) {
            status = writeCompensation("OFF", list);
            offAfterTransition = false;
          }
          if (code == 208 || code == 209) offAfterTransition = true;
          if (status == ST_OK) {
            // The pass end becomes the reference for the next link test, which also covers the
            // next group, as `last` lives outside both loops.
            traceGetEndFrame(1, node->trace, &last, &direction);
            haveLast = true;
            if (passCount) ++*passCount;
          }
        }
        // Leaves just the inner loop, so that the return copy is still released below before the
        // status is returned.
        if (status != ST_OK) break;
        node = node->next;
      } while (node != first);
    }
    if (status == ST_OK && returnPass) {
      // The return starts where the compensated pass ended; when the group went on elsewhere
      // the tool is linked back over the clearance height rather than dragged through stock.
      const Point3 back = traceStart(returnPass);
      if (haveLast && distXY(last, back) > 1e-6) {
        status = pathoutputAddLinkMove(&last, &back, clearanceZ, list);
        if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
      }
      if (status == ST_OK) status = pathoutputWriteTrace(returnPass, &last, &direction, list);
      // Switched off after the return pass, so compensation stays active on the way back as well.
      if (status == ST_OK) status = writeCompensation("OFF", list);
    }
    ringFree(&returnPass);
    if (status != ST_OK) return status;
    group = group->next;
  } while (group != head);
  return ST_OK;
}

// Writes a node's groups, then its children's, then the next sibling. The recursive and group
// calls get -1, so the motion word given by the caller appears once in front of the whole tree.
int pathoutputWriteNestGroups(int motionType, BsList nest, double clearanceZ, ClsList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  if (motionType != -1) status = clsAddMotion(motionType, list);
  auto *head = static_cast<TraceNest *>(nest);
  if (status != ST_OK || !head) return status;
  TraceNest *node = head;
  do {
    status = pathoutputWriteGroups(-1, clearanceZ, node->groups, nullptr, list);
    if (status == ST_OK && node->children) status = pathoutputWriteNestGroups(-1, node->children, clearanceZ, list);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);
  return ST_OK;
}

// A node without a loop is a success that writes nothing, not even the level word, so callers need
// not test for the loop.
int pathoutputWriteNestLoop(double clearanceZ, TraceNest *node, ClsList *list) {
  if (!node || !list) return STATUS_ERR(ST_BAD_ARGS);
  if (!node->trace) return ST_OK;
  int status = clsAddMotion(MOTION_ZLEVEL, list);
  if (status != ST_OK) return status;
  return pathoutputWritePass(clearanceZ, node->trace, list);
}

// Order is loop, groups, children: the node is finished before the tool goes on to the nodes
// nested in it.
int pathoutputWriteNestTopDown(double clearanceZ, TraceNest *node, ClsList *list) {
  if (!node || !list) return STATUS_ERR(ST_BAD_ARGS);
  int status = pathoutputWriteNestLoop(clearanceZ, node, list);
  if (status == ST_OK) status = writeGroupPasses(clearanceZ, node, list);
  if (auto *head = static_cast<TraceNest *>(node->children); status == ST_OK && head) {
    TraceNest *child = head;
    do {
      status = pathoutputWriteNestTopDown(clearanceZ, child, list);
      child = child->next;
    } while (status == ST_OK && child != head);
  }
  return status;
}

// The reverse of pathoutputWriteNestTopDown: children come first, then the node's groups, and its
// loop last.
int pathoutputWriteNestBottomUp(double clearanceZ, TraceNest *node, ClsList *list) {
  if (!node || !list) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  if (auto *head = static_cast<TraceNest *>(node->children)) {
    TraceNest *child = head;
    do {
      status = pathoutputWriteNestBottomUp(clearanceZ, child, list);
      child = child->next;
    } while (status == ST_OK && child != head);
  }
  if (status == ST_OK) status = writeGroupPasses(clearanceZ, node, list);
  if (status == ST_OK) status = pathoutputWriteNestLoop(clearanceZ, node, list);
  return status;
}

int pathoutputWriteNestGroupsOnly(double clearanceZ, TraceNest *node, ClsList *list) {
  if (!node || !list) return STATUS_ERR(ST_BAD_ARGS);
  if (node->trace) return ST_OK;
  const auto *firstGroup = static_cast<const TraceGroup *>(node->groups);
  // Without this test a node with nothing to cut would still leave a level word in the list. It
  // looks at the first group alone.
  if (!firstGroup || !firstGroup->traces) return ST_OK;
  int status = clsAddMotion(MOTION_ZLEVEL, list);
  if (status == ST_OK) status = writeGroupPasses(clearanceZ, node, list);
  return status;
}

int pathoutputWriteNestList(double clearanceZ, BsList nest, ClsList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<TraceNest *>(nest);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    int status = ST_OK;
    const auto *child = static_cast<const TraceNest *>(node->children);
    if (!node->trace) {
      // The other two writers would also accept a node without a loop, but they would write its
      // passes without the level word.
      status = pathoutputWriteNestGroupsOnly(clearanceZ, node, list);
    } else if (child && traceHasPoints(child->trace) && traceHasPoints(node->trace) &&
               traceStart(child->trace).z > traceStart(node->trace).z) {
      // The higher loop goes first. With the node at -10 and its first child at -5 the child is
      // higher, so the children are written before the node; with the heights swapped, or equal,
      // the node comes first.
      status = pathoutputWriteNestBottomUp(clearanceZ, node, list);
    } else {
      status = pathoutputWriteNestTopDown(clearanceZ, node, list);
    }
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);
  return ST_OK;
}

// `lastPoint` and `gapState` belong to the caller and carry over from call to call, so that a pass
// delivered in several arrays runs on without a break. Before the first call `lastPoint` must lack
// the contact flag, otherwise a link from a point never reached is written.
int pathoutputWriteProjectedPass(double clearanceZ, ProjPoint *lastPoint, int *gapState, Point3 *direction,
                                 const ElemArray *points, ClsList *list) {
  if (!lastPoint || !gapState || !points || !list) return STATUS_ERR(ST_BAD_ARGS);
  const auto *data = static_cast<const ProjPoint *>(points->data);
  for (int i = 0; i < points->count; ++i) {
    int status = writeProjectedPoint(clearanceZ, &data[i], false, lastPoint, gapState, direction, list);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Shares the state rules of pathoutputWriteProjectedPass. The ring is walked once from its first
// node and the first point is not repeated at the end.
int pathoutputWriteProjectedRing(double clearanceZ, ProjPoint *lastPoint, int *gapState, Point3 *direction,
                                 const Ring *points, ClsList *list) {
  if (!lastPoint || !gapState || !points || !list) return STATUS_ERR(ST_BAD_ARGS);
  const auto *first = static_cast<const RingNode *>(points->used);
  if (!first) return ST_OK;
  const RingNode *node = first;
  do {
    int status = writeProjectedPoint(clearanceZ, static_cast<const ProjPoint *>(node->data), true, lastPoint,
                                     gapState, direction, list);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Engage, retract and links over the part.

namespace {

// The block is read by byte offset, and memcpy keeps that valid for any alignment. The type T must
// have the width of the field stored at the offset.
template <typename T>
T engRetField(const MillEngRetParams *params, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(params) + offset, sizeof v);
  return v;
}

// Modes as used by buildLead: 0 no lead, 2 a rising line, 3 an arc in the vertical plane, 4 a
// level line to the side, 5 a level arc to the side. The angle is in degrees. The height is used
// just by pathoutputWriteSelection.
struct LeadSettings {
  int mode;
  double height, length, angle, radius;
  int lift;
  double liftDistance;
  double sideLength, sideRadius;
};

// lowLinks 1 allows links below the clearance height, and linkTolerance is the distance kept above
// the part there.
struct LinkSettings {
  LeadSettings engage, retract;
  int lowLinks;
  double linkTolerance;
};

// Offsets of mode, height, length, angle, radius, lift flag and lift distance in the block.
LeadSettings readLead(const MillEngRetParams *p, const size_t (&at)[7]) {
  LeadSettings s{};
  s.mode = engRetField<int32_t>(p, at[0]);
  s.height = engRetField<double>(p, at[1]);
  s.length = engRetField<double>(p, at[2]);
  s.angle = engRetField<double>(p, at[3]);
  s.radius = engRetField<double>(p, at[4]);
  s.lift = engRetField<int32_t>(p, at[5]);
  s.liftDistance = engRetField<double>(p, at[6]);
  // The side leads take the lead's length and radius.
  s.sideLength = s.length;
  s.sideRadius = s.radius;
  return s;
}

LinkSettings readLinkSettings(const MillEngRetParams *p) {
  LinkSettings s{};
  // A null block stands for no leads, no lifts and no low links, which ends in plain vertical
  // moves to and from the clearance height.
  if (!p) {
    s.engage.mode = s.retract.mode = 0;
    return s;
  }
  // Both groups have the same field order. The retract fields lie 72 bytes behind the engage
  // fields, except the mode, which lies 68 behind (4 and 72).
  s.engage = readLead(p, {4, 8, 16, 24, 32, 40, 48});
  s.retract = readLead(p, {72, 80, 88, 96, 104, 112, 120});
  s.lowLinks = engRetField<int32_t>(p, 380);
  s.linkTolerance = engRetField<double>(p, 384);
  return s;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = 0.017453292519943295;

const Point3 *pointsOf(const ElemArray *a) { return static_cast<const Point3 *>(a->data); }

int appendPoint(const Point3 &p, ElemArray *a) { return arrayAppendElem(&p, a); }

Point3 unitXY(const Point3 &d) {
  const double n = std::hypot(d.x, d.y);
  // A vertical or zero direction has no heading in XY; +X stands in, so that leads still get a
  // unit direction and a usable side normal.
  if (n <= 1e-14) return Point3{1.0, 0.0, 0.0};
  return Point3{d.x / n, d.y / n, 0.0};
}

// Left (side 0) or right normal of a horizontal direction.
Point3 sideNormal(const Point3 &d, int side) {
  return side == 0 ? Point3{-d.y, d.x, 0.0} : Point3{d.y, -d.x, 0.0};
}

// A quarter circle from P given by point(theta), theta in [0, pi/2], split until the sagitta of
// each chord is below the lead tolerance.
template <typename F>
int quarterArc(double radius, double tolerance, F point, ElemArray *lead) {
  // The chord count doubles until the sagitta fits. With radius 5 and tolerance 0.05, 2 pieces
  // give 0.381, 4 give 0.096 and 8 give 0.024, so 8 pieces and 9 points result. The cap of 4096
  // ends the loop when the tolerance is zero.
  int pieces = 2;
  while (pieces < 4096 && radius * (1 - std::cos(kPi / 2 / pieces / 2)) >= tolerance) pieces *= 2;
  for (int i = 0; i <= pieces; ++i) {
    const int status = appendPoint(point(kPi / 2 * i / pieces), lead);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int linearLead(const Point3 &P, const Point3 &D, const LeadSettings &s, ElemArray *lead) {
  // Written as a negated comparison so that a NaN length, too, gives an empty lead. The caller
  // then falls back to a vertical move.
  if (!(s.length >= 1e-14)) return ST_OK;
  const Point3 u = unitXY(D);
  const double a = s.angle * kDegree;
  int status = appendPoint(P, lead);
  // Length 10 at 30 degrees along +X from z -5 ends 8.66 further in X at z 0: the length is
  // measured along the slope, not in XY.
  const Point3 end{P.x + s.length * std::cos(a) * u.x, P.y + s.length * std::cos(a) * u.y,
                   P.z + s.length * std::sin(a)};
  if (status == ST_OK) status = appendPoint(end, lead);
  return status;
}

int verticalArcLead(double tolerance, const Point3 &P, const Point3 &D, const LeadSettings &s, ElemArray *lead) {
  const double r = s.radius;
  if (!(r >= 1e-14)) return ST_OK;
  const Point3 u = unitXY(D);
  // Starts tangent to the direction and ends vertical: with radius 5 along +X the far end lies 5
  // ahead of P and 5 above it.
  return quarterArc(r, tolerance, [&](double t) {
    return Point3{P.x + r * std::sin(t) * u.x, P.y + r * std::sin(t) * u.y, P.z + r * (1 - std::cos(t))};
  }, lead);
}

int sideLead(const Point3 &P, const Point3 &D, int side, const LeadSettings &s, ElemArray *lead) {
  if (!(s.sideLength >= 1e-14)) return ST_OK;
  const Point3 u = unitXY(D), n = sideNormal(u, side);
  // The side line leaves at a fixed 45 degrees and stays at the height of P; the angle setting has
  // no part in it. Length 10 along +X to the left ends at 7.07, 7.07 from P.
  const double c = std::cos(45 * kDegree), sn = std::sin(45 * kDegree);
  int status = appendPoint(P, lead);
  const Point3 end{P.x + s.sideLength * (c * u.x + sn * n.x), P.y + s.sideLength * (c * u.y + sn * n.y), P.z};
  if (status == ST_OK) status = appendPoint(end, lead);
  return status;
}

int horizontalArcLead(double tolerance, const Point3 &P, const Point3 &D, int side, const LeadSettings &s,
                      ElemArray *lead) {
  const double r = s.sideRadius;
  if (!(r >= 1e-14)) return ST_OK;
  const Point3 u = unitXY(D), n = sideNormal(u, side);
  // The arc is tangent to the direction at P and stays level. With radius 5 along +X to the left
  // it ends 5 ahead and 5 to the left.
  return quarterArc(r, tolerance, [&](double t) {
    return Point3{P.x + r * (std::sin(t) * u.x + (1 - std::cos(t)) * n.x),
                  P.y + r * (std::sin(t) * u.y + (1 - std::cos(t)) * n.y), P.z};
  }, lead);
}

double meanTolerance(const SegmentProjector *query) {
  return query && query->proj ? (query->proj->intol + query->proj->outol) / 2 : 0.0;
}

// The side of a side lead at P (0 left, 1 right).
int chooseLeadSide(const Point3 &P, const Point3 &D, SegmentProjector *query, const int *sideFlag, int *side) {
  *side = 1;
  // Without a projector the caller's flag decides, and a null flag keeps the right side. With a
  // projector the flag is not looked at.
  if (!query) {
    if (sideFlag) *side = *sideFlag == 0 ? 0 : 1;
    return ST_OK;
  }
  const Point3 u = unitXY(D);
  // Both sides are probed with a short step of twice the mean tolerance. The height of a side is
  // that of the contact nearest the far end of its step.
  const double reach = 2 * meanTolerance(query);
  double heights[2];
  ProjPoint leftPoint{};
  bool leftHit = false;
  for (int s = 0; s < 2; ++s) {
    const Point3 n = sideNormal(u, s);
    const Point3 far{P.x + reach * n.x, P.y + reach * n.y, P.z};
    // A side without contact counts as infinitely low.
    heights[s] = -DBL_MAX;
    int status = projSetSegment(&P, &far, query);
    if (status == ST_OK) status = projProjectSegment(query);
    if (status != ST_OK) return status;
    const auto *points = static_cast<const ProjPoint *>(query->output->data);
    double best = DBL_MAX;
    for (int i = 0; i < query->output->count; ++i) {
      if (!(points[i].flags & PROJ_POINT_CONTACT)) continue;
      const double d = distXY(points[i].query, far);
      if (d < best) {
        best = d;
        heights[s] = points[i].tip.z;
        if (s == 0) {
          leftPoint = points[i];
          leftHit = true;
        }
      }
    }
  }
  // The lower side wins when the heights differ by more than 1e-6: left 2.0 and right 1.5 gives
  // the right side. No contact on the left settles it for the left at once.
  if (!leftHit || heights[1] - heights[0] > 1e-6) {
    *side = 0;
  } else if (heights[0] - heights[1] > 1e-6) {
    *side = 1;
  } else {
    const Point3 n = sideNormal(u, 0);
    // At equal heights the contact point decides: its offset from the tool tip is measured along
    // the left normal, and a negative value gives the right side.
    const double across = (leftPoint.contact.x - leftPoint.tip.x) * n.x + (leftPoint.contact.y - leftPoint.tip.y) * n.y;
    *side = across < 0 ? 1 : 0;
  }
  return ST_OK;
}

// The lead of a mode from P along D (the pass direction, reversed for an engage).
int buildLead(double tolerance, const Point3 &P, const Point3 &D, const LeadSettings &s, SegmentProjector *query,
              const int *sideFlag, ElemArray *lead) {
  // Emptied before the mode is looked at, so mode 0 and unknown modes leave an empty lead and not
  // the points of the previous one.
  int status = arrayClearElem(lead);
  if (status != ST_OK) return status;
  int side = 1;
  switch (s.mode) {
    case 2: return linearLead(P, D, s, lead);
    case 3: return verticalArcLead(tolerance, P, D, s, lead);
    case 4:
      status = chooseLeadSide(P, D, query, sideFlag, &side);
      return status == ST_OK ? sideLead(P, D, side, s, lead) : status;
    case 5:
      status = chooseLeadSide(P, D, query, sideFlag, &side);
      return status == ST_OK ? horizontalArcLead(tolerance, P, D, side, s, lead) : status;
    default: return ST_OK;
  }
}

// A lift from the lead's far end (or P) when asked for and longer than 0.001.
int buildLift(const Point3 &P, const ElemArray *lead, const LeadSettings &s, ElemArray *lift) {
  int status = arrayClearElem(lift);
  if (status != ST_OK || s.lift != 1 || !(s.liftDistance > 0.001)) return status;
  // With a lead in place the lift stands on its far end, so that lead and lift join into one path;
  // P is used when the lead is empty.
  const Point3 from = lead->count ? pointsOf(lead)[lead->count - 1] : P;
  status = appendPoint(from, lift);
  if (status == ST_OK) status = appendPoint(Point3{from.x, from.y, from.z + s.liftDistance}, lift);
  return status;
}

// Inserts records one behind another. `cur` goes by address into each call, so the order of calls
// is the order in the list, and a retract and the engage behind it must share one object.
struct Inserter {
  ClsList *list;
  ClsRecord *cur;
  int move(int feedKind, const Point3 &p) { return clsInsertMove(feedKind, &p, list, &cur); }
  int motion(int type) { return clsInsertMotion(type, list, &cur); }
  int point(const Point3 &p) { return clsInsertPoint(&p, list, &cur); }
};

int leadGouges(bool skipStart, const ElemArray *lead, SegmentProjector *query, int *gouges) {
  *gouges = 0;
  // Without a projector there is nothing to test against, so the lead is reported as free of
  // gouges.
  if (!query || lead->count < 2) return ST_OK;
  return pathoutputLeadGouges(skipStart, lead, query, query->output, gouges);
}

// Writes the way up from E: lead, lift, then a transfer move to the link height. If the lead or
// the lift gouges, both are dropped for one vertical move.
int writeRetract(const Point3 &E, double linkZ, const ElemArray *lead, const ElemArray *lift, bool skipStart,
                 SegmentProjector *query, Inserter &at) {
  int gouges = 0;
  int status = ST_OK;
  if (lift->count) status = leadGouges(skipStart, lift, query, &gouges);
  if (status == ST_OK && !gouges && lead->count) status = leadGouges(skipStart, lead, query, &gouges);
  if (status != ST_OK) return status;
  if (gouges || (!lead->count && !lift->count)) return at.move(FEED_RETRACT, Point3{E.x, E.y, linkZ});
  Point3 last = E;
  for (int i = 0; status == ST_OK && i < lead->count; ++i) {
    last = pointsOf(lead)[i];
    // The first lead point is E itself, so this move sets the retract feed before the tool
    // travels; the other points follow under the same feed.
    status = i == 0 ? at.move(FEED_RETRACT, last) : at.point(last);
  }
  for (int i = 0; status == ST_OK && i < lift->count; ++i) {
    last = pointsOf(lift)[i];
    status = i == 0 ? at.move(FEED_DEPART, last) : at.point(last);
  }
  // The larger height is used, so the tool does not come down again when the lead or lift already
  // ends above the link height.
  if (status == ST_OK) status = at.move(FEED_TRANSFER, Point3{last.x, last.y, std::max(last.z, linkZ)});
  return status;
}

// Mirror of writeRetract. Lead and lift are stored outward from S, so both are walked from the
// last point back to the first, and the last record written is S.
int writeEngage(const Point3 &S, double linkZ, int mode, const ElemArray *lift, const ElemArray *lead,
                bool skipStart, SegmentProjector *query, Inserter &at) {
  int gouges = 0;
  int status = ST_OK;
  if (lift->count) status = leadGouges(skipStart, lift, query, &gouges);
  if (status == ST_OK && !gouges && lead->count) status = leadGouges(skipStart, lead, query, &gouges);
  if (status != ST_OK) return status;
  if (gouges || (!lead->count && !lift->count)) {
    // The fallback comes in above S at the link height and plunges straight down onto it.
    status = at.move(FEED_TRANSFER, Point3{S.x, S.y, linkZ});
    if (status == ST_OK) status = at.move(FEED_PLUNGE, S);
    return status;
  }
  // The outermost stored point is where the tool arrives: the top of the lift if there is one,
  // else the far end of the lead.
  const Point3 top = lift->count ? pointsOf(lift)[lift->count - 1] : pointsOf(lead)[lead->count - 1];
  const Point3 transfer{top.x, top.y, std::max(top.z, linkZ)};
  status = at.move(FEED_TRANSFER, transfer);
  // The plunge bridges the height between the link and the top. When the top is at or above the
  // link height the transfer already ends there and no plunge is written.
  if (status == ST_OK && std::fabs(transfer.z - top.z) > 1e-6) status = at.move(FEED_PLUNGE, top);
  for (int i = lift->count - 1; status == ST_OK && i >= 0; --i) {
    if (i == lift->count - 1) status = at.motion(MOTION_VERTICAL_ENGAGE);
    if (status == ST_OK) status = at.point(pointsOf(lift)[i]);
  }
  for (int i = lead->count - 1; status == ST_OK && i >= 0; --i) {
    // The motion word is written once in front of the lead; a rising line counts as a ramp, the
    // other leads as radial.
    if (i == lead->count - 1) status = at.motion(mode == 2 ? MOTION_RAMP_ENGAGE : MOTION_RADIAL_ENGAGE);
    if (status == ST_OK) status = at.point(pointsOf(lead)[i]);
  }
  return status;
}

// The retract at the pass end E (direction D) up to the link height.
int retractAt(double tolerance, const Point3 &E, const Point3 &D, double linkZ, const LeadSettings &s,
              SegmentProjector *query, const int *sideFlag, Inserter &at) {
  int status = buildLead(tolerance, E, D, s, query, sideFlag, g_leadPoints);
  if (status == ST_OK) status = arrayClearElem(g_retractLift);
  if (status != ST_OK) return status;
  // The lift needs the finished lead, so buildLead runs first. Modes 4 and 5 have no lift, and an
  // unknown mode goes to the link height with a single transfer move.
  switch (s.mode) {
    case 0:
      if (s.lift != 1) return at.move(FEED_RETRACT, Point3{E.x, E.y, linkZ});
      status = buildLift(E, g_leadPoints, s, g_retractLift);
      break;
    case 2:
    case 3:
      status = buildLift(E, g_leadPoints, s, g_retractLift);
      break;
    case 4:
    case 5:
      break;
    default:
      return at.move(FEED_TRANSFER, Point3{E.x, E.y, linkZ});
  }
  if (status != ST_OK) return status;
  return writeRetract(E, linkZ, g_leadPoints, g_retractLift, true, query, at);
}

// The engage at the pass start S (direction D of the pass) from the link height.
int engageAt(double tolerance, const Point3 &S, const Point3 &D, double linkZ, const LeadSettings &s,
             SegmentProjector *query, const int *sideFlag, Inserter &at) {
  // An engage is built as a retract that runs backward from S. The reversal also swaps the sides:
  // a side flag of 0 puts the lead to the right of the pass as it is cut.
  const Point3 back{-D.x, -D.y, -D.z};
  int status = buildLead(tolerance, S, back, s, query, sideFlag, g_leadPoints);
  if (status == ST_OK) status = arrayClearElem(g_engageLift);
  if (status != ST_OK) return status;
  switch (s.mode) {
    case 0:
      if (s.lift == 1) status = buildLift(S, g_leadPoints, s, g_engageLift);
      break;
    case 2:
    case 3:
      status = buildLift(S, g_leadPoints, s, g_engageLift);
      break;
    default:
      break;
  }
  if (status != ST_OK) return status;
  return writeEngage(S, linkZ, s.mode, g_engageLift, g_leadPoints, true, query, at);
}

bool haveWorkArrays() { return g_leadPoints && g_engageLift && g_retractLift && g_gougePoints; }

// Lead tolerance of a projection object: twice the sum of its tolerances.
double leadToleranceOf(const Proj *proj) { return 2 * (proj->intol + proj->outol); }

}  // namespace

// Gives the highest tool tip in contact along the line from a to b. Without contact the height
// stays -DBL_MAX, which callers can compare as lower than any pass.
int pathoutputLinkMaxHeight(const Point3 *a, const Point3 *b, SegmentProjector *query, double *height) {
  if (!a || !b || !query || !height) return STATUS_ERR(ST_BAD_ARGS);
  *height = -DBL_MAX;
  int status = projSetSegment(a, b, query);
  if (status == ST_OK) status = projProjectSegment(query);
  if (status != ST_OK) return status;
  const auto *points = static_cast<const ProjPoint *>(query->output->data);
  for (int i = 0; i < query->output->count; ++i)
    if (points[i].flags & PROJ_POINT_CONTACT) *height = std::max(*height, points[i].tip.z);
  return ST_OK;
}

// Compares the projected tip heights with the lead's own height at the same place and stops at the
// first gouge. `skipStart` leaves out the surroundings of the lead's first point, where the pass
// itself touches the part.
int pathoutputLeadGouges(int skipStart, const ElemArray *lead, SegmentProjector *query, ElemArray *work,
                         int *gouges) {
  if (!lead || !query || !gouges || !query->proj) return STATUS_ERR(ST_BAD_ARGS);
  *gouges = 0;
  (void)work;   // the query fills its own output array
  const double L = leadToleranceOf(query->proj);
  const Point3 *p = pointsOf(lead);
  for (int i = 0; i + 1 < lead->count; ++i) {
    const Point3 a = p[i], b = p[i + 1];
    const double length = distXY(a, b);
    // A vertical piece has no length in XY to interpolate over, and the division below would fail.
    if (length <= 1e-14) continue;
    int status = projSetSegment(&a, &b, query);
    if (status == ST_OK) status = projProjectSegment(query);
    if (status != ST_OK) return status;
    const auto *points = static_cast<const ProjPoint *>(query->output->data);
    for (int k = 0; k < query->output->count; ++k) {
      const ProjPoint &q = points[k];
      if (!(q.flags & PROJ_POINT_CONTACT)) continue;
      if (skipStart && distXY(q.query, p[0]) <= L) continue;
      // The share of the piece covered so far, held at 1 so that rounding cannot extend the height
      // line past b.
      const double s = std::min(1.0, distXY(a, q.query) / length);
      // With tolerances of 0.01 and 0.01, L is 0.04. On a piece rising from 0 to 5 over a length
      // of 10, the lead is at 2.0 after 4; a tip at 2.03 passes and one at 2.05 is a gouge.
      if (q.tip.z > a.z + s * (b.z - a.z) + L) {
        *gouges = 1;
        return ST_OK;
      }
    }
  }
  return ST_OK;
}

namespace {

// Runs the lead test on a whole trace. A `skip` of -1 tests it throughout, 0 leaves out the
// surroundings of its end and 1 those of its start.
int traceGouges(int skip, const Trace *trace, SegmentProjector *query, int *gouges) {
  if (!trace || !query || !gouges || !query->proj) return STATUS_ERR(ST_BAD_ARGS);
  *gouges = 0;
  const double L = leadToleranceOf(query->proj);
  Trace *chords = nullptr;
  const Trace *source = trace;
  // The lead test works on straight pieces, so arcs are first turned into chords in a copy; the
  // caller's trace is not changed.
  if (traceHasArcs(trace)) {
    int status = traceLinearize(L, trace, &chords);
    if (status != ST_OK) return status;
    source = chords;
  }
  ElemArray *points = nullptr;
  int status = arrayCreateElem(int(sizeof(Point3)), 64, 64, &points);
  if (status == ST_OK && source->used) {
    const RingNode *first = static_cast<const RingNode *>(source->used), *node = first;
    do {
      status = appendPoint(pointOf(static_cast<const TracePoint *>(node->data)), points);
      node = node->next;
    } while (status == ST_OK && node != first);
  }
  // Away from one end: walk from that end so that the skipped points are the lead's first.
  if (status == ST_OK && skip == 0) status = arrayReverseElem(points);
  if (status == ST_OK) status = pathoutputLeadGouges(skip >= 0, points, query, query->output, gouges);
  arrayFree(points);
  ringFree(&chords);
  return status;
}

}  // namespace

int pathoutputTraceGouges(const Trace *trace, SegmentProjector *query, int *gouges) {
  return traceGouges(-1, trace, query, gouges);
}

int pathoutputChooseLeadSide(const Point3 *point, const Point3 *direction, SegmentProjector *query,
                             const int *sideFlag, int *side) {
  if (!point || !direction || !side) return STATUS_ERR(ST_BAD_ARGS);
  return chooseLeadSide(*point, *direction, query, sideFlag, side);
}

// A value of 0 names the end of the trace, any other value the start.
int pathoutputTraceGougesAway(int whichEnd, const Trace *trace, SegmentProjector *query, int *gouges) {
  return traceGouges(whichEnd == 0 ? 0 : 1, trace, query, gouges);
}

// Replaces the links in the list by retract and engage moves. Link positions and directions come
// from the list itself, so the passes must already be written.
int pathoutputProcessLinks(double leadTolerance, SegmentProjector *query, const MillEngRetParams *engRet,
                           double clearanceZ, ClsList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  int status = haveWorkArrays() ? ST_OK : pathoutputInitWorkArrays();
  if (status != ST_OK) return status;
  const LinkSettings s = readLinkSettings(engRet);
  double T = s.linkTolerance;
  // A link tolerance that is not positive becomes ten times the sum of the tolerances: 0.01 and
  // 0.01 give 0.2. Without a projector it has no use, as low links need one.
  if (query && query->proj && !(T > 0)) T = 10 * (std::fabs(query->proj->intol) + std::fabs(query->proj->outol));
  // Stays 0 when no tool is known, and then no link counts as short enough for the direct step
  // below.
  const double diameter = query && query->proj && query->proj->tool ? 2 * query->proj->tool->radius : 0.0;
  ClsRecord *cursor = nullptr;
  Point3 E{}, dE{}, S{}, dS{};
  ClsRecord *first = nullptr, *last = nullptr;
  while (clsFindNextLink(list, nullptr, &E, &dE, nullptr, &S, &dS, &cursor, &first, &last)) {
    ClsRecord *before = nullptr;
    // E, S and their directions were copied out by the search, so the old link can go before the
    // new moves are built.
    status = clsRemoveRange(first, last, list, &before);
    if (status != ST_OK) return status;
    if (!before) return STATUS_ERR(ST_BAD_ARGS);   // a link always follows a pass end
    Inserter at{list, before};
    double H = clearanceZ;
    if (s.lowLinks == 1 && query) {
      const double d = distXY(E, S);
      double M = -DBL_MAX;
      status = pathoutputLinkMaxHeight(&S, &E, query, &M);
      if (status != ST_OK) return status;
      const double high = std::max(E.z, S.z);
      // Nothing on the way stands higher than the two pass ends, within 1e-6. No contact at all
      // also lands here, because M is then -DBL_MAX.
      if (M < S.z + 1e-6 && M < E.z + 1e-6) {
        if (d < diameter) {
          // A hop shorter than the tool diameter takes one intermediate point at the higher end's
          // level. From (0,0,5) to (3,0,2) it is (3,0,5): across first, then down. In the other
          // direction the tool rises first and then crosses.
          const Point3 step = S.z <= E.z ? Point3{S.x, S.y, E.z} : Point3{E.x, E.y, S.z};
          status = at.point(step);
          if (status != ST_OK) return status;
          cursor = at.cur;
          continue;
        }
        H = high + T;
      } else {
        // The part is higher than at least one end: the link runs T above it, or at the higher end
        // if that is higher still. M 10 and T 0.2 give 10.2, but an end at 12 gives 12.
        H = M + T;
        if (high >= M + T) H = high;
      }
    }
    status = retractAt(leadTolerance, E, dE, H, s.retract, query, nullptr, at);
    if (status == ST_OK) status = engageAt(leadTolerance, S, dS, H, s.engage, query, nullptr, at);
    if (status != ST_OK) return status;
    // The search resumes from the last inserted record, so the new retract and engage are not
    // taken for a link to be replaced.
    cursor = at.cur;
  }
  return ST_OK;
}

int pathoutputAddLeadIn(double leadTolerance, SegmentProjector *query, const int *sideFlag,
                        const MillEngRetParams *engRet, double clearanceZ, ClsList *list) {
  if (!list || !list->records) return STATUS_ERR(ST_BAD_ARGS);
  Point3 S{}, D{};
  // Read before anything is inserted, while the list still begins with the first pass.
  int status = clsGetStartDirection(list, nullptr, &S, &D);
  if (status != ST_OK) return status;
  if (!haveWorkArrays() && (status = pathoutputInitWorkArrays()) != ST_OK) return status;
  const LinkSettings s = readLinkSettings(engRet);
  auto *head = static_cast<ClsRecord *>(list->records);
  // Kept from before the insertion, because the tail's successor is what shows afterwards whether
  // records were added.
  ClsRecord *oldTail = head->prev;
  ClsRecord *start = clsFindMotionStart(list);
  // Without a MOTION/START word the engage goes in front of everything: it is inserted behind
  // the tail and its first record becomes the head.
  Inserter at{list, start ? start : oldTail};
  status = engageAt(leadTolerance, S, D, clearanceZ, s.engage, query, sideFlag, at);
  if (status == ST_OK && !start && oldTail->next != head) list->records = oldTail->next;
  return status;
}

int pathoutputAddLeadOut(double leadTolerance, SegmentProjector *query, const int *sideFlag,
                         const MillEngRetParams *engRet, double clearanceZ, ClsList *list) {
  if (!list || !list->records) return STATUS_ERR(ST_BAD_ARGS);
  Point3 E{}, D{};
  int status = clsGetEndDirection(list, nullptr, &E, &D);
  if (status != ST_OK) return status;
  if (!haveWorkArrays() && (status = pathoutputInitWorkArrays()) != ST_OK) return status;
  const LinkSettings s = readLinkSettings(engRet);
  auto *head = static_cast<ClsRecord *>(list->records);
  Inserter at{list, head->prev};
  // Mode 0 is handled here because the closing move without a lift is a transfer, where retractAt
  // would use the retract feed.
  if (s.retract.mode == 0) {
    if (s.retract.lift == 1 && std::fabs(s.retract.liftDistance) > 1e-6) {
      // The lift starts from the lead's far end, so points left over from an earlier lead must go
      // to make it start at E.
      status = arrayClearElem(g_leadPoints);
      if (status == ST_OK) status = buildLift(E, g_leadPoints, s.retract, g_retractLift);
      if (status != ST_OK) return status;
      return writeRetract(E, clearanceZ, g_leadPoints, g_retractLift, true, query, at);
    }
    return at.move(FEED_TRANSFER, Point3{E.x, E.y, clearanceZ});
  }
  return retractAt(leadTolerance, E, D, clearanceZ, s.retract, query, sideFlag, at);
}

int pathoutputFinishLinks(const Stock * /*stock*/, Proj *proj, const MillEngRetParams *engRet, double clearanceZ,
                          ClsList *list) {
  if (!list || !list->records || !proj) return STATUS_ERR(ST_BAD_ARGS);
  const double L = leadToleranceOf(proj);
  int status = pathoutputInitWorkArrays();
  if (status != ST_OK) return status;
  SegmentProjector *query = nullptr;
  status = projCreateSegmentProjector(proj, g_gougePoints, projAppendPoint, nullptr, &query);
  // Inner links are replaced first, while the list still begins and ends with its passes; the
  // lead-in and lead-out then take their positions from its start and end.
  if (status == ST_OK) status = pathoutputProcessLinks(L, query, engRet, clearanceZ, list);
  if (status == ST_OK) status = pathoutputAddLeadIn(L, query, nullptr, engRet, clearanceZ, list);
  if (status == ST_OK) status = pathoutputAddLeadOut(L, query, nullptr, engRet, clearanceZ, list);
  // The work arrays are emptied but stay allocated for the next call; pathoutputFreeWorkArrays
  // releases them.
  arrayClearElem(g_leadPoints);
  arrayClearElem(g_gougePoints);
  projFreeSegmentProjector(&query);
  return status;
}

// Cuts the stretch between the two records of each selected pair out of the list and bridges it
// with a vertical retract and engage. `changed` turns 1 when records are removed, not for inserted
// moves alone.
int pathoutputWriteSelection(Proj *proj, const MillEngRetParams *engRet, double clearanceZ, Ring *selection,
                             ClsList *list, int *changed) {
  if (changed) *changed = 0;
  if (!list || !list->records) return STATUS_ERR(ST_BAD_ARGS);
  if (!selection) return ST_OK;
  int status = pathoutputInitWorkArrays();
  if (status != ST_OK) return status;
  SegmentProjector *query = nullptr;
  // A null projection object is allowed; the leads are then written without a gouge test.
  if (proj) status = projCreateSegmentProjector(proj, g_gougePoints, projAppendPoint, nullptr, &query);
  const LinkSettings s = readLinkSettings(engRet);
  int index = 0;
  Point3 a{}, b{};
  ClsRecord *ra = nullptr, *rb = nullptr;
  while (status == ST_OK && clsNextSelectionPair(selection, list, &a, &b, &ra, &rb, &index)) {
    if (!ra || !rb || ra == rb) continue;
    // Decided before the cut. At the list's first point no pass lies in front, so no retract is
    // needed; at the last point nothing follows that would need an engage.
    const bool atFirst = ra == clsFindFirstPoint(list);
    const bool atLast = rb == clsFindLastPoint(list);
    if (ra->next != rb) {
      ClsRecord *before = nullptr;
      status = clsRemoveRange(ra->next, rb->prev, list, &before);
      if (status != ST_OK) break;
      if (changed) *changed = 1;
    }
    // A point record gives its own stored position; for other records the position delivered with
    // the pair is used.
    const Point3 A = clsrecord::isPoint(ra) ? clsrecord::pointOf(ra) : a;
    const Point3 B = clsrecord::isPoint(rb) ? clsrecord::pointOf(rb) : b;
    Inserter at{list, ra};
    if (!atFirst) {
      status = arrayClearElem(g_leadPoints);
      if (status == ST_OK) status = arrayClearElem(g_retractLift);
      // The lead is a vertical step of the retract height: from z -5 with height 3 it reaches -2,
      // and the transfer move then goes on to the clearance height. Height 0 leaves the lead
      // empty, and writeRetract goes straight up.
      const Point3 top{A.x, A.y, A.z + s.retract.height};
      if (status == ST_OK && dist3(A, top) > 1e-14) {
        status = appendPoint(A, g_leadPoints);
        if (status == ST_OK) status = appendPoint(top, g_leadPoints);
      }
      if (status == ST_OK) status = writeRetract(A, clearanceZ, g_leadPoints, g_retractLift, false, query, at);
    }
    if (status == ST_OK && !atLast) {
      status = arrayClearElem(g_leadPoints);
      if (status == ST_OK) status = arrayClearElem(g_engageLift);
      const Point3 top{B.x, B.y, B.z + s.engage.height};
      if (status == ST_OK && dist3(B, top) > 1e-14) {
        status = appendPoint(B, g_leadPoints);
        if (status == ST_OK) status = appendPoint(top, g_leadPoints);
      }
      // Mode 3 just selects the radial engage word here; the lead itself is the vertical step
      // built above. It is inserted behind the retract through the same `at`.
      if (status == ST_OK) status = writeEngage(B, clearanceZ, 3, g_engageLift, g_leadPoints, false, query, at);
    }
  }
  arrayClearElem(g_leadPoints);
  projFreeSegmentProjector(&query);
  return status;
}
