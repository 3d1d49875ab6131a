#pragma once
// Region loop nesting: wraps the loops of a pass record into TraceNest nodes and builds the
// containment tree the pass builders walk.

struct PassRecord;

// Appends one node per loop of record->loops, in order, to record->nest; the node points to the
// loop's own trace. Does not build the tree. -9 for a null record, -7 without memory (nodes
// already appended stay).
int tahnestLinkLoops(PassRecord *record);
// tahnestLinkLoops, then tracenestBuild on the nest list; nothing for an empty loop list.
int tahnestBuildLevel(PassRecord *record);
// tahnestBuildLevel for every record of the ring starting at `first`; stops at the first failure.
int tahnestLinkLevels(PassRecord *first);
// As tahnestLinkLoops into record->secondNest, each node holding a copy of the loop that the
// second nest list owns.
int tahnestCopyLoops(PassRecord *record);
