/*
 * Builds triangle meshes, turns loose triangles into connected topology, and then measures,
 * transforms, copies and writes them. A mesh starts with arrays of fixed capacity; meshAddTriangle
 * fills them with triangles that share nothing, and meshBuildTopology afterwards joins equal
 * corners and sides. Triangles, edges and vertices refer to one another by plain pointers into
 * those arrays, so code here compares addresses to tell whether two sides meet. Removal means
 * setting a deleted flag: records stay in place, and loops have to skip them. Steps that move
 * vertices must refresh the box and the stamp, and the normals too unless the movement is a pure
 * shift.
 */
#include "core/mesh.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/TRI.h"
#include "core/cv.h"
#include "core/mesh_arith.h"
#include "core/numtext.h"
#include "core/status.h"
#include "trace/trace.h"
#include "trace/trace_inside.h"
#include "trace/trace_transform.h"

namespace {

// Absolute limit under which a length counts as zero, in the mesh's own units. Its square, 1e-28,
// is the limit meshMergeVertices uses on squared distances.
constexpr double kZero = 1e-14;
// Applied per axis by meshFindOrAddPoint, so matching points fill a small cube: points 1e-6 apart
// on all three axes still match, though they lie about 1.7e-6 from each other.
constexpr double kPointTol = 1e-6;
// Finishing merges pairwise up to this many vertices, through the cell grid beyond.
constexpr int kPairwiseMergeLimit = 1000;

using mesharith::cross;
using mesharith::dot;
using mesharith::length;
using mesharith::minus;
using mesharith::widenBox;
Point3 plus(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

bool isDeleted(const MeshTriangle *t) { return (t->flags & MESH_TRIANGLE_DELETED) != 0; }
bool isDeleted(const MeshEdge *e) { return (e->flags & MESH_EDGE_DELETED) != 0; }
bool isDeleted(const MeshVertex *v) { return (v->flags & MESH_VERTEX_DELETED) != 0; }
// A null pointer counts as not live, which lets callers test an edge's triangle slot without a
// null check of their own.
bool isLive(const MeshTriangle *t) { return t != nullptr && !isDeleted(t); }


// An edge is open while it lacks a live triangle on either side.
bool isOpen(const MeshEdge *e) { return !isLive(e->tri0) || !isLive(e->tri1); }

// Frees what a mesh record owns (not the record).
void releaseContents(Mesh *mesh) {
  // Own edge lists are reachable only through the vertex records, so they have to go before the
  // vertex array does.
  if (mesh->vertices != nullptr) {
    for (int i = 0; i < mesh->vertexCount; ++i) {
      MeshVertex &v = mesh->vertices[i];
      // Unflagged lists point into edgeSlots and are released with the pool; passing one of them
      // to free would hand it an address that malloc did not return.
      if ((v.flags & MESH_VERTEX_OWN_EDGES) != 0) std::free(v.edges);
    }
  }
  std::free(mesh->vertices);
  std::free(mesh->edges);
  std::free(mesh->triangles);
  std::free(mesh->edgeSlots);
  // The tool-offset geometry is attached and released by the tool-offset module.
}

// Own block size for a list of n entries: whole steps of 8, at least 16.
size_t ownBlockEntries(int64_t n) {
  // Integer division rounds up to the next multiple of 8: 17 entries give 24 / 8 * 8 = 24, and 24
  // stay 24. A list of 3 rounds to 8 and is then raised to 16.
  const int64_t rounded = (n + 7) / 8 * 8;
  return static_cast<size_t>(rounded < 16 ? 16 : rounded);
}

// Whether the vertex's list lies in its own run of pool slots as meshAddTriangle hands them out,
// so that entries up to slotsPerVertex may be written there. Lists packed one after the other (a
// copy) may start on a run's first slot by chance; the next vertex's list then starts inside the
// run, unless the list fills the run anyway.
bool hasPoolRun(const Mesh *mesh, const MeshVertex *v) {
  const int spv = mesh->slotsPerVertex;
  if ((v->flags & MESH_VERTEX_OWN_EDGES) != 0 || spv <= 0 || mesh->edgeSlots == nullptr) return false;
  if (mesh->vertices == nullptr || v < mesh->vertices || v >= mesh->vertices + mesh->vertexCount) return false;
  const int64_t index = v - mesh->vertices;
  // The vertex at index i owns slots i * spv up to (i + 1) * spv - 1, because meshAddTriangle
  // hands out runs in vertex order. With 8 slots per vertex, vertex 2 must start at slot 64 / 4 =
  // 16 and may write up to slot 23.
  if ((index + 1) * spv > mesh->slotsTotal || v->edges != mesh->edgeSlots + index * spv) return false;
  // If the next vertex has moved to a block of its own, this test fails as well. The answer is
  // then a cautious no, which costs the caller a separate block but cannot overwrite a neighbour's
  // list.
  return index + 1 == mesh->vertexCount || v[1].edges == mesh->edgeSlots + (index + 1) * spv;
}

// Recomputes normals from the moved corners instead of transforming the old ones, which also holds
// for unequal scaling. A triangle that has shrunk to nothing gets flagged deleted on the way, and
// the new stamp tells this geometry from the previous one.
void transformFinished(Mesh *mesh) {
  meshUpdateBoxAndNormals(mesh);
  mesh->stamp = TRINextStamp();
}

// Records a failed print on the writer.
int checked(SafeWriter *writer, int written) { return safeWriterCheck(writer, written >= 0); }

}  // namespace

// Allocates everything for the given number of triangles at once: three vertices and three edges
// per triangle, since none are shared at first. A null or zero capacity selects the default. The
// caller's pointer is written only on success.
int meshCreate(const char *name, const int *capacity, Mesh **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int64_t n = (capacity == nullptr || *capacity == 0) ? MESH_DEFAULT_CAPACITY : *capacity;
  if (n < 0) return STATUS_ERR(ST_BAD_ARGS);
  // Every count of the record must fit an int32: the pool holds 32 slots per triangle.
  const int64_t slots = 4 * n * MESH_SLOTS_PER_VERTEX;
  // The product is formed in 64 bits, so a large capacity is refused here rather than wrapping
  // round. As slots are the largest count, passing this test also covers 3 * n.
  if (slots > INT32_MAX) return STATUS_ERR(ST_BAD_ARGS);

  Mesh *mesh = static_cast<Mesh *>(std::calloc(1, sizeof(Mesh)));
  if (mesh == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const size_t count = static_cast<size_t>(n);
  mesh->triangles = static_cast<MeshTriangle *>(std::calloc(count, sizeof(MeshTriangle)));
  mesh->edges = static_cast<MeshEdge *>(std::calloc(3 * count, sizeof(MeshEdge)));
  mesh->vertices = static_cast<MeshVertex *>(std::calloc(3 * count, sizeof(MeshVertex)));
  mesh->edgeSlots = static_cast<MeshEdge **>(std::calloc(static_cast<size_t>(slots), sizeof(MeshEdge *)));
  if (n > 0 && (mesh->triangles == nullptr || mesh->edges == nullptr || mesh->vertices == nullptr ||
                mesh->edgeSlots == nullptr)) {
    // Works on a half-built mesh: the record was zeroed, so failed arrays are null, which free
    // accepts, and vertexCount is still 0.
    releaseContents(mesh);
    std::free(mesh);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // Copies at most one character less than the field holds; the zeroed record supplies the
  // terminator, so a longer name is cut and a null one leaves the field empty.
  if (name != nullptr) std::strncpy(mesh->name, name, sizeof(mesh->name) - 1);
  // Four runs per triangle are reserved while meshAddTriangle takes three, so the triangle array
  // fills up before the pool does.
  mesh->slotsTotal = static_cast<int32_t>(slots);
  mesh->slotsPerVertex = MESH_SLOTS_PER_VERTEX;
  mesh->triangleCapacity = static_cast<int32_t>(n);
  mesh->edgeCapacity = static_cast<int32_t>(3 * n);
  mesh->vertexCapacity = static_cast<int32_t>(3 * n);
  mesh->stamp = TRINextStamp();
  *out = mesh;
  return ST_OK;
}

// Appends a triangle with vertices and edges of its own, even where its corners equal existing
// ones; meshBuildTopology does the joining later. Nothing is changed until all capacity checks
// have passed, so a refused triangle leaves the mesh as it was.
int meshAddTriangle(const Point3 corners[3], const Point3 *normal, Mesh *mesh) {
  if (mesh == nullptr || corners == nullptr) return STATUS_ERR(ST_NULL_REF);
  const int spv = mesh->slotsPerVertex;
  // The limits are written as capacity - 3, and the slot sum in 64 bits, so that a count near the
  // int32 maximum cannot overflow inside its own check.
  if (mesh->triangles == nullptr || mesh->edges == nullptr || mesh->vertices == nullptr ||
      mesh->edgeSlots == nullptr || spv < 2 || mesh->triangleCount < 0 ||
      mesh->triangleCount >= mesh->triangleCapacity || mesh->edgeCount < 0 ||
      mesh->edgeCount > mesh->edgeCapacity - 3 || mesh->vertexCount < 0 ||
      mesh->vertexCount > mesh->vertexCapacity - 3 || mesh->slotsUsed < 0 ||
      static_cast<int64_t>(mesh->slotsUsed) + 3 * static_cast<int64_t>(spv) > mesh->slotsTotal)
    return STATUS_ERR(ST_BAD_ARGS);

  MeshVertex *v = mesh->vertices + mesh->vertexCount;
  MeshEdge *e = mesh->edges + mesh->edgeCount;
  MeshTriangle *t = mesh->triangles + mesh->triangleCount;
  for (int i = 0; i < 3; ++i) {
    v[i] = MeshVertex{};
    v[i].position = corners[i];
    widenBox(&mesh->box, corners[i]);
    // The vertex gets a whole run of spv slots although two are filled now. The rest is room for
    // meshAppendVertexEdges, and hasPoolRun depends on these runs following vertex order without
    // gaps.
    v[i].edges = mesh->edgeSlots + mesh->slotsUsed;
    mesh->slotsUsed += spv;
    v[i].edgeCount = 2;
  }
  e[0] = MeshEdge{};
  e[1] = MeshEdge{};
  e[2] = MeshEdge{};
  e[0].from = &v[0];
  e[0].to = &v[1];
  e[1].from = &v[1];
  e[1].to = &v[2];
  // The third side runs from corner 0 to corner 2, not back to the start. meshGetTriangleCorners
  // reads the order from e0 and e1 alone: 0-1 and 1-2 share corner 1, giving 0, 1, 2.
  e[2].from = &v[0];
  e[2].to = &v[2];
  v[0].edges[0] = &e[0];
  v[0].edges[1] = &e[2];
  v[1].edges[0] = &e[0];
  v[1].edges[1] = &e[1];
  v[2].edges[0] = &e[1];
  v[2].edges[1] = &e[2];
  *t = MeshTriangle{};
  t->e0 = &e[0];
  t->e1 = &e[1];
  t->e2 = &e[2];
  // Either value is provisional: meshUpdateBoxAndNormals replaces it with the normal computed from
  // the corners.
  t->normal = normal != nullptr ? *normal : Point3{0.0, 0.0, 0.0};
  for (int i = 0; i < 3; ++i) e[i].tri0 = t;
  mesh->vertexCount += 3;
  mesh->edgeCount += 3;
  mesh->triangleCount += 1;
  return ST_OK;
}

// The order of steps matters. Edges are matched by the addresses of their ends, so vertices merge
// first; that merge also creates the edges with two equal ends, which must be flagged before edges
// are paired, or their dead triangles would take up sides. Normals and box come last, from the
// triangles that remain. An error stops the sequence and leaves the earlier steps applied.
int meshBuildTopology(Mesh *mesh) {
  if (mesh == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = mesh->vertexCount <= kPairwiseMergeLimit ? meshMergeVertices(mesh) : GRIDMergeMeshVertices(mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  status = meshMarkDegenerateEdges(mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  status = meshMergeEdges(mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  status = meshUpdateBoxAndNormals(mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  meshResetStates(mesh);
  return ST_OK;
}

// A pointer that is already null is accepted, and the caller's pointer is cleared at the end, so a
// second call through it does nothing.
int meshFree(Mesh **mesh) {
  if (mesh == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (*mesh == nullptr) return ST_OK;
  MOFFFree(&(*mesh)->offsets);
  releaseContents(*mesh);
  std::free(*mesh);
  *mesh = nullptr;
  return ST_OK;
}

// Makes an independent mesh by turning each internal pointer into an index and back into the new
// arrays. States, stamp and attached offsets are not carried over and stay zero. Capacities equal
// the counts, so meshAddTriangle refuses to extend a copy. A mesh without triangles, edges or
// vertices is rejected.
int meshCopy(const Mesh *mesh, Mesh **out) {
  if (mesh == nullptr || out == nullptr || mesh->triangleCount <= 0 || mesh->edgeCount <= 0 ||
      mesh->vertexCount <= 0 || mesh->triangles == nullptr || mesh->edges == nullptr || mesh->vertices == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  const int nv = mesh->vertexCount, ne = mesh->edgeCount, nt = mesh->triangleCount;
  // The lists laid out one after the other must fit the pool even when some lived in own blocks.
  int64_t entries = 0;
  for (int i = 0; i < nv; ++i) entries += mesh->vertices[i].edgeCount > 0 ? mesh->vertices[i].edgeCount : 0;
  const int64_t poolSlots = entries > mesh->slotsTotal ? entries : mesh->slotsTotal;
  if (poolSlots > INT32_MAX) return STATUS_ERR(ST_BAD_ARGS);

  Mesh *copy = static_cast<Mesh *>(std::calloc(1, sizeof(Mesh)));
  if (copy == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  copy->vertices = static_cast<MeshVertex *>(std::calloc(static_cast<size_t>(nv), sizeof(MeshVertex)));
  copy->edges = static_cast<MeshEdge *>(std::calloc(static_cast<size_t>(ne), sizeof(MeshEdge)));
  copy->triangles = static_cast<MeshTriangle *>(std::calloc(static_cast<size_t>(nt), sizeof(MeshTriangle)));
  // The extra slot keeps the start address of a trailing empty list on a real element, even when
  // the lists before it fill the pool exactly.
  copy->edgeSlots = static_cast<MeshEdge **>(std::calloc(static_cast<size_t>(poolSlots) + 1, sizeof(MeshEdge *)));
  if (copy->vertices == nullptr || copy->edges == nullptr || copy->triangles == nullptr ||
      copy->edgeSlots == nullptr) {
    releaseContents(copy);
    std::free(copy);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  std::memcpy(copy->name, mesh->name, sizeof(copy->name));
  copy->name[sizeof(copy->name) - 1] = '\0';
  copy->units = mesh->units;
  copy->vertexCount = nv;
  copy->edgeCount = ne;
  copy->triangleCount = nt;
  copy->vertexCapacity = nv;
  copy->edgeCapacity = ne;
  copy->triangleCapacity = nt;
  copy->slotsUsed = mesh->slotsUsed;
  copy->slotsTotal = static_cast<int32_t>(poolSlots);
  copy->slotsPerVertex = mesh->slotsPerVertex;
  copy->box = mesh->box;

  // An edge at index 5 of the source maps to index 5 of the copy. A pointer outside the source
  // array becomes null, so the copy cannot refer back into the source; the two helpers below
  // follow the same rule.
  auto mapEdge = [&](const MeshEdge *e) -> MeshEdge * {
    return (e != nullptr && e >= mesh->edges && e < mesh->edges + ne) ? copy->edges + (e - mesh->edges) : nullptr;
  };
  auto mapVertex = [&](const MeshVertex *v) -> MeshVertex * {
    return (v != nullptr && v >= mesh->vertices && v < mesh->vertices + nv) ? copy->vertices + (v - mesh->vertices)
                                                                             : nullptr;
  };
  auto mapTriangle = [&](const MeshTriangle *t) -> MeshTriangle * {
    return (t != nullptr && t >= mesh->triangles && t < mesh->triangles + nt)
               ? copy->triangles + (t - mesh->triangles)
               : nullptr;
  };

  int64_t next = 0;
  for (int i = 0; i < nv; ++i) {
    const MeshVertex &src = mesh->vertices[i];
    MeshVertex &dst = copy->vertices[i];
    dst.position = src.position;
    // All lists of the copy lie in its pool, whatever the source used. Keeping the flag would make
    // releaseContents free an address inside that pool.
    dst.flags = src.flags & ~MESH_VERTEX_OWN_EDGES;
    dst.edges = copy->edgeSlots + next;
    const int count = src.edgeCount > 0 && src.edges != nullptr ? src.edgeCount : 0;
    for (int k = 0; k < count; ++k) dst.edges[k] = mapEdge(src.edges[k]);
    dst.edgeCount = count;
    // Lists are packed without spare room: lengths 2, 5 and 3 start at slots 0, 2 and 7. A later
    // append to such a list usually moves it to its own block, as hasPoolRun explains.
    next += count;
  }
  for (int i = 0; i < ne; ++i) {
    const MeshEdge &src = mesh->edges[i];
    MeshEdge &dst = copy->edges[i];
    dst.from = mapVertex(src.from);
    dst.to = mapVertex(src.to);
    dst.tri0 = mapTriangle(src.tri0);
    dst.tri1 = mapTriangle(src.tri1);
    dst.flags = src.flags;
  }
  for (int i = 0; i < nt; ++i) {
    const MeshTriangle &src = mesh->triangles[i];
    MeshTriangle &dst = copy->triangles[i];
    dst.e0 = mapEdge(src.e0);
    dst.e1 = mapEdge(src.e1);
    dst.e2 = mapEdge(src.e2);
    dst.normal = src.normal;
    dst.flags = src.flags;
  }
  *out = copy;
  return ST_OK;
}

// Hands out the stored box without measuring. Flagging triangles deleted does not shrink it; that
// takes a call to meshUpdateBoxAndNormals.
int meshGetBox(const Mesh *mesh, BBox *out) {
  if (mesh == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = mesh->box;
  return ST_OK;
}

// Measures the corners of live triangles, so vertices that no live triangle uses have no effect. A
// null frame means the mesh's own coordinates. Without live triangles the result is the box as
// bsInitBox leaves it.
int meshBoxInFrame(const PlaneFrame *frame, const Mesh *mesh, BBox *out) {
  if (mesh == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  BBox box;
  bsInitBox(&box);
  for (int i = 0; i < mesh->triangleCount && mesh->triangles != nullptr; ++i) {
    const MeshTriangle *t = mesh->triangles + i;
    if (isDeleted(t)) continue;
    MeshVertex *corners[3];
    const int status = meshGetTriangleCorners(t, corners);
    if (status != ST_OK) return STATUS_ERR(status);
    for (MeshVertex *c : corners) {
      Point3 p = c->position;
      if (frame != nullptr) {
        const Point3 d = minus(p, frame->origin);
        // The dot products are coordinates in the frame provided its axes are unit length and
        // perpendicular. With origin (1,0,0) and x axis (0,1,0), the point (1,3,0) has the offset
        // (0,3,0) and so x = 3.
        p = {dot(d, frame->xAxis), dot(d, frame->yAxis), dot(d, frame->zAxis)};
      }
      widenBox(&box, p);
    }
  }
  *out = box;
  return ST_OK;
}

// Does not look at the deleted flag, so a deleted triangle still gets a box as long as its edges
// can be read.
int meshTriangleBox(const MeshTriangle *tri, BBox *out) {
  if (tri == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  MeshVertex *corners[3];
  const int status = meshGetTriangleCorners(tri, corners);
  if (status != ST_OK) return STATUS_ERR(status);
  BBox box;
  bsInitBox(&box);
  for (MeshVertex *c : corners) widenBox(&box, c->position);
  *out = box;
  return ST_OK;
}

int meshTriangleCentroid(const MeshTriangle *tri, Point3 *out) {
  if (tri == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  MeshVertex *c[3];
  const int status = meshGetTriangleCorners(tri, c);
  if (status != ST_OK) return STATUS_ERR(status);
  const Point3 sum = plus(plus(c[0]->position, c[1]->position), c[2]->position);
  constexpr double third = 0.3333333333333333;
  *out = {sum.x * third, sum.y * third, sum.z * third};
  return ST_OK;
}

// Finds the corner shared by e0 and e1 by address and puts it in the middle, which keeps the order
// along the triangle. Four cases are needed because meshMergeEdges may have replaced a side by an
// equal one stored the other way round: with e0 = (v1, v0) and e1 = (v1, v2) the case a == c
// yields v0, v1, v2.
int meshGetTriangleCorners(const MeshTriangle *tri, MeshVertex *out[3]) {
  if (tri == nullptr || out == nullptr || tri->e0 == nullptr || tri->e1 == nullptr) return STATUS_ERR(ST_NULL_REF);
  MeshVertex *a = tri->e0->from, *b = tri->e0->to;
  MeshVertex *c = tri->e1->from, *d = tri->e1->to;
  if (a == nullptr || b == nullptr || c == nullptr || d == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (b == c) {
    out[0] = a, out[1] = b, out[2] = d;
  } else if (b == d) {
    out[0] = a, out[1] = b, out[2] = c;
  } else if (a == c) {
    out[0] = b, out[1] = a, out[2] = d;
  } else if (a == d) {
    out[0] = b, out[1] = a, out[2] = c;
  } else {
    // The two sides have no end in common, so they do not describe a triangle.
    return STATUS_ERR(ST_BAD_ARGS);
  }
  return ST_OK;
}

// Collects the distinct ends of the three sides in order of first appearance. A closed triangle
// gives 3, but sides that do not meet can give up to 6, so the caller's array needs that much
// room. A deleted triangle gives 0 and still succeeds; after an error the count may be partial.
int meshGetTriangleVertices(const MeshTriangle *tri, MeshVertex *out[], int *count) {
  if (tri == nullptr || out == nullptr || count == nullptr) return STATUS_ERR(ST_NULL_REF);
  *count = 0;
  if (isDeleted(tri)) return ST_OK;
  const MeshEdge *sides[3] = {tri->e0, tri->e1, tri->e2};
  for (const MeshEdge *e : sides) {
    if (e == nullptr) return STATUS_ERR(ST_NULL_REF);
    MeshVertex *ends[2] = {e->from, e->to};
    for (MeshVertex *v : ends) {
      if (v == nullptr) return STATUS_ERR(ST_NULL_REF);
      bool seen = false;
      for (int k = 0; k < *count; ++k) seen = seen || out[k] == v;
      if (!seen) out[(*count)++] = v;
    }
  }
  return ST_OK;
}

// Averages the triangle's normal with those of its neighbours around the vertex for smooth
// shading, leaving out neighbours across a sharp bend. It expects unit normals, as
// meshUpdateBoxAndNormals leaves them.
int meshSmoothNormal(const MeshVertex *vertex, const MeshTriangle *tri, Point3 *out) {
  if (vertex == nullptr || tri == nullptr || out == nullptr) return STATUS_ERR(ST_NULL_REF);
  Point3 sum = tri->normal;
  for (int i = 0; i < vertex->edgeCount && vertex->edges != nullptr; ++i) {
    const MeshEdge *e = vertex->edges[i];
    if (e == nullptr || isDeleted(e)) continue;
    const MeshTriangle *neighbours[2] = {e->tri0, e->tri1};
    for (const MeshTriangle *n : neighbours) {
      // For unit normals, 0.8 is the cosine of about 37 degrees, so steeper bends stay visible. A
      // neighbour that has two sides at this vertex is met through both and weighs double.
      if (!isLive(n) || n == tri || dot(n->normal, tri->normal) < 0.8) continue;
      sum = plus(sum, n->normal);
    }
  }
  // Opposed or zero normals can leave a sum without a direction; it is then returned as it is
  // instead of being divided by zero.
  const double len = length(sum);
  *out = len > kZero ? Point3{sum.x / len, sum.y / len, sum.z / len} : sum;
  return ST_OK;
}

// Returns 1 for a triangle without usable area. The cross product catches what the side lengths
// miss: three points in a line, or p2 back on p0. The limit is absolute, so a right triangle with
// sides of 1e-8 counts as degenerate, its product being only 1e-16.
int meshIsDegenerateTriangle(const Point3 *p0, const Point3 *p1, const Point3 *p2) {
  const Point3 a = minus(*p1, *p0), d = minus(*p2, *p1);
  return length(d) > kZero && length(a) > kZero && length(cross(a, d)) > kZero ? 0 : 1;
}

// Rebuilds the box from nothing and gives live triangles unit normals. It also weeds out:
// triangles that cannot be read or have no area are flagged deleted here, so callers may see the
// number of live triangles fall.
int meshUpdateBoxAndNormals(Mesh *mesh) {
  if (mesh == nullptr || mesh->triangles == nullptr) return STATUS_ERR(ST_NULL_REF);
  BBox box;
  bsInitBox(&box);
  for (int i = 0; i < mesh->triangleCount; ++i) {
    MeshTriangle *t = mesh->triangles + i;
    if (isDeleted(t)) continue;
    MeshVertex *vertices[6];
    int count = 0;
    MeshVertex *c[3];
    // Exactly three distinct vertices prove that the sides close. Two joined sides with a stray
    // third one would pass meshGetTriangleCorners alone.
    if (meshGetTriangleVertices(t, vertices, &count) != ST_OK || count != 3 || meshGetTriangleCorners(t, c) != ST_OK) {
      t->flags |= MESH_TRIANGLE_DELETED;
      t->normal = {0.0, 0.0, 0.0};
      continue;
    }
    const Point3 &p0 = c[0]->position, &p1 = c[1]->position, &p2 = c[2]->position;
    widenBox(&box, p0);
    widenBox(&box, p1);
    widenBox(&box, p2);
    if (!meshIsDegenerateTriangle(&p0, &p1, &p2)) {
      // The direction follows the corner order: (0,0,0), (1,0,0), (0,1,0) gives (1,0,0) x (-1,1,0)
      // = (0,0,1). The degenerate test above has already ruled out a zero length for the division.
      const Point3 n = cross(minus(p1, p0), minus(p2, p1));
      const double len = length(n);
      t->normal = {n.x / len, n.y / len, n.z / len};
    } else {
      t->flags |= MESH_TRIANGLE_DELETED;
      t->normal = {0.0, 0.0, 1.0};
    }
  }
  mesh->box = box;
  return ST_OK;
}

void meshResetStates(Mesh *mesh) {
  if (mesh == nullptr) return;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) mesh->vertices[i].state = 1;
  for (int i = 0; i < mesh->edgeCount && mesh->edges != nullptr; ++i) mesh->edges[i].state = 1;
  for (int i = 0; i < mesh->triangleCount && mesh->triangles != nullptr; ++i) mesh->triangles[i].state = 1;
  mesh->state = 1;
}

// The total includes deleted triangles, so the live ones are total minus deleted. The downward
// count covers live triangles only, judged by the stored normal, which must therefore be up to
// date.
int meshCountTriangles(const Mesh *mesh, int *total, int *downward, int *deleted) {
  if (total == nullptr || downward == nullptr || deleted == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *total = *downward = *deleted = 0;
  if (mesh == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *total = mesh->triangleCount;
  for (int i = 0; i < mesh->triangleCount && mesh->triangles != nullptr; ++i) {
    const MeshTriangle *t = mesh->triangles + i;
    if (isDeleted(t))
      ++*deleted;
    else if (t->normal.z < 0.0)
      ++*downward;
  }
  return ST_OK;
}

// Looks for edges whose two ends have become the same vertex through merging. A triangle on such
// an edge has two equal corners and no area, so it goes too; its other two sides stay live but
// count as open, and meshMergeEdges can still join them to neighbours.
int meshMarkDegenerateEdges(Mesh *mesh) {
  if (mesh == nullptr) return STATUS_ERR(ST_NULL_REF);
  for (int i = 0; i < mesh->edgeCount && mesh->edges != nullptr; ++i) {
    MeshEdge *e = mesh->edges + i;
    if (isDeleted(e) || e->from != e->to) continue;
    e->flags |= MESH_EDGE_DELETED;
    if (e->tri0 != nullptr) e->tri0->flags |= MESH_TRIANGLE_DELETED;
    if (e->tri1 != nullptr) e->tri1->flags |= MESH_TRIANGLE_DELETED;
  }
  return ST_OK;
}

// Makes neighbouring triangles share one edge record. Ends are compared by address, so vertices
// must be merged beforehand. An edge carries at most two triangles: where three meet, A takes the
// second, the walk stops because A is full, and the third keeps its own edge.
int meshMergeEdges(Mesh *mesh) {
  if (mesh == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (mesh->edges == nullptr) return ST_OK;
  for (int i = 0; i + 1 < mesh->edgeCount; ++i) {
    MeshEdge *a = mesh->edges + i;
    if (isDeleted(a) || a->from == nullptr || a->to == nullptr) continue;
    // A duplicate of A lies in the lists of both its ends: walk the shorter one, so that a
    // vertex where thousands of edges meet costs no more than its neighbours' lists.
    const MeshVertex *end = a->to->edgeCount < a->from->edgeCount ? a->to : a->from;
    for (int k = 0; end->edges != nullptr && k < end->edgeCount && isOpen(a); ++k) {
      MeshEdge *b = end->edges[k];
      if (b == nullptr || b == a || isDeleted(b) || !isOpen(b)) continue;
      // Neighbours often run along their common side in opposite directions, so both orders of the
      // ends count as the same edge.
      if (!((b->from == a->from && b->to == a->to) || (b->from == a->to && b->to == a->from))) continue;
      bool kept = false;
      MeshTriangle *bTris[2] = {b->tri0, b->tri1};
      for (MeshTriangle *t : bTris) {
        if (!isLive(t)) continue;
        MeshEdge **sides[3] = {&t->e0, &t->e1, &t->e2};
        // A slot holding a deleted triangle counts as free and is overwritten.
        if (!isLive(a->tri0)) {
          a->tri0 = t;
        } else if (!isLive(a->tri1)) {
          a->tri1 = t;
        } else {
          kept = true;   // A is full: the triangle stays on B
          continue;
        }
        // The triangle must point to A before B is flagged deleted, otherwise it would keep a
        // deleted side.
        for (MeshEdge **side : sides)
          if (*side == b) *side = a;
      }
      if (!kept) b->flags |= MESH_EDGE_DELETED;
    }
  }
  return ST_OK;
}

// Adds entries to a vertex's list in place where its pool run has room, and otherwise in a heap
// block owned by the vertex. Entries are not checked for duplicates. The new entries must not come
// from the vertex's own list, since growing may move that block.
int meshAppendVertexEdges(Mesh *mesh, MeshVertex *vertex, MeshEdge *const *edges, int n) {
  if (mesh == nullptr || vertex == nullptr || (edges == nullptr && n > 0)) return STATUS_ERR(ST_NULL_REF);
  if (n < 0 || vertex->edgeCount < 0) return STATUS_ERR(ST_BAD_ARGS);
  if (n == 0) return ST_OK;
  const int64_t count = vertex->edgeCount;
  const int64_t total = count + n;
  if (total > INT32_MAX) return STATUS_ERR(ST_BAD_ARGS);
  // With 8 slots per vertex, a list of 6 takes 2 more in place, while 3 more make 9 and lead to a
  // block of 16.
  if (hasPoolRun(mesh, vertex) && total <= mesh->slotsPerVertex) {
    std::memcpy(vertex->edges + count, edges, static_cast<size_t>(n) * sizeof(MeshEdge *));
    vertex->edgeCount = static_cast<int32_t>(total);
    return ST_OK;
  }
  const size_t entries = ownBlockEntries(total);
  MeshEdge **block;
  if ((vertex->flags & MESH_VERTEX_OWN_EDGES) != 0) {
    // The block may come from any builder, so its room is unknown: realloc keeps it safe.
    block = static_cast<MeshEdge **>(std::realloc(vertex->edges, entries * sizeof(MeshEdge *)));
    // The result went into a local variable, so on failure the vertex still has its old block and
    // count.
    if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  } else {
    block = static_cast<MeshEdge **>(std::malloc(entries * sizeof(MeshEdge *)));
    if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    if (count > 0) std::memcpy(block, vertex->edges, static_cast<size_t>(count) * sizeof(MeshEdge *));
    // From here on releaseContents frees the list. The slots used before stay in the pool unused.
    vertex->flags |= MESH_VERTEX_OWN_EDGES;
  }
  std::memcpy(block + count, edges, static_cast<size_t>(n) * sizeof(MeshEdge *));
  vertex->edges = block;
  vertex->edgeCount = static_cast<int32_t>(total);
  return ST_OK;
}

// Compares vertices pair by pair, a cost that grows with the square of their number, which is why
// meshBuildTopology uses it for small meshes. The vertex with the lower index survives at its own
// position and takes over the edges of the others.
int meshMergeVertices(Mesh *mesh) {
  if (mesh == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (mesh->vertices == nullptr) return ST_OK;
  const int n = mesh->vertexCount;
  for (int i = 0; i + 1 < n; ++i) {
    MeshVertex *a = mesh->vertices + i;
    if (isDeleted(a) || a->edgeCount == mesh->slotsPerVertex - 1) continue;
    for (int j = i + 1; j < n; ++j) {
      MeshVertex *b = mesh->vertices + j;
      if (isDeleted(b)) continue;
      const Point3 d = minus(a->position, b->position);
      // Squared distance avoids a root. In this negated form a comparison with NaN counts as too
      // far, so broken coordinates do not merge.
      if (!(dot(d, d) <= 1e-28)) continue;
      if (b->edgeCount > 0 && b->edges != nullptr) {
        // Appending comes before any change to B, so a failure here leaves B and its edges as they
        // were.
        const int status = meshAppendVertexEdges(mesh, a, b->edges, b->edgeCount);
        if (status != ST_OK) return STATUS_ERR(status);
        for (int k = 0; k < b->edgeCount; ++k) {
          MeshEdge *e = b->edges[k];
          if (e == nullptr) continue;
          // An edge that ran between A and B now starts and ends at A; meshMarkDegenerateEdges
          // removes it later.
          if (e->from == b) e->from = a;
          if (e->to == b) e->to = a;
        }
      }
      b->flags |= MESH_VERTEX_DELETED;
    }
  }
  return ST_OK;
}

// Searches from the front and returns the first match, adding the point only if there is none. The
// caller owns the array, and its count grows by one per added point.
int meshFindOrAddPoint(MeshVertex *points, int *count, int capacity, const Point3 *p, MeshVertex **found) {
  if (found != nullptr) *found = nullptr;
  if (points == nullptr || count == nullptr || p == nullptr || found == nullptr) return STATUS_ERR(ST_NULL_REF);
  for (int i = 0; i < *count; ++i) {
    const Point3 &q = points[i].position;
    if (std::fabs(q.x - p->x) <= kPointTol && std::fabs(q.y - p->y) <= kPointTol &&
        std::fabs(q.z - p->z) <= kPointTol) {
      *found = points + i;
      return ST_OK;
    }
  }
  // Tested after the search, so a full array still finds points it already holds.
  if (*count < 0 || *count >= capacity) return STATUS_ERR(ST_BAD_ARGS);
  MeshVertex *v = points + *count;
  *v = MeshVertex{};
  v->position = *p;
  ++*count;
  *found = v;
  return ST_OK;
}

// Returns 0 for an edge at the bottom of a valley, seen from above, and for deleted edges or ones
// without a live triangle beside them. Doubtful cases, including flat ones and failed projections,
// count as convex.
int meshIsConvexEdge(const MeshEdge *edge) {
  if (isDeleted(edge)) return 0;
  const MeshTriangle *t0 = edge->tri0, *t1 = edge->tri1;
  if (t0 == nullptr && t1 == nullptr) return 1;
  if (t0 == nullptr || t1 == nullptr) return isLive(t0 != nullptr ? t0 : t1) ? 1 : 0;
  if (isDeleted(t0) && isDeleted(t1)) return 0;
  if (isDeleted(t0) || isDeleted(t1)) return 1;

  Point3 c0, c1, f0, f1;
  if (meshTriangleCentroid(t0, &c0) != ST_OK || meshTriangleCentroid(t1, &c1) != ST_OK) return 1;
  double t = 0.0;
  if (cvProjectOnLine2D(&c0, &edge->from->position, &edge->to->position, &f0, &t, nullptr) != ST_OK) return 1;
  if (cvProjectOnLine2D(&c1, &edge->from->position, &edge->to->position, &f1, &t, nullptr) != ST_OK) return 1;
  // The vectors from both centroids towards the edge point the same way, so the faces are folded
  // over to one side.
  if (dot(minus(f0, c0), minus(f1, c1)) > kZero) return 1;

  Point3 u = minus(c1, c0);
  const double len = length(u);
  if (len <= kZero) return 0;
  u = {u.x / len, u.y / len, u.z / len};
  Point3 n0 = t0->normal, n1 = t1->normal;
  // Both normals are turned upwards, so the result does not depend on the corner order of either
  // triangle.
  if (n0.z < 0.0) n0 = {-n0.x, -n0.y, -n0.z};
  if (n1.z < 0.0) n1 = {-n1.x, -n1.y, -n1.z};
  // In a valley the normals lean towards each other. With centroids (-2,0,1) and (2,0,1) beside an
  // edge at the origin, u is (1,0,0) and the normals' x parts are 0.447 and -0.447, which passes
  // both tests. Over a ridge the signs swap and the first test returns 1; on a flat face the
  // products are 0, with the same result.
  if (dot(n0, u) <= 1e-6) return 1;
  if (dot(n1, u) >= -1e-6) return 1;
  // The same test again along the horizontal part of the direction, so a lean that comes only from
  // a height difference does not make a valley. One centroid straight above the other leaves no
  // such direction.
  Point3 w = {u.x, u.y, 0.0};
  const double wl = length(w);
  if (wl <= kZero) return 1;
  w = {w.x / wl, w.y / wl, 0.0};
  if (dot(n0, w) <= 1e-6) return 1;
  if (dot(n1, w) >= -1e-6) return 1;
  return 0;
}

// An edge is a feature on an outer border, or where the faces differ by more than about 41
// degrees, the angle whose cosine is 0.75. The absolute value treats faces of opposite corner
// order as alike.
int meshIsFeatureEdge(const MeshEdge *edge) {
  if (isDeleted(edge)) return 0;
  if (edge->tri0 == nullptr && edge->tri1 == nullptr) return 0;
  if (edge->tri0 == nullptr || edge->tri1 == nullptr) return 1;
  return std::fabs(dot(edge->tri0->normal, edge->tri1->normal)) <= 0.75 ? 1 : 0;
}

int meshIsFeatureVertex(const MeshVertex *vertex) {
  // Merged lists may still name deleted edges; meshIsFeatureEdge answers 0 for those.
  for (int i = 0; i < vertex->edgeCount && vertex->edges != nullptr; ++i)
    if (vertex->edges[i] != nullptr && meshIsFeatureEdge(vertex->edges[i])) return 1;
  return 0;
}

// Takes the pick flags off the entities named in a list of grid hits; the list itself stays as it
// is. The entities must still exist, since the hits hold bare pointers.
int meshClearPickMarks(ElemArray *items) {
  if (items == nullptr) return ST_OK;
  // The array is untyped, so the element size is checked before its data is read as GridHit
  // records.
  if (items->elemSize != static_cast<int32_t>(sizeof(GridHit))) return STATUS_ERR(ST_BAD_ARGS);
  const GridHit *hits = static_cast<const GridHit *>(items->data);
  for (int i = 0; i < items->count; ++i) {
    void *entity = hits[i].entity;
    if (entity == nullptr) continue;
    switch (hits[i].kind) {
      case GRID_VERTICES:
        static_cast<MeshVertex *>(entity)->flags &= ~MESH_VERTEX_PICKED;
        break;
      case GRID_EDGES:
        static_cast<MeshEdge *>(entity)->flags &= ~MESH_EDGE_PICKED;
        break;
      case GRID_TRIANGLES:
        static_cast<MeshTriangle *>(entity)->flags &= ~MESH_TRIANGLE_PICKED;
        break;
      case GRID_TRIANGLE_OFFSETS: {
        // For the offset kinds the entity is read as the address of a pointer to its mesh element,
        // so that pointer has to stand at the start of the record. The mark has its own bit on the
        // element, separate from the normal pick flag.
        MeshTriangle *t = *static_cast<MeshTriangle **>(entity);
        if (t != nullptr) t->flags &= ~MESH_TRIANGLE_OFFSET_PICKED;
        break;
      }
      case GRID_EDGE_OFFSETS: {
        MeshEdge *e = *static_cast<MeshEdge **>(entity);
        if (e != nullptr) e->flags &= ~MESH_EDGE_OFFSET_PICKED;
        break;
      }
      case GRID_VERTEX_OFFSETS: {
        MeshVertex *v = *static_cast<MeshVertex **>(entity);
        if (v != nullptr) v->flags &= ~MESH_VERTEX_OFFSET_PICKED;
        break;
      }
      default:
        break;
    }
  }
  return ST_OK;
}

// A shift leaves normals unchanged, so the box is moved along and the triangles need not be
// visited. A zero offset returns without a new stamp.
void meshTranslate(Mesh *mesh, const Point3 *offset) {
  if (mesh == nullptr || offset == nullptr) return;
  if (offset->x == 0.0 && offset->y == 0.0 && offset->z == 0.0) return;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i)
    mesh->vertices[i].position = plus(mesh->vertices[i].position, *offset);
  mesh->box.minX += offset->x;
  mesh->box.maxX += offset->x;
  mesh->box.minY += offset->y;
  mesh->box.maxY += offset->y;
  mesh->box.minZ += offset->z;
  mesh->box.maxZ += offset->z;
  mesh->stamp = TRINextStamp();
}

// Turns the vertices by an angle in radians about an axis through the centre. The axis must have
// unit length, or the matrix also distorts.
void meshRotate(Mesh *mesh, const Point3 *centre, const Point3 *axis, double angle) {
  if (mesh == nullptr || centre == nullptr || axis == nullptr || angle == 0.0) return;
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  const double x = axis->x, y = axis->y, z = axis->z;
  // For axis (0,0,1) and a quarter turn, c = 0, s = 1 and k = 1, so the first two rows are
  // (0,-1,0) and (1,0,0), and (1,0,0) goes to (0,1,0).
  const double r[3][3] = {{x * x * k + c, x * y * k - z * s, x * z * k + y * s},
                          {x * y * k + z * s, y * y * k + c, y * z * k - x * s},
                          {x * z * k - y * s, y * z * k + x * s, z * z * k + c}};
  const bool shift = length(*centre) > kZero;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    Point3 p = mesh->vertices[i].position;
    if (shift) p = minus(p, *centre);
    Point3 q = {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z, r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z,
                r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z};
    if (shift) q = plus(q, *centre);
    mesh->vertices[i].position = q;
  }
  transformFinished(mesh);
}

// Plane 0 reverses z, 1 reverses y and 2 reverses x, measured from the given point. With the point
// at z = 2, a vertex at z = 5 goes to 3, then -3, then -1.
void meshMirror(Mesh *mesh, int plane, const Point3 *point) {
  if (mesh == nullptr || point == nullptr) return;
  Point3 f = {1.0, 1.0, 1.0};
  if (plane == 0) f.z = -1.0;
  if (plane == 1) f.y = -1.0;
  if (plane == 2) f.x = -1.0;
  const bool shift = length(*point) > kZero;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    Point3 p = mesh->vertices[i].position;
    if (shift) p = minus(p, *point);
    p = {p.x * f.x, p.y * f.y, p.z * f.z};
    if (shift) p = plus(p, *point);
    mesh->vertices[i].position = p;
  }
  transformFinished(mesh);
}

// Scales about the origin. The negated test also turns away NaN along with zero and negative
// factors.
void meshScale(Mesh *mesh, double factor) {
  if (mesh == nullptr || !(factor > 0.0) || factor == 1.0) return;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    Point3 &p = mesh->vertices[i].position;
    p = {p.x * factor, p.y * factor, p.z * factor};
  }
  transformFinished(mesh);
}

void meshScaleXYZ(Mesh *mesh, double fx, double fy, double fz) {
  if (mesh == nullptr) return;
  // An unusable factor is replaced by 1 for its own axis, so the other two still apply.
  if (!(fx > 0.0)) fx = 1.0;
  if (!(fy > 0.0)) fy = 1.0;
  if (!(fz > 0.0)) fz = 1.0;
  if (fx == 1.0 && fy == 1.0 && fz == 1.0) return;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    Point3 &p = mesh->vertices[i].position;
    p = {p.x * fx, p.y * fy, p.z * fz};
  }
  transformFinished(mesh);
}

// With inverse 0 the vertices go into the frame's coordinates, otherwise from them back out. The
// two undo each other as long as the axes are unit length and perpendicular.
void meshTransform(int inverse, Mesh *mesh, const PlaneFrame *frame) {
  if (mesh == nullptr || frame == nullptr) return;
  const Point3 &o = frame->origin, &X = frame->xAxis, &Y = frame->yAxis, &Z = frame->zAxis;
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    Point3 &p = mesh->vertices[i].position;
    if (inverse == 0) {
      const Point3 d = minus(p, o);
      // Since p refers to the vertex itself, the complete new point is built before it is
      // assigned; writing coordinate by coordinate would mix old and new values in the branch
      // below.
      p = {dot(d, X), dot(d, Y), dot(d, Z)};
    } else {
      p = {o.x + p.x * X.x + p.y * Y.x + p.z * Z.x, o.y + p.x * X.y + p.y * Y.y + p.z * Z.y,
           o.z + p.x * X.z + p.y * Y.z + p.z * Z.z};
    }
  }
  transformFinished(mesh);
}

// Writes live triangles as text facets. The status is carried from print to print, so nothing
// further is written after a failure.
int meshWriteStl(SafeWriter *writer, const Mesh *mesh) {
  if (writer == nullptr || writer->file == nullptr || mesh == nullptr || mesh->triangles == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  int status = ST_OK;
  for (int i = 0; i < mesh->triangleCount && status == ST_OK; ++i) {
    // Printed inside the loop and before the deleted test: a mesh without triangles writes
    // nothing, while one whose triangles are all deleted still gets its first and last line.
    if (i == 0) status = checked(writer, numtextPrint(writer->file, "SOLID\n"));
    const MeshTriangle *t = mesh->triangles + i;
    if (status != ST_OK || isDeleted(t)) continue;
    MeshVertex *v[6];
    int count = 0;
    status = meshGetTriangleVertices(t, v, &count);
    if (status != ST_OK) return STATUS_ERR(status);
    if (count > 0) {
      status = checked(writer,
                       numtextPrint(writer->file, "  FACET NORMAL %e %e %e\n", t->normal.x, t->normal.y, t->normal.z));
      if (status == ST_OK) status = checked(writer, numtextPrint(writer->file, "    OUTER LOOP\n"));
      for (int k = 0; k < count && status == ST_OK; ++k)
        status = checked(writer, numtextPrint(writer->file, "      VERTEX   %e %e %e\n", v[k]->position.x,
                                              v[k]->position.y, v[k]->position.z));
      if (status == ST_OK) status = checked(writer, numtextPrint(writer->file, "    ENDLOOP\n"));
    }
    if (status == ST_OK) status = checked(writer, numtextPrint(writer->file, "  ENDFACET\n"));
  }
  if (status == ST_OK && mesh->triangleCount > 0)
    status = checked(writer, numtextPrint(writer->file, "ENDSOLID\n"));
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Commits only once everything has been written; a failed write abandons the output instead, and
// the caller gets that first error.
int meshWriteStlFile(const char *path, const Mesh *mesh) {
  if (path == nullptr || path[0] == '\0') return STATUS_ERR(ST_BAD_ARGS);
  if (mesh == nullptr || mesh->triangles == nullptr) return STATUS_ERR(ST_NULL_REF);
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != ST_OK) return STATUS_ERR(status);
  status = meshWriteStl(&writer, mesh);
  if (status != ST_OK) {
    safeWriterAbandon(&writer);
    return STATUS_ERR(status);
  }
  status = safeWriterCommit(&writer);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Reports 1 when the used vertices lie inside the region; edges between them are not tested. A
// null region or mesh gives 0 without an error.
int meshIsInsideTrace(const PlaneFrame *frame, const Trace *region, const Mesh *mesh, int *inside) {
  if (inside == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *inside = 0;
  if (region == nullptr || mesh == nullptr) return ST_OK;
  // A copy of the region in the frame: mapping the caller's region there and back would let it
  // drift.
  Trace *local = nullptr;
  int status = traceCopy(region, &local);
  if (status != ST_OK) return status;
  if (frame != nullptr) traceTransform(0, frame, local);
  for (int i = 0; i < mesh->vertexCount && mesh->vertices != nullptr; ++i) {
    const MeshVertex *v = mesh->vertices + i;
    // Vertices merged away or without edges are not part of the surface and must not decide the
    // result.
    if ((v->flags & MESH_VERTEX_DELETED) != 0 || v->edgeCount < 1) continue;
    Point3 p = v->position;
    if (frame != nullptr) {
      const Point3 d = minus(p, frame->origin);
      p = {dot(d, frame->xAxis), dot(d, frame->yAxis), dot(d, frame->zAxis)};
    }
    int result = 0;
    status = traceIsPointInside(&p, local, &result);
    // A point outside and a failed test leave by the same way: the first returns ST_OK with the
    // answer still 0, the second its error. Both have to release the local copy.
    if (status != ST_OK || result == 0) {
      ringFree(&local);
      return status;
    }
  }
  ringFree(&local);
  *inside = 1;
  return ST_OK;
}
