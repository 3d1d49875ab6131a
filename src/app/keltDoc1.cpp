#include "app/keltDoc1.h"

#include "app/AppServices.h"
#include "app/AppStockDialogs.h"
#include "app/DocCommands.h"
#include "app/DocTargets.h"
#include "app/DocTurning.h"
#include "app/DocOperations.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/DocStockBridge.h"
#include "app/JobParams.h"
#include "app/ModelCommandTarget.h"
#include "app/SheetService.h"
#include "app/WxProfile.h"
#include "dialogs/HoleParamsSheet.h"
#include "dialogs/SelectByGeomPage.h"
#include "host/host.h"
#include "import/NlibInterface.h"
#include "managers/drillman.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/CCommandHistory.h"
#include "model/CCommandRegistry.h"
#include "model/CCsys.h"
#include "model/CEditCmdTarget.h"
#include "model/CHistoryCmdTarget.h"
#include "model/CLayer.h"
#include "model/CMeasureCmdTarget.h"
#include "model/CPlaneMan.h"
#include "model/CRegionMan.h"
#include "model/CSelectionMan.h"
#include "model/CSurfaceMan.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"

#include <cstdio>
#include <vector>
#include <dirent.h>
#include <unistd.h>

#include <wx/config.h>

wxIMPLEMENT_DYNAMIC_CLASS(CKeltDoc, wxDocument);

namespace {

bool yes(const std::string &value) { return value == "yes" || value == "Yes" || value == "YES"; }

}  // namespace

CKeltDoc::CKeltDoc() {
  NlibInterfaceInit();
  // The model database with the layer list, then the coordinate systems in the CS colour.
  db_ = std::make_unique<MDataBase>();
  layers_ = std::make_unique<CLayerList>();
  db_->SetLayers(layers_.get());
  const uint8_t worldColor[3] = {uint8_t(settings_.csColor & 0xFF), uint8_t((settings_.csColor >> 8) & 0xFF),
                                 uint8_t((settings_.csColor >> 16) & 0xFF)};
  csys_ = std::make_unique<CCsysList>(worldColor);
  stockUndoPath_ = AppTempFolder() + "ZQStockUndo";
  // The command targets, then the construction plane and the history.
  selectionUi_ = std::make_unique<AppSelectionUi>(this);
  selection_ = std::make_unique<CSelectionMan>(settings_.modelUnits != 1, selectionUi_.get());
  tools_ = std::make_unique<CToolMan>();
  planes_ = std::make_unique<CPlaneMan>(true);
  history_ = std::make_unique<CCommandHistory>();
  history_->SetDataBase(db_.get());
  LoadFeedsSpeedsTable(0);
  DocDefaultPostViewer(&settings_.postViewer);
  ReadSettings(nullptr);

  context_.db = db_.get();
  context_.plane = &planes_->m_current;
  context_.history = history_.get();
  context_.selection = selection_.get();
  context_.millimetre = settings_.modelUnits == 1;
  context_.resourceString = [](int id) { return AppString(id); };
  historyTarget_ = std::make_unique<CHistoryCmdTarget>(&context_);
  measureTarget_ = std::make_unique<CMeasureCmdTarget>(&context_);
  csysColor_[0] = uint8_t(settings_.csColor & 0xFF);
  csysColor_[1] = uint8_t((settings_.csColor >> 8) & 0xFF);
  csysColor_[2] = uint8_t((settings_.csColor >> 16) & 0xFF);
  context_.csys = csys_.get();
  context_.csysColor = csysColor_;
  // No transform pages yet: the transforms run in command-bar steps.
  editTarget_ = std::make_unique<CEditCmdTarget>(&context_, nullptr);
  registry_ = std::make_unique<CCommandRegistry>();
  context_.commands = registry_.get();
  targetDocument_ = std::make_unique<CDocTargetDocument>(this);
  regionTarget_ = std::make_unique<CRegionMan>(&context_, targetDocument_.get());
  surfaceTarget_ = std::make_unique<CSurfaceMan>(&context_, targetDocument_.get());
  mopDocument_ = std::make_unique<DocOperations>(this);
  mopSheets_ = std::make_unique<AppMopSheets>();
  RegisterHoleSheets(mopSheets_.get());
  auto generators = std::make_unique<ManagerGenerators>();
  ManagerGenerators *managerGenerators = generators.get();
  mopDrivers_ = std::move(generators);
  mopMan_ = std::make_unique<CMopMan>(mopDocument_.get(), mopSheets_.get(), mopDrivers_.get());
  mopDocument_->SetManager(mopMan_.get());
  turning_ = std::make_unique<DocTurning>(this, mopDocument_.get(), mopSheets_.get(), mopMan_.get(), managerGenerators);
  stockHost_ = std::make_unique<DocStockBridge>(this);
  appStockDialogs_ = std::make_unique<AppStockDialogs>();
  stockCommands_ = std::make_unique<DocStock>(stockHost_.get(), appStockDialogs_.get());
  simulation_ = std::make_unique<DocSimulation>(stockHost_.get(), stockCommands_.get());
  stockTarget_ = std::make_unique<DocStockCommands>(stockCommands_.get(), simulation_.get());
  commands_ = std::make_unique<DocCommands>(this);
  commands_->BindTo(this);
}

void CKeltDoc::SetStockDialogs(StockDialogs *dialogs) { stockCommands_->SetDialogs(dialogs); }

CKeltDoc::~CKeltDoc() {
  alive_.reset();
  WriteSettings(nullptr);
  // The stock snapshots written since start.
  const std::string &temp = AppTempFolder();
  if (!temp.empty()) {
    if (DIR *dir = ::opendir(temp.c_str())) {
      std::vector<std::string> doomed;
      while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() >= 6 && name.compare(0, 2, "SD") == 0 && name.compare(name.size() - 4, 4, ".sds") == 0) {
          doomed.push_back(temp + name);
        }
      }
      ::closedir(dir);
      for (const std::string &p : doomed) ::unlink(p.c_str());
    }
  }
}

bool CKeltDoc::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  savedChangeStamp_ = -1;
  return true;
}

bool CKeltDoc::OnOpenDocument(const wxString &path) {
  // The loaders of the part file and the import formats plug in here; until then the file is
  // reported as not loaded and the part stays empty.
  partPath_ = path.utf8_string();
  ShowErrorCode(-56);
  return false;
}

void CKeltDoc::ReadSettings(SettingsProfile *profile) {
  WxSettingsProfile programProfile(wxConfigBase::Get(false));
  SettingsProfile *p = profile ? profile : &programProfile;
  DocSettingsRead(p, &settings_);
  DocSettingsReadFeeds(p, &ActiveFeeds());
}

void CKeltDoc::WriteSettings(SettingsProfile *profile) const {
  WxSettingsProfile programProfile(wxConfigBase::Get(false));
  SettingsProfile *p = profile ? profile : &programProfile;
  DocSettingsWrite(p, settings_, defaultFeeds_[settings_.modelUnits == 1 ? 1 : 0]);
}

int CKeltDoc::LoadFeedsSpeedsTable(int unitSystem) {
  feedsTablePath_ = AppFeedsTablePath(AppProgramFolder(), unitSystem);
  if (feedsTablePath_.empty()) {
    feedsTableUnits_ = -1;
    return 0;
  }
  feedsTableUnits_ = unitSystem == 1 ? 1 : 0;
  // The table's reader fills both default feeds blocks; until it comes they start empty.
  defaultFeeds_[0] = DocFeeds{};
  defaultFeeds_[1] = DocFeeds{};
  return 1;
}

int CKeltDoc::RegisterCommandTargets(const std::function<int(wxEvtHandler *)> &add) {
  const std::weak_ptr<const void> token = alive_;
  add(new ModelCommandTarget<CSelectionMan>(selection_.get(), token));
  add(new ModelCommandTarget<CToolMan>(tools_.get(), token));
  add(new ModelCommandTarget<CPlaneMan>(planes_.get(), token));
  add(new ModelCommandTarget<CHistoryCmdTarget>(historyTarget_.get(), token));
  add(new ModelCommandTarget<CMeasureCmdTarget>(measureTarget_.get(), token));
  add(new ModelCommandTarget<CEditCmdTarget>(editTarget_.get(), token));
  add(new ModelCommandTarget<CRegionMan>(regionTarget_.get(), token));
  add(new ModelCommandTarget<CSurfaceMan>(surfaceTarget_.get(), token));
  add(new ModelCommandTarget<DocStockCommands>(stockTarget_.get(), token));
  add(new ModelCommandTarget<CMopMan>(mopMan_.get(), token));
  add(new ModelCommandTarget<CTurnMan>(turning_->Turning(), token));
  add(new ModelCommandTarget<CDrillMan>(turning_->Drilling(), token));
  add(new ModelCommandTarget<CTurnDrillMan>(turning_->TurnDrilling(), token));
  return 13;
}

void CKeltDoc::OnSheetGenerate(MopRequest *request) {
  ++sheetRequests_;
  if (mopMan_ && request) mopMan_->OnSheetGenerate(request);
}

void CKeltDoc::OnSheetSave(MopRequest *request) {
  ++sheetRequests_;
  if (mopMan_ && request) mopMan_->OnSheetSave(request);
}

int CKeltDoc::RunBatchJob(const std::string &parameterFile) {
  WriteLogLine(("Starting batch job " + parameterFile).c_str());
  if (::access(parameterFile.c_str(), R_OK) != 0) {
    WriteLogLine("Ending batch job: parameter file not found");
    return -8;
  }
  JobParamsLoad(parameterFile.c_str());
  std::string value;
  for (const char *key : {"PartFileName", "RegionsFileName", "KnowledgeBaseName", "ToolLibraryName"}) {
    if (JobParamsGetString("InputFiles", key, &value)) WriteLogLine((std::string(key) + " " + value).c_str());
  }
  const bool deleteControl = JobParamsGetString("InputFiles", "ControlFileDelete", &value) && yes(value);
  JobParamsRelease();
  if (deleteControl) std::remove(parameterFile.c_str());
  WriteLogLine("Ending batch job");
  return 0;
}
