#pragma once
// Pools of fixed-size records kept in order on a used list. Released records wait on a spare
// list with their blocks and are handed out again before anything new is allocated.

#include <cstddef>
#include <cstdint>

#include "core/bslist.h"

// A record on a ring's or stack's lists: the two links of a BsNode, then the block it owns.
// Node and block are one allocation (the block lies behind the node); the block is never freed
// on its own. Nodes of kRingstoreRecordBytes-byte records (trace points) come from the ring
// store and are freed by ringFreeNode or with their ring only; for other sizes std::free of the
// node frees both as well.
struct RingNode {
  RingNode *next;
  RingNode *prev;
  void *data;  // block of the owner's elemSize bytes, zero-filled when the node is new
};
static_assert(offsetof(RingNode, next) == offsetof(BsNode, next) &&
                  offsetof(RingNode, prev) == offsetof(BsNode, prev),
              "RingNode must begin with the links of a BsNode");

struct Ring {
  BsList used;       // RingNodes of the records in order; the head is the first record
  BsList spare;      // released nodes with their blocks; first released, first reused
  int32_t elemSize;  // bytes per record, > 0
  int32_t tag;       // the owner's word; no ring operation reads or changes it
  BsList extra;      // the owner's further nodes; freed with the ring
  // The owner's free of the extra list, for nodes whose blocks the ring must not free itself;
  // null: every extra node is a RingNode whose block and node are freed.
  void (*freeExtra)(BsList *extra);
};

int ringCreate(int elemSize, Ring **out);
// The nodes of *spares pass to the new ring, which takes them as its spare list; *spares is
// then set to null so the earlier owner cannot free them again.
int ringCreateWithSpares(int elemSize, BsList *spares, Ring **out);
int ringCreatePrealloc(int elemSize, int n, Ring **out);
// A self-linked node with a zero-filled block of elemSize bytes, on no list.
int ringCreateNode(int elemSize, RingNode **out);
// Frees a node that is on no list, with its block; *node is set to null.
void ringFreeNode(RingNode **node);
// Frees the records, the nodes, the extra list (through freeExtra when set) and the ring.
void ringFree(Ring **ring);
void ringReleaseAll(Ring *ring);

int ringPrepend(Ring *ring, const void *record);
int ringAppend(Ring *ring, const void *record);
int ringInsertAfter(RingNode *node, Ring *ring, const void *record);

int ringReleaseNode(RingNode *node, Ring *ring);
int ringReleaseFoundNode(RingNode *node, Ring *ring);
int ringDetachNode(RingNode *node, BsList *list);
int ringUnlink(RingNode *node, BsList *list);
int ringLink(RingNode *node, BsList *list);

int ringCount(const Ring *ring);
int ringReverse(Ring *ring);
void *ringGetAt(const Ring *ring, int index);
int ringIndexOf(const RingNode *node, const Ring *ring);

int ringMergeInto(Ring **source, Ring **destination);
int ringTransfer(Ring *source, Ring *destination);
int ringCopy(const Ring *source, Ring **out);
