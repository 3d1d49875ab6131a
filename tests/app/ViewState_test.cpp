// What the view decides without drawing: the scene sphere and depth from the shown boxes, the
// light, the toolpath colours, the environment switches and the update hints.
#include "app/ViewState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Corners go in as minimum x, y, z and then maximum x, y, z, so box(10, 0, 0, 12, 2, 2) is 2 wide
// on each axis and centred on (11, 1, 1).
BBox box(double x0, double y0, double z0, double x1, double y1, double z1) { return {x0, y0, z0, x1, y1, z1}; }
// The box as bsInitBox leaves it stands for "nothing there" in the tables below, so a row can drop
// the part, the stock or the toolpath without a separate flag.
BBox none() {
  BBox b;
  bsInitBox(&b);
  return b;
}

// The sphere goes round the union of the part and whatever else is shown. With no part and nothing
// shown, a hidden toolpath is used before a hidden stock, so the view still has something to aim
// at. With no boxes at all the result is the origin with radius 10.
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
  // The radius is half the diagonal of the union. When the toolpath joins the part, the union runs
  // from (0, 0, 0) to (12, 2, 2): centre (6, 1, 1), diagonal sqrt(144 + 4 + 4), about 12.33,
  // radius about 6.16.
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
    // No row expects 9 as a coordinate or a negative radius, so a result that was not written
    // shows as a failure, also in the row with no boxes.
    Point3 centre{9, 9, 9};
    double radius = -1;
    viewComputeSceneSphere(boxes, s, &centre, &radius);
    EXPECT_NEAR(centre.x, c.centre.x, 1e-12) << c.name;
    EXPECT_NEAR(centre.y, c.centre.y, 1e-12) << c.name;
    EXPECT_NEAR(centre.z, c.centre.z, 1e-12) << c.name;
    EXPECT_NEAR(radius, c.radius, 1e-12) << c.name;
  }
}

// The expected depth is the diagonal of the visible union plus the distance from the eye to its
// centre. With the grid shown, the part lies inside it, so the union is the grid: diagonal sqrt(20
// * 20 + 20 * 20), about 28.28, plus 10. Without part geometry the answer is a flat 1000, even
// though the grid is shown in that row.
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
    // The eye moves with the row so that it stands exactly 10 above the centre of the expected
    // union: (1.5, 2, 0) for the part alone, the origin once the grid counts.
    const double d = viewDepthRange(boxes, s, c.hideGrid ? eye : Point3{0, 0, 10});
    EXPECT_NEAR(d, c.expected, 1e-9) << c.name;
  }
}

// Three single settings become three grey colours, and the light stands one scene radius from the
// centre. For centre (1, 2, 3) and radius 4 that is (1, 2, 7) by default, or (1, -2, 3) when the
// vector (0, -1, 0) is in use.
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
    // The light holds floats while the settings are doubles, so the comparison allows for the
    // rounding of the narrowing.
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
  // Field i gets 10i + 1, 10i + 2 and 10i + 3, ending at 71, 72, 73. All values fit in a byte, and
  // a mix-up of channels shows as well as a mix-up of fields.
  for (int i = 0; i < 8; ++i) *fields[i] = MakeColorRef(10 * i + 1, 10 * i + 2, 10 * i + 3);
  const ToolpathColors c = viewToolpathColors(s, 3);
  // The order must match that of the settings above, since the loop pairs them by index. The one
  // pair whose names differ is rapidColor, which feeds transferColor.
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
  // A leading 0 turns the tool tip off, which is why "0x" counts as off, while an absent, empty or
  // non-numeric value leaves it on. Thickness takes the number and falls back to 0 when there is
  // none; 99999999999, too big for a 32-bit int, is held at 1000000.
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
  // A row names the bits that have to be set and those that have to be clear; bits in neither mask
  // are not judged. Hint 6 shows the main choice: without data the view is fitted, with data the
  // given view is applied and fitting is left out. The rows with ~0u demand no action whatever.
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

namespace {

// Window position of a model point (y up), unrounded.
void screenOf(const CViewPort &c, const Point3 &p, double *x, double *y) {
  double u = 0, v = 0;
  // View coordinates are scaled from the camera's window limits to pixels: with a width of 400, a
  // u halfway between xMin and xMax gives 200.
  c.WorldToView(p, &u, &v);
  *x = (u - c.xMin) / (c.xMax - c.xMin) * c.width;
  *y = (v - c.yMin) / (c.yMax - c.yMin) * c.height;
}

// The six points form three strokes: 0-1 is the shaft, 2-3 and 4-5 are the two head lines, each
// starting at the tip. A size of 60 gives a shaft of 30 pixels and heads of 10.
TEST(ViewMachineAxes, ArrowsShowTheirPixelLengthsAcrossAnyCamera) {
  const struct {
    int camera;
    Point3 point, direction;
    bool drawn;
  } cases[] = {
      {VIEWPORT_TOP, {0, 0, 0}, {1, 0, 0}, true},
      {VIEWPORT_TOP, {3, -2, 7}, {1, 1, 5}, true},
      {VIEWPORT_ISO, {1, 2, 3}, {0, 0, 1}, true},
      {VIEWPORT_FRONT, {0, 0, 0}, {0, 0, 0}, false},   // along the line of sight (below)
      {VIEWPORT_ISO, {0, 0, 0}, {0, 0, 0}, false},
  };
  for (const auto &c : cases) {
    CViewPort camera;
    camera.Init(c.camera, 400, 300);
    // Zooming changes the model length of a pixel, so strokes of fixed model length would miss the
    // pixel lengths checked below.
    camera.Zoom(3);
    Point3 direction = c.direction;
    if (c.camera == VIEWPORT_FRONT) {
      const Point3 n = camera.GetViewNormal();
      // A direction parallel to the view normal projects to a point and leaves the arrow no
      // direction on screen, so the function has to report that nothing is drawn. The zeros in the
      // table are replaced here because the normal is known only once the camera exists.
      direction = {-4 * n.x, -4 * n.y, -4 * n.z};
    }
    Point3 s[6];
    ASSERT_EQ(viewArrowStrokes(camera, c.point, direction, 60, s), c.drawn) << c.camera;
    if (!c.drawn) continue;
    double x[6], y[6];
    for (int i = 0; i < 6; ++i) screenOf(camera, s[i], &x[i], &y[i]);
    double px = 0, py = 0;
    screenOf(camera, c.point, &px, &py);
    EXPECT_NEAR(x[0], px, 1e-6);
    EXPECT_NEAR(y[0], py, 1e-6);
    const double shaft = std::hypot(x[1] - x[0], y[1] - y[0]);
    EXPECT_NEAR(shaft, 30.0, 1e-6);
    // The shaft follows the direction as the screen shows it.
    double dx = 0, dy = 0;
    // The table's direction can be used here because the only row that replaces it is not drawn
    // and has already been skipped.
    screenOf(camera, {c.point.x + c.direction.x, c.point.y + c.direction.y, c.point.z + c.direction.z}, &dx, &dy);
    // A zero cross product puts the shaft on the projected direction's line; the positive dot
    // product after it rules out an arrow pointing backwards.
    EXPECT_NEAR(((x[1] - x[0]) * (dy - py) - (y[1] - y[0]) * (dx - px)), 0.0, 1e-6);
    EXPECT_GT((x[1] - x[0]) * (dx - px) + (y[1] - y[0]) * (dy - py), 0.0);
    for (int h : {2, 4}) {
      EXPECT_EQ(s[h].x, s[1].x);
      const double hx = x[h + 1] - x[h], hy = y[h + 1] - y[h];
      EXPECT_NEAR(std::hypot(hx, hy), 10.0, 1e-6);
      // 45 degrees back from the shaft's direction.
      const double cosine = -(hx * (x[1] - x[0]) + hy * (y[1] - y[0])) / (10.0 * shaft);
      EXPECT_NEAR(cosine, std::cos(M_PI / 4), 1e-9);
    }
    // One head on either side.
    const double side2 = (x[1] - x[0]) * (y[3] - y[0]) - (y[1] - y[0]) * (x[3] - x[0]);
    const double side4 = (x[1] - x[0]) * (y[5] - y[0]) - (y[1] - y[0]) * (x[5] - x[0]);
    // Each value is the cross product of the shaft with the line from its start to a head's end,
    // so its sign tells the side. Opposite signs make the product negative.
    EXPECT_LT(side2 * side4, 0.0);
    // All in the eye plane.
    const Point3 n = camera.GetViewNormal(), e = camera.eye;
    for (const Point3 &p : s) EXPECT_NEAR((p.x - e.x) * n.x + (p.y - e.y) * n.y + (p.z - e.z) * n.z, 0.0, 1e-9);
  }
}

}  // namespace
