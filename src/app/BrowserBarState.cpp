/*
 * Maps each page to its tool bar and switches the stock-inspection mode as pages change. Entering
 * saves the layer, grid and toolpath flags in this object and hides them; leaving writes them
 * back, so the two must alternate. Settings and layers may be null, and each hook is tested before
 * its call.
 */
#include "app/BrowserBarState.h"

#include "app/DocSettings.h"
#include "model/CLayer.h"

#include <algorithm>

namespace {

// Indexed by BrowserPage, so the rows must keep the order of that enum.
const BrowserPageInfo kPages[BROWSER_PAGE_COUNT] = {
    {62173, "Setup", 0, 521, {{32817, 293}, {33336, 757}, {33334, 758}}},
    {62111, "Tools", 1, 522, {{33328, 759}, {0, 0}, {0, 0}}},
    {62104, "MOps", 2, 520, {{32986, 494}, {33328, 759}, {0, 0}}},
    {62112, "Stock", 3, 335, {{0, 0}, {0, 0}, {0, 0}}},
};

}  // namespace

const BrowserPageInfo &browserPageInfo(int index) {
  return kPages[index >= 0 && index < BROWSER_PAGE_COUNT ? index : 0];
}

bool browserTabsAtBottom(const char *value) { return value && value[0] == '1'; }

int BrowserBarState::OnPageChanged(int index) {
  int toolBar = 0;
  if (index >= BROWSER_PAGE_SETUP && index <= BROWSER_PAGE_OPERATIONS) {
    toolBar = browserPageInfo(index).toolBarId;
    LeaveStockPage(1);
  } else if (index == BROWSER_PAGE_STOCK) {
    toolBar = browserPageInfo(index).toolBarId;
    EnterStockPage(1);
  }
  // Set last: LeaveStockPage above still needs the page being left to know whether there is a
  // stock mode to end.
  currentPage_ = index;
  return toolBar;
}

int BrowserBarState::LeaveStockPage(int redraw) {
  if (currentPage_ != BROWSER_PAGE_STOCK) return 0;
  if (settings_ && settings_->doStockViewChange == 1) {
    RestoreLayerFlags();
    settings_->hideStock = 1;
  }
  if (redraw && hooks_.updateAllViews) hooks_.updateAllViews(BROWSER_HINT_REDRAW);
  return 1;
}

void BrowserBarState::EnterStockPage(int redraw) {
  if (settings_ && settings_->doStockViewChange == 1) {
    ClearLayerFlags();
    settings_->hideStock = 0;
  }
  // The model must exist before its state is shown, and both come before the views are told to
  // redraw. The stock page hint goes out even when redraw is 0.
  if (redraw) {
    if (hooks_.prepareStockModel) hooks_.prepareStockModel();
    if (hooks_.showActiveStockState) hooks_.showActiveStockState();
  }
  if (hooks_.updateAllViews) hooks_.updateAllViews(BROWSER_HINT_STOCK_PAGE);
  if (redraw && hooks_.updateAllViews) hooks_.updateAllViews(BROWSER_HINT_REDRAW);
}

// A second call without a restore between would save the flags already cleared, and the earlier
// visibility would be lost.
void BrowserBarState::ClearLayerFlags() {
  savedLayers_.clear();
  if (layers_) {
    for (int i = 0; i < layers_->GetCount(); ++i) {
      savedLayers_.push_back(layers_->IsVisible(i) ? 1 : 0);
      layers_->SetVisible(i, false);
    }
  }
  if (settings_) {
    savedHideGrid_ = settings_->hideGrid;
    savedHideToolpath_ = settings_->hideToolpath;
    settings_->hideGrid = 1;
    settings_->hideToolpath = 1;
  }
  if (hooks_.endActiveCommand) hooks_.endActiveCommand();
}

// Flags match layers by position: with five saved and three layers left, the first three are used.
// After ForgetLayerFlags no layer is touched, but grid and toolpaths still return.
void BrowserBarState::RestoreLayerFlags() {
  if (layers_) {
    // A layer added or removed meanwhile: only the layers that still exist take a flag.
    const int n = std::min(static_cast<int>(savedLayers_.size()), layers_->GetCount());
    for (int i = 0; i < n; ++i) layers_->SetVisible(i, savedLayers_[static_cast<size_t>(i)] != 0);
  }
  if (settings_) {
    settings_->hideGrid = savedHideGrid_;
    settings_->hideToolpath = savedHideToolpath_;
  }
}
