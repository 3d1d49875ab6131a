#pragma once
// The document's side of the operation manager: what the manager asks of the document. Until the
// active-operation commands and the operations browser come, making an operation active only
// selects it, and an operation announced as new (hint 25) is appended to the list's end.

#include "managers/MopServices.h"

class CKeltDoc;
class CMopMan;

class DocOperations : public MopDocument {
public:
  explicit DocOperations(CKeltDoc *doc) : doc_(doc) {}
  void SetManager(CMopMan *manager) { manager_ = manager; }

  int UnitMode() override;
  void UpdateAllViews(int hint, void *payload) override;
  void MessageBox(int stringId) override;
  void ShowErrorCode(int status) override;
  bool IsBusy() override;

private:
  CKeltDoc *doc_;
  CMopMan *manager_ = nullptr;
};
