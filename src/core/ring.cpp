/*
 * Keeps records in circular doubly linked lists, where the list pointer is the first node, its
 * `prev` is the last one, and null means empty. A record is copied into a node taken from the
 * ring's spare list, or freshly allocated when none is left, and that node is then linked into the
 * used list. Releasing a record only moves its node back to the spare list, so memory is returned
 * when the ring itself is freed. Nodes come either from the ring store or from malloc, and the
 * free path tells the two apart by address.
 */
#include "core/ring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer by this macro, Clang through __has_feature; that test is nested
// because a preprocessor without __has_feature could not parse it on the same line.
#define SPINDARA_POISON_NODES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDARA_POISON_NODES 1
#endif
#endif
#ifdef SPINDARA_POISON_NODES
#include <sanitizer/asan_interface.h>
#endif

#include "core/ringstore.h"
#include "core/spares.h"
#include "core/status.h"

namespace {

inline RingNode *head(BsList list) { return static_cast<RingNode *>(list); }

inline void linkBetween(RingNode *node, RingNode *before, RingNode *after) {
  node->prev = before;
  node->next = after;
  before->next = node;
  after->prev = node;
}

inline void linkTail(RingNode *node, BsList *list) {
  if (*list) {
    RingNode *first = head(*list);
    linkBetween(node, first->prev, first);
  } else {
    node->next = node->prev = node;
    *list = node;
  }
}

// In a circle the place before the head is also the place after the tail, so a tail insert
// followed by moving the head gives a prepend.
inline void linkHead(RingNode *node, BsList *list) {
  linkTail(node, list);
  *list = node;
}

inline void unlink(RingNode *node, BsList *list) {
  // The head has to move while node->next still names the neighbour; a node that is its own
  // successor was the last one, so the list becomes null.
  if (node == *list) *list = (node->next == node) ? nullptr : node->next;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  // Self-linked again, the node no longer refers to its old neighbours, and a second unlink of it
  // would leave them untouched.
  node->next = node->prev = node;
}

inline bool contains(BsList list, const RingNode *node) {
  if (!list || !node) return false;
  const RingNode *first = head(list);
  const RingNode *at = first;
  do {
    if (at == node) return true;
    at = at->next;
  } while (at != first);
  return false;
}

// The record lies behind its node in the same block, at an offset that keeps the alignment
// malloc gives; the gap between the links and the record is poisoned for the sanitizer.
constexpr size_t kRecordOffset =
    (sizeof(RingNode) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

// With 8-byte pointers and a 16-byte maximum alignment the offset is (24 + 15) / 16 * 16 = 32,
// which leaves a gap of 8 bytes behind the links.
inline void *inlineRecord(RingNode *node) { return reinterpret_cast<unsigned char *>(node) + kRecordOffset; }

inline void *storeRecord(RingNode *node) { return reinterpret_cast<unsigned char *>(node) + kRingstoreRecordOffset; }

// A self-linked node with its block behind it, from the ring store for the records it serves;
// the block is zero-filled when `zero` is set (else the caller fills it at once). Null without
// memory.
RingNode *nodeNew(int32_t elemSize, bool zero) {
  // When the store has no slot to give, control falls through to malloc, so a record of this size
  // may live in either place and its size alone does not tell how to free it.
  if (elemSize == kRingstoreRecordBytes) {
    if (void *slot = ringstoreAlloc()) {
      auto *node = static_cast<RingNode *>(slot);
      node->next = node->prev = node;
      node->data = storeRecord(node);
      if (zero) std::memset(node->data, 0, static_cast<size_t>(elemSize));
      return node;
    }
  }
  void *block = std::malloc(kRecordOffset + static_cast<size_t>(elemSize));
  if (!block) return nullptr;
  auto *node = static_cast<RingNode *>(block);
  node->next = node->prev = node;
  node->data = inlineRecord(node);
  if (zero) std::memset(node->data, 0, static_cast<size_t>(elemSize));
#ifdef SPINDARA_POISON_NODES
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<unsigned char *>(node) + sizeof(RingNode),
                            kRecordOffset - sizeof(RingNode));
#endif
  return node;
}

// Frees a node and its block; a block the owner put on the node in place of its own goes too.
inline void nodeFree(RingNode *node) {
  // The address decides, not the record size. Each origin has its own record offset, so a replaced
  // block is recognised by comparing with the matching one; the replacement must come from malloc.
  if (ringstoreOwns(node)) {
    if (node->data != storeRecord(node)) std::free(node->data);
    ringstoreFree(node);
    return;
  }
  if (node->data != inlineRecord(node)) std::free(node->data);
  std::free(node);
}

void freeNodes(BsList *list) {
  if (!*list) return;
  RingNode *node = head(*list);
  // Cutting the circle at the tail gives the loop a null end, so it never has to compare against a
  // head that is already freed.
  node->prev->next = nullptr;
  *list = nullptr;
  while (node) {
    RingNode *next = node->next;
    nodeFree(node);
    node = next;
  }
}

// Copies a record into a block, which it may overlap as memmove allows; trace points, the most
// common records, are copied inline.
inline void copyRecord(void *to, const void *from, int32_t size) {
  const auto t = reinterpret_cast<uintptr_t>(to), f = reinterpret_cast<uintptr_t>(from);
  // Overlap can arise when a caller passes the data of a node it has just released: if that node
  // is the first spare, source and target are the same block. Ranges that merely touch count as
  // separate.
  if (size == kRingstoreRecordBytes && (t + kRingstoreRecordBytes <= f || f + kRingstoreRecordBytes <= t)) {
    std::memcpy(to, from, kRingstoreRecordBytes);
    return;
  }
  std::memmove(to, from, static_cast<size_t>(size));
}

// The node for a new record: the first spare one, or a new one. Null without memory.
inline RingNode *takeNode(Ring *ring, const void *record) {
  RingNode *node;
  if (ring->spare) {
    node = head(ring->spare);
    unlink(node, &ring->spare);
  } else {
    // No zero fill is needed, since the copy below overwrites all elemSize bytes.
    node = nodeNew(ring->elemSize, false);
    if (!node) return nullptr;
  }
  copyRecord(node->data, record, ring->elemSize);
  return node;
}

// Freed headers wait on the thread's spare list, linked through `used`, for its next rings.
using HeaderSpares = ThreadSpares<Ring, &Ring::used>;

inline Ring *headerNew() {
  // A recycled header still carries old values and the spare list's link in `used`; createRing
  // clears it before use.
  if (Ring *ring = HeaderSpares::take()) return ring;
  return static_cast<Ring *>(std::malloc(sizeof(Ring)));
}

inline void headerFree(Ring *ring) { HeaderSpares::give(ring); }

int createRing(int elemSize, Ring **out) {
  if (elemSize <= 0 || !out) return STATUS_ERR(ST_BAD_ARGS);
  Ring *ring = headerNew();
  if (!ring) return STATUS_ERR(ST_NO_MEMORY);
  *ring = Ring{};
  ring->elemSize = elemSize;
  *out = ring;
  return ST_OK;
}

}  // namespace

int ringCreate(int elemSize, Ring **out) { return createRing(elemSize, out); }

int ringCreateNode(int elemSize, RingNode **out) {
  if (elemSize <= 0 || !out) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *node = nodeNew(elemSize, true);
  if (!node) return STATUS_ERR(ST_NO_MEMORY);
  *out = node;
  return ST_OK;
}

void ringFreeNode(RingNode **node) {
  if (!node || !*node) return;
  nodeFree(*node);
  *node = nullptr;
}

int ringCreateWithSpares(int elemSize, BsList *spares, Ring **out) {
  Ring *ring = nullptr;
  int status = createRing(elemSize, &ring);
  if (status != ST_OK) return status;
  if (spares) {
    // The spare blocks are reused as they are, so each must hold at least elemSize bytes. On a
    // failed create the caller still owns them.
    ring->spare = *spares;
    *spares = nullptr;
  }
  *out = ring;
  return ST_OK;
}

int ringCreatePrealloc(int elemSize, int n, Ring **out) {
  if (elemSize < 1 || n < 0 || !out) return STATUS_ERR(ST_BAD_ARGS);
  Ring *ring = nullptr;
  int status = createRing(elemSize, &ring);
  if (status != ST_OK) return status;
  for (int i = 0; i < n; ++i) {
    RingNode *node = nodeNew(ring->elemSize, true);
    if (!node) {
      ringFree(&ring);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    linkTail(node, &ring->spare);
  }
  *out = ring;
  return ST_OK;
}

void ringFree(Ring **ring) {
  if (!ring || !*ring) return;
  freeNodes(&(*ring)->used);
  freeNodes(&(*ring)->spare);
  // The next call still walks whatever the callback leaves, so the callback must null the list or
  // leave only nodes that nodeFree can handle.
  if ((*ring)->freeExtra) (*ring)->freeExtra(&(*ring)->extra);
  freeNodes(&(*ring)->extra);
  headerFree(*ring);
  *ring = nullptr;
}

void ringReleaseAll(Ring *ring) {
  if (!ring || !ring->used) return;
  // Record data stays in the blocks until a later insert reuses them.
  bslistAppendList(ring->used, &ring->spare);
  ring->used = nullptr;
}

int ringPrepend(Ring *ring, const void *record) {
  if (!ring || !record) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *node = takeNode(ring, record);
  if (!node) return STATUS_ERR(ST_NO_MEMORY);
  linkHead(node, &ring->used);
  return ST_OK;
}

int ringAppend(Ring *ring, const void *record) {
  if (!ring || !record) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *node = takeNode(ring, record);
  if (!node) return STATUS_ERR(ST_NO_MEMORY);
  linkTail(node, &ring->used);
  return ST_OK;
}

int ringInsertAfter(RingNode *node, Ring *ring, const void *record) {
  if (!node || !ring || !ring->used || !record) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *added = takeNode(ring, record);
  if (!added) return STATUS_ERR(ST_NO_MEMORY);
  // The head never moves here; inserting after the last node makes the new one the tail, because
  // the head's `prev` then points to it. The node must already be on this ring's used list, which
  // is not checked.
  linkBetween(added, node, node->next);
  return ST_OK;
}

int ringReleaseNode(RingNode *node, Ring *ring) {
  if (!node) return ST_OK;
  if (!ring || !ring->used) return STATUS_ERR(ST_BAD_ARGS);
  // No search is made, so this takes constant time but relies on the node being on the used list;
  // ringReleaseFoundNode walks the list first and ignores a node it does not find.
  unlink(node, &ring->used);
  linkTail(node, &ring->spare);
  return ST_OK;
}

int ringReleaseFoundNode(RingNode *node, Ring *ring) {
  if (!ring) return STATUS_ERR(ST_BAD_ARGS);
  if (contains(ring->used, node)) {
    unlink(node, &ring->used);
    linkTail(node, &ring->spare);
  }
  return ST_OK;
}

int ringDetachNode(RingNode *node, BsList *list) {
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  // A detached node belongs to the caller, who may link it elsewhere or free it with ringFreeNode.
  if (contains(*list, node)) unlink(node, list);
  return ST_OK;
}

int ringUnlink(RingNode *node, BsList *list) {
  if (!node) return STATUS_ERR(ST_BAD_ARGS);
  if (list && *list) unlink(node, list);
  return ST_OK;
}

int ringLink(RingNode *node, BsList *list) {
  if (!node) return STATUS_ERR(ST_BAD_ARGS);
  return bslistAppend(node, list);
}

int ringCount(const Ring *ring) { return ring ? bslistCount(ring->used) : 0; }

int ringReverse(Ring *ring) {
  if (ring) bslistReverse(&ring->used);
  return ST_OK;
}

void *ringGetAt(const Ring *ring, int index) {
  if (!ring || !ring->used) return nullptr;
  RingNode *first = head(ring->used);
  RingNode *node = first;
  for (int i = 0; i < index; ++i) {
    node = node->next;
    // Coming back to the head means the index is past the end: with three records, index 2 gives
    // the last and index 3 gives null.
    if (node == first) return nullptr;
  }
  return node->data;
}

int ringIndexOf(const RingNode *node, const Ring *ring) {
  if (!ring || !ring->used || !node) return -1;
  const RingNode *first = head(ring->used);
  const RingNode *at = first;
  int index = 0;
  do {
    if (at == node) return index;
    at = at->next;
    ++index;
  } while (at != first);
  return -1;
}

int ringMergeInto(Ring **source, Ring **destination) {
  if (!source || !destination || !*source || !*destination || *source == *destination)
    return STATUS_ERR(ST_BAD_ARGS);
  Ring *from = *source;
  Ring *to = *destination;
  // Spare blocks change rings too and will be refilled with the destination's record size, so the
  // sizes must agree.
  if (from->elemSize != to->elemSize) return STATUS_ERR(ST_BAD_ARGS);
  if (from->used) bslistAppendList(from->used, &to->used);
  if (from->spare) bslistAppendList(from->spare, &to->spare);
  // Both lists must be cleared before ringFree, which would otherwise free nodes the destination
  // now holds. The source's extra list is not moved and is freed with it.
  from->used = nullptr;
  from->spare = nullptr;
  ringFree(source);
  return ST_OK;
}

int ringTransfer(Ring *source, Ring *destination) {
  if (!source || !destination) return STATUS_ERR(ST_BAD_ARGS);
  if (source == destination) return ST_OK;
  if (source->elemSize != destination->elemSize) return STATUS_ERR(ST_BAD_ARGS);
  if (source->used) bslistAppendList(source->used, &destination->used);
  if (source->spare) bslistAppendList(source->spare, &destination->spare);
  // The source stays usable as an empty ring and keeps its extra list and tag.
  source->used = nullptr;
  source->spare = nullptr;
  return ST_OK;
}

int ringCopy(const Ring *source, Ring **out) {
  if (!source || !out) return STATUS_ERR(ST_BAD_ARGS);
  Ring *copy = nullptr;
  int status = createRing(source->elemSize, &copy);
  if (status != ST_OK) return status;
  if (source->used) {
    const RingNode *first = head(source->used);
    const RingNode *node = first;
    do {
      // Records are copied byte for byte, so pointers inside them are shared with the source.
      // Spares, tag and extra list are not copied.
      status = ringAppend(copy, node->data);
      if (status != ST_OK) {
        ringFree(&copy);
        return status;
      }
      node = node->next;
    } while (node != first);
  }
  *out = copy;
  return ST_OK;
}
