#pragma once
// What an operation sheet tells its pages beyond the data exchange.

class SheetPageEvents {
public:
  virtual ~SheetPageEvents() = default;
  // The sheet is back after a pick: a pending pick of the page ends here.
  virtual void OnSheetRestored() = 0;
  // The sheet refused to go on at a field of this page, and brought the page to the front.
  virtual void OnExchangeRefused() {}
};
