#include "milling/TAHScan.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/status.h"
#include "support/trace_build.h"
#include "trace/trace.h"

namespace {

using testsupport::OwnedTrace;
using testsupport::P;
using testsupport::pointsOf;

constexpr int W = TRACE_POINT_WALL;
constexpr int O = TRACE_POINT_OPEN_EDGE;
constexpr int S = TRACE_POINT_PIECE_START;

TEST(TAHScanSplitByKind, RunsOfOneSideWithTheLastMergedIntoTheFirst) {
  const struct {
    std::vector<P> trace;
    int side1, side2;
    std::vector<std::pair<int, std::vector<P>>> runs;
  } cases[] = {
      // Closed loop: walls, then open points, then the closing wall point joins the first run.
      {{{0, 0, 0, W}, {4, 0, 0, W}, {4, 4, 0, O}, {0, 4, 0, O}, {0, 0, 0, W}},
       1, 1,
       {{1, {{0, 0, 0, W}, {4, 0, 0, W}}}, {2, {{4, 4, 0, O}, {0, 4, 0, O}}}}},
      // Open trace starting and ending on kind 2: the two end runs become one.
      {{{0, 0, 0, O}, {1, 0, 0, W}, {2, 0, 0, W}, {3, 0, 0, O}, {4, 0, 0, O}},
       1, 1,
       {{2, {{3, 0, 0, O}, {4, 0, 0, O}, {0, 0, 0, O}}}, {1, {{1, 0, 0, W}, {2, 0, 0, W}}}}},
      {{{0, 0, 0, W}, {1, 0, 0, O}, {2, 0, 0, W}, {3, 0, 0, O}},
       1, 1,
       {{1, {{0, 0, 0, W}}}, {2, {{1, 0, 0, O}}}, {1, {{2, 0, 0, W}}}, {2, {{3, 0, 0, O}}}}},
      {{{0, 0, 0, W}, {1, 0, 0, W}}, 1, 0, {}},   // one kind only: no runs
      {{{0, 0, 0, O}, {1, 0, 0, O}}, 0, 1, {}},
      // Only exact flags count as pure kinds: kind 1 with unflagged points is still pure kind 1,
      // and points that are neither exactly 1 nor exactly 2 make no kind 2.
      {{{0, 0, 0, W}, {1, 0}, {2, 0, 0, W}}, 1, 0, {}},
      {{{0, 0}, {1, 0, 0, O | TRACE_POINT_ARC}}, 0, 0, {}},
      // A piece start forces the cut into runs, by bit 0x01 alone.
      {{{0, 0, 0, W}, {1, 0, 0, W}, {2, 0, 0, S}, {3, 0}},
       1, 1,
       {{1, {{0, 0, 0, W}, {1, 0, 0, W}}}, {2, {{2, 0, 0, S}, {3, 0}}}}},
      // A piece start on a loop of one kind: a single run.
      {{{0, 0, 0, S | W}, {1, 0, 0, W}}, 1, 0, {{1, {{0, 0, 0, S | W}, {1, 0, 0, W}}}}},
      {{}, 0, 0, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    OwnedTrace trace(cases[i].trace);
    TraceList out = nullptr;
    int side1 = -1, side2 = -1;
    ASSERT_EQ(TAHScanSplitByKind(trace.t, &out, &side1, &side2), ST_OK);
    EXPECT_EQ(side1, cases[i].side1);
    EXPECT_EQ(side2, cases[i].side2);
    std::vector<std::pair<int, std::vector<P>>> got;
    if (auto *head = static_cast<TraceListNode *>(out)) {
      TraceListNode *n = head;
      do {
        got.emplace_back(n->motionType, pointsOf(n->trace));
        n = n->next;
      } while (n != head);
    }
    EXPECT_EQ(got, cases[i].runs);
    traceFreeList(&out);
  }
}

TEST(TAHScanSplitByKind, RunEndsLoseTheArcFlag) {
  OwnedTrace trace({{0, 0, 0, W}, {1, 1, 0, W | TRACE_POINT_ARC}, {2, 0, 0, O}, {3, 1, 0, O | TRACE_POINT_ARC}, {4, 0, 0, O}});
  TraceList out = nullptr;
  int side1 = 0, side2 = 0;
  ASSERT_EQ(TAHScanSplitByKind(trace.t, &out, &side1, &side2), ST_OK);
  auto *first = static_cast<TraceListNode *>(out);
  EXPECT_EQ(pointsOf(first->trace), (std::vector<P>{{0, 0, 0, W}, {1, 1, 0, W}}));
  EXPECT_EQ(pointsOf(first->next->trace), (std::vector<P>{{2, 0, 0, O}, {3, 1, 0, O | TRACE_POINT_ARC}, {4, 0, 0, O}}));
  EXPECT_EQ(TAHScanSplitByKind(nullptr, &out, &side1, &side2), ST_BAD_ARGS);
  traceFreeList(&out);
}

}  // namespace
