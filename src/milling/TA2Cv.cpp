#include "milling/TA2Cv.h"

#include <cmath>
#include <cstdlib>

#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "milling/TPOS.h"
#include "milling/path_source.h"
#include "milling/proj.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

constexpr double kTiny = 1e-14;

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

int TA2CvRefineMatch(double tolerance, Ring *resampled, Ring *matched) {
  if (!resampled || !matched) return STATUS_ERR(ST_NULL_REF);
  if (!(tolerance > kTiny)) return STATUS_ERR(ST_BAD_ARGS);
  int count = ringCount(matched);
  if (count != ringCount(resampled) || count < 2) return ST_OK;
  auto *headM = static_cast<RingNode *>(matched->used);
  auto *headR = static_cast<RingNode *>(resampled->used);
  // Halving a gap g down to the tolerance inserts 2^k - 1 points, k = ceil(log2(g / tolerance)):
  // refuse before allocating anything when the rings would grow past the limit.
  double needed = count;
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
    ++count;
  }
  return ST_OK;
}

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
    previousEnd = to;
  }
  if (rungs) bslistAppendList(rungs, out);
  return ST_OK;
}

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
  const bool firstResampled = lengthFirst > lengthSecond;   // the second when equal
  Trace *resampled = nullptr;
  status = traceResample(firstResampled ? first : second, &step, nullptr, &resampled);
  if (status != 0) return status;

  Ring *own = nullptr;
  Ring *matched = nullptr;
  status = TA2CvMatchPoints(resampled, firstResampled ? second : first, &own, &matched);
  ringFree(&resampled);
  if (status != 0) return status;
  TraceList rungs = nullptr;
  status = TA2CvRefineMatch(tolerance, own, matched);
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

int TA2CvProjectPasses(Proj *proj, TraceList *passes, BsList *groups) {
  if (!proj || !passes || !groups) return STATUS_ERR(ST_BAD_ARGS);
  TraceProjector *projector = nullptr;
  int status = projCreateTraceProjector(proj, nullptr, nullptr, nullptr, keepContactTips, &projector);
  if (status != 0) return status;
  BsList made = nullptr;
  TraceGroup *current = nullptr;
  void *item = nullptr;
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
        projector->consumerData = projected;
        status = projSetTraceSource(&walk, pathNextTracePoint, projector);
        if (status == 0) status = projProjectTrace(projector);
      }
      ringFree(&chords);
    }
    traceFreeListNode(&node);
    if (status == 0 && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
    if (status != 0 || ringCount(projected) < 2) {
      ringFree(&projected);
      current = nullptr;   // a dropped pass ends the group
      continue;
    }
    if (!current) {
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
