/*
 * Cuts traces into steep and shallow pieces at a slope limit, drops the steep ones and orients
 * passes, then checks the results on small hand-made traces. Point literals become a ring-based
 * trace, go through the call under test inside a list node, and are copied back into plain vectors
 * for checking. Slopes are measured again here from the points, so the checks don't rely on the
 * tested code's own classification. Lists are freed only after their points have been copied out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/taftrace.h"
#include "trace/trace.h"

namespace {

// The caller owns the returned ring; the tests hand it straight to a list or node and release it
// through that. Fields other than the position stay zero.
Trace *traceOf(const std::vector<Point3> &pts) {
  Trace *t = nullptr;
  // The element size must be that of TracePoint, because piecesOf casts each node's data back to
  // that type.
  ringCreate(sizeof(TracePoint), &t);
  for (const Point3 &q : pts) {
    TracePoint p{};
    p.x = q.x, p.y = q.y, p.z = q.z;
    ringAppend(t, &p);
  }
  return t;
}

// Copies the coordinates, so the result outlives the list. A null list gives no pieces, but each
// node must hold a trace, since its ring is read unchecked.
std::vector<std::vector<Point3>> piecesOf(TraceList list) {
  std::vector<std::vector<Point3>> out;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *n) {
    std::vector<Point3> pts;
    bslistForEach<RingNode>(n->trace->used, [&](RingNode *r) {
      auto *p = static_cast<TracePoint *>(r->data);
      pts.push_back({p->x, p->y, p->z});
    });
    out.push_back(pts);
  });
  return out;
}

// Ranges from 0 to 90 whichever way the segment climbs. atan2 needs no division, so the vertical
// segment (5,0,0) to (5,0,6) gives 90.
double slopeDeg(const Point3 &a, const Point3 &b) {
  return std::atan2(std::fabs(b.z - a.z), std::hypot(b.x - a.x, b.y - a.y)) * 180.0 / M_PI;
}

struct SplitCase {
  const char *name;
  std::vector<Point3> points;
  size_t steepPieces, shallowPieces;
};

class SplitBySlope : public testing::TestWithParam<SplitCase> {};

// Every steep piece has only segments at or above the limit climbing one way, every shallow piece
// only segments below it, and the pieces together give back each segment of the trace once.
TEST_P(SplitBySlope, PiecesKeepOneSlopeClassAndCoverTheTrace) {
  const double limit = 45.0;
  const SplitCase &c = GetParam();
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf(c.points), &node), ST_OK);
  TraceList steep = nullptr, shallow = nullptr;
  ASSERT_EQ(taftraceSplitBySlope(limit, node, &steep, &shallow), ST_OK);
  auto steepPieces = piecesOf(steep), shallowPieces = piecesOf(shallow);
  EXPECT_EQ(steepPieces.size(), c.steepPieces);
  EXPECT_EQ(shallowPieces.size(), c.shallowPieces);
  size_t segments = 0;
  for (const auto &p : steepPieces) {
    // Guards the p[1] read below and keeps the unsigned size() - 1 from wrapping.
    ASSERT_GE(p.size(), 2u);
    for (size_t i = 1; i < p.size(); ++i) {
      EXPECT_GE(slopeDeg(p[i - 1], p[i]), limit);
      // The product is negative when a segment runs against the first one: climbing 5 and then
      // falling 5 gives -25.
      EXPECT_GE((p[i].z - p[i - 1].z) * (p[1].z - p[0].z), 0.0) << "steep piece turns";
    }
    segments += p.size() - 1;
  }
  for (const auto &p : shallowPieces) {
    ASSERT_GE(p.size(), 2u);
    for (size_t i = 1; i < p.size(); ++i) EXPECT_LT(slopeDeg(p[i - 1], p[i]), limit);
    segments += p.size() - 1;
  }
  // Neighbouring pieces repeat the point at the cut, so segments are counted instead of points:
  // five points cut after the third give 2 + 2 = 4.
  EXPECT_EQ(segments, c.points.size() - 1);
  traceFreeList(&steep);
  traceFreeList(&shallow);
  traceFreeListNode(&node);
}

// A change of direction cuts steep runs only: UpAndDownAgain gives two steep pieces, while
// FlatOnly rises and falls at about 11 degrees and stays whole. The names become test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Traces, SplitBySlope,
    testing::Values(
        SplitCase{"DownTheWallThenAlongTheFloor", {{0, 0, 10}, {0.5, 0, 5}, {1, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1, 1},
        SplitCase{"UpAndDownAgain", {{0, 0, 0}, {1, 0, 5}, {2, 0, 10}, {3, 0, 5}, {4, 0, 0}}, 2, 0},
        SplitCase{"VerticalWall", {{0, 0, 0}, {5, 0, 0}, {5, 0, 6}, {6, 0, 12}, {12, 0, 12.5}}, 1, 2},
        SplitCase{"FlatOnly", {{0, 0, 0}, {5, 0, 1}, {9, 3, 0}}, 0, 1},
        SplitCase{"ExactlyAtTheLimitIsSteep", {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}, 1, 0}),
    [](const testing::TestParamInfo<SplitCase> &i) { return i.param.name; });

TEST(TaftraceSplitBySlope, StatusCases) {
  TraceList a = nullptr, b = nullptr;
  EXPECT_EQ(taftraceSplitBySlope(45, nullptr, &a, &b), ST_BAD_ARGS);
  TraceListNode *node = nullptr;
  ASSERT_EQ(traceListCreateNode(traceOf({{1, 2, 3}}), &node), ST_OK);
  EXPECT_EQ(taftraceSplitBySlope(45, node, &a, &b), ST_OK);
  EXPECT_EQ(node->trace, nullptr);  // a one-point trace is freed
  // The node is now empty, and splitting it again succeeds without adding to either list.
  EXPECT_EQ(taftraceSplitBySlope(45, node, &a, &b), ST_OK);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  traceFreeListNode(&node);
}

TEST(TaftraceDropSteep, KeepsOnlyTheShallowPieces) {
  TraceList list = nullptr;
  traceListAppendTrace(traceOf({{0, 0, 10}, {0.5, 0, 5}, {1, 0, 0}, {5, 0, 0}, {10, 0, 0}}), &list);
  traceListAppendTrace(traceOf({{0, 5, 0}, {0, 5, 9}}), &list);
  traceListAppendTrace(traceOf({{0, 9, 0}, {4, 9, 0}, {4, 9, 9}, {8, 9, 9}}), &list);
  ASSERT_EQ(taftraceDropSteep(45, &list), ST_OK);
  auto pieces = piecesOf(list);
  // The first trace leaves its floor run, the purely vertical second one nothing, and the third
  // its two level ends: 1 + 0 + 2.
  ASSERT_EQ(pieces.size(), 3u);
  for (const auto &p : pieces)
    for (size_t i = 1; i < p.size(); ++i) EXPECT_LT(slopeDeg(p[i - 1], p[i]), 45.0);
  traceFreeList(&list);
}

TEST(TaftraceOrientPasses, SteepPassesClimbOrDescendAsAsked) {
  // Climb 0 puts the low end first and 1 the high end; 2 leaves this descending pass as it is. The
  // 5e-7 drop counts as level, so that pass isn't turned despite climb 0.
  struct Case {
    int climb;
    double startZ, endZ;
    bool reversed;
  };
  for (const Case &c : std::vector<Case>{{0, 5, 0, true},
                                         {0, 0, 5, false},
                                         {1, 0, 5, true},
                                         {1, 5, 0, false},
                                         {2, 5, 0, false},
                                         {0, 5e-7, 0, false}}) {
    TraceList steep = nullptr;
    traceListAppendTrace(traceOf({{0, 0, c.startZ}, {0.1, 0, c.endZ}}), &steep);
    ASSERT_EQ(taftraceOrientPasses(0, 0, c.climb, 0, steep, nullptr, nullptr), ST_OK);
    // Exact comparison works because turning a pass only reorders its points, and it still tells
    // 5e-7 from 0.
    EXPECT_EQ(piecesOf(steep)[0].front().z, c.reversed ? c.endZ : c.startZ) << c.climb << " " << c.startZ;
    traceFreeList(&steep);
  }
}

// Shallow passes end with the higher wall on the right; the reverse flag turns them round.
TEST(TaftraceOrientPasses, ShallowPassesByTheWallThenTheReverseFlag) {
  for (int reverse : {0, 1}) {
    TraceList shallow = nullptr;
    Trace *t = nullptr;
    ringCreate(sizeof(TracePoint), &t);
    for (int i = 0; i < 4; ++i) {
      TracePoint p{};
      p.x = i;
      p.contact1 = {double(i), 0, -1};
      p.contact2 = {double(i), 1, 2};  // wall on the left of +X
      ringAppend(t, &p);
    }
    traceListAppendTrace(t, &shallow);
    ASSERT_EQ(taftraceOrientPasses(0, 0, 0, reverse, nullptr, shallow, nullptr), ST_OK);
    const double firstX = piecesOf(shallow)[0].front().x;
    // Running toward +X, the higher contact at y = 1 is on the left, so the pass is turned to
    // start at x = 3; the flag turns it back to start at 0.
    EXPECT_EQ(firstX, reverse ? 0.0 : 3.0);
    traceFreeList(&shallow);
  }
}

}  // namespace
