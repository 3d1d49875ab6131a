#pragma once
// The program's own forms of the stock commands' file dialogs, popup menu and turning stock
// dialogs. The other value dialogs of the stock and simulation commands are not among them: those
// commands stay without effect until their dialogs are set.

#include "app/DocStock.h"

class AppStockDialogs : public StockDialogs {
public:
  bool OpenFile(const StockFileDialog &args, std::string *path) override;
  bool SaveFile(const StockFileDialog &args, std::string *path) override;
  void PopupMenu(int menuId) override;
  // The turning stock dialogs.
  bool TurnCylinderStock(double *R, double *L, double *r, double *l) override;
  bool PartBoundTurnStock(double *radial, double *axial) override;
  bool TurnPartOffsetStock(double *offset) override;

  // A filter of "text|pattern|...||" as wx takes it; a last text without its pattern (the list
  // of every pattern) serves as its own pattern.
  static std::string WxFilter(const std::string &filter);
};
