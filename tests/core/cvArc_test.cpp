#include "core/cvArc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/array.h"
#include "core/status.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectPoint(const Point3 &p, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// Address of a point built in the call.
const Point3 *pt(const Point3 &p) { return &p; }

double dist3(const Point3 &p, const Point3 &q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// Tolerances are read from the global table: every test starts from the inch table and leaves it.
class CvArc : public ::testing::Test {
 protected:
  void SetUp() override {
    bsInitTolerances(0);
    ASSERT_EQ(arrayCreateElem(static_cast<int>(sizeof(Point3)), 10, 10, &points), ST_OK);
  }
  void TearDown() override {
    arrayFree(points);
    bsInitTolerances(0);
  }
  const Point3 &at(int i) const { return static_cast<const Point3 *>(points->data)[i]; }

  ElemArray *points = nullptr;
};

// A circle of radius 2 about (1, 2, 3) in the plane of e1 = X and e2 = (0, 1, 1) / sqrt 2.
const double kH = std::sqrt(0.5);
const Point3 kC{1, 2, 3};
const Point3 kE2{0, kH, kH};
const Point3 kTiltedP0{3, 2, 3};                    // c + 2 e1
const Point3 kTiltedP1{1, 2 + 2 * kH, 3 + 2 * kH};  // c + 2 e2
const Point3 kTiltedP2{-1, 2, 3};                   // c - 2 e1

// ---- Construction

TEST_F(CvArc, FromCenterAndEnds2DAlwaysRunsCounterClockwise) {
  const Point3 c{1, 1, 4}, s{3, 1, 0}, e{1, 3, 0};
  Arc arc{};
  ASSERT_EQ(cvArcFromCenterAndEnds2D(&c, &s, &e, 2, 0, &arc), ST_OK);
  expectPoint(arc.centre, 1, 1, 4);
  EXPECT_EQ(arc.radius, 2);
  EXPECT_EQ(arc.clockwise, 0);
  EXPECT_NEAR(arc.startAngle, 0, 1e-15);
  EXPECT_NEAR(arc.endAngle, kPi / 2, 1e-15);
  ASSERT_EQ(cvArcFromCenterAndEnds2D(&c, &s, &e, 2, 1, &arc), ST_OK);
  EXPECT_EQ(arc.clockwise, 1);
  EXPECT_NEAR(arc.startAngle, kPi / 2, 1e-15);
  EXPECT_NEAR(arc.endAngle, 0, 1e-15);
  // Angles below the X axis move into [0, 2 pi).
  const Point3 below{1, -1, 0};
  ASSERT_EQ(cvArcFromCenterAndEnds2D(&c, &s, &below, 2, 0, &arc), ST_OK);
  EXPECT_NEAR(arc.endAngle, 1.5 * kPi, 1e-15);
}

TEST_F(CvArc, FromCenterAndEnds2DFailures) {
  const Point3 c{0, 0, 0}, s{1, 0, 0}, near{1, 5e-7, 0}, off{0, 1.000009, 0};
  Arc arc{};
  arc.radius = 7;
  EXPECT_EQ(cvArcFromCenterAndEnds2D(&c, &s, &near, 1, 0, &arc), ST_DEGENERATE);
  EXPECT_EQ(cvArcFromCenterAndEnds2D(&c, &s, &off, 1, 0, &arc), ST_BAD_ARGS);
  EXPECT_EQ(arc.radius, 7);  // unchanged
  // The metric table is looser: the same end lies on the circle.
  bsInitTolerances(1);
  EXPECT_EQ(cvArcFromCenterAndEnds2D(&c, &s, &off, 1, 0, &arc), ST_OK);
}

struct ThreePointCase {
  const char *name;
  Point3 p0, p1, p2;
  double cx, cy, radius, start, end;
  int clockwise;
};

class CvArcFrom3Points2D : public ::testing::TestWithParam<ThreePointCase> {
 protected:
  void SetUp() override { bsInitTolerances(0); }
};

TEST_P(CvArcFrom3Points2D, Record) {
  const ThreePointCase &c = GetParam();
  Arc arc{};
  ASSERT_EQ(cvArcFrom3Points2D(&c.p0, &c.p1, &c.p2, &arc), ST_OK);
  EXPECT_NEAR(arc.centre.x, c.cx, 1e-12);
  EXPECT_NEAR(arc.centre.y, c.cy, 1e-12);
  EXPECT_NEAR(arc.radius, c.radius, 1e-12);
  EXPECT_NEAR(arc.startAngle, c.start, 1e-12);
  EXPECT_NEAR(arc.endAngle, c.end, 1e-12);
  EXPECT_EQ(arc.clockwise, c.clockwise);
  Arc circle{};
  ASSERT_EQ(cvCircleFrom3Points2D(&c.p0, &c.p1, &c.p2, &circle), ST_OK);
  EXPECT_NEAR(circle.endAngle, c.start + kTwoPi, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CvArcFrom3Points2D,
    ::testing::Values(ThreePointCase{"Ccw", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 0, 0, 1, 0, kPi, 0},
                      ThreePointCase{"Cw", {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0, 0, 1, 0, kPi, 1},
                      ThreePointCase{"Offset", {5, 2, 0}, {3, 4, 0}, {1, 2, 0}, 3, 2, 2, 0, kPi, 0},
                      // Three quarters, passing angle 0.
                      ThreePointCase{"PassesZero", {0, -2, 0}, {2, 0, 0}, {-2, 0, 0}, 0, 0, 2, 1.5 * kPi, kPi, 0}),
    [](const ::testing::TestParamInfo<ThreePointCase> &param) { return std::string(param.param.name); });

TEST_F(CvArc, From3Points2DCentreZAndFailures) {
  const Point3 p0{1, 0, 3}, p1{0, 1, 6}, p2{-1, 0, 0};
  Arc arc{};
  ASSERT_EQ(cvArcFrom3Points2D(&p0, &p1, &p2, &arc), ST_OK);
  EXPECT_NEAR(arc.centre.z, 3, 1e-12);
  const Point3 a{0, 0, 0}, b{1, 1, 0}, c{2, 2, 0};
  EXPECT_EQ(cvArcFrom3Points2D(&a, &b, &c, &arc), ST_COLLINEAR);
  EXPECT_EQ(cvCircleFrom3Points2D(&a, &b, &c, &arc), ST_COLLINEAR);
  EXPECT_EQ(cvArcFrom3Points2D(&a, &a, &c, &arc), ST_DEGENERATE);
}

TEST_F(CvArc, From3PointsInTiltedPlane) {
  Arc arc{};
  PlaneFrame frame{};
  ASSERT_EQ(cvArcFrom3Points(&kTiltedP0, &kTiltedP1, &kTiltedP2, &arc, &frame), ST_OK);
  expectPoint(frame.origin, kTiltedP1.x, kTiltedP1.y, kTiltedP1.z);
  expectPoint(frame.zAxis, 0, -kH, kH);  // along the turn p0 -> p1 -> p2
  EXPECT_NEAR(arc.radius, 2, 1e-12);
  EXPECT_EQ(arc.clockwise, 0);
  EXPECT_EQ(arc.centre.z, 0);
  // The centre mapped back to the world.
  const Point3 &o = frame.origin, &x = frame.xAxis, &y = frame.yAxis;
  expectPoint(Point3{o.x + arc.centre.x * x.x + arc.centre.y * y.x, o.y + arc.centre.x * x.y + arc.centre.y * y.y,
                     o.z + arc.centre.x * x.z + arc.centre.y * y.z},
              kC.x, kC.y, kC.z);
  double length;
  ASSERT_EQ(cvArcLength(&arc, &length), ST_OK);
  EXPECT_NEAR(length, 2 * kPi, 1e-12);

  ASSERT_EQ(cvCircleFrom3Points(&kTiltedP0, &kTiltedP1, &kTiltedP2, &arc, &frame), ST_OK);
  EXPECT_NEAR(arc.endAngle - arc.startAngle, kTwoPi, 1e-15);

  const Point3 a{0, 0, 0}, b{1, 1, 1}, c{2, 2, 2};
  EXPECT_EQ(cvArcFrom3Points(&a, &b, &c, &arc, &frame), ST_COLLINEAR);
}

TEST_F(CvArc, FromCenterAndEnds3DBuildsTheShorterArc) {
  Point3 c{0, 0, 1}, s{2, 0, 1}, e{0, 2, 1};
  Arc arc{};
  PlaneFrame frame{};
  ASSERT_EQ(cvArcFromCenterAndEnds(1, &c, &s, &e, &arc, &frame), ST_OK);
  expectPoint(arc.centre, 0, 0, 0);
  EXPECT_EQ(arc.radius, 2);
  EXPECT_EQ(arc.startAngle, 0);
  EXPECT_NEAR(arc.endAngle, kPi / 2, 1e-15);
  EXPECT_EQ(arc.clockwise, 1);
  expectPoint(frame.origin, 0, 0, 1);
  expectPoint(frame.xAxis, 1, 0, 0);
  expectPoint(frame.zAxis, 0, 0, 1);
  // The given points have lost their Z.
  EXPECT_EQ(c.z, 0);
  EXPECT_EQ(s.z, 0);
  EXPECT_EQ(e.z, 0);

  // Three quarters the other way round still give the quarter, with the frame turned over.
  Point3 c2{0, 0, 0}, s2{2, 0, 0}, e2{0, -2, 0};
  ASSERT_EQ(cvArcFromCenterAndEnds(0, &c2, &s2, &e2, &arc, &frame), ST_OK);
  EXPECT_NEAR(arc.endAngle, kPi / 2, 1e-15);
  expectPoint(frame.zAxis, 0, 0, -1);
  int flag = 0;
  ASSERT_EQ(cvArcIsClockwiseFromAbove(&arc, &frame, &flag), ST_OK);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(cvArcIsClockwiseFromAbove(nullptr, &frame, &flag), ST_OK);
  EXPECT_EQ(flag, 0);
}

TEST_F(CvArc, FromCenterAndEnds3DFailures) {
  Arc arc{};
  PlaneFrame frame{};
  Point3 c{0, 0, 0}, s{2, 0, 0}, half{-2, 0, 0}, atCentre{0, 0, 0};
  EXPECT_EQ(cvArcFromCenterAndEnds(0, &c, &s, &half, &arc, &frame), ST_COLLINEAR);
  EXPECT_EQ(cvArcFromCenterAndEnds(0, &c, &s, &atCentre, &arc, &frame), ST_DEGENERATE);
}

TEST_F(CvArc, CircleFromDiameter) {
  const PlaneFrame frame{{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Point3 p1{0, 1, 1}, p2{4, 1, 1};
  Arc arc{};
  PlaneFrame out{};
  ASSERT_EQ(cvArcCircleFromDiameter(&p1, &p2, &frame, &arc, &out), ST_OK);
  expectPoint(arc.centre, 1, 0, 0);
  EXPECT_EQ(arc.radius, 2);
  EXPECT_EQ(arc.startAngle, 0);
  EXPECT_EQ(arc.endAngle, kTwoPi);
  EXPECT_EQ(arc.clockwise, 0);
  expectPoint(out.origin, 1, 1, 1);
  EXPECT_EQ(cvArcCircleFromDiameter(&p1, &p1, &frame, &arc, &out), ST_DEGENERATE);
}

// ---- Parameters and evaluation

TEST_F(CvArc, AngleToParam) {
  struct Case {
    double start, end, angle, param;
  };
  const Case cases[] = {
      {0, kPi, kPi / 2, 0.5},
      {1, 2, 3, 2.0},                   // not clamped
      {1.5 * kPi, kPi / 2, 0, 0.5},     // the range passes 0
      {1.5 * kPi, kPi / 2, kPi, -0.5},  // between end and start: negative
      {1.5 * kPi, kPi / 2, 1.75 * kPi, 0.25},
      {0, kPi, kTwoPi - 5e-10, 0.0},  // snapped to the start across the seam
      {kPi, kTwoPi, 5e-10, 1.0},      // snapped to the end across the seam
      {1, 2, 2 - 5e-10, 1.0},
  };
  for (const Case &c : cases) {
    double u = 99, v = 99;
    ASSERT_EQ(cvArcAngleToParam(c.start, c.end, c.angle, &u), ST_OK);
    EXPECT_NEAR(u, c.param, 1e-12) << c.start << " " << c.end << " " << c.angle;
    ASSERT_EQ(cvArcAngleFraction(c.start, c.end, c.angle, &v), ST_OK);
    EXPECT_EQ(u, v);
  }
  double u = 99;
  EXPECT_EQ(cvArcAngleToParam(1, 1 + 5e-10, 1, &u), ST_DEGENERATE);
  EXPECT_EQ(u, 99);
}

TEST_F(CvArc, ParamOfPoint) {
  const Point3 c{1, 1, 0}, p{1, 3, 0};
  double u;
  ASSERT_EQ(cvArcParamOfPoint(&c, 0, kPi, 0, &p, &u), ST_OK);
  EXPECT_NEAR(u, 0.5, 1e-15);
  ASSERT_EQ(cvArcParamAt(&c, 0, 2 * kPi / 3, 1, &p, &u), ST_OK);
  EXPECT_NEAR(u, 0.25, 1e-15);
  EXPECT_EQ(cvArcParamOfPoint(&c, 1, 1 + 5e-7, 0, &p, &u), ST_DEGENERATE);
}

TEST_F(CvArc, Evaluate) {
  const Point3 c{1, 1, 5};
  Point3 p, tan;
  double angle;
  ASSERT_EQ(cvArcEvaluate(&c, 2, 0, kPi / 2, 0, 0.5, &p, &tan, &angle), ST_OK);
  const double r2 = std::sqrt(2.0);
  expectPoint(p, 1 + r2, 1 + r2, 0);  // Z is 0
  expectPoint(tan, -kH, kH, 0);
  EXPECT_NEAR(angle, kPi / 4, 1e-15);
  // Clockwise: the parameter runs from the end angle and the tangent points along the travel.
  ASSERT_EQ(cvArcEvaluate(&c, 2, 0, kPi / 2, 1, 0.25, &p, &tan, &angle), ST_OK);
  EXPECT_NEAR(angle, 3 * kPi / 8, 1e-15);
  expectPoint(tan, std::sin(angle), -std::cos(angle), 0);
  // A range through 0.
  ASSERT_EQ(cvArcEvaluate(&c, 2, 1.5 * kPi, kPi / 2, 0, 0.75, &p, &tan, &angle), ST_OK);
  EXPECT_NEAR(angle, kPi / 4, 1e-15);
  EXPECT_EQ(cvArcEvaluate(&c, 2, 1, 1, 0, 0.5, &p, &tan, &angle), ST_DEGENERATE);

  ASSERT_EQ(cvArcPointAt(&c, 2, 0, kPi / 2, 0, 1, &p), ST_OK);
  expectPoint(p, 1, 3, 5);  // Z from the centre
  EXPECT_EQ(cvArcPointAt(&c, 1e-7, 0, kPi / 2, 0, 1, &p), ST_DEGENERATE);
}

TEST_F(CvArc, Evaluate3PInWorldAndOnChordFallback) {
  Point3 p, tan, normal;
  ASSERT_EQ(cvArcEvaluate3P(1, &kTiltedP0, &kTiltedP1, &kTiltedP2, 0.5, &p, &tan), ST_OK);
  expectPoint(p, kTiltedP1.x, kTiltedP1.y, kTiltedP1.z);
  expectPoint(tan, -1, 0, 0);
  // A full circle: t = 0.5 is opposite p0.
  ASSERT_EQ(cvArcEvaluate3P(0, &kTiltedP0, &kTiltedP1, &kTiltedP2, 0.5, &p, &tan), ST_OK);
  expectPoint(p, kTiltedP2.x, kTiltedP2.y, kTiltedP2.z);

  // XY arc: the normal in frame coordinates points outwards.
  const Point3 a{1, 0, 0}, b{0, 1, 0}, c{-1, 0, 0};
  ASSERT_EQ(cvArcEvaluate3PNormal(1, &a, &b, &c, 0.5, &p, &tan, &normal), ST_OK);
  expectPoint(normal, 0, 1, 0);

  // Collinear points: on the chord, normal untouched.
  const Point3 q0{0, 0, 0}, q1{1, 0, 0}, q2{4, 0, 3};
  normal = Point3{7, 7, 7};
  ASSERT_EQ(cvArcEvaluate3PNormal(1, &q0, &q0, &q2, 0.5, &p, &tan, &normal), ST_OK);
  ASSERT_EQ(cvArcEvaluate3P(1, &q0, &q1, pt({2, 0, 0}), 0.25, &p, &tan), ST_OK);
  expectPoint(p, 0.5, 0, 0);
  expectPoint(tan, 1, 0, 0);
  ASSERT_EQ(cvArcEvaluate3PNormal(1, &q0, &q0, &q2, 0.5, &p, &tan, &normal), ST_OK);
  expectPoint(p, 2, 0, 1.5);
  expectPoint(tan, 0.8, 0, 0.6);
  expectPoint(normal, 7, 7, 7);
}

// ---- Closest points

TEST_F(CvArc, ClosestPointOnArc) {
  const Point3 c{1, 1, 0};
  struct Case {
    Point3 q;
    int clockwise;
    double x, y, param, distance;
  };
  const Case cases[] = {
      {{4, 1 + std::sqrt(3.0), 0}, 0, 1 + std::sqrt(3.0), 2, 1.0 / 3.0, std::sqrt(12.0) - 2},  // inside the range
      {{1, -3, 0}, 0, 3, 1, 0, std::sqrt(20.0)},                                               // nearer the start
      {{1, -3, 0}, 1, 3, 1, 1, std::sqrt(20.0)},                                               // clockwise
      {{-3, 0.5, 0}, 0, 1, 3, 1, std::sqrt(22.25)},                                            // nearer the end
      {{1 + 2.0005, 1, 0}, 0, 3, 1, 0, 0},                                                     // within tolerance: 0
  };
  for (const Case &k : cases) {
    Point3 out{0, 0, 99};
    double u, d;
    ASSERT_EQ(cvArcClosestPoint(&k.q, &c, 2, 0, kPi / 2, k.clockwise, &out, &u, &d), ST_OK);
    EXPECT_NEAR(out.x, k.x, 1e-12);
    EXPECT_NEAR(out.y, k.y, 1e-12);
    EXPECT_EQ(out.z, 99);  // only X and Y are written
    EXPECT_NEAR(u, k.param, 1e-12);
    EXPECT_NEAR(d, k.distance, 1e-12);
  }
}

TEST_F(CvArc, ClosestPointRangeThroughZeroAndFullCircles) {
  const Point3 c{0, 0, 0}, q{-3, 0, 0};
  Point3 out{};
  double u, d;
  // Equally near both ends: the start wins.
  ASSERT_EQ(cvArcClosestPoint(&q, &c, 1, 1.5 * kPi, kPi / 2, 0, &out, &u, &d), ST_OK);
  EXPECT_NEAR(out.y, -1, 1e-12);
  EXPECT_EQ(u, 0);
  // A full circle that does not start at 0 still gives parameters around from its start.
  const Point3 p{0, 3, 0};
  ASSERT_EQ(cvArcClosestPoint(&p, &c, 1, 1, 1 + kTwoPi, 0, &out, &u, &d), ST_OK);
  EXPECT_NEAR(out.y, 1, 1e-12);
  EXPECT_NEAR(u, (kPi / 2 - 1) / kTwoPi, 1e-12);
  ASSERT_EQ(cvArcClosestPoint(&q, &c, 1, 1, 1 + kTwoPi, 0, &out, &u, &d), ST_OK);
  EXPECT_NEAR(u, (kPi - 1) / kTwoPi, 1e-12);
  // The circle of three points.
  const Point3 a{0, 1, 0}, b{-1, 0, 0}, e{0, -1, 0};
  ASSERT_EQ(cvArcDistance3P(0, pt({2, 0, 0}), &a, &b, &e, &out, &u, &d), ST_OK);
  EXPECT_NEAR(out.x, 1, 1e-12);
  EXPECT_NEAR(u, 0.75, 1e-12);
  EXPECT_NEAR(d, 1, 1e-12);
  Arc rec{};
  ASSERT_EQ(cvCircleFrom3Points2D(&a, &b, &e, &rec), ST_OK);
  ASSERT_EQ(cvArcClosestPointRec(pt({2, 0, 0}), &rec, &out, &u, nullptr), ST_OK);
  EXPECT_NEAR(u, 0.75, 1e-12);
}

TEST_F(CvArc, Distance3PAndClosestPoint3P) {
  const Point3 a{1, 0, 0}, b{kH, kH, 0}, c{0, 1, 0}, q{2, 2, 0};
  Point3 out{};
  double u, d;
  ASSERT_EQ(cvArcDistance3P(1, &q, &a, &b, &c, &out, &u, &d), ST_OK);
  EXPECT_NEAR(out.x, kH, 1e-12);
  EXPECT_NEAR(u, 0.5, 1e-12);
  EXPECT_NEAR(d, 2 * std::sqrt(2.0) - 1, 1e-12);
  // Collinear: the chord p0-p2.
  const Point3 l0{0, 0, 0}, l1{1, 0, 0}, l2{2, 0, 0}, r{1, 1, 0};
  ASSERT_EQ(cvArcDistance3P(1, &r, &l0, &l1, &l2, &out, &u, &d), ST_OK);
  expectPoint(out, 1, 0, 0);
  EXPECT_DOUBLE_EQ(u, 0.5);
  EXPECT_DOUBLE_EQ(d, 1);

  // 3D: a point off the tilted plane, outside the circle above p1.
  const Point3 z{0, -kH, kH};
  const Point3 p{kC.x + 3 * kE2.x + z.x, kC.y + 3 * kE2.y + z.y, kC.z + 3 * kE2.z + z.z};
  ASSERT_EQ(cvArcClosestPoint3P(1, &p, &kTiltedP0, &kTiltedP1, &kTiltedP2, &out, &u, &d), ST_OK);
  expectPoint(out, kTiltedP1.x, kTiltedP1.y, kTiltedP1.z);
  EXPECT_NEAR(u, 0.5, 1e-12);
  EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
  const Point3 r3{1, 1, 1};
  ASSERT_EQ(cvArcClosestPoint3P(1, &r3, &l0, &l1, &l2, &out, &u, &d), ST_OK);
  expectPoint(out, 1, 0, 0);
  EXPECT_DOUBLE_EQ(d, std::sqrt(2.0));
}

TEST_F(CvArc, ProjectPoint) {
  const Point3 c{0, 0, 0}, q{0, 3, 4};
  Point3 out;
  double u, d;
  ASSERT_EQ(cvArcProjectPoint(&q, &c, 1, 0, kPi, 0, &out, &u, &d), ST_OK);
  expectPoint(out, 0, 0.6, 0.8);
  EXPECT_NEAR(u, 0.5, 1e-15);
  EXPECT_NEAR(d, 4, 1e-15);
  ASSERT_EQ(cvArcProjectPoint(&c, &c, 1, 0, kPi, 0, &out, &u, nullptr), ST_OK);
  expectPoint(out, 0, 0, 0);
  EXPECT_EQ(cvArcProjectPoint(&q, &c, 1, 1, 1, 0, &out, &u, &d), ST_DEGENERATE);
}

TEST_F(CvArc, ProjectOnCircle3P) {
  const Point3 a{1, 0, 0}, b{0, 1, 0}, c{-1, 0, 0};
  Point3 out;
  double d;
  ASSERT_EQ(cvArcProjectOnCircle3P(pt({3, 4, 0}), &a, &b, &c, &d, &out), ST_OK);
  expectPoint(out, 0.6, 0.8, 0);
  EXPECT_NEAR(d, 4, 1e-12);
  ASSERT_EQ(cvArcProjectOnCircle3P(pt({0, 0, 0}), &a, &b, &c, &d, &out), ST_OK);
  expectPoint(out, 1, 0, 0);
  EXPECT_NEAR(d, 1, 1e-12);
  EXPECT_EQ(cvArcProjectOnCircle3P(&a, &a, pt({2, 0, 0}), pt({3, 0, 0}), &d, &out), ST_COLLINEAR);
}

struct SegmentCircleCase {
  const char *name;
  Point3 s0, s1;
  double distance, segmentParam;
  Point3 onSegment, onCircle;
  double circleParam;
};

class CvArcSegmentCircle : public ::testing::TestWithParam<SegmentCircleCase> {
 protected:
  void SetUp() override { bsInitTolerances(0); }
};

TEST_P(CvArcSegmentCircle, Closest) {
  const SegmentCircleCase &k = GetParam();
  // The unit circle from (1,0) counter-clockwise.
  const Point3 c0{1, 0, 0}, c1{0, 1, 0}, c2{-1, 0, 0};
  double d, t, u;
  Point3 onSegment, onCircle;
  ASSERT_EQ(cvArcSegmentCircleClosest(&k.s0, &k.s1, &c0, &c1, &c2, &d, &t, &onSegment, &u, &onCircle), ST_OK);
  EXPECT_NEAR(d, k.distance, 1e-12);
  EXPECT_NEAR(t, k.segmentParam, 1e-12);
  expectPoint(onSegment, k.onSegment.x, k.onSegment.y, k.onSegment.z);
  expectPoint(onCircle, k.onCircle.x, k.onCircle.y, k.onCircle.z);
  EXPECT_NEAR(u, k.circleParam, 1e-12);
}

const double kS3 = std::sqrt(0.75);
const double kD29 = std::sqrt(0.29);

INSTANTIATE_TEST_SUITE_P(
    Cases, CvArcSegmentCircle,
    ::testing::Values(
        SegmentCircleCase{"Outside", {3, -1, 0}, {3, 1, 0}, 2, 0.5, {3, 0, 0}, {1, 0, 0}, 0},
        SegmentCircleCase{"OutsideAbove", {-1, 3, 0}, {1, 3, 0}, 2, 0.5, {0, 3, 0}, {0, 1, 0}, 0.25},
        // Crossing: distance 0 at the first crossing along the segment.
        SegmentCircleCase{
            "Crossing", {0.5, -2, 0}, {0.5, 2, 0}, 0, (2 - kS3) / 4, {0.5, -kS3, 0}, {0.5, -kS3, 0}, 5.0 / 6.0},
        // Inside: the end farther from the centre is the nearest to the circle.
        SegmentCircleCase{"Inside",
                          {-0.5, 0.2, 0},
                          {0.3, 0.2, 0},
                          1 - kD29,
                          0,
                          {-0.5, 0.2, 0},
                          {-0.5 / kD29, 0.2 / kD29, 0},
                          (kPi - std::atan(0.4)) / kTwoPi}),
    [](const ::testing::TestParamInfo<SegmentCircleCase> &param) { return std::string(param.param.name); });

struct CirclesCase {
  const char *name;
  Point3 a0, a1, a2, b0, b1, b2;
  double distance;
  Point3 onA, onB;
  double paramA, paramB;
};

class CvArcIntersect3P : public ::testing::TestWithParam<CirclesCase> {
 protected:
  void SetUp() override { bsInitTolerances(0); }
};

TEST_P(CvArcIntersect3P, ClosestPointsOfTwoCircles) {
  const CirclesCase &k = GetParam();
  double d, ua, ub;
  Point3 pa, pb;
  ASSERT_EQ(cvArcIntersect3P(&k.a0, &k.a1, &k.a2, &k.b0, &k.b1, &k.b2, &d, &ua, &pa, &ub, &pb), ST_OK);
  EXPECT_NEAR(d, k.distance, 1e-12);
  EXPECT_NEAR(pa.x, k.onA.x, 1e-12);
  EXPECT_NEAR(pa.y, k.onA.y, 1e-12);
  EXPECT_NEAR(pb.x, k.onB.x, 1e-12);
  EXPECT_NEAR(pb.y, k.onB.y, 1e-12);
  EXPECT_NEAR(ua, k.paramA, 1e-12);
  EXPECT_NEAR(ub, k.paramB, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, CvArcIntersect3P,
                         ::testing::Values(CirclesCase{"Apart",
                                                       {1, 0, 0},
                                                       {0, 1, 0},
                                                       {-1, 0, 0},
                                                       {4, 0, 0},
                                                       {3, 1, 0},
                                                       {2, 0, 0},
                                                       1,
                                                       {1, 0, 0},
                                                       {2, 0, 0},
                                                       0,
                                                       0.5},
                                           CirclesCase{"Crossing",
                                                       {1, 0, 0},
                                                       {0, 1, 0},
                                                       {-1, 0, 0},
                                                       {2, 0, 0},
                                                       {1, 1, 0},
                                                       {0, 0, 0},
                                                       0,
                                                       {0.5, kS3, 0},
                                                       {0.5, kS3, 0},
                                                       1.0 / 6.0,
                                                       1.0 / 3.0},
                                           CirclesCase{"Concentric",
                                                       {1, 0, 0},
                                                       {0, 1, 0},
                                                       {-1, 0, 0},
                                                       {2, 0, 0},
                                                       {0, 2, 0},
                                                       {-2, 0, 0},
                                                       1,
                                                       {1, 0, 0},
                                                       {2, 0, 0},
                                                       0,
                                                       0},
                                           // One circle inside the other: the true gap along the line of the centres.
                                           CirclesCase{"AInsideB",
                                                       {1.5, 0, 0},
                                                       {0.5, 1, 0},
                                                       {-0.5, 0, 0},
                                                       {3, 0, 0},
                                                       {0, 3, 0},
                                                       {-3, 0, 0},
                                                       1.5,
                                                       {1.5, 0, 0},
                                                       {3, 0, 0},
                                                       0,
                                                       0},
                                           CirclesCase{"BInsideA",
                                                       {3, 0, 0},
                                                       {0, 3, 0},
                                                       {-3, 0, 0},
                                                       {1.5, 0, 0},
                                                       {0.5, 1, 0},
                                                       {-0.5, 0, 0},
                                                       1.5,
                                                       {3, 0, 0},
                                                       {1.5, 0, 0},
                                                       0,
                                                       0}),
                         [](const ::testing::TestParamInfo<CirclesCase> &param) {
                           return std::string(param.param.name);
                         });

TEST_F(CvArc, Intersect3PPassesConstructionFailuresUp) {
  const Point3 a{0, 0, 0}, b{1, 0, 0}, c{2, 0, 0}, d0{1, 0, 0}, d1{0, 1, 0}, d2{-1, 0, 0};
  double d = 5, ua, ub;
  Point3 pa, pb;
  EXPECT_EQ(cvArcIntersect3P(&a, &b, &c, &d0, &d1, &d2, &d, &ua, &pa, &ub, &pb), ST_COLLINEAR);
  EXPECT_EQ(cvArcIntersect3P(&d0, &d1, &d2, &a, &b, &c, &d, &ua, &pa, &ub, &pb), ST_COLLINEAR);
  EXPECT_EQ(d, 5);
}

TEST_F(CvArc, ClosestEndpoints) {
  const Point3 a0{0, 0, 0}, a1{5, 0, 0}, b0{5, 3, 0}, b1{0, 3, 9};
  double d;
  Point3 pa, pb;
  cvArcClosestEndpoints(&a0, &a1, &b0, &b1, &d, &pa, &pb);
  EXPECT_EQ(d, 3);  // (a0, b1) first at 3 in XY; (a1, b0) is no nearer
  expectPoint(pa, 0, 0, 0);
  expectPoint(pb, 0, 3, 9);
}

// ---- Lengths and boxes

TEST_F(CvArc, Lengths) {
  struct Case {
    double start, end, radius, length;
  };
  const Case cases[] = {{1, 1, 2, 4 * kPi}, {0, kPi / 2, -2, kPi}, {5, 1, 1, kTwoPi - 4}, {1, 1 + kTwoPi, 1, kTwoPi}};
  for (const Case &c : cases) {
    Arc arc{};
    arc.startAngle = c.start;
    arc.endAngle = c.end;
    arc.radius = c.radius;
    double length;
    ASSERT_EQ(cvArcLength(&arc, &length), ST_OK);
    EXPECT_NEAR(length, c.length, 1e-12);
  }
  double length;
  ASSERT_EQ(cvArcLength3P(0, &kTiltedP0, &kTiltedP1, &kTiltedP2, &length), ST_OK);
  EXPECT_NEAR(length, 4 * kPi, 1e-12);
  const Point3 a{0, 0, 0}, b{1, 1, 1}, c{2, 2, 2};
  ASSERT_EQ(cvArcLength3P(1, &a, &b, &c, &length), ST_OK);
  EXPECT_NEAR(length, std::sqrt(12.0), 1e-12);
}

TEST_F(CvArc, Box3P) {
  const Point3 a{1, 0, 0}, b{0, 1, 0}, c{-1, 0, 0};
  BBox box;
  ASSERT_EQ(cvArcBox3P(1, &a, &b, &c, &box), ST_OK);
  const double tol = 0.001;
  EXPECT_NEAR(box.minX, -1 - tol, 1e-12);
  EXPECT_NEAR(box.maxX, 1 + tol, 1e-12);
  EXPECT_NEAR(box.minY, -tol, 1e-12);
  // The stroked points lie within the tolerance of the arc's top.
  EXPECT_GT(box.maxY, 1);
  EXPECT_LE(box.maxY, 1 + tol);
  EXPECT_EQ(box.minZ, 0);  // flat in Z: no tolerance added
  EXPECT_EQ(box.maxZ, 0);

  ASSERT_EQ(cvArcBox3P(0, &a, &b, &c, &box), ST_OK);
  EXPECT_LT(box.minY, -1);
  EXPECT_GE(box.minY, -1 - tol);

  const Point3 p{0, 0, 0}, q{1, 1, 1}, r{2, 2, 3};
  ASSERT_EQ(cvArcBox3P(1, &p, &r, &q, &box), ST_OK);  // collinear in XY only: not collinear
  const Point3 l1{1, 1, 1}, l2{2, 2, 2};
  ASSERT_EQ(cvArcBox3P(1, &p, &l1, &l2, &box), ST_OK);
  EXPECT_EQ(box.minX, 0);
  EXPECT_EQ(box.maxX, 2);
  EXPECT_EQ(box.maxZ, 2);
  ASSERT_EQ(cvArcBox3P(0, &p, &l2, &l1, &box), ST_OK);
  EXPECT_EQ(box.maxY, 2);
  // Coincident points build no arc either.
  ASSERT_EQ(cvArcBox3P(1, &p, &p, &l2, &box), ST_OK);
  EXPECT_EQ(box.minZ, 0);
  EXPECT_EQ(box.maxZ, 2);
}

// ---- Stroking

TEST_F(CvArc, ScratchPointsAreShared) {
  ElemArray *a = cvArcGetScratchPoints();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, cvArcGetScratchPoints());
  EXPECT_EQ(a->elemSize, static_cast<int>(sizeof(Point3)));
  EXPECT_EQ(a->growBy, 100);
  EXPECT_GE(a->capacity, 100);
}

struct ChordCase {
  const char *name;
  bool circle;
  double tol, radius, sweep;
  int chords;
};

class CvArcChords : public CvArc, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(CvArcChords, CountFollowsTheTolerance) {
  const ChordCase &k = GetParam();
  const Point3 c{1, 2, 3};
  const int status = k.circle ? cvArcCircleToPoints(k.tol, k.radius, &c, points)
                              : cvArcToPoints(k.tol, &c, k.radius, 0.25, k.sweep, points);
  ASSERT_EQ(status, ST_OK);
  ASSERT_EQ(points->count, k.chords + 1);
  const double a0 = k.circle ? 0.0 : 0.25, sweep = k.circle ? kTwoPi : k.sweep;
  expectPoint(at(0), c.x + k.radius * std::cos(a0), c.y + k.radius * std::sin(a0), 3);
  expectPoint(at(k.chords), c.x + k.radius * std::cos(a0 + sweep), c.y + k.radius * std::sin(a0 + sweep), 3,
              1e-9 * (1 + k.radius));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CvArcChords,
    ::testing::Values(
        // trunc(sqrt(2000) x 3 pi / 2) = 210: no longer cut to 99.
        ChordCase{"CircleRadius10", true, 0.01, 10, 0, 210}, ChordCase{"CircleTiny", true, 0.01, 1e-4, 0, 5},
        ChordCase{"CircleZeroRadius", true, 0.01, 0, 0, 5}, ChordCase{"Circle", true, 0.02, 1, 0, 47},
        // sqrt(1 / 0.01) x sweep x 0.75 = 7.5 sweep.
        ChordCase{"HalfArc", false, 0.02, 1, kPi, 23}, ChordCase{"ShortArc", false, 0.02, 1, 0.1, 15},
        ChordCase{"Exactly100", false, 0.02, 1, 100.5 / 7.5, 100},
        ChordCase{"Formula101", false, 0.02, 1, 101.5 / 7.5, 101}, ChordCase{"Clockwise", false, 0.02, 1, -kPi, 23}),
    [](const ::testing::TestParamInfo<ChordCase> &param) { return std::string(param.param.name); });

TEST_F(CvArc, ChordsStayWithinTheToleranceOnLargeCircles) {
  const Point3 c{0, 0, 0};
  for (const double radius : {20.0, 1000.0}) {
    const double tol = 0.01;
    ASSERT_EQ(cvArcCircleToPoints(tol, radius, &c, points), ST_OK);
    double worst = 0;
    for (int i = 0; i + 1 < points->count; ++i) {
      const Point3 &p = at(i), &q = at(i + 1);
      EXPECT_NEAR(std::hypot(p.x, p.y), radius, 1e-9 * radius);
      worst = std::fmax(worst, radius - std::hypot((p.x + q.x) / 2, (p.y + q.y) / 2));
    }
    EXPECT_LE(worst, tol) << radius;
    ASSERT_EQ(cvArcToPoints(tol, &c, radius, 1, 3, points), ST_OK);
    const Point3 &p = at(0), &q = at(1);
    EXPECT_LE(radius - std::hypot((p.x + q.x) / 2, (p.y + q.y) / 2), tol) << radius;
  }
}

TEST_F(CvArc, LongChainsDoNotDrift) {
  const Point3 c{5, 5, 0};
  const double radius = 1e6;
  ASSERT_EQ(cvArcCircleToPoints(0.001, radius, &c, points), ST_OK);
  ASSERT_GT(points->count, 200000);
  double worst = 0;
  for (int i = 0; i < points->count; ++i)
    worst = std::fmax(worst, std::fabs(std::hypot(at(i).x - 5, at(i).y - 5) - radius));
  EXPECT_LT(worst, 1e-5);
  EXPECT_LT(dist3(at(0), at(points->count - 1)), 1e-5);
}

TEST_F(CvArc, StrokingRefusesBadTolerancesAndRadii) {
  const Point3 c{0, 0, 0};
  ASSERT_EQ(arrayAppendElem(&c, points), ST_OK);
  Arc arc{};
  arc.radius = 1;
  arc.endAngle = 1;
  const PlaneFrame frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Point3 a{1, 0, 0}, b{0, 1, 0}, e{-1, 0, 0};
  for (const double tol : {0.0, -0.01, kNaN}) {
    EXPECT_EQ(cvArcCircleToPoints(tol, 1, &c, points), ST_BAD_TOLERANCE);
    EXPECT_EQ(cvArcToPoints(tol, &c, 1, 0, 1, points), ST_BAD_TOLERANCE);
    EXPECT_EQ(cvArcCircleToPoints3D(tol, &arc, &frame, points), ST_BAD_TOLERANCE);
    EXPECT_EQ(cvArcToPoints3D(tol, &arc, &frame, points), ST_BAD_TOLERANCE);
    EXPECT_EQ(cvArc3PointsToPoints(tol, &a, &b, &e, points), ST_BAD_TOLERANCE);
    EXPECT_EQ(cvCircle3PointsToPoints(tol, &a, &b, &e, points), ST_BAD_TOLERANCE);
  }
  for (const double radius : {-1.0, kNaN, 1e12}) {
    EXPECT_EQ(cvArcCircleToPoints(0.01, radius, &c, points), ST_BAD_ARGS) << radius;
    EXPECT_EQ(cvArcToPoints(0.01, &c, radius, 0, 1, points), ST_BAD_ARGS) << radius;
  }
  EXPECT_EQ(cvArcToPoints(0.01, &c, 1, 0, kNaN, points), ST_BAD_ARGS);
  // Nothing was touched.
  EXPECT_EQ(points->count, 1);
}

TEST_F(CvArc, CircleToPointsN) {
  const Point3 c{1, 1, 2};
  ASSERT_EQ(cvArcCircleToPointsN(0, 2, &c, 4, points), ST_OK);
  ASSERT_EQ(points->count, 5);
  expectPoint(at(0), 3, 1, 2);
  expectPoint(at(1), 1, 3, 2);
  expectPoint(at(2), -1, 1, 2);
  expectPoint(at(4), 3, 1, 2);
  ASSERT_EQ(cvArcCircleToPointsN(0, 2, &c, -1, points), ST_OK);
  EXPECT_EQ(points->count, 0);
  ASSERT_EQ(cvArcCircleToPointsN(0, 2, &c, 0, points), ST_OK);
  EXPECT_EQ(points->count, 1);
}

TEST_F(CvArc, Stroking3D) {
  ASSERT_EQ(cvArc3PointsToPoints(0.001, &kTiltedP0, &kTiltedP1, &kTiltedP2, points), ST_OK);
  ASSERT_GT(points->count, 16);
  expectPoint(at(0), kTiltedP0.x, kTiltedP0.y, kTiltedP0.z);
  expectPoint(at(points->count - 1), kTiltedP2.x, kTiltedP2.y, kTiltedP2.z);
  for (int i = 0; i < points->count; ++i) {
    EXPECT_NEAR(dist3(at(i), kC), 2, 1e-12);
    EXPECT_NEAR(at(i).y - at(i).z, kC.y - kC.z, 1e-12);  // in the plane
  }
  // The point halfway lies above p1 (an even count of chords puts one there).
  if ((points->count - 1) % 2 == 0) expectPoint(at((points->count - 1) / 2), kTiltedP1.x, kTiltedP1.y, kTiltedP1.z);

  ASSERT_EQ(cvCircle3PointsToPoints(0.001, &kTiltedP0, &kTiltedP1, &kTiltedP2, points), ST_OK);
  expectPoint(at(0), kTiltedP0.x, kTiltedP0.y, kTiltedP0.z);
  expectPoint(at(points->count - 1), kTiltedP0.x, kTiltedP0.y, kTiltedP0.z, 1e-9);

  Arc arc{};
  PlaneFrame frame{};
  ASSERT_EQ(cvArcFrom3Points(&kTiltedP0, &kTiltedP1, &kTiltedP2, &arc, &frame), ST_OK);
  ASSERT_EQ(cvArcCircleToPoints3D(0.001, &arc, &frame, points), ST_OK);
  for (int i = 0; i < points->count; ++i) EXPECT_NEAR(dist3(at(i), kC), 2, 1e-12);

  // An arc record whose range passes 0.
  arc.startAngle = 1.5 * kPi;
  arc.endAngle = 0.5 * kPi;
  ASSERT_EQ(cvArcToPoints3D(0.001, &arc, &frame, points), ST_OK);
  for (int i = 0; i < points->count; ++i) EXPECT_NEAR(dist3(at(i), kC), 2, 1e-12);
}

TEST_F(CvArc, StrokingCollinearPoints) {
  const Point3 a{0, 0, 0}, b{1, 1, 1}, c{2, 2, 2};
  ASSERT_EQ(cvArc3PointsToPoints(0.01, &a, &b, &c, points), ST_OK);
  ASSERT_EQ(points->count, 2);
  expectPoint(at(0), 0, 0, 0);
  expectPoint(at(1), 2, 2, 2);
  EXPECT_EQ(cvCircle3PointsToPoints(0.01, &a, &b, &c, points), ST_COLLINEAR);
}

}  // namespace
