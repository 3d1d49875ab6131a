/*
 * Ties the controls of the Select Holes page to a model that holds the radius bounds, the range
 * flag and the location. OnInitPage looks up the controls, binds their events and loads the
 * settings; after that, events change the model first and the window is rewritten from it. A pick
 * takes two steps: onPick starts a picker, and OnSheetRestored collects its curve once the sheet
 * is back. OnOK reads the edits, selects the matching curves, tells the views and stores the
 * settings. The last functions build the page's context from a document and open the sheet.
 */
#include "dialogs/SelectByGeomPage.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/AppServices.h"
#include "app/CutPropertySheet.h"
#include "app/DocOperations.h"
#include "app/SheetPictures.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "model/CDialogPicker.h"
#include "model/ModelHost.h"

namespace {

// Both spin handlers veto their event, so a button stays at 0; the range only has to leave room on
// either side for both arrows to keep firing.
constexpr int kSpinRange = 1000000;
constexpr int kPickIconSize = 24;
const char *const kPageCaption = "Select Holes By Geometry";

}  // namespace

CSelectByGeomPage::CSelectByGeomPage(SelectHolesContext context)
    : CPropertyPage("SelectByGeomPage", kPageCaption), context_(std::move(context)) {}

// A picker is still held here when the page goes away before the sheet was restored; otherwise
// both pointers are null and the deletes do nothing.
CSelectByGeomPage::~CSelectByGeomPage() {
  delete minPicker_;
  delete maxPicker_;
}

// Null for a control the template lacks. A dynamic_cast of null is null too, so callers need one
// check for both a missing control and one of another type.
wxWindow *CSelectByGeomPage::Control(const std::string &name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

bool CSelectByGeomPage::OnInitPage() {
  for (const char *name : {kHoleSelectUseRange, kHoleSelectMinimum, kHoleSelectMinimumSpin, kHoleSelectMinimumPick,
                           kHoleSelectMaximum, kHoleSelectMaximumSpin, kHoleSelectMaximumPick, kHoleSelectEntireModel,
                           kHoleSelectCoplanar}) {
    if (wxWindow *w = FindWindow(wxXmlResource::GetXRCID(name))) controls_[name] = w;
  }
  for (const char *name : {kHoleSelectMinimumPick, kHoleSelectMaximumPick}) {
    auto *button = dynamic_cast<wxButton *>(Control(name));
    if (button == nullptr) continue;
    button->SetBitmap(wxBitmapBundle::FromSVG(SheetPictureSvg(SHEET_PICTURE_PICK), wxSize(kPickIconSize, kPickIconSize)));
    // Compares pointers, not text. This works because the loop's list holds copies of these same
    // constants; a literal with equal characters could fail the test.
    const bool maximum = name == kHoleSelectMaximumPick;
    button->Bind(wxEVT_BUTTON, [this, maximum](wxCommandEvent &) { onPick(maximum); });
  }
  for (const char *name : {kHoleSelectMinimumSpin, kHoleSelectMaximumSpin}) {
    auto *spin = dynamic_cast<wxSpinButton *>(Control(name));
    if (spin == nullptr) continue;
    const bool maximum = name == kHoleSelectMaximumSpin;
    spin->SetRange(-kSpinRange, kSpinRange);
    spin->SetValue(0);
    spin->Bind(wxEVT_SPIN_UP, [this, maximum](wxSpinEvent &event) {
      event.Veto();
      onSpin(maximum, true);
    });
    spin->Bind(wxEVT_SPIN_DOWN, [this, maximum](wxSpinEvent &event) {
      event.Veto();
      onSpin(maximum, false);
    });
  }
  // The check box and the radios show the members again: typed text not yet taken is replaced.
  if (wxWindow *w = Control(kHoleSelectUseRange)) {
    w->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
      model_.ToggleRange();
      update();
    });
  }
  if (wxWindow *w = Control(kHoleSelectEntireModel)) {
    w->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) {
      model_.SetLocation(HOLE_LOCATION_ENTIRE_MODEL);
      update();
    });
  }
  if (wxWindow *w = Control(kHoleSelectCoplanar)) {
    w->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) {
      model_.SetLocation(HOLE_LOCATION_COPLANAR);
      update();
    });
  }
  // Without a selection target the model keeps its defaults: both radii 0, no range, entire model.
  if (context_.selection != nullptr) model_.Init(*context_.selection, context_.unitMode);
  update();
  return true;
}

void CSelectByGeomPage::update() {
  TransferDataToWindow();
  // The page passes itself as PageControls, so the model reaches the widgets through SetChecked,
  // EnableControl and SetModified below.
  model_.UpdateControls(this);
}

bool CSelectByGeomPage::TransferDataToWindow() {
  for (bool maximum : {false, true}) {
    auto *text = dynamic_cast<wxTextCtrl *>(Control(maximum ? kHoleSelectMaximum : kHoleSelectMinimum));
    if (text == nullptr) continue;
    const wxString shown = wxString::FromUTF8(model_.Text(maximum));
    // ChangeValue sends no text event, and skipping equal text leaves the cursor where the user
    // put it.
    if (text->GetValue() != shown) text->ChangeValue(shown);
  }
  return CPropertyPage::TransferDataToWindow();
}

// Takes the minimum first and stops at the first text refused. With "2" and "abc" the minimum
// becomes 2, the maximum keeps its value, and the focus goes to the maximum with its text
// selected.
bool CSelectByGeomPage::TransferDataFromWindow() {
  for (bool maximum : {false, true}) {
    auto *text = dynamic_cast<wxTextCtrl *>(Control(maximum ? kHoleSelectMaximum : kHoleSelectMinimum));
    if (text == nullptr) continue;
    const std::string message = model_.ReadText(maximum, text->GetValue().utf8_string());
    if (message.empty()) continue;
    ShowUserMessage(HOST_MESSAGE_WARNING, message.c_str());
    text->SetFocus();
    text->SelectAll();
    return false;
  }
  return CPropertyPage::TransferDataFromWindow();
}

void CSelectByGeomPage::onSpin(bool maximum, bool up) {
  // The member as it is, not the edit's text.
  model_.Spin(maximum, up);
  // Rewrites both edits, so unread text in either is lost: with a member of 5, a typed 8 and a
  // unit step of 1, the up arrow shows 6.
  TransferDataToWindow();
  SetModified();
}

void CSelectByGeomPage::onPick(bool maximum) {
  auto *sheet = dynamic_cast<CPickPropertySheet *>(wxGetTopLevelParent(this));
  if (sheet == nullptr || context_.selection == nullptr) return;
  // A reference to the member pointer, so the lines below replace the page's own picker. A second
  // click on the same button drops the earlier pick before starting another; the other bound's
  // picker is left alone.
  CDialogCurvePicker *&pending = maximum ? maxPicker_ : minPicker_;
  delete pending;
  pending = nullptr;
  pending = new CDialogCurvePicker(context_.selection, ID_SELECT_SINGLE, sheet->PickHost());
}

void CSelectByGeomPage::OnSheetRestored() {
  for (bool maximum : {false, true}) {
    CDialogCurvePicker *&pending = maximum ? maxPicker_ : minPicker_;
    if (pending == nullptr) continue;
    CDialogCurvePicker *picker = pending;
    pending = nullptr;
    // The pick list is read before its picker is deleted. The member was cleared above, so the
    // page no longer holds the pointer while the model works. A picker that returns no curve sets
    // the bound to 0.
    model_.TakePickedRadius(maximum, picker->GetPickList());
    delete picker;
  }
  TransferDataToWindow();
}

void CSelectByGeomPage::OnOK() {
  // A text that cannot be read has shown its message; its member keeps the value it had.
  TransferDataFromWindow();
  if (context_.db == nullptr || context_.selection == nullptr) return;
  // World axes at the origin, used when the context supplies no machining frame.
  PlaneFrame mcs{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (context_.machiningFrame) mcs = context_.machiningFrame();
  const ObjectList matching = model_.Matching(*context_.db, context_.selection->m_typeMask, mcs);
  SelectionChange *change = context_.db->SelectCurves(&matching);
  if (context_.updateViews) context_.updateViews(MODEL_HINT_CURVE_SELECTION, change);
  model_.WriteBack(context_.selection);
}

void CSelectByGeomPage::SetChecked(const char *control, bool checked) {
  wxWindow *w = Control(control);
  if (auto *radio = dynamic_cast<wxRadioButton *>(w)) {
    // A radio button is only ever switched on here: checking one clears the others of its group,
    // so a request to uncheck needs no action. SetValue sends no event, so the handlers don't run
    // again.
    if (checked && !radio->GetValue()) radio->SetValue(true);
  } else if (auto *check = dynamic_cast<wxCheckBox *>(w)) {
    if (check->GetValue() != checked) check->SetValue(checked);
  }
}

void CSelectByGeomPage::EnableControl(const char *control, bool enabled) {
  if (wxWindow *w = Control(control)) w->Enable(enabled);
}

void CSelectByGeomPage::SetModified() {
  if (auto *sheet = dynamic_cast<COpSheet *>(wxGetTopLevelParent(this))) sheet->SetModified(this);
}

// Returns null when the sheet cannot open, and the caller then has nothing to free. The page keeps
// its own copy of the context, but the objects it points to must outlive the sheet.
CPickPropertySheet *OpenSelectHolesSheet(const SelectHolesContext &context, const wxString &caption, int helpId,
                                         SheetFrame *frame) {
  auto *sheet = new CPickPropertySheet(caption, nullptr, 0, frame);
  sheet->SetHelpId(helpId);
  sheet->noApplyButton = true;
  sheet->AddPage(new CSelectByGeomPage(context));
  // A sheet that cannot open deletes itself.
  return sheet->Create() ? sheet : nullptr;
}

SelectHolesContext AppSelectionUi::Context() const {
  SelectHolesContext context;
  if (doc_ == nullptr) return context;
  CKeltDoc *doc = doc_;
  context.selection = doc->SelectionManager();
  context.db = doc->DataBase();
  context.unitMode = doc->Settings().modelUnits == 1 ? UNIT_MODE_MM : UNIT_MODE_INCH;
  // Called when OK is pressed, not when the sheet opens, so a machining frame changed in between
  // is the one used. The document is captured as a plain pointer.
  context.machiningFrame = [doc] {
    PlaneFrame frame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Filled separately so that a failed query cannot disturb the world frame returned in its
    // place.
    PlaneFrame operation{};
    if (doc->OperationDocument() != nullptr && doc->OperationDocument()->GetOperationMcs(nullptr, &operation)) {
      frame = operation;
    }
    return frame;
  };
  context.updateViews = [doc](int hint, void *payload) { doc->UpdateViews(hint, payload); };
  return context;
}

// The context is built anew at each opening, so the sheet starts with the document's present unit
// mode.
void AppSelectionUi::openSelectHoles(int captionId, int helpId) {
  OpenSelectHolesSheet(Context(), wxString::FromUTF8(AppString(captionId)), helpId);
}
