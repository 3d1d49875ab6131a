/*
 * Puts the stock commands' questions to the user through wx and hands the answers back as plain
 * values. Both file dialogs pass their filter through WxFilter and write *path only when the user
 * confirms. Texts and paths cross between std::string and wx as UTF-8. Without a wx application
 * the file dialogs return false and the popup menu does nothing. The turning stock dialogs are
 * passed straight on to their Run functions.
 */
#include "app/AppStockDialogs.h"

#include <vector>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "app/CommandRouting.h"
#include "dialogs/TurnStockDlg.h"

namespace {

// Takes off blanks at both ends, not tabs; a text of blanks alone becomes empty.
std::string trimmed(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

// "Parts|*.sdp|*.stl;*.raw||" splits into five parts. The two empty ones at the end are dropped,
// and three are left, an odd number, so the last is repeated:
// "Parts|*.sdp|*.stl;*.raw|*.stl;*.raw".
std::string AppStockDialogs::WxFilter(const std::string &filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = filter.find('|', start);
    parts.push_back(trimmed(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  // wx wants pairs of text and pattern. An odd count is at least one, so back() exists; an empty
  // filter has no parts left here and gives an empty result.
  if (parts.size() % 2 == 1) parts.push_back(parts.back());
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : "|") + parts[i];
  return out;
}

bool AppStockDialogs::OpenFile(const StockFileDialog &args, std::string *path) {
  if (!wxTheApp) return false;
  wxFileDialog dialog(wxTheApp->GetTopWindow(), wxFileSelectorPromptStr, wxString::FromUTF8(args.folder),
                      wxEmptyString, wxString::FromUTF8(WxFilter(args.filter)), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // filterIndex counts from 1 and wx from 0: 3 becomes 2, and 0 or less selects the first filter.
  dialog.SetFilterIndex(args.filterIndex > 0 ? args.filterIndex - 1 : 0);
  if (dialog.ShowModal() != wxID_OK) return false;
  *path = dialog.GetPath().utf8_string();
  return true;
}

bool AppStockDialogs::SaveFile(const StockFileDialog &args, std::string *path) {
  if (!wxTheApp) return false;
  wxFileDialog dialog(wxTheApp->GetTopWindow(), wxFileSelectorPromptStr, wxString::FromUTF8(args.folder),
                      wxString::FromUTF8(args.defaultName), wxString::FromUTF8(WxFilter(args.filter)),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return false;
  std::string chosen = dialog.GetPath().utf8_string();
  // The dot is looked for from the last slash on, so one in a folder name does not count:
  // "/jobs.old/part" still gets the default extension.
  const size_t slash = chosen.find_last_of('/');
  if (chosen.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) {
    chosen += "." + args.defaultExtension;
  }
  *path = chosen;
  return true;
}

void AppStockDialogs::PopupMenu(int menuId) {
  wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!top || menuId != STOCK_POPUP_MENU) return;
  // "&Stock": the lathe stock commands and Import Stock, at the cursor.
  wxMenu menu;
  menu.Append(WxCommandId(CMD_TURN_CYLINDER_STOCK), "&Cylinder Stock");
  menu.Append(WxCommandId(CMD_TURN_PART_CYLINDER_STOCK), "Part C&ylinder Stock");
  menu.Append(WxCommandId(CMD_TURN_PART_OFFSET_STOCK), "Part &Offset Stock");
  menu.Append(WxCommandId(CMD_TURN_REVOLVE_STOCK), "&Revolve Stock");
  menu.AppendSeparator();
  menu.Append(WxCommandId(CMD_IMPORT_STOCK), "&Import Stock");
  // PopupMenu returns once the menu is dismissed, so the menu can live on the stack.
  top->PopupMenu(&menu);
}

bool AppStockDialogs::TurnCylinderStock(double *R, double *L, double *r, double *l) {
  return RunTurnCylinderStockDlg(R, L, r, l);
}

bool AppStockDialogs::PartBoundTurnStock(double *radial, double *axial) {
  return RunPartBoundTurnStockDlg(radial, axial);
}

bool AppStockDialogs::TurnPartOffsetStock(double *offset) { return RunTurnPartOffsetStockDlg(offset); }
