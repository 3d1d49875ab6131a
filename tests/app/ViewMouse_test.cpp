// The view's commands and mouse, wheel and key input driven by scripted events against a fake
// view and a fake interactor: click or hold of the right button, the modifier drags, the zoom
// box in two clicks, the wheel, the snap marker and what reaches the interactor.
#include "app/ViewMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/view_camera.h"
#include "model/CPlaneGrid.h"
#include "model/CViewInteractor.h"

using testsupport::pixelCamera;

namespace {

struct FakeInteractor : CInputInteractor {
  int kind = INTERACTOR_COMMAND;
  bool feedback = true;
  int picked = 0;
  std::vector<std::string> calls;
  Point3 lastPoint{};
  int GetKind() const override { return kind; }
  bool HasFeedback() const override { return feedback; }
  int GetPickedCount() const override { return picked; }
  void OnLButtonDown(ModelView *, int, int, const Point3 &p) override {
    calls.push_back("left");
    lastPoint = p;
  }
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { calls.push_back("right"); }
  void OnMouseMove(ModelView *, int, int, const Point3 &p) override {
    calls.push_back("move");
    lastPoint = p;
  }
  void OnReturn() override { calls.push_back("return"); }
  void Destroy() override { calls.push_back("destroy"); }
};

struct FakeView : ViewMouseHost {
  CViewPort camera = pixelCamera();
  bool mainFrame = true, busy = false, redrawAfterDrag = false;
  CViewInteractor *interactor = nullptr;
  CPlaneGrid plane;
  int redraws = 0, captures = 0, releases = 0, timerStarts = 0, timerKills = 0, timerMs = 0;
  int menus = 0, deletes = 0, restores = 0, fits = 0;
  std::vector<std::string> zoomBox;
  std::vector<WindowPoint> markerToggles;
  std::string position;
  int cursor = 0;

  CViewPort &Camera() override { return camera; }
  bool HasMainFrame() const override { return mainFrame; }
  bool IsBusy() const override { return busy; }
  CViewInteractor *ActiveInteractor() const override { return interactor; }
  ModelView *InteractorView() override { return nullptr; }
  void Snap(WindowPoint at, SnapResult *out) override {
    // Snaps to whole model units.
    const Point3 p = viewWindowToWorld(camera, at.x, at.y);
    out->point = {std::round(p.x), std::round(p.y), 0};
    out->window = viewWorldToWindow(camera, out->point);
    out->snapKind = 1;
  }
  Point3 SceneCentre() override { return {0, 0, 0}; }
  const CPlaneGrid *ConstructionPlane() override { return &plane; }
  void ComputeSceneBox() override {
    ++fits;
    camera.sceneCentre = {0, 0, 0};
    camera.sceneRadius = 10;
  }
  void SetProjection() override {}
  void SetModelView() override {}
  void Redraw() override { ++redraws; }
  void CaptureMouse() override { ++captures; }
  void ReleaseMouse() override { ++releases; }
  void StartHoldTimer(int ms) override {
    ++timerStarts;
    timerMs = ms;
  }
  void KillHoldTimer() override { ++timerKills; }
  void SetSnapCursor(int id) override { cursor = id; }
  void ShowCursorPosition(const std::string &text) override { position = text; }
  void ToggleSnapMarker(WindowPoint at) override { markerToggles.push_back(at); }
  void RestoreSelectionMode() override { ++restores; }
  void ZoomBoxBegin(WindowPoint) override { zoomBox.push_back("begin"); }
  void ZoomBoxDrag(WindowPoint) override { zoomBox.push_back("drag"); }
  void ZoomBoxEnd(WindowPoint) override { zoomBox.push_back("end"); }
  void ZoomBoxCancel() override { zoomBox.push_back("cancel"); }
  bool RedrawAfterDrag() const override { return redrawAfterDrag; }
  void ContextMenu(WindowPoint) override { ++menus; }
  void DeleteSelection() override { ++deletes; }
};

double windowWidth(const CViewPort &c) { return c.xMax - c.xMin; }
bool sameFrame(const CViewPort &a, const CViewPort &b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(a.frame.m[i][j] - b.frame.m[i][j]) > 1e-12) return false;
  return true;
}

}  // namespace

TEST(ViewMouse, RightClickOpensTheMenuAndAHoldDrags) {
  const struct {
    const char *name;
    bool hold;
    int modifier;   // 0, VIEW_KEY_CTRL or VIEW_KEY_SHIFT
    int mode;       // the drag mode the hold starts
  } cases[] = {
      {"click", false, 0, -1},
      {"hold rotates", true, 0, ID_VIEW_DYNAMIC_ROTATE},
      {"hold with Ctrl zooms", true, VIEW_KEY_CTRL, ID_VIEW_DYNAMIC_ZOOM},
      {"hold with Shift pans", true, VIEW_KEY_SHIFT, ID_VIEW_PAN},
  };
  for (const auto &c : cases) {
    FakeView view;
    ViewMouse mouse(&view);
    if (c.modifier) mouse.KeyDown(c.modifier);
    mouse.RButtonDown(100, 50);
    EXPECT_EQ(view.timerStarts, 1) << c.name;
    EXPECT_EQ(view.timerMs, 175) << c.name;
    EXPECT_TRUE(mouse.ContextMenuPending()) << c.name;
    if (c.hold) {
      mouse.HoldTimer();
      EXPECT_EQ(mouse.ViewMode(), c.mode) << c.name;
      EXPECT_TRUE(mouse.Dragging()) << c.name;
      EXPECT_FALSE(mouse.ContextMenuPending()) << c.name;
      if (c.modifier) {
        EXPECT_FALSE(c.modifier == VIEW_KEY_CTRL ? mouse.CtrlDown() : mouse.ShiftDown()) << c.name;
      }
      const CViewPort before = view.camera;
      mouse.MouseMove(140, 20);
      // Each drag changes the camera.
      const bool moved = !sameFrame(before, view.camera) || windowWidth(before) != windowWidth(view.camera) ||
                         before.eye.x != view.camera.eye.x || before.eye.y != view.camera.eye.y;
      EXPECT_TRUE(moved) << c.name;
    }
    const int redraws = view.redraws;
    mouse.RButtonUp(140, 20);
    EXPECT_EQ(view.menus, c.hold ? 0 : 1) << c.name;
    EXPECT_EQ(view.redraws, redraws + (c.hold ? 1 : 0)) << c.name;
    EXPECT_EQ(mouse.ViewMode(), -1) << c.name;
    EXPECT_FALSE(mouse.Dragging()) << c.name;
    EXPECT_EQ(view.captures, view.releases) << c.name;
    // A timer that fires after the release starts nothing.
    mouse.HoldTimer();
    EXPECT_EQ(mouse.ViewMode(), -1) << c.name;
  }
}

TEST(ViewMouse, RightButtonReachesTheInteractor) {
  const struct {
    const char *name;
    int kind, picked;
    bool busy;
    bool reaches;
  } cases[] = {
      {"command", INTERACTOR_COMMAND, 0, false, true},
      {"selection picker with picks", INTERACTOR_SELECTION_PICKER, 2, false, true},
      {"selection picker without picks", INTERACTOR_SELECTION_PICKER, 0, false, false},
      {"busy", INTERACTOR_COMMAND, 0, true, false},
  };
  for (const auto &c : cases) {
    FakeView view;
    FakeInteractor i;
    i.kind = c.kind;
    i.picked = c.picked;
    view.interactor = &i;
    view.busy = c.busy;
    ViewMouse mouse(&view);
    mouse.RButtonDown(10, 10);
    EXPECT_EQ(i.calls.size(), c.reaches ? 1u : 0u) << c.name;
    EXPECT_EQ(view.timerStarts, c.reaches ? 0 : 1) << c.name;
  }
}

TEST(ViewMouse, ZoomBoxTakesTwoClicks) {
  FakeView view;
  ViewMouse mouse(&view);
  ASSERT_TRUE(mouse.Command(ID_VIEW_ZOOM_BOX));
  EXPECT_EQ(mouse.CursorId(), 142);
  EXPECT_TRUE(mouse.IsChecked(ID_VIEW_ZOOM_BOX));
  mouse.LButtonDown(60, 30);   // model (-40, 20)
  EXPECT_TRUE(mouse.ZoomBoxStarted());
  mouse.MouseMove(90, 60);
  mouse.LButtonDown(100, 70);   // model (0, -20)
  EXPECT_FALSE(mouse.ZoomBoxStarted());
  EXPECT_EQ(view.zoomBox, (std::vector<std::string>{"cancel", "begin", "drag", "end"}));
  // The window now spans the box (40 by 40 model units) and no more than its aspect needs.
  const CViewPort &c = view.camera;
  for (const Point3 &p : {Point3{-40, 20, 0}, Point3{0, -20, 0}}) {
    const WindowPoint w = viewWorldToWindow(c, p);
    EXPECT_GE(w.x, -1);
    EXPECT_LE(w.x, c.width + 1);
    EXPECT_GE(w.y, -1);
    EXPECT_LE(w.y, c.height + 1);
  }
  EXPECT_LT(c.yMax - c.yMin, 41.0);
  EXPECT_EQ(mouse.ViewMode(), ID_VIEW_ZOOM_BOX);   // the mode stays for the next box
  // A right click cancels a started box and ends the mode.
  mouse.LButtonDown(10, 10);
  mouse.RButtonDown(20, 20);
  EXPECT_EQ(view.zoomBox.back(), "cancel");
  EXPECT_EQ(mouse.ViewMode(), -1);
  EXPECT_FALSE(mouse.ZoomBoxStarted());
}

TEST(ViewMouse, WheelZoomsAboutTheCursor) {
  const struct {
    int delta;
    double widthFactor;
  } cases[] = {{120, 1 / 1.1}, {-120, 1 / 0.9}, {0, 1 / 0.9}, {1, 1 / 1.1}};
  for (const auto &c : cases) {
    FakeView view;
    ViewMouse mouse(&view);
    const Point3 under = viewWindowToWorld(view.camera, 30, 80);
    const double width = windowWidth(view.camera);
    mouse.Wheel(c.delta, 30, 80);
    EXPECT_NEAR(windowWidth(view.camera), width * c.widthFactor, 1e-9) << c.delta;
    const Point3 after = viewWindowToWorld(view.camera, 30, 80);
    EXPECT_NEAR(after.x, under.x, 1e-9) << c.delta;
    EXPECT_NEAR(after.y, under.y, 1e-9) << c.delta;
    EXPECT_EQ(view.redraws, 1) << c.delta;
  }
}

TEST(ViewMouse, DragThresholds) {
  // Rotate about Z: less than a ninetieth of the width per move does not rotate.
  {
    FakeView view;
    ViewMouse mouse(&view);
    mouse.Command(ID_VIEW_ROTATE_ABOUT_Z);
    mouse.LButtonDown(100, 50);
    EXPECT_EQ(view.captures, 1);
    const CViewPort before = view.camera;
    mouse.MouseMove(98, 50);   // 2 of 200 pixels: 0.9 degrees
    mouse.MouseMove(96, 50);
    EXPECT_TRUE(sameFrame(before, view.camera));
    mouse.MouseMove(90, 50);   // 6 pixels: 2.7 degrees
    EXPECT_FALSE(sameFrame(before, view.camera));
    mouse.LButtonUp(90, 50);
    EXPECT_EQ(view.releases, 1);
    EXPECT_EQ(mouse.ViewMode(), ID_VIEW_ROTATE_ABOUT_Z);
  }
  // Dynamic zoom: a downward move of 99 percent of the height or more is ignored.
  {
    FakeView view;
    ViewMouse mouse(&view);
    mouse.Command(ID_VIEW_DYNAMIC_ZOOM);
    mouse.LButtonDown(10, 0);
    const double width = windowWidth(view.camera);
    mouse.MouseMove(10, 99);
    EXPECT_EQ(windowWidth(view.camera), width);
    mouse.MouseMove(10, 49);   // up by half the height: factor 1.5
    EXPECT_NEAR(windowWidth(view.camera), width / 1.5, 1e-9);
  }
}

TEST(ViewMouse, LeftButtonAndMovesReachTheInteractor) {
  FakeView view;
  FakeInteractor i;
  view.interactor = &i;
  ViewMouse mouse(&view);
  mouse.MouseMove(112, 37);   // model (12, 13)
  EXPECT_EQ(i.calls, std::vector<std::string>{"move"});
  EXPECT_EQ(view.position, "12.000,13.000,0.000");
  EXPECT_EQ(view.cursor, 166);
  ASSERT_EQ(view.markerToggles.size(), 1u);
  EXPECT_TRUE(mouse.SnapMarkerShown());
  mouse.MouseMove(112, 37);   // the same position: dropped
  EXPECT_EQ(i.calls.size(), 1u);
  mouse.MouseMove(130, 37);
  // The old marker is erased and the new one drawn.
  ASSERT_EQ(view.markerToggles.size(), 3u);
  EXPECT_EQ(view.markerToggles[1].x, view.markerToggles[0].x);
  EXPECT_EQ(view.markerToggles[2].x, 130);
  mouse.LButtonDown(130, 37);
  // The marker goes before the click reaches the interactor.
  EXPECT_EQ(view.markerToggles.size(), 4u);
  EXPECT_FALSE(mouse.SnapMarkerShown());
  EXPECT_EQ(i.calls.back(), "left");
  EXPECT_EQ(i.lastPoint.x, 30.0);
  EXPECT_EQ(view.captures, 0);
  // Outside the window and while busy nothing reaches it.
  const size_t calls = i.calls.size();
  mouse.MouseMove(250, 10);
  view.busy = true;
  mouse.MouseMove(20, 20);
  mouse.LButtonDown(20, 20);
  EXPECT_EQ(i.calls.size(), calls);
  EXPECT_EQ(view.position, "-80.000,30.000,0.000");   // the position shows even while busy
  // A selection picker shows no marker.
  view.busy = false;
  FakeInteractor picker;
  picker.kind = INTERACTOR_SELECTION_PICKER;
  view.interactor = &picker;
  view.markerToggles.clear();
  mouse.MouseMove(40, 40);
  EXPECT_TRUE(view.markerToggles.empty());
  EXPECT_EQ(picker.calls, std::vector<std::string>{"move"});
  // Without the main frame the buttons do nothing.
  view.mainFrame = false;
  mouse.LButtonDown(40, 40);
  EXPECT_EQ(picker.calls.size(), 1u);
}

TEST(ViewMouse, KeysAndEscape) {
  FakeView view;
  FakeInteractor i;
  view.interactor = &i;
  ViewMouse mouse(&view);
  mouse.KeyDown(VIEW_KEY_DELETE);   // not the selection picker: nothing
  EXPECT_EQ(view.deletes, 0);
  i.kind = INTERACTOR_SELECTION_PICKER;
  mouse.KeyDown(VIEW_KEY_DELETE);
  EXPECT_EQ(view.deletes, 1);
  mouse.KeyDown(VIEW_KEY_ENTER);
  EXPECT_EQ(i.calls.back(), "return");
  mouse.KeyDown(VIEW_KEY_SHIFT);
  mouse.KeyDown(VIEW_KEY_CTRL);
  EXPECT_TRUE(mouse.ShiftDown() && mouse.CtrlDown());
  mouse.KeyUp(VIEW_KEY_SHIFT);
  EXPECT_FALSE(mouse.ShiftDown());
  EXPECT_TRUE(mouse.CtrlDown());
  // Escape ends a view mode first, then the interactor.
  mouse.Command(ID_VIEW_PAN);
  mouse.LButtonDown(10, 10);
  EXPECT_TRUE(mouse.Dragging());
  mouse.Command(ID_VIEW_ESCAPE);
  EXPECT_EQ(mouse.ViewMode(), -1);
  EXPECT_FALSE(mouse.Dragging());
  EXPECT_EQ(view.releases, 1);
  EXPECT_NE(i.calls.back(), "destroy");
  mouse.EndInteraction();
  EXPECT_EQ(i.calls.back(), "destroy");
}

TEST(ViewMouse, CommandsAndModes) {
  FakeView view;
  ViewMouse mouse(&view);
  // Zoom in and out by command halve and double the window.
  const double width = windowWidth(view.camera);
  mouse.Command(ID_VIEW_ZOOM_IN);
  EXPECT_NEAR(windowWidth(view.camera), width / 2, 1e-9);
  mouse.Command(ID_VIEW_ZOOM_OUT);
  EXPECT_NEAR(windowWidth(view.camera), width, 1e-9);
  // A mode ends with any other camera command; without an interactor the selection mode
  // comes back.
  mouse.Command(ID_VIEW_DYNAMIC_ROTATE);
  EXPECT_EQ(mouse.CursorId(), 144);
  const int restores = view.restores;
  mouse.Command(ID_VIEW_FIT);
  EXPECT_EQ(mouse.ViewMode(), -1);
  EXPECT_EQ(mouse.CursorId(), -1);
  EXPECT_GT(view.restores, restores);
  // Front and Right give the same camera.
  mouse.Command(ID_VIEW_FRONT);
  const CViewPort front = view.camera;
  mouse.Command(ID_VIEW_RIGHT);
  EXPECT_TRUE(sameFrame(front, view.camera));
  // Rotate-axis and clockwise commands change only state and marks.
  const CViewPort before = view.camera;
  mouse.Command(ID_VIEW_ROTATE_X);
  EXPECT_TRUE(mouse.IsChecked(ID_VIEW_ROTATE_X));
  EXPECT_FALSE(mouse.IsChecked(ID_VIEW_ROTATE_Z));
  mouse.Command(ID_VIEW_ROTATE_CW);
  EXPECT_EQ(mouse.ViewMode(), ID_VIEW_ROTATE_CW);
  EXPECT_TRUE(mouse.Dragging());
  mouse.Command(ID_VIEW_ROTATE_Y);   // a clockwise mode keeps running
  EXPECT_EQ(mouse.ViewMode(), ID_VIEW_ROTATE_CW);
  mouse.MouseMove(20, 20);
  mouse.MouseMove(80, 60);
  EXPECT_TRUE(sameFrame(before, view.camera));
  EXPECT_EQ(view.camera.eye.x, before.eye.x);
  mouse.Command(ID_VIEW_ROTATE_CW);   // again: off
  EXPECT_EQ(mouse.ViewMode(), -1);
  EXPECT_FALSE(mouse.Command(12345));
}

TEST(ViewMouse, ViewToConstructionPlaneLooksAlongItsNormal) {
  FakeView view;
  const double zx[12] = {0, 5, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0};   // the XZ plane at Y = 5
  view.plane.SetFrame(zx);
  ViewMouse mouse(&view);
  mouse.Command(ID_VIEW_TO_CPLANE);
  const Point3 d = view.camera.GetViewDirection();   // from the target to the eye
  EXPECT_NEAR(d.y, 1.0, 1e-12);
  EXPECT_NEAR(view.camera.eye.y, 15.0, 1e-9);
  // Up is Z x X of the plane: the plane's X axis is world Z, so up is world X.
  EXPECT_NEAR(view.camera.up.x, 1.0, 1e-12);
}

TEST(ViewMouse, ContextChoice) {
  EXPECT_EQ(viewContextChoice(true, true, true), CONTEXT_EDIT_MENU);
  EXPECT_EQ(viewContextChoice(false, true, true), CONTEXT_RECALL);
  EXPECT_EQ(viewContextChoice(false, false, true), CONTEXT_SELECT_MENU);
  EXPECT_EQ(viewContextChoice(false, true, false), CONTEXT_SELECT_MENU);
}
