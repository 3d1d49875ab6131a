#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "machining/cls_select.h"
#include "milling/pathoutput.h"
#include "support/cls_build.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/proj_part.h"
#include "support/trace_build.h"

namespace {

using testsupport::MillJob;
using testsupport::PartJudge;
using testsupport::PathMove;
using testsupport::setField;
using testsupport::Triangle3;

constexpr double kClear = 20;

// A plate at z 0 over [-5, 45] x [-10, 10] with a ridge of height h over 18 <= x <= 22.
std::vector<Triangle3> ridgePart(double h) {
  std::vector<Triangle3> t;
  testsupport::addRectangle(t, -5, -10, 18, 10, 0);
  testsupport::addRectangle(t, 22, -10, 45, 10, 0);
  const auto ridge = testsupport::boxTriangles(18, -10, -1, 22, 10, h);
  t.insert(t.end(), ridge.begin(), ridge.end());
  return t;
}

// Passes along +X at z, written with plain links.
void writePasses(ClsList *list, const std::vector<std::pair<double, double>> &spans, double z = 0) {
  for (const auto &[x0, x1] : spans) {
    testsupport::OwnedTrace pass({{x0, 0, z}, {(x0 + x1) / 2, 0, z}, {x1, 0, z}});
    ASSERT_EQ(pathoutputWritePass(kClear, pass.t, list), ST_OK);
  }
}

// Engage and retract of one mode on both ends.
void setLeads(MillEngRetParams *p, int mode, double length, double angle, double radius, int lift, double liftDistance) {
  for (size_t base : {size_t(0), size_t(72)}) {
    setField(p, base + (base ? 0 : 4), int32_t(mode));
    setField(p, base + 16, length);
    setField(p, base + 24, angle);
    setField(p, base + 32, radius);
    setField(p, base + 40, int32_t(lift));
    setField(p, base + 48, liftDistance);
  }
}

// The points written under one of the motion types.
std::vector<Point3> pointsUnder(const std::vector<PathMove> &moves, std::initializer_list<int> motions) {
  std::vector<Point3> out;
  for (const PathMove &m : moves)
    if (std::find(motions.begin(), motions.end(), m.motion) != motions.end()) out.push_back(m.p);
  return out;
}

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

int countMotion(const ClsList *list, int motion) {
  int n = 0;
  for (const ClsRecord *r : testsupport::clsRecords(list)) n += r->type == CLS_MOTION && r->motion == motion;
  return n;
}

TEST(PathoutputFinishLinks, LeadShapesByModeStayClearOfThePart) {
  struct Case {
    const char *name;
    int mode;
    double length, angle, radius;
    int lift;
    double liftDistance;
  };
  const Case cases[] = {
      {"vertical", 0, 0, 0, 0, 0, 0},           {"vertical with lift", 0, 0, 0, 0, 1, 2},
      {"lift below the floor", 0, 0, 0, 0, 1, 0.0005}, {"linear 30 degrees", 2, 5, 30, 0, 0, 0},
      {"linear with lift", 2, 5, 30, 0, 1, 1.5},  {"vertical arc", 3, 0, 0, 2, 0, 0},
      {"side", 4, 3, 0, 0, 0, 0},               {"horizontal arc", 5, 0, 0, 3, 0, 0},
      {"other value", 7, 5, 30, 2, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MillJob job(ridgePart(4), 4, 2, 0.01, 1);
    setLeads(&job.engRet, c.mode, c.length, c.angle, c.radius, c.lift, c.liftDistance);
    // Retract at E = (6, 0, 0) going +X, engage at S = (34, 0, 0) going +X; then the last pass.
    writePasses(job.list, {{0, 6}, {34, 40}});
    ASSERT_EQ(pathoutputFinishLinks(nullptr, job.proj, &job.engRet, kClear, job.list), ST_OK);
    const auto moves = testsupport::pathMoves(job.list);
    PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, moves, 0.1, 2 * (0.01 + 0.01) + 1e-6);

    const Point3 S{34, 0, 0}, E{6, 0, 0};
    // The lead's points: its top is reached by the plunge (or the transfer), the rest follow.
    const auto engage = pointsUnder(moves, {MOTION_RAMP_ENGAGE, MOTION_RADIAL_ENGAGE, MOTION_PLUNGE, MOTION_TRANSFER});
    const auto lift = pointsUnder(moves, {MOTION_VERTICAL_ENGAGE});
    const bool withLift = c.lift == 1 && c.liftDistance > 0.001 && (c.mode == 0 || c.mode == 2 || c.mode == 3);
    switch (c.mode) {
      case 2: {
        // From behind the start: 5 cos 30 back, 5 sin 30 up; the lead-in's too.
        ASSERT_FALSE(engage.empty());
        const Point3 far{S.x - 5 * std::cos(M_PI / 6), 0, 5 * std::sin(M_PI / 6)};
        const Point3 top = withLift ? Point3{far.x, 0, far.z + c.liftDistance} : far;
        EXPECT_TRUE(std::any_of(moves.begin(), moves.end(), [&](const PathMove &m) { return distance(m.p, top) < 1e-9; }));
        for (const Point3 &p : engage) {
          if (p.x < 30 || p.x >= S.x) continue;   // the lead-in's points, the start itself
          EXPECT_NEAR(std::fabs(p.z / (S.x - p.x)), std::tan(M_PI / 6), 1e-9);
        }
        break;
      }
      case 3: {
        // A quarter circle of radius 2 about S + (0, 0, 2) behind the start, ending 2 back and 2 up.
        ASSERT_GT(engage.size(), 3u);
        for (const Point3 &p : engage) {
          if (p.x < 30 || p.z > 2 + 1e-9) continue;
          EXPECT_NEAR(distance(p, Point3{S.x, 0, 2}), 2, 1e-9);
        }
        EXPECT_TRUE(std::any_of(engage.begin(), engage.end(), [&](const Point3 &p) { return distance(p, Point3{32, 0, 2}) < 1e-9; }));
        break;
      }
      case 4: {
        // Flat, 3 long at 45 degrees to the pass behind the start.
        ASSERT_FALSE(engage.empty());
        bool found = false;
        for (const Point3 &p : engage) {
          if (p.x < 30 || p.z > 1 || distance(p, S) < 1e-9) continue;
          EXPECT_NEAR(p.z, 0, 1e-12);
          EXPECT_NEAR(distance(p, S), 3, 1e-9);
          EXPECT_NEAR(S.x - p.x, std::fabs(p.y), 1e-9);
          found = true;
        }
        EXPECT_TRUE(found);
        break;
      }
      case 5: {
        ASSERT_GT(engage.size(), 3u);
        // All points flat, at radius 3 from one centre beside the start.
        const double sy = std::any_of(engage.begin(), engage.end(), [](const Point3 &p) { return p.y > 1e-9; }) ? 3 : -3;
        for (const Point3 &p : engage) {
          if (p.x >= 30 && p.z < 1) {
            EXPECT_NEAR(distance(p, Point3{S.x, sy, 0}), 3, 1e-9);
          }
        }
        break;
      }
      default:
        // Plain moves: no lead points at all.
        EXPECT_TRUE(pointsUnder(moves, {MOTION_RAMP_ENGAGE, MOTION_RADIAL_ENGAGE}).empty());
        break;
    }
    // A lift comes down vertically by its distance to the start of the lead (or the pass).
    int lifts = 0;
    for (size_t i = 1; i < moves.size(); ++i) {
      if (moves[i].motion != MOTION_VERTICAL_ENGAGE || moves[i - 1].motion == MOTION_VERTICAL_ENGAGE) continue;
      ++lifts;
      EXPECT_NEAR(moves[i - 1].p.z - moves[i].p.z, c.liftDistance, 1e-9);
      EXPECT_NEAR(std::hypot(moves[i - 1].p.x - moves[i].p.x, moves[i - 1].p.y - moves[i].p.y), 0, 1e-12);
    }
    EXPECT_EQ(lifts, withLift ? 2 : 0);   // the lead-in's and the link's
    // The retract leaves E; the toolpath starts and ends at the clearance height.
    EXPECT_TRUE(std::any_of(moves.begin(), moves.end(), [&](const PathMove &m) { return distance(m.p, E) < 1e-9; }));
    EXPECT_NEAR(moves.front().p.z, kClear, 1e-9);
    EXPECT_NEAR(moves.back().p.z, kClear, 1e-9);
  }
}

TEST(PathoutputFinishLinks, LeadThatWouldCutThePartFallsBackToPlainMoves) {
  MillJob job(ridgePart(4), 4, 2, 0.01, 1);
  // A shallow lead back from S = (24.5, 0, 0) runs into the ridge's wall.
  setLeads(&job.engRet, 2, 5, 10, 0, 0, 0);
  writePasses(job.list, {{0, 6}, {24.5, 30}});
  ASSERT_EQ(pathoutputFinishLinks(nullptr, job.proj, &job.engRet, kClear, job.list), ST_OK);
  const auto moves = testsupport::pathMoves(job.list);
  for (const PathMove &m : moves) EXPECT_FALSE(m.motion == MOTION_RAMP_ENGAGE && m.p.x > 12) << m.p.x;
  PartJudge judge(job.triangles, *job.tool);
  testsupport::expectNoGouge(judge, moves, 0.1, 1e-6);
  // The engage at S comes straight down.
  bool plunged = false;
  for (size_t i = 1; i < moves.size(); ++i)
    plunged |= moves[i].motion == MOTION_PLUNGE && distance(moves[i].p, Point3{24.5, 0, 0}) < 1e-9 &&
               std::hypot(moves[i - 1].p.x - 24.5, moves[i - 1].p.y) < 1e-9;
  EXPECT_TRUE(plunged);
}

TEST(PathoutputFinishLinks, LowLinksStayAboveThePartByTheLinkTolerance) {
  struct Case {
    const char *name;
    double ridge, linkTolerance, diameter;
    std::vector<std::pair<double, double>> spans;
    double transferZ;   // -1: no retract, transfer or engage at all
  };
  const Case cases[] = {
      // Over the ridge: its tool height plus the tolerance; 0 takes ten times the tolerances.
      {"ridge", 4, 0.5, 4, {{0, 6}, {34, 40}}, 4.005 + 0.5},
      {"ridge default tolerance", 4, 0, 4, {{0, 6}, {34, 40}}, 4.005 + 10 * (0.01 + 0.02)},
      // A low ridge below both ends of passes on pads at 1: the ends' height plus the tolerance.
      {"part below both ends", 0.5, 0.5, 4, {{0, 6}, {34, 40}}, -2},
      // Close passes with a wide tool over a flat part: one step across.
      {"close passes", 0.0, 0.5, 10, {{0, 6}, {9, 15}}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto part = c.ridge > 0 ? ridgePart(c.ridge) : ridgePart(0.0);
    if (c.transferZ == -2) {
      // Pads at height 1 under both passes.
      const auto a = testsupport::boxTriangles(-2, -3, -1, 8, 3, 1), b = testsupport::boxTriangles(32, -3, -1, 42, 3, 1);
      part.insert(part.end(), a.begin(), a.end());
      part.insert(part.end(), b.begin(), b.end());
    }
    MillJob job(part, c.diameter, c.diameter / 2, 0.01, 1);
    setField(&job.cut, 16, 0.02);
    projFree(&job.proj);
    ASSERT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.02, 0.0, job.tool.get(), job.part.get(), &job.proj), ST_OK);
    setField(&job.engRet, 380, int32_t(1));
    setField(&job.engRet, 384, c.linkTolerance);
    // Passes at the tool's drop height: the projection's tool is enlarged by half the band.
    const double z = (c.transferZ == -2 ? 1 : 0) + 0.005;
    writePasses(job.list, c.spans, z);
    ASSERT_EQ(pathoutputFinishLinks(nullptr, job.proj, &job.engRet, kClear, job.list), ST_OK);
    const auto moves = testsupport::pathMoves(job.list);
    // Between the first and the last point at the clearance height lies the link.
    std::vector<PathMove> link;
    for (size_t i = 1; i + 1 < moves.size(); ++i)
      if (moves[i].motion != MOTION_CUT) link.push_back(moves[i]);
    if (c.transferZ == -1) {
      // Only the lead-in (transfer, plunge) and the lead-out (transfer up) leave the part.
      EXPECT_EQ(countMotion(job.list, MOTION_RETRACT), 0);
      EXPECT_EQ(countMotion(job.list, MOTION_TRANSFER), 2);
      EXPECT_EQ(countMotion(job.list, MOTION_PLUNGE), 1);
      // One horizontal step at the ends' height.
      bool step = false;
      for (size_t i = 1; i < moves.size(); ++i)
        step |= moves[i - 1].p.x == 6 && moves[i].p.x == 9 && moves[i].p.z == z && moves[i - 1].p.z == z;
      EXPECT_TRUE(step);
      continue;
    }
    const double expected = c.transferZ == -2 ? 1.005 + 0.5 : c.transferZ;
    // Retract over E, transfer over S at the link height, plunge to S.
    int atHeight = 0;
    for (const PathMove &m : link)
      if (m.motion == MOTION_TRANSFER || m.motion == MOTION_RETRACT) {
        EXPECT_NEAR(m.p.z, expected, 1e-9);
        ++atHeight;
      }
    EXPECT_EQ(atHeight, 2);
    PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, moves, 0.1, 1e-6);
    // The transfer clears the part by the link tolerance along its whole length.
    const double T = c.linkTolerance > 0 ? c.linkTolerance : 0.3;
    for (double x = 6; x <= 34; x += 0.25) EXPECT_GE(judge.gap(Point3{x, 0, expected}, T), T - 0.03) << x;
  }
}

TEST(PathoutputWriteSelection, CutRangesAreRelinkedByVerticalLeads) {
  for (int from : {0, 3}) {
    SCOPED_TRACE(from);
    MillJob job(ridgePart(0), 4, 2, 0.01, 1);
    setField(&job.engRet, 8, 2.0);    // engage height
    setField(&job.engRet, 80, 1.5);   // retract height
    testsupport::OwnedTrace pass({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}});
    ASSERT_EQ(pathoutputWritePass(kClear, pass.t, job.list), ST_OK);
    std::vector<ClsRecord *> points;
    for (ClsRecord *r : testsupport::clsRecords(job.list))
      if (r->type == CLS_GOTO) points.push_back(r);
    ASSERT_EQ(points.size(), 9u);
    Ring *selection = nullptr;
    ASSERT_EQ(ringCreate(int(sizeof(ClsSelection)), &selection), ST_OK);
    const Point3 a{double(from), 0, 0}, b{6, 0, 0};
    ASSERT_EQ(clsAddSelection(points[from], &a, selection), ST_OK);
    ASSERT_EQ(clsAddSelection(points[6], &b, selection), ST_OK);
    int changed = 0;
    ASSERT_EQ(pathoutputWriteSelection(job.proj, &job.engRet, kClear, selection, job.list, &changed), ST_OK);
    ringFree(&selection);
    EXPECT_EQ(changed, 1);
    std::vector<std::string> expected{"MOTION/START"};
    expected = {"MOTION 101", "GOTO 0 0 0"};
    if (from == 3) {
      expected.insert(expected.end(), {"GOTO 1 0 0", "GOTO 2 0 0", "GOTO 3 0 0",   //
                                       "MOTION 115", "GOTO 3 0 1.5", "MOTION 100", "GOTO 3 0 20"});
    } else {
      // From the first move: no retract, the tool comes back only.
    }
    expected.insert(expected.end(), {"MOTION 100", "GOTO 6 0 20", "MOTION 96", "GOTO 6 0 2", "MOTION 114",
                                     "GOTO 6 0 0", "GOTO 6 0 0", "GOTO 7 0 0", "GOTO 8 0 0"});
    auto text = testsupport::clsText(job.list);
    text.erase(text.begin());   // MOTION/START
    EXPECT_EQ(text, expected);
  }
}

}  // namespace

namespace {

TEST(PathoutputTraceGouges, TracesThroughTheRidgeGougeAndNearEndsMayTouch) {
  MillJob job(ridgePart(4), 4, 2, 0.01, 1);
  ElemArray *work = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(ProjPoint)), 100, 100, &work), ST_OK);
  SegmentProjector *query = nullptr;
  ASSERT_EQ(projCreateSegmentProjector(job.proj, work, projAppendPoint, nullptr, &query), ST_OK);
  struct Case {
    const char *name;
    std::vector<testsupport::P> points;
    int which;   // -1 the whole trace, 0 away from its end, 1 away from its start
    int gouges;
  };
  const Case cases[] = {
      {"through the ridge", {{10, 0, 1}, {30, 0, 1}}, -1, 1},
      {"over the ridge", {{10, 0, 4.1}, {30, 0, 4.1}}, -1, 0},
      {"bent over the ridge", {{10, 0, 0.5}, {14, 0, 5}, {26, 0, 5}, {30, 0, 0.5}}, -1, 0},
      // Ending a hair deeper than the margin in the plate: spared within the margin of that end.
      {"ending in the plate", {{30, 0, 3}, {40, 0, -0.045}}, -1, 1},
      {"ending in the plate, end spared", {{30, 0, 3}, {40, 0, -0.045}}, 0, 0},
      {"starting in the plate, start spared", {{40, 0, -0.045}, {30, 0, 3}}, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::OwnedTrace trace(c.points);
    int gouges = -1;
    const int status = c.which < 0 ? pathoutputTraceGouges(trace.t, query, &gouges)
                                   : pathoutputTraceGougesAway(c.which, trace.t, query, &gouges);
    ASSERT_EQ(status, ST_OK);
    EXPECT_EQ(gouges, c.gouges);
  }
  projFreeSegmentProjector(&query);
  arrayFree(work);
}

}  // namespace
