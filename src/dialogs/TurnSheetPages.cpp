#include "dialogs/TurnSheetPages.h"

#include "managers/MopRequest.h"

TurnSheetPages::TurnSheetPages(const TurnSheetRow &row, const TurnTool *tool, MopRequest *request, MopRequest *copy)
    : row_(row), request_(request) {
  if (request == nullptr || request->turnCut == nullptr) return;
  const TurnCutParams *cut = request->turnCut;
  const bool roughing = row.command == TURN_CMD_ROUGH;
  const bool global = roughing || row.command == TURN_CMD_FINISH || row.command == TURN_CMD_GROOVE_ROUGH ||
                      row.command == TURN_CMD_GROOVE_FINISH;
  if (global) {
    global_ = std::make_unique<TurnGlobalPageModel>(roughing ? TurnGlobalPageModel::PAGE_ROUGH
                                                             : TurnGlobalPageModel::PAGE_GLOBAL);
    global_->Load(cut, tool, row.mopType);
    global_->SetCopy(copy);
  }
  if (roughing) {
    rough_ = std::make_unique<TurnRoughPageModel>();
    rough_->Load(cut);
    rough_->SetCopy(copy);
  }
  if (row.entryExit && request->turnEngRet != nullptr) {
    engRet_ = std::make_unique<TurnEngRetPageModel>();
    engRet_->SetCopy(copy);
    engRet_->Load(request->turnEngRet);
    entry_ = std::make_unique<TurnEntryExitPageModel>(false);
    exit_ = std::make_unique<TurnEntryExitPageModel>(true);
    for (TurnEntryExitPageModel *page : {entry_.get(), exit_.get()}) {
      page->SetCopy(copy);
      page->Load(cut, request->turnEngRet);
    }
  }
}

void TurnSheetPages::StorePages() {
  if (request_ == nullptr || request_->turnCut == nullptr) return;
  TurnCutParams *cut = request_->turnCut;
  if (global_) global_->Store(cut);
  if (rough_) rough_->Store(cut);
  if (request_->turnEngRet == nullptr) return;
  if (engRet_) engRet_->Store(request_->turnEngRet);
  if (entry_) entry_->Store(cut, request_->turnEngRet);
  if (exit_) exit_->Store(cut, request_->turnEngRet);
}

void TurnSheetPages::SyncEngRetPages() {
  if (entry_) entry_->SyncWithCutParams();
  if (exit_) exit_->SyncWithCutParams();
}
