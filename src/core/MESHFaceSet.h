#pragma once
// Indexed face sets: finished meshes built straight from a vertex list and three corner indexes
// per triangle (the form importers produce and the compact part-file record stores). Vertices and
// edges are shared from the start, so no vertex merge is needed, and every vertex's edge list is
// laid out exactly in the slot pool (one slot per vertex handed out, no own blocks).
// Also the two file-existence tests used across the program.

#include <cstdint>

#include "core/array.h"

struct Mesh;
struct MeshVertex;
struct MeshEdge;

// Mesh from a list of Point3 and a list of int32 corner indexes, three per triangle (leftover
// indexes are ignored); triangles with a repeated index are dropped. Builds the shared edges,
// recomputes normals and box, resets the visit states and gives a fresh stamp. -2 when a list
// is null, empty or of the wrong element size, a corner index lies outside the point list, or
// no triangle has three distinct indexes; -7 without memory. Nothing is stored on failure.
int MESHFaceSetBuildMesh(const char *name, const ElemArray *points, const ElemArray *indexes, Mesh **out);

// The same over a block of `vertexCount` vertex records (malloc/calloc, positions set; every
// other field is reset here). The block is taken over whenever `vertexBlock` is not null: the
// caller's pointer is nulled and the block belongs to the mesh, or is freed on failure. -2 when
// the block address or block is null, the vertex count is 0 or less, the index list is null,
// empty or not of int32, a corner index lies outside 0 .. vertexCount-1, or no triangle has
// three distinct indexes; -7 without memory.
int MESHFaceSetBuildMeshFromIndexes(const char *name, const ElemArray *indexes, int vertexCount,
                                    MeshVertex **vertexBlock, Mesh **out);

// Adds one triangle over existing vertices by index, creating only the edges that do not exist
// yet (appended to the edge lists of both end vertices, whose lists must have room). The corner
// order of the new triangle is i0, i1, i2. An edge that already has two triangles does not
// record a third. No result; a null mesh, an index outside the vertices or a full triangle or
// edge array adds nothing (traced as -2).
void MESHFaceSetAddTriangle(int i0, int i1, int i2, Mesh *mesh);

// The live edge joining a and b in either direction, searched in a's list, then in b's; null
// when there is none. No result.
void MESHFaceSetFindEdge(const MeshVertex *a, const MeshVertex *b, MeshEdge **out);

// 1 when the path names a file that can be opened for reading (a folder is no file), else 0.
int MESHFaceSetFileExists(const char *path);
// 0 for a null or empty path, else MESHFaceSetFileExists.
int MESHFaceSetPathExists(const char *path);
