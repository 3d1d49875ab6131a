// 3-axis pocket passes on the part and the 3-axis pocketing driver. The toolpaths are judged by
// the independent part judge and by the region shrunk by the tool, computed here.

#include "milling/TA3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/cls.h"
#include "milling/path.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/trace_build.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

using testsupport::setField;

// A bowl: z = 0.01 ((x - 20)^2 + (y - 20)^2) over [0, 40]^2.
std::vector<testsupport::Triangle3> bowl() {
  return testsupport::heightField(0, 0, 40, 40, 40, 40, [](double x, double y) {
    return 0.01 * ((x - 20) * (x - 20) + (y - 20) * (y - 20));
  });
}

// Every motion record of the list names a motion type.
void expectKnownMotions(const ClsList *list) {
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return;
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_MOTION) {
      EXPECT_GE(r->motion, int(MOTION_PLUNGE)) << "motion record of type " << r->motion;
    }
    r = r->next;
  } while (r != head);
}

TEST(path3AxisPocketing, PocketPassesOverABowlStayInsideAndClearThePart) {
  bsInitTolerances(1);
  const struct Case {
    const char *name;
    int pattern;
  } cases[] = {{"3D pocket passes", 3}, {"offset passes", 1}, {"line passes", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MillJob job(bowl(), 4.0, 2.0, 0.01, 2.0);
    setField(&job.cut, 280, int32_t(c.pattern));
    testsupport::OwnedList regions({testsupport::rectOf(5, 5, 35, 35, 0)});
    ASSERT_EQ(path3AxisPocketing(nullptr, job.proj, 1.0, &job.cut, &job.engRet, &job.clearance, regions.list,
                                 job.list),
              ST_OK);
    const auto moves = testsupport::pathMoves(job.list);
    int cutCount = 0;
    double lowest = 1e9;
    for (const auto &m : moves) {
      if (m.motion != MOTION_CUT) continue;
      ++cutCount;
      lowest = std::min(lowest, m.p.z);
      // The tool centre stays inside the region shrunk by the tool's radius.
      EXPECT_GE(m.p.x, 7 - 0.05);
      EXPECT_LE(m.p.x, 33 + 0.05);
      EXPECT_GE(m.p.y, 7 - 0.05);
      EXPECT_LE(m.p.y, 33 + 0.05);
    }
    EXPECT_GT(cutCount, 20);
    // The passes reach the bottom of the bowl.
    EXPECT_LT(lowest, 0.5);
    testsupport::PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, moves, 0.25, 0.02);
    expectKnownMotions(job.list);
  }
}

TEST(path3AxisPocketing, APatternWithoutPassesFailsWithAnEmptyList) {
  bsInitTolerances(1);
  testsupport::MillJob job(bowl(), 4.0, 2.0, 0.01, 2.0);
  setField(&job.cut, 280, int32_t(2));
  testsupport::OwnedList regions({testsupport::rectOf(5, 5, 35, 35, 0)});
  EXPECT_EQ(path3AxisPocketing(nullptr, job.proj, 1.0, &job.cut, &job.engRet, &job.clearance, regions.list, job.list),
            PATH_ST_NO_MOVES);
  EXPECT_EQ(job.list->records, nullptr);
  EXPECT_EQ(path3AxisPocketing(nullptr, job.proj, 1.0, &job.cut, &job.engRet, &job.clearance, nullptr, job.list),
            ST_BAD_ARGS);
}

// The loops of a tree, depth first.
void collect(BsList tree, std::vector<Trace *> *out) {
  for (TraceNest *n : bslistRecords<TraceNest>(tree)) {
    out->push_back(n->trace);
    collect(n->children, out);
  }
}

TEST(TA3dPocketNode, OffsetsShrinkAlongThePartAndSplitWhenTheyPinch) {
  bsInitTolerances(1);
  // A flat plate: offsets are plain inward offsets by the stepover.
  std::vector<testsupport::Triangle3> plate;
  testsupport::addRectangle(plate, -10, -10, 60, 60, 0);
  testsupport::MillJob job(plate, 2.0, 1.0, 0.01, 2.0);
  const struct Case {
    const char *name;
    std::vector<testsupport::P> loop;
    bool clockwise;
    int minLeaves;
  } cases[] = {
      {"square", testsupport::rectOf(0, 0, 20, 20), false, 1},
      {"clockwise square", [] {
         auto r = testsupport::rectOf(0, 0, 20, 20);
         return std::vector<testsupport::P>(r.rbegin(), r.rend());
       }(), true, 1},
      // Two 20 x 20 rooms joined by a 4-wide corridor: the offsets part into two.
      {"dumbbell",
       {{0, 0}, {20, 0}, {20, 8}, {30, 8}, {30, 0}, {50, 0}, {50, 20}, {30, 20}, {30, 12}, {20, 12}, {20, 20},
        {0, 20}, {0, 0}},
       false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::OwnedList region({c.loop});
    TraceNest node{};
    node.next = node.prev = &node;
    node.trace = region.trace();
    ASSERT_EQ(TA3dPocketNodes(job.proj, 1.0, 0, 2.0, 0.005, &node), ST_OK);
    ASSERT_NE(node.subTree, nullptr);
    std::vector<Trace *> loops;
    collect(node.subTree, &loops);
    EXPECT_GT(loops.size(), 3u);
    int orientation = 0;
    ASSERT_EQ(traceGetOrientation(region.trace(), &orientation), ST_OK);
    EXPECT_EQ(orientation, c.clockwise ? -1 : 1);
    // Leaves: loops with no child.
    int leaves = 0;
    std::function<void(BsList)> count = [&](BsList t) {
      for (TraceNest *n : bslistRecords<TraceNest>(t)) {
        if (!n->children) ++leaves;
        count(n->children);
      }
    };
    count(node.subTree);
    EXPECT_GE(leaves, c.minLeaves);
    // Every loop lies inside the one it was offset from.
    std::function<void(BsList)> nested = [&](BsList t) {
      for (TraceNest *n : bslistRecords<TraceNest>(t))
        for (TraceNest *k : bslistRecords<TraceNest>(n->children)) {
          int relation = 0;
          ASSERT_EQ(tracenestCompareTraces(k->trace, n->trace, &relation), ST_OK);
          EXPECT_EQ(relation, 1);
          nested(n->children);
        }
    };
    nested(node.subTree);
    traceFreeTree(&node.subTree);
  }
  // A stepover too small to offset by gives nothing and no error.
  testsupport::OwnedList region({testsupport::rectOf(0, 0, 20, 20)});
  TraceNest node{};
  node.next = node.prev = &node;
  node.trace = region.trace();
  EXPECT_EQ(TA3dPocketNodes(job.proj, 1.0, 0, 1e-7, 0.005, &node), ST_OK);
  EXPECT_EQ(node.subTree, nullptr);
  EXPECT_EQ(TA3dPocketNode(job.proj, 1.0, 0, 2.0, 0.005, nullptr, &node.subTree), ST_BAD_ARGS);
}

TEST(TA3dPocketNode, LoopsLieOnTheBowl) {
  bsInitTolerances(1);
  testsupport::MillJob job(bowl(), 4.0, 2.0, 0.01, 2.0);
  testsupport::OwnedList region({testsupport::rectOf(7, 7, 33, 33)});
  TraceNest node{};
  node.next = node.prev = &node;
  node.trace = region.trace();
  ASSERT_EQ(TA3dPocketNodes(job.proj, 1.0, 0, 2.0, 0.005, &node), ST_OK);
  std::vector<Trace *> loops;
  collect(node.subTree, &loops);
  ASSERT_GT(loops.size(), 5u);
  testsupport::PartJudge judge(job.triangles, *job.tool);
  for (Trace *loop : loops) {
    std::vector<testsupport::PathMove> moves;
    for (const auto &p : testsupport::pointsOf(loop)) {
      moves.push_back({MOTION_CUT, Point3{p.x, p.y, p.z}});
      // On the part: not into it, and not floating above it (lowered a little it would cut).
      EXPECT_LE(judge.depth(Point3{p.x, p.y, p.z}), 0.02) << p.x << " " << p.y << " " << p.z;
      EXPECT_GT(judge.depth(Point3{p.x, p.y, p.z - 0.05}), 0.0) << p.x << " " << p.y << " " << p.z;
    }
    testsupport::expectNoGouge(judge, moves, 0.25, 0.02);
  }
  traceFreeTree(&node.subTree);
}

TEST(TA3dWalkOnPart, StepsAlongTheSlopeNotThePlane) {
  bsInitTolerances(1);
  // A 45-degree ramp z = x: 5 along the surface is 5 / sqrt(2) in x.
  const auto ramp = testsupport::heightField(-10, -10, 30, 10, 40, 4, [](double x, double) { return x; });
  testsupport::MillJob job(ramp, 0.2, 0.1, 0.001, 1.0);
  ElemArray *points = nullptr;
  SegmentProjector *projector = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(ProjPoint)), 100, 10, &points), ST_OK);
  ASSERT_EQ(projCreateSegmentProjector(job.proj, points, projAppendPoint, nullptr, &projector), ST_OK);
  const Point3 start{0, 0, 0}, along{1, 0, 0};
  Point3 end{};
  ASSERT_EQ(TA3dWalkOnPart(&start, &along, 5.0, projector, points, &end), ST_OK);
  EXPECT_NEAR(end.x, 5.0 / std::sqrt(2.0), 0.05);
  EXPECT_NEAR(end.z, end.x, 0.05);
  projFreeSegmentProjector(&projector);
  arrayFree(points);
}

TEST(TA3dIsConcavePair, FacingNormals) {
  const struct {
    Point3 p1, n1, p2, n2;
    int expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 0},                           // parallel normals
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 1},                          // facing each other: valley
      {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 0},                          // turned away: ridge
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 1},                           // one point
  };
  for (const auto &c : cases) EXPECT_EQ(TA3dIsConcavePair(&c.p1, &c.n1, &c.p2, &c.n2), c.expected);
}

}  // namespace
