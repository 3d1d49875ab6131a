/*
 * Turns the curves of a drilling operation into holes and writes the cutter-location records that
 * machine them. Each curve with points gives one position, and the positions can be freed of
 * duplicates and sorted into rows. DPathDrill runs the whole sequence: it settles depth, dwell and
 * clearance height first, then collects and sorts the holes, and last writes a cycle, a point and
 * a cycle end for each hole with the moves between them. The hole array lives only for that call,
 * and a failure leaves the list cleared.
 */
#include "machining/DPath.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "core/cv.h"
#include "core/darray.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/path.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kHalfDegree = 0.008726646259971648;   // radians in half a degree
constexpr double kRadiansPerDegree = 0.017453292519943295;

DrillHole *holesOf(ElemArray *holes) { return static_cast<DrillHole *>(holes->data); }

// Orders holes by row key, then by position along the row (1e-14 ties).
int compareHoles(const void *a, const void *b) {
  // The comparison gets the address of rowKey and reads two doubles from there, so alongKey must
  // stay directly behind rowKey in DrillHole.
  return darrayCompareByTwoDoubles(&static_cast<const DrillHole *>(a)->rowKey,
                                   &static_cast<const DrillHole *>(b)->rowKey);
}

double distance(const Point3 &a, const Point3 &b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The hole a curve stands for; false for a curve without points.
int holeOfCurve(const Trace *trace, Point3 *hole, bool *found) {
  *found = false;
  if (!trace || !trace->used) return ST_OK;
  Point3 p{}, tangent{};
  // The position at this end of the curve is the fallback for an open curve that is not a single
  // arc; it also supplies the Z of a closed one.
  int st = traceGetEndFrame(0, trace, &p, &tangent);
  if (st != ST_OK) return st;
  TraceSegment segment{};
  // A single arc or circle is tried before the closed-curve case and gives its true centre, even
  // when the arc is open.
  if (traceCountSegments(trace) == 1 && traceGetFirstSegment(kZero, trace, &segment) == ST_OK &&
      (segment.kind == TRACE_SEG_ARC || segment.kind == TRACE_SEG_CIRCLE)) {
    st = traceGetArcCenter(segment.p0, segment.p1, segment.p2, &p);
    if (st != ST_OK) return st;
  } else if (traceIsClosedXY(trace)) {
    Point3 centroid{};
    st = traceGetCentroid(trace, &centroid);
    if (st != ST_OK) return st;
    // Z is left at the curve's end point; just X and Y come from the centroid.
    p.x = centroid.x;
    p.y = centroid.y;
  }
  *hole = p;
  *found = true;
  return ST_OK;
}

}  // namespace

// Without regions the result is success and a null array. Regions whose curves have no points give
// an empty array instead, so callers must handle both.
int DPathCollectHoles(int removeDuplicates, const TraceList *regions, ElemArray **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  const auto *head = regions ? static_cast<const TraceListNode *>(*regions) : nullptr;
  if (!head) return ST_OK;
  ElemArray *holes = nullptr;
  int st = arrayCreateElem(int(sizeof(DrillHole)), bslistCount(*regions), 1, &holes);
  if (st != ST_OK) return st;
  const TraceListNode *node = head;
  do {
    Point3 p{};
    bool found = false;
    st = holeOfCurve(node->trace, &p, &found);
    if (st != ST_OK) break;
    if (found && removeDuplicates) {
      const DrillHole *h = holesOf(holes);
      // The first of several equal holes is kept. The distance includes Z, so holes above one
      // another at the same X and Y both stay.
      for (int i = 0; i < holes->count && found; ++i)
        if (distance(h[i].position, p) <= kZero) found = false;
    }
    if (found) {
      DrillHole hole{};
      hole.position = p;
      // The sort keys hold placeholders until DPathSortHoles computes them.
      hole.rowKey = DBL_MAX;
      hole.alongKey = DBL_MAX;
      st = arrayAppendElem(&hole, holes);
      if (st != ST_OK) break;
    }
    node = node->next;
  } while (node != head);
  if (st != ST_OK) {
    arrayFree(holes);
    return st;
  }
  *out = holes;
  return ST_OK;
}

int DPathSortHoles(const HoleSortParams *params, ElemArray *holes) {
  if (!params) return STATUS_ERR(ST_BAD_ARGS);
  if (!holes || holes->count == 0) return ST_OK;
  double a = params->sortStartAngle;
  // Brings the angle into one turn, so -90 becomes 270. A single turn is added or taken off, which
  // is enough because the sine and cosine below repeat anyway.
  if (a <= -kZero) a += 360.0;
  if (a > 360.0) a -= 360.0;
  const Point3 origin{0.0, 0.0, 0.0};
  const Point3 u{std::cos(a * kRadiansPerDegree), std::sin(a * kRadiansPerDegree), 0.0};
  DrillHole *h = holesOf(holes);
  const int n = holes->count;
  double left = 0.0, right = 0.0;
  for (int i = 0; i < n; ++i) {
    double t = 0.0, d = 0.0;
    // Splits the position into t along the sort line, which passes through the origin at the start
    // angle, and the distance d from it. The distance does not tell the side, so the cross product
    // below finds it.
    cvProjectOnLine2D(&h[i].position, &origin, &u, &h[i].projection, &t, &d);
    h[i].alongKey = t;
    h[i].rowKey = d;
    // The side of the line: u x (position - foot), both unit, in XY.
    double wx = h[i].position.x - h[i].projection.x, wy = h[i].position.y - h[i].projection.y;
    const double w = std::sqrt(wx * wx + wy * wy);
    bool onRight = false;
    // A hole on the line has no direction to normalise and counts as left with a distance of about
    // zero.
    if (w > kZero) {
      wx /= w, wy /= w;
      onRight = u.x * wy - u.y * wx < -kZero;
    }
    if (onRight) {
      h[i].rowKey = -d;
      if (d > right) right = d;
    } else if (d > left) {
      left = d;
    }
  }
  for (int i = 0; i < n; ++i) {
    // Shifts or mirrors the signed distances so that the smallest key is zero on the side where
    // the order begins. At angle 0, holes at Y -3, 0 and 5 give right = 3 and left = 5: order 0
    // makes the keys 0, 3 and 8, order 1 makes them 8, 5 and 0.
    if (params->sortOrder == 0) h[i].rowKey += right;
    else if (params->sortOrder == 1) h[i].rowKey = left - h[i].rowKey;
  }
  int st = arraySortElem(holes, compareHoles);
  if (st != ST_OK) return st;
  // With a nonzero pattern each row keeps the same direction; pattern 0 goes on to make a zigzag.
  if (params->sortPattern != 0) return ST_OK;
  // Rows: runs whose row key lies within 1e-14 of the run's first; odd rows run backwards.
  int row = 0;
  for (int start = 0; start < n; ++row) {
    int end = start + 1;
    while (end < n && std::fabs(h[end].rowKey - h[start].rowKey) <= kZero) ++end;
    // Two rows of holes 1, 2, 3 are visited as 1, 2, 3 and then 3, 2, 1, which avoids the long way
    // back between rows.
    if (row % 2 == 1)
      for (int i = start, j = end - 1; i < j; ++i, --j) std::swap(h[i], h[j]);
    start = end;
  }
  return ST_OK;
}

int DPathDrill(const GeomSet *part, const CurveSet *curves, const DrillTool *tool, const MopFeeds *feeds,
               const TraceList *regions, const HoleCycleParams *cycle, const HoleEngRetParams *engRet,
               const ClearancePlane *clearance, ClsList *cls) {
  WriteLogLine("Starting Drilling ***********************************");
  ElemArray *holes = nullptr;
  // Every path out clears the list on failure and leaves the busy state.
  auto finish = [&](int status) {
    arrayFree(holes);
    if (status != ST_OK && cls) clsClear(cls);
    EndBusy();
    return status;
  };
  if (!cycle || !clearance || !cls || !regions || !feeds || !engRet) return finish(STATUS_ERR(ST_BAD_ARGS));
  BeginBusy();
  if ((!part && !curves) || !tool) return finish(STATUS_ERR(ST_BAD_ARGS));

  double depth = cycle->depth;
  if (cycle->cycleKind == MOP_DRILLING && cycle->addTipLength) {
    // The constant halves the tip angle while turning it into radians. With radius 5, tip angle
    // 118 and depth 20, the tip is 5 / tan(59 degrees), about 3.0 long, and the depth becomes
    // about 23.0. A zero angle leaves the depth alone instead of dividing by zero.
    const double t = std::tan(tool->tipAngle * kHalfDegree);
    if (t > kZero) depth = tool->radius / t + depth;
  }
  // Written as a negation so that a depth that is not a number is refused too.
  if (!(depth > 0.0)) return finish(STATUS_ERR(DPATH_ST_BAD_DEPTH));

  double dwell = 0.0;
  if (cycle->dwellMode == 2) {
    dwell = cycle->dwellTime;
  } else if (cycle->dwellMode == 3) {
    // Revolutions at the spindle speed; a standing spindle gives no dwell.
    const double rpm = std::fabs(feeds->spindleSpeed);
    // Three revolutions at 1500 turns a minute give 3 * 60 / 1500 = 0.12 seconds.
    if (rpm > 1e-6) dwell = static_cast<double>(cycle->dwellRevolutions) * 60.0 / rpm;
  }

  int variant = 0, tapVariant = 0;
  switch (cycle->cycleKind) {
    case MOP_DRILLING: variant = cycle->drillType; break;
    case MOP_TAPPING: variant = cycle->tapDirection, tapVariant = cycle->tapType; break;
    case MOP_BORING:
    case MOP_REVERSE_BORING: variant = cycle->boreType; break;
    default: break;
  }
  double orient = 0.0;
  if ((cycle->cycleKind == MOP_REVERSE_BORING || variant == 6) && cycle->orientOn) orient = cycle->orientAngle;

  // A tapered tool enters the clearance calculation with its upper radius.
  const double reach = tool->taperAngle > 0.0 ? tool->upperRadius : tool->radius;
  double zc = 0.0;
  int st = pathGetClearancePlane(nullptr, part, reach, curves, clearance, &zc);
  if (st != ST_OK) return finish(st);

  st = DPathCollectHoles(cycle->removeDuplicates, regions, &holes);
  // Unsorted holes keep the order of the region curves.
  if (st == ST_OK && cycle->sortOn && holes) {
    const HoleSortParams sort{cycle->sortStartAngle, cycle->sortOrder, cycle->sortPattern};
    st = DPathSortHoles(&sort, holes);
  }
  if (st != ST_OK) return finish(st);

  const bool writesCycle = cycle->cycleKind == MOP_DRILLING || cycle->cycleKind == MOP_TAPPING ||
                         cycle->cycleKind == MOP_BORING || cycle->cycleKind == MOP_REVERSE_BORING;
  const double pitch = cycle->cycleKind == MOP_TAPPING ? tool->pitch : 0.0;
  const int count = holes ? holes->count : 0;
  for (int i = 0; i < count && st == ST_OK; ++i) {
    const Point3 p = holesOf(holes)[i].position;
    const Point3 above{p.x, p.y, zc};
    // Only the first hole needs its own approach at clearance height; later ones are reached from
    // wherever the previous hole's transfer ended.
    if (i == 0) st = clsAddMove(FEED_TRANSFER, &above, cls);
    if (st == ST_OK && writesCycle)
      st = clsAddCycle(cycle->cycleKind, variant, tapVariant, depth, pitch, feeds->cutFeed, engRet->approachDistance,
                       cycle->peckIncrement, dwell, orient, cls);
    // The cycle record precedes the point it applies to, and the CYCLE OFF after it keeps the
    // transfer moves out of the cycle.
    if (st == ST_OK) st = clsAddPoint(&p, cls);
    if (st == ST_OK) st = clsAddPostWord("CYCLE", "OFF", cls);
    if (st != ST_OK) break;
    // Mode 0 goes back up to the clearance height. Mode 1 rises by the skim distance from the hole
    // itself, so a hole at Z -2 with a distance of 3 is left at Z 1. In other cases no move is
    // added.
    if (engRet->transferMode == 0) {
      st = clsAddMove(FEED_TRANSFER, &above, cls);
    } else if (engRet->transferMode == 1 && engRet->skimDistance > 0.0) {
      const Point3 skim{p.x, p.y, p.z + engRet->skimDistance};
      st = clsAddMove(FEED_TRANSFER, &skim, cls);
    }
  }
  // With no holes the loop does not run, and the call succeeds without adding a record.
  return finish(st);
}
