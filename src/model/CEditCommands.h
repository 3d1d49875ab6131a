#pragma once
// Commands that change the model's object lists without changing geometry: copy or cut the
// selection to the model's clipboard, paste it, delete objects, and the non-interactive command
// that adds and removes given objects as one undoable step. Each change is one undo record; the
// operations that machine deleted curves are told.

#include <memory>

#include "model/CInteractiveCommand.h"

// Command ids and step ids.
enum : int {
  ID_EDIT_CUT = 33022,
  ID_EDIT_COPY = 107,
  ID_EDIT_PASTE = 33023,
  STEP_COPY_OBJECTS = 123456,
  STEP_PASTE = 123457,
  STEP_DELETE_OBJECTS = 133,
};

inline constexpr const char *kSelectObjectsPrompt = "Select objects - hit right mouse to end";
inline constexpr const char *kInvalidSelectionLabel = "Invalid selection";

// Adds the objects of `added` and trashes those of `removed` (either may be null) as one undo
// record, at once in its constructor; the operation question is asked once for the removed list
// (No keeps the used objects). With nothing to do no record is made. The command ends within its
// constructor and belongs to the history from then on.
class CAddObjectsCmd : public CInteractiveCommand {
public:
  CAddObjectsCmd(CommandContext *context, const ObjectList *added, const ObjectList *removed);
};

// Copy (cut 0) or cut (cut 1) of the selection to the clipboard. With a selection at start it
// applies at once; otherwise it asks for objects (pick mask 4). Copy records nothing; cut trashes
// what went onto the clipboard as one undo record.
class CCopyCmd : public CInteractiveCommand {
public:
  CCopyCmd(CommandContext *context, int cut);
  int OnEvent(int event) override;
  CInteractiveCommand *Clone() override { return new CCopyCmd(Context(), m_cut); }

  std::unique_ptr<ObjectList> m_picked;
  uint8_t m_cut = 0;
  uint8_t m_reset = 0;

private:
  void Apply();
};

// Pastes clones of the clipboard onto the active layer as one undo record; with an empty
// clipboard it waits at its prompt until it is ended.
class CPasteCmd : public CInteractiveCommand {
public:
  explicit CPasteCmd(CommandContext *context);
  CInteractiveCommand *Clone() override { return new CPasteCmd(Context()); }

  uint8_t m_reset = 0;
};

// Deletes the selection (no argument), the given objects (a list) or asks for objects (the
// command-id form, used by Clone).
class CDeleteCmd : public CInteractiveCommand {
public:
  explicit CDeleteCmd(CommandContext *context);
  CDeleteCmd(CommandContext *context, const ObjectList &objects);
  CDeleteCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void Redo() override;
  CInteractiveCommand *Clone() override { return new CDeleteCmd(Context(), m_commandId); }

  std::unique_ptr<ObjectList> m_picked;
  uint8_t m_reset = 0;

private:
  void SetUpSteps();
  void DeleteSelection();
  void DeleteList(const ObjectList &objects);
};

// Shared by the edit and transform commands: an object step (pick mask 4) and the end step.
void editSetObjectStep(CInputStep *step, int id, const char *label, const char *prompt);
void editSetEndStep(CInputStep *step);
// True when the model has a selected curve or surface.
bool editHasSelection(const CommandContext *context);
// The selected curves followed by the selected surfaces.
ObjectList editSelectedObjects(const CommandContext *context);
