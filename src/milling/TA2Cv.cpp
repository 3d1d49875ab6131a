/*
 * Builds tool passes between two guide curves and lays them on the part, in three stages that hand
 * lists on. The first pairs points of the two curves, fills wide gaps with midpoints and draws
 * straight rungs between the pairs. The second projects passes onto the part and groups them, with
 * a break wherever one misses it. The third cuts the projected rungs of a group into equal parts
 * and strings points of equal index into passes along the curves. In the first stage two rings run
 * in parallel: position i of one belongs to position i of the other, so both must grow together.
 */
#include "milling/TA2Cv.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "milling/TPOS.h"
#include "milling/path_source.h"
#include "milling/path.h"
#include "milling/proj.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

constexpr double kTiny = 1e-14;

// Takes over the position alone. The other fields are zero, so flags of a source point do not
// travel into the new passes.
TracePoint plainPoint(double x, double y, double z) {
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.z = z;
  return p;
}

double gap(const TracePoint *a, const TracePoint *b) {
  return std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) + (a->z - b->z) * (a->z - b->z));
}

const TracePoint *at(const RingNode *node) { return static_cast<const TracePoint *>(node->data); }

// A two-point line pass appended to *out.
int appendLine(const TracePoint *from, const TracePoint *to, TraceList *out) {
  Trace *line = nullptr;
  int status = ringCreate(sizeof(TracePoint), &line);
  if (status != 0) return status;
  const TracePoint a = plainPoint(from->x, from->y, from->z);
  const TracePoint b = plainPoint(to->x, to->y, to->z);
  if ((status = ringAppend(line, &a)) != 0 || (status = ringAppend(line, &b)) != 0) {
    ringFree(&line);
    return status;
  }
  return traceListAppendTrace(line, out);
}

}  // namespace

// Both rings gain one point per step of the loop, which is what makes equal positions a pair. The
// outputs are written only when both rings are complete; after a failure the partial rings are
// freed here.
int TA2CvMatchPoints(const Trace *resampled, const Trace *other, Ring **resampledRing, Ring **matchedRing) {
  if (!resampled || !other) return STATUS_ERR(ST_NULL_REF);
  if (!resampledRing || !matchedRing) return STATUS_ERR(ST_BAD_ARGS);
  Ring *own = nullptr;
  Ring *match = nullptr;
  int status = ringCreate(sizeof(TracePoint), &own);
  if (status == 0) status = ringCreate(sizeof(TracePoint), &match);
  for (RingNode *node : bslistRecords<RingNode>(resampled->used)) {
    if (status != 0) break;
    const TracePoint *p = at(node);
    const Point3 q{p->x, p->y, p->z};
    Point3 closest{};
    double distance = 0.0;
    double param = 0.0;
    // The distance counts height as well as XY, so on steep curves the match can differ from the
    // one seen from above.
    status = traceGetClosestPoint3D(&q, other, &closest, &distance, &param, nullptr, nullptr, nullptr, nullptr);
    if (status != 0) break;
    const TracePoint a = plainPoint(p->x, p->y, p->z);
    const TracePoint b = plainPoint(closest.x, closest.y, closest.z);
    if ((status = ringAppend(own, &a)) == 0) status = ringAppend(match, &b);
  }
  if (status != 0) {
    ringFree(&own);
    ringFree(&match);
    return status;
  }
  *resampledRing = own;
  *matchedRing = match;
  return ST_OK;
}

// Only the gaps in `matched` decide where a midpoint goes; `resampled` gets one at the same
// position whatever its own spacing, so that the pairs stay aligned. Both rings are changed in
// place and keep the points already inserted when a later step fails.
int TA2CvRefineMatch(double tolerance, Ring *resampled, Ring *matched) {
  if (!resampled || !matched) return STATUS_ERR(ST_NULL_REF);
  // Written as a negated comparison so that a NaN tolerance is refused too.
  if (!(tolerance > kTiny)) return STATUS_ERR(ST_BAD_ARGS);
  int count = ringCount(matched);
  // Rings of unequal length hold no pairs, and fewer than two points have no gap to halve.
  if (count != ringCount(resampled) || count < 2) return ST_OK;
  auto *headM = static_cast<RingNode *>(matched->used);
  auto *headR = static_cast<RingNode *>(resampled->used);
  // Halving a gap g down to the tolerance inserts 2^k - 1 points, k = ceil(log2(g / tolerance)):
  // refuse before allocating anything when the rings would grow past the limit.
  double needed = count;
  // Stops at the last node: the step from the last point back to the first is not a gap to refine,
  // even though the ring is circular. Example: gap 3 at tolerance 1 gives ratio 3, log2 about
  // 1.58, rounded up to 2, so 2^2 - 1 = 3 points and final gaps of 0.75.
  for (RingNode *m = headM; m->next != headM; m = m->next) {
    const double ratio = gap(at(m), at(m->next)) / tolerance;
    if (ratio > 1.0) needed += std::exp2(std::ceil(std::log2(ratio))) - 1.0;
  }
  if (!(needed <= TA2CV_MAX_MATCHED_POINTS)) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *m = headM;
  RingNode *r = headR;
  while (m->next != headM) {
    const TracePoint *m0 = at(m);
    const TracePoint *m1 = at(m->next);
    if (gap(m0, m1) <= tolerance) {
      m = m->next;
      r = r->next;
      continue;
    }
    // The estimate above skips a gap that is NaN, yet such a gap also fails the comparison with
    // the tolerance and would be halved for ever. This count ends the loop.
    if (count >= TA2CV_MAX_MATCHED_POINTS) return STATUS_ERR(ST_BAD_ARGS);
    const TracePoint *r0 = at(r);
    const TracePoint *r1 = at(r->next);
    const TracePoint midM = plainPoint((m0->x + m1->x) / 2, (m0->y + m1->y) / 2, (m0->z + m1->z) / 2);
    const TracePoint midR = plainPoint((r0->x + r1->x) / 2, (r0->y + r1->y) / 2, (r0->z + r1->z) / 2);
    int status = ringInsertAfter(m, matched, &midM);
    if (status != 0) return status;
    if ((status = ringInsertAfter(r, resampled, &midR)) != 0) {
      ringReleaseNode(m->next, matched);   // keep both rings of one length
      return status;
    }
    // Neither m nor r moves on after an insertion, so the left half is measured next and halved
    // again if it is still too wide.
    ++count;
  }
  return ST_OK;
}

// With pairs a0-b0 and a1-b1, oneWay 1 yields a0-b0 and a1-b1. Any other value yields a0-b0, the
// connection b0-b1, then b1-a1: n pairs make 2n - 1 passes. Rungs are collected in a local list so
// that a failure leaves *out alone.
int TA2CvRungs(int oneWay, const Ring *first, const Ring *second, TraceList *out) {
  if (!first || !second) return STATUS_ERR(ST_NULL_REF);
  if (!out || ringCount(first) != ringCount(second)) return STATUS_ERR(ST_BAD_ARGS);
  const auto a = bslistRecords<RingNode>(first->used);
  const auto b = bslistRecords<RingNode>(second->used);
  TraceList rungs = nullptr;
  const TracePoint *previousEnd = nullptr;
  for (size_t i = 0; i < a.size(); ++i) {
    const bool forward = oneWay == 1 || i % 2 == 0;
    const TracePoint *from = forward ? at(a[i]) : at(b[i]);
    const TracePoint *to = forward ? at(b[i]) : at(a[i]);
    int status = 0;
    if (oneWay != 1 && previousEnd) status = appendLine(previousEnd, from, &rungs);
    if (status == 0) status = appendLine(from, to, &rungs);
    if (status != 0) {
      traceFreeList(&rungs);
      return status;
    }
    // Points into one of the input rings, which stay unchanged during the loop, so the pointer
    // remains valid for the next connection.
    previousEnd = to;
  }
  if (rungs) bslistAppendList(rungs, out);
  return ST_OK;
}

// Checks run before any ring is built. Both input curves stay with the caller; the work is done on
// copies.
int TA2CvBetweenCurves(double tolerance, int oneWay, int /*pattern*/, double step, TraceList curves,
                       TraceList *out) {
  if (!curves || !out) return STATUS_ERR(ST_BAD_ARGS);
  const auto nodes = bslistRecords<TraceListNode>(curves);
  if (nodes.size() != 2 || !nodes[0]->trace || !nodes[1]->trace) return STATUS_ERR(TA2CV_ST_NOT_TWO_CURVES);
  if (!(tolerance > kTiny) || !(step > kTiny)) return STATUS_ERR(ST_BAD_ARGS);
  Trace *first = nodes[0]->trace;
  Trace *second = nodes[1]->trace;

  const int closed = traceIsClosed(first);
  if (closed != traceIsClosed(second)) return STATUS_ERR(TA2CV_ST_OPEN_CLOSED);
  int crosses = 0;
  int status = traceIntersects(tolerance, first, second, &crosses);
  if (status != 0) return status;
  if (crosses) return STATUS_ERR(TA2CV_ST_CURVES_CROSS);
  // Either curve may be the inner one, so the test is made both ways and one positive answer is
  // enough. Open curves have no inside and skip it.
  if (closed) {
    int inside = 0;
    int outside = 0;
    if ((status = tracenestCompareTraces(first, second, &inside)) != 0) return status;
    if ((status = tracenestCompareTraces(second, first, &outside)) != 0) return status;
    if (inside != 1 && outside != 1) return STATUS_ERR(TA2CV_ST_NOT_NESTED);
  }

  double lengthFirst = 0.0;
  double lengthSecond = 0.0;
  traceGetLength(first, &lengthFirst);
  traceGetLength(second, &lengthSecond);
  // The longer curve carries the resampling because points spaced at the step on the shorter one
  // would generally match to wider spacing on the longer.
  const bool firstResampled = lengthFirst > lengthSecond;   // the second when equal
  Trace *resampled = nullptr;
  status = traceResample(firstResampled ? first : second, &step, nullptr, &resampled);
  if (status != 0) return status;

  Ring *own = nullptr;
  Ring *matched = nullptr;
  status = TA2CvMatchPoints(resampled, firstResampled ? second : first, &own, &matched);
  // The matched rings hold copies of the points, so the resampled curve is no longer needed.
  ringFree(&resampled);
  if (status != 0) return status;
  TraceList rungs = nullptr;
  status = TA2CvRefineMatch(tolerance, own, matched);
  // The arguments are swapped back here so that rungs start on the first curve of the list,
  // whichever curve was resampled.
  if (status == 0)
    status = firstResampled ? TA2CvRungs(oneWay, own, matched, &rungs) : TA2CvRungs(oneWay, matched, own, &rungs);
  ringFree(&own);
  ringFree(&matched);
  if (status == 0) status = traceListSimplify(tolerance, nullptr, nullptr, &rungs);
  if (status != 0) {
    traceFreeList(&rungs);
    return status;
  }
  if (rungs) bslistAppendList(rungs, out);
  return ST_OK;
}

namespace {

// The tool tips of the points in contact, appended to one trace.
int keepContactTips(void *data, const ProjPoint *point) {
  if (!(point->flags & PROJ_POINT_CONTACT)) return ST_OK;
  const TracePoint p = plainPoint(point->tip.x, point->tip.y, point->tip.z);
  return ringAppend(static_cast<Trace *>(data), &p);
}

}  // namespace

// One projector serves all passes. New groups are built in a local list and reach *groups only
// when the whole run succeeds.
int TA2CvProjectPasses(Proj *proj, TraceList *passes, BsList *groups) {
  if (!proj || !passes || !groups) return STATUS_ERR(ST_BAD_ARGS);
  TraceProjector *projector = nullptr;
  int status = projCreateTraceProjector(proj, nullptr, nullptr, nullptr, keepContactTips, &projector);
  if (status != 0) return status;
  BsList made = nullptr;
  TraceGroup *current = nullptr;
  void *item = nullptr;
  // Each pass is taken off the list before it is projected and is freed here, so after a failure
  // *passes holds just those not yet reached.
  while (status == 0 && *passes && bslistPopHead(passes, &item) == ST_OK && item) {
    auto *node = static_cast<TraceListNode *>(item);
    Trace *projected = nullptr;
    status = ringCreate(sizeof(TracePoint), &projected);
    if (status == 0 && node->trace && node->trace->used) {
      const Trace *source = nullptr;
      Trace *chords = nullptr;
      status = pathPassPoints(node->trace, &source, &chords);
      if (status == 0) {
        PathTraceWalk walk = pathTraceWalkOf(source);
        // The consumer must be pointed at the new trace before projecting, or the tips would go to
        // the trace of the previous pass.
        projector->consumerData = projected;
        status = projSetTraceSource(&walk, pathNextTracePoint, projector);
        if (status == 0) status = projProjectTrace(projector);
      }
      // The walk reads through `source`, so the chords are released only after the projection has
      // finished.
      ringFree(&chords);
    }
    traceFreeListNode(&node);
    if (status == 0 && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
    // Also the exit for failures: the trace is freed and the loop condition then ends the run. Of
    // five passes whose third misses the part, the result is one group with passes 1 and 2 and
    // another with 4 and 5.
    if (status != 0 || ringCount(projected) < 2) {
      ringFree(&projected);
      current = nullptr;   // a dropped pass ends the group
      continue;
    }
    if (!current) {
      // Zeroed memory gives the group an empty trace list to append to.
      current = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
      if (!current) {
        ringFree(&projected);
        status = STATUS_ERR(ST_NO_MEMORY);
        break;
      }
      bslistAppend(current, &made);
    }
    status = traceListAppendTrace(projected, &current->traces);
  }
  projFreeTraceProjector(&projector);
  if (status != 0) {
    traceFreeNestList(&made);
    return status;
  }
  if (made) bslistAppendList(made, groups);
  return ST_OK;
}

namespace {

// Both helpers need a trace with at least one point. The ring is circular, so the last point is
// the one before the head.
const TracePoint *firstPoint(const Trace *t) { return at(static_cast<const RingNode *>(t->used)); }
const TracePoint *lastPoint(const Trace *t) { return at(static_cast<const RingNode *>(t->used)->prev); }

// Cuts every rung into n parts; point j of a rung goes to passes[j].
int distribute(TraceList rungs, int n, std::vector<Trace *> &passes) {
  for (TraceListNode *node : bslistRecords<TraceListNode>(rungs)) {
    double length = 0.0;
    // A rung without usable length gives no points; the passes then run straight from the rung
    // before it to the one after.
    if (!node->trace || !node->trace->used || traceGetLength(node->trace, &length) != 0 || length <= kTiny) continue;
    Trace *cut = nullptr;
    int status = traceResample(node->trace, nullptr, &n, &cut);
    if (status != 0) return status;
    int j = 0;
    for (RingNode *r : bslistRecords<RingNode>(cut->used)) {
      // Keeps the index within `passes` should the cut hold more than n + 1 points.
      if (j > n) break;
      const TracePoint *p = at(r);
      const TracePoint q = plainPoint(p->x, p->y, p->z);
      if ((status = ringAppend(passes[size_t(j++)], &q)) != 0) break;
    }
    ringFree(&cut);
    if (status != 0) return status;
  }
  return ST_OK;
}

// Bridges the XY gap from the end of `from` to the start of `to` over the part: the inner
// points in contact, each at the higher of the straight height and the tool tip.
int bridge(SegmentProjector *projector, ElemArray *output, Trace *from, const Trace *to) {
  const TracePoint a = *lastPoint(from);
  const TracePoint b = *firstPoint(to);
  const Point3 pa{a.x, a.y, a.z};
  const Point3 pb{b.x, b.y, b.z};
  int status = projSetSegment(&pa, &pb, projector);
  if (status == 0) status = projProjectSegment(projector);
  if (status != 0) return status;
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const auto *points = static_cast<const ProjPoint *>(output->data);
  // The first and last points are left out because the two passes already hold them.
  for (int i = 1; i + 1 < output->count; ++i) {
    const ProjPoint &p = points[i];
    if (!(p.flags & PROJ_POINT_CONTACT)) continue;
    const double f = length > 0 ? std::hypot(p.tip.x - a.x, p.tip.y - a.y) / length : 0.0;
    const double z = a.z + f * (b.z - a.z);
    // Example: from height 0 to 10 over an XY length of 10, a tip 4 along has a straight height of
    // 4. A tip at 6 raises the point to 6, while a tip at 1 leaves it at 4.
    const TracePoint q = plainPoint(p.tip.x, p.tip.y, std::max(z, p.tip.z));
    if ((status = ringAppend(from, &q)) != 0) return status;
  }
  return ST_OK;
}

// Joins the consecutive passes of one group as the gaps between them allow.
int linkGroupPasses(double step, double meanTol, SegmentProjector *projector, ElemArray *output,
                    std::vector<Trace *> &passes) {
  std::vector<Trace *> linked;
  for (Trace *&pass : passes) {
    if (!pass || !pass->used) continue;
    if (linked.empty()) {
      linked.push_back(pass);
      pass = nullptr;
      continue;
    }
    Trace *previous = linked.back();
    const TracePoint *e = lastPoint(previous);
    const TracePoint *s0 = firstPoint(pass);
    const double gapXY = std::hypot(s0->x - e->x, s0->y - e->y);
    if (gapXY >= 2 * step) {
      linked.push_back(pass);
      pass = nullptr;
      continue;
    }
    int status = gapXY < meanTol ? 0 : bridge(projector, output, previous, pass);
    if (status == 0 && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
    // Merging comes after bridging, because the bridge points must lie between the end of the
    // earlier pass and the start of the later one.
    if (status == 0) status = ringMergeInto(&pass, &previous);
    if (status != 0) {
      for (Trace *t : linked) ringFree(&t);
      return status;
    }
    linked.back() = previous;
  }
  // What is left in `passes` at this point is the empty traces that were skipped.
  for (Trace *&pass : passes) ringFree(&pass);
  passes = linked;
  return ST_OK;
}

}  // namespace

// Groups are popped one at a time and move to `done`. On failure both the finished and the waiting
// groups are freed, so the caller gets an empty list back.
int TA2CvAlongPassesOnPart(int oneWay, double step, Proj *proj, BsList *groups) {
  if (!(step > kTiny)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  if (!proj || !groups) return STATUS_ERR(ST_BAD_ARGS);
  const double meanTol = (proj->intol + proj->outol) / 2;
  ElemArray *output = nullptr;
  SegmentProjector *projector = nullptr;
  int status = arrayCreateElem(int(sizeof(ProjPoint)), 64, 64, &output);
  if (status == 0) status = projCreateSegmentProjector(proj, output, projAppendPoint, nullptr, &projector);
  BsList done = nullptr;
  void *item = nullptr;
  while (status == 0 && *groups && bslistPopHead(groups, &item) == ST_OK && item) {
    auto *group = static_cast<TraceGroup *>(item);
    double longest = 0.0;
    for (TraceListNode *node : bslistRecords<TraceListNode>(group->traces)) {
      double length = 0.0;
      if (node->trace) traceGetLength(node->trace, &length);
      longest = std::max(longest, length);
    }
    // Example: a longest rung of 23 at step 5 gives trunc(4.6) = 4 parts and five passes, 5.75
    // apart on that rung. Rounding down keeps the spacing there from falling below the step.
    const double count = std::trunc(longest / step);
    if (count < 1.0) {
      traceFreeRegionRecord(&group);
      continue;
    }
    // Tested while the count is still a double, before the conversion to int and the allocation of
    // the passes.
    if (count > TA2CV_MAX_MATCHED_POINTS) {
      traceFreeRegionRecord(&group);
      status = STATUS_ERR(ST_BAD_ARGS);
      break;
    }
    const int n = int(count);
    std::vector<Trace *> passes(size_t(n) + 1, nullptr);
    for (Trace *&t : passes)
      if (status == 0) status = ringCreate(sizeof(TracePoint), &t);
    if (status == 0) status = distribute(group->traces, n, passes);
    // Empty passes go first, so that the reversal alternates over the passes that remain.
    // Reversing every second one brings the end of a pass near the start of the next, which is
    // what the linking looks for.
    if (status == 0 && oneWay == 0) {
      std::vector<Trace *> kept;
      for (Trace *&t : passes) {
        if (t && t->used) {
          kept.push_back(t);
        } else {
          ringFree(&t);
        }
      }
      passes = kept;
      for (size_t i = 1; i < passes.size(); i += 2) ringReverse(passes[i]);
    }
    if (status == 0) status = linkGroupPasses(step, meanTol, projector, output, passes);
    TraceList along = nullptr;
    for (Trace *&t : passes) {
      if (status == 0 && t && t->used) status = traceSimplify(meanTol / 10, nullptr, nullptr, t);
      if (status == 0 && t && t->used) {
        status = traceListAppendTrace(t, &along);
        // The list now owns the trace; clearing the entry drops this second reference.
        t = nullptr;
      } else {
        ringFree(&t);
      }
    }
    traceFreeList(&group->traces);
    group->traces = along;
    // Done even after a failure, so that freeing `done` below also releases this group.
    bslistAppend(group, &done);
  }
  projFreeSegmentProjector(&projector);
  arrayFree(output);
  if (status != 0) {
    traceFreeNestList(&done);
    traceFreeNestList(groups);
    return status;
  }
  *groups = done;
  return ST_OK;
}
