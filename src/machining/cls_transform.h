#pragma once
// Transforms of whole cutter-location lists in place: translate, rotate, mirror, scale, mapping
// between a frame and world coordinates, and the shifts of the programmed tool point (a milling
// tool's corner radius, a turning insert's tip offset). Positions of point records, their tool
// axes, and the centres, axes and radii of arc records change; every other record is left alone.
// A null list does nothing and gives 0 unless said otherwise.

#include "core/bs.h"

struct ClsList;
struct MillTool;
struct Mop;
struct TurnTool;

// Adds v to every position and arc centre. -2 for a null vector.
int clsTranslate(ClsList *list, const Point3 *v);
// Rotates by `angle` radians counter-clockwise about the line through `point` along `axis` (any
// length; it is normalised). Tool and arc axes turn with the positions. An angle of exactly 0
// does nothing. -2 for a null list, point or axis, an axis shorter than 1e-14 or an angle that is
// not a finite number.
int clsRotate(ClsList *list, const Point3 *point, const Point3 *axis, double angle);
// Mirrors in the coordinate plane through `point`: 0 XY, 1 XZ, 2 YZ; another value does nothing.
// Tool axes have the mirrored component negated; arc axes are mirrored and reversed, so each arc
// still runs from its start to its end. -2 for a null point.
int clsMirror(ClsList *list, int plane, const Point3 *point);
// Scales about the origin; a factor <= 0 counts as 1, and all three 1 do nothing. A uniform
// factor scales arc radii too; unequal factors first replace the arcs by points at the
// machining tolerance (the status of that replacement is returned, nothing scaled on failure).
int clsScale(ClsList *list, double sx, double sy, double sz);
// toWorld nonzero: p -> origin + p.x X + p.y Y + p.z Z, axes a -> a.x X + a.y Y + a.z Z;
// zero: the inverse for orthonormal axes. Nothing for a null frame.
void clsTransformByFrame(int toWorld, const PlaneFrame *frame, ClsList *list);
// Moves the list by the tool's corner radius along +Z (-Z when flag is nonzero); nothing when the
// radius is not above 1e-14. -2 for a null tool.
int clsShiftByCornerRadius(int flag, const MillTool *tool, ClsList *list);
// *offset = 0; then, unless flag is nonzero or the tip radius is not above 1e-14, moves the list
// by the insert's tip offset for the operation's approach type and returns it in *offset.
// -2 for a null tool, or a null operation or one without turning parameters when a shift is due.
int clsShiftByTurnToolTip(int flag, const Mop *op, const TurnTool *tool, Point3 *offset, ClsList *list);
