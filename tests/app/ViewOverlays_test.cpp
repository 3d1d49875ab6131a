// The toolpath highlight and the tool cursor as the view's hints drive them.
#include "app/KeltView.h"
#include "app/ViewOverlays.h"
#include "model/CViewInteractor.h"
#include "support/cls_build.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::clsRecords;

struct Toolpath {
  ClsList *list = nullptr;
  Toolpath() {
    EXPECT_EQ(clsCreate(&list), 0);
    const Point3 p0{0, 0, 0}, p1{10, 0, 0}, p2{10, 10, 0}, p3{0, 10, 5};
    const Point3 axis{0, 0, 1}, centre{5, 5, 0};
    clsAddMove(FEED_TRANSFER, &p0, list);   // a feed mark, then its point
    clsAddPoint(&p1, list);
    clsAddArc(&centre, &axis, 5, list);   // no position of its own
    clsAddPointWithAxis(&p2, &axis, list);
    clsAddPoint(&p3, list);
  }
  ~Toolpath() { clsFree(&list); }
  // The n-th record that has a position.
  const ClsRecord *point(int n) const {
    for (ClsRecord *r : clsRecords(list))
      if (testsupport::clsIsPoint(r) && n-- == 0) return r;
    return nullptr;
  }
  const ClsRecord *arc() const {
    for (ClsRecord *r : clsRecords(list))
      if (r->type == CLS_CIRCLE) return r;
    return nullptr;
  }
};

std::string text(const std::vector<Point3> &line) {
  std::string s;
  for (const Point3 &p : line) s += "(" + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)) + " " +
                                    std::to_string(int(p.z)) + ")";
  return s;
}

TEST(HighlightSpans, RunThroughThePointRecordsBetweenTheirEnds) {
  Toolpath path;
  ASSERT_NE(path.point(3), nullptr);
  ASSERT_NE(path.arc(), nullptr);
  const struct {
    const char *name;
    HighlightEntry a, b;
    const char *line;
  } cases[] = {
      {"one record: a straight line", {path.point(1), {2, 0, 0}}, {path.point(1), {8, 0, 0}}, "(2 0 0)(8 0 0)"},
      {"next record", {path.point(1), {5, 0, 0}}, {path.point(2), {10, 4, 0}}, "(5 0 0)(10 10 0)(10 4 0)"},
      {"arcs add no point", {path.point(0), {0, 0, 0}}, {path.point(2), {10, 6, 0}},
       "(0 0 0)(10 0 0)(10 10 0)(10 6 0)"},
      {"from an arc", {path.arc(), {9, 4, 0}}, {path.point(3), {1, 10, 4}}, "(9 4 0)(10 10 0)(0 10 5)(1 10 4)"},
      {"b never comes: the walk stops at a again", {path.point(1), {5, 0, 0}}, {nullptr, {7, 7, 7}},
       "(5 0 0)(10 10 0)(0 10 5)(0 0 0)(7 7 7)"},
  };
  for (const auto &c : cases) {
    std::vector<Point3> line;
    highlightSpanPolyline(c.a, c.b, &line);
    EXPECT_EQ(text(line), c.line) << c.name;
  }
}

TEST(HighlightSpans, PairsOfEntriesAreSpansWhileShown) {
  Toolpath path;
  const std::vector<HighlightEntry> three = {
      {path.point(1), {1, 0, 0}}, {path.point(1), {2, 0, 0}}, {path.point(2), {10, 1, 0}}};
  CHighlightOverlay overlay;
  EXPECT_TRUE(overlay.Spans().empty());
  overlay.Draw(&three);
  ASSERT_EQ(overlay.Spans().size(), 1u);   // the odd last entry is no span
  overlay.Draw(nullptr);                     // emptied but shown: nothing to draw
  EXPECT_EQ(overlay.shown, 1);
  EXPECT_TRUE(overlay.Spans().empty());
  overlay.Draw(&three);
  overlay.shown = 0;
  EXPECT_TRUE(overlay.Spans().empty());
}

TEST(ViewOverlayHints, TheToolpathEditorsHintsMoveAndHideTheOverlays) {
  Toolpath path;
  CKeltView view;
  ToolRef tool{};
  const std::vector<HighlightEntry> span = {{path.point(1), {1, 0, 0}}, {path.point(2), {10, 1, 0}}};
  ToolCursorMove move{{1, 2, 3}, {0, 0, 1}};
  ToolCursorMove flat{{4, 5, 6}, {0, 0, 0}};
  struct Step {
    const char *name;
    int hint;
    void *data;
    bool enable;        // the editor takes an operation with a tool before the hint
    bool toolShown;
    double x;           // tool position after the hint
    bool axis;
    size_t spans;
  };
  const Step steps[] = {
      {"disabled cursor ignores a move", 10, &move, false, false, 0, false, 0},
      {"move shows the tool", 10, &move, true, true, 1, true, 0},
      {"no data: stays where it was", 10, nullptr, true, true, 1, true, 0},
      {"all-zero axis is no axis", 10, &flat, true, true, 4, false, 0},
      {"spans come with hint 13", 13, const_cast<std::vector<HighlightEntry> *>(&span), true, true, 4, false, 1},
      {"focus hides the tool, keeps the spans", 11, nullptr, true, false, 4, false, 1},
      {"back on the next move", 10, &move, true, true, 1, true, 1},
      {"a new toolpath hides both", 12, nullptr, true, false, 1, true, 0},
      {"hint 13 without a list shows nothing", 13, nullptr, true, false, 1, true, 0},
  };
  for (const Step &st : steps) {
    if (st.enable) view.ToolCursor().tool = &tool;
    view.Update(st.hint, st.data);
    EXPECT_EQ(view.ToolCursor().Visible(), st.toolShown) << st.name;
    EXPECT_EQ(view.ToolCursor().position.x, st.x) << st.name;
    EXPECT_EQ(view.ToolCursor().Axis() != nullptr, st.axis) << st.name;
    EXPECT_EQ(view.Highlight().Spans().size(), st.spans) << st.name;
  }
  view.ToolCursor().Clear();
  view.Update(10, &move);
  EXPECT_FALSE(view.ToolCursor().Visible());
}

TEST(ViewOverlayHints, ZLevelHighlightFollowsTheActiveOperation) {
  CKeltView view;
  Mop *op = reinterpret_cast<Mop *>(&view);   // only compared, never read
  view.Scene().activeOperation = op;
  int level = 3;
  view.Update(19, &level);
  EXPECT_EQ(view.HighlightOperation(), op);
  EXPECT_EQ(view.HighlightLevel(), 3);
  view.Update(19, nullptr);   // the dialog closed
  EXPECT_EQ(view.HighlightOperation(), nullptr);
  EXPECT_EQ(view.HighlightLevel(), -1);
}

TEST(ViewKeys, CommandBarKeysAndWheel) {
  CKeltView view;
  view.ViewPort().Init(VIEWPORT_TOP, 400, 300);
  struct Step {
    int hint, key;
    bool shift, ctrl;
  } steps[] = {{1001, 16, true, false}, {1001, 17, true, true}, {1002, 16, false, true},
               {1001, 65, false, true}, {1002, 17, false, false}};
  for (const Step &st : steps) {
    int key = st.key;
    view.Update(st.hint, &key);
    EXPECT_EQ(view.IsShiftDown(), st.shift) << st.hint << " " << st.key;
    EXPECT_EQ(view.IsCtrlDown(), st.ctrl) << st.hint << " " << st.key;
  }
  // Wheel: one step per turn whatever its size; 0 zooms out. Without a window the centre stays.
  const struct {
    int delta;
    double factor;
  } turns[] = {{120, 1.1}, {1, 1.1}, {0, 0.9}, {-480, 0.9}};
  for (const auto &t : turns) {
    const double before = view.ViewPort().xMax - view.ViewPort().xMin;
    const Point3 centre = view.ViewPort().ScreenToWorld(200, 150);
    int delta = t.delta;
    view.Update(1003, &delta);
    EXPECT_NEAR(before / (view.ViewPort().xMax - view.ViewPort().xMin), t.factor, 1e-9) << t.delta;
    const Point3 after = view.ViewPort().ScreenToWorld(200, 150);
    EXPECT_NEAR(after.x, centre.x, 1e-9);
    EXPECT_NEAR(after.y, centre.y, 1e-9);
  }
}

// An interactor that counts Enter and tells when it goes.
struct CountingInteractor : CViewInteractor {
  int *returns, *gone;
  CountingInteractor(int *r, int *g) : returns(r), gone(g) {}
  ~CountingInteractor() override { ++*gone; }
  void OnReturn() override { ++*returns; }
};

TEST(ViewKeys, EnterAndEscapeReachTheActiveInteractor) {
  CKeltView view;
  CInteractorSlot slot;
  int returns = 0, gone = 0;
  int enter = 13, escape = 27, a = 65;
  view.Update(1001, &enter);   // nothing active: nothing happens
  slot.SetActiveCommand(new CountingInteractor(&returns, &gone));
  view.Update(1001, &enter);
  view.Update(1002, &enter);   // key up: nothing
  view.Update(1001, &a);
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(gone, 0);
  view.Update(1001, &escape);
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(slot.GetActive(), nullptr);
  view.Update(1001, &escape);
  EXPECT_EQ(gone, 1);
}

TEST(ViewKeys, WheelKeepsTheModelPointUnderTheCursor) {
  CKeltView view;
  view.ViewPort().Init(VIEWPORT_ISO, 400, 300);
  const int cursors[][2] = {{0, 0}, {399, 10}, {57, 299}, {200, 150}};
  for (const auto &c : cursors) {
    // Window y counts down from the top edge.
    const Point3 under = view.ViewPort().ScreenToWorld(c[0], 300 - c[1]);
    view.OnWheelZoom(120, c[0], c[1]);
    const Point3 after = view.ViewPort().ScreenToWorld(c[0], 300 - c[1]);
    EXPECT_NEAR(after.x, under.x, 1e-6) << c[0] << "," << c[1];
    EXPECT_NEAR(after.y, under.y, 1e-6) << c[0] << "," << c[1];
    EXPECT_NEAR(after.z, under.z, 1e-6) << c[0] << "," << c[1];
  }
}

}  // namespace
