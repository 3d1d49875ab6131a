// The turning stock commands' proposals: each unit system keeps its own values, and its first use
// proposes the part.
#include "app/DocStock.h"

#include <gtest/gtest.h>

#include "doc_stock_fakes.h"
#include "machining/stock.h"

namespace {

using docstockfakes::FakeDialogs;
using docstockfakes::FakeHost;

TEST(TurnStockProposals, EachUnitSystemProposesThePartUntilItsFirstAcceptedUse) {
  FakeHost host;
  host.extents = {-1, -1, -4, 3, 1, 6};   // Z extent 10, largest X 3
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);

  host.settings.modelUnits = 0;
  dialogs.turnCylinder = [](double *R, double *L, double *r, double *l) { *R = 1.5, *L = 4, *r = 0, *l = 0; };
  stock.OnTurnCylinderStock();
  EXPECT_DOUBLE_EQ(dialogs.shownL, 10.0);
  EXPECT_DOUBLE_EQ(dialogs.shownR, 3.0);
  EXPECT_DOUBLE_EQ(dialogs.shownr, 0.0);
  EXPECT_DOUBLE_EQ(dialogs.shownl, 0.0);
  ASSERT_NE(stock.GetStock(), nullptr);

  // Millimetres have not been used: the part again, for another part too.
  host.extents = {-1, -1, 0, 40, 1, 80};
  host.settings.modelUnits = 1;
  dialogs.turnCylinder = [](double *R, double *L, double *r, double *l) { *R = 45, *L = 90, *r = 10, *l = 20; };
  stock.OnTurnCylinderStock();
  EXPECT_DOUBLE_EQ(dialogs.shownL, 80.0);
  EXPECT_DOUBLE_EQ(dialogs.shownR, 40.0);

  // Back in inches: the inch values, not the part; then millimetres keep theirs.
  dialogs.turnCylinder = nullptr;
  host.settings.modelUnits = 0;
  stock.OnTurnCylinderStock();
  EXPECT_DOUBLE_EQ(dialogs.shownR, 1.5);
  EXPECT_DOUBLE_EQ(dialogs.shownL, 4.0);
  host.settings.modelUnits = 1;
  stock.OnTurnCylinderStock();
  EXPECT_DOUBLE_EQ(dialogs.shownR, 45.0);
  EXPECT_DOUBLE_EQ(dialogs.shownL, 90.0);
  EXPECT_DOUBLE_EQ(dialogs.shownr, 10.0);
  EXPECT_DOUBLE_EQ(dialogs.shownl, 20.0);
}

TEST(TurnStockProposals, CancelKeepsTheStockAndProposesThePartAgain) {
  FakeHost host;
  host.extents = {-1, -1, 0, 2, 1, 5};
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  dialogs.ok = false;
  stock.OnTurnCylinderStock();
  EXPECT_EQ(stock.GetStock(), nullptr);
  EXPECT_EQ(stock.Values().turnDefined[0], 0);
  EXPECT_EQ(host.settings.lastStockCommand, CMD_TURN_CYLINDER_STOCK);
}

}  // namespace
