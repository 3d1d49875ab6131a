#pragma once
// Tool offsets of a mesh: for one milling tool, where the tool's reference point (its tip) can be
// when the tool touches each face, each convex edge and each vertex of the mesh. The cell grid
// files these offset entities so that tool positioning tests only the ones near a position. The
// offset geometry hangs off the mesh (Mesh::offsets) and is freed with it.
//
// R, the tool's outer radius, is its radius at the top of the taper when the taper angle is above
// 0, else its radius.

#include <cstdint>

#include "core/bs.h"

struct ChunkArray;
struct GeomSet;
struct Mesh;
struct MeshEdge;
struct MeshTriangle;
struct MeshVertex;
struct MillTool;

struct MeshOffset {
  ChunkArray *triangleOffsets;   // TriangleOffset for every triangle, in triangle order
  ChunkArray *edgeOffsets;       // EdgeOffset for each live edge with an offset; null when none was convex
  ChunkArray *vertexOffsets;     // VertexOffset for each live vertex with an offset
  int32_t stamp;                 // stamp of the last build
};

// The vector that moves the triangle onto the surface of tool reference points.
struct TriangleOffset {
  MeshTriangle *triangle;
  Point3 offset;
};

// A rectangle in the horizontal plane through the edge's first vertex A, in the edge's XY frame
// (unit direction d from A to B, left normal n): along d from s0 to s1, across n from w0 to w1.
struct EdgeOffset {
  MeshEdge *edge;
  float s0, s1;
  float w0, w1;
};

// An XY circle holding the tool reference points of every contact at the vertex.
struct VertexOffset {
  MeshVertex *vertex;
  float cx, cy;
  float radius;
};

// What MOFFBuildMeshOffset works on.
struct MeshOffsetRequest {
  double tolerance;          // chordal tolerance of the edge sweeps, 0 < tolerance < R
  MillTool *tool;
  Mesh *mesh;
  MeshOffset **offsets;      // the mesh's `offsets` field (null: that field)
};

// Builds or rebuilds the offset geometry of the mesh for the tool: one triangle offset per
// triangle, edge offsets (edge flag 8) and vertex offsets (vertex flag 4). -9 for a null tool or
// mesh, -2 for a tool radius that is not positive, -33 unless 0 < tolerance < R, -7 (nothing
// changed) when the record cannot be allocated; a mesh without triangles is left as it is (0).
// A failing contact or append ends the build with what was built so far. Every exit after the
// record exists gives it and the mesh new stamps.
int MOFFBuildMeshOffset(MeshOffsetRequest request);
// Offset of one triangle. A deleted triangle leaves *offset as it was (0). -9 for null arguments;
// the contact's failure.
int MOFFOffsetTriangle(const MillTool *tool, const MeshTriangle *triangle, Point3 *offset);
// 4 with the rectangle written when the live convex edge needs an offset, else 0 (may set edge
// flag 0x20: both triangles on one side). -9 for null arguments; the contact's failure.
int MOFFOffsetEdge(double angleStep, const MillTool *tool, MeshEdge *edge, EdgeOffset *out);
// 1 with the circle written when the live vertex has an offset, else 0. -9 for null arguments;
// the contact's failure.
int MOFFOffsetVertex(const MillTool *tool, const MeshVertex *vertex, double center[2], double *radius);
// The triangle's corners and the corners moved by the offset. -9 for null arguments; the failure
// of meshGetTriangleCorners (nothing written) when the triangle's edges do not close.
int MOFFGetOffsetCorners(const TriangleOffset *record, Point3 corners[3], Point3 moved[3]);
// The rectangle's corners P0 (s0, w0), P1 (s0, w1), P2 (s1, w0), P3 (s1, w1) at the height of A.
// -9 for null arguments, -3 for an edge without XY length.
int MOFFEdgeOffsetFrame(const EdgeOffset *record, Point3 corners[4]);
// Frees the three arrays and the record; nulls the pointer. Nothing for null.
void MOFFFree(MeshOffset **offsets);
// Writes five log lines with the memory held by the offsets of the set's meshes. Nothing for null.
void MOFFLogStatistics(const GeomSet *geometry);
