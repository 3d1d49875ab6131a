#pragma once
// The pages of one turning operation sheet, without windows: which page models a sheet makes,
// how they are loaded from the request's records and given the sheet's request copy, the store
// into the request's records in page order, and the re-synchronisation of the Entry and Exit
// pages. The window sheets hold one of these; tests drive it with a fake request.
//
// Pages are always loaded from the records of the creator's request, never from the copy, and
// store only into them; the copy is what the pages keep current while the user edits.

#include <memory>

#include "dialogs/TurnOperationPages.h"

struct MopRequest;

class TurnSheetPages {
public:
  // row: the sheet's row; tool: the active turning tool (may be null); request: the creator's;
  // copy: the sheet's private copy (may be null: pages then write nothing there).
  TurnSheetPages(const TurnSheetRow &row, const TurnTool *tool, MopRequest *request, MopRequest *copy);

  const TurnSheetRow &Row() const { return row_; }
  // The pages this sheet has (null for the others).
  TurnGlobalPageModel *Global() { return global_.get(); }
  TurnRoughPageModel *Rough() { return rough_.get(); }
  TurnFinishPageModel *Finish() { return finish_.get(); }
  TurnFollowCurvePageModel *FollowCurve() { return followCurve_.get(); }
  TurnGrooveRoughPageModel *GrooveRough() { return grooveRough_.get(); }
  TurnGrooveFinishPageModel *GrooveFinish() { return grooveFinish_.get(); }
  TurnThreadPageModel *Thread() { return thread_.get(); }
  TurnThreadCutPageModel *ThreadCut() { return threadCut_.get(); }
  TurnPartOffPageModel *PartOff() { return partOff_.get(); }
  TurnEngRetPageModel *EngRet() { return engRet_.get(); }
  TurnEntryExitPageModel *Entry() { return entry_.get(); }
  TurnEntryExitPageModel *Exit() { return exit_.get(); }

  // Stores every page into the request's records: first page, operation page, Entry/Exit, Entry,
  // Exit (the child pages choose their move set by the approach type just stored). The threading
  // sheet stores "Thread Cut Params" before "Thread Params".
  void StorePages();
  // The groove roughing page came to the front: it takes the global page's approach type.
  void ActivateGrooveRough();
  // The Entry page, then the Exit page, follow the copy's approach type and cut direction.
  void SyncEngRetPages();

private:
  TurnSheetRow row_;
  MopRequest *request_;
  std::unique_ptr<TurnGlobalPageModel> global_;
  std::unique_ptr<TurnRoughPageModel> rough_;
  std::unique_ptr<TurnFinishPageModel> finish_;
  std::unique_ptr<TurnFollowCurvePageModel> followCurve_;
  std::unique_ptr<TurnGrooveRoughPageModel> grooveRough_;
  std::unique_ptr<TurnGrooveFinishPageModel> grooveFinish_;
  std::unique_ptr<TurnThreadPageModel> thread_;
  std::unique_ptr<TurnThreadCutPageModel> threadCut_;
  std::unique_ptr<TurnPartOffPageModel> partOff_;
  std::unique_ptr<TurnEngRetPageModel> engRet_;
  std::unique_ptr<TurnEntryExitPageModel> entry_;
  std::unique_ptr<TurnEntryExitPageModel> exit_;
};
