/*
 * Lets the user choose how the turning clearance is set, on up to three pages of one modal sheet.
 * Each page is a thin window over a TurnClearancePageModel: clicks, texts and the field exchange
 * are passed to the model, and refresh puts the model's decisions back on the controls. The
 * records are loaded into the models before the sheet runs and written back only after it is
 * confirmed, so cancelling leaves them untouched.
 */
#include "dialogs/TurnClearanceSheet.h"

#include "app/AppServices.h"
#include "app/ParamPageModel.h"
#include "dialogs/TurnPage.h"

namespace {

constexpr int kCaptionString = 62645;

// Indexed by the page kind, so the rows must stay in the order OUTER, INNER, FACE. Inside a row
// the radio buttons follow the mode numbers.
const TurnClearancePageModel::Layout kLayouts[3] = {
    {657, "Turn OD", "Clearance Distance", {1048, 1049, 1050, 1895},
     {"Automatic", "Part Max + Dist.", "Stock Max + Dist.", "Absolute Dist."}, {1926, 1927, 1928}, 675},
    {658, "Turn ID", "Clearance Plane", {1048, 1049, 1050, 1895},
     {"Automatic", "Part Max + Dist.", "Stock Max + Dist.", "Absolute Dist."}, {1440, 1931, 1932}, 661},
    {659, "Turn Face", "Clearance Plane", {1048, 1933, 1050, 1895},
     {"Automatic", "Part Max. + Dist", "Stock Max. + Dist", "Absolute"}, {1440, 1934, 1935}, 660},
};

// One clearance page's window: four radio buttons in one group, the edits of modes 1 to 3 at
// their right, the picture beside them.
class CTurnClearancePage : public CTurnPage {
public:
  // The page only borrows the model, which must live as long as the page does.
  explicit CTurnClearancePage(TurnClearancePageModel *model)
      : CTurnPage(wxString::FromUTF8(model->Shape().caption)), m_(model) {}

protected:
  void build(wxFlexGridSizer *s) override {
    const TurnClearancePageModel::Layout &l = m_->Shape();
    radio(s, l.radios[0], l.radioTexts[0], true);
    for (int i = 1; i < 4; ++i) {
      radio(s, l.radios[i], l.radioTexts[i], false);
      // Mode 0 has no edit, so radio button i goes with edit i - 1.
      edit(s, l.edits[i - 1], "", 0);
    }
    picture(s, TurnClearancePageModel::ID_PICTURE);
  }
  void created() override {
    // Works out the checked button and the enabled edits from the loaded mode before refresh uses
    // them.
    m_->Update();
    refresh();
  }
  void refresh() override {
    const TurnClearancePageModel::Layout &l = m_->Shape();
    // With a mode outside 0 to 3 there is no button to check, and the buttons are left alone.
    if (m_->checkedRadio != 0) setChecked(m_->checkedRadio, true);
    for (int i = 0; i < 3; ++i) enable(l.edits[i], m_->editEnabled[i]);
    showPicture(TurnClearancePageModel::ID_PICTURE, l.bitmap);
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t, checkedIndex()); }
  void clicked(int id) override { m_->Click(id); }

private:
  int checkedIndex() const {
    const TurnClearancePageModel::Layout &l = m_->Shape();
    for (int i = 0; i < 4; ++i)
      if (auto *r = dynamic_cast<wxRadioButton *>(Control(l.radios[i])); r != nullptr && r->GetValue()) return i;
    // No checked button gives -1, which Exchange stores as the mode.
    return -1;
  }
  TurnClearancePageModel *m_;
};

}  // namespace

// Any other kind becomes OUTER, which keeps the index into kLayouts within its three rows.
TurnClearancePageModel::TurnClearancePageModel(int kind) : kind_(kind >= OUTER && kind <= FACE ? kind : OUTER) {}

const TurnClearancePageModel::Layout &TurnClearancePageModel::Shape() const { return kLayouts[kind_]; }

void TurnClearancePageModel::Load(const ClearancePageValues &values) {
  mode = values.mode;
  partDistance = ParamToFloat(values.partDistance);
  stockDistance = ParamToFloat(values.stockDistance);
  absolute = ParamToFloat(values.absolute);
}

void TurnClearancePageModel::Store(ClearancePageValues *values) const {
  values->mode = mode;
  values->partDistance = partDistance;
  values->stockDistance = stockDistance;
  values->absolute = absolute;
}

void TurnClearancePageModel::Click(int control) {
  const Layout &l = Shape();
  // An id that is none of the four radio buttons changes nothing.
  for (int i = 0; i < 4; ++i)
    if (l.radios[i] == control) {
      mode = i;
      Update();
      return;
    }
}

void TurnClearancePageModel::Update() {
  const Layout &l = Shape();
  checkedRadio = mode >= 0 && mode <= 3 ? l.radios[mode] : 0;
  // At most one edit is enabled: mode 2 enables only the second, and mode 0 none.
  for (int i = 0; i < 3; ++i) editEnabled[i] = mode == i + 1;
}

// Ties the edits to the values by their place in the layout; null means the control is no edit of
// this page.
float *TurnClearancePageModel::valueOf(int control) {
  const Layout &l = Shape();
  if (control == l.edits[0]) return &partDistance;
  if (control == l.edits[1]) return &stockDistance;
  if (control == l.edits[2]) return &absolute;
  return nullptr;
}

TurnExchange TurnClearancePageModel::Exchange(const TurnTextOf &textOf, int checked) {
  // Set before the edits are read, so it is kept even when one of them is refused.
  mode = checked;
  // All three edits are read whatever the mode is, so a bad text in a disabled edit is refused as
  // well. Values ahead of the refused one are already stored.
  for (int id : Shape().edits) {
    std::string message = TurnReadFloat(textOf(id), valueOf(id));
    if (!message.empty()) return {id, message};
  }
  return {};
}

std::string TurnClearancePageModel::Text(int control) const {
  // The cast is for sharing valueOf; the value is only read.
  if (const float *value = const_cast<TurnClearancePageModel *>(this)->valueOf(control)) return TurnFormatFloat(*value);
  return {};
}

std::string TurnClearanceCaption() {
  const std::string text = AppString(kCaptionString);
  // Without a line break find returns npos, and the whole string is kept.
  return text.substr(0, text.find('\n'));
}

int TurnClearanceSheetRun(ClearancePageValues *od, ClearancePageValues *id, ClearancePageValues *face) {
  // The models outlive the sheet's pages.
  TurnClearancePageModel models[3] = {TurnClearancePageModel(TurnClearancePageModel::OUTER),
                                      TurnClearancePageModel(TurnClearancePageModel::INNER),
                                      TurnClearancePageModel(TurnClearancePageModel::FACE)};
  CCutPropertySheet sheet(wxString::FromUTF8(TurnClearanceCaption()));
  sheet.SetHelpId(TURN_CLEARANCE_HELP);
  sheet.noApplyButton = true;
  ClearancePageValues *values[3] = {od, id, face};
  for (int i = 0; i < 3; ++i) {
    // A missing record gets neither page nor write-back, but the models keep their fixed places in
    // the array.
    if (values[i] == nullptr) continue;
    // Loaded before the page is made, because the page takes its first state from the model.
    models[i].Load(*values[i]);
    sheet.AddPage(new CTurnClearancePage(&models[i]));
  }
  if (sheet.DoModal() != SHEET_GENERATE) return 0;
  for (int i = 0; i < 3; ++i)
    if (values[i] != nullptr) models[i].Store(values[i]);
  return 1;
}
