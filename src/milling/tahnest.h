#pragma once
// Region loop nesting: wraps the loops of a pass record into TraceNest nodes and builds the
// containment tree the pass builders walk.

#include "core/bslist.h"
#include "core/status.h"
#include "trace/tracenest.h"

struct PassRecord;

// Appends one node per loop of record->loops, in order, to record->nest; the node points to the
// loop's own trace. Does not build the tree. -9 for a null record, -7 without memory (nodes
// already appended stay).
int tahnestLinkLoops(PassRecord *record);
// tahnestLinkLoops, then tracenestBuild on the nest list; nothing for an empty loop list.
int tahnestBuildLevel(PassRecord *record);
// tahnestBuildLevel for every record of the ring starting at `first`; stops at the first failure.
int tahnestLinkLevels(PassRecord *first);
// As tahnestLinkLoops into record->secondNest, each node holding a copy of the loop that the
// second nest list owns.
int tahnestCopyLoops(PassRecord *record);

// Calls visit(node) for the region nodes of a nest tree: the top nodes and the regions inside
// their islands (never the islands); stops at the first status that is not ST_OK.
template <typename F>
int tahnestForEachRegion(BsList tree, F visit) {
  auto *head = static_cast<TraceNest *>(tree);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    int status = visit(node);
    if (status != ST_OK) return status;
    if (auto *island = static_cast<TraceNest *>(node->children)) {
      TraceNest *first = island;
      do {
        if ((status = tahnestForEachRegion(island->children, visit)) != ST_OK) return status;
        island = island->next;
      } while (island != first);
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}
