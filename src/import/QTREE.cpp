/*
 * Builds a tree of rectangular cells over a (u, v) range, refines it and turns its leaves into
 * triangles. A one-way split stores each half in two child slots, so every walk over the children
 * skips repeated pointers, and neighbours are found through the parent links. The usual order is
 * to create the root, refine it by splits or round loops, balance it, number the vertices and then
 * triangulate. Triangulation reads the numbers left in the leaf corners and refuses a side with
 * more than two leaves across, so any later split calls for balancing and numbering again.
 */
#include "import/QTREE.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/status.h"
#include "core/ring.h"

namespace {

constexpr double kHoldMargin = 1e-6;      // a cell holds a loop's box within this margin
constexpr int kMaxLoopSplits = 48;        // splits spent on one loop at most
// These are the direction codes of the public split calls; QTREESplitAt checks its argument as a
// range from the first to the last, so they must stay consecutive.
constexpr int kSplitU = 0, kSplitV = 1, kSplitBoth = 2;

int quadrantOf(int pu, int pv) {
  // Indexed [pu][pv] with 0 for left or bottom and 1 for right or top; quadrants run
  // counter-clockwise, hence (0, 1) is 3 and (1, 1) is 2.
  static const int kQuadrant[2][2] = {{0, 3}, {1, 2}};
  return kQuadrant[pu][pv];
}

QuadtreeNode *childAt(const QuadtreeNode *n, int pu, int pv) { return n->children[quadrantOf(pu, pv)]; }

// The position of a child in its parent: 0 left / 1 right, 0 bottom / 1 top.
int positionU(const QuadtreeNode *n, const QuadtreeNode *parent) {
  // The position means something only along an axis the parent is split in. The upper half of a v
  // split fills slots 2 and 3 and gives 1 here, but childAt then finds the same half for either
  // pu.
  return (n == parent->children[1] || n == parent->children[2]) && n != parent->children[0] ? 1 : 0;
}
int positionV(const QuadtreeNode *n, const QuadtreeNode *parent) {
  return (n == parent->children[2] || n == parent->children[3]) && n != parent->children[0] ? 1 : 0;
}

QuadtreeNode *newNode() {
  // Zeroed memory makes the node a leaf, with null children and w at 0; the nodes must be released
  // with free, not delete.
  auto *n = static_cast<QuadtreeNode *>(std::calloc(1, sizeof(QuadtreeNode)));
  if (n != nullptr)
    for (int &c : n->corners) c = -1;
  return n;
}

// A child over [u0, u1] x [v0, v1].
QuadtreeNode *childOver(QuadtreeNode *parent, double u0, double u1, double v0, double v1) {
  QuadtreeNode *c = newNode();
  if (c == nullptr) return nullptr;
  c->u = (u0 + u1) / 2.0;
  c->v = (v0 + v1) / 2.0;
  c->left = c->right = (u1 - u0) / 2.0;
  c->down = c->up = (v1 - v0) / 2.0;
  c->parent = parent;
  return c;
}

double cellU0(const QuadtreeNode *n) { return n->u - n->left; }
double cellU1(const QuadtreeNode *n) { return n->u + n->right; }
double cellV0(const QuadtreeNode *n) { return n->v - n->down; }
double cellV1(const QuadtreeNode *n) { return n->v + n->up; }

// Children of a split at (su, sv); the cell's own centre stays where it was asked to split.
int splitCell(int direction, double su, double sv, QuadtreeNode *n) {
  // The bounds are taken before u, v and the half extents change, as they are derived from them.
  const double u0 = cellU0(n), u1 = cellU1(n), v0 = cellV0(n), v1 = cellV1(n);
  QuadtreeNode *made[4] = {};
  int count = 0;
  if (direction == kSplitU) {
    made[0] = childOver(n, u0, su, v0, v1);
    made[1] = childOver(n, su, u1, v0, v1);
    count = 2;
  } else if (direction == kSplitV) {
    made[0] = childOver(n, u0, u1, v0, sv);
    made[1] = childOver(n, u0, u1, sv, v1);
    count = 2;
  } else {
    made[0] = childOver(n, u0, su, v0, sv);
    made[1] = childOver(n, su, u1, v0, sv);
    made[2] = childOver(n, su, u1, sv, v1);
    made[3] = childOver(n, u0, su, sv, v1);
    count = 4;
  }
  // The cell is still unchanged at this point, so after a failed allocation it remains a usable
  // leaf. Freeing the unused null slots does nothing.
  for (int i = 0; i < count; ++i)
    if (made[i] == nullptr) {
      for (QuadtreeNode *m : made) std::free(m);
      return STATUS_ERR(ST_NO_MEMORY);
    }
  if (direction == kSplitU) {
    n->children[0] = n->children[3] = made[0];
    n->children[1] = n->children[2] = made[1];
    // The split line becomes the centre and the half extents turn unequal, which keeps the bounds.
    // A cell over [0, 10] split at 3 gets u 3, left 3 and right 7, while its children are centred
    // at 1.5 and 6.5.
    n->u = su;
    n->left = su - u0;
    n->right = u1 - su;
  } else if (direction == kSplitV) {
    n->children[0] = n->children[1] = made[0];
    n->children[3] = n->children[2] = made[1];
    n->v = sv;
    n->down = sv - v0;
    n->up = v1 - sv;
  } else {
    for (int i = 0; i < 4; ++i) n->children[i] = made[i];
    n->u = su;
    n->left = su - u0;
    n->right = u1 - su;
    n->v = sv;
    n->down = sv - v0;
    n->up = v1 - sv;
  }
  return ST_OK;
}

int appendNode(QuadtreeNode *node, BsList *list) {
  auto *record = bslistNewRecord<QuadtreeListNode>();
  if (record == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  record->node = node;
  return bslistAppend(record, list);
}

void collectLeaves(const QuadtreeNode *n, std::vector<QuadtreeNode *> *out) {
  if (QTREEIsLeaf(n)) {
    out->push_back(const_cast<QuadtreeNode *>(n));
    return;
  }
  for (int q = 0; q < 4; ++q) {
    // A u split holds its halves as a, b, b, a and a v split as a, a, b, b; without this test each
    // half would be collected twice.
    bool repeated = false;
    for (int p = 0; p < q; ++p) repeated = repeated || n->children[p] == n->children[q];
    if (!repeated) collectLeaves(n->children[q], out);
  }
}

// Leaves of the subtree of `n` that touch its side `touching` (the side facing the cell across),
// in order along the asking cell's side `side`.
void sideLeaves(int side, const QuadtreeNode *n, std::vector<QuadtreeNode *> *out) {
  if (QTREEIsLeaf(n)) {
    out->push_back(const_cast<QuadtreeNode *>(n));
    return;
  }
  // For side 0 the cell below is asked for its upper children, 3 and then 2, which runs left to
  // right as side 0 does. For side 1 these are 0 and 3, from bottom to top. If both slots hold one
  // half, it is visited once.
  const QuadtreeNode *first = n->children[(side + 3) % 4];
  const QuadtreeNode *second = n->children[(side + 2) % 4];
  sideLeaves(side, first, out);
  if (second != first) sideLeaves(side, second, out);
}

std::vector<QuadtreeNode *> neighbourLeaves(int side, const QuadtreeNode *n) {
  std::vector<QuadtreeNode *> leaves;
  // No neighbour at the border and a larger leaf across both give an empty list, so callers cannot
  // tell the two apart here.
  const QuadtreeNode *r = QTREEFindNeighbour(side, n);
  if (r != nullptr) sideLeaves(side, r, &leaves);
  return leaves;
}

std::vector<QuadtreeNode *> leavesOf(const QuadtreeNode *root) {
  std::vector<QuadtreeNode *> leaves;
  collectLeaves(root, &leaves);
  return leaves;
}

}  // namespace

int QTREECreateRoot(double u0, double u1, double v0, double v1, QuadtreeNode **out) {
  // Written as negated comparisons so that a NaN bound is rejected as well.
  if (out == nullptr || !(u1 > u0) || !(v1 > v0)) return STATUS_ERR(ST_BAD_ARGS);
  QuadtreeNode *root = childOver(nullptr, u0, u1, v0, v1);
  if (root == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  *out = root;
  return ST_OK;
}

int QTREESplit(int direction, QuadtreeNode *leaf) {
  if (leaf == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  return QTREESplitAt(direction, leaf->u, leaf->v, leaf);
}

int QTREESplitAt(int direction, double su, double sv, QuadtreeNode *leaf) {
  if (leaf == nullptr || !QTREEIsLeaf(leaf) || direction < kSplitU || direction > kSplitBoth)
    return STATUS_ERR(ST_BAD_ARGS);
  // Only the value along a split axis is checked; sv is ignored for a split in u and su for one in
  // v. A value on the cell's edge is refused, since it would make a child of zero width.
  if (direction != kSplitV && !(su > cellU0(leaf) && su < cellU1(leaf))) return STATUS_ERR(ST_BAD_ARGS);
  if (direction != kSplitU && !(sv > cellV0(leaf) && sv < cellV1(leaf))) return STATUS_ERR(ST_BAD_ARGS);
  return splitCell(direction, su, sv, leaf);
}

// Splitting fills all four slots at once, so the first one is enough to tell. Null gives 0, like a
// split node.
int QTREEIsLeaf(const QuadtreeNode *node) { return node != nullptr && node->children[0] == nullptr ? 1 : 0; }

// True for a four-way split as well, as is QTREEIsSplitInV; a split in u only is one where the
// other function gives 0.
int QTREEIsSplitInU(const QuadtreeNode *node) {
  return node != nullptr && !QTREEIsLeaf(node) && node->children[0] != node->children[1] &&
                 node->children[2] != node->children[3]
             ? 1
             : 0;
}

int QTREEIsSplitInV(const QuadtreeNode *node) {
  return node != nullptr && !QTREEIsLeaf(node) && node->children[3] != node->children[0] &&
                 node->children[1] != node->children[2]
             ? 1
             : 0;
}

QuadtreeNode *QTREEChild(int quadrant, const QuadtreeNode *node) {
  if (node == nullptr || quadrant < 0 || quadrant > 3) return nullptr;
  return node->children[quadrant];
}

int QTREECorner(int corner, const QuadtreeNode *node, Point3 *out) {
  if (node == nullptr || out == nullptr || corner < 0 || corner > 3) return STATUS_ERR(ST_BAD_ARGS);
  out->x = corner == 0 || corner == 3 ? node->u - node->left : node->u + node->right;
  out->y = corner == 0 || corner == 1 ? node->v - node->down : node->v + node->up;
  out->z = 0.0;
  return ST_OK;
}

QuadtreeNode *QTREEFindNeighbour(int side, const QuadtreeNode *node) {
  if (node == nullptr || node->parent == nullptr || side < 0 || side > 3) return nullptr;
  // A side facing the sibling is answered within the parent. Otherwise the side lies on the
  // parent's own border, so the parent's neighbour is found first and then descended to the part
  // opposite this node.
  const QuadtreeNode *p = node->parent;
  const int pu = positionU(node, p), pv = positionV(node, p);
  const bool acrossV = side == 0 || side == 2;       // the side is crossed by moving in v
  if (acrossV ? QTREEIsSplitInV(p) : QTREEIsSplitInU(p)) {
    // Inner side: the sibling.
    if (side == 0 && pv == 1) return childAt(p, pu, 0);
    if (side == 2 && pv == 0) return childAt(p, pu, 1);
    if (side == 1 && pu == 0) return childAt(p, 1, pv);
    if (side == 3 && pu == 1) return childAt(p, 0, pv);
  }
  QuadtreeNode *r = QTREEFindNeighbour(side, p);
  if (r == nullptr) return nullptr;
  // If the parent is not divided along this side, the node's side is the parent's whole side and
  // the parent's neighbour already matches it.
  const bool otherSplit = acrossV ? QTREEIsSplitInU(p) : QTREEIsSplitInV(p);
  if (!otherSplit) return r;
  // The near side of r faces us: top for side 0, left for side 1, bottom for side 2, right for 3.
  while (!QTREEIsLeaf(r)) {
    // A cell divided along the side yields the child at the same position as the node. One divided
    // only the other way is replaced by its near half, and the search goes on there.
    switch (side) {
      case 0:
        if (QTREEIsSplitInU(r)) return childAt(r, pu, 1);
        r = childAt(r, 0, 1);
        break;
      case 2:
        if (QTREEIsSplitInU(r)) return childAt(r, pu, 0);
        r = childAt(r, 0, 0);
        break;
      case 1:
        if (QTREEIsSplitInV(r)) return childAt(r, 0, pv);
        r = childAt(r, 0, 0);
        break;
      default:
        if (QTREEIsSplitInV(r)) return childAt(r, 1, pv);
        r = childAt(r, 1, 0);
        break;
    }
  }
  // Reached when r is or becomes a leaf before being divided along the side: it spans the parent's
  // whole side and is larger than the node.
  return nullptr;
}

int QTREELeafNeighbours(int side, const QuadtreeNode *node, BsList *out) {
  if (node == nullptr || out == nullptr || side < 0 || side > 3) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  // The list that *out held before is not freed, only replaced; on failure the records made so far
  // are freed.
  for (QuadtreeNode *leaf : neighbourLeaves(side, node)) {
    const int status = appendNode(leaf, out);
    if (status != ST_OK) {
      bslistFreeAll(out);
      return status;
    }
  }
  return ST_OK;
}

int QTREECountNeighbours(int side, const QuadtreeNode *node, int *out) {
  if (node == nullptr || out == nullptr || side < 0 || side > 3) return STATUS_ERR(ST_BAD_ARGS);
  *out = static_cast<int>(neighbourLeaves(side, node).size());
  return ST_OK;
}

int QTREECountNodes(const QuadtreeNode *root, int *out) {
  if (root == nullptr || root->parent != nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int count = 0;
  // An explicit stack takes the place of recursion; inner nodes and leaves both count, so a root
  // split in u gives 3.
  std::vector<const QuadtreeNode *> stack{root};
  while (!stack.empty()) {
    const QuadtreeNode *n = stack.back();
    stack.pop_back();
    ++count;
    if (QTREEIsLeaf(n)) continue;
    for (int q = 0; q < 4; ++q) {
      bool repeated = false;
      for (int p = 0; p < q; ++p) repeated = repeated || n->children[p] == n->children[q];
      if (!repeated) stack.push_back(n->children[q]);
    }
  }
  *out = count;
  return ST_OK;
}

int QTREECollectLeaves(const QuadtreeNode *root, BsList *out) {
  if (root == nullptr || root->parent != nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  for (QuadtreeNode *leaf : leavesOf(root)) {
    const int status = appendNode(leaf, out);
    if (status != ST_OK) {
      bslistFreeAll(out);
      return status;
    }
  }
  return ST_OK;
}

int QTREEBalance(QuadtreeNode *root) {
  if (root == nullptr || root->parent != nullptr) return STATUS_ERR(ST_BAD_ARGS);
  bool split = true;
  // A split can put more leaves across a cell that was already checked, so passes over all leaves
  // repeat until one makes no split.
  while (split) {
    split = false;
    std::vector<QuadtreeNode *> work = leavesOf(root);
    // Children are appended to the list while it is walked, so the loop goes by index; iterators
    // would not survive a reallocation.
    for (size_t i = 0; i < work.size(); ++i) {
      QuadtreeNode *leaf = work[i];
      const bool balancedV = neighbourLeaves(0, leaf).size() <= 2 && neighbourLeaves(2, leaf).size() <= 2;
      const bool balancedU = neighbourLeaves(1, leaf).size() <= 2 && neighbourLeaves(3, leaf).size() <= 2;
      if (balancedU && balancedV) continue;
      // Too many leaves on the bottom or top side: halve those sides with a split in u.
      const int direction = balancedU ? kSplitU : balancedV ? kSplitV : kSplitBoth;
      // A failure returns with the splits made so far kept; the tree stays valid but may be
      // unbalanced.
      const int status = splitCell(direction, leaf->u, leaf->v, leaf);
      if (status != ST_OK) return status;
      split = true;
      for (int q = 0; q < 4; ++q) {
        bool repeated = false;
        for (int p = 0; p < q; ++p) repeated = repeated || leaf->children[p] == leaf->children[q];
        if (!repeated) work.push_back(leaf->children[q]);
      }
    }
  }
  return ST_OK;
}

int QTREENumberVertices(QuadtreeNode *root, int *count, ElemArray **uv) {
  if (root == nullptr || root->parent != nullptr || count == nullptr || uv == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  const std::vector<QuadtreeNode *> leaves = leavesOf(root);
  // Old numbers are cleared first, as any number from 0 up counts as already given in the loop
  // below.
  for (QuadtreeNode *leaf : leaves)
    for (int &c : leaf->corners) c = -1;
  ElemArray *table = nullptr;
  int status = arrayCreateElem(sizeof(QuadtreeUV), 2 * static_cast<int>(leaves.size()), 0, &table);
  if (status != ST_OK) return status;
  table->growBy = table->capacity;
  int next = 0;
  for (QuadtreeNode *leaf : leaves) {
    std::vector<QuadtreeNode *> sides[4];
    for (int s = 0; s < 4; ++s) sides[s] = neighbourLeaves(s, leaf);
    for (int k = 0; k < 4; ++k) {
      // Corner k ends side k - 1 and starts side k. The leaves that may share it are therefore the
      // last one across the former and the first one across the latter.
      const std::vector<QuadtreeNode *> &before = sides[(k + 3) % 4];
      const std::vector<QuadtreeNode *> &after = sides[k];
      // For corner 1, the lower right, the last leaf below touches it with its corner 2 and the
      // first leaf on the right with its corner 0.
      int32_t *inBefore = before.empty() ? nullptr : &before.back()->corners[(k + 1) % 4];
      int32_t *inAfter = after.empty() ? nullptr : &after.front()->corners[(k + 3) % 4];
      int number = leaf->corners[k];
      if (number < 0) {
        if (inBefore != nullptr && *inBefore >= 0)
          number = *inBefore;
        else if (inAfter != nullptr && *inAfter >= 0)
          number = *inAfter;
        else {
          Point3 p;
          QTREECorner(k, leaf, &p);
          const QuadtreeUV entry{p.x, p.y};
          status = arrayAppendElem(&entry, table);
          if (status != ST_OK) {
            arrayFree(table);
            return status;
          }
          // Numbers rise in step with the appended entries, so a vertex number is also its index
          // in the table.
          number = next++;
        }
        leaf->corners[k] = number;
      }
      // Passing the number on lets a leaf visited later reuse it, also one that meets this leaf
      // only at the corner and is reached through a leaf in between.
      if (inBefore != nullptr) *inBefore = number;
      if (inAfter != nullptr) *inAfter = number;
    }
  }
  *count = next;
  *uv = table;
  return ST_OK;
}

int QTREEMidSideVertices(const QuadtreeNode *leaf, int *mask, int numbers[4]) {
  if (leaf == nullptr || mask == nullptr || numbers == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *mask = 0;
  for (int i = 0; i < 4; ++i) {
    numbers[i] = -1;
    const std::vector<QuadtreeNode *> across = neighbourLeaves(i, leaf);
    if (across.size() > 2) return STATUS_ERR(ST_BAD_ARGS);
    if (across.size() == 2) {
      *mask |= 1 << i;
      // The two leaves across meet at the middle vertex. For side 0 the first is the lower left
      // one, and its corner 2, the upper right, is that vertex. The number is the one stored by
      // QTREENumberVertices, or -1 if the leaves are not numbered yet.
      numbers[i] = across.front()->corners[(i + 2) % 4];
    }
  }
  return ST_OK;
}

int QTREEMidSidePoint(int side, const QuadtreeNode *leaf, Point3 *out) {
  if (leaf == nullptr || out == nullptr || side < 0 || side > 3) return STATUS_ERR(ST_BAD_ARGS);
  const std::vector<QuadtreeNode *> across = neighbourLeaves(side, leaf);
  if (across.size() != 2) return STATUS_ERR(ST_FAILURE);
  // Picks the same corner as QTREEMidSideVertices but computes its position from the cell, so it
  // works before numbering.
  return QTREECorner((side + 2) % 4, across.front(), out);
}

int QTREETriangulateLeaf(const QuadtreeNode *leaf, int *count, ElemArray *corners) {
  if (leaf == nullptr || count == nullptr || corners == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int mask = 0;
  int m[4];
  int status = QTREEMidSideVertices(leaf, &mask, m);
  if (status != ST_OK) return status;
  // Vertex codes: 0-3 corners c0-c3, 4-7 mid-side vertices m0-m3.
  static const char *const kTable[16] = {
      "012230",
      "043342241",
      "150053352",
      "043534415352",
      "261160063",
      "063604426241",
      "150605526063",
      "063604456415526",
      "372271170",
      "372427704241",
      "170715537352",
      "352537745704415",
      "261716637170",
      "241426674637704",
      "170715567526637",
      "704674637415456526",
  };
  const int32_t vertex[8] = {leaf->corners[0], leaf->corners[1], leaf->corners[2], leaf->corners[3],
                             m[0], m[1], m[2], m[3]};
  for (const char *c = kTable[mask]; *c != '\0'; c += 3) {
    for (int i = 0; i < 3; ++i) {
      // Digits index the vertex array: '4' picks m[0]. A mid-side code occurs only in strings
      // whose mask has its bit set, so the -1 of an absent one is never used.
      status = arrayAppendElem(&vertex[c[i] - '0'], corners);
      if (status != ST_OK) return status;
    }
    ++*count;
  }
  return ST_OK;
}

int QTREETriangulate(const QuadtreeNode *root, int *count, ElemArray **corners) {
  if (root == nullptr || root->parent != nullptr || count == nullptr || corners == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  int nodes = 0;
  int status = QTREECountNodes(root, &nodes);
  if (status != ST_OK) return status;
  ElemArray *out = nullptr;
  // Room for two triangles of three numbers per node; mid-side vertices add triangles, and
  // appending may go beyond this.
  status = arrayCreateElem(sizeof(int32_t), 6 * nodes, 6 * nodes, &out);
  if (status != ST_OK) return status;
  int made = 0;
  for (QuadtreeNode *leaf : leavesOf(root)) {
    status = QTREETriangulateLeaf(leaf, &made, out);
    if (status != ST_OK) {
      arrayFree(out);
      return status;
    }
  }
  *count = made;
  *corners = out;
  return ST_OK;
}

namespace {

bool holds(const QuadtreeNode *n, const BBox &box) {
  // The margin widens the cell on every side, so a box that sticks out by rounding still counts as
  // held, and a box near a shared edge can be held by two siblings.
  return cellU0(n) <= box.minX + kHoldMargin && cellV0(n) <= box.minY + kHoldMargin &&
         cellU1(n) >= box.maxX - kHoldMargin && cellV1(n) >= box.maxY - kHoldMargin;
}

template <class F>
void forEachTracePoint(const Trace *trace, F f) {
  const RingNode *first = static_cast<const RingNode *>(trace->used);
  const RingNode *n = first;
  // The first node is visited before the test, as it is also the end mark of the ring. The ring
  // must not be empty, which QTREERefineForLoops checks beforehand.
  do {
    f(*static_cast<const TracePoint *>(n->data));
    n = n->next;
  } while (n != first);
}

int sideCount(int side, const QuadtreeNode *n) { return static_cast<int>(neighbourLeaves(side, n).size()); }

// Split in u when the leaves on the right and left are fewer than those on the bottom and top.
int neighbourRule(const QuadtreeNode *n) {
  // A split in u divides the bottom and top sides, which brings them closer to the many leaves
  // there. Equal counts split in v.
  return sideCount(1, n) + sideCount(3, n) < sideCount(0, n) + sideCount(2, n) ? kSplitU : kSplitV;
}

int refineForLoop(QuadtreeNode *root, const BBox &box) {
  if (!(box.maxX > box.minX) || !(box.maxY > box.minY)) return ST_OK;   // no box to surround
  QuadtreeNode *n = root;
  if (!holds(n, box)) return ST_OK;
  while (!QTREEIsLeaf(n)) {
    QuadtreeNode *inside = nullptr;
    // If several children hold the box, the last one is taken. If none does, existing split lines
    // already separate parts of the loop and nothing more is needed.
    for (QuadtreeNode *c : n->children)
      if (holds(c, box)) inside = c;
    if (inside == nullptr) return ST_OK;
    n = inside;
  }
  for (int splits = 0; splits < kMaxLoopSplits; ++splits) {
    // A box touching the centre line without passing it does not cross, so it lies wholly in one
    // half.
    const bool crossesU = box.minX < n->u && box.maxX > n->u;
    const bool crossesV = box.minY < n->v && box.maxY > n->v;
    // While one axis is uncrossed the cell is split along it, which never cuts the box. With cell
    // [0, 8] x [0, 8] and box [1, 3] x [1, 5], only v = 4 is crossed, so u splits at 4; the left
    // half [0, 4] then has both centre lines crossed and gets the final split.
    const int direction = crossesU && crossesV ? neighbourRule(n)
                          : !crossesU && !crossesV ? neighbourRule(n)
                          : !crossesU              ? kSplitU
                                                   : kSplitV;
    const double su = n->u, sv = n->v;
    const int status = splitCell(direction, su, sv, n);
    if (status != ST_OK) return status;
    if (crossesU && crossesV) return ST_OK;
    // The box lies entirely on one side of the new line, so its lower bound decides the half; a
    // box starting exactly on the line belongs to the upper or right one.
    const int pu = direction == kSplitU && box.minX >= su ? 1 : 0;
    const int pv = direction == kSplitV && box.minY >= sv ? 1 : 0;
    n = childAt(n, pu, pv);
  }
  return ST_OK;
}

}  // namespace

int QTREERefineForLoops(QuadtreeNode *root, TraceList loops) {
  if (root == nullptr || root->parent != nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  bslistForEach<TraceListNode>(loops, [&](TraceListNode *node) {
    // The list walk has no early exit here, so after a failure the remaining loops are passed over
    // and the first error is kept.
    if (status != ST_OK || node->trace == nullptr || node->trace->used == nullptr) return;
    // The inverted start bounds make the first point set all four limits; x and y of the trace
    // points are taken as u and v.
    BBox box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    forEachTracePoint(node->trace, [&](const TracePoint &p) {
      box.minX = std::min(box.minX, p.x);
      box.minY = std::min(box.minY, p.y);
      box.maxX = std::max(box.maxX, p.x);
      box.maxY = std::max(box.maxY, p.y);
    });
    status = refineForLoop(root, box);
  });
  return status;
}

void QTREEFree(QuadtreeNode **node) {
  if (node == nullptr || *node == nullptr) return;
  QuadtreeNode *n = *node;
  for (int q = 0; q < 4; ++q) {
    bool repeated = false;
    for (int p = 0; p < q; ++p) repeated = repeated || n->children[p] == n->children[q];
    // Works on a copy of the pointer, because the call nulls what it is given. Nulling the slot
    // itself would hide the repeat in a later slot, and a half would be freed twice.
    QuadtreeNode *child = n->children[q];
    if (!repeated) QTREEFree(&child);
  }
  std::free(n);
  *node = nullptr;
}
