#include "core/meshshape.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/ArrayAllocator.h"
#include "core/TRI.h"
#include "core/array.h"
#include "core/bslist.h"
#include "core/cv.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/TraceUncut.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kZero = 1e-14;
constexpr double kPointTol = 1e-6;
constexpr double kPi = 3.141592653589793;
constexpr double kMaxSectorAngle = 0.3141592653589793;   // pi / 10
constexpr double kMinTolerance = 1e-6;
constexpr double kOnAxis = 1e-9;

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 plus(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scaled(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double distance(const Point3 &a, const Point3 &b) { return std::sqrt(dot(minus(a, b), minus(a, b))); }
bool finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The unit vector of v; false when v is not longer than 1e-14 or not finite.
bool unit(const Point3 &v, Point3 *out) {
  const double len = std::sqrt(dot(v, v));
  if (!(len > kZero) || !std::isfinite(len)) return false;
  *out = scaled(v, 1.0 / len);
  return true;
}

// A mesh under construction; freed unless handed out.
class ShapeBuilder {
 public:
  ShapeBuilder() = default;
  ShapeBuilder(const ShapeBuilder &) = delete;
  ShapeBuilder &operator=(const ShapeBuilder &) = delete;
  ~ShapeBuilder() { meshFree(&mesh_); }

  // -7 when the capacity does not fit a mesh (its edge-slot pool must stay within int32).
  int begin(const char *name, int64_t capacity) {
    if (capacity < 1) capacity = 1;
    if (capacity > INT32_MAX / (4 * MESH_SLOTS_PER_VERTEX)) return STATUS_ERR(ST_NO_MEMORY);
    const int n = static_cast<int>(capacity);
    const int status = meshCreate(name, &n, &mesh_);
    if (status != ST_OK) return status;
    return ST_OK;
  }

  int add(const Point3 &a, const Point3 &b, const Point3 &c) {
    const Point3 corners[3] = {a, b, c};
    return meshAddTriangle(corners, nullptr, mesh_);
  }

  // Finishes the mesh and hands it out; a failure of finishing is returned unless ignored.
  int finish(bool ignoreFinishFailure, Mesh **out) {
    const int status = meshBuildTopology(mesh_);
    if (status != ST_OK && !ignoreFinishFailure) return status;
    *out = mesh_;
    mesh_ = nullptr;
    return ST_OK;
  }

 private:
  Mesh *mesh_ = nullptr;
};

// Bounds of a box whose corners may come in either order; false for a box that is not set or not
// finite.
bool boxBounds(const BBox *box, Point3 *lo, Point3 *hi) {
  if (!bsIsBoxSet(box)) return false;
  *lo = {std::fmin(box->minX, box->maxX), std::fmin(box->minY, box->maxY), std::fmin(box->minZ, box->maxZ)};
  *hi = {std::fmax(box->minX, box->maxX), std::fmax(box->minY, box->maxY), std::fmax(box->minZ, box->maxZ)};
  return finite(*lo) && finite(*hi);
}

// The positions of a trace's points in order.
std::vector<Point3> tracePoints(const Trace *trace) {
  std::vector<Point3> points;
  if (trace == nullptr || trace->used == nullptr) return points;
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    const auto *p = static_cast<const TracePoint *>(node->data);
    points.push_back({p->x, p->y, p->z});
    node = node->next;
  } while (node != first);
  return points;
}

// Two quads of the XY rectangle x0..x1, y0..y1 at height z.
int rectangle(const char *name, double x0, double x1, double y0, double y1, double z, Mesh **out) {
  ShapeBuilder shape;
  int status = shape.begin(name, 2);
  if (status != ST_OK) return status;
  const Point3 a{x0, y0, z}, b{x1, y0, z}, c{x1, y1, z}, d{x0, y1, z};
  status = shape.add(a, b, c);
  if (status == ST_OK) status = shape.add(a, c, d);
  if (status == ST_OK) status = shape.finish(false, out);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// ---- Chaining ---------------------------------------------------------------------------------

template <class T>
using WorkAllocator = ArrayBlockAllocator<T>;
template <class T>
using WorkVector = std::vector<T, WorkAllocator<T>>;

// One candidate of the chaining: an edge or a cut segment from `a` to `b`.
struct ChainPiece {
  Point3 a;
  Point3 b;
};

// A fixed set of points filed in cubic cells of over 16 times the coincidence distance. Each
// point is filed in every cell that the box of that distance around it touches (one to eight),
// so the points near an entry are all in the entry's own cell. Entries of one cell are kept in
// increasing order, the cells in a flat open-addressing table under a 64-bit hash of their
// numbers (cells whose hashes agree share their entries: a query may visit points beyond the
// distance, as it does in its own cell, and callers test the distance).
class PointIndex {
 public:
  // pointAt(i) is the position of entry i < count; points that are not finite are left out (they
  // lie within no distance of anything). Throws std::bad_alloc.
  template <class PointAt>
  PointIndex(size_t count, PointAt pointAt, double tolerance) : reach_(tolerance * 1.01) {
    if (count > static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
    double largest = 0.0;
    size_t filed = 0;
    for (size_t i = 0; i < count; ++i) {
      const Point3 p = pointAt(i);
      if (!finite(p)) continue;
      largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
      ++filed;
    }
    // No round multiple: points at round coordinates then seldom lie on a face of a cell.
    double side = std::fmax(69.28203230275509 * tolerance, largest * 1e-9);
    if (!(side > 0.0) || !std::isfinite(side)) side = 1.0;
    perCell_ = 1.0 / side;

    // Cells numbered as they are first met and counted, then each handed its range of ids_,
    // filled in increasing order. The cells of an entry beyond its own wait in `others`.
    size_t capacity = 16;
    while (capacity < filed) capacity *= 2;
    slots_.assign(capacity, Slot{0, -1});
    ranges_.reserve(filed);
    cellOfEntry_.assign(count, -1);
    WorkVector<int32_t> others;
    WorkVector<uint8_t> otherCount(count, 0);
    auto cellFor = [&](uint32_t tag) {
      Slot &slot = slotForTag(tag);
      if (slot.cell < 0) {
        slot.cell = static_cast<int32_t>(ranges_.size());
        ranges_.push_back(Range{0, 0});
      }
      const int32_t cell = slot.cell;
      if (ranges_.size() * 10 > slots_.size() * 7) grow();
      ++ranges_[static_cast<size_t>(cell)].end;
      return cell;
    };
    // The table is asked for the slot of an entry a few ahead while this one is filed.
    constexpr size_t kAhead = 24;
    uint32_t ahead[kAhead] = {};
    for (size_t i = 0; i < count + kAhead; ++i) {
      if (i >= kAhead) {
        const size_t at = i - kAhead;
        const Point3 p = pointAt(at);
        if (finite(p)) {
          const Key own = keyOf(p);
          cellOfEntry_[at] = cellFor(ahead[at % kAhead]);
          const Key lo = keyOf({p.x - reach_, p.y - reach_, p.z - reach_});
          const Key hi = keyOf({p.x + reach_, p.y + reach_, p.z + reach_});
          if (lo.x != hi.x || lo.y != hi.y || lo.z != hi.z) {
            uint8_t n = 0;
            for (int64_t x = lo.x; x <= hi.x; ++x)
              for (int64_t y = lo.y; y <= hi.y; ++y)
                for (int64_t z = lo.z; z <= hi.z; ++z) {
                  if (x == own.x && y == own.y && z == own.z) continue;
                  others.push_back(cellFor(tagOf(Key{x, y, z})));
                  ++n;
                }
            otherCount[at] = n;
          }
        }
      }
      if (i < count) {
        const Point3 q = pointAt(i);
        const uint32_t tag = finite(q) ? tagOf(keyOf(q)) : 0;
        ahead[i % kAhead] = tag;
        __builtin_prefetch(&slots_[tag & (slots_.size() - 1)]);
      }
    }
    int32_t cursor = 0;
    for (Range &range : ranges_) {
      const int32_t n = range.end;
      range.begin = range.end = cursor;
      cursor += n;
    }
    ids_.resize(static_cast<size_t>(cursor));
    size_t other = 0;
    for (size_t i = 0; i < count; ++i) {
      const int32_t cell = cellOfEntry_[i];
      if (cell < 0) continue;
      const int32_t id = static_cast<int32_t>(i);
      ids_[static_cast<size_t>(ranges_[static_cast<size_t>(cell)].end++)] = id;
      for (uint8_t k = 0; k < otherCount[i]; ++k, ++other)
        ids_[static_cast<size_t>(ranges_[static_cast<size_t>(others[other])].end++)] = id;
    }
  }

  // Calls visit(entry) for the entries filed in the cell of entry `at`: among them every entry
  // within the coincidence distance of it (none for an entry left out).
  template <class Visit>
  void forNear(int32_t at, Visit visit) const {
    const int32_t cell = cellOfEntry_[static_cast<size_t>(at)];
    if (cell < 0) return;
    const Range &range = ranges_[static_cast<size_t>(cell)];
    for (int32_t k = range.begin; k < range.end; ++k) visit(ids_[static_cast<size_t>(k)]);
  }

 private:
  struct Key {
    int64_t x, y, z;
  };
  struct Slot {
    uint32_t tag;    // high half of the hash of the cell's numbers
    int32_t cell;    // its cell, -1 for a free slot
  };
  struct Range {
    int32_t begin;   // the cell's entries in ids_
    int32_t end;
  };

  static uint64_t mix(uint64_t u) {
    u += 0x9E3779B97F4A7C15ull;
    u = (u ^ (u >> 30)) * 0xBF58476D1CE4E5B9ull;
    u = (u ^ (u >> 27)) * 0x94D049BB133111EBull;
    return u ^ (u >> 31);
  }
  static uint32_t tagOf(const Key &k) {
    const uint64_t u = mix(mix(mix(static_cast<uint64_t>(k.x)) ^ static_cast<uint64_t>(k.y)) ^ static_cast<uint64_t>(k.z));
    return static_cast<uint32_t>(u >> 32);
  }
  // Cell numbers are clamped so that a point far beyond the sized extent cannot overflow them.
  int64_t cellOf(double v) const {
    double c = std::floor(v * perCell_);
    if (!(c <= 1e15)) c = 1e15;
    if (c < -1e15) c = -1e15;
    return static_cast<int64_t>(c);
  }
  Key keyOf(const Point3 &p) const { return {cellOf(p.x), cellOf(p.y), cellOf(p.z)}; }

  // The slot of a tag: its own, or the free one where it goes.
  Slot &slotForTag(uint32_t tag) {
    const size_t mask = slots_.size() - 1;
    size_t at = tag & mask;
    while (slots_[at].cell >= 0 && slots_[at].tag != tag) at = (at + 1) & mask;
    slots_[at].tag = tag;
    return slots_[at];
  }

  void grow() {
    WorkVector<Slot> old(slots_.size() * 2, Slot{0, -1});
    old.swap(slots_);
    for (const Slot &slot : old)
      if (slot.cell >= 0) slotForTag(slot.tag) = slot;
  }

  double reach_;
  double perCell_ = 1.0;             // cells per unit length
  WorkVector<int32_t> ids_;          // entries cell by cell
  WorkVector<Range> ranges_;         // cells in the order they were first met
  WorkVector<int32_t> cellOfEntry_;  // own cell of each entry, -1 for an entry left out
  WorkVector<Slot> slots_;           // cell of each cell tag
};

// The end points of the pieces as index entries: entry 2 i is the start of piece i, 2 i + 1 its
// end.
PointIndex endPointIndex(const WorkVector<ChainPiece> &pieces, double tolerance) {
  return PointIndex(2 * pieces.size(), [&](size_t e) { return (e & 1) == 0 ? pieces[e >> 1].a : pieces[e >> 1].b; },
                    tolerance);
}

// A trace of plain points being built at both ends, handed to a list in a new node.
class TraceBuilder {
 public:
  TraceBuilder() = default;
  TraceBuilder(const TraceBuilder &) = delete;
  TraceBuilder &operator=(const TraceBuilder &) = delete;
  ~TraceBuilder() { ringFree(&trace_); }

  int start() {
    ringFree(&trace_);
    count_ = 0;
    return ringCreate(static_cast<int>(sizeof(TracePoint)), &trace_);
  }
  int append(const Point3 &p) {
    last_ = p;
    if (count_++ == 0) first_ = p;
    return ringAppend(trace_, &record(p));
  }
  int prepend(const Point3 &p) {
    first_ = p;
    if (count_++ == 0) last_ = p;
    return ringPrepend(trace_, &record(p));
  }
  const Point3 &first() const { return first_; }
  const Point3 &last() const { return last_; }
  size_t count() const { return count_; }
  // Hands the trace to the list; it is freed on failure.
  int finish(TraceList *out) {
    TraceListNode *node = nullptr;
    int status = traceListCreateNode(trace_, &node);
    if (status == ST_OK) status = bslistAppend(node, out);
    if (status != ST_OK) {
      std::free(node);
      return status;
    }
    trace_ = nullptr;
    return ST_OK;
  }

 private:
  // Only the position changes; every other field stays zero.
  TracePoint &record(const Point3 &p) {
    record_.x = p.x;
    record_.y = p.y;
    record_.z = p.z;
    return record_;
  }
  Trace *trace_ = nullptr;
  TracePoint record_{};
  Point3 first_{}, last_{};
  size_t count_ = 0;
};

// Chains the pieces in list order into traces: each chain starts at the next unused piece and
// continues with the first unused piece (in list order) that has an end within the tolerance of
// the chain's end, its start preferred; a chain of three or more points whose end comes back to
// its start is closed. With `bothEnds`, a chain that stops open then grows at its start the same
// way (the piece's end preferred there). Pieces marked in `used` take no part; `index` files the
// pieces' ends (entry 2 i the start of piece i, 2 i + 1 its end). Throws std::bad_alloc.
int chainPieces(const WorkVector<ChainPiece> &pieces, std::vector<char> used, const PointIndex &index,
                double tolerance, bool bothEnds, TraceList *out) {
  if (pieces.size() > static_cast<size_t>(INT32_MAX / 2)) return STATUS_ERR(ST_NO_MEMORY);
  const int32_t n = static_cast<int32_t>(pieces.size());
  // The first unused piece with an end within the tolerance of the end `from` of a piece, and
  // whether that end is the preferred one; -1 for none.
  auto nearest = [&](int32_t from, bool preferStart, bool *preferred) {
    const Point3 &p = (from & 1) == 0 ? pieces[static_cast<size_t>(from >> 1)].a : pieces[static_cast<size_t>(from >> 1)].b;
    int32_t best = -1;
    index.forNear(
        from,
        [&](int32_t entry) {
          const int32_t i = entry >> 1;
          if (used[i] || (best >= 0 && i > best)) return;
          const bool atStart = (entry & 1) == 0;
          const Point3 &q = atStart ? pieces[i].a : pieces[i].b;
          if (!(distance(q, p) <= tolerance)) return;
          if (i != best) {
            best = i;
            *preferred = atStart == preferStart;
          } else if (atStart == preferStart) {
            *preferred = true;
          }
        });
    return best;
  };
  TraceBuilder trace;
  for (int32_t s = 0; s < n; ++s) {
    if (used[s]) continue;
    used[s] = 1;
    // The trace's first and last points as piece ends (entry 2 i the start of piece i).
    int32_t first = 2 * s, last = 2 * s + 1;
    int status = trace.start();
    if (status == ST_OK) status = trace.append(pieces[s].a);
    if (status == ST_OK) status = trace.append(pieces[s].b);
    const Point3 start = pieces[s].a;
    bool closed = false;
    while (status == ST_OK) {
      if (trace.count() >= 3 && distance(trace.last(), start) <= tolerance) {
        closed = true;
        break;
      }
      bool fromStart = false;
      const int32_t best = nearest(last, true, &fromStart);
      if (best < 0) break;
      used[best] = 1;
      last = fromStart ? 2 * best + 1 : 2 * best;
      status = trace.append(fromStart ? pieces[best].b : pieces[best].a);
    }
    while (status == ST_OK && bothEnds && !closed) {
      bool atEnd = false;
      const int32_t best = nearest(first, false, &atEnd);
      if (best < 0) break;
      used[best] = 1;
      first = atEnd ? 2 * best : 2 * best + 1;
      status = trace.prepend(atEnd ? pieces[best].a : pieces[best].b);
      closed = trace.count() >= 3 && distance(trace.first(), trace.last()) <= tolerance;
    }
    if (status == ST_OK) status = trace.finish(out);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int chainPieces(const WorkVector<ChainPiece> &pieces, double tolerance, TraceList *out) {
  const PointIndex index = endPointIndex(pieces, tolerance);
  return chainPieces(pieces, std::vector<char>(pieces.size(), 0), index, tolerance, false, out);
}

// ---- Walk marks -------------------------------------------------------------------------------

bool marked(const MeshTriangle *t) { return (t->flags & MESH_TRIANGLE_PICKED) != 0; }
bool marked(const MeshEdge *e) { return (e->flags & MESH_EDGE_PICKED) != 0; }
void mark(MeshTriangle *t) { t->flags |= MESH_TRIANGLE_PICKED; }
void mark(MeshEdge *e) { e->flags |= MESH_EDGE_PICKED; }

void clearMarks(Mesh *mesh) {
  for (int i = 0; i < mesh->triangleCount && mesh->triangles != nullptr; ++i)
    mesh->triangles[i].flags &= ~MESH_TRIANGLE_PICKED;
  for (int i = 0; i < mesh->edgeCount && mesh->edges != nullptr; ++i) mesh->edges[i].flags &= ~MESH_EDGE_PICKED;
}

// Clears the walk marks whatever way the walk is left.
class MarkGuard {
 public:
  explicit MarkGuard(Mesh *mesh) : mesh_(mesh) { clearMarks(mesh_); }
  MarkGuard(const MarkGuard &) = delete;
  MarkGuard &operator=(const MarkGuard &) = delete;
  ~MarkGuard() { clearMarks(mesh_); }

 private:
  Mesh *mesh_;
};

bool horizontal(const MeshTriangle *t) { return std::fabs(std::fabs(t->normal.z) - 1.0) <= 1e-6; }

// Chains mesh edges at 1e-14; edges without both vertices take no part.
int chainEdges(const std::vector<MeshEdge *> &edges, TraceList *out) {
  WorkVector<ChainPiece> pieces;
  pieces.reserve(edges.size());
  for (MeshEdge *e : edges)
    if (e->from != nullptr && e->to != nullptr) pieces.push_back({e->from->position, e->to->position});
  return chainPieces(pieces, kZero, out);
}

}  // namespace

// ---- Shapes -----------------------------------------------------------------------------------

int meshCreateBlock(const BBox *box, const Point3 *margin, Mesh **out) {
  if (box == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Point3 lo, hi;
  if (!boxBounds(box, &lo, &hi)) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 m = margin != nullptr ? *margin : Point3{0.0, 0.0, 0.0};
  const double x0 = lo.x - m.x, x1 = hi.x + m.x, y0 = lo.y - m.y, y1 = hi.y + m.y, z0 = lo.z, z1 = hi.z + m.z;
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) || !std::isfinite(z1))
    return STATUS_ERR(ST_BAD_ARGS);
  const Point3 c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                       {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  // Corner indexes of the twelve triangles: top, bottom, y0 side, y1 side, x0 side, x1 side.
  static const int kOrder[12][3] = {{4, 5, 6}, {4, 6, 7}, {0, 1, 2}, {0, 2, 3}, {0, 5, 4}, {5, 0, 1},
                                    {3, 6, 7}, {6, 3, 2}, {0, 7, 4}, {7, 0, 3}, {1, 6, 5}, {6, 1, 2}};
  ShapeBuilder shape;
  int status = shape.begin("Stock Mesh", 12);
  for (int i = 0; i < 12 && status == ST_OK; ++i) status = shape.add(c[kOrder[i][0]], c[kOrder[i][1]], c[kOrder[i][2]]);
  if (status == ST_OK) status = shape.finish(false, out);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int meshCreatePartingPlane(const BBox *box, Mesh **out) {
  if (box == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Point3 lo, hi;
  if (!boxBounds(box, &lo, &hi)) return STATUS_ERR(ST_BAD_ARGS);
  return rectangle("Parting Plane Mesh", lo.x, hi.x, lo.y, hi.y, (lo.z + hi.z) * 0.5, out);
}

int meshCreateFloor(const BBox *box, const Point3 *margin, Mesh **out) {
  if (box == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Point3 lo, hi;
  if (!boxBounds(box, &lo, &hi)) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 m = margin != nullptr ? *margin : Point3{0.0, 0.0, 0.0};
  const double x0 = lo.x - m.x, x1 = hi.x + m.x, y0 = lo.y - m.y, y1 = hi.y + m.y;
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
    return STATUS_ERR(ST_BAD_ARGS);
  return rectangle("Stock Mesh", x0, x1, y0, y1, lo.z, out);
}

int meshCreateQuad(const Point3 corners[5], Mesh **out) {
  if (corners == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  ShapeBuilder shape;
  int status = shape.begin("Stock Mesh", 2);
  if (status == ST_OK) status = shape.add(corners[0], corners[1], corners[2]);
  if (status == ST_OK) status = shape.add(corners[2], corners[3], corners[4]);
  if (status == ST_OK) status = shape.finish(false, out);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int meshCreateExtrusion(const Trace *outline, const Point3 *direction, double height, Mesh **out) {
  if (outline == nullptr || direction == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  try {
    const std::vector<Point3> points = tracePoints(outline);
    if (points.empty()) return ST_OK;
    const Point3 h = scaled(*direction, height);
    ShapeBuilder shape;
    int status = shape.begin("ExtrusionMesh", 4 * static_cast<int64_t>(points.size()));
    Point3 p = points[0];
    for (size_t i = 1; i < points.size() && status == ST_OK; ++i) {
      const Point3 &q = points[i];
      if (distance(q, p) <= kPointTol) continue;
      status = shape.add(p, q, plus(p, h));
      if (status == ST_OK) status = shape.add(plus(q, h), q, plus(p, h));
      p = q;
    }
    if (status == ST_OK) status = shape.finish(true, out);
    if (status != ST_OK) return STATUS_ERR(status);
    return ST_OK;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int meshCreateCylinder(const Point3 *centre, const Point3 *xDirection, const Point3 *axis, double length,
                       double radius, Mesh **out) {
  if (centre == nullptr || xDirection == nullptr || axis == nullptr || out == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  if (!(radius > 0.0) || !std::isfinite(radius) || !std::isfinite(length) || !finite(*centre))
    return STATUS_ERR(ST_BAD_ARGS);
  double tolerance = 0.0;
  bsGetTolerance(7, &tolerance);
  if (!(tolerance >= kMinTolerance)) return STATUS_ERR(ST_BAD_TOLERANCE);
  Trace *circle = nullptr, *polygon = nullptr;
  int status = traceCreateCircle(centre, radius, xDirection, axis, &circle);
  if (status != ST_OK) return STATUS_ERR(status);
  status = traceLinearize(tolerance, circle, &polygon);
  ringFree(&circle);
  if (status != ST_OK) return STATUS_ERR(status);
  try {
    const std::vector<Point3> points = tracePoints(polygon);
    ringFree(&polygon);
    Point3 along{0.0, 0.0, 0.0};
    unit(*axis, &along);   // the circle accepted the axis, so it is not null
    const Point3 lift = scaled(along, length);
    const Point3 top = plus(*centre, lift);
    ShapeBuilder shape;
    status = shape.begin("Cylinder Stock Mesh", 4 * static_cast<int64_t>(points.size()));
    Point3 p = points.empty() ? *centre : points[0];
    for (size_t i = 1; i < points.size() && status == ST_OK; ++i) {
      const Point3 &q = points[i];
      if (!(distance(q, p) > kPointTol)) continue;
      const Point3 pt = plus(p, lift), qt = plus(q, lift);
      status = shape.add(p, q, *centre);
      if (status == ST_OK) status = shape.add(p, q, pt);
      if (status == ST_OK) status = shape.add(qt, q, pt);
      if (status == ST_OK) status = shape.add(qt, top, pt);
      p = q;
    }
    if (status == ST_OK) status = shape.finish(true, out);
    if (status != ST_OK) return STATUS_ERR(status);
    return ST_OK;
  } catch (const std::bad_alloc &) {
    ringFree(&polygon);
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

int meshCreateRevolved(double tolerance, const Trace *profile, const Point3 *axisPoint, const Point3 *axis,
                       Mesh **out) {
  if (profile == nullptr || axisPoint == nullptr || axis == nullptr || out == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  if (!(tolerance >= kMinTolerance) || !std::isfinite(tolerance)) return STATUS_ERR(ST_BAD_TOLERANCE);
  Point3 unitAxis;
  if (!unit(*axis, &unitAxis) || !finite(*axisPoint)) return STATUS_ERR(ST_BAD_ARGS);

  Trace *linear = nullptr;
  if (traceHasArcs(profile)) {
    const int status = traceLinearize(tolerance, profile, &linear);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  const Trace *work = linear != nullptr ? linear : profile;
  int planar = 0;
  Point3 normal{0.0, 0.0, 0.0};
  int status = traceGetPlaneNormal(tolerance, work, &planar, &normal);
  if (status == ST_OK && (!planar || std::fabs(dot(normal, unitAxis)) > 1e-6)) status = STATUS_ERR(ST_BAD_ARGS);
  if (status != ST_OK) {
    ringFree(&linear);
    return STATUS_ERR(status);
  }

  try {
    const std::vector<Point3> points = tracePoints(work);
    ringFree(&linear);
    const Point3 axisEnd = plus(*axisPoint, unitAxis);
    double rMax = -DBL_MAX;
    for (const Point3 &p : points) {
      Point3 foot;
      double t = 0.0, d = 0.0;
      cvProjectOnLine(&p, axisPoint, &axisEnd, &foot, &t, &d);
      if (d > rMax) rMax = d;
    }
    if (!std::isfinite(rMax)) return STATUS_ERR(ST_BAD_ARGS);
    double step = kMaxSectorAngle;
    if (!(10.0 * tolerance > rMax)) step = std::fmin(std::acos((rMax - tolerance) / rMax), kMaxSectorAngle);
    const double sectors = 2.0 * kPi / step;
    if (!(step > 0.0) || !(sectors < double(INT32_MAX))) return STATUS_ERR(ST_NO_MEMORY);
    const int n = static_cast<int>(sectors);
    step = 2.0 * kPi / n;

    ShapeBuilder shape;
    status = shape.begin("Revolved Mesh", 2 * static_cast<int64_t>(n) * static_cast<int64_t>(points.size()));
    if (status != ST_OK) return STATUS_ERR(status);

    Matrix3 frame{};
    status = bsFrameFromZAxis(&unitAxis, &frame);
    if (status != ST_OK) return STATUS_ERR(status);
    const Point3 fx{frame.m[0][0], frame.m[0][1], frame.m[0][2]};
    const Point3 fy{frame.m[1][0], frame.m[1][1], frame.m[1][2]};
    const Point3 fz{frame.m[2][0], frame.m[2][1], frame.m[2][2]};
    // The profile turned by an angle about the axis.
    auto turn = [&](double angle, std::vector<Point3> *ring) {
      const double c = std::cos(angle), s = std::sin(angle);
      ring->resize(points.size());
      for (size_t i = 0; i < points.size(); ++i) {
        const Point3 d = minus(points[i], *axisPoint);
        double lx = dot(fx, d), ly = dot(fy, d);
        const double lz = dot(fz, d);
        // A point within 1e-9 of the axis stays on it, so that its turned copies coincide.
        if (std::hypot(lx, ly) <= kOnAxis) lx = ly = 0.0;
        const double x = lx * c - ly * s, y = lx * s + ly * c;
        (*ring)[i] = plus(*axisPoint, plus(plus(scaled(fx, x), scaled(fy, y)), scaled(fz, lz)));
      }
    };
    std::vector<Point3> first, a, b;
    turn(0.0, &first);
    a = first;
    for (int k = 0; k < n && status == ST_OK; ++k) {
      if (k == n - 1)
        b = first;   // the last sector ends exactly where the first began
      else
        turn((k + 1) * step, &b);
      for (size_t i = 1; i < points.size() && status == ST_OK; ++i) {
        Point3 nrm;
        if (TraceUncutTriangleNormal(&a[i - 1], &b[i - 1], &b[i], &nrm) == 1)
          status = shape.add(a[i - 1], b[i - 1], b[i]);
        if (status == ST_OK && TraceUncutTriangleNormal(&a[i - 1], &b[i], &a[i], &nrm) == 1)
          status = shape.add(a[i - 1], b[i], a[i]);
      }
      a.swap(b);
    }
    if (status == ST_OK) status = shape.finish(false, out);
    if (status != ST_OK) return STATUS_ERR(status);
    return ST_OK;
  } catch (const std::bad_alloc &) {
    ringFree(&linear);
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

// ---- Walks ------------------------------------------------------------------------------------

int meshExtractFlatRegions(Mesh *mesh, TraceList *out) {
  if (mesh == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (mesh->triangles == nullptr) return ST_OK;
  MarkGuard guard(mesh);
  try {
    std::vector<MeshTriangle *> queue;
    std::vector<MeshEdge *> boundary;
    for (int i = 0; i < mesh->triangleCount; ++i) {
      MeshTriangle *seed = mesh->triangles + i;
      if (marked(seed)) continue;
      mark(seed);
      if (!horizontal(seed)) continue;
      queue.assign(1, seed);
      boundary.clear();
      for (size_t q = 0; q < queue.size(); ++q) {
        MeshTriangle *t = queue[q];
        for (MeshEdge *e : {t->e0, t->e1, t->e2}) {
          if (e == nullptr || marked(e)) continue;
          mark(e);
          MeshTriangle *other = e->tri0 == t ? e->tri1 : e->tri0;
          if (other == nullptr || !horizontal(other)) {
            boundary.push_back(e);
          } else if (!marked(other)) {
            mark(other);
            queue.push_back(other);
          }
        }
      }
      const int status = chainEdges(boundary, out);
      if (status != ST_OK) return STATUS_ERR(status);
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int meshExtractEdgeCurves(int mode, Mesh *mesh, TraceList *out) {
  if (mesh == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (mesh->triangles == nullptr) return ST_OK;
  MarkGuard guard(mesh);
  try {
    std::vector<MeshEdge *> candidates;
    for (int i = 0; i < mesh->triangleCount; ++i) {
      MeshTriangle *t = mesh->triangles + i;
      if (marked(t)) continue;
      mark(t);
      for (MeshEdge *e : {t->e0, t->e1, t->e2}) {
        if (e == nullptr || marked(e)) continue;
        mark(e);
        if (mode == 1 && meshIsFeatureEdge(e)) candidates.push_back(e);
      }
    }
    const int status = chainEdges(candidates, out);
    if (status != ST_OK) return STATUS_ERR(status);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

int meshSliceWithPlane(const Point3 *point, const Point3 *normal, Mesh *mesh, TraceList *out) {
  if (point == nullptr || normal == nullptr || mesh == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Point3 n;
  if (!unit(*normal, &n) || !finite(*point)) return STATUS_ERR(ST_BAD_ARGS);
  if (mesh->triangles == nullptr) return ST_OK;
  // The walk mark is never set here, only cleared: on the edges first, on each triangle as it is
  // tested.
  for (int i = 0; i < mesh->edgeCount && mesh->edges != nullptr; ++i) mesh->edges[i].flags &= ~MESH_EDGE_PICKED;
  try {
    // Cut segments, in the order of the triangles. Room for one a triangle costs address space
    // only until it is filled; without it the list grows as it goes.
    WorkVector<ChainPiece> cuts;
    try {
      cuts.reserve(static_cast<size_t>(mesh->triangleCount));
    } catch (const std::bad_alloc &) {
    }
    // The sides of a triangle some way ahead and the corners of a nearer one are asked for early.
    constexpr int kSidesAhead = 16, kCornersAhead = 8;
    for (int i = 0; i < mesh->triangleCount; ++i) {
      if (i + kSidesAhead < mesh->triangleCount) {
        const MeshTriangle *a = mesh->triangles + i + kSidesAhead;
        for (const MeshEdge *e : {a->e0, a->e1, a->e2}) __builtin_prefetch(e);
      }
      if (i + kCornersAhead < mesh->triangleCount) {
        const MeshTriangle *a = mesh->triangles + i + kCornersAhead;
        for (const MeshEdge *e : {a->e0, a->e1, a->e2})
          if (e != nullptr) {
            __builtin_prefetch(e->from);
            __builtin_prefetch(e->to);
          }
      }
      MeshTriangle *t = mesh->triangles + i;
      t->flags &= ~MESH_TRIANGLE_PICKED;
      Point3 p1{}, p2{};
      MeshEdge *s1 = nullptr, *s2 = nullptr;
      int cut = 0, count = 0;
      TRICutTrianglePlane(t, point, &n, &cut, &p1, &s1, &p2, &s2, &count);
      if (cut && count >= 2) cuts.push_back({p1, p2});
    }
    // A cut segment whose ends lie within 1e-6 of an earlier kept one's (either way round) is a
    // duplicate from a neighbouring triangle; duplicates take no part in the chaining, which uses
    // the same index.
    std::vector<char> dropped(cuts.size(), 0);
    const PointIndex index = endPointIndex(cuts, kPointTol);
    for (size_t i = 0; i < cuts.size(); ++i) {
      const ChainPiece &c = cuts[i];
      bool duplicate = false;
      index.forNear(
          static_cast<int32_t>(2 * i),
          [&](int32_t entry) {
            const size_t j = static_cast<size_t>(entry >> 1);
            if (j >= i || dropped[j]) return;
            const ChainPiece &s = cuts[j];
            if ((distance(c.a, s.a) < kPointTol && distance(c.b, s.b) < kPointTol) ||
                (distance(c.a, s.b) < kPointTol && distance(c.b, s.a) < kPointTol))
              duplicate = true;
          });
      dropped[i] = duplicate ? 1 : 0;
    }
    const size_t earlier = static_cast<size_t>(bslistCount(*out));
    int status = chainPieces(cuts, std::move(dropped), index, kPointTol, true, out);
    if (status != ST_OK) return STATUS_ERR(status);

    // Traces shorter than 1e-6 leave the whole list. The traces made here are of lines, whose
    // lengths are never negative: one whose first line is not shorter is kept without the sum.
    std::vector<TraceListNode *> nodes;
    if (*out != nullptr) {
      TraceListNode *first = static_cast<TraceListNode *>(*out), *node = first;
      do {
        nodes.push_back(node);
        node = node->next;
      } while (node != first);
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
      TraceListNode *node = nodes[k];
      if (node->trace == nullptr) continue;
      double length = 0.0;
      RingNode *head = static_cast<RingNode *>(node->trace->used);
      if (k >= earlier && head != nullptr && traceGetLengthBetween(node->trace, nullptr, head->next, &length) == ST_OK &&
          !(length < kPointTol))
        continue;
      if (traceGetLength(node->trace, &length) != ST_OK || !(length < kPointTol)) continue;
      bslistUnlink(node, out);
      ringFree(&node->trace);
      std::free(node);
    }
  } catch (const std::bad_alloc &) {
    clearMarks(mesh);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}
