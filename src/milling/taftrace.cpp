#include "milling/taftrace.h"

#include <cstdlib>

#include "trace/trace.h"
#include "trace/tracenest.h"

// Records are calloc blocks linked to themselves; the nest nodes point to the loops' traces, so
// the tree goes first and the loop list then frees the traces.
void taftraceFreePassList(BsList *ring) {
  if (!ring) return;
  void *item = nullptr;
  while (*ring && bslistPopHead(ring, &item) == 0 && item) {
    auto *record = static_cast<PassRecord *>(item);
    traceFreeNestTree(&record->nest);
    traceFreeList(&record->loops);
    traceFreeList(&record->spareLoops);
    traceFreeList(&record->extraLoops);
    std::free(record);
  }
  *ring = nullptr;
}
