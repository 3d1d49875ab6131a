/*
 * Edits circular doubly linked lists in place by rewriting the links inside the records, without
 * allocating anything. A list is only its head pointer, and the tail is found as the record before
 * the head, so adding at either end takes constant time. Four small helpers do most of the
 * relinking, and removed records come back linked to themselves, ready for another list. No
 * function checks that a record belongs to the list it is given with; the caller must ensure it,
 * and must not insert a record that is still linked elsewhere.
 */
#include "core/bslist.h"

#include <cstdlib>

#include "core/status.h"

namespace {

// The cast works only because the two links are the first members of every record.
inline BsNode *N(void *record) { return static_cast<BsNode *>(record); }

inline void selfLink(void *record) {
  N(record)->next = record;
  N(record)->prev = record;
}

// Links a node between `before` and `after` (neighbours, possibly the same record).
inline void linkBetween(void *node, void *before, void *after) {
  // With a one-record list, before and after are the same record, and these four writes still form
  // a correct circle of two.
  N(node)->prev = before;
  N(node)->next = after;
  N(before)->next = node;
  N(after)->prev = node;
}

// Takes a node out of the list headed by *head, moving or clearing the head as needed.
inline void unlinkFrom(void *node, void **head) {
  // The head has to move first, while the node still has its neighbours; after selfLink its next
  // would be itself.
  if (node == *head)
    *head = (N(node)->next == node) ? nullptr : N(node)->next;
  N(N(node)->prev)->next = N(node)->next;
  N(N(node)->next)->prev = N(node)->prev;
  selfLink(node);
}

// Puts the circle headed by `second` behind the tail of the list headed by *head.
inline void appendCircle(void *second, void **head) {
  if (!*head) {
    *head = second;
    return;
  }
  void *first = *head;
  void *firstTail = N(first)->prev;
  // Both tails are read before any link changes, as the writes below overwrite the prev links they
  // come from. The two circles must not share records.
  void *secondTail = N(second)->prev;
  N(firstTail)->next = second;
  N(second)->prev = firstTail;
  N(secondTail)->next = first;
  N(first)->prev = secondTail;
}

}  // namespace

int bslistInsertHead(void *node, BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!node) return ST_OK;
  // Uses the same position as bslistAppend, between tail and head; only moving the head pointer
  // makes the record first.
  if (*list)
    linkBetween(node, N(*list)->prev, *list);
  else
    selfLink(node);
  *list = node;
  return ST_OK;
}

int bslistAppend(void *node, BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!node) return ST_OK;
  if (*list) {
    linkBetween(node, N(*list)->prev, *list);
  } else {
    selfLink(node);
    *list = node;
  }
  return ST_OK;
}

int bslistInsertAfterHead(void *node, BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!node) return ST_OK;
  if (*list) {
    linkBetween(node, *list, N(*list)->next);
  } else {
    selfLink(node);
    *list = node;
  }
  return ST_OK;
}

int bslistSpliceAfterHead(void *secondHead, BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!secondHead) return ST_OK;
  if (!*list) {
    *list = secondHead;
    return ST_OK;
  }
  void *head = *list;
  void *after = N(head)->next;
  // A, B, C with X, Y spliced in becomes A, X, Y, B, C.
  void *secondTail = N(secondHead)->prev;
  N(head)->next = secondHead;
  N(secondHead)->prev = head;
  N(secondTail)->next = after;
  N(after)->prev = secondTail;
  return ST_OK;
}

int bslistAppendList(void *secondHead, BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!secondHead) return ST_OK;
  appendCircle(secondHead, list);
  return ST_OK;
}

int bslistSplitAt(void *node, BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!node || !*list) return ST_OK;
  void *head = *list;
  // Splitting at the head hands over the whole circle and empties the list. Otherwise A, B, C, D
  // split at C leaves A, B, while C heads C, D. The caller's node pointer is then the handle to
  // the second part.
  if (node == head) {
    *list = nullptr;
    return ST_OK;
  }
  void *before = N(node)->prev;
  void *tail = N(head)->prev;
  N(before)->next = head;
  N(head)->prev = before;
  N(tail)->next = node;
  N(node)->prev = tail;
  return ST_OK;
}

int bslistUnlink(void *node, BsList *list) {
  if (!list || !*list) return STATUS_ERR(ST_NULL_REF);
  if (!node) return ST_OK;
  unlinkFrom(node, list);
  return ST_OK;
}

int bslistPopHead(BsList *list, void **node) {
  if (!list || !*list) return STATUS_ERR(ST_NULL_REF);
  if (!node) return STATUS_ERR(ST_BAD_ARGS);
  void *head = *list;
  unlinkFrom(head, list);
  *node = head;
  return ST_OK;
}

int bslistFreeAll(BsList *list) {
  if (!list) return ST_OK;
  while (*list) {
    void *head = *list;
    // Unlinking before freeing keeps the remaining circle intact on each pass. Records must come
    // from the malloc family, and memory they point to is not released.
    unlinkFrom(head, list);
    std::free(head);
  }
  return ST_OK;
}

int bslistRemoveIf(int (*test)(void *record), void (*destroy)(void **record), BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  BsList kept = nullptr;
  // Every record is popped and either destroyed or appended to kept, so survivors keep their
  // order. The caller's list is incomplete until the end, so the callbacks must not use it.
  while (*list) {
    void *record = nullptr;
    int status = bslistPopHead(list, &record);
    if (status != ST_OK) return status;
    if (!test || test(record)) {
      if (destroy)
        destroy(&record);
      else
        std::free(record);
    } else {
      status = bslistAppend(record, &kept);
      if (status != ST_OK) return status;
    }
  }
  *list = kept;
  return ST_OK;
}

int bslistReverse(BsList *list) {
  if (!list || !*list) return ST_OK;
  void *head = *list;
  void *tail = N(head)->prev;
  void *record = head;
  do {
    // The next link is saved before the swap, because afterwards next leads backwards.
    void *next = N(record)->next;
    N(record)->next = N(record)->prev;
    N(record)->prev = next;
    record = next;
  } while (record != head);
  *list = tail;
  return ST_OK;
}

void bslistSetHead(void *node, BsList *list) {
  if (list) *list = node;
}

void bslistPrev(void *node, void **prev) {
  if (prev) *prev = node ? N(node)->prev : nullptr;
}

int bslistCount(void *head) {
  if (!head) return 0;
  int count = 0;
  void *record = head;
  do {
    ++count;
    record = N(record)->next;
  } while (record != head);
  return count;
}

void bslistGetNth(void *head, int n, void **node) {
  if (!node) return;
  *node = nullptr;
  if (!head || n < 0) return;
  void *record = head;
  // Counting starts at 0. Arriving back at the head means n is past the end, so n = 3 on three
  // records gives null.
  for (int i = 0; i < n; ++i) {
    record = N(record)->next;
    if (record == head) return;
  }
  *node = record;
}

int bslistSort(int (*compare)(void *a, void *b), BsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!*list) return ST_OK;
  if (!compare) return STATUS_ERR(ST_BAD_ARGS);
  // Selection sort, with a number of comparisons that grows with the square of the length. Equal
  // records may change order: 2a, 1, 2b becomes 1, 2b, 2a, since the second scan starts at 2b.
  void *remaining = *list;
  void *sorted = nullptr;
  void *start = remaining;
  while (remaining) {
    // The first smallest record in scan order, the scan beginning behind the record taken last.
    void *candidate = start;
    for (void *record = N(start)->next; record != start; record = N(record)->next)
      if (compare(candidate, record) > 0) candidate = record;
    // Must be read before unlinking, which links the candidate to itself.
    void *following = N(candidate)->next;
    unlinkFrom(candidate, &remaining);
    appendCircle(candidate, &sorted);
    start = remaining ? following : nullptr;
  }
  *list = sorted;
  return ST_OK;
}
