/*
 * Builds the page models one turning operation sheet needs and later writes them back to the
 * request. The row's command picks the operation pages, and its entry/exit flag adds three more
 * when the request has a record for them. Pages that don't apply stay null, so the later methods
 * test each pointer instead of looking at the command again.
 */
#include "dialogs/TurnSheetPages.h"

#include "managers/MopRequest.h"

TurnSheetPages::TurnSheetPages(const TurnSheetRow &row, const TurnTool *tool, MopRequest *request, MopRequest *copy)
    : row_(row), request_(request) {
  // Without a cut record no page is made, and StorePages then returns at once too.
  if (request == nullptr || request->turnCut == nullptr) return;
  const TurnCutParams *cut = request->turnCut;
  const bool roughing = row.command == TURN_CMD_ROUGH;
  // Follow curve, thread and part off sheets get no global page.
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
  switch (row.command) {
  case TURN_CMD_FINISH:
    finish_ = std::make_unique<TurnFinishPageModel>();
    finish_->Load(cut);
    finish_->SetCopy(copy);
    break;
  case TURN_CMD_GROOVE_ROUGH:
    grooveRough_ = std::make_unique<TurnGrooveRoughPageModel>();
    grooveRough_->Load(cut);
    break;
  case TURN_CMD_GROOVE_FINISH:
    grooveFinish_ = std::make_unique<TurnGrooveFinishPageModel>();
    grooveFinish_->Load(cut);
    grooveFinish_->SetCopy(copy);
    break;
  case TURN_CMD_FOLLOW_CURVE:
    followCurve_ = std::make_unique<TurnFollowCurvePageModel>();
    // The tool goes in here because this sheet has no global page to receive it.
    followCurve_->Load(cut, tool);
    followCurve_->SetCopy(copy);
    break;
  case TURN_CMD_THREAD:
    thread_ = std::make_unique<TurnThreadPageModel>();
    thread_->Load(cut);
    thread_->SetCopy(copy);
    threadCut_ = std::make_unique<TurnThreadCutPageModel>();
    threadCut_->Load(cut);
    break;
  case TURN_CMD_PART_OFF:
    partOff_ = std::make_unique<TurnPartOffPageModel>();
    partOff_->Load(cut);
    break;
  default: break;
  }
  if (row.entryExit && request->turnEngRet != nullptr) {
    engRet_ = std::make_unique<TurnEngRetPageModel>();
    engRet_->SetCopy(copy);
    engRet_->Load(request->turnEngRet);
    // The flag selects the side: false makes the Entry page, true the Exit page. Both load from
    // the cut record as well as the entry/exit record.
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
  // The record is read from the request again, so the request must outlive this object. All the
  // pages below write into this one record; where two set the same field, the later store wins.
  TurnCutParams *cut = request_->turnCut;
  if (global_) global_->Store(cut);
  if (followCurve_) followCurve_->Store(cut);
  if (rough_) rough_->Store(cut);
  if (finish_) finish_->Store(cut);
  if (grooveRough_) grooveRough_->Store(cut);
  if (grooveFinish_) grooveFinish_->Store(cut);
  if (threadCut_) threadCut_->Store(cut);
  if (thread_) thread_->Store(cut);
  if (partOff_) partOff_->Store(cut);
  // The cut pages are already stored by now; only the entry/exit pages need this second record.
  if (request_->turnEngRet == nullptr) return;
  if (engRet_) engRet_->Store(request_->turnEngRet);
  if (entry_) entry_->Store(cut, request_->turnEngRet);
  if (exit_) exit_->Store(cut, request_->turnEngRet);
}

void TurnSheetPages::ActivateGrooveRough() {
  // The constructor makes a global page whenever it makes a groove roughing page, so the page's
  // own approach type is just a fallback.
  if (grooveRough_) grooveRough_->Activate(global_ ? global_->approachType : grooveRough_->approachType);
}

void TurnSheetPages::SyncEngRetPages() {
  if (entry_) entry_->SyncWithCutParams();
  if (exit_) exit_->SyncWithCutParams();
}
