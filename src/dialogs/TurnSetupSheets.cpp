/*
 * Puts the lathe set-up page models into windows and ties their sheets to a document. Each page
 * with rules owns its rules object, which works on the page's own model, while the window code
 * moves values between controls and model, shows messages and refreshes views. The machine page
 * writes its record on OK; the coordinate-system page writes through a target while the user is
 * still choosing, so its Cancel must write the opening frame back. RegisterTurnSetupSheets
 * supplies the openers, which gather their inputs afresh each time a sheet opens.
 */
#include "dialogs/TurnSetupSheets.h"

#include "app/AppServices.h"
#include "app/DocOperations.h"
#include "app/GuiHost.h"
#include "app/SheetService.h"
#include "app/keltDoc1.h"
#include "core/status.h"
#include "managers/MopRequest.h"
#include "managers/mopman.h"
#include "model/MDataBase.h"

#include <wx/msgdlg.h>

namespace {

// Help topics of the two coordinate-system sheets.
constexpr int kSetMcsHelp = 1211;
constexpr int kTurningMachineZeroHelp = 756;

// The document's "MCS" entry as the page writes it.
class DocMcsTarget : public TurnMcsTarget {
public:
  explicit DocMcsTarget(CKeltDoc *doc) : doc_(doc) {}
  void SetMcsFrame(const PlaneFrame &frame) override {
    // The operation document is looked up on every write rather than kept, and without one the
    // frame is dropped.
    if (DocOperations *ops = doc_->OperationDocument()) ops->SetMcsFrame(frame);
  }
  void UpdateViews(int hint) override { doc_->UpdateViews(hint); }

private:
  CKeltDoc *doc_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Turning Machine Setup.

CTurnMachineSetupPage::CTurnMachineSetupPage(MachineDef *machine, std::function<void(int)> updateViews,
                                             std::function<void(int)> message)
    : CParamPage(kTurnMachineSetupTemplate, wxString::FromUTF8(kTurnMachineSetupPageCaption),
                 TurnMachineSetupFields()),
      logic_(machine, &Model()),
      updateViews_(std::move(updateViews)),
      message_(std::move(message)) {}

// The rules object loaded the model in the constructor, so the base class already has values to
// show here.
bool CTurnMachineSetupPage::OnInitPage() {
  if (!CParamPage::OnInitPage()) return false;
  if (updateViews_) updateViews_(TURN_SETUP_HINT_MACHINE);
  return true;
}

void CTurnMachineSetupPage::OnOK() {
  // A failed exchange stops before the rules run, so neither the record nor the views are touched.
  if (!TransferDataFromWindow()) return;
  // A speed of 0, for example, comes back as TURN_SETUP_MSG_INVALID_INPUTS, which goes to message_
  // as a string id; the record keeps its values.
  const int status = logic_.OK();
  if (status != 0 && message_) message_(status);
  if (updateViews_) updateViews_(TURN_SETUP_HINT_MACHINE);
}

void CTurnMachineSetupPage::OnCancel() {
  logic_.Cancel();
  if (updateViews_) updateViews_(TURN_SETUP_HINT_MACHINE);
}

int OpenTurnMachineSetupSheet(const char *caption, int helpId, const TurnSetupDocument &doc, SheetFrame *frame) {
  // The record is fetched once and the page keeps the pointer, so it must outlive the modeless
  // sheet.
  MachineDef *machine = doc.machine ? doc.machine() : nullptr;
  if (machine == nullptr) return ST_BAD_ARGS;
  auto *sheet = new CPickPropertySheet(wxString::FromUTF8(caption ? caption : ""), nullptr, 0, frame);
  sheet->noApplyButton = true;
  sheet->SetHelpId(helpId);
  sheet->AddPage(new CTurnMachineSetupPage(machine, doc.updateViews, doc.message));
  // A sheet that cannot open deletes itself.
  return sheet->Create() ? 0 : ST_BAD_ARGS;
}

// ---------------------------------------------------------------------------------------------
// Set Machining Coordinate Sytem.

CTurnSetMCSDlgPage::CTurnSetMCSDlgPage(std::unique_ptr<TurnSetMCS> logic)
    : CParamPage(kTurnSetMCSTemplate, wxString::FromUTF8(kTurnSetMCSPageCaption), TurnSetMCSFields(), logic->Hooks()),
      logic_(std::move(logic)) {
  // The base class is built first, so it could still take its hooks from the logic parameter; that
  // pointer is empty by now, and only logic_ may be used. The hooks call the rules object, which
  // therefore has to live as long as the page.
  logic_->Attach(&Model());
}

bool CTurnSetMCSDlgPage::OnInitPage() {
  if (!CParamPage::OnInitPage()) return false;
  for (const char *name : {"1345", "1350", "1344", "2103", "2104"}) {
    if (wxWindow *radio = Control(name)) {
      // The table's handler runs too; the edit follows once it has.
      radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &event) {
        event.Skip();
        // The transfer is postponed until this event has been handled; done at once, it could show
        // the Z from before the choice.
        CallAfter([this] { TransferDataToWindow(); });
      });
    }
  }
  return true;
}

void CTurnSetMCSDlgPage::OnCancel() { logic_->Cancel(); }

void CTurnSetMCSDlgPage::OnSheetRestored() {
  // Z is read before the base class restores the sheet, since a pick may replace it there. If it
  // goes from 0 to 12.5, TakeZ moves the origin to (0, 0, 12.5); if it is unchanged, nothing is
  // written here and the origin keeps its X and Y.
  const double before = Model().Get("z");
  CParamPage::OnSheetRestored();
  if (Model().Get("z") != before) {
    logic_->TakeZ();
    TransferDataToWindow();
  }
}

CTurnMcsSheet::CTurnMcsSheet(const wxString &caption, MopRequest *request, int helpId, const TurnMcsInputs &inputs,
                             TurnMcsTarget *target, SheetFrame *frame)
    : CCutPropertySheetModeless(caption, nullptr, 0, request, frame),
      helpId_(helpId),
      inputs_(inputs),
      target_(target) {}

void CTurnMcsSheet::AddPages() {
  page_ = new CTurnSetMCSDlgPage(std::make_unique<TurnSetMCS>(inputs_, target_));
  AddPage(page_);
  SetHelpId(helpId_);
  generateMode = 1;
  noApplyButton = true;
}

// ---------------------------------------------------------------------------------------------
// The pages no command opens.

CMachineSetupPage::CMachineSetupPage(std::unique_ptr<MachineSetup> logic)
    : CParamPage(kMachineSetupTemplate, wxString::FromUTF8(kMachineSetupPageCaption), MachineSetupFields(),
                 logic->Hooks()),
      logic_(std::move(logic)) {
  logic_->Attach(&Model());
}

bool CMachineSetupPage::TransferDataFromWindow() {
  // The record is written only after the whole exchange succeeds.
  if (!CParamPage::TransferDataFromWindow()) return false;
  logic_->Apply();
  return true;
}

CParamPage *MakeSetTurnMCSPage() { return new CParamPage(kSetTurnMCSTemplate, wxString(), SetTurnMCSFields()); }

// ---------------------------------------------------------------------------------------------
// Registration.

void RegisterTurnSetupSheets(AppMopSheets *sheets, CKeltDoc *doc) {
  if (sheets == nullptr || doc == nullptr) return;
  // One target for the document's lifetime; the sheets only borrow it.
  auto target = std::make_shared<DocMcsTarget>(doc);
  for (int command : {int(CMD_SET_MCS), int(CMD_SET_TURNING_MACHINE_ZERO)}) {
    // Capturing the shared pointer by value keeps the target alive as long as this opener is
    // registered, which is what lets a sheet hold a bare pointer to it. sheets and doc are
    // captured as plain pointers and must outlive the opener.
    sheets->Register(command, [sheets, doc, target](const char *caption, MopRequest *request) -> CCutPropertySheetModeless * {
      if (request == nullptr) return nullptr;
      TurnMcsInputs inputs;
      inputs.mcs = sheets->CoordSystemFrame();
      if (MDataBase *db = doc->DataBase(); db != nullptr && db->GetObjectCount() > 0) {
        db->GetObjectsExtents(MODEL_ALL_OBJECTS, nullptr, &inputs.part);
        // Extents with minX above maxX count as no part; equal values, as for a flat or
        // single-point part, still count.
        inputs.hasPart = inputs.part.minX <= inputs.part.maxX;
      }
      if (DocOperations *ops = doc->OperationDocument()) inputs.hasStock = ops->GetStockBoundingBox(&inputs.stock);
      const int help = request->commandId == CMD_SET_MCS ? kSetMcsHelp : kTurningMachineZeroHelp;
      return new CTurnMcsSheet(wxString::FromUTF8(caption ? caption : ""), request, help, inputs, target.get());
    });
  }
  // mcsInputs and mcs stay unset because the machine sheet uses neither. The page receives its own
  // copies of the callbacks, so d may go out of scope while the sheet is open.
  sheets->SetMachineSetupOpener([doc](const char *caption, int helpId) {
    TurnSetupDocument d;
    d.machine = [doc] { return &doc->Machine(); };
    d.updateViews = [doc](int hint) { doc->UpdateViews(hint); };
    d.message = [](int id) { AppMessageBox(AppString(id), wxOK | wxICON_EXCLAMATION); };
    return OpenTurnMachineSetupSheet(caption, helpId, d);
  });
}
