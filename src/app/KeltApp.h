#pragma once
// The application object: finds the program's folders and resources, checks the installation,
// makes the private temporary folder, creates the document with its frame and view, and at the
// end writes the settings and removes the temporary folder.

#include "app/GuiHost.h"
#include "app/TempFolder.h"

#include <memory>
#include <string>

#include <wx/app.h>

class CMainFrame;
class wxDocManager;
class wxHtmlHelpController;

class CKeltApp : public wxApp {
public:
  CKeltApp();
  ~CKeltApp() override;
  bool OnInit() override;
  int OnExit() override;
  bool OnExceptionInMainLoop() override;

  const std::string &GetProgramFolder() const { return programFolder_; }
  // Built on first use: Help/HelpFile<language>.htb in the program folder when it exists, else
  // Help/HelpFile.htb.
  std::string GetHelpFilePath();
  CMainFrame *MainFrame() const { return frame_; }
  // The help book at a context (the operation sheets' Help and F1).
  void ShowHelpTopic(int context) { ShowHelp(context); }

private:
  void OnAbout(wxCommandEvent &event);
  void OnHelpTopics(wxCommandEvent &event);
  void OnGettingStarted(wxCommandEvent &event);
  void OnOpenHomePage(wxCommandEvent &event);
  void ShowGettingStarted();
  // Opens the help book at a context (0: its contents).
  void ShowHelp(int context);

  std::string programFolder_;
  std::string helpPath_;
  TempFolder temp_;
  GuiHost host_;
  wxDocManager *docManager_ = nullptr;
  CMainFrame *frame_ = nullptr;
  int kitStarted_ = 0;
  std::unique_ptr<wxHtmlHelpController> help_;
};

wxDECLARE_APP(CKeltApp);
