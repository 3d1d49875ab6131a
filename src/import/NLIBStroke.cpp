#include "import/NLIBStroke.h"
#include "import/nlib_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/MESHFaceSet.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_arc.h"

namespace {

constexpr int kMachiningToleranceEntry = 7;   // tolerance table entry of the machining tolerance
constexpr double kSamePoint = 1e-14;          // stroked points closer than this are one point
constexpr double kNullNormal = 1e-14;         // a circle plane normal at most this long is none
constexpr double kArcChordMin = 1e-6;         // an arc whose ends are closer is a full circle
constexpr double kFullSweep = 1e-6;           // degrees from 360 that still make a full circle
constexpr double kDegree = 0.017453292519943295;
constexpr int kMaxSpanDepth = 40;             // halvings of one curve span at most
constexpr double kToleranceShare = 1e-7;      // surface tolerance floor: this share of its size
constexpr int kMaxFlatDepth = 10;             // halvings below a knot span per direction at most

double machiningTolerance() {
  double tolerance = 0.0;
  bsGetTolerance(kMachiningToleranceEntry, &tolerance);
  return tolerance;
}

// A kernel context for the arrays of one call.
class ScratchKernel {
 public:
  ScratchKernel() { N_inurbs(&context_); }
  ~ScratchKernel() { N_enurbs(&context_); }
  ScratchKernel(const ScratchKernel &) = delete;
  ScratchKernel &operator=(const ScratchKernel &) = delete;
  NkContext *get() const { return context_; }

 private:
  NkContext *context_ = nullptr;
};

// The break parameters of a flat knot vector of the degree; empty when there are none.
std::vector<double> breaksOf(const double *knots, int count, int degree) {
  std::vector<double> breaks;
  if (degree == 1) {
    for (int i = 1; i + 1 < count; ++i) breaks.push_back(knots[i]);
    return breaks;
  }
  bool firstRun = true;
  for (int i = 0; i < count;) {
    int j = i;
    while (j < count && knots[j] == knots[i]) ++j;
    const int run = j - i;
    if (run > degree || (firstRun && run == degree)) breaks.push_back(knots[i]);
    firstRun = false;
    i = j;
  }
  return breaks;
}

double dist2(const NkPoint &a, const NkPoint &b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// Distance of q from the unbounded line through a and b (a != b).
double lineDistance(const NkPoint &q, const NkPoint &a, const NkPoint &b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double qx = q.x - a.x, qy = q.y - a.y, qz = q.z - a.z;
  const double cx = qy * dz - qz * dy, cy = qz * dx - qx * dz, cz = qx * dy - qy * dx;
  return std::sqrt((cx * cx + cy * cy + cz * cz) / (dx * dx + dy * dy + dz * dz));
}

// The surface point at (u, v); parameters outside the range are clamped and tried again.
int evalSurface(const NkSurface *surface, double u, double v, NkPoint *out) {
  NkPoint r[3];
  if (!kernelFailed(N_surevn(surface, u, v, 0, r))) {
    *out = r[0];
    return ST_OK;
  }
  if (NlibInterfaceClampParameter(surface, &u, &v) != ST_OK || kernelFailed(N_surevn(surface, u, v, 0, r)))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  *out = r[0];
  return ST_OK;
}

// A curve (model space, or parameter space with the surface) sampled at t: the curve point and
// the point whose distances the tolerance measures.
struct CurveSampler {
  const NkCurve *curve;
  const NkSurface *surface;   // null for a model-space curve

  int at(double t, NkPoint *point, NkPoint *image) const {
    NkPoint r[3];
    if (kernelFailed(N_curevn(curve, t, 0, r))) return STATUS_ERR(ST_KERNEL_FAILURE);
    *point = r[0];
    if (surface == nullptr) {
      *image = r[0];
      return ST_OK;
    }
    return evalSurface(surface, r[0].x, r[0].y, image);
  }
};

// 1 flat, 0 not flat, or a negative status.
int spanIsFlat(const CurveSampler &s, double ta, double tb, double tolerance) {
  NkPoint a, b, p, q;
  int status = s.at(ta, &p, &a);
  if (status == ST_OK) status = s.at(tb, &p, &b);
  if (status != ST_OK) return status;
  const bool shortChord = dist2(a, b) < tolerance * tolerance;
  for (int k = 1; k <= 3; ++k) {
    status = s.at(ta + k * (tb - ta) / 4.0, &p, &q);
    if (status != ST_OK) return status;
    // A span whose ends nearly meet is flat only when it stays near them (a loop is not a point).
    const double off = shortChord ? std::sqrt(dist2(q, a)) : lineDistance(q, a, b);
    if (off > tolerance) return 0;
  }
  return 1;
}

int refineSpan(const CurveSampler &s, double ta, double tb, double tolerance, int depth,
               std::vector<double> *params) {
  const int flat = spanIsFlat(s, ta, tb, tolerance);
  if (flat < 0) return flat;
  const double mid = (ta + tb) / 2.0;
  if (flat == 1 || depth >= kMaxSpanDepth || !(mid > ta && mid < tb)) return ST_OK;
  params->push_back(mid);
  const int status = refineSpan(s, ta, mid, tolerance, depth + 1, params);
  return status != ST_OK ? status : refineSpan(s, mid, tb, tolerance, depth + 1, params);
}

int newTrace(Trace **out) { return ringCreate(sizeof(TracePoint), out); }

int appendPoint(Trace *trace, double x, double y, double z, int32_t flags) {
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.flags = flags;
  return ringAppend(trace, &p);
}

Point3 cross(const Point3 &a, const Point3 &b) {
  return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

int strokeCircle(const NkCircle &c, Trace **out) {
  Point3 x{c.xDir.x, c.xDir.y, c.xDir.z};
  const Point3 yDir{c.yDir.x, c.yDir.y, c.yDir.z};
  Point3 z = cross(x, yDir);
  const double length = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
  if (length <= kNullNormal) return STATUS_ERR(ST_DEGENERATE);
  z = Point3{z.x / length, z.y / length, z.z / length};
  Matrix3 frame;
  Point3 y;
  if (bsFrameFromXZ(&x, &z, &frame) == ST_OK) {
    x = Point3{frame.m[0][0], frame.m[0][1], frame.m[0][2]};
    y = Point3{frame.m[1][0], frame.m[1][1], frame.m[1][2]};
    z = Point3{frame.m[2][0], frame.m[2][1], frame.m[2][2]};
  } else {
    x = Point3{1.0, 0.0, 0.0};
    y = Point3{0.0, 1.0, 0.0};
    z = Point3{0.0, 0.0, 1.0};
  }
  const Point3 centre{c.centre.x, c.centre.y, c.centre.z};
  const double r = c.radius;
  const double a = c.sweep * kDegree;
  const double chord = r * std::sqrt(std::sin(a) * std::sin(a) + (1.0 - std::cos(a)) * (1.0 - std::cos(a)));
  if (std::fabs(c.sweep - 360.0) > kFullSweep && chord > kArcChordMin) {
    Trace *trace = nullptr;
    int status = newTrace(&trace);
    if (status != ST_OK) return status;
    auto on = [&](double angle, int32_t flags) {
      const double ca = std::cos(angle), sa = std::sin(angle);
      return appendPoint(trace, centre.x + r * (ca * x.x + sa * y.x), centre.y + r * (ca * x.y + sa * y.y),
                         centre.z + r * (ca * x.z + sa * y.z), flags);
    };
    status = on(0.0, 0);
    if (status == ST_OK) status = on(a / 2.0, TRACE_POINT_ARC);
    if (status == ST_OK) status = on(a, 0);
    if (status != ST_OK) {
      ringFree(&trace);
      return status;
    }
    *out = trace;
    return ST_OK;
  }
  return traceCreateCircle(&centre, r, &x, &z, out);
}

// Adds the curve's other distinct interior knots to the sorted breaks: three quarter points can
// all sit on the chord of a span that holds several polynomial pieces (a symmetric S), never on
// that of one cubic piece that strays from it.
int addPieceEnds(const NkCurve *curve, std::vector<double> *breaks) {
  ScratchKernel kernel;
  int lastKnot = -1;
  double *knots = nullptr;
  if (kernel.get() == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  if (kernelFailed(U_curknt(curve, kernel.get(), &lastKnot, &knots))) return STATUS_ERR(ST_KERNEL_FAILURE);
  const double first = breaks->front(), last = breaks->back();
  for (int i = 0; i <= lastKnot; ++i)
    if (knots[i] > first && knots[i] < last) breaks->push_back(knots[i]);
  std::sort(breaks->begin(), breaks->end());
  breaks->erase(std::unique(breaks->begin(), breaks->end()), breaks->end());
  return ST_OK;
}

int strokeCore(int closed, double tolerance, const NkCurve *curve, const NkSurface *surface, Trace **out) {
  if (tolerance == 0.0) tolerance = machiningTolerance();
  if (!std::isfinite(tolerance) || tolerance <= 0.0) return STATUS_ERR(ST_BAD_ARGS);
  if (surface == nullptr) {
    int type = NK_CURVE_OTHER;
    NkCircle circle{};
    if (!kernelFailed(N_curtyp(curve, tolerance, &type, &circle)) && type == NK_CURVE_CIRCLE)
      return strokeCircle(circle, out);
  }
  ElemArray *breakArray = nullptr;
  int status = NLIBStrokeBreakParameters(curve, &breakArray);
  if (status != ST_OK) return status;
  std::vector<double> params;
  try {
    const auto *b = static_cast<const double *>(breakArray->data);
    params.assign(b, b + breakArray->count);
    arrayFree(breakArray);
    status = addPieceEnds(curve, &params);
    if (status != ST_OK) return status;
    if (closed == 1 && params.size() == 2) params.insert(params.begin() + 1, (params[0] + params[1]) / 2.0);
    const CurveSampler sampler{curve, surface};
    const size_t breaks = params.size();
    for (size_t i = 0; i + 1 < breaks && status == ST_OK; ++i)
      status = refineSpan(sampler, params[i], params[i + 1], tolerance, 0, &params);
    if (status != ST_OK) return status;
    std::sort(params.begin(), params.end());
    params.erase(std::unique(params.begin(), params.end()), params.end());
    Trace *trace = nullptr;
    status = newTrace(&trace);
    if (status != ST_OK) return status;
    NkPoint previous{};
    bool any = false;
    for (double t : params) {
      NkPoint p, image;
      status = sampler.at(t, &p, &image);
      if (status == ST_OK && any && dist2(p, previous) < kSamePoint * kSamePoint) continue;
      if (status == ST_OK) status = appendPoint(trace, p.x, p.y, p.z, 0);
      if (status != ST_OK) {
        ringFree(&trace);
        return status;
      }
      previous = p;
      any = true;
    }
    *out = trace;
    return ST_OK;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

}  // namespace

int NLIBStrokeBreakParameters(const NkCurve *curve, ElemArray **out) {
  if (curve == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  ScratchKernel kernel;
  if (kernel.get() == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int degree = 0, lastKnot = -1;
  double *knots = nullptr;
  if (kernelFailed(U_curdeg(curve, &degree)) || kernelFailed(U_curknt(curve, kernel.get(), &lastKnot, &knots)))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  if (degree < 1 || lastKnot + 1 < 4) return STATUS_ERR(ST_FAILURE);
  std::vector<double> breaks;
  try {
    breaks = breaksOf(knots, lastKnot + 1, degree);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  if (breaks.size() < 2) return STATUS_ERR(ST_FAILURE);
  ElemArray *array = nullptr;
  int status = arrayCreateElem(sizeof(double), static_cast<int>(breaks.size()), 1, &array);
  for (size_t i = 0; status == ST_OK && i < breaks.size(); ++i) status = arrayAppendElem(&breaks[i], array);
  if (status != ST_OK) {
    arrayFree(array);
    return status;
  }
  *out = array;
  return ST_OK;
}

int NLIBStrokeStrokeCurve(NLIBStrokeCurveArgs *args) {
  if (args == nullptr || args->curve == nullptr) return STATUS_ERR(ST_NULL_REF);
  Trace *trace = nullptr;
  const int status = strokeCore(args->closed, args->tolerance, args->curve, nullptr, &trace);
  if (status != ST_OK) return status;
  args->out = trace;
  return ST_OK;
}

int NLIBStrokeStrokeParameterCurve(NLIBStrokeParameterCurveArgs *args) {
  if (args == nullptr || args->curve == nullptr || args->surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  Trace *trace = nullptr;
  const int status = strokeCore(args->closed, args->tolerance, args->curve, args->surface, &trace);
  if (status != ST_OK) return status;
  args->out = trace;
  return ST_OK;
}

// ---- Surfaces ----------------------------------------------------------------------------------

namespace {

struct SplitLists {
  std::vector<double> u, v;   // forced split values in list order
};

struct BuildState {
  const NkSurface *surface;
  double tolerance;
  const SplitLists *splits;
};

// The first forced value strictly inside (a, b), or NaN.
double forcedInside(const std::vector<double> &values, double a, double b) {
  for (double x : values)
    if (x > a && x < b) return x;
  return std::nan("");
}

// The leaf's triangles run along its diagonals: on a surface curved both ways the centre strays
// from them about twice as far as from the u and v lines that the flatness tests measure. 1 when
// it strays beyond the tolerance from either diagonal.
int diagonalsStray(double ua, double ub, double va, double vb, double tolerance, const NkSurface *surface) {
  NkPoint a{}, b{}, g{}, h{}, centre{};
  evalSurface(surface, ua, va, &a);
  evalSurface(surface, ub, va, &b);
  evalSurface(surface, ua, vb, &g);
  evalSurface(surface, ub, vb, &h);
  evalSurface(surface, (ua + ub) / 2.0, (va + vb) / 2.0, &centre);
  auto off = [&](const NkPoint &p0, const NkPoint &p1) {
    return dist2(p0, p1) == 0.0 ? std::sqrt(dist2(centre, p0)) : lineDistance(centre, p0, p1);
  };
  return off(a, h) > tolerance || off(b, g) > tolerance ? 1 : 0;
}

// Builds the subtree of the node over [ua, ub] x [va, vb]; the bounds are carried exactly so that
// a forced value met once never lies inside a child again.
int buildNode(const BuildState &s, QuadtreeNode *node, double ua, double ub, double va, double vb, int flatU,
              int flatV) {
  double su = forcedInside(s.splits->u, ua, ub);
  double sv = forcedInside(s.splits->v, va, vb);
  bool splitU = !std::isnan(su), splitV = !std::isnan(sv);
  int nextFlatU = flatU, nextFlatV = flatV;
  if (!splitU && flatU < kMaxFlatDepth && NLIBStrokeCellNeedsSplit(0, ua, ub, va, vb, s.tolerance, s.surface) == 1) {
    su = (ua + ub) / 2.0;
    splitU = su > ua && su < ub;
    ++nextFlatU;
  }
  if (!splitV && flatV < kMaxFlatDepth && NLIBStrokeCellNeedsSplit(1, ua, ub, va, vb, s.tolerance, s.surface) == 1) {
    sv = (va + vb) / 2.0;
    splitV = sv > va && sv < vb;
    ++nextFlatV;
  }
  if (!splitU && !splitV && flatU < kMaxFlatDepth && flatV < kMaxFlatDepth &&
      diagonalsStray(ua, ub, va, vb, s.tolerance, s.surface) == 1) {
    su = (ua + ub) / 2.0;
    sv = (va + vb) / 2.0;
    splitU = su > ua && su < ub;
    splitV = sv > va && sv < vb;
    ++nextFlatU;
    ++nextFlatV;
  }
  if (!splitU && !splitV) return ST_OK;
  const int direction = splitU && splitV ? 2 : splitU ? 0 : 1;
  int status = QTREESplitAt(direction, splitU ? su : node->u, splitV ? sv : node->v, node);
  if (!splitU) su = ub;
  if (!splitV) sv = vb;
  // Cell of each quadrant: u from [ua, su] (left) or [su, ub] (right), v likewise.
  const double uLo[4] = {ua, su, su, ua}, uHi[4] = {su, ub, ub, su};
  const double vLo[4] = {va, va, sv, sv}, vHi[4] = {sv, sv, vb, vb};
  for (int q = 0; q < 4 && status == ST_OK; ++q) {
    bool repeated = false;
    for (int p = 0; p < q; ++p) repeated = repeated || node->children[p] == node->children[q];
    if (repeated) continue;
    const int uq = splitU ? q : 0, vq = splitV ? q : 0;
    status = buildNode(s, node->children[q], uLo[uq], uHi[uq], vLo[vq], vHi[vq], nextFlatU, nextFlatV);
  }
  return status;
}

int surfaceSplits(const NkSurface *surface, bool trimmed, SplitLists *lists, double range[4]) {
  ScratchKernel kernel;
  if (kernel.get() == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int du = 0, dv = 0, lastU = -1, lastV = -1;
  double *uk = nullptr, *vk = nullptr;
  if (kernelFailed(U_surdeg(surface, &du, &dv)) ||
      kernelFailed(U_surknt(surface, kernel.get(), &lastU, &uk, &lastV, &vk)) ||
      kernelFailed(U_surpar(surface, &range[0], &range[1], &range[2], &range[3])))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  if (du < 1 || dv < 1 || lastU + 1 < 4 || lastV + 1 < 4) return STATUS_ERR(ST_FAILURE);
  try {
    lists->u = breaksOf(uk, lastU + 1, du);
    lists->v = breaksOf(vk, lastV + 1, dv);
    const int closed = U_issurc(surface);
    int nu = 1, nv = 1;
    if ((closed & 1) != 0 && lists->u.size() <= 2) nu = 2;
    if ((closed & 2) != 0 && lists->v.size() <= 2) nv = 2;
    const bool bilinear = !trimmed && du == 1 && dv == 1;
    if (du == 1 && lists->u.size() <= 2 && nu < 2 && !bilinear) nu = 3;
    if (dv == 1 && lists->v.size() <= 2 && nv < 2 && !bilinear) nv = 3;
    for (int k = 1; k < nu; ++k) lists->u.push_back(range[0] + k * (range[1] - range[0]) / nu);
    for (int k = 1; k < nv; ++k) lists->v.push_back(range[2] + k * (range[3] - range[2]) / nv);
    // Every polynomial piece apart, as for curves: the flatness samples of a cell that spans
    // several pieces can all miss where it bends.
    for (int i = 0; i <= lastU; ++i) lists->u.push_back(uk[i]);
    for (int i = 0; i <= lastV; ++i) lists->v.push_back(vk[i]);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int buildQuadtree(double tolerance, const NlibSurface *holder, bool trimmed, TraceList trims,
                  QuadtreeNode **out) {
  if (holder == nullptr || holder->surface == nullptr || out == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (!(tolerance >= 0.0) || !std::isfinite(tolerance)) return STATUS_ERR(ST_BAD_ARGS);
  const NkSurface *surface = holder->surface;
  SplitLists lists;
  double range[4];
  int status = surfaceSplits(surface, trimmed, &lists, range);
  if (status != ST_OK) return status;
  NkBox box{};
  if (kernelFailed(N_surbox(surface, &box))) return STATUS_ERR(ST_KERNEL_FAILURE);
  const double size = std::max({box.xmax - box.xmin, box.ymax - box.ymin, box.zmax - box.zmin});
  const BuildState state{surface, std::max(tolerance, kToleranceShare * size), &lists};
  QuadtreeNode *root = nullptr;
  status = QTREECreateRoot(range[0], range[1], range[2], range[3], &root);
  if (status != ST_OK) return status;
  status = buildNode(state, root, range[0], range[1], range[2], range[3], 0, 0);
  if (status == ST_OK && trimmed) status = QTREERefineForLoops(root, trims);
  if (status != ST_OK) {
    QTREEFree(&root);
    return status;
  }
  *out = root;
  return ST_OK;
}

}  // namespace

int NLIBStrokeCellNeedsSplit(int direction, double ua, double ub, double va, double vb, double tolerance,
                             const NkSurface *surface) {
  // Samples along the direction: s(a, c) evaluates at parameter a along it and c across it.
  auto at = [&](double along, double across) {
    NkPoint p{};
    if (direction == 0)
      evalSurface(surface, along, across, &p);
    else
      evalSurface(surface, across, along, &p);
    return p;
  };
  const double a0 = direction == 0 ? ua : va, a1 = direction == 0 ? ub : vb;
  const double c0 = direction == 0 ? va : ua, c1 = direction == 0 ? vb : ub;
  const NkPoint A = at(a0, c0), B = at(a1, c0), G = at(a0, c1), H = at(a1, c1);
  const double t2 = tolerance * tolerance;
  if (dist2(A, B) <= t2 && dist2(G, H) <= t2) return 0;
  const double cm = (c0 + c1) / 2.0;
  const NkPoint E = at(a0, cm), F = at(a1, cm);
  const NkPoint *lines[3][2] = {{&A, &B}, {&E, &F}, {&G, &H}};
  const double across[3] = {c0, cm, c1};
  // A chord of no length measures from its point.
  auto off = [](const NkPoint &q, const NkPoint &p0, const NkPoint &p1) {
    return dist2(p0, p1) == 0.0 ? std::sqrt(dist2(q, p0)) : lineDistance(q, p0, p1);
  };
  for (int k = 1; k <= 3; ++k) {
    const double ak = a0 + k * (a1 - a0) / 4.0;
    for (int l = 0; l < 3; ++l) {
      const NkPoint q = at(ak, across[l]);
      if (off(q, *lines[l][0], *lines[l][1]) > tolerance) return 1;
    }
  }
  return 0;
}

int NLIBStrokeBuildSurfaceQuadtree(double tolerance, const NlibSurface *surface, QuadtreeNode **out) {
  return buildQuadtree(tolerance, surface, false, nullptr, out);
}

int NLIBStrokeBuildTrimmedQuadtree(double tolerance, const NlibSurface *surface, TraceList trims,
                                   QuadtreeNode **out) {
  if (trims == nullptr) return STATUS_ERR(ST_NULL_REF);
  return buildQuadtree(tolerance, surface, true, trims, out);
}

namespace {

// A vertex block on the surface at the (u, v) of the table.
int evaluateVertices(const NkSurface *surface, const ElemArray *uv, int count, MeshVertex **out) {
  auto *block = static_cast<MeshVertex *>(std::calloc(static_cast<size_t>(count), sizeof(MeshVertex)));
  if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const auto *table = static_cast<const QuadtreeUV *>(uv->data);
  for (int i = 0; i < count; ++i) {
    NkPoint p;
    const int status = evalSurface(surface, table[i].u, table[i].v, &p);
    if (status != ST_OK) {
      std::free(block);
      return status;
    }
    block[i].position = Point3{p.x, p.y, p.z};
  }
  *out = block;
  return ST_OK;
}

}  // namespace

int NLIBStrokeMeshQuadtree(const char *name, const NlibSurface *surface, QuadtreeNode *root, Mesh **out) {
  if (name == nullptr || surface == nullptr || surface->surface == nullptr || root == nullptr || out == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  int status = QTREEBalance(root);
  int count = 0;
  ElemArray *uv = nullptr;
  if (status == ST_OK) status = QTREENumberVertices(root, &count, &uv);
  if (status != ST_OK) return status;
  MeshVertex *block = nullptr;
  status = evaluateVertices(surface->surface, uv, count, &block);
  arrayFree(uv);
  if (status != ST_OK) return status;
  int triangles = 0;
  ElemArray *corners = nullptr;
  status = QTREETriangulate(root, &triangles, &corners);
  if (status != ST_OK) {
    std::free(block);
    return status;
  }
  Mesh *mesh = nullptr;
  status = MESHFaceSetBuildMeshFromIndexes(name, corners, count, &block, &mesh);
  arrayFree(corners);
  if (status != ST_OK) return status;
  *out = mesh;
  return ST_OK;
}
