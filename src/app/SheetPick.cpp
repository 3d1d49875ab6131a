#include "app/SheetPick.h"

#include "app/ParamPageModel.h"

void SheetPointPicker::OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) {
  clicked_ = true;
  CDialogPointPicker::OnLButtonDown(view, x, y, point);   // may delete this
}

void SheetPointPicker::Cancel() {
  m_active = 0;
  Destroy();
}

PagePicks::~PagePicks() {
  delete picker_;
  picker_ = nullptr;
}

void PagePicks::Begin(const std::string &control, PickerDialog *sheet) {
  delete picker_;
  picker_ = nullptr;
  if (sheet == nullptr || !sheet->HasWindow()) return;
  control_ = control;
  picker_ = new SheetPointPicker(0, sheet);
}

bool PagePicks::Finish(ParamPageModel *model) {
  if (picker_ == nullptr) return false;
  SheetPointPicker *picker = picker_;
  picker_ = nullptr;
  const bool take = picker->Clicked() && model != nullptr;
  if (take) model->Pick(control_, picker->m_point);
  delete picker;
  return take;
}
