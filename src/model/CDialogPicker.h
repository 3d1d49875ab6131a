#pragma once
// Pickers of dialogs: a point, two points, a box on the construction plane, curves, and the
// region-list pickers of the selected-regions dialog. The dialog owns its picker; the picker
// takes the frame's active slot, hides the dialog while the user picks (except the region-list
// pickers) and calls the dialog back when the pick is finished, after which the dialog reads the
// result and deletes the picker.

#include "core/array.h"
#include "model/CObjectPicker.h"
#include "model/CRubberBand.h"

// What a dialog that owns a picker offers it.
class PickerDialog {
public:
  virtual ~PickerDialog() = default;
  virtual bool HasWindow() const { return true; }
  virtual void Hide() {}
  virtual void Show() {}
  // The pick is finished, or the right button ended it: the dialog may read and delete the
  // picker here.
  virtual void OnPickFinished(CViewInteractor * /*picker*/) {}
  // The picker was cancelled by the frame: the dialog must neither use it again as a running
  // pick nor lose it; it may delete it here.
  virtual void OnPickerCancelled(CViewInteractor * /*picker*/) {}
  // The selected-regions dialog refills its list after a pick.
  virtual void RefillRegions() {}
  // The document's construction plane (origin and axes).
  virtual PlaneFrame ConstructionPlane() const { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
};

class CDialogPointPicker : public CViewInteractor {
public:
  CDialogPointPicker(int resultId, PickerDialog *dialog);
  ~CDialogPointPicker() override;
  int GetKind() const override { return INTERACTOR_POINT_INPUT; }
  bool HasFeedback() const override { return true; }
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { Destroy(); }
  // Finishes the pick: the dialog comes back and is told.
  void Destroy() override;

  PickerDialog *m_pDialog;
  int m_screenX = 0;
  int m_screenY = 0;
  Point3 m_point{};
  int m_resultId;
};

class CDialogLinePicker : public CViewInteractor {
public:
  CDialogLinePicker(int resultId, PickerDialog *dialog);
  ~CDialogLinePicker() override;
  int GetKind() const override { return INTERACTOR_POINT_INPUT; }
  bool HasFeedback() const override { return true; }
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { Destroy(); }
  void OnMouseMove(ModelView *view, int x, int y, const Point3 &point) override;
  void Destroy() override;
  void UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  int GetFeedbackChainCount() const override { return m_pPoints != nullptr ? m_pPoints->count : 0; }
  int GetPickedCount() const override { return m_clicks; }

  PickerDialog *m_pDialog;
  CRubberBand m_band;
  ElemArray *m_pPoints = nullptr;
  int m_firstScreen[2] = {0, 0};
  int m_secondScreen[2] = {0, 0};
  Point3 m_first{};
  Point3 m_second{};
  int m_clicks = 0;
  int m_resultId;

protected:
  ModelView *m_pView = nullptr;
};

class CDialogBoxPicker : public CDialogLinePicker {
public:
  using CDialogLinePicker::CDialogLinePicker;
  // The rectangle on the construction plane from the first corner to the cursor.
  void UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
};

class CDialogCurvePicker : public CSinglePicker {
public:
  CDialogCurvePicker(CSelectionMan *selection, int resultId, PickerDialog *dialog) :
      CDialogCurvePicker(selection, resultId, dialog, true) {}
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { Destroy(); }
  void Destroy() override;
  void Cancel() override;
  void SetTypeMask(int mask) override { m_link.mask = mask; }
  void PickDone() override;
  ObjectList *GetPickList() override { return &m_link.picks; }
  void ClearPicks(bool unhighlight) override;

  PickerDialog *m_pDialog;
  int m_screen[2] = {0, 0};
  Point3 m_world{};
  int m_resultId;

protected:
  // minimise: hide the dialog and raise the picking flag while the pick runs.
  CDialogCurvePicker(CSelectionMan *selection, int resultId, PickerDialog *dialog, bool minimise);
  bool m_minimise;
};

class CRegionListPicker : public CDialogCurvePicker {
public:
  CRegionListPicker(CSelectionMan *selection, int resultId, PickerDialog *dialog);
  // The dialog refills its list; the picker stays until the dialog deletes it.
  void Destroy() override;
};

class CRegionListPicker2 : public CWindowPicker {
public:
  CRegionListPicker2(CSelectionMan *selection, int resultId, PickerDialog *dialog);
  void OnRButtonDown(ModelView *, int, int, const Point3 &) override { Destroy(); }
  void Destroy() override;
  void Cancel() override;
  void SetTypeMask(int mask) override { m_link.mask = mask; }
  void PickDone() override { Destroy(); }
  ObjectList *GetPickList() override { return &m_link.picks; }

  PickerDialog *m_pDialog;
  int m_resultId;
};

class CRegionListPicker3 : public CPolygonPicker {
public:
  CRegionListPicker3(CSelectionMan *selection, int resultId, PickerDialog *dialog);
  void Destroy() override;
  void Cancel() override;
  void SetTypeMask(int mask) override { m_link.mask = mask; }
  void PickDone() override { Destroy(); }
  ObjectList *GetPickList() override { return &m_link.picks; }

  PickerDialog *m_pDialog;
  int m_resultId;
};
