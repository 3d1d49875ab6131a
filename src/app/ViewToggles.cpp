/*
 * Carries out the view's show and hide commands on the document settings and reports the state of
 * their menu items. viewToggleCommand changes a setting and hands back the hint to send, while
 * viewToggleUpdate reads the same settings for the enabled and checked marks. Both return false
 * for an id they don't handle. They share the stock display state through the context, and
 * DocStockToggle links the stock commands to the document's stock.
 */
#include "app/ViewToggles.h"

#include "app/DocSettings.h"
#include "app/DocStock.h"
#include "app/StockGridBlocks.h"
#include "core/status.h"
#include "machining/stock.h"
#include "simulation/CutSim.h"

namespace {

constexpr int kRedrawHint = 0;
constexpr int kStockHint = 2;

// Any nonzero value counts as set, so 2 becomes 0 and the next flip gives 1.
void flip(int *value) { *value = *value != 0 ? 0 : 1; }

void setStockDisplayState(const ToggleContext &context, const DocSettings &s) {
  // The state is 2 when a stock exists and is not hidden, otherwise 1. A context without the
  // pointer keeps no state.
  if (context.stockDisplayState) *context.stockDisplayState = context.stock && s.hideStock == 0 ? 2 : 1;
}

int stockDisplayState(const ToggleContext &context) {
  // With no state to read, the stock counts as not displayed, which also leaves the colour reset
  // disabled.
  return context.stockDisplayState ? *context.stockDisplayState : 1;
}

}  // namespace

bool viewToggleCommand(int id, const ToggleContext &context, DocSettings *s, int *hint) {
  *hint = -1;
  switch (id) {
    case ID_VIEW_SHADE_PART:
      flip(&s->shadingMode);
      *hint = kRedrawHint;
      return true;
    case ID_VIEW_HIDE_AXES:
      flip(&s->hideAxes);
      *hint = kRedrawHint;
      return true;
    case ID_VIEW_TOGGLE_TOOLPATH:
      // Without a toolpath the command still counts as handled, but the setting stays and the hint
      // remains -1.
      if (context.hasToolpath) {
        flip(&s->hideToolpath);
        *hint = kRedrawHint;
      }
      return true;
    case ID_VIEW_HIDE_REGIONS:
      if (context.hasCurves) {
        flip(&s->hideRegions);
        *hint = kRedrawHint;
      }
      return true;
    case ID_VIEW_TOGGLE_GRID:
      // The view redraws itself (and the frame its status bar).
      if (context.hasMainFrame) flip(&s->hideGrid);
      return true;
    case ID_VIEW_TOGGLE_STOCK:
      // The flip comes first because the model is needed only when the new setting shows the
      // stock; hiding never builds one.
      flip(&s->hideStock);
      // A stock shown for the first time gets its model; without one the command ends here.
      if (s->hideStock == 0 && context.stock && !context.stock->HasModel() && !context.stock->MakeModel())
        return true;
      setStockDisplayState(context, *s);
      *hint = kStockHint;
      return true;
    case ID_VIEW_RESET_CUT_STOCK_COLOR:
      if (context.stock && context.stock->HasModel()) {
        context.stock->ClearCutMarks();
        // The marks are cleared in either state, but a hint is sent only when the stock is on
        // display.
        if (stockDisplayState(context) == 2) *hint = kStockHint;
      }
      return true;
    default:
      return false;
  }
}

bool viewToggleUpdate(int id, const ToggleContext &context, const DocSettings &s, ToggleUpdate *out) {
  *out = ToggleUpdate{};
  switch (id) {
    case ID_VIEW_SHADE_PART:
      out->enabled = context.hasSurfaces;
      return true;
    case ID_VIEW_HIDE_AXES:
      out->enabled = true;
      out->checkable = true;
      out->checked = s.hideAxes != 0;
      return true;
    case ID_VIEW_TOGGLE_TOOLPATH:
      out->enabled = context.hasToolpath;
      out->checkable = true;
      // Checked means shown here, as for the grid, while the axes and regions items are checked
      // when hidden.
      out->checked = s.hideToolpath == 0;
      return true;
    case ID_VIEW_HIDE_REGIONS:
      out->enabled = true;
      out->checkable = true;
      out->checked = s.hideRegions == 1;
      return true;
    case ID_VIEW_TOGGLE_GRID:
      out->enabled = context.hasMainFrame;
      out->checkable = true;
      out->checked = s.hideGrid == 0;
      return true;
    case ID_VIEW_TOGGLE_STOCK:
      out->enabled = context.stockTabShown && context.stock != nullptr;
      out->checkable = true;
      out->checked = context.stock && context.stock->HasModel() && s.hideStock == 1;
      // Updating this item also writes the shared state, bringing it in line with settings changed
      // by other means. The colour reset item below reads that state.
      setStockDisplayState(context, s);
      return true;
    case ID_VIEW_RESET_CUT_STOCK_COLOR:
      out->enabled = stockDisplayState(context) == 2 && context.stock && context.stock->HasModel();
      return true;
    default:
      return false;
  }
}

bool DocStockToggle::HasModel() const { return stock_->GetStock() && stock_->GetStock()->model; }

bool DocStockToggle::MakeModel() {
  stock_->Host()->BeginWaitCursor();
  const int status = stock_->CreateStockModel();
  // The wait cursor ends before the status is examined, so a failed build restores it too.
  stock_->Host()->EndWaitCursor();
  return status == ST_OK;
}

void DocStockToggle::ClearCutMarks() {
  // Guards the dereference of the stock and its model below; without a model the blocks are not
  // marked either.
  if (!HasModel()) return;
  CutSimClearCutMarksCommand(stock_->GetStock()->model);
  if (blocks_) blocks_->MarkAll();
}
