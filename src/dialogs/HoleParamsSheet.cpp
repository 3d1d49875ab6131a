/*
 * Turns a hole-making command into a property sheet and carries values between the request's
 * records and the sheet's pages. HoleParamsSheetFor finds the table row of the command and the top
 * Z of the first region, then builds the sheet. AddPages loads the records into the page models
 * and StorePages writes the models back. The method and the turning flag, fixed at construction,
 * pick the template, the cycle kind and the number of pages.
 */
#include "dialogs/HoleParamsSheet.h"

#include "app/ParamPage.h"
#include "app/SheetService.h"
#include "core/status.h"

namespace {

// Tab captions.
const char *const kCycleTab = "Cut Parameters";
const char *const kEngRetTab = "Engage/Retract";
const char *const kSortTab = "Hole Sort";

}  // namespace

// The flag is folded to 0 or 1 because AddPages uses it as an index into cycleKind, which has two
// entries.
CHoleParamsSheet::CHoleParamsSheet(HoleMethod method, const wxString &caption, wxWindow *parent, int startPage,
                                   MopRequest *request, int turning, double topZ, SheetFrame *frame)
    : CCutPropertySheetModeless(caption, parent, startPage, request, frame),
      method_(method),
      turning_(turning != 0 ? 1 : 0),
      topZ_(topZ) {}

void CHoleParamsSheet::AddPages() {
  MopRequest *request = Request();
  // Without a request there are no records to load, so the page pointers stay null.
  if (request == nullptr) return;
  const HoleSheetRow &row = HoleSheetRowOf(method_);

  cyclePage_ = new CParamPage(row.pageTemplate, kCycleTab, HoleCyclePageFields(method_), HoleCyclePageHooks(method_));
  HoleCyclePageLoad(&cyclePage_->Model(), request->holeCycle, topZ_, UNIT_MODE_MM);
  AddPage(cyclePage_);

  engRetPage_ = new CParamPage("HoleEngRetPage", kEngRetTab, HoleEngRetPageFields(), HoleEngRetPageHooks());
  HoleEngRetPageLoad(&engRetPage_->Model(), request->holeEngRet, UNIT_MODE_MM);
  HoleEngRetPageSetFamily(&engRetPage_->Model(), row.cycleKind[turning_]);
  AddPage(engRetPage_);

  if (turning_ == 0) {
    sortPage_ = new CParamPage("HoleSortPage", kSortTab, HoleSortPageFields(), HoleSortPageHooks());
    HoleSortPageLoad(&sortPage_->Model(), request->holeCycle, UNIT_MODE_MM);
    AddPage(sortPage_);
  }
  SetHelpId(row.dialogId);
  generateMode = 1;
}

void CHoleParamsSheet::StorePages() {
  MopRequest *request = Request();
  if (request == nullptr) return;
  if (cyclePage_ != nullptr) HoleCyclePageStore(&cyclePage_->Model(), request->holeCycle, method_, turning_);
  if (engRetPage_ != nullptr) HoleEngRetPageStore(&engRetPage_->Model(), request->holeEngRet);
  // The sort page goes into the same holeCycle record as the cycle page, after it.
  if (turning_ == 0 && sortPage_ != nullptr) HoleSortPageStore(&sortPage_->Model(), request->holeCycle);
}

CHoleParamsSheet *HoleParamsSheetFor(const char *caption, MopRequest *request, SheetFrame *frame) {
  if (request == nullptr) return nullptr;
  int turning = 0;
  const HoleSheetRow *row = HoleSheetRowOf(request->commandId, &turning);
  if (row == nullptr) return nullptr;
  double topZ = 0;
  const MopRegionList *regions = request->inputs != nullptr ? request->inputs->regions : nullptr;
  // A request without inputs arrives here with null regions, which gives ST_NULL_REF and so no
  // sheet.
  if (HoleRegionTopZ(regions, &topZ) != ST_OK) return nullptr;
  return new CHoleParamsSheet(row->method, wxString::FromUTF8(caption != nullptr ? caption : ""), nullptr, 0, request,
                              turning, topZ, frame);
}

void RegisterHoleSheets(AppMopSheets *sheets) {
  if (sheets == nullptr) return;
  for (const HoleSheetRow &row : HoleSheetRows()) {
    // Both commands of a row get the same captureless function; the row and the turning flag are
    // found again from request->commandId when the sheet is made.
    for (int command : {row.millCommand, row.turnCommand}) {
      sheets->Register(command, [](const char *caption, MopRequest *request) -> CCutPropertySheetModeless * {
        return HoleParamsSheetFor(caption, request);
      });
    }
  }
}
