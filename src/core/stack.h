#pragma once
// Last-in first-out stores of fixed-size records, and the merge of the NURBS kernel's free lists
// between two kernel memory contexts.

#include <cstdint>

#include "core/bslist.h"
#include "core/ring.h"

struct Stack {
  BsList items;      // RingNodes from the bottom (head) to the top (tail)
  BsList spare;      // popped nodes with their blocks, reused by the next pushes
  int32_t elemSize;  // bytes per record, > 0
  RingNode *top;     // the tail of items; null when the stack is empty
};

enum { NURBS_STACK_COUNT = 37 };

// The NURBS kernel's memory context. The free-list heads must stay the first fields, in this
// order: the kernel addresses them by position. Each head is the first block of a singly linked
// list whose blocks hold the address of the next block in their first word (null ends it).
struct stacks {
  void *heads[NURBS_STACK_COUNT];
  void *kernel;  // the kernel's own state of this context
};

int stackCreate(int elemSize, Stack **out);
int stackPush(Stack *stack, const void *record);
int stackPop(Stack *stack, void *record);  // 1 with the top record copied out, 0 when empty
void stackClear(Stack *stack);
void stackFree(Stack **stack);

// Appends each of the source's free lists to the destination's and empties the source's heads.
void stackMergeNurbsStacks(stacks *source, stacks *destination);
void stackWalkNurbsStacks(stacks *context);
