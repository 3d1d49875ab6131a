/*
 * Keeps an edit's text, selection and single undo step, and passes the list's actions on to the
 * target edit.
 */
#include "post/ZQPostGen/VarListModel.h"

#include <algorithm>
#include <utility>

void VarEditBuffer::SetText(const std::string &text) {
  text_ = text;
  selFrom_ = selTo_ = text_.size();
}

// Clamps both ends so that from <= to <= size: on "abc", (5, 1) becomes (3, 3).
void VarEditBuffer::SetSelection(size_t from, size_t to) {
  selFrom_ = std::min(from, text_.size());
  selTo_ = std::min(std::max(to, selFrom_), text_.size());
}

void VarEditBuffer::ReplaceSelection(const std::string &text) {
  undoText_ = text_;
  canUndo_ = true;
  text_.replace(selFrom_, selTo_ - selFrom_, text);
  selFrom_ = selTo_ = selFrom_ + text.size();
}

void VarEditBuffer::Undo() {
  if (!canUndo_) return;
  std::swap(text_, undoText_);
  selFrom_ = selTo_ = text_.size();
}

void VarListModel::SetTarget(VarEditBuffer *edit) {
  if (edit == target_) return;
  target_ = edit;
  if (edit) startingText_ = latestText_ = edit->text();
}

void VarListModel::InsertSelected(const std::string &name) {
  if (target_ && !name.empty()) target_->ReplaceSelection(name);
}

void VarListModel::Undo() {
  if (target_) target_->Undo();
}

void VarListModel::UndoAll() {
  if (!target_) return;
  // Equal text means the edit already stands at the start, so the saved text returns; otherwise
  // the present text is saved first.
  if (target_->text() == startingText_) {
    target_->SetText(latestText_);
  } else {
    latestText_ = target_->text();
    target_->SetText(startingText_);
  }
}
