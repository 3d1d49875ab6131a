/*
 * Checks the quadtree that covers a parameter rectangle: how it is split, which leaves meet across
 * a side, and how its leaves become triangles. Balancing comes first, numbering next and
 * triangulation last, because balancing limits a side to two neighbours and the triangles refer to
 * the vertex numbers. expectCrackFreeCover runs the last two steps and judges the result from
 * coordinates and edge counts, so hand-built and random trees share one test of correctness. The
 * final test checks which loops make the tree refine.
 */
#include "import/QTREE.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"

namespace {

// Copies the node pointers out before the list is freed. The nodes still belong to the tree, so
// the result is a list of its leaves until the next split or the free of the tree.
std::vector<QuadtreeNode *> leaves(const QuadtreeNode *root) {
  BsList list = nullptr;
  EXPECT_EQ(QTREECollectLeaves(root, &list), ST_OK);
  std::vector<QuadtreeNode *> out;
  for (auto *r : bslistRecords<QuadtreeListNode>(list)) out.push_back(r->node);
  bslistFreeAll(&list);
  return out;
}

// Returns three vertex numbers per triangle, flat. The tree must have been numbered before.
std::vector<int> triangles(const QuadtreeNode *root) {
  int count = 0;
  ElemArray *corners = nullptr;
  EXPECT_EQ(QTREETriangulate(root, &count, &corners), ST_OK);
  std::vector<int> out(static_cast<const int *>(corners->data), static_cast<const int *>(corners->data) + 3 * count);
  arrayFree(corners);
  return out;
}

// Independent checks of a numbered, triangulated tree over [u0, u1] x [v0, v1]: one number per
// parameter point, every triangle counter-clockwise, the triangles cover the rectangle's area,
// every edge inside the rectangle is shared by exactly two triangles and every other edge lies on
// its border.
void expectCrackFreeCover(QuadtreeNode *root, double u0, double u1, double v0, double v1) {
  int count = 0;
  ElemArray *table = nullptr;
  ASSERT_EQ(QTREENumberVertices(root, &count, &table), ST_OK);
  std::vector<QuadtreeUV> uv(static_cast<QuadtreeUV *>(table->data), static_cast<QuadtreeUV *>(table->data) + count);
  arrayFree(table);
  std::map<std::pair<double, double>, int> seen;
  // A second vertex at the same point makes emplace fail. The comparison is exact, so leaves
  // meeting at a point must give it the same coordinates.
  for (int i = 0; i < count; ++i) EXPECT_TRUE(seen.emplace(std::make_pair(uv[i].u, uv[i].v), i).second) << i;
  // Leaf corners hold the numbers of their own corner points.
  for (QuadtreeNode *leaf : leaves(root))
    for (int k = 0; k < 4; ++k) {
      Point3 p;
      ASSERT_EQ(QTREECorner(k, leaf, &p), ST_OK);
      ASSERT_GE(leaf->corners[k], 0);
      EXPECT_EQ(uv[leaf->corners[k]].u, p.x);
      EXPECT_EQ(uv[leaf->corners[k]].v, p.y);
    }
  const std::vector<int> t = triangles(root);
  double area = 0.0;
  std::map<std::pair<int, int>, int> edges;
  for (size_t i = 0; i < t.size(); i += 3) {
    const QuadtreeUV &a = uv[t[i]], &b = uv[t[i + 1]], &c = uv[t[i + 2]];
    // Twice the signed area, positive when a, b, c run counter-clockwise: (0,0), (2,0), (2,1)
    // gives 2 * 1 - 0 * 2 = 2, an area of 1.
    const double twice = (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
    EXPECT_GT(twice, 0.0) << "triangle " << i / 3;
    area += twice / 2.0;
    for (int e = 0; e < 3; ++e) {
      const int p = t[i + e], q = t[i + (e + 1) % 3];
      // Puts the smaller number first, because two triangles run along their shared edge in
      // opposite directions.
      ++edges[{std::min(p, q), std::max(p, q)}];
    }
  }
  EXPECT_NEAR(area, (u1 - u0) * (v1 - v0), 1e-12 * (u1 - u0) * (v1 - v0));
  for (const auto &[edge, uses] : edges) {
    const QuadtreeUV &a = uv[edge.first], &b = uv[edge.second];
    const bool onBorder = (a.u == u0 && b.u == u0) || (a.u == u1 && b.u == u1) || (a.v == v0 && b.v == v0) ||
                          (a.v == v1 && b.v == v1);
    // A crack shows here: one long edge facing two half edges leaves three interior edges with a
    // single use each.
    EXPECT_EQ(uses, onBorder ? 1 : 2) << a.u << "," << a.v << " - " << b.u << "," << b.v;
  }
}

TEST(Quadtree, SingleLeafHasFourVerticesAndTwoTriangles) {
  QuadtreeNode *root = nullptr;
  ASSERT_EQ(QTREECreateRoot(0, 2, 0, 1, &root), ST_OK);
  int count = 0;
  ElemArray *uv = nullptr;
  ASSERT_EQ(QTREENumberVertices(root, &count, &uv), ST_OK);
  ASSERT_EQ(count, 4);
  const auto *p = static_cast<const QuadtreeUV *>(uv->data);
  const double expected[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].u, expected[i][0]);
    EXPECT_EQ(p[i].v, expected[i][1]);
  }
  arrayFree(uv);
  EXPECT_EQ(triangles(root), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  QTREEFree(&root);
  EXPECT_EQ(root, nullptr);
}

TEST(Quadtree, NeighboursAcrossSides) {
  // Root split in v; the lower half split in u, its right quarter four ways.
  QuadtreeNode *root = nullptr;
  ASSERT_EQ(QTREECreateRoot(0, 4, 0, 4, &root), ST_OK);
  // Direction 1 halves in v and fills children 0 and 3, direction 0 halves in u and fills children
  // 0 and 1, direction 2 makes four children.
  ASSERT_EQ(QTREESplit(1, root), ST_OK);
  QuadtreeNode *lower = root->children[0], *upper = root->children[3];
  ASSERT_EQ(QTREESplit(0, lower), ST_OK);
  QuadtreeNode *lowerRight = lower->children[1];
  ASSERT_EQ(QTREESplit(2, lowerRight), ST_OK);
  EXPECT_TRUE(QTREEIsSplitInV(root) && !QTREEIsSplitInU(root));
  EXPECT_TRUE(QTREEIsSplitInU(lower) && !QTREEIsSplitInV(lower));
  // Sides count counter-clockwise from the bottom: 0 bottom, 1 right, 2 top, 3 left.
  EXPECT_EQ(QTREEFindNeighbour(0, root), nullptr);
  EXPECT_EQ(QTREEFindNeighbour(0, lower), nullptr);           // the tree's border
  EXPECT_EQ(QTREEFindNeighbour(2, lower), upper);
  EXPECT_EQ(QTREEFindNeighbour(2, lower->children[0]), nullptr);   // a larger leaf across
  // The node across may itself be split: this gives the inner node, not its leaves.
  EXPECT_EQ(QTREEFindNeighbour(1, lower->children[0]), lowerRight);
  EXPECT_EQ(QTREEFindNeighbour(3, lowerRight->children[3]), nullptr);
  // Upper leaf: bottom side runs right to left over the lower half's leaves.
  BsList list = nullptr;
  ASSERT_EQ(QTREELeafNeighbours(0, upper, &list), ST_OK);
  std::vector<QuadtreeNode *> got;
  for (auto *r : bslistRecords<QuadtreeListNode>(list)) got.push_back(r->node);
  bslistFreeAll(&list);
  EXPECT_EQ(got, (std::vector<QuadtreeNode *>{lower->children[0], lowerRight->children[3], lowerRight->children[2]}));
  int n = 0;
  ASSERT_EQ(QTREECountNodes(root, &n), ST_OK);
  EXPECT_EQ(n, 1 + 2 + 2 + 4);
  EXPECT_EQ(QTREECountNodes(lower, &n), ST_BAD_ARGS);
  EXPECT_EQ(QTREECollectLeaves(nullptr, &list), ST_BAD_ARGS);
  // Three leaves on the upper leaf's bottom: balancing splits it; afterwards no side sees more
  // than two leaves.
  int mask = 0, m[4];
  // Three leaves below mean two vertices inside one side, more than one mid-side vertex can stand
  // for, so the call refuses until the tree is balanced.
  EXPECT_EQ(QTREEMidSideVertices(upper, &mask, m), ST_BAD_ARGS);
  ASSERT_EQ(QTREEBalance(root), ST_OK);
  for (QuadtreeNode *leaf : leaves(root))
    for (int side = 0; side < 4; ++side) {
      ASSERT_EQ(QTREECountNeighbours(side, leaf, &n), ST_OK);
      EXPECT_LE(n, 2);
    }
  expectCrackFreeCover(root, 0, 4, 0, 4);
  QTREEFree(&root);
}

TEST(Quadtree, LeafWithTwoSmallerBelowGetsMidSideVertex) {
  QuadtreeNode *root = nullptr;
  ASSERT_EQ(QTREECreateRoot(0, 1, 0, 1, &root), ST_OK);
  ASSERT_EQ(QTREESplit(1, root), ST_OK);
  ASSERT_EQ(QTREESplit(0, root->children[0]), ST_OK);
  ASSERT_EQ(QTREEBalance(root), ST_OK);
  int count = 0;
  ElemArray *uv = nullptr;
  ASSERT_EQ(QTREENumberVertices(root, &count, &uv), ST_OK);
  arrayFree(uv);
  // Four corners, both ends of the v split, the middle where the u split meets it and that split's
  // lower end.
  EXPECT_EQ(count, 8);
  QuadtreeNode *upper = root->children[3];
  int mask = 0, m[4];
  ASSERT_EQ(QTREEMidSideVertices(upper, &mask, m), ST_OK);
  EXPECT_EQ(mask, 1);
  Point3 mid;
  ASSERT_EQ(QTREEMidSidePoint(0, upper, &mid), ST_OK);
  EXPECT_EQ(mid.x, 0.5);
  EXPECT_EQ(mid.y, 0.5);
  // The top has no vertex between its corners, which gives a failure status rather than bad
  // arguments.
  EXPECT_EQ(QTREEMidSidePoint(2, upper, &mid), ST_FAILURE);
  ElemArray *corners = nullptr;
  ASSERT_EQ(arrayCreateElem(sizeof(int), 8, 8, &corners), ST_OK);
  int made = 0;
  ASSERT_EQ(QTREETriangulateLeaf(upper, &made, corners), ST_OK);
  // Four corners and one mid-side vertex form a polygon of five points, which takes 5 - 2 = 3
  // triangles.
  EXPECT_EQ(made, 3);
  arrayFree(corners);
  expectCrackFreeCover(root, 0, 1, 0, 1);
  QTREEFree(&root);
}

// Random trees with splits of every kind at uneven positions: balancing, numbering and the
// triangle table give a crack-free cover whatever the tree.
TEST(Quadtree, RandomTreesBalanceIntoCrackFreeCovers) {
  // The fixed seed and plain remainders repeat the same trees on each run.
  std::mt19937 random(46);
  for (int round = 0; round < 30; ++round) {
    QuadtreeNode *root = nullptr;
    ASSERT_EQ(QTREECreateRoot(-1, 3, 2, 2.5, &root), ST_OK);
    for (int s = 0; s < 25; ++s) {
      // Collected anew for each split, since the leaf just split is an inner node now.
      std::vector<QuadtreeNode *> all = leaves(root);
      QuadtreeNode *leaf = all[random() % all.size()];
      const int direction = static_cast<int>(random() % 3);
      ASSERT_EQ(QTREESplit(direction, leaf), ST_OK);
    }
    ASSERT_EQ(QTREEBalance(root), ST_OK);
    for (QuadtreeNode *leaf : leaves(root))
      for (int side = 0; side < 4; ++side) {
        int n = 0;
        ASSERT_EQ(QTREECountNeighbours(side, leaf, &n), ST_OK);
        EXPECT_LE(n, 2);
      }
    expectCrackFreeCover(root, -1, 3, 2, 2.5);
    QTREEFree(&root);
  }
}

Trace *loop(std::vector<std::pair<double, double>> points) {
  Trace *t = nullptr;
  EXPECT_EQ(ringCreate(sizeof(TracePoint), &t), ST_OK);
  // Closes the loop by repeating its first point, so the argument must hold at least one. It is a
  // copy, and the caller's points stay as they were.
  points.push_back(points.front());
  for (auto [x, y] : points) {
    TracePoint p{};
    p.x = x;
    p.y = y;
    EXPECT_EQ(ringAppend(t, &p), ST_OK);
  }
  return t;
}

TEST(Quadtree, RefinementAroundLoops) {
  const struct {
    const char *name;
    std::vector<std::pair<double, double>> points;
    bool refines;
  } cases[] = {
      {"small hole inside one leaf", {{0.6, 0.6}, {0.62, 0.6}, {0.62, 0.62}, {0.6, 0.62}}, true},
      {"box crossing the split line", {{0.4, 0.2}, {0.6, 0.2}, {0.6, 0.3}, {0.4, 0.3}}, false},
      {"zero-width box", {{0.7, 0.6}, {0.7, 0.65}, {0.7, 0.62}}, false},
      {"single point", {{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QuadtreeNode *root = nullptr;
    ASSERT_EQ(QTREECreateRoot(0, 1, 0, 1, &root), ST_OK);
    // Two leaves meeting at u = 0.5. The hole from 0.6 to 0.62 lies inside the right one; the box
    // from 0.4 to 0.6 crosses the border already.
    ASSERT_EQ(QTREESplit(0, root), ST_OK);
    TraceList list = nullptr;
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(loop(c.points), &node), ST_OK);
    bslistAppend(node, &list);
    ASSERT_EQ(QTREERefineForLoops(root, list), ST_OK);
    const std::vector<QuadtreeNode *> after = leaves(root);
    EXPECT_EQ(after.size() > 2, c.refines);
    if (c.refines) {
      // Some leaf has the hole's box across both of its centre lines' parents: the hole no
      // longer sits inside a single leaf.
      int holding = 0;
      for (QuadtreeNode *leaf : after) {
        // The four extents reach from the leaf's point (u, v) to its borders, so u - left is the
        // left border and v + up the top one.
        const bool inside = leaf->u - leaf->left <= 0.6 && leaf->u + leaf->right >= 0.62 &&
                            leaf->v - leaf->down <= 0.6 && leaf->v + leaf->up >= 0.62;
        holding += inside ? 1 : 0;
      }
      EXPECT_EQ(holding, 0);
    }
    traceFreeList(&list);
    QTREEFree(&root);
  }
}

}  // namespace
