/*
 * Checks how typed coordinates move between a construction plane and model space, and how many
 * values a typed record takes. The conversion tests share one tilted plane, so a result that
 * ignored the plane's origin or axes would not pass. A typed point is converted in place: the
 * record's count goes from 2 to 3, and that new count keeps a second call from converting it
 * again.
 */
#include "model/TypedInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// X and the normal are unit length and perpendicular, which lets the tests read plane coordinates
// off as plain dot products. Normal cross X gives Y = (-2/3, 1/3, 2/3), so plane point (10, 20)
// lands near (-1.67, 10.33, 18.67).
CPlaneGrid tiltedPlane() {
  CPlaneGrid plane;
  plane.m_origin = {5, -3, 2};
  plane.m_xAxis = {2.0 / 3, 2.0 / 3, 1.0 / 3};
  plane.m_zAxis = {1.0 / 3, -2.0 / 3, 2.0 / 3};
  plane.m_yAxis = {0, 0, 0}; // the conversion builds Y from the normal and X itself
  return plane;
}

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(TypedPoint, TwoValuesAreAPlanePointOnceThreeAreModelCoordinates) {
  const CPlaneGrid plane = tiltedPlane();
  struct Case {
    const char *name;
    int kind;
    int count;
    bool converted;
  } cases[] = {
      {"point of two values", TYPED_POINT, 2, true},    {"two values", TYPED_VALUES, 2, true},
      {"three values", TYPED_VALUES, 3, false},         {"one number", TYPED_NUMBER, 2, false},
      {"alternate values", TYPED_VALUES_ALT, 2, false}, {"one value", TYPED_VALUES, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TypedInput input;
    input.kind = c.kind;
    input.values[0] = 10;
    input.values[1] = 20;
    // Set even when count is 2, so the unconverted cases can show that the whole record stays
    // untouched.
    input.values[2] = 5;
    input.count = c.count;
    TypedPointToWorld(plane, &input);
    if (!c.converted) {
      EXPECT_EQ(input.count, c.count);
      EXPECT_EQ(input.values[0], 10);
      EXPECT_EQ(input.values[1], 20);
      EXPECT_EQ(input.values[2], 5);
      continue;
    }
    ASSERT_EQ(input.count, 3);
    // The model point lies in the plane, 10 along X and 20 across it.
    const Point3 p{input.values[0], input.values[1], input.values[2]};
    const Point3 d{p.x - plane.m_origin.x, p.y - plane.m_origin.y, p.z - plane.m_origin.z};
    EXPECT_NEAR(dot(d, plane.m_zAxis), 0.0, 1e-9);
    EXPECT_NEAR(dot(d, plane.m_xAxis), 10.0, 1e-9);
    // With 10 along X and nothing along the normal, a length of sqrt(500) leaves +20 or -20 along
    // Y; the cross product below settles the sign.
    EXPECT_NEAR(std::sqrt(dot(d, d)), std::hypot(10.0, 20.0), 1e-9);
    // Y is N x X: a right-handed frame, so X x Y points along N.
    const Point3 y{d.x - 10 * plane.m_xAxis.x, d.y - 10 * plane.m_xAxis.y, d.z - 10 * plane.m_xAxis.z};
    const Point3 xy{plane.m_xAxis.y * y.z - plane.m_xAxis.z * y.y, plane.m_xAxis.z * y.x - plane.m_xAxis.x * y.z,
                    plane.m_xAxis.x * y.y - plane.m_xAxis.y * y.x};
    EXPECT_GT(dot(xy, plane.m_zAxis), 0.0);

    const TypedInput once = input;
    TypedPointToWorld(plane, &input);
    EXPECT_EQ(input.count, 3) << "a second read does not convert again";
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(input.values[i], once.values[i]);
  }
}

TEST(TypedPoint, ModelPointBackToThePlane) {
  const CPlaneGrid plane = tiltedPlane();
  const Point3 planePoints[] = {{0, 0, 0}, {10, 20, 0}, {-3.5, 7.25, 0}};
  for (const Point3 &q : planePoints) {
    SCOPED_TRACE(q.x);
    const Point3 world = TypedPlaneToWorld(plane, q);
    // Lifted off the plane along its normal, the point still maps to the same plane point.
    const Point3 lifted{world.x + 4 * plane.m_zAxis.x, world.y + 4 * plane.m_zAxis.y, world.z + 4 * plane.m_zAxis.z};
    const Point3 back = TypedWorldToPlane(plane, lifted);
    EXPECT_NEAR(back.x, q.x, 1e-9);
    EXPECT_NEAR(back.y, q.y, 1e-9);
    // Compared exactly: the lift of 4 must be dropped, and even a rounding residue would fail.
    EXPECT_EQ(back.z, 0.0);
  }
}

TEST(TypedInputRecord, HoldsAtMostItsValues) {
  TypedInput input;
  for (int i = 0; i < kTypedInputMaxValues; ++i)
    ASSERT_TRUE(input.AddValue(i));
  EXPECT_FALSE(input.AddValue(-1));
  EXPECT_EQ(input.count, kTypedInputMaxValues);
  // Slot i holds i, so the refused -1 would show here had it overwritten the last value.
  EXPECT_EQ(input.values[kTypedInputMaxValues - 1], kTypedInputMaxValues - 1);
}

} // namespace
