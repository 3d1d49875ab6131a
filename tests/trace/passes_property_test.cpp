// Region passes checked as a machinist would: on regions whose answer is known, every tool
// position keeps its distance from the walls and islands, the swept tool covers the material it
// can reach, passes run continuously inside a group, and links sit only between loops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "support/mill_tool.h"
#include "support/region_shape.h"
#include "support/trace_build.h"
#include "trace/TraceFacing.h"
#include "trace/TraceOffset_passes.h"
#include "trace/TracePocketing.h"
#include "trace/TraceProfile.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

using testsupport::FlatP;
using testsupport::flatRectOf;
using testsupport::flatTool;
using testsupport::flatTraceOf;
using testsupport::inPolygon;
using testsupport::lPocket;
using testsupport::newNest;
using testsupport::pocketWithIslands;
using testsupport::pointsOf;
using testsupport::regionOf;
using testsupport::segmentDistance;
using testsupport::Shape;

constexpr double kRadius = 5.0;
constexpr double kStep = 4.0;
constexpr double kTol = 0.01;
// Chords of linearised arcs and simplification may come this much nearer to a wall.
constexpr double kSlack = 0.03;

// ---------------------------------------------------------------------------------------------
// The walls of a region, known exactly.

Shape islandsNearTheWalls() {
  // Both islands closer to a wall than the tool's diameter: the tool-centre boundary runs round
  // them.
  Shape s;
  s.outer = flatRectOf(0, 0, 100, 60);
  s.circles.push_back({12, 30, 8});
  s.boxes.push_back(flatRectOf(60, 46, 76, 56));
  return s;
}

Shape islandsCloseTogether() {
  // Islands 6 apart: their tool-centre outlines overlap, so the tool goes round both at once.
  Shape s;
  s.outer = flatRectOf(0, 0, 100, 60);
  s.circles.push_back({30, 30, 8});
  s.boxes.push_back(flatRectOf(44, 22, 60, 38));
  return s;
}

Shape narrowL() {
  Shape s;
  s.outer = {{0, 0}, {60, 0}, {60, 14}, {14, 14}, {14, 50}, {0, 50}, {0, 0}};
  return s;
}

Shape slot() {
  Shape s;
  s.outer = flatRectOf(0, 0, 50, 12);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Region records built from a shape.

// The region node of a shape; its islands are its children. Owns all traces.
struct RegionRecord {
  TraceNest *node = nullptr;
  explicit RegionRecord(const Shape &s) {
    node = regionOf(s);
  }
  ~RegionRecord() {
    BsList tree = node;
    traceFreeTree(&tree);
  }
  RegionRecord(const RegionRecord &) = delete;
  RegionRecord &operator=(const RegionRecord &) = delete;
};

// ---------------------------------------------------------------------------------------------
// Reading passes back.

struct Move {
  int group;
  int motion;
  std::vector<Point3> points;   // arcs as chords
};

std::vector<Point3> chordsOf(const Trace *t) {
  Trace *flat = nullptr;
  EXPECT_EQ(traceLinearize(0.002, t, &flat), ST_OK);
  std::vector<Point3> out;
  for (const auto &p : pointsOf(flat)) out.push_back({p.x, p.y, p.z});
  ringFree(&flat);
  return out;
}

std::vector<Move> movesOf(BsList groups, int firstGroup = 0) {
  std::vector<Move> out;
  int g = firstGroup;
  for (TraceGroup *group : bslistRecords<TraceGroup>(groups)) {
    for (TraceListNode *n : bslistRecords<TraceListNode>(group->traces))
      out.push_back({g, n->motionType, chordsOf(n->trace)});
    ++g;
  }
  return out;
}

double dist(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every tool position along the moves (segments sampled every 0.2) keeps `clearance` from the
// walls and stays in the material.
void expectClearance(const Shape &s, const std::vector<Move> &moves, double clearance) {
  int faults = 0;
  for (const Move &m : moves)
    for (size_t i = 0; i + 1 < m.points.size() && faults < 5; ++i) {
      const Point3 &a = m.points[i], &b = m.points[i + 1];
      const int n = std::max(1, int(std::ceil(dist(a, b) / 0.2)));
      for (int k = 0; k <= n && faults < 5; ++k) {
        const double x = a.x + (b.x - a.x) * k / n, y = a.y + (b.y - a.y) * k / n;
        const double d = s.wallDistance(x, y);
        if (!s.inMaterial(x, y) || d < clearance - kSlack) {
          ++faults;
          ADD_FAILURE() << "tool at (" << x << ", " << y << ") in group " << m.group << " motion " << m.motion
                        << " is " << d << " from a wall, wants " << clearance;
        }
      }
    }
}

// Every material point (grid of 1) that a tool of the radius can reach with 0.3 to spare lies
// under the tool somewhere along the cutting moves.
void expectCoverage(const Shape &s, const std::vector<Move> &moves, double radius) {
  std::vector<std::pair<Point3, Point3>> segments;
  for (const Move &m : moves)
    for (size_t i = 0; i + 1 < m.points.size(); ++i) segments.push_back({m.points[i], m.points[i + 1]});
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  for (const FlatP &p : s.outer) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  int faults = 0, checked = 0;
  for (double y = minY + 0.5; y < maxY && faults < 5; y += 1.0)
    for (double x = minX + 0.5; x < maxX && faults < 5; x += 1.0) {
      if (x < s.materialMinX || y < s.materialMinY || x > s.materialMaxX || y > s.materialMaxY || !s.inMaterial(x, y) || !s.reachable(x, y, radius, 0.3)) continue;
      if (std::any_of(s.outer.begin(), s.outer.end(),
                      [&](const FlatP &p) { return std::hypot(x - p.x, y - p.y) < s.cornerRest; }))
        continue;
      ++checked;
      double best = HUGE_VAL;
      for (const auto &seg : segments) {
        best = std::min(best, segmentDistance(x, y, seg.first.x, seg.first.y, seg.second.x, seg.second.y));
        if (best <= radius) break;
      }
      if (best > radius + 1e-6) {
        ++faults;
        ADD_FAILURE() << "material at (" << x << ", " << y << ") is left: nearest tool position " << best;
      }
    }
  EXPECT_GT(checked, 0);
}

// Moves of one group join end to start.
void expectContinuousGroups(const std::vector<Move> &moves) {
  for (size_t i = 0; i + 1 < moves.size(); ++i) {
    if (moves[i].group != moves[i + 1].group) continue;
    EXPECT_LT(dist(moves[i].points.back(), moves[i + 1].points.front()), 1e-6)
        << "gap in group " << moves[i].group << " after move " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Pocketing: the tool-centre boundary of the level, nested, pocketed, re-seamed and linked.

struct Pocket {
  RegionRecord region;
  TraceList centre = nullptr;   // tool-centre loops of the level
  BsList nest = nullptr;        // nesting tree over them
  BsList groups = nullptr;      // all passes
  explicit Pocket(const Shape &s) : region(s) {}
  ~Pocket() {
    traceFreeNestList(&groups);
    for (TraceNest *n : bslistRecords<TraceNest>(nest)) {
      traceFreeTree(&n->subTree);
      traceFreeNestList(&n->groups);
    }
    traceFreeNestTree(&nest);
    traceFreeList(&centre);
  }
  Pocket(const Pocket &) = delete;
  Pocket &operator=(const Pocket &) = delete;

  int run(double allowance, int outsideIn, int islandPasses, const double *cornerRadius = nullptr) {
    const double limit = kTol / 2;
    const MillTool tool = flatTool(kRadius);
    int status = TraceOffsetPocketPasses(0, 0.0, kTol, 0.0, 1e-3, allowance, nullptr, &tool, region.node,
                                         region.node->children, nullptr, &centre);
    if (status != ST_OK) return status;
    if ((status = tracenestCreateNodes(&centre, &nest)) != ST_OK) return status;
    if ((status = tracenestBuild(&nest)) != ST_OK) return status;
    for (TraceNest *n : bslistRecords<TraceNest>(nest)) {
      status = TracePocketingBuildPasses(outsideIn, 0, 0.0, islandPasses, 0, kStep, kTol,
                                         cornerRadius ? &limit : nullptr, cornerRadius, n, n->children, &n->subTree);
      if (status == ST_OK) status = TracePocketingOrderRegion(outsideIn, n);
      if (status == ST_OK) status = TracePocketingLinkRegion(1, kStep, outsideIn, n);
      if (status != ST_OK) return status;
      bslistAppendList(n->groups, &groups);
      n->groups = nullptr;
    }
    return ST_OK;
  }
};

struct PocketCase {
  const char *name;
  Shape (*shape)();
  bool nested;   // more than one loop deep
};

const PocketCase kPockets[] = {
    {"islands", pocketWithIslands, true},
    {"islands near the walls", islandsNearTheWalls, true},
    {"islands close together", islandsCloseTogether, true},
    {"L", lPocket, true},
    {"narrow L", narrowL, false},
    {"slot", slot, false},
};

TEST(PassProperties, OffsetLevelKeepsTheToolRadiusPlusAllowanceFromEveryWall) {
  // The tool-centre boundary of a level touches the walls at the radius plus the allowance and
  // never comes nearer; the same at a fixed distance.
  bsInitTolerances(1);
  for (const PocketCase &c : kPockets)
    for (const bool fixed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fixed ? " fixed distance" : " tool radius"));
      const Shape s = c.shape();
      RegionRecord region(s);
      const MillTool tool = flatTool(kRadius);
      TraceList loops = nullptr;
      if (fixed) {
        ASSERT_EQ(TraceOffsetLevelPasses(kTol, kRadius + 0.5, region.node, region.node->children, &loops), ST_OK);
      } else {
        ASSERT_EQ(TraceOffsetPocketPasses(0, 0.0, kTol, 0.0, 1e-3, 0.5, nullptr, &tool, region.node,
                                          region.node->children, nullptr, &loops),
                  ST_OK);
      }
      BsList groups = nullptr;
      auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
      group->next = group->prev = group;
      group->traces = loops;
      bslistAppend(group, &groups);
      const std::vector<Move> moves = movesOf(groups);
      ASSERT_FALSE(moves.empty());
      expectClearance(s, moves, kRadius + 0.5);
      // Every point of the boundary runs along some wall, not farther off.
      for (const Move &m : moves)
        for (const Point3 &p : m.points) EXPECT_LT(s.wallDistance(p.x, p.y), kRadius + 0.5 + kSlack);
      traceFreeNestList(&groups);
    }
  EndBusy();
}

TEST(PassProperties, PocketPassesClearTheWallsAndCoverTheReachableMaterial) {
  // With island passes: the loops that cross an island keep only the island's part inside
  // them, so the island pass is what clears the material along the island.
  bsInitTolerances(1);
  for (const PocketCase &c : kPockets)
    for (const int outsideIn : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (outsideIn ? " outside-in" : " inside-out"));
      const Shape s = c.shape();
      Pocket pocket(s);
      ASSERT_EQ(pocket.run(0.0, outsideIn, 1), ST_OK);
      const std::vector<Move> moves = movesOf(pocket.groups);
      ASSERT_FALSE(moves.empty());
      expectClearance(s, moves, kRadius);
      expectCoverage(s, moves, kRadius);
      expectContinuousGroups(moves);
    }
  EndBusy();
}

TEST(PassProperties, PocketPassesWithRoundedCornersStillCover) {
  // Rounded corners (radius 2) with the simplification limit: still clear, and covering but
  // for the corners (checked where the only corners are those of the outer wall). A loop whose rounding comes back open keeps its sharp corners
  // (the round island by the wall gives such a loop) rather than losing every loop inside it.
  bsInitTolerances(1);
  const double corner = 2.0;
  for (const PocketCase &c : kPockets) {
    SCOPED_TRACE(c.name);
    Shape s = c.shape();
    s.cornerRest = 8.0;
    Pocket pocket(s);
    ASSERT_EQ(pocket.run(0.0, 1, 1, &corner), ST_OK);
    const std::vector<Move> moves = movesOf(pocket.groups);
    expectClearance(s, moves, kRadius);
    if (c.shape == pocketWithIslands || c.shape == islandsCloseTogether || c.shape == lPocket)
      expectCoverage(s, moves, kRadius);
    if (c.shape == islandsNearTheWalls) {
      // Every loop below the root is still there.
      EXPECT_GT(std::count_if(moves.begin(), moves.end(), [](const Move &m) { return m.motion == 101; }), 5);
    }
    expectContinuousGroups(moves);
  }
  EndBusy();
}

TEST(PassProperties, PocketPassesWithAllowanceStayOffTheWalls) {
  bsInitTolerances(1);
  const Shape s = pocketWithIslands();
  Pocket pocket(s);
  ASSERT_EQ(pocket.run(0.5, 1, 1), ST_OK);
  expectClearance(s, movesOf(pocket.groups), kRadius + 0.5);
  EndBusy();
}

// Containment of loop a in loop b (closed chords).
bool loopInside(const std::vector<Point3> &a, const std::vector<Point3> &b) {
  std::vector<FlatP> poly;
  for (const Point3 &p : b) poly.push_back({p.x, p.y});
  int in = 0, out = 0;
  for (const Point3 &p : a) {
    bool on = false;
    for (size_t i = 0; i + 1 < b.size() && !on; ++i) on = segmentDistance(p.x, p.y, b[i].x, b[i].y, b[i + 1].x, b[i + 1].y) < 1e-6;
    if (on) continue;
    (inPolygon(poly, p.x, p.y) ? in : out)++;
  }
  return in > 0 && out == 0;
}

TEST(PassProperties, PocketLinksJoinNeighbouringLoopsInTheOrderAsked) {
  // A link (102) leads from one loop to the next loop in (outside-in) or out (inside-out), is no
  // longer than sqrt(2) step-overs and is followed by the loop it leads to.
  bsInitTolerances(1);
  for (const PocketCase &c : kPockets)
    for (const int outsideIn : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (outsideIn ? " outside-in" : " inside-out"));
      Pocket pocket(c.shape());
      ASSERT_EQ(pocket.run(0.0, outsideIn, 1), ST_OK);
      const std::vector<Move> moves = movesOf(pocket.groups);
      int links = 0;
      for (size_t i = 0; i < moves.size(); ++i) {
        const Move &m = moves[i];
        ASSERT_TRUE(m.motion == 101 || m.motion == 102) << m.motion;
        if (m.motion == 101) {
          EXPECT_LT(dist(m.points.front(), m.points.back()), 1e-6) << "loop " << i << " is not closed";
          continue;
        }
        ++links;
        EXPECT_EQ(m.points.size(), 2u);
        EXPECT_LE(dist(m.points.front(), m.points.back()), std::sqrt(2.0) * kStep + 1e-6);
        ASSERT_LT(i + 1, moves.size());
        EXPECT_EQ(moves[i + 1].motion, 101);
        EXPECT_EQ(moves[i + 1].group, m.group);
        if (i == 0 || moves[i - 1].group != m.group) continue;
        const std::vector<Point3> &from = moves[i - 1].points, &to = moves[i + 1].points;
        if (outsideIn)
          EXPECT_TRUE(loopInside(to, from)) << "link " << i << " does not lead inward";
        else
          EXPECT_TRUE(loopInside(from, to)) << "link " << i << " does not lead outward";
      }
      if (c.nested) {
        EXPECT_GT(links, 0);
      }
    }
  EndBusy();
}

// ---------------------------------------------------------------------------------------------
// Profiling: passes round a contour at the radius plus the allowance, then outward.

struct ProfileRun {
  std::vector<TraceNest *> regions;
  BsList list = nullptr;
  explicit ProfileRun(const std::vector<std::vector<FlatP>> &contours) {
    for (const auto &c : contours) add(flatTraceOf(c));
  }
  explicit ProfileRun(Trace *contour) { add(contour); }
  void add(Trace *contour) {
    TraceNest *n = newNest(contour);
    regions.push_back(n);
    bslistAppend(n, &list);
  }
  ~ProfileRun() {
    for (TraceNest *n : regions) {
      traceFreeTree(&n->subTree);
      traceFreeNestList(&n->groups);
      traceFreeList(&n->traces);
      ringFree(&n->trace);
    }
    traceFreeNestTree(&list);
  }
  ProfileRun(const ProfileRun &) = delete;
  ProfileRun &operator=(const ProfileRun &) = delete;

  int run(double allowance, int finishLimit, double finishStep, int roughLimit, double roughStep, int side = 0,
          const double *cornerRadius = nullptr, double radius = kRadius) {
    const MillTool tool = flatTool(radius);
    int status =
        TraceProfileBuildPasses(&tool, 0.0, side, kTol, 1e-3, allowance, cornerRadius, nullptr, nullptr, list);
    double tolerance = kTol;
    for (TraceNest *w : regions)
      for (TraceNest *first : bslistRecords<TraceNest>(w->subTree)) {
        if (status != ST_OK) break;
        TraceProfileStep step{};
        step.tool = tool;
        step.side = side;
        step.roughStep = roughStep;
        step.roughLimit = roughLimit;
        step.finishStep = finishStep;
        step.finishLimit = finishLimit;
        step.tolerance = kTol;
        step.simplifyLimit = &tolerance;
        step.cornerRadius = cornerRadius;
        step.regions = list;
        step.node = first;
        status = TraceProfileBuildRegionPasses(step);
      }
    for (TraceNest *w : regions)
      if (status == ST_OK) status = TraceProfileOrientTree(0, roughStep, w);
    return status;
  }
};

TEST(PassProperties, ProfilePassesRunOutsideInAtTheirStepsAndEndOnTheContour) {
  // Allowance 0.5, finishing at 0.5 and 1.0, roughing at 5.0 beyond the first pass: round a
  // 40 x 30 block (side 0, outside) and inside the L pocket (side 1). The passes of a group come
  // from the farthest inward, each at one distance from the walls; the last is the pass at the
  // radius plus the allowance.
  bsInitTolerances(1);
  struct Case {
    const char *name;
    int side;
  };
  for (const Case &c : {Case{"block", 0}, Case{"L pocket", 1}}) {
    SCOPED_TRACE(c.name);
    Shape s;
    std::vector<FlatP> contour;
    if (c.side == 0) {
      contour = flatRectOf(0, 0, 40, 30);
      s.outer = flatRectOf(-100, -100, 200, 200);   // the block as an island of an open field
      s.boxes.push_back(contour);
    } else {
      s = lPocket();
      contour = s.outer;
    }
    ProfileRun profile({contour});
    ASSERT_EQ(profile.run(0.5, 3, 0.5, 2, 4.0, c.side), ST_OK);
    const std::vector<Move> moves = movesOf(profile.regions[0]->groups);
    std::vector<double> levels;
    for (const Move &m : moves) {
      if (m.motion != 101) {
        EXPECT_EQ(m.motion, 102);
        EXPECT_LE(dist(m.points.front(), m.points.back()), 1.5 * 4.0 + 1e-9);
        continue;
      }
      double lo = HUGE_VAL, hi = 0;
      for (const Point3 &p : m.points) {
        const double d = s.wallDistance(p.x, p.y);
        lo = std::min(lo, d), hi = std::max(hi, d);
      }
      EXPECT_NEAR(lo, hi, kSlack) << "pass " << levels.size() << " is not parallel to the walls";
      levels.push_back(lo);
    }
    const std::vector<double> expected = {10.5, 6.5, 6.0, 5.5};
    ASSERT_EQ(levels.size(), expected.size());
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], expected[i], kSlack) << i;
    expectContinuousGroups(moves);
    expectClearance(s, moves, kRadius + 0.5);
  }
  EndBusy();
}

TEST(PassProperties, ProfilePassesWithRoundedCornersStayClosedAndClear) {
  // Inside the L pocket: the reflex corner's arc meets the lines of every pass.
  bsInitTolerances(1);
  const double corner = 2.0;
  {
    const Shape s = lPocket();
    ProfileRun profile({s.outer});
    ASSERT_EQ(profile.run(0.5, 3, 0.5, 2, 4.0, 1, &corner), ST_OK);
    const std::vector<Move> moves = movesOf(profile.regions[0]->groups);
    int passes = 0;
    for (const Move &m : moves)
      if (m.motion == 101) {
        ++passes;
        EXPECT_LT(dist(m.points.front(), m.points.back()), 1e-6) << "pass " << passes << " is not closed";
      }
    EXPECT_EQ(passes, 4);
    expectClearance(s, moves, kRadius + 0.5);
  }
  EndBusy();
}

TEST(PassProperties, RoundingThatWouldOpenAClosedPassKeepsItsSharpCorners) {
  // A contour notched by a round and a square island near its walls (the tool-centre boundary
  // of such a pocket): the rounding of its pass 4 further in comes back as one open piece; the
  // pass keeps its sharp corners instead, whole and closed.
  bsInitTolerances(1);
  RegionRecord region(islandsNearTheWalls());
  const MillTool tool = flatTool(kRadius);
  TraceList centre = nullptr;
  ASSERT_EQ(TraceOffsetPocketPasses(0, 0.0, kTol, 0.0, 1e-3, 0.0, nullptr, &tool, region.node, region.node->children,
                                    nullptr, &centre),
            ST_OK);
  ASSERT_EQ(bslistCount(centre), 1);
  Trace *contour = nullptr;
  ASSERT_EQ(traceCopy(static_cast<TraceListNode *>(centre)->trace, &contour), ST_OK);
  traceFreeList(&centre);
  ProfileRun profile(contour);
  const double corner = 2.0;
  ASSERT_EQ(profile.run(0.0, 0, 0.0, 0, 4.0, 1, &corner, 4.0), ST_OK);
  const std::vector<Move> moves = movesOf(profile.regions[0]->groups);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_LT(dist(moves[0].points.front(), moves[0].points.back()), 1e-6);
  double x0 = HUGE_VAL, x1 = -HUGE_VAL;
  for (const Point3 &p : moves[0].points) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
  EXPECT_NEAR(x0, 9, 1e-6);
  EXPECT_NEAR(x1, 91, 1e-6);
  EndBusy();
}

TEST(PassProperties, ProfilePassesOfNeighbouringBlocksKeepClearOfEachOther) {
  // Two blocks 8 apart: the passes of each keep at least the tool radius from both.
  bsInitTolerances(1);
  const std::vector<FlatP> a = flatRectOf(0, 0, 30, 30), b = flatRectOf(38, 0, 68, 30);
  ProfileRun profile({a, b});
  ASSERT_EQ(profile.run(0.0, 2, 1.0, 2, 4.0), ST_OK);
  Shape s;
  s.outer = flatRectOf(-100, -100, 200, 200);
  s.boxes = {a, b};
  for (TraceNest *w : profile.regions) {
    const std::vector<Move> moves = movesOf(w->groups);
    EXPECT_FALSE(moves.empty());
    expectClearance(s, moves, kRadius - kTol);
    expectContinuousGroups(moves);
  }
  EndBusy();
}

// ---------------------------------------------------------------------------------------------
// Facing: a 100 x 60 field open along its bottom edge, walls on the other three sides, with a
// round and a square island. The region handed over is where the tool centre may go: 5 off the
// walls, 5 beyond the open edge, round the islands at 5.

TEST(PassProperties, FacingClearsTheWallsAndCoversTheField) {
  // Open along the bottom with both islands (rings grown from the islands); walls all round
  // with both islands (the pocketing construction); open all round without islands.
  bsInitTolerances(1);
  constexpr int O = TRACE_POINT_OPEN_EDGE, W = TRACE_POINT_WALL;
  struct Case {
    const char *name;
    int bottom, sides;   // flags of the bottom edge and of the other three
    bool islands;
  };
  const Case cases[] = {{"open bottom", O, W, true}, {"walls", W, W, true}, {"open", O, O, false}};
  for (const Case &c : cases)
    for (const int direction : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " direction " + std::to_string(direction));
      Shape s;
      s.outer = flatRectOf(0, c.bottom == O ? -10 : 0, 100, 60);
      s.openEdge = c.bottom == O ? 0 : -1;
      s.materialMinY = 0;
      if (c.islands) {
        s.circles.push_back({28, 30, 8});
        s.boxes.push_back(flatRectOf(60, 22, 76, 38));
      }
      // Where the tool centre may go: 5 off the walls, 5 beyond open edges.
      const double y0 = c.bottom == O ? -5 : 5;
      const int b = c.bottom, w = c.sides;
      TraceNest *region = nullptr;
      if (c.sides == O) {
        // Open all round: the field is 0..100 x 0..60, the centre may go 5 beyond it.
        region = newNest(flatTraceOf({{-5, -5, O}, {50, -5, O}, {105, -5, O}, {105, 65, O}, {-5, 65, O}, {-5, -5, O}}));
        s.outer = flatRectOf(-10, -10, 110, 70);
        s.openEdge = -2;
        s.materialMinX = 0, s.materialMaxX = 100, s.materialMaxY = 60;
      } else {
        region = newNest(flatTraceOf({{5, y0, b}, {50, y0, b}, {95, y0, b}, {95, 25, w}, {95, 55, w}, {50, 55, w},
                                      {5, 55, w}, {5, 25, w}, {5, y0, b}}));
      }
      if (c.islands) {
        bslistAppend(newNest(flatTraceOf(flatRectOf(55, 17, 81, 43))), &region->children);
        const Point3 centre{28, 30, 0}, xDir{1, 0, 0}, normal{0, 0, 1};
        Trace *circle = nullptr;
        ASSERT_EQ(traceCreateCircle(&centre, 13, &xDir, &normal, &circle), ST_OK);
        bslistAppend(newNest(circle), &region->children);
      }
      FacingParams p{};
      p.linkFlag = 1;
      p.orderFlag = 1;
      p.direction = direction;
      p.stepOver = kStep;
      p.offsetTolerance = kTol;
      p.region = region;
      p.islands = region->children;
      ASSERT_EQ(TraceFacingBuildPasses(p), ST_OK);
      const std::vector<Move> moves = movesOf(region->groups);
      ASSERT_FALSE(moves.empty());
      expectClearance(s, moves, kRadius);
      expectCoverage(s, moves, kRadius);
      if (direction == 2) expectContinuousGroups(moves);
      BsList tree = region;
      traceFreeTree(&tree);
    }
  EndBusy();
}

}  // namespace
