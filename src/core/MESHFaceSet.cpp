#include "core/MESHFaceSet.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/ArrayAllocator.h"
#include "core/TRI.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "core/mesh_arith.h"
#include "core/status.h"

namespace {

// A zero-filled working block of n records (huge pages for large ones). Throws std::bad_alloc.
template <class T>
struct Block {
  explicit Block(size_t n) : data(static_cast<T *>(arrayZeroBlock(n > 0 ? n : 1, sizeof(T)))) {
    if (data == nullptr) throw std::bad_alloc();
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() { std::free(data); }
  T &operator[](size_t i) { return data[i]; }
  const T &operator[](size_t i) const { return data[i]; }
  T *data;
};

template <class T>
using BlockAllocator = ArrayBlockAllocator<T>;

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
struct EdgePlan {
  explicit EdgePlan(int64_t triangles) : sides(static_cast<size_t>(3 * triangles)) {}
  std::vector<std::pair<int32_t, int32_t>, BlockAllocator<std::pair<int32_t, int32_t>>> ends;   // from, to
  Block<int32_t> sides;                            // three per triangle; -1 for dropped ones
};

int planEdges(const int32_t *idx, int64_t n, int vertexCount, EdgePlan *plan) {
  try {
    Block<int32_t> &sides = plan->sides;
    for (int64_t s = 0; s < 3 * n; ++s) sides[static_cast<size_t>(s)] = -1;
    {
      // Side s = 3 t + k of a kept triangle runs from idx[s] to idx[3 t + (k + 1) % 3].
      auto other = [&](int64_t s) { return idx[s - s % 3 + (s % 3 + 1) % 3]; };
      Block<int64_t> start(static_cast<size_t>(vertexCount) + 1);
      for (int64_t t = 0; t < n; ++t) {
        if (!distinct(idx + 3 * t)) continue;
        for (int64_t s = 3 * t; s < 3 * t + 3; ++s) ++start[static_cast<size_t>(std::min(idx[s], other(s))) + 1];
      }
      for (size_t v = 0; v < static_cast<size_t>(vertexCount); ++v) start[v + 1] += start[v];
      // (other vertex, side) under the lower vertex; sides in increasing order.
      Block<std::pair<int32_t, int32_t>> filed(static_cast<size_t>(start[static_cast<size_t>(vertexCount)]));
      Block<int64_t> cursor(static_cast<size_t>(vertexCount));
      std::memcpy(cursor.data, start.data, static_cast<size_t>(vertexCount) * sizeof(int64_t));
      for (int64_t t = 0; t < n; ++t) {
        if (!distinct(idx + 3 * t)) continue;
        for (int64_t s = 3 * t; s < 3 * t + 3; ++s) {
          const int32_t a = idx[s], b = other(s);
          filed[static_cast<size_t>(cursor[static_cast<size_t>(std::min(a, b))]++)] = {std::max(a, b), int32_t(s)};
        }
      }
      // Every side names the first side of its edge.
      for (size_t v = 0; v < static_cast<size_t>(vertexCount); ++v) {
        auto *const first = filed.data + start[v], *const last = filed.data + start[v + 1];
        std::sort(first, last);
        for (auto *at = first; at != last;) {
          auto *end = at;
          while (end != last && end->first == at->first) ++end;
          for (auto *e = at; e != end; ++e) sides[static_cast<size_t>(e->second)] = at->second;
          at = end;
        }
      }
    }
    // Edges numbered in side order; a later side takes its first side's number.
    const size_t count = static_cast<size_t>(3 * n);
    size_t edges = 0;
    for (size_t s = 0; s < count; ++s) edges += sides[s] == int32_t(s);
    plan->ends.reserve(edges);
    for (size_t s = 0; s < count; ++s) {
      const int32_t first = sides[s];
      if (first < 0) continue;
      if (first == int32_t(s)) {
        sides[s] = static_cast<int32_t>(plan->ends.size());
        plan->ends.emplace_back(idx[s], idx[s - s % 3 + (s % 3 + 1) % 3]);
      } else {
        sides[s] = sides[static_cast<size_t>(first)];
      }
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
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
  std::unique_ptr<EdgePlan> planned;
  int st = ST_OK;
  if (3 * n > INT32_MAX) st = ST_NO_MEMORY;
  try {
    if (st == ST_OK) planned = std::make_unique<EdgePlan>(n);
  } catch (const std::bad_alloc &) {
    st = ST_NO_MEMORY;
  }
  if (st == ST_OK) st = planEdges(idx, n, vertexCount, planned.get());
  if (st != ST_OK) {
    meshFree(&mesh);
    return STATUS_ERR(st);
  }
  EdgePlan &plan = *planned;
  const int64_t edgeCount = static_cast<int64_t>(plan.ends.size());
  if (st == ST_OK && 2 * edgeCount > INT32_MAX) st = ST_NO_MEMORY;
  if (st == ST_OK) {
    mesh->edgeSlots = static_cast<MeshEdge **>(arrayZeroBlock(static_cast<size_t>(2 * edgeCount) + 1, sizeof(MeshEdge *)));
    mesh->edges = static_cast<MeshEdge *>(arrayZeroBlock(static_cast<size_t>(edgeCount) + 1, sizeof(MeshEdge)));
    mesh->triangles = static_cast<MeshTriangle *>(arrayZeroBlock(static_cast<size_t>(n), sizeof(MeshTriangle)));
    if (mesh->edgeSlots == nullptr || mesh->edges == nullptr || mesh->triangles == nullptr) st = ST_NO_MEMORY;
  }
  if (st != ST_OK) {
    meshFree(&mesh);
    return STATUS_ERR(st);
  }
  mesh->slotsTotal = mesh->slotsUsed = static_cast<int32_t>(2 * edgeCount);
  mesh->slotsPerVertex = 1;
  mesh->edgeCapacity = static_cast<int32_t>(edgeCount);
  mesh->triangleCapacity = static_cast<int32_t>(n);

  // Each edge sits in the lists of both its ends, in the order the edges were made.
  for (const auto &[from, to] : plan.ends) {
    ++mesh->vertices[from].edgeCount;
    ++mesh->vertices[to].edgeCount;
  }
  layOutLists(mesh);
  for (const auto &[from, to] : plan.ends) {
    MeshEdge *e = &mesh->edges[mesh->edgeCount++];
    MeshVertex *a = &mesh->vertices[from], *b = &mesh->vertices[to];
    e->from = a;
    e->to = b;
    e->state = 1;
    a->edges[a->edgeCount++] = e;
    b->edges[b->edgeCount++] = e;
  }
  // Triangles in input order; an edge records its first two triangles. The corners of a
  // triangle are its three indexes in order, so its normal and the box follow here as
  // meshUpdateBoxAndNormals would make them, and the states as meshResetStates sets them.
  BBox box;
  bsInitBox(&box);
  for (int64_t t = 0; t < n; ++t) {
    if (!distinct(idx + 3 * t)) continue;
    MeshTriangle *tri = &mesh->triangles[mesh->triangleCount++];
    MeshEdge *side[3];
    for (int k = 0; k < 3; ++k) side[k] = &mesh->edges[plan.sides[static_cast<size_t>(3 * t + k)]];
    tri->e0 = side[0];
    tri->e1 = side[1];
    tri->e2 = side[2];
    for (MeshEdge *e : side) {
      if (e->tri0 == nullptr)
        e->tri0 = tri;
      else if (e->tri1 == nullptr)
        e->tri1 = tri;
    }
    const Point3 &p0 = mesh->vertices[idx[3 * t]].position, &p1 = mesh->vertices[idx[3 * t + 1]].position,
                 &p2 = mesh->vertices[idx[3 * t + 2]].position;
    widenBox(&box, p0);
    widenBox(&box, p1);
    widenBox(&box, p2);
    const Point3 a = minus(p1, p0), d = minus(p2, p1);
    if (length(d) > kZero && length(a) > kZero && length(cross(a, d)) > kZero) {
      const Point3 nrm = cross(a, d);
      const double len = length(nrm);
      tri->normal = {nrm.x / len, nrm.y / len, nrm.z / len};
    } else {
      tri->flags |= MESH_TRIANGLE_DELETED;
      tri->normal = {0.0, 0.0, 1.0};
    }
    tri->state = 1;
  }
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
