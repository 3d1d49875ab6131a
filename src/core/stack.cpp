/*
 * Keeps fixed-size records in nodes that move between two lists, so that a push after a pop or a
 * clear reuses a node instead of creating one. Push and pop work at the tail of items and keep top
 * on it, and nodes are released only by stackFree. The kernel functions work on raw blocks instead
 * and follow the address in each block's first word.
 */
#include "core/stack.h"

#include <cstdlib>
#include <cstring>

#include "core/status.h"

namespace {

void freeNodes(BsList *list) {
  void *record = nullptr;
  while (*list && bslistPopHead(list, &record) == ST_OK) {
    auto *node = static_cast<RingNode *>(record);
    ringFreeNode(&node);
  }
}

// The next block of a kernel free list: the address held in the block's first word.
inline void *nextBlock(void *block) {
  void *next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

}  // namespace

int stackCreate(int elemSize, Stack **out) {
  if (elemSize <= 0 || !out) return STATUS_ERR(ST_BAD_ARGS);
  auto *stack = static_cast<Stack *>(std::calloc(1, sizeof(Stack)));
  if (!stack) return STATUS_ERR(ST_NO_MEMORY);
  stack->elemSize = elemSize;
  *out = stack;
  return ST_OK;
}

int stackPush(Stack *stack, const void *record) {
  if (!stack || !record) return STATUS_ERR(ST_BAD_ARGS);
  RingNode *node = nullptr;
  if (stack->spare) {
    void *taken = nullptr;
    bslistPopHead(&stack->spare, &taken);
    node = static_cast<RingNode *>(taken);
  } else {
    const int status = ringCreateNode(stack->elemSize, &node);
    if (status != ST_OK) return status;
  }
  std::memmove(node->data, record, static_cast<size_t>(stack->elemSize));
  bslistAppend(node, &stack->items);
  stack->top = node;
  return ST_OK;
}

int stackPop(Stack *stack, void *record) {
  if (!stack || !stack->top) return 0;
  RingNode *node = stack->top;
  if (record) std::memmove(record, node->data, static_cast<size_t>(stack->elemSize));
  bslistUnlink(node, &stack->items);
  bslistAppend(node, &stack->spare);
  // The head's prev is the list's tail, so the new top is found without a walk.
  stack->top = stack->items ? static_cast<RingNode *>(stack->items)->prev : nullptr;
  return 1;
}

void stackClear(Stack *stack) {
  if (!stack || !stack->items) return;
  bslistAppendList(stack->items, &stack->spare);
  stack->items = nullptr;
  stack->top = nullptr;
}

void stackFree(Stack **stack) {
  if (!stack || !*stack) return;
  freeNodes(&(*stack)->items);
  freeNodes(&(*stack)->spare);
  std::free(*stack);
  *stack = nullptr;
}

void stackMergeNurbsStacks(stacks *source, stacks *destination) {
  // Merging a context with itself would tie each list into a loop and then drop its head.
  if (!source || !destination || source == destination) return;
  for (int i = 0; i < NURBS_STACK_COUNT; ++i) {
    void *head = source->heads[i];
    if (!destination->heads[i]) {
      destination->heads[i] = head;
    } else if (head) {
      void *last = destination->heads[i];
      while (void *next = nextBlock(last)) last = next;
      // Writes the source's first block into the last block's empty link; the source list's own
      // null then ends the joined list.
      std::memcpy(last, &head, sizeof head);
    }
    // Cleared in both cases, or two contexts would hand out the same blocks.
    source->heads[i] = nullptr;
  }
}

void stackWalkNurbsStacks(stacks *context) {
  if (!context) return;
  for (void *head : context->heads) {
    void *last = head;
    while (last) {
      void *next = nextBlock(last);
      if (!next) break;
      last = next;
    }
  }
}
