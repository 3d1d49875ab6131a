#pragma once
// The toolpath editor's selection of a cutter-location list and the edits on it.
//
// A selection is a Ring of ClsSelection entries in toolpath order, taken in pairs: entries 0 and
// 1 bound the first selected stretch, 2 and 3 the second, and so on; an odd last entry bounds
// nothing. An entry's position lies on the move that starts at its record. `mark` values of
// records: CLS_MARK_PICKED (picked in the view), CLS_MARK_INSERTED (point inserted at a
// selection boundary).

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "trace/trace.h"

struct ClsList;
struct ClsRecord;
struct ClsCircle;

enum : int { CLS_MARK_PICKED = 4, CLS_MARK_INSERTED = 16 };

struct ClsSelection {
  ClsRecord *record;
  Point3 position;
};

// Appends an entry. -2 for a null record or ring.
int clsAddSelection(ClsRecord *record, const Point3 *position, Ring *selection);
// Turns the first pick (entries 0 and 1, or entry 0 twice) into a range: {first record,
// segmentEnd} when segmentEnd follows it, else {segmentStart, second record} when segmentStart
// precedes that; entries at their records' own positions. The selection is emptied first; -2
// when it was empty, names no record, or neither pick is found.
int clsExtendSelection(const ClsList *list, Ring *selection, ClsRecord *segmentStart, ClsRecord *segmentEnd);
// Selects the stretches inside an outline given in world coordinates, with the list's positions
// taken in the view's local frame: the ends of the toolpath when inside, and every crossing of a
// move with the outline in order along the move. *firstIndex (may be null), when 0, receives the
// record number of the first crossed move. The outline comes back unchanged, also on failure.
// A null list does nothing.
int clsSelectMoves(const PlaneFrame *view, Trace *outline, const ClsList *list, Ring *selection, int *firstIndex);
// The complement: the first and last point records are added where the selection does not start
// or end at them, removed where it does. -9 for a null list or ring or an empty selection.
int clsIsolateSelection(const ClsList *list, Ring *selection);
// Every entry off its record's position gets a point record of its own (a copy of the record at
// the entry's position, marked CLS_MARK_INSERTED) inserted right after the record; several on
// one move stay in order. Afterwards every entry is at its record's position.
int clsApplyEditedPoints(Ring *selection, ClsList *list);
// Moves each stretch by dz (to z when absolute is nonzero): a copy of the stretch start stays
// behind unless it is the first point, a copy of its end stays behind unless it is the last
// point, and arcs between moved points move with them. *changed (may be null) is 1 when a
// position changed. A null list does nothing.
int clsMoveSelectionZ(int absolute, Ring *selection, ClsList *list, double dz, double z, int *changed);
// Appends one TraceList node per stretch to `curves`: its points in order, each arc as its
// middle point flagged as an arc point.
int clsSelectionToCurves(Ring *selection, BsList *curves);
// The point halfway along the arc from start to end, counter-clockwise about the arc's axis.
// -2 when start or end lies within 1e-6 of the centre.
int clsArcMidPoint(const Point3 *start, const Point3 *end, const ClsCircle *arc, Point3 *middle);
// From *index on, the next complete pair of entries: 1 with their points and records and *index
// raised by 2; 0 when none is left.
int clsNextSelectionPair(const Ring *selection, const ClsList *list, Point3 *a, Point3 *b, ClsRecord **recordA,
                         ClsRecord **recordB, int *index);

// Nearest move to a window position: of the point records, projected with displayWorldToScreen,
// the one at the smallest max(|dx|, |dy|) below 100000 (the first of equal ones). Without one
// *distance is DBL_MAX and *position unchanged. Always 0.
int clsFindNearestMove(const ClsList *list, int x, int y, Point3 *position, double *distance);

// The same search over an index built once for a list and a view; rebuild it when either
// changes. The answers equal those of clsFindNearestMove.
struct ClsMoveIndex;
int clsMoveIndexCreate(const ClsList *list, ClsMoveIndex **out);   // -2 for null out, -7
void clsMoveIndexFree(ClsMoveIndex **index);
int clsMoveIndexFindNearest(const ClsMoveIndex *index, int x, int y, Point3 *position, double *distance);
