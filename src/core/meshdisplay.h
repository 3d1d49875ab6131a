#pragma once
// Display walks of a mesh: hand its edges, feature edges and triangles (with face or smoothed
// corner normals) to drawing callbacks, in array order, skipping deleted records. The walks draw
// nothing themselves; only the debugging aid meshdisplayDrawEdges draws feedback lines.

#include "core/bs.h"

struct Mesh;
struct MeshVertex;

// Callbacks; `user` is handed through unchanged. A vertex record begins with its position.
typedef void (*MeshDisplayEdgeFn)(const MeshVertex *from, const MeshVertex *to, void *user);
typedef void (*MeshDisplayTriangleFn)(const MeshVertex *c0, const MeshVertex *c1, const MeshVertex *c2,
                                      const Point3 *normal, void *user);
typedef void (*MeshDisplaySmoothTriangleFn)(const MeshVertex *c0, const Point3 *n0, const MeshVertex *c1,
                                            const Point3 *n1, const MeshVertex *c2, const Point3 *n2, void *user);

// No result; nothing for a null mesh or callback.
// Each live edge: its from and to vertices.
void meshdisplayForEachEdge(const Mesh *mesh, MeshDisplayEdgeFn callback, void *user);
// Each live edge that is a feature edge (meshIsFeatureEdge).
void meshdisplayForEachFeatureEdge(const Mesh *mesh, MeshDisplayEdgeFn callback, void *user);
// Each live triangle: its corners in corner order and its normal. A triangle whose corners cannot
// be found is skipped.
void meshdisplayForEachTriangle(const Mesh *mesh, MeshDisplayTriangleFn callback, void *user);
// Each live triangle: every corner with its smoothed normal (meshSmoothNormal), negated when it
// points away from the face normal. A triangle whose corners cannot be found is skipped.
void meshdisplayForEachSmoothTriangle(const Mesh *mesh, MeshDisplaySmoothTriangleFn callback, void *user);

// Debugging aid: draws the sides of every live triangle as feedback lines. -9 for a null mesh or
// triangle array.
int meshdisplayDrawEdges(const Mesh *mesh);
