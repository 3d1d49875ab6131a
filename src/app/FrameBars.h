#pragma once
// The main frame's tool bars, geometry bar, toolpath-editor host, layer box and text-style
// boxes as docking panes of the frame's manager, with the commands that show and hide them.

#include "app/FrameHelp.h"
#include "app/MainBars.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/event.h>

class wxAuiManager;
class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxComboBox;
class wxIdleEvent;
class wxFrame;
class wxMenuBar;
class wxNotebook;
class wxObject;
class wxWindow;
class CLayerList;

class CMainFrameBars : public wxEvtHandler {
public:
  // Creates every bar in the frame's manager and binds their commands on the frame.
  CMainFrameBars(wxFrame *frame, wxAuiManager *aui);
  ~CMainFrameBars() override;
  CMainFrameBars(const CMainFrameBars &) = delete;
  CMainFrameBars &operator=(const CMainFrameBars &) = delete;

  wxAuiToolBar *ToolBar(int controlId) const;
  wxWindow *GeometryBar() const { return geometryBar_; }
  wxNotebook *GeometryTabsControl() const { return geometryTabs_; }
  wxWindow *ToolpathEditorHost() const { return toolpathEditor_; }
  // The pane window of a bar (tool bars, geometry bar, toolpath editor), null for none.
  wxWindow *BarWindow(int controlId) const;
  bool IsBarShown(int controlId) const;
  void ShowBar(int controlId, bool show);

  // Where the layer box finds the document's layers (null: none now).
  void SetLayerSource(std::function<CLayerList *()> source) { layerSource_ = std::move(source); }
  // The layer box: every layer's name in list order, the active one selected. The box follows
  // the list by itself in idle time while the user is not typing in it.
  void RefreshLayerCombo();
  wxComboBox *LayerCombo() const { return layerCombo_; }
  wxComboBox *FontNameCombo() const { return fontNameCombo_; }
  wxComboBox *FontSizeCombo() const { return fontSizeCombo_; }

  TextStyle &Style() { return style_; }
  // The size box read as the text command reads it.
  double GetFontSize();
  // With 1 the active layer's colour becomes the text colour; with 0 the text style starts again.
  void UpdateActiveLayerColor(int flag);
  // The active layer's attributes; its colour becomes the text colour. False without layers.
  bool GetActiveLayerAttributes(unsigned char rgb[3]);
  // Shows the text-style bar where it was docked.
  void ShowTextStyleBar();

  // The screen rectangles of the bars F1 tests, for those that exist and are shown.
  void HelpWindows(std::array<std::optional<StatusRect>, HELP_WINDOW_COUNT> *windows) const;

  // Puts the tool bars' button images beside the menu items of the same commands.
  void InstallMenuImages(wxMenuBar *menu);

private:
  wxAuiToolBar *createToolBar(const ToolBarDef &def, wxWindow *parent);
  void addPane(wxWindow *window, int controlId, const std::string &title, BarSide side, bool shown, bool toolbar);
  void createLayerCombo(wxAuiToolBar *bar);
  void createTextStyleControls(wxAuiToolBar *bar);
  void createGeometryBar();
  void createToolpathEditorHost();
  void bindCombo(wxComboBox *box);
  void applyCombo(wxObject *box);
  void onComboApply(wxCommandEvent &event);
  void onComboKey(wxKeyEvent &event);
  void applyLayerCombo();
  CLayerList *layers() const { return layerSource_ ? layerSource_() : nullptr; }
  bool layerComboMatches(CLayerList *layers) const;
  void onLayerIdle(wxIdleEvent &event);
  void applyTextCombo();
  void onToggle(wxCommandEvent &event);
  void onUpdateToggle(wxUpdateUIEvent &event);
  void onDropDown(wxAuiToolBarEvent &event);
  void onTextFlag(wxCommandEvent &event);
  void onUpdateTextFlag(wxUpdateUIEvent &event);
  void onAnchor(wxCommandEvent &event);

  wxFrame *frame_;
  wxAuiManager *aui_;
  std::map<int, wxAuiToolBar *> toolBars_;
  wxWindow *geometryBar_ = nullptr;
  wxNotebook *geometryTabs_ = nullptr;
  wxWindow *toolpathEditor_ = nullptr;
  wxComboBox *layerCombo_ = nullptr;
  wxComboBox *fontNameCombo_ = nullptr;
  wxComboBox *fontSizeCombo_ = nullptr;
  std::function<CLayerList *()> layerSource_;
  TextStyle style_;
  std::vector<std::string> sizeList_;
};

// The 16-pixel button image of a command: the desktop's own for the common file and edit
// commands, else a small drawn badge.
wxBitmap CommandButtonImage(int command, const char *tip);
