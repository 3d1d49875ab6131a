#pragma once
// Object pickers: the interactors that select curves and surfaces by a click, a window or a
// polygon. Each pick changes the model's selection at once and tells the views (hints 2001 and
// 2002). The plain classes keep no pick list; the requester classes serve commands through the
// selection's hand-over; the mode classes run the idle selection modes. The one-shot actions
// select every matching object or deselect everything in their constructors.

#include <vector>

#include "core/bs.h"
#include "model/CSelectionMan.h"
#include "model/CViewInteractor.h"
#include "model/MDataBase.h"
#include "trace/trace.h"


class CObjectPicker : public CPickInteractor {
public:
  int GetKind() const override { return INTERACTOR_REQUESTER_PICKER; }
  void OnTextInput(std::string /*text*/) override {}

  // Takes a pick mask and starts a new pick list.
  virtual void SetTypeMask(int /*mask*/) {}
  // After every completed pick.
  virtual void PickDone() {}
  // The objects picked since the last SetTypeMask; null without a pick list.
  virtual ObjectList *GetPickList() { return nullptr; }
  // Empties the pick list; with unhighlight its objects are deselected first.
  virtual void ClearPicks(bool /*unhighlight*/) {}
  virtual void OnIdleRightButton() {}
};

// Pick list, mask and selection link of the object pickers.
struct PickerLink {
  CSelectionMan *selection = nullptr;
  ObjectList picks;
  int mask = 0;
};

// The view plane at a view: its X axis, the direction into the scene and the frame built from
// them (rows X, Y, Z).
struct ViewPlane {
  Point3 direction{0, 0, -1};
  Point3 xAxis{1, 0, 0};
  Matrix3 frame{};
  void Take(const ModelView *view);
  Point3 ToFrame(const Point3 &p) const;
  Point3 FromFrame(double u, double v, double w) const;
};

// Selection update after a pick: the candidates pass the colour filter and replace (or, with
// toggle or Ctrl, toggle) the selection; the kept objects go to *kept. False when nothing
// happened (no candidate while Ctrl is held).
bool pickerUpdateSelection(CSelectionMan *selection, ModelView *view, const ObjectList &candidates, bool toggle,
                           ObjectList *kept);
// The points of an outline in order.
std::vector<Point3> pickerOutlinePoints(const Trace *outline);
// Deselects the objects and tells the views.
void pickerUnhighlight(const ObjectList &objects);

// Single click -----------------------------------------------------------------------------

class CSinglePicker : public CObjectPicker {
public:
  explicit CSinglePicker(CSelectionMan *selection);
  ~CSinglePicker() override;
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void OnRButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void Cancel() override { Destroy(); }
  void SetTypeMask(int mask) override;
  void PickDone() override { m_link.picks.clear(); }
  int Mask() const { return m_link.mask; }

protected:
  PickerLink m_link;
};

class CSingleSelectPicker : public CSinglePicker {
public:
  CSingleSelectPicker(CSelectionMan *selection, int commandId);
  ~CSingleSelectPicker() override;
  void OnRButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void Cancel() override { m_active = 0; }
  void SetTypeMask(int mask) override;
  void PickDone() override;
  ObjectList *GetPickList() override { return &m_link.picks; }
  void ClearPicks(bool unhighlight) override;
};

class CModeSinglePicker : public CSingleSelectPicker {
public:
  explicit CModeSinglePicker(CSelectionMan *selection);
  int GetKind() const override { return INTERACTOR_SELECTION_PICKER; }
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { OnIdleRightButton(); }
  bool OnContextMenu(ModelView *view, int x, int y, const Point3 &point) override;
  void PickDone() override {}
  void OnIdleRightButton() override { RepeatLastCommand(); }
  bool RepeatLastCommand() override;
};

// Window ------------------------------------------------------------------------------------

class CWindowPickInteractor : public CObjectPicker {
public:
  CWindowPickInteractor();
  ~CWindowPickInteractor() override;
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  int GetFeedbackChainCount() const override { return 2; }

  // The five corners of the window through the two points, in the view plane.
  void BuildOutline(const Point3 &a, const Point3 &b);

  Point3 m_first{};
  Point3 m_second{};
  ViewPlane m_plane;
  Trace *m_pOutline = nullptr;
  int m_corners = 0;
};

class CWindowPicker : public CWindowPickInteractor {
public:
  explicit CWindowPicker(CSelectionMan *selection);
  ~CWindowPicker() override;
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void Cancel() override { Destroy(); }
  void SetTypeMask(int mask) override;
  void PickDone() override { m_link.picks.clear(); }

protected:
  PickerLink m_link;
};

class CWindowSelectPicker : public CWindowPicker {
public:
  CWindowSelectPicker(CSelectionMan *selection, int commandId);
  ~CWindowSelectPicker() override;
  void Cancel() override { m_active = 0; }
  void SetTypeMask(int mask) override;
  void PickDone() override;
  ObjectList *GetPickList() override { return &m_link.picks; }
  void ClearPicks(bool unhighlight) override;
};

class CModeWindowPicker : public CWindowSelectPicker {
public:
  explicit CModeWindowPicker(CSelectionMan *selection);
  int GetKind() const override { return INTERACTOR_SELECTION_PICKER; }
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { OnIdleRightButton(); }
  bool OnContextMenu(ModelView *view, int x, int y, const Point3 &point) override;
  void SetTypeMask(int mask) override;
  void PickDone() override;
  void OnIdleRightButton() override;
  bool RepeatLastCommand() override;
};

// Polygon -----------------------------------------------------------------------------------

class CPolygonPickInteractor : public CObjectPicker {
public:
  CPolygonPickInteractor();
  ~CPolygonPickInteractor() override;
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  int GetFeedbackChainCount() const override;
  // Closes the outline at the point when more than two corners are held.
  void CloseOutline(ModelView *view, const Point3 &point);

  Point3 m_first{};
  ViewPlane m_plane;
  Trace *m_pOutline = nullptr;
};

class CPolygonPicker : public CPolygonPickInteractor {
public:
  explicit CPolygonPicker(CSelectionMan *selection);
  ~CPolygonPicker() override;
  void OnRButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void Cancel() override { Destroy(); }
  void SetTypeMask(int mask) override;
  void PickDone() override;
  virtual void OnTooFewCorners(ModelView * /*view*/) {}

  int m_tooFew = 0;

protected:
  PickerLink m_link;
};

class CPolygonSelectPicker : public CPolygonPicker {
public:
  CPolygonSelectPicker(CSelectionMan *selection, int commandId);
  ~CPolygonSelectPicker() override;
  void Cancel() override { m_active = 0; }
  void SetTypeMask(int mask) override;
  void PickDone() override;
  ObjectList *GetPickList() override { return &m_link.picks; }
  void ClearPicks(bool unhighlight) override;
};

class CModePolygonPicker : public CPolygonSelectPicker {
public:
  explicit CModePolygonPicker(CSelectionMan *selection);
  int GetKind() const override { return INTERACTOR_SELECTION_PICKER; }
  bool OnContextMenu(ModelView *view, int x, int y, const Point3 &point) override;
  void SetTypeMask(int mask) override;
  void PickDone() override;
  void OnTooFewCorners(ModelView *view) override;
  bool RepeatLastCommand() override;
};

// Circle, line and point --------------------------------------------------------------------

class CCirclePickInteractor : public CObjectPicker {
public:
  CCirclePickInteractor();
  ~CCirclePickInteractor() override;
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  int GetFeedbackChainCount() const override { return 2; }

  // Segments of a circle of radius r at the zoom factor: 15 to 99.
  static int SegmentCount(double zoom, double radius);
  // The closed circle about the centre (frame coordinates) in world points: segments + 1, the
  // last equal to the first.
  std::vector<Point3> Stroke(double zoom, const Point3 &centre, double radius) const;

  Point3 m_centre{};   // frame coordinates
  Point3 m_second{};
  ViewPlane m_plane;
  Trace *m_pOutline = nullptr;
  int m_clicks = 0;
  double m_zoom = 1.0;
};

// Clicks as the window's; the rubber band is the line from the first point to the cursor.
class CLinePickInteractor : public CWindowPickInteractor {
public:
  CLinePickInteractor() { m_cursorId = CURSOR_PICK; }
  void UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
};

// The left click only feeds the pick feedback; whoever derives from it reads the click.
class CPointPickInteractor : public CObjectPicker {
public:
  CPointPickInteractor() { m_cursorId = CURSOR_PICK; }
};

// One-shot actions --------------------------------------------------------------------------

class CSelectAllPicker : public CObjectPicker {
public:
  // typeMask 0: the selection's type mask.
  explicit CSelectAllPicker(CSelectionMan *selection, int typeMask = 0);
  void OnLButtonDown(ModelView *, int, int, const Point3 &) override {}
  void OnMouseMove(ModelView *, int, int, const Point3 &) override {}
};

class CSelectNonePicker : public CObjectPicker {
public:
  // flags 0: surfaces and curves; else MODEL_TYPE_SURFACE and/or MODEL_TYPE_CURVE.
  explicit CSelectNonePicker(CSelectionMan *selection, int flags = 0);
  void OnLButtonDown(ModelView *, int, int, const Point3 &) override {}
  void OnMouseMove(ModelView *, int, int, const Point3 &) override {}
};
