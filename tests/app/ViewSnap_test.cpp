// Cursor snapping: grid nodes, coordinate-system origins, the ortho constraint and object
// points, and which one wins by window distance.
#include "app/ViewSnap.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/view_camera.h"
#include "model/CPlaneGrid.h"

using testsupport::pixelCamera;

namespace {

struct FakeQueries : SnapQueries {
  std::optional<Point3> own, last, object, move;
  int objectKind = 2;
  std::vector<Point3> origins;
  int objectAsks = 0;
  bool InteractorPoint(Point3 *out) override { return own && (*out = *own, true); }
  bool LastInputPoint(Point3 *out) override { return last && (*out = *last, true); }
  bool NearestObjectPoint(int, WindowPoint, const Point3 &, Point3 *out, int *kind) override {
    ++objectAsks;
    if (!object) return false;
    *out = *object;
    *kind = objectKind;
    return true;
  }
  bool NearestToolpathMove(WindowPoint, Point3 *out) override { return move && (*out = *move, true); }
  std::vector<Point3> Origins() override { return origins; }
};

// The window point of model (x, y) in the pixel camera.
WindowPoint at(double x, double y) { return viewWorldToWindow(pixelCamera(), {x, y, 0}); }

}  // namespace

TEST(ViewSnap, ChoosesBetweenGridOriginOrthoAndObjects) {
  CPlaneGrid grid;
  grid.m_spacing = 10;
  const struct {
    const char *name;
    bool allowed;
    int snap, osnap;
    Point3 cursor;
    std::optional<Point3> object, last, own;
    std::vector<Point3> origins;
    Point3 expected;
    int snapKind, osnapKind;
  } cases[] = {
      {"not allowed: the projected point", false, 1, 1, {12, 13, 0}, Point3{12, 14, 0}, {}, {}, {}, {12, 13, 0}, 0, 0},
      {"no switches", true, 0, 0, {12, 13, 0}, {}, {}, {}, {}, {12, 13, 0}, 0, 0},
      {"grid node", true, 1, 0, {12, 13, 0}, {}, {}, {}, {}, {10, 10, 0}, 1, 0},
      {"grid node however far", true, 1, 0, {15, 15, 0}, {}, {}, {}, {}, {20, 20, 0}, 1, 0},
      {"origin nearer than the node", true, 5, 0, {13, 13, 0}, {}, {}, {}, {{14, 14, 0}}, {14, 14, 0}, 4, 0},
      {"origin 5 pixels off is too far", true, 4, 0, {13, 13, 0}, {}, {}, {}, {{18, 13, 0}}, {13, 13, 0}, 0, 0},
      {"ortho from the last point", true, 2, 0, {40, 3, 0}, {}, Point3{0, 0, 0}, {}, {}, {40, 0, 0}, 2, 0},
      {"object within 15 pixels", true, 0, 2, {12, 13, 0}, Point3{20, 20, 0}, {}, {}, {}, {20, 20, 0}, 0, 2},
      {"object 15 pixels off is too far", true, 0, 2, {0, 0, 0}, Point3{15, 0, 0}, {}, {}, {}, {0, 0, 0}, 0, 0},
      {"grid node nearer than the object", true, 1, 2, {12, 12, 0}, Point3{20, 20, 0}, {}, {}, {}, {10, 10, 0}, 1, 0},
      {"object nearer than the node", true, 1, 2, {15, 15, 0}, Point3{16, 17, 0}, {}, {}, {}, {16, 17, 0}, 0, 2},
      {"equal distances go to the object", true, 1, 2, {13, 13, 0}, Point3{16, 16, 0}, {}, {}, {}, {16, 16, 0}, 0, 2},
      {"the interactor's own point", true, 0, 0, {12, 13, 0}, {}, {}, Point3{11, 11, 0}, {}, {11, 11, 0}, 0, 1},
  };
  for (const auto &c : cases) {
    FakeQueries q;
    q.object = c.object;
    q.last = c.last;
    q.own = c.own;
    q.origins = c.origins;
    SnapRequest request{c.allowed, c.snap, c.osnap};
    SnapResult r;
    const WindowPoint cursor = at(c.cursor.x, c.cursor.y);
    viewGetSnapPoint(pixelCamera(), grid, cursor, request, &q, &r);
    EXPECT_NEAR(r.point.x, c.expected.x, 1e-6) << c.name;
    EXPECT_NEAR(r.point.y, c.expected.y, 1e-6) << c.name;
    EXPECT_NEAR(r.point.z, 0.0, 1e-6) << c.name;
    EXPECT_EQ(r.snapKind, c.snapKind) << c.name;
    EXPECT_EQ(r.osnapKind, c.osnapKind) << c.name;
    const WindowPoint w = at(c.expected.x, c.expected.y);
    EXPECT_EQ(r.window.x, w.x) << c.name;
    EXPECT_EQ(r.window.y, w.y) << c.name;
    if (c.osnap == 0) {
      EXPECT_EQ(q.objectAsks, 0) << c.name;
    }
  }
}

TEST(ViewSnap, ToolpathMovesOnlyWithTheEndPointSwitch) {
  CPlaneGrid grid;
  FakeQueries q;
  q.move = Point3{3, 4, 0};
  SnapResult r;
  viewGetSnapPoint(pixelCamera(), grid, at(0, 0), SnapRequest{true, 0, 2}, &q, &r);
  EXPECT_EQ(r.osnapKind, 0);
  viewGetSnapPoint(pixelCamera(), grid, at(0, 0), SnapRequest{true, 0, 1}, &q, &r);
  EXPECT_EQ(r.osnapKind, 1);
  EXPECT_NEAR(r.point.x, 3, 1e-9);
}

TEST(ViewSnap, CursorOfTheResult) {
  const struct {
    int snap, osnap, cursor;
  } cases[] = {{1, 0, 166}, {2, 0, 167}, {4, 0, 168}, {0, 1, 161}, {0, 2, 162},
               {0, 4, 165}, {0, 16, 163}, {0, 32, 164}, {0, 8, 0}, {0, 0, 0}};
  for (const auto &c : cases) EXPECT_EQ(viewSnapCursor(c.snap, c.osnap), c.cursor) << c.snap << "/" << c.osnap;
}
