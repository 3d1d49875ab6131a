/*
 * Wraps the loops of a pass record in TraceNest nodes, either sharing each loop's trace or copying
 * it, and lets tracenestBuild nest the shared ones. Both variants run through linkLoops and differ
 * only in who owns the trace. The target list is never cleared first, so linking the same record
 * twice appends its loops twice.
 */
#include "milling/tahnest.h"

#include <cstdlib>

#include "core/bslist.h"
#include "core/status.h"
#include "milling/taftrace.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

// One node per loop of `loops`, appended to *target; with `copy` each node gets its own copy.
int linkLoops(TraceList loops, bool copy, BsList *target) {
  auto *head = static_cast<TraceListNode *>(loops);
  if (!head) return ST_OK;
  const TraceListNode *loop = head;
  do {
    auto *node = bslistNewRecord<TraceNest>();
    if (!node) return STATUS_ERR(ST_NO_MEMORY);
    if (copy) {
      int status = traceCopy(loop->trace, &node->trace);
      if (status != ST_OK) {
        std::free(node);
        return status;
      }
    } else {
      node->trace = loop->trace;
    }
    int status = bslistAppend(node, target);
    if (status != ST_OK) {
      // Only a copied trace is freed; a shared one still belongs to the loop list.
      if (copy) ringFree(&node->trace);
      std::free(node);
      return status;
    }
    loop = loop->next;
  } while (loop != head);
  return ST_OK;
}

}  // namespace

int tahnestLinkLoops(PassRecord *record) {
  if (!record) return STATUS_ERR(ST_NULL_REF);
  return linkLoops(record->loops, false, &record->nest);
}

int tahnestBuildLevel(PassRecord *record) {
  if (!record) return STATUS_ERR(ST_NULL_REF);
  if (!record->loops) return ST_OK;
  int status = tahnestLinkLoops(record);
  if (status != ST_OK) return status;
  return tracenestBuild(&record->nest);
}

int tahnestLinkLevels(PassRecord *first) {
  if (!first) return STATUS_ERR(ST_NULL_REF);
  PassRecord *record = first;
  do {
    int status = tahnestBuildLevel(record);
    if (status != ST_OK) return status;
    // The walk ends at a null link as well as back at the start, so an open chain works like a
    // closed ring.
    record = record->next;
  } while (record && record != first);
  return ST_OK;
}

int tahnestCopyLoops(PassRecord *record) {
  if (!record) return STATUS_ERR(ST_NULL_REF);
  return linkLoops(record->loops, true, &record->secondNest);
}
