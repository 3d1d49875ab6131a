#pragma once
// The document's edit and transform commands: cut, copy and paste through the model's
// clipboard, the object transforms, locate and orient, and the Delete key. Each handler starts
// the interactive command of its id, which makes itself active and ends itself.

#include "model/CInteractiveCommand.h"
#include "model/CommandTable.h"

class TransformPages;

class CEditCmdTarget {
public:
  // `pages` runs the transforms in their dialogs when its setting says so; null: command-bar
  // steps. Neither is owned.
  CEditCmdTarget(CommandContext *context, TransformPages *pages);

  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;

  // Starts the command of an id of the table; null for another id, or while the context has no
  // frame or command bar to run it in.
  CInteractiveCommand *StartCommand(int id);
  // The Delete key: the selected curves, then the selected surfaces, removed as one undo step
  // (after the question when operations use some). Nothing without a selection.
  void DeleteSelection();

private:
  void OnStart() { StartCommand(m_running); }
  bool HasObjects() const;
  bool HasSelection() const;
  bool HasClipboard() const;

  CommandContext *m_context;
  TransformPages *m_pages;
  int m_running = 0;   // the id being handled
  static const CommandEntry<CEditCmdTarget> kCommands[10];
};
