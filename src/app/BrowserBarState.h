#pragma once
// What the browser bar decides without a window: the page tool bar of each page, and the
// stock-inspection mode of the stock page (layers, grid and toolpaths hidden and the stock shown
// on entering; exactly what was visible brought back on leaving).

#include <functional>
#include <vector>

class CLayerList;
struct DocSettings;

enum BrowserPage : int {
  BROWSER_PAGE_SETUP = 0,
  BROWSER_PAGE_TOOLS = 1,
  BROWSER_PAGE_OPERATIONS = 2,
  BROWSER_PAGE_STOCK = 3,
  BROWSER_PAGE_COUNT = 4,
};

// Update hints the bar sends.
enum : int { BROWSER_HINT_REDRAW = 0, BROWSER_HINT_STOCK_PAGE = 3000 };

// One page: its tab label, tab image and tool bar with its drop-down buttons (id, menu).
struct BrowserPageInfo {
  int labelId;
  const char *label;
  int image;
  int toolBarId;
  int dropDowns[3][2];   // zero rows end the list
};

const BrowserPageInfo &browserPageInfo(int index);

// The environment switch that puts the tabs at the bottom: set and beginning with "1".
bool browserTabsAtBottom(const char *value);

class BrowserBarState {
public:
  // What entering and leaving reach beyond the layers and the settings.
  struct Hooks {
    std::function<void()> endActiveCommand;
    std::function<void(int hint)> updateAllViews;
    // The stock has no simulation model: make one (under the wait cursor).
    std::function<void()> prepareStockModel;
    std::function<void()> showActiveStockState;
  };

  BrowserBarState(CLayerList *layers, DocSettings *settings, Hooks hooks)
      : layers_(layers), settings_(settings), hooks_(std::move(hooks)) {}

  int CurrentPage() const { return currentPage_; }
  // The user or SelectPage made `index` current; returns the tool bar to load.
  int OnPageChanged(int index);
  // 1 when the stock page is current (and its mode was left), else 0 and nothing happens.
  int LeaveStockPage(int redraw);
  void EnterStockPage(int redraw);
  void ClearLayerFlags();
  void RestoreLayerFlags();
  void ForgetLayerFlags() { savedLayers_.clear(); }
  const std::vector<int> &SavedLayerFlags() const { return savedLayers_; }

private:
  CLayerList *layers_;
  DocSettings *settings_;
  Hooks hooks_;
  int currentPage_ = -1;
  std::vector<int> savedLayers_;
  int savedHideGrid_ = 0;
  int savedHideToolpath_ = 0;
};
