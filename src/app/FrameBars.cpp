/*
 * Builds the main frame's tool bars, the geometry bar and the host panel of the toolpath editor,
 * and keeps their controls in step with the layers and the text style. The constructor creates the
 * windows from the bar tables, registers each as a pane and binds the frame's commands, then lays
 * everything out with one Update. Commands later reach a bar through BarWindow, which the show,
 * toggle and help methods share. The combo boxes write to style_ or to the layer list, and an idle
 * handler carries layer changes back into the layer box.
 */
#include "app/FrameBars.h"

#include "app/AppServices.h"
#include "app/CommandRouting.h"
#include "model/CLayer.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

constexpr int kBarMinSize = 32;
constexpr int kLayerComboWidth = 100;
constexpr int kFontNameWidth = 150;
constexpr int kFontSizeWidth = 50;
constexpr int kImageSize = 16;
// This pane is not added here, so BarWindow finds it by name; the text has to equal the name the
// pane is registered under.
constexpr const char *kBrowserPane = "BrowserBar";
constexpr const char *kGeometryPane = "Bar59603";
constexpr const char *kToolpathEditorPane = "Bar59602";

// An id of 0 stands for "no string"; it and an empty string both give the fallback, and a null
// fallback counts as empty text.
std::string stringOr(int id, const char *fallback) {
  const std::string s = id ? AppString(id) : std::string();
  return s.empty() ? std::string(fallback ? fallback : "") : s;
}

// The setters change `info` itself, so a caller may ignore the returned reference. An unlisted
// side docks at the top.
wxAuiPaneInfo &dockAt(wxAuiPaneInfo &info, BarSide side) {
  switch (side) {
  case BAR_SIDE_LEFT: return info.Left();
  case BAR_SIDE_RIGHT: return info.Right();
  case BAR_SIDE_BOTTOM: return info.Bottom();
  default: return info.Top();
  }
}

// An empty id tells CommandButtonImage that there is no stock picture and a badge has to be drawn.
wxArtID artOf(int command) {
  switch (command) {
  case 57600: return wxART_NEW;
  case 57601: return wxART_FILE_OPEN;
  case 57603: return wxART_FILE_SAVE;
  case 33022: return wxART_CUT;
  case 107: return wxART_COPY;
  case 33023: return wxART_PASTE;
  case 33163: return wxART_UNDO;
  case 33183: return wxART_REDO;
  case 57667: return wxART_HELP;
  default: return wxArtID();
  }
}

wxBitmap drawnBadge(int command, const char *tip) {
  // The initials of the tip on a colour the command's number picks.
  std::string letters;
  // `start` is true at the beginning of a word. An apostrophe does not end a word, so "Zoom In"
  // gives ZI and "Tool's Path" gives TP, not TS.
  bool start = true;
  for (const char *p = tip ? tip : ""; *p && letters.size() < 2; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (start && std::isalnum(c)) letters += char(std::toupper(c));
    start = !std::isalnum(c) && c != '\'';
  }
  wxBitmap bitmap(kImageSize, kImageSize);
  wxMemoryDC dc(bitmap);
  // The multiplication scatters neighbouring command numbers over different colours, and a command
  // keeps its colour from run to run. The masks hold red and green to 0..127 and blue to 64..191,
  // dark enough for the white letters.
  const unsigned h = unsigned(command) * 2654435761u;
  dc.SetBackground(wxBrush(wxColour((h >> 8) & 0x7F, (h >> 16) & 0x7F, ((h >> 24) & 0x7F) + 0x40)));
  dc.Clear();
  wxFont font(wxFontInfo(letters.size() > 1 ? 6 : 8).Bold());
  dc.SetFont(font);
  dc.SetTextForeground(*wxWHITE);
  const wxString text = wxString::FromUTF8(letters);
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, (kImageSize - extent.x) / 2, (kImageSize - extent.y) / 2);
  // The bitmap has to be released from the device context before it is handed out and used
  // elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

ComboKey comboKeyOf(int code) {
  switch (code) {
  case WXK_RETURN:
  case WXK_NUMPAD_ENTER: return COMBO_ENTER;
  case WXK_ESCAPE: return COMBO_ESCAPE;
  case WXK_UP: return COMBO_UP;
  case WXK_DOWN: return COMBO_DOWN;
  default: return COMBO_OTHER;
  }
}

// The file commands' menu items carry the toolkit's own ids.
int commandOfMenuId(int wxId) {
  switch (wxId) {
  case wxID_NEW: return 57600;
  case wxID_OPEN: return 57601;
  case wxID_SAVE: return 57603;
  default: return CommandIdOfWx(wxId);
  }
}

}  // namespace

// The art provider may have no picture for an id on some platform; the badge then steps in, so a
// button does not stay blank.
wxBitmap CommandButtonImage(int command, const char *tip) {
  const wxArtID art = artOf(command);
  if (!art.empty()) {
    wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(kImageSize, kImageSize));
    if (bitmap.IsOk()) return bitmap;
  }
  return drawnBadge(command, tip);
}

CMainFrameBars::CMainFrameBars(wxFrame *frame, wxAuiManager *aui) : frame_(frame), aui_(aui) {
  // addPane only registers a pane; nothing is laid out until the Update at the end of the
  // constructor. The map entry is what lets ToolBar and BarWindow find the bar by its control id
  // later.
  for (const ToolBarDef &def : MainToolBars()) {
    wxAuiToolBar *bar = createToolBar(def, frame_);
    toolBars_[def.controlId] = bar;
    addPane(bar, def.controlId, stringOr(def.titleStringId, def.title), def.side, def.shownAtStart != 0, true);
  }
  createGeometryBar();
  createToolpathEditorHost();

  for (const BarToggleDef &toggle : BarToggles()) {
    if (toggle.barId == 0 || toggle.barId == ID_COMMAND_BAR_DOCK) continue;   // the frame's own handlers
    // The frame's event table now refers to this object, so it has to live for as long as the
    // frame can send these commands.
    frame_->Bind(wxEVT_MENU, &CMainFrameBars::onToggle, this, WxCommandId(toggle.command));
    frame_->Bind(wxEVT_UPDATE_UI, &CMainFrameBars::onUpdateToggle, this, WxCommandId(toggle.command));
  }
  for (int id : {int(ID_TEXT_BOLD), int(ID_TEXT_ITALIC), int(ID_TEXT_UNDERLINE)}) {
    frame_->Bind(wxEVT_MENU, &CMainFrameBars::onTextFlag, this, WxCommandId(id));
    frame_->Bind(wxEVT_UPDATE_UI, &CMainFrameBars::onUpdateTextFlag, this, WxCommandId(id));
  }
  // One binding covers a range of ids, so the anchor commands must stay consecutive from lower
  // left to upper right, also after WxCommandId has translated them.
  frame_->Bind(wxEVT_MENU, &CMainFrameBars::onAnchor, this, WxCommandId(ID_ANCHOR_LOWER_LEFT),
               WxCommandId(ID_ANCHOR_UPPER_RIGHT));
  aui_->Update();
}

CMainFrameBars::~CMainFrameBars() = default;

// Builds one bar from its table entry. Id 0 is a separator, and the combo ids create real controls
// in place of buttons. The name box's entry creates the size box too, so a table with the size
// entry alone gets no box.
wxAuiToolBar *CMainFrameBars::createToolBar(const ToolBarDef &def, wxWindow *parent) {
  auto *bar = new wxAuiToolBar(parent, WxCommandId(def.controlId), wxDefaultPosition, wxDefaultSize,
                               wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
  bar->SetToolBitmapSize(wxSize(kImageSize, kImageSize));
  for (const BarButtonDef &button : def.buttons) {
    if (button.id == 0) {
      bar->AddSeparator();
    } else if (button.id == ID_LAYER_COMBO) {
      createLayerCombo(bar);
    } else if (button.id == ID_FONT_NAME_COMBO) {
      createTextStyleControls(bar);
    } else if (button.id == ID_FONT_SIZE_COMBO) {
      // made with the name box
    } else {
      const wxString tip = wxString::FromUTF8(button.tip);
      // The three style buttons are check items so that onUpdateTextFlag can show them pressed.
      const wxItemKind kind = (button.id == ID_TEXT_BOLD || button.id == ID_TEXT_ITALIC || button.id == ID_TEXT_UNDERLINE)
                                  ? wxITEM_CHECK
                                  : wxITEM_NORMAL;
      bar->AddTool(WxCommandId(button.id), tip, CommandButtonImage(button.id, button.tip), tip, kind);
      if (button.dropDown) bar->SetToolDropDown(WxCommandId(button.id), true);
    }
  }
  // Realize computes the layout from the tools added so far, so it has to follow the loop.
  bar->Realize();
  bar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CMainFrameBars::onDropDown, this);
  return bar;
}

// Registers a window with the layout manager under the name BarPaneName gives for its id. Tool
// bars get a gripper, moved to the top when they dock at a side and so stand upright; other
// windows get a close button and a minimum size. The caller has to call Update afterwards.
void CMainFrameBars::addPane(wxWindow *window, int controlId, const std::string &title, BarSide side, bool shown,
                             bool toolbar) {
  wxAuiPaneInfo info;
  info.Name(BarPaneName(controlId)).Caption(wxString::FromUTF8(title)).Show(shown);
  if (toolbar) {
    info.ToolbarPane().Gripper(true);
    if (side == BAR_SIDE_LEFT || side == BAR_SIDE_RIGHT) info.GripperTop(true);
  } else {
    info.CloseButton(true).Floatable(true).MinSize(wxSize(kBarMinSize, kBarMinSize)).BestSize(window->GetBestSize());
  }
  dockAt(info, side);
  aui_->AddPane(window, info);
}

void CMainFrameBars::createLayerCombo(wxAuiToolBar *bar) {
  layerCombo_ = new wxComboBox(bar, WxCommandId(ID_LAYER_COMBO), wxString(), wxDefaultPosition,
                               wxSize(kLayerComboWidth, -1), 0, nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  // One entry stands in until a layer source is set; from then on onLayerIdle replaces it with the
  // real layers.
  layerCombo_->Append(wxString::FromUTF8(stringOr(62593, "Default")));
  layerCombo_->SetSelection(0);
  bar->AddControl(layerCombo_, "Layer");
  bindCombo(layerCombo_);
  layerCombo_->Bind(wxEVT_IDLE, &CMainFrameBars::onLayerIdle, this);
}

void CMainFrameBars::createTextStyleControls(wxAuiToolBar *bar) {
  style_ = TextStyle();   // the text style starts from its initial values
  // sizeList_ mirrors the entries of the size box. GetFontSize relies on this when it adds a new
  // size to both.
  sizeList_ = FontSizeEntries();
  wxArrayString faces = wxFontEnumerator::GetFacenames();
  faces.Sort();
  fontNameCombo_ = new wxComboBox(bar, WxCommandId(ID_FONT_NAME_COMBO), wxString(), wxDefaultPosition,
                                  wxSize(kFontNameWidth, -1), faces, wxCB_DROPDOWN | wxCB_SORT | wxTE_PROCESS_ENTER);
  // Selecting fails when the font is not installed; the name is then written as plain text so that
  // the box still shows the style's font.
  if (!fontNameCombo_->SetStringSelection(wxString::FromUTF8(style_.fontName)))
    fontNameCombo_->SetValue(wxString::FromUTF8(style_.fontName));
  bar->AddControl(fontNameCombo_, "Font");
  bindCombo(fontNameCombo_);

  wxArrayString sizes;
  for (const std::string &s : sizeList_) sizes.Add(wxString::FromUTF8(s));
  fontSizeCombo_ = new wxComboBox(bar, WxCommandId(ID_FONT_SIZE_COMBO), wxString(), wxDefaultPosition,
                                  wxSize(kFontSizeWidth, -1), sizes, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  if (!fontSizeCombo_->SetStringSelection(wxString::FromUTF8(style_.sizeText)))
    fontSizeCombo_->SetValue(wxString::FromUTF8(style_.sizeText));
  // The desktop's drop button takes most of 50 pixels: the box grows until its text shows.
  const wxSize best = fontSizeCombo_->GetBestSize();
  if (best.x > kFontSizeWidth) fontSizeCombo_->SetMinSize(wxSize(best.x, -1));
  bar->AddControl(fontSizeCombo_, "Size");
  bindCombo(fontSizeCombo_);
}

// The key hook runs before the box handles a key itself, which lets onComboKey take Enter and Esc
// first. The Enter event needs the wxTE_PROCESS_ENTER style that the boxes are created with.
void CMainFrameBars::bindCombo(wxComboBox *box) {
  box->Bind(wxEVT_COMBOBOX, &CMainFrameBars::onComboApply, this);
  box->Bind(wxEVT_TEXT_ENTER, &CMainFrameBars::onComboApply, this);
  box->Bind(wxEVT_CHAR_HOOK, &CMainFrameBars::onComboKey, this);
}

void CMainFrameBars::applyCombo(wxObject *box) {
  // The test for null matters because the box members may be null too: a missing event object
  // would otherwise match a box that was never created.
  if (box && box == layerCombo_) {
    applyLayerCombo();
  } else if (box && (box == fontNameCombo_ || box == fontSizeCombo_)) {
    applyTextCombo();
  }
}

void CMainFrameBars::onComboApply(wxCommandEvent &event) { applyCombo(event.GetEventObject()); }

void CMainFrameBars::onComboKey(wxKeyEvent &event) {
  auto *box = dynamic_cast<wxComboBox *>(event.GetEventObject());
  if (!box) {
    event.Skip();
    return;
  }
  // A key that is not skipped stops here. Apply and open consume theirs; other keys go on to the
  // box as normal typing.
  switch (ComboKeyFor(comboKeyOf(event.GetKeyCode()), event.AltDown(), event.ControlDown(), false)) {
  case COMBO_KEY_APPLY:
    // Esc applies the box as Enter does.
    box->Dismiss();
    applyCombo(box);
    return;
  case COMBO_KEY_OPEN: box->Popup(); return;
  default: event.Skip(); return;
  }
}

// The position in the box serves directly as the layer's index, so the entries have to keep the
// order of the layer list.
void CMainFrameBars::applyLayerCombo() {
  CLayerList *list = layers();
  if (!layerCombo_ || !list) return;
  const int index = layerCombo_->GetSelection();
  // A typed name without a chosen entry changes nothing.
  if (index < 0 || index >= list->GetCount()) return;
  list->SetActive(index);
}

// Reads both text boxes whichever of them changed. A chosen entry wins over typed text. A size
// that does not parse leaves the old number and its text in place, and an empty name keeps the old
// font.
void CMainFrameBars::applyTextCombo() {
  if (fontSizeCombo_) {
    const int sel = fontSizeCombo_->GetSelection();
    const wxString text = sel >= 0 ? fontSizeCombo_->GetString(unsigned(sel)) : fontSizeCombo_->GetValue();
    double size = 0.0;
    if (FontSizeFromText(text.utf8_string(), &size)) {
      style_.sizeText = text.utf8_string();
      style_.size = size;
    }
  }
  if (fontNameCombo_) {
    const int sel = fontNameCombo_->GetSelection();
    const wxString name = sel >= 0 ? fontNameCombo_->GetString(unsigned(sel)) : fontNameCombo_->GetValue();
    if (!name.empty()) style_.fontName = name.utf8_string();
  }
}

// Reading the size can change state: a typed size missing from the list may be added to sizeList_,
// and the box then gets the same entry. Comparing the list's length before and after tells whether
// that happened.
double CMainFrameBars::GetFontSize() {
  if (!fontSizeCombo_) return style_.size;
  const std::size_t before = sizeList_.size();
  TextStyleReadSize(fontSizeCombo_->GetValue().utf8_string(), &sizeList_, &style_);
  if (sizeList_.size() > before) fontSizeCombo_->Append(wxString::FromUTF8(sizeList_.back()));
  return style_.size;
}

// Besides filling `rgb`, which may be null, this copies the active layer's colour into the text
// style. Without a list or a valid active layer it returns false and changes neither.
bool CMainFrameBars::GetActiveLayerAttributes(unsigned char rgb[3]) {
  CLayerList *list = layers();
  if (!list) return false;
  LayerAttributes a{};
  if (!list->GetAttributes(list->GetActiveIndex(), &a)) return false;
  style_.red = a.color[0];
  style_.green = a.color[1];
  style_.blue = a.color[2];
  if (rgb) {
    rgb[0] = a.color[0];
    rgb[1] = a.color[1];
    rgb[2] = a.color[2];
  }
  return true;
}

// Flag 1 takes over the active layer's colour and keeps the rest of the style. Other values reset
// the whole style to its defaults, including bold, italic and underline.
void CMainFrameBars::UpdateActiveLayerColor(int flag) {
  if (flag == 1) {
    GetActiveLayerAttributes(nullptr);
    return;
  }
  style_ = TextStyle();
  if (fontSizeCombo_ && !fontSizeCombo_->SetStringSelection(wxString::FromUTF8(style_.sizeText)))
    fontSizeCombo_->SetValue(wxString::FromUTF8(style_.sizeText));
}

void CMainFrameBars::ShowTextStyleBar() {
  // Leaving early avoids a flash of the busy cursor when the bar is already there.
  if (IsBarShown(ID_TEXT_STYLE_BAR)) return;
  wxBusyCursor wait;
  ShowBar(ID_TEXT_STYLE_BAR, true);
}

void CMainFrameBars::RefreshLayerCombo() {
  if (!layerCombo_) return;
  CLayerList *list = layers();
  // Cleared before the null check, so that a missing list leaves an empty box. layerComboMatches
  // counts exactly that as a match; otherwise the box would be rebuilt at each idle event.
  layerCombo_->Clear();
  if (!list) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    LayerAttributes a{};
    if (list->GetAttributes(i, &a)) layerCombo_->Append(wxString::FromUTF8(a.name));
  }
  const int active = list->GetActiveIndex();
  if (active >= 0 && active < int(layerCombo_->GetCount())) layerCombo_->SetSelection(active);
}

// Expects layerCombo_ to exist, which onLayerIdle has checked. The count and the selection are
// compared first, so the names are fetched only when those agree.
bool CMainFrameBars::layerComboMatches(CLayerList *list) const {
  if (!list) return layerCombo_->GetCount() == 0;
  if (int(layerCombo_->GetCount()) != list->GetCount() || layerCombo_->GetSelection() != list->GetActiveIndex())
    return false;
  for (int i = 0; i < list->GetCount(); ++i) {
    LayerAttributes a{};
    if (!list->GetAttributes(i, &a) || layerCombo_->GetString(unsigned(i)) != wxString::FromUTF8(a.name)) return false;
  }
  return true;
}

void CMainFrameBars::onLayerIdle(wxIdleEvent &event) {
  // Skipped first, so that idle processing goes on whichever way this handler returns. Polling
  // here picks up added, renamed or activated layers without a notice from the layer list.
  event.Skip();
  // Never under the user's typing.
  if (!layerCombo_ || !layerSource_ || wxWindow::FindFocus() == layerCombo_) return;
  if (!layerComboMatches(layers())) RefreshLayerCombo();
}

void CMainFrameBars::createGeometryBar() {
  auto *panel = new wxPanel(frame_, WxCommandId(ID_GEOMETRY_BAR));
  geometryTabs_ = new wxNotebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_LEFT);
  for (const GeometryTabDef &tab : GeometryTabs()) {
    auto *bar = new wxAuiToolBar(geometryTabs_, WxCommandId(tab.toolBar), wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_VERTICAL);
    bar->SetToolBitmapSize(wxSize(kImageSize, kImageSize));
    for (int id : tab.buttons) {
      if (id == 0) {
        bar->AddSeparator();
        continue;
      }
      // The string may hold several parts separated by a line break; the first becomes the tool
      // tip. Without a break, find returns npos and substr keeps the whole text.
      const std::string tip = AppString(id);
      bar->AddTool(WxCommandId(id), wxString(), CommandButtonImage(id, tip.c_str()),
                   wxString::FromUTF8(tip.substr(0, tip.find('\n'))));
      // The geometry commands are not there yet: their buttons wait disabled.
      bar->EnableTool(WxCommandId(id), false);
    }
    bar->Realize();
    // A page the notebook did not accept would remain as a stray child window, so it is destroyed.
    if (!geometryTabs_->AddPage(bar, wxString::FromUTF8(tab.label))) bar->Destroy();
  }
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(geometryTabs_, 1, wxEXPAND);
  // The panel is fitted before addPane because addPane takes the pane's best size from the window.
  panel->SetSizerAndFit(sizer);
  geometryBar_ = panel;
  addPane(panel, ID_GEOMETRY_BAR, "  ", BAR_SIDE_RIGHT, true, false);
  // The manager keeps its own copy of the pane description, so the docking limits are set on that
  // copy after the pane was added. They confine the bar to the left and right edges.
  aui_->GetPane(panel).LeftDockable(true).RightDockable(true).TopDockable(false).BottomDockable(false);
}

void CMainFrameBars::createToolpathEditorHost() {
  // Holds the toolpath editor's bar once it exists; hidden until asked for.
  toolpathEditor_ = new wxPanel(frame_, WxCommandId(ID_TOOLPATH_EDITOR_BAR), wxDefaultPosition, wxSize(200, 200));
  addPane(toolpathEditor_, ID_TOOLPATH_EDITOR_BAR, stringOr(62121, "Toolpath Editor"), BAR_SIDE_RIGHT, false, false);
  aui_->GetPane(toolpathEditor_).LeftDockable(true).RightDockable(true).TopDockable(false).BottomDockable(false);
}

wxAuiToolBar *CMainFrameBars::ToolBar(int controlId) const {
  const auto it = toolBars_.find(controlId);
  return it == toolBars_.end() ? nullptr : it->second;
}

// The single place that maps a control id to a window, with null for a bar that does not exist.
// The browser is looked up afresh at each call, so its pane may be added or removed at any time.
wxWindow *CMainFrameBars::BarWindow(int controlId) const {
  if (controlId == ID_GEOMETRY_BAR) return geometryBar_;
  if (controlId == ID_TOOLPATH_EDITOR_BAR) return toolpathEditor_;
  if (controlId == ID_BROWSER_BAR) {
    const wxAuiPaneInfo &pane = aui_->GetPane(kBrowserPane);
    return pane.IsOk() ? pane.window : nullptr;
  }
  return ToolBar(controlId);
}

bool CMainFrameBars::IsBarShown(int controlId) const {
  wxWindow *window = BarWindow(controlId);
  if (!window) return false;
  const wxAuiPaneInfo &pane = aui_->GetPane(window);
  return pane.IsOk() && pane.IsShown();
}

void CMainFrameBars::ShowBar(int controlId, bool show) {
  wxWindow *window = BarWindow(controlId);
  if (!window) return;
  // This has to stay a reference: Show must change the manager's own entry, which Update then lays
  // out. Returning early when the state already fits saves a new layout of the whole frame.
  wxAuiPaneInfo &pane = aui_->GetPane(window);
  if (!pane.IsOk() || pane.IsShown() == show) return;
  pane.Show(show);
  aui_->Update();
}

// Events carry toolkit ids, so CommandIdOfWx translates them back before BarOfToggle looks up the
// bar. onUpdateToggle follows the same path and greys out the command while its bar has no window.
void CMainFrameBars::onToggle(wxCommandEvent &event) {
  const int bar = BarOfToggle(CommandIdOfWx(event.GetId()));
  ShowBar(bar, !IsBarShown(bar));
}

void CMainFrameBars::onUpdateToggle(wxUpdateUIEvent &event) {
  const int bar = BarOfToggle(CommandIdOfWx(event.GetId()));
  event.Enable(BarWindow(bar) != nullptr);
  event.Check(IsBarShown(bar));
}

void CMainFrameBars::onTextFlag(wxCommandEvent &event) {
  switch (CommandIdOfWx(event.GetId())) {
  // The negation leaves 0 or 1, the values onUpdateTextFlag compares with.
  case ID_TEXT_BOLD: style_.bold = !style_.bold; break;
  case ID_TEXT_ITALIC: style_.italic = !style_.italic; break;
  case ID_TEXT_UNDERLINE: style_.underline = !style_.underline; break;
  default: break;
  }
}

void CMainFrameBars::onUpdateTextFlag(wxUpdateUIEvent &event) {
  switch (CommandIdOfWx(event.GetId())) {
  case ID_TEXT_BOLD: event.Check(style_.bold == 1); break;
  case ID_TEXT_ITALIC: event.Check(style_.italic == 1); break;
  case ID_TEXT_UNDERLINE: event.Check(style_.underline == 1); break;
  default: break;
  }
}

void CMainFrameBars::onAnchor(wxCommandEvent &event) { TextStyleSetAnchor(CommandIdOfWx(event.GetId()), &style_); }

void CMainFrameBars::onDropDown(wxAuiToolBarEvent &event) {
  auto *bar = dynamic_cast<wxAuiToolBar *>(event.GetEventObject());
  // The event also arrives for a click on the button's face. Skipping it lets the tool run its own
  // command; only the arrow opens the menu.
  if (!bar || !event.IsDropDownClicked()) {
    event.Skip();
    return;
  }
  wxMenu menu;
  const int command = CommandIdOfWx(event.GetId());
  // The drop-downs show their commands as a menu under the button.
  const ToolBarDef *source = command == ID_SELECT_DROPDOWN   ? FindToolBar(ID_SELECTION_BAR)
                             : command == ID_CPLANE_DROPDOWN ? FindToolBar(ID_CPLANE_BAR)
                                                             : nullptr;
  if (source) {
    // The entries reuse the bar's command ids, so a choice reaches the same handlers as the button
    // would. Separators have id 0 and are left out.
    for (const BarButtonDef &b : source->buttons) {
      if (b.id) menu.Append(WxCommandId(b.id), wxString::FromUTF8(b.tip));
    }
  } else if (command == ID_ANCHOR_LOWER_LEFT) {
    // The order of the names has to follow the anchor ids, since the index is added to the first
    // one.
    static const char *const kAnchors[] = {"Lower Left", "Upper Left", "Lower Right", "Upper Right"};
    for (int i = 0; i < 4; ++i) menu.Append(WxCommandId(ID_ANCHOR_LOWER_LEFT + i), kAnchors[i]);
  }
  if (menu.GetMenuItemCount() == 0) return;
  const wxRect r = bar->GetToolRect(event.GetId());
  bar->PopupMenu(&menu, r.GetBottomLeft());
}

// Writes the client area of each visible bar in screen coordinates as left, top, right, bottom: an
// origin of (100, 50) and a size of 300 x 28 give 100, 50, 400, 78. Slots of missing or hidden
// windows are left as they were, so the caller should pass them in empty.
void CMainFrameBars::HelpWindows(std::array<std::optional<StatusRect>, HELP_WINDOW_COUNT> *windows) const {
  static constexpr std::pair<HelpWindow, int> kBars[] = {
      {HELP_WINDOW_VCR_BAR, ID_VCR_BAR},         {HELP_WINDOW_VIEW_BAR, ID_VIEW_BAR},
      {HELP_WINDOW_STANDARD_BAR, ID_STANDARD_BAR}, {HELP_WINDOW_BROWSER, ID_BROWSER_BAR},
      {HELP_WINDOW_TOOLPATH_EDITOR, ID_TOOLPATH_EDITOR_BAR}, {HELP_WINDOW_MEASUREMENT_BAR, ID_MEASUREMENT_BAR},
  };
  for (const auto &[slot, id] : kBars) {
    wxWindow *window = BarWindow(id);
    if (!window || !window->IsShownOnScreen()) continue;
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const wxSize size = window->GetClientSize();
    (*windows)[std::size_t(slot)] = StatusRect{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
  }
}

void CMainFrameBars::InstallMenuImages(wxMenuBar *menuBar) {
  if (!menuBar) return;
  std::map<int, const char *> images;
  const std::vector<int> &sources = MenuImageToolBars();
  for (const ToolBarDef &def : MainToolBars()) {
    if (std::find(sources.begin(), sources.end(), def.resource) == sources.end()) continue;
    for (const BarButtonDef &b : def.buttons) {
      // emplace keeps the first entry, so a command found on several bars takes its tip, and thus
      // its badge letters, from the first of them.
      if (b.id && b.id != ID_LAYER_COMBO) images.emplace(b.id, b.tip);
    }
  }
  // Menu items take their image while out of the menu.
  std::vector<wxMenu *> menus;
  for (size_t i = 0; i < menuBar->GetMenuCount(); ++i) menus.push_back(menuBar->GetMenu(i));
  while (!menus.empty()) {
    wxMenu *menu = menus.back();
    menus.pop_back();
    // A copy of the list, because Remove and Insert below change the menu's own list while the
    // loop is running.
    const wxMenuItemList items = menu->GetMenuItems();
    size_t pos = 0;
    for (wxMenuItem *item : items) {
      if (item->IsSubMenu()) {
        menus.push_back(item->GetSubMenu());
      } else if (!item->IsSeparator() && !item->IsCheckable()) {
        const auto it = images.find(commandOfMenuId(item->GetId()));
        // Remove detaches the item without deleting it, and Insert gives it back to the menu.
        // `pos` counts separators and submenus too, so the item returns to its old place.
        if (it != images.end() && menu->Remove(item)) {
          item->SetBitmap(CommandButtonImage(it->first, it->second));
          menu->Insert(pos, item);
        }
      }
      ++pos;
    }
  }
}
