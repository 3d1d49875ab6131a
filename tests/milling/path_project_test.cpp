#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/proj.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

using testsupport::MillJob;
using testsupport::PathMove;
using testsupport::Triangle3;

// Plates at z1 over 0 <= x <= 10 and z2 over 14 <= x <= 24 (|y| <= 5): a slot wider than the tool.
std::vector<Triangle3> slotPart(double z1, double z2) {
  std::vector<Triangle3> t;
  testsupport::addRectangle(t, 0, -5, 10, 5, z1);
  testsupport::addRectangle(t, 14, -5, 24, 5, z2);
  return t;
}

// A nest tree of one node holding one group of the given passes; frees what it holds.
struct PassTree {
  BsList nest = nullptr;
  explicit PassTree(const std::vector<std::vector<testsupport::P>> &passes) {
    auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
    node->next = node->prev = node;
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    group->next = group->prev = group;
    group->traces = testsupport::listOf(passes);
    node->groups = group;
    nest = node;
  }
  ~PassTree() {
    auto *node = static_cast<TraceNest *>(nest);
    traceFreeNestList(&node->groups);
    std::free(node);
  }
  PassTree(const PassTree &) = delete;
  PassTree &operator=(const PassTree &) = delete;
};

int countMotion(const std::vector<PathMove> &moves, int motion) {
  int n = 0;
  for (size_t i = 0; i < moves.size(); ++i) n += moves[i].motion == motion && (i == 0 || moves[i - 1].motion != motion);
  return n;
}

// A pass across the slot: as runs it is cut at the gap and linked over the clearance height; with
// the gaps bridged it stays one cut whose missed points take heights between the two sides.
TEST(PathProjectPasses, RunsSplitAtTheGapBridgedPassesStayOneCut) {
  const double tol = 0.01;
  const std::vector<std::vector<testsupport::P>> pass{{{-3, 0, 0}, {27, 0, 0}}};
  for (bool bridged : {false, true}) {
    SCOPED_TRACE(bridged ? "bridged" : "runs");
    MillJob job(slotPart(1, 3), 1.0, 0.0, tol, 1);
    ProjPoint last{};
    int gap = 1;
    if (bridged) {
      testsupport::OwnedList traces(pass);
      ASSERT_EQ(pathProjectTraceList(job.proj, 20, &job.clearance, traces.list, &last, &gap, job.list), ST_OK);
    } else {
      PassTree tree(pass);
      ASSERT_EQ(pathProjectNestPasses(0, 0, job.proj, 20, &job.clearance, tree.nest, &last, &gap, job.list), ST_OK);
    }
    const auto moves = testsupport::pathMoves(job.list);
    ASSERT_FALSE(moves.empty());
    // The ends that miss the part are gone: the cut starts where the tool first reaches it.
    EXPECT_NEAR(moves.front().p.x, -0.5, 2 * tol);
    EXPECT_NEAR(moves.back().p.x, 24.5, 2 * tol);
    EXPECT_EQ(countMotion(moves, MOTION_RETRACT), bridged ? 0 : 1);
    for (const PathMove &m : moves) {
      if (m.motion != MOTION_CUT) continue;
      if (m.p.x <= 10.5 + 1e-9) {
        EXPECT_NEAR(m.p.z, 1, 1e-9) << m.p.x;
      } else if (m.p.x >= 13.5 - 1e-9) {
        EXPECT_NEAR(m.p.z, 3, 1e-9) << m.p.x;
      } else {
        EXPECT_TRUE(bridged) << m.p.x;   // runs never cut over the slot
        EXPECT_GE(m.p.z, 1 - 1e-9);
        EXPECT_LE(m.p.z, 3 + 1e-9);
      }
    }
    // The link of the runs goes over the clearance height.
    if (!bridged) {
      bool high = false;
      for (const PathMove &m : moves) high |= m.motion == MOTION_TRANSFER && m.p.z == 20;
      EXPECT_TRUE(high);
    }
  }
}

TEST(PathProjectPasses, PassesThatMissThePartWriteNothingAndBottomLimitRaisesRuns) {
  MillJob job(slotPart(1, 3), 1.0, 0.0, 0.01, 1);
  ProjPoint last{};
  int gap = 1;
  {
    PassTree tree({{{-3, 20, 0}, {27, 20, 0}}});
    ASSERT_EQ(pathProjectNestPasses(0, 0, job.proj, 20, &job.clearance, tree.nest, &last, &gap, job.list), ST_OK);
    testsupport::OwnedList traces({{{-3, 20, 0}, {27, 20, 0}}});
    ASSERT_EQ(pathProjectTraceList(job.proj, 20, &job.clearance, traces.list, &last, &gap, job.list), ST_OK);
    EXPECT_TRUE(testsupport::pathMoves(job.list).empty());
  }
  PassTree tree({{{-3, 0, 0}, {27, 0, 0}}});
  ASSERT_EQ(pathProjectNestPasses(1, 2, job.proj, 20, &job.clearance, tree.nest, &last, &gap, job.list), ST_OK);
  int raised = 0;
  for (const PathMove &m : testsupport::pathMoves(job.list)) {
    if (m.motion != MOTION_CUT) continue;
    EXPECT_GE(m.p.z, 2 - 1e-12);
    raised += m.p.z == 2;
  }
  EXPECT_GT(raised, 0);
  EXPECT_EQ(pathProjectNestPasses(0, 0, nullptr, 20, &job.clearance, tree.nest, &last, &gap, job.list), ST_BAD_ARGS);
}

TEST(PathThinProjectedRing, StraightRunsKeepTheirEndsAndCornersStay) {
  Ring *ring = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(ProjPoint)), &ring), ST_OK);
  auto fill = [&](auto z) {
    ringReleaseAll(ring);
    for (int i = 0; i < 100; ++i) {
      ProjPoint p{};
      p.tip = Point3{i * 0.1, 0.5 * i * 0.1, z(i)};
      p.flags = PROJ_POINT_CONTACT;
      ASSERT_EQ(ringAppend(ring, &p), ST_OK);
    }
  };
  fill([](int i) { return 0.2 * i; });
  ASSERT_EQ(pathThinProjectedRing(0.001, ring), ST_OK);
  ASSERT_EQ(ringCount(ring), 2);
  EXPECT_EQ(static_cast<ProjPoint *>(ringGetAt(ring, 1))->tip.x, 9.9);
  // A ridge in the middle keeps its top; the flanks thin to their ends.
  fill([](int i) { return i <= 50 ? 0.1 * i : 0.1 * (100 - i); });
  ASSERT_EQ(pathThinProjectedRing(0.001, ring), ST_OK);
  ASSERT_EQ(ringCount(ring), 3);
  EXPECT_DOUBLE_EQ(static_cast<ProjPoint *>(ringGetAt(ring, 1))->tip.z, 5.0);
  ringFree(&ring);
}

}  // namespace

// The other ways into the bridged projection give the same cut as the trace list: the passes of
// a nest tree through a caller's projector, a list of offset groups, and a CL list stepped as one
// path.
TEST(PathProjectPasses, TreeOffsetGroupsAndClListCutAsTheTraceList) {
  const double tol = 0.01;
  const std::vector<std::vector<testsupport::P>> pass{{{-3, 0, 0}, {27, 0, 0}}};
  auto cutsOf = [](const ClsList *list) {
    std::vector<Point3> cuts;
    for (const PathMove &m : testsupport::pathMoves(list))
      if (m.motion == MOTION_CUT) cuts.push_back(m.p);
    return cuts;
  };
  MillJob reference(slotPart(1, 3), 1.0, 0.0, tol, 1);
  {
    ProjPoint last{};
    int gap = 1;
    testsupport::OwnedList traces(pass);
    ASSERT_EQ(pathProjectTraceList(reference.proj, 20, &reference.clearance, traces.list, &last, &gap, reference.list),
              ST_OK);
  }
  const std::vector<Point3> expected = cutsOf(reference.list);
  ASSERT_GT(expected.size(), 2u);

  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    MillJob job(slotPart(1, 3), 1.0, 0.0, tol, 1);
    ProjPoint last{};
    int gap = 1;
    PassTree tree(pass);
    if (way == 0) {
      TraceProjector *projector = nullptr;
      ASSERT_EQ(projCreateTraceProjector(job.proj, nullptr, nullptr, nullptr, nullptr, &projector), ST_OK);
      EXPECT_EQ(pathProjectPassTree(tree.nest, projector, 20, &last, &gap, nullptr, job.list), ST_OK);
      projFreeTraceProjector(&projector);
      pathFreeGlobals();
    } else if (way == 1) {
      EXPECT_EQ(pathProjectOffsetList(job.proj, 20, static_cast<TraceNest *>(tree.nest)->groups, job.list), ST_OK);
    } else {
      ClsList *source = nullptr;
      ASSERT_EQ(clsCreate(&source), ST_OK);
      source->matrix[0] = source->matrix[4] = source->matrix[8] = 1.0;
      const Point3 a{-3, 0, 40}, b{27, 0, 40};
      ASSERT_EQ(clsAddMove(FEED_CUT, &a, source), ST_OK);
      ASSERT_EQ(clsAddMove(FEED_CUT, &b, source), ST_OK);
      EXPECT_EQ(pathProjectClsList(source, job.proj, 20, &job.clearance, &last, &gap, job.list), ST_OK);
      clsFree(&source);
    }
    const std::vector<Point3> cuts = cutsOf(job.list);
    ASSERT_FALSE(cuts.empty());
    // Same ends and the same heights along the pass (the CL list is stepped, so its points may
    // fall elsewhere along the line).
    EXPECT_NEAR(cuts.front().x, expected.front().x, 2 * tol);
    EXPECT_NEAR(cuts.back().x, expected.back().x, 2 * tol);
    for (const Point3 &c : cuts) {
      EXPECT_NEAR(c.y, 0, 1e-9);
      if (c.x <= 10.5 - tol) {
        EXPECT_NEAR(c.z, 1, 1e-9) << c.x;
      }
      if (c.x >= 13.5 + tol) {
        EXPECT_NEAR(c.z, 3, 1e-9) << c.x;
      }
      EXPECT_GE(c.z, 1 - 1e-9);
      EXPECT_LE(c.z, 3 + 1e-9);
    }
  }
  ClsList *empty = nullptr;
  ProjPoint last{};
  int gap = 1;
  EXPECT_EQ(pathProjectClsList(nullptr, reference.proj, 20, nullptr, &last, &gap, reference.list), ST_BAD_ARGS);
  EXPECT_EQ(pathProjectClsList(empty, nullptr, 20, nullptr, &last, &gap, reference.list), ST_BAD_ARGS);
  EXPECT_EQ(pathProjectOffsetList(nullptr, 20, nullptr, reference.list), ST_BAD_ARGS);
}
