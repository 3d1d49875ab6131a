// Meshing of a quadtree within trim loops.
//
// The loops are treated as moved by (e, e^2) for an infinitely small e: no loop point then lies on
// a cell line and no loop passes through a cell corner, so every decision (which side of a line a
// point lies on, whether a crossing lies on a side piece, the order of crossings) has one answer,
// the same in every cell that asks. Coordinates stay the unmoved ones; a crossing that falls on a
// corner, a mid-side vertex or a loop point takes that vertex's number.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/MESHFaceSet.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "core/tess.h"
#include "import/NLIBStroke.h"

namespace {

constexpr int ST_TRIM_MISMATCH = -100;   // trim loops and a cell that do not meet consistently
constexpr int kMaxJunctionPasses = 64;

struct Vertex {
  double u, v;
  int id;
};

struct Loop {
  std::vector<Vertex> points;   // closed implicitly: the last joins the first
  double minU, maxU, minV, maxV;
};

double single(double x) { return static_cast<double>(static_cast<float>(x)); }

// Twice the signed area.
double twiceArea(const std::vector<Vertex> &p) {
  double a = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vertex &s = p[i], &t = p[(i + 1) % p.size()];
    a += s.u * t.v - t.u * s.v;
  }
  return a;
}

// Crossings of the ray from (u, v) towards +u with the loop, the loop moved by (e, e^2).
int rayCrossings(double u, double v, const Loop &loop) {
  int count = 0;
  const size_t n = loop.points.size();
  for (size_t i = 0; i < n; ++i) {
    const Vertex &a = loop.points[i], &b = loop.points[(i + 1) % n];
    if ((a.v >= v) == (b.v >= v)) continue;
    const Vertex &p = a.u < b.u || (a.u == b.u && a.v < b.v) ? a : b;
    const Vertex &q = &p == &a ? b : a;
    const double at = p.u + (v - p.v) * (q.u - p.u) / (q.v - p.v);
    if (at >= u) ++count;
  }
  return count;
}

bool insideRegion(double u, double v, const std::vector<Loop> &loops) {
  int count = 0;
  for (const Loop &loop : loops)
    if (u <= loop.maxU && v >= loop.minV && v <= loop.maxV) count += rayCrossings(u, v, loop);
  return count % 2 == 1;
}

// A crossing of a loop segment with a side piece of the cell.
struct Crossing {
  int loop, segment;
  double t;           // along the segment
  int tieVertical;    // order of crossings of one segment at one point: 0 comes first
  double pos, e1, e2; // place on the cell's boundary, counter-clockwise from corner 0
  bool entering;
  double u, v;
  int id;
  int partner = -1;   // the exit that ends the loop piece this crossing enters by
};

bool alongLoop(const Crossing &a, const Crossing &b) {
  return std::tie(a.segment, a.t, a.tieVertical) < std::tie(b.segment, b.t, b.tieVertical);
}
bool alongBoundary(const Crossing &a, const Crossing &b) {
  return std::tie(a.pos, a.e1, a.e2) < std::tie(b.pos, b.e1, b.e2);
}

struct Mesher {
  const std::vector<Loop> &loops;
  std::vector<QuadtreeUV> *table;        // (u, v) per vertex number, grown by new crossings
  std::map<std::tuple<int, int, int, int>, int> crossingIds;   // loop, segment, piece ends -> number
  std::vector<int> *corners;             // three numbers per triangle

  int newVertex(double u, double v) {
    table->push_back(QuadtreeUV{u, v});
    return static_cast<int>(table->size()) - 1;
  }

  // A loop along a cell line makes a polygon whose boundary runs back over a loop piece: pieces
  // joined by a channel of no width. The vertices that lie inside an edge along u or v join that
  // edge, and the polygon is cut at the vertices it then visits twice into its counter-clockwise
  // pieces (a piece of no area is dropped; a clockwise detour stays in place), each ear-clipped.
  int clip(const std::vector<Vertex> &polygon) {
    std::vector<Vertex> withSplits;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Vertex &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
      withSplits.push_back(p);
      if (p.u != q.u && p.v != q.v) continue;
      std::vector<std::pair<double, Vertex>> inside;
      for (const Vertex &r : polygon) {
        if (r.id == p.id || r.id == q.id) continue;
        const bool onEdge = p.u == q.u ? r.u == p.u && r.v > std::min(p.v, q.v) && r.v < std::max(p.v, q.v)
                                       : r.v == p.v && r.u > std::min(p.u, q.u) && r.u < std::max(p.u, q.u);
        if (onEdge) inside.emplace_back(std::fabs(r.u - p.u) + std::fabs(r.v - p.v), r);
      }
      std::sort(inside.begin(), inside.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
      for (const auto &entry : inside)
        if (withSplits.back().id != entry.second.id) withSplits.push_back(entry.second);
    }
    std::vector<Vertex> rest;
    for (const Vertex &v : withSplits) {
      if (!rest.empty() && rest.back().id == v.id) continue;
      size_t k = rest.size();
      while (k > 0 && rest[k - 1].id != v.id) --k;
      if (k > 0) {
        const std::vector<Vertex> piece(rest.begin() + static_cast<std::ptrdiff_t>(k) - 1, rest.end());
        const double area = piece.size() < 3 ? 0.0 : twiceArea(piece);
        if (area >= 0.0) {
          if (area > 0.0) {
            const int status = clipSimple(piece);
            if (status != ST_OK) return status;
          }
          rest.resize(k);
          continue;
        }
      }
      rest.push_back(v);
    }
    return clipSimple(rest);
  }

  // Ear-clips one counter-clockwise polygon of vertices.
  int clipSimple(const std::vector<Vertex> &polygon) {
    std::vector<Vertex> clean;
    for (const Vertex &p : polygon)
      if (clean.empty() || clean.back().id != p.id) clean.push_back(p);
    while (clean.size() > 1 && clean.front().id == clean.back().id) clean.pop_back();
    if (clean.size() < 3 || twiceArea(clean) <= 0.0) return ST_OK;
    Trace *ring = nullptr;
    int status = ringCreate(sizeof(TracePoint), &ring);
    for (size_t i = 0; status == ST_OK && i < clean.size(); ++i) {
      TracePoint tp{};
      tp.x = clean[i].u;
      tp.y = clean[i].v;
      tp.value = clean[i].id;
      status = ringAppend(ring, &tp);
    }
    ElemArray *triangles = nullptr;
    if (status == ST_OK) status = arrayCreateElem(sizeof(int), 3 * static_cast<int>(clean.size()), 30, &triangles);
    if (status == ST_OK) {
      const int clipped = tessClipTraceEars(ring, triangles);
      if (clipped != ST_OK && clipped != ST_FAILURE) status = clipped;
    }
    if (status == ST_OK) {
      const int *t = static_cast<const int *>(triangles->data);
      corners->insert(corners->end(), t, t + triangles->count);
    }
    arrayFree(triangles);
    ringFree(&ring);
    return status;
  }

  int leaf(const QuadtreeNode *node) {
    int mask = 0, mid[4];
    int status = QTREEMidSideVertices(node, &mask, mid);
    if (status != ST_OK) return status;
    const QuadtreeUV &lowerLeft = (*table)[node->corners[0]], &upperRight = (*table)[node->corners[2]];
    const double u0 = lowerLeft.u, u1 = upperRight.u, v0 = lowerLeft.v, v1 = upperRight.v;
    const double w = u1 - u0, h = v1 - v0;
    const double perimeterLength = 2.0 * (w + h);
    auto perimeter = [&](int side, double u, double v) {
      switch (side) {
        case 0: return u - u0;
        case 1: return w + (v - v0);
        case 2: return w + h + (u1 - u);
        default: return 2 * w + h + (v1 - v);
      }
    };
    // Boundary vertices counter-clockwise from corner 0; piece i runs from vertex i to the next,
    // on side sideOf[i].
    std::vector<Vertex> boundary;
    std::vector<double> places;
    std::vector<int> sideOf;
    for (int k = 0; k < 4; ++k) {
      const QuadtreeUV &c = (*table)[node->corners[k]];
      boundary.push_back(Vertex{c.u, c.v, node->corners[k]});
      places.push_back(k == 0 ? 0.0 : perimeter(k, c.u, c.v));
      sideOf.push_back(k);
      if (mask & (1 << k)) {
        const QuadtreeUV &m = (*table)[mid[k]];
        boundary.push_back(Vertex{m.u, m.v, mid[k]});
        places.push_back(perimeter(k, m.u, m.v));
        sideOf.push_back(k);
      }
    }
    std::vector<Crossing> crossings;
    std::vector<int> wholeLoops;
    for (size_t l = 0; l < loops.size(); ++l) {
      const Loop &loop = loops[l];
      if (loop.maxU < u0 || loop.minU > u1 || loop.maxV < v0 || loop.minV > v1) continue;
      const size_t before = crossings.size();
      const size_t n = loop.points.size();
      for (size_t s = 0; s < n; ++s) {
        const Vertex &a = loop.points[s], &b = loop.points[(s + 1) % n];
        if (std::max(a.u, b.u) < u0 || std::min(a.u, b.u) > u1 || std::max(a.v, b.v) < v0 ||
            std::min(a.v, b.v) > v1)
          continue;
        const bool aFirst = a.u < b.u || (a.u == b.u && a.v < b.v);
        const Vertex &p = aFirst ? a : b, &q = aFirst ? b : a;
        for (size_t i = 0; i < boundary.size(); ++i) {
          const Vertex &from = boundary[i], &to = boundary[(i + 1) % boundary.size()];
          const int side = sideOf[i];
          Crossing c{};
          c.loop = static_cast<int>(l);
          c.segment = static_cast<int>(s);
          if (side == 0 || side == 2) {
            const double d = from.v;
            if ((a.v >= d) == (b.v >= d)) continue;
            const double lo = std::min(from.u, to.u), hi = std::max(from.u, to.u);
            const double r = (q.u - p.u) / (q.v - p.v);
            const double at = p.u + (d - p.v) * r;
            if (!(at >= lo && at < hi)) continue;
            c.u = at;
            c.v = d;
            c.t = (d - a.v) / (b.v - a.v);
            c.tieVertical = b.u - a.u > 0 ? 1 : 0;
            c.entering = side == 0 ? b.v >= d : b.v < d;
            c.pos = perimeter(side, at, d);
            c.e1 = side == 0 ? 1.0 : -1.0;
            c.e2 = side == 0 ? -r : r;
          } else {
            const double d = from.u;
            if ((a.u >= d) == (b.u >= d)) continue;
            const double lo = std::min(from.v, to.v), hi = std::max(from.v, to.v);
            const double sl = (q.v - p.v) / (q.u - p.u);
            const double at = p.v + (d - p.u) * sl;
            const bool aboveLo = at > lo || (at == lo && sl <= 0.0);
            const bool belowHi = at < hi || (at == hi && sl > 0.0);
            if (!aboveLo || !belowHi) continue;
            c.u = d;
            c.v = at;
            c.t = (d - a.u) / (b.u - a.u);
            c.tieVertical = b.u - a.u > 0 ? 0 : 1;
            c.entering = side == 1 ? b.u < d : b.u >= d;
            c.pos = perimeter(side, d, at);
            c.e1 = side == 1 ? -sl : sl;
            c.e2 = side == 1 ? 1.0 : -1.0;
          }
          // The crossing's number: a vertex it falls on, else one shared by both cells of the side.
          if (c.u == a.u && c.v == a.v)
            c.id = a.id;
          else if (c.u == b.u && c.v == b.v)
            c.id = b.id;
          else if (c.u == from.u && c.v == from.v)
            c.id = from.id;
          else if (c.u == to.u && c.v == to.v)
            c.id = to.id;
          else {
            const auto key = std::make_tuple(c.loop, c.segment, std::min(from.id, to.id), std::max(from.id, to.id));
            const auto found = crossingIds.find(key);
            c.id = found != crossingIds.end() ? found->second : (crossingIds[key] = newVertex(c.u, c.v));
          }
          crossings.push_back(c);
        }
      }
      if (crossings.size() == before) {
        const Vertex &first = loop.points.front();
        if (first.u >= u0 && first.u < u1 && first.v >= v0 && first.v < v1) wholeLoops.push_back(static_cast<int>(l));
      }
    }
    // Islands wholly inside the leaf (counter-clockwise loops) add their own area.
    for (int l : wholeLoops)
      if (twiceArea(loops[l].points) > 0.0 && (status = clip(loops[l].points)) != ST_OK) return status;
    if (crossings.empty()) {
      if (!insideRegion(node->u, node->v, loops)) return ST_OK;
      ElemArray *whole = nullptr;
      status = arrayCreateElem(sizeof(int), 18, 18, &whole);
      int made = 0;
      if (status == ST_OK) status = QTREETriangulateLeaf(node, &made, whole);
      if (status == ST_OK) {
        const int *t = static_cast<const int *>(whole->data);
        corners->insert(corners->end(), t, t + whole->count);
      }
      arrayFree(whole);
      return status;
    }
    if (crossings.size() % 2 != 0) return STATUS_ERR(ST_TRIM_MISMATCH);
    // Pair every entry with the exit that follows it along its loop.
    std::vector<int> order(crossings.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
      return crossings[x].loop != crossings[y].loop ? crossings[x].loop < crossings[y].loop
                                                    : alongLoop(crossings[x], crossings[y]);
    });
    for (size_t i = 0; i < order.size();) {
      size_t j = i;
      while (j < order.size() && crossings[order[j]].loop == crossings[order[i]].loop) ++j;
      for (size_t k = i; k < j; ++k) {
        const int next = order[k + 1 < j ? k + 1 : i];
        if (crossings[order[k]].entering) {
          if (crossings[next].entering) return STATUS_ERR(ST_TRIM_MISMATCH);
          crossings[order[k]].partner = next;
        }
      }
      i = j;
    }
    std::vector<int> around(order);
    std::sort(around.begin(), around.end(), [&](int x, int y) { return alongBoundary(crossings[x], crossings[y]); });
    std::vector<int> rank(crossings.size());
    for (size_t i = 0; i < around.size(); ++i) rank[around[i]] = static_cast<int>(i);
    std::vector<bool> used(crossings.size(), false);
    for (int start : around) {
      if (!crossings[start].entering || used[start]) continue;
      std::vector<Vertex> polygon;
      int current = start;
      for (size_t guard = 0; guard <= crossings.size(); ++guard) {
        const Crossing &in = crossings[current];
        used[current] = true;
        const int exitIndex = in.partner;
        const Crossing &out = crossings[exitIndex];
        polygon.push_back(Vertex{in.u, in.v, in.id});
        // Loop points after the entry up to the exit's segment.
        const Loop &loop = loops[in.loop];
        const int n = static_cast<int>(loop.points.size());
        int s = in.segment;
        const bool sameSegmentAhead = out.segment == in.segment && alongLoop(in, out);
        if (!sameSegmentAhead) {
          do {
            s = (s + 1) % n;
            polygon.push_back(loop.points[s]);
          } while (s != out.segment);
        }
        polygon.push_back(Vertex{out.u, out.v, out.id});
        // Along the boundary to the next crossing, which must be an entry.
        const int next = around[(rank[exitIndex] + 1) % around.size()];
        const Crossing &nc = crossings[next];
        // Places counted on from the exit's, once round.
        const auto exitPlace = std::make_tuple(out.pos, out.e1, out.e2);
        auto onward = [&](double pos, double e1, double e2) {
          return std::make_tuple(std::make_tuple(pos, e1, e2) > exitPlace ? pos : pos + perimeterLength, e1, e2);
        };
        const auto stop = onward(nc.pos, nc.e1, nc.e2);
        std::vector<std::pair<double, int>> passed;
        for (size_t i = 0; i < boundary.size(); ++i) {
          const auto place = onward(places[i], 0.0, 0.0);
          if (place < stop) passed.emplace_back(std::get<0>(place), static_cast<int>(i));
        }
        std::sort(passed.begin(), passed.end());
        for (const auto &entry : passed) polygon.push_back(boundary[entry.second]);
        if (!nc.entering) return STATUS_ERR(ST_TRIM_MISMATCH);
        if (next == start) break;
        if (used[next]) return STATUS_ERR(ST_TRIM_MISMATCH);
        current = next;
      }
      status = clip(polygon);
      if (status != ST_OK) return status;
    }
    return ST_OK;
  }
};

// Mends T-junctions on cell sides. A loop point on a leaf's side can end the pieces of one leaf
// there while the leaf across meshes that side whole (a loop along a cell line); the side piece
// is then used by one triangle, with the point inside it. That triangle is split at the point, until no side piece
// used once holds a vertex of another such piece. Cell sides run along u or v and the vertices
// on them share their coordinates exactly, so the test is exact.
void mendSideJunctions(const std::vector<QuadtreeUV> &table, std::vector<int> *corners) {
  auto key = [](int a, int b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32) |
           static_cast<uint32_t>(std::max(a, b));
  };
  // Triangles without area (the ear clipper leaves them along slivers of no width) join no
  // sides: they go first, or they would hide the junctions.
  std::vector<int> kept;
  for (size_t t = 0; t < corners->size(); t += 3) {
    const QuadtreeUV &a = table[(*corners)[t]], &b = table[(*corners)[t + 1]], &c = table[(*corners)[t + 2]];
    if ((b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u) != 0.0)
      kept.insert(kept.end(), corners->begin() + static_cast<std::ptrdiff_t>(t),
                  corners->begin() + static_cast<std::ptrdiff_t>(t) + 3);
  }
  corners->swap(kept);
  // Each pass splits at least one triangle per remaining junction; a side holds few of them.
  for (int pass = 0; pass < kMaxJunctionPasses; ++pass) {
    std::unordered_map<uint64_t, int> uses;
    for (size_t t = 0; t < corners->size(); t += 3)
      for (int e = 0; e < 3; ++e) ++uses[key((*corners)[t + e], (*corners)[t + (e + 1) % 3])];
    // Vertices of edges used once, by their u and by their v.
    std::unordered_map<double, std::vector<int>> byU, byV;
    for (size_t t = 0; t < corners->size(); t += 3)
      for (int e = 0; e < 3; ++e) {
        const int a = (*corners)[t + e], b = (*corners)[t + (e + 1) % 3];
        if (uses[key(a, b)] != 1) continue;
        for (int x : {a, b}) {
          byU[table[x].u].push_back(x);
          byV[table[x].v].push_back(x);
        }
      }
    bool split = false;
    const size_t count = corners->size();
    for (size_t t = 0; t < count; t += 3) {
      for (int e = 0; e < 3; ++e) {
        const int a = (*corners)[t + e], b = (*corners)[t + (e + 1) % 3], c = (*corners)[t + (e + 2) % 3];
        if (uses[key(a, b)] != 1) continue;
        const QuadtreeUV &pa = table[a], &pb = table[b];
        int inside = -1;
        if (pa.u == pb.u) {
          for (int x : byU[pa.u])
            if (table[x].v > std::min(pa.v, pb.v) && table[x].v < std::max(pa.v, pb.v)) inside = x;
        } else if (pa.v == pb.v) {
          for (int x : byV[pa.v])
            if (table[x].u > std::min(pa.u, pb.u) && table[x].u < std::max(pa.u, pb.u)) inside = x;
        }
        if (inside < 0) continue;
        // (a, b, c) becomes (a, inside, c) and (inside, b, c), turned the same way.
        (*corners)[t] = a;
        (*corners)[t + 1] = inside;
        (*corners)[t + 2] = c;
        corners->insert(corners->end(), {inside, b, c});
        split = true;
        break;
      }
    }
    if (!split) return;
  }
}

// The loops of the list rounded to single precision, without repeated points, oriented so that
// loops nested at an even depth run counter-clockwise and the others clockwise; points numbered
// after the tree's vertices (a point on a tree vertex takes its number).
int loopsOf(TraceList trims, std::vector<QuadtreeUV> *table, std::vector<Loop> *out) {
  std::map<std::pair<double, double>, int> known;
  for (size_t i = 0; i < table->size(); ++i) known.emplace(std::make_pair((*table)[i].u, (*table)[i].v), static_cast<int>(i));
  bslistForEach<TraceListNode>(trims, [&](TraceListNode *node) {
    if (node->trace == nullptr || node->trace->used == nullptr) return;
    Loop loop{};
    const RingNode *first = static_cast<const RingNode *>(node->trace->used);
    const RingNode *n = first;
    do {
      const auto *tp = static_cast<const TracePoint *>(n->data);
      const Vertex p{single(tp->x), single(tp->y), -1};
      if (std::isfinite(p.u) && std::isfinite(p.v) &&
          (loop.points.empty() || loop.points.back().u != p.u || loop.points.back().v != p.v))
        loop.points.push_back(p);
      n = n->next;
    } while (n != first);
    while (loop.points.size() > 1 && loop.points.front().u == loop.points.back().u &&
           loop.points.front().v == loop.points.back().v)
      loop.points.pop_back();
    if (loop.points.size() < 3 || twiceArea(loop.points) == 0.0) return;
    out->push_back(std::move(loop));
  });
  for (Loop &loop : *out) {
    loop.minU = loop.maxU = loop.points[0].u;
    loop.minV = loop.maxV = loop.points[0].v;
    for (const Vertex &p : loop.points) {
      loop.minU = std::min(loop.minU, p.u);
      loop.maxU = std::max(loop.maxU, p.u);
      loop.minV = std::min(loop.minV, p.v);
      loop.maxV = std::max(loop.maxV, p.v);
    }
  }
  std::vector<int> depth(out->size(), 0);
  for (size_t i = 0; i < out->size(); ++i)
    for (size_t j = 0; j < out->size(); ++j)
      if (i != j && rayCrossings((*out)[i].points[0].u, (*out)[i].points[0].v, (*out)[j]) % 2 == 1) ++depth[i];
  for (size_t i = 0; i < out->size(); ++i) {
    Loop &loop = (*out)[i];
    if ((twiceArea(loop.points) > 0.0) != (depth[i] % 2 == 0)) std::reverse(loop.points.begin(), loop.points.end());
    for (Vertex &p : loop.points) {
      const auto found = known.find({p.u, p.v});
      if (found != known.end()) {
        p.id = found->second;
      } else {
        table->push_back(QuadtreeUV{p.u, p.v});
        p.id = static_cast<int>(table->size()) - 1;
        known.emplace(std::make_pair(p.u, p.v), p.id);
      }
    }
  }
  return ST_OK;
}

}  // namespace

int NLIBStrokeMeshTrimmedQuadtree(const char *name, const NlibSurface *surface, TraceList trims, QuadtreeNode *root,
                                  Mesh **out) {
  if (name == nullptr || surface == nullptr || surface->surface == nullptr || root == nullptr || out == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  if (trims == nullptr) return STATUS_ERR(ST_NULL_REF);
  int status = QTREEBalance(root);
  int count = 0;
  ElemArray *uv = nullptr;
  if (status == ST_OK) status = QTREENumberVertices(root, &count, &uv);
  if (status != ST_OK) return status;
  try {
    std::vector<QuadtreeUV> table(static_cast<QuadtreeUV *>(uv->data), static_cast<QuadtreeUV *>(uv->data) + count);
    arrayFree(uv);
    // Single precision for the tree's vertices too, so that cell sides and loops meet alike.
    for (QuadtreeUV &p : table) p = QuadtreeUV{single(p.u), single(p.v)};
    std::vector<Loop> loops;
    status = loopsOf(trims, &table, &loops);
    std::vector<int> corners;
    Mesher mesher{loops, &table, {}, &corners};
    BsList leaves = nullptr;
    if (status == ST_OK) status = QTREECollectLeaves(root, &leaves);
    if (status == ST_OK) {
      for (auto *record : bslistRecords<QuadtreeListNode>(leaves)) {
        status = mesher.leaf(record->node);
        if (status != ST_OK) break;
      }
    }
    bslistFreeAll(&leaves);
    if (status != ST_OK) return status;
    if (corners.empty()) return STATUS_ERR(ST_FAILURE);
    mendSideJunctions(table, &corners);
    // Only the vertices the triangles use go into the mesh, renumbered in order of first use.
    std::vector<int> renumber(table.size(), -1);
    std::vector<int> used;
    for (int &c : corners) {
      if (renumber[c] < 0) {
        renumber[c] = static_cast<int>(used.size());
        used.push_back(c);
      }
      c = renumber[c];
    }
    auto *block = static_cast<MeshVertex *>(std::calloc(used.size(), sizeof(MeshVertex)));
    if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    for (size_t i = 0; i < used.size(); ++i) {
      NkPoint p[3];
      double u = table[used[i]].u, v = table[used[i]].v;
      if ((N_surevn(surface->surface, u, v, 0, p) & 0xFFFF) != 0 &&
          (NlibInterfaceClampParameter(surface->surface, &u, &v) != ST_OK ||
           (N_surevn(surface->surface, u, v, 0, p) & 0xFFFF) != 0)) {
        std::free(block);
        return STATUS_ERR(ST_KERNEL_FAILURE);
      }
      block[i].position = Point3{p[0].x, p[0].y, p[0].z};
    }
    ElemArray *indexes = nullptr;
    status = arrayCreateElem(sizeof(int), static_cast<int>(corners.size()), 3, &indexes);
    for (size_t i = 0; status == ST_OK && i < corners.size(); ++i) status = arrayAppendElem(&corners[i], indexes);
    Mesh *mesh = nullptr;
    if (status == ST_OK)
      status = MESHFaceSetBuildMeshFromIndexes(name, indexes, static_cast<int>(used.size()), &block, &mesh);
    std::free(block);
    arrayFree(indexes);
    if (status != ST_OK) return status;
    *out = mesh;
    return ST_OK;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}
