// The grid pages' and the rotary dialog's hints: what they do to the construction plane and to
// the machine coordinate system.
#include "app/KeltView.h"
#include "app/ViewHintRules.h"
#include "app/keltDoc1.h"
#include "machining/Machine.h"
#include "model/CCsys.h"
#include "model/CPlaneMan.h"
#include "model/MDataBase.h"
#include "model/tool_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(GridPageHints, ChangeTheGridAsThePageSays) {
  // Z runs from -30 to 10 in the stock and from 4 to 8 in the part, so the stock middle is (-30 +
  // 10) / 2 = -10.
  const BBox stock{-1, -2, -30, 1, 2, 10};
  const BBox part{-1, -2, 4, 1, 2, 8};
  BBox none;
  // A freshly initialised box stands for a part without geometry.
  bsInitBox(&none);
  const struct {
    const char *name;
    int hint;
    // The hint decides what the four values mean. Hint 152 takes the spacing, then full widths
    // that are halved into extents: 60 gives 30 in X, 40 gives 20 in Y. Hint 155 takes x, y and z.
    // Hint 154 takes the source second (0 stock, 1 part, 2 typed), the position third (0 top, 1
    // middle, 2 bottom) and the typed height last.
    GridPageValues page;
    const BBox *stock, *part;
    bool changed;
    double spacing, extentX, extentY;
    Point3 origin;
  } cases[] = {
      {"spacing and full widths", 152, {2.5, 40, 60, 0}, &stock, &part, true, 2.5, 30, 20, {7, 8, 9}},
      {"origin", 155, {1, -2, 3, 0}, &stock, &part, true, 1, 25, 25, {1, -2, 3}},
      {"stock top", 154, {0, 0, 0, 0}, &stock, &part, true, 1, 25, 25, {7, 8, 10}},
      {"stock middle", 154, {0, 0, 1, 0}, &stock, &part, true, 1, 25, 25, {7, 8, -10}},
      {"stock bottom", 154, {0, 0, 2, 0}, &stock, &part, true, 1, 25, 25, {7, 8, -30}},
      {"part top", 154, {0, 1, 0, 0}, &stock, &part, true, 1, 25, 25, {7, 8, 8}},
      {"part bottom", 154, {0, 1, 2, 0}, &stock, &part, true, 1, 25, 25, {7, 8, 4}},
      {"typed value", 154, {0, 2, 7, -3.5}, &stock, &part, true, 1, 25, 25, {7, 8, -3.5}},
      {"no stock: 0", 154, {0, 0, 0, 0}, nullptr, &part, true, 1, 25, 25, {7, 8, 0}},
      {"no part geometry: 0", 154, {0, 1, 1, 0}, &stock, &none, true, 1, 25, 25, {7, 8, 0}},
      {"unknown source: 0", 154, {0, 5, 0, 0}, &stock, &part, true, 1, 25, 25, {7, 8, 0}},
      {"box with unknown position: nothing", 154, {0, 0, 3, 0}, &stock, &part, false, 1, 25, 25, {7, 8, 9}},
      {"not a grid page's hint", 153, {4, 4, 4, 4}, &stock, &part, false, 1, 25, 25, {7, 8, 9}},
  };
  for (const auto &c : cases) {
    CPlaneGrid grid;
    // Three distinct coordinates show that hint 154 replaces only Z and that a false result leaves
    // the origin as it was.
    grid.m_origin = {7, 8, 9};
    EXPECT_EQ(viewApplyGridChange(c.hint, c.page, c.stock, c.part, &grid), c.changed) << c.name;
    EXPECT_EQ(grid.m_spacing, c.spacing) << c.name;
    EXPECT_EQ(grid.m_extentX, c.extentX) << c.name;
    EXPECT_EQ(grid.m_extentY, c.extentY) << c.name;
    EXPECT_EQ(grid.m_origin.x, c.origin.x) << c.name;
    EXPECT_EQ(grid.m_origin.y, c.origin.y) << c.name;
    EXPECT_EQ(grid.m_origin.z, c.origin.z) << c.name;
  }
}

// Maps p out of the frame: f holds the origin in 0 to 2, then the X, Y and Z axes with three
// numbers each.
Point3 framePoint(const double f[12], const Point3 &p) {
  return {f[0] + p.x * f[3] + p.y * f[6] + p.z * f[9], f[1] + p.x * f[4] + p.y * f[7] + p.z * f[10],
          f[2] + p.x * f[5] + p.y * f[8] + p.z * f[11]};
}

// The axis need not have unit length; one case below passes (0, 0, 2).
MachineDef fourAxis(const Point3 &centre, const Point3 &axis) {
  MachineDef m{};
  m.kind = 1;
  m.rotaryCentreA = centre;
  m.rotaryAxisA = axis;
  return m;
}

TEST(RotaryHint, TheMachineFrameTurnsAboutTheRotaryAxis) {
  const struct {
    Point3 centre, axis;
    // The second number is the angle in degrees, the first picks the sense: {0, 90} about X takes
    // (0, 1, 0) to (0, 0, -1), {1, 90} takes it to (0, 0, 1).
    RotaryTurn turn;
    Point3 probe, expected;   // a point off the axis as the turned frame maps it
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 90}, {0, 1, 0}, {0, 0, -1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 90}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 5}, {1, 0, 0}, {0, 180}, {0, 0, 0}, {0, 0, 10}},
      {{2, 3, 0}, {0, 0, 2}, {0, 90}, {3, 3, 0}, {2, 2, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0}, {4, 5, 6}, {4, 5, 6}},
  };
  for (const auto &c : cases) {
    double f[12];
    ASSERT_TRUE(viewRotaryFrame(fourAxis(c.centre, c.axis), c.turn, f));
    // Orthonormal, right-handed axes.
    const Point3 x{f[3], f[4], f[5]}, y{f[6], f[7], f[8]}, z{f[9], f[10], f[11]};
    EXPECT_NEAR(x.y * y.z - x.z * y.y, z.x, 1e-12);
    EXPECT_NEAR(x.z * y.x - x.x * y.z, z.y, 1e-12);
    EXPECT_NEAR(x.x * y.y - x.y * y.x, z.z, 1e-12);
    // Points of the rotary axis stay where they are.
    for (double t : {-3.0, 0.0, 7.0}) {
      const Point3 on{c.centre.x + t * c.axis.x, c.centre.y + t * c.axis.y, c.centre.z + t * c.axis.z};
      const Point3 m = framePoint(f, on);
      EXPECT_NEAR(m.x, on.x, 1e-9);
      EXPECT_NEAR(m.y, on.y, 1e-9);
      EXPECT_NEAR(m.z, on.z, 1e-9);
    }
    // A frame that never turned would pass both checks above, so the probe tests the angle and its
    // sense. With the centre at z = 5 and 180 degrees, z = 0 lands on 5 + 5 = 10.
    const Point3 m = framePoint(f, c.probe);
    EXPECT_NEAR(m.x, c.expected.x, 1e-9);
    EXPECT_NEAR(m.y, c.expected.y, 1e-9);
    EXPECT_NEAR(m.z, c.expected.z, 1e-9);
  }
  double f[12];
  // An axis of length zero gives no direction to turn about, so the call must return false.
  EXPECT_FALSE(viewRotaryFrame(fourAxis({0, 0, 0}, {0, 0, 0}), RotaryTurn{0, 30}, f));
}

TEST(RotaryHint, TheViewPutsTheTurnedFrameOnTheMcs) {
  auto doc = std::make_unique<CKeltDoc>();
  auto *view = new CKeltView();
  view->SetDocument(doc.get());
  CCsysList &csys = *doc->CoordinateSystems();
  const int mcs = csys.GetMcsIndex();
  ASSERT_EQ(csys.GetName(mcs), "MCS");
  RotaryTurn turn{0, 90};
  view->Update(157, &turn);   // no machine: nothing turns
  // Element 7 is the Y part of the Y axis, 1 while the frame is unturned; element 8, tested below,
  // is its Z part.
  EXPECT_EQ(csys.GetFrame(mcs)[7], 1.0);
  const MachineDef machine = fourAxis({0, 0, 0}, {1, 0, 0});
  // The scene holds only the address, so machine must outlive the updates that use it.
  view->Scene().machine = &machine;
  view->Update(157, &turn);
  EXPECT_NEAR(csys.GetFrame(mcs)[8], -1.0, 1e-12);   // Y axis turned down
  view->Update(6, nullptr);                          // a new part resets the MCS
  EXPECT_EQ(csys.GetFrame(mcs)[7], 1.0);

  // Grid pages reach the construction plane.
  GridPageValues origin{1, 2, 3, 0};
  view->Update(155, &origin);
  EXPECT_EQ(doc->PlaneManager()->m_current.m_origin.z, 3.0);
  doc->DataBase()->ClearAll(true);
  doc.release();   // the document goes with its last view
  delete view;
}

TEST(ToolStatusHint, TheActiveToolInTheToolPane) {
  auto mill = modeltest::millTool("Bull nose end mill 12", 12);
  static_cast<MillTool *>(mill->tool)->cornerRadius = 1.5;
  auto drill = modeltest::drillTool("Drill", 6.5);
  static_cast<DrillTool *>(drill->tool)->spareValue = 0;
  auto turn = modeltest::turnTool("Turn");
  // The name is cut to 15 characters and followed by two values with three decimals, for the mill
  // its size and corner radius. Without a tool the given title is shown.
  const struct {
    const ToolRef *tool;
    bool shown;
    const char *text;
  } cases[] = {
      {mill.get(), true, "Bull nose end m (12.000,1.500)"},
      {drill.get(), true, "Drill (6.500,0.000)"},
      {nullptr, true, " CURRENT TOOL INFORMATION"},
      {turn.get(), false, "kept"},
  };
  for (const auto &c : cases) {
    // Preset so that the turning tool, for which the call returns false, shows that the text was
    // left alone.
    std::string text = "kept";
    EXPECT_EQ(viewToolStatusText(c.tool, " CURRENT TOOL INFORMATION", &text), c.shown);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
