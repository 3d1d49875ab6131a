#include "milling/TAFScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"

namespace {

const double kR = 2.0;              // ball radius
const double kS = std::sqrt(0.5);   // sin 45

// A ball of radius kR resting in a 90-degree V groove z = |y| along X: centre, contacts and the
// outward flank normals, worked out here from the groove alone.
TracePoint grooveContact(double x, bool swapped) {
  TracePoint p{};
  const double cz = kR * std::sqrt(2.0);
  p.x = x;
  p.y = 0.0;
  p.z = cz - kR;
  p.contact1 = {x, kR * kS, kR * kS};
  p.normal = {0.0, -kS, kS};
  p.contact2 = {x, -kR * kS, kR * kS};
  p.normal2 = {0.0, kS, kS};
  if (swapped) TAFScanSwapContacts(&p);
  return p;
}

Trace *grooveTrace(double x0, double x1, double step, bool swapped) {
  Trace *t = nullptr;
  ringCreate(sizeof(TracePoint), &t);
  int n = static_cast<int>(std::lround(std::fabs(x1 - x0) / step));
  for (int i = 0; i <= n; ++i) {
    TracePoint p = grooveContact(x0 + (x1 - x0) * i / n, swapped);
    ringAppend(t, &p);
  }
  return t;
}

// A straight trace with the given tips and, per point, one contact offset from the tip.
Trace *lineTrace(const std::vector<Point3> &tips, Point3 c1Offset = {}, Point3 c2Offset = {}) {
  Trace *t = nullptr;
  ringCreate(sizeof(TracePoint), &t);
  for (const Point3 &q : tips) {
    TracePoint p{};
    p.x = q.x;
    p.y = q.y;
    p.z = q.z;
    p.contact1 = {q.x + c1Offset.x, q.y + c1Offset.y, q.z + c1Offset.z};
    p.contact2 = {q.x + c2Offset.x, q.y + c2Offset.y, q.z + c2Offset.z};
    ringAppend(t, &p);
  }
  return t;
}

std::vector<TracePoint> pointsOf(const Trace *t) {
  std::vector<TracePoint> out;
  bslistForEach<RingNode>(t->used, [&](RingNode *n) { out.push_back(*static_cast<TracePoint *>(n->data)); });
  return out;
}

std::vector<Trace *> tracesOf(TraceList list) {
  std::vector<Trace *> out;
  bslistForEach<TraceListNode>(list, [&](TraceListNode *n) { out.push_back(n->trace); });
  return out;
}

double distToPlane(const Point3 &p, const Point3 &origin, const Point3 &unitNormal) {
  return (p.x - origin.x) * unitNormal.x + (p.y - origin.y) * unitNormal.y + (p.z - origin.z) * unitNormal.z;
}

struct ListGuard {
  TraceList list = nullptr;
  ~ListGuard() { traceFreeList(&list); }
};

// Checks a joined groove trace: tips run one way along the groove bottom from a to b without
// repeated points; the ball touches both flanks at every point, each contact path on one flank.
void expectOneGrooveTrace(const Trace *t, double a, double b) {
  std::vector<TracePoint> pts = pointsOf(t);
  ASSERT_GE(pts.size(), 2u);
  const double lo = std::min(pts.front().x, pts.back().x), hi = std::max(pts.front().x, pts.back().x);
  EXPECT_NEAR(lo, a, 1e-9);
  EXPECT_NEAR(hi, b, 1e-9);
  const double dir = pts.back().x > pts.front().x ? 1.0 : -1.0;
  const double side = pts.front().contact1.y > 0 ? 1.0 : -1.0;
  const Point3 origin{0, 0, 0};
  const Point3 rightFlank{0.0, -kS, kS}, leftFlank{0.0, kS, kS};
  for (size_t i = 0; i < pts.size(); ++i) {
    const TracePoint &p = pts[i];
    if (i > 0) {
      EXPECT_GT((p.x - pts[i - 1].x) * dir, 1e-9) << "point " << i;
    }
    const Point3 centre{p.x, p.y, p.z + kR};
    // The centre lies kR above both flanks, and each contact lies on its flank below the centre.
    EXPECT_NEAR(distToPlane(centre, origin, rightFlank), kR, 1e-9);
    EXPECT_NEAR(distToPlane(centre, origin, leftFlank), kR, 1e-9);
    EXPECT_GT(p.contact1.y * side, 0.0) << "contact 1 changed flank at point " << i;
    const Point3 &flank1 = p.contact1.y > 0 ? rightFlank : leftFlank;
    const Point3 &flank2 = p.contact2.y > 0 ? rightFlank : leftFlank;
    EXPECT_NEAR(distToPlane(p.contact1, origin, flank1), 0.0, 1e-9);
    EXPECT_NEAR(distToPlane(p.contact2, origin, flank2), 0.0, 1e-9);
    EXPECT_NEAR(p.normal.y * flank1.y + p.normal.z * flank1.z, 1.0, 1e-9);
    EXPECT_NEAR(p.normal2.y * flank2.y + p.normal2.z * flank2.z, 1.0, 1e-9);
  }
}

struct GroovePiece {
  double x0, x1;
  bool swapped;
};

using JoinFn = int (*)(double, TraceList *);

struct GrooveJoinCase {
  const char *name;
  JoinFn join;
  std::vector<GroovePiece> pieces;
};

class GrooveJoin : public testing::TestWithParam<GrooveJoinCase> {};

TEST_P(GrooveJoin, BrokenGrooveTraceBecomesOneWithContactsOnOneFlankEach) {
  ListGuard g;
  for (const GroovePiece &piece : GetParam().pieces)
    traceListAppendTrace(grooveTrace(piece.x0, piece.x1, 0.5, piece.swapped), &g.list);
  ASSERT_EQ(GetParam().join(0.75, &g.list), ST_OK);
  std::vector<Trace *> out = tracesOf(g.list);
  ASSERT_EQ(out.size(), 1u);
  expectOneGrooveTrace(out[0], 0.0, 8.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, GrooveJoin,
    testing::Values(
        GrooveJoinCase{"UniqueInOrder", TAFScanJoinUnique, {{0, 2, false}, {2, 4, false}, {4, 6, false}, {6, 8, false}}},
        GrooveJoinCase{"UniqueShuffledReversedSwapped",
                       TAFScanJoinUnique,
                       {{4, 6, false}, {2, 0, true}, {8, 6, true}, {2.5, 4, false}}},
        GrooveJoinCase{"UniqueGapsBelowDistance", TAFScanJoinUnique, {{6.5, 8, true}, {0, 3, false}, {6, 3.5, false}}},
        GrooveJoinCase{"NearestInOrder", TAFScanJoinNearest, {{0, 2, false}, {2.5, 4, false}, {4, 6, false}, {6, 8, false}}},
        GrooveJoinCase{"NearestShuffledReversedSwapped",
                       TAFScanJoinNearest,
                       {{4, 6, false}, {2, 0, true}, {8, 6.5, true}, {2.5, 4, false}}},
        GrooveJoinCase{"NearestJoinAtStartStartsOver", TAFScanJoinNearest, {{6.5, 8, true}, {4, 6, false}, {0, 3.5, true}}}),
    [](const testing::TestParamInfo<GrooveJoinCase> &i) { return i.param.name; });

// Three pieces ending at one point: the join there is ambiguous and nothing is joined; the
// pieces far from the junction stay as they are too.
TEST(TAFScanJoinUnique, LeavesThreeWayJunctionAndFarPiecesApart) {
  ListGuard g;
  traceListAppendTrace(lineTrace({{-4, 0, 0}, {0, 0, 0}}), &g.list);
  traceListAppendTrace(lineTrace({{0.1, 0, 0}, {4, 0, 0}}), &g.list);
  traceListAppendTrace(lineTrace({{0, 4, 0}, {0, 0.1, 0}}), &g.list);
  traceListAppendTrace(lineTrace({{20, 0, 0}, {24, 0, 0}}), &g.list);
  ASSERT_EQ(TAFScanJoinUnique(0.5, &g.list), ST_OK);
  EXPECT_EQ(bslistCount(g.list), 4);
  for (Trace *t : tracesOf(g.list)) EXPECT_EQ(ringCount(t), 2);
}

// Two pieces meet at the end of a third from the same side; the far end of the third has one
// neighbour and is joined, the crowded end is not.
TEST(TAFScanJoinUnique, JoinsTheEndWithOneNeighbourOnly) {
  ListGuard g;
  traceListAppendTrace(lineTrace({{0, 0, 0}, {4, 0, 0}}), &g.list);
  traceListAppendTrace(lineTrace({{4.2, 0, 0}, {8, 0, 0}}), &g.list);
  traceListAppendTrace(lineTrace({{4.1, 0.2, 0}, {8, 4, 0}}), &g.list);
  traceListAppendTrace(lineTrace({{-5, 0, 0}, {-0.2, 0, 0}}), &g.list);
  ASSERT_EQ(TAFScanJoinUnique(0.5, &g.list), ST_OK);
  EXPECT_EQ(bslistCount(g.list), 3);
  int longest = 0;
  for (Trace *t : tracesOf(g.list)) longest = std::max(longest, ringCount(t));
  EXPECT_EQ(longest, 4);
}

// Many pieces of many creases, in shuffled order and alternating direction, over far more
// cells of the end search than one: each crease comes back whole, from either join.
TEST(TAFScanJoin, ShuffledPiecesOfManyCreasesComeBackWhole) {
  for (JoinFn f : {TAFScanJoinUnique, TAFScanJoinNearest}) {
    ListGuard g;
    std::vector<Trace *> pieces;
    for (int line = 0; line < 12; ++line)
      for (int k = 0; k < 25; ++k) {
        const double y = 3.0 * line, x0 = k * 1.0, x1 = x0 + 0.9;
        pieces.push_back(k % 2 ? lineTrace({{x1, y, 0}, {x0, y, 0}}) : lineTrace({{x0, y, 0}, {x1, y, 0}}));
      }
    for (size_t i = 0; i < pieces.size(); ++i) std::swap(pieces[i], pieces[(i * 7919) % pieces.size()]);
    for (Trace *t : pieces) traceListAppendTrace(t, &g.list);
    ASSERT_EQ(f(0.5, &g.list), ST_OK);
    ASSERT_EQ(bslistCount(g.list), 12);
    for (Trace *t : tracesOf(g.list)) {
      EXPECT_EQ(ringCount(t), 50);
      double length = 0;
      traceGetLength(t, &length);
      EXPECT_NEAR(length, 24.9, 1e-9);
    }
  }
}

TEST(TAFScanJoin, RefusesNullOrEmptyList) {
  TraceList empty = nullptr;
  for (JoinFn f : {TAFScanJoinUnique, TAFScanJoinNearest}) {
    EXPECT_EQ(f(1.0, nullptr), ST_BAD_ARGS);
    EXPECT_EQ(f(1.0, &empty), ST_BAD_ARGS);
  }
  EXPECT_EQ(TAFScanOrderTraces(nullptr), ST_BAD_ARGS);
  EXPECT_EQ(TAFScanOrderTraces(&empty), ST_BAD_ARGS);
}

TEST(TAFScanNearestEnds, PicksThePairOfNearestEnds) {
  struct Case {
    std::vector<Point3> second;
    int pair;
    double distance;
  };
  const std::vector<Point3> first{{0, 0, 0}, {10, 0, 0}};
  for (const Case &c : std::vector<Case>{{{{11, 0, 5}, {20, 0, 0}}, 0, 1.0},
                                         {{{20, 0, 0}, {10, 2, 0}}, 1, 2.0},
                                         {{{-3, 0, 0}, {-20, 0, 0}}, 2, 3.0},
                                         {{{-20, 0, 0}, {0, -0.5, 9}}, 3, 0.5}}) {
    Trace *a = lineTrace(first), *b = lineTrace(c.second);
    int pair = -1;
    double d = -1;
    ASSERT_EQ(TAFScanNearestEnds(a, b, &pair, &d), ST_OK);
    EXPECT_EQ(pair, c.pair);
    EXPECT_NEAR(d, c.distance, 1e-12);
    ringFree(&a);
    ringFree(&b);
  }
}

// Greedy order: the travel from each trace's end to the next trace's start is the shortest left.
TEST(TAFScanOrderTraces, EachNextTraceStartsNearestTheLastEnd) {
  ListGuard g;
  const std::vector<std::vector<Point3>> pieces{
      {{0, 0, 0}, {1, 0, 0}}, {{30, 0, 0}, {31, 0, 0}}, {{20, 0, 0}, {21, 0, 0}},
      {{2, 0, 0}, {3, 0, 0}}, {{3.5, 5, 0}, {10, 5, 0}}};
  for (const auto &p : pieces) traceListAppendTrace(lineTrace(p), &g.list);
  ASSERT_EQ(TAFScanOrderTraces(&g.list), ST_OK);
  std::vector<double> starts;
  for (Trace *t : tracesOf(g.list)) starts.push_back(pointsOf(t).front().x);
  EXPECT_EQ(starts, (std::vector<double>{0, 2, 3.5, 20, 30}));
}

// Inner corners of a pocket: the tool runs along a wall, contact 1 on the floor below the tip,
// contact 2 on the wall beside it. After orienting, the higher contact lies right of the travel.
TEST(TAFScanOrientTraces, HigherWallEndsOnTheRight) {
  struct Case {
    Point3 from, to, wallOffset;
    bool reversed;
  };
  const std::vector<Case> cases{
      {{0, 0, 0}, {10, 0, 0}, {0, 1, 1}, true},     // wall on the left of +X
      {{0, 0, 0}, {10, 0, 0}, {0, -1, 1}, false},   // on the right
      {{10, 0, 0}, {0, 0, 0}, {0, 1, 1}, false},    // -X: +Y is the right
      {{0, 0, 0}, {0, 10, 0}, {1, 0, 1}, false},    // +Y: +X is the right
      {{0, 0, 0}, {0, 10, 0}, {-1, 0, 1}, true},
  };
  for (size_t ci = 0; ci < cases.size(); ++ci) {
    const Case &c = cases[ci];
    for (int wallIs2 = 0; wallIs2 < 2; ++wallIs2) {
      std::vector<Point3> tips;
      for (int i = 0; i <= 5; ++i)
        tips.push_back({c.from.x + (c.to.x - c.from.x) * i / 5, c.from.y + (c.to.y - c.from.y) * i / 5, 0.0});
      const Point3 floor{0, 0, -0.5};
      ListGuard g;
      traceListAppendTrace(wallIs2 ? lineTrace(tips, floor, c.wallOffset) : lineTrace(tips, c.wallOffset, floor),
                           &g.list);
      ASSERT_EQ(TAFScanOrientTraces(g.list), ST_OK);
      std::vector<TracePoint> pts = pointsOf(tracesOf(g.list)[0]);
      EXPECT_EQ(pts.front().x == c.from.x && pts.front().y == c.from.y, !c.reversed) << "case " << ci;
      for (size_t i = 1; i < pts.size(); ++i) {
        const TracePoint &a = pts[i - 1], &b = pts[i];
        const Point3 &high = a.contact1.z > a.contact2.z ? a.contact1 : a.contact2;
        // right of travel: the travel turned clockwise by 90 degrees
        const double rx = (b.y - a.y), ry = -(b.x - a.x);
        EXPECT_GT(rx * (high.x - a.x) + ry * (high.y - a.y), 0.0) << "case " << ci << " step " << i;
      }
    }
  }
}

TEST(TAFScanWallSide, TieKeepsTheDirectionAndShortStepsAreIgnored) {
  // Two steps with the contact on the right, two on the left, and one step too short to count.
  Trace *t = nullptr;
  ringCreate(sizeof(TracePoint), &t);
  const double pts[][3] = {{0, 0, -1}, {1, 0, -1}, {2, 0, 1}, {3, 0, 1}, {3.0005, 0, 1}, {4, 0, -1}};
  for (const auto &q : pts) {
    TracePoint p{};
    p.x = q[0];
    p.contact2 = {q[0], q[2], 0.5};
    ringAppend(t, &p);
  }
  int side = 0;
  ASSERT_EQ(TAFScanWallSide(1, t, &side), ST_OK);
  EXPECT_EQ(side, 1);
  // Contact 1 sits on the tips themselves: no step counts.
  ASSERT_EQ(TAFScanWallSide(0, t, &side), ST_OK);
  EXPECT_EQ(side, 1);
  ringFree(&t);
}

TEST(TAFScanMarkDeviation, FlagsPointsFartherThanThresholdFromNeighbourSegment) {
  struct Case {
    Point3 prev, next, cur;
    int flag;
  };
  const double threshold = 0.1;
  for (const Case &c : std::vector<Case>{{{0, 0, 0}, {2, 0, 0}, {1, 0, 0.09}, 0},
                                         {{0, 0, 0}, {2, 0, 0}, {1, 0, 0.11}, 1},
                                         {{0, 0, 0}, {2, 0, 0}, {2.2, 0, 0}, 1},   // beyond the end: clamped
                                         {{0, 0, 0}, {2, 0, 0}, {-0.05, 0.05, 0}, 0},
                                         {{1, 1, 1}, {1, 1, 1}, {1, 1, 1.2}, 1}}) {
    TracePoint a{}, b{}, p{};
    a.x = c.prev.x, a.y = c.prev.y, a.z = c.prev.z;
    b.x = c.next.x, b.y = c.next.y, b.z = c.next.z;
    p.x = c.cur.x, p.y = c.cur.y, p.z = c.cur.z;
    int flag = -1;
    double th = threshold;
    ASSERT_EQ(TAFScanMarkDeviation(&th, &a, &b, &p, &flag), ST_OK);
    EXPECT_EQ(flag, c.flag) << c.cur.x << " " << c.cur.y << " " << c.cur.z;
  }
}

TEST(TAFRemoveShortTraces, FreesTracesNotLongerThanTheMinimum) {
  ListGuard g;
  for (double len : {1.0, 2.0, 2.5, 0.5}) traceListAppendTrace(lineTrace({{0, 0, 0}, {len, 0, 0}}), &g.list);
  ASSERT_EQ(TAFRemoveShortTraces(2.0, &g.list), ST_OK);
  std::vector<Trace *> left = tracesOf(g.list);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_DOUBLE_EQ(pointsOf(left[0]).back().x, 2.5);
}

// A valley along X between walls at y = +3 and y = -3; the scan handed the contacts over in the
// wrong order from some points on. Each contact path must end on one wall, its normal with it.
TEST(TAFScanUntangleContacts, EachContactPathStaysOnOneWall) {
  struct Case {
    std::vector<int> flips;  // points from which the contacts were handed over swapped
  };
  for (const Case &c : std::vector<Case>{{{}}, {{2}}, {{2, 5}}, {{1, 2, 3}}, {{7}}}) {
    Trace *t = nullptr;
    ringCreate(sizeof(TracePoint), &t);
    bool swapped = false;
    for (int i = 0; i < 8; ++i) {
      for (int f : c.flips) swapped ^= (f == i);
      TracePoint p{};
      p.x = i;
      p.z = 0.5 * std::sin(i);
      p.contact1 = {i + 0.1 * i, 3.0, 1.0};
      p.normal = {0, -1, 0};
      p.contact2 = {i - 0.05 * i, -3.0, 1.0};
      p.normal2 = {0, 1, 0};
      if (swapped) TAFScanSwapContacts(&p);
      ringAppend(t, &p);
      if (i == 4) ringAppend(t, &p);  // a repeated point is passed over
    }
    ListGuard g;
    traceListAppendTrace(t, &g.list);
    ASSERT_EQ(TAFScanUntangleContacts(g.list), ST_OK);
    std::vector<TracePoint> pts = pointsOf(t);
    const double wall1 = pts.front().contact1.y;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_EQ(pts[i].contact1.y, wall1) << "point " << i;
      EXPECT_EQ(pts[i].contact2.y, -wall1) << "point " << i;
      EXPECT_LT(pts[i].normal.y * pts[i].contact1.y, 0.0) << "normal 1 left its contact at " << i;
      EXPECT_LT(pts[i].normal2.y * pts[i].contact2.y, 0.0) << "normal 2 left its contact at " << i;
    }
  }
}

TEST(TAFScanClampContacts, LowersContactsAboveTheToolAndTurnsTheirNormalsLevel) {
  struct Case {
    double contactZ;
    Point3 normal;
    bool clamped;
    Point3 normalAfter;
  };
  const double r = 2.0;
  for (const Case &c : std::vector<Case>{{1.5, {0.6, 0, 0.8}, false, {0.6, 0, 0.8}},
                                         {2.0, {0.6, 0, 0.8}, true, {1, 0, 0}},
                                         {3.0, {0, -0.6, 0.8}, true, {0, -1, 0}},
                                         {5.0, {0, 0, 1}, true, {0, 0, 0}}}) {
    Trace *t = nullptr;
    ringCreate(sizeof(TracePoint), &t);
    TracePoint p{};
    p.x = 1, p.y = 1, p.z = 0.0;
    p.contact2 = {3, 1, c.contactZ};
    p.normal2 = c.normal;
    p.contact1 = {1, 1, 0};
    p.normal = {0, 0, 1};
    ringAppend(t, &p);
    ListGuard g;
    traceListAppendTrace(t, &g.list);
    ASSERT_EQ(TAFScanClampContacts(r, g.list), ST_OK);
    const TracePoint q = pointsOf(t)[0];
    EXPECT_EQ(q.contact1.z, 0.0);
    EXPECT_EQ(q.normal.z, 1.0);
    EXPECT_DOUBLE_EQ(q.contact2.z, c.clamped ? r : c.contactZ);
    EXPECT_NEAR(q.normal2.x, c.normalAfter.x, 1e-12);
    EXPECT_NEAR(q.normal2.y, c.normalAfter.y, 1e-12);
    EXPECT_NEAR(q.normal2.z, c.normalAfter.z, 1e-12);
    const double pushed = c.clamped ? 0.001 : 0.0;
    EXPECT_NEAR(q.contact2.x, 3 + pushed * c.normalAfter.x, 1e-12);
    EXPECT_NEAR(q.contact2.y, 1 + pushed * c.normalAfter.y, 1e-12);
  }
}

}  // namespace
