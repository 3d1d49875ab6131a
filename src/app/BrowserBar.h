#pragma once
// The browser bar: a docking pane at the left of the main window with the four browser pages as
// tabs (set-up and geometry, tools, operations, stock) and a page tool bar above them that changes
// with the page. The stock page switches the view into the stock-inspection mode
// (BrowserBarState.h).

#include <memory>

#include <wx/panel.h>
#include <wx/weakref.h>

#include "app/BrowserBarState.h"

class CGeomView;
class CKeltDoc;
class CMopsView;
class CStockView;
class CToolView;
class wxView;
class wxBookCtrlEvent;
class wxNotebook;
class wxToolBar;

class CBrowserBar : public wxPanel {
public:
  CBrowserBar(wxWindow *parent, CKeltDoc *doc);
  ~CBrowserBar() override;

  void SelectPage(int index);
  void OnPageChanged();
  bool IsToolsPage() const { return CurrentTab() == BROWSER_PAGE_TOOLS; }
  bool IsOperationsPage() const { return CurrentTab() == BROWSER_PAGE_OPERATIONS; }
  bool IsStockTabActive() const { return CurrentTab() == BROWSER_PAGE_STOCK; }
  // The view of the current page when its tree has the keyboard focus.
  wxView *GetActivePageView() const;
  CMopsView *OperationsView() const { return mops_.get(); }
  CGeomView *GeometryView() const { return geom_.get(); }
  CToolView *ToolsView() const { return tools_.get(); }
  CStockView *StockView() const { return stock_.get(); }
  int LeaveStockPage(int redraw) { return state_.LeaveStockPage(redraw); }
  void EnterStockPage(int redraw) { state_.EnterStockPage(redraw); }
  void ForgetLayerFlags() { state_.ForgetLayerFlags(); }
  BrowserBarState &State() { return state_; }
  wxNotebook *Tabs() const { return tabs_; }
  wxToolBar *PageToolBar() const { return toolBar_; }
  int PageToolBarId() const { return toolBarId_; }

private:
  int CurrentTab() const;
  void LoadToolBar(int id);
  void OnTabChanged(wxBookCtrlEvent &event);

  CKeltDoc *doc_;
  BrowserBarState state_;
  wxNotebook *tabs_ = nullptr;
  wxToolBar *toolBar_ = nullptr;
  int toolBarId_ = 0;
  wxWeakRef<CMopsView> mops_;
  wxWeakRef<CGeomView> geom_;
  wxWeakRef<CToolView> tools_;
  wxWeakRef<CStockView> stock_;
};
