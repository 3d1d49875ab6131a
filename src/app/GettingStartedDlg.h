#pragma once
// The Getting Started window: the presentation, tutorial, help, web page and support mail
// buttons, and the check box that keeps the window from showing at start-up.

#include "app/StartWindows.h"

#include <functional>
#include <memory>
#include <string>

#include <wx/dialog.h>

class wxCheckBox;

// Opens files and addresses with the desktop's programs; the help book through a callback.
class DesktopLauncher : public StartLauncher {
public:
  explicit DesktopLauncher(std::function<void()> showHelp) : showHelp_(std::move(showHelp)) {}
  bool FileExists(const std::string &path) override;
  bool OpenDocument(const std::string &path) override;
  bool OpenAddress(const std::string &address) override;
  void ShowHelp() override;

private:
  std::function<void()> showHelp_;
};

class CGettingStartedDlg : public wxDialog {
public:
  // A modeless window over the parent; the check box writes into *dlgOff.
  CGettingStartedDlg(wxWindow *parent, int *dlgOff, std::unique_ptr<StartLauncher> launcher,
                     std::string programFolder, std::string helpFile);
  bool IsOk() const { return ok_; }
  wxCheckBox *DontShowBox() const { return dontShow_; }

  // Creates, centres and shows a new window; null when its template is missing.
  static CGettingStartedDlg *Open(wxWindow *parent, int *dlgOff, std::unique_ptr<StartLauncher> launcher,
                                  const std::string &programFolder, const std::string &helpFile);

private:
  void OnButton(wxCommandEvent &event);
  void OnCheck(wxCommandEvent &event);
  void OnClose(wxCloseEvent &event);

  int *dlgOff_;
  std::unique_ptr<StartLauncher> launcher_;
  std::string programFolder_, helpFile_;
  wxCheckBox *dontShow_ = nullptr;
  bool ok_ = false;
};
