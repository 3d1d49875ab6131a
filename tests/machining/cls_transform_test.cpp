/*
 * Builds small lists of motion records, applies one transform to each and compares the coordinates
 * read back with worked results. List owns a list for one test and flattens its records into
 * vectors of positions and axes, which the expectNear helpers compare item by item. Most tests
 * start from the mixed list that fill builds, so the indexes and expected vectors below depend on
 * the order of its calls. The transforms work in place, so a later check in a test sees the effect
 * of the earlier ones.
 */
#include "machining/cls_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/ttool.h"

namespace {

constexpr double kPi = 3.141592653589793;

Point3 P(double x, double y, double z) { return Point3{x, y, z}; }

// Owns one list for the length of a scope. Copying is deleted because the destructor frees the
// list, and a copy would free it a second time.
struct List {
  ClsList *list = nullptr;
  // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot be
  // used in a constructor.
  List() { EXPECT_EQ(clsCreate(&list), ST_OK); }
  ~List() { clsFree(&list); }
  List(const List &) = delete;
  List &operator=(const List &) = delete;

  std::vector<ClsRecord *> records() const {
    std::vector<ClsRecord *> out;
    auto *head = static_cast<ClsRecord *>(list->records);
    if (!head) return out;
    ClsRecord *r = head;
    // The records form a ring, so the walk ends on coming back to the head. The test must follow
    // the body: checked first, it would stop before taking any record.
    do {
      out.push_back(r);
      r = r->next;
    } while (r != head);
    return out;
  }
  // Positions and arc centres in order, then tool and arc axes, then arc radii.
  std::vector<Point3> positions() const {
    std::vector<Point3> out;
    for (ClsRecord *r : records()) {
      // The payload pointer is untyped, so the record type decides the cast. Other record types
      // add nothing, which makes an index here differ from one into records(): after fill,
      // positions()[3] is records()[4].
      if (r->type == CLS_GOTO) {
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        out.push_back(P(g->x, g->y, g->z));
      } else if (r->type == CLS_GOTO_AXIS) {
        const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
        out.push_back(P(g->x, g->y, g->z));
      } else if (r->type == CLS_CIRCLE) {
        const auto *c = static_cast<const ClsCircle *>(r->payload);
        out.push_back(P(c->centre[0], c->centre[1], c->centre[2]));
      }
    }
    return out;
  }
  std::vector<Point3> axes() const {
    std::vector<Point3> out;
    for (ClsRecord *r : records()) {
      if (r->type == CLS_GOTO_AXIS) {
        const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
        out.push_back(P(g->i, g->j, g->k));
      } else if (r->type == CLS_CIRCLE) {
        const auto *c = static_cast<const ClsCircle *>(r->payload);
        out.push_back(P(c->axis[0], c->axis[1], c->axis[2]));
      }
    }
    return out;
  }
  // Returns the n-th arc counted from 0, or null when there are fewer. The count drops only on arc
  // records, because && skips n-- for the others.
  const ClsCircle *arc(int n = 0) const {
    for (ClsRecord *r : records())
      if (r->type == CLS_CIRCLE && n-- == 0) return static_cast<const ClsCircle *>(r->payload);
    return nullptr;
  }
  // Gives the record rather than its payload, because clsGetArcMidPoint takes a record.
  ClsRecord *arcRecord() const {
    for (ClsRecord *r : records())
      if (r->type == CLS_CIRCLE) return r;
    return nullptr;
  }
};

void expectNear(const Point3 &a, const Point3 &b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(const std::vector<Point3> &a, const std::vector<Point3> &b, double tol = 1e-12) {
  // Stops this helper before it indexes past the shorter vector. The calling test still runs on
  // after the failure.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    expectNear(a[i], b[i], tol);
  }
}

// A quarter arc in the XY plane at z 1 from (11, 0) to (10, 1) about (10, 0), a point with a tool
// axis, and records the transforms leave alone.
void fill(ClsList *list) {
  // The arc call gets only centre, axis and radius, so the points added just before and after it
  // serve as its start and end. Positions then read s, c, e, q, and axes read the arc's axis
  // followed by the tool axis.
  const Point3 s = P(11, 0, 1), c = P(10, 0, 1), z = P(0, 0, 1), e = P(10, 1, 1), q = P(20, 0, 0);
  clsAddMotion(MOTION_CUT, list);
  clsAddPoint(&s, list);
  clsAddArc(&c, &z, 1.0, list);
  clsAddPoint(&e, list);
  clsAddPointWithAxis(&q, &z, list);
  clsAddCycle(100, 1, 0, 5, 0, 0, 1, 0, 0, 0, list);
  clsAddHelix(3, 4, list);
}

// The arc's middle point, which a transform must carry like any point of the arc.
Point3 arcMiddle(const List &l) {
  Point3 m{};
  EXPECT_EQ(clsGetArcMidPoint(l.arcRecord(), &m), ST_OK);
  return m;
}

TEST(ClsTransform, TranslateMovesPositionsAndCentresOnly) {
  List l;
  fill(l.list);
  const Point3 v = P(1, -2, 3);
  ASSERT_EQ(clsTranslate(l.list, &v), ST_OK);
  expectNear(l.positions(), {P(12, -2, 4), P(11, -2, 4), P(11, -1, 4), P(21, -2, 3)});
  expectNear(l.axes(), {P(0, 0, 1), P(0, 0, 1)});
  // Index 5 is the cycle, the sixth call in fill. Its depth is a length, so moving the list must
  // leave it at 5.
  const auto *cycle = static_cast<const ClsCycle *>(l.records()[5]->payload);
  EXPECT_EQ(cycle->depth, 5.0);
  EXPECT_EQ(clsTranslate(nullptr, &v), ST_OK);
  EXPECT_EQ(clsTranslate(l.list, nullptr), ST_BAD_ARGS);
}

TEST(ClsTransform, RotateAboutALineTurnsPositionsAndAxes) {
  List l;
  fill(l.list);
  const Point3 middle = arcMiddle(l);
  // 90 degrees about Z through (10, 0, 0): (20, 0, 0) goes to (10, 10, 0); the axis stays.
  const Point3 pivot = P(10, 0, 0), zAxis = P(0, 0, 5);
  ASSERT_EQ(clsRotate(l.list, &pivot, &zAxis, kPi / 2), ST_OK);
  expectNear(l.positions(), {P(10, 1, 1), P(10, 0, 1), P(9, 0, 1), P(10, 10, 0)});
  expectNear(l.axes(), {P(0, 0, 1), P(0, 0, 1)});
  // A quarter turn takes an offset (dx, dy) from the pivot to (-dy, dx). With dx = middle.x - 10
  // and dy = middle.y, this gives the point expected here.
  expectNear(arcMiddle(l), P(10 - middle.y, middle.x - 10, 1));

  // 90 degrees about X through the origin: the axes (0, 0, 1) become (0, -1, 0).
  List x;
  fill(x.list);
  const Point3 origin = P(0, 0, 0), xAxis = P(1, 0, 0);
  ASSERT_EQ(clsRotate(x.list, &origin, &xAxis, kPi / 2), ST_OK);
  expectNear(x.axes(), {P(0, -1, 0), P(0, -1, 0)});
  // This turn maps (x, y, z) to (x, -z, y), so the arc's end (10, 1, 1) goes to (10, -1, 1).
  expectNear(x.positions(), {P(11, -1, 0), P(10, -1, 0), P(10, -1, 1), P(20, 0, 0)});
  EXPECT_EQ(x.arc()->radius, 1.0);
}

TEST(ClsTransform, RotateRefusesMissingOrNullAxesAndIgnoresAZeroAngle) {
  List l;
  fill(l.list);
  const std::vector<Point3> before = l.positions();
  const Point3 o = P(1, 2, 3), z = P(0, 0, 1), none = P(0, 0, 0);
  EXPECT_EQ(clsRotate(l.list, &o, &z, 0.0), ST_OK);
  // A tolerance of 0 demands identical values, so even rounding noise from a zero turn would fail.
  expectNear(l.positions(), before, 0.0);
  EXPECT_EQ(clsRotate(l.list, &o, &none, 1.0), ST_BAD_ARGS);
  EXPECT_EQ(clsRotate(l.list, &o, nullptr, 1.0), ST_BAD_ARGS);
  EXPECT_EQ(clsRotate(l.list, nullptr, &z, 1.0), ST_BAD_ARGS);
  // A null list is refused here, whereas clsTranslate and clsScale return ST_OK for one.
  EXPECT_EQ(clsRotate(nullptr, &o, &z, 1.0), ST_BAD_ARGS);
  EXPECT_EQ(clsRotate(l.list, &o, &z, NAN), ST_BAD_ARGS);
  expectNear(l.positions(), before, 0.0);
}

// Planes 0, 1 and 2 negate z, y and x in that order, measured from the given point. For plane 2
// through x = 3, the arc's start at x = 11 lands at -8 + 3 = -5.
TEST(ClsTransform, MirrorKeepsEveryArcRunningFromItsStartToItsEnd) {
  const struct {
    int plane;
    Point3 factors;
  } cases[] = {{0, P(1, 1, -1)}, {1, P(1, -1, 1)}, {2, P(-1, 1, 1)}};
  const Point3 o = P(3, 4, 5);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.plane);
    List l;
    fill(l.list);
    const std::vector<Point3> before = l.positions();
    const Point3 middle = arcMiddle(l);
    auto mirrored = [&](const Point3 &p) {
      return P(c.factors.x * (p.x - o.x) + o.x, c.factors.y * (p.y - o.y) + o.y, c.factors.z * (p.z - o.z) + o.z);
    };
    ASSERT_EQ(clsMirror(l.list, c.plane, &o), ST_OK);
    std::vector<Point3> expected;
    for (const Point3 &p : before) expected.push_back(mirrored(p));
    expectNear(l.positions(), expected);
    // The arc still passes through the mirror image of its old middle point.
    expectNear(arcMiddle(l), mirrored(middle));
    // Only the tool axis at index 1 is compared. The arc's own axis is judged through the middle
    // point, since a mirror reverses the turning sense and an arc swept the wrong way would have
    // its middle elsewhere.
    expectNear(l.axes()[1], P(0, 0, c.factors.z));   // tool axis: the mirrored component negated
  }
  // Plane 0 through (0, 0, 5): z = 7 becomes 3.
  List l;
  const Point3 p = P(1, 1, 7), through = P(0, 0, 5);
  clsAddPoint(&p, l.list);
  ASSERT_EQ(clsMirror(l.list, 0, &through), ST_OK);
  expectNear(l.positions(), {P(1, 1, 3)});
  // An unknown plane number is accepted and changes nothing.
  ASSERT_EQ(clsMirror(l.list, 7, &through), ST_OK);
  expectNear(l.positions(), {P(1, 1, 3)});
}

TEST(ClsTransform, ScaleFactorsArcsAndNoOps) {
  List same;
  fill(same.list);
  const std::vector<Point3> before = same.positions();
  // A factor of zero or less counts as 1 for its own axis, so each of these triples leaves the
  // list exactly as it was.
  for (const Point3 &f : {P(1, 1, 1), P(0, 0, 0), P(-2, 0, -1)}) {
    ASSERT_EQ(clsScale(same.list, f.x, f.y, f.z), ST_OK);
    expectNear(same.positions(), before, 0.0);
  }
  // (2, 0, -1): x doubles, y and z stay.
  List l;
  const Point3 p = P(1.5, 2, 3);
  clsAddPoint(&p, l.list);
  ASSERT_EQ(clsScale(l.list, 2, 0, -1), ST_OK);
  expectNear(l.positions(), {P(3, 2, 3)});

  // A uniform factor keeps the arc an arc, radius included.
  List uniform;
  fill(uniform.list);
  const Point3 middle = arcMiddle(uniform);
  ASSERT_EQ(clsScale(uniform.list, 2.5, 2.5, 2.5), ST_OK);
  EXPECT_DOUBLE_EQ(uniform.arc()->radius, 2.5);
  expectNear(arcMiddle(uniform), P(middle.x * 2.5, middle.y * 2.5, middle.z * 2.5));

  // Unequal factors: the arc becomes points first, and every point is scaled.
  List unequal;
  fill(unequal.list);
  ASSERT_EQ(clsScale(unequal.list, 2, 1, 1), ST_OK);
  EXPECT_EQ(unequal.arc(), nullptr);
  const std::vector<Point3> points = unequal.positions();
  // The start, the end and the tool-axis point make three, so more than four requires at least two
  // points along the arc. It also keeps the indexing below in range.
  ASSERT_GT(points.size(), 4u);
  expectNear(points.front(), P(22, 0, 1));
  expectNear(points[points.size() - 2], P(20, 1, 1));
  // Skips the start, the arc's end and the tool-axis point, the last of which is off the ellipse.
  // Writing i + 2 avoids subtracting from an unsigned size.
  for (size_t i = 1; i + 2 < points.size(); ++i) {
    // On the ellipse ((x - 20) / 2)^2 + y^2 = 1.
    const double u = (points[i].x - 20) / 2, v = points[i].y;
    EXPECT_NEAR(u * u + v * v, 1.0, 0.02) << i;
  }
  EXPECT_EQ(clsScale(nullptr, 2, 2, 2), ST_OK);
}

TEST(ClsTransform, FrameMappingRoundTrips) {
  const double c = std::cos(0.3), s = std::sin(0.3);
  const PlaneFrame frame{P(5, -2, 1), P(c, s, 0), P(-s, c, 0), P(0, 0, 1)};
  List l;
  fill(l.list);
  const std::vector<Point3> positions = l.positions(), axes = l.axes();
  // Flag 1 maps local coordinates out through the frame, and flag 0 maps them back. The next two
  // null calls must leave the list alone.
  clsTransformByFrame(1, &frame, l.list);
  // Local (20, 0, 0) lies at origin + 20 X.
  expectNear(l.positions()[3], P(5 + 20 * c, -2 + 20 * s, 1));
  clsTransformByFrame(0, &frame, l.list);
  expectNear(l.positions(), positions);
  expectNear(l.axes(), axes);
  clsTransformByFrame(1, nullptr, l.list);
  clsTransformByFrame(1, &frame, nullptr);
  expectNear(l.positions(), positions);

  // A frame whose Z points down turns the axes too.
  const PlaneFrame flipped{P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, -1)};
  clsTransformByFrame(1, &flipped, l.list);
  expectNear(l.axes(), {P(0, 0, -1), P(0, 0, -1)});
}

TEST(ClsTransform, CornerRadiusShift) {
  MillTool ball{};
  ball.cornerRadius = 5;
  MillTool flat{};
  List l;
  const Point3 p = P(1, 2, 3);
  clsAddPoint(&p, l.list);
  // Flag 0 raises the point by the corner radius, 3 + 5 = 8, and flag 1 lowers it again. With a
  // radius of 0 the point stays put.
  ASSERT_EQ(clsShiftByCornerRadius(0, &ball, l.list), ST_OK);
  expectNear(l.positions(), {P(1, 2, 8)});
  ASSERT_EQ(clsShiftByCornerRadius(1, &ball, l.list), ST_OK);
  expectNear(l.positions(), {P(1, 2, 3)});
  ASSERT_EQ(clsShiftByCornerRadius(0, &flat, l.list), ST_OK);
  expectNear(l.positions(), {P(1, 2, 3)});
  EXPECT_EQ(clsShiftByCornerRadius(0, nullptr, l.list), ST_BAD_ARGS);
}

TEST(ClsTransform, TurnToolTipShift) {
  TurnTool *tool = nullptr;
  ASSERT_EQ(ttoolCreate("OD", 0.8, 12, 4, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, 32, &tool), ST_OK);
  auto op = std::make_unique<Mop>();
  TurnParamsBlock params{};
  params.cut.approachType = 0;
  op->turnParams = &params;
  List l;
  const Point3 p = P(10, 5, 0);
  clsAddPoint(&p, l.list);

  Point3 expected{};
  ttoolGetTipOffset(0, tool, &expected);
  // A zero offset would let the checks below pass without any movement, so the test stops here in
  // that case.
  ASSERT_GT(std::fabs(expected.x) + std::fabs(expected.y), 0.0);
  // Filled with 9s so that a call that never writes the offset is noticed, above all where zero is
  // expected.
  Point3 offset = P(9, 9, 9);
  ASSERT_EQ(clsShiftByTurnToolTip(0, op.get(), tool, &offset, l.list), ST_OK);
  expectNear(offset, expected);
  expectNear(l.positions(), {P(10 + expected.x, 5 + expected.y, expected.z)});

  // The programmed-point setting, or a sharp insert: nothing moves and the offset is zero.
  offset = P(9, 9, 9);
  ASSERT_EQ(clsShiftByTurnToolTip(1, op.get(), tool, &offset, l.list), ST_OK);
  expectNear(offset, P(0, 0, 0));
  tool->tipRadius = 0;
  offset = P(9, 9, 9);
  ASSERT_EQ(clsShiftByTurnToolTip(0, op.get(), tool, &offset, l.list), ST_OK);
  expectNear(offset, P(0, 0, 0));
  // Same position as after the first shift, so neither of the last two calls added the offset
  // again.
  expectNear(l.positions(), {P(10 + expected.x, 5 + expected.y, expected.z)});

  // The radius is made non-zero again so that the missing turn parameters are reached, rather than
  // the early result for a sharp insert.
  tool->tipRadius = 0.8;
  op->turnParams = nullptr;
  EXPECT_EQ(clsShiftByTurnToolTip(0, op.get(), tool, &offset, l.list), ST_BAD_ARGS);
  EXPECT_EQ(clsShiftByTurnToolTip(0, op.get(), nullptr, &offset, l.list), ST_BAD_ARGS);
  ttoolFree(&tool);
}

}  // namespace
