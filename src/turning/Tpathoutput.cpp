/*
 * Turns nested groups of turning passes into cutter-location records: motion words, points, arcs,
 * feed changes, dwells and link moves. The tree writer recurses through the nest and hands a
 * node's groups to the pass writer, which takes the current end of the list, links from there to
 * the next pass, and writes that pass as points or as a pecked plunge. The list is the shared
 * state: feed and motion words hold until the next one, so what a writer must add depends on what
 * stands before it. The start and end writers take their positions from points already in the
 * list, so the passes have to be written first.
 */
#include "turning/Tpathoutput.h"

#include <cfloat>
#include <cmath>

#include "core/cv.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "trace/trace_arc.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "turning/Tpathentryexit.h"

namespace {

// The most pecks one plunge may take: beyond that the peck depth is a slip, not a plan.
constexpr int kMostPecks = 100000;

Point3 posOf(const TracePoint *r) { return {r->x, r->y, r->z}; }

Point3 along(const Point3 &p, const Point3 &u, double d) { return {p.x + d * u.x, p.y + d * u.y, p.z + d * u.z}; }

double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

const TracePoint *pointAt(const RingNode *n) { return static_cast<const TracePoint *>(n->data); }

Trace *firstTraceOf(TraceList list) {
  return list ? static_cast<TraceListNode *>(list)->trace : nullptr;
}

int motionTypeOf(const TraceListNode *pass) {
  // The preset is the fallback. The status of the mapping is dropped, so a code that leaves the
  // variable untouched comes out as a cut.
  int type = MOTION_CUT;
  clsMotionTypeFromPointCode(pass->motionType, &type);
  return type;
}

// The end of the list's moves, when it holds two distinct points.
bool previousEnd(const ClsList *cls, Point3 *end) {
  // A false result leaves hasEnd unset in the pass writers, and the first pass then begins without
  // a link.
  if (!cls || !cls->records) return false;
  Point3 direction{};
  return clsGetEndDirection(cls, nullptr, end, &direction) == ST_OK;
}

// The points of one pass: arc points as CIRCLE records between their neighbours.
int writePassPoints(const Trace *trace, ClsList *cls) {
  // The caller has checked that the ring holds a point; the loop reads its node before testing
  // anything.
  RingNode *first = static_cast<RingNode *>(trace->used);
  RingNode *n = first;
  do {
    const TracePoint *r = pointAt(n);
    const bool hasPrev = n != first;
    const bool hasNext = n->next != first;
    // The ring wraps round, so the first point's prev is the last point. Without both neighbour
    // tests an arc would be built across the gap between the end and the start of the pass.
    if ((r->flags & TRACE_POINT_ARC) && hasPrev && hasNext) {
      const Point3 a = posOf(pointAt(n->prev)), m = posOf(r), b = posOf(pointAt(n->next));
      // Points A, M, B with M an arc point give A, the arc A-M-B, then B from the next turn of the
      // loop. With A, M1, M2, B and two arc points, the arc A-M1-M2 is written together with its
      // end point M2, M2 is skipped, and B follows as a plain point.
      if (pointAt(n->next)->flags & TRACE_POINT_ARC) {
        clsAddArcAndEndPoint(&a, &m, &b, cls);
        n = n->next;   // the second arc point is not visited again
      } else {
        clsAddArcThroughPoints(&a, &m, &b, cls);
      }
    } else {
      // Also an arc point at an end of the pass: it has no arc to stand for.
      const Point3 p = posOf(r);
      const int status = clsAddPoint(&p, cls);
      if (status != ST_OK) return status;
    }
    n = n->next;
  } while (n != first);
  return ST_OK;
}

}  // namespace

double TpathoutputGetDwell(const TurnCutParams *cut, const MopFeeds *feeds) {
  if (!cut) return 0.0;
  if (cut->dwellMode == 1) return cut->dwellTime;
  if (cut->dwellMode == 2) {
    // Revolutions at the spindle speed (either direction); a standing spindle gives no dwell.
    const double rpm = feeds ? std::fabs(feeds->spindleSpeed) : 0.0;
    // Two revolutions at -600 rpm give 2 * 60 / 600 = 0.2 seconds. The 1e-6 test keeps the
    // division away from zero.
    return rpm > 1e-6 ? cut->dwellRevolutions * 60.0 / rpm : 0.0;
  }
  return 0.0;
}

int TpathoutputWriteTree(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                         const MopFeeds *feeds, int plungeFlag, int motionType, int operationType, TraceNest *nodes,
                         double clearance, void *work1, void *work2, void *work3, ClsList *cls) {
  if (!cls) return STATUS_ERR(ST_NULL_REF);
  int status = ST_OK;
  // The motion word is written once, by the outermost call. The calls further down pass -1, so it
  // is not repeated for the nodes or the nested regions, and it is written even when the nest is
  // empty.
  if (motionType != -1) {
    status = clsAddMotion(motionType, cls);
    if (status != ST_OK) return status;
  }
  if (!nodes) return ST_OK;
  int passCount = 0;
  TraceNest *node = nodes;
  do {
    status = TpathoutputWritePasses(boundary, cut, engRet, feeds, plungeFlag, -1, operationType, clearance,
                                    node->groups, &passCount, cls);
    // The first failure ends the whole walk. Records appended before it stay in the list, so a
    // caller that gets an error holds a partly written list.
    if (status != ST_OK) return status;
    // A child's own groups are not written here. The recursion takes up child->children, one level
    // further in, so the passes written belong to alternate levels of the nest.
    if (node->children) {
      auto *firstChild = static_cast<TraceNest *>(node->children);
      TraceNest *child = firstChild;
      do {
        if (child->children) {
          status = TpathoutputWriteTree(boundary, cut, engRet, feeds, plungeFlag, -1, operationType,
                                        static_cast<TraceNest *>(child->children), clearance, work1, work2,
                                        work3, cls);
          if (status != ST_OK) return status;
        }
        child = child->next;
      } while (child != firstChild);
    }
    node = node->next;
  } while (node != nodes);
  return ST_OK;
}

int TpathoutputWritePasses(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                           const MopFeeds *feeds, int plungeFlag, int motionType, int operationType, double clearance,
                           BsList groups, int *passCount, ClsList *cls) {
  if (!cls || !cut || !engRet) return STATUS_ERR(ST_NULL_REF);
  Point3 end{};
  // The end is read from the list once, before anything is appended. From then on it is tracked in
  // end and hasEnd, so code that writes another kind of pass here has to update both.
  bool hasEnd = previousEnd(cls, &end);
  int status = ST_OK;
  if (motionType != -1) {
    status = clsAddMotion(motionType, cls);
    if (status != ST_OK) return status;
  }
  const ClsRecord *feedOrRapid = clsFindLastFeedOrRapid(cls);
  // The cut feed is taken as still in force when the last feed or rapid record is a feed record
  // with feedFlag 1. A rapid, another flag or no such record at all makes the function write a cut
  // feed.
  const bool feedHeld = feedOrRapid && feedOrRapid->type == CLS_FEDRAT &&
                        static_cast<const ClsFedrat *>(feedOrRapid->payload)->feedFlag == 1;
  if (!feedHeld) {
    status = clsAddMotionForFeedKind(FEED_CUT, cls);
    if (status != ST_OK) return status;
  }
  // The motion and feed words above are written even without groups; the count in passCount then
  // stays as it was.
  if (!groups) return ST_OK;

  const double dwell = TpathoutputGetDwell(cut, feeds);
  auto *firstGroup = static_cast<TraceGroup *>(groups);
  TraceGroup *group = firstGroup;
  do {
    // Starting over at 0 makes the first pass of a group write its motion word even when the group
    // before ended with the same type.
    int lastMotion = 0;   // none written yet in this group
    // The passes of a plunge group are counted within their group: the last two of each group
    // follow on without a link.
    int index = 0;
    // This counts list nodes, including those without points. The index below also advances for
    // such nodes, so the two numbers can be compared.
    const int inGroup = bslistCount(group->traces);
    if (group->traces) {
      auto *firstPass = static_cast<TraceListNode *>(group->traces);
      TraceListNode *pass = firstPass;
      do {
        ++index;
        if (pass->trace && pass->trace->used) {
          status = traceRemoveZeroSegments(&pass->trace);
          if (status != ST_OK) return status;
        }
        // The cleaning above receives the address of the trace pointer, so both the pointer and
        // its points are tested again before use.
        if (pass->trace && pass->trace->used) {
          const Trace *trace = pass->trace;
          const Point3 s = posOf(pointAt(static_cast<RingNode *>(trace->used)));
          // With five passes in a grooving or parting group, index > 3 holds for passes 4 and 5,
          // which start straight from where the previous one stopped. In a group of one or two
          // passes the test holds from the first pass on.
          const bool unlinked = (operationType == TPATH_DRIVER_GROOVE_ROUGHING ||
                                 operationType == TPATH_DRIVER_PARTING_OFF) &&
                                index > inGroup - 2;
          // The gap is measured in XY, so a difference in z alone brings no link.
          if (!unlinked && hasEnd && distXY(end, s) > 1e-6) {
            status = TpathoutputWriteLink(boundary, cut, engRet, &end, nullptr, &s, nullptr, clearance, cls);
            // The link ends on a plunge feed, so the cut feed has to be restored before the pass.
            // Resetting lastMotion then forces a new motion word, because the link moves came
            // after the last one.
            if (status == ST_OK) status = clsAddMotionForFeedKind(FEED_CUT, cls);
            if (status != ST_OK) return status;
            lastMotion = 0;
          }
          const int type = motionTypeOf(pass);
          if (type != lastMotion) {
            status = clsAddMotion(type, cls);
            if (status != ST_OK) return status;
            lastMotion = type;
          }
          const Point3 f = posOf(pointAt(static_cast<RingNode *>(trace->used)->prev));
          // A plunge is reduced to the straight line from its first to its last point; points in
          // between are not written. Passes of other types take the normal route even with
          // plungeFlag set.
          if (plungeFlag && type == MOTION_CUT) {
            const Point3 d{f.x - s.x, f.y - s.y, f.z - s.z};
            const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // Ends that coincide give no direction, and the division below would fail.
            if (length >= 1e-14) {
              const Point3 u{d.x / length, d.y / length, d.z / length};
              // The start is also passed as the retract point and the approach distance is 0, so
              // no approach point is written and a full retract returns to s. With cutTransfer 1
              // the tool instead backs off by the skim clearance after a peck.
              status = TpathoutputMakeLinkMoves(&s, &u, &s, 0.0, length, cut->grooveFirstPlunge,
                                                cut->grooveNextPlunge, double(cut->dwellMode), dwell,
                                                engRet->cutTransfer == 1 ? 1 : 0, engRet->skimClearance, cls);
              if (status != ST_OK) return status;
            }
          } else {
            status = writePassPoints(trace, cls);
            // The dwell belongs at the end of a cut; entry and exit moves get none.
            if (status == ST_OK && cut->dwellMode != 0 && type == MOTION_CUT) status = clsAddDwell(dwell, cls);
            if (status != ST_OK) return status;
          }
          end = f;
          hasEnd = true;
          if (passCount) ++*passCount;
        }
        pass = pass->next;
      } while (pass != firstPass);
    }
    group = group->next;
  } while (group != firstGroup);
  return ST_OK;
}

int TpathoutputWritePartOffPasses(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                                  const MopFeeds *feeds, int motionType, double clearance, BsList groups,
                                  ClsList *cls) {
  if (!cls || !cut || !engRet) return STATUS_ERR(ST_NULL_REF);
  Point3 end{};
  bool hasEnd = previousEnd(cls, &end);
  int status = ST_OK;
  if (motionType != -1) {
    status = clsAddMotion(motionType, cls);
    if (status != ST_OK) return status;
  }
  const ClsRecord *feedOrRapid = clsFindLastFeedOrRapid(cls);
  if (!(feedOrRapid && feedOrRapid->type == CLS_FEDRAT &&
        static_cast<const ClsFedrat *>(feedOrRapid->payload)->feedFlag == 1)) {
    status = clsAddMotionForFeedKind(FEED_CUT, cls);
    if (status != ST_OK) return status;
  }
  if (!groups) return ST_OK;
  const double dwell = TpathoutputGetDwell(cut, feeds);
  // Both values live across groups here, so a peck in that ends one group still pairs with a peck
  // out that opens the next.
  int lastMotion = 0;
  int lastCode = 0;
  auto *firstGroup = static_cast<TraceGroup *>(groups);
  TraceGroup *group = firstGroup;
  do {
    if (group->traces) {
      auto *firstPass = static_cast<TraceListNode *>(group->traces);
      TraceListNode *pass = firstPass;
      do {
        if (pass->trace && pass->trace->used) {
          status = traceRemoveZeroSegments(&pass->trace);
          if (status != ST_OK) return status;
        }
        if (pass->trace && pass->trace->used) {
          const Trace *trace = pass->trace;
          auto *firstNode = static_cast<RingNode *>(trace->used);
          const Point3 s = posOf(pointAt(firstNode));
          if (hasEnd && distXY(end, s) > 1e-6) {
            status = TpathoutputWriteLink(boundary, cut, engRet, &end, nullptr, &s, nullptr, clearance, cls);
            if (status == ST_OK) status = clsAddMotionForFeedKind(FEED_CUT, cls);
            if (status != ST_OK) return status;
            lastMotion = 0;
          }
          const int type = motionTypeOf(pass);
          if (type != lastMotion) {
            status = clsAddMotion(type, cls);
            if (status != ST_OK) return status;
            lastMotion = type;
          }
          // The dwell has to come first, while the tool still stands at the bottom of the peck.
          // The retract feed follows it and then the points of the way out.
          if (pass->motionType == TPATH_CODE_PECK_OUT && lastCode == TPATH_CODE_PECK_IN) {
            if (cut->dwellMode != 0 && dwell > 0.0) status = clsAddDwell(dwell, cls);
            if (status == ST_OK) status = clsAddMotionForFeedKind(FEED_RETRACT, cls);
            if (status != ST_OK) return status;
            // The retract feed came after the motion word of this pass. Recording it as a retract
            // makes a following pass of another type write its own word again.
            lastMotion = MOTION_RETRACT;
          }
          RingNode *n = firstNode;
          // Arc points go out as plain points as well, so a pass leaves no circle records here.
          do {
            const Point3 p = posOf(pointAt(n));
            status = clsAddPoint(&p, cls);
            if (status != ST_OK) return status;
            n = n->next;
          } while (n != firstNode);
          end = posOf(pointAt(firstNode->prev));
          hasEnd = true;
          // Passes without points do not reach this line, so an empty one between a peck in and
          // its peck out does not break the pair.
          lastCode = pass->motionType;
        }
        pass = pass->next;
      } while (pass != firstPass);
    }
    group = group->next;
  } while (group != firstGroup);
  return ST_OK;
}

int TpathoutputWriteLink(TraceList boundary, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                         const Point3 *p, const Point3 * /*pTangent*/, const Point3 *q, const Point3 * /*qTangent*/,
                         double clearance, ClsList *cls) {
  if (!p || !q || !cls) return STATUS_ERR(ST_BAD_ARGS);
  // This test precedes the checks of cut, engRet and the boundary, so coinciding points succeed
  // even when those are null.
  if (distXY(*p, *q) <= 1e-6) return ST_OK;
  if (!cut || !engRet) return STATUS_ERR(ST_NULL_REF);
  const Trace *limit = firstTraceOf(boundary);
  if (!limit) return STATUS_ERR(ST_NULL_REF);
  // The value starts at 0, so a lookup that sets nothing is rejected by the test below. Boundary
  // and tolerance are demanded with cutTransfer 0 too, although that branch uses neither.
  double tolerance = 0.0;
  bsGetTolerance(7, &tolerance);
  if (tolerance < 1e-6) return STATUS_ERR(ST_BAD_TOLERANCE);

  const int type = cut->approachType;
  Point3 out{}, across{};
  // For an outer pass from (10, 20) to (14, 20) with clearance 30, the tool goes out to (10, 30),
  // across to (14, 30) and in to (14, 20). A face link does the same with x as the retreat
  // direction.
  if (engRet->cutTransfer == 0) {
    if (type == TURN_APPROACH_FACE) {
      out = {clearance, p->y, p->z};
      across = {clearance, q->y, q->z};
    } else {
      out = {p->x, clearance, p->z};
      across = {q->x, clearance, q->z};
    }
  } else if (engRet->cutTransfer == 1) {
    Trace *b = nullptr;
    // The extremes and the level search look at points alone, so arcs must first become chords;
    // otherwise the bulge between two arc points would be missed.
    int status = traceLinearize(tolerance, limit, &b);
    if (status != ST_OK) return status;
    double maxX = -DBL_MAX, maxY = -DBL_MAX;
    traceGetExtremes(b, nullptr, &maxX, nullptr, &maxY, nullptr, nullptr);
    const double s = engRet->skimClearance;
    double level = 0.0;
    if (type == TURN_APPROACH_INNER) {
      // The first guess lies one skim clearance inside the smaller radius. At or below the axis it
      // is clamped to 0 and the boundary is not searched.
      level = std::fmin(p->y, q->y) - s;
      if (level < 1e-14) {
        level = 0.0;
      } else {
        status = TpathoutputGetLinkLevel(type, p, q, b, &level);
        level -= s;
      }
      out = {p->x, level, 0.0};
      across = {q->x, level, q->z};
    } else if (type == TURN_APPROACH_FACE) {
      level = p->x + 2.0 * s;
      if (level < 1e-14) {
        level = 0.0;
      } else if (level < maxX) {
        status = TpathoutputGetLinkLevel(type, p, q, b, &level);
        level += s;
      }
      out = {level, p->y, p->z};
      across = {level, q->y, q->z};
    } else {
      // With radii 20 and 22 and a skim clearance of 2 the guess is 24. If the boundary tops out
      // at 23, that already clears it and stands. If it reaches 30, the search runs, and a highest
      // point of 28 between P and Q gives 30.
      level = std::fmax(p->y, q->y) + s;
      if (level < 1e-14) {
        level = 0.0;
      } else if (level < maxY) {
        status = TpathoutputGetLinkLevel(type, p, q, b, &level);
        level += s;
      }
      out = {p->x, level, 0.0};
      across = {q->x, level, q->z};
    }
    // The chord copy is released before the status is looked at, so a failed level search does not
    // leak it.
    ringFree(&b);
    if (status != ST_OK) return status;
  } else {
    // Other transfer modes write no link moves and still report success.
    return ST_OK;
  }
  int status = clsAddMove(FEED_PLUNGE, &out, cls);
  if (status == ST_OK) status = clsAddMove(FEED_TRANSFER, &across, cls);
  if (status == ST_OK) status = clsAddMove(FEED_PLUNGE, q, cls);
  return status;
}

int TpathoutputGetLinkLevel(int approachType, const Point3 *p, const Point3 *q, const Trace *boundary,
                            double *level) {
  if (!p || !q || !level) return STATUS_ERR(ST_BAD_ARGS);
  const double direct = approachType == TURN_APPROACH_INNER  ? std::fmin(p->y, q->y)
                        : approachType == TURN_APPROACH_FACE ? std::fmax(p->x, q->x)
                                                             : std::fmax(p->y, q->y);
  *level = direct;
  if (!boundary) return ST_OK;

  TraceList pieces = nullptr;
  // The splitting below works on a copy, so the caller's boundary stays whole.
  int status = traceListAppendCopy(boundary, &pieces);
  if (status == ST_OK) {
    Trace *line = nullptr;
    status = traceCreateLineIfApart(p, q, &line);
    if (status == ST_OK && line) {
      TraceListNode *node = nullptr;
      // Until the node exists nothing else owns the line, so a failure frees it here. Once
      // appended, it is released with the pieces.
      status = traceListCreateNode(line, &node);
      if (status == ST_OK)
        bslistAppend(node, &pieces);
      else
        ringFree(&line);
    }
  }
  // A boundary and a line that do not cross stay two traces, and the level taken from P and Q
  // stands. A rise in the count is the sign that the line cuts the boundary.
  const int before = bslistCount(pieces);
  if (status == ST_OK && before > 1) status = traceListSplitAtIntersections(&pieces);
  if (status != ST_OK || bslistCount(pieces) == before) {
    traceFreeList(&pieces);
    return status;
  }

  const bool lowest = approachType == TURN_APPROACH_INNER;
  double found = lowest ? DBL_MAX : -DBL_MAX;
  bool counted = false;
  auto *first = static_cast<TraceListNode *>(pieces);
  TraceListNode *piece = first;
  do {
    if (piece->trace && piece->trace->used) {
      auto *firstNode = static_cast<RingNode *>(piece->trace->used);
      RingNode *n = firstNode;
      do {
        const Point3 v = posOf(pointAt(n));
        Point3 foot{};
        double t = 0.0;
        cvProjectOnLine2D(&v, q, p, &foot, &t, nullptr);
        // A point counts when its foot falls between P and Q, give or take 1e-6 of the span. For P
        // (0, 20) and Q (10, 20), an outer boundary point (5, 26) lifts the level to 26, while
        // (12, 40) lies beyond Q and is ignored.
        if (t > -1e-6 && t < 1.000001) {
          counted = true;
          if (approachType == TURN_APPROACH_FACE)
            found = std::fmax(found, v.x);
          else if (lowest)
            found = std::fmin(found, v.y);
          else
            found = std::fmax(found, v.y);
        }
        n = n->next;
      } while (n != firstNode);
    }
    piece = piece->next;
  } while (piece != first);
  traceFreeList(&pieces);
  if (counted) *level = found;
  return ST_OK;
}

int TpathoutputMakeLinkMoves(const Point3 *start, const Point3 *direction, const Point3 *retract,
                             double approachDistance, double length, double firstDepth, double nextDepth,
                             double dwellFlag, double dwellSeconds, int retractMode, double retractDistance,
                             ClsList *cls) {
  if (!start || !direction || !retract) return STATUS_ERR(ST_BAD_ARGS);
  if (!cls) return STATUS_ERR(ST_NULL_REF);
  const Point3 &p0 = *start, &u = *direction;
  // Without a positive depth the pecking never gets deeper.
  if (length >= 1e-6 && (firstDepth <= 1e-6 || (firstDepth + nextDepth <= length && nextDepth <= 1e-6)))
    return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  // A peck depth far too small for the plunge would write millions of records.
  if (length >= 1e-6 && firstDepth + nextDepth <= length &&
      (length - firstDepth) / nextDepth > double(kMostPecks))
    return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);

  // Just the distance to the retract point is used: back lies that far behind the start, against
  // the plunge direction, wherever the retract point itself is.
  const double g = std::sqrt((retract->x - p0.x) * (retract->x - p0.x) + (retract->y - p0.y) * (retract->y - p0.y) +
                             (retract->z - p0.z) * (retract->z - p0.z));
  const Point3 back = along(p0, u, -g);
  int status = ST_OK;
  if (g > 1e-14 && approachDistance > 1e-14) {
    const Point3 a = along(p0, u, -approachDistance);
    status = clsAddPoint(&a, cls);
    if (status == ST_OK) status = clsAddMotionForFeedKind(FEED_APPROACH, cls);
    if (status != ST_OK) return status;
  }
  status = clsAddPoint(&p0, cls);
  // For a plunge shorter than 1e-6 the start point is the last thing written; there is no return
  // move.
  if (status != ST_OK || length < 1e-6) return status;

  // In the partial mode a peck to depth 5 with a retract distance of 1 backs off to depth 4. A
  // distance greater than the depth gives a point behind the start.
  auto target = [&](double depth) { return retractMode == 0 ? back : along(p0, u, depth - retractDistance); };
  const Point3 bottom = along(p0, u, length);
  if (length < firstDepth) {
    status = clsAddMove(FEED_CUT, &bottom, cls);
  } else if (firstDepth + nextDepth > length) {
    // With length 5, first depth 4 and next depth 2, a second full peck would overshoot. The tool
    // goes to 4, retracts, and then cuts to 5.
    const Point3 d = along(p0, u, firstDepth), r = target(firstDepth);
    status = clsAddMove(FEED_CUT, &d, cls);
    if (status == ST_OK) status = clsAddMove(FEED_RETRACT, &r, cls);
    if (status == ST_OK) status = clsAddMove(FEED_CUT, &bottom, cls);
  } else {
    // Length 10 with depths 4 and 3 gives pecks at 4 and 7, and the final cut below goes to 10.
    // The 1e-14 test stops a depth that rounding left just short of the length. The check of
    // nextDepth above is what makes the loop end.
    for (double depth = firstDepth; status == ST_OK && depth < length && std::fabs(length - depth) > 1e-14;
         depth += nextDepth) {
      const Point3 d = along(p0, u, depth), r = target(depth);
      status = clsAddMove(FEED_CUT, &d, cls);
      if (status == ST_OK && dwellFlag != 0.0) status = clsAddDwell(dwellSeconds, cls);
      if (status == ST_OK) status = clsAddMove(FEED_RETRACT, &r, cls);
    }
    // The bottom is computed from the length itself, so rounding summed up over many pecks does
    // not shift the final depth.
    if (status == ST_OK) status = clsAddMove(FEED_CUT, &bottom, cls);
    if (status == ST_OK && dwellFlag != 0.0) status = clsAddDwell(dwellSeconds, cls);
  }
  if (status == ST_OK) status = clsAddMove(FEED_TRANSFER, &back, cls);
  return status;
}

namespace {

// A point moved out to the clearance level in the approach direction.
Point3 outToClearance(int approachType, Point3 p, double clearance) {
  // The move goes outward or not at all. With an outer clearance of 30, a point at radius 20 moves
  // to 30, and one at 35 stays where it is.
  if (approachType == TURN_APPROACH_OUTER && clearance > p.y) p.y = clearance;
  if (approachType == TURN_APPROACH_INNER && clearance < p.y) p.y = clearance;
  if (approachType == TURN_APPROACH_FACE && clearance > p.x) p.x = clearance;
  return p;
}

}  // namespace

int TpathoutputWriteStart(const TurnCutParams *cut, double /*tolerance*/, double clearance, ClsList *cls) {
  if (!cls || !cls->records) return STATUS_ERR(ST_BAD_ARGS);
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  Point3 first{}, direction{};
  int status = clsGetStartDirection(cls, nullptr, &first, &direction);
  if (status != ST_OK) return status;
  ClsRecord *cur = clsFindMotionStart(cls);
  if (!cur) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 a = outToClearance(cut->approachType, first, clearance);
  // Both inserts share cur, which is passed by address, so the plunge takes its place from where
  // the transfer went in. The first point was read beforehand, as the inserts change where the
  // list begins.
  status = clsInsertMove(FEED_TRANSFER, &a, cls, &cur);
  if (status == ST_OK) status = clsInsertMove(FEED_PLUNGE, &first, cls, &cur);
  return status;
}

int TpathoutputWriteEnd(const TurnCutParams *cut, double /*tolerance*/, double clearance, ClsList *cls) {
  if (!cls || !cls->records) return STATUS_ERR(ST_BAD_ARGS);
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  Point3 last{}, direction{};
  const int status = clsGetEndDirection(cls, nullptr, &last, &direction);
  if (status != ST_OK) return status;
  // A last point already beyond the clearance level gives b equal to that point, and the transfer
  // then leads nowhere.
  const Point3 b = outToClearance(cut->approachType, last, clearance);
  return clsAddMove(FEED_TRANSFER, &b, cls);
}
