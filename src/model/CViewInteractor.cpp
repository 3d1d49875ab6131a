/*
 * Keeps track of which interactor owns the view's input, and lets a pick interactor pass its
 * clicks, moves and redraws on to a feedback object. Slots chain through g_slot, so the newest
 * registered one is what Destroy asks whether the dying interactor is active. Activation flags the
 * interactor and then runs the frame's hooks. Ending empties the slot before its hooks run, so a
 * hook that calls GetActive gets null.
 */
#include "model/CViewInteractor.h"

#include "model/CRubberBand.h"

namespace {
CInteractorSlot *g_slot = nullptr;
}  // namespace

void CViewInteractor::Destroy() {
  CInteractorSlot *slot = CInteractorSlot::Current();
  // The identity test leaves the slot alone when a different interactor is active. The slot has to
  // be emptied before the delete, or it would keep a dangling pointer.
  if (slot != nullptr && slot->GetActive() == this) slot->EndActiveCommand();
  delete this;
}

CPickInteractor::CPickInteractor() : m_pFeedback(new CPickFeedback(this)) { m_pFeedback->Activate(); }

CPickInteractor::~CPickInteractor() { delete m_pFeedback; }

void CPickInteractor::OnLButtonDown(ModelView *view, int /*x*/, int /*y*/, const Point3 &point) {
  m_pFeedback->OnPick(view, point);
}

void CPickInteractor::OnMouseMove(ModelView *view, int x, int y, const Point3 &point) {
  m_pFeedback->OnMouseMove(view, x, y, point);
}

void CPickInteractor::EraseFeedback(ModelView *view) { m_pFeedback->Erase(view); }
void CPickInteractor::DrawFeedback(ModelView *view) { m_pFeedback->Show(view); }
void CPickInteractor::UndoLastInput(ModelView *view) { m_pFeedback->Refresh(view); }

int CPickInteractor::GetPickedCount() const {
  const ElemArray *points = CPickFeedback::SharedPoints();
  return m_pFeedback != nullptr && points != nullptr ? points->count : 0;
}

// ---------------------------------------------------------------------------------------------
// The active-interactor slot

CInteractorSlot::CInteractorSlot() : m_previous(g_slot) { g_slot = this; }

CInteractorSlot::~CInteractorSlot() {
  if (g_slot == this) g_slot = m_previous;
}

CInteractorSlot *CInteractorSlot::Current() { return g_slot; }

void CInteractorSlot::SetActiveCommand(CViewInteractor *interactor) {
  m_pActive = interactor;
  if (interactor == nullptr) return;
  interactor->m_active = 1;
  if (onActivate) onActivate();
  if (interactor->GetKind() == INTERACTOR_POINT_INPUT && onShowCommandBar) onShowCommandBar();
}

void CInteractorSlot::ReplaceActiveCommand(CViewInteractor *interactor) {
  if (m_pActive != nullptr) {
    // Cancel runs while the old interactor still fills the slot. It is not deleted here, so its
    // owner still has to do that.
    m_pActive->Cancel();
    m_pActive = nullptr;
  }
  SetActiveCommand(interactor);
}

void CInteractorSlot::EndActiveCommand() {
  m_pActive = nullptr;
  if (onRestoreSelectionMode) onRestoreSelectionMode();
  if (onFocus) onFocus();
}

void CInteractorSlot::ForwardTypedInput(int code) {
  if (m_pActive != nullptr && m_pActive->GetKind() == INTERACTOR_COMMAND) m_pActive->OnTypedInput(code);
}

int CInteractorSlot::GetCursorId(bool busy) const {
  if (busy) return CURSOR_BUSY;
  if (m_pActive == nullptr) return CURSOR_ARROW;
  const int kind = m_pActive->GetKind();
  if (kind == INTERACTOR_POINT_INPUT || kind == INTERACTOR_COMMAND) return CURSOR_CROSS;
  return m_pActive->m_cursorId;
}
