#include "machining/ClsArc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "support/cls_build.h"

namespace {

constexpr double kPi = 3.141592653589793;

using testsupport::clsRecords;

std::vector<int> typesOf(const ClsList *list) {
  std::vector<int> types;
  for (ClsRecord *r : clsRecords(list)) types.push_back(r->type);
  return types;
}

int countType(const ClsList *list, int type) {
  int n = 0;
  for (ClsRecord *r : clsRecords(list)) n += r->type == type;
  return n;
}

Point3 pos(const ClsRecord *r) {
  const auto *g = static_cast<const ClsGoto *>(r->payload);
  return {g->x, g->y, g->z};
}

Point3 add(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scale(Point3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len(Point3 a) { return std::sqrt(dot(a, a)); }
bool same(Point3 a, Point3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Points of a circle in the plane spanned by the unit vectors u and v, from angle a0 to a1.
std::vector<Point3> arcPoints(Point3 centre, double radius, double a0, double a1, int n, Point3 u = {1, 0, 0},
                              Point3 v = {0, 1, 0}) {
  std::vector<Point3> points;
  for (int i = 0; i < n; ++i) {
    const double t = a0 + (a1 - a0) * i / (n - 1);
    points.push_back(add(centre, add(scale(u, radius * std::cos(t)), scale(v, radius * std::sin(t)))));
  }
  return points;
}

struct ArcFit : ::testing::Test {
  ClsList *list = nullptr;
  void SetUp() override { ASSERT_EQ(clsCreate(&list), ST_OK); }
  void TearDown() override { clsFree(&list); }
  void add(const std::vector<Point3> &points) {
    for (const Point3 &p : points) ASSERT_EQ(clsAddPoint(&p, list), ST_OK);
  }
  const ClsCircle *firstArc() {
    for (ClsRecord *r : clsRecords(list))
      if (r->type == CLS_CIRCLE) return static_cast<const ClsCircle *>(r->payload);
    return nullptr;
  }
};

TEST_F(ArcFit, ShortListsAndRunsStayAsTheyAre) {
  EXPECT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  add(arcPoints({0, 0, 0}, 10, 0, kPi / 2, 1));
  EXPECT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  EXPECT_EQ(typesOf(list), std::vector<int>{CLS_GOTO});
  clsClear(list);
  add(arcPoints({0, 0, 0}, 10, 0, kPi / 2, 3));
  EXPECT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_GOTO), 3);
  // No flag, or a tolerance below 1e-6: untouched.
  clsClear(list);
  add(arcPoints({0, 0, 0}, 10, 0, kPi / 2, 20));
  EXPECT_EQ(ClsArcFitList(0, 0.01, list), ST_OK);
  EXPECT_EQ(ClsArcFitList(7, 5e-7, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_GOTO), 20);
  EXPECT_EQ(ClsArcFitList(7, 0.01, nullptr), ST_BAD_ARGS);
}

TEST_F(ArcFit, QuarterCircleBecomesOneArc) {
  add(arcPoints({1, 2, 3}, 10, 0, kPi / 2, 20));
  const auto before = clsRecords(list);
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  ASSERT_EQ(typesOf(list), (std::vector<int>{CLS_GOTO, CLS_CIRCLE, CLS_GOTO}));
  EXPECT_EQ(clsRecords(list).front(), before.front());
  EXPECT_EQ(clsRecords(list).back(), before.back());
  const ClsCircle *arc = firstArc();
  EXPECT_NEAR(arc->centre[0], 1.0, 1e-9);
  EXPECT_NEAR(arc->centre[1], 2.0, 1e-9);
  EXPECT_NEAR(arc->centre[2], 3.0, 1e-9);
  EXPECT_NEAR(arc->axis[2], 1.0, 1e-12);
  EXPECT_NEAR(arc->radius, 10.0, 1e-9);
  EXPECT_EQ(arc->reserved, 0.0);
  EXPECT_EQ(list->spare, nullptr);   // the inner points are released for good

  // The same points clockwise give the opposite axis.
  clsClear(list);
  add(arcPoints({0, 0, 0}, 10, kPi / 2, 0, 20));
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  ASSERT_NE(firstArc(), nullptr);
  EXPECT_NEAR(firstArc()->axis[2], -1.0, 1e-12);
}

TEST_F(ArcFit, AFeedChangeSplitsTheRun) {
  const auto points = arcPoints({0, 0, 0}, 10, 0, kPi / 2, 20);
  add({points.begin(), points.begin() + 10});
  ASSERT_EQ(clsAddMotion(MOTION_CUT, list), ST_OK);
  add({points.begin() + 10, points.end()});
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  EXPECT_EQ(typesOf(list),
            (std::vector<int>{CLS_GOTO, CLS_CIRCLE, CLS_GOTO, CLS_MOTION, CLS_GOTO, CLS_CIRCLE, CLS_GOTO}));
}

TEST_F(ArcFit, HalfCircleThenALine) {
  add(arcPoints({0, 0, 0}, 10, 0, kPi, 60));   // ends at (-10, 0) heading -Y
  std::vector<Point3> line;
  for (int i = 1; i <= 6; ++i) line.push_back({-10.0, -2.0 * i, 0});
  add(line);
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 1);
  const auto rs = clsRecords(list);
  ASSERT_EQ(rs[1]->type, CLS_CIRCLE);
  EXPECT_NEAR(pos(rs[2]).x, -10.0, 1e-9);   // the arc ends where the circle ends
  EXPECT_NEAR(pos(rs[2]).y, 0.0, 1e-9);
  for (size_t i = 3; i < rs.size(); ++i) EXPECT_EQ(rs[i]->type, CLS_GOTO);
  EXPECT_EQ(rs.size(), 3u + line.size());
}

TEST_F(ArcFit, RadiusAboveTheLimitMakesNoArc) {
  ClsArcFitParams params{};
  ASSERT_EQ(clsGetArcFitDefaults(1, &params), ST_OK);
  add(arcPoints({0, 0, 0}, 2000, 0, 0.1, 20));
  ASSERT_EQ(ClsArcFitAllPlanes(&params, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 0);
  clsClear(list);
  add(arcPoints({0, 0, 0}, 900, 0, 0.1, 20));
  ASSERT_EQ(ClsArcFitAllPlanes(&params, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 1);
}

TEST_F(ArcFit, PlanesConstrainTheArcs) {
  ClsArcFitParams params{};
  ASSERT_EQ(clsGetArcFitDefaults(1, &params), ST_OK);
  const auto xz = arcPoints({0, 5, 0}, 10, 0, kPi / 2, 20, {1, 0, 0}, {0, 0, 1});
  params.planeXZ = params.planeYZ = 0;
  add(xz);
  ASSERT_EQ(ClsArcFitPlanes(&params, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 0);
  params.planeXZ = 1;
  ASSERT_EQ(ClsArcFitPlanes(&params, list), ST_OK);
  ASSERT_EQ(countType(list, CLS_CIRCLE), 1);
  EXPECT_NEAR(std::fabs(firstArc()->axis[1]), 1.0, 1e-12);
  EXPECT_EQ(params.constrained, 1);
  EXPECT_EQ(params.planeNormal.y, 1.0);

  // An inclined plane: only an unconstrained fit makes arcs there.
  const double s = std::sqrt(0.5);
  const auto inclined = arcPoints({0, 0, 0}, 10, 0, kPi / 2, 20, {1, 0, 0}, {0, s, s});
  clsClear(list);
  add(inclined);
  ASSERT_EQ(ClsArcFitList(3, 0.01, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 0);
  params.planeXY = params.planeXZ = params.planeYZ = 1;
  ASSERT_EQ(ClsArcFitPlanes(&params, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 0);
  // The same block in an all-planes fit is no longer constrained.
  ASSERT_EQ(ClsArcFitAllPlanes(&params, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 1);
  EXPECT_EQ(params.constrained, 0);
  clsClear(list);
  add(inclined);
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  EXPECT_EQ(countType(list, CLS_CIRCLE), 1);
}

// Arcs stand for the points they replaced within the tolerance: every removed point lies on its
// arc's circle, in its plane and within its sweep.
TEST_F(ArcFit, ArcsStayWithinTheTolerance) {
  const double tol = 0.01;
  std::vector<Point3> points;
  // Noisy arcs of several radii and senses joined by straight stretches.
  double x = 0.0;
  for (int piece = 0; piece < 6; ++piece) {
    const double r = 3.0 + 4.0 * piece;
    const double sense = piece % 2 ? -1.0 : 1.0;
    const int n = 25 + 10 * piece;
    for (int i = 0; i < n; ++i) {
      const double t = sense * kPi * 0.8 * i / (n - 1);
      const double wobble = 0.35 * tol * std::sin(7.0 * i);
      const double reach = r + wobble;
      points.push_back({x + reach * std::sin(std::fabs(t)), sense * reach * (1 - std::cos(t)), 0.2 * piece});
    }
    x = points.back().x;
    for (int i = 1; i <= 5; ++i) points.push_back({x + 1.5 * i, points.back().y, 0.2 * piece});
    x = points.back().x;
  }
  add(points);
  ASSERT_EQ(ClsArcFitList(7, tol, list), ST_OK);
  ASSERT_GE(countType(list, CLS_CIRCLE), 6);

  const auto rs = clsRecords(list);
  size_t next = 0;   // index into points of the record's position
  for (size_t i = 0; i < rs.size(); ++i) {
    if (rs[i]->type == CLS_GOTO) {
      ASSERT_LT(next, points.size());
      EXPECT_TRUE(same(pos(rs[i]), points[next]));
      ++next;
      continue;
    }
    ASSERT_EQ(rs[i]->type, CLS_CIRCLE);
    const auto *arc = static_cast<const ClsCircle *>(rs[i]->payload);
    const Point3 c{arc->centre[0], arc->centre[1], arc->centre[2]};
    const Point3 n{arc->axis[0], arc->axis[1], arc->axis[2]};
    const Point3 start = pos(rs[i - 1]), end = pos(rs[i + 1]);
    double sweep = 0.0;
    const Point3 su = sub(start, c), eu = sub(end, c);
    ASSERT_EQ(bsAngleBetweenVectors(&su, &eu, &n, &sweep), ST_OK);
    size_t k = next;
    while (k < points.size() && !same(points[k], end)) {
      const Point3 v = sub(points[k], c);
      EXPECT_LE(std::fabs(len(v) - arc->radius), tol);
      EXPECT_LE(std::fabs(dot(v, n)), tol * arc->radius);
      double angle = 0.0;
      ASSERT_EQ(bsAngleBetweenVectors(&su, &v, &n, &angle), ST_OK);
      EXPECT_LE(angle, sweep + 1e-9);
      ++k;
    }
    next = k;
  }
  EXPECT_EQ(next, points.size());
}

// A circle that closes on its start point: the closing chord has no arc through S, M and E, so
// the arc ends one point earlier. One that stops just short of its start is one arc; one that
// runs just past its start must not fold into the short way round.
TEST_F(ArcFit, ClosingCircles) {
  const double step = 2 * kPi / 100;
  auto points = arcPoints({0, 0, 0}, 10, 0, 2 * kPi, 101);
  points.back() = points.front();
  add(points);
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  ASSERT_EQ(typesOf(list), (std::vector<int>{CLS_GOTO, CLS_CIRCLE, CLS_GOTO, CLS_GOTO}));
  Point3 mid{};
  ASSERT_EQ(clsGetArcMidPoint(clsRecords(list)[1], &mid), ST_OK);
  EXPECT_NEAR(mid.x, -10 * std::cos(step / 2), 1e-9);

  for (double overshoot : {-0.0005, 0.0005}) {
    clsClear(list);
    add(arcPoints({0, 0, 0}, 10, 0, 2 * kPi + overshoot, 101));
    ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
    const auto rs = clsRecords(list);
    ASSERT_EQ(rs[1]->type, CLS_CIRCLE) << overshoot;
    ASSERT_EQ(clsGetArcMidPoint(rs[1], &mid), ST_OK);
    EXPECT_LT(mid.x, -9.99) << overshoot;   // half way round, not next to the start
    EXPECT_EQ(rs.size(), overshoot < 0 ? 3u : 4u);
  }
}

// A run that winds on past a full turn ends its first arc before the turn is complete; the arcs
// and lines that stand for it turn as far as the points do.
TEST_F(ArcFit, ARunPastAFullTurnIsSplit) {
  add(arcPoints({0, 0, 0}, 10, 0, 3.1 * kPi, 151));
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  ASSERT_GE(countType(list, CLS_CIRCLE), 2);
  double total = 0.0;
  const auto rs = clsRecords(list);
  for (size_t i = 1; i + 1 < rs.size(); ++i) {
    if (rs[i]->type != CLS_CIRCLE) continue;
    ElemArray *points = nullptr;
    const Point3 s = pos(rs[i - 1]), e = pos(rs[i + 1]);
    ASSERT_EQ(clsArcToPoints(static_cast<const ClsCircle *>(rs[i]->payload), &s, &e, nullptr, &points), ST_OK);
    const auto *p = static_cast<const Point3 *>(points->data);
    const double step = std::atan2(p[0].x * p[1].y - p[0].y * p[1].x, dot(p[0], p[1]));
    total += 100 * step;
    arrayFree(points);
  }
  for (size_t i = 0; i + 1 < rs.size(); ++i) {
    if (rs[i]->type == CLS_GOTO && rs[i + 1]->type == CLS_GOTO) {
      const Point3 a = pos(rs[i]), b = pos(rs[i + 1]);
      total += std::atan2(a.x * b.y - a.y * b.x, dot(a, b));
    }
  }
  EXPECT_NEAR(total, 3.1 * kPi, 1e-6);
}

// A long run costs about as much per point as a short one.
TEST_F(ArcFit, ALongRunBecomesOneArc) {
  add(arcPoints({0, 0, 0}, 500, 0, 1.5 * kPi, 20000));
  ASSERT_EQ(ClsArcFitList(7, 0.01, list), ST_OK);
  EXPECT_EQ(typesOf(list), (std::vector<int>{CLS_GOTO, CLS_CIRCLE, CLS_GOTO}));
}

}  // namespace
