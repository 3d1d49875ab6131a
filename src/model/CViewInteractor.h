#pragma once
// View interactors: whatever takes over the mouse in the view (commands, point pickers, object
// pickers, the pickers of the selection modes), and the main frame's active-interactor slot
// that forwards the view's events and the command bar's typed input to the one active
// interactor.

#include <functional>
#include <memory>
#include <string>

#include "core/array.h"
#include "core/bs.h"
#include "model/MObject.h"

class ModelView;
class CPickFeedback;

// Interactor kinds.
enum : int {
  INTERACTOR_PLAIN = 1,
  INTERACTOR_POINT_INPUT = 2,
  INTERACTOR_REQUESTER_PICKER = 3,
  INTERACTOR_COMMAND = 5,
  INTERACTOR_SELECTION_PICKER = 10,
};

// Cursor resources of the view.
enum : int {
  CURSOR_BUSY = 1,
  CURSOR_ARROW = 131,
  CURSOR_CROSS = 157,
};

class CInteractorSlot;

class CViewInteractor {
public:
  CViewInteractor() = default;
  virtual ~CViewInteractor() = default;
  CViewInteractor(const CViewInteractor &) = delete;
  CViewInteractor &operator=(const CViewInteractor &) = delete;

  virtual void OnLButtonDown(ModelView * /*view*/, int /*x*/, int /*y*/, const Point3 & /*point*/) {}
  virtual void OnRButtonDown(ModelView * /*view*/, int /*x*/, int /*y*/, const Point3 & /*point*/) {}
  virtual void OnMouseMove(ModelView * /*view*/, int /*x*/, int /*y*/, const Point3 & /*point*/) {}
  virtual void EraseFeedback(ModelView * /*view*/) {}
  // Ends the interactor when it is the active one, then deletes it.
  virtual void Destroy();
  virtual void DrawFeedback(ModelView * /*view*/) {}
  virtual void UndoLastInput(ModelView * /*view*/) {}
  virtual void OnReturn() {}
  virtual void SetInputContext(void * /*first*/, void * /*second*/) {}
  // Fill the chains from the points (null: none) for the zoom factor.
  virtual void UpdateFeedback(double /*zoom*/, ElemArray * /*points*/, PointChainNode * /*chains*/) {}
  virtual void BuildFeedback(double /*zoom*/, ElemArray * /*points*/, PointChainNode * /*chains*/) {}
  virtual int GetFeedbackChainCount() const { return 0; }
  virtual int GetPickedCount() const { return 0; }
  virtual bool HasFeedback() const { return false; }
  virtual int GetKind() const { return INTERACTOR_PLAIN; }
  virtual void Cancel() { m_active = 0; }
  virtual void OnTypedInput(int /*code*/) {}
  virtual void OnTextInput(std::string /*text*/) {}
  virtual void OnSelectionEnd() {}
  virtual bool OnContextMenu(ModelView *view, int x, int y, const Point3 &point) {
    OnRButtonDown(view, x, y, point);
    return true;
  }
  // Restarts the recall command of the command history; false when there is none.
  virtual bool RepeatLastCommand() { return false; }
  virtual void Terminate() {}

  uint8_t m_active = 0;
  int m_cursorId = 0;
  int m_commandId = 0;
  std::string m_name;
};

class CInputInteractor : public CViewInteractor {
public:
  int GetKind() const override { return INTERACTOR_POINT_INPUT; }
  bool HasFeedback() const override { return true; }
  // The last input point; false when there is none.
  virtual bool GetLastPoint(Point3 * /*out*/) const { return false; }
  virtual bool CheckInput(void * /*argument*/) { return false; }
};

class CPickInteractor : public CViewInteractor {
public:
  CPickInteractor();
  ~CPickInteractor() override;
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void OnMouseMove(ModelView *view, int x, int y, const Point3 &point) override;
  void EraseFeedback(ModelView *view) override;
  void DrawFeedback(ModelView *view) override;
  void UndoLastInput(ModelView *view) override;
  int GetPickedCount() const override;

  CPickFeedback *m_pFeedback = nullptr;
};

// The main frame's slot of the one active interactor. The slot does not own the interactor.
// The process's slot registers itself, so that interactors can end themselves through it.
class CInteractorSlot {
public:
  CInteractorSlot();
  ~CInteractorSlot();
  CInteractorSlot(const CInteractorSlot &) = delete;
  CInteractorSlot &operator=(const CInteractorSlot &) = delete;

  // The registered slot (the last one made that still lives); null when none.
  static CInteractorSlot *Current();

  CViewInteractor *GetActive() const { return m_pActive; }
  // Makes it the active interactor and sets its active flag; a kind-2 interactor shows the
  // command bar.
  void SetActiveCommand(CViewInteractor *interactor);
  // Cancels the active interactor (if any), clears the slot, then SetActiveCommand.
  void ReplaceActiveCommand(CViewInteractor *interactor);
  // Clears the slot and lets the selection restore its mode; neither cancels nor deletes.
  void EndActiveCommand();
  // Typed input reaches only a command (kind 5).
  void ForwardTypedInput(int code);
  int GetCursorId(bool busy) const;

  // 1 while a dialog picker that minimised its dialog is active.
  int m_picking = 0;
  // Hooks of the frame: the view drops its dynamic mode, the command bar is shown, the
  // selection restores its mode, the frame takes the focus.
  std::function<void()> onActivate;
  std::function<void()> onShowCommandBar;
  std::function<void()> onRestoreSelectionMode;
  std::function<void()> onFocus;

private:
  CViewInteractor *m_pActive = nullptr;
  CInteractorSlot *m_previous = nullptr;
};
