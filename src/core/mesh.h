#pragma once
// Triangle meshes with full topology: every triangle refers to its three edges, every edge to
// its two end vertices and to the one or two triangles that use it, every vertex to the edges
// that meet at it (its edge list). Records refer to each other by pointer, so the four arrays
// are never reallocated while records refer into them.
//
// Records are never removed from their arrays: a deleted vertex, edge or triangle carries flag
// bit 1, keeps its index and is skipped by every walk, count and writer. The 16-bit `state` of
// every record holds the visit generation of the owning geometry set's walks (1 .. GEOM_VISIT_LIMIT).
//
// A mesh is created with a capacity (meshCreate), filled with meshAddTriangle, finished once with
// meshBuildTopology (coincident vertices merged, degenerate edges dropped, duplicate edges merged,
// normals and box recomputed); afterwards only vertex positions change (transforms), besides the
// flag bits and visit stamps that walks use.
//
// Edge lists: a vertex's list lives either in the mesh's slot pool (`edgeSlots`) or, once flagged
// MESH_VERTEX_OWN_EDGES, in a block of its own allocated with malloc; meshFree releases those
// blocks with free(). Code that builds meshes by other means (part-file readers, face sets) must
// follow the same rule.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/fileio.h"

struct MeshVertex;
struct MeshEdge;
struct MeshTriangle;
struct MeshOffset;   // tool-offset geometry of a mesh, owned by the mesh

// Flag bits of vertices.
enum : int32_t {
  MESH_VERTEX_DELETED = 0x1,         // merged into another vertex
  MESH_VERTEX_PICKED = 0x2,          // collected by a grid range query
  MESH_VERTEX_HAS_OFFSET = 0x4,      // has a vertex offset
  MESH_VERTEX_OWN_EDGES = 0x8,       // the edge list lives in an own heap block
  MESH_VERTEX_OFFSET_PICKED = 0x10,  // its vertex offset collected by a grid range query
};

// Flag bits of edges.
enum : int32_t {
  MESH_EDGE_DELETED = 0x1,           // degenerate, or merged into a duplicate
  MESH_EDGE_PICKED = 0x2,            // collected by a grid range query; walk mark of slicing
  MESH_EDGE_SILHOUETTE = 0x4,        // seen edge-on along the tool axis (projection)
  MESH_EDGE_HAS_OFFSET = 0x8,        // has a convex-edge offset
  MESH_EDGE_OFFSET_PICKED = 0x10,    // its edge offset collected by a grid range query
};

// Flag bits of triangles.
enum : int32_t {
  MESH_TRIANGLE_DELETED = 0x1,       // fewer than three distinct corners, degenerate, or on a degenerate edge
  MESH_TRIANGLE_PICKED = 0x2,        // collected by a grid range query; walk mark of slicing
  MESH_TRIANGLE_OFFSET_PICKED = 0x4, // its triangle offset collected by a grid range query
};

// Slots per vertex of meshes made by meshCreate.
enum : int32_t { MESH_SLOTS_PER_VERTEX = 8 };
// Triangle capacity of meshCreate when none is given.
enum : int32_t { MESH_DEFAULT_CAPACITY = 10000 };

struct MeshVertex {
  Point3 position;
  MeshEdge **edges;     // start of the edge list: in the slot pool, or an own block (flag 8)
  int32_t edgeCount;    // entries of the list
  uint16_t state;       // visit generation
  int16_t spare;
  int32_t flags;        // MESH_VERTEX_* bits
};

struct MeshEdge {
  MeshVertex *from;     // end vertices, in the direction in which the edge was made
  MeshVertex *to;
  MeshTriangle *tri0;   // triangles that use the edge, null where there is none; tri0 filled first
  MeshTriangle *tri1;
  uint16_t state;       // visit generation
  int16_t spare;
  int32_t flags;        // MESH_EDGE_* bits
};

// Corner order: e0 runs from the first corner to the second; the third corner is the end of e1
// that is not on e0.
struct MeshTriangle {
  MeshEdge *e0;
  MeshEdge *e1;
  MeshEdge *e2;
  int32_t reserved;     // zero; not copied
  Point3 normal;        // unit normal
  uint16_t state;       // visit generation
  int16_t spare;
  int32_t flags;        // MESH_TRIANGLE_* bits
};

struct Mesh {
  int32_t stamp;              // change stamp; renewed by every operation that moves vertices
  char name[132];             // NUL-terminated, at most 131 characters
  int32_t units;              // 0 inch, 1 millimetre
  MeshVertex *vertices;       // owned
  int32_t vertexCount;        // vertices in use
  MeshEdge *edges;            // owned
  int32_t edgeCount;
  MeshTriangle *triangles;    // owned
  int32_t triangleCount;
  MeshEdge **edgeSlots;       // slot pool of the vertices' edge lists; owned
  int32_t slotsUsed;          // next free slot while triangles are added
  int32_t slotsTotal;         // pool size in slots
  int32_t slotsPerVertex;     // slots per new vertex: 8 (meshCreate), 1 (face sets), 0 (topology records)
  MeshOffset *offsets;        // tool-offset geometry or null; owned
  void *sourceSurface;        // NURBS surface the mesh was faceted from; not owned, not copied, not written
  int32_t reserved1;          // zero
  BBox box;
  int32_t state;              // visit word, set to 1 by meshResetStates
  int32_t reserved2;          // zero
  // Room of the arrays, in records; the adders refuse to write past them.
  int32_t triangleCapacity;
  int32_t edgeCapacity;
  int32_t vertexCapacity;
};

// All functions return a status (0, -2 invalid argument, -7 out of memory, -9 null record, or a
// callee's status) unless said otherwise.

// Empty mesh for *capacity triangles (MESH_DEFAULT_CAPACITY when capacity is null or *capacity
// is 0): n triangles, 3n edges, 3n vertices, 4 n 8 pool slots; 8 slots per vertex; the name is
// copied (cut to 131 characters; null gives ""); fresh stamp; box all zero. -2 for a negative
// capacity or one whose arrays do not fit; -7 (nothing stored) when an allocation fails.
int meshCreate(const char *name, const int *capacity, Mesh **out);
// Appends one triangle with three new vertices and three new edges: e0 = p0->p1, e1 = p1->p2,
// e2 = p0->p2; the corners widen `box`. A null normal stores (0, 0, 0). -2 when an array or the
// slot pool is full, or when the mesh hands fewer than two slots to a vertex; -9 for a null mesh
// or corner array.
int meshAddTriangle(const Point3 corners[3], const Point3 *normal, Mesh *mesh);
// Finishes a triangle soup: merges coincident vertices, marks degenerate edges, merges duplicate
// edges, recomputes box and normals, resets the visit states. -2 for a null mesh.
int meshBuildTopology(Mesh *mesh);
// Frees the own edge blocks, the arrays, the pool and the record; nulls the pointer. -9 for a
// null address, 0 for a null mesh.
int meshFree(Mesh **mesh);
// Deep copy with arrays of exactly the used counts; stamp and state 0, no offsets, no source
// surface. -2 when the mesh is null or has no triangles, edges or vertices; -7 (nothing stored).
int meshCopy(const Mesh *mesh, Mesh **out);

// Queries.
int meshGetBox(const Mesh *mesh, BBox *out);                               // -2 for null
// Box of the corners of the live triangles in the frame's coordinates (null frame: world); an
// empty mesh gives the empty box.
int meshBoxInFrame(const PlaneFrame *frame, const Mesh *mesh, BBox *out);
int meshTriangleBox(const MeshTriangle *tri, BBox *out);                   // -2 for null
int meshTriangleCentroid(const MeshTriangle *tri, Point3 *out);            // -2 for null
// Corners in corner order; -2 when e0 and e1 share no vertex, -9 for null.
int meshGetTriangleCorners(const MeshTriangle *tri, MeshVertex *out[3]);
// The distinct vertices met along e0.from, e0.to, e1.from, e1.to, e2.from, e2.to (at most six;
// `out` must hold six); count 0 for a deleted triangle; -9 for null.
int meshGetTriangleVertices(const MeshTriangle *tri, MeshVertex *out[], int *count);
// Normal of `tri` at `vertex`, averaged with the neighbours around the vertex whose normals lie
// within a dot product of 0.8. -9 for a null vertex or triangle.
int meshSmoothNormal(const MeshVertex *vertex, const MeshTriangle *tri, Point3 *out);
// Recomputes `box` and the normal of every live triangle, deleting degenerate ones. -9 for a
// null mesh or triangle array.
int meshUpdateBoxAndNormals(Mesh *mesh);
// 1 when a triangle over the corners (in corner order) is degenerate as meshUpdateBoxAndNormals
// judges it (a side or the normal of length 1e-14 or less), else 0.
int meshIsDegenerateTriangle(const Point3 *p0, const Point3 *p1, const Point3 *p2);
// Sets every record's `state` and the mesh's `state` to 1; nothing for null.
void meshResetStates(Mesh *mesh);
// triangleCount; live triangles whose normal z is below 0; triangles flagged deleted. -2 null.
int meshCountTriangles(const Mesh *mesh, int *total, int *downward, int *deleted);

// Steps of finishing.
int meshMarkDegenerateEdges(Mesh *mesh);   // -9 for null
int meshMergeEdges(Mesh *mesh);            // -9 for null
int meshMergeVertices(Mesh *mesh);         // pairwise merge within 1e-14; -9 for null, -7
// Appends n edges to a vertex's edge list. They go into the vertex's own pool slots while those
// have room; otherwise the list moves into (or grows) an own block, flagged MESH_VERTEX_OWN_EDGES.
// -9 for a null mesh, vertex or list, -2 for n < 0, -7 (list unchanged) without memory.
int meshAppendVertexEdges(Mesh *mesh, MeshVertex *vertex, MeshEdge *const *edges, int n);

// The first of the *count records whose position lies within 1e-6 of p in each coordinate;
// otherwise p is written into record *count, *count grows by one and that record is returned.
// -2 (nothing written, *found null) when the point is new and *count has reached `capacity`;
// -9 for a null array or argument.
int meshFindOrAddPoint(MeshVertex *points, int *count, int capacity, const Point3 *p, MeshVertex **found);

// Edge and vertex classification.
int meshIsConvexEdge(const MeshEdge *edge);       // 1 when the edge needs an offset for a tool
int meshIsFeatureEdge(const MeshEdge *edge);      // border edge, or normals apart by |dot| <= 0.75
int meshIsFeatureVertex(const MeshVertex *vertex);

// Clears the collection marks of the records listed by a grid range query (GridHit elements).
// Returns 0; a null array does nothing.
int meshClearPickMarks(ElemArray *items);

// Transforms (every vertex, deleted ones included; no result).
void meshTranslate(Mesh *mesh, const Point3 *offset);   // nothing for the zero offset
// About the unit axis through the centre, right-hand rule; nothing for an angle of exactly 0.
void meshRotate(Mesh *mesh, const Point3 *centre, const Point3 *axis, double angle);
// Plane 0 negates z, 1 y, 2 x relative to the point; other values move nothing.
void meshMirror(Mesh *mesh, int plane, const Point3 *point);
void meshScale(Mesh *mesh, double factor);              // nothing unless factor > 0 and != 1
void meshScaleXYZ(Mesh *mesh, double fx, double fy, double fz);   // factors <= 0 count as 1
// inverse 0: world to frame coordinates; otherwise frame to world.
void meshTransform(int inverse, Mesh *mesh, const PlaneFrame *frame);

// ASCII STL: one solid ("SOLID" ... "ENDSOLID") of the live triangles; nothing for a mesh
// without triangles. Numbers in the C locale. -9 for a null writer, file, mesh or triangle
// array; -17 (or -16 when the disk is full) when a write fails, also recorded on the writer.
int meshWriteStl(SafeWriter *writer, const Mesh *mesh);
// Writes the mesh as an ASCII STL file through a temporary file renamed over the target when
// every write and the close succeeded. -2 for a null path, -9 for a null mesh, -16/-17.
int meshWriteStlFile(const char *path, const Mesh *mesh);

// Inside test against a region curve (declared in trace/trace.h).
struct Ring;
typedef Ring Trace;
// *inside = 1 when every live vertex with at least one edge lies inside the closed region or on
// its boundary, both taken in the frame's coordinates (world when the frame is null); else 0.
// The region is not changed. 0 with *inside = 0 for a null region or mesh; -2 for a null
// output; -7 without memory; failures of the point test are returned.
int meshIsInsideTrace(const PlaneFrame *frame, const Trace *region, const Mesh *mesh, int *inside);
