#include "model/CInteractiveCommand.h"

#include <cassert>

#include "core/TRI.h"
#include "model/CCommandHistory.h"
#include "model/CMopDependencyChecker.h"
#include "model/CPlaneGrid.h"
#include "model/CRubberBand.h"
#include "model/CSelectionMan.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"

namespace {

// The point stack starts with room for 50 points and grows by 50.
constexpr int kPointStackBlock = 50;

void setGraphicInUse(const ObjectList &list, bool inUse) {
  for (MObject *object : list) {
    if (auto *graphic = dynamic_cast<MGraphic *>(object)) graphic->m_inUse = inUse;
  }
}

} // namespace

std::string commandNameOf(const std::string &resource) {
  const size_t newline = resource.find('\n');
  return newline == std::string::npos ? resource : resource.substr(newline + 1);
}

void CInputStep::SetDefaults(int position) {
  index = position;
  id = -1;
  label.clear();
  prompt.clear();
  inputKind = 0;
  valueCount = 1;
  clickHandling = 0;
  previous = position - 1;
  next = position + 1;
  cursorId = kCommandStepCursor;
  hasFeedback = 1;
  picked = 0;
  objectStep = 0;
  pickBegun = 0;
  selectionMode = SELECT_MODE_SINGLE;
  typeFilter = -1;
  spare = 0;
  rubberBand.reset();
}

// ---------------------------------------------------------------------------------------------
// Construction, ending, destruction

CInteractiveCommand::CInteractiveCommand(CommandContext *context, int commandId) : m_context(context) {
  for (int i = 0; i < kCommandSteps; ++i) m_steps[i].index = i;
  Restart();
  m_commandId = commandId;
  if (m_context->resourceString) m_name = commandNameOf(m_context->resourceString(commandId));
}

void CInteractiveCommand::Restart() {
  m_clearSelection = 0;
  m_earlyFeedback = 0;
  m_selectionDriven = 0;
  arrayFree(m_points);
  m_points = nullptr;
  if (arrayCreateElem(int(sizeof(Point3)), kPointStackBlock, kPointStackBlock, &m_points) != 0) m_points = nullptr;
  m_state = COMMAND_STATE_STARTED;
  m_hasFeedback = 0;
  m_cursorId = kCommandStepCursor;
  m_pView = m_context->view;
  m_current = 0;
  for (int i = 0; i < kCommandSteps; ++i) m_steps[i].SetDefaults(i);
  m_stepCount = 0;
  if (CSelectionMan *selection = m_context->selection) {
    if (selection->m_initialised == 0) selection->Init();
    selection->m_activeFilterMask = selection->m_typeMask;
    // A command waiting for its object pick does not hold the frame's slot (the picker does), so
    // the replacement below would only cancel the picker: end the waiting command itself.
    auto *waiting = dynamic_cast<CInteractiveCommand *>(selection->m_pRemembered);
    if (waiting != nullptr && waiting != m_context->frame->GetActive() &&
        (waiting->m_state == COMMAND_STATE_STARTED || waiting->m_state == COMMAND_STATE_INPUT ||
         waiting->m_state == COMMAND_STATE_APPLIED)) {
      selection->m_pRemembered = nullptr;
      waiting->Cancel();
    }
  }
  m_context->frame->ReplaceActiveCommand(this);
  m_context->bar->ClearInput();
  m_context->bar->FocusInput();
  SetUndoable(false);
  ClearAllLists();
  if (m_context->history != nullptr) m_context->history->SetRecallKind(RECALL_LAST_COMMAND);
}

CInteractiveCommand::~CInteractiveCommand() {
  // Only the frame's own active command may be taken out of the slot: a command deleted after it
  // left the slot must not end whatever runs now.
  if (m_context->frame->GetActive() == this) m_context->frame->EndActiveCommand();
  if (m_steps[m_current].id != 0) ShowStatus(kCommandTerminatedOnDeleteText);
  // The selection must not hand a finished pick back to a deleted command.
  if (m_context->selection != nullptr && m_context->selection->m_pRemembered == this) {
    m_context->selection->m_pRemembered = nullptr;
  }
  for (CInputStep &step : m_steps) step.rubberBand.reset();
  arrayFree(m_points);
}

void CInteractiveCommand::EndCommand(bool keep) {
  if (m_selectionDriven != 0) m_clearSelection = 1;
  if (m_context->selection != nullptr) m_context->selection->EndPick(true);
  if (m_state != COMMAND_STATE_STARTED && m_state != COMMAND_STATE_INPUT && m_state != COMMAND_STATE_APPLIED) return;
  m_state = COMMAND_STATE_FINISHED;
  ShowStatus(kCommandTerminatedText);
  EraseFeedback(m_pView);
  // Every ending command goes to the history: one that committed stays on the done list, any
  // other is kept as finished and deleted there, so none is lost.
  (void)keep;
  HandToHistory();
  m_context->frame->EndActiveCommand();
  FreeFeedback();
  if (m_clearSelection != 0) ClearSelection();
}

void CInteractiveCommand::HandToHistory() {
  m_state = COMMAND_STATE_FINISHED;
  if (m_context->history != nullptr) m_context->history->AddFinished(this);
}

void CInteractiveCommand::EndIfActive(bool keep) {
  if (m_state == COMMAND_STATE_STARTED || m_state == COMMAND_STATE_INPUT || m_state == COMMAND_STATE_APPLIED) {
    EndCommand(keep);
  }
  if (m_state == COMMAND_STATE_FINISHED) RestartSelection();
}

void CInteractiveCommand::RestartSelection() {
  if (m_selectionDriven != 0 && RepeatLastCommand()) return;
  m_context->bar->AppendHistory(kSelectGeometryText);
  if (m_context->selection != nullptr && m_context->selection->m_initialised != 0) {
    m_context->selection->RestoreMode();
  }
}

bool CInteractiveCommand::EndSelection() {
  if (m_state != COMMAND_STATE_STARTED) return false;
  m_context->bar->AppendHistory(kSelectGeometryText);
  if (m_context->selection != nullptr && m_context->selection->m_initialised != 0) {
    m_context->selection->RestoreMode();
    HandToHistory();
    return true;
  }
  return false;
}

bool CInteractiveCommand::RepeatLastCommand() {
  CSelectionMan *selection = m_context->selection;
  return selection != nullptr && selection->Ui() != nullptr && selection->Ui()->repeatLastCommand();
}

void CInteractiveCommand::ClearSelection() {
  MDataBase *db = m_context->db;
  if (db == nullptr) return;
  if (!db->m_selSurfaces.IsEmpty()) {
    modelHost()->updateAllViews(MODEL_HINT_SURFACE_SELECTION, db->DeselectAllSurfacesReport());
  }
  if (!db->m_selCurves.IsEmpty()) {
    modelHost()->updateAllViews(MODEL_HINT_CURVE_SELECTION, db->DeselectAllCurvesReport());
  }
}

void CInteractiveCommand::FreeFeedback() {
  for (CInputStep &step : m_steps) {
    if (step.rubberBand) step.rubberBand->Erase(m_pView);
    step.rubberBand.reset();
  }
  m_pCurrentBand = nullptr;
  if (m_points != nullptr) arrayClearElem(m_points);
}

void CInteractiveCommand::Cancel() {
  m_active = 0;
  EndCommand(true);
}

// ---------------------------------------------------------------------------------------------
// Steps

void CInteractiveCommand::SetStepCount(int n) {
  assert(n >= 0 && n < kCommandSteps);
  if (n < 0) n = 0;
  if (n >= kCommandSteps) n = kCommandSteps - 1;
  m_stepCount = n;
  for (int i = 0; i <= n; ++i) {
    m_steps[i].SetDefaults(i);
    m_steps[i].rubberBand = std::make_unique<CRubberBand>(this);
    m_steps[i].rubberBand->Activate();
  }
}

CRubberBand *CInteractiveCommand::CurrentBand() const { return m_steps[m_current].rubberBand.get(); }

bool CInteractiveCommand::IsEndStep(int index) const {
  if (m_state == COMMAND_STATE_FINISHED) return true;
  return index >= 0 && index < kCommandSteps && m_steps[index].id == 0;
}

void CInteractiveCommand::ShowStepPrompt() {
  const CInputStep &step = m_steps[m_current];
  ShowStatus(step.prompt);
  SetCommandBarInput(step.inputKind, step.valueCount);
  m_hasFeedback = step.hasFeedback;
  m_cursorId = step.cursorId;
  FocusCommandBar();
}

void CInteractiveCommand::NextStep(bool endPick) {
  if (IsEndStep(m_current)) {
    Terminate();
    return;
  }
  const int old = m_current;
  // Never beyond the last step the command can hold.
  if (m_current + 1 >= kCommandSteps) {
    Terminate();
    return;
  }
  ++m_current;
  if (m_steps[old].rubberBand) m_steps[old].rubberBand->Deactivate();
  ShowStepPrompt();
  if (IsEndStep(m_current)) {
    Terminate();
    return;
  }
  if (CurrentBand() != nullptr) CurrentBand()->Activate();
  if (endPick && m_context->selection != nullptr) m_context->selection->EndPick(endPick);
  m_steps[old].pickBegun = 0;
}

void CInteractiveCommand::PreviousStep() {
  if (IsEndStep(m_current)) {
    Terminate();
    return;
  }
  if (CurrentBand() != nullptr) CurrentBand()->Erase(m_pView);
  if (m_current <= 0) return;
  --m_current;
  if (IsEndStep(m_current)) {
    Terminate();
    return;
  }
  if (CurrentBand() != nullptr) CurrentBand()->Activate();
  ShowStepPrompt();
}

void CInteractiveCommand::ShowResult(bool endPick) {
  if (IsEndStep(m_current)) {
    Terminate();
    return;
  }
  if (endPick && m_context->selection != nullptr) m_context->selection->EndPick(endPick);
  const CInputStep &step = m_steps[m_current];
  ShowStatus(kResultText + step.label + " : " + step.prompt);
  SetCommandBarInput(step.inputKind, step.valueCount);
  if (m_current > 0) m_steps[m_current - 1].pickBegun = 0;
  ShowStepPrompt();
}

void CInteractiveCommand::ShowErrorText(const std::string &text) {
  const CInputStep &step = m_steps[m_current];
  ShowStatus(kErrorText + step.label + " : " + text);
  SetCommandBarInput(step.inputKind, step.valueCount);
  if (step.id == 0) Terminate();
  if (m_context->selection != nullptr) m_context->selection->EndPick(true);
}

void CInteractiveCommand::ShowError() { ShowErrorText(m_steps[m_current].prompt); }

int CInteractiveCommand::OnEvent(int /*event*/) {
  if (m_state == COMMAND_STATE_STARTED) m_state = COMMAND_STATE_INPUT;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Command bar

void CInteractiveCommand::ShowStatus(const std::string &text) { m_context->bar->AppendHistory(m_name + " :: " + text); }

void CInteractiveCommand::SetCommandBarInput(int kind, int count) { m_context->bar->SetInputKind(kind, count); }

void CInteractiveCommand::FocusCommandBar() { m_context->bar->FocusInput(); }

const TypedInput &CInteractiveCommand::GetTypedInput() {
  TypedInput *input = m_context->bar->TypedInputRecord();
  if (m_context->plane != nullptr) TypedPointToWorld(*m_context->plane, input);
  return *input;
}

void CInteractiveCommand::CPlaneToWorld(Point3 *point) const {
  if (m_context->plane == nullptr) {
    point->z = 0.0;
    return;
  }
  *point = TypedPlaneToWorld(*m_context->plane, {point->x, point->y, 0.0});
}

void CInteractiveCommand::WorldToCPlane(const Point3 &model, Point3 *out) const {
  *out = m_context->plane != nullptr ? TypedWorldToPlane(*m_context->plane, model) : Point3{model.x, model.y, 0.0};
}

// ---------------------------------------------------------------------------------------------
// Events

void CInteractiveCommand::MarkPicked(ModelView *view, int /*x*/, int /*y*/, const Point3 &point) {
  m_steps[m_current].picked = 1;
  if (CurrentBand() != nullptr) CurrentBand()->OnPick(view, point);
  PushPoint(point);
}

void CInteractiveCommand::OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) {
  MarkPicked(view, x, y, point);
  m_pView = view;
  m_lastPickX = x;
  m_lastPickY = y;
  m_lastPick = point;
  CInputStep &step = m_steps[m_current];
  CSelectionMan *selection = m_context->selection;
  if (step.objectStep != 0 && step.clickHandling == 0 && selection != nullptr) {
    if (step.pickBegun == 0) {
      if (step.typeFilter > 0) {
        selection->BeginPickFiltered(step.selectionMode, step.typeFilter, this);
      } else {
        selection->BeginPick(step.selectionMode, this);
      }
      step.pickBegun = 1;
    }
    selection->PickAt(view, x, y, m_lastPick);
    return;
  }
  if (m_state == COMMAND_STATE_STARTED) m_state = COMMAND_STATE_INPUT;
  OnEvent(COMMAND_EVENT_POINT);
}

void CInteractiveCommand::OnRButtonDown(ModelView * /*view*/, int /*x*/, int /*y*/, const Point3 & /*point*/) {
  if (m_selectionDriven != 0 && EndSelection()) return;
  End(true);
}

void CInteractiveCommand::OnMouseMove(ModelView *view, int x, int y, const Point3 &point) {
  PushPoint(point);
  if (CurrentBand() != nullptr && m_points != nullptr && (m_earlyFeedback != 0 || m_points->count > 1)) {
    CurrentBand()->OnMouseMove(view, x, y, point);
  }
  PopPoint();
}

void CInteractiveCommand::EraseFeedback(ModelView *view) {
  if (CurrentBand() != nullptr) CurrentBand()->Erase(view);
}

void CInteractiveCommand::DrawFeedback(ModelView *view) {
  if (CurrentBand() != nullptr) CurrentBand()->Redraw(view);
}

void CInteractiveCommand::UndoLastInput(ModelView * /*view*/) {
  PreviousStep();
  if (m_steps[m_current].picked != 0 && m_points != nullptr && m_points->count > 0) PopPoint();
}

void CInteractiveCommand::OnReturn() { m_context->bar->OnEnter(); }

void CInteractiveCommand::SetInputContext(void *first, void *second) {
  m_feedbackPoints = first;
  m_feedbackChains = second;
}

void CInteractiveCommand::UpdateFeedback(double zoom, ElemArray * /*points*/, PointChainNode *chains) {
  m_feedbackZoom = zoom;
  m_feedbackPoints = m_points;
  m_feedbackChains = chains;
  BuildFeedback(zoom, m_points, chains);
}

int CInteractiveCommand::GetFeedbackChainCount() const { return m_points != nullptr ? m_points->count + 2 : 0; }

void CInteractiveCommand::OnTypedInput(int code) {
  m_pView = m_context->view;
  const TypedInput &input = GetTypedInput();
  if (input.kind == TYPED_VALUES) {
    if (input.count == 3) {
      m_lastPick = {input.values[0], input.values[1], input.values[2]};
      MarkPicked(m_pView, m_lastPickX, m_lastPickY, m_lastPick);
    }
    OnEvent(COMMAND_EVENT_TYPED);
  } else {
    OnEvent(code == TYPED_CODE_EMPTY_ENTER ? COMMAND_EVENT_ENTER : COMMAND_EVENT_TYPED);
  }
  if (m_state == COMMAND_STATE_STARTED) m_state = COMMAND_STATE_INPUT;
}

void CInteractiveCommand::OnTextInput(std::string /*text*/) {
  if (m_state == COMMAND_STATE_STARTED) m_state = COMMAND_STATE_INPUT;
  OnEvent(COMMAND_EVENT_TYPED);
}

void CInteractiveCommand::OnSelectionEnd() {
  if (m_state == COMMAND_STATE_STARTED) m_state = COMMAND_STATE_INPUT;
  OnEvent(COMMAND_EVENT_SELECTION);
}

bool CInteractiveCommand::GetLastPoint(Point3 *out) const {
  if (m_points == nullptr || m_points->count == 0) return false;
  *out = static_cast<const Point3 *>(m_points->data)[m_points->count - 1];
  return true;
}

void CInteractiveCommand::PushPoint(const Point3 &point) {
  if (m_points != nullptr) arrayAppendElem(&point, m_points);
}

void CInteractiveCommand::PopPoint() {
  if (m_points != nullptr && m_points->count > 0) --m_points->count;
}

// ---------------------------------------------------------------------------------------------
// Lists and commit

void CInteractiveCommand::ClearObjectLists() {
  m_addedCurves.clear();
  m_addedSurfaces.clear();
  m_deletedCurves.clear();
  m_deletedSurfaces.clear();
  m_changedCurves.clear();
  m_changedSurfaces.clear();
  m_feedbackChains = nullptr;
}

void CInteractiveCommand::ClearAllLists() {
  ClearObjectLists();
  m_changed.clear();
}

bool CInteractiveCommand::ApplyChanges(bool trash) {
  MDataBase *db = m_context->db;
  if (db == nullptr || (m_addedCurves.empty() && m_addedSurfaces.empty() && m_deletedCurves.empty() &&
                        m_deletedSurfaces.empty() && m_changed.empty())) {
    return false;
  }
  m_state = COMMAND_STATE_APPLIED;
  db->m_stamp = TRINextStamp();
  CUndoRecord *record = NewRecord();
  for (MObject *object : m_addedCurves) {
    db->AddCurve(dynamic_cast<MCurve *>(object));
    record->AddObject(object, UNDO_MASK_ADDED);
  }
  for (MObject *object : m_addedSurfaces) {
    db->AddSurface(dynamic_cast<MSurface *>(object));
    record->AddObject(object, UNDO_MASK_ADDED);
  }
  ObjectList trashedCurves, trashedSurfaces;
  if (trash) db->TrashObjects(m_deletedCurves, true, &trashedCurves, &trashedSurfaces);
  for (MObject *object : m_deletedCurves) record->AddObject(object, UNDO_MASK_DELETED);
  if (trash) db->TrashObjects(m_deletedSurfaces, true, &trashedCurves, &trashedSurfaces);
  for (MObject *object : m_deletedSurfaces) record->AddObject(object, UNDO_MASK_DELETED);
  for (MObject *object : m_changed) record->AddObject(object, UNDO_MASK_CHANGED);
  MDataBase::SortByType(m_changed, &m_changedCurves, &m_changedSurfaces);
  UpdateHighlight();
  db->UpdateIntersections(m_addedCurves);
  for (MObject *object : m_changedCurves) db->RemoveIntersections(dynamic_cast<MCurve *>(object));
  db->RecomputeExtents();
  return true;
}

bool CInteractiveCommand::Finish(bool trash) {
  const bool recorded = ApplyChanges(trash);
  ClearAllLists();
  if (recorded) {
    if (m_context->history != nullptr) m_context->history->AddCommand(this);
    Terminate();
  } else {
    End(true);
  }
  return true;
}

void CInteractiveCommand::FinishWithOperations(bool replace) {
  const bool recorded = ApplyChanges(true);
  if (recorded) {
    if (m_context->history != nullptr) m_context->history->AddCommand(this);
    Terminate();
  } else {
    End(true);
  }
  if (m_context->db != nullptr) {
    const CMopDependencyChecker *checker = m_context->db->GetDependencyChecker();
    if (replace) {
      checker->ReplaceCurves(m_changed, m_changed);
      checker->ReplaceCurves(m_deletedCurves, m_addedCurves);
      // A deleted curve without a new partner must not stay in the operations.
      if (m_deletedCurves.size() > m_addedCurves.size()) {
        checker->RemoveCurves(ObjectList(m_deletedCurves.begin() + long(m_addedCurves.size()), m_deletedCurves.end()));
      }
    } else {
      checker->RemoveCurves(m_deletedCurves);
    }
  }
  ClearAllLists();
}

// Surfaces first, then curves, as the views expect: 2003 carries the surface triple, 2004 the
// curve triple.
void CInteractiveCommand::HighlightChanges() {
  MDataBase *db = m_context->db;
  if (db == nullptr) return;
  MDataBase::SortByType(m_changed, &m_changedCurves, &m_changedSurfaces);
  db->SetHighlightSetB(nullptr, nullptr, &m_changedCurves);
  db->SetHighlightSetA(nullptr, nullptr, &m_changedSurfaces);
  modelHost()->updateAllViews(MODEL_HINT_SURFACE_HIGHLIGHT, &db->m_surfaceHighlight);
  modelHost()->updateAllViews(MODEL_HINT_CURVE_HIGHLIGHT, &db->m_curveHighlight);
}

void CInteractiveCommand::UpdateHighlight() {
  MDataBase *db = m_context->db;
  if (db == nullptr) return;
  db->SetHighlightSetB(&m_addedCurves, &m_changedCurves, &m_deletedCurves);
  db->SetHighlightSetA(&m_addedSurfaces, &m_changedSurfaces, &m_deletedSurfaces);
  if (m_addedCurves.empty() && m_changedCurves.empty() && m_deletedCurves.empty()) {
    modelHost()->updateAllViews(MODEL_HINT_SURFACE_HIGHLIGHT, &db->m_surfaceHighlight);
    modelHost()->updateAllViews(MODEL_HINT_CURVE_HIGHLIGHT, &db->m_curveHighlight);
  } else {
    modelHost()->updateAllViews(MODEL_HINT_SURFACE_HIGHLIGHT, nullptr);
    modelHost()->updateAllViews(MODEL_HINT_CURVE_HIGHLIGHT, nullptr);
    modelHost()->updateAllViews(0, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Undo and redo against the model

void CInteractiveCommand::Undo() {
  if (CUndoRecord *record = GetFirstRecord()) UndoRecord(record);
}

void CInteractiveCommand::Redo() {
  if (CUndoRecord *record = GetFirstRecord()) RedoRecord(record);
}

bool CInteractiveCommand::ConfirmRemoval(const ObjectList &removed, const ObjectList &flagOnNo) {
  const CMopDependencyChecker *checker = m_context->db->GetDependencyChecker();
  const int answer = checker->ConfirmObjects(removed);
  if (answer == MOP_CONFIRM_NO) {
    setGraphicInUse(flagOnNo, true);
    return false;
  }
  if (answer == MOP_CONFIRM_YES) {
    checker->RemoveCurves(removed);
    setGraphicInUse(removed, false);
    setGraphicInUse(flagOnNo, false);
  }
  return true;
}

void CInteractiveCommand::UndoRecord(CUndoRecord *record) {
  MDataBase *db = m_context->db;
  if (record == nullptr || db == nullptr || record->m_redoRefused) return;
  if (!ConfirmRemoval(record->m_added, record->m_deleted) || !ConfirmRemoval(m_changed, m_changed)) {
    record->m_undoRefused = true;
    return;
  }
  record->m_undoRefused = false;
  db->RestoreObjects(record->m_deleted);
  ObjectList curves, surfaces;
  db->TrashObjects(record->m_added, true, &curves, &surfaces);
  record->MarkUndone();
  db->m_stamp = TRINextStamp();
  ClearObjectLists();
  MDataBase::SortByType(record->m_added, &m_deletedCurves, &m_deletedSurfaces);
  MDataBase::SortByType(record->m_deleted, &m_addedCurves, &m_addedSurfaces);
  MDataBase::SortByType(record->m_changed, &m_changedCurves, &m_changedSurfaces);
  UpdateHighlight();
  db->RecomputeExtents();
  ClearAllLists();
}

void CInteractiveCommand::RedoRecord(CUndoRecord *record) {
  MDataBase *db = m_context->db;
  if (record == nullptr || db == nullptr || record->m_undoRefused) return;
  if (!ConfirmRemoval(record->m_deleted, record->m_added) || !ConfirmRemoval(m_changed, m_changed)) {
    record->m_redoRefused = true;
    return;
  }
  record->m_redoRefused = false;
  ObjectList curves, surfaces;
  db->TrashObjects(record->m_deleted, true, &curves, &surfaces);
  db->RestoreObjects(record->m_added);
  record->MarkRedone();
  db->m_stamp = TRINextStamp();
  ClearObjectLists();
  MDataBase::SortByType(record->m_added, &m_addedCurves, &m_addedSurfaces);
  MDataBase::SortByType(record->m_deleted, &m_deletedCurves, &m_deletedSurfaces);
  MDataBase::SortByType(record->m_changed, &m_changedCurves, &m_changedSurfaces);
  UpdateHighlight();
  db->RecomputeExtents();
  ClearAllLists();
}
