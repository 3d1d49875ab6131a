#pragma once
// The document's Undo, Redo and Command Recall: a command target over the command history and
// the frame's running command.

#include "model/CommandTable.h"

struct CommandContext;
class CInteractiveCommand;

enum : int {
  ID_HISTORY_UNDO = 33163,
  ID_HISTORY_REDO = 33183,
  ID_COMMAND_RECALL = 33258,
};

class CHistoryCmdTarget {
public:
  explicit CHistoryCmdTarget(CommandContext *context) : m_context(context) {}

  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;

private:
  // Undo takes back the last input of a command that is receiving input, else the last
  // committed command.
  void OnUndo();
  void OnRedo();
  // Starts the recall command again: a new measure command, or a new command of the class of
  // the last committed one.
  void OnRecall();
  bool CanUndo() const;
  bool CanRedo() const;
  bool CanRecall() const;
  // The running command while it is receiving input; null otherwise.
  CInteractiveCommand *ReceivingInput() const;

  CommandContext *m_context;
  static const CommandEntry<CHistoryCmdTarget> kCommands[3];
};
