#include "app/KeltApp.h"

#include "app/AppServices.h"
#include "app/Automation.h"
#include "app/AutomationChannel.h"
#include "app/CommandBar.h"
#include "app/FrameBars.h"
#include "app/GettingStartedDlg.h"
#include "app/SplashWnd.h"
#include "app/KeltView.h"
#include "app/MainFrame.h"
#include "app/WxProfile.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "simulation/MWInterface.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <wx/config.h>
#include <wx/docview.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/help.h>
#include <wx/html/helpctrl.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

namespace {

constexpr int kRecentFiles = 4;

// The document manager with the recent-file list of four entries.
class KeltDocManager : public wxDocManager {
public:
  wxFileHistory *OnCreateFileHistory() override { return new wxFileHistory(kRecentFiles); }
};

// A termination request (session end, kill) closes the window as the user would.
void closeOnSignal(int) {
  if (!wxTheApp) return;
  // From the event loop, so the frame's destruction (in idle time) follows at once.
  wxTheApp->CallAfter([] {
    if (wxWindow *top = wxTheApp->GetTopWindow()) {
      top->Close();
    } else {
      wxTheApp->ExitMainLoop();
    }
    wxWakeUpIdle();
  });
}

std::string languageAbbreviation() {
  // Three letters of the user's language, as "ENU" or "DEU": the language and the region.
  const wxString name = wxUILocale::GetCurrent().GetName();
  wxString lang = name.Left(2).Upper(), region = name.Mid(3, 1).Upper();
  if (lang.size() != 2) return "ENU";
  return (lang + (region.empty() ? wxString("U") : region)).utf8_string();
}

std::string wholeCommandLine(int argc, wxChar **argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += wxString(argv[i]).utf8_string();
  }
  return line;
}

}  // namespace

CKeltApp::CKeltApp() = default;
CKeltApp::~CKeltApp() = default;

bool CKeltApp::OnInit() {
  // A failed check of the window library goes to standard error, never into a box.
  wxSetAssertHandler([](const wxString &file, int line, const wxString &func, const wxString &cond,
                        const wxString &msg) {
    std::fprintf(stderr, "wx check failed: %s:%d %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
                 cond.utf8_str().data(), msg.utf8_str().data());
  });
  // Translations of the program's texts, silently none when the catalogue is missing.
  auto *translations = new wxTranslations;
  wxTranslations::Set(translations);
  translations->SetLanguage(wxLANGUAGE_DEFAULT);
  translations->AddCatalog("SDResource");

  hostInstall(&host_);
  hostSetPumpInterval(20);   // event passes at most every 20 ms: a poll costs little more than the flag
  const std::string appName = AppString(62262).empty() ? std::string("Spindara 1.0") : AppString(62262);
  SetAppName(wxString::FromUTF8(appName));
  SetVendorName("Tarnwick Corporation");
  const std::string commandLine = wholeCommandLine(argc, argv);

  ProfileOpen();
  CSplashWnd::EnableSplash(SplashAllowedFor(commandLine));

  programFolder_ = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_string();
  AppSetProgramFolder(programFolder_);
  if (!AppCheckDataFiles(programFolder_)) {
    AppMessageBox(AppString(62038), wxOK | wxICON_ERROR);
    return false;
  }
  if (!temp_.Create()) {
    AppMessageBox(AppString(62281), wxOK | wxICON_ERROR);
    return false;
  }
  AppSetTempFolder(temp_.Path());
  kitStarted_ = 1;
  ::setenv("LI_JOURNAL", (temp_.Path() + "SDMWJournal.txt").c_str(), 1);
  // A kit that does not start is reported; the program runs on without simulation.
  if (const int st = MWInterfaceInit(); st != 0) ShowErrorCode(st);

  docManager_ = new KeltDocManager;
  new wxDocTemplate(docManager_, "Spindara Part File", "*.zqp", "", "zqp", "SpindaraPart", "CKeltView",
                    CLASSINFO(CKeltDoc), CLASSINFO(CKeltView));
  if (wxConfigBase *config = wxConfigBase::Get(false)) {
    config->SetPath("/Recent File List");
    docManager_->FileHistoryLoad(*config);
    config->SetPath("/");
  }

  frame_ = new CMainFrame(docManager_, wxString::FromUTF8(appName));
  SetTopWindow(frame_);
  frame_->SetHelpHandler([this](int context) { ShowHelp(context); });
  host_.afterBusy = [this] {
    if (frame_) frame_->Deferred().Drain();
  };
  wxDocument *doc = docManager_->CreateDocument(wxString(), wxDOC_NEW);
  if (!doc) return false;

  SetLogFile((temp_.Path() + "SDLog.txt").c_str());

  std::string path;
  const StartupKind start = StartupActionFor(commandLine, &path);
  auto *keltDoc = dynamic_cast<CKeltDoc *>(doc);
  if (keltDoc) {
    keltDoc->RegisterCommandTargets([this](wxEvtHandler *target) { return frame_->AddCommandTarget(target); });
    // The interactive commands run in the frame's interactor slot and talk through its command bar.
    keltDoc->Context()->frame = &frame_->Interactors();
    keltDoc->Context()->bar = frame_->CommandBarPanel();
    frame_->CreateBrowserBar(keltDoc);
    if (CMainFrameBars *bars = frame_->Bars()) {
      // The document of the moment; none while the frame closes.
      bars->SetLayerSource([frame = frame_] {
        CKeltDoc *current = frame->Document();
        return current ? current->Layers() : nullptr;
      });
      bars->RefreshLayerCombo();
    }
  }
  if (start == STARTUP_OPEN && keltDoc) keltDoc->OnOpenDocument(wxString::FromUTF8(path));
  if ((start == STARTUP_NEW || start == STARTUP_OPEN) && keltDoc && !keltDoc->Settings().toolLibrary.empty()) {
    // The tool manager loads the library; until it is wired in the request is only logged.
    WriteLogLine(("Tool library " + keltDoc->Settings().toolLibrary).c_str());
  }
  if (start == STARTUP_BATCH && keltDoc) keltDoc->RunBatchJob(path);

  frame_->RestoreLayout();
  frame_->Update();
  // Before the program announces itself: a termination request from then on closes it in order.
  SetSignalHandler(SIGTERM, closeOnSignal);
  SetSignalHandler(SIGINT, closeOnSignal);
  frame_->StartAutomation(AutomationSocketPath());

  Bind(wxEVT_MENU, &CKeltApp::OnAbout, this, WxCommandId(ID_APP_ABOUT));
  Bind(wxEVT_MENU, &CKeltApp::OnHelpTopics, this, WxCommandId(ID_HELP_TOPICS));
  Bind(wxEVT_MENU, &CKeltApp::OnGettingStarted, this, WxCommandId(ID_GETTING_STARTED));
  Bind(wxEVT_MENU, &CKeltApp::OnOpenHomePage, this, WxCommandId(ID_OPEN_HOME_PAGE));
  if (keltDoc && GettingStartedAtStart(keltDoc->Settings().gettingStartedDlgOff)) ShowGettingStarted();
  return true;
}

int CKeltApp::OnExit() {
  if (docManager_) {
    if (wxConfigBase *config = wxConfigBase::Get(false)) {
      config->SetPath("/Recent File List");
      docManager_->FileHistorySave(*config);
      config->SetPath("/");
    }
    delete docManager_;
    docManager_ = nullptr;
  }
  frame_ = nullptr;
  help_.reset();
  delete wxConfigBase::Set(nullptr);   // writes the profile
  if (kitStarted_) {
    MWInterfaceStopKit();   // closes its journal in the temporary folder
    kitStarted_ = 0;
  }
  hostInstall(nullptr);
  temp_.Remove();
  return wxApp::OnExit();
}

bool CKeltApp::OnExceptionInMainLoop() {
  // A C++ exception escaped a handler: tell the user, end the computation, run on.
  try {
    throw;
  } catch (const std::exception &) {
  } catch (...) {
  }
  AppMessageBox("A serious unhandled error occurred in your program! Please save file and exit.\n\n",
                wxOK | wxICON_ERROR);
  EndBusy();
  return true;
}

std::string CKeltApp::GetHelpFilePath() {
  if (helpPath_.empty()) {
    const std::string folder = programFolder_ + "/Help/";
    const std::string candidate = folder + "HelpFile" + languageAbbreviation() + ".htb";
    helpPath_ = wxFileName::FileExists(wxString::FromUTF8(candidate)) ? candidate : folder + "HelpFile.htb";
  }
  return helpPath_;
}

void CKeltApp::OnAbout(wxCommandEvent &) {
  AppMessageBox(AppString(62172) + " 1,0,0,0", wxOK | wxICON_INFORMATION);
}

void CKeltApp::OnHelpTopics(wxCommandEvent &) { ShowHelp(0); }

void CKeltApp::OnGettingStarted(wxCommandEvent &) { ShowGettingStarted(); }

void CKeltApp::OnOpenHomePage(wxCommandEvent &) { wxLaunchDefaultBrowser(MakerHomePage()); }

void CKeltApp::ShowGettingStarted() {
  auto *doc = frame_ ? frame_->Document() : nullptr;
  if (!doc) return;
  CGettingStartedDlg::Open(frame_, &doc->Settings().gettingStartedDlgOff,
                           std::make_unique<DesktopLauncher>([this] { ShowHelp(0); }), programFolder_,
                           GetHelpFilePath());
}

void CKeltApp::ShowHelp(int context) {
  const std::string path = GetHelpFilePath();
  if (path.empty() || !wxFileName::FileExists(wxString::FromUTF8(path))) return;
  if (!help_) {
    help_ = std::make_unique<wxHtmlHelpController>();
    help_->SetParentWindow(frame_);   // the help window belongs to the main window
    // The book once; a second copy would double every topic.
    if (!help_->AddBook(wxFileName(wxString::FromUTF8(path)))) {
      help_.reset();
      return;
    }
  }
  // A context the book does not map shows the contents.
  if (context == 0 || !help_->DisplaySection(context)) help_->DisplayContents();
}
