#pragma once
// Entry and exit moves of turning passes: an approach and an engage move before a pass, a
// retract and a depart move after it, each a straight two-point trace in the pass group carrying
// its move code (300 approach, 301 engage, 302 retract, 303 depart).
//
// The moves come from the EntryExitMoves block of the approach type (0 outer diameter, 1 inner
// diameter, 2 face). Move kinds: 0 along the pass's tangent, 1 normal to it (the tangent turned
// 90 degrees clockwise), 2 at the block's angle from +x; any other kind adds no move.

#include <cstdint>

#include "trace/trace.h"
#include "trace/tracenest.h"
#include "turning/TPath.h"

// Move codes of pass list entries (TraceListNode::motionType).
enum : int32_t {
  TPATH_CODE_CUT = 101,
  TPATH_CODE_TRANSITION = 102,
  TPATH_CODE_APPROACH = 300,
  TPATH_CODE_ENGAGE = 301,
  TPATH_CODE_RETRACT = 302,
  TPATH_CODE_DEPART = 303,
  TPATH_CODE_PECK_IN = 305,
  TPATH_CODE_PECK_OUT = 306,
};

// The four move functions. The operation type is not read. Nothing is added (0) for a null group,
// an empty pass list, a first (last) entry without points or with code 102, a kind without a move
// or a move shorter than 1e-6. -9 for a null engRet, -2 for an unknown approach type, -7 without
// memory.
// Line F -> P, code 301, before the first entry; P is that entry's start.
int TpathentryexitAddEngage(int operationType, int approachType, const TurnEngRetParams *engRet, TraceGroup *group);
// Line F -> P, code 300, before the first entry (the engage move once it exists).
int TpathentryexitAddApproach(int operationType, int approachType, const TurnEngRetParams *engRet, TraceGroup *group);
// Line P -> F, code 302, after the last entry; P is that entry's end.
int TpathentryexitAddRetract(int operationType, int approachType, const TurnEngRetParams *engRet, TraceGroup *group);
// Line P -> F, code 303, after the last entry (the retract move once it exists).
int TpathentryexitAddDepart(int operationType, int approachType, const TurnEngRetParams *engRet, TraceGroup *group);

// Gives every pass group of the node engage, approach, retract and depart moves. Unless the
// operation type is 106 (groove roughing) the passes are first regrouped one pass a group, so
// that every pass gets its own moves. 0 for a null node or a node without groups; -7 without
// memory (the passes not yet regrouped stay in their old groups on the node).
int TpathentryexitAddAll(int operationType, int approachType, const TurnEngRetParams *engRet, TraceNest *node);

// Entry and exit moves checked against the part. `boundary` is the closed loop the nose centre
// must stay out of (the part offset by the allowance and the nose radius). A move of a group
// that reaches into it is shortened to end before it; a move left shorter than `tolerance` is
// taken out together with the move chained to it (the pass is then reached by a plain link). The
// approach (depart) move follows its engage (retract) move when that one was shortened. *changed
// counts the moves shortened or taken out. 0 and nothing changed for a null boundary or node; -7.
int TpathentryexitKeepOutOfPart(const Trace *boundary, double tolerance, TraceNest *node, int *changed);

// A group that starts straight with its cut (no approach or engage move, e.g. an engage of
// length 0) and whose nose would start in the stock gets an engage along the pass from the
// nearest point behind the start where the nose clears the stock (the stock's outline, closed)
// without reaching into `boundary`; the link then ends outside the material. Searched up to
// two nose radii and `depth` behind the start, never past the stock's end at the chuck (its
// smallest x) less the nose radius; no such point leaves the group as it is. *added
// counts the engage moves added. 0 for a null stock or node; -7.
int TpathentryexitEngageFromOutside(const Trace *stock, const Trace *boundary, double noseRadius, double depth,
                                    double tolerance, TraceNest *node, int *added);

// A group that still starts straight with its cut, the nose in the stock (a pass that begins
// inside the material, e.g. in a region split off below the level above), gets a ramp engage: a
// line that rises from the start, back against the cut direction along the axis
// (`approachType` 0 and 1) or the radius (type 2), away from the part at `rampAngle` (radians,
// the angle of the insert's flatter edge to the floor, so that edge slides along itself instead
// of sinking), up to where the nose clears the stock or `depth` above the start (the level cut
// before). The link's plunge then ends there. A ramp that would reach into `boundary` or past the
// stock's end at the chuck less the nose radius is not made; the group stays as it is. A ramp
// angle not between 0 and a right angle (a round insert plunges) adds nothing. *added counts
// the ramps. 0 for a null stock or node; -2 for an unknown approach type; -7.
int TpathentryexitRampOntoPasses(const Trace *stock, const Trace *boundary, int approachType, double noseRadius,
                                 double depth, double rampAngle, double tolerance, TraceNest *node, int *added);
