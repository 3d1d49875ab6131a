#include "dialogs/TurnStockDlg.h"

#include <functional>

#include <wx/app.h>

#include "app/CutPropertySheet.h"
#include "app/ParamPage.h"
#include "dialogs/TurnStockPages.h"

namespace {

// The one page of a stock dialog in a modal sheet; true on OK, the page read by `read`.
bool runStockPage(const char *templateName, const char *caption, int helpId, std::vector<PageField> fields,
                  const std::function<void(ParamPageModel *)> &load,
                  const std::function<void(const ParamPageModel &)> &read) {
  const wxString title = wxString::FromUTF8(caption);
  CCutPropertySheet sheet(title, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  sheet.noApplyButton = true;
  sheet.SetHelpId(helpId);
  auto *page = new CParamPage(templateName, title, std::move(fields));
  load(&page->Model());
  sheet.AddPage(page);
  if (sheet.DoModal() != SHEET_GENERATE) return false;
  read(page->Model());
  return true;
}

}  // namespace

bool RunTurnCylinderStockDlg(double *R, double *L, double *r, double *l) {
  return runStockPage(
      kTurnCylinderStockTemplate, kTurnCylinderStockCaption, TURN_STOCK_CYLINDER_DLG, TurnCylinderStockFields(),
      [&](ParamPageModel *m) { TurnCylinderStockLoad(m, {*R, *L, *r, *l}); },
      [&](const ParamPageModel &m) {
        const TurnCylinderStockValues v = TurnCylinderStockRead(m);
        *R = v.R, *L = v.L, *r = v.r, *l = v.l;
      });
}

bool RunPartBoundTurnStockDlg(double *radial, double *axial) {
  // The Help button of this dialog has no topic.
  return runStockPage(
      kPartBoundTurnStockTemplate, kPartBoundTurnStockCaption, -1, PartBoundTurnStockFields(),
      [&](ParamPageModel *m) { PartBoundTurnStockLoad(m, *radial, *axial); },
      [&](const ParamPageModel &m) { PartBoundTurnStockRead(m, radial, axial); });
}

bool RunTurnPartOffsetStockDlg(double *offset) {
  return runStockPage(
      kTurnPartOffsetStockTemplate, kTurnPartOffsetStockCaption, -1, TurnPartOffsetStockFields(),
      [&](ParamPageModel *m) { TurnPartOffsetStockLoad(m, *offset); },
      [&](const ParamPageModel &m) { *offset = TurnPartOffsetStockRead(m); });
}
