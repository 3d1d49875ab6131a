#include "app/DocOperations.h"

#include "app/AppServices.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "managers/mopman.h"

#include <wx/msgdlg.h>

int DocOperations::UnitMode() { return doc_->Settings().modelUnits == 1 ? 1 : 0; }

void DocOperations::UpdateAllViews(int hint, void *payload) {
  if (hint == MOP_HINT_OPERATION_ADDED && manager_ && payload) {
    auto *op = static_cast<Mop *>(payload);
    if (!manager_->ContainsOperation(op) && !(insertOperation && insertOperation(op))) manager_->AddOperation(op);
  }
  doc_->Modify(true);
  doc_->UpdateViews(hint, payload);
}

void DocOperations::MessageBox(int stringId) {
  wxMessageBox(wxString::FromUTF8(AppString(stringId)), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
               wxOK | wxICON_EXCLAMATION);
}

void DocOperations::ShowErrorCode(int status) { ::ShowErrorCode(status); }

bool DocOperations::IsBusy() { return ::IsBusy() != 0; }

Stock *DocOperations::ActiveStock() { return doc_->StockCommands() ? doc_->StockCommands()->GetStock() : nullptr; }

void DocOperations::SetActiveOperation(Mop *op, int highlight) {
  if (DocSimulation *sim = doc_->Simulation()) return sim->SetActiveOperation(op, highlight);
  MopDocument::SetActiveOperation(op, highlight);
}

bool DocOperations::GetOperationMcs(const Mop *op, PlaneFrame *frame) {
  DocSimulation *sim = doc_->Simulation();
  return sim && sim->HasNonIdentityMCS(op, frame) != 0;
}

void DocOperations::ResetSimulationStepper() {
  if (DocSimulation *sim = doc_->Simulation()) sim->ResetSimulationStepper();
}

int DocOperations::RunSimulation() {
  DocSimulation *sim = doc_->Simulation();
  return sim ? sim->RunSimulation() : 0;
}
