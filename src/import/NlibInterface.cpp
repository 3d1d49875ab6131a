#include "import/NlibInterface.h"

#include <algorithm>
#include <cmath>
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
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

constexpr double kResolution = 1e-7;
constexpr double kToleranceFloor = 1e-12;        // smallest parameter tolerance; also the shortest knot span seen
constexpr double kSpanReduction = 0.1;           // a short knot span sets the tolerance to this share of it
constexpr int kMachiningToleranceEntry = 7;      // tolerance table entry of the machining tolerance
constexpr const char *kCurveCheckName = "NLIBFormulateNlibCurve";

// Only the low 16 bits of a kernel code count.
bool kernelFailed(int code) { return (code & 0xFFFF) != 0; }

// The kernel context of a bridge context.
NkContext *kernelOf(const stacks *context) {
  return context == nullptr ? nullptr : static_cast<NkContext *>(context->kernel);
}

// The record a ring node of pointer records holds.
void *pointerOf(const RingNode *node) {
  void *p = nullptr;
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

// Calls f(pointer) for every record of a ring of pointer records, in order.
template <class F>
void forEachPointer(const Ring *ring, F f) {
  if (ring == nullptr || ring->used == nullptr) return;
  const RingNode *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  do {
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
  if (node == nullptr) return;
  ringFree(&node->trace);
  forEachPointer(node->children, [](void *p) { freeTreeTraces(static_cast<NurbsCurveNode *>(p)); });
}

void freeCurveNodeWithTraces(NurbsCurveNode *node) {
  freeTreeTraces(node);
  NlibInterfaceFreeCurveTree(node);
}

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
    for (stacks *context : contexts_) {
      NlibInterfaceEndStacks(context);
      std::free(context);
    }
  }
  // A new context kept on the list. -7 without memory.
  int open(stacks **out) {
    try {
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
    if (open(&context) != ST_OK) return;
    NkContext *fresh = kernelOf(context);
    N_enurbs(&fresh);
    context->kernel = from->kernel;
    from->kernel = nullptr;
  }

 private:
  std::vector<stacks *> contexts_;
};

ScratchContexts &scratch() {
  static ScratchContexts contexts;
  return contexts;
}

stacks *processContext = nullptr;

NkPoint nkPoint(const Point3 &p) { return NkPoint{p.x, p.y, p.z}; }

double distance(const TracePoint *a, const TracePoint *b) {
  return std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) + (a->z - b->z) * (a->z - b->z));
}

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
  ringFree(&lines);
  return status;
}

double machiningTolerance() {
  double tolerance = 0.0;
  bsGetTolerance(kMachiningToleranceEntry, &tolerance);
  return tolerance;
}

// A new kernel surface in a fresh scratch context, for `build` to fill.
template <class F>
int buildScratchSurface(NlibSurface *holder, F build) {
  stacks *context = nullptr;
  int status = scratch().open(&context);
  if (status != ST_OK) return status;
  NkSurface *surface = S_getsus(kernelOf(context));
  if (surface == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inisur(surface);
  const int code = build(surface);
  if (kernelFailed(code) || kernelFailed(E_surdef(surface, "NlibInterface"))) {
    U_kilsur(surface);
    return STATUS_ERR((code & 0xFFFF) == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
  }
  holder->surface = surface;
  return ST_OK;
}

// Strokes one kernel curve into a new trace.
int strokeKernelCurve(double tolerance, int closed, NkCurve *curve, Trace **out) {
  NLIBStrokeCurveArgs args{closed, tolerance, curve, nullptr};
  const int status = NLIBStrokeStrokeCurve(&args);
  *out = args.out;
  return status;
}

// Appends *piece to *trace end to end (*trace takes it when empty); *piece is used up either way.
int appendPiece(Trace **piece, Trace **trace) {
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
  ringFree(piece);
  return status;
}

// Strokes a node onto the end of *trace: its own kernel curve, else its children in order.
int strokeNode(double tolerance, const NurbsCurveNode *node, Trace **trace) {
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
  if (processContext != nullptr) return ST_OK;
  return scratch().open(&processContext);
}

stacks *NlibInterfaceProcessStacks() { return processContext; }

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

int NlibInterfaceEndStacks(stacks *context) {
  if (context == nullptr) return ST_OK;
  for (void *&head : context->heads) {
    while (head != nullptr) {
      void *next = nullptr;
      std::memcpy(&next, head, sizeof next);
      std::free(head);
      head = next;
    }
  }
  NkContext *kernel = kernelOf(context);
  context->kernel = nullptr;
  return kernel == nullptr ? NK_OK : N_enurbs(&kernel);
}

void NlibInterfaceMergeStacks(stacks *source, stacks *target) {
  if (source == nullptr || target == nullptr || source == target) return;
  stackMergeNurbsStacks(source, target);
  if (target->kernel == nullptr) {
    target->kernel = source->kernel;
    source->kernel = nullptr;
  } else if (source->kernel != nullptr) {
    if (kernelFailed(N_mgnurbs(kernelOf(source), kernelOf(target)))) {
      // Out of memory: the source's geometry stays where it is and lives on with the scratch
      // contexts, so that the target's records still find it and nothing is lost.
      scratch().adopt(source);
    } else {
      NkContext *emptied = kernelOf(source);
      N_enurbs(&emptied);
      source->kernel = nullptr;
    }
  }
}

void NlibInterfaceCheckStacks(stacks *context) { stackWalkNurbsStacks(context); }

// ---- Records ---------------------------------------------------------------------------------

int NlibInterfaceCreateSurface(NurbsSurface **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *surface = static_cast<NurbsSurface *>(std::calloc(1, sizeof(NurbsSurface)));
  if (surface == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  NlibInterfaceInitMaterial(&surface->material);
  *out = surface;
  return ST_OK;
}

void NlibInterfaceInitMaterial(NurbsMaterial *material) {
  if (material == nullptr) return;
  bsSetRGB(255, 0, 0, &material->colour);
  for (ColorRGBA &shade : material->shades) bsSetRGBA(1.0, 1.0, 1.0, 1.0, &shade);
  material->shininess = 128;
  material->factor = 1.0;
}

void NlibInterfaceSetMaterialColour(int rgb, NurbsMaterial *material) {
  if (material == nullptr) return;
  const auto bits = static_cast<uint32_t>(rgb);
  bsSetRGB(static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
           static_cast<uint8_t>((bits >> 16) & 0xFF), &material->colour);
}

void NlibInterfaceFreeCurveTree(NurbsCurveNode *node) {
  if (node == nullptr) return;
  freeCurveRing(&node->children);
  std::free(node);
}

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
  std::free(s->surface);
  std::free(s);
  *surface = nullptr;
}

int NlibInterfaceFreeBody(NurbsBody *body) {
  if (body == nullptr) return ST_OK;
  freeItemRing(&body->surfaces);
  freeItemRing(&body->vertices);
  freeCurveRing(&body->curves3d);
  freeCurveRing(&body->curves2d);
  freeItemRing(&body->trims);
  freeItemRing(&body->edges);
  freeItemRing(&body->loops);
  freeItemRing(&body->faces);
  std::free(body);
  return ST_OK;
}

// ---- Parameter space -------------------------------------------------------------------------

double NlibInterfaceGetResolution() { return kResolution; }

int NlibInterfaceGetParameterTolerance(const NkSurface *surface, double *out) {
  if (surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  NkContext *work = nullptr;
  if (kernelFailed(N_inurbs(&work))) return STATUS_ERR(ST_NO_MEMORY);
  int nu = 0, nv = 0, du = 0, dv = 0;
  double *uKnots = nullptr, *vKnots = nullptr;
  NkBox box{};
  int status = ST_OK;
  if (kernelFailed(U_surknt(surface, work, &nu, &uKnots, &nv, &vKnots)) || kernelFailed(U_surdeg(surface, &du, &dv)) ||
      kernelFailed(N_surbox(surface, &box)))
    status = STATUS_ERR(ST_KERNEL_FAILURE);
  if (status == ST_OK) {
    const double extent = std::max({box.xmax - box.xmin, box.ymax - box.ymin, box.zmax - box.zmin});
    const int spans = (nu + nv - du - dv) / 2;
    // A surface without extent (all its poles at one point) takes the floor.
    double t = extent > 0.0 ? spans * kResolution / extent : kToleranceFloor;
    for (const auto &[knots, last] : {std::pair{uKnots, nu}, std::pair{vKnots, nv}}) {
      for (int i = 0; i < last; ++i) {
        const double d = knots[i + 1] - knots[i];
        if (d > kToleranceFloor && d < t) t = d * kSpanReduction;
      }
    }
    *out = !(t > kToleranceFloor) ? kToleranceFloor : t;
  }
  N_enurbs(&work);
  return status;
}

int NlibInterfaceClampParameter(const NkSurface *surface, double *u, double *v) {
  if (surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (u == nullptr || v == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  double t = 0.0;
  const int status = NlibInterfaceGetParameterTolerance(surface, &t);
  if (status != ST_OK) return status;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  if (kernelFailed(U_surpar(surface, &u0, &u1, &v0, &v1))) return STATUS_ERR(ST_KERNEL_FAILURE);
  auto clamp = [t](double *x, double lo, double hi) {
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
  if (n < 2) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<double> poles, knots;
  try {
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
  knots.push_back(0.0);
  for (int i = 0; i < n - 1; ++i) knots.push_back(static_cast<double>(i) / (n - 1));
  knots.push_back(1.0);
  knots.push_back(1.0);
  NkCurve *curve = S_getcus(kernelOf(context));
  if (curve == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inicur(curve);
  const int code = U_curspu(curve, n, poles.data(), n + 2, knots.data());
  if (kernelFailed(code)) {
    U_kilcur(curve);
    return STATUS_ERR((code & 0xFFFF) == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
  }
  *out = curve;
  return ST_OK;
}

int NlibInterfaceMakeProfileCurve(const Trace *trace, double tolerance, NurbsCurveNode *out) {
  if (trace == nullptr) return ST_OK;
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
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
  if (poleCount < 2 || degree < 1 || knotCount != poleCount + degree + 1) return STATUS_ERR(ST_KERNEL_FAILURE);
  NkCurve *curve = S_getcus(kernelOf(context));
  if (curve == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  U_inicur(curve);
  int code = NK_OK;
  try {
    const size_t n = static_cast<size_t>(poleCount);
    std::vector<double> copied(knots, knots + knotCount);
    if (weights != nullptr) {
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
    code = NK_NO_MEMORY;
  }
  if (!kernelFailed(code)) code = E_curdef(curve, kCurveCheckName);
  if (kernelFailed(code)) {
    U_kilcur(curve);
    return STATUS_ERR((code & 0xFFFF) == NK_NO_MEMORY ? ST_NO_MEMORY : ST_KERNEL_FAILURE);
  }
  *out = curve;
  return ST_OK;
}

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

int NlibInterfaceMakeBilinearSurface(Point3 p1, Point3 p2, Point3 p3, Point3 p4, NlibSurface *surface) {
  if (surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  // The kernel takes the corners in grid order.
  const NkPoint corners[4] = {nkPoint(p1), nkPoint(p2), nkPoint(p4), nkPoint(p3)};
  return buildScratchSurface(surface, [&](NkSurface *s) { return N_cmsbil(corners, s); });
}

int NlibInterfaceMakeRuledSurface(const Trace *a, const Trace *b, NlibSurface *surface) {
  if (a == nullptr || b == nullptr || surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  stacks *curves = nullptr;
  int status = scratch().open(&curves);
  NkCurve *ca = nullptr, *cb = nullptr;
  const double tolerance = machiningTolerance();
  if (status == ST_OK) status = linearPolyline(a, tolerance, curves, &ca);
  if (status == ST_OK) status = linearPolyline(b, tolerance, curves, &cb);
  if (status != ST_OK) return status;
  return buildScratchSurface(surface, [&](NkSurface *s) { return N_igs118(ca, cb, s); });
}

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
    if (node->trace == nullptr || ringCount(node->trace) < 2) {
      status = STATUS_ERR(ST_BAD_ARGS);
    } else {
      status = traceCopy(node->trace, &copy);
    }
    if (status == ST_OK) {
      try {
        sides.push_back(copy);
      } catch (const std::bad_alloc &) {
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
  takeNearest(2, firstPoint(sides[0]));
  takeNearest(3, lastPoint(sides[2]));
  stacks *curves = nullptr;
  status = scratch().open(&curves);
  NkCurve *c[4] = {};
  const double tolerance = machiningTolerance();
  for (size_t i = 0; status == ST_OK && i < 4; ++i) status = linearPolyline(sides[i], tolerance, curves, &c[i]);
  freeSides();
  if (status != ST_OK) return status;
  // Fresh copies of the four curves go to the kernel: (A, N) run in u, (W, E) in v.
  NkCurve *copies[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    copies[i] = S_getcus(kernelOf(curves));
    if (copies[i] == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    U_inicur(copies[i]);
    if (kernelFailed(U_curcop(c[i], copies[i], kernelOf(curves)))) return STATUS_ERR(ST_KERNEL_FAILURE);
  }
  return buildScratchSurface(surface,
                             [&](NkSurface *s) { return N_ascblc(copies[0], copies[3], copies[2], copies[1], s); });
}

// ---- Stroking and faceting -------------------------------------------------------------------

int NlibInterfaceStrokeCurve(double tolerance, const NurbsCurveNode *node, Trace **out) {
  if (node == nullptr || node->curve == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr || !std::isfinite(tolerance) || tolerance < 0.0) return STATUS_ERR(ST_BAD_ARGS);
  return strokeKernelCurve(tolerance, node->closed, node->curve, out);
}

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
      if (status == ST_OK) trace = nullptr;
    }
    ringFree(&trace);
    if (status != ST_OK) return status;
    record = record->next;
  } while (record != first);
  return ST_OK;
}

int NlibInterfaceMeshSurfaces(double tolerance, GeomSet *set) {
  (void)tolerance;
  if (set == nullptr || ringCount(set->surfaces) == 0) return ST_OK;
  return STATUS_ERR(ST_FAILURE);
}

// ---- Planar regions ---------------------------------------------------------------------------

namespace {

struct Flat {
  double x, y;
};
using Loop = std::vector<Flat>;

double orient(const Flat &a, const Flat &b, const Flat &c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
bool samePlace(const Flat &a, const Flat &b) { return a.x == b.x && a.y == b.y; }

double signedArea(const Loop &loop) {
  double a = 0.0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Flat &p = loop[i];
    const Flat &q = loop[(i + 1) % loop.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2.0;
}

// The loop's corners in XY (arcs stroked at the tolerance) without the closing point, repeated
// points and points on the straight line through their neighbours. Empty when nothing with area
// is left.
int loopOf(double tolerance, const Trace *trace, Loop *loop) {
  loop->clear();
  if (trace == nullptr || trace->used == nullptr) return ST_OK;
  Trace *lines = nullptr;
  int status = traceLinearize(tolerance, trace, &lines);
  if (status != ST_OK) return status;
  const RingNode *first = static_cast<const RingNode *>(lines->used);
  const RingNode *node = first;
  do {
    const TracePoint *p = static_cast<const TracePoint *>(node->data);
    const Flat f{p->x, p->y};
    if (loop->empty() || std::hypot(f.x - loop->back().x, f.y - loop->back().y) > 1e-12) loop->push_back(f);
    node = node->next;
  } while (node != first);
  ringFree(&lines);
  while (loop->size() > 1 && std::hypot(loop->front().x - loop->back().x, loop->front().y - loop->back().y) <= 1e-12)
    loop->pop_back();
  // Straight corners go, lap after lap, until none is left.
  for (bool changed = true; changed && loop->size() >= 3;) {
    changed = false;
    for (size_t i = 0; i < loop->size() && loop->size() >= 3; ++i) {
      const Flat &a = (*loop)[(i + loop->size() - 1) % loop->size()];
      const Flat &b = (*loop)[i];
      const Flat &c = (*loop)[(i + 1) % loop->size()];
      const double base = std::hypot(c.x - a.x, c.y - a.y);
      if (base <= 1e-12 || std::fabs(orient(a, b, c)) <= 1e-12 * base) {
        loop->erase(loop->begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
  if (loop->size() < 3 || std::fabs(signedArea(*loop)) <= 1e-12) loop->clear();
  return ST_OK;
}

// Corner b of a ring turning left around the region (prev a, next c): the direction to x starts
// into the region.
bool inCone(const Flat &a, const Flat &b, const Flat &c, const Flat &x) {
  if (orient(b, c, a) >= 0.0) return orient(b, x, a) > 0.0 && orient(x, b, c) > 0.0;
  // A cut along one of the corner's own sides would leave a straight corner on the boundary.
  auto alongSide = [&](const Flat &end) {
    return orient(b, x, end) == 0.0 && (x.x - b.x) * (end.x - b.x) + (x.y - b.y) * (end.y - b.y) > 0.0;
  };
  if (alongSide(a) || alongSide(c)) return false;
  return !(orient(b, x, c) >= 0.0 && orient(x, b, a) >= 0.0);
}

bool onSegment(const Flat &a, const Flat &b, const Flat &p) {
  return orient(a, b, p) == 0.0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
         std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Segment m-v meets edge c-d anywhere but at m's and v's own places.
bool blocks(const Flat &m, const Flat &v, const Flat &c, const Flat &d) {
  const bool cEnd = samePlace(c, m) || samePlace(c, v);
  const bool dEnd = samePlace(d, m) || samePlace(d, v);
  if (cEnd && dEnd) return false;
  const double o1 = orient(m, v, c), o2 = orient(m, v, d), o3 = orient(c, d, m), o4 = orient(c, d, v);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
  if (!cEnd && onSegment(m, v, c)) return true;
  if (!dEnd && onSegment(m, v, d)) return true;
  if (!samePlace(m, c) && !samePlace(m, d) && onSegment(c, d, m)) return true;
  if (!samePlace(v, c) && !samePlace(v, d) && onSegment(c, d, v)) return true;
  return false;
}

bool clearOf(const Flat &m, const Flat &v, const Loop &loop) {
  for (size_t i = 0; i < loop.size(); ++i)
    if (blocks(m, v, loop[i], loop[(i + 1) % loop.size()])) return false;
  return true;
}

// Joins each hole (clockwise) to the outer ring (counter-clockwise) by a two-way cut from the
// hole's rightmost corner to the nearest ring corner it sees. false when a hole sees none.
bool bridgeHoles(Loop *ring, std::vector<Loop> holes) {
  auto rightmost = [](const Loop &h) {
    size_t best = 0;
    for (size_t i = 1; i < h.size(); ++i)
      if (h[i].x > h[best].x || (h[i].x == h[best].x && h[i].y < h[best].y)) best = i;
    return best;
  };
  std::sort(holes.begin(), holes.end(),
            [&](const Loop &a, const Loop &b) { return a[rightmost(a)].x > b[rightmost(b)].x; });
  for (size_t k = 0; k < holes.size(); ++k) {
    const Loop &hole = holes[k];
    const size_t mi = rightmost(hole);
    const Flat m = hole[mi];
    const Flat &mPrev = hole[(mi + hole.size() - 1) % hole.size()];
    const Flat &mNext = hole[(mi + 1) % hole.size()];
    std::vector<size_t> order(ring->size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto dist = [&](size_t i) { return std::hypot((*ring)[i].x - m.x, (*ring)[i].y - m.y); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dist(a) < dist(b); });
    size_t found = ring->size();
    for (size_t i : order) {
      const size_t n = ring->size();
      const Flat &v = (*ring)[i];
      if (samePlace(v, m)) continue;
      if (!inCone((*ring)[(i + n - 1) % n], v, (*ring)[(i + 1) % n], m)) continue;
      if (!inCone(mPrev, m, mNext, v)) continue;
      bool clear = clearOf(m, v, *ring);
      for (size_t j = k; clear && j < holes.size(); ++j) clear = clearOf(m, v, holes[j]);
      if (clear) {
        found = i;
        break;
      }
    }
    if (found == ring->size()) return false;
    Loop merged(ring->begin(), ring->begin() + static_cast<std::ptrdiff_t>(found) + 1);
    for (size_t j = 0; j <= hole.size(); ++j) merged.push_back(hole[(mi + j) % hole.size()]);
    merged.push_back((*ring)[found]);
    merged.insert(merged.end(), ring->begin() + static_cast<std::ptrdiff_t>(found) + 1, ring->end());
    ring->swap(merged);
  }
  return true;
}

struct Facet {
  Point3 corner[3];
};

// Triangulates the outer loop with its holes into facets at height z.
int meshRegion(const Loop &outerLoop, const std::vector<Loop> &holeLoops, double z, std::vector<Facet> *facets) {
  Loop ring = outerLoop;
  if (signedArea(ring) < 0.0) std::reverse(ring.begin(), ring.end());
  std::vector<Loop> holes = holeLoops;
  for (Loop &h : holes)
    if (signedArea(h) > 0.0) std::reverse(h.begin(), h.end());
  if (!bridgeHoles(&ring, holes)) return STATUS_ERR(ST_FAILURE);

  Trace *trace = nullptr;
  int status = ringCreate(sizeof(TracePoint), &trace);
  for (size_t i = 0; status == ST_OK && i < ring.size(); ++i) {
    TracePoint p{};
    p.x = ring[i].x;
    p.y = ring[i].y;
    p.z = z;
    p.value = static_cast<double>(i);
    status = ringAppend(trace, &p);
  }
  ElemArray *triangles = nullptr;
  if (status == ST_OK) status = arrayCreateElem(sizeof(int), 3 * static_cast<int>(ring.size()), 3, &triangles);
  if (status == ST_OK) status = tessClipTraceEars(trace, triangles);
  if (status == ST_OK) {
    const int *idx = static_cast<const int *>(triangles->data);
    for (int t = 0; t + 2 < triangles->count; t += 3) {
      const Flat &a = ring[static_cast<size_t>(idx[t])];
      const Flat &b = ring[static_cast<size_t>(idx[t + 1])];
      const Flat &c = ring[static_cast<size_t>(idx[t + 2])];
      if (std::fabs(orient(a, b, c)) <= 1e-20) continue;   // straight corner: no facet
      facets->push_back(Facet{{{a.x, a.y, z}, {b.x, b.y, z}, {c.x, c.y, z}}});
    }
  }
  ringFree(&trace);
  arrayFree(triangles);
  return status;
}

// The region of the node's loop less its children's, then the regions of the children's
// children, and so on down the tree.
int meshNest(double tolerance, const TraceNest *node, double z, std::vector<Facet> *facets) {
  Loop outer;
  int status = loopOf(tolerance, node->trace, &outer);
  if (status != ST_OK) return status;
  std::vector<Loop> holes;
  const TraceNest *first = static_cast<const TraceNest *>(node->children);
  const TraceNest *child = first;
  if (child != nullptr) {
    do {
      Loop hole;
      status = loopOf(tolerance, child->trace, &hole);
      if (status != ST_OK) return status;
      if (!hole.empty()) holes.push_back(std::move(hole));
      const TraceNest *grand = static_cast<const TraceNest *>(child->children);
      const TraceNest *g = grand;
      if (g != nullptr) {
        do {
          status = meshNest(tolerance, g, z, facets);
          if (status != ST_OK) return status;
          g = g->next;
        } while (g != grand);
      }
      child = child->next;
    } while (child != first);
  }
  if (outer.empty()) return ST_OK;
  return meshRegion(outer, holes, z, facets);
}

}  // namespace

int NlibInterfaceMeshPlanarRegion(double tolerance, BsList regions, const BBox *box, Mesh **out) {
  if (box == nullptr || out == nullptr || regions == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (!std::isfinite(tolerance) || tolerance <= 0.0) return STATUS_ERR(ST_BAD_ARGS);
  stacks *context = nullptr;
  int status = NlibInterfaceCreateStacks(&context);
  if (status != ST_OK) return status;
  Mesh *mesh = nullptr;
  try {
    std::vector<Facet> facets;
    const TraceNest *first = static_cast<const TraceNest *>(regions);
    const TraceNest *node = first;
    do {
      status = meshNest(tolerance, node, box->maxZ, &facets);
      node = node->next;
    } while (status == ST_OK && node != first);
    if (status == ST_OK && facets.empty()) status = STATUS_ERR(ST_FAILURE);
    if (status == ST_OK && facets.size() > static_cast<size_t>(INT32_MAX / 8)) status = STATUS_ERR(ST_NO_MEMORY);
    const int capacity = static_cast<int>(facets.size());
    if (status == ST_OK) status = meshCreate("TestMesh", &capacity, &mesh);
    const Point3 up{0.0, 0.0, 1.0};
    for (size_t i = 0; status == ST_OK && i < facets.size(); ++i) status = meshAddTriangle(facets[i].corner, &up, mesh);
    if (status == ST_OK) status = meshBuildTopology(mesh);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  }
  NlibInterfaceEndStacks(context);
  std::free(context);
  if (status != ST_OK) {
    if (mesh != nullptr) meshFree(&mesh);
    return status;
  }
  *out = mesh;
  return ST_OK;
}

