#include "app/DocOperations.h"

#include "app/AppServices.h"
#include "app/DocPreferences.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "managers/mopman.h"
#include "model/MDataBase.h"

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

void DocOperations::SetClearanceMaxima(ClearancePlane *clearance) {
  // No stock model yet: the stock's maximum follows the part's.
  BBox extents;
  bsInitBox(&extents);
  if (MDataBase *db = doc_->DataBase(); db && db->GetObjectCount() > 0) db->GetExtents(&extents);
  PrefSetClearanceMaxima(clearance, &extents, nullptr);
}
