// The turning stock dialogs' pages: the arrows and their floors, single-precision values and
// their text.
#include "dialogs/TurnStockPages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The field table is held as a function rather than a list, so each run builds a fresh model from
// it. The start value is set directly in the model and may therefore lie below a floor, such as
// 0.05 or -3.
struct ArrowCase {
  const char *name;
  std::vector<PageField> (*fields)();
  const char *control;
  const char *member;
  double before;
  bool up;
  double after;
};

// A floor is a value the step lands on, not a reason to refuse the step. From 0.05 down the sum is
// -0.05 and the result is 0.1 or 0, depending on the control; from -3 up the sum is -2.9 and the
// result is 0.1. The offsets have no floor and pass through 0.
TEST(TurnStockPages, ArrowsStepByATenthWithTheirFloors) {
  const ArrowCase cases[] = {
      {"R up adds", TurnCylinderStockFields, "1441", "R", 2.0, true, 2.1},
      {"R down subtracts", TurnCylinderStockFields, "1441", "R", 2.0, false, 1.9},
      {"R down from 0.1 stays 0.1", TurnCylinderStockFields, "1441", "R", 0.1, false, 0.1},
      {"R down from 0.05 becomes 0.1", TurnCylinderStockFields, "1441", "R", 0.05, false, 0.1},
      {"L down from 0.1 stays 0.1", TurnCylinderStockFields, "1442", "L", 0.1, false, 0.1},
      {"L up from -3 becomes 0.1", TurnCylinderStockFields, "1442", "L", -3.0, true, 0.1},
      {"r down from 0.1 becomes 0", TurnCylinderStockFields, "1440", "r", 0.1, false, 0.0},
      {"r down from 0.05 becomes 0", TurnCylinderStockFields, "1440", "r", 0.05, false, 0.0},
      {"l down from 0 stays 0", TurnCylinderStockFields, "2106", "l", 0.0, false, 0.0},
      {"l up from 0 adds", TurnCylinderStockFields, "2106", "l", 0.0, true, 0.1},
      {"radial offset goes below 0", PartBoundTurnStockFields, "1477", "radial", 0.0, false, -0.1},
      {"axial offset goes below 0", PartBoundTurnStockFields, "1440", "axial", 0.05, false, -0.05},
      {"part offset goes below 0", TurnPartOffsetStockFields, "2110", "offset", 0.0, false, -0.1},
      {"part offset up adds", TurnPartOffsetStockFields, "2110", "offset", 1.0, true, 1.1},
  };
  for (const ArrowCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The step does not depend on the unit system.
    for (int unit : {UNIT_MODE_INCH, UNIT_MODE_MM}) {
      ParamPageModel model(c.fields());
      model.Set(c.member, c.before);
      // The steps are computed before the arrow is used, and both unit modes must lead to the same
      // tenth.
      model.ComputeSteps(unit);
      ASSERT_TRUE(model.Spin(c.control, c.up));
      // A tenth has no exact binary form and the members are single precision, so the results are
      // compared with a tolerance.
      EXPECT_NEAR(model.Get(c.member), c.after, 1e-6);
      // The spin control beside the edit steps the same member.
      const PageField *f = model.Field(c.control);
      ASSERT_NE(f, nullptr);
      ASSERT_NE(f->spin, nullptr);
    }
  }
}

TEST(TurnStockPages, ValuesAreSinglePrecisionAndShownWithSixDigits) {
  ParamPageModel model(TurnCylinderStockFields());
  TurnCylinderStockLoad(&model, {25.123456789, 100.0, 0.0, 0.0});
  EXPECT_EQ(model.Text("1441"), "25.1235");
  EXPECT_EQ(model.Text("1442"), "100");
  // The value read is the float nearest to 25.123456789, widened to double. It is not the shown
  // text "25.1235", so six digits limit the display and not the stored number.
  EXPECT_EQ(TurnCylinderStockRead(model).R, double(25.123456789f));
  // Text that is not a number is refused and the member stays.
  EXPECT_EQ(model.ReadText("1440", "abc"), kEnterNumberText);
  EXPECT_EQ(model.Get("r"), 0.0);
  EXPECT_EQ(model.ReadText("2106", "12.5"), "");
  EXPECT_EQ(TurnCylinderStockRead(model).l, 12.5);

  ParamPageModel bound(PartBoundTurnStockFields());
  // Both numbers are exact in binary and survive single precision unchanged, so they can be
  // compared directly. The 0.3 below is not exact and needs the float on the expected side.
  PartBoundTurnStockLoad(&bound, -0.5, 2.25);
  double radial = 0, axial = 0;
  PartBoundTurnStockRead(bound, &radial, &axial);
  EXPECT_EQ(radial, -0.5);
  EXPECT_EQ(axial, 2.25);

  ParamPageModel offset(TurnPartOffsetStockFields());
  TurnPartOffsetStockLoad(&offset, 0.3);
  EXPECT_EQ(TurnPartOffsetStockRead(offset), double(0.3f));
}

}  // namespace
