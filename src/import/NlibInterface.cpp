/*
 * Bridges the program's own records (point traces, curve trees, trimmed surfaces, bodies) and a
 * NURBS kernel: it builds kernel curves and surfaces, strokes curves back into traces and frees
 * the record trees. Kernel geometry lives in a `stacks` context, which pairs free lists with a
 * kernel context; freeing a record here leaves the geometry in place until that context ends.
 * Curve makers that are given a `stacks` build in the caller's context, while profile curves and
 * surfaces go into new scratch contexts kept on one process-wide list until exit. Traces headed
 * for a surface are linearised, turned into degree-one curves and then passed to a kernel
 * constructor. Curves and surfaces are handed over on success only.
 */
#include "import/NlibInterface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "core/tess.h"
#include "import/NLIBStroke.h"
#include "import/nlib_kernel.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

// Length in model units from which the parameter tolerance is scaled by the size of the surface.
constexpr double kResolution = 1e-7;
constexpr double kToleranceFloor = 1e-12;        // smallest parameter tolerance; also the shortest knot span seen
constexpr double kSpanReduction = 0.1;           // a short knot span sets the tolerance to this share of it
constexpr int kMachiningToleranceEntry = 7;      // tolerance table entry of the machining tolerance
constexpr const char *kCurveCheckName = "NLIBFormulateNlibCurve";


// The record a ring node of pointer records holds.
void *pointerOf(const RingNode *node) {
  // The node's data holds the bytes of a pointer, so they are copied out rather than read through
  // a cast. A null node or null data gives null, which callbacks of forEachPointer must therefore
  // accept.
  void *p = nullptr;
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

// Calls f(pointer) for every record of a ring of pointer records, in order.
template <class F>
void forEachPointer(const Ring *ring, F f) {
  // A ring whose `used` is null is empty; past this test there is at least one node, which the
  // do-while below relies on.
  if (ring == nullptr || ring->used == nullptr) return;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  do {
    // The successor is read before the callback runs, so the walk does not depend on the node
    // after f returns.
    const RingNode *next = node->next;
    f(pointerOf(node));
    node = next;
  } while (node != first);
}

// Frees the curve nodes of a ring and then the ring.
void freeCurveRing(Ring **ring) {
  forEachPointer(*ring, [](void *p) { NlibInterfaceFreeCurveTree(static_cast<NurbsCurveNode *>(p)); });
  ringFree(ring);
}

// Frees the items of a ring as plain heap records and then the ring.
void freeItemRing(Ring **ring) {
  forEachPointer(*ring, [](void *p) { std::free(p); });
  ringFree(ring);
}

// Frees the trace of every node of the tree.
void freeTreeTraces(NurbsCurveNode *node) {
  // Recurses through the children, so it has to run while the tree is still whole, before
  // NlibInterfaceFreeCurveTree.
  if (node == nullptr) return;
  ringFree(&node->trace);
  forEachPointer(node->children, [](void *p) { freeTreeTraces(static_cast<NurbsCurveNode *>(p)); });
}

// For trees that own their traces. The traces go first, because freeing the tree destroys the
// nodes that point at them.
void freeCurveNodeWithTraces(NurbsCurveNode *node) {
  freeTreeTraces(node);
  NlibInterfaceFreeCurveTree(node);
}

static_assert(offsetof(BodyTrim, curve) == offsetof(TrimSegment, curve), "trim loop readers take either record");

// For loops that own their segments, as in a NurbsSurface. The loops of a body share their
// segments with the body's own rings, so NlibInterfaceFreeBody frees just the inner rings of those
// and must not come through here.
void freeTrimLoop(TrimLoop *loop) {
  if (loop == nullptr) return;
  forEachPointer(loop->segments, [](void *p) {
    auto *segment = static_cast<TrimSegment *>(p);
    if (segment == nullptr) return;
    freeCurveNodeWithTraces(segment->curve);
    if (segment->modelCurve != nullptr) {
      freeCurveNodeWithTraces(segment->modelCurve->curve);
      std::free(segment->modelCurve);
    }
    std::free(segment);
  });
  ringFree(&loop->segments);
  // The edges are not followed: the ring goes, the records it lists stay.
  ringFree(&loop->edges);
  std::free(loop);
}

// The scratch contexts of the constructions: opened on demand, released when the process ends,
// so that the geometry made in them stays valid meanwhile.
class ScratchContexts {
 public:
  ScratchContexts() = default;
  ScratchContexts(const ScratchContexts &) = delete;
  ScratchContexts &operator=(const ScratchContexts &) = delete;
  ~ScratchContexts() {
    // NlibInterfaceEndStacks releases what a context holds but not the record itself, hence the
    // separate free.
    for (stacks *context : contexts_) {
      NlibInterfaceEndStacks(context);
      std::free(context);
    }
  }
  // A new context kept on the list. -7 without memory.
  int open(stacks **out) {
    try {
      // Room is made before the context exists, so the push_back below cannot throw and a created
      // context cannot drop off the list.
      contexts_.reserve(contexts_.size() + 1);
    } catch (const std::bad_alloc &) {
      return STATUS_ERR(ST_NO_MEMORY);
    }
    stacks *context = nullptr;
    const int status = NlibInterfaceCreateStacks(&context);
    if (status != ST_OK) return status;
    contexts_.push_back(context);
    *out = context;
    return ST_OK;
  }
  // Takes over the kernel context of `from` (its free lists stay); kept until exit when a record
  // for it can be had, else left as it is.
  void adopt(stacks *from) {
    stacks *context = nullptr;
    // Without a record `from` keeps its kernel context, so its geometry remains valid although the
    // list does not hold it.
    if (open(&context) != ST_OK) return;
    NkContext *fresh = kernelOf(context);
    // The new record comes with a kernel context of its own; it is ended first, since the next
    // line overwrites the pointer to it.
    N_enurbs(&fresh);
    context->kernel = from->kernel;
    // Cleared so that ending `from` later does not end the kernel context that the list now owns.
    from->kernel = nullptr;
  }

 private:
  std::vector<stacks *> contexts_;
};

ScratchContexts &scratch() {
  // Created at first use and destroyed at process exit, which is the moment scratch geometry stops
  // being valid.
  static ScratchContexts contexts;
  return contexts;
}

// Context shared by the whole process, null until NlibInterfaceInit succeeds. The scratch list
// owns the record, so callers must not free it.
stacks *processContext = nullptr;

NkPoint nkPoint(const Point3 &p) { return NkPoint{p.x, p.y, p.z}; }

double distance(const TracePoint *a, const TracePoint *b) {
  return std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) + (a->z - b->z) * (a->z - b->z));
}

// `used` points at the first node of a circular ring, so its `prev` is the last one. Both readers
// need a trace that is not empty.
const TracePoint *firstPoint(const Trace *t) {
  return static_cast<const TracePoint *>(static_cast<const RingNode *>(t->used)->data);
}
const TracePoint *lastPoint(const Trace *t) {
  return static_cast<const TracePoint *>(static_cast<const RingNode *>(t->used)->prev->data);
}

// A polyline curve in the context through the trace linearised at the tolerance.
int linearPolyline(const Trace *trace, double tolerance, stacks *context, NkCurve **out) {
  Trace *lines = nullptr;
  int status = traceLinearize(tolerance, trace, &lines);
  if (status == ST_OK) status = NlibInterfaceMakePolylineCurve(lines, out, context);
  // Freed whatever the outcome: the polyline maker reads the points into its own pole array and
  // keeps no link to the trace.
  ringFree(&lines);
  return status;
}

double machiningTolerance() {
  // Zero remains the answer if the lookup does not set the variable.
  double tolerance = 0.0;
  bsGetTolerance(kMachiningToleranceEntry, &tolerance);
  return tolerance;
}

// A new kernel surface in a fresh scratch context, for `build` to fill.
template <class F>
int buildScratchSurface(NlibSurface *holder, F build) {
  // The context stays on the scratch list even if the construction fails; it is then released at
  // exit like the others.
  stacks *context = nullptr;
  int status = scratch().open(&context);
  if (status != ST_OK) return status;
  NkSurface *surface = S_getsus(kernelOf(context));
  if (surface == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inisur(surface);
  const int code = build(surface);
  // A build that reports success must still pass the kernel's definition check. If just the check
  // fails, `code` holds no error and the result is ST_KERNEL_FAILURE.
  if (kernelFailed(code) || kernelFailed(E_surdef(surface, "NlibInterface"))) {
    U_kilsur(surface);
    return STATUS_ERR((code & 0xFFFF) == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
  }
  // Set as the last step, so after a failure the holder still has the surface it had before.
  holder->surface = surface;
  return ST_OK;
}

// Strokes one kernel curve into a new trace.
int strokeKernelCurve(double tolerance, int closed, NkCurve *curve, Trace **out) {
  NLIBStrokeCurveArgs args{closed, tolerance, curve, nullptr};
  // The trace is handed out whatever the status, so a caller must free it after a failure too.
  const int status = NLIBStrokeStrokeCurve(&args);
  *out = args.out;
  return status;
}

// Appends *piece to *trace end to end (*trace takes it when empty); *piece is used up either way.
int appendPiece(Trace **piece, Trace **trace) {
  // An empty piece is no error: it is dropped and *trace stays as it was, possibly null.
  if (*piece == nullptr || (*piece)->used == nullptr) {
    ringFree(piece);
    return ST_OK;
  }
  if (*trace == nullptr) {
    *trace = *piece;
    *piece = nullptr;
    return ST_OK;
  }
  const int status = traceJoin(piece, trace);
  // Releases whatever the join left behind, on success and failure alike, so the caller has
  // nothing to free.
  ringFree(piece);
  return status;
}

// Strokes a node onto the end of *trace: its own kernel curve, else its children in order.
int strokeNode(double tolerance, const NurbsCurveNode *node, Trace **trace) {
  // Children are reached only when the node has no kernel curve of its own, so a node with both is
  // stroked once, from its curve. After an error *trace may hold the pieces joined so far, and
  // freeing them is up to the caller.
  if (node == nullptr) return ST_OK;
  if (node->curve != nullptr) {
    if (!std::isfinite(tolerance) || tolerance < 0.0) return STATUS_ERR(ST_BAD_ARGS);
    Trace *piece = nullptr;
    const int status = strokeKernelCurve(tolerance, node->closed, node->curve, &piece);
    if (status != ST_OK) {
      ringFree(&piece);
      return status;
    }
    return appendPiece(&piece, trace);
  }
  if (node->children == nullptr || node->children->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(node->children->used);
  const RingNode *child = first;
  do {
    const int status = strokeNode(tolerance, static_cast<const NurbsCurveNode *>(pointerOf(child)), trace);
    if (status != ST_OK) return status;
    child = child->next;
  } while (child != first);
  return ST_OK;
}

}  // namespace

// ---- Contexts --------------------------------------------------------------------------------

int NlibInterfaceInit() {
  // Repeated calls are harmless: the first context is kept. A failed open leaves processContext
  // null, so a later call tries again.
  if (processContext != nullptr) return ST_OK;
  return scratch().open(&processContext);
}

stacks *NlibInterfaceProcessStacks() { return processContext; }

// The caller owns the new record and releases it in two steps: NlibInterfaceEndStacks for the
// contents, then std::free for the record. Zeroed memory makes the free lists start out empty.
int NlibInterfaceCreateStacks(stacks **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *context = static_cast<stacks *>(std::calloc(1, sizeof(stacks)));
  if (context == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  NkContext *kernel = nullptr;
  if (kernelFailed(N_inurbs(&kernel))) {
    std::free(context);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  context->kernel = kernel;
  *out = context;
  return ST_OK;
}

// Ends the contents and leaves the record, with its list heads and kernel pointer null, so a
// second call finds nothing to do. When there is a kernel context, the result is the code N_enurbs
// returns.
int NlibInterfaceEndStacks(stacks *context) {
  if (context == nullptr) return ST_OK;
  for (void *&head : context->heads) {
    while (head != nullptr) {
      void *next = nullptr;
      // The first bytes of a free record hold the pointer to the next one, so they must be read
      // before the record is freed.
      std::memcpy(&next, head, sizeof next);
      std::free(head);
      head = next;
    }
  }
  NkContext *kernel = kernelOf(context);
  context->kernel = nullptr;
  return kernel == nullptr ? NK_OK : N_enurbs(&kernel);
}

// Afterwards the target, or failing that the scratch list, keeps the source's kernel geometry
// alive, so pointers to it held in records stay good. The source record itself still belongs to
// the caller.
void NlibInterfaceMergeStacks(stacks *source, stacks *target) {
  if (source == nullptr || target == nullptr || source == target) return;
  stackMergeNurbsStacks(source, target);
  // A target without a kernel context simply takes the source's; nothing has to be moved and the
  // merge call that can fail is avoided.
  if (target->kernel == nullptr) {
    target->kernel = source->kernel;
    source->kernel = nullptr;
  } else if (source->kernel != nullptr) {
    if (kernelFailed(N_mgnurbs(kernelOf(source), kernelOf(target)))) {
      // Out of memory: the source's geometry stays where it is and lives on with the scratch
      // contexts, so that the target's records still find it and nothing is lost.
      scratch().adopt(source);
    } else {
      // The geometry has moved to the target, so the emptied kernel context can be ended without
      // invalidating it.
      NkContext *emptied = kernelOf(source);
      N_enurbs(&emptied);
      source->kernel = nullptr;
    }
  }
}

void NlibInterfaceCheckStacks(stacks *context) { stackWalkNurbsStacks(context); }

// ---- Records ---------------------------------------------------------------------------------

int NlibInterfaceCreateSurface(NurbsSurface **out) {
  // Zeroed memory gives null pointers for the surface and its trim loops, so
  // NlibInterfaceFreeSurface can take the record at any stage of filling.
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *surface = static_cast<NurbsSurface *>(std::calloc(1, sizeof(NurbsSurface)));
  if (surface == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  NlibInterfaceInitMaterial(&surface->material);
  *out = surface;
  return ST_OK;
}

// Sets pure red as the base colour and opaque white for the shades. The colour takes components
// from 0 to 255, the shades from 0.0 to 1.0.
void NlibInterfaceInitMaterial(NurbsMaterial *material) {
  if (material == nullptr) return;
  bsSetRGB(255, 0, 0, &material->colour);
  for (ColorRGBA &shade : material->shades) bsSetRGBA(1.0, 1.0, 1.0, 1.0, &shade);
  material->shininess = 128;
  material->factor = 1.0;
}

void NlibInterfaceSetMaterialColour(int rgb, NurbsMaterial *material) {
  if (material == nullptr) return;
  // The lowest byte is the first component and the top byte is ignored: 0x102030 passes 0x30,
  // 0x20, 0x10. Going through an unsigned type keeps the shifts free of sign bits when the int is
  // negative.
  const auto bits = static_cast<uint32_t>(rgb);
  bsSetRGB(static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
           static_cast<uint8_t>((bits >> 16) & 0xFF), &material->colour);
}

// Frees the nodes from the leaves up, through freeCurveRing, which calls back here for each child.
// The traces and kernel curves are not touched: a caller that owns the traces frees them first,
// and the curves belong to their context.
void NlibInterfaceFreeCurveTree(NurbsCurveNode *node) {
  if (node == nullptr) return;
  freeCurveRing(&node->children);
  std::free(node);
}

// Unlike the internal freeCurveRing, this also frees the trace of each node in the trees.
void NlibInterfaceFreeCurveRing(Ring **ring) {
  if (ring == nullptr) return;
  forEachPointer(*ring, [](void *p) { freeCurveNodeWithTraces(static_cast<NurbsCurveNode *>(p)); });
  ringFree(ring);
}

void NlibInterfaceFreeSurface(NurbsSurface **surface) {
  if (surface == nullptr || *surface == nullptr) return;
  NurbsSurface *s = *surface;
  forEachPointer(s->trimLoops, [](void *p) { freeTrimLoop(static_cast<TrimLoop *>(p)); });
  ringFree(&s->trimLoops);
  // Freed as a single heap block with no kernel call, so the kernel geometry stays with its
  // context.
  std::free(s->surface);
  std::free(s);
  *surface = nullptr;
}

// Each item is freed once, through the ring of the body that owns it. Edges, loops and faces list
// items that other rings own, so just their inner rings are freed, and that must happen before the
// records holding those rings go.
int NlibInterfaceFreeBody(NurbsBody *body) {
  if (body == nullptr) return ST_OK;
  freeItemRing(&body->surfaces);
  freeItemRing(&body->vertices);
  freeCurveRing(&body->curves3d);
  freeCurveRing(&body->curves2d);
  freeItemRing(&body->trims);
  // The rings inside the records list the body's own items.
  forEachPointer(body->edges, [](void *p) {
    // The trims listed here are already freed. That does no harm, because the ring is released
    // without following the pointers in it.
    if (p != nullptr) ringFree(&static_cast<BodyEdge *>(p)->trims);
  });
  freeItemRing(&body->edges);
  forEachPointer(body->loops, [](void *p) {
    if (p == nullptr) return;
    ringFree(&static_cast<TrimLoop *>(p)->segments);
    ringFree(&static_cast<TrimLoop *>(p)->edges);
  });
  freeItemRing(&body->loops);
  forEachPointer(body->faces, [](void *p) {
    if (p != nullptr) ringFree(&static_cast<NurbsSurface *>(p)->trimLoops);
  });
  freeItemRing(&body->faces);
  std::free(body);
  return ST_OK;
}

// ---- Parameter space -------------------------------------------------------------------------

double NlibInterfaceGetResolution() { return kResolution; }

// Turns the model resolution into a step in parameter space: half the sum of the span figures of
// both directions, times 1e-7, over the longest side of the bounding box. With nu = nv = 7 and
// degrees 3 and 3 that is (14 - 6) / 2 = 4, so an extent of 100 gives 4e-9. Short knot spans can
// lower it further, but never below 1e-12.
int NlibInterfaceGetParameterTolerance(const NkSurface *surface, double *out) {
  if (surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  NkContext *work = nullptr;
  if (kernelFailed(N_inurbs(&work))) return STATUS_ERR(ST_NO_MEMORY);
  int nu = 0, nv = 0, du = 0, dv = 0;
  double *uKnots = nullptr, *vKnots = nullptr;
  NkBox box{};
  int status = ST_OK;
  // Failures are recorded rather than returned at once, so that the work context is ended on this
  // path as well.
  if (kernelFailed(U_surknt(surface, work, &nu, &uKnots, &nv, &vKnots)) || kernelFailed(U_surdeg(surface, &du, &dv)) ||
      kernelFailed(N_surbox(surface, &box)))
    status = STATUS_ERR(ST_KERNEL_FAILURE);
  if (status == ST_OK) {
    const double extent = std::max({box.xmax - box.xmin, box.ymax - box.ymin, box.zmax - box.zmin});
    const int spans = (nu + nv - du - dv) / 2;
    // A surface without extent (all its poles at one point) takes the floor.
    double t = extent > 0.0 ? spans * kResolution / extent : kToleranceFloor;
    for (const auto &[knots, last] : {std::pair{uKnots, nu}, std::pair{vKnots, nv}}) {
      // nu and nv serve as the index of the last knot, so knots[i + 1] stays within the array.
      for (int i = 0; i < last; ++i) {
        const double d = knots[i + 1] - knots[i];
        // Differences up to 1e-12 count as repeated knots and are skipped. A real span shorter
        // than the tolerance pulls it down to a tenth of that span: with t at 4e-9, a span of 1e-9
        // gives 1e-10, and later spans are compared with this new value.
        if (d > kToleranceFloor && d < t) t = d * kSpanReduction;
      }
    }
    *out = !(t > kToleranceFloor) ? kToleranceFloor : t;
  }
  // Ended only now because the knot arrays came from a call that was given this context, and they
  // are read up to here.
  N_enurbs(&work);
  return status;
}

// Besides pulling outside values back, this snaps values closer than the tolerance to a limit onto
// it. For a range of 0 to 1 and a tolerance of 4e-9, -0.2 becomes 0 and 0.999999999 becomes 1.
// Both parameters are left alone when an error is returned.
int NlibInterfaceClampParameter(const NkSurface *surface, double *u, double *v) {
  if (surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (u == nullptr || v == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  double t = 0.0;
  const int status = NlibInterfaceGetParameterTolerance(surface, &t);
  if (status != ST_OK) return status;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  if (kernelFailed(U_surpar(surface, &u0, &u1, &v0, &v1))) return STATUS_ERR(ST_KERNEL_FAILURE);
  auto clamp = [t](double *x, double lo, double hi) {
    // The lower limit is tested first, so it wins where the range is narrower than the tolerance.
    if (*x - lo < t) {
      *x = lo;
    } else if (*x - hi > -t) {
      *x = hi;
    }
  };
  clamp(u, u0, u1);
  clamp(v, v0, v1);
  return ST_OK;
}

// Length of the diagonal of the parameter rectangle, not a distance in space: ranges of 3 and 4
// give 5.
int NlibInterfaceGetParameterDiagonal(const NkSurface *surface, double *out) {
  if (surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  if (kernelFailed(U_surpar(surface, &u0, &u1, &v0, &v1))) return STATUS_ERR(ST_KERNEL_FAILURE);
  *out = std::hypot(u1 - u0, v1 - v0);
  return ST_OK;
}

// ---- Constructions ---------------------------------------------------------------------------

int NlibInterfaceMakePolylineCurve(const Trace *trace, NkCurve **out, stacks *context) {
  if (trace == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr || kernelOf(context) == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const int n = ringCount(trace);
  // One point makes no segment, and the knot formula below would divide by zero.
  if (n < 2) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<double> poles, knots;
  try {
    // With the full size reserved here, the filling below does not allocate and needs no handler
    // of its own.
    poles.reserve(4 * static_cast<size_t>(n));
    knots.reserve(static_cast<size_t>(n) + 2);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    poles.insert(poles.end(), {p->x, p->y, p->z, 1.0});
    node = node->next;
  } while (node != first);
  // The end knots are doubled for degree one, giving n + 2 in all. Three points yield 0, 0, 0.5,
  // 1, 1: this push, then 0/2 and 1/2 from the loop, then the two ones.
  knots.push_back(0.0);
  for (int i = 0; i < n - 1; ++i) knots.push_back(static_cast<double>(i) / (n - 1));
  knots.push_back(1.0);
  knots.push_back(1.0);
  NkCurve *curve = S_getcus(kernelOf(context));
  if (curve == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inicur(curve);
  const int code = U_curspu(curve, n, poles.data(), n + 2, knots.data());
  if (kernelFailed(code)) {
    // The curve is given back to the kernel before the error is reported, and *out keeps its old
    // value.
    U_kilcur(curve);
    return STATUS_ERR((code & 0xFFFF) == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
  }
  *out = curve;
  return ST_OK;
}

int NlibInterfaceMakeProfileCurve(const Trace *trace, double tolerance, NurbsCurveNode *out) {
  // No trace means no profile: the call succeeds and leaves the node untouched, so success alone
  // does not prove that out->curve was set.
  if (trace == nullptr) return ST_OK;
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // The node gets a bare pointer to the curve, so the curve has to sit in a context that outlives
  // this call.
  stacks *context = nullptr;
  int status = scratch().open(&context);
  if (status != ST_OK) return status;
  NkCurve *curve = nullptr;
  status = linearPolyline(trace, tolerance, context, &curve);
  if (status == ST_OK) out->curve = curve;
  return status;
}

int NlibInterfaceMakeCurve(stacks *context, int degree, int knotCount, const double *knots, int poleCount,
                           const Point3 *poles, const double *weights, NkCurve **out) {
  if (kernelOf(context) == nullptr || knots == nullptr || poles == nullptr || out == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  // A B-spline needs one knot per pole plus degree plus one: 4 poles of degree 3 take 8 knots. A
  // mismatch is reported as a kernel failure, not as bad arguments.
  if (poleCount < 2 || degree < 1 || knotCount != poleCount + degree + 1) return STATUS_ERR(ST_KERNEL_FAILURE);
  NkCurve *curve = S_getcus(kernelOf(context));
  if (curve == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inicur(curve);
  int code = NK_OK;
  try {
    const size_t n = static_cast<size_t>(poleCount);
    std::vector<double> copied(knots, knots + knotCount);
    if (weights != nullptr) {
      // The kernel call for weighted curves is given homogeneous poles, so the coordinates are
      // multiplied by the weight first: x = 2 with weight 0.5 goes in as 1 with 0.5 beside it. It
      // expects the highest pole index, hence poleCount - 1.
      std::vector<double> xw(n), yw(n), zw(n), w(weights, weights + n);
      for (size_t i = 0; i < n; ++i) {
        xw[i] = poles[i].x * w[i];
        yw[i] = poles[i].y * w[i];
        zw[i] = poles[i].z * w[i];
      }
      code = U_makcu3(poleCount - 1, xw.data(), yw.data(), zw.data(), w.data(), degree, copied.data(), curve);
    } else {
      std::vector<NkPoint> p(n);
      for (size_t i = 0; i < n; ++i) p[i] = nkPoint(poles[i]);
      code = U_makcu2(poleCount - 1, p.data(), degree, copied.data(), curve);
    }
  } catch (const std::bad_alloc &) {
    // Turned into a kernel code so that running out of memory takes the common exit below, which
    // also removes the curve already obtained.
    code = NK_NO_MEMORY;
  }
  if (!kernelFailed(code)) code = E_curdef(curve, kCurveCheckName);
  if (kernelFailed(code)) {
    U_kilcur(curve);
    // The low 16 bits of a kernel code tell the kind of error; lack of memory is kept apart from
    // the other failures.
    return STATUS_ERR((code & 0xFFFF) == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
  }
  *out = curve;
  return ST_OK;
}

// Passes the points with a tangent for each end to the kernel's fit. The degree is not checked
// here, so an unsuitable one is left for the kernel to judge.
int NlibInterfaceFitCurve(stacks *context, int degree, int count, const Point3 *points, Point3 startTangent,
                          Point3 endTangent, NkCurve **out) {
  if (kernelOf(context) == nullptr || points == nullptr || out == nullptr || count < 2)
    return STATUS_ERR(ST_BAD_ARGS);
  std::vector<NkPoint> p;
  try {
    p.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  for (int i = 0; i < count; ++i) p.push_back(nkPoint(points[i]));
  NkCurve *curve = S_getcus(kernelOf(context));
  if (curve == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inicur(curve);
  // The second argument is the highest point index, not the number of points.
  const int code = N_fitgcd(p.data(), count - 1, degree, nkPoint(startTangent), nkPoint(endTangent), curve);
  if (kernelFailed(code)) {
    U_kilcur(curve);
    return STATUS_ERR((code & 0xFFFF) == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
  }
  *out = curve;
  return ST_OK;
}

int NlibInterfaceMakeExtrudedSurface(const NurbsCurveNode *profile, Point3 end, NlibSurface *surface) {
  if (profile == nullptr || profile->curve == nullptr || surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  return buildScratchSurface(surface, [&](NkSurface *s) { return N_igs122(profile->curve, nkPoint(end), s); });
}

int NlibInterfaceMakeRevolvedSurface(const NurbsCurveNode *profile, double startAngle, double endAngle,
                                     Point3 axisStart, Point3 axisEnd, NlibSurface *surface) {
  if (profile == nullptr || profile->curve == nullptr || surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  return buildScratchSurface(surface, [&](NkSurface *s) {
    return N_igs120(nkPoint(axisStart), nkPoint(axisEnd), profile->curve, startAngle, endAngle, s);
  });
}

// The last two corners are swapped for the kernel, which turns an order round the outline into row
// order. The outline (0,0), (1,0), (1,1), (0,1) goes in as (0,0), (1,0), (0,1), (1,1).
int NlibInterfaceMakeBilinearSurface(Point3 p1, Point3 p2, Point3 p3, Point3 p4, NlibSurface *surface) {
  if (surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  // The kernel takes the corners in grid order.
  const NkPoint corners[4] = {nkPoint(p1), nkPoint(p2), nkPoint(p4), nkPoint(p3)};
  return buildScratchSurface(surface, [&](NkSurface *s) { return N_cmsbil(corners, s); });
}

int NlibInterfaceMakeRuledSurface(const Trace *a, const Trace *b, NlibSurface *surface) {
  if (a == nullptr || b == nullptr || surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  // Both rails share one scratch context, while the surface gets another from buildScratchSurface.
  // Both contexts last until exit, so the rails outlive the construction.
  stacks *curves = nullptr;
  int status = scratch().open(&curves);
  NkCurve *ca = nullptr, *cb = nullptr;
  const double tolerance = machiningTolerance();
  if (status == ST_OK) status = linearPolyline(a, tolerance, curves, &ca);
  if (status == ST_OK) status = linearPolyline(b, tolerance, curves, &cb);
  if (status != ST_OK) return status;
  return buildScratchSurface(surface, [&](NkSurface *s) { return N_igs118(ca, cb, s); });
}

// The sides may come in any order and direction. The first fixes the orientation, and the others
// are sorted and turned on copies, so the caller's traces are not changed.
int NlibInterfaceMakeCoonsSurface(TraceList four, NlibSurface *surface) {
  if (four == nullptr || surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (bslistCount(four) != 4) return STATUS_ERR(ST_BAD_ARGS);
  // Copies of the four sides, so that they can be turned round.
  std::vector<Trace *> sides;
  auto freeSides = [&sides] {
    for (Trace *&t : sides) ringFree(&t);
  };
  int status = ST_OK;
  const TraceListNode *first = static_cast<const TraceListNode *>(four);
  const TraceListNode *node = first;
  do {
    Trace *copy = nullptr;
    // Two points are the minimum for a polyline curve, and firstPoint and lastPoint need a trace
    // that is not empty.
    if (node->trace == nullptr || ringCount(node->trace) < 2) {
      status = STATUS_ERR(ST_BAD_ARGS);
    } else {
      status = traceCopy(node->trace, &copy);
    }
    if (status == ST_OK) {
      try {
        sides.push_back(copy);
      } catch (const std::bad_alloc &) {
        // The copy is not in `sides` yet, so freeSides would miss it.
        ringFree(&copy);
        status = STATUS_ERR(ST_NO_MEMORY);
      }
    }
    node = node->next;
  } while (status == ST_OK && node != first);
  if (status != ST_OK) {
    freeSides();
    return status;
  }
  // Takes from sides[from..3] the trace with an end nearest to p, swaps it into place `from` and
  // turns it to start there.
  auto takeNearest = [&sides](size_t from, const TracePoint *p) {
    size_t best = from;
    double bestDistance = 0.0;
    bool atEnd = false;
    for (size_t i = from; i < sides.size(); ++i) {
      // Both ends are measured because a side may run either way. On a tie between its ends the
      // side keeps its direction, and on a tie between sides the earlier one is kept.
      const double ds = distance(firstPoint(sides[i]), p), de = distance(lastPoint(sides[i]), p);
      const double d = std::min(ds, de);
      if (i == from || d < bestDistance) {
        best = i;
        bestDistance = d;
        atEnd = de < ds;
      }
    }
    std::swap(sides[from], sides[best]);
    if (atEnd) ringReverse(sides[from]);
  };
  // sides: A, then E (starting at A's end), W (starting at A's start), N (starting at W's end).
  takeNearest(1, lastPoint(sides[0]));
  // Take A from (0,0) to (1,0) and the rest going round the unit square. E is already (1,0) to
  // (1,1); the side ending at (0,0) is picked as W and reversed to run from (0,0) to (0,1).
  takeNearest(2, firstPoint(sides[0]));
  // Must follow the choice of W, since it starts from W's end after any reversal. In the same
  // square, N is turned to run from (0,1) to (1,1), so that A and N point the same way, as do W
  // and E.
  takeNearest(3, lastPoint(sides[2]));
  stacks *curves = nullptr;
  status = scratch().open(&curves);
  NkCurve *c[4] = {};
  const double tolerance = machiningTolerance();
  for (size_t i = 0; status == ST_OK && i < 4; ++i) status = linearPolyline(sides[i], tolerance, curves, &c[i]);
  // The curves no longer need the traces, so the copies go here, before the status test, and both
  // outcomes are covered.
  freeSides();
  if (status != ST_OK) return status;
  // Fresh copies of the four curves go to the kernel: (A, N) run in u, (W, E) in v.
  NkCurve *copies[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    copies[i] = S_getcus(kernelOf(curves));
    // An early return leaves the curves made so far in the scratch context, which releases them at
    // exit.
    if (copies[i] == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    U_inicur(copies[i]);
    if (kernelFailed(U_curcop(c[i], copies[i], kernelOf(curves)))) return STATUS_ERR(ST_KERNEL_FAILURE);
  }
  // Indices 0, 3, 2, 1 put opposite sides together: A with N, then W with E.
  return buildScratchSurface(surface,
                             [&](NkSurface *s) { return N_ascblc(copies[0], copies[3], copies[2], copies[1], s); });
}

// ---- Stroking and faceting -------------------------------------------------------------------

int NlibInterfaceStrokeCurve(double tolerance, const NurbsCurveNode *node, Trace **out) {
  if (node == nullptr || node->curve == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr || !std::isfinite(tolerance) || tolerance < 0.0) return STATUS_ERR(ST_BAD_ARGS);
  return strokeKernelCurve(tolerance, node->closed, node->curve, out);
}

// Each top-level record yields at most one trace, with the curves of its subtree joined end to
// end. Records that produce no points add nothing. The first error stops the walk, and traces
// added before it stay in the set.
int NlibInterfaceStrokeCurves(double tolerance, CurveSet *set) {
  if (set == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (set->nurbsCurves == nullptr || set->nurbsCurves->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(set->nurbsCurves->used);
  const RingNode *record = first;
  do {
    Trace *trace = nullptr;
    int status = strokeNode(tolerance, static_cast<const NurbsCurveNode *>(pointerOf(record)), &trace);
    if (status == ST_OK && trace != nullptr && trace->used != nullptr) {
      status = cvgeomAddTrace(trace, set);
      // The set owns the trace once it has been added. Clearing the pointer keeps the ringFree
      // below from destroying it, while a trace that is empty or was refused is still freed there.
      if (status == ST_OK) trace = nullptr;
    }
    ringFree(&trace);
    if (status != ST_OK) return status;
    record = record->next;
  } while (record != first);
  return ST_OK;
}
