/*
 * Builds the tool library window over a ToolLibraryModel and carries values between the two. The
 * constructor makes the controls from the model's layout, with a hidden panel per kind, and then
 * shows the kind and item the model has chosen. Most button and arrow handlers follow one path:
 * read the typed texts into the model, run a model step, write the model's values back into the
 * controls. A refused text stops that path before the step runs. The flags filling_, keyMove_ and
 * closing_ keep list and focus events that the window causes itself from being taken for user
 * actions.
 */
#include "dialogs/CreateSelectToolDlg.h"

#include <cmath>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "app/AppServices.h"
#include "app/CommandRouting.h"
#include "app/GuiHost.h"
#include "app/KeltApp.h"
#include "machining/DTool.h"
#include "machining/ttool.h"

namespace {

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a text shows as
// blank.
wxString utf8(const std::string &text) { return wxString::FromUTF8(text.c_str()); }

// The tool-bar art: the insert's or the hole tool's outline, 24 by 23 pixels.
wxBitmap insertPicture(int kind) {
  wxBitmap bitmap(24, 23);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxLIGHT_GREY_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(*wxBLACK, 1));
  dc.SetBrush(wxBrush(wxColour(230, 200, 80)));
  // Stays empty for the kinds drawn straight onto the DC (the circle and the default rectangle);
  // the polygon call below is then skipped.
  std::vector<wxPoint> p;
  // Insert kinds and hole tool kinds share this switch, so the values of the two sets must stay
  // distinct.
  switch (kind) {
    case TURN_INSERT_DIAMOND: p = {{12, 2}, {21, 11}, {12, 20}, {3, 11}}; break;
    case TURN_INSERT_TRIANGULAR: p = {{12, 2}, {22, 20}, {2, 20}}; break;
    case TURN_INSERT_CIRCULAR: dc.DrawCircle(12, 11, 9); break;
    case TURN_INSERT_TRIGON: p = {{9, 2}, {15, 2}, {22, 15}, {18, 20}, {6, 20}, {2, 15}}; break;
    case TURN_INSERT_PARALLELOGRAM: p = {{8, 4}, {22, 4}, {16, 19}, {2, 19}}; break;
    case TURN_INSERT_GROOVE: p = {{4, 2}, {20, 2}, {20, 12}, {15, 12}, {15, 21}, {9, 21}, {9, 12}, {4, 12}}; break;
    case TURN_INSERT_GROOVE_CHAMFER:
      p = {{4, 2}, {20, 2}, {20, 12}, {15, 12}, {15, 19}, {13, 21}, {11, 21}, {9, 19}, {9, 12}, {4, 12}};
      break;
    case TURN_INSERT_GROOVE_ROUND:
      p = {{4, 2}, {20, 2}, {20, 12}, {15, 12}, {15, 17}, {12, 21}, {9, 17}, {9, 12}, {4, 12}};
      break;
    case TURN_INSERT_THREAD: p = {{4, 2}, {20, 2}, {20, 10}, {12, 21}, {4, 10}}; break;
    case TURN_INSERT_PART_OFF: p = {{2, 8}, {20, 8}, {22, 12}, {20, 16}, {2, 16}}; break;
    case DTOOL_DRILL: p = {{9, 2}, {15, 2}, {15, 16}, {12, 21}, {9, 16}}; break;
    case DTOOL_CENTER_DRILL: p = {{7, 2}, {17, 2}, {17, 12}, {14, 15}, {14, 19}, {12, 21}, {10, 19}, {10, 15}, {7, 12}}; break;
    case DTOOL_REAMER: p = {{9, 2}, {15, 2}, {15, 19}, {14, 21}, {10, 21}, {9, 19}}; break;
    case DTOOL_TAP: p = {{9, 2}, {15, 2}, {15, 8}, {17, 10}, {15, 12}, {17, 14}, {15, 16}, {17, 18}, {15, 21}, {9, 21}, {7, 18}, {9, 16}, {7, 14}, {9, 12}, {7, 10}, {9, 8}}; break;
    case DTOOL_BORE: p = {{10, 2}, {14, 2}, {14, 17}, {19, 17}, {19, 21}, {10, 21}}; break;
    case DTOOL_REVERSE_BORE: p = {{10, 2}, {14, 2}, {14, 21}, {10, 21}, {10, 6}, {5, 6}, {5, 2}}; break;
    default: dc.DrawRectangle(4, 4, 16, 15); break;
  }
  if (!p.empty()) dc.DrawPolygon(int(p.size()), p.data());
  // The bitmap has to be released from the DC before it is handed out; while selected it may not
  // be usable elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// A null window or one that is not a text box reads as an empty string, so callers can pass the
// result of a failed lookup.
std::string textOfWindow(wxWindow *window) {
  if (auto *text = dynamic_cast<wxTextCtrl *>(window)) return text->GetValue().utf8_string();
  return std::string();
}

// ChangeValue sends no wxEVT_TEXT, so showing a name does not run the name box's handler and mark
// the name as changed by the user. Skipping equal text leaves the caret where it is.
void setText(wxWindow *window, const std::string &value) {
  auto *text = dynamic_cast<wxTextCtrl *>(window);
  const wxString shown = utf8(value);
  if (text && text->GetValue() != shown) text->ChangeValue(shown);
}

}  // namespace

void ToolDlgEnableSaveAsNew(wxWindow *dialog, bool enable) {
  if (wxWindow *b = dialog ? dialog->FindWindow(TOOL_DLG_SAVE_AS_NEW) : nullptr) b->Enable(enable);
}

// Select Tool (wxID_OK) is switched together with Save Edits and Delete.
void ToolDlgEnableEditButtons(wxWindow *dialog, bool enable) {
  if (!dialog) return;
  for (int id : {int(TOOL_DLG_SAVE_EDITS), int(TOOL_DLG_DELETE), int(wxID_OK)})
    if (wxWindow *b = dialog->FindWindow(id)) b->Enable(enable);
}

// The tool bar handler turns the id back with CommandIdOfWx, so the two mappings must stay inverse
// to each other.
int CToolLibraryDlg::ToolId(int command) { return WxCommandId(command); }

// The model is dereferenced already for the title, so it must not be null.
CToolLibraryDlg::CToolLibraryDlg(wxWindow *parent, ToolLibraryModel *model)
    : wxDialog(parent, wxID_ANY, utf8(model->Layout().title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model), layout_(model->Layout()) {
  auto *top = new wxBoxSizer(wxVERTICAL);

  // The tool bar: one check button per kind on it, each followed by a separator.
  toolBar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_FLAT | wxTB_HORIZONTAL);
  // Must match the size insertPicture draws and be set before Realize lays the buttons out.
  toolBar_->SetToolBitmapSize(wxSize(24, 23));
  for (const ToolLibraryButton &b : model_->Buttons()) {
    const wxString tip = utf8(AppString(b.command));
    toolBar_->AddCheckTool(ToolId(b.command), tip, insertPicture(b.kind), wxNullBitmap, tip);
    toolBar_->AddSeparator();
  }
  toolBar_->Realize();
  toolBar_->Bind(wxEVT_TOOL, [this](wxCommandEvent &e) { SwitchKind(CommandIdOfWx(e.GetId())); });
  top->Add(toolBar_, 0, wxEXPAND);

  auto *body = new wxBoxSizer(wxHORIZONTAL);
  list_ = new wxListCtrl(this, layout_.list, wxDefaultPosition, wxSize(180, 300),
                         wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  list_->InsertColumn(0, utf8(AppString(62336)), wxLIST_FORMAT_LEFT, 167);
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &CToolLibraryDlg::OnListSelected, this);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CToolLibraryDlg::OnListActivated, this);
  if (!layout_.keyboardShowsTool) {
    // A key's selection change follows its key-down event before the loop runs again.
    list_->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent &e) {
      // Without Skip the list would not get to handle the key itself.
      e.Skip();
      keyMove_ = true;
      CallAfter([this] { keyMove_ = false; });
    });
  }
  body->Add(list_, 0, wxEXPAND | wxALL, 5);

  auto *group = new wxStaticBoxSizer(wxVERTICAL, this);
  group->GetStaticBox()->SetId(1597);
  BuildPanes(group);
  body->Add(group, 1, wxEXPAND | wxALL, 5);

  // The tool's own values.
  auto *right = new wxFlexGridSizer(3, 4, 4);
  // Fills the first of the grid's three columns. Each row must add three cells, which is why rows
  // without arrows end in an empty spacer.
  const auto label = [&](const std::string &text) {
    right->Add(new wxStaticText(this, wxID_ANY, utf8(text)), 0, wxALIGN_CENTER_VERTICAL);
  };
  label("Material");
  material_ = new wxChoice(this, layout_.material);
  material_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &e) { model_->materialIndex = e.GetSelection(); });
  right->Add(material_, 0, wxEXPAND);
  right->AddSpacer(0);
  const auto edit = [&](const std::string &text, int id, int spin) {
    label(text);
    auto *box = new wxTextCtrl(this, id, wxEmptyString);
    fields_[id] = box;
    right->Add(box, 0, wxEXPAND);
    auto *arrows = new wxSpinButton(this, spin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The arrows serve as up and down buttons only: both events are vetoed, so the position stays
    // put and never reaches an end of the range, where an arrow would stop responding.
    arrows->SetRange(-1000000, 1000000);
    // The id is captured by value because the handler outlives this call.
    arrows->Bind(wxEVT_SPIN_UP, [this, spin](wxSpinEvent &e) { e.Veto(); OnFieldSpin(spin, true); });
    arrows->Bind(wxEVT_SPIN_DOWN, [this, spin](wxSpinEvent &e) { e.Veto(); OnFieldSpin(spin, false); });
    right->Add(arrows);
  };
  edit("Tool Number", layout_.toolNumber, layout_.toolNumberSpin);
  edit(layout_.register1Label, layout_.register1, layout_.register1Spin);
  edit(layout_.register2Label, layout_.register2, layout_.register2Spin);
  label("Coolant");
  coolant_ = new wxChoice(this, layout_.coolant);
  // The position in this list is the number kept in model_->coolant: 0 None, 1 Flood, 2 Mist, 3
  // Through. Reordering the texts would change the meaning of the numbers.
  for (const char *c : {"None", "Flood", "Mist", "Through"}) coolant_->Append(c);
  coolant_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &e) { model_->coolant = e.GetSelection(); });
  right->Add(coolant_, 0, wxEXPAND);
  right->AddSpacer(0);
  label("Comments");
  auto *comments = new wxTextCtrl(this, layout_.comments, wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                                  wxTE_MULTILINE);
  fields_[layout_.comments] = comments;
  right->Add(comments, 0, wxEXPAND);
  right->AddSpacer(0);

  auto *column = new wxBoxSizer(wxVERTICAL);
  column->Add(right, 0, wxEXPAND | wxALL, 5);
  auto *buttons = new wxGridSizer(2, 4, 4);
  const std::pair<int, const char *> buttonTexts[] = {
      {wxID_OK, "Select Tool"}, {TOOL_DLG_SAVE_AS_NEW, "Save as New"}, {TOOL_DLG_SAVE_EDITS, "Save Edits"},
      {TOOL_DLG_DELETE, "Delete"}, {wxID_CANCEL, "Close"},             {wxID_HELP, "Help"}};
  for (const auto &[id, text] : buttonTexts) {
    auto *b = new wxButton(this, id, text);
    buttons->Add(b, 0, wxEXPAND);
  }
  column->Add(buttons, 0, wxEXPAND | wxALL, 5);
  body->Add(column, 0, wxEXPAND);
  top->Add(body, 1, wxEXPAND);
  SetSizerAndFit(top);
  // Escape and the window's close box act as the Close button, so they reach the handler below and
  // set closing_ too.
  SetEscapeId(wxID_CANCEL);
  SetAffirmativeId(wxID_NONE);   // Select Tool reads the controls itself

  Bind(wxEVT_BUTTON, [this](wxCommandEvent &e) {
    switch (e.GetId()) {
      case wxID_OK: OnSelectTool(); return;
      case TOOL_DLG_SAVE_AS_NEW: OnSaveAsNew(); return;
      case TOOL_DLG_SAVE_EDITS: OnSaveEdits(); return;
      case TOOL_DLG_DELETE: OnDelete(); return;
      case wxID_CANCEL:
        // Set before EndModal, since a box can lose the focus while the dialog goes away and its
        // handler must not touch the model then.
        closing_ = true;
        EndModal(wxID_CANCEL);
        return;
      case wxID_HELP:
        if (showHelp) {
          showHelp(layout_.helpTopic);
        } else if (auto *app = dynamic_cast<CKeltApp *>(wxTheApp)) {
          app->ShowHelpTopic(layout_.helpTopic);
        }
        return;
      default: e.Skip();
    }
  });

  // Opening: the model chose the kind and the item; the material names fill their combo.
  for (const std::string &name : model_->materialNames) material_->Append(utf8(name));
  // The order matters: PaneControl searches the shown pane, so the pane comes before its values,
  // and SelectItem checks against the row count, so the list is filled first.
  ShowPaneOfKind();
  FillList();
  SelectItem(model_->selected);
  ShowAll();
}

CToolLibraryDlg::~CToolLibraryDlg() {
  // The boxes' focus handlers read the model: the children go while the dialog's members stand.
  closing_ = true;
  DestroyChildren();
}

void CToolLibraryDlg::BuildPanes(wxStaticBoxSizer *group) {
  // The group holds the largest pane, so the dialog keeps its size whichever pane shows.
  wxSize largest;
  for (int kind : model_->Kinds()) {
    wxPanel *pane = BuildPane(group->GetStaticBox(), kind);
    // Panes of 200 by 150 and 180 by 220 give 200 by 220 here, and a group minimum of 208 by 228
    // below.
    largest.IncTo(pane->GetBestSize());
    // A sizer leaves hidden items out of its size, hence the explicit minimum after the loop.
    pane->Hide();
    panes_[kind] = pane;
    group->Add(pane, 1, wxEXPAND | wxALL, 2);
  }
  group->SetMinSize(largest + wxSize(8, 8));
}

wxPanel *CToolLibraryDlg::BuildPane(wxWindow *parent, int kind) {
  const ToolPaneLayout layout = model_->PaneLayout(kind);
  auto *pane = new wxPanel(parent, layout.pane);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *grid = new wxFlexGridSizer(3, 4, 4);
  grid->Add(new wxStaticText(pane, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
  auto *name = new wxTextCtrl(pane, layout.nameBox, wxEmptyString, wxDefaultPosition, wxSize(160, -1));
  // Runs for typing; setText writes the box without raising this event.
  name->Bind(wxEVT_TEXT, [this](wxCommandEvent &) {
    model_->PaneNameChanged();
    ApplyButtons();
  });
  grid->Add(name, 0, wxEXPAND);
  grid->AddSpacer(0);
  for (const ToolPaneBoxLayout &b : layout.boxes) {
    grid->Add(new wxStaticText(pane, wxID_ANY, utf8(b.label)), 0, wxALIGN_CENTER_VERTICAL);
    auto *box = new wxTextCtrl(pane, b.box, wxEmptyString);
    // A box without arrows cannot be edited and just displays the model's text.
    box->Enable(b.spin != 0);
    const int id = b.box;
    box->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent &e) {
      // The native text control needs the focus event as well, for its caret and drawing.
      e.Skip();
      if (closing_ || !model_) return;
      std::string ignored;
      // Calls the model's ReadPane rather than the dialog's, which would open a message box and
      // move the focus in the middle of a focus change.
      if (model_->ReadPane([this](int control) { return textOfWindow(PaneControl(control)); }, &ignored) != 0)
        return;   // the refusal comes when a step reads the pane
      model_->PaneFocusLost(id);
      ShowPaneValues();
    });
    grid->Add(box, 0, wxEXPAND);
    if (b.spin != 0) {
      auto *arrows = new wxSpinButton(pane, b.spin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
      arrows->SetRange(-1000000, 1000000);
      const int spin = b.spin;
      arrows->Bind(wxEVT_SPIN_UP, [this, spin](wxSpinEvent &e) { e.Veto(); OnPaneSpin(spin, true); });
      arrows->Bind(wxEVT_SPIN_DOWN, [this, spin](wxSpinEvent &e) { e.Veto(); OnPaneSpin(spin, false); });
      grid->Add(arrows);
    } else {
      grid->AddSpacer(0);
    }
  }
  sizer->Add(grid, 0, wxALL, 4);
  if (!layout.radioGroup.empty()) {
    auto *radios = new wxStaticBoxSizer(wxHORIZONTAL, pane, utf8(layout.radioGroup));
    bool first = true;
    for (const ToolPaneRadioLayout &r : layout.radios) {
      auto *button = new wxRadioButton(radios->GetStaticBox(), r.id, utf8(r.label), wxDefaultPosition,
                                       wxDefaultSize, first ? wxRB_GROUP : 0);
      first = false;
      const int id = r.id;
      button->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent &) {
        // The typed texts go into the model first; ShowPaneValues below would otherwise overwrite
        // them with the old values.
        if (!ReadPane()) return;
        model_->ClickPaneRadio(id);
        ShowPaneValues();
      });
      radios->Add(button, 0, wxALL, 2);
    }
    sizer->Add(radios, 0, wxALL, 4);
  }
  pane->SetSizer(sizer);
  return pane;
}

// Null for a kind that got no panel; PaneControl passes that on as a null control.
wxPanel *CToolLibraryDlg::Pane(int kind) const {
  auto it = panes_.find(kind);
  return it == panes_.end() ? nullptr : it->second;
}

wxWindow *CToolLibraryDlg::PaneControl(int id) const {
  wxPanel *pane = ShownPane();
  // The search starts at the shown panel, so an equal id in a hidden pane is not picked up.
  return pane ? pane->FindWindow(id) : nullptr;
}

void CToolLibraryDlg::ShowPaneOfKind() {
  for (auto &[kind, pane] : panes_) pane->Show(kind == model_->shownKind);
  // Check tools toggle independently, and a click on the pressed button releases it. Setting the
  // state of each button leaves just the shown kind pressed, or none when that kind has no button.
  for (const ToolLibraryButton &b : model_->Buttons())
    toolBar_->ToggleTool(ToolId(b.command), b.kind == model_->shownKind);
  // A panel that was hidden gets its place and size from the sizers only now.
  Layout();
}

void CToolLibraryDlg::FillList() {
  // Keeps OnListSelected from treating events raised by the refill as clicks.
  filling_ = true;
  list_->DeleteAllItems();
  for (const std::string &item : model_->items) list_->InsertItem(list_->GetItemCount(), utf8(item));
  filling_ = false;
}

void CToolLibraryDlg::SelectItem(int n) {
  // Covers -1 for no selection and an emptied list: with 0 rows, n = 0 is already out of range.
  if (n < 0 || n >= list_->GetItemCount()) return;
  // Setting the state raises a selection event; without the flag it would come back as ClickItem
  // and change the model.
  filling_ = true;
  list_->SetItemState(n, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list_->EnsureVisible(n);
  filling_ = false;
}

void CToolLibraryDlg::ShowPaneValues() {
  const ToolPaneLayout layout = model_->PaneLayout(model_->shownKind);
  // A control that is not found comes back null, and setText ignores it.
  setText(PaneControl(layout.nameBox), model_->PaneName());
  for (const ToolPaneBoxLayout &b : layout.boxes) setText(PaneControl(b.box), model_->PaneText(b.box));
  const int checked = model_->PaneCheckedRadio();
  // SetValue raises no radio event, so ClickPaneRadio is not run again from here.
  for (const ToolPaneRadioLayout &r : layout.radios)
    if (auto *button = dynamic_cast<wxRadioButton *>(PaneControl(r.id))) button->SetValue(r.id == checked);
}

void CToolLibraryDlg::ShowFields() {
  for (auto &[id, window] : fields_) setText(window, model_->FieldText(id));
  // The constructor fills the combo as well; this fills it if it was still empty, and the count
  // test prevents duplicate names.
  if (material_->GetCount() == 0)
    for (const std::string &name : model_->materialNames) material_->Append(utf8(name));
  // An index outside the list, such as -1, leaves the combo's present choice alone. The coolant
  // below follows the same rule.
  if (model_->materialIndex >= 0 && model_->materialIndex < int(material_->GetCount()))
    material_->SetSelection(model_->materialIndex);
  if (model_->coolant >= 0 && model_->coolant < int(coolant_->GetCount())) coolant_->SetSelection(model_->coolant);
}

void CToolLibraryDlg::ApplyButtons() {
  ToolDlgEnableSaveAsNew(this, model_->saveAsNewEnabled);
  ToolDlgEnableEditButtons(this, model_->editButtonsEnabled);
}

void CToolLibraryDlg::ShowAll() {
  ShowPaneValues();
  ShowFields();
  ApplyButtons();
}

void CToolLibraryDlg::Refuse(wxWindow *control, const std::string &message) {
  // The message comes first because the box takes the focus; the control gets it afterwards, with
  // its text selected so that typing replaces it.
  AppMessageBox(message, wxOK | wxICON_EXCLAMATION);
  if (control) {
    control->SetFocus();
    if (auto *text = dynamic_cast<wxTextCtrl *>(control)) text->SelectAll();
  }
}

bool CToolLibraryDlg::ReadPane() {
  std::string message;
  // The model fetches the texts through the callback and returns 0, or the id of the control it
  // refuses along with the message.
  const int refused = model_->ReadPane([this](int id) { return textOfWindow(PaneControl(id)); }, &message);
  if (refused == 0) return true;
  Refuse(PaneControl(refused), message);
  return false;
}

bool CToolLibraryDlg::ReadFields() {
  std::string message;
  const int refused = model_->ReadFields(
      [this](int id) {
        auto it = fields_.find(id);
        // An id without a box reads as an empty text.
        return it == fields_.end() ? std::string() : textOfWindow(it->second);
      },
      &message);
  if (refused == 0) return true;
  auto it = fields_.find(refused);
  Refuse(it == fields_.end() ? nullptr : it->second, message);
  return false;
}

void CToolLibraryDlg::WriteStatus() {
  const std::string text = model_->StatusText();
  // Nothing is written when the model has no text or no status callback is set.
  if (!text.empty() && setStatusText) setStatusText(text);
}

void CToolLibraryDlg::SwitchKind(int command) {
  const int kind = model_->KindOfCommand(command);
  // 0 means that the command stands for no kind; pane and list stay as they are.
  if (kind == 0) return;
  model_->SwitchKind(kind);
  ShowPaneOfKind();
  FillList();
  // This merely highlights the first row, because filling_ blocks the click path. The values
  // ShowAll displays are those SwitchKind left in the model.
  SelectItem(0);
  ShowAll();
}

void CToolLibraryDlg::OnSaveAsNew() {
  // The fields are not read once the pane was refused, so the user gets one message at a time.
  if (!ReadPane() || !ReadFields()) return;
  // Any result but 1 leaves the list and the typed texts untouched.
  if (model_->SaveAsNew() != 1) return;
  FillList();
  SelectItem(model_->selected);
  ShowAll();
}

void CToolLibraryDlg::OnSaveEdits() {
  if (!ReadPane() || !ReadFields()) return;
  if (model_->SaveEdits() != 1) return;
  // One row is rewritten instead of refilling the list, which relies on rows and model_->items
  // having the same order, as FillList makes them.
  if (model_->selected >= 0 && model_->selected < list_->GetItemCount())
    list_->SetItemText(model_->selected, utf8(model_->items[size_t(model_->selected)]));
  SelectItem(model_->selected);
  ShowAll();
}

void CToolLibraryDlg::OnDelete() {
  // The controls are not read first: texts typed but not saved are replaced when ShowAll runs.
  model_->Delete();
  FillList();
  SelectItem(model_->selected);
  ShowAll();
}

void CToolLibraryDlg::OnSelectTool() {
  // The pane is not read at this point, unlike in the save steps.
  if (!ReadFields()) return;   // a refused value stops here
  WriteStatus();
  closing_ = true;
  EndModal(wxID_OK);
}

void CToolLibraryDlg::ClickItem(int n) {
  // Unsaved texts in the controls are overwritten by the clicked tool's values.
  model_->ClickItem(n);
  ShowAll();
}

void CToolLibraryDlg::DoubleClickItem(int n) {
  // An activation without a valid row, for instance -1, neither changes the model nor closes the
  // dialog.
  if (n < 0 || n >= int(model_->items.size())) return;
  // The tool is put into the model before WriteStatus asks for its text. No fields are read here,
  // so no typed value can hold up the closing.
  model_->ShowSelectedTool(n);
  model_->selected = n;
  WriteStatus();
  closing_ = true;
  EndModal(wxID_OK);
}

void CToolLibraryDlg::OnListSelected(wxListEvent &event) {
  // Ignores selections made by FillList and SelectItem, and those made by a key when the layout
  // does not let the keyboard show tools.
  if (filling_ || keyMove_) return;
  ClickItem(int(event.GetIndex()));
}

// wxWidgets sends this event for the Enter key on a row as well as for a double click.
void CToolLibraryDlg::OnListActivated(wxListEvent &event) { DoubleClickItem(int(event.GetIndex())); }

void CToolLibraryDlg::OnPaneSpin(int spin, bool up) {
  // Reading first makes the step start from what is typed now; a refused box cancels the step.
  if (!ReadPane()) return;
  model_->SpinPane(spin, up);
  ShowPaneValues();
  ApplyButtons();
}

void CToolLibraryDlg::OnFieldSpin(int spin, bool up) {
  // Same order as for the pane, but the buttons are not refreshed afterwards.
  if (!ReadFields()) return;
  model_->SpinField(spin, up);
  ShowFields();
}
