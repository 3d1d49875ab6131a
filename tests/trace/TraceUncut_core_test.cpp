/*
 * Pins down how the material left under a tool's core is worked out, from a single move up to a
 * whole tree of passes. For one move that material is a lens, the overlap of the two core circles
 * about its ends, and the move's sweep is a stadium with that lens as a hole. Cutting a lens with
 * the sweep of another move leaves only what both miss, and the tree search applies this to a leaf
 * pass and then to its parents. Expected areas come from the closed formula for two equal circles,
 * 2r² acos(d/2r) - (d/2) sqrt(4r² - d²).
 */
#include "trace/TraceUncut_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "support/trace_build.h"

namespace {

using testsupport::areaOf;
using testsupport::FlatP;
using testsupport::flatRectOf;
using testsupport::flatTraceOf;
using testsupport::orientationOf;
using testsupport::OwnedList;
using testsupport::tracesOf;

BBox boxOf(TraceList list) {
  BBox box;
  bsInitBox(&box);
  traceListGetBBox(list, &box);
  return box;
}

MillTool insertTool(double radius, double insertWidth, int inserts = 1) {
  MillTool tool{};
  tool.kind = 1;
  tool.radius = radius;
  tool.hasInserts = inserts;
  tool.insertWidth = insertWidth;
  return tool;
}

// A pass tree whose records own their traces.
struct Tree {
  BsList list = nullptr;
  // The record is linked to itself because bslistAppend joins rings; calloc leaves its children
  // null, so it starts out as a leaf.
  static TraceNest *node(Trace *t) {
    auto *n = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    n->next = n->prev = n;
    n->trace = t;
    return n;
  }
  ~Tree() { traceFreeTree(&list); }
};

// Scratch point buffer handed to the lens and sweep calls; one buffer serves several calls in a
// test.
struct Points {
  ElemArray *a = nullptr;
  Points() { arrayCreateElem(int(sizeof(Point3)), 50, 50, &a); }
  ~Points() { arrayFree(a); }
};

// Restores the machining tolerance after a test changes it.
struct ToleranceGuard {
  // Read when the guard is constructed, so the guard must be declared before the test writes to
  // the slot.
  double saved = g_toleranceTable.values[7];
  ~ToleranceGuard() { g_toleranceTable.values[7] = saved; }
};

TEST(TraceUncutCore, LensOfTwoCircles) {
  Points pts;
  const Point3 a{0, 0, 1}, b{2, 0, 1}, far{5, 0, 1};
  Trace *lens = nullptr;
  ASSERT_EQ(TraceUncutCoreLens(&a, &b, 2.0, pts.a, &lens), ST_OK);
  ASSERT_NE(lens, nullptr);
  // Radius 2 and distance 2 give 8 acos(0.5) - sqrt(12), about 4.91.
  const double exact = 8.0 * std::acos(0.5) - std::sqrt(12.0);
  EXPECT_NEAR(areaOf(lens), exact, 0.02);
  EXPECT_EQ(orientationOf(lens), -1);
  EXPECT_TRUE(traceIsClosedXY(lens));
  ringFree(&lens);
  // Farther apart than twice the radius: no lens.
  ASSERT_EQ(TraceUncutCoreLens(&a, &far, 2.0, pts.a, &lens), ST_OK);
  EXPECT_EQ(lens, nullptr);
}

TEST(TraceUncutCore, SegmentSweepIsTheToolsStadiumAndItsLens) {
  Points pts;
  const Point3 a{0, 0, 0}, b{10, 0, 0};
  OwnedList shapes;
  // The tool radius is 2 and the core 6. Twice the core exceeds the 10 long move, so a lens
  // exists, reaching from x = 4 to x = 6 on the axis.
  ASSERT_EQ(TraceUncutSegmentSweep(&a, &b, 2.0, 6.0, pts.a, &shapes.list), ST_OK);
  const auto traces = tracesOf(shapes.list);
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(orientationOf(traces[0]), 1);
  // A 10 x 4 rectangle plus two half circles of radius 2, about 52.57; the lens is a separate
  // trace and is not subtracted here.
  EXPECT_NEAR(areaOf(traces[0]), 40 + 4 * std::acos(-1.0), 0.05);
  // A point near the ends but outside the lens is covered; the middle lies in the lens.
  const Point3 nearEnd{-1, 0, 0}, middle{5, 0, 0}, outside{0, 3, 0};
  // Starts at a value that is neither answer, so a call that never writes its result is noticed.
  int covered = -1;
  EXPECT_EQ(TraceUncutIsPointCovered(&nearEnd, shapes.list, &covered), ST_OK);
  EXPECT_EQ(covered, 1);
  EXPECT_EQ(TraceUncutIsPointCovered(&middle, shapes.list, &covered), ST_OK);
  EXPECT_EQ(covered, 0);
  EXPECT_EQ(TraceUncutIsPointCovered(&outside, shapes.list, &covered), ST_OK);
  EXPECT_EQ(covered, 0);
  // Points within 1e-6 give no shapes.
  OwnedList none;
  ASSERT_EQ(TraceUncutSegmentSweep(&a, &a, 2.0, 6.0, pts.a, &none.list), ST_OK);
  EXPECT_EQ(none.list, nullptr);
}

TEST(TraceUncutCore, MergeKeepsTheOutermostOutlines) {
  OwnedList pieces;
  pieces.list = nullptr;
  for (auto r :
       {flatRectOf(0, 0, 4, 4), flatRectOf(2, 2, 6, 6), flatRectOf(20, 20, 30, 30), flatRectOf(22, 22, 24, 24)}) {
    Trace *t = flatTraceOf(r);
    ringReverse(t);
    TraceListNode *n = nullptr;
    traceListCreateNode(t, &n);
    bslistAppend(n, &pieces.list);
  }
  ASSERT_EQ(TraceUncutMergePieces(&pieces.list), ST_OK);
  const auto traces = tracesOf(pieces.list);
  ASSERT_EQ(traces.size(), 2u);
  double total = 0;
  for (Trace *t : traces) total += areaOf(t);
  // The two overlapping squares unite to 16 + 16 - 4 = 28; the small square inside the 10 x 10 one
  // vanishes into its 100.
  EXPECT_NEAR(total, 28 + 100, 1e-6);
}

TEST(TraceUncutCore, ShortMoveLeavesItsCoreAndLongMovesLeaveNothing) {
  OwnedList out;
  // Core 4: a 3 long move leaves the lens under the core.
  Trace *shortMove = flatTraceOf({{0, 0}, {3, 0}});
  ASSERT_EQ(TraceUncutPassCoreMaterial(shortMove, 5.0, 4.0, &out.list), ST_OK);
  ASSERT_EQ(tracesOf(out.list).size(), 1u);
  EXPECT_EQ(orientationOf(tracesOf(out.list)[0]), -1);
  const double lens = 32.0 * std::acos(3.0 / 8.0) - 1.5 * std::sqrt(64.0 - 9.0);
  EXPECT_NEAR(areaOf(tracesOf(out.list)[0]), lens, 0.2);
  ringFree(&shortMove);
  // Moves longer than twice the core leave nothing.
  OwnedList none;
  // Each side is 20 long, more than 2 x 4, so no move has a lens to begin with.
  Trace *longMoves = flatTraceOf(flatRectOf(0, 0, 20, 20));
  ASSERT_EQ(TraceUncutPassCoreMaterial(longMoves, 5.0, 4.0, &none.list), ST_OK);
  EXPECT_EQ(none.list, nullptr);
  ringFree(&longMoves);
}

TEST(TraceUncutCore, NextSegmentCutsALensDownToItsOwnLens) {
  // The lens of (0,0)-(3,0) against the sweep of (3,0)-(6,0): what stays lies under both cores,
  // the lens of the circles about (0,0) and (6,0).
  Points pts;
  const Point3 a{0, 0, 0}, b{3, 0, 0}, c{6, 0, 0};
  Trace *lens = nullptr;
  ASSERT_EQ(TraceUncutCoreLens(&a, &b, 4.0, pts.a, &lens), ST_OK);
  TraceListNode *piece = nullptr;
  ASSERT_EQ(traceListCreateNode(lens, &piece), ST_OK);
  OwnedList shapes, out;
  // The piece and the sweep's lens share the circle about (3,0). The extra 1e-6 keeps the sweep's
  // arc just outside the piece's, so the two do not coincide. The whole piece lies within 4 of
  // (3,0), hence inside the stadium of radius 5, and only the part in the sweep's lens survives.
  ASSERT_EQ(TraceUncutSegmentSweep(&b, &c, 5.0, 4.0 + 1e-6, pts.a, &shapes.list), ST_OK);
  ASSERT_EQ(TraceUncutCutPiece(piece, shapes.list, &out.list), ST_OK);
  ASSERT_EQ(tracesOf(out.list).size(), 1u);
  EXPECT_NEAR(areaOf(tracesOf(out.list)[0]), 32.0 * std::acos(0.75) - 3.0 * std::sqrt(28.0), 0.2);
  EXPECT_EQ(orientationOf(tracesOf(out.list)[0]), -1);
  // Cutting leaves the input piece with the caller, which frees the trace, the same ring as lens,
  // and then its node.
  ringFree(&piece->trace);
  std::free(piece);
}

TEST(TraceUncutCore, BadMachiningToleranceFails) {
  ToleranceGuard guard;
  g_toleranceTable.values[7] = 1e-7;
  Points pts;
  OwnedList out;
  Trace *t = flatTraceOf({{0, 0}, {3, 0}});
  EXPECT_EQ(TraceUncutPassCoreMaterial(t, 5.0, 4.0, &out.list), ST_BAD_TOLERANCE);
  const Point3 a{0, 0, 0}, b{1, 0, 0};
  Trace *lens = nullptr;
  EXPECT_EQ(TraceUncutCoreLens(&a, &b, 1.0, pts.a, &lens), ST_BAD_TOLERANCE);
  ringFree(&t);
}

TEST(TraceUncutCore, LeavesAndParents) {
  Tree tree;
  TraceNest *a = Tree::node(nullptr), *b = Tree::node(nullptr), *c = Tree::node(nullptr), *d = Tree::node(nullptr);
  bslistAppend(a, &tree.list);
  bslistAppend(b, &a->children);
  bslistAppend(c, &a->children);
  bslistAppend(d, &b->children);
  PtrArray *leaves = nullptr;
  ASSERT_EQ(arrayCreatePtr(10, 10, &leaves), ST_OK);
  // Leaves come depth first: d under b is met before b's sibling c. The null traces do no harm
  // because only the links are walked.
  ASSERT_EQ(TraceUncutCollectLeaves(tree.list, leaves), ST_OK);
  ASSERT_EQ(leaves->count, 2);
  EXPECT_EQ(leaves->data[0], d);
  EXPECT_EQ(leaves->data[1], c);
  arrayFree(leaves);
  TraceNest *parent = nullptr;
  TraceUncutFindParent(tree.list, d, &parent);
  EXPECT_EQ(parent, b);
  // Must be cleared between lookups, since a parent that is already set is kept; otherwise b from
  // the previous lookup would remain.
  parent = nullptr;
  TraceUncutFindParent(tree.list, b, &parent);
  EXPECT_EQ(parent, a);
  parent = nullptr;
  TraceUncutFindParent(tree.list, c, &parent);   // c does not begin a's children
  EXPECT_EQ(parent, nullptr);
  TraceUncutFindParent(tree.list, a, &parent);
  EXPECT_EQ(parent, nullptr);
  parent = c;
  TraceUncutFindParent(tree.list, d, &parent);   // already set: left alone
  EXPECT_EQ(parent, c);
}

TEST(TraceUncutCore, FindCoreMaterialClimbsToTheParents) {
  const MillTool tool = insertTool(5.0, 1.0);
  // The parent's long moves run far from the leaf's short move: the material stays.
  {
    Tree tree;
    TraceNest *root = Tree::node(flatTraceOf(flatRectOf(-50, -50, 50, 50)));
    bslistAppend(root, &tree.list);
    bslistAppend(Tree::node(flatTraceOf({{0, 0}, {3, 0}})), &root->children);
    OwnedList out;
    ASSERT_EQ(TraceUncutFindCoreMaterial(tree.list, &tool, &out.list), ST_OK);
    ASSERT_EQ(tracesOf(out.list).size(), 1u);
    const BBox box = boxOf(out.list);
    // With a core of 4 the lens runs from 3 - 4 = -1 to 0 + 4 = 4, so these limits leave half a
    // unit on either side.
    EXPECT_GT(box.minX, -1.5);
    EXPECT_LT(box.maxX, 4.5);
  }
  // A parent move straight through the leaf sweeps it away.
  {
    Tree tree;
    // At 40 long this move has no lens of its own, so its sweep covers everything within 5 of the
    // axis, while the leaf's lens is only about 3.7 high on each side.
    TraceNest *root = Tree::node(flatTraceOf({{-20, 0}, {20, 0}}));
    bslistAppend(root, &tree.list);
    bslistAppend(Tree::node(flatTraceOf({{0, 0}, {3, 0}})), &root->children);
    OwnedList out;
    ASSERT_EQ(TraceUncutFindCoreMaterial(tree.list, &tool, &out.list), ST_OK);
    EXPECT_EQ(out.list, nullptr);
  }
}

TEST(TraceUncutCore, OnlyTheFirstLeafWithMaterialIsReported) {
  const MillTool tool = insertTool(5.0, 1.0);
  Tree tree;
  bslistAppend(Tree::node(flatTraceOf({{100, 0}, {103, 0}})), &tree.list);
  bslistAppend(Tree::node(flatTraceOf({{0, 0}, {3, 0}})), &tree.list);
  OwnedList out;
  ASSERT_EQ(TraceUncutFindCoreMaterial(tree.list, &tool, &out.list), ST_OK);
  ASSERT_EQ(tracesOf(out.list).size(), 1u);
  // The first leaf's lens starts near x = 99; had the second leaf been added, the box would reach
  // down to about -1.
  EXPECT_GT(boxOf(out.list).minX, 90);
}

TEST(TraceUncutCore, NoToolOrNoInsertsEmptiesTheOutput) {
  Tree tree;
  bslistAppend(Tree::node(flatTraceOf({{0, 0}, {3, 0}})), &tree.list);
  const MillTool plain = insertTool(5.0, 1.0, 0);
  for (const MillTool *tool : {static_cast<const MillTool *>(nullptr), &plain}) {
    // The list starts with a trace in it, so a null result shows that old output is removed and
    // not merely left unfilled.
    OwnedList out({{{0, 0}, {1, 1}}});
    ASSERT_EQ(TraceUncutFindCoreMaterial(tree.list, tool, &out.list), ST_OK);
    EXPECT_EQ(out.list, nullptr);
  }
}

}  // namespace
