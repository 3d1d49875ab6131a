// The operation list (a coordinate-system operation first), its queries, region redirection and
// the operations section of the part file.

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/TRI.h"
#include "core/array.h"
#include "core/status.h"
#include "machining/archive.h"
#include "machining/cls.h"
#include "machining/archive_sections.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "milling/proj.h"
#include "model/MObject.h"

namespace {

// Keeps the manager's operations in a ring whose nodes store pointers to them, with a
// coordinate-system operation at the head. Walks go through forEachNode; AddOperation and
// InsertOperationFirst run KeepInvariant before they insert, and ReadOperationsFrom applies the
// same rule to a list built from a file. Releasing a node and freeing its operation are separate
// steps. Region edits work on the operations' link lists and leave the curves' traces alone. In
// the part file, tools and curves are indices into the document's tables, with -1 for one not
// found there.
Mop *mopOfNode(const RingNode *node) { return *static_cast<Mop *const *>(node->data); }

// Calls f(node) for every node the list holds when the walk starts, in order; f may release the
// node it is given.
template <typename F>
void forEachNode(const MopList *list, F f) {
  if (!list || !list->used) return;
  std::vector<RingNode *> nodes;
  const auto *first = static_cast<const RingNode *>(list->used);
  const RingNode *node = first;
  // The ring has no null end, so the walk stops on coming back to the first node; testing at the
  // bottom lets a ring of one node be visited once.
  do {
    nodes.push_back(const_cast<RingNode *>(node));
    node = node->next;
  } while (node != first);
  // The nodes were collected beforehand because f may release the one it gets, and its next
  // pointer is gone then. Releasing a node that is still to come would leave a dangling pointer in
  // the vector.
  for (RingNode *n : nodes) f(n);
}

RingNode *findNode(const MopList *list, const Mop *op) {
  RingNode *found = nullptr;
  forEachNode(list, [&](RingNode *node) {
    if (!found && mopOfNode(node) == op) found = node;
  });
  return found;
}

Mop *firstOperation(const MopList *list) {
  return list && list->used ? mopOfNode(static_cast<const RingNode *>(list->used)) : nullptr;
}

}  // namespace

int CMopMan::MakeCoordSystemOperation(Mop **out) const {
  const PlaneFrame frame = doc_ ? doc_->McsFrame() : PlaneFrame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  char name[259];
  GetCommandDefaultName(CMD_SET_MCS, name, sizeof name);
  return mopUpdateCoordSystem(MOP_MACHINING_COORDINATES, name, &frame, out);
}

std::vector<Mop *> CMopMan::OperationVector() const {
  std::vector<Mop *> out;
  forEachNode(operations_, [&](RingNode *node) { out.push_back(mopOfNode(node)); });
  return out;
}

bool CMopMan::ContainsOperation(const Mop *op) const { return op && findNode(operations_, op) != nullptr; }

// Runs before op is inserted, so it judges the list as it stands. If no coordinate-system
// operation can be made or prepended, the list stays as it was and the caller goes on.
void CMopMan::KeepInvariant(const Mop *op) {
  const Mop *first = firstOperation(operations_);
  if (first && first->type == MOP_MACHINING_COORDINATES) return;
  // A coordinate-system operation about to enter an empty list becomes the head itself; making
  // another would give two.
  if (op && op->type == MOP_MACHINING_COORDINATES) return;
  Mop *mcs = nullptr;
  if (MakeCoordSystemOperation(&mcs) != ST_OK) return;
  if (ringPrepend(operations_, &mcs) != ST_OK) mopFree(&mcs);
}

// Does not create the list: with no operations_ the call has no effect and op stays with the
// caller.
void CMopMan::AddOperation(Mop *op) {
  if (!operations_ || !op) return;
  KeepInvariant(op);
  ringAppend(operations_, &op);
}

// First means directly behind the head: inserting B into coordinate system, A gives coordinate
// system, B, A.
void CMopMan::InsertOperationFirst(Mop *op) {
  if (!operations_ || !op) return;
  KeepInvariant(op);
  // The list is still empty if op is itself a coordinate-system operation or KeepInvariant could
  // not make one, so there is no head to insert behind.
  if (!operations_->used) {
    ringAppend(operations_, &op);
    return;
  }
  ringInsertAfter(static_cast<RingNode *>(operations_->used), operations_, &op);
}

int CMopMan::InsertOperationAfter(Mop *after, Mop *op) {
  RingNode *node = findNode(operations_, after);
  if (!node || !op) return 0;
  return ringInsertAfter(node, operations_, &op);
}

// Only the node is released; op is not passed to mopFree, so the caller must free it or list it
// elsewhere.
void CMopMan::RemoveOperation(Mop *op) {
  RingNode *node = findNode(operations_, op);
  if (node) ringReleaseNode(node, operations_);
}

void CMopMan::FreeOperationList(int all, MopList *list) {
  if (!list || !list->used) return;
  RingNode *keep = all ? nullptr : static_cast<RingNode *>(list->used);
  forEachNode(list, [&](RingNode *node) {
    if (node == keep) return;
    Mop *op = mopOfNode(node);
    mopFree(&op);
    ringReleaseNode(node, list);
  });
}

void CMopMan::ClearOperations() {
  if (!operations_) return;
  FreeOperationList(1, operations_);
  ringFree(&operations_);
}

// Takes over *other and clears the caller's pointer, so the list has one owner. Given no list, it
// cuts the present one down to its head.
void CMopMan::ReplaceOperationList(MopList **other) {
  CloseSheets();
  if (other && *other) {
    ClearOperations();
    operations_ = *other;
    *other = nullptr;
  } else {
    FreeOperationList(0, operations_);
  }
  if (doc_) doc_->SetActiveOperation(nullptr, 1);
}

void CMopMan::AppendOperationList(MopList **other) {
  if (!other || !*other || !(*other)->used) return;
  if (!operations_) {
    operations_ = *other;
  } else {
    // The nodes move over without copying the operations, then the emptied ring is freed. A
    // coordinate-system operation heading *other moves too, so the joined list may hold several.
    ringTransfer(*other, operations_);
    ringFree(other);
  }
  *other = nullptr;
  if (doc_) doc_->SetActiveOperation(nullptr, 1);
}

void CMopMan::ResetOperations() {
  CloseSheets();
  if (!operations_) mopListCreate(&operations_);
  FreeOperationList(1, operations_);
  if (doc_) doc_->SetActiveOperation(nullptr, 1);
  Mop *mcs = nullptr;
  // The old head was freed as well, so a fresh one is made. KeepInvariant recognises its type and
  // does not add a second.
  if (operations_ && MakeCoordSystemOperation(&mcs) == ST_OK) AddOperation(mcs);
  if (workCls_) clsClear(workCls_);
  if (doc_) doc_->ShowActiveOperationToolpath();
}

void CMopMan::ClearForNewPart(int resetList) {
  if (resetList) ResetOperations();
  else CloseSheets();
  // Freed whether or not the list is reset, since the projection belongs to the old part's
  // geometry.
  if (drivers_) drivers_->FreeProjection(&proj_);
}

void CMopMan::FreeWorkData() { ResetSimulationStates(); }

Mop *CMopMan::FindPreviousMachiningOperation(const Mop *op) const {
  Mop *last = nullptr;
  Mop *result = nullptr;
  bool found = false;
  forEachNode(operations_, [&](RingNode *node) {
    if (found) return;
    Mop *m = mopOfNode(node);
    // Compared before last is updated, so op is never its own predecessor. For setup, A, setup, B
    // the answer is A for B and null for A.
    if (m == op) {
      found = true;
      result = last;
      return;
    }
    if (mopGetClass(m) != MOP_CLASS_SETUP) last = m;
  });
  return found ? result : nullptr;
}

Mop *CMopMan::FindPreviousOperation() {
  if (!doc_) return nullptr;
  const std::vector<Mop *> selected = doc_->SelectedOperations();
  if (selected.empty()) return nullptr;
  Mop *op = selected.back();
  // A selected machining operation is itself the answer; only a setup operation starts the
  // backward search. If the second setup of setup, A, setup is selected, the result is A.
  if (mopGetClass(op) != MOP_CLASS_SETUP) return op;
  const std::vector<Mop *> all = OperationVector();
  bool seen = false;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (*it == op) {
      seen = true;
      continue;
    }
    if (seen && mopGetClass(*it) != MOP_CLASS_SETUP) return *it;
  }
  return nullptr;
}

int CMopMan::GetLatestChangeStamp() const {
  int latest = -1;
  forEachNode(operations_, [&](RingNode *node) {
    const int s = mopGetNewestInputStamp(mopOfNode(node));
    if (s > latest) latest = s;
  });
  return latest;
}

void CMopMan::ResetSimulationStates() {
  forEachNode(operations_, [&](RingNode *node) {
    Mop *m = mopOfNode(node);
    if (m->snapshot) stockSnapshotDiscard(m->snapshot);
  });
}

int CMopMan::IsToolInUse(const MopList *list, const ToolRef *tool) const {
  if (!list) return 0;
  // While the document is busy its active tool counts as used even if no listed operation refers
  // to it.
  if (doc_ && doc_->IsBusy() && tool == doc_->ActiveTool()) return 1;
  int used = 0;
  forEachNode(list, [&](RingNode *node) {
    if (mopOfNode(node)->tool == tool) used = 1;
  });
  return used;
}

int CMopMan::IsRegionInUse(const MopList *list, const Trace *region) {
  int used = 0;
  forEachNode(list, [&](RingNode *node) {
    const Mop *m = mopOfNode(node);
    if (!m->regions) return;
    for (auto *l = static_cast<const TraceListNode *>(m->regions->links); l; l = l->next) {
      if (l->trace == region) used = 1;
      // The links may form a ring or end in null; this test stops a ring before it starts over.
      if (l->next == m->regions->links) break;
    }
  });
  return used;
}

int CMopMan::ReplaceRegionInOperations(const Trace *oldRegion, Trace *newRegion) {
  int changed = 0;
  forEachNode(operations_, [&](RingNode *node) {
    Mop *m = mopOfNode(node);
    if (!m->regions) return;
    bool hit = false;
    for (auto *l = static_cast<TraceListNode *>(m->regions->links); l; l = l->next) {
      if (l->trace == oldRegion) {
        l->trace = newRegion;
        hit = true;
      }
      if (l->next == m->regions->links) break;
    }
    if (hit) {
      m->regions->stamp = TRINextStamp();
      changed = 1;
    }
  });
  return changed;
}

int CMopMan::RemoveRegionFromOperations(const Trace *region) {
  int changed = 0;
  forEachNode(operations_, [&](RingNode *node) {
    Mop *m = mopOfNode(node);
    if (!m->regions || !m->regions->links) return;
    TraceList kept = nullptr;
    bool lost = false;
    while (m->regions->links) {
      void *head = nullptr;
      // Popping the links and appending the survivors keeps their order and avoids unlinking in
      // the middle of a ring.
      if (bslistPopHead(&m->regions->links, &head) != 0) break;
      auto *link = static_cast<TraceListNode *>(head);
      if (link->trace == region) {
        std::free(link);   // the link does not own the curve's trace
        lost = true;
      } else {
        bslistAppend(link, &kept);
      }
    }
    // Null when every link was removed. The operation stays listed, but hasRegions then reports
    // none and GenerateMilling refuses the types that need them.
    m->regions->links = kept;
    if (lost) {
      m->regions->stamp = TRINextStamp();
      changed = 1;
    }
  });
  return changed;
}

void CMopMan::UpgradeOperations(MopList *list) const {
  const int unit = doc_ ? doc_->UnitMode() : 0;
  forEachNode(list, [&](RingNode *node) { mopUpgradeParameters(unit, mopOfNode(node)); });
}

// ---------------------------------------------------------------------------------------------
// The operations section.

int CMopMan::WriteOperations(SafeWriter *w, int withToolpath) const {
  const std::vector<Mop *> ops = OperationVector();
  int st = binWriteInt32(w, static_cast<int32_t>(ops.size()));
  if (st != 0) return ST_WRITE_FAILED;
  if (ops.empty()) return ST_OK;
  // Both tables are indexed once per write, so the write grows with links plus curves.
  std::unordered_map<const ToolRef *, int> toolIndex;
  std::unordered_map<const Trace *, int> curveIndex;
  if (doc_) {
    const std::vector<const ToolRef *> tools = doc_->ToolTable();
    // If a tool appears twice, emplace keeps its first index.
    for (size_t i = 0; i < tools.size(); ++i) toolIndex.emplace(tools[i], static_cast<int>(i));
    const std::vector<const Trace *> curves = doc_->CurveTable();
    for (size_t i = 0; i < curves.size(); ++i) curveIndex.emplace(curves[i], static_cast<int>(i));
  }
  ElemArray *indices = nullptr;
  st = arrayCreateElem(sizeof(int32_t), curveIndex.empty() ? 1 : static_cast<int>(curveIndex.size()), 1, &indices);
  if (st != ST_OK) return st;
  for (Mop *op : ops) {
    const auto t = toolIndex.find(op->tool);
    const int tool = t == toolIndex.end() ? -1 : t->second;
    // The array is reused for the next operation; without clearing, that one would also write its
    // predecessor's curves. With a curve table of a, b, c, the regions c and a become 2 and 0.
    arrayClearElem(indices);
    if (op->regions) {
      for (auto *l = static_cast<const TraceListNode *>(op->regions->links); l && st == ST_OK; l = l->next) {
        const auto c = curveIndex.find(l->trace);
        const int32_t index = c == curveIndex.end() ? -1 : c->second;
        st = arrayAppendElem(&index, indices);
        if (l->next == op->regions->links) break;
      }
    }
    if (st == ST_OK) st = mopWrite(w, withToolpath, op, tool, indices);
    if (st != ST_OK) break;
  }
  arrayFree(indices);
  return st;
}

int CMopMan::ReadOperations(BinReader *r, int withToolpath, const ToolVector &tools, const ObjectList &curves,
                            const int *types, int typeCount, MopList **out) const {
  std::vector<ToolRef *> toolTable;
  toolTable.reserve(tools.size());
  for (const auto &t : tools) toolTable.push_back(t.get());
  std::vector<Trace *> curveTable;
  curveTable.reserve(curves.size());
  for (MObject *object : curves) {
    auto *curve = dynamic_cast<MCurve *>(object);
    // Objects that are not curves keep a null entry, because dropping them would shift the indices
    // after them.
    curveTable.push_back(curve ? curve->GetTrace() : nullptr);
  }
  return ReadOperationsFrom(r, withToolpath, toolTable, curveTable, types, typeCount, out);
}

int CMopMan::ReadOperationsFrom(BinReader *r, int withToolpath, const std::vector<ToolRef *> &tools,
                                const std::vector<Trace *> &curves, const int *types, int typeCount,
                                MopList **out) const {
  if (!r || !out) return STATUS_ERR(ST_BAD_ARGS);
  int32_t count = 0;
  if (binReadInt32(r, &count) != 0) return STATUS_ERR(ST_READ_FAILED);
  // *out is left untouched, and no coordinate-system operation is made for an empty section.
  if (count == 0) return ST_OK;
  // Every record holds at least its texts, type and toolpath flag: a count that cannot fit in the
  // section is damage before anything is read.
  constexpr uint64_t kSmallestRecord = 4 + 259 + 4 + 1025 + 259 + 257 + 33 + 4;
  // The sum is 1845 bytes, so a count of 100 needs at least 184500.
  if (binCheckCount(r, count, kSmallestRecord) != 0) return STATUS_ERR(ST_READ_FAILED);
  ElemArray *indices = nullptr;
  int st = arrayCreateElem(sizeof(int32_t), curves.empty() ? 1 : static_cast<int>(curves.size()), 1, &indices);
  if (st != ST_OK) return st;
  MopList *list = nullptr;
  st = mopListCreate(&list);
  for (int32_t i = 0; i < count && st == ST_OK; ++i) {
    arrayClearElem(indices);
    int32_t toolIndex = -1;
    Mop *op = nullptr;
    st = mopRead(r, withToolpath, &toolIndex, indices, &op);
    if (st != ST_OK) break;
    bool keep = typeCount <= 0;
    for (int k = 0; k < typeCount && !keep; ++k) keep = types[k] == op->type;
    // An unwanted type is dropped only after its record was read in full, because the reader must
    // stand at the start of the next record.
    if (!keep) {
      mopFree(&op);
      continue;
    }
    op->tool = toolIndex >= 0 && static_cast<size_t>(toolIndex) < tools.size() ? tools[toolIndex] : nullptr;
    if (op->regions) {
      TraceList links = nullptr;
      for (int k = 0; k < indices->count && st == ST_OK; ++k) {
        int32_t index = -1;
        std::memcpy(&index, static_cast<const char *>(indices->data) + k * indices->elemSize, sizeof index);
        // An index written as -1, one past the table or one of a non-curve entry loses its link;
        // the operation keeps its other regions.
        if (index < 0 || static_cast<size_t>(index) >= curves.size() || !curves[index]) continue;
        auto *link = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
        if (!link) {
          st = ST_NO_MEMORY;
          break;
        }
        link->trace = curves[index];
        bslistAppend(link, &links);
      }
      if (st == ST_OK) {
        // The stamp from the file is saved and put back, so that rebuilding the links does not
        // count as a change of the regions.
        const int32_t stamp = op->regions->stamp;
        st = mopSetRegions(op, static_cast<const TraceListNode *>(links));
        op->regions->stamp = stamp;
      }
      while (links) {
        void *head = nullptr;
        bslistPopHead(&links, &head);
        std::free(head);
      }
    }
    // After a successful append the list owns op; after a failure here or above, op is in no list
    // and is freed at once.
    if (st == ST_OK) st = mopListAppend(op, list);
    if (st != ST_OK) mopFree(&op);
  }
  arrayFree(indices);
  if (st == ST_OK) {
    // The head can be missing because the file had none or because the type filter dropped it. A
    // filter that drops every record still yields a list of one operation.
    const Mop *first = firstOperation(list);
    if (!first || first->type != MOP_MACHINING_COORDINATES) {
      Mop *mcs = nullptr;
      st = MakeCoordSystemOperation(&mcs);
      if (st == ST_OK && ringPrepend(list, &mcs) != ST_OK) {
        mopFree(&mcs);
        st = ST_NO_MEMORY;
      }
    }
  }
  if (st != ST_OK) {
    // A partly built list is not handed out; *out keeps its old value on failure.
    mopListFree(&list);
    return st;
  }
  *out = list;
  return ST_OK;
}
