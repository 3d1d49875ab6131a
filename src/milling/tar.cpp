/*
 * Cuts each region of a nest tree with a fan of straight lines around its centroid and stores the
 * resulting passes in the node's groups. walkTree visits the regions, tarCentreAndRadius supplies
 * centre and angular step, and tarRadialNode takes one region from lines through crossings and
 * chains to passes. When the centre lies in material, the lines end there without meeting a loop,
 * so a one-point trace stands in as an extra loop with a crossing for each line. Line order ties
 * the steps together: the i-th trace and the i-th line entry must describe the same line.
 */
#include "milling/tar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "milling/vcut.h"
#include "trace/trace_inside.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMaxLines = 1e6;

CrossingListEntry *entriesOf(const ElemArray *a) { return static_cast<CrossingListEntry *>(a->data); }

// The centre crossing of a line: last of an inward line's list, first of an outward one's.
CutCrossing *centreCrossingOf(BsList list, int inward) {
  auto *head = static_cast<CutCrossing *>(list);
  if (!head) return nullptr;
  // The list is circular, so the record before the head is the last one.
  return inward ? head->prev : head;
}

int walkTree(BsList tree, double outerZ, int walkMode, int direction, int order, const double *angularStep,
             const double *linearStep) {
  auto *head = static_cast<TraceNest *>(tree);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    // Cleared before anything can fail, so a failing region ends up without groups instead of
    // keeping those of an earlier run.
    traceFreeNestList(&node->groups);
    Point3 centre{};
    double step = 0.0, radius = 0.0;
    int status = tarCentreAndRadius(angularStep, linearStep, node, &centre, &step, &radius);
    if (status == ST_OK)
      status = tarRadialNode(outerZ, walkMode, direction, order, step, &centre, radius, node, node->children,
                             &node->groups);
    if (status != ST_OK) {
      // Removes what this region had built so far; regions finished earlier keep their groups.
      traceFreeNestList(&node->groups);
      return status;
    }
    if (auto *first = static_cast<TraceNest *>(node->children)) {
      TraceNest *child = first;
      do {
        if (child->children &&
            (status = walkTree(child->children, outerZ, walkMode, direction, order, angularStep, linearStep)) != ST_OK)
          return status;
        child = child->next;
      } while (child != first);
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

}  // namespace

int tarRadialPasses(double outerZ, int walkMode, int direction, int order, const double *angularStep,
                    const double *linearStep, BsList tree) {
  return walkTree(tree, outerZ, walkMode, direction, order, angularStep, linearStep);
}

int tarCentreAndRadius(const double *angularStep, const double *linearStep, const TraceNest *node, Point3 *centre,
                       double *step, double *radius) {
  if (!node || !node->trace) return STATUS_ERR(ST_NULL_REF);
  if (!centre || !step || !radius || !node->trace->used) return STATUS_ERR(ST_BAD_ARGS);
  int status = traceGetCentroid(node->trace, centre);
  if (status != ST_OK) return status;
  double r = 0.0;
  auto *head = static_cast<RingNode *>(node->trace->used);
  RingNode *n = head;
  do {
    const auto *p = static_cast<const TracePoint *>(n->data);
    r = std::max(r, std::hypot(p->x - centre->x, p->y - centre->y));
    n = n->next;
  } while (n != head);
  *radius = r;
  // The angular step wins when both are given. A linear step is the arc length at the farthest
  // point: 5 at radius 50 gives 0.1 rad.
  if (angularStep)
    *step = *angularStep;
  else if (linearStep)
    *step = *linearStep / r;
  else
    return STATUS_ERR(ST_BAD_ARGS);
  return ST_OK;
}

int tarRadialLines(double outerZ, int inward, const Point3 *centre, double radius, double step, TraceList *out) {
  if (!centre || !out) return STATUS_ERR(ST_BAD_ARGS);
  // The negated comparisons also reject a NaN step. The quotient is bounded while it is still a
  // double, which keeps the int cast below in range.
  if (!(step > 0.0) || !(kTwoPi / step <= kMaxLines) || !std::isfinite(radius)) return STATUS_ERR(ST_BAD_ARGS);
  // The spacing comes out smaller than the requested step: 1 rad gives 6.28, truncated to 6, hence
  // 7 lines about 0.898 rad apart. A quarter turn divides evenly and still gives 5 lines, not 4.
  const int n = 1 - int(std::trunc(-kTwoPi / step));
  for (int i = 0; i < n; ++i) {
    const double theta = i * kTwoPi / n;
    // One unit farther out than the farthest loop point, so that the line does not stop short of
    // it.
    const Point3 outer{centre->x + (radius + 1) * std::cos(theta), centre->y + (radius + 1) * std::sin(theta),
                       outerZ};
    TraceList line = nullptr;
    int status = inward ? traceListCreateLine(&outer, centre, &line, nullptr)
                        : traceListCreateLine(centre, &outer, &line, nullptr);
    if (status == ST_OK) status = bslistAppendList(line, out);
    if (status != ST_OK) {
      traceFreeList(&line);
      return status;
    }
  }
  return ST_OK;
}

int tarCentreInMaterial(const Point3 *centre, const TraceNest *node, BsList children, int *inside) {
  if (!centre || !node || !node->trace || !inside) return STATUS_ERR(ST_BAD_ARGS);
  *inside = 0;
  int result = 0;
  int status = traceIsPointInside(centre, node->trace, &result);
  // Only a result of 1 counts as inside the loop, while for an island any result other than 0
  // rules the centre out.
  if (status != ST_OK || result != 1) return status;
  for (TraceNest *island : bslistRecords<TraceNest>(children)) {
    if (!island->trace) continue;
    if ((status = traceIsPointInside(centre, island->trace, &result)) != ST_OK) return status;
    if (result != 0) return ST_OK;
  }
  *inside = 1;
  return ST_OK;
}

int tarCentreTrace(const Point3 *centre, Trace **out) {
  if (!centre || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), out);
  if (status != ST_OK) return status;
  TracePoint p{};
  p.x = centre->x;
  p.y = centre->y;
  p.z = centre->z;
  if ((status = ringAppend(*out, &p)) != ST_OK) ringFree(out);
  return status;
}

// Pairs the i-th trace with the i-th entry of kind 1. That is why tarRadialNode reverses the lines
// before it computes the crossings and not afterwards.
int tarAddCentreCrossings(TraceList lineTraces, ElemArray *lines, Trace *centreTrace, int inward) {
  if (!lineTraces || !lines || !centreTrace || !centreTrace->used) return STATUS_ERR(ST_NULL_REF);
  const auto traces = bslistRecords<TraceListNode>(lineTraces);
  std::vector<CrossingListEntry *> entries;
  for (int e = 0; e < lines->count; ++e)
    if (entriesOf(lines)[e].kind == 1) entries.push_back(&entriesOf(lines)[e]);
  // The loop below indexes both vectors with the same i, so unequal counts must not get past this
  // point.
  if (entries.size() != traces.size()) return STATUS_ERR(ST_BAD_ARGS);
  const int n = int(entries.size());
  auto *centreNode = static_cast<RingNode *>(centreTrace->used);
  const auto *centrePoint = static_cast<const TracePoint *>(centreNode->data);
  const Point3 centre{centrePoint->x, centrePoint->y, centrePoint->z};
  for (int i = 0; i < n; ++i) {
    auto *c = bslistNewRecord<CutCrossing>();
    if (!c) return STATUS_ERR(ST_NO_MEMORY);
    Trace *line = traces[i]->trace;
    // Parameter 1 is the centre end of an inward line, which runs towards it; an outward line
    // starts there, hence 0.
    c->line = {line, static_cast<RingNode *>(line->used), centre, inward ? 1.0 : 0.0, 0};
    // The parameters differ although the point is the same: 4 lines get 0, 0.25, 0.5 and 0.75.
    c->loop = {centreTrace, centreNode, centre, double(i) / n, 0};
    c->lineIndex = entries[i]->index;
    c->loopIndex = -1;
    // The centre crossing takes its place in the numbering along the line, so that the pieces
    // keep alternating in and out of the material.
    if (inward) {
      // Counted before the append, so three crossings already in the list give the centre position
      // 3.
      c->position = int32_t(bslistCount(entries[i]->list));
      bslistAppend(c, &entries[i]->list);
    } else {
      for (CutCrossing *other : bslistRecords<CutCrossing>(entries[i]->list)) ++other->position;
      bslistInsertHead(c, &entries[i]->list);
    }
  }
  return ST_OK;
}

int tarLinkCentreCrossings(ElemArray *lines, int inward, ElemArray *loops) {
  if (!lines || !loops) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<CutCrossing *> centre;
  for (int e = 0; e < lines->count; ++e)
    if (entriesOf(lines)[e].kind == 1)
      if (CutCrossing *c = centreCrossingOf(entriesOf(lines)[e].list, inward)) centre.push_back(c);
  if (centre.empty()) return ST_OK;
  for (size_t i = 0; i < centre.size(); ++i) {
    // The modulo closes the ring, and adding the size first keeps the unsigned index from wrapping
    // at i = 0. A single crossing is linked to itself.
    centre[i]->loopNext = centre[(i + 1) % centre.size()];
    centre[i]->loopPrev = centre[(i + centre.size() - 1) % centre.size()];
  }
  int loopCount = 0;
  // Takes the first index above the largest in use: entries 0, 1 and 2 give 3, an empty array
  // gives 0.
  for (int e = 0; e < loops->count; ++e) loopCount = std::max(loopCount, entriesOf(loops)[e].index + 1);
  const CrossingListEntry entry{2, int32_t(loopCount), centre.front()};
  return arrayAppendElem(&entry, loops);
}

int tarRadialNode(double outerZ, int walkMode, int direction, int order, double step, const Point3 *centre,
                  double radius, TraceNest *node, BsList children, BsList *groups) {
  if (!node || !node->trace) return STATUS_ERR(ST_NULL_REF);
  if (!centre || !groups) return STATUS_ERR(ST_BAD_ARGS);
  const int inward = direction == 0;
  // The handles start out null and each step runs only while status is ST_OK, so from here on
  // every path reaches the clean-up at the end.
  TraceList lines = nullptr;
  ElemArray *lineArray = nullptr, *loopArray = nullptr;
  PtrArray *chains = nullptr;
  Trace *centreTrace = nullptr;
  int status = tarRadialLines(outerZ, inward, centre, radius, step, &lines);
  if (status == ST_OK && order == 1) status = bslistReverse(&lines);
  if (status == ST_OK) status = vcutLineCrossings(lines, node, children, &lineArray);
  if (status == ST_OK) status = vcutSortAllCrossings(lineArray);
  if (status == ST_OK) status = vcutCleanCrossings(lineArray, node, children);
  if (status == ST_OK) status = vcutLoopCrossings(lineArray, node, children, &loopArray);
  int inside = 0;
  if (status == ST_OK) status = tarCentreInMaterial(centre, node, children, &inside);
  // The centre crossings are added after sorting and cleaning, so those steps handle only
  // crossings with the region's own loops, and before the walk, so the chains can pass through the
  // centre.
  if (status == ST_OK && inside) {
    status = tarCentreTrace(centre, &centreTrace);
    if (status == ST_OK) status = tarAddCentreCrossings(lines, lineArray, centreTrace, inward);
    if (status == ST_OK) status = tarLinkCentreCrossings(lineArray, inward, loopArray);
  }
  if (status == ST_OK) status = arrayCreatePtr(10, 10, &chains);
  if (status == ST_OK) status = walkMode == 0 ? vcutWalkLinked(lineArray, chains) : vcutWalkSeparate(lineArray, chains);
  if (status == ST_OK) status = vcutChainsToPasses(chains, groups);
  vcutFreeChains(&chains);
  // The centre entry of this array points to crossings that sit in the line lists, so the lists
  // are left to the line array's own release.
  arrayFree(loopArray);
  vcutFreeCrossingArray(&lineArray);
  // The crossings hold pointers to the centre trace and the lines, so both are released after
  // them.
  ringFree(&centreTrace);
  traceFreeList(&lines);
  return status;
}
