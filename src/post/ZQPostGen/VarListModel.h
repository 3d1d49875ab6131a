#pragma once
// The floating variables list without its window: the edit it inserts into, Add, Undo, Undo All.

#include <string>

// An edit that names are inserted into. The text buffer keeps a one-level undo that toggles:
// undoing twice brings the change back.
class VarEditBuffer {
 public:
  virtual ~VarEditBuffer() = default;
  virtual std::string text() const { return text_; }
  // Program-set text: no undo step.
  virtual void SetText(const std::string &text);
  void SetSelection(size_t from, size_t to);
  size_t caret() const { return selTo_; }
  // Replaces the selection (or inserts at the caret) as one undoable step.
  virtual void ReplaceSelection(const std::string &text);
  virtual void Undo();

 protected:
  std::string text_;
  std::string undoText_;
  bool canUndo_ = false;
  size_t selFrom_ = 0, selTo_ = 0;
};

class VarListModel {
 public:
  // Makes the edit the target when it differs from the present one; its text becomes the starting
  // and the latest text.
  void SetTarget(VarEditBuffer *edit);
  VarEditBuffer *target() const { return target_; }
  // Add or a double click: the name replaces the target's selection.
  void InsertSelected(const std::string &name);
  void Undo();
  // Back to the starting text; pressed again, the text before the first press comes back.
  void UndoAll();

 private:
  VarEditBuffer *target_ = nullptr;
  std::string startingText_;
  std::string latestText_;
};
