#include "core/cvgeom.h"

#include <cstdlib>

#include "core/TRI.h"
#include "core/status.h"
#include "trace/trace_measure.h"

int cvgeomCreate(int units, int kind, CurveSet **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *set = static_cast<CurveSet *>(std::calloc(1, sizeof(CurveSet)));
  if (!set) return STATUS_ERR(ST_NO_MEMORY);
  set->units = units;
  set->kind = kind;
  bsInitBox(&set->box);
  set->stamp = TRINextStamp();
  *out = set;
  return ST_OK;
}

void cvgeomFree(CurveSet **set) {
  if (!set || !*set) return;
  traceFreeList(&(*set)->traces);
  ringFree(&(*set)->nurbsCurves);
  std::free(*set);
  *set = nullptr;
}

int cvgeomGetBox(const CurveSet *set, BBox *out) {
  if (!set || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = set->box;
  return ST_OK;
}

int cvgeomAddTrace(Trace *trace, CurveSet *set) {
  if (!set) return STATUS_ERR(ST_BAD_ARGS);
  if (!trace) return ST_OK;
  BBox box;
  bsInitBox(&box);
  traceGetBBox(trace, &box);
  if (bsIsBoxSet(&box)) bsUnionBoxes(&set->box, &box, &set->box);
  TraceListNode *node = nullptr;
  const int st = traceListCreateNode(trace, &node);
  if (st != ST_OK) return st;
  node->stamp = TRINextStamp();
  return bslistAppend(node, &set->traces);
}
