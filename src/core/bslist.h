#pragma once
// Circular doubly linked lists of caller-defined records. Every record that can sit on a
// list begins with a BsNode; a list is the address of a pointer to its head (null = empty).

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
