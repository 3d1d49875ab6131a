#pragma once
// Turning's nest helper shared by the region offsets and the finishing driver.

#include "core/bs.h"
#include "trace/trace.h"

// Moves the traces of the list into new nest nodes appended to *nest, which owns them then; the
// list is left empty. On a failure the list keeps its traces and *nest is unchanged.
int TraceTurningAdoptAsNodes(TraceList *list, BsList *nest);
