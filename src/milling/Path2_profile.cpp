// Pieces of the profiling drivers: every region curve as its own area, and the pass counts and
// steps of the two wall bands of advanced profiling.

#include <cmath>
#include <cstdlib>

#include "core/bslist.h"
#include "core/status.h"
#include "milling/Path2.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

// A band narrower than this, or a step at or below it, makes no passes.
constexpr double kTiny = 1e-14;
// More passes than this in one band is a runaway input (a step far below the width).
constexpr double kMaxPasses = 1e6;

// ceil(width / step) for a usable step, else 0; -2 when the count would run away.
int bandCount(double width, double step, int *count) {
  *count = 0;
  if (!(step > kTiny) || !(width > 0.0)) return ST_OK;
  const double n = std::ceil(width / step);
  if (!(n <= kMaxPasses)) return STATUS_ERR(ST_BAD_ARGS);
  *count = int(n);
  return ST_OK;
}

}  // namespace

int Path2BuildRegionGroups(int perRegion, TraceList *regions, BsList *root) {
  if (!root) return STATUS_ERR(ST_BAD_ARGS);
  *root = nullptr;
  if (!regions || !*regions) return STATUS_ERR(ST_NULL_REF);
  TraceNest *nest = bslistNewRecord<TraceNest>();
  if (!nest) return STATUS_ERR(ST_NO_MEMORY);
  BsList tree = nest;
  auto fail = [&tree]() {
    traceFreeNestTree(&tree);
    return STATUS_ERR(ST_NO_MEMORY);
  };
  if (!perRegion) {
    TraceGroup *group = bslistNewRecord<TraceGroup>();
    if (!group) return fail();
    bslistAppend(group, &nest->groups);
    group->traces = *regions;
    *regions = nullptr;
  } else {
    auto *head = static_cast<TraceListNode *>(*regions);
    TraceListNode *node = head;
    do {
      if (node->trace) {
        TraceGroup *group = bslistNewRecord<TraceGroup>();
        if (!group) return fail();
        bslistAppend(group, &nest->groups);
        TraceListNode *own = nullptr;
        if (traceListCreateNode(node->trace, &own) != ST_OK || !own) return fail();
        node->trace = nullptr;
        bslistAppend(own, &group->traces);
      }
      node = node->next;
    } while (node != head);
  }
  *root = tree;
  return ST_OK;
}

int Path2GetWallPassCounts(int finishFinalOnly, int lastLevel, double roughWidth, double roughStep,
                           double finishWidth, double finishStep, int *roughCount, double *roughStepOut,
                           int *finishCount, double *finishStepOut) {
  if (!roughCount || !roughStepOut || !finishCount || !finishStepOut) return STATUS_ERR(ST_BAD_ARGS);
  *roughCount = *finishCount = 0;
  *roughStepOut = *finishStepOut = 0.0;
  // A negative width is no band.
  roughWidth = roughWidth > 0.0 ? roughWidth : 0.0;
  finishWidth = finishWidth > 0.0 ? finishWidth : 0.0;
  int status = ST_OK;
  if (!finishFinalOnly || lastLevel) {
    status = bandCount(roughWidth, roughStep, roughCount);
    if (status == ST_OK && *roughCount) *roughStepOut = roughWidth / *roughCount;
    if (status == ST_OK) status = bandCount(finishWidth, finishStep, finishCount);
    if (status == ST_OK && *finishCount) *finishStepOut = finishWidth / *finishCount;
  } else {
    // Above the last level the rough band covers both widths at about the rough step.
    int n = 0;
    status = bandCount(roughWidth, roughStep, &n);
    if (status == ST_OK && n && roughWidth / n > kTiny) {
      status = bandCount(roughWidth + finishWidth, roughWidth / n, roughCount);
      if (status == ST_OK && *roughCount) *roughStepOut = (roughWidth + finishWidth) / *roughCount;
    }
  }
  if (status != ST_OK) {
    *roughCount = *finishCount = 0;
    *roughStepOut = *finishStepOut = 0.0;
    return status;
  }
  if (*roughCount || *finishCount) {
    if (std::fabs(*roughStepOut) > kTiny) ++*roughCount;
    if (std::fabs(*finishStepOut) > kTiny) ++*finishCount;
  }
  return ST_OK;
}
