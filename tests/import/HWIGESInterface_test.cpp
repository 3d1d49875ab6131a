#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"
#include "import/HWIGESInterface.h"

namespace {

double convert(int from, double value, int to) {
  double out = -1.0;
  EXPECT_EQ(unitsConvert(from, value, to, &out), ST_OK);
  return out;
}

// Lengths known without the converter's tables.
TEST(Units, ConvertsKnownLengths) {
  struct Case {
    int from;
    double value;
    int to;
    double expected;
  } const cases[] = {
      {UNIT_INCH, 1.0, UNIT_MILLIMETRE, 25.4},   {UNIT_FOOT, 1.0, UNIT_INCH, 12.0},
      {UNIT_MILE, 1.0, UNIT_FOOT, 5280.0},       {UNIT_METRE, 1.0, UNIT_MILLIMETRE, 1000.0},
      {UNIT_KILOMETRE, 1.0, UNIT_METRE, 1000.0}, {UNIT_MICRON, 1000.0, UNIT_MILLIMETRE, 1.0},
      {UNIT_MIL, 1000.0, UNIT_INCH, 1.0},        {UNIT_MICROINCH, 1e6, UNIT_INCH, 1.0},
      {UNIT_CENTIMETRE, 2.54, UNIT_INCH, 1.0},   {UNIT_MILLIMETRE, 25.4, UNIT_INCH, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    EXPECT_NEAR(convert(c.from, c.value, c.to), c.expected, 1e-9 * c.expected);
  }
  EXPECT_DOUBLE_EQ(convert(UNIT_FOOT, 1.0, UNIT_INCH), 12.0);
}

TEST(Units, RoundTripsEveryUnitAndLeavesNoUnitAlone) {
  for (int a = UNIT_FOOT; a <= UNIT_METRE; ++a)
    for (int b = UNIT_FOOT; b <= UNIT_METRE; ++b) {
      SCOPED_TRACE(testing::Message() << a << " <-> " << b);
      EXPECT_NEAR(convert(b, convert(a, 3.5, b), a), 3.5, 1e-12 * 3.5);
    }
  for (int code : {int{UNIT_FOOT}, int{UNIT_MILLIMETRE}, 11, -1}) {
    EXPECT_EQ(convert(UNIT_NONE, 5.0, code), 5.0);
    EXPECT_EQ(convert(code, 5.0, UNIT_NONE), 5.0);
  }
  // A code outside the table only leaves its own step alone: the value counts as centimetres.
  for (int code : {11, -1, 99}) {
    EXPECT_DOUBLE_EQ(convert(code, 5.0, UNIT_MILLIMETRE), 50.0);
    EXPECT_DOUBLE_EQ(convert(UNIT_INCH, 5.0, code), 12.7);
  }
  EXPECT_EQ(unitsConvert(UNIT_INCH, 1.0, UNIT_MILLIMETRE, nullptr), ST_BAD_ARGS);
}

TEST(Units, SystemOfEachCode) {
  int const metric[] = {UNIT_KILOMETRE, UNIT_MICRON, UNIT_MILLIMETRE, UNIT_CENTIMETRE, UNIT_METRE};
  int const inch[] = {UNIT_NONE, UNIT_FOOT, UNIT_MILE, UNIT_MICROINCH, UNIT_MIL, UNIT_INCH, 11, -3};
  int system = 0;
  for (int code : metric) {
    ASSERT_EQ(unitsSystemOf(code, &system), ST_OK);
    EXPECT_EQ(system, 8) << code;
  }
  for (int code : inch) {
    ASSERT_EQ(unitsSystemOf(code, &system), ST_OK);
    EXPECT_EQ(system, 7) << code;
  }
  EXPECT_EQ(unitsSystemOf(UNIT_INCH, nullptr), ST_BAD_ARGS);
}

// The scale of every IGES unit flag must agree with the converter: one file unit expressed in the
// inch (system 0) or the millimetre (system 1), and the system must be the converter's.
TEST(IgesUnits, ScaleAgreesWithTheConverterForEveryFlag) {
  for (int flag = -2; flag <= 14; ++flag) {
    SCOPED_TRACE(flag);
    int system = 99;
    double scale = 0.0;
    ASSERT_EQ(HWIGESInterfaceGetUnitScale(flag, &system, &scale), ST_OK);
    int code = 99;
    double converted = 0.0;
    ASSERT_EQ(HWInterfaceGetUnitCode(1.0, 1, flag, &code, &converted), ST_OK);
    const bool known = flag == 1 || flag == 2 || (flag >= 4 && flag <= 11);
    if (!known) {
      EXPECT_EQ(system, -1);
      EXPECT_EQ(scale, 1.0);
      EXPECT_EQ(code, UNIT_NONE);
      EXPECT_EQ(converted, 1.0);
      continue;
    }
    ASSERT_NE(code, UNIT_NONE);
    int codeSystem = 0;
    ASSERT_EQ(unitsSystemOf(code, &codeSystem), ST_OK);
    EXPECT_EQ(system, codeSystem == 8 ? 1 : 0);
    const double expected = convert(code, 1.0, system == 1 ? UNIT_MILLIMETRE : UNIT_INCH);
    EXPECT_NEAR(scale, expected, 1e-9 * expected);
  }
}

TEST(IgesUnits, DocumentToleranceComesBackInTheSystemUnit) {
  struct Case {
    int flag;
    int metric;
    double tolerance;
    int code;
    double inFileUnit;
  } const cases[] = {
      {4, 0, 0.01, UNIT_FOOT, 0.01 / 12.0},       // feet file, inch document
      {5, 0, 0.01, UNIT_MILE, 0.01 / 63360.0},    // miles
      {6, 1, 0.01, UNIT_METRE, 0.00001},          // metres, millimetre document
      {1, 1, 0.254, UNIT_INCH, 0.01},             // inch file, millimetre document
      {3, 1, 0.05, UNIT_NONE, 0.05},              // unit given by name: unchanged
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flag);
    int code = -1;
    double converted = 0.0;
    ASSERT_EQ(HWInterfaceGetUnitCode(c.tolerance, c.metric, c.flag, &code, &converted), ST_OK);
    EXPECT_EQ(code, c.code);
    EXPECT_NEAR(converted, c.inFileUnit, 1e-12 * c.inFileUnit);
    int system = 0;
    double scale = 0.0;
    ASSERT_EQ(HWIGESInterfaceGetUnitScale(c.flag, &system, &scale), ST_OK);
    // Back in the system of the file: equal to the document tolerance when the systems agree.
    if (system == c.metric || system == -1) {
      EXPECT_NEAR(converted * scale, c.tolerance, 1e-12);
    }
  }
  int code = 0;
  double value = 0.0;
  EXPECT_EQ(HWInterfaceGetUnitCode(1.0, 0, 1, nullptr, &value), ST_BAD_ARGS);
  EXPECT_EQ(HWInterfaceGetUnitCode(1.0, 0, 1, &code, nullptr), ST_BAD_ARGS);
  int system = 0;
  EXPECT_EQ(HWIGESInterfaceGetUnitScale(1, nullptr, &value), ST_BAD_ARGS);
  EXPECT_EQ(HWIGESInterfaceGetUnitScale(1, &system, nullptr), ST_BAD_ARGS);
}

}  // namespace
