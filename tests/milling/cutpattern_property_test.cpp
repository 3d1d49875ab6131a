// The parallel-line pattern checked as a machinist would: on the tool-centre boundary of known
// regions, at 0, 30 and 90 degrees, the lines lie a step-over apart, end on the boundary or an
// island, stay clear of the walls, alternate in zigzag and keep one direction one-way, and with
// the boundary passes the tool covers the material it can reach.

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
#include "milling/tahcutpat.h"
#include "milling/vcut.h"
#include "support/region_shape.h"
#include "support/trace_build.h"
#include "trace/TraceOffset_passes.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

using testsupport::lPocket;
using testsupport::pocketWithIslands;
using testsupport::pointsOf;
using testsupport::regionOf;
using testsupport::segmentDistance;
using testsupport::Shape;

constexpr double kRadius = 5.0;
constexpr double kStep = 4.0;

// The tool-centre regions of a shape at radius 5, nested: each top node a boundary, its
// children the islands.
struct CentreRegions {
  TraceNest *region = nullptr;   // the shape itself
  TraceList loops = nullptr;
  BsList nest = nullptr;
  explicit CentreRegions(const Shape &s) {
    region = regionOf(s);
    MillTool tool{};
    tool.kind = MTOOL_FLAT;
    tool.radius = kRadius;
    EXPECT_EQ(TraceOffsetPocketPasses(0, 0.0, 0.01, 0.0, 1e-3, 0.0, nullptr, &tool, region, region->children,
                                      nullptr, &loops),
              ST_OK);
    EXPECT_EQ(tracenestCreateNodes(&loops, &nest), ST_OK);
    EXPECT_EQ(tracenestBuild(&nest), ST_OK);
  }
  ~CentreRegions() {
    for (TraceNest *n : bslistRecords<TraceNest>(nest)) traceFreeNestList(&n->groups);
    traceFreeNestTree(&nest);
    traceFreeList(&loops);
    BsList tree = region;
    traceFreeTree(&tree);
  }
  CentreRegions(const CentreRegions &) = delete;
  CentreRegions &operator=(const CentreRegions &) = delete;

  // XY distance from the point to the nearest loop of the node and its islands.
  static double boundaryDistance(const TraceNest *node, const Point3 &p) {
    double best = HUGE_VAL;
    auto check = [&](const Trace *t) {
      double d = HUGE_VAL;
      traceGetClosestPointXY(&p, t, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
      best = std::min(best, d);
    };
    check(node->trace);
    for (TraceNest *i : bslistRecords<TraceNest>(node->children)) check(i->trace);
    return best;
  }
};

struct Move {
  int group;
  int motion;
  std::vector<Point3> points;
};

std::vector<Move> movesOf(BsList groups) {
  std::vector<Move> out;
  int g = 0;
  for (TraceGroup *group : bslistRecords<TraceGroup>(groups)) {
    for (TraceListNode *n : bslistRecords<TraceListNode>(group->traces)) {
      Trace *flat = nullptr;
      EXPECT_EQ(traceLinearize(0.002, n->trace, &flat), ST_OK);
      Move m{g, n->motionType, {}};
      for (const auto &p : pointsOf(flat)) m.points.push_back({p.x, p.y, p.z});
      ringFree(&flat);
      out.push_back(m);
    }
    ++g;
  }
  return out;
}

double dist(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct PatternCase {
  double degrees;
  int startCorner;
  int oneWay;
};

std::string nameOf(const PatternCase &c) {
  return std::to_string(int(c.degrees)) + " deg, corner " + std::to_string(c.startCorner) +
         (c.oneWay ? ", one-way" : ", zigzag");
}

// Checks one node's pattern; `boundaryGroups` trailing groups are boundary passes.
void checkPattern(const Shape &s, const TraceNest *node, const PatternCase &c, BsList groups, size_t boundaryGroups) {
  const double a = c.degrees * M_PI / 180.0;
  const Point3 d{std::cos(a), std::sin(a), 0}, n{-std::sin(a), std::cos(a), 0};
  const bool startHigh = c.startCorner == 0 || c.startCorner == 3;
  const double lineSign = startHigh ? -1.0 : 1.0;   // lines run along lineSign * d
  const double stepSign = c.startCorner >= 2 ? -1.0 : 1.0;
  const std::vector<Move> moves = movesOf(groups);
  const int cutGroups = int(bslistRecords<TraceGroup>(groups).size() - boundaryGroups);
  ASSERT_GT(cutGroups, 0);

  std::vector<double> levels;   // v of every cut
  for (size_t i = 0; i < moves.size(); ++i) {
    const Move &m = moves[i];
    // Every tool position keeps the radius from the walls (the pattern lies on the centre region).
    for (const Point3 &p : m.points) {
      EXPECT_TRUE(s.inMaterial(p.x, p.y)) << "(" << p.x << ", " << p.y << ")";
      EXPECT_GE(s.wallDistance(p.x, p.y), kRadius - 0.02) << "(" << p.x << ", " << p.y << ")";
    }
    if (m.group >= cutGroups) {
      EXPECT_EQ(m.motion, 101);
      continue;
    }
    // Zigzag moves of a group join end to start (one-way groups leave the returns to the caller).
    if (!c.oneWay && i + 1 < moves.size() && moves[i + 1].group == m.group) {
      EXPECT_LT(dist(m.points.back(), moves[i + 1].points.front()), 1e-6) << "gap after move " << i;
    }
    if (m.motion == 103) {
      // Along the boundary only.
      for (const Point3 &p : m.points) EXPECT_LT(CentreRegions::boundaryDistance(node, p), 1e-3);
      continue;
    }
    ASSERT_EQ(m.motion, 101);
    ASSERT_EQ(m.points.size(), 2u);
    const Point3 &p = m.points.front(), &q = m.points.back();
    const double du = (q.x - p.x) * d.x + (q.y - p.y) * d.y;
    const double dv = (q.x - p.x) * n.x + (q.y - p.y) * n.y;
    EXPECT_NEAR(dv, 0.0, 1e-9) << "cut " << i << " is not along the pattern";
    // Clipped at the boundary or an island at both ends, with material in between.
    EXPECT_LT(CentreRegions::boundaryDistance(node, p), 1e-6);
    EXPECT_LT(CentreRegions::boundaryDistance(node, q), 1e-6);
    const Point3 mid{(p.x + q.x) / 2, (p.y + q.y) / 2, 0};
    int inside = 0;
    EXPECT_EQ(tracenestIsPointInside(&mid, node, node->children, &inside), ST_OK);
    EXPECT_EQ(inside, 1) << "cut " << i << " runs outside the region";
    levels.push_back(p.x * n.x + p.y * n.y);
    if (c.oneWay) {
      EXPECT_GT(du * lineSign, 0.0) << "cut " << i << " runs against the others";
    } else if (i >= 2 && moves[i - 2].group == m.group && moves[i - 1].motion == 103) {
      // Zigzag: after a boundary move the next line runs against the one before it, one
      // step-over on; a move round an island to the rest of the same line keeps its direction.
      const Move &prev = moves[i - 2];
      const double prevDu = (prev.points.back().x - prev.points.front().x) * d.x +
                            (prev.points.back().y - prev.points.front().y) * d.y;
      const double prevV = prev.points.front().x * n.x + prev.points.front().y * n.y;
      const double vStep = (levels.back() - prevV) * stepSign;
      if (std::fabs(vStep) < 1e-6) {
        EXPECT_GT(du * prevDu, 0.0) << "cut " << i << " turns back on its own line";
      } else {
        EXPECT_LT(du * prevDu, 0.0) << "cut " << i << " does not alternate";
        EXPECT_GT(vStep, 0.0) << "cut " << i << " steps back";
        EXPECT_LE(vStep, kStep + 1e-6) << "cut " << i << " skips a line";
      }
    }
  }
  // The lines lie one step-over apart, the last one perhaps nearer.
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end(), [](double x, double y) { return std::fabs(x - y) < 1e-6; }),
               levels.end());
  ASSERT_GE(levels.size(), 2u);
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    const double gap = levels[i + 1] - levels[i];
    const bool lastGap = stepSign > 0 ? i + 2 == levels.size() : i == 0;
    if (lastGap) {
      EXPECT_LE(gap, kStep + 1e-6) << i;
    } else {
      EXPECT_NEAR(gap, kStep, 1e-6) << i;
    }
  }
}

// Every reachable material point (grid of 1, 0.3 to spare) lies under the tool on some move.
void expectCoverage(const Shape &s, const std::vector<Move> &moves) {
  std::vector<std::pair<Point3, Point3>> segments;
  for (const Move &m : moves)
    for (size_t i = 0; i + 1 < m.points.size(); ++i) segments.push_back({m.points[i], m.points[i + 1]});
  int faults = 0;
  for (double y = 0.5; y < 60 && faults < 5; y += 1.0)
    for (double x = 0.5; x < 100 && faults < 5; x += 1.0) {
      if (!s.inMaterial(x, y) || !s.reachable(x, y, kRadius, 0.3)) continue;
      double best = HUGE_VAL;
      for (const auto &seg : segments) {
        best = std::min(best, segmentDistance(x, y, seg.first.x, seg.first.y, seg.second.x, seg.second.y));
        if (best <= kRadius) break;
      }
      if (best > kRadius + 1e-6) {
        ++faults;
        ADD_FAILURE() << "material at (" << x << ", " << y << ") is left: nearest tool position " << best;
      }
    }
}

struct ShapeCase {
  const char *name;
  Shape (*shape)();
};

TEST(CutPatternProperties, LinesAStepOverApartClippedAtTheBoundaryInTheirDirections) {
  bsInitTolerances(1);
  const ShapeCase shapes[] = {{"islands", pocketWithIslands}, {"L", lPocket}};
  for (const ShapeCase &sc : shapes) {
    const Shape s = sc.shape();
    for (const double degrees : {0.0, 30.0, 90.0})
      for (const int corner : {0, 1, 2, 3})
        for (const int oneWay : {1, 0}) {
          const PatternCase c{degrees, corner, oneWay};
          SCOPED_TRACE(std::string(sc.name) + ", " + nameOf(c));
          CentreRegions centre(s);
          ASSERT_EQ(bslistRecords<TraceNest>(centre.nest).size(), 1u);
          TraceNest *node = static_cast<TraceNest *>(centre.nest);
          BsList groups = nullptr;
          ASSERT_EQ(vcutParallelPattern(oneWay, corner, 1, 0, degrees * M_PI / 180.0, kStep, 0, node, nullptr,
                                        &groups),
                    ST_OK);
          const size_t boundaryGroups = 1 + bslistRecords<TraceNest>(node->children).size();
          checkPattern(s, node, c, groups, boundaryGroups);
          if (corner % 2 == 1) expectCoverage(s, movesOf(groups));
          traceFreeNestList(&groups);
        }
  }
  EndBusy();
}

TEST(CutPatternProperties, SideAndCutDirectionPickTheCornerAndConnection) {
  // Through the tree walker: side 0 starts at v min, side 1 at v max; cut direction 0 and 1 are
  // one-way (0 along -d, 1 along +d), 2 zigzag.
  bsInitTolerances(1);
  const Shape s = pocketWithIslands();
  struct Row {
    int side, cutDirection, corner, oneWay;
  };
  const Row rows[] = {{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 1, 0}, {1, 0, 2, 1}, {1, 1, 3, 1}, {1, 2, 3, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE("side " + std::to_string(r.side) + ", cut direction " + std::to_string(r.cutDirection));
    CentreRegions centre(s);
    ASSERT_EQ(tahcutpatCutPattern(0, r.side, 0, 0, 0, r.cutDirection, 30.0 * M_PI / 180.0, kStep, 0, 0, 0,
                                  centre.nest),
              ST_OK);
    auto *node = static_cast<TraceNest *>(centre.nest);
    checkPattern(s, node, PatternCase{30.0, r.corner, r.oneWay}, node->groups, 0);
    // The first cut lies on the starting edge of the v range.
    const std::vector<Move> moves = movesOf(node->groups);
    ASSERT_FALSE(moves.empty());
    const Point3 n{-0.5, std::sqrt(3.0) / 2, 0};
    double vMin = HUGE_VAL, vMax = -HUGE_VAL;
    for (const auto &p : pointsOf(node->trace)) {
      vMin = std::min(vMin, p.x * n.x + p.y * n.y);
      vMax = std::max(vMax, p.x * n.x + p.y * n.y);
    }
    const double v0 = moves.front().points.front().x * n.x + moves.front().points.front().y * n.y;
    EXPECT_LE(r.side == 0 ? v0 - vMin : vMax - v0, kStep + 1e-6) << v0;
  }
  EndBusy();
}

}  // namespace
