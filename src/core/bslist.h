#pragma once
// Circular doubly linked lists of caller-defined records. Every record that can sit on a
// list begins with a BsNode; a list is the address of a pointer to its head (null = empty).

#include <cstdlib>
#include <vector>

// The two links that begin every record kept on a list.
struct BsNode {
  void *next;
  void *prev;
};

// A list is a pointer to its head record; functions that may change the head take its address.
typedef void *BsList;

int bslistInsertHead(void *node, BsList *list);
int bslistAppend(void *node, BsList *list);
int bslistInsertAfterHead(void *node, BsList *list);
int bslistSpliceAfterHead(void *secondHead, BsList *list);
int bslistAppendList(void *secondHead, BsList *list);
int bslistSplitAt(void *node, BsList *list);
int bslistUnlink(void *node, BsList *list);
int bslistPopHead(BsList *list, void **node);
int bslistFreeAll(BsList *list);
int bslistRemoveIf(int (*test)(void *record), void (*destroy)(void **record), BsList *list);
int bslistReverse(BsList *list);
void bslistSetHead(void *node, BsList *list);
void bslistPrev(void *node, void **prev);
int bslistCount(void *head);
void bslistGetNth(void *head, int n, void **node);
int bslistSort(int (*compare)(void *a, void *b), BsList *list);

// Typed helpers over lists of records of type T (a record that begins with next/prev links).

// The records of the list from the head on; empty for an empty list.
template <typename T>
std::vector<T *> bslistRecords(BsList list) {
  std::vector<T *> records;
  if (!list) return records;
  auto *head = static_cast<T *>(list);
  T *n = head;
  do {
    records.push_back(n);
    n = n->next;
  } while (n != head);
  return records;
}

// Calls f(record) for every record from the head on. The next record is taken before the call,
// so f may unlink or free the record it is given (not the others).
template <typename T, typename F>
void bslistForEach(BsList list, F f) {
  if (!list) return;
  auto *head = static_cast<T *>(list);
  T *n = head;
  do {
    T *following = n->next;
    f(n);
    n = following;
  } while (n != head);
}

// As bslistForEach, with f returning a status: stops at the first that is not 0 and returns it.
template <typename T, typename F>
int bslistForEachUntil(BsList list, F f) {
  if (!list) return 0;
  auto *head = static_cast<T *>(list);
  T *n = head;
  do {
    T *following = n->next;
    if (const int status = f(n); status != 0) return status;
    n = following;
  } while (n != head);
  return 0;
}

// Takes the head record off the list, linked to itself; null for an empty list.
template <typename T>
T *bslistPop(BsList *list) {
  void *record = nullptr;
  if (!list || !*list || bslistPopHead(list, &record) != 0) return nullptr;
  return static_cast<T *>(record);
}

// A zero-filled record (calloc) linked to itself; null when memory runs out. Free with std::free.
template <typename T>
T *bslistNewRecord() {
  auto *record = static_cast<T *>(std::calloc(1, sizeof(T)));
  if (record) record->next = record->prev = record;
  return record;
}
