#pragma once
// The loop of an open offset of a closed trace when its pieces only cross their neighbours: each
// piece's last segment crosses the next piece's first one once, well inside both, and nothing
// else meets. The loop is the one cutting the pieces at all their crossings and chaining them
// gives (same points, flags, order and start); other cases are left to that general way.

#include "core/bs.h"
#include "trace/trace.h"

// *loop is set to the new loop, or null when the pieces are not such a case. The pieces are
// the list traceOffsetOpen gives for a closed trace, in order. Their points move into the loop
// when it is made (leaving the pieces empty, to be freed); otherwise they are not changed.
int traceOffsetLocalLoop(TraceList pieces, Trace **loop);

// Whether TraceOffsetTraceOneSide tries the loop above first (on by default; tests turn it off
// to compare with the general way).
void traceOffsetSetLocalCuts(int on);
int traceOffsetLocalCuts();
