#pragma once
// Standard mesh shapes and the walks that turn a mesh back into curves (part of module mesh).
//
// Shapes: blocks, a parting plane, a floor, a quad, extruded walls, a cylinder and a solid of
// revolution, each built with meshCreate/meshAddTriangle and finished with meshBuildTopology
// (which recomputes the normals from the corner order). A shape that fails frees its partial
// mesh and stores nothing.
//
// Walks: the outlines of flat horizontal areas, the chains of feature edges and plane sections.
// They append traces of plain points (flags 0) in new list nodes (stamp and words zero); a closed
// trace repeats its first point. They use bit 2 of the triangles' and edges' flags as their mark
// and leave it clear on every return; traces appended before a failure stay on the list.
//
// Status: 0, -2 (null or invalid argument), -7 (no memory), -33 (tolerance below 1e-6), or the
// status of a callee.

#include "core/bs.h"
#include "trace/trace.h"

struct Mesh;

// "Stock Mesh", 12 triangles: the box (corners in either order) widened by margin x on both X
// sides, margin y on both Y sides and margin z at the top only. Top, y0 side and x1 side face
// outward; bottom, y1 side and x0 side inward. A null margin is no margin. -2 for a null box.
int meshCreateBlock(const BBox *box, const Point3 *margin, Mesh **out);
// "Parting Plane Mesh", 2 triangles: the box's XY rectangle at its mid height. -2 for a null box.
int meshCreatePartingPlane(const BBox *box, Mesh **out);
// "Stock Mesh", 2 triangles: the XY rectangle widened by margin x and y on both sides, at the
// box's lowest z. -2 for a null box.
int meshCreateFloor(const BBox *box, const Point3 *margin, Mesh **out);
// "Stock Mesh", 2 triangles (p0, p1, p2) and (p2, p3, p4) over four corners whose fifth point
// repeats the first. -2 for null.
int meshCreateQuad(const Point3 corners[5], Mesh **out);
// "ExtrusionMesh": two triangles per segment of the outline swept by height x direction (points
// closer than 1e-6 to the previous one are skipped; arcs are taken as their points); no caps.
// -2 for a null outline or direction; 0 and nothing stored for an outline without points.
int meshCreateExtrusion(const Trace *outline, const Point3 *direction, double height, Mesh **out);
// "Cylinder Stock Mesh": closed cylinder over the circle of the radius about centre in the plane
// normal to axis (angle 0 along xDirection), up to centre + length x axis, faceted at the
// machining tolerance (entry 7). -2 for null arguments, -33 for a machining tolerance below 1e-6,
// the circle's failure for perpendicular or null directions.
int meshCreateCylinder(const Point3 *centre, const Point3 *xDirection, const Point3 *axis, double length,
                       double radius, Mesh **out);
// "Revolved Mesh": the planar profile turned a full turn about the axis through axisPoint.
// Sector angle: pi/10 when 10 tolerance > the largest radius R, else the smaller of
// acos((R - tolerance) / R) and pi/10, rounded to a whole number of sectors. Triangles that give
// no normal (at points on the axis) are skipped. -2 for null arguments, a profile not planar
// within the tolerance or an axis outside the profile's plane; -33 for a tolerance below 1e-6 (or
// not finite); -7 when the triangle count does not fit a mesh.
int meshCreateRevolved(double tolerance, const Trace *profile, const Point3 *axisPoint, const Point3 *axis,
                       Mesh **out);

// One closed trace per outline of each area of horizontal triangles (|normal z| within 1e-6 of
// 1), chained at 1e-14. -2 for a null mesh or list address.
int meshExtractFlatRegions(Mesh *mesh, TraceList *out);
// Mode 1: the chains of the feature edges (border edges and sharp edges) at 1e-14; any other
// mode appends nothing. -2 for a null mesh or list address.
int meshExtractEdgeCurves(int mode, Mesh *mesh, TraceList *out);
// Section curves with the plane through point normal to normal: the cut segments of the
// triangles, duplicates within 1e-6 dropped, chained at 1e-6 (a chain grows at its end, then at
// its start, so an open section is one trace whatever the order of its segments); then every
// trace of the whole list shorter than 1e-6 is removed. -2 for a null mesh, list address, point or normal, or a normal
// of length 1e-14 or less.
int meshSliceWithPlane(const Point3 *point, const Point3 *normal, Mesh *mesh, TraceList *out);
