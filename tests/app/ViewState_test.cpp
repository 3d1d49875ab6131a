// What the view decides without drawing: the scene sphere and depth from the shown boxes, the
// light, the toolpath colours, the environment switches and the update hints.
#include "app/ViewState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

BBox box(double x0, double y0, double z0, double x1, double y1, double z1) { return {x0, y0, z0, x1, y1, z1}; }
BBox none() {
  BBox b;
  bsInitBox(&b);
  return b;
}

TEST(ViewScene, SphereOfTheShownBoxes) {
  struct Case {
    const char *name;
    BBox part, stock, toolpath;
    int hideStock, hideToolpath;
    Point3 centre;
    double radius;
  };
  const BBox part = box(0, 0, 0, 2, 2, 2);           // centre 1, radius sqrt(3)
  const BBox stock = box(-1, -1, -1, 3, 3, 3);       // centre 1, radius 2 sqrt(3)
  const BBox path = box(10, 0, 0, 12, 2, 2);         // centre (11, 1, 1)
  const double r3 = std::sqrt(3.0);
  const Case cases[] = {
      {"empty part", none(), none(), none(), 0, 0, {0, 0, 0}, 10},
      {"part only", part, none(), none(), 0, 0, {1, 1, 1}, r3},
      {"part and stock", part, stock, none(), 0, 0, {1, 1, 1}, 2 * r3},
      {"stock hidden", part, stock, none(), 1, 0, {1, 1, 1}, r3},
      {"only a hidden stock", none(), stock, none(), 1, 0, {1, 1, 1}, 2 * r3},
      {"hidden toolpath before hidden stock", none(), stock, path, 1, 1, {11, 1, 1}, r3},
      {"shown toolpath joins the part", part, none(), path, 0, 0, {6, 1, 1}, std::sqrt(144.0 + 4 + 4) / 2},
      {"hidden toolpath with a part", part, none(), path, 0, 1, {1, 1, 1}, r3},
  };
  for (const Case &c : cases) {
    ViewSceneBoxes boxes{c.part, c.stock, c.toolpath, none(), false};
    DocSettings s;
    s.hideStock = c.hideStock;
    s.hideToolpath = c.hideToolpath;
    Point3 centre{9, 9, 9};
    double radius = -1;
    viewComputeSceneSphere(boxes, s, &centre, &radius);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-12) << c.name;
    EXPECT_NEAR(centre.y, c.centre.y, 1e-12) << c.name;
    EXPECT_NEAR(centre.z, c.centre.z, 1e-12) << c.name;
    EXPECT_NEAR(radius, c.radius, 1e-12) << c.name;
  }
}

TEST(ViewScene, DepthRangeCoversTheVisibleBoxesFromTheEye) {
  const BBox part = box(0, 0, 0, 3, 4, 0);   // diagonal 5, centre (1.5, 2, 0)
  const BBox grid = box(-10, -10, 0, 10, 10, 0);
  struct Case {
    const char *name;
    BBox part;
    int hideGrid;
    double expected;
  };
  const Point3 eye{1.5, 2, 10};
  const Case cases[] = {
      {"no part geometry", none(), 0, 1000},
      {"part, grid hidden", part, 1, 5 + 10},
      {"part and grid", part, 0, std::sqrt(800.0) + 10},
  };
  for (const Case &c : cases) {
    ViewSceneBoxes boxes{c.part, none(), none(), grid, true};
    DocSettings s;
    s.hideGrid = c.hideGrid;
    const double d = viewDepthRange(boxes, s, c.hideGrid ? eye : Point3{0, 0, 10});
    EXPECT_NEAR(d, c.expected, 1e-9) << c.name;
  }
}

TEST(ViewScene, LightFromTheLightingSettings) {
  DocSettings s;
  s.lighting[0] = 0.1;
  s.lighting[1] = 0.6;
  s.lighting[2] = 0.9;
  s.lightingVector[0] = 0;
  s.lightingVector[1] = -1;
  s.lightingVector[2] = 0;
  struct Case {
    const char *name;
    int useVector;
    Point3 expected;
  };
  const Case cases[] = {{"above the scene", 0, {1, 2, 3 + 4}}, {"along the vector", 1, {1, 2 - 4, 3}}};
  for (const Case &c : cases) {
    s.useLightVector = c.useVector;
    const ViewLight l = viewLight(s, {1, 2, 3}, 4);
    EXPECT_FLOAT_EQ(l.position[0], float(c.expected.x)) << c.name;
    EXPECT_FLOAT_EQ(l.position[1], float(c.expected.y)) << c.name;
    EXPECT_FLOAT_EQ(l.position[2], float(c.expected.z)) << c.name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(l.ambient[i], 0.1f) << c.name;
      EXPECT_FLOAT_EQ(l.diffuse[i], 0.6f) << c.name;
      EXPECT_FLOAT_EQ(l.specular[i], 0.9f) << c.name;
    }
    EXPECT_EQ(l.diffuse[3], 1.0f);
  }
}

TEST(ViewScene, ToolpathColoursTakeEachMoveKindsSetting) {
  DocSettings s;
  // Every colour distinct, so a swapped pair shows.
  ColorRef *fields[] = {&s.retractColor, &s.cutColor,      &s.arcColor,    &s.engageColor,
                        &s.rapidColor,   &s.approachColor, &s.plungeColor, &s.departColor};
  for (int i = 0; i < 8; ++i) *fields[i] = MakeColorRef(10 * i + 1, 10 * i + 2, 10 * i + 3);
  const ToolpathColors c = viewToolpathColors(s, 3);
  const uint8_t *got[] = {c.retractColor, c.cutColor,      c.arcColor,    c.engageColor,
                          c.transferColor, c.approachColor, c.plungeColor, c.departColor};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(got[i][0], 10 * i + 1) << i;
    EXPECT_EQ(got[i][1], 10 * i + 2) << i;
    EXPECT_EQ(got[i][2], 10 * i + 3) << i;
  }
  EXPECT_EQ(c.lineWidth, 3);
}

TEST(ViewScene, EnvironmentSwitches) {
  struct Case {
    const char *value;
    bool tip;
    int thickness;
  };
  const Case cases[] = {{nullptr, true, 0}, {"", true, 0},      {"0", false, 0},   {"0x", false, 0},
                        {"1", true, 1},     {"3", true, 3},     {"abc", true, 0}, {"99999999999", true, 1000000}};
  for (const Case &c : cases) {
    EXPECT_EQ(viewToolTipSwitch(c.value), c.tip) << (c.value ? c.value : "(absent)");
    EXPECT_EQ(viewToolpathThickness(c.value), c.thickness) << (c.value ? c.value : "(absent)");
  }
}

TEST(ViewHints, TableOfActions) {
  struct Case {
    int hint;
    bool data;
    unsigned must;
    unsigned mustNot;
  };
  const Case cases[] = {
      {0, false, VIEW_DO_REDRAW, VIEW_DO_FIT},
      {2, false, VIEW_DO_SCENE_BOX | VIEW_DO_REDRAW, VIEW_DO_FIT | VIEW_DO_RESET_STOCK_STATE},
      {5, true, VIEW_DO_BACKGROUND | VIEW_DO_REDRAW, 0},
      {6, false, VIEW_DO_FIT | VIEW_DO_LIGHTING | VIEW_DO_RESET_MCS | VIEW_DO_RESET_STOCK_STATE | VIEW_DO_REDRAW,
       VIEW_DO_APPLY_VIEW},
      {6, true, VIEW_DO_APPLY_VIEW | VIEW_DO_LIGHTING | VIEW_DO_RESET_MCS | VIEW_DO_RESET_STOCK_STATE, VIEW_DO_FIT},
      {7, false, VIEW_DO_RESET_STOCK_STATE | VIEW_DO_SCENE_BOX | VIEW_DO_REDRAW, VIEW_DO_FIT},
      {14, false, VIEW_DO_RESET_STOCK_STATE | VIEW_DO_FIT | VIEW_DO_REDRAW, 0},
      {15, false, VIEW_DO_LIGHTING | VIEW_DO_REDRAW, VIEW_DO_FIT},
      {57, false, VIEW_DO_TOOL_STATUS | VIEW_DO_REDRAW, 0},
      {153, false, VIEW_DO_REDRAW_UNLESS_GRID_HIDDEN, VIEW_DO_REDRAW},
      {2003, true, VIEW_DO_SELECTION, VIEW_DO_REDRAW},
      {3, false, 0, ~0u},
      {99999, true, 0, ~0u},
  };
  for (const Case &c : cases) {
    const unsigned a = viewHintActions(c.hint, c.data);
    EXPECT_EQ(a & c.must, c.must) << c.hint;
    EXPECT_EQ(a & c.mustNot, 0u) << c.hint;
  }
}

}  // namespace
