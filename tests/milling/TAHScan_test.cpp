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

TEST(TAHScanSplitBySide, RunsOfOneSideWithTheLastMergedIntoTheFirst) {
  const struct {
    std::vector<P> trace;
    int side1, side2;
    std::vector<std::pair<int, std::vector<P>>> runs;
  } cases[] = {
      // Closed loop: walls, then open points, then the closing wall point joins the first run.
      {{{0, 0, 0, W}, {4, 0, 0, W}, {4, 4}, {0, 4}, {0, 0, 0, W}},
       1, 1,
       {{1, {{0, 0, 0, W}, {4, 0, 0, W}}}, {2, {{4, 4}, {0, 4}}}}},
      // Open trace starting and ending on side 2: the two end runs become one.
      {{{0, 0}, {1, 0, 0, W}, {2, 0, 0, W}, {3, 0}, {4, 0}},
       1, 1,
       {{2, {{3, 0}, {4, 0}, {0, 0}}}, {1, {{1, 0, 0, W}, {2, 0, 0, W}}}}},
      {{{0, 0, 0, W}, {1, 0}, {2, 0, 0, W}, {3, 0}},
       1, 1,
       {{1, {{0, 0, 0, W}}}, {2, {{1, 0}}}, {1, {{2, 0, 0, W}}}, {2, {{3, 0}}}}},
      {{{0, 0, 0, W}, {1, 0, 0, W}}, 1, 0, {}},   // one side only: no runs
      {{{0, 0}, {1, 0}}, 0, 1, {}},
      {{}, 0, 0, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    OwnedTrace trace(cases[i].trace);
    TraceList out = nullptr;
    int side1 = -1, side2 = -1;
    ASSERT_EQ(TAHScanSplitBySide(trace.t, &out, &side1, &side2), ST_OK);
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

TEST(TAHScanSplitBySide, RunEndsLoseTheArcFlag) {
  OwnedTrace trace({{0, 0, 0, W}, {1, 1, 0, W | TRACE_POINT_ARC}, {2, 0}, {3, 1, 0, TRACE_POINT_ARC}, {4, 0}});
  TraceList out = nullptr;
  int side1 = 0, side2 = 0;
  ASSERT_EQ(TAHScanSplitBySide(trace.t, &out, &side1, &side2), ST_OK);
  auto *first = static_cast<TraceListNode *>(out);
  EXPECT_EQ(pointsOf(first->trace), (std::vector<P>{{0, 0, 0, W}, {1, 1, 0, W}}));
  EXPECT_EQ(pointsOf(first->next->trace), (std::vector<P>{{2, 0}, {3, 1, 0, TRACE_POINT_ARC}, {4, 0}}));
  EXPECT_EQ(TAHScanSplitBySide(nullptr, &out, &side1, &side2), ST_BAD_ARGS);
  traceFreeList(&out);
}

}  // namespace
