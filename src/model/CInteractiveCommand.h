#pragma once
// The base of every interactive command: a view interactor of kind 5 that asks for up to seven
// inputs in turn (input steps), turns clicks, typed values, Enter and the end of an object pick
// into numbered events for the command's own state machine (OnEvent), keeps the points given so
// far for the rubber band, and commits the objects it added, deleted and changed to the model as
// one undo record.
//
// Ownership: a command is owned by nobody while it runs. When it ends it is handed to the
// history, which keeps it on the done list (it committed a record) or on the finished list
// (anything else) and deletes it from there. Object lists point at model objects and own none.

#include <functional>
#include <memory>
#include <string>

#include "core/array.h"
#include "model/CUndoRecord.h"
#include "model/CViewInteractor.h"
#include "model/TypedInput.h"

class CCommandHistory;
class CCsysList;
class CCommandRegistry;
class BoundsPageHost;
class CPlaneGrid;
class CRubberBand;
class CSelectionMan;
class MDataBase;

// Command states.
enum : int {
  COMMAND_STATE_STARTED = 1,
  COMMAND_STATE_INPUT = 2,
  COMMAND_STATE_APPLIED = 4,
  COMMAND_STATE_FINISHED = 64,
};

// Events handed to OnEvent.
enum : int {
  COMMAND_EVENT_TYPED = 1,
  COMMAND_EVENT_POINT = 2,
  COMMAND_EVENT_ENTER = 10,
  COMMAND_EVENT_SELECTION = 11,
};

// Codes of CInteractiveCommand::OnTypedInput (through the slot's ForwardTypedInput).
enum : int {
  TYPED_CODE_TEXT = 1,
  TYPED_CODE_EMPTY_ENTER = 10,
};

constexpr int kCommandSteps = 7;
constexpr int kCommandStepCursor = 133;
// Click handling of value steps and of the end step (any value but 0 makes a click a point).
constexpr int kClickValueStep = 2;
constexpr int kClickEndStep = 3;
// Texts of the command bar lines.
inline constexpr const char *kCommandTerminatedText = "Command terminated";
inline constexpr const char *kCommandTerminatedOnDeleteText = "Command Terminated";
inline constexpr const char *kSelectGeometryText = "Select geometry";
inline constexpr const char *kResultText = "RESULT : ";
inline constexpr const char *kErrorText = "ERROR :";

// What a command needs of the command bar: the history lines, the input kind the bar parses,
// the parse result of the last typed line, the input text and its focus.
class CommandBar {
public:
  virtual ~CommandBar() = default;
  virtual void AppendHistory(const std::string &line) = 0;
  virtual void SetInputKind(int kind, int count) = 0;
  virtual void ClearInput() = 0;
  // Gives the input edit the focus when the bar is visible.
  virtual void FocusInput() = 0;
  virtual void SetInputText(const std::string &text) = 0;
  // The bar's own record of the last parse; commands may convert it in place.
  virtual TypedInput *TypedInputRecord() = 0;
  // Enter in the input edit: parses the text and forwards it to the active command (code 1, or
  // 10 for an empty input).
  virtual void OnEnter() = 0;
};

// The document and frame a command works in. The document keeps it; every pointer may be null
// except frame and bar.
struct CommandContext {
  CInteractorSlot *frame = nullptr;
  CommandBar *bar = nullptr;
  ModelView *view = nullptr;
  MDataBase *db = nullptr;
  CPlaneGrid *plane = nullptr;
  CCommandHistory *history = nullptr;
  CSelectionMan *selection = nullptr;
  // The document's coordinate systems and the colour of new ones (null: the list's own).
  CCsysList *csys = nullptr;
  const uint8_t *csysColor = nullptr;
  bool millimetre = true;
  // The string resource of a command id ("status text\nshort name"); empty when unknown.
  std::function<std::string(int id)> resourceString;
  // The factories of the commands that command targets start by id; null: none start.
  CCommandRegistry *commands = nullptr;
  // The window side that opens the Define Bounds page for the bounds commands; null: none.
  BoundsPageHost *boundsPages = nullptr;
};

// The command name of a string resource: the part after the first newline (all of it when it has
// none).
std::string commandNameOf(const std::string &resource);

struct CInputStep {
  // Defaults of a step at the index; the extra text is kept.
  void SetDefaults(int position);

  int index = 0;
  int id = -1;   // the command's number for the step; 0 marks the end step
  std::string extraText;
  std::string label;
  std::string prompt;
  int inputKind = 0;
  int valueCount = 1;
  int clickHandling = 0;
  int previous = -1;
  int next = 1;
  int cursorId = kCommandStepCursor;
  uint8_t hasFeedback = 1;
  uint8_t picked = 0;
  int objectStep = 0;
  uint8_t pickBegun = 0;
  int selectionMode = 2;
  int typeFilter = -1;
  uint8_t spare = 0;
  std::unique_ptr<CRubberBand> rubberBand;
};

class CInteractiveCommand : public CInputInteractor, public CUndoStep {
public:
  // Restarts the command and makes it the frame's active interactor (cancelling the one that was
  // active); the history's recall kind becomes "last command".
  CInteractiveCommand(CommandContext *context, int commandId);
  ~CInteractiveCommand() override;

  // View interactor.
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void OnRButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void OnMouseMove(ModelView *view, int x, int y, const Point3 &point) override;
  void EraseFeedback(ModelView *view) override;
  // Terminates; the command does not delete itself.
  void Destroy() override { Terminate(); }
  void DrawFeedback(ModelView *view) override;
  void UndoLastInput(ModelView *view) override;
  void OnReturn() override;
  void SetInputContext(void *first, void *second) override;
  void UpdateFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  void BuildFeedback(double /*zoom*/, ElemArray * /*points*/, PointChainNode * /*chains*/) override {}
  int GetFeedbackChainCount() const override;
  bool HasFeedback() const override { return m_hasFeedback != 0; }
  int GetKind() const override { return INTERACTOR_COMMAND; }
  void Cancel() override;
  void OnTypedInput(int code) override;
  void OnTextInput(std::string text) override;
  void OnSelectionEnd() override;
  bool RepeatLastCommand() override;
  void Terminate() override { EndIfActive(false); }
  bool GetLastPoint(Point3 *out) const override;

  // Undo step.
  void SetState(int state) override { m_state = state; }
  void Undo() override;
  void Redo() override;

  // Command.
  virtual bool Commit() { return Finish(true); }
  virtual void ShowStepPrompt();
  virtual void NextStep(bool endPick);
  virtual void Advance() { NextStep(false); }
  virtual void PreviousStep();
  virtual void ShowResult(bool endPick);
  virtual void ShowErrorText(const std::string &text);
  virtual void ShowError();
  // A command to run again; null for the base.
  virtual CInteractiveCommand *Clone() { return nullptr; }
  // The command's state machine; the base only marks input as begun.
  virtual int OnEvent(int event);
  virtual void End(bool keep) { EndIfActive(keep); }

  void SetStepCount(int n);
  void ClearObjectLists();
  void ClearAllLists();
  // The bar's typed input; a typed point of two values becomes the model point of the plane
  // point (x, y, 0), once.
  const TypedInput &GetTypedInput();
  void CPlaneToWorld(Point3 *point) const;
  void WorldToCPlane(const Point3 &model, Point3 *out) const;
  // "<name> :: <text>" in the bar's history.
  void ShowStatus(const std::string &text);
  void SetCommandBarInput(int kind, int count);
  void FocusCommandBar();
  // Commits the lists as one undo record; false (nothing recorded) when they are all empty.
  bool ApplyChanges(bool trash);
  bool Finish(bool trash);
  void FinishWithOperations(bool replace);
  void HighlightChanges();
  void UpdateHighlight();
  void PushPoint(const Point3 &point);
  void PopPoint();
  void MarkPicked(ModelView *view, int x, int y, const Point3 &point);
  bool IsEndStep(int index) const;
  void EndCommand(bool keep);
  void EndIfActive(bool keep);
  // Undoes / redoes a record against the model, asking first when machining operations use
  // objects the change would take out.
  void UndoRecord(CUndoRecord *record);
  void RedoRecord(CUndoRecord *record);

  int GetState() const { return m_state; }
  int GetCurrentStep() const { return m_current; }
  int GetStepCount() const { return m_stepCount; }
  CInputStep &Step(int index) { return m_steps[index]; }
  const CInputStep &Step(int index) const { return m_steps[index]; }
  const ElemArray *PointStack() const { return m_points; }
  CommandContext *Context() const { return m_context; }

  int m_state = COMMAND_STATE_STARTED;
  CRubberBand *m_pCurrentBand = nullptr;
  uint8_t m_clearSelection = 0;
  uint8_t m_earlyFeedback = 0;
  uint8_t m_selectionDriven = 0;
  double m_feedbackZoom = 1.0;
  void *m_feedbackPoints = nullptr;
  void *m_feedbackChains = nullptr;
  ModelView *m_pView = nullptr;
  int m_lastPickX = 0;
  int m_lastPickY = 0;
  Point3 m_lastPick{0, 0, 0};
  uint8_t m_hasFeedback = 0;
  ObjectList m_addedCurves, m_addedSurfaces;
  ObjectList m_deletedCurves, m_deletedSurfaces;
  ObjectList m_changed;
  ObjectList m_changedCurves, m_changedSurfaces;

protected:
  void HandToHistory();
  void RestartSelection();
  // Right click before any input on a selection-driven command: back to the selection.
  bool EndSelection();
  void ClearSelection();
  void FreeFeedback();

  int m_current = 0;
  int m_stepCount = 0;
  CInputStep m_steps[kCommandSteps];

private:
  void Restart();
  CRubberBand *CurrentBand() const;
  // The dependency question for the objects a change takes out of the model; false when the
  // user refused (the flags of `flagOnNo` are set then).
  bool ConfirmRemoval(const ObjectList &removed, const ObjectList &flagOnNo);

  CommandContext *m_context;
  ElemArray *m_points = nullptr;
};
