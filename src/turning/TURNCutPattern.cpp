#include "turning/TURNCutPattern.h"

#include <cmath>
#include <cstdlib>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "milling/tah.h"
#include "milling/tahcutpat.h"
#include "trace/trace_arc.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"
#include "turning/TPath.h"

namespace {

Point3 firstPoint(const Trace *t) {
  const auto *r = static_cast<const TracePoint *>(static_cast<RingNode *>(t->used)->data);
  return {r->x, r->y, r->z};
}

Point3 lastPoint(const Trace *t) {
  const auto *r = static_cast<const TracePoint *>(static_cast<RingNode *>(t->used)->prev->data);
  return {r->x, r->y, r->z};
}

bool hasPoints(const Trace *t) { return t && t->used; }

// Moves the passes of one group that may follow the pass before them into it.
void joinWithinGroup(const Trace *boundary, double gap, TraceGroup *group) {
  TraceList passes = group->traces;
  group->traces = nullptr;
  TraceListNode *kept = nullptr;
  while (passes) {
    void *item = nullptr;
    bslistPopHead(&passes, &item);
    auto *pass = static_cast<TraceListNode *>(item);
    if (kept && hasPoints(kept->trace) && hasPoints(pass->trace) &&
        TraceTurningJoinPasses(boundary, gap, kept->trace, pass->trace)) {
      ringMergeInto(&pass->trace, &kept->trace);
      TraceList merged = pass;
      traceFreeList(&merged);
      continue;
    }
    bslistAppend(pass, &group->traces);
    kept = pass;
  }
}

}  // namespace

int TURNCutPatternBuild(int oneWay, int code, int unused3, int unused4, int option, int flag, double angle,
                        double step, double further, int unused10, int unused11, TraceNest *node) {
  if (!node) return ST_OK;
  int mapped = code;
  if (code == 0) mapped = flag ? 1 : 0;
  if (code == 1) mapped = flag ? 3 : 2;
  return tahcutpatCutPatternTree(oneWay, mapped, unused3, unused4, option, flag, angle, step, further, unused10,
                                 unused11, node);
}

int TraceTurningGetRoughStep(const TurnCutParams *cut, const Trace *region, double *step) {
  if (!cut || !step) return STATUS_ERR(ST_NULL_REF);
  double value = 0.0;
  if (cut->depthPerCutMode == 1) {
    value = cut->depthPerCut;
  } else {
    if (!region) return STATUS_ERR(ST_NULL_REF);
    if (cut->numberOfPasses < 1) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    traceGetExtremes(region, &minX, &maxX, &minY, &maxY, nullptr, nullptr);
    const double extent = cut->approachType == TURN_APPROACH_FACE ? maxX - minX : maxY - minY;
    value = extent / cut->numberOfPasses;
  }
  if (!(value > 0.0)) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  *step = value;
  return ST_OK;
}

int TraceTurningRoughPassesLinear(const TurnCutParams *cut, const Trace * /*part*/, TraceNest *node) {
  if (!node) return ST_OK;
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  const bool negative = cut->cutDirection == 1;
  double angle = 0.0;
  int code = 0, flag = 0;
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER:
      angle = negative ? 0.0 : M_PI;
      code = negative ? 1 : 0;
      flag = negative ? 0 : 1;
      break;
    case TURN_APPROACH_INNER:
      angle = negative ? 0.0 : M_PI;
      code = negative ? 0 : 1;
      flag = negative ? 1 : 0;
      break;
    case TURN_APPROACH_FACE:
      angle = negative ? M_PI / 2.0 : 3.0 * M_PI / 2.0;
      code = negative ? 0 : 1;
      flag = negative ? 1 : 0;
      break;
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
  double step = 0.0;
  const int status = TraceTurningGetRoughStep(cut, node->trace, &step);
  if (status != ST_OK) return status;
  return TURNCutPatternBuild(cut->zigZag == 0 ? 1 : 0, code, 0, 0, cut->linearPatternOption, flag, angle, step, step,
                             0, 0, node);
}

int TraceTurningRoughPassesOffset(double tolerance, const Trace * /*part*/, const TurnCutParams *cut,
                                  TraceNest *node) {
  if (!node) return ST_OK;
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  int flag = 2;
  if (!cut->zigZag) {
    flag = 0;
    TraceList pieces = nullptr;
    int whole = 0;
    int status = node->trace ? tahNestLoops(node->trace, &pieces, &whole) : ST_OK;
    if (status != ST_OK) {
      traceFreeList(&pieces);
      return status;
    }
    const Trace *first = pieces ? static_cast<TraceListNode *>(pieces)->trace : nullptr;
    if (hasPoints(first)) {
      const Point3 s = firstPoint(first), e = lastPoint(first);
      const bool face = cut->approachType == TURN_APPROACH_FACE;
      const double a = face ? s.y : s.x, b = face ? e.y : e.x;
      if (cut->cutDirection == 0) flag = a < b ? 1 : 0;
      if (cut->cutDirection == 1) flag = a >= b ? 1 : 0;
    }
    traceFreeList(&pieces);
  }
  double step = 0.0;
  const int status = TraceTurningGetRoughStep(cut, node->trace, &step);
  if (status != ST_OK) return status;
  return tahcutpatFacePasses(1, 0, 0, 0, 0, flag, step, tolerance, &tolerance, nullptr, node);
}

int TraceTurningJoinPasses(const Trace *boundary, double gap, const Trace *previous, const Trace *next) {
  if (!hasPoints(previous) || !hasPoints(next) || !boundary) return 0;
  const Point3 e = lastPoint(previous), s = firstPoint(next);
  if (std::hypot(s.x - e.x, s.y - e.y) > gap) return 0;
  Trace *line = nullptr;
  if (traceCreateLineIfApart(&s, &e, &line) != ST_OK) return 0;
  if (line) {
    int crosses = 0;
    const int status = traceIntersects(1e-6, line, const_cast<Trace *>(boundary), &crosses);
    ringFree(&line);
    if (status != ST_OK || crosses) return 0;
  }
  int inside = -1;
  if (traceIsPointInside(&s, boundary, &inside) != ST_OK) return 0;
  return inside == 0 ? 1 : 0;
}

int TraceTurningExtendPasses(const Trace *boundary, double gap, BsList *groups) {
  if (!groups) return STATUS_ERR(ST_NULL_REF);
  if (!*groups) return ST_OK;
  auto *firstGroup = static_cast<TraceGroup *>(*groups);
  TraceGroup *group = firstGroup;
  do {
    joinWithinGroup(boundary, gap, group);
    group = group->next;
  } while (group != firstGroup);

  BsList remaining = *groups;
  *groups = nullptr;
  TraceListNode *reference = nullptr;
  bool first = true;
  while (remaining) {
    void *item = nullptr;
    bslistPopHead(&remaining, &item);
    group = static_cast<TraceGroup *>(item);
    if (group->traces) {
      auto *last = static_cast<TraceListNode *>(group->traces)->prev;
      if (!first && reference && hasPoints(reference->trace) && hasPoints(last->trace) &&
          TraceTurningJoinPasses(boundary, gap, reference->trace, last->trace)) {
        bslistUnlink(last, &group->traces);
        ringMergeInto(&last->trace, &reference->trace);
        TraceList merged = last;
        traceFreeList(&merged);
      } else {
        reference = last;
      }
    }
    first = false;
    if (!group->traces) {
      traceFreeRegionRecord(&group);
      continue;
    }
    bslistAppend(group, groups);
  }
  return ST_OK;
}
