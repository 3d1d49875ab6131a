#include "core/MESHFaceSet.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <algorithm>

#include "core/TRI.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "core/mesh_arith.h"
#include "core/status.h"

namespace {

bool distinct(const int32_t *c) { return c[0] != c[1] && c[1] != c[2] && c[0] != c[2]; }

// The arithmetic of the mesh's box and normals.
constexpr double kZero = 1e-14;
using mesharith::cross;
using mesharith::length;
using mesharith::minus;
using mesharith::widenBox;

// -2 unless the list holds int32 entries, at least one whole triangle, every corner of those
// triangles lies in 0 .. vertexCount-1 and one triangle has three distinct corners.
int checkIndexes(const ElemArray *indexes, int vertexCount) {
  if (indexes == nullptr || indexes->data == nullptr || indexes->elemSize != int32_t(sizeof(int32_t)) ||
      indexes->count < 3 || vertexCount <= 0)
    return STATUS_ERR(ST_BAD_ARGS);
  const auto *idx = static_cast<const int32_t *>(indexes->data);
  const int64_t n = indexes->count / 3;
  bool any = false;
  for (int64_t t = 0; t < n; ++t) {
    const int32_t *c = idx + 3 * t;
    for (int k = 0; k < 3; ++k)
      if (c[k] < 0 || c[k] >= vertexCount) return STATUS_ERR(ST_BAD_ARGS);
    any = any || distinct(c);
  }
  return any ? ST_OK : STATUS_ERR(ST_BAD_ARGS);
}

void copyName(char *dest, size_t size, const char *name) {
  std::memset(dest, 0, size);
  if (name != nullptr) std::strncpy(dest, name, size - 1);
}

// Hands each vertex, in order, a list that starts where the previous vertex's entries end; the
// counts are the entries each list will hold and are reset to 0.
void layOutLists(Mesh *mesh) {
  int64_t cursor = 0;
  for (int i = 0; i < mesh->vertexCount; ++i) {
    MeshVertex &v = mesh->vertices[i];
    v.edges = mesh->edgeSlots + cursor;
    cursor += v.edgeCount;
    v.edgeCount = 0;
  }
}

// The shared edges of a face set: each edge once, in the order the triangles first name it, with
// the ends of that first side, and the edge of every side of every kept triangle. The sides are
// filed under their lower vertex and sorted there by the other one, so the cost is linear in the
// triangles (and n log n in the valence of a vertex).
//
// The working lists live in the triangle array before it is filled: the filed sides at its
// front, the side links at its back (12 bytes a triangle of its 64). Triangle t is written only
// after its own links are read and ends before the links of triangle t + 1 begin.
static_assert(sizeof(MeshTriangle) >= 3 * sizeof(int32_t) + 3 * sizeof(uint64_t));
static_assert(alignof(MeshTriangle) >= alignof(uint64_t));

// Side s = 3 t + k of a triangle runs from corner k to corner kNext[k].
constexpr int kNext[3] = {1, 2, 0};

// Links of the sides of one edge: the first side holds -2 - the next side of its edge (-1 after
// its last); once the edge is made, every side of it holds the edge's number.
int32_t linkTo(int64_t side) { return static_cast<int32_t>(-2 - side); }

// Files the sides of the kept triangles under their lower vertex and links the sides of each edge
// in increasing order; counts the edges and each vertex's (edgeCount). Returns the edge count.
int64_t linkSides(const int32_t *idx, int64_t n, Mesh *mesh, int32_t *start, uint64_t *filed, int32_t *link) {
  const int vertexCount = mesh->vertexCount;
  // start[v + 2] counts the sides under v; after filing, v's lie in start[v] .. start[v + 1].
  for (int64_t t = 0; t < n; ++t) {
    const int32_t *c = idx + 3 * t;
    if (!distinct(c)) continue;
    for (int k = 0; k < 3; ++k) ++start[std::min(c[k], c[kNext[k]]) + 2];
  }
  for (int v = 1; v <= vertexCount; ++v) start[v + 1] += start[v];
  // Entries under the lower vertex: the other vertex in the high half, the side in the low half;
  // neither is negative, so the entries order as (other, side) pairs.
  auto otherOf = [](uint64_t entry) { return static_cast<int32_t>(entry >> 32); };
  auto sideOf = [](uint64_t entry) { return static_cast<int32_t>(entry & 0xFFFFFFFFu); };
  for (int64_t t = 0; t < n; ++t) {
    const int32_t *c = idx + 3 * t;
    if (!distinct(c)) continue;
    for (int k = 0; k < 3; ++k) {
      const int32_t a = c[k], b = c[kNext[k]];
      filed[start[std::min(a, b) + 1]++] = uint64_t(uint32_t(std::max(a, b))) << 32 | uint32_t(3 * t + k);
    }
  }
  int64_t edges = 0;
  for (int v = 0; v < vertexCount; ++v) {
    uint64_t *const first = filed + start[v], *const last = filed + start[v + 1];
    std::sort(first, last);
    for (uint64_t *at = first; at != last;) {
      const int32_t other = otherOf(*at);
      uint64_t *end = at + 1;
      for (; end != last && otherOf(*end) == other; ++end) link[sideOf(end[-1])] = linkTo(sideOf(*end));
      link[sideOf(end[-1])] = -1;
      ++edges;
      ++mesh->vertices[v].edgeCount;
      ++mesh->vertices[other].edgeCount;
      at = end;
    }
  }
  return edges;
}

// Builds the mesh over a vertex block it owns from now on (freed with the mesh on failure).
// The indexes have been checked. Edges, lists and triangles come out exactly as adding the
// triangles one by one would make them, in arrays of the exact size.
int buildOver(const char *name, const ElemArray *indexes, int vertexCount, MeshVertex *block, Mesh **out) {
  Mesh *mesh = static_cast<Mesh *>(std::calloc(1, sizeof(Mesh)));
  if (mesh == nullptr) {
    std::free(block);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // Only the positions of the block count.
  for (int i = 0; i < vertexCount; ++i) {
    const Point3 p = block[i].position;
    std::memset(&block[i], 0, sizeof(MeshVertex));
    block[i].position = p;
    block[i].state = 1;
  }
  copyName(mesh->name, sizeof mesh->name, name);
  mesh->vertices = block;
  mesh->vertexCount = vertexCount;
  mesh->vertexCapacity = vertexCount;

  const auto *idx = static_cast<const int32_t *>(indexes->data);
  const int64_t n = indexes->count / 3;
  int st = 3 * n > INT32_MAX ? ST_NO_MEMORY : ST_OK;
  int64_t edgeCount = 0;
  int32_t *link = nullptr;
  if (st == ST_OK) {
    mesh->triangles = static_cast<MeshTriangle *>(arrayZeroBlock(static_cast<size_t>(n), sizeof(MeshTriangle)));
    auto *start = static_cast<int32_t *>(arrayZeroBlock(static_cast<size_t>(vertexCount) + 2, sizeof(int32_t)));
    if (mesh->triangles == nullptr || start == nullptr) {
      st = ST_NO_MEMORY;
    } else {
      auto *scratch = reinterpret_cast<unsigned char *>(mesh->triangles);
      link = reinterpret_cast<int32_t *>(scratch + static_cast<size_t>(n) * (sizeof(MeshTriangle) - 3 * sizeof(int32_t)));
      edgeCount = linkSides(idx, n, mesh, start, reinterpret_cast<uint64_t *>(scratch), link);
    }
    std::free(start);
  }
  if (st == ST_OK && 2 * edgeCount > INT32_MAX) st = ST_NO_MEMORY;
  if (st == ST_OK) {
    mesh->edgeSlots = static_cast<MeshEdge **>(arrayZeroBlock(static_cast<size_t>(2 * edgeCount) + 1, sizeof(MeshEdge *)));
    mesh->edges = static_cast<MeshEdge *>(arrayZeroBlock(static_cast<size_t>(edgeCount) + 1, sizeof(MeshEdge)));
    if (mesh->edgeSlots == nullptr || mesh->edges == nullptr) st = ST_NO_MEMORY;
  }
  if (st != ST_OK) {
    meshFree(&mesh);
    return STATUS_ERR(st);
  }
  mesh->slotsTotal = mesh->slotsUsed = static_cast<int32_t>(2 * edgeCount);
  mesh->slotsPerVertex = 1;
  mesh->edgeCapacity = static_cast<int32_t>(edgeCount);
  mesh->triangleCapacity = static_cast<int32_t>(n);
  layOutLists(mesh);

  // Triangles in input order. A side that first names its edge makes it (the edge joins the
  // lists of both its ends, so they list edges in the order they were made) and hands the
  // number on to the later sides of the edge; an edge records its first two triangles. The
  // corners of a triangle are its three indexes in order, so its normal and the box follow here
  // as meshUpdateBoxAndNormals would make them, and the states as meshResetStates sets them.
  BBox box;
  bsInitBox(&box);
  for (int64_t t = 0; t < n; ++t) {
    const int32_t *c = idx + 3 * t;
    if (!distinct(c)) continue;
    const int32_t sideLink[3] = {link[3 * t], link[3 * t + 1], link[3 * t + 2]};
    MeshEdge *side[3];
    for (int k = 0; k < 3; ++k) {
      int32_t number = sideLink[k];
      if (number < 0) {
        number = mesh->edgeCount++;
        MeshEdge *e = &mesh->edges[number];
        MeshVertex *a = &mesh->vertices[c[k]], *b = &mesh->vertices[c[kNext[k]]];
        e->from = a;
        e->to = b;
        e->state = 1;
        a->edges[a->edgeCount++] = e;
        b->edges[b->edgeCount++] = e;
        for (int32_t later = sideLink[k]; later != -1;) {
          const int64_t s = -2 - int64_t{later};
          later = link[s];
          link[s] = number;
        }
      }
      side[k] = &mesh->edges[number];
    }
    MeshTriangle *tri = &mesh->triangles[mesh->triangleCount++];
    std::memset(tri, 0, sizeof *tri);
    tri->e0 = side[0];
    tri->e1 = side[1];
    tri->e2 = side[2];
    for (MeshEdge *e : side) {
      if (e->tri0 == nullptr)
        e->tri0 = tri;
      else if (e->tri1 == nullptr)
        e->tri1 = tri;
    }
    const Point3 &p0 = mesh->vertices[c[0]].position, &p1 = mesh->vertices[c[1]].position,
                 &p2 = mesh->vertices[c[2]].position;
    widenBox(&box, p0);
    widenBox(&box, p1);
    widenBox(&box, p2);
    const Point3 a = minus(p1, p0), d = minus(p2, p1), nrm = cross(a, d);
    const double len = length(nrm);
    if (length(d) > kZero && length(a) > kZero && len > kZero) {
      tri->normal = {nrm.x / len, nrm.y / len, nrm.z / len};
    } else {
      tri->flags |= MESH_TRIANGLE_DELETED;
      tri->normal = {0.0, 0.0, 1.0};
    }
    tri->state = 1;
  }
  // The room past the kept triangles held working lists.
  std::memset(mesh->triangles + mesh->triangleCount, 0,
              static_cast<size_t>(n - mesh->triangleCount) * sizeof(MeshTriangle));
  mesh->box = box;
  mesh->state = 1;
  mesh->stamp = TRINextStamp();
  *out = mesh;
  return ST_OK;
}

}  // namespace

int MESHFaceSetBuildMesh(const char *name, const ElemArray *points, const ElemArray *indexes, Mesh **out) {
  if (out == nullptr || points == nullptr || points->data == nullptr || points->count <= 0 ||
      points->elemSize != int32_t(sizeof(Point3)))
    return STATUS_ERR(ST_BAD_ARGS);
  if (int st = checkIndexes(indexes, points->count); st != ST_OK) return STATUS_ERR(st);
  auto *block = static_cast<MeshVertex *>(std::calloc(static_cast<size_t>(points->count), sizeof(MeshVertex)));
  if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const auto *p = static_cast<const Point3 *>(points->data);
  for (int i = 0; i < points->count; ++i) block[i].position = p[i];
  if (int st = buildOver(name, indexes, points->count, block, out); st != ST_OK) return STATUS_ERR(st);
  return ST_OK;
}

int MESHFaceSetBuildMeshFromIndexes(const char *name, const ElemArray *indexes, int vertexCount,
                                    MeshVertex **vertexBlock, Mesh **out) {
  if (vertexBlock == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  MeshVertex *block = *vertexBlock;
  *vertexBlock = nullptr;
  int st = block == nullptr || out == nullptr ? ST_BAD_ARGS : checkIndexes(indexes, vertexCount);
  if (st != ST_OK) {
    std::free(block);
    return STATUS_ERR(st);
  }
  if ((st = buildOver(name, indexes, vertexCount, block, out)) != ST_OK) return STATUS_ERR(st);
  return ST_OK;
}

void MESHFaceSetAddTriangle(int i0, int i1, int i2, Mesh *mesh) {
  if (mesh == nullptr || mesh->vertices == nullptr || mesh->edges == nullptr || mesh->triangles == nullptr ||
      mesh->triangleCount >= mesh->triangleCapacity) {
    (void)STATUS_ERR(ST_BAD_ARGS);
    return;
  }
  const int corner[3] = {i0, i1, i2};
  for (int c : corner) {
    if (c < 0 || c >= mesh->vertexCount) {
      (void)STATUS_ERR(ST_BAD_ARGS);
      return;
    }
  }
  MeshVertex *v[3] = {&mesh->vertices[i0], &mesh->vertices[i1], &mesh->vertices[i2]};
  MeshEdge *side[3] = {};
  int missing = 0;
  for (int k = 0; k < 3; ++k) {
    MESHFaceSetFindEdge(v[k], v[(k + 1) % 3], &side[k]);
    missing += side[k] == nullptr;
  }
  if (int64_t{mesh->edgeCount} + missing > mesh->edgeCapacity) {
    (void)STATUS_ERR(ST_BAD_ARGS);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    if (side[k] != nullptr) continue;
    MeshVertex *a = v[k], *b = v[(k + 1) % 3];
    MeshEdge *e = &mesh->edges[mesh->edgeCount++];
    e->from = a;
    e->to = b;
    a->edges[a->edgeCount++] = e;
    b->edges[b->edgeCount++] = e;
    side[k] = e;
  }
  MeshTriangle *t = &mesh->triangles[mesh->triangleCount++];
  t->e0 = side[0];
  t->e1 = side[1];
  t->e2 = side[2];
  for (MeshEdge *e : side) {
    if (e->tri0 == nullptr)
      e->tri0 = t;
    else if (e->tri1 == nullptr)
      e->tri1 = t;
  }
}

void MESHFaceSetFindEdge(const MeshVertex *a, const MeshVertex *b, MeshEdge **out) {
  if (out == nullptr) return;
  *out = nullptr;
  if (a == nullptr || b == nullptr) return;
  for (const MeshVertex *v : {a, b}) {
    if (v->edges == nullptr) continue;
    for (int i = 0; i < v->edgeCount; ++i) {
      MeshEdge *e = v->edges[i];
      if (e == nullptr || (e->flags & MESH_EDGE_DELETED) != 0) continue;
      if ((e->from == a && e->to == b) || (e->from == b && e->to == a)) {
        *out = e;
        return;
      }
    }
  }
}

int MESHFaceSetFileExists(const char *path) {
  if (path == nullptr || *path == '\0') return 0;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  struct stat st {};
  const int isFile = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
  std::fclose(f);
  return isFile;
}

int MESHFaceSetPathExists(const char *path) {
  if (path == nullptr || *path == '\0') return 0;
  return MESHFaceSetFileExists(path);
}
