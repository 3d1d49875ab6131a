// Trim loops of imported surfaces: model-space trim curves projected into the surface's parameter
// plane, and clean closed parameter loops turned into trimmed pieces of the surface.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/bslist.h"
#include "core/cv.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/NLIBStroke.h"
#include "import/NlibInterface.h"
#include "import/QTREE.h"
#include "import/nlib_kernel.h"
#include "trace/trace.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

constexpr int kMaxRefineSteps = 50;         // refinement steps of one projected span
constexpr double kMidpointReach = 10.0;     // tolerances a projected midpoint may lie off its chord
constexpr double kTouching = 1e-14;         // points closer than this coincide
// Upper limit on the steps of one polish; the walk normally ends earlier, when a step brings no
// gain.
constexpr int kNewtonSteps = 30;

Point3 toPoint(const NkPoint &p) { return Point3{p.x, p.y, p.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double distance(const Point3 &a, const Point3 &b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }

// The surface point (and with derivatives its partials) at (u, v); a failed evaluation is
// retried with the parameters clamped into the range.
int evaluate(const NkSurface *surface, double u, double v, int derivatives, NkPoint out[3]) {
  // The first try uses the parameters as given. Clamping works on local copies, so the caller does
  // not learn that a clamped point was evaluated.
  if (!kernelFailed(N_surevn(surface, u, v, derivatives, out))) return ST_OK;
  if (NlibInterfaceClampParameter(surface, &u, &v) != ST_OK || kernelFailed(N_surevn(surface, u, v, derivatives, out)))
    return STATUS_ERR(ST_KERNEL_FAILURE);
  return ST_OK;
}

struct SurfaceHit {
  double u = 0.0, v = 0.0;
  Point3 point{};
};

// Nearest surface points of model points: the best foot on the triangles of the quadtree's
// leaves gives a start, which Gauss-Newton steps on the surface polish.
class Projector {
 public:
  // Must succeed before project is called. Each quadtree leaf becomes a cell with its four corner
  // points on the surface, their parameters and a bounding sphere. The surface pointer is kept, so
  // the surface has to outlive the projector.
  int init(const NkSurface *surface, BsList leaves) {
    surface_ = surface;
    if (kernelFailed(U_surpar(surface, &u0_, &u1_, &v0_, &v1_))) return STATUS_ERR(ST_KERNEL_FAILURE);
    try {
      for (const QuadtreeListNode *item : bslistRecords<QuadtreeListNode>(leaves)) {
        const QuadtreeNode *leaf = item->node;
        if (leaf == nullptr) continue;
        Cell cell{};
        for (int c = 0; c < 4; ++c) {
          Point3 uv{};
          QTREECorner(c, leaf, &uv);
          NkPoint p[3];
          const int status = evaluate(surface, uv.x, uv.y, 0, p);
          if (status != ST_OK) return status;
          cell.corner[c] = Corner{toPoint(p[0]), uv.x, uv.y};
          cell.centre = Point3{cell.centre.x + p[0].x / 4, cell.centre.y + p[0].y / 4, cell.centre.z + p[0].z / 4};
        }
        // Needs the finished centre, so it follows the corner loop. The radius reaches the
        // farthest corner, and as both triangles lie between the corners, the sphere contains them
        // too.
        for (const Corner &c : cell.corner) cell.radius = std::max(cell.radius, distance(c.p, cell.centre));
        cells_.push_back(cell);
      }
    } catch (const std::bad_alloc &) {
      return STATUS_ERR(ST_NO_MEMORY);
    }
    // At least one cell is required, because project starts with cells_[hint_], which is index 0
    // at first.
    return cells_.empty() ? STATUS_ERR(ST_BAD_ARGS) : ST_OK;
  }

  // Finds the start by comparing triangles and then refines it on the true surface. The hint is
  // updated although the method is const, so one projector must not be used from several threads
  // at once.
  int project(const Point3 &p, SurfaceHit *hit) const {
    double best = std::numeric_limits<double>::infinity();
    // The cell of the last hit first: neighbouring points mostly land there, and a near first
    // hit lets the bounding spheres pass over most other cells.
    tryCell(hint_, p, &best, hit);
    // The centre's distance minus the radius is a lower bound for everything in the cell. At
    // distance 12 with radius 3 nothing is nearer than 9, so a best of 8 skips the cell.
    for (size_t i = 0; i < cells_.size(); ++i)
      if (distance(p, cells_[i].centre) - cells_[i].radius < best) tryCell(i, p, &best, hit);
    return polish(p, hit);
  }

 private:
  struct Corner {
    Point3 p;
    double u, v;
  };
  struct Cell {
    std::array<Corner, 4> corner;
    Point3 centre;   // of the corners' bounding sphere
    double radius;
  };

  void tryCell(size_t index, const Point3 &p, double *best, SurfaceHit *hit) const {
    // The two triangles share the diagonal between corners 0 and 2 and together cover the cell.
    static constexpr int kTriangles[2][3] = {{0, 1, 2}, {2, 3, 0}};
    const Cell &cell = cells_[index];
    for (const auto &t : kTriangles) {
      double s = 0.0, r = 0.0;
      const Corner &a = cell.corner[t[0]], &b = cell.corner[t[1]], &c = cell.corner[t[2]];
      const double d = distance(p, closestOnTriangle(p, a.p, b.p, c.p, &s, &r));
      if (d < *best) {
        *best = d;
        // index was passed by value, so changing the hint here does not disturb the cell being
        // tested.
        hint_ = index;
        // The weights of the nearest point on the triangle are applied to the corners' parameters.
        // This is a linear estimate, good enough as a start for polish.
        hit->u = a.u + s * (b.u - a.u) + r * (c.u - a.u);
        hit->v = a.v + s * (b.v - a.v) + r * (c.v - a.v);
      }
    }
  }

  // The point of triangle abc nearest to p, as a + s (b - a) + r (c - a).
  static Point3 closestOnTriangle(const Point3 &p, const Point3 &a, const Point3 &b, const Point3 &c, double *s,
                                  double *r) {
    // The tests go through the corners and edges first and reach the interior last. Each one
    // relies on the earlier ones having failed, so their order must be kept.
    const Point3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    auto at = [&](double ss, double rr) {
      *s = ss;
      *r = rr;
      return Point3{a.x + ss * ab.x + rr * ac.x, a.y + ss * ab.y + rr * ac.y, a.z + ss * ab.z + rr * ac.z};
    };
    if (d1 <= 0 && d2 <= 0) return at(0, 0);
    const Point3 bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return at(1, 0);
    // The sign of vc tells whether p lies beyond edge ab; together with the tests on d1 and d3 it
    // selects the edge itself. vb and va do the same for ac and bc.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0 && d1 - d3 > 0) return at(d1 / (d1 - d3), 0);
    const Point3 cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return at(0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0 && d2 - d6 > 0) return at(0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0 && (d4 - d3) + (d5 - d6) > 0) {
      // w is the fraction of the way from b to c, so the weight of b is 1 - w. For w = 0.25 the
      // result is s = 0.75 and r = 0.25.
      const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
      return at(1 - w, w);
    }
    const double sum = va + vb + vc;
    if (!(std::fabs(sum) > 0)) return at(0, 0);   // a degenerate triangle: its first corner
    return at(vb / sum, vc / sum);
  }

  // Gauss-Newton steps towards the foot of p on the surface, kept inside the range; a step that
  // does not come nearer is halved, and the walk ends when halving no longer helps.
  int polish(const Point3 &p, SurfaceHit *hit) const {
    // The estimate is brought into the range before the first evaluation. From here on u, v, d and
    // e describe the same surface point and have to change together.
    double u = std::clamp(hit->u, u0_, u1_), v = std::clamp(hit->v, v0_, v1_);
    NkPoint e[3];
    int status = evaluate(surface_, u, v, 1, e);
    if (status != ST_OK) return status;
    double d = distance(p, toPoint(e[0]));
    const double scale = std::max(u1_ - u0_, v1_ - v0_);
    for (int k = 0; k < kNewtonSteps && d > 0.0; ++k) {
      const Point3 su = toPoint(e[1]), sv = toPoint(e[2]), r = sub(p, toPoint(e[0]));
      // Normal equations of the least-squares step. With su = (2,0,0), sv = (0,1,0) and r =
      // (1,0.5,3) they are a11 = 4, a22 = 1, a12 = 0, b1 = 2, b2 = 0.5, which gives du = dv = 0.5.
      // The offset of 3 along the normal has no influence.
      const double a11 = dot(su, su), a12 = dot(su, sv), a22 = dot(sv, sv);
      const double b1 = dot(su, r), b2 = dot(sv, r);
      const double det = a11 * a22 - a12 * a12;
      // Parallel or vanishing partials leave no unique step, so the point reached so far is kept.
      // The negated comparison also catches NaN.
      if (!(std::fabs(det) > 1e-300)) break;
      double du = (b1 * a22 - b2 * a12) / det, dv = (a11 * b2 - a12 * b1) / det;
      bool moved = false;
      // Tries the full step and then 1/2, 1/4 and so on down to 1/128 of it.
      for (int halving = 0; halving < 8 && !moved; ++halving) {
        const double nu = std::clamp(u + du, u0_, u1_), nv = std::clamp(v + dv, v0_, v1_);
        NkPoint f[3];
        status = evaluate(surface_, nu, nv, 1, f);
        if (status != ST_OK) return status;
        const double nd = distance(p, toPoint(f[0]));
        if (nd < d) {
          // Measured against the parameter range: a gain from a step this small is still accepted,
          // but it ends the walk.
          moved = std::fabs(nu - u) + std::fabs(nv - v) > 1e-15 * scale;
          u = nu;
          v = nv;
          d = nd;
          std::memcpy(e, f, sizeof e);
          if (!moved) break;
        } else {
          du /= 2;
          dv /= 2;
        }
      }
      if (!moved) break;
    }
    hit->u = u;
    hit->v = v;
    hit->point = toPoint(e[0]);
    return ST_OK;
  }

  const NkSurface *surface_ = nullptr;
  double u0_ = 0, u1_ = 0, v0_ = 0, v1_ = 0;
  std::vector<Cell> cells_;
  mutable size_t hint_ = 0;
};

// Parameters added between two projected stroke points whose surface images stray from the
// chord between them.
class SpanRefiner {
 public:
  SpanRefiner(const Projector &projector, double tolerance, const Point3 &s0, const Point3 &s1,
              std::vector<SurfaceHit> *out)
      : projector_(projector), tolerance_(tolerance), s0_(s0), s1_(s1), out_(out) {}

  // Appends points for the span after a up to b, never a itself, which the caller already has. The
  // left half is finished before the right one, so the points come out in order along the curve.
  int refine(const Point3 &a, const SurfaceHit &b) {
    // The counter covers all recursive calls of one span, which bounds both the depth and the
    // number of projections. The caller makes a new refiner for each span.
    if (++steps_ > kMaxRefineSteps) return NLIB_ST_PROJECTION_REFINE;
    // A span shorter than the tolerance adds no point at all, so the output can be empty after
    // success.
    if (distance(a, b.point) < tolerance_) return ST_OK;
    const Point3 m{(a.x + b.point.x) / 2, (a.y + b.point.y) / 2, (a.z + b.point.z) / 2};
    SurfaceHit q;
    int status = projector_.project(m, &q);
    if (status != ST_OK) return status;
    Point3 on{};
    double t = 0.0, off = 0.0;
    cvClosestPointOnSegment(&q.point, &s0_, &s1_, &on, &t, &off);
    // Measured against the original stroke chord, not the current sub-span. With a tolerance of
    // 0.01 a projection more than 0.1 away is taken as having landed on another part of the
    // surface.
    if (off > kMidpointReach * tolerance_) return NLIB_ST_PROJECTION_REFINE;
    // The chord's midpoint is too far from the surface, so the span is split at the projected
    // point.
    if (distance(m, q.point) >= tolerance_) {
      status = refine(a, q);
      if (status == ST_OK) status = refine(q.point, b);
      return status;
    }
    // Reached when the chord is close enough; only the end is needed, because the start came from
    // the span before.
    out_->push_back(b);
    return ST_OK;
  }

 private:
  const Projector &projector_;
  double tolerance_;
  Point3 s0_, s1_;
  std::vector<SurfaceHit> *out_;
  int steps_ = 0;
};

int appendPoint(double u, double v, Trace *trace) {
  TracePoint p{};
  p.x = u;
  p.y = v;
  return ringAppend(trace, &p);
}

// Frees its trace on every way out of a function. Setting the pointer to null hands the trace over
// without freeing it.
struct OwnedTrace {
  Trace *trace = nullptr;
  OwnedTrace() = default;
  OwnedTrace(const OwnedTrace &) = delete;
  OwnedTrace &operator=(const OwnedTrace &) = delete;
  ~OwnedTrace() { ringFree(&trace); }
};

std::vector<TracePoint> pointsOf(const Trace *trace) {
  std::vector<TracePoint> points;
  if (trace == nullptr || trace->used == nullptr) return points;
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    points.push_back(*static_cast<const TracePoint *>(node->data));
    node = node->next;
  } while (node != first);
  return points;
}

bool coincide(const TracePoint &a, const TracePoint &b) { return std::hypot(a.x - b.x, a.y - b.y) <= kTouching; }

// The trace's points replaced by the given ones (the ring's blocks are reused).
int refill(const std::vector<TracePoint> &points, Trace *trace) {
  // The trace object stays the same and only its points change, so other holders of the pointer
  // see the new loop. The points must therefore not be read from this ring while it is refilled.
  ringReleaseAll(trace);
  for (const TracePoint &p : points) {
    const int status = ringAppend(trace, &p);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// The point at distance h from p towards q (p itself when they coincide).
TracePoint towards(const TracePoint &p, const TracePoint &q, double h) {
  // Starts from a copy of p, so its other fields are kept. From (0,0) towards (3,4) with h = 0.5
  // the result is (0.3, 0.4).
  TracePoint r = p;
  const double len = std::hypot(q.x - p.x, q.y - p.y);
  if (len > 0.0) {
    r.x = p.x + h * (q.x - p.x) / len;
    r.y = p.y + h * (q.y - p.y) / len;
  }
  return r;
}

// Splices the hole (cyclic points, no closing point) into the loop at the first touching pair.
// False when they do not touch.
bool spliceHole(double parameterTolerance, std::vector<TracePoint> *loop, const std::vector<TracePoint> &hole) {
  // Loop [A, P, B] and hole [P, X, Y] first become A, P, X, Y, P, B. Then each P is replaced by
  // two points close to it, leaving A, P>A, P>X, X, Y, P>Y, P>B, B, where P>A is the point next to
  // P towards A. The hole must run opposite to the loop, or the merged outline would cross itself.
  const size_t n = loop->size(), m = hole.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < m; ++k) {
      if (!coincide((*loop)[i], hole[k])) continue;
      const TracePoint p = (*loop)[i];
      std::vector<TracePoint> merged;
      std::vector<bool> copy;
      auto push = [&](const TracePoint &q, bool isCopy) {
        merged.push_back(q);
        copy.push_back(isCopy);
      };
      // The loop up to the touching point, the whole hole starting after its own touching point,
      // the touching point again and the rest of the loop.
      for (size_t j = 0; j < i; ++j) push((*loop)[j], false);
      push(p, true);
      for (size_t j = 1; j < m; ++j) push(hole[(k + j) % m], false);
      push(p, true);
      for (size_t j = i + 1; j < n; ++j) push((*loop)[j], false);
      // Neighbours of a copy that equal the touching point go first.
      for (bool removed = true; removed && merged.size() > 4;) {
        // Erasing shifts the indices, so the scan starts over after each removal. The size limit
        // keeps tiny outlines from being emptied.
        removed = false;
        const size_t count = merged.size();
        for (size_t j = 0; j < count; ++j) {
          if (copy[j] || !coincide(merged[j], p)) continue;
          // Only direct neighbours of a copy are removed; a point that meets the same place
          // elsewhere along the outline stays.
          if (!copy[(j + 1) % count] && !copy[(j + count - 1) % count]) continue;
          merged.erase(merged.begin() + std::ptrdiff_t(j));
          copy.erase(copy.begin() + std::ptrdiff_t(j));
          removed = true;
          break;
        }
      }
      // Each copy becomes two points half the tolerance from it towards its neighbours.
      std::vector<TracePoint> result;
      const size_t count = merged.size();
      for (size_t j = 0; j < count; ++j) {
        if (!copy[j]) {
          result.push_back(merged[j]);
          continue;
        }
        // Moving both sides off the touching point opens a narrow gap there, so the outline no
        // longer passes through one point twice.
        result.push_back(towards(p, merged[(j + count - 1) % count], parameterTolerance / 2));
        result.push_back(towards(p, merged[(j + 1) % count], parameterTolerance / 2));
      }
      *loop = std::move(result);
      return true;
    }
  return false;
}

// The cyclic points of a closed trace (its closing point dropped).
std::vector<TracePoint> cyclicPoints(const Trace *trace) {
  // Splicing indexes the points cyclically, and a repeated closing point would count as a corner
  // of its own.
  std::vector<TracePoint> points = pointsOf(trace);
  if (points.size() > 1 && coincide(points.front(), points.back())) points.pop_back();
  return points;
}

// Drops points that coincide with the one before (cyclically) and closes the loop again.
std::vector<TracePoint> closedWithoutZeroSegments(std::vector<TracePoint> points) {
  std::vector<TracePoint> out;
  for (const TracePoint &p : points)
    if (out.empty() || !coincide(out.back(), p)) out.push_back(p);
  while (out.size() > 1 && coincide(out.front(), out.back())) out.pop_back();
  if (!out.empty()) out.push_back(out.front());
  return out;
}

// Frees one nest node taken off its list (its lists with it; the trace is the caller's).
void freeNestNode(TraceNest *node) {
  // The node must already be unlinked, or its neighbours would be freed along with it.
  BsList single = node;
  traceFreeNestTree(&single);
}

// A trim loop of one parameter-space segment holding a copy of the trace and its polyline curve.
int appendLoop(const Trace *trace, stacks *context, NurbsSurface *piece) {
  // The piece gets copies, so the nest and its traces can be freed afterwards. The curve is made
  // in the given context, which therefore has to outlive the piece. On failure everything
  // allocated for this loop is released, while loops added earlier stay on the piece.
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  auto *segment = static_cast<TrimSegment *>(std::calloc(1, sizeof(TrimSegment)));
  auto *loop = static_cast<TrimLoop *>(std::calloc(1, sizeof(TrimLoop)));
  int status = node != nullptr && segment != nullptr && loop != nullptr ? ST_OK : STATUS_ERR(ST_NO_MEMORY);
  if (status == ST_OK) status = traceCopy(trace, &node->trace);
  // Made from the node's own copy, so the stored trace and the curve describe the same points.
  if (status == ST_OK) status = NlibInterfaceMakePolylineCurve(node->trace, &node->curve, context);
  if (status == ST_OK) {
    node->closed = 1;
    segment->parameterSpace = 1;
    segment->curve = node;
    loop->next = loop->prev = loop;
    status = ringCreate(static_cast<int>(sizeof(void *)), &loop->segments);
  }
  if (status == ST_OK) status = ringAppend(loop->segments, &segment);
  if (status == ST_OK) {
    // From here the ring holds the segment and the segment holds the node. Clearing the locals
    // keeps the cleanup below from freeing them twice.
    segment = nullptr;
    node = nullptr;
    if (piece->trimLoops == nullptr) status = ringCreate(static_cast<int>(sizeof(void *)), &piece->trimLoops);
  }
  if (status == ST_OK) status = ringAppend(piece->trimLoops, &loop);
  if (status == ST_OK) return ST_OK;
  if (loop != nullptr) {
    // A segment already on the loop's ring is freed with the node it holds.
    if (loop->segments != nullptr && loop->segments->used != nullptr) {
      TrimSegment *held = nullptr;
      std::memcpy(&held, static_cast<RingNode *>(loop->segments->used)->data, sizeof held);
      if (held != nullptr) {
        if (held->curve != nullptr) ringFree(&held->curve->trace);
        std::free(held->curve);
        std::free(held);
      }
    }
    ringFree(&loop->segments);
  }
  std::free(loop);
  if (node != nullptr) ringFree(&node->trace);
  std::free(node);
  std::free(segment);
  return status;
}

// A piece on the kernel surface with the outer loop and its holes.
int makePiece(const TraceNest *outer, NkSurface *kernel, stacks *context, NurbsSurface **out) {
  NurbsSurface *piece = nullptr;
  int status = NlibInterfaceCreateSurface(&piece);
  if (status != ST_OK) return status;
  // Leaves the trim loops in force; a value of 1 would make faceting mesh the whole surface.
  piece->trimsResolved = 0;
  piece->surface = static_cast<NlibSurface *>(std::calloc(1, sizeof(NlibSurface)));
  if (piece->surface == nullptr) status = STATUS_ERR(ST_NO_MEMORY);
  if (status == ST_OK) {
    piece->surface->surface = kernel;
    status = appendLoop(outer->trace, context, piece);
  }
  if (status == ST_OK) {
    // Only direct children are read, so deeper levels must have been lifted before.
    for (const TraceNest *hole : bslistRecords<TraceNest>(outer->children)) {
      status = appendLoop(hole->trace, context, piece);
      if (status != ST_OK) break;
    }
  }
  if (status != ST_OK) {
    NlibInterfaceFreeSurface(&piece);
    return status;
  }
  *out = piece;
  return ST_OK;
}

// The ring stores pointers, so the pieces are freed one by one before the ring itself.
void freePieces(Ring **pieces) {
  if (pieces == nullptr || *pieces == nullptr) return;
  for (int i = 0, n = ringCount(*pieces); i < n; ++i) {
    NurbsSurface *piece = nullptr;
    std::memcpy(&piece, ringGetAt(*pieces, i), sizeof piece);
    NlibInterfaceFreeSurface(&piece);
  }
  ringFree(pieces);
}

}  // namespace

// Strokes the model curve, projects its points onto the surface and appends the resulting
// parameter trace to the list. Points are added where the surface bends away from the straight
// step between two projections. Leaves may be null and are then collected from root. A stroke
// without points succeeds and leaves the list unchanged.
int NlibInterfaceProjectModelTrimCurve(double tolerance, stacks *context, const NlibSurface *surface,
                                       QuadtreeNode *root, BsList leaves, const TrimSegment *segment,
                                       TraceList *list) {
  (void)context;
  if (surface == nullptr || surface->surface == nullptr || segment == nullptr || segment->modelCurve == nullptr ||
      segment->modelCurve->curve == nullptr || segment->modelCurve->curve->curve == nullptr)
    return STATUS_ERR(ST_NULL_REF);
  if (list == nullptr || root == nullptr || !std::isfinite(tolerance) || tolerance <= 0.0)
    return STATUS_ERR(ST_BAD_ARGS);
  NkCurve *curve = segment->modelCurve->curve->curve;
  BsList collected = nullptr;
  if (leaves == nullptr) {
    const int status = QTREECollectLeaves(root, &collected);
    if (status != ST_OK) return status;
    leaves = collected;
  }
  // Frees only the leaves collected here. If the caller supplied a list, collected is still null
  // and the caller's list is not touched.
  struct LeafList {
    BsList *list;
    ~LeafList() { bslistFreeAll(list); }
  } ownLeaves{&collected};
  try {
    Projector projector;
    int status = projector.init(surface->surface, leaves);
    if (status != ST_OK) return status;
    NLIBStrokeCurveArgs args{U_iscurc(curve) == 1 ? 1 : 0, tolerance, curve, nullptr};
    status = NLIBStrokeStrokeCurve(&args);
    OwnedTrace stroked;
    // Taken over before the status test, so output from a failed stroke is freed too.
    stroked.trace = args.out;
    if (status != ST_OK) return status;
    // Arcs of the stroke become chords within the tolerance.
    OwnedTrace lines;
    status = traceLinearize(tolerance, stroked.trace, &lines.trace);
    if (status != ST_OK) return status;
    const std::vector<TracePoint> points = pointsOf(lines.trace);
    if (points.empty()) return ST_OK;
    OwnedTrace parameters;
    status = ringCreate(static_cast<int>(sizeof(TracePoint)), &parameters.trace);
    if (status != ST_OK) return status;
    // previous holds the stroke's model point, whereas hit holds its projection. The refiner needs
    // both: the chord of the original curve and the place on the surface where the last span
    // ended.
    Point3 previous{points[0].x, points[0].y, points[0].z};
    SurfaceHit hit;
    status = projector.project(previous, &hit);
    if (status == ST_OK) status = appendPoint(hit.u, hit.v, parameters.trace);
    std::vector<SurfaceHit> added;
    for (size_t i = 1; i < points.size() && status == ST_OK; ++i) {
      const Point3 p{points[i].x, points[i].y, points[i].z};
      SurfaceHit next;
      status = projector.project(p, &next);
      if (status != ST_OK) break;
      added.clear();
      SpanRefiner refiner(projector, tolerance, previous, p, &added);
      const int refined = refiner.refine(hit.point, next);
      // Only kernel and memory failures end the projection. Too many steps or a midpoint that
      // strays merely gives up refining this span, and points already added for it are discarded.
      if (refined == ST_KERNEL_FAILURE || refined == ST_NO_MEMORY) {
        status = STATUS_ERR(refined);
        break;
      }
      // A refinement that failed or added nothing leaves the span a straight parameter step.
      if (refined != ST_OK || added.empty()) added.assign(1, next);
      for (const SurfaceHit &h : added) {
        status = appendPoint(h.u, h.v, parameters.trace);
        if (status != ST_OK) break;
      }
      previous = p;
      hit = next;
    }
    if (status != ST_OK) return status;
    status = traceListAppendTrace(parameters.trace, list);
    parameters.trace = nullptr;   // the list took it, or freed it on failure
    return status;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

// Turns a nest of any depth into two levels, outer loops and their holes. For A containing B, then
// C, then D, then E, the list becomes A with B, C with D, and E alone.
int NlibInterfaceLiftNestedIslands(BsList *nest) {
  if (nest == nullptr) return STATUS_ERR(ST_NULL_REF);
  try {
    std::vector<TraceNest *> tops = bslistRecords<TraceNest>(*nest);
    // tops grows while it is walked: each lifted island is appended and later examined as an outer
    // loop, so deeper islands are found without recursion. The size has to be read anew on every
    // pass.
    for (size_t i = 0; i < tops.size(); ++i)
      for (TraceNest *hole : bslistRecords<TraceNest>(tops[i]->children))
        while (TraceNest *island = bslistPop<TraceNest>(&hole->children)) {
          bslistAppend(island, nest);
          tops.push_back(island);
        }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// Expects nesting of two levels and holes turned opposite to their outer loops. Afterwards a hole
// that touched its outer loop is part of that outline and no longer a child.
int NlibInterfaceMergeTouchingHoles(double parameterTolerance, BsList *nest) {
  if (nest == nullptr) return STATUS_ERR(ST_NULL_REF);
  try {
    for (TraceNest *outer : bslistRecords<TraceNest>(*nest)) {
      if (outer->trace == nullptr || outer->children == nullptr) continue;
      std::vector<TracePoint> loop = cyclicPoints(outer->trace);
      bool merged = false;
      for (TraceNest *hole : bslistRecords<TraceNest>(outer->children)) {
        // Holes are tried once each, in list order, against the outline grown so far, so a hole
        // can also join at a point of one spliced before it.
        if (!spliceHole(parameterTolerance, &loop, cyclicPoints(hole->trace))) continue;
        merged = true;
        bslistUnlink(hole, &outer->children);
        freeNestNode(hole);
      }
      if (!merged) continue;
      // The trace is rewritten once, after all holes, and only if something was merged; otherwise
      // its points stay exactly as they were.
      const int status = refill(closedWithoutZeroSegments(std::move(loop)), outer->trace);
      if (status != ST_OK) return status;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// Makes one piece per outer loop, each with its holes. The steps depend on each other: nest, lift
// the islands, orient, merge, then build. The traces may be reversed or rewritten on the way. *out
// is set only on success, and the context must outlive the pieces.
int NlibInterfaceBuildTrimmedPieces(double parameterTolerance, TraceList *traces, NkSurface *surface, Ring **out,
                                    stacks *context) {
  if (traces == nullptr || *traces == nullptr || surface == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (out == nullptr || context == nullptr || kernelOf(context) == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  BsList nest = nullptr;
  // Declared before the nest is built, so every return below frees the tree.
  struct NestOwner {
    BsList *nest;
    ~NestOwner() { traceFreeNestTree(nest); }
  } owner{&nest};
  int status = tracenestCreateNodes(traces, &nest);
  if (status == ST_OK) status = tracenestBuild(&nest);
  if (status == ST_OK) status = NlibInterfaceLiftNestedIslands(&nest);
  if (status != ST_OK) return status;
  // Outer loops counter-clockwise, holes clockwise.
  for (TraceNest *outer : bslistRecords<TraceNest>(nest)) {
    // This relies on the lifting above: with two levels left, the top list holds all outer loops
    // and the children all holes.
    int orientation = 0;
    traceGetOrientation(outer->trace, &orientation);
    if (orientation == -1) ringReverse(outer->trace);
    for (TraceNest *hole : bslistRecords<TraceNest>(outer->children)) {
      traceGetOrientation(hole->trace, &orientation);
      if (orientation == 1) ringReverse(hole->trace);
    }
  }
  status = NlibInterfaceMergeTouchingHoles(parameterTolerance, &nest);
  if (status != ST_OK) return status;
  if (nest == nullptr) return STATUS_ERR(ST_FAILURE);
  Ring *pieces = nullptr;
  status = ringCreate(static_cast<int>(sizeof(void *)), &pieces);
  if (status != ST_OK) return status;
  bool first = true;
  for (const TraceNest *outer : bslistRecords<TraceNest>(nest)) {
    // The first piece uses the caller's surface itself, so that surface must stay valid as long as
    // the piece does.
    NkSurface *kernel = surface;
    if (!first) {
      // Every further piece holds its own copy of the surface.
      kernel = S_getsus(kernelOf(context));
      if (kernel == nullptr) {
        status = STATUS_ERR(ST_NO_MEMORY);
        break;
      }
      U_inisur(kernel);
      if (kernelFailed(U_surcop(surface, kernel, kernelOf(context)))) {
        status = STATUS_ERR(ST_KERNEL_FAILURE);
        break;
      }
    }
    NurbsSurface *piece = nullptr;
    status = makePiece(outer, kernel, context, &piece);
    if (status != ST_OK) break;
    status = ringAppend(pieces, &piece);
    if (status != ST_OK) {
      // The piece is not on the ring yet, so freePieces below would miss it.
      NlibInterfaceFreeSurface(&piece);
      break;
    }
    first = false;
  }
  if (status != ST_OK) {
    freePieces(&pieces);
    return status;
  }
  *out = pieces;
  return ST_OK;
}
