#pragma once
// The document's command history: committed commands (done), undone commands,
// and commands that ended without undo data (finished). Undo and redo move
// whole commands between the done and the undone list. Every command stands on
// at most one list, and the history owns what stands on its lists: clearing a
// list, deleting the finished commands and the destructor free them.

#include <functional>
#include <vector>

#include "model/CUndoRecord.h"

// Recall kinds: none, the last done command, or one of the measure commands.
enum : int {
  RECALL_NONE = -1,
  RECALL_LAST_COMMAND = 1,
  RECALL_MEASURE_VERTEX = 2,
  RECALL_MEASURE_DISTANCE = 3,
  RECALL_MEASURE_3_POINT_RADIUS = 4,
  RECALL_MEASURE_ARC_RADIUS = 5,
  RECALL_MEASURE_ANGLE = 6,
};

// Command states the history sets.
enum : int {
  COMMAND_STATE_UNDONE = 16,
  COMMAND_STATE_REDONE = 32,
};

class CCommandHistory {
public:
  // Makes a new measure command of a recall kind (2 to 6); the command makes
  // itself active.
  using MeasureFactory = std::function<CUndoStep *(int kind)>;

  CCommandHistory() { ResetRecall(); }
  ~CCommandHistory();
  CCommandHistory(const CCommandHistory &) = delete;
  CCommandHistory &operator=(const CCommandHistory &) = delete;

  // Recall kind none, command count 0, undo not available.
  void ResetRecall();
  // Puts a committed command on the done list (once: a command already there
  // stays where it is), frees the undone commands and the finished ones.
  void AddCommand(CUndoStep *command);
  // Moves the last done command to the undone list after its Undo; false when
  // there is none.
  bool Undo();
  // Moves the last undone command back to the done list after its Redo; false
  // when there is none.
  bool Redo();
  // Free the commands of the list (and their records); the matching
  // availability becomes false.
  void ClearDone();
  void ClearUndone();
  // Keeps a command that ended without undo data until the next AddCommand. A
  // command on the done or the undone list, or already kept, is left alone.
  void AddFinished(CUndoStep *command);
  void DeleteFinished();

  bool IsMeasureRecall() const;
  bool CanRecall();
  // For a measure recall kind a new measure command (null without a factory);
  // otherwise the last done command, or null.
  CUndoStep *CreateRecallCommand();

  void SetRecallKind(int kind) { m_recallKind = kind; }
  int GetRecallKind() const { return m_recallKind; }
  void SetMeasureFactory(MeasureFactory factory) { m_measureFactory = std::move(factory); }
  // The model whose trashed objects the records point at: when the history frees commands, the
  // trashed objects no remaining record refers to are destroyed. Null: nothing is destroyed. The
  // model must outlive the history.
  void SetDataBase(MDataBase *db) { m_db = db; }

  bool IsUndoAvailable() const { return m_undoAvailable; }
  bool IsRedoAvailable() const { return m_redoAvailable; }
  int GetCommandCount() const { return m_commandCount; }
  const std::vector<CUndoStep *> &GetDone() const { return m_done; }
  const std::vector<CUndoStep *> &GetUndone() const { return m_undone; }
  const std::vector<CUndoStep *> &GetFinished() const { return m_finished; }

private:
  // Frees the commands of the list, then the trashed objects only they referred to.
  void FreeCommands(std::vector<CUndoStep *> *list);

  std::vector<CUndoStep *> m_done;
  std::vector<CUndoStep *> m_undone;
  bool m_redoAvailable = false;
  bool m_undoAvailable = false;
  int m_recallKind = RECALL_NONE;
  int m_commandCount = 0;
  std::vector<CUndoStep *> m_finished;
  MeasureFactory m_measureFactory;
  MDataBase *m_db = nullptr;
};
