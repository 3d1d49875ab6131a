// The pieces of the profiling drivers: region curves as areas of their own, and the wall bands of
// advanced profiling judged by what they must cover.

#include <gtest/gtest.h>

#include <cmath>

#include "core/bslist.h"
#include "core/status.h"
#include "milling/Path2.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

TEST(Path2GetWallPassCounts, BandsCoverTheirWidths) {
  const struct {
    int finalOnly, last;
    double roughWidth, roughStep, finishWidth, finishStep;
    int roughCount;
    double roughStep_;
    int finishCount;
    double finishStep_;
  } cases[] = {
      // both bands: four steps of 0.25 (five passes) and two of 0.1 (three passes)
      {0, 0, 1.0, 0.3, 0.2, 0.1, 5, 0.25, 3, 0.1},
      {1, 1, 1.0, 0.3, 0.2, 0.1, 5, 0.25, 3, 0.1},
      // above the last level one band covers 1.2 at about 0.25: five steps of 0.24
      {1, 0, 1.0, 0.3, 0.2, 0.1, 6, 0.24, 0, 0.0},
      // no width, no passes, not even the one at offset 0
      {0, 0, 0.0, 0.5, 0.0, 0.5, 0, 0.0, 0, 0.0},
      // a negative width is no band
      {0, 0, -1.0, 0.3, 0.0, 0.1, 0, 0.0, 0, 0.0},
      {0, 0, -1.0, 0.3, 0.2, 0.1, 0, 0.0, 3, 0.1},
      // a step of 0 (or below) makes no band
      {0, 0, 1.0, 0.0, 0.2, 0.1, 0, 0.0, 3, 0.1},
      {0, 0, 1.0, -0.3, 0.2, 0.1, 0, 0.0, 3, 0.1},
      {1, 0, 1.0, 0.0, 0.2, 0.1, 0, 0.0, 0, 0.0},
      // a step wider than the band: one step, two passes
      {0, 0, 0.4, 1.0, 0.0, 0.0, 2, 0.4, 0, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.finalOnly << c.last << " rough " << c.roughWidth << "/" << c.roughStep
                                    << " finish " << c.finishWidth << "/" << c.finishStep);
    int rc = -1, fc = -1;
    double rs = -1, fs = -1;
    ASSERT_EQ(Path2GetWallPassCounts(c.finalOnly, c.last, c.roughWidth, c.roughStep, c.finishWidth, c.finishStep,
                                     &rc, &rs, &fc, &fs),
              ST_OK);
    EXPECT_EQ(rc, c.roughCount);
    EXPECT_NEAR(rs, c.roughStep_, 1e-12);
    EXPECT_EQ(fc, c.finishCount);
    EXPECT_NEAR(fs, c.finishStep_, 1e-12);
    // Independent of the table: the passes of a band span its width (or both widths above the
    // last level) and never step wider than asked.
    const bool merged = c.finalOnly && !c.last;
    if (rc > 0) {
      EXPECT_NEAR((rc - 1) * rs, c.roughWidth + (merged ? c.finishWidth : 0.0), 1e-9);
      EXPECT_LE(rs, c.roughStep + 1e-12);
    }
    if (fc > 0) {
      EXPECT_NEAR((fc - 1) * fs, c.finishWidth, 1e-9);
      EXPECT_LE(fs, c.finishStep + 1e-12);
    }
    EXPECT_GE(rc, 0);
    EXPECT_GE(fc, 0);
  }
}

TEST(Path2GetWallPassCounts, RefusesRunawayBandsAndMissingOutputs) {
  int rc = 7, fc = 7;
  double rs = 7, fs = 7;
  EXPECT_EQ(Path2GetWallPassCounts(0, 0, 1e9, 1e-6, 0.2, 0.1, &rc, &rs, &fc, &fs), ST_BAD_ARGS);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(fc, 0);
  EXPECT_EQ(rs, 0.0);
  EXPECT_EQ(fs, 0.0);
  EXPECT_EQ(Path2GetWallPassCounts(1, 0, 1.0, 1e-7, 1e9, 0.1, &rc, &rs, &fc, &fs), ST_BAD_ARGS);
  EXPECT_EQ(Path2GetWallPassCounts(0, 0, 1.0, 0.3, 0.2, 0.1, nullptr, &rs, &fc, &fs), ST_BAD_ARGS);
}

int groupCount(BsList groups) { return groups ? bslistCount(groups) : 0; }

TEST(Path2BuildRegionGroups, EveryCurveItsOwnAreaOrAllInOne) {
  for (const int perRegion : {1, 0}) {
    SCOPED_TRACE(perRegion);
    TraceList regions = nullptr;
    Trace *traces[3] = {};
    for (int i = 0; i < 3; ++i) {
      traces[i] = testsupport::traceOf(testsupport::rectOf(10.0 * i, 0, 10.0 * i + 5, 5, 0));
      ASSERT_EQ(traceListAppendTrace(traces[i], &regions), ST_OK);
    }
    BsList root = nullptr;
    ASSERT_EQ(Path2BuildRegionGroups(perRegion, &regions, &root), ST_OK);
    ASSERT_NE(root, nullptr);
    auto *nest = static_cast<TraceNest *>(root);
    EXPECT_EQ(bslistCount(root), 1);
    EXPECT_EQ(nest->trace, nullptr);
    ASSERT_EQ(groupCount(nest->groups), perRegion ? 3 : 1);
    // The traces, in order, now belong to the groups.
    int k = 0;
    auto *group = static_cast<TraceGroup *>(nest->groups);
    do {
      auto *head = static_cast<TraceListNode *>(group->traces);
      ASSERT_NE(head, nullptr);
      auto *node = head;
      do {
        ASSERT_LT(k, 3);
        EXPECT_EQ(node->trace, traces[k++]);
        node = node->next;
      } while (node != head);
      group = group->next;
    } while (group != nest->groups);
    EXPECT_EQ(k, 3);
    if (perRegion) {
      auto *head = static_cast<TraceListNode *>(regions);
      ASSERT_NE(head, nullptr);
      auto *node = head;
      do {
        EXPECT_EQ(node->trace, nullptr);
        node = node->next;
      } while (node != head);
    } else {
      EXPECT_EQ(regions, nullptr);
    }
    traceFreeList(&regions);
    EXPECT_EQ(traceFreeNestTree(&root), ST_OK);
  }
}

TEST(Path2BuildRegionGroups, RefusesNoList) {
  BsList root = reinterpret_cast<BsList>(&root);
  TraceList empty = nullptr;
  EXPECT_EQ(Path2BuildRegionGroups(1, nullptr, &root), ST_NULL_REF);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(Path2BuildRegionGroups(0, &empty, &root), ST_NULL_REF);
  EXPECT_EQ(Path2BuildRegionGroups(1, &empty, nullptr), ST_BAD_ARGS);
}

}  // namespace
