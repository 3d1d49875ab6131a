// Fourth-axis finishing and engraving. The moves are judged independently: the tool axis is
// the unit direction from the rotary axis through the tip, the ball's centre (tip + r axis) keeps
// at least r from the part (a cylinder or a box, measured exactly), contacted tips touch it, and
// links run at the clearance radius.

#include "milling/Path4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "milling/proj.h"
#include "support/mill_job.h"
#include "support/trace_build.h"

namespace {

using testsupport::P;
using testsupport::setField;

constexpr double kPi = 3.14159265358979323846;

struct Move {
  int motion;
  int level;   // radial level (ZLEVEL records seen before it)
  Point3 p;
  Point3 axis;
};

std::vector<Move> movesOf(const ClsList *list) {
  std::vector<Move> out;
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return out;
  int motion = 0, level = 0;
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_MOTION) {
      motion = r->motion;
      if (motion == MOTION_ZLEVEL) ++level;
    }
    if (r->type == CLS_GOTO_AXIS) {
      const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
      out.push_back({motion, level, {g->x, g->y, g->z}, {g->i, g->j, g->k}});
    }
    r = r->next;
  } while (r != head);
  return out;
}

// Distance from the X axis.
double rho(const Point3 &p) { return std::hypot(p.y, p.z); }

// A fourth-axis job about the X axis through the origin: ball tool of radius 2.
struct Job4 {
  std::vector<testsupport::Triangle3> triangles;
  testsupport::PartPtr part;
  testsupport::MillToolPtr tool;
  Proj *proj = nullptr;
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  ClsList *list = nullptr;
  const Point3 centre{0, 0, 0};

  explicit Job4(std::vector<testsupport::Triangle3> tris)
      : triangles(std::move(tris)), part(testsupport::meshPart(triangles)), tool(testsupport::standardMillTool(4, 2)) {
    EXPECT_EQ(projBuild(PROJ_MODE_RADIAL, 0.01, 0.01, 0.0, tool.get(), part.get(), &proj), ST_OK);
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 64, int32_t(1));
    setField(&cut, 72, 5.0);
    setField(&cut, 736, -DBL_MAX);
    setField(&cut, 744, DBL_MAX);
    setField(&cut, 752, 0.0);
    setField(&cut, 760, 360.0);
    clearance.mode = 1;
    clearance.partDistance = 5;
    EXPECT_EQ(clsCreate(&list), ST_OK);
    EXPECT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
  }
  ~Job4() {
    projFree(&proj);
    clsFree(&list);
  }
  int finish() {
    return Path4ParallelFinishing(nullptr, proj, 0, &centre, &cut, &engRet, &clearance, nullptr, list);
  }
};

// Every move's tool axis is the radial direction through its tip.
void expectRadialAxes(const std::vector<Move> &moves) {
  for (const Move &m : moves) {
    const double r = rho(m.p);
    ASSERT_GT(r, 1e-6);
    EXPECT_NEAR(m.axis.x, 0, 1e-9);
    EXPECT_NEAR(m.axis.y, m.p.y / r, 1e-9);
    EXPECT_NEAR(m.axis.z, m.p.z / r, 1e-9);
  }
}

// The cut moves of each ring: the tips at radius 20 within the facets' chord, ball centres
// never inside the cylinder, one ring per stepover along the axis, each closed.
TEST(Path4ParallelFinishing, RingsOverACylinderLieOnItWithRadialAxes) {
  bsInitTolerances(1);
  Job4 job(testsupport::cylinderAboutX(20, -20, 20, 144, 8));
  setField(&job.cut, 280, int32_t(1));
  ASSERT_EQ(job.finish(), ST_OK);
  const auto moves = movesOf(job.list);
  expectRadialAxes(moves);
  std::set<long> rings;
  for (const Move &m : moves) {
    if (m.motion != MOTION_CUT) continue;
    EXPECT_NEAR(rho(m.p), 20, 0.03);
    // The ball's centre stays r away from the cylinder's surface (outside it).
    EXPECT_GE(rho(m.p) + 2, 22 - 0.02);
    rings.insert(std::lround(m.p.x * 1000));
  }
  // The range is the part's, widened by the tolerances: x from -20.02, every 5.
  EXPECT_EQ(rings.size(), 9u);
  for (long x : rings) EXPECT_NEAR(std::fmod(double(x) / 1000 + 20.02, 5.0), 0, 1e-6) << x;
  // Approach and departure at the clearance radius: part radius plus 5.
  ASSERT_GE(moves.size(), 2u);
  EXPECT_NE(moves.front().motion, int(MOTION_CUT));
  EXPECT_NE(moves.back().motion, int(MOTION_CUT));
  EXPECT_GT(rho(moves.front().p), 25);
  EXPECT_NEAR(rho(moves.back().p), rho(moves.front().p), 1e-9);
}

// Lines along the axis, stepped around it: each pass lies in a plane through the axis at a
// multiple of the angular step, sweep / n with n the nearest whole number of steps; a stepover
// longer than the sweep still gives one step.
TEST(Path4ParallelFinishing, LinesStepAroundTheAxis) {
  bsInitTolerances(1);
  struct Case {
    double stepover;
    double start, end;
    size_t planes;
  } cases[] = {{5.0, 0, 90, 0}, {1000.0, 0, 90, 2}, {3.0, -45, 45, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stepover);
    Job4 job(testsupport::cylinderAboutX(20, -20, 20, 144, 8));
    setField(&job.cut, 72, c.stepover);
    // One-way: no zigzag links between the lines among the cut moves.
    setField(&job.cut, 56, int32_t(1));
    setField(&job.cut, 752, c.start);
    setField(&job.cut, 760, c.end);
    ASSERT_EQ(job.finish(), ST_OK);
    const auto moves = movesOf(job.list);
    expectRadialAxes(moves);
    double R = 0;
    BBox box{-20.02, -20.02, -20, 20.02, 20.02, 20};
    ASSERT_EQ(Path4GetPartRadius(0, &job.centre, &box, &R), ST_OK);
    const double sweep = (c.end - c.start) * kPi / 180;
    const long n = std::max(1L, std::lround(sweep / (c.stepover / R)));
    const double step = sweep / double(n);
    std::set<long> planes;
    for (const Move &m : moves) {
      if (m.motion != MOTION_CUT) continue;
      EXPECT_NEAR(rho(m.p), 20, 0.03);
      // The angle from +Z about +X.
      const double angle = std::atan2(-m.p.y, m.p.z) - c.start * kPi / 180;
      const double k = angle / step;
      EXPECT_NEAR(k, std::round(k), 1e-6);
      planes.insert(std::lround(k));
    }
    EXPECT_EQ(planes.size(), c.planes ? c.planes : size_t(n + 1));
  }
}

// Distance from p to the open tube of radius r about the line y = y0, z = 0, for x in [x0, x1].
double tubeDistance(const Point3 &p, double y0, double r, double x0, double x1) {
  const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
  return std::hypot(dx, std::hypot(p.y - y0, p.z) - r);
}

// A tube off the axis (radius 6 about y = 8), rings and lines, zigzag and one-way: no ball
// centre comes closer than its radius to the tube, contacted tips touch it; where a pass resumes
// after missing the tube, the tool retracts to the clearance radius, turns through eight
// positions at it and engages; one-way passes are each reached by such a link.
TEST(Path4ParallelFinishing, OffAxisTubeIsNeverGougedAndPassesLinkAroundTheAxis) {
  bsInitTolerances(1);
  auto tube = testsupport::cylinderAboutX(6, -10, 10, 144, 8);
  for (auto &t : tube)
    for (Point3 &v : t) v.y += 8;
  struct Case {
    const char *name;
    int pattern;
    int direction;
  } cases[] = {{"rings, zigzag", 1, 0}, {"rings, one way", 1, 1}, {"lines, zigzag", 0, 0}, {"lines, one way", 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Job4 job(tube);
    setField(&job.cut, 280, int32_t(c.pattern));
    setField(&job.cut, 56, int32_t(c.direction));
    setField(&job.cut, 72, 2.0);
    ASSERT_EQ(job.finish(), ST_OK);
    const auto moves = movesOf(job.list);
    expectRadialAxes(moves);
    int cuts = 0;
    for (const Move &m : moves) {
      const Point3 ball{m.p.x + 2 * m.axis.x, m.p.y + 2 * m.axis.y, m.p.z + 2 * m.axis.z};
      const double d = tubeDistance(ball, 8, 6, -10, 10);
      EXPECT_GE(d, 2 - 0.02) << m.p.x << " " << m.p.y << " " << m.p.z;
      if (m.motion != MOTION_CUT && m.motion != MOTION_ZLEVEL) continue;
      ++cuts;
      EXPECT_LE(d, 2 + 0.02) << m.p.x << " " << m.p.y << " " << m.p.z;
    }
    EXPECT_GT(cuts, 20);
    // Links: a retract to the clearance radius, eight turned positions at it, the position over
    // the target, the engage.
    double clearanceRadius = 0;
    BBox box{-10.02, 2 - 0.02, -6, 10.02, 14.02, 6};
    ASSERT_EQ(Path4GetPartRadius(0, &job.centre, &box, &clearanceRadius), ST_OK);
    clearanceRadius += 5;
    int links = 0;
    const int retract = clsFeedKindToMotionType(FEED_RETRACT);
    const int engage = clsFeedKindToMotionType(FEED_ENGAGE);
    for (size_t i = 0; i + 10 < moves.size(); ++i) {
      if (moves[i].motion != retract) continue;
      ++links;
      for (size_t k = i; k <= i + 9; ++k) EXPECT_NEAR(rho(moves[k].p), clearanceRadius, 1e-6) << k;
      EXPECT_EQ(moves[i + 10].motion, engage);
    }
    if (c.direction == 1) {
      // One-way passes never follow each other by a cut across the part: every pass start is
      // an engage.
      EXPECT_GT(links, 0);
      int starts = 0;
      for (size_t i = 1; i < moves.size(); ++i)
        if (moves[i].motion == MOTION_CUT && moves[i - 1].motion == engage) ++starts;
      EXPECT_EQ(starts, links + 1);
    }
  }
}

// Radial levels from the start radius 30 down to the cylinder's 20: even steps, none longer than
// the radial step (3: four of 2.5, five levels), the last level on the part.
TEST(Path4ParallelFinishing, RadialLevelsStepEvenlyDownToThePart) {
  bsInitTolerances(1);
  struct Case {
    double step;
    std::vector<double> levels;
  } cases[] = {{3.0, {30, 27.5, 25, 22.5, 20}}, {4.0, {30, 27.5, 25, 22.5, 20}}, {6.0, {30, 26.6667, 23.3333, 20}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    Job4 job(testsupport::cylinderAboutX(20, -20, 20, 144, 8));
    setField(&job.cut, 280, int32_t(1));
    setField(&job.cut, 72, 10.0);
    setField(&job.cut, 328, int32_t(1));
    setField(&job.cut, 336, 30.0);
    setField(&job.cut, 300, int32_t(1));
    setField(&job.cut, 304, c.step);
    ASSERT_EQ(job.finish(), ST_OK);
    std::vector<double> lowest(c.levels.size() + 1, 1e9);
    for (const Move &m : movesOf(job.list)) {
      if (m.motion != MOTION_CUT && m.motion != MOTION_ZLEVEL) continue;
      ASSERT_GE(m.level, 1);
      ASSERT_LE(m.level, int(c.levels.size()));
      lowest[size_t(m.level)] = std::min(lowest[size_t(m.level)], rho(m.p));
    }
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_NEAR(lowest[i + 1], c.levels[i], 0.03) << i;
  }
}

TEST(Path4ParallelFinishing, StatusCases) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    size_t offset;
    double value;
    bool isInt;
    int expected;
  } cases[] = {
      {"start angle equals end angle", 760, 0.0, false, PATH4_ST_BAD_ANGLES},
      {"sweep over a full turn", 760, 400.0, false, PATH4_ST_BAD_SWEEP},
      {"stepover 0", 72, 0.0, false, -61},
      {"stepover 1e-15", 72, 1e-15, false, -61},
      {"no passes", 64, 0, true, -61},
      {"unknown stepover mode", 64, 9, true, -61},
      {"empty axial range", 744, -25.0, false, -61},
      {"no tolerance", 8, 0.0, false, ST_BAD_TOLERANCE},
      {"no radial step", 328, 1, true, ST_BAD_ARGS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Job4 job(testsupport::cylinderAboutX(20, -20, 20, 36, 4));
    if (c.isInt) {
      setField(&job.cut, c.offset, int32_t(c.value));
    } else {
      setField(&job.cut, c.offset, c.value);
    }
    if (c.offset == 8) setField(&job.cut, 16, 0.0);
    EXPECT_EQ(job.finish(), c.expected);
    EXPECT_TRUE(movesOf(job.list).empty());
  }
  Job4 job(testsupport::cylinderAboutX(20, -20, 20, 36, 4));
  EXPECT_EQ(Path4ParallelFinishing(nullptr, nullptr, 0, &job.centre, &job.cut, &job.engRet, &job.clearance, nullptr,
                                   job.list),
            ST_BAD_ARGS);
  EXPECT_EQ(Path4ParallelFinishing(nullptr, job.proj, 0, nullptr, &job.cut, &job.engRet, &job.clearance, nullptr,
                                   job.list),
            ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// Engraving on the cylinder of radius 20.

struct EngraveJob : Job4 {
  EngraveJob(std::vector<testsupport::Triangle3> tris) : Job4(std::move(tris)) {
    setField(&cut, 96, int32_t(1));
    clearance.mode = 3;
    clearance.absolute = 30;
  }
  ToolRef ref{0, nullptr, nullptr};
  ToolRef *toolRef() {
    ref.tool = tool.get();
    return &ref;
  }
  int engrave(TraceList curves, bool wrap) {
    setField(&cut, 452, int32_t(wrap ? 1 : 0));
    return Path4Engraving(nullptr, part.get(), nullptr, wrap ? proj : nullptr, toolRef(), 0, &centre, &cut, &engRet,
                          &clearance, curves, list);
  }
};

// A line along the top of the cylinder at radius 20: the depth series give passes at the summed
// depths, each running back from where the previous one ended without a link; a second curve is
// reached by a rotary link at the clearance radius.
TEST(Path4Engraving, DepthSeriesRunBackAndForthAlongTheCurve) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    int firstOn, firstCount;
    double firstStep;
    int secondOn, secondCount;
    double secondStep;
    std::vector<double> depths;
  } cases[] = {
      {"no series: once on the curve", 0, 0, 0, 0, 1, 0, {0}},
      {"three of 0.5 and one of 0.1", 1, 3, 0.5, 1, 1, 0.1, {-0.5, -1.0, -1.5, -1.6}},
      {"second series alone", 0, 3, 0.5, 1, 2, 0.2, {-0.2, -0.4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EngraveJob job(testsupport::cylinderAboutX(20, -20, 20, 72, 4));
    setField(&job.cut, 328, int32_t(c.firstOn));
    setField(&job.cut, 320, int32_t(c.firstCount));
    setField(&job.cut, 304, c.firstStep);
    setField(&job.cut, 344, int32_t(c.secondOn));
    setField(&job.cut, 96, int32_t(c.secondCount));
    setField(&job.cut, 72, c.secondStep);
    testsupport::OwnedList curves({{{-10, 0, 20}, {0, 0, 20}, {10, 0, 20}}, {{-10, 20, 0}, {10, 20, 0}}});
    ASSERT_EQ(job.engrave(curves.list, false), ST_OK);
    const auto moves = movesOf(job.list);
    expectRadialAxes(moves);
    // Runs of cut moves at one radius, in order; the first curve lies over z, the second over y.
    std::vector<std::vector<Move>> runs;
    for (size_t i = 0; i < moves.size(); ++i) {
      const Move &m = moves[i];
      if (m.motion != MOTION_CUT) continue;
      if (runs.empty() || moves[i - 1].motion != MOTION_CUT || std::abs(rho(m.p) - rho(moves[i - 1].p)) > 1e-9)
        runs.emplace_back();
      runs.back().push_back(m);
    }
    ASSERT_EQ(runs.size(), 2 * c.depths.size());
    for (size_t curve = 0; curve < 2; ++curve) {
      for (size_t k = 0; k < c.depths.size(); ++k) {
        const auto &run = runs[curve * c.depths.size() + k];
        EXPECT_NEAR(rho(run.front().p), 20 + c.depths[k], 1e-9);
        // Alternate directions along the curve.
        const double from = k % 2 == 0 ? -10 : 10;
        EXPECT_NEAR(run.front().p.x, from, 1e-9);
        EXPECT_NEAR(run.back().p.x, -from, 1e-9);
      }
    }
    // One rotary link, between the two curves: a single retract inside the toolpath.
    const int retract = clsFeedKindToMotionType(FEED_RETRACT);
    int retracts = 0;
    for (size_t i = 0; i + 1 < moves.size(); ++i)
      if (moves[i].motion == retract && (i == 0 || moves[i - 1].motion != retract)) ++retracts;
    EXPECT_EQ(retracts, 1);
  }
}

// Wrapped onto two cylinders with a gap between them, a line at radius 30 comes down onto them
// (the ball touching at radius 20) and splits at the gap into two pieces joined by a link.
TEST(Path4Engraving, WrappedCurveSplitsWhereThePartIsMissed) {
  bsInitTolerances(1);
  auto part = testsupport::cylinderAboutX(20, -20, -5, 72, 4);
  const auto right = testsupport::cylinderAboutX(20, 5, 20, 72, 4);
  part.insert(part.end(), right.begin(), right.end());
  EngraveJob job(part);
  testsupport::OwnedList curves({{{-18, 0, 30}, {-10, 0, 30}, {0, 0, 30}, {10, 0, 30}, {18, 0, 30}}});
  ASSERT_EQ(job.engrave(curves.list, true), ST_OK);
  const auto moves = movesOf(job.list);
  expectRadialAxes(moves);
  int cuts = 0;
  for (const Move &m : moves) {
    if (m.motion != MOTION_CUT) continue;
    ++cuts;
    // The ball touches the tubes (their rims over the gap) and never enters them.
    const Point3 ball{m.p.x + 2 * m.axis.x, m.p.y + 2 * m.axis.y, m.p.z + 2 * m.axis.z};
    const double d = std::min(tubeDistance(ball, 0, 20, -20, -5), tubeDistance(ball, 0, 20, 5, 20));
    EXPECT_NEAR(d, 2, 0.03) << m.p.x;
    // Nothing to touch in the middle of the gap.
    EXPECT_GT(std::abs(m.p.x), 2.9) << m.p.x;
  }
  EXPECT_GT(cuts, 4);
  const int retract = clsFeedKindToMotionType(FEED_RETRACT);
  int retracts = 0;
  for (const Move &m : moves) retracts += m.motion == retract;
  EXPECT_GE(retracts, 2);   // the link between the pieces and the departure
}

TEST(Path4Engraving, StatusCases) {
  bsInitTolerances(1);
  EngraveJob job(testsupport::cylinderAboutX(20, -20, 20, 36, 4));
  testsupport::OwnedList curves({{{-10, 0, 20}, {10, 0, 20}}});
  // A second pass count of 0 is refused whether that series is on or not.
  setField(&job.cut, 96, int32_t(0));
  EXPECT_EQ(job.engrave(curves.list, false), ST_BAD_ARGS);
  setField(&job.cut, 344, int32_t(1));
  EXPECT_EQ(job.engrave(curves.list, false), ST_BAD_ARGS);
  setField(&job.cut, 96, int32_t(1));
  EXPECT_EQ(job.engrave(nullptr, false), ST_BAD_ARGS);
  EXPECT_EQ(Path4Engraving(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &job.centre, &job.cut, &job.engRet,
                           &job.clearance, curves.list, job.list),
            ST_BAD_ARGS);
  EXPECT_TRUE(movesOf(job.list).empty());
}

}  // namespace
