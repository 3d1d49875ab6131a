/*
 * Decides which picker receives the user's clicks, either for a selection mode or on loan to a
 * command that asks for objects. The pickers are created on first use; the chosen one gets its
 * mask and is installed in the interactor slot, while the interactor active there before is
 * remembered for RestoreInteractor. Requests go to the requester pickers, matched by their
 * accepted masks, and the index of the one in use guides picking, reading the result and ending
 * the pick. The type and colour filter is kept beside this as plain masks and marks.
 */
#include "model/CSelectionMan.h"

#include "model/CObjectPicker.h"
#include "model/CViewInteractor.h"
#include "model/ModelHost.h"

namespace {

// Used when no UI is passed, so m_pUi can be called without a null test.
SelectionUi g_headlessUi;

const char *const kEntryNames[6] = {"Point", "Line", "Polyline", "Arc", "Circle", "Mesh"};
// Display bits of the entries, and the bits they add to the type mask: "Polyline" adds the bit
// every curve carries.
const int kEntryDisplayBits[6] = {32, 64, 128, 256, 512, 16};
const int kEntryMaskBits[6] = {MODEL_TYPE_POINT, MODEL_TYPE_LINE, MODEL_TYPE_CURVE, MODEL_TYPE_ARC,
                               MODEL_TYPE_CIRCLE, MODEL_TYPE_SURFACE};
const int kSingleModeMask = PICK_MODE | PICK_ONE;

}  // namespace

const CommandEntry<CSelectionMan> CSelectionMan::kCommands[6] = {
    {ID_SELECT_SINGLE, &CSelectionMan::OnSelectSingle, nullptr},
    {ID_SELECT_RECTANGLE, &CSelectionMan::OnSelectRectangle, nullptr},
    {ID_SELECT_POLYGON, &CSelectionMan::OnSelectPolygon, nullptr},
    {ID_SELECT_ALL, &CSelectionMan::OnSelectAll, nullptr},
    {ID_SELECT_NONE, &CSelectionMan::OnSelectNone, nullptr},
    {ID_SELECT_HOLES, &CSelectionMan::OnSelectHoles, &CSelectionMan::CanSelectHoles},
};

// Builds no pickers; StartMode and Activate call Init when they first need them. A UI that is
// passed in is not owned and must outlive this object.
CSelectionMan::CSelectionMan(bool inchDocument, SelectionUi *ui) : m_pUi(ui != nullptr ? ui : &g_headlessUi) {
  m_holeMaxRadius = inchDocument ? 1.0 : 6.0;
  InitFilter();
}

CSelectionMan::~CSelectionMan() {
  // The frame must not keep a picker that goes away.
  CInteractorSlot *slot = CInteractorSlot::Current();
  if (slot != nullptr && slot->GetActive() != nullptr) {
    // Only a picker owned here is taken out of the slot; another interactor stays installed. The
    // comparison has to come before FreePickers, which resets the pointers it needs.
    bool ours = slot->GetActive() == m_lastAll.get() || slot->GetActive() == m_lastNone.get();
    for (const auto &p : m_requesters) ours = ours || slot->GetActive() == p.get();
    for (const auto &p : m_modePickers) ours = ours || slot->GetActive() == p.get();
    if (ours) slot->SetActiveCommand(nullptr);
  }
  m_pRemembered = nullptr;
  FreePickers();
}

void CSelectionMan::FreePickers() {
  // A requester picker hands the slot back when it is deleted while active; the slot is ours
  // by now, so nothing is handed back.
  for (auto &p : m_requesters) p.reset();
  for (auto &p : m_modePickers) p.reset();
  m_lastAll.reset();
  m_lastNone.reset();
  // Makes the next mode or request build the pickers again.
  m_initialised = 0;
}

// Resets more than the filter: the pickers are deleted as well, so pointers obtained from
// RequesterPicker or ModePicker are stale afterwards.
void CSelectionMan::InitFilter() {
  m_mode = SELECT_MODE_SINGLE;
  m_current = -1;
  m_entryCount = 6;
  // Six of the ten entries are in use; the rest get an empty name, no bits and stay disabled.
  for (int i = 0; i < SELECTION_ENTRIES; ++i) {
    m_entryNames[i] = i < 6 ? kEntryNames[i] : "";
    m_entryBits[i] = i < 6 ? kEntryDisplayBits[i] : 0;
    m_entryEnabled[i] = i < 6 ? 1 : 0;
  }
  FreePickers();
  for (int &mask : m_acceptedMasks) mask = 1;
  ComputeTypeMask();
  m_activeFilterMask = m_typeMask;
  ClearColorFilter();
}

// The count of -1 is what tells TakeColorMask that no colour filter applies.
void CSelectionMan::ClearColorFilter() {
  for (int &mark : m_colourMarks) mark = -1;
  m_colourCount = -1;
}

// One mark switches the filter on for the whole table: the count becomes 48, not the number of
// marks. A slot out of range changes nothing and is still returned.
int CSelectionMan::SetColorMark(int slot) {
  if (slot >= 0 && slot < SELECTION_COLOURS) {
    m_colourMarks[slot] = 1;
    m_colourCount = SELECTION_COLOURS;
  }
  return slot;
}

void CSelectionMan::TakeColorMask(int *count, int flags[SELECTION_COLOURS]) const {
  if (m_colourCount <= 0) {
    *count = m_colourCount;
    return;
  }
  for (int i = 0; i < SELECTION_COLOURS; ++i) {
    if (m_colourMarks[i] == 1) flags[i] = 1;
  }
  *count = SELECTION_COLOURS;
}

// Order matters where entries share bits, because a disabled entry also clears its bits from what
// earlier entries added. The result goes to m_typeMask only; m_activeFilterMask keeps its value
// until it is set separately.
int CSelectionMan::ComputeTypeMask() {
  int mask = 0;
  for (int i = 0; i < m_entryCount && i < 6; ++i) {
    if (m_entryEnabled[i] != 0) {
      mask |= kEntryMaskBits[i];
    } else {
      mask &= ~kEntryMaskBits[i];
    }
  }
  m_typeMask = mask;
  return mask;
}

// Null for the modes All and None, which have no lasting picker, and for the other three until
// Init has run.
CObjectPicker *CSelectionMan::ModePicker(int mode) const {
  switch (mode) {
  case SELECT_MODE_SINGLE: return m_modePickers[0].get();
  case SELECT_MODE_RECTANGLE: return m_modePickers[1].get();
  case SELECT_MODE_POLYGON: return m_modePickers[2].get();
  default: return nullptr;
  }
}

void CSelectionMan::ApplyPickMode() {
  CObjectPicker *picker = ModePicker(m_mode);
  if (picker != nullptr) picker->SetTypeMask(m_mode == SELECT_MODE_SINGLE ? kSingleModeMask : PICK_MODE);
}

void CSelectionMan::Init() {
  // Set first: the new pickers look for an initialised selection while they take their masks.
  m_initialised = 1;
  m_requesters[0] = std::make_unique<CSingleSelectPicker>(this, ID_SELECT_SINGLE);
  m_requesters[1] = std::make_unique<CWindowSelectPicker>(this, ID_SELECT_SINGLE);
  m_requesters[2] = std::make_unique<CPolygonSelectPicker>(this, ID_SELECT_SINGLE);
  // Slots 3 to 5 have no picker; their mask 1 is a bit that none of the PICK_ values uses.
  const int accepted[SELECTION_PICKERS] = {PICK_ONE | PICK_TOGGLE, PICK_WINDOW, PICK_POLYGON, 1, 1, 1};
  for (int i = 0; i < SELECTION_PICKERS; ++i) m_acceptedMasks[i] = accepted[i];
  CreatePickInteractors();
  // All and None fall back to the previous mode, so it must name a lasting mode before either of
  // them runs.
  m_previousMode = SELECT_MODE_SINGLE;
  m_initialised = 1;
}

void CSelectionMan::CreatePickInteractors() {
  m_modePickers[0] = std::make_unique<CModeSinglePicker>(this);
  m_modePickers[1] = std::make_unique<CModeWindowPicker>(this);
  m_modePickers[2] = std::make_unique<CModePolygonPicker>(this);
  m_modePickers[0]->SetTypeMask(PICK_MODE | PICK_TOGGLE);
  m_modePickers[1]->SetTypeMask(PICK_MODE);
  m_modePickers[2]->SetTypeMask(PICK_MODE);
}

void CSelectionMan::SetMode(int mode) {
  m_mode = mode;
  BeginMode();
}

// A half-drawn rectangle or polygon is erased through the picker of the mode being left, so this
// has to happen before m_mode changes.
void CSelectionMan::SetModeNow(int mode) {
  if (m_mode == SELECT_MODE_RECTANGLE || m_mode == SELECT_MODE_POLYGON) {
    CObjectPicker *picker = ModePicker(m_mode);
    MDataBase *db = modelHost()->model();
    ModelView *view = db != nullptr ? db->GetDisplay()->GetView() : nullptr;
    if (picker != nullptr && view != nullptr) picker->EraseFeedback(view);
  }
  m_mode = mode;
  RestoreMode();
}

void CSelectionMan::BeginMode() { StartMode(false); }
void CSelectionMan::RestoreMode() { StartMode(true); }

void CSelectionMan::StartMode(bool restore) {
  if (m_initialised == 0) Init();
  switch (m_mode) {
  case SELECT_MODE_SINGLE:
  case SELECT_MODE_RECTANGLE:
  case SELECT_MODE_POLYGON: {
    // A restore installs the single picker even for rectangle and polygon, while m_mode and
    // m_previousMode still hold the area mode.
    const int mode = restore ? SELECT_MODE_SINGLE : m_mode;
    CObjectPicker *picker = ModePicker(mode);
    picker->SetTypeMask(mode == SELECT_MODE_SINGLE ? kSingleModeMask : PICK_MODE);
    InstallInteractor(picker);
    m_previousMode = m_mode;
    break;
  }
  case SELECT_MODE_ALL:
    // All and None are one-shot: the picker is created but not installed here, and the mode goes
    // back. Coming from rectangle, m_mode is 256 on entry and 8 again afterwards. The reset
    // deletes the old picker before the new one is constructed; assignment alone would let the two
    // overlap.
    m_lastAll.reset();
    m_lastAll = std::make_unique<CSelectAllPicker>(this);
    m_mode = m_previousMode;
    break;
  case SELECT_MODE_NONE:
    m_lastNone.reset();
    m_lastNone = std::make_unique<CSelectNonePicker>(this);
    m_mode = m_previousMode;
    break;
  default: break;
  }
  m_pUi->appendHistory("Select geometry");
}

void CSelectionMan::BeginPick(int mask, CViewInteractor *requester) {
  if (requester != nullptr) m_pRemembered = requester;
  Activate(mask);
}

// BeginPick does not touch the filter mask, so the one stored here stays in force until another is
// set.
void CSelectionMan::BeginPickFiltered(int mask, int filterMask, CViewInteractor *requester) {
  BeginPick(mask, requester);
  m_activeFilterMask = filterMask;
}

void CSelectionMan::Activate(int mask) {
  if (m_initialised == 0) Init();
  m_current = 0;
  // Only a picker that exists can take the request; the slots without one fall back to the
  // single picker too.
  for (int i = 0; i < SELECTION_PICKERS; ++i) {
    // The first match wins: PICK_WINDOW (8) misses slot 0, which accepts 2 and 4, and lands on
    // slot 1, while a mask of 2 and 8 together stays with slot 0.
    if ((m_acceptedMasks[i] & mask) != 0 && m_requesters[i] != nullptr) {
      m_current = i;
      break;
    }
  }
  CObjectPicker *picker = m_requesters[m_current].get();
  if (picker == nullptr) return;
  picker->SetTypeMask(mask);
  InstallInteractor(picker);
}

void CSelectionMan::InstallInteractor(CViewInteractor *picker) {
  CInteractorSlot *slot = CInteractorSlot::Current();
  if (slot == nullptr) return;
  // This replaces a requester noted by BeginPick with the interactor that is really active in the
  // slot.
  m_pRemembered = slot->GetActive();
  slot->SetActiveCommand(picker);
}

void CSelectionMan::PickAt(ModelView *view, int x, int y, const Point3 &point) {
  if (m_current < 0 || m_requesters[m_current] == nullptr) return;
  m_requesters[m_current]->OnLButtonDown(view, x, y, point);
}

void CSelectionMan::RestoreInteractor() {
  CInteractorSlot *slot = CInteractorSlot::Current();
  if (slot == nullptr) return;
  // The local copy keeps the calls below on the same interactor even if m_pRemembered changes
  // meanwhile.
  CViewInteractor *remembered = m_pRemembered;
  if (remembered == nullptr) {
    slot->EndActiveCommand();
    return;
  }
  slot->SetActiveCommand(remembered);
  // A command is told that the selection has ended only after it is active in the slot again.
  if (remembered->GetKind() == INTERACTOR_COMMAND) remembered->OnSelectionEnd();
}

// Copies the list so that the result does not depend on the picker's own one; call it before
// EndPick, which has the picker clear its picks.
std::unique_ptr<ObjectList> CSelectionMan::GetPickedObjects() const {
  if (m_current < 0 || m_requesters[m_current] == nullptr) return nullptr;
  const ObjectList *picks = m_requesters[m_current]->GetPickList();
  if (picks == nullptr || picks->empty()) return nullptr;
  auto out = std::make_unique<ObjectList>();
  out->reserve(10);
  out->assign(picks->begin(), picks->end());
  return out;
}

void CSelectionMan::EndPick(bool unhighlight) {
  if (m_current < 0 || m_requesters[m_current] == nullptr) return;
  m_requesters[m_current]->ClearPicks(unhighlight);
}

bool CSelectionMan::OnCommand(int id) { return commandRun(*this, kCommands, id); }

bool CSelectionMan::OnUpdate(int id, bool *enabled) const { return commandUpdate(*this, kCommands, id, enabled); }

void CSelectionMan::OnSelectHoles() { m_pUi->openSelectHoles(ID_SELECT_HOLES, 535); }

// Needs an idle host and a model with at least one object.
bool CSelectionMan::CanSelectHoles() const {
  const MDataBase *db = modelHost()->model();
  return !modelHost()->isBusy() && db != nullptr && db->GetObjectCount() > 0;
}
