#pragma once
// Steps of the IGES and STEP import that follow the reading of a file.

struct CurveSet;

// Strokes every kernel curve of the set (NLIBStroke.h; closed when the curve's ends meet; a node
// without a curve of its own gives its pieces joined end to end) at the chordal tolerance (0: the
// machining tolerance) and adds one trace per node, inside the busy state with the progress bar
// "Faceting Curves" stepped once per node. 0 (also for a set without kernel curves, which touches
// nothing); -9 for a null set; -20 when the user aborts (traces added so far stay); otherwise the
// first failing status of a stroke.
int HWInterfaceFacetCurves(double tolerance, CurveSet *set);
