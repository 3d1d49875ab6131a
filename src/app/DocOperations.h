#pragma once
// The document's side of the operation manager: what the manager asks of the document. Until the
// active-operation commands come, making an operation active only selects it. An operation
// announced as new (hint 25) goes into the list through the operations tree, which places it by
// its selection; without a tree it is appended to the list's end.

#include "managers/MopServices.h"

#include <functional>
#include <vector>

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
  void SetClearanceMaxima(ClearancePlane *clearance) override;

  // The operations tree's insertion of a new operation (true when it took it); empty without one.
  std::function<bool(Mop *)> insertOperation;
  // The selection ring filled with several operations at once (none of them active).
  void SetSelectedOperations(const std::vector<Mop *> &ops) { selected_ = ops; }

private:
  CKeltDoc *doc_;
  CMopMan *manager_ = nullptr;
};
