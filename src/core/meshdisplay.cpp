/*
 * Walks the edge or triangle array of a mesh and passes the records that qualify to a caller's
 * function. Two private templates hold the loops and the tests for deleted records, and the public
 * walks wrap the callback in a lambda that picks its arguments. The feedback drawing runs its own
 * loop and returns a status.
 */
#include "core/meshdisplay.h"

#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"

namespace {

bool live(const MeshEdge &e) { return (e.flags & MESH_EDGE_DELETED) == 0; }
bool live(const MeshTriangle &t) { return (t.flags & MESH_TRIANGLE_DELETED) == 0; }

template <class Visit>
void forEachLiveEdge(const Mesh *mesh, Visit visit) {
  if (mesh == nullptr || mesh->edges == nullptr) return;
  for (int i = 0; i < mesh->edgeCount; ++i)
    if (live(mesh->edges[i])) visit(mesh->edges[i]);
}

// Live triangles whose corners can be found, with their corners.
template <class Visit>
void forEachCorneredTriangle(const Mesh *mesh, Visit visit) {
  if (mesh == nullptr || mesh->triangles == nullptr) return;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle &t = mesh->triangles[i];
    MeshVertex *c[3];
    // The order of the tests matters: c has no initial values, so visit may read it only after the
    // corner lookup has succeeded.
    if (live(t) && meshGetTriangleCorners(&t, c) == ST_OK) visit(t, c);
  }
}

}  // namespace

void meshdisplayForEachEdge(const Mesh *mesh, MeshDisplayEdgeFn callback, void *user) {
  if (callback == nullptr) return;
  forEachLiveEdge(mesh, [&](const MeshEdge &e) { callback(e.from, e.to, user); });
}

void meshdisplayForEachFeatureEdge(const Mesh *mesh, MeshDisplayEdgeFn callback, void *user) {
  if (callback == nullptr) return;
  forEachLiveEdge(mesh, [&](const MeshEdge &e) {
    if (meshIsFeatureEdge(&e)) callback(e.from, e.to, user);
  });
}

void meshdisplayForEachTriangle(const Mesh *mesh, MeshDisplayTriangleFn callback, void *user) {
  if (callback == nullptr) return;
  forEachCorneredTriangle(mesh, [&](const MeshTriangle &t, MeshVertex *const c[3]) {
    callback(c[0], c[1], c[2], &t.normal, user);
  });
}

void meshdisplayForEachSmoothTriangle(const Mesh *mesh, MeshDisplaySmoothTriangleFn callback, void *user) {
  if (callback == nullptr) return;
  forEachCorneredTriangle(mesh, [&](const MeshTriangle &t, MeshVertex *const c[3]) {
    Point3 n[3];
    for (int k = 0; k < 3; ++k) {
      meshSmoothNormal(c[k], &t, &n[k]);
      // A negative dot product means more than 90 degrees from the face normal: with face normal
      // (0, 0, 1), a smoothed (0.6, 0, -0.8) gives -0.8 and becomes (-0.6, 0, 0.8). A product of
      // zero leaves it unchanged.
      if (n[k].x * t.normal.x + n[k].y * t.normal.y + n[k].z * t.normal.z < 0.0) n[k] = {-n[k].x, -n[k].y, -n[k].z};
    }
    // The normals live in the local array n, so a callback that keeps them must copy them.
    callback(c[0], &n[0], c[1], &n[1], c[2], &n[2], user);
  });
}

int meshdisplayDrawEdges(const Mesh *mesh) {
  if (mesh == nullptr || mesh->triangles == nullptr) return STATUS_ERR(ST_NULL_REF);
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle &t = mesh->triangles[i];
    MeshVertex *v[6];
    int count = 0;
    // The lines below read v[0] to v[2], hence the minimum of three. A side shared by two live
    // triangles is drawn twice.
    if (!live(t) || meshGetTriangleVertices(&t, v, &count) != ST_OK || count < 3) continue;
    displayFeedbackLine(&v[0]->position, &v[1]->position);
    displayFeedbackLine(&v[1]->position, &v[2]->position);
    displayFeedbackLine(&v[2]->position, &v[0]->position);
  }
  return ST_OK;
}
