/*
 * Builds a region's groups of passes from parallel lines laid over the bounding box of its outer
 * loop. The pattern function measures that box, has the lines generated, passes them with the
 * region to the trace graph to be cut, then has the cut and boundary pieces connected one-way or
 * zigzag into groups. Passes along the loops are added only when the connection produced a group,
 * so they follow the line passes. Working lists and arrays are released on success and failure
 * alike, and the caller's group pointer is set only after every step succeeded.
 */
#include "milling/vcut.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/array.h"
#include "core/bs.h"
#include "core/cv.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/tah.h"
#include "trace/trace.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "trace/tracenest.h"

namespace {

// Upper limit on line span divided by stepover: a span of 1000 at stepover 0.001 just passes, at
// 0.0005 it is refused.
constexpr double kMaxLines = 1e6;

// A stepover that ends the line offsets, and values a pattern can be built from.
bool usable(double angle, double stepover) {
  return std::isfinite(angle) && std::isfinite(stepover) && stepover >= 1e-6;
}

Point3 along(const Point3 &p, const Point3 &dir, double t) {
  return Point3{p.x + dir.x * t, p.y + dir.y * t, p.z + dir.z * t};
}

int lineTrace(const Point3 &a, const Point3 &b, Trace **out) {
  int status = ringCreate(int(sizeof(TracePoint)), out);
  // Each point starts zeroed, so fields other than the coordinates are 0.
  for (const Point3 &p : {a, b}) {
    if (status != ST_OK) break;
    TracePoint point{};
    point.x = p.x;
    point.y = p.y;
    point.z = p.z;
    status = ringAppend(*out, &point);
  }
  // A half-built line is released here, so callers free a line only after a successful return.
  if (status != ST_OK) ringFree(out);
  return status;
}

void freeArrays(PtrArray **a, PtrArray **b, ElemArray **intersections, TraceList *lines) {
  vcutFreeListArray(a);
  vcutFreeListArray(b);
  arrayFree(*intersections);
  *intersections = nullptr;
  traceFreeList(lines);
}

}  // namespace

int vcutParallelLines(int startCorner, const BBox *box, double angle, double stepover, TraceNest *node,
                      TraceList *lines) {
  if (!box || !node || !lines) return STATUS_ERR(ST_BAD_ARGS);
  if (startCorner < 0 || startCorner > 3) return STATUS_ERR(ST_BAD_ARGS);
  if (!usable(angle, stepover) || !bsIsBoxSet(box)) return ST_OK;
  const Point3 d{std::cos(angle), std::sin(angle), 0.0};
  const Point3 n{-d.y, d.x, 0.0};
  const Point3 origin{0.0, 0.0, 0.0};
  // Extents of the box in the rotated frame, u along the lines and v across them. Starting from
  // opposite infinities lets the first corner set both ends.
  double uMin = HUGE_VAL, uMax = -HUGE_VAL, vMin = HUGE_VAL, vMax = -HUGE_VAL;
  const Point3 corners[4] = {{box->minX, box->minY, 0.0},
                             {box->maxX, box->minY, 0.0},
                             {box->maxX, box->maxY, 0.0},
                             {box->minX, box->maxY, 0.0}};
  for (const Point3 &c : corners) {
    Point3 foot{};
    double u = 0.0, v = 0.0;
    cvProjectOnLine2D(&c, &origin, &d, &foot, &u, nullptr);
    cvProjectOnLine2D(&c, &origin, &n, &foot, &v, nullptr);
    uMin = std::fmin(uMin, u), uMax = std::fmax(uMax, u);
    vMin = std::fmin(vMin, v), vMax = std::fmax(vMax, v);
  }
  // For a box 0..10 by 0..4 at angle 0, corner 0 starts at (10, 0), runs towards -X and steps
  // towards +Y; corner 3 starts at (10, 4) and steps towards -Y.
  const bool startHigh = startCorner == 0 || startCorner == 3;   // lines start at u max
  const bool stepDown = startCorner >= 2;                        // lines step along -n
  const double u0 = startHigh ? uMax : uMin;
  const double v0 = stepDown ? vMax : vMin;
  const double z = 0.5 * (box->minZ + box->maxZ);
  const Point3 start{u0 * d.x + v0 * n.x, u0 * d.y + v0 * n.y, z};
  const Point3 lineDir = startHigh ? Point3{-d.x, -d.y, 0.0} : d;
  const Point3 stepDir = stepDown ? Point3{-n.x, -n.y, 0.0} : n;
  // The full u extent, so a line spans the box at any angle.
  const double length = uMax - uMin;
  const double width = (vMax - 1e-6) - (vMin + 1e-6);
  // A box that is not finite, or far more lines than any region needs, would not end in time.
  if (!std::isfinite(length) || !std::isfinite(width) || !std::isfinite(z) || width / stepover > kMaxLines)
    return STATUS_ERR(ST_BAD_ARGS);

  ElemArray *crossings = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &crossings);
  if (status != ST_OK) return status;
  TraceList made = nullptr;
  bool crossed = false;
  double step = stepover;
  // With v extent 10 and stepover 3, width is 9.999998 and t takes about 0, 3, 6 and 9; the next
  // value, 12, is past the end and is pulled back to width for a fifth line.
  for (double t = 1e-6; status == ST_OK; t += step) {
    if (t >= width - 1e-6) {
      // Also ends the loop after the pulled-back line: the step is then 0, so t comes round again
      // equal to width.
      if (std::fabs(t - width) <= 1e-6) break;
      t = width;   // one last line at the far edge
      step = 0.0;
    }
    const Point3 a = along(start, stepDir, t);
    Trace *line = nullptr;
    status = lineTrace(a, along(a, lineDir, length), &line);
    if (status != ST_OK) break;
    // Tested only until the first hit. Later lines are kept even if they miss the loop, and a node
    // without a loop yields no lines.
    if (!crossed && node->trace) {
      arrayClearElem(crossings);
      status = traceIntersect(line, node->trace, crossings);
      crossed = status == ST_OK && crossings->count > 0;
    }
    if (status != ST_OK || !crossed) {
      ringFree(&line);
      continue;
    }
    TraceListNode *item = nullptr;
    status = traceListCreateNode(line, &item);
    if (status != ST_OK) {
      ringFree(&line);
      break;
    }
    bslistAppend(item, &made);
  }
  arrayFree(crossings);
  if (status != ST_OK) {
    traceFreeList(&made);
    return status;
  }
  // Lines reach the caller's list only here, so a failure leaves that list as it was.
  if (made) bslistAppendList(made, lines);
  return ST_OK;
}

int vcutBoundaryPasses(int cutDirection, TraceNest *node, BsList children, BsList *groups) {
  if ((!node && !children) || !groups) return STATUS_ERR(ST_BAD_ARGS);
  auto addLoop = [&](const Trace *loop) -> int {
    if (!loop) return ST_OK;
    TraceList pieces = nullptr;
    int whole = 0;
    int status = tahNestLoops(loop, &pieces, &whole);
    if (status != ST_OK || !pieces) {
      traceFreeList(&pieces);
      return status;
    }
    auto *head = static_cast<TraceListNode *>(pieces);
    TraceListNode *item = head;
    do {
      // Every piece carries the tag of the loop it came from.
      item->stamp = loop->tag;
      item->motionType = 101;
      item = item->next;
    } while (item != head);
    if (cutDirection == 1) status = traceListReverse(pieces);
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    if (!group) status = STATUS_ERR(ST_NO_MEMORY);
    if (status != ST_OK) {
      // The pieces are not yet attached to the group, so both are released separately.
      std::free(group);
      traceFreeList(&pieces);
      return status;
    }
    // A record must be a ring of one before it is appended.
    group->next = group->prev = group;
    group->traces = pieces;
    return bslistAppend(group, groups);
  };
  int status = node ? addLoop(node->trace) : ST_OK;
  if (auto *head = static_cast<TraceNest *>(children); status == ST_OK && head) {
    TraceNest *island = head;
    do {
      status = addLoop(island->trace);
      island = island->next;
    } while (status == ST_OK && island != head);
  }
  // After a failure, groups of earlier loops stay in the list and remain the caller's to free.
  return status;
}

void vcutFreeListArray(PtrArray **array) {
  if (!array || !*array) return;
  for (int i = 0; i < (*array)->count; ++i) {
    TraceList list = (*array)->data[i];
    traceFreeList(&list);
  }
  arrayFree(*array);
  *array = nullptr;
}

int vcutParallelPattern(int oneWay, int startCorner, int boundaryPasses, int cutDirection, double angle,
                        double stepover, double unused, TraceNest *node, void *unusedPointer, BsList *groups) {
  (void)unused;
  (void)unusedPointer;
  if (!groups) return STATUS_ERR(ST_BAD_ARGS);
  *groups = nullptr;
  if (!node || !node->trace) return ST_OK;
  if (startCorner < 0 || startCorner > 3) return STATUS_ERR(ST_BAD_ARGS);
  // Without a usable step the line offsets would never grow: no passes, as the other patterns.
  if (!usable(angle, stepover)) return ST_OK;
  BBox box;
  bsInitBox(&box);
  int status = traceGetBBox(node->trace, &box);
  TraceList lines = nullptr;
  if (status == ST_OK) status = vcutParallelLines(startCorner, &box, angle, stepover, node, &lines);
  // A region that no line crosses ends here with success and no groups, hence without boundary
  // passes too.
  if (status != ST_OK || !lines) {
    traceFreeList(&lines);
    return status;
  }
  ElemArray *intersections = nullptr;
  PtrArray *boundaryPieces = nullptr, *cutPieces = nullptr;
  status = arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &intersections);
  TraceList *cuts = &lines;
  if (status == ST_OK) status = tracegraphBuildCutSet(node, intersections, &cuts, &boundaryPieces, &cutPieces);
  BsList built = nullptr;
  if (status == ST_OK) {
    status = oneWay ? tracegraphReverseAndConnect(0, cutPieces, boundaryPieces, &built)
                    : tracegraphConnectArrays(cutPieces, boundaryPieces, &built);
  }
  if (status == ST_OK && boundaryPasses == 1 && built)
    status = vcutBoundaryPasses(cutDirection, node, node->children, &built);
  // Reached whether or not the steps above succeeded; the pointers start null, so those never
  // filled are still valid to pass.
  freeArrays(&cutPieces, &boundaryPieces, &intersections, &lines);
  // Also discards line groups already built when the boundary passes fail, so no partial pattern
  // is returned.
  if (status != ST_OK) {
    traceFreeNestList(&built);
    return status;
  }
  *groups = built;
  return ST_OK;
}
