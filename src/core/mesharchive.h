#pragma once
// Mesh records of the part file. They have no tag or length of their own: they sit inside the
// sections of the part file, written through the section's SafeWriter and read through a
// BinReader whose budget is what remains of the section. Three forms:
// - compact (current): name, units, V (every vertex, deleted ones included, so indexes hold),
//   T (live triangles only), V float positions, 3 T corner indexes in corner order; the reader
//   rebuilds the topology through the face-set builder;
// - full topology with double or with float positions: vertices with edge counts and flags, the
//   summed edge-list length S and the lists' edge indexes, edges, triangles with normals.
// All fields little-endian, one at a time; the name field is 129 bytes holding the name and
// its NUL terminator.
//
// Readers never trust the record: negative counts, counts the remaining bytes cannot hold, edge
// lists that do not add up to S, indexes outside their arrays (negative list entries included;
// list entries of E or more are dropped), a name without its terminator and non-finite numbers
// are a damaged record (-18). Nothing is allocated beyond what the remaining bytes can describe
// and nothing is stored on failure.

#include <cstdint>

#include "core/fileio.h"

struct Mesh;
struct MeshVertex;
struct MeshEdge;
struct MeshTriangle;

// Size of the name field.
enum : int32_t { MESHARCHIVE_NAME_BYTES = 129 };

// Whole records. Status: 0, -2 (null argument, a mesh whose links leave its arrays, a topology
// record with a zero count, a position that does not fit a float), -7, -16/-17 (write), -18
// (short or damaged record), or the status of a callee.
// The compact form; only live triangles whose corners can be found are written (a triangle whose
// corners cannot be found stops the write with that status before anything is written).
int mesharchiveWrite(SafeWriter *file, const Mesh *mesh);
// Stores null (status 0, logged) when the record holds no triangle that has three distinct corners
// and is not degenerate.
int mesharchiveRead(BinReader *file, Mesh **out);
int mesharchiveWriteTopology(SafeWriter *file, const Mesh *mesh);
int mesharchiveWriteTopologyFloat(SafeWriter *file, const Mesh *mesh);
// The topology readers repair, and log, what the compact record of a later save could not carry:
// a live triangle whose sides are not three distinct edges closing over three distinct corners is
// marked deleted, and so is one the compact reader would delete as degenerate once its corners are
// floats; a deleted vertex beyond the float range gets position 0 (a live one is damage,
// -18); a mesh left without a live triangle is dropped (null stored, status 0).
int mesharchiveReadTopology(BinReader *file, Mesh **out);
int mesharchiveReadTopologyFloat(BinReader *file, Mesh **out);

// Single records of the topology forms and the compact triangle record.
// Vertex: x, y, z (doubles, or floats), edgeCount, flags.
int mesharchiveWriteVertex(SafeWriter *file, const MeshVertex *vertex);
int mesharchiveWriteVertexFloat(SafeWriter *file, const MeshVertex *vertex);
// Edge (24 bytes): from, to, number of triangles, first and second triangle index (-1 when
// absent), flags.
int mesharchiveWriteEdge(SafeWriter *file, const Mesh *mesh, const MeshEdge *edge);
// Triangle: indexes of e0, e1, e2, normal (doubles), flags.
int mesharchiveWriteTriangle(SafeWriter *file, const Mesh *mesh, const MeshTriangle *tri);
// The vertex indexes of the corners in corner order.
int mesharchiveWriteTriangleCorners(SafeWriter *file, const Mesh *mesh, const MeshTriangle *tri);

// Readers of the same records. The vertex readers fill position, edgeCount and flags (the own-
// block flag cleared; the list itself is the caller's); the edge and triangle readers resolve
// indexes against the mesh's arrays and counts; the corner reader checks the indexes against
// vertexCount. -18 for a short read or a damaged record.
int mesharchiveReadVertex(BinReader *file, MeshVertex *vertex);
int mesharchiveReadVertexFloat(BinReader *file, MeshVertex *vertex);
int mesharchiveReadEdge(BinReader *file, Mesh *mesh, MeshEdge *edge);
int mesharchiveReadTriangle(BinReader *file, Mesh *mesh, MeshTriangle *tri);
int mesharchiveReadTriangleCorners(BinReader *file, int vertexCount, int32_t corners[3]);
