// Comparison of a mesh with a part: the signed distance of every vertex to the part's triangles,
// found through a bounding-volume tree, and its band for a tolerance.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "platform/simkit/simkit.h"

namespace {

// Triangles per leaf of the tree.
constexpr size_t kLeafSize = 4;
// Distances within this fraction of the part's size count as equal when two triangles share the
// nearest point; the one the query point faces most squarely then gives the sign.
constexpr double kTieFraction = 1e-9;

struct V3 {
  double x, y, z;
};

V3 operator-(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(const V3 &a, const V3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double s, const V3 &a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(const V3 &a, const V3 &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct Triangle {
  V3 a, b, c;
  V3 normal;   // unit, from the corner order
};

// Both children are set together, so testing left alone tells an inner node from a leaf. buildTree
// fills first and count for inner nodes too, with the whole range below them.
struct Node {
  V3 lo, hi;
  int32_t left = -1, right = -1;   // children; -1 for a leaf
  int32_t first = 0, count = 0;    // triangles of a leaf
};

// The point of the triangle nearest to p (regions of the corners, edges and face in turn).
V3 closestOnTriangle(const V3 &p, const Triangle &t) {
  // The values d1 to d6 project the offsets from the three corners onto the edges ab and ac. The
  // region tests need only their signs and products, so nothing is divided until the region is
  // known.
  const V3 ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return t.a;
  const V3 bp = p - t.b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return t.b;
  const double vc = d1 * d4 - d3 * d2;
  // vc <= 0 puts p on the outer side of ab, and d1 - d3 is the squared length of ab. With a
  // (0,0,0), b (4,0,0), c (0,4,0) and p (1,-2,0), d1 is 4 and d3 is -12, so the fraction is 4/16
  // and the point (1,0,0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return t.a + (d1 / (d1 - d3)) * ab;
  const V3 cp = p - t.c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return t.c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return t.a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  // The two differences are the projections onto bc measured from b and from c; their sum is the
  // squared length of bc.
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return t.b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (t.c - t.b);
  // Only the face is left, and va, vb and vc weigh the corners. For the same triangle and p
  // (1,1,5) they are 128, 64 and 64, so the point is a + 0.25 ab + 0.25 ac = (1,1,0).
  const double denom = 1.0 / (va + vb + vc);
  return t.a + (vb * denom) * ab + (vc * denom) * ac;
}

// Zero inside the box, and never more than the squared distance to a triangle in it, which lets
// the search skip whole boxes. For a box from 0 to 2 on each axis and p (5,1,-1) it is 9 + 0 + 1 =
// 10.
double boxDistance2(const V3 &p, const Node &n) {
  auto gap = [](double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0); };
  const double dx = gap(p.x, n.lo.x, n.hi.x), dy = gap(p.y, n.lo.y, n.hi.y), dz = gap(p.z, n.lo.z, n.hi.z);
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Leaves refer to triangles by index range, so the triangles must keep the order buildTree leaves
// them in.
struct SimkitPart {
  std::vector<Triangle> triangles;
  std::vector<Node> nodes;   // the root first
  // A length, not a fraction; it is set from the root's box once the tree is built.
  double tie = 0.0;
};

namespace {

V3 centroid(const Triangle &t) { return (1.0 / 3.0) * (t.a + t.b + t.c); }

// Needs a box that starts inverted (lo at +infinity, hi at -infinity), so that the first point
// sets both ends.
void widen(Node *n, const V3 &p) {
  n->lo = {std::min(n->lo.x, p.x), std::min(n->lo.y, p.y), std::min(n->lo.z, p.z)};
  n->hi = {std::max(n->hi.x, p.x), std::max(n->hi.y, p.y), std::max(n->hi.z, p.z)};
}

// Splits the triangles at the median of their centres along the box's longest side, with an
// explicit stack of the ranges still to split.
void buildTree(SimkitPart *part) {
  struct Range {
    int32_t node, first, count;
  };
  part->nodes.reserve(2 * part->triangles.size() / kLeafSize + 2);
  part->nodes.push_back(Node{});
  std::vector<Range> todo{{0, 0, int32_t(part->triangles.size())}};
  while (!todo.empty()) {
    const Range r = todo.back();
    todo.pop_back();
    Node n;
    n.lo = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    n.hi = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int32_t i = r.first; i < r.first + r.count; ++i) {
      const Triangle &t = part->triangles[size_t(i)];
      widen(&n, t.a);
      widen(&n, t.b);
      widen(&n, t.c);
    }
    n.first = r.first;
    n.count = r.count;
    // A range that is split has at least 5 triangles, so both halves are non-empty even when all
    // centres coincide, and the splitting ends. A range of 9 gives 4 and 5, and the 5 then gives 2
    // and 3.
    if (size_t(r.count) > kLeafSize) {
      const V3 size = n.hi - n.lo;
      const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
      auto key = [axis](const Triangle &t) {
        const V3 c = centroid(t);
        return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
      };
      const auto begin = part->triangles.begin() + r.first;
      const int32_t half = r.count / 2;
      // Only partitions the range about its middle element, without a full sort. It moves
      // triangles within this node's range alone, so ranges already given to other nodes stay
      // valid.
      std::nth_element(begin, begin + half, begin + r.count,
                       [&](const Triangle &a, const Triangle &b) { return key(a) < key(b); });
      n.left = int32_t(part->nodes.size());
      n.right = n.left + 1;
      part->nodes.push_back(Node{});
      part->nodes.push_back(Node{});
      todo.push_back({n.left, r.first, half});
      todo.push_back({n.right, r.first + half, r.count - half});
    }
    // Stored by index at the end, since the push_back calls above may move the vector and would
    // invalidate a reference to the node.
    part->nodes[size_t(r.node)] = n;
  }
}

// The signed distance: the nearest triangle, and among triangles equally near the one whose
// normal is most nearly along the offset from the nearest point.
double signedDistance(const SimkitPart &part, const V3 &p) {
  double best = HUGE_VAL, bestCos = 0.0;
  // The braces make a stack of one entry, the root's index 0.
  std::vector<int32_t> stack{0};
  while (!stack.empty()) {
    const Node &n = part.nodes[size_t(stack.back())];
    stack.pop_back();
    // The tie is added so that a box just beyond the best distance is still opened: it may hold a
    // triangle sharing the nearest point that decides the sign. While best is infinite no box is
    // skipped.
    const double limit = best + part.tie;
    if (boxDistance2(p, n) > limit * limit) continue;
    if (n.left >= 0) {
      const Node &l = part.nodes[size_t(n.left)], &r = part.nodes[size_t(n.right)];
      // The nearer child last, so it is visited first.
      if (boxDistance2(p, l) <= boxDistance2(p, r)) {
        stack.push_back(n.right);
        stack.push_back(n.left);
      } else {
        stack.push_back(n.left);
        stack.push_back(n.right);
      }
      continue;
    }
    for (int32_t i = n.first; i < n.first + n.count; ++i) {
      const Triangle &t = part.triangles[size_t(i)];
      const V3 offset = p - closestOnTriangle(p, t);
      const double d = std::sqrt(dot(offset, offset));
      // A point on the triangle has no offset direction; cosine 0 then leaves the sign to other
      // tied triangles, or positive.
      const double cosine = d > 0.0 ? dot(offset, t.normal) / d : 0.0;
      // Nearer by more than the tie: the sign found so far belongs to a farther triangle and is
      // dropped with it.
      if (d < best - part.tie) {
        best = d;
        bestCos = cosine;
      } else if (d <= best + part.tie) {
        best = std::min(best, d);
        // The larger magnitude wins in either order of visiting. Two triangles at distance 2 with
        // cosines 0.9 and -0.2 give +2, though the second alone would give -2.
        if (std::fabs(cosine) > std::fabs(bestCos)) bestCos = cosine;
      }
    }
  }
  return bestCos < 0.0 ? -best : best;
}

// The node's data holds the bytes of a pointer, copied out with memcpy so that their alignment
// does not matter.
void *pointerOf(const RingNode *node) {
  void *p = nullptr;
  if (node != nullptr && node->data != nullptr) std::memcpy(&p, node->data, sizeof p);
  return p;
}

}  // namespace

int simkitPartCreate(const GeomSet *part, SimkitPart **out) {
  if (part == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *index = new (std::nothrow) SimkitPart;
  if (index == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  try {
    const auto *first = part->meshes != nullptr ? static_cast<const RingNode *>(part->meshes->used) : nullptr;
    const RingNode *node = first;
    // The ring closes on its first node, so the test comes after the step; tested beforehand, the
    // walk would end before the first mesh.
    if (node != nullptr) do {
        const auto *mesh = static_cast<const Mesh *>(pointerOf(node));
        for (int t = 0; mesh != nullptr && t < mesh->triangleCount; ++t) {
          const MeshTriangle &tri = mesh->triangles[t];
          MeshVertex *corners[3] = {};
          if ((tri.flags & MESH_TRIANGLE_DELETED) || meshGetTriangleCorners(&tri, corners) != ST_OK) continue;
          Triangle r;
          r.a = {corners[0]->position.x, corners[0]->position.y, corners[0]->position.z};
          r.b = {corners[1]->position.x, corners[1]->position.y, corners[1]->position.z};
          r.c = {corners[2]->position.x, corners[2]->position.y, corners[2]->position.z};
          const V3 n = cross(r.b - r.a, r.c - r.a);
          const double length = std::sqrt(dot(n, n));
          // The negated comparison also drops a NaN length. A triangle without area has no normal,
          // and a corner that is NaN or infinite cannot give a finite length, so the stored
          // corners are finite and the centres can be ordered.
          if (!(length > 0.0) || !std::isfinite(length)) continue;
          r.normal = (1.0 / length) * n;
          index->triangles.push_back(r);
        }
        node = node->next;
      } while (node != first);
    // Must come before buildTree: without triangles the root's box would stay inverted and the tie
    // would be meaningless.
    if (index->triangles.empty()) {
      delete index;
      return STATUS_ERR(ST_FAILURE);
    }
    buildTree(index);
    const Node &root = index->nodes.front();
    const V3 size = root.hi - root.lo;
    // A part with a box diagonal of 100 gets a tie of 1e-7.
    index->tie = std::max(kTieFraction * std::sqrt(dot(size, size)), 1e-300);
  } catch (const std::bad_alloc &) {
    delete index;
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *out = index;
  return ST_OK;
}

void simkitPartFree(SimkitPart **part) {
  if (part == nullptr) return;
  delete *part;
  *part = nullptr;
}

int simkitPartDistance(const SimkitPart *part, const Point3 *point, double *distance) {
  if (part == nullptr || point == nullptr || distance == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // The search keeps its stack in a vector, so even a query can run out of memory.
  try {
    *distance = signedDistance(*part, V3{point->x, point->y, point->z});
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

// The tests run upwards, so each needs only its upper limit. For a tolerance of 3, -3 is UNDER, -1
// and 1 are ON, 3 is OVER and 3.5 is EXCESS. A NaN distance fails every test and ends as EXCESS.
int32_t simkitBandOf(double distance, double tolerance) {
  if (distance < -tolerance) return SIMKIT_BAND_GOUGE;
  if (distance < -tolerance / 3) return SIMKIT_BAND_UNDER;
  if (distance <= tolerance / 3) return SIMKIT_BAND_ON;
  if (distance <= tolerance) return SIMKIT_BAND_OVER;
  return SIMKIT_BAND_EXCESS;
}

int simkitCompareMesh(const Mesh *mesh, const SimkitPart *part, double tolerance, double *distances,
                      int32_t *bands) {
  if (mesh == nullptr || part == nullptr || !std::isfinite(tolerance) || !(tolerance > 0.0))
    return STATUS_ERR(ST_BAD_ARGS);
  try {
    // Deleted vertices still take their entry, so the arrays stay indexed by vertex number. When
    // memory runs out, the entries written so far remain.
    for (int v = 0; v < mesh->vertexCount; ++v) {
      const MeshVertex &vertex = mesh->vertices[v];
      double d = 0.0;
      int32_t band = -1;
      if (!(vertex.flags & MESH_VERTEX_DELETED)) {
        d = signedDistance(*part, V3{vertex.position.x, vertex.position.y, vertex.position.z});
        band = simkitBandOf(d, tolerance);
      }
      if (distances != nullptr) distances[v] = d;
      if (bands != nullptr) bands[v] = band;
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}
