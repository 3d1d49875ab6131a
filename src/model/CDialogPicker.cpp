/*
 * Collects points, lines, boxes, curves and regions from the view on behalf of a dialog. A
 * constructor makes its picker the frame's active command; the pickers that need the whole view
 * also hide the dialog and raise the frame's picking flag, which is lowered again when they end. A
 * finished pick then shows the dialog and reports to it as the last step, while a picker without a
 * dialog window deletes itself. The region-list pickers differ: their Destroy only has the dialog
 * refill its regions.
 */
#include "model/CDialogPicker.h"

#include "model/ModelView.h"

namespace {

CInteractorSlot *frame() { return CInteractorSlot::Current(); }

void setPicking(int value) {
  if (frame() != nullptr) frame()->m_picking = value;
}

void takeSlot(CViewInteractor *picker) {
  if (frame() != nullptr) frame()->SetActiveCommand(picker);
}

// Ends the frame's active command only when it is this picker.
void endIfActive(const CViewInteractor *picker) {
  // A newer command may hold the slot by now and must not be ended from here.
  if (frame() != nullptr && frame()->GetActive() == picker) frame()->EndActiveCommand();
}

bool hasWindow(const PickerDialog *dialog) { return dialog != nullptr && dialog->HasWindow(); }

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 add(const Point3 &a, const Point3 &b, double s) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void fillChain(PointChainNode *chains, const Point3 *points, int n) {
  if (chains == nullptr || chains->points == nullptr) return;
  arrayClearElem(chains->points);
  for (int i = 0; i < n; ++i) arrayAppendElem(&points[i], chains->points);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Point

CDialogPointPicker::CDialogPointPicker(int resultId, PickerDialog *dialog) : m_pDialog(dialog), m_resultId(resultId) {
  takeSlot(this);
  if (hasWindow(m_pDialog)) m_pDialog->Hide();
  // Raised last: if taking the slot destroys an earlier picker, that one's destructor lowers the
  // flag.
  setPicking(1);
}

CDialogPointPicker::~CDialogPointPicker() {
  setPicking(0);
  endIfActive(this);
}

void CDialogPointPicker::OnLButtonDown(ModelView * /*view*/, int x, int y, const Point3 &point) {
  m_screenX = x;
  m_screenY = y;
  m_point = point;
  // Comes after the values are stored, since the dialog gets this picker in OnPickFinished; the
  // object may be gone when the call returns.
  Destroy();
}

void CDialogPointPicker::Destroy() {
  setPicking(0);
  if (!hasWindow(m_pDialog)) {
    delete this;
    return;
  }
  m_pDialog->Show();
  m_pDialog->OnPickFinished(this);   // last: the dialog may delete the picker
}

// ---------------------------------------------------------------------------------------------
// Two points and the box

CDialogLinePicker::CDialogLinePicker(int resultId, PickerDialog *dialog)
    : m_pDialog(dialog), m_band(this), m_resultId(resultId) {
  takeSlot(this);
  if (hasWindow(m_pDialog)) m_pDialog->Hide();
  setPicking(1);
  m_band.Activate();
  arrayCreateElem(int(sizeof(Point3)), 50, 50, &m_pPoints);
}

CDialogLinePicker::~CDialogLinePicker() {
  setPicking(0);
  endIfActive(this);
  arrayFree(m_pPoints);
}

void CDialogLinePicker::OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) {
  m_pView = view;
  m_band.OnPick(view, point);
  if (m_pPoints != nullptr) arrayAppendElem(&point, m_pPoints);
  if (m_clicks == 0) {
    m_firstScreen[0] = x;
    m_firstScreen[1] = y;
    m_first = point;
    m_clicks = 1;
    return;
  }
  m_secondScreen[0] = x;
  m_secondScreen[1] = y;
  m_second = point;
  Destroy();
}

// Lends the cursor position to the array as a temporary last point: after one click the count goes
// 1, 2, 1, and UpdateFeedback can draw a full segment while it is 2. A failed append returns
// before the decrement, so the clicked point is not lost.
void CDialogLinePicker::OnMouseMove(ModelView *view, int x, int y, const Point3 &point) {
  m_pView = view;
  if (m_pPoints == nullptr || m_pPoints->count < 1) return;
  if (arrayAppendElem(&point, m_pPoints) != 0) return;
  m_band.OnMouseMove(view, x, y, point);
  --m_pPoints->count;
}

void CDialogLinePicker::Destroy() {
  setPicking(0);
  if (m_pView != nullptr) m_band.Erase(m_pView);
  if (!hasWindow(m_pDialog)) {
    delete this;
    return;
  }
  m_pDialog->Show();
  m_pDialog->OnPickFinished(this);
}

void CDialogLinePicker::UpdateFeedback(double /*zoom*/, ElemArray * /*points*/, PointChainNode *chains) {
  if (m_pPoints == nullptr || m_pPoints->count < 1 || m_pPoints->count > 2) return;
  fillChain(chains, static_cast<const Point3 *>(m_pPoints->data), m_pPoints->count);
}

void CDialogBoxPicker::UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) {
  if (m_pPoints == nullptr || m_pPoints->count != 2) {
    CDialogLinePicker::UpdateFeedback(zoom, points, chains);
    return;
  }
  const PlaneFrame plane = m_pDialog != nullptr ? m_pDialog->ConstructionPlane() : PickerDialog().ConstructionPlane();
  const auto *p = static_cast<const Point3 *>(m_pPoints->data);
  // Drops a point onto the plane by its signed distance along Z, which assumes a unit Z axis: on
  // the plane z = 0, (3, 4, 7) loses 7 and becomes (3, 4, 0).
  const auto project = [&](const Point3 &q) { return add(q, plane.zAxis, -dot(sub(q, plane.origin), plane.zAxis)); };
  const Point3 p1 = project(p[0]);
  const Point3 p2 = project(p[1]);
  const Point3 &x = plane.xAxis;
  const Point3 y = cross(plane.zAxis, x);
  const Point3 d = sub(p2, p1);
  const double k = dot(d, x);
  const double l = dot(d, y);
  // k and l are signed sides, so the second corner may lie in any direction. From (1, 1) to (4, 3)
  // they are 3 and 2: (1, 1), (4, 1), (4, 3), (1, 3), and the first corner again to close the
  // outline.
  const Point3 outline[5] = {p1, add(p1, x, k), p2, add(p1, y, l), p1};
  fillChain(chains, outline, 5);
}

// ---------------------------------------------------------------------------------------------
// Curves and regions

CDialogCurvePicker::CDialogCurvePicker(CSelectionMan *selection, int resultId, PickerDialog *dialog, bool minimise)
    : CSinglePicker(selection), m_pDialog(dialog), m_resultId(resultId), m_minimise(minimise) {
  takeSlot(this);
  // Without minimise the dialog stays visible and the picking flag is left alone; Destroy and
  // Cancel test the same choice before lowering the flag.
  if (minimise) {
    if (hasWindow(m_pDialog)) m_pDialog->Hide();
    setPicking(1);
  }
  m_commandId = resultId;
  m_link.mask = PICK_ONE;
  m_cursorId = CURSOR_PICK;
}

void CDialogCurvePicker::Destroy() {
  if (m_minimise) setPicking(0);
  if (!hasWindow(m_pDialog)) {
    endIfActive(this);
    delete this;
    return;
  }
  m_pDialog->Show();
  m_pDialog->OnPickFinished(this);
}

void CDialogCurvePicker::Cancel() {
  m_active = 0;
  if (m_minimise) setPicking(0);
  // Tests the pointer, not the window: a dialog without a window is still told about the cancel.
  if (m_pDialog == nullptr) {
    delete this;   // nobody else owns it
    return;
  }
  if (m_minimise && m_pDialog->HasWindow()) m_pDialog->Show();
  m_pDialog->OnPickerCancelled(this);   // last: the dialog may delete the picker
}

// Ends the picker after a single pick only when PICK_TOGGLE is off; with it on, picking goes on.
void CDialogCurvePicker::PickDone() {
  if ((m_link.mask & PICK_ONE) != 0 && (m_link.mask & PICK_TOGGLE) == 0) Destroy();
}

void CDialogCurvePicker::ClearPicks(bool unhighlight) {
  // Must precede the clear, which forgets the objects whose highlight goes.
  if (unhighlight) pickerUnhighlight(m_link.picks);
  m_link.picks.clear();
}

CRegionListPicker::CRegionListPicker(CSelectionMan *selection, int resultId, PickerDialog *dialog)
    : CDialogCurvePicker(selection, resultId, dialog, false) {}

// Refreshes the dialog's regions and leaves the picker alive; without a window it does nothing.
void CRegionListPicker::Destroy() {
  if (hasWindow(m_pDialog)) m_pDialog->RefillRegions();
}

CRegionListPicker2::CRegionListPicker2(CSelectionMan *selection, int resultId, PickerDialog *dialog)
    : CWindowPicker(selection), m_pDialog(dialog), m_resultId(resultId) {
  takeSlot(this);
  m_commandId = resultId;
  m_link.mask = PICK_WINDOW;
  m_cursorId = CURSOR_PICK_WINDOW;
  m_corners = 0;
}

void CRegionListPicker2::Destroy() {
  if (hasWindow(m_pDialog)) m_pDialog->RefillRegions();
}

void CRegionListPicker2::Cancel() {
  m_active = 0;
  if (m_pDialog == nullptr) {
    delete this;
    return;
  }
  m_pDialog->OnPickerCancelled(this);
}

CRegionListPicker3::CRegionListPicker3(CSelectionMan *selection, int resultId, PickerDialog *dialog)
    : CPolygonPicker(selection), m_pDialog(dialog), m_resultId(resultId) {
  takeSlot(this);
  m_commandId = resultId;
  m_link.mask = PICK_POLYGON;
  m_cursorId = CURSOR_PICK_POLYGON;
}

void CRegionListPicker3::Destroy() {
  if (hasWindow(m_pDialog)) m_pDialog->RefillRegions();
}

void CRegionListPicker3::Cancel() {
  m_active = 0;
  // The picker is deleted here or handed to the dialog, so it may be gone once Cancel returns.
  if (m_pDialog == nullptr) {
    delete this;
    return;
  }
  m_pDialog->OnPickerCancelled(this);
}
