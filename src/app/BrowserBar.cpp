/*
 * Builds a tabbed panel with one page per browser view and a tool bar that is refilled at each
 * page change. A change by the user arrives through OnTabChanged, one made by code through
 * SelectPage, and both end in OnPageChanged. That asks state_ for the tool bar id, which also
 * enters or leaves the stock mode, and passes the id to LoadToolBar. The document is held by raw
 * pointer and must outlive the bar, while the views are held by weak references that turn null
 * once a view is gone.
 */
#include "app/BrowserBar.h"

#include <cstdlib>

#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "app/CommandRouting.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/KeltView.h"
#include "app/GeomView.h"
#include "app/MopsView.h"
#include "app/StockView.h"
#include "app/ToolView.h"
#include "app/keltDoc1.h"
#include "machining/stock.h"

namespace {

constexpr int kTabControlId = 0x3020;
constexpr int kPageToolBarId = 59392;

const char *ButtonLabel(int id) {
  switch (id) {
    case 32817: return "Create/Load Stock";
    case 33336: return "CAM Preferences";
    case 33334: return "CAM Utilities";
    case 33328: return "Create Turn/Drill Tool";
    case 32986: return "Machining Methods";
    default: return "";
  }
}

// The lambdas keep the raw document pointer, so the state must not run them once the document is
// gone.
BrowserBarState::Hooks HooksOf(CKeltDoc *doc) {
  BrowserBarState::Hooks hooks;
  hooks.updateAllViews = [doc](int hint) {
    ViewHint h(hint, nullptr);
    doc->UpdateAllViews(nullptr, &h);
  };
  // The stock page shows the simulated stock: its model is made when missing.
  hooks.prepareStockModel = [doc] {
    DocStock *stock = doc->StockCommands();
    // Without a stock there is nothing to build, and an existing model is kept, so coming back to
    // the page does not rebuild it.
    if (!stock || !stock->GetStock() || stock->GetStock()->model) return;
    stock->Host()->BeginWaitCursor();
    stock->CreateStockModel();
    stock->Host()->EndWaitCursor();
  };
  hooks.showActiveStockState = [doc] {
    if (doc->Simulation()) doc->Simulation()->ShowActiveStockState();
  };
  return hooks;
}

}  // namespace

CBrowserBar::CBrowserBar(wxWindow *parent, CKeltDoc *doc)
    : wxPanel(parent, wxID_ANY), doc_(doc), state_(doc->Layers(), &doc->Settings(), HooksOf(doc)) {
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  toolBar_ = new wxToolBar(this, WxCommandId(kPageToolBarId), wxDefaultPosition, wxDefaultSize,
                           wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT);
  sizer->Add(toolBar_, 0, wxEXPAND);
  const bool bottom = browserTabsAtBottom(std::getenv("QUORV_TABSATBOTTOM"));
  tabs_ = new wxNotebook(this, kTabControlId, wxDefaultPosition, wxDefaultSize, bottom ? wxNB_BOTTOM : wxNB_TOP);
  sizer->Add(tabs_, 1, wxEXPAND);
  SetSizer(sizer);
  // The loop index serves as page number and tab position alike; CurrentTab can be compared with
  // the BrowserPage values only while the tabs are added in that order.
  for (int i = 0; i < BROWSER_PAGE_COUNT; ++i) {
    const BrowserPageInfo &info = browserPageInfo(i);
    wxWindow *page = nullptr;
    if (i == BROWSER_PAGE_OPERATIONS) {
      auto *panel = new wxPanel(tabs_);
      auto *view = new CMopsView(doc, panel);
      view->showStockPage = [this] { SelectPage(BROWSER_PAGE_STOCK); };
      view->showOperationsPage = [this] { SelectPage(BROWSER_PAGE_OPERATIONS); };
      mops_ = view;
      auto *inner = new wxBoxSizer(wxVERTICAL);
      inner->Add(view->Tree(), 1, wxEXPAND);
      panel->SetSizer(inner);
      page = panel;
    } else {
      auto *panel = new wxPanel(tabs_);
      CTreeViewDragDrop *view = nullptr;
      if (i == BROWSER_PAGE_TOOLS) {
        auto *tools = new CToolView(doc, panel);
        tools_ = tools;
        view = tools;
      } else if (i == BROWSER_PAGE_STOCK) {
        auto *stock = new CStockView(doc, panel);
        stock_ = stock;
        view = stock;
      } else {
        auto *geom = new CGeomView(doc, panel);
        geom_ = geom;
        view = geom;
      }
      auto *inner = new wxBoxSizer(wxVERTICAL);
      inner->Add(view->Tree(), 1, wxEXPAND);
      panel->SetSizer(inner);
      page = panel;
    }
    tabs_->AddPage(page, wxString::FromUTF8(info.label), i == 0);
  }
  // Bound after the pages are added, so that filling the notebook cannot run the handler on a
  // half-built bar; the direct call below then loads the first page's tool bar.
  tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CBrowserBar::OnTabChanged, this);
  OnPageChanged();
}

// The views go here, before the base class destroys the child windows, so their trees still exist.
// A view that is already gone reads as null, which delete ignores.
CBrowserBar::~CBrowserBar() {
  tabs_->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CBrowserBar::OnTabChanged, this);
  delete mops_.get();
  delete geom_.get();
  delete tools_.get();
  delete stock_.get();
}

int CBrowserBar::CurrentTab() const { return tabs_ ? tabs_->GetSelection() : -1; }

void CBrowserBar::SelectPage(int index) {
  if (index == CurrentTab()) return;
  // ChangeSelection sends no page-changed event, hence the explicit call that follows.
  tabs_->ChangeSelection(static_cast<size_t>(index));
  OnPageChanged();
}

void CBrowserBar::OnTabChanged(wxBookCtrlEvent &event) {
  event.Skip();
  OnPageChanged();
}

void CBrowserBar::OnPageChanged() { LoadToolBar(state_.OnPageChanged(CurrentTab())); }

void CBrowserBar::LoadToolBar(int id) {
  toolBarId_ = id;
  toolBar_->ClearTools();
  const int page = CurrentTab();
  // The range is tested here because browserPageInfo answers an index such as -1 with the first
  // page, whose buttons would then appear with no tab selected.
  if (page >= 0 && page < BROWSER_PAGE_COUNT) {
    for (const auto &button : browserPageInfo(page).dropDowns) {
      // The tools page has one filled row, 33328, and stops at the second; the set-up page fills
      // all three and ends with the array.
      if (button[0] == 0) break;
      toolBar_->AddTool(WxCommandId(button[0]), wxString::FromUTF8(ButtonLabel(button[0])), wxBitmap(16, 16),
                        wxString::FromUTF8(ButtonLabel(button[0])), wxITEM_DROPDOWN);
    }
  }
  toolBar_->Realize();
  Layout();
}

wxView *CBrowserBar::GetActivePageView() const {
  CTreeViewDragDrop *view = nullptr;
  switch (CurrentTab()) {
    case BROWSER_PAGE_OPERATIONS: view = mops_.get(); break;
    case BROWSER_PAGE_TOOLS: view = tools_.get(); break;
    case BROWSER_PAGE_STOCK: view = stock_.get(); break;
    default: view = geom_.get(); break;
  }
  // Null without the focus, even though the page is showing; no selection at all falls into the
  // geometry case above.
  return view && view->HasTreeFocus() ? view : nullptr;
}
