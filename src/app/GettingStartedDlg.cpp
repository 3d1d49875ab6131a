/*
 * Shows the modeless start window from its XRC template and passes button presses and the check
 * box to GettingStartedPress, which works through the launcher. The check box setting lives in the
 * caller's integer, so that integer must outlive the window. Open is the way in; closing the
 * window destroys it.
 */
#include "app/GettingStartedDlg.h"

#include "app/CommandBar.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/statbmp.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

namespace {

wxBitmap drawGreeting(const wxSize &size) {
  // A bitmap needs at least one pixel each way: a control of 0 by 40 gets a picture of 1 by 40.
  wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1));
  wxMemoryDC dc(bitmap);
  dc.GradientFillLinear(wxRect(wxPoint(0, 0), bitmap.GetSize()), wxColour(24, 52, 92), wxColour(70, 120, 170),
                        wxEAST);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(18).Bold().Family(wxFONTFAMILY_SWISS));
  dc.DrawText("Welcome to Spindara 1.0", 16, 16);
  dc.SetFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
  dc.DrawText("Load a part, define stock and tools, create operations, simulate and post.", 16, 60);
  // The bitmap must leave the memory DC before another DC or control can use it.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

bool DesktopLauncher::FileExists(const std::string &path) { return wxFileName::FileExists(wxString::FromUTF8(path)); }

bool DesktopLauncher::OpenDocument(const std::string &path) {
  return wxLaunchDefaultApplication(wxString::FromUTF8(path));
}

bool DesktopLauncher::OpenAddress(const std::string &address) {
  return wxLaunchDefaultBrowser(wxString::FromUTF8(address));
}

void DesktopLauncher::ShowHelp() {
  if (showHelp_) showHelp_();
}

CGettingStartedDlg::CGettingStartedDlg(wxWindow *parent, int *dlgOff, std::unique_ptr<StartLauncher> launcher,
                                       std::string programFolder, std::string helpFile)
    : dlgOff_(dlgOff), launcher_(std::move(launcher)), programFolder_(std::move(programFolder)),
      helpFile_(std::move(helpFile)) {
  AppInitXmlResources();
  // On failure ok_ stays false and no handler is bound; Open tests this.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, std::to_string(ID_GETTING_STARTED_TEMPLATE))) return;
  ok_ = true;
  if (auto *picture = dynamic_cast<wxStaticBitmap *>(FindWindow(ID_GS_PICTURE)))
    picture->SetBitmap(drawGreeting(picture->GetSize()));
  dontShow_ = dynamic_cast<wxCheckBox *>(FindWindow(ID_GS_DONT_SHOW));
  // Just the value 1 ticks the box; a null pointer leaves it clear.
  if (dontShow_) dontShow_->SetValue(dlgOff_ && *dlgOff_ == 1);
  Bind(wxEVT_BUTTON, &CGettingStartedDlg::OnButton, this);
  Bind(wxEVT_CHECKBOX, &CGettingStartedDlg::OnCheck, this, ID_GS_DONT_SHOW);
  Bind(wxEVT_CLOSE_WINDOW, &CGettingStartedDlg::OnClose, this);
}

// The caller doesn't own the result: the pointer is good only until the user closes the window.
CGettingStartedDlg *CGettingStartedDlg::Open(wxWindow *parent, int *dlgOff, std::unique_ptr<StartLauncher> launcher,
                                             const std::string &programFolder, const std::string &helpFile) {
  auto *dlg = new CGettingStartedDlg(parent, dlgOff, std::move(launcher), programFolder, helpFile);
  if (!dlg->IsOk()) {
    dlg->Destroy();
    return nullptr;
  }
  dlg->CentreOnParent();
  dlg->Show();
  return dlg;
}

void CGettingStartedDlg::OnButton(wxCommandEvent &event) {
  // The null in place of dlgOff_ means a button cannot change the setting. Ids that
  // GettingStartedPress does not handle go on to wxDialog.
  if (!GettingStartedPress(event.GetId(), programFolder_, helpFile_, launcher_.get(), nullptr)) event.Skip();
}

void CGettingStartedDlg::OnCheck(wxCommandEvent &) {
  GettingStartedPress(ID_GS_DONT_SHOW, programFolder_, helpFile_, launcher_.get(), dlgOff_);
  // The box is set again from the stored value, so it shows what was saved and not merely what was
  // clicked.
  if (dontShow_ && dlgOff_) dontShow_->SetValue(*dlgOff_ == 1);
}

void CGettingStartedDlg::OnClose(wxCloseEvent &) {
  // Made anew each time: a closed window is gone.
  Destroy();
}
