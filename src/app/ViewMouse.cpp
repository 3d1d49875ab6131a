/*
 * Runs the view's commands and mouse input as a state machine around viewMode_, where -1 means
 * that no mode runs and events go to the active interactor. A command or a held right button sets
 * the mode, button presses store start points, and mouse moves turn the distance from them into
 * camera steps. Camera changes are followed by the host's projection or model-view update and then
 * a redraw. The dragging_ flag goes with the mouse capture during button drags, while
 * snapMarkerShown_ records whether the XOR marker is on screen.
 */
#include "app/ViewMouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/numtext.h"
#include "model/CPlaneGrid.h"
#include "model/CViewInteractor.h"

namespace {

// Cursor resources of the view modes.
int modeCursor(int id) {
  switch (id) {
    case ID_VIEW_PAN: return 143;
    case ID_VIEW_CENTER: return 141;
    case ID_VIEW_ZOOM_BOX: return 142;
    case ID_VIEW_DYNAMIC_ROTATE: return 144;
    case ID_VIEW_DYNAMIC_ZOOM: return 145;
    case ID_VIEW_ROTATE_ABOUT_Z: return 146;
    default: return -1;
  }
}

bool isDragMode(int id) {
  return id == ID_VIEW_PAN || id == ID_VIEW_DYNAMIC_ROTATE || id == ID_VIEW_DYNAMIC_ZOOM ||
         id == ID_VIEW_ROTATE_ABOUT_Z;
}

bool isClockwise(int id) { return id == ID_VIEW_ROTATE_CW || id == ID_VIEW_ROTATE_CCW; }

// The interactor kinds that may show a snap marker; null is accepted and gives false.
bool snapsFor(const CViewInteractor *i) {
  return i != nullptr && (i->GetKind() == INTERACTOR_POINT_INPUT || i->GetKind() == INTERACTOR_COMMAND);
}

Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

ContextChoice viewContextChoice(bool hasSelection, bool recallSetting, bool recallAvailable) {
  if (hasSelection) return CONTEXT_EDIT_MENU;
  if (recallSetting && recallAvailable) return CONTEXT_RECALL;
  return CONTEXT_SELECT_MENU;
}

// ---------------------------------------------------------------------------------------------
// Commands

void ViewMouse::EndViewMode() {
  // Leaves the mouse capture and zoomBoxStarted_ alone: RButtonDown, RButtonUp and EndInteraction
  // deal with those themselves. Selection mode comes back only when no interactor is active, since
  // an active one still owns the input.
  viewMode_ = -1;
  cursorId_ = -1;
  dragging_ = 0;
  if (host_->HasMainFrame() && host_->ActiveInteractor() == nullptr) host_->RestoreSelectionMode();
}

void ViewMouse::StartMode(int id) {
  // Has to come first, because it resets the mode and cursor that the next lines set.
  EndViewMode();
  viewMode_ = id;
  cursorId_ = modeCursor(id);
  if (id == ID_VIEW_CENTER || id == ID_VIEW_ZOOM_BOX) zoomBoxStarted_ = 0;
}

void ViewMouse::StandardView(int type) {
  CViewPort &vp = host_->Camera();
  vp.Init(type, vp.width, vp.height);
  // The scene box is brought up to date before the fit, and the matrices are sent once the camera
  // is final.
  host_->ComputeSceneBox();
  vp.FitScene();
  host_->SetProjection();
  host_->SetModelView();
  host_->Redraw();
}

void ViewMouse::SetViewToFrame(const Point3 &eye, const Point3 &target, const Point3 &up) {
  EndViewMode();
  CViewPort &vp = host_->Camera();
  vp.SetCamera(eye, target, up);
  host_->ComputeSceneBox();
  vp.FitScene();
  host_->SetProjection();
  host_->SetModelView();
  host_->Redraw();
}

void ViewMouse::ViewToCPlane() {
  // The top view is set up first and remains as the result when the plane is missing or
  // degenerate.
  StandardView(VIEWPORT_TOP);
  const CPlaneGrid *plane = host_->ConstructionPlane();
  if (plane == nullptr) return;
  const Point3 n = plane->m_zAxis;
  // Normal cross X axis gives the plane's Y axis, which becomes the screen's up: (0, 0, 1) and (1,
  // 0, 0) give (0, 1, 0).
  Point3 up = cross(n, plane->m_xAxis);
  const double length = std::sqrt(dot(up, up));
  const double nn = dot(n, n);
  if (length < 1e-14 || nn < 1e-28) return;   // a plane without a frame: stay on the top view
  up = {up.x / length, up.y / length, up.z / length};
  // Where the line through the model origin along the normal meets the plane.
  const double t = dot(plane->m_origin, n) / nn;
  const Point3 p{n.x * t, n.y * t, n.z * t};
  // Places the eye beyond the plane as seen from the model origin. With a unit Z normal, a plane
  // at z = 3 puts the eye at z = 13 and one at z = -3 puts it at -13. A plane through the origin
  // takes the negative side.
  const double side = dot(n, p) > 0 ? 10.0 : -10.0;
  const Point3 eye{p.x + side * n.x, p.y + side * n.y, p.z + side * n.z};
  SetViewToFrame(eye, {0, 0, 0}, up);
}

bool ViewMouse::Command(int id) {
  CViewPort &vp = host_->Camera();
  switch (id) {
    case ID_VIEW_FIT:
      EndViewMode();
      host_->ComputeSceneBox();
      vp.FitScene();
      host_->SetProjection();
      host_->SetModelView();
      host_->Redraw();
      return true;
    case ID_VIEW_ZOOM_IN:
    case ID_VIEW_ZOOM_OUT:
      EndViewMode();
      vp.Zoom(id == ID_VIEW_ZOOM_IN ? 2.0 : 0.5);
      host_->SetProjection();
      host_->Redraw();
      return true;
    case ID_VIEW_REPAINT:
      host_->RedrawNow();
      return true;
    case ID_VIEW_PAN:
    case ID_VIEW_CENTER:
    case ID_VIEW_ZOOM_BOX:
    case ID_VIEW_DYNAMIC_ROTATE:
    case ID_VIEW_DYNAMIC_ZOOM:
    case ID_VIEW_ROTATE_ABOUT_Z:
      StartMode(id);
      return true;
    case ID_VIEW_TOP:
    case ID_VIEW_FRONT:
    case ID_VIEW_LEFT:
    case ID_VIEW_RIGHT:
    case ID_VIEW_ISO: {
      EndViewMode();
      const int type = id == ID_VIEW_TOP    ? VIEWPORT_TOP
                       : id == ID_VIEW_FRONT ? VIEWPORT_FRONT
                       : id == ID_VIEW_LEFT  ? VIEWPORT_LEFT
                       : id == ID_VIEW_RIGHT ? VIEWPORT_RIGHT
                                             : VIEWPORT_ISO;
      StandardView(type);
      return true;
    }
    case ID_VIEW_TO_CPLANE:
      EndViewMode();
      ViewToCPlane();
      return true;
    case ID_VIEW_ROTATE_X:
    case ID_VIEW_ROTATE_Y:
    case ID_VIEW_ROTATE_Z:
      // A running rotation goes on when the axis changes; other modes end.
      if (!isClockwise(viewMode_)) EndViewMode();
      rotateAxisCommand_ = id;
      return true;
    case ID_VIEW_ROTATE_CW:
    case ID_VIEW_ROTATE_CCW:
      // Works as a toggle: the same command again stops the rotation, while the opposite one
      // switches direction. The flags are set after EndViewMode because it clears them.
      if (viewMode_ == id) {
        EndViewMode();
        host_->Redraw();
      } else {
        EndViewMode();
        viewMode_ = id;
        dragging_ = 1;
      }
      return true;
    case ID_VIEW_ESCAPE:
      EndInteraction();
      return true;
    default:
      return false;
  }
}

bool ViewMouse::IsChecked(int id) const {
  switch (id) {
    case ID_VIEW_ROTATE_X:
    case ID_VIEW_ROTATE_Y:
    case ID_VIEW_ROTATE_Z:
      return rotateAxisCommand_ == id;
    default:
      return viewMode_ == id;
  }
}

// ---------------------------------------------------------------------------------------------
// Mouse

Point3 ViewMouse::Flipped(int x, int y) const { return viewWindowToWorld(host_->Camera(), x, y); }

void ViewMouse::SnapAt(int x, int y, SnapResult *out) { host_->Snap({x, y}, out); }

// snapsFor has already refused null, so the call on the interactor is reached only with one
// present.
bool ViewMouse::InteractorHasFeedback() const {
  const CViewInteractor *i = host_->ActiveInteractor();
  return snapsFor(i) && i->HasFeedback();
}

// The flag keeps a second call from drawing the marker back. snapMarker_ must still hold the
// position at which it was drawn.
void ViewMouse::EraseSnapMarker() {
  if (!snapMarkerShown_) return;
  host_->ToggleSnapMarker(snapMarker_);
  snapMarkerShown_ = 0;
}

void ViewMouse::EraseMarkerForInteractor() {
  if (InteractorHasFeedback()) EraseSnapMarker();
}

void ViewMouse::LButtonDown(int x, int y) {
  if (!host_->HasMainFrame()) return;
  SnapResult snap;
  SnapAt(x, y, &snap);
  CViewPort &vp = host_->Camera();
  switch (viewMode_) {
    case ID_VIEW_PAN:
      // Pan points count y from the bottom: in a window 600 high, y = 100 is stored as 500.
      // MouseMove uses the same form.
      panStart_ = {x, vp.height - y};
      dragging_ = 1;
      break;
    case ID_VIEW_CENTER:
      vp.MoveEyeTo(snap.point);
      host_->SetModelView();
      host_->Redraw();
      break;
    case ID_VIEW_ZOOM_BOX:
      // The zoom box takes two clicks, not a drag. The first keeps its snapped point in
      // snapPoint_; the second zooms to the rectangle between both points and leaves the mode
      // ready for another box.
      if (!zoomBoxStarted_) {
        host_->ZoomBoxCancel();
        host_->ZoomBoxBegin({x, y});
        snapPoint_ = snap.point;
        zoomBoxStarted_ = 1;
      } else {
        host_->ZoomBoxEnd({x, y});
        vp.ZoomToWorldRect(snapPoint_, snap.point);
        host_->SetProjection();
        host_->SetModelView();
        host_->Redraw();
        zoomBoxStarted_ = 0;
      }
      break;
    case ID_VIEW_DYNAMIC_ROTATE:
    case ID_VIEW_ROTATE_ABOUT_Z:
      dragStart_ = {x, y};
      dragging_ = 1;
      break;
    case ID_VIEW_DYNAMIC_ZOOM:
      zoomStart_ = {x, y};
      dragging_ = 1;
      break;
    default:
      if (CViewInteractor *i = host_->ActiveInteractor(); i && !host_->IsBusy()) {
        EraseMarkerForInteractor();
        i->OnLButtonDown(host_->InteractorView(), x, y, snap.point);
      }
      break;
  }
  // Reached after the switch, so the modes that set dragging_ above share one capture.
  if (dragging_) host_->CaptureMouse();
}

void ViewMouse::MouseMove(int x, int y) {
  // MouseLeave clears the flag, so the first move after each return asks for a new leave
  // notification.
  if (!mouseTracked_) {
    mouseTracked_ = 1;
    host_->RequestLeaveNotification();
    EraseSnapMarker();
  }
  // Drops repeated events at an unchanged position, before the cost of a snap.
  if (x == lastMouse_.x && y == lastMouse_.y) return;
  lastMouse_ = {x, y};
  if (!host_->HasMainFrame()) return;
  CViewPort &vp = host_->Camera();
  // Moves outside the window are ignored, even in a captured drag. Passing this test also means
  // that width and height are at least 1, so the divisions below are never by zero.
  if (x < 0 || y < 0 || x >= vp.width || y >= vp.height) return;
  SnapResult snap;
  SnapAt(x, y, &snap);
  const double w = vp.width, h = vp.height;
  bool stepped = false;   // a pan or rotation step changed the model view
  switch (viewMode_) {
    case ID_VIEW_PAN:
      if (dragging_) {
        const WindowPoint now{x, vp.height - y};
        // The start point advances with each move, so each step pans only by the distance since
        // the last one.
        vp.Pan(vp.ScreenToWorld(panStart_.x, panStart_.y), vp.ScreenToWorld(now.x, now.y));
        panStart_ = now;
        stepped = true;
      }
      break;
    case ID_VIEW_ZOOM_BOX:
      if (zoomBoxStarted_) host_->ZoomBoxDrag({x, y});
      break;
    case ID_VIEW_CENTER:
      break;
    case ID_VIEW_DYNAMIC_ROTATE:
      if (dragging_) {
        const double dx = dragStart_.x - x, dy = dragStart_.y - y;
        // The larger share of the window decides the angle: 80 of 800 pixels across and 150 of 600
        // down give 180 * 0.25 = 45 degrees.
        const double angle = 180.0 * std::max(std::fabs(dx) / w, std::fabs(dy) / h);
        const Matrix3 rotation = vp.DragRotation(dx, dy, angle);
        dragStart_ = {x, y};
        vp.RotateAbout(host_->SceneCentre(), rotation);
        stepped = true;
      }
      break;
    case ID_VIEW_DYNAMIC_ZOOM:
      if (dragging_) {
        const double f = std::abs(zoomStart_.y - y) / h;
        // Upward enlarges and downward shrinks: 60 pixels in a window 600 high give 1.1 or 0.9.
        const double factor = y < zoomStart_.y ? 1 + f : 1 - f;
        zoomStart_ = {x, y};
        // A downward move of 99 percent of the height or more is ignored (1 - 0.99 rounds up).
        if (factor > 0.01 + 1e-12) {
          vp.Zoom(factor);
          host_->SetProjection();
          host_->Redraw();
        }
      }
      break;
    case ID_VIEW_ROTATE_ABOUT_Z:
      if (dragging_) {
        const double f = std::abs(dragStart_.x - x) / w;
        // A full window width is a quarter turn, positive to the left: 80 of 800 pixels to the
        // left give 9 degrees.
        const double angle = x < dragStart_.x ? 90.0 * f : -90.0 * f;
        dragStart_ = {x, y};
        // Steps of one degree or less do not turn the view. At a width of 800, 8 pixels (0.9
        // degrees) are dropped and 9 (about 1.01) count.
        if (std::fabs(angle) > 1.0) {
          vp.RotateAboutZ(host_->SceneCentre(), angle * std::numbers::pi / 180.0);
          stepped = true;
        }
      }
      break;
    default: {
      CViewInteractor *i = host_->ActiveInteractor();
      if (i && !host_->IsBusy()) {
        if (InteractorHasFeedback()) {
          // The old marker must go before snapMarker_ is overwritten, because erasing toggles it
          // at the stored position.
          EraseSnapMarker();
          snapMarker_ = snap.window;
          snapPoint_ = snap.point;
          host_->ToggleSnapMarker(snapMarker_);
          snapMarkerShown_ = 1;
          if (const int cursor = viewSnapCursor(snap.snapKind, snap.osnapKind)) host_->SetSnapCursor(cursor);
        }
        i->OnMouseMove(host_->InteractorView(), x, y, snap.point);
      }
      host_->ShowCursorPosition(numtextString("%4.3f,%4.3f,%4.3f", snap.point.x, snap.point.y, snap.point.z));
      break;
    }
  }
  lastSnap_ = snap;
  // Pan and rotation share this update; dynamic zoom has already sent its projection and redrawn.
  if (stepped) {
    host_->SetModelView();
    host_->Redraw();
  }
}

void ViewMouse::MouseLeave() {
  mouseTracked_ = 0;
  EraseSnapMarker();
}

void ViewMouse::LButtonUp(int x, int y) {
  // Done before the main-frame test, so that an early return cannot leave the mouse captured. The
  // mode itself stays, and the next press starts another drag.
  if (dragging_) {
    host_->ReleaseMouse();
    dragging_ = 0;
  }
  if (!host_->HasMainFrame()) return;
  SnapResult snap;
  SnapAt(x, y, &snap);
  if (isDragMode(viewMode_) && host_->RedrawAfterDrag()) host_->Redraw();
}

void ViewMouse::RButtonDown(int x, int y) {
  const Point3 point = Flipped(x, y);
  if (zoomBoxStarted_) host_->ZoomBoxCancel();
  if (viewMode_ == -1) {
    CViewInteractor *i = host_->IsBusy() ? nullptr : host_->ActiveInteractor();
    // A selection picker with nothing picked yet does not get the click, so the right button can
    // still open the menu or start a drag.
    const bool reaches = i != nullptr && (i->GetKind() != INTERACTOR_SELECTION_PICKER || i->GetPickedCount() > 0);
    if (reaches) {
      EraseMarkerForInteractor();
      i->OnRButtonDown(host_->InteractorView(), x, y, point);
    } else {
      host_->KillHoldTimer();
      host_->StartHoldTimer(kRightHoldMilliseconds);
      // The drag is chosen only when the hold timer fires, so the start points of pan, rotation
      // and zoom are all set now.
      panStart_ = {x, host_->Camera().height - y};
      dragStart_ = zoomStart_ = {x, y};
      contextMenuPending_ = 1;
    }
  } else {
    if (dragging_) {
      dragging_ = 0;
      host_->ReleaseMouse();
      host_->Redraw();
    }
    EndViewMode();
    zoomBoxStarted_ = 0;
  }
  rightButtonDown_ = 1;
}

// Turns a held right button into a drag: Ctrl gives zoom, otherwise Shift gives pan, and without
// either it rotates. Clearing contextMenuPending_ keeps the later release from opening the menu.
void ViewMouse::HoldTimer() {
  host_->KillHoldTimer();
  contextMenuPending_ = 0;
  if (!rightButtonDown_) return;
  int mode = ID_VIEW_DYNAMIC_ROTATE;
  if (ctrlDown_) {
    ctrlDown_ = 0;
    mode = ID_VIEW_DYNAMIC_ZOOM;
  } else if (shiftDown_) {
    shiftDown_ = 0;
    mode = ID_VIEW_PAN;
  }
  viewMode_ = mode;
  cursorId_ = modeCursor(mode);
  dragging_ = 1;
  host_->CaptureMouse();
}

// A drag is ended and redrawn, while a release before the hold timer fires opens the menu. If the
// interactor took the press, neither applies and only the mode is reset.
void ViewMouse::RButtonUp(int x, int y) {
  rightButtonDown_ = 0;
  if (dragging_) {
    dragging_ = 0;
    host_->ReleaseMouse();
    host_->Redraw();
  } else if (contextMenuPending_ && !host_->IsBusy()) {
    host_->KillHoldTimer();
    contextMenuPending_ = 0;
    host_->ContextMenu({x, y});
  }
  EndViewMode();
  zoomBoxStarted_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Keys and wheel

void ViewMouse::KeyDown(int key) {
  // Escape is not handled here; ID_VIEW_ESCAPE reaches EndInteraction through Command.
  switch (key) {
    case VIEW_KEY_ENTER: OnEnterKey(); break;
    case VIEW_KEY_SHIFT: shiftDown_ = 1; break;
    case VIEW_KEY_CTRL: ctrlDown_ = 1; break;
    case VIEW_KEY_DELETE: OnDeleteKey(); break;
    default: break;
  }
}

void ViewMouse::KeyUp(int key) {
  if (key == VIEW_KEY_SHIFT) shiftDown_ = 0;
  if (key == VIEW_KEY_CTRL) ctrlDown_ = 0;
}

void ViewMouse::OnEnterKey() {
  if (CViewInteractor *i = host_->ActiveInteractor()) i->OnReturn();
}

void ViewMouse::OnDeleteKey() {
  // Only while objects are being picked for selection.
  if (CViewInteractor *i = host_->ActiveInteractor(); i && i->GetKind() == INTERACTOR_SELECTION_PICKER)
    host_->DeleteSelection();
}

// Cancels one level at a time: a running view mode ends and the interactor survives; only without
// a mode is the interactor destroyed.
void ViewMouse::EndInteraction() {
  if (zoomBoxStarted_) {
    host_->ZoomBoxCancel();
    zoomBoxStarted_ = 0;
  }
  if (viewMode_ == -1) {
    if (CViewInteractor *i = host_->ActiveInteractor()) {
      // Must come before Destroy, because the check asks the interactor whether it has feedback.
      EraseMarkerForInteractor();
      i->Destroy();
    }
    return;
  }
  if (dragging_) {
    dragging_ = 0;
    host_->ReleaseMouse();
    host_->Redraw();
  }
  EndViewMode();
}

void ViewMouse::Wheel(int delta, int x, int y) {
  CViewPort &vp = host_->Camera();
  if (vp.width <= 0 || vp.height <= 0) return;
  // Zooms about the point under the cursor. The size of delta does not matter, only whether it is
  // positive; one step in and one out leave a factor of 0.99.
  vp.ZoomAbout(Flipped(x, y), delta > 0 ? 1.1 : 0.9);
  host_->SetProjection();
  host_->SetModelView();
  host_->Redraw();
}
