#include "milling/pathoutput.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/array.h"
#include "core/cvArc.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "milling/TPOS.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"
#include "trace/tracenest.h"

namespace {

constexpr int kNullTrace = -34;   // "Error creating toolpath!  Please check settings and input parameters."

// Work arrays of the engage and retract moves: lead points, engage lift, retract lift, gouge points.
ElemArray *g_leadPoints = nullptr;
ElemArray *g_engageLift = nullptr;
ElemArray *g_retractLift = nullptr;
ElemArray *g_gougePoints = nullptr;

Point3 pointOf(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }

double distXY(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }

double dist3(const Point3 &a, const Point3 &b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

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

bool traceHasPoints(const Trace *trace) { return trace && trace->used; }

Point3 traceStart(const Trace *trace) {
  return pointOf(static_cast<const TracePoint *>(static_cast<const RingNode *>(trace->used)->data));
}

int createOrClear(int elemSize, int capacity, ElemArray **array) {
  if (*array) return arrayClearElem(*array);
  return arrayCreateElem(elemSize, capacity, capacity, array);
}

int writeCompensation(const char *side, ClsList *list) { return clsAddPostWord("CUTCOM", side, list); }

// The points of a pass as moves: an arc point with its neighbours makes an arc, two arc points in
// a row a full circle; every other point is a CLS_GOTO.
int writePassPoints(const Trace *trace, ClsList *list) {
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  int status = ST_OK;
  do {
    const auto *point = static_cast<const TracePoint *>(node->data);
    const bool arc = (point->flags & TRACE_POINT_ARC) && node != first && node->next != first;
    if (arc) {
      const Point3 before = pointOf(static_cast<const TracePoint *>(node->prev->data));
      const Point3 middle = pointOf(point);
      const auto *successor = static_cast<const TracePoint *>(node->next->data);
      const Point3 after = pointOf(successor);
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
  if (!(point->flags & PROJ_POINT_CONTACT)) {
    *gapState = 1;
    return ST_OK;
  }
  const bool lastValid = (last->flags & PROJ_POINT_CONTACT) != 0;
  int status = ST_OK;
  if (*gapState || !lastValid) {
    if (lastValid && distXY(last->tip, point->tip) <= 1e-14) {
      if (!ring) {
        *gapState = 0;
        return ST_OK;
      }
      status = clsAddPoint(&point->tip, list);
      if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
      if (status == ST_OK) status = clsAddPoint(&point->tip, list);
    } else {
      if (lastValid) status = pathoutputAddLinkMove(&last->tip, &point->tip, clearanceZ, list);
      if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
      if (status == ST_OK) status = clsAddPoint(&point->tip, list);
      if (status == ST_OK && lastValid && direction && dist3(last->tip, point->tip) > 1e-14)
        *direction = unitStep(last->tip, point->tip);
    }
  } else if (dist3(last->tip, point->tip) > 1e-14) {
    if (direction) *direction = unitStep(last->tip, point->tip);
    status = clsAddPoint(&point->tip, list);
  }
  if (status != ST_OK) return status;
  *last = *point;
  *gapState = 0;
  return ST_OK;
}

}  // namespace

int pathoutputInitWorkArrays() {
  int status = createOrClear(int(sizeof(Point3)), 20, &g_leadPoints);
  if (status == ST_OK) status = createOrClear(int(sizeof(Point3)), 20, &g_engageLift);
  if (status == ST_OK) status = createOrClear(int(sizeof(Point3)), 20, &g_retractLift);
  if (status == ST_OK) status = createOrClear(int(sizeof(ProjPoint)), 500, &g_gougePoints);
  return status;
}

void pathoutputFreeWorkArrays() {
  for (ElemArray **array : {&g_leadPoints, &g_engageLift, &g_retractLift, &g_gougePoints}) {
    arrayFree(*array);
    *array = nullptr;
  }
}

int pathoutputAddLinkMove(const Point3 *from, const Point3 *to, double clearanceZ, ClsList *list) {
  if (!from || !to || !list) return STATUS_ERR(ST_BAD_ARGS);
  if (distXY(*from, *to) <= 1e-6) return ST_OK;
  const Point3 up{from->x, from->y, clearanceZ};
  const Point3 over{to->x, to->y, clearanceZ};
  int status = clsAddMove(FEED_RETRACT, &up, list);
  if (status == ST_OK) status = clsAddMove(FEED_TRANSFER, &over, list);
  if (status == ST_OK) status = clsAddMove(FEED_ENGAGE, to, list);
  return status;
}

int pathoutputWriteTrace(const Trace *trace, Point3 *endPoint, Point3 *endDirection, ClsList *list) {
  if (!trace) return STATUS_ERR(kNullTrace);
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (!trace->used) return ST_OK;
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
  bool haveLast = lastPosition(list, &last, &direction);
  const TraceListNode *node = head;
  do {
    if (traceHasPoints(node->trace)) {
      const Point3 start = traceStart(node->trace);
      int status = ST_OK;
      if (haveLast && distXY(last, start) > 1e-6) {
        status = pathoutputAddLinkMove(&last, &start, clearanceZ, list);
        if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
      } else if (!haveLast && clsFeedKindAtEnd(list) != FEED_CUT) {
        status = clsAddMotion(MOTION_CUT, list);
      }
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

int pathoutputWriteGroups(int motionType, double clearanceZ, BsList groups, int *passCount, ClsList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  if (motionType != -1) status = clsAddMotion(motionType, list);
  if (status != ST_OK) return status;
  const ClsRecord *feedOrRapid = clsFindLastFeedOrRapid(list);
  const bool flaggedFeed = feedOrRapid && feedOrRapid->type == CLS_FEDRAT &&
                           static_cast<const ClsFedrat *>(feedOrRapid->payload)->feedFlag == 1;
  if (!flaggedFeed) status = clsAddMotion(MOTION_CUT, list);
  if (status != ST_OK) return status;

  Point3 last{}, direction{};
  bool haveLast = lastPosition(list, &last, &direction);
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
        if (traceHasPoints(node->trace)) status = traceRemoveZeroSegments(&node->trace);
        if (status == ST_OK && traceHasPoints(node->trace)) {
          const Point3 start = traceStart(node->trace);
          if (haveLast && distXY(last, start) > 1e-6) {
            status = pathoutputAddLinkMove(&last, &start, clearanceZ, list);
            if (status == ST_OK) status = clsAddMotion(MOTION_CUT, list);
            lastMotion = -1;
          }
          int motion = MOTION_CUT;
          clsMotionTypeFromPointCode(node->motionType, &motion);
          if (status == ST_OK && motion != lastMotion) {
            status = clsAddMotion(motion, list);
            lastMotion = motion;
          }
          const int code = node->compensation;
          const bool enteringTransition = offAfterTransition;
          if (status == ST_OK) {
            switch (code) {
              case 203: case 205: case 208: status = writeCompensation("LEFT", list); break;
              case 204: case 206: case 209: status = writeCompensation("RIGHT", list); break;
              default: break;
            }
          }
          if (status == ST_OK && (code == 203 || code == 204)) {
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
            traceGetEndFrame(1, node->trace, &last, &direction);
            haveLast = true;
            if (passCount) ++*passCount;
          }
        }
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
      if (status == ST_OK) status = writeCompensation("OFF", list);
    }
    ringFree(&returnPass);
    if (status != ST_OK) return status;
    group = group->next;
  } while (group != head);
  return ST_OK;
}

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

int pathoutputWriteNestLoop(double clearanceZ, TraceNest *node, ClsList *list) {
  if (!node || !list) return STATUS_ERR(ST_BAD_ARGS);
  if (!node->trace) return ST_OK;
  int status = clsAddMotion(MOTION_ZLEVEL, list);
  if (status != ST_OK) return status;
  return pathoutputWritePass(clearanceZ, node->trace, list);
}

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
      status = pathoutputWriteNestGroupsOnly(clearanceZ, node, list);
    } else if (child && traceHasPoints(child->trace) && traceHasPoints(node->trace) &&
               traceStart(child->trace).z > traceStart(node->trace).z) {
      status = pathoutputWriteNestBottomUp(clearanceZ, node, list);
    } else {
      status = pathoutputWriteNestTopDown(clearanceZ, node, list);
    }
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);
  return ST_OK;
}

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
