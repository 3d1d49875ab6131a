// Rebuilding imported trimmed surfaces from their trim loops: segments into parameter traces,
// traces split, chained and closed into loops, loops into pieces of the surface.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bslist.h"
#include "core/cv.h"
#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/HWInterface.h"
#include "import/NLIBStroke.h"
#include "import/NlibInterface.h"
#include "import/QTREE.h"
#include "import/nlib_kernel.h"
#include "platform/nurbs/nlib.h"
#include "trace/trace.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/tracegraph.h"

namespace {

// The smallest closing gap: a file tolerance of 0 (or below) must still let the gap grow.
constexpr double kMinClosingGap = 1e-7;
// Tenfold steps let nearby ends meet at a small gap before wider ones are tried.
constexpr double kGapGrowth = 10.0;
constexpr double kDiagonalReached = 1e-14;   // the gap has grown to the parameter diagonal
constexpr double kMinLoopArea = 1e-14;        // loops of no more area are dropped

template <class T>
T *pointerAt(const RingNode *node) {
  // The ring stores the pointer's bytes as its data, so they are copied out. A null node or null
  // data gives a null pointer, which the callbacks have to expect.
  T *p = nullptr;
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

template <class T, class F>
int forEachPointer(const Ring *ring, F f) {
  if (ring == nullptr || ring->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  do {
    // The next node is read before the callback runs, so the step does not depend on what the
    // callback does to the current node. The first status other than ST_OK ends the walk and is
    // returned.
    const RingNode *next = node->next;
    const int status = f(pointerAt<T>(node));
    if (status != ST_OK) return status;
    node = next;
  } while (node != first);
  return ST_OK;
}

// The curve nodes that hold a curve or trace of their own: the node, else its children's.
int forEachLeafNode(const NurbsCurveNode *node, const auto &f) {
  if (node == nullptr) return ST_OK;
  // A node with its own curve or trace is used as it stands and its children are not visited, so
  // no stretch of trim is taken both whole and in pieces.
  if (node->curve != nullptr || node->trace != nullptr) return f(node);
  return forEachPointer<NurbsCurveNode>(node->children,
                                        [&](NurbsCurveNode *child) { return forEachLeafNode(child, f); });
}

// The surface's quadtree and its leaves, built when the first model-space segment needs them.
struct SurfaceTree {
  QuadtreeNode *root = nullptr;
  BsList leaves = nullptr;
  SurfaceTree() = default;
  SurfaceTree(const SurfaceTree &) = delete;
  SurfaceTree &operator=(const SurfaceTree &) = delete;
  ~SurfaceTree() {
    bslistFreeAll(&leaves);
    QTREEFree(&root);
  }
  int build(double tolerance, const NlibSurface *surface) {
    // A second call finds the tree built and returns at once, so model-space segments share one
    // tree, and a surface trimmed only in parameter space never pays for it.
    if (root != nullptr) return ST_OK;
    int status = NLIBStrokeBuildSurfaceQuadtree(tolerance, surface, &root);
    if (status == ST_OK) status = QTREECollectLeaves(root, &leaves);
    return status;
  }
};

// Frees the list on leaving the scope, so the early error returns need no cleanup. Handing the
// list on means setting the member to null afterwards.
struct OwnedList {
  TraceList list = nullptr;
  OwnedList() = default;
  OwnedList(const OwnedList &) = delete;
  OwnedList &operator=(const OwnedList &) = delete;
  ~OwnedList() { traceFreeList(&list); }
};

// Every trace replaced by its pieces between its self-crossings.
int splitAtSelfIntersections(TraceList *list) {
  TraceList done = nullptr;
  int status = ST_OK;
  // The input is drained to the end even after a failure. The remaining nodes move over unsplit,
  // so the caller still gets one whole list to free.
  while (TraceListNode *node = bslistPop<TraceListNode>(list)) {
    TraceList pieces = nullptr;
    if (status == ST_OK && node->trace != nullptr) status = traceSplitAtSelfIntersections(node->trace, &pieces);
    if (pieces != nullptr) {
      // The pieces replace the original trace, so its node is freed. Without pieces the node
      // itself moves on to the result.
      traceFreeListNode(&node);
      bslistAppendList(pieces, &done);
    } else {
      bslistAppend(node, &done);
    }
  }
  *list = done;
  return status;
}

// Joins and closes open traces with a gap growing from the file tolerance to the diagonal.
int closeLoops(double fileTolerance, double diagonal, TraceList *list) {
  // A file tolerance of 0, below 0 or no number at all starts at the smallest gap.
  double gap = fileTolerance > kMinClosingGap ? fileTolerance : kMinClosingGap;
  // Small gaps come first so that near ends are joined before far ones can be. With a tolerance of
  // 0.001 and a diagonal of 1.5 the gaps tried are 0.001, 0.01, 0.1, 1 and 1.5. Traces still open
  // after the last gap are not an error here.
  while (*list != nullptr && traceListCheckClosed(*list) != ST_OK) {
    const int status = traceListJoin(gap, list);
    if (status != ST_OK) return status;
    if (*list == nullptr) break;
    traceListCloseWithin(gap, *list);
    // Checked after the pass, so at least one pass runs even when the tolerance exceeds the
    // diagonal. Written as !(gap < diagonal), the test also stops on a diagonal that is not a
    // number.
    if (std::fabs(gap - diagonal) <= kDiagonalReached || diagonal < fileTolerance || !(gap < diagonal)) break;
    gap *= kGapGrowth;
    if (gap > diagonal + kDiagonalReached) gap = diagonal;
  }
  return ST_OK;
}

bool ownedByBody(const NurbsSurface *surface, const GeomSet *set) {
  // The walk goes through the faces of the set's bodies and compares pointers, so only the very
  // same surface counts, not an equal copy.
  bool owned = false;
  forEachPointer<NurbsBody>(set->bodies, [&](NurbsBody *body) -> int {
    if (body != nullptr)
      forEachPointer<NurbsSurface>(body->faces, [&](NurbsSurface *face) -> int {
        owned = owned || face == surface;
        return ST_OK;
      });
    return ST_OK;
  });
  return owned;
}

void freePieceRing(Ring **pieces) {
  // Frees the surfaces and then the ring. ringFree alone is right only once the pieces have been
  // handed to another ring.
  forEachPointer<NurbsSurface>(*pieces, [](NurbsSurface *piece) -> int {
    NlibInterfaceFreeSurface(&piece);
    return ST_OK;
  });
  ringFree(pieces);
}

}  // namespace

// Returns 1 when the point lies close enough to the chord, with the three parameter points first
// evaluated on the surface. The distance is therefore measured in model space, where the tolerance
// applies, and not in u and v.
int HWInterfaceSimplifyTest(void *context, const TracePoint *point, const TracePoint *chordStart,
                            const TracePoint *chordEnd) {
  const auto *c = static_cast<const HWInterfaceSimplifyContext *>(context);
  if (c == nullptr || c->surface == nullptr || point == nullptr || chordStart == nullptr || chordEnd == nullptr)
    return 0;
  Point3 p[3];
  const TracePoint *in[3] = {chordStart, point, chordEnd};
  for (int i = 0; i < 3; ++i) {
    double u = in[i]->x, v = in[i]->y;
    NkPoint r[3];
    // A parameter slightly outside the surface can make the evaluation fail, so it is tried once
    // more after clamping. If that fails too, the answer is 0.
    if (kernelFailed(N_surevn(c->surface, u, v, 0, r)) &&
        (NlibInterfaceClampParameter(c->surface, &u, &v) != ST_OK || kernelFailed(N_surevn(c->surface, u, v, 0, r))))
      return 0;
    p[i] = Point3{r[0].x, r[0].y, r[0].z};
  }
  const Point3 d{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
  const double chord = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Also keeps a near-zero chord out of the division below.
  if (chord < c->halfTolerance) return 1;
  const Point3 w{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
  const Point3 cross{w.y * d.z - w.z * d.y, w.z * d.x - w.x * d.z, w.x * d.y - w.y * d.x};
  // The length of the cross product over the chord length is the distance to the line through the
  // chord's ends. For a chord from (0,0,0) to (10,0,0) and a point (5,0.02,0) it is 0.2 / 10 =
  // 0.02, which fails a half tolerance of 0.01 and passes 0.05.
  const double off = std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z) / chord;
  return off > c->halfTolerance ? 0 : 1;
}

int HWInterfaceTrimSegmentsToTraces(double tolerance, stacks *context, double parameterTolerance, Ring *trimLoops,
                                    const NlibSurface *surface, TraceList *out) {
  (void)parameterTolerance;
  if (surface == nullptr || surface->surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const NkSurface *kernel = surface->surface;
  // Traces gather here and reach *out only at the end, so on an error the caller's list is
  // untouched and the partial one is freed.
  OwnedList traces;
  SurfaceTree tree;
  const int status = forEachPointer<TrimLoop>(trimLoops, [&](TrimLoop *loop) -> int {
    if (loop == nullptr) return ST_OK;
    return forEachPointer<TrimSegment>(loop->segments, [&](TrimSegment *segment) -> int {
      if (segment == nullptr) return ST_OK;
      // Parameter curves are turned into traces directly. Other segments need a model curve, which
      // is projected onto the surface with the help of the quadtree; a segment with neither is
      // passed over.
      if (segment->parameterSpace == 1 && segment->curve != nullptr) {
        return forEachLeafNode(segment->curve, [&](const NurbsCurveNode *node) -> int {
          Trace *trace = nullptr;
          const int st = NlibInterfaceTrimCurveToTrace(tolerance, kernel, node, &trace);
          if (st != ST_OK || trace == nullptr) {
            ringFree(&trace);
            return st;
          }
          return traceListAppendTrace(trace, &traces.list);
        });
      }
      if (segment->modelCurve == nullptr || segment->modelCurve->curve == nullptr ||
          segment->modelCurve->curve->curve == nullptr)
        return ST_OK;
      int st = tree.build(tolerance, surface);
      if (st == ST_OK)
        st = NlibInterfaceProjectModelTrimCurve(tolerance, context, surface, tree.root, tree.leaves, segment,
                                                &traces.list);
      return st;
    });
  });
  if (status != ST_OK) return status;
  *out = traces.list;
  // Ownership has gone to the caller, and without this the destructor would free the list just
  // handed out.
  traces.list = nullptr;
  return ST_OK;
}

int HWInterfaceRebuildTrimmedSurface(double tolerance, double fileTolerance, stacks *context,
                                     NurbsSurface *surface, Ring **out) {
  if (surface == nullptr || surface->surface == nullptr || surface->surface->surface == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  // A tolerance that is infinite or not a number is refused along with zero and below. The file
  // tolerance is not tested, since closeLoops replaces an unusable one.
  if (out == nullptr || context == nullptr || !std::isfinite(tolerance) || tolerance <= 0.0)
    return STATUS_ERR(ST_BAD_ARGS);
  NkSurface *kernel = surface->surface->surface;
  double t = 0.0, diagonal = 0.0;
  int status = NlibInterfaceGetParameterTolerance(kernel, &t);
  if (status == ST_OK) status = NlibInterfaceGetParameterDiagonal(kernel, &diagonal);
  if (status != ST_OK) return status;
  OwnedList traces;
  status = HWInterfaceTrimSegmentsToTraces(tolerance, context, t, surface->trimLoops, surface->surface, &traces.list);
  if (status != ST_OK) return status;
  // No traces means the trims could not be read, which is reported as a failure so that the caller
  // keeps the original surface.
  if (traces.list == nullptr) return STATUS_ERR(ST_FAILURE);
  // Order matters: crossings are cut first so that chaining works on pieces meeting only at their
  // ends, and closing follows chaining because it deals with the gaps left over. The clean-up
  // steps come last, and any of them may empty the list, hence the repeated null tests.
  status = splitAtSelfIntersections(&traces.list);
  if (status == ST_OK && traces.list != nullptr) status = traceListSplitAtIntersections(&traces.list);
  if (status == ST_OK) status = tracegraphChainList(t, 1, &traces.list);
  if (status == ST_OK) status = closeLoops(fileTolerance, diagonal, &traces.list);
  if (status == ST_OK && traces.list != nullptr) status = traceListRemoveDegenerate(&traces.list);
  if (status == ST_OK && traces.list != nullptr) status = traceListRemoveZeroSegments(&traces.list);
  if (status == ST_OK && traces.list != nullptr) {
    // The test gets half the tolerance: with 0.1, a point may lie at most 0.05 from the chord.
    HWInterfaceSimplifyContext simplify{kernel, tolerance / 2};
    status = traceListSimplify(tolerance, &simplify, HWInterfaceSimplifyTest, &traces.list);
  }
  if (status == ST_OK && traces.list != nullptr) status = traceListRemoveSmallAreas(kMinLoopArea, nullptr, &traces.list);
  if (status != ST_OK) return status;
  if (traces.list == nullptr) return STATUS_ERR(ST_FAILURE);
  Ring *pieces = nullptr;
  status = NlibInterfaceBuildTrimmedPieces(t, &traces.list, kernel, &pieces, context);
  if (status != ST_OK) return status;
  forEachPointer<NurbsSurface>(pieces, [&](NurbsSurface *piece) -> int {
    // The pieces are built from the kernel surface alone, which carries no material, so it is
    // copied from the surface they replace.
    piece->material = surface->material;
    return ST_OK;
  });
  *out = pieces;
  return ST_OK;
}

int HWInterfaceRebuildTrimmedSurfaces(double tolerance, double fileTolerance, GeomSet *set) {
  if (set == nullptr || set->kernelContext == nullptr) return STATUS_ERR(ST_NULL_REF);
  Ring *ring = set->surfaces;
  // The count is fixed before the loop. Each pass takes the first surface off and appends it or
  // its pieces at the end, so new pieces are not visited and the order survives: A, B, C with B
  // split in two ends as A, B1, B2, C.
  const int count = ringCount(ring);
  for (int i = 0; i < count; ++i) {
    auto *first = static_cast<RingNode *>(ring->used);
    NurbsSurface *surface = pointerAt<NurbsSurface>(first);
    // The record goes to the spare list, so putting it back needs no memory.
    ringReleaseNode(first, ring);
    // Faces of a body stay because the body points to them, and replacing one would free a surface
    // still in use.
    if (surface == nullptr || surface->trimsResolved == 1 || ringCount(surface->trimLoops) == 0 ||
        ownedByBody(surface, set)) {
      ringAppend(ring, &surface);
      continue;
    }
    Ring *pieces = nullptr;
    int status = HWInterfaceRebuildTrimmedSurface(tolerance, fileTolerance, set->kernelContext, surface, &pieces);
    int appended = 0;
    if (status == ST_OK) {
      status = forEachPointer<NurbsSurface>(pieces, [&](NurbsSurface *piece) -> int {
        const int st = ringAppend(ring, &piece);
        if (st == ST_OK) ++appended;
        return st;
      });
    }
    if (status == ST_OK) {
      // Only the ring is freed, as its surfaces now belong to the set.
      ringFree(&pieces);
      // The mesh points back at the surface, so the link is cut before the surface is freed.
      if (surface->mesh != nullptr) surface->mesh->sourceSurface = nullptr;
      NlibInterfaceFreeSurface(&surface);
      continue;
    }
    // The pieces that went in come out again; the surface stays as it was read.
    for (int k = 0; k < appended; ++k) ringReleaseNode(static_cast<RingNode *>(ring->used)->prev, ring);
    freePieceRing(&pieces);
    ringAppend(ring, &surface);
    char line[160];
    std::snprintf(line, sizeof line, "Trimmed surface kept as read: its trim loops could not be rebuilt (status %d)",
                  status);
    WriteLogLine(line);
  }
  // A surface that could not be rebuilt is only logged, so the call still succeeds. The new stamp
  // is given whether or not a surface was replaced.
  set->stamp = TRINextStamp();
  return ST_OK;
}
