/*
 * Turns mouse input into selection changes. A single click hit-tests at a pixel, while window and
 * polygon clicks gather a closed outline in model space for the database's region queries. The
 * candidates go through pickerUpdateSelection, which filters them, changes the database selection
 * and tells the views; what passed is kept in m_link.picks, and PickDone then decides whether the
 * picker gives up its place. Figures being drawn live in the point array shared through
 * CPickFeedback, while each outline ring belongs to its interactor. SetTypeMask prepares a picker
 * for a new run by dropping earlier picks.
 */
#include "model/CObjectPicker.h"

#include <algorithm>
#include <cmath>

#include "core/ring.h"
#include "model/CRubberBand.h"
#include "model/CSelectionMan.h"
#include "model/ModelHost.h"
#include "model/ModelView.h"

namespace {

MDataBase *model() { return modelHost()->model(); }

void tell(int hint, SelectionChange *change) { modelHost()->updateAllViews(hint, change); }

// False without a current slot, so destructors that run when no slot is left do nothing.
bool activeIs(const CViewInteractor *interactor) {
  const CInteractorSlot *slot = CInteractorSlot::Current();
  return slot != nullptr && slot->GetActive() == interactor;
}

// Ends the frame's active command only when it is this interactor.
void endIfActive(const CViewInteractor *interactor) {
  if (activeIs(interactor)) CInteractorSlot::Current()->EndActiveCommand();
}

// Gives null when the ring cannot be created; the outline helpers below accept that and then count
// 0 points, so no selection is made.
Trace *newOutline(int spares) {
  Trace *trace = nullptr;
  if (ringCreatePrealloc(int(sizeof(TracePoint)), spares, &trace) != 0) return nullptr;
  return trace;
}

void outlineClear(Trace *outline) {
  if (outline == nullptr) return;
  while (outline->used != nullptr) ringReleaseNode(static_cast<RingNode *>(outline->used), outline);
}

void outlineAppend(Trace *outline, const Point3 &p) {
  if (outline == nullptr) return;
  TracePoint record{};
  record.x = p.x;
  record.y = p.y;
  record.z = p.z;
  ringAppend(outline, &record);
}

int outlineCount(const Trace *outline) { return outline != nullptr ? ringCount(outline) : 0; }

}  // namespace

// The nodes form a closed ring, so the walk ends on coming back to the first node, not on null.
// The do-while is valid because an empty ring has already returned.
std::vector<Point3> pickerOutlinePoints(const Trace *outline) {
  std::vector<Point3> out;
  if (outline == nullptr || outline->used == nullptr) return out;
  const auto *first = static_cast<const RingNode *>(outline->used);
  const RingNode *at = first;
  do {
    const auto *r = static_cast<const TracePoint *>(at->data);
    out.push_back({r->x, r->y, r->z});
    at = at->next;
  } while (at != first);
  return out;
}

namespace {

// Replaces the points of the first chain; further chains are left as they are.
void fillChain(PointChainNode *chains, const Point3 *points, int n) {
  if (chains == nullptr || chains->points == nullptr) return;
  arrayClearElem(chains->points);
  for (int i = 0; i < n; ++i) arrayAppendElem(&points[i], chains->points);
}

ModelView *displayView() {
  const MDataBase *db = model();
  return db != nullptr ? db->GetDisplay()->GetView() : nullptr;
}

bool nothingSelected() {
  const MDataBase *db = model();
  return db == nullptr || (db->m_selCurves.GetCount() == 0 && db->m_selSurfaces.GetCount() == 0);
}

// The four region queries in their order.
ObjectList objectsInOutline(const MDataBase &db, const Trace *outline, int mask) {
  // Selected and unselected objects are asked for separately. Without the selected ones, a Ctrl
  // pick could not switch an object off and a plain pick would drop it from the new selection.
  ObjectList out = db.CurvesInRegion(outline, mask);
  MDataBase::AppendObjects(out, db.SelectedCurvesInRegion(outline, mask));
  MDataBase::AppendObjects(out, db.SurfacesInRegion(outline, mask));
  MDataBase::AppendObjects(out, db.SelectedSurfacesInRegion(outline, mask));
  return out;
}

// Initialises the selection manager on first use, so that its masks can be read afterwards. Null
// passes through, and callers check the result.
CSelectionMan *ready(CSelectionMan *selection) {
  if (selection != nullptr && selection->m_initialised == 0) selection->Init();
  return selection;
}

// Selects what lies inside the finished outline through the active filter into link->picks;
// false when nothing was picked (no model, no selection, or the selection refused).
bool selectInOutline(ModelView *view, const Trace *outline, PickerLink *link) {
  MDataBase *db = model();
  CSelectionMan *selection = ready(link->selection);
  if (db == nullptr || selection == nullptr) return false;
  const ObjectList candidates = objectsInOutline(*db, outline, selection->m_activeFilterMask);
  ObjectList kept;
  if (!pickerUpdateSelection(selection, view, candidates, false, &kept)) return false;
  // Replaces the earlier picks, unlike a single click, which appends to them.
  link->picks = kept;
  return true;
}

}  // namespace

// Common end of the picks. An empty pick clears the whole selection, but with Ctrl held it changes
// nothing and returns false, so a missed Ctrl click does not end the pick. The clearing case
// returns true and leaves *kept untouched, which is why callers pass in an empty list.
bool pickerUpdateSelection(CSelectionMan *selection, ModelView *view, const ObjectList &candidates, bool toggle,
                           ObjectList *kept) {
  MDataBase *db = model();
  if (db == nullptr) return false;
  const bool ctrl = view != nullptr && view->IsCtrlDown();
  if (candidates.empty()) {
    if (ctrl) return false;
    SelectionChange *surfaces = db->SelectSurfaces(nullptr);
    SelectionChange *curves = db->SelectCurves(nullptr);
    tell(MODEL_HINT_SURFACE_SELECTION, surfaces);
    tell(MODEL_HINT_CURVE_SELECTION, curves);
    return true;
  }
  int count = -1;
  int flags[SELECTION_COLOURS] = {};
  // Without a selection manager the count stays -1 and the flags stay zero.
  if (selection != nullptr) selection->TakeColorMask(&count, flags);
  ObjectList passing;
  MDataBase::CollectMatching(candidates, -1, count, flags, &passing);
  ObjectList curves;
  ObjectList surfaces;
  MDataBase::SortByType(passing, &curves, &surfaces);
  SelectionChange *surfaceChange = nullptr;
  SelectionChange *curveChange = nullptr;
  // Ctrl or the picker's toggle bit flips the state of the passing objects; otherwise they become
  // the new selection. If the filter let none through, two empty lists are selected here.
  if (ctrl || toggle) {
    surfaceChange = db->ToggleSurfaces(surfaces);
    curveChange = db->ToggleCurves(curves);
  } else {
    surfaceChange = db->SelectSurfaces(&surfaces);
    curveChange = db->SelectCurves(&curves);
  }
  tell(MODEL_HINT_SURFACE_SELECTION, surfaceChange);
  tell(MODEL_HINT_CURVE_SELECTION, curveChange);
  // Holds what passed the filter, including objects that the toggle has just switched off.
  if (kept != nullptr) *kept = passing;
  return true;
}

void pickerUnhighlight(const ObjectList &objects) {
  MDataBase *db = model();
  if (db == nullptr) return;
  SelectionChange *curves = nullptr;
  SelectionChange *surfaces = nullptr;
  // The database reports curves and surfaces separately, and each report goes out with its own
  // hint before the general one.
  db->DeselectObjectsReport(objects, &curves, &surfaces);
  tell(MODEL_HINT_SURFACE_SELECTION, surfaces);
  tell(MODEL_HINT_CURVE_SELECTION, curves);
  tell(0, nullptr);
}

// Reads the view without a null check, so callers test it first. The copied frame stays fixed
// until the next Take, which keeps the corners of one figure in the same plane.
void ViewPlane::Take(const ModelView *view) {
  PlaneFrame viewFrame{};
  view->GetFrame(&viewFrame);
  view->GetViewDirection(&direction);
  xAxis = viewFrame.xAxis;
  bsFrameFromXZ(&xAxis, &direction, &frame);
}

// The rows of the matrix are the frame's axes and there is no shift, so the model origin stays the
// origin. With rows (0,1,0), (-1,0,0), (0,0,1) the point (3,4,5) becomes (4,-3,5).
Point3 ViewPlane::ToFrame(const Point3 &p) const {
  const auto &m = frame.m;
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

// Multiplies by the transposed matrix, which undoes ToFrame as long as the rows are perpendicular
// unit vectors: (4,-3,5) in the frame above gives (3,4,5) again.
Point3 ViewPlane::FromFrame(double u, double v, double w) const {
  const auto &m = frame.m;
  return {u * m[0][0] + v * m[1][0] + w * m[2][0], u * m[0][1] + v * m[1][1] + w * m[2][1],
          u * m[0][2] + v * m[1][2] + w * m[2][2]};
}

// ---------------------------------------------------------------------------------------------
// Single click

CSinglePicker::CSinglePicker(CSelectionMan *selection) {
  m_link.selection = selection;
  m_cursorId = CURSOR_PICK;
}

CSinglePicker::~CSinglePicker() { endIfActive(this); }

// Gathers what lies under the pixel, lets the user choose if there are several, and updates the
// selection. PickDone comes last because a derived picker may hand the slot back there.
void CSinglePicker::OnLButtonDown(ModelView *view, int x, int y, const Point3 & /*point*/) {
  MDataBase *db = model();
  CSelectionMan *selection = ready(m_link.selection);
  if (db == nullptr || selection == nullptr) return;
  // With PICK_ONE and no PICK_TOGGLE each click starts from an empty list; in the other modes the
  // picks of successive clicks add up.
  if ((m_link.mask & PICK_ONE) != 0 && (m_link.mask & PICK_TOGGLE) == 0) m_link.picks.clear();
  const PickPoint pick{x, y};
  const int filter = selection->m_activeFilterMask;
  ObjectList candidates = db->HitCurves(pick, filter);
  MDataBase::AppendObjects(candidates, db->HitSelectedCurves(pick, filter));
  MDataBase::AppendObjects(candidates, db->HitSurfaces(pick, filter));
  MDataBase::AppendObjects(candidates, db->HitSelectedSurfaces(pick, filter));
  if (candidates.size() > 1) {
    const int chosen = selection->Ui()->chooseCandidate(view, x, y, candidates);
    // Any index outside the list means no choice. With 3 candidates, 1 keeps the second, while -1
    // or 3 empties the list; the click then counts as a miss and clears the selection unless Ctrl
    // is held.
    if (chosen >= 0 && chosen < int(candidates.size())) {
      candidates = {candidates[size_t(chosen)]};
    } else {
      candidates.clear();
    }
  }
  ObjectList kept;
  if (!pickerUpdateSelection(selection, view, candidates, (m_link.mask & PICK_TOGGLE) != 0, &kept)) return;
  MDataBase::AppendObjects(m_link.picks, kept);
  PickDone();
}

void CSinglePicker::OnRButtonDown(ModelView *, int, int, const Point3 &) { endIfActive(this); }

// The mask carries the PICK_ bits, not object types. The types come from the selection manager,
// whose m_typeMask is copied into the active filter that OnLButtonDown reads.
void CSinglePicker::SetTypeMask(int mask) {
  m_link.mask = mask;
  m_link.picks.clear();
  m_pFeedback->Reset();
  CSelectionMan *selection = ready(m_link.selection);
  if (selection != nullptr) selection->m_activeFilterMask = selection->m_typeMask;
}

CSingleSelectPicker::CSingleSelectPicker(CSelectionMan *selection, int commandId) : CSinglePicker(selection) {
  m_commandId = commandId;
  // Until SetTypeMask says otherwise, the first completed pick ends the command.
  m_link.mask = PICK_ONE;
}

CSingleSelectPicker::~CSingleSelectPicker() {
  // Only the running picker hands the slot back.
  if (activeIs(this) && m_link.selection != nullptr) m_link.selection->RestoreInteractor();
}

void CSingleSelectPicker::OnRButtonDown(ModelView *, int, int, const Point3 &) {
  if (m_link.selection != nullptr) m_link.selection->RestoreInteractor();
}

void CSingleSelectPicker::SetTypeMask(int mask) {
  CSinglePicker::SetTypeMask(mask);
  m_cursorId = CURSOR_PICK;
}

// In toggle mode, or without PICK_ONE, the picker stays active and waits for more clicks.
void CSingleSelectPicker::PickDone() {
  if ((m_link.mask & PICK_ONE) != 0 && (m_link.mask & PICK_TOGGLE) == 0 && m_link.selection != nullptr) {
    m_link.selection->RestoreInteractor();
  }
}

// The highlight is taken off first, since that step needs the list cleared below it.
void CSingleSelectPicker::ClearPicks(bool unhighlight) {
  if (unhighlight) pickerUnhighlight(m_link.picks);
  m_link.picks.clear();
}

CModeSinglePicker::CModeSinglePicker(CSelectionMan *selection) : CSingleSelectPicker(selection, 0) {}

// With nothing selected a right click acts as in the base class and hands the slot back. The
// result is false in both cases.
bool CModeSinglePicker::OnContextMenu(ModelView *view, int x, int y, const Point3 &point) {
  if (nothingSelected()) OnRButtonDown(view, x, y, point);
  return false;
}

bool CModeSinglePicker::RepeatLastCommand() {
  return m_link.selection != nullptr && m_link.selection->Ui()->repeatLastCommand();
}

// ---------------------------------------------------------------------------------------------
// Window

CWindowPickInteractor::CWindowPickInteractor() : m_pOutline(newOutline(5)) { m_cursorId = CURSOR_PICK_WINDOW; }

CWindowPickInteractor::~CWindowPickInteractor() { ringFree(&m_pOutline); }

// The first click stores a corner and the view's plane; the second completes the window and sets
// m_corners back to 0, ready for the next one.
void CWindowPickInteractor::OnLButtonDown(ModelView *view, int /*x*/, int /*y*/, const Point3 &point) {
  m_pFeedback->OnPick(view, point);
  if (m_corners == 0) {
    m_first = point;
    if (view != nullptr) m_plane.Take(view);
    outlineClear(m_pOutline);
    m_corners = 1;
    return;
  }
  m_second = point;
  // Five points are there if UpdateFeedback has built the window since the first click. Otherwise
  // the outline stays empty, and CWindowPicker selects nothing.
  m_corners = 0;
  // The outline follows the cursor; the click's own point closes it.
  if (outlineCount(m_pOutline) == 5) BuildOutline(m_first, m_second);
}

// Sorts the corners in the view's frame, so the direction of the drag does not matter, and places
// the rectangle at their mean depth. Corners (4,1,0) and (1,3,2) give u from 1 to 4, v from 1 to 3
// and w = 1. The first corner is repeated at the end, which makes the five points that callers
// test for.
void CWindowPickInteractor::BuildOutline(const Point3 &a, const Point3 &b) {
  const Point3 fa = m_plane.ToFrame(a);
  const Point3 fb = m_plane.ToFrame(b);
  const double w = (fa.z + fb.z) / 2.0;
  const double u0 = std::min(fa.x, fb.x);
  const double u1 = std::max(fa.x, fb.x);
  const double v0 = std::min(fa.y, fb.y);
  const double v1 = std::max(fa.y, fb.y);
  const double corners[5][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
  outlineClear(m_pOutline);
  for (const auto &c : corners) outlineAppend(m_pOutline, m_plane.FromFrame(c[0], c[1], w));
}

void CWindowPickInteractor::UpdateFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (m_corners == 0 || points == nullptr || points->count < 2) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  // The first shared point is the fixed corner and the last one is the moving corner.
  BuildOutline(p[0], p[points->count - 1]);
  const std::vector<Point3> figure = pickerOutlinePoints(m_pOutline);
  fillChain(chains, figure.data(), int(figure.size()));
}

CWindowPicker::CWindowPicker(CSelectionMan *selection) { m_link.selection = selection; }

CWindowPicker::~CWindowPicker() { endIfActive(this); }

void CWindowPicker::OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) {
  CWindowPickInteractor::OnLButtonDown(view, x, y, point);
  // The base call has already counted this click: m_corners is 1 after the first and 0 after the
  // second, so the selection runs on the second click.
  if (m_corners != 0 || outlineCount(m_pOutline) != 5) return;
  if (selectInOutline(view, m_pOutline, &m_link)) PickDone();
}

void CWindowPicker::SetTypeMask(int mask) {
  m_pFeedback->Reset();
  m_link.mask = mask;
  m_link.picks.clear();
  CSelectionMan *selection = ready(m_link.selection);
  if (selection != nullptr) selection->m_activeFilterMask = selection->m_typeMask;
}

CWindowSelectPicker::CWindowSelectPicker(CSelectionMan *selection, int commandId) : CWindowPicker(selection) {
  m_commandId = commandId;
}

CWindowSelectPicker::~CWindowSelectPicker() {
  if (activeIs(this) && m_link.selection != nullptr) m_link.selection->RestoreInteractor();
}

void CWindowSelectPicker::SetTypeMask(int mask) {
  CWindowPicker::SetTypeMask(mask);
  m_commandId = ID_SELECT_RECTANGLE;
  m_cursorId = CURSOR_PICK_WINDOW;
  // Drops a half-drawn window, so the next click is a first corner again.
  m_corners = 0;
  outlineClear(m_pOutline);
}

void CWindowSelectPicker::PickDone() {
  if (m_link.selection != nullptr) m_link.selection->RestoreInteractor();
}

void CWindowSelectPicker::ClearPicks(bool unhighlight) {
  if (unhighlight) pickerUnhighlight(m_link.picks);
  m_link.picks.clear();
}

CModeWindowPicker::CModeWindowPicker(CSelectionMan *selection) : CWindowSelectPicker(selection, 0) {}

bool CModeWindowPicker::OnContextMenu(ModelView *view, int x, int y, const Point3 &point) {
  if (nothingSelected()) OnRButtonDown(view, x, y, point);
  return false;
}

void CModeWindowPicker::SetTypeMask(int mask) {
  // The mode picker leaves the active filter as it is.
  ModelView *view = displayView();
  // Erasing needs a view; without one the feedback is just activated.
  if (view != nullptr) m_pFeedback->Erase(view);
  m_pFeedback->Activate();
  m_link.mask = mask;
  m_link.picks.clear();
  m_commandId = ID_SELECT_RECTANGLE;
  m_cursorId = CURSOR_PICK_WINDOW;
  m_corners = 0;
  outlineClear(m_pOutline);
}

// Goes back through RestoreMode, where the base class uses RestoreInteractor. The picks stay in
// m_link for whoever started the pick.
void CModeWindowPicker::PickDone() {
  ModelView *view = displayView();
  if (view != nullptr) m_pFeedback->Erase(view);
  if (m_link.selection != nullptr) m_link.selection->RestoreMode();
}

// The command is repeated before the mode is restored.
void CModeWindowPicker::OnIdleRightButton() {
  ModelView *view = displayView();
  if (view != nullptr) m_pFeedback->Erase(view);
  RepeatLastCommand();
  if (m_link.selection != nullptr) m_link.selection->RestoreMode();
}

bool CModeWindowPicker::RepeatLastCommand() {
  return m_link.selection != nullptr && m_link.selection->Ui()->repeatLastCommand();
}

// ---------------------------------------------------------------------------------------------
// Polygon

CPolygonPickInteractor::CPolygonPickInteractor() : m_pOutline(newOutline(10)) { m_cursorId = CURSOR_PICK_POLYGON; }

CPolygonPickInteractor::~CPolygonPickInteractor() { ringFree(&m_pOutline); }

// Two more chains than shared points: 4 points ask for 6, and without the shared array it is 2.
int CPolygonPickInteractor::GetFeedbackChainCount() const {
  const ElemArray *points = CPickFeedback::SharedPoints();
  return points != nullptr ? points->count + 2 : 2;
}

void CPolygonPickInteractor::OnLButtonDown(ModelView *view, int /*x*/, int /*y*/, const Point3 &point) {
  m_pFeedback->OnPick(view, point);
  const ElemArray *points = CPickFeedback::SharedPoints();
  // OnPick has to run first, as a count of exactly 1 after it marks the opening click. That click
  // takes the plane and drops the outline of an earlier polygon.
  if (points != nullptr && points->count == 1) {
    if (view != nullptr) m_plane.Take(view);
    m_first = point;
    outlineClear(m_pOutline);
  }
  outlineAppend(m_pOutline, point);
}

// Adds the closing point and repeats the first corner: an outline a, b, c closed at d becomes a,
// b, c, d, a. With two shared points or fewer nothing is changed, since they enclose no area.
void CPolygonPickInteractor::CloseOutline(ModelView *view, const Point3 &point) {
  const ElemArray *points = CPickFeedback::SharedPoints();
  if (points == nullptr || points->count <= 2) return;
  outlineAppend(m_pOutline, point);
  outlineAppend(m_pOutline, m_first);
  if (view != nullptr) {
    m_pFeedback->Erase(view);
  } else {
    m_pFeedback->Reset();
  }
}

void CPolygonPickInteractor::UpdateFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (points == nullptr || points->count < 2) return;
  fillChain(chains, static_cast<const Point3 *>(points->data), points->count);
}

CPolygonPicker::CPolygonPicker(CSelectionMan *selection) { m_link.selection = selection; }

CPolygonPicker::~CPolygonPicker() { endIfActive(this); }

// The right click is itself the last corner. Too few points go to OnTooFewCorners, which derived
// pickers can answer in their own way.
void CPolygonPicker::OnRButtonDown(ModelView *view, int /*x*/, int /*y*/, const Point3 &point) {
  const ElemArray *points = CPickFeedback::SharedPoints();
  if (points == nullptr || points->count <= 2) {
    OnTooFewCorners(view);
    return;
  }
  CloseOutline(view, point);
  // The outline is kept apart from the shared points, so its own count is checked as well; it is 0
  // if the ring could not be created.
  if (outlineCount(m_pOutline) <= 2) return;
  if (selectInOutline(view, m_pOutline, &m_link)) PickDone();
}

void CPolygonPicker::SetTypeMask(int mask) {
  m_pFeedback->Reset();
  m_link.mask = mask;
  m_link.picks.clear();
  CSelectionMan *selection = ready(m_link.selection);
  if (selection != nullptr) selection->m_activeFilterMask = selection->m_typeMask;
}

// Here the picks are thrown away and the command ends; CPolygonSelectPicker overrides this to keep
// them and restore the interactor.
void CPolygonPicker::PickDone() {
  m_link.picks.clear();
  endIfActive(this);
}

CPolygonSelectPicker::CPolygonSelectPicker(CSelectionMan *selection, int commandId) : CPolygonPicker(selection) {
  m_commandId = commandId;
}

CPolygonSelectPicker::~CPolygonSelectPicker() {
  if (activeIs(this) && m_link.selection != nullptr) m_link.selection->RestoreInteractor();
}

void CPolygonSelectPicker::SetTypeMask(int mask) {
  CPolygonPicker::SetTypeMask(mask);
  m_cursorId = CURSOR_PICK_POLYGON;
  // Corners left from an unfinished polygon must not join the next one.
  outlineClear(m_pOutline);
}

void CPolygonSelectPicker::PickDone() {
  if (m_link.selection != nullptr) m_link.selection->RestoreInteractor();
}

void CPolygonSelectPicker::ClearPicks(bool unhighlight) {
  if (unhighlight) pickerUnhighlight(m_link.picks);
  m_link.picks.clear();
}

CModePolygonPicker::CModePolygonPicker(CSelectionMan *selection) : CPolygonSelectPicker(selection, 0) {}

// The active filter of the selection manager is left alone, unlike in the base class.
void CModePolygonPicker::SetTypeMask(int mask) {
  ModelView *view = displayView();
  if (view != nullptr) m_pFeedback->Erase(view);
  m_pFeedback->Activate();
  m_cursorId = CURSOR_PICK_POLYGON;
  m_link.mask = mask;
  m_link.picks.clear();
  outlineClear(m_pOutline);
}

void CModePolygonPicker::PickDone() {
  ModelView *view = displayView();
  if (view != nullptr) m_pFeedback->Erase(view);
  if (m_link.selection != nullptr) m_link.selection->RestoreMode();
}

// Raises m_tooFew for OnContextMenu, which has no other way to learn that the right click closed
// no polygon. With nothing selected the click serves to repeat the last command.
void CModePolygonPicker::OnTooFewCorners(ModelView *view) {
  if (view != nullptr) {
    m_pFeedback->Erase(view);
  } else {
    m_pFeedback->Reset();
  }
  m_tooFew = 1;
  if (nothingSelected()) {
    RepeatLastCommand();
    if (m_link.selection != nullptr) m_link.selection->RestoreMode();
  }
}

// Runs the right click as the closing corner and then reads the flag. True means that there were
// enough corners and the click was used up by the polygon; false follows a click with too few,
// after the mode has been restored.
bool CModePolygonPicker::OnContextMenu(ModelView *view, int x, int y, const Point3 &point) {
  m_tooFew = 0;
  OnRButtonDown(view, x, y, point);
  if (m_tooFew == 0) return true;
  if (m_link.selection != nullptr) m_link.selection->RestoreMode();
  return false;
}

bool CModePolygonPicker::RepeatLastCommand() {
  return m_link.selection != nullptr && m_link.selection->Ui()->repeatLastCommand();
}

// ---------------------------------------------------------------------------------------------
// Circle and line

CCirclePickInteractor::CCirclePickInteractor() : m_pOutline(newOutline(10)) { m_cursorId = CURSOR_PICK_CIRCLE; }

CCirclePickInteractor::~CCirclePickInteractor() { ringFree(&m_pOutline); }

// The number of segments grows with the square root of the size on screen and stays between 15 and
// 99. Zoom 1 and radius 5 give a root of 10 and 47 segments; radius 0 gives 15, and radius 50
// would give 149 and is cut to 99. A negative product counts as 0, and large values are cut before
// the conversion to int could overflow.
int CCirclePickInteractor::SegmentCount(double zoom, double radius) {
  const double root = std::sqrt(std::max(0.0, zoom * radius * 20.0));
  const double n = std::trunc(root * 4.71238898038469);
  if (!(n >= 15.0)) return 15;
  if (n >= 100.0) return 99;
  return int(n);
}

// Steps around the circle with next = 2 cos(t) * current - previous, so sine and cosine are
// computed just for the start. With n = 15, t is 24 degrees: for radius 1, current (1, 0) and
// previous (0.9135, -0.4067) give (0.9135, 0.4067), the point at 24 degrees. The centre must be in
// frame coordinates; the points come out in model coordinates.
std::vector<Point3> CCirclePickInteractor::Stroke(double zoom, const Point3 &centre, double radius) const {
  const int n = SegmentCount(zoom, radius);
  const double t = 2.0 * M_PI / n;
  const double twoCos = 2.0 * std::cos(t);
  std::vector<Point3> out;
  out.reserve(size_t(n) + 1);
  double px = radius;
  double py = 0.0;
  double qx = radius * std::cos(-t);   // the point before
  double qy = radius * std::sin(-t);
  for (int k = 0; k < n; ++k) {
    out.push_back(m_plane.FromFrame(centre.x + px, centre.y + py, centre.z));
    const double nx = twoCos * px - qx;
    const double ny = twoCos * py - qy;
    qx = px;
    qy = py;
    px = nx;
    py = ny;
  }
  // Copying the first point closes the circle exactly, without the rounding of the steps; 15
  // segments make 16 points.
  out.push_back(out.front());
  return out;
}

void CCirclePickInteractor::OnLButtonDown(ModelView *view, int /*x*/, int /*y*/, const Point3 &point) {
  m_pFeedback->OnPick(view, point);
  // The zoom is remembered, so a click that comes without a view uses the last known one.
  if (view != nullptr) m_zoom = view->GetZoomFactor();
  if (m_clicks == 0) {
    if (view != nullptr) m_plane.Take(view);
    m_centre = m_plane.ToFrame(point);
    outlineClear(m_pOutline);
    m_clicks = 1;
    return;
  }
  m_second = m_plane.ToFrame(point);
  // The radius is measured in the view's plane and the depth difference is ignored. Centre (1,1,7)
  // and second point (4,5,9) give radius 5, and the circle lies at depth 7.
  const double r = std::hypot(m_centre.x - m_second.x, m_centre.y - m_second.y);
  m_clicks = 0;
  const std::vector<Point3> circle = Stroke(m_zoom, m_centre, r);
  ElemArray *shared = CPickFeedback::SharedPoints();
  // The clicked points give way to the circle itself, so the shared array and the outline end up
  // with the same points.
  if (shared != nullptr) arrayClearElem(shared);
  outlineClear(m_pOutline);
  for (const Point3 &p : circle) {
    if (shared != nullptr) arrayAppendElem(&p, shared);
    outlineAppend(m_pOutline, p);
  }
}

void CCirclePickInteractor::UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) {
  // Draws between the first and the second click. It strokes with the zoom passed in, while the
  // finished circle uses the zoom stored at the click.
  if (m_clicks != 1 || points == nullptr || points->count < 2) return;
  const Point3 cursor = m_plane.ToFrame(static_cast<const Point3 *>(points->data)[points->count - 1]);
  const double r = std::hypot(m_centre.x - cursor.x, m_centre.y - cursor.y);
  const std::vector<Point3> circle = Stroke(zoom, m_centre, r);
  fillChain(chains, circle.data(), int(circle.size()));
}

void CLinePickInteractor::UpdateFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (m_corners == 0 || points == nullptr || points->count < 2) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  // Points between the first and the last are ignored, so the line runs straight from the fixed
  // end to the moving one.
  const Point3 line[2] = {p[0], p[points->count - 1]};
  fillChain(chains, line, 2);
}

// ---------------------------------------------------------------------------------------------
// One-shot actions

CSelectAllPicker::CSelectAllPicker(CSelectionMan *selection, int typeMask) {
  // The whole action happens in the constructor, and no click is awaited. Without a model or a
  // selection manager nothing changes.
  MDataBase *db = model();
  ready(selection);
  if (db == nullptr || selection == nullptr) return;
  // A zero type mask falls back to the manager's own types. An explicit mask applies to this
  // action alone, as the active filter is set from m_typeMask either way.
  const int mask = typeMask != 0 ? typeMask : selection->m_typeMask;
  selection->m_activeFilterMask = selection->m_typeMask;
  int count = -1;
  int flags[SELECTION_COLOURS] = {};
  selection->TakeColorMask(&count, flags);
  ObjectList surfaces;
  ObjectList curves;
  db->CollectMatchingSurfaces(mask, count, flags, &surfaces);
  db->CollectMatchingCurves(mask, count, flags, &curves);
  SelectionChange *surfaceChange = db->ToggleSurfaces(surfaces);
  SelectionChange *curveChange = db->ToggleCurves(curves);
  tell(MODEL_HINT_SURFACE_SELECTION, surfaceChange);
  tell(MODEL_HINT_CURVE_SELECTION, curveChange);
}

// Zero flags clear both kinds; otherwise the type bits choose, so MODEL_TYPE_CURVE alone leaves
// the surfaces selected. A kind with nothing selected sends no hint. The selection manager is
// initialised if there is one, but the action works without it.
CSelectNonePicker::CSelectNonePicker(CSelectionMan *selection, int flags) {
  MDataBase *db = model();
  ready(selection);
  if (db == nullptr) return;
  const bool surfaces = flags == 0 || (flags & MODEL_TYPE_SURFACE) != 0;
  const bool curves = flags == 0 || (flags & MODEL_TYPE_CURVE) != 0;
  if (surfaces && db->m_selSurfaces.GetCount() > 0) tell(MODEL_HINT_SURFACE_SELECTION, db->DeselectAllSurfacesReport());
  if (curves && db->m_selCurves.GetCount() > 0) {
    // Comes before the deselection, while the curves are still in the selected list.
    db->RestampSelectedCurves();
    tell(MODEL_HINT_CURVE_SELECTION, db->DeselectAllCurvesReport());
  }
}
