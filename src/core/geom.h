#pragma once
// Geometry sets: the surface half of a part's or a stock's geometry. A set owns the meshes of one
// source, the NURBS bodies and surfaces they were faceted from, the kernel memory that holds
// those, the box of all meshes, a change stamp and the visit counter of the tool-positioning
// walks. Every operation that adds or moves meshes renews the stamp and leaves the box covering
// the meshes; NURBS records do not enter the box.
//
// All functions return a status (0, -2 invalid argument, -7 out of memory, -17 write failure,
// -20 user abort, or a callee's status) unless they say otherwise.

#include <cstdint>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/stack.h"
#include "trace/trace.h"

struct Mesh;

// Source kinds.
enum : int32_t {
  GEOM_KIND_OTHER = 0,        // block, parting plane and extrusion shapes, IGES, STEP, stock copies
  GEOM_KIND_ASCII_STL = 1,
  GEOM_KIND_BINARY_STL = 2,
  GEOM_KIND_RAW = 6,
  GEOM_KIND_3DM = 7,
  GEOM_KIND_DXF = 8,
  GEOM_KIND_VRML = 9,
  GEOM_KIND_VEXOR = 13,
  GEOM_KIND_VEXOR_ALT = 14,
  GEOM_KIND_TURNED = 99,      // cylinder and revolved stock shapes
};

// GeomSet::flags bits.
enum : int32_t {
  GEOM_FLAG_OUTLINES_MARKED = 0x1,   // the outline edges seen from above carry edge flag 4
};

struct GeomSet {
  int32_t state;              // visit counter of the tool-positioning walks; 1 after geomResetMeshStates
  char name[256];             // NUL-terminated; empty for the shapes made here
  int32_t kind;               // GEOM_KIND_*
  int32_t units;              // 0 inch, 1 millimetre
  Ring *meshes;               // records hold Mesh *; owned
  Ring *bodies;               // records hold NurbsBody *; owned; null when none
  Ring *surfaces;             // records hold NurbsSurface *; owned unless a body lists them; null when none
  stacks *kernelContext;      // kernel memory of bodies and surfaces; null until opened; owned
  int32_t flags;              // GEOM_FLAG_* bits
  BBox box;                   // box of the meshes
  int32_t stamp;              // change stamp
  int32_t reserved2;          // zero
};

// New set with the units and kind, an empty mesh ring, the empty box and a fresh stamp. -2 for a
// null address; -7 (nothing stored) without memory.
int geomCreate(int units, int kind, GeomSet **out);
// Frees the meshes, the surface records with their trim loops, curve nodes and traces (those a
// body lists among its faces go with the body), the bodies, the kernel context with all kernel
// geometry made in it, and the set; nulls the pointer. Nothing for null.
void geomFree(GeomSet **set);
// Opens a kernel memory context for the set; 0 and nothing new when it has one. -2 for null.
int geomCreateNurbsContext(GeomSet *set);
int geomCountMeshes(const GeomSet *set);   // 0 for a null set or no ring
// box = union of the meshes' boxes (the empty box when there are none); nothing for null.
void geomUpdateBox(GeomSet *set);
// Moves everything of the source into the target and frees the source (a null target takes the
// source as it is); the target keeps its name, kind and units. -2 for null addresses, a null
// source, one set given twice or rings of different record sizes (nothing moved).
int geomMerge(GeomSet **source, GeomSet **target);
// Appends the mesh (the set owns it from then on), widens the box, new stamp. -2 for a null set;
// 0 and no change for a null mesh; -7 (the caller keeps the mesh) without memory.
int geomAddMesh(Mesh *mesh, GeomSet *set);
// The set takes both rings (each becomes the set's ring, or its records move to the end of it and
// the ring is freed); new stamp. -2 for a null set or rings whose record size differs from the
// set's (nothing taken); 0 and no change when either ring is null.
int geomAddNurbsSurfaces(Ring *bodies, Ring *surfaces, GeomSet *set);
// Facets every NURBS surface into a mesh of the set. -2 for a null set.
int geomFacetSurfaces(double tolerance, GeomSet *set);
// Writes each mesh as its own ASCII STL solid into a temporary file renamed over the path when
// all went well (C-locale numbers). -2 for a null path or set, -16/-17 when a write fails, or a
// mesh's failure (the old file stays as it was).
int geomWriteStl(const char *path, const GeomSet *set);
// meshResetStates on every mesh, state = 1. Always 0.
int geomResetMeshStates(GeomSet *set);
// Largest visit stamp: the mesh records' state words are 16 bits without sign.
enum : int32_t { GEOM_VISIT_LIMIT = 65535 };
// A fresh visit stamp for one walk over the set's meshes: the counter advanced by one, after
// every state word was reset to 1 (geomResetMeshStates) when the counter had reached
// GEOM_VISIT_LIMIT. A record whose state equals the stamp was seen in this walk. 0 for null.
int geomTakeVisitStamp(GeomSet *set);
int geomGetBox(const GeomSet *set, BBox *out);   // -2 for null
// Centre of the box and half its diagonal. -2 with centre (0, 0, 0) and radius 0 for a null set or
// an empty box.
int geomGetBoundingSphere(const GeomSet *set, Point3 *centre, double *radius);
// out = the empty box widened by the meshes' boxes in the frame (null frame: world); nothing for
// a null set or no ring.
void geomBoxInFrame(const PlaneFrame *frame, const GeomSet *set, BBox *out);

// Stock shapes, each a new set (units 0) holding one mesh; stored only when the mesh was added.
// Kind 0; -2 when for any axis (maximum - minimum) + margin < 1e-6, or for a null box.
int geomCreateBlock(const BBox *box, const Point3 *margin, GeomSet **out);
// Kind 0; -2 when the X or Y extent is under 1e-6, or for a null box.
int geomCreatePartingPlane(const BBox *box, GeomSet **out);
// Kind 99.
int geomCreateCylinder(const Point3 *centre, const Point3 *xDirection, const Point3 *axis, double length,
                       double radius, GeomSet **out);
// Kind 99.
int geomCreateRevolved(double tolerance, const Trace *profile, const Point3 *axisPoint, const Point3 *axis,
                       GeomSet **out);

// Kind 0: the regions of a nesting tree (a BsList of TraceNest nodes; each top-level loop an outer
// boundary, its children holes, deeper levels alternating material and hole) extruded from the
// box's top height to topZ: the flat bottom mesh "TestMesh" faceted at the tolerance, its copy
// moved to topZ, and one "ExtrusionMesh" wall per boundary loop of the bottom. -2 for an empty
// tree, a null box or address; otherwise the failure of the faceting or a mesh operation, with
// nothing stored.
int geomCreateExtrusion(double topZ, double tolerance, BsList regions, const BBox *box, GeomSet **out);

// Section curves of every mesh in ring order appended to the list; then, when the list holds more
// than one trace, its traces are joined end to end at 0.001. -2 for null arguments.
int geomSliceWithPlane(const Point3 *point, const Point3 *normal, GeomSet *set, TraceList *out);

// Transforms. `meshes` is a Ring of Mesh * records: the set's own ring or a selection of it.
// Copies go to the end of the set's ring; the given meshes are counted first, so copies are never
// copied again. A failing copy is freed; copies already added stay.
// count 0: geomTranslateMeshes; count k > 0: for round r = 1..k a copy of each given mesh moved
// by r x offset. -2 for a null set, offset or ring, or a negative count.
int geomTranslate(int count, GeomSet *set, const Point3 *offset, Ring *meshes);
// Moves the given meshes, then box and stamp; nothing when the set has no mesh ring or the ring is
// null or empty.
void geomTranslateMeshes(GeomSet *set, const Point3 *offset, Ring *meshes);
// Moves every mesh, shifts the box, new stamp.
void geomTranslateAll(GeomSet *set, const Point3 *offset);
// count 0: geomRotateMeshes; count k > 0: copies turned by r x angle (radians, right hand, about
// the axis through centre). -2 for a null set, centre, axis or ring, a null axis direction or a
// negative count.
int geomRotate(int count, GeomSet *set, const Point3 *centre, const Point3 *axis, double angle, Ring *meshes);
void geomRotateMeshes(GeomSet *set, const Point3 *centre, const Point3 *axis, double angle, Ring *meshes);
// geomMirrorMeshes on all the set's meshes; 0 when it has none.
int geomMirror(int copy, GeomSet *set, int plane, const Point3 *point);
// Plane 0 negates z, 1 y, 2 x about the point. copy 0: in place; otherwise a mirrored copy of
// each given mesh is added. Then box and stamp. 0 and nothing when the set has no mesh ring or the
// ring is null or empty; -2 for a null point.
int geomMirrorMeshes(int copy, GeomSet *set, int plane, const Point3 *point, Ring *meshes);
// Scales every mesh about the origin; nothing for a factor within 1e-14 of 1.
void geomScale(GeomSet *set, double factor);
// inverse 0: world to frame coordinates; otherwise frame to world. Box and stamp renewed.
void geomTransform(int inverse, GeomSet *set, const PlaneFrame *frame);
