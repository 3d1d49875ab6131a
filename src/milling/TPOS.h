#pragma once
// Tool positioning ("drop cutter"): how high the tool tip stands on a tool axis when the tool
// just touches a vertex, a plane, an edge or the part mesh. The contact routines work in a frame
// whose z axis is the tool axis, the tool coming from +z; the tip is the lowest point of the tool
// on its axis, and callers keep the highest contact. Cutter kinds 1 flat, 2 ball, 3 bull-nose,
// 4 ball with a shoulder, 5-7 the tapered flat, ball and bull-nose (tip shape of radius Rt plus
// flank and top rim, the higher contact kept); other kinds touch nothing and succeed. None of the
// contact routines fails on geometry or checks its pointers.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"

struct GeomSet;
struct Grid;
struct MillTool;

// The tip position of the tool touching a surface at `contact` whose unit normal there is
// `normal` (pointing from the surface towards the tool). Flat: the point moved by the radius along
// the normal's XY direction (the point itself when that direction is shorter than 1e-6). Ball: the
// point moved by the radius along the normal, then down by the radius. Bull-nose: moved by the
// corner radius along the normal, down by the corner radius, and out by (radius - corner radius)
// along the normal's XY direction. The tapered kinds touch with their tip shape (outer radius Rt)
// where the normal's z is above the sine of the taper angle, with the flank's lower rim (radius
// R, height hb) where it equals it, and with the rim at the top of the flutes on walls steeper
// than the taper. Kinds given by a profile touch with the profile point that meets the surface
// first. 0; -2 for null arguments, a kind without a contact rule or a profile kind without its
// outline.
int TPOSGetContactOffset(const MillTool *tool, const Point3 *contact, const Point3 *normal, Point3 *out);

// The query and result record of a tool drop: where the drop is asked, what the tool found.
struct ProjPoint {
  Point3 query;          // where the drop is asked (3-axis drops use x and y)
  Point3 direction;      // radial unit direction of a fourth-axis drop
  Point3 tip;            // result: the tool tip position
  Point3 contact;        // result: where the tool touches the part
  Point3 normal;         // result: outward unit normal of the part at the contact
  void *entity;          // the touched mesh triangle, edge or vertex
  int16_t contactKind;   // 1 face, 2 edge, 3 vertex
  int32_t state;         // 1 after a drop; 2 and 3 the two sides of a located discontinuity
  int32_t flags;         // PROJ_POINT_CONTACT when the result fields are valid
};

enum : int32_t { PROJ_POINT_CONTACT = 0x10 };

// Vertex contact on the axis through (axis->x, axis->y): toolPosition = (x, y, tip z), the z
// -DBL_MAX when the vertex is out of reach. *flag is always 1; returns 0.
int TPOSVRTDropOnVertex(const Point3 *axis, const MillTool *tool, const Point3 *vertex, Point3 *toolPosition,
                        int *flag);
// Contact with the plane through planePoint: the normal is first turned up in place (all three
// components negated when its z is negative). *flag 1 with contact and toolPosition written, or 0
// (vertical plane for the shape) with toolPosition = the axis point itself; does not test whether
// the contact lies inside any triangle. Returns 0.
int TPOSPLNDropOnPlane(const Point3 *axis, const MillTool *tool, const Point3 *planePoint, Point3 *normal,
                       Point3 *contact, Point3 *toolPosition, int *flag);
// Contact with the segment first-second: *kind 0 none, 1 at the first end, 2 at the second, 3
// inside (grazing contacts report 2). contact and toolPosition are written only with a contact.
// Returns 0.
int TPOSLINDropOnEdge(const Point3 *axis, const MillTool *tool, const Point3 *first, const Point3 *second,
                      Point3 *contact, Point3 *toolPosition, int *kind);
// The part's outward unit normal at the contact of a tool placed with its tip at `tip`; left
// unchanged for kinds without a rule. Returns 0.
int TPOSGetContactNormal(const MillTool *tool, const Point3 *tip, const Point3 *contact, Point3 *normal);
int TPOSCONTSetContactNormal(const MillTool *tool, const Point3 *tip, const Point3 *contact, Point3 *normal);

// Kinds of OffsetCrossing::entityKind and ProjPoint::contactKind.
enum : int16_t {
  TPOS_CROSS_VERTEX = 1,
  TPOS_CROSS_EDGE = 16,
  TPOS_CROSS_TRIANGLE = 256,
};
enum : int16_t {
  PROJ_CONTACT_FACE = 1,
  PROJ_CONTACT_EDGE = 2,
  PROJ_CONTACT_VERTEX = 3,
};

// Where a move crosses the XY footprint of one offset entity of the part.
struct OffsetCrossing {
  ProjPoint entry;         // tip: XY crossing point (triangles: the offset surface's height there);
  ProjPoint exit;          // triangles: contact = the mesh triangle's point, entity = the crossed side
  double entryParameter;   // along the move, 0 at its start, 1 at its end
  double exitParameter;
  void *meshEntity;        // the triangle, edge or vertex the offset belongs to
  int16_t entityKind;      // TPOS_CROSS_*
  void *offsetRecord;      // the TriangleOffset, EdgeOffset or VertexOffset
};

// The crossings of one move filed into buckets along it.
struct TipSegments {
  double spacing;          // requested bucket length
  double bucketStep;       // 1 / bucketCount, as a fraction of the move
  Point3 start, end;
  PtrArray **buckets;      // bucketCount arrays of OffsetCrossing pointers
  int32_t bucketCount;     // ceil(3D move length / spacing), at least 1
};

// Buckets for the move start-end: ceil(length / spacing) (a remainder above 1e-14 makes one more),
// at least 1. -2 for null arguments, a spacing that is not positive and finite or more buckets
// than an int holds; -7 (nothing kept) without memory.
int TPOSCreateTipSegments(const Point3 *start, const Point3 *end, double spacing, TipSegments **out);
// Frees the buckets and the record, nulls the pointer; null address or pointer: nothing.
void TPOSFreeTipSegments(TipSegments **segments);
// Empties every bucket. Nothing for null.
void TPOSResetTipSegments(TipSegments *segments);
// Empties the buckets, stores start and end, files each crossing of the array (OffsetCrossing
// elements; the buckets point into the array, which must outlive them) into buckets j0..j1 with
// j0 = trunc(t0 / step - 1e-14) >= 0, j1 = min(count - 1, trunc(t1 / step + 1e-14)). A null array
// does nothing; -2 for a null record; -7 without memory.
int TPOSFillTipSegments(const Point3 *start, const Point3 *end, const ElemArray *crossings, TipSegments *segments);
// The crossings of the move with the collected offset entities (GridHit elements from
// GRIDCollectInRange; each handled once, marked with GridHit bit 2) appended to `crossings`
// (OffsetCrossing elements), which is emptied first. A move shorter than 1e-14 in XY has none.
// Null arrays do nothing (0); -2 for arrays of other elements or no tool; -7 without memory.
int TPOSIntersectMoveWithOffsets(const Point3 *start, const Point3 *end, const MillTool *tool, ElemArray *entities,
                                 ElemArray *crossings);
// The highest tip at the query point of the move filed in `segments`: out->flags gets
// PROJ_POINT_CONTACT with tip (plus the tool's allowance), contact, normal, entity and contact
// kind; without a contact the out record keeps its result fields and the flag is clear. `grid` is
// not read (every caller passes null). out may be the query. -2 without tool, query, part, tip
// segments or out; 0 otherwise.
int TPOSDropTool(const MillTool *tool, const ProjPoint *query, GeomSet *part, Grid *grid, const TipSegments *segments,
                 ProjPoint *out);
// The drop along the unit direction `axis` (from the part towards the tool) through the query
// point, over the triangles of `triangles` (MeshTriangle pointers; null: every triangle of the
// part's meshes). A tip that would pass below the floor point (in the axis frame) stands on the
// floor without the contact flag. -2 without tool, query or out, or with neither part nor list.
int TPOSDropAlongAxis(const ProjPoint *query, const Point3 *axis, const Point3 *floorPoint, const MillTool *tool,
                      GeomSet *part, const PtrArray *triangles, ProjPoint *out);
// 1 when the record touches an edge flagged as silhouette (4), or a vertex with such an edge; else 0.
int TPOSIsSilhouetteContact(const ProjPoint *point);
