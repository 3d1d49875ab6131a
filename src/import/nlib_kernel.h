#pragma once
// What the NURBS import modules share of the kernel: its context and its failure test, and a
// pointer ring made on first use. Not a public interface.

#include "core/ring.h"
#include "core/stack.h"
#include "core/status.h"
#include "platform/nurbs/nlib.h"

// The kernel context of a geometry context; null without one.
inline NkContext *kernelOf(const stacks *context) {
  return context == nullptr ? nullptr : static_cast<NkContext *>(context->kernel);
}

// A kernel result code reports a failure in its low 16 bits.
inline bool kernelFailed(int code) { return (code & 0xFFFF) != 0; }

// Appends the pointer to *ring, made when null.
inline int appendPointer(void *p, Ring **ring) {
  if (*ring == nullptr) {
    const int status = ringCreate(sizeof(void *), ring);
    if (status != ST_OK) return status;
  }
  return ringAppend(*ring, &p);
}
