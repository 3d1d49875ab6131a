// Faceting of kernel surfaces: one surface whole, all surfaces of a set with their trim loops (own
// trimmed quadtree, then the kernel's tessellator, then the whole surface), the kernel
// tessellation with its growing kernel tolerance, and planar regions bounded by traces.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "core/TRI.h"
#include "host/host.h"
#include "import/NLIBStroke.h"
#include "import/NlibInterface.h"
#include "import/QTREE.h"
#include "import/nlib_kernel.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

// Passed to the quadtree meshers and copied into meshes built from tessellator output, so the mesh
// gets the same name whichever stage made it.
constexpr const char *kMeshName = "TestMesh";
// Multiplied by 10^k on try k, so the four tries run at 1e-9, 1e-8, 1e-7 and 1e-6.
constexpr double kKernelTolerance = 1e-9;
constexpr int kKernelTries = 4;
// Largest distance between the first and last point at which a loop counts as closed when it is
// tested for being negligibly small.
constexpr double kClosedGap = 1e-14;
constexpr int kBarWidth = 100, kBarUpperBound = 5000;

// Bit mask of faceting stages that facetSurface treats as failed without running them. It is
// shared by the whole process and keeps its value until it is set again.
int g_failedStages = 0;

// Such rings store a pointer's value inside the node's data block, so it is copied out with memcpy
// rather than by casting the block. A missing node or block gives null, which the callbacks have
// to expect.
void *pointerOf(const RingNode *node) {
  void *p = nullptr;
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

// Calls f once per node in ring order and stops at the first status other than ST_OK, which it
// returns. A null or empty ring counts as success.
template <class F>
int forEachPointer(const Ring *ring, F f) {
  if (ring == nullptr || ring->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  do {
    // The successor is read before f runs, so the walk does not touch the current node afterwards.
    // The walk ends on reaching the first node again, so f must not take that one off the ring.
    const RingNode *next = node->next;
    const int status = f(pointerOf(node));
    if (status != ST_OK) return status;
    node = next;
  } while (node != first);
  return ST_OK;
}

// A bridge context for one run, released with everything made in it.
struct Scratch {
  stacks *context = nullptr;
  Scratch() = default;
  // A copy would make two destructors release the same context.
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  int open() { return NlibInterfaceCreateStacks(&context); }
  // The context's contents are ended first, while its own block still exists, and the block is
  // freed after that. Whatever was made in the context must not be used once this object goes out
  // of scope.
  ~Scratch() {
    if (context == nullptr) return;
    NlibInterfaceEndStacks(context);
    std::free(context);
  }
};

// Shoelace area of the trace's points taken as a closed polygon.
double polygonArea(const Trace *trace) {
  if (trace == nullptr || trace->used == nullptr) return 0.0;
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  double a = 0.0;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    // The ring is circular, so the last point pairs with the first and the polygon closes itself.
    // If the trace already repeats its first point at the end, that pair adds x*y - x*y = 0 and
    // changes nothing.
    const auto *q = static_cast<const TracePoint *>(node->next->data);
    // For (0,0), (2,0), (2,1), (0,1) the terms are 0, 2, 2 and 0. Their sum is 4 and the area 2;
    // the other direction gives -4, whose sign fabs drops.
    a += p->x * q->y - q->x * p->y;
    node = node->next;
  } while (node != first);
  return std::fabs(a) / 2.0;
}

// Compares the first point with its ring predecessor, the last one. A trace of a single point is
// its own predecessor and so counts as closed; an empty trace does not.
bool closedWithin(const Trace *trace, double gap) {
  if (trace == nullptr || trace->used == nullptr) return false;
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const auto *a = static_cast<const TracePoint *>(first->data);
  const auto *b = static_cast<const TracePoint *>(first->prev->data);
  return std::hypot(a->x - b->x, a->y - b->y) <= gap;
}

// Strokes one node (its own curve, else its children's in order) onto the end of the loop.
int contributeNode(double tolerance, const NkSurface *surface, const NurbsCurveNode *node, Trace **loop) {
  if (node == nullptr) return ST_OK;
  // Children take precedence: when the ring holds any, the node's own curve is not stroked. The
  // recursion passes the same loop pointer down, so pieces join in depth-first order.
  if (node->children != nullptr && node->children->used != nullptr) {
    return forEachPointer(node->children, [&](void *p) -> int {
      return contributeNode(tolerance, surface, static_cast<const NurbsCurveNode *>(p), loop);
    });
  }
  // A node without children or a curve adds nothing and is no error.
  if (node->curve == nullptr) return ST_OK;
  return NlibInterfaceTrimCurveToTrace(tolerance, surface, node, loop);
}

// The kernel curves of a node: its own, else its children's in order.
void gatherCurves(const NurbsCurveNode *node, std::vector<NkCurve *> *curves) {
  if (node == nullptr) return;
  // Uses the same precedence and order as contributeNode, so the kernel's tessellator gets the
  // curves in the sequence in which the traces are stroked.
  if (node->children != nullptr && node->children->used != nullptr) {
    forEachPointer(node->children, [&](void *p) -> int {
      gatherCurves(static_cast<const NurbsCurveNode *>(p), curves);
      return ST_OK;
    });
    return;
  }
  if (node->curve != nullptr) curves->push_back(node->curve);
}

// Ignores the trim loops: the quadtree is refined for the surface alone and meshed over its full
// range. This is both the normal way for surfaces without usable trims and the last fallback.
int meshWhole(double tolerance, NurbsSurface *surface, Mesh **out) {
  QuadtreeNode *root = nullptr;
  int status = NLIBStrokeBuildSurfaceQuadtree(tolerance, surface->surface, &root);
  if (status == ST_OK) status = NLIBStrokeMeshQuadtree(kMeshName, surface->surface, root, out);
  // Reached on success and failure alike, since the tree serves only this call.
  QTREEFree(&root);
  return status;
}

// Both pointers must be non-null. Callers link after the mesh has joined the set, so a mesh freed
// because that step failed leaves no dangling pointer in the surface.
void link(NurbsSurface *surface, Mesh *mesh) {
  surface->mesh = mesh;
  mesh->sourceSurface = surface;
}

// One surface into a new mesh with the fallbacks of trimmed faceting.
int facetSurface(double tolerance, NurbsSurface *surface, Mesh **out) {
  // The three results are a trimmed mesh from the quadtree, one from the kernel's tessellator, or
  // a mesh of the whole surface. The mesh is neither linked nor added to a set here; the caller
  // does that.
  if (surface == nullptr || surface->surface == nullptr || surface->surface->surface == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  // The flag is set below when both trimmed ways have failed, so a later run goes straight to the
  // whole surface instead of failing twice again.
  if (surface->trimsResolved == 1) return meshWhole(tolerance, surface, out);
  TraceList traces = nullptr;
  int status = NlibInterfaceTrimLoopsToTraces(tolerance, surface, &traces);
  if (status != ST_OK) return status;
  // No trace means that no loop contributed anything usable, for example because all were
  // negligibly small. The flag stays as it is in that case.
  if (traces == nullptr) return meshWhole(tolerance, surface, out);
  QuadtreeNode *root = nullptr;
  status = NLIBStrokeBuildTrimmedQuadtree(tolerance, surface->surface, traces, &root);
  // Errors from stroking the loops or building the tree end the call. Only a failure of the
  // meshing step below leads to the fallbacks.
  if (status != ST_OK) {
    traceFreeList(&traces);
    return status;
  }
  Mesh *mesh = nullptr;
  // A stage whose bit is set yields an error without being run, which sends control into the next
  // fallback.
  status = (g_failedStages & NLIB_FACET_STAGE_QUADTREE) != 0
               ? STATUS_ERR(ST_FAILURE)
               : NLIBStrokeMeshTrimmedQuadtree(kMeshName, surface->surface, traces, root, &mesh);
  traceFreeList(&traces);
  if (status != ST_OK) {
    status = (g_failedStages & NLIB_FACET_STAGE_KERNEL) != 0
                 ? STATUS_ERR(ST_KERNEL_FAILURE)
                 : NlibInterfaceTessellateTrimmedSurface(tolerance, surface, &mesh);
  }
  QTREEFree(&root);
  if (status != ST_OK) {
    // Recorded before the whole surface is meshed, so the flag stays set even if that fails too.
    surface->trimsResolved = 1;
    return meshWhole(tolerance, surface, out);
  }
  *out = mesh;
  return ST_OK;
}

}  // namespace

void NlibInterfaceSetFailedFacetStages(int stages) { g_failedStages = stages; }

// Moves each point of the trace into the surface's parameter range, narrowed to the curve's
// bounding box where the two overlap. The trace is changed in place, and an empty one is accepted.
// A null curve, or one whose box cannot be found, leaves the full surface range as the limit.
int NlibInterfaceClampTraceToSurface(const NkSurface *surface, const NkCurve *curve, Trace *trace) {
  if (surface == nullptr || trace == nullptr) return STATUS_ERR(ST_NULL_REF);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  if (kernelFailed(U_surpar(surface, &u0, &u1, &v0, &v1))) return STATUS_ERR(ST_KERNEL_FAILURE);
  double ua = u0, ub = u1, va = v0, vb = v1;
  NkBox box{};
  if (curve != nullptr && !kernelFailed(N_curbox(curve, &box))) {
    NkPoint lo{}, hi{};
    G_boxbre(&box, &lo, &hi);
    // With a surface range of 0..1 and a box of 0.2..1.3, u is limited to 0.2..1. A box of 2..3
    // gives max 2 > min 1, so the full range stays; taking it would hand std::clamp a lower bound
    // above its upper one, which is undefined. Each direction is decided separately.
    if (std::max(u0, lo.x) <= std::min(u1, hi.x)) {
      ua = std::max(u0, lo.x);
      ub = std::min(u1, hi.x);
    }
    if (std::max(v0, lo.y) <= std::min(v1, hi.y)) {
      va = std::max(v0, lo.y);
      vb = std::min(v1, hi.y);
    }
  }
  if (trace->used == nullptr) return ST_OK;
  RingNode *first = static_cast<RingNode *>(trace->used);
  RingNode *node = first;
  do {
    auto *p = static_cast<TracePoint *>(node->data);
    p->x = std::clamp(p->x, ua, ub);
    p->y = std::clamp(p->y, va, vb);
    node = node->next;
  } while (node != first);
  return ST_OK;
}

// Adds one node's parameter-space polyline to the loop. A null *loop is the valid start: the first
// piece becomes the loop, and later pieces are merged into it.
int NlibInterfaceTrimCurveToTrace(double tolerance, const NkSurface *surface, const NurbsCurveNode *node,
                                  Trace **loop) {
  if (surface == nullptr || node == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (loop == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Trace *piece = nullptr;
  int status = ST_OK;
  // A stored trace is used instead of stroking the curve. It is copied because the merge below
  // consumes its piece, while the node keeps its own.
  if (node->trace != nullptr) {
    status = traceCopy(node->trace, &piece);
  } else {
    if (node->curve == nullptr) return STATUS_ERR(ST_NULL_REF);
    NLIBStrokeParameterCurveArgs args{U_iscurc(node->curve) == 1 ? 1 : 0, tolerance, node->curve,
                                      const_cast<NkSurface *>(surface), nullptr};
    status = NLIBStrokeStrokeParameterCurve(&args);
    // Taken over before the status is examined, so output left by a failed stroke is released at
    // the end.
    piece = args.out;
    if (status == ST_OK) status = NlibInterfaceClampTraceToSurface(surface, node->curve, piece);
  }
  if (status == ST_OK && piece != nullptr) {
    if (*loop == nullptr) {
      *loop = piece;
      // Ownership has moved to the loop; without this the ringFree below would free the loop just
      // handed over.
      piece = nullptr;
    } else {
      status = ringMergeInto(&piece, loop);
    }
  }
  ringFree(&piece);
  return status;
}

// Builds one trace per trim loop, in ring order. On success *out may be null, which facetSurface
// reads as "nothing to trim"; on failure *out is left untouched and the traces made so far are
// freed.
int NlibInterfaceTrimLoopsToTraces(double tolerance, const NurbsSurface *surface, TraceList *out) {
  if (surface == nullptr || surface->surface == nullptr || surface->surface->surface == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const NkSurface *kernel = surface->surface->surface;
  double t = 0.0;
  int status = NlibInterfaceGetParameterTolerance(kernel, &t);
  if (status != ST_OK) return status;
  TraceList list = nullptr;
  status = forEachPointer(surface->trimLoops, [&](void *p) -> int {
    const auto *loop = static_cast<const TrimLoop *>(p);
    if (loop == nullptr) return ST_OK;
    Trace *trace = nullptr;
    int st = forEachPointer(loop->segments, [&](void *q) -> int {
      const auto *segment = static_cast<const TrimSegment *>(q);
      return segment == nullptr ? ST_OK : contributeNode(tolerance, kernel, segment->curve, &trace);
    });
    // Runs before the size test, so zero-length steps between merged pieces are gone when the loop
    // is judged.
    if (st == ST_OK && trace != nullptr) st = traceRemoveZeroSegments(&trace);
    // A closed loop whose area is at most the square of the parameter tolerance is dropped. With t
    // = 0.001 the limit is 1e-6, so a loop of 0.0005 by 0.001 (area 5e-7) goes. Open loops stay
    // whatever their area, since the polygon area says little about them.
    if (st == ST_OK && trace != nullptr && closedWithin(trace, kClosedGap) && polygonArea(trace) <= t * t)
      ringFree(&trace);
    if (st == ST_OK && trace != nullptr) {
      TraceListNode *node = nullptr;
      st = traceListCreateNode(trace, &node);
      if (st == ST_OK) {
        // The list node holds the trace from here on, so the ringFree at the end of the callback
        // must find null.
        trace = nullptr;
        st = bslistAppend(node, &list);
      }
    }
    ringFree(&trace);
    return st;
  });
  if (status != ST_OK) {
    traceFreeList(&list);
    return status;
  }
  *out = list;
  return ST_OK;
}

// Builds a linked mesh from plain index arrays: edgeEnds holds two point indices per edge and
// corners three per triangle. Every side of a triangle must appear among the edges, or the
// triangle is marked deleted. Inputs are copied, and *out is written only on success.
int NlibInterfaceMeshFromTessellation(int pointCount, const Point3 *points, int edgeCount, const int *edgeEnds,
                                      int triangleCount, const int *corners, Mesh **out) {
  if (out == nullptr || pointCount < 0 || edgeCount < 0 || triangleCount < 0) return STATUS_ERR(ST_BAD_ARGS);
  if ((pointCount > 0 && points == nullptr) || (edgeCount > 0 && edgeEnds == nullptr) ||
      (triangleCount > 0 && corners == nullptr) || pointCount == 0)
    return STATUS_ERR(ST_BAD_ARGS);
  // All indices are checked before anything is allocated, because the code below uses them as
  // array positions without further tests.
  for (int i = 0; i < 2 * edgeCount; ++i)
    if (edgeEnds[i] < 0 || edgeEnds[i] >= pointCount) return STATUS_ERR(ST_BAD_ARGS);
  for (int i = 0; i < 3 * triangleCount; ++i)
    if (corners[i] < 0 || corners[i] >= pointCount) return STATUS_ERR(ST_BAD_ARGS);
  auto *mesh = static_cast<Mesh *>(std::calloc(1, sizeof(Mesh)));
  if (mesh == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  std::strncpy(mesh->name, kMeshName, sizeof mesh->name - 1);
  mesh->vertices = static_cast<MeshVertex *>(arrayZeroBlock(static_cast<size_t>(pointCount), sizeof(MeshVertex)));
  // The extra element keeps the requested size above zero when there are no edges; triangles and
  // slots are sized the same way.
  mesh->edges = static_cast<MeshEdge *>(arrayZeroBlock(static_cast<size_t>(edgeCount) + 1, sizeof(MeshEdge)));
  mesh->triangles =
      static_cast<MeshTriangle *>(arrayZeroBlock(static_cast<size_t>(triangleCount) + 1, sizeof(MeshTriangle)));
  mesh->edgeSlots = static_cast<MeshEdge **>(arrayZeroBlock(2 * static_cast<size_t>(edgeCount) + 1, sizeof(MeshEdge *)));
  if (mesh->vertices == nullptr || mesh->edges == nullptr || mesh->triangles == nullptr || mesh->edgeSlots == nullptr) {
    meshFree(&mesh);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  mesh->vertexCount = mesh->vertexCapacity = pointCount;
  mesh->edgeCount = mesh->edgeCapacity = edgeCount;
  mesh->triangleCount = mesh->triangleCapacity = triangleCount;
  mesh->slotsTotal = mesh->slotsUsed = 2 * edgeCount;
  mesh->slotsPerVertex = 1;
  for (int i = 0; i < pointCount; ++i) mesh->vertices[i].position = points[i];
  // Each vertex gets a slice of the slot pool as long as its edge count.
  for (int e = 0; e < edgeCount; ++e) {
    // First pass of three: count the ends at each vertex, then turn the counts into slices, then
    // fill the slices. The counter is reset in between and serves as the fill position in the last
    // pass.
    ++mesh->vertices[edgeEnds[2 * e]].edgeCount;
    ++mesh->vertices[edgeEnds[2 * e + 1]].edgeCount;
  }
  int next = 0;
  for (int i = 0; i < pointCount; ++i) {
    MeshVertex &v = mesh->vertices[i];
    // With counts 2, 3 and 1 the slices begin at slots 0, 2 and 5. Each slice has a fixed length,
    // so neighbouring vertices do not overwrite each other.
    v.edges = mesh->edgeSlots + next;
    next += v.edgeCount;
    // A point used by no edge stays in the array, which keeps all indices valid, but is marked as
    // deleted. The test must come before the counter is reset.
    if (v.edgeCount == 0) v.flags |= MESH_VERTEX_DELETED;
    v.edgeCount = 0;
  }
  for (int e = 0; e < edgeCount; ++e) {
    MeshEdge &edge = mesh->edges[e];
    edge.from = &mesh->vertices[edgeEnds[2 * e]];
    edge.to = &mesh->vertices[edgeEnds[2 * e + 1]];
    edge.from->edges[edge.from->edgeCount++] = &edge;
    // An edge that starts and ends at the same vertex is entered once only.
    if (edge.to != edge.from) edge.to->edges[edge.to->edgeCount++] = &edge;
  }
  // Searches just the edges at vertex a and accepts either direction, because neighbouring
  // triangles may run along a shared edge in opposite directions.
  auto findEdge = [&](int a, int b) -> MeshEdge * {
    const MeshVertex *va = &mesh->vertices[a], *vb = &mesh->vertices[b];
    for (int k = 0; k < va->edgeCount; ++k) {
      MeshEdge *e = va->edges[k];
      if ((e->from == va && e->to == vb) || (e->from == vb && e->to == va)) return e;
    }
    return nullptr;
  };
  auto unit = [](Point3 v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector too short to normalize is returned unchanged, which avoids dividing by zero; the
    // length test on the normal then rejects the triangle.
    return n > 1e-14 ? Point3{v.x / n, v.y / n, v.z / n} : v;
  };
  for (int t = 0; t < triangleCount; ++t) {
    MeshTriangle &tri = mesh->triangles[t];
    const int *c = corners + 3 * t;
    MeshEdge *side[3] = {findEdge(c[0], c[1]), findEdge(c[1], c[2]), findEdge(c[2], c[0])};
    tri.e0 = side[0];
    tri.e1 = side[1];
    tri.e2 = side[2];
    // The slots are tested for all three sides before any is filled, so a triangle that cannot be
    // attached completely is not attached at all.
    bool deleted = side[0] == nullptr || side[1] == nullptr || side[2] == nullptr;
    // A third triangle on one edge finds no free slot there: it is left out.
    for (MeshEdge *e : side)
      if (e != nullptr && e->tri0 != nullptr && e->tri1 != nullptr) deleted = true;
    if (!deleted) {
      for (MeshEdge *e : side) (e->tri0 == nullptr ? e->tri0 : e->tri1) = &tri;
      const Point3 &p0 = points[c[0]], &p1 = points[c[1]], &p2 = points[c[2]];
      const Point3 a = unit({p0.x - p1.x, p0.y - p1.y, p0.z - p1.z});
      const Point3 b = unit({p2.x - p1.x, p2.y - p1.y, p2.z - p1.z});
      // The cross product of b and a, both taken from the middle corner. For (0,0,0), (1,0,0),
      // (0,1,0) it points along +z, so counter-clockwise corners face the viewer. As a and b have
      // unit length, the 1e-10 test measures the corner's angle rather than the triangle's size.
      const Point3 n{b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x};
      const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (len > 1e-10)
        tri.normal = Point3{n.x / len, n.y / len, n.z / len};
      else
        deleted = true;
    }
    if (deleted) {
      tri.flags |= MESH_TRIANGLE_DELETED;
      // A deleted triangle holds no slot of its edges.
      for (MeshEdge *e : side) {
        if (e == nullptr) continue;
        // The second slot is cleared first and then moved down into the first. A triangle that
        // holds both slots of one edge, as corners a, b, a would cause, is thereby removed from
        // both, and a remaining neighbour ends up in tri0.
        if (e->tri1 == &tri) e->tri1 = nullptr;
        if (e->tri0 == &tri) {
          e->tri0 = e->tri1;
          e->tri1 = nullptr;
        }
      }
    }
  }
  // Since remaining triangles move down to tri0, an empty tri0 means that no triangle uses the
  // edge.
  for (int e = 0; e < edgeCount; ++e)
    if (mesh->edges[e].tri0 == nullptr) mesh->edges[e].flags |= MESH_EDGE_DELETED;
  const int status = meshUpdateBoxAndNormals(mesh);
  if (status != ST_OK) {
    meshFree(&mesh);
    return status;
  }
  mesh->stamp = TRINextStamp();
  *out = mesh;
  return ST_OK;
}

// Passes the surface and its trim curves to the kernel's tessellator and turns the result into a
// mesh. A surface without trim curves is passed with empty lists. The kernel surface may be
// changed during a try, which is why a copy is kept.
int NlibInterfaceTessellateTrimmedSurface(double tolerance, NurbsSurface *surface, Mesh **out) {
  if (surface == nullptr || surface->surface == nullptr || surface->surface->surface == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr || !std::isfinite(tolerance) || tolerance <= 0.0) return STATUS_ERR(ST_BAD_ARGS);
  NkSurface *kernel = surface->surface->surface;
  try {
    std::vector<int> counts;
    std::vector<NkCurve *> curves;
    forEachPointer(surface->trimLoops, [&](void *p) -> int {
      const auto *loop = static_cast<const TrimLoop *>(p);
      if (loop == nullptr) return ST_OK;
      const size_t before = curves.size();
      forEachPointer(loop->segments, [&](void *q) -> int {
        const auto *segment = static_cast<const TrimSegment *>(q);
        if (segment != nullptr) gatherCurves(segment->curve, &curves);
        return ST_OK;
      });
      // The curves of all loops lie in one array and counts says how many belong to each: loops of
      // 3 and 1 curves give {3, 1} and four pointers. A loop without curves gets no entry.
      if (curves.size() > before) counts.push_back(static_cast<int>(curves.size() - before));
      return ST_OK;
    });
    Scratch scratch;
    int status = scratch.open();
    if (status != ST_OK) return status;
    NkTess *tess = nullptr;
    status = STATUS_ERR(ST_FAILURE);
    for (int k = 0; k < kKernelTries; ++k) {
      // Lives for one try, so the copy is released before the next. The tessellation is made in
      // the outer scratch instead, because its arrays are read after the loop.
      Scratch saved;
      NkSurface *copy = nullptr;
      if (saved.open() != ST_OK || (copy = S_getsus(kernelOf(saved.context))) == nullptr ||
          kernelFailed(U_surcop(kernel, copy, kernelOf(saved.context)))) {
        status = STATUS_ERR(ST_KERNEL_FAILURE);
        continue;
      }
      // Only the low 16 bits are compared with the kernel's codes. Each try loosens the kernel's
      // own tolerance tenfold, while the faceting tolerance stays the same.
      const int code = N_tessur(kernelOf(scratch.context), kernel, static_cast<int>(counts.size()), counts.data(),
                                curves.data(), tolerance, tolerance, kKernelTolerance * std::pow(10.0, k), &tess) &
                       0xFFFF;
      if (code == NK_OK) {
        status = ST_OK;
        break;
      }
      // Restoring matters both for the next try and for facetSurface, which meshes this same
      // surface whole when all tries fail.
      if (code == NK_TESS_CHANGED) {
        // The kernel changed the surface: the saved copy goes back.
        status = kernelFailed(U_surcop(copy, kernel, kernelOf(saved.context))) ? STATUS_ERR(ST_FAILURE)
                                                                              : STATUS_ERR(ST_KERNEL_FAILURE);
      } else {
        status = STATUS_ERR(code == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
      }
    }
    if (status != ST_OK) return status;
    int vertexCount = 0, triangleCount = 0;
    const NkPoint *points = nullptr, *uv = nullptr;
    const int *corners = nullptr;
    if (kernelFailed(N_tesbat(tess, &vertexCount, &points, &uv, &triangleCount, &corners)))
      return STATUS_ERR(ST_KERNEL_FAILURE);
    if (vertexCount <= 0 || triangleCount <= 0) return STATUS_ERR(ST_FAILURE);
    std::vector<Point3> positions(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
      NkPoint p[3];
      // Positions are evaluated anew from the parameters so that they lie on the surface; the
      // tessellator's own point stands in when that evaluation fails.
      if (kernelFailed(N_surevn(kernel, uv[i].x, uv[i].y, 0, p))) p[0] = points[i];
      positions[static_cast<size_t>(i)] = Point3{p[0].x, p[0].y, p[0].z};
    }
    // Every side of every triangle is an edge of the mesh.
    std::map<std::pair<int, int>, int> index;
    std::vector<int> ends;
    for (int t = 0; t < 3 * triangleCount; ++t) {
      // The next corner within the same triangle: for t = 3 it is 4, for t = 4 it is 5, and t = 5
      // wraps back to 3.
      const int a = corners[t], b = corners[t % 3 == 2 ? t - 2 : t + 1];
      // The key is the index pair in ascending order, so side 7-2 of one triangle and 2-7 of its
      // neighbour give one edge. emplace reports whether the pair is new, and only then are the
      // ends stored.
      if (index.emplace(std::make_pair(std::min(a, b), std::max(a, b)), static_cast<int>(ends.size() / 2)).second) {
        ends.push_back(a);
        ends.push_back(b);
      }
    }
    return NlibInterfaceMeshFromTessellation(vertexCount, positions.data(), static_cast<int>(ends.size() / 2),
                                             ends.data(), triangleCount, corners, out);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

// Meshes the full surface even if it has trim loops. A null surface is accepted and leaves *out
// unwritten. The set is optional; when adding to it fails, the mesh is freed and the surface is
// not linked.
int NlibInterfaceMeshSurface(double tolerance, NurbsSurface *surface, Mesh **out, GeomSet *set) {
  if (surface == nullptr) return ST_OK;
  if (surface->surface == nullptr || surface->surface->surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Mesh *mesh = nullptr;
  int status = meshWhole(tolerance, surface, &mesh);
  if (status != ST_OK) return status;
  if (set != nullptr) {
    status = geomAddMesh(mesh, set);
    if (status != ST_OK) {
      meshFree(&mesh);
      return status;
    }
  }
  link(surface, mesh);
  *out = mesh;
  return ST_OK;
}

// Facets the surfaces in ring order and stops at the first error or user abort. Meshes finished
// before that stay in the set and linked to their surfaces.
int NlibInterfaceMeshSurfaces(double tolerance, GeomSet *set) {
  if (set == nullptr || set->surfaces == nullptr || set->surfaces->used == nullptr) return ST_OK;
  const int count = ringCount(set->surfaces);
  // Inside a caller's busy state neither the state nor its abort flag is touched here.
  const bool ownBusy = IsBusy() == 0;
  if (ownBusy) BeginBusy();
  const bool ownBar = ProgressBarIsShown() == 0;
  if (ownBar) {
    ProgressBarCreate("", kBarWidth, kBarUpperBound, 0, 0);
    // One step per surface, taken before its work begins.
    ProgressBarSetRange(0, count, 1);
    ProgressBarSetPos(0);
    ProgressBarSetText("Faceting Faces");
  }
  const int status = forEachPointer(set->surfaces, [&](void *p) -> int {
    if (ownBar) ProgressBarStepIt();
    if (PollUserAbort() != 0) return STATUS_ERR(ST_ABORTED);
    auto *surface = static_cast<NurbsSurface *>(p);
    Mesh *mesh = nullptr;
    int st = facetSurface(tolerance, surface, &mesh);
    if (st != ST_OK) return st;
    st = geomAddMesh(mesh, set);
    if (st != ST_OK) {
      // The mesh did not join the set, so it still belongs to this function.
      meshFree(&mesh);
      return st;
    }
    link(surface, mesh);
    return ST_OK;
  });
  if (ownBusy) EndBusy();
  if (ownBar) ProgressBarDestroy();
  return status;
}

// ---- Planar regions ---------------------------------------------------------------------------

namespace {

// Appends the loop, in parameters of the patch and turned the given way, as a trim loop of the
// surface with one polyline segment.
int addRegionLoop(double tolerance, const Trace *trace, bool hole, const BBox &box, NkContext *kernel,
                  NurbsSurface *surface) {
  // An empty trace is skipped without error, and so is one whose area comes out negligible.
  if (trace == nullptr || trace->used == nullptr) return ST_OK;
  Trace *lines = nullptr;
  int status = traceLinearize(tolerance, trace, &lines);
  if (status != ST_OK) return status;
  int orientation = 0;
  traceGetOrientation(lines, &orientation);
  if (polygonArea(lines) <= 1e-12) {
    ringFree(&lines);
    return ST_OK;
  }
  std::vector<NkPoint> points;
  try {
    const RingNode *first = static_cast<const RingNode *>(lines->used);
    const RingNode *node = first;
    do {
      const auto *p = static_cast<const TracePoint *>(node->data);
      // Maps the box onto the unit square: with minX = 10 and maxX = 30, x = 15 becomes 0.25. Both
      // scales are positive because the caller rejects boxes without extent, so the orientation
      // measured before the mapping still holds after it.
      points.push_back({(p->x - box.minX) / (box.maxX - box.minX), (p->y - box.minY) / (box.maxY - box.minY), 0.0});
      node = node->next;
    } while (node != first);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  ringFree(&lines);
  if (status != ST_OK) return status;
  if (points.size() < 3) return ST_OK;
  // The curve needs an explicit closing point; one is added unless the ends are exactly equal.
  if (std::hypot(points.front().x - points.back().x, points.front().y - points.back().y) > 0.0)
    points.push_back(points.front());
  // Outer loops run counter-clockwise, holes clockwise.
  if ((!hole && orientation == -1) || (hole && orientation == 1)) std::reverse(points.begin(), points.end());
  NkCurve *curve = S_getcus(kernel);
  if (curve == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inicur(curve);
  // The first argument is the highest point index, one less than the number of points.
  if (kernelFailed(N_igs106(static_cast<int>(points.size()) - 1, points.data(), curve)))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
  auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
  status = node != nullptr && segment != nullptr && loop != nullptr ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
  if (status == ST_OK) {
    node->closed = 1;
    node->curve = curve;
    segment->parameterSpace = 1;
    segment->curve = node;
    loop->next = loop->prev = loop;
    status = ringCreate(static_cast<int>(sizeof(void *)), &loop->segments);
  }
  if (status == ST_OK) status = ringAppend(loop->segments, &segment);
  if (status == ST_OK) {
    // The segment now belongs to the loop's ring and the node to the segment, so the local
    // pointers are dropped.
    segment = nullptr;
    node = nullptr;
    if (surface->trimLoops == nullptr) status = ringCreate(static_cast<int>(sizeof(void *)), &surface->trimLoops);
  }
  if (status == ST_OK) status = ringAppend(surface->trimLoops, &loop);
  if (status == ST_OK) return ST_OK;
  if (loop != nullptr) ringFree(&loop->segments);
  std::free(loop);
  std::free(segment);
  std::free(node);
  return status;
}

// Every loop of the tree, top-level ones as outer loops, their children as holes, and further
// levels alternating the same way.
int addRegionTree(double tolerance, BsList nest, bool hole, const BBox &box, NkContext *kernel,
                  NurbsSurface *surface) {
  if (nest == nullptr) return ST_OK;
  const auto *first = static_cast<const TraceNest *>(nest);
  const TraceNest *node = first;
  do {
    // The hole flag flips at each level: an island inside a hole is turned like an outer loop
    // again. The first error ends the walk.
    int status = addRegionLoop(tolerance, node->trace, hole, box, kernel, surface);
    if (status == ST_OK) status = addRegionTree(tolerance, node->children, !hole, box, kernel, surface);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != first);
  return ST_OK;
}

}  // namespace

// Facets the region as a flat trimmed surface: a patch over the box, with the traces as its trim
// loops, goes through the same stages as an imported surface. The box must enclose the traces,
// since trim points are clamped to the patch's range. The result is independent of the temporary
// surface.
int NlibInterfaceMeshPlanarRegion(double tolerance, BsList regions, const BBox *box, Mesh **out) {
  if (box == nullptr || out == nullptr || regions == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (!std::isfinite(tolerance) || tolerance <= 0.0) return STATUS_ERR(ST_BAD_ARGS);
  // A box without width or height spans no patch.
  const double width = box->maxX - box->minX, height = box->maxY - box->minY;
  // The comparisons are negated so that NaN extents are rejected as well.
  if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height) ||
      !std::isfinite(box->maxZ))
    return STATUS_ERR(ST_BAD_ARGS);
  // Declared before everything made in it, so the patch and the trim curves exist until the
  // function returns.
  Scratch scratch;
  int status = scratch.open();
  if (status != ST_OK) return status;
  NkContext *kernel = kernelOf(scratch.context);
  const double z = box->maxZ;
  const BBox &patchBox = *box;
  // The first two corners run along x at minY and the next two along x at maxY; this is row order,
  // not a walk around the rectangle.
  const NkPoint corners[4] = {{patchBox.minX, patchBox.minY, z}, {patchBox.maxX, patchBox.minY, z},
                              {patchBox.minX, patchBox.maxY, z}, {patchBox.maxX, patchBox.maxY, z}};
  NkSurface *patch = S_getsus(kernel);
  if (patch == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inisur(patch);
  if (kernelFailed(N_cmsbil(corners, patch))) return STATUS_ERR(ST_KERNEL_FAILURE);
  NurbsSurface *surface = nullptr;
  status = NlibInterfaceCreateSurface(&surface);
  if (status != ST_OK) return status;
  surface->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
  if (surface->surface == nullptr) status = STATUS_ERR(ST_NO_MEMORY);
  if (status == ST_OK) {
    surface->surface->surface = patch;
    status = addRegionTree(tolerance, regions, false, patchBox, kernel, surface);
  }
  // If every trace was skipped there would be no trim loop, and faceting would return the entire
  // box as the region.
  if (status == ST_OK && ringCount(surface->trimLoops) == 0) status = STATUS_ERR(ST_FAILURE);
  Mesh *mesh = nullptr;
  if (status == ST_OK) status = facetSurface(tolerance, surface, &mesh);
  NlibInterfaceFreeSurface(&surface);
  if (status != ST_OK) return status;
  // Deleted triangles stay in the array, so triangleCount alone does not show whether the mesh has
  // any usable ones.
  int live = 0;
  for (int i = 0; i < mesh->triangleCount; ++i)
    if ((mesh->triangles[i].flags & MESH_TRIANGLE_DELETED) == 0) ++live;
  if (live == 0) {
    meshFree(&mesh);
    return STATUS_ERR(ST_FAILURE);
  }
  // The patch is flat: its points lie exactly at the region's height.
  for (int i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].position.z = z;
  // The temporary surface has already been freed, so the mesh must not refer to it.
  mesh->sourceSurface = nullptr;
  *out = mesh;
  return ST_OK;
}
