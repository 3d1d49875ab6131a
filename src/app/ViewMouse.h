#pragma once
// The view's commands and its mouse, wheel and key input as a state machine: camera commands and
// view modes, drags (pan, rotate, zoom, rotate about Z), the zoom box, the right button's click
// or hold, the snapped cursor and the calls of the active interactor. It owns no window: the view
// implements ViewMouseHost and feeds it the events; tests feed it scripted events.

#include <string>

#include "app/ViewSnap.h"
#include "app/vwport.h"

class CViewInteractor;
class CPlaneGrid;
class ModelView;

// Commands the view handles itself.
enum : int {
  ID_VIEW_ZOOM_IN = 32774,
  ID_VIEW_ZOOM_OUT = 32775,
  ID_VIEW_PAN = 32776,
  ID_VIEW_CENTER = 32777,
  ID_VIEW_FIT = 32778,
  ID_VIEW_REPAINT = 32779,
  ID_VIEW_ROTATE_X = 32781,
  ID_VIEW_ROTATE_Y = 32782,
  ID_VIEW_ROTATE_Z = 32783,
  ID_VIEW_ROTATE_CW = 32784,
  ID_VIEW_ROTATE_CCW = 32785,
  ID_VIEW_TOP = 32786,
  ID_VIEW_FRONT = 32787,
  ID_VIEW_LEFT = 32788,
  ID_VIEW_ISO = 32789,
  ID_VIEW_ZOOM_BOX = 32790,
  ID_VIEW_DYNAMIC_ROTATE = 32842,
  ID_VIEW_DYNAMIC_ZOOM = 32844,
  ID_VIEW_RIGHT = 32846,
  ID_VIEW_ROTATE_ABOUT_Z = 32849,
  ID_VIEW_TO_CPLANE = 33256,
  ID_VIEW_ESCAPE = 32880,
};

// Virtual key codes the view reacts to.
enum : int {
  VIEW_KEY_ENTER = 13,
  VIEW_KEY_SHIFT = 16,
  VIEW_KEY_CTRL = 17,
  VIEW_KEY_ESCAPE = 27,
  VIEW_KEY_DELETE = 46,
};

// The right button's hold time before a drag starts instead of a menu.
constexpr int kRightHoldMilliseconds = 175;
constexpr int kRightHoldTimerId = 102;
// Cursor resource when none is given.
constexpr int kDefaultCursor = 131;

// What a right click without a drag opens.
enum ContextChoice : int {
  CONTEXT_EDIT_MENU = 1,    // selected curves or surfaces
  CONTEXT_RECALL = 2,       // the command history's recall command starts again
  CONTEXT_SELECT_MENU = 3,
};
ContextChoice viewContextChoice(bool hasSelection, bool recallSetting, bool recallAvailable);

class ViewMouseHost {
public:
  virtual ~ViewMouseHost() = default;
  virtual CViewPort &Camera() = 0;
  virtual bool HasMainFrame() const = 0;
  virtual bool IsBusy() const = 0;
  virtual CViewInteractor *ActiveInteractor() const = 0;
  // The view the interactor is given.
  virtual ModelView *InteractorView() = 0;
  // The snapped point of a window point (GetSnapPoint).
  virtual void Snap(WindowPoint at, SnapResult *out) = 0;
  virtual Point3 SceneCentre() = 0;
  virtual const CPlaneGrid *ConstructionPlane() = 0;
  virtual void ComputeSceneBox() = 0;
  virtual void SetProjection() = 0;
  virtual void SetModelView() = 0;
  virtual void Redraw() = 0;
  // Redraw and paint at once.
  virtual void RedrawNow() { Redraw(); }
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  virtual void StartHoldTimer(int milliseconds) = 0;
  virtual void KillHoldTimer() = 0;
  virtual void RequestLeaveNotification() {}
  // The cursor of a snap result (the view keeps it until the next move).
  virtual void SetSnapCursor(int /*cursorId*/) {}
  virtual void ShowCursorPosition(const std::string & /*text*/) {}
  // Draws the XOR snap marker (drawing it again removes it).
  virtual void ToggleSnapMarker(WindowPoint /*at*/) {}
  virtual void RestoreSelectionMode() {}
  // The zoom box's rubber band: start at a point, follow a point, end (and delete) at a point,
  // or cancel (delete without an end).
  virtual void ZoomBoxBegin(WindowPoint /*at*/) {}
  virtual void ZoomBoxDrag(WindowPoint /*at*/) {}
  virtual void ZoomBoxEnd(WindowPoint /*at*/) {}
  virtual void ZoomBoxCancel() {}
  // A drag changed the camera: redraw on release when the stock model or the toolpath shows.
  virtual bool RedrawAfterDrag() const { return false; }
  // The right click's menu or recall at the window point.
  virtual void ContextMenu(WindowPoint /*at*/) {}
  virtual void DeleteSelection() {}
};

class ViewMouse {
public:
  explicit ViewMouse(ViewMouseHost *host) : host_(host) {}

  // A view command; false when the id is not one of them.
  bool Command(int id);
  // Check mark of a view command.
  bool IsChecked(int id) const;
  void EndViewMode();
  // A standard camera (VIEWPORT_*) fitted to the scene.
  void StandardView(int type);
  void SetViewToFrame(const Point3 &eye, const Point3 &target, const Point3 &up);
  void ViewToCPlane();

  void LButtonDown(int x, int y);
  void LButtonUp(int x, int y);
  void MouseMove(int x, int y);
  void RButtonDown(int x, int y);
  void RButtonUp(int x, int y);
  void HoldTimer();
  void MouseLeave();
  void KeyDown(int key);
  void KeyUp(int key);
  void Wheel(int delta, int x, int y);
  void EndInteraction();
  void OnEnterKey();
  void OnDeleteKey();
  // The snap marker goes before a repaint.
  void EraseSnapMarker();
  // The cursor while a view mode runs; -1 without one.
  int CursorId() const { return cursorId_; }

  int ViewMode() const { return viewMode_; }
  int RotateAxisCommand() const { return rotateAxisCommand_; }
  bool Dragging() const { return dragging_ != 0; }
  bool RightButtonDown() const { return rightButtonDown_ != 0; }
  bool ContextMenuPending() const { return contextMenuPending_ != 0; }
  bool ZoomBoxStarted() const { return zoomBoxStarted_ != 0; }
  bool CtrlDown() const { return ctrlDown_ != 0; }
  bool ShiftDown() const { return shiftDown_ != 0; }
  bool SnapMarkerShown() const { return snapMarkerShown_ != 0; }
  const SnapResult &LastSnap() const { return lastSnap_; }

private:
  void StartMode(int id);
  bool InteractorHasFeedback() const;
  void EraseMarkerForInteractor();
  void SnapAt(int x, int y, SnapResult *out);
  Point3 Flipped(int x, int y) const;

  ViewMouseHost *host_;
  int viewMode_ = -1;
  int cursorId_ = -1;
  int rotateAxisCommand_ = ID_VIEW_ROTATE_Z;
  int rightButtonDown_ = 0;
  int dragging_ = 0;
  int contextMenuPending_ = 0;
  int ctrlDown_ = 0, shiftDown_ = 0;
  int mouseTracked_ = 0;
  int zoomBoxStarted_ = 0;
  int snapMarkerShown_ = 0;
  WindowPoint dragStart_, panStart_, zoomStart_;   // panStart_ y counts up
  WindowPoint lastMouse_{-1, -1};
  WindowPoint snapMarker_;
  Point3 snapPoint_{};
  SnapResult lastSnap_;
};
