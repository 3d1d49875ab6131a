#pragma once
// Picks of the parameter pages: a pick button hides its sheet and starts a point picker; when
// the sheet comes back the page takes the picked point into the button's member, but only when
// the user clicked in a view (the right button, a cancel or any other road back keeps the value).

#include <string>

#include "model/CDialogPicker.h"

class ParamPageModel;

// The dialog point picker that remembers whether a click gave its point. A cancel by the frame
// brings the sheet back without a point.
class SheetPointPicker : public CDialogPointPicker {
public:
  using CDialogPointPicker::CDialogPointPicker;
  void OnLButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void Cancel() override;
  bool Clicked() const { return clicked_; }

private:
  bool clicked_ = false;
};

// The pending pick of one page.
class PagePicks {
public:
  PagePicks() = default;
  ~PagePicks();
  PagePicks(const PagePicks &) = delete;
  PagePicks &operator=(const PagePicks &) = delete;

  // Starts a pick for the pick button (the sheet hides); a pick still pending is dropped first.
  void Begin(const std::string &control, PickerDialog *sheet);
  bool Pending() const { return picker_ != nullptr; }
  bool IsPicker(const CViewInteractor *picker) const { return picker_ != nullptr && picker_ == picker; }
  // The sheet is back: a clicked pick sets its member from the point; the picker goes either
  // way. True when the member was set.
  bool Finish(ParamPageModel *model);

private:
  std::string control_;
  SheetPointPicker *picker_ = nullptr;
};
