// The display toggles: which setting each flips, when it does nothing, its hint and its mark.
#include "app/ViewToggles.h"

#include <gtest/gtest.h>

#include "app/DocSettings.h"
#include "app/StockGridBlocks.h"
#include "core/status.h"
#include "doc_stock_fakes.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"

// The return value says whether the id belongs to the toggles, not whether anything changed: rows
// that do not flip still return true. A hint of -1 means there is none to send, either because
// nothing flipped or, for the grid, because the view redraws itself.
TEST(ViewToggles, EachFlipsItsSettingWhenItCan) {
  ToggleContext all;
  all.hasSurfaces = all.hasCurves = all.hasToolpath = all.hasMainFrame = true;
  // The shade-part row flips even in this bare context, so the command does not look for surfaces.
  // Only the update rule, tested below, disables it without them.
  const ToggleContext none;
  const struct {
    const char *name;
    int id;
    // A pointer to member lets one loop read whichever setting the row is about.
    int DocSettings::*field;
    ToggleContext context;
    bool flips;
    int hint;
  } cases[] = {
      {"shade part", ID_VIEW_SHADE_PART, &DocSettings::shadingMode, none, true, 0},
      {"hide axes", ID_VIEW_HIDE_AXES, &DocSettings::hideAxes, none, true, 0},
      {"toolpath", ID_VIEW_TOGGLE_TOOLPATH, &DocSettings::hideToolpath, all, true, 0},
      {"toolpath without one", ID_VIEW_TOGGLE_TOOLPATH, &DocSettings::hideToolpath, none, false, -1},
      {"regions", ID_VIEW_HIDE_REGIONS, &DocSettings::hideRegions, all, true, 0},
      {"regions without curves", ID_VIEW_HIDE_REGIONS, &DocSettings::hideRegions, none, false, -1},
      {"grid redraws the view itself", ID_VIEW_TOGGLE_GRID, &DocSettings::hideGrid, all, true, -1},
      {"grid without the main frame", ID_VIEW_TOGGLE_GRID, &DocSettings::hideGrid, none, false, -1},
  };
  for (const auto &c : cases) {
    DocSettings s;
    const int before = s.*c.field;
    // 99 is expected nowhere, so the check on the hint also proves that it is written when the
    // toggle does nothing.
    int hint = 99;
    ASSERT_TRUE(viewToggleCommand(c.id, c.context, &s, &hint)) << c.name;
    // The settings are 0 or 1, so 1 - before is the flipped value whatever the default is.
    EXPECT_EQ(s.*c.field, c.flips ? 1 - before : before) << c.name;
    EXPECT_EQ(hint, c.hint) << c.name;
    if (c.flips) {
      viewToggleCommand(c.id, c.context, &s, &hint);
      EXPECT_EQ(s.*c.field, before) << c.name << ": twice is back";
    }
  }
  DocSettings s;
  int hint = 0;
  EXPECT_FALSE(viewToggleCommand(32774, all, &s, &hint));
}

// Whether a command is enabled and whether it is marked are worked out separately: the toolpath
// and grid commands stay marked here while they are disabled.
TEST(ViewToggles, MarksAndEnabling) {
  ToggleContext c;
  DocSettings s;
  ToggleUpdate u;
  ASSERT_TRUE(viewToggleUpdate(ID_VIEW_SHADE_PART, c, s, &u));
  EXPECT_FALSE(u.enabled);   // no surfaces
  EXPECT_FALSE(u.checkable);
  c.hasSurfaces = true;
  viewToggleUpdate(ID_VIEW_SHADE_PART, c, s, &u);
  EXPECT_TRUE(u.enabled);
  // Marked while the toolpath and the grid show, and while axes and regions are hidden.
  viewToggleUpdate(ID_VIEW_TOGGLE_TOOLPATH, c, s, &u);
  EXPECT_FALSE(u.enabled);
  EXPECT_TRUE(u.checked);
  viewToggleUpdate(ID_VIEW_TOGGLE_GRID, c, s, &u);
  EXPECT_FALSE(u.enabled);
  EXPECT_TRUE(u.checked);
  // The mark runs against the setting for the grid, as hideGrid = 1 removes it, but with the
  // setting for axes and regions, where 1 brings it.
  s.hideGrid = 1;
  viewToggleUpdate(ID_VIEW_TOGGLE_GRID, c, s, &u);
  EXPECT_FALSE(u.checked);
  viewToggleUpdate(ID_VIEW_HIDE_AXES, c, s, &u);
  EXPECT_TRUE(u.enabled);
  EXPECT_FALSE(u.checked);
  s.hideAxes = 1;
  s.hideRegions = 1;
  viewToggleUpdate(ID_VIEW_HIDE_AXES, c, s, &u);
  EXPECT_TRUE(u.checked);
  viewToggleUpdate(ID_VIEW_HIDE_REGIONS, c, s, &u);
  EXPECT_TRUE(u.checked);
  EXPECT_FALSE(viewToggleUpdate(32774, c, s, &u));
}

namespace {

// A stock whose model is made on demand (or not) and whose cut-mark clears are counted.
struct FakeStock : ToggleStock {
  bool model = false;
  bool makes = true;
  int made = 0, cleared = 0;
  bool HasModel() const override { return model; }
  // Counts failed attempts too. After a success HasModel answers true, as it would for a real
  // stock, so the code under test can ask again.
  bool MakeModel() override {
    ++made;
    model = makes;
    return makes;
  }
  void ClearCutMarks() override { ++cleared; }
};

}  // namespace

// The order is flip, then make the model if the stock is now shown and has none, then set the
// state: 2 for a shown stock, 1 for a hidden or absent one. When making the model fails, the steps
// after it are dropped: hideStock has gone from 1 to 0, but the state is still 7 and there is no
// hint.
TEST(ViewToggles, DisplayStockFlipsMakesTheModelAndSetsTheDisplayState) {
  enum StockCase { NO_STOCK, WITH_MODEL, WITHOUT_MODEL, MODEL_FAILS };
  const struct {
    const char *name;
    StockCase stock;
    int hideBefore;
    int hideAfter;
    int made;        // model-making calls
    int state;       // stock display state after (it starts at 7 to show it is untouched)
    int hint;
  } cases[] = {
      {"shown with a model", WITH_MODEL, 1, 0, 0, 2, 2},
      {"hidden with a model", WITH_MODEL, 0, 1, 0, 1, 2},
      {"shown without a model makes it first", WITHOUT_MODEL, 1, 0, 1, 2, 2},
      {"hidden without a model makes none", WITHOUT_MODEL, 0, 1, 0, 1, 2},
      {"a failed model keeps the flip, no hint", MODEL_FAILS, 1, 0, 1, 7, -1},
      {"no stock", NO_STOCK, 1, 0, 0, 1, 2},
  };
  for (const auto &c : cases) {
    FakeStock stock;
    // The rows without a model and with a failing one start alike; only what MakeModel answers
    // sets them apart.
    stock.model = c.stock == WITH_MODEL;
    stock.makes = c.stock != MODEL_FAILS;
    int state = 7;
    ToggleContext context;
    context.stock = c.stock == NO_STOCK ? nullptr : &stock;
    context.stockDisplayState = &state;
    DocSettings s;
    s.hideStock = c.hideBefore;
    int hint = 99;
    ASSERT_TRUE(viewToggleCommand(ID_VIEW_TOGGLE_STOCK, context, &s, &hint)) << c.name;
    EXPECT_EQ(s.hideStock, c.hideAfter) << c.name;
    EXPECT_EQ(stock.made, c.made) << c.name;
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(hint, c.hint) << c.name;
  }
}

// Clearing depends on there being a model, not on the stock being shown. The display state decides
// only whether views hear of it: state 2 gives hint 2, state 1 clears the marks quietly.
TEST(ViewToggles, ResetCutStockColorClearsMarksOfAModel) {
  const struct {
    const char *name;
    bool hasStock, hasModel;
    int state;
    int cleared, hint;
    bool enabled;
  } cases[] = {
      {"stock shown", true, true, 2, 1, 2, true},
      {"stock not shown: cleared, no hint", true, true, 1, 1, -1, false},
      {"no model", true, false, 2, 0, -1, false},
      {"no stock", false, false, 2, 0, -1, false},
  };
  for (const auto &c : cases) {
    FakeStock stock;
    stock.model = c.hasModel;
    int state = c.state;
    ToggleContext context;
    context.stock = c.hasStock ? &stock : nullptr;
    context.stockDisplayState = &state;
    DocSettings s;
    int hint = 99;
    ASSERT_TRUE(viewToggleCommand(ID_VIEW_RESET_CUT_STOCK_COLOR, context, &s, &hint)) << c.name;
    EXPECT_EQ(stock.cleared, c.cleared) << c.name;
    EXPECT_EQ(hint, c.hint) << c.name;
    // Resetting colours must not build a model just to have something to clear.
    EXPECT_EQ(stock.made, 0) << c.name;
    ToggleUpdate u;
    ASSERT_TRUE(viewToggleUpdate(ID_VIEW_RESET_CUT_STOCK_COLOR, context, s, &u)) << c.name;
    EXPECT_EQ(u.enabled, c.enabled) << c.name;
    EXPECT_FALSE(u.checkable) << c.name << ": never marked";
    // Unlike the update of the stock toggle, which sets the display state, this one only reads it.
    EXPECT_EQ(state, c.state) << c.name << ": the update leaves the state";
  }
}

// Three rules work side by side: enabled needs the stock page and a stock, marked needs a model
// and a hidden stock, and the state is 2 only for a stock that is not hidden. A missing model does
// not affect the state, and another page does not remove the mark.
TEST(ViewToggles, DisplayStockUpdateEnablesMarksAndSetsTheState) {
  const struct {
    const char *name;
    bool tab, hasStock, hasModel;
    int hideStock;
    bool enabled, checked;
    int state;
  } cases[] = {
      {"stock page, model, hidden", true, true, true, 1, true, true, 1},
      {"stock page, model, shown", true, true, true, 0, true, false, 2},
      {"no model: never marked", true, true, false, 1, true, false, 1},
      {"no model, shown", true, true, false, 0, true, false, 2},
      {"another page", false, true, true, 1, false, true, 1},
      {"no stock", true, false, false, 0, false, false, 1},
  };
  for (const auto &c : cases) {
    FakeStock stock;
    stock.model = c.hasModel;
    // Each row expects 1 or 2, so the 7 must be overwritten: this update writes through the
    // context as well as filling in its result.
    int state = 7;
    ToggleContext context;
    context.stockTabShown = c.tab;
    context.stock = c.hasStock ? &stock : nullptr;
    context.stockDisplayState = &state;
    DocSettings s;
    s.hideStock = c.hideStock;
    ToggleUpdate u;
    ASSERT_TRUE(viewToggleUpdate(ID_VIEW_TOGGLE_STOCK, context, s, &u)) << c.name;
    EXPECT_EQ(u.enabled, c.enabled) << c.name;
    EXPECT_TRUE(u.checkable) << c.name;
    EXPECT_EQ(u.checked, c.checked) << c.name;
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(stock.made, 0) << c.name << ": the update makes no model";
  }
  // Without the view's state the rules still answer.
  ToggleContext bare;
  DocSettings s;
  ToggleUpdate u;
  // The context has been given neither a stock nor a display state, so both calls have to manage
  // without either pointer.
  EXPECT_TRUE(viewToggleUpdate(ID_VIEW_TOGGLE_STOCK, bare, s, &u));
  int hint = 0;
  EXPECT_TRUE(viewToggleCommand(ID_VIEW_RESET_CUT_STOCK_COLOR, bare, &s, &hint));
  EXPECT_EQ(hint, -1);
}

// The document's own stock with its height-grid model behind the toggles.
TEST(ViewToggles, DocumentStockMakesItsGridModelAndClearsOnlyTheCutMarks) {
  docstockfakes::FakeHost host;
  docstockfakes::FakeDialogs dialogs;
  DocStock commands(&host, &dialogs);
  commands.OnBoxStock();
  ASSERT_NE(commands.GetStock(), nullptr);
  ASSERT_NE(commands.GetStock()->model, nullptr);
  StockGridBlocks blocks;
  // The adapter gets the grid blocks as well as the stock commands, because clearing marks has to
  // make the blocks be sent again, as the end of this test shows.
  DocStockToggle stock(&commands, &blocks);
  ASSERT_TRUE(stock.HasModel());

  // The model goes; showing the hidden stock makes it again, under the wait cursor.
  CutSimFreeModel(&commands.GetStock()->model);
  ASSERT_FALSE(stock.HasModel());
  int state = 1;
  ToggleContext context;
  context.stock = &stock;
  context.stockDisplayState = &state;
  DocSettings s;
  s.hideStock = 1;
  int hint = -1;
  ASSERT_TRUE(viewToggleCommand(ID_VIEW_TOGGLE_STOCK, context, &s, &hint));
  ASSERT_TRUE(stock.HasModel());
  // Fetched again because the earlier model has been freed; a pointer kept from before would be
  // stale.
  const CutSimModel *model = commands.GetStock()->model;
  ASSERT_EQ(model->kind, CUTSIM_GRID);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(hint, 2);
  // Begin adds one and end takes one away, so zero means that every wait cursor started was also
  // ended.
  EXPECT_EQ(host.waitDepth, 0);

  // Cut marks go, other cell flags stay, and every block of the grid is drawn again.
  GBuff *grid = model->grid;
  // The flags need their storage before the two cells below can be written.
  ASSERT_EQ(GBUFFAllocCellFlags(grid), ST_OK);
  const int cells = grid->countX * grid->countY;
  // With more than one cell, the first and the last are different cells and can carry different
  // flags.
  ASSERT_GT(cells, 1);
  // Cell 0 has the whole mark mask plus bit 1 and must come out as 1. The last cell has only 0x20,
  // which belongs to the mask, and must come out as 0.
  grid->cellFlags[0] = GBUFF_CUT_MARK_MASK | 1;
  grid->cellFlags[cells - 1] = 0x20;
  // Refresh returns how many blocks it sent. The first call sends them, the second finds nothing
  // changed and sends 0, and after the reset the full number goes out again, though only two cells
  // had flags.
  int sent = blocks.Refresh(grid, model->stamp, [](int, int, int, int, int) {});
  ASSERT_GT(sent, 0);
  EXPECT_EQ(blocks.Refresh(grid, model->stamp, [](int, int, int, int, int) {}), 0);
  ASSERT_TRUE(viewToggleCommand(ID_VIEW_RESET_CUT_STOCK_COLOR, context, &s, &hint));
  EXPECT_EQ(hint, 2);
  EXPECT_EQ(grid->cellFlags[0], 1);
  EXPECT_EQ(grid->cellFlags[cells - 1], 0);
  EXPECT_EQ(blocks.Refresh(grid, model->stamp, [](int, int, int, int, int) {}), sent);
}
