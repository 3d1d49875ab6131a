/*
 * Sets up and tears down the document: the constructor creates the model database, selection,
 * history, command targets, operation manager, stock and simulation, and joins them by raw
 * pointers. Because later objects take pointers to earlier ones, the order of creation matters.
 * Many targets share context_, which borrows from the document's own members. The rest loads the
 * feeds table behind the default feeds, moves settings to and from the profile, and hands out
 * event handlers with a token that expires with the document. The destructor clears stock, history
 * and model in that order, then stores the settings.
 */
#include "app/keltDoc1.h"

#include "core/TRI.h"

#include "app/AppServices.h"
#include "app/AppStockDialogs.h"
#include "app/DocCommands.h"
#include "app/DocTargets.h"
#include "app/DocToolHost.h"
#include "app/DocTurning.h"
#include "app/DocOperations.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/DocStockBridge.h"
#include "app/DocToolpathEditor.h"
#include "app/FrameToolpathEditor.h"
#include "app/JobParams.h"
#include "app/ModelCommandTarget.h"
#include "app/SheetService.h"
#include "app/WxProfile.h"
#include "app/GuiHost.h"
#include "dialogs/FeedsSpeedsTable.h"
#include "dialogs/HoleParamsSheet.h"
#include "dialogs/TurnParamsSheet.h"
#include "dialogs/TurnSetupSheets.h"
#include "dialogs/SelectByGeomPage.h"
#include "host/host.h"
#include "import/NlibInterface.h"
#include "machining/mop.h"
#include "managers/drillman.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/CCommandHistory.h"
#include "model/CCommandRegistry.h"
#include "commands/GeometryCommand.h"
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
#include "machining/stock.h"

#include <cstdio>
#include <vector>
#include <dirent.h>
#include <unistd.h>

#include <wx/config.h>

wxIMPLEMENT_DYNAMIC_CLASS(CKeltDoc, wxDocument);

namespace {

// The default feeds block of one unit system from the table: 2 flutes, a reference diameter of
// twice the default tool length unit (0.25 in, 6 mm).
DocFeeds feedsFromTable(const CFeedsSpeedsTable &table, int unitSystem) {
  MopFeeds m;
  table.FillMopFeeds(unitSystem, unitSystem == 1 ? 12.0 : 0.5, 2, &m);
  DocFeeds f;
  f.cutFeed = m.cutFeed;
  f.plungeFeed = m.plungeFeed;
  f.approachFeed = m.approachFeed;
  f.engageFeed = m.engageFeed;
  f.retractFeed = m.retractFeed;
  f.transferFeed = m.transferFeed;
  f.departureFeed = m.departFeed;
  f.spindleSpeed = m.spindleSpeed;
  f.maxSpindleSpeed = m.maxSpindleSpeed;
  f.useRapid = m.rapidTransfer;
  f.feedPerRevolution = m.feedPerRevolution;
  f.spindleDirection = m.spindleDirection;
  return f;
}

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
  // Table and viewer defaults come before ReadSettings so that stored values are laid over them.
  // Loading the table resets both default feed blocks, so doing it afterwards would discard feeds
  // read from the profile.
  LoadFeedsSpeedsTable(0);
  DocDefaultPostViewer(&settings_.postViewer);
  ReadSettings(nullptr);

  // The targets get this context by address. The history and measure targets are constructed
  // before csys is set, and the edit target before commands is, so their constructors must not use
  // those fields.
  context_.db = db_.get();
  context_.plane = &planes_->m_current;
  context_.history = history_.get();
  context_.selection = selection_.get();
  context_.millimetre = settings_.modelUnits == 1;
  context_.resourceString = [](int id) { return AppString(id); };
  historyTarget_ = std::make_unique<CHistoryCmdTarget>(&context_);
  measureTarget_ = std::make_unique<CMeasureCmdTarget>(&context_);
  // Taken after ReadSettings, so a stored colour counts. The red byte is the lowest, and the
  // context keeps a pointer to this member array.
  csysColor_[0] = uint8_t(settings_.csColor & 0xFF);
  csysColor_[1] = uint8_t((settings_.csColor >> 8) & 0xFF);
  csysColor_[2] = uint8_t((settings_.csColor >> 16) & 0xFF);
  context_.csys = csys_.get();
  context_.csysColor = csysColor_;
  // No transform pages yet: the transforms run in command-bar steps.
  editTarget_ = std::make_unique<CEditCmdTarget>(&context_, nullptr);
  registry_ = std::make_unique<CCommandRegistry>();
  commandsRegister(registry_.get());
  context_.commands = registry_.get();
  targetDocument_ = std::make_unique<CDocTargetDocument>(this);
  regionTarget_ = std::make_unique<CRegionMan>(&context_, targetDocument_.get());
  surfaceTarget_ = std::make_unique<CSurfaceMan>(&context_, targetDocument_.get());
  mopDocument_ = std::make_unique<DocOperations>(this);
  mopSheets_ = std::make_unique<AppMopSheets>();
  RegisterHoleSheets(mopSheets_.get());
  // The active tool is looked up when a sheet asks, so a tool change after start-up is seen; a
  // tool of another kind gives null.
  RegisterTurnSheets(mopSheets_.get(), [this]() -> const TurnTool * {
    // The turning sheets offer the approaches of the active turning tool.
    const ToolRef *active = tools_ ? tools_->m_activeTool : nullptr;
    return active != nullptr && active->kind == TOOL_KIND_TURN ? static_cast<const TurnTool *>(active->tool) : nullptr;
  });
  RegisterTurnSetupSheets(mopSheets_.get(), this);
  auto generators = std::make_unique<ManagerGenerators>();
  // The plain pointer is taken before the move because DocTurning needs the concrete type below.
  // Moving the unique_ptr does not move the object, so the pointer stays good.
  ManagerGenerators *managerGenerators = generators.get();
  mopDrivers_ = std::move(generators);
  mopMan_ = std::make_unique<CMopMan>(mopDocument_.get(), mopSheets_.get(), mopDrivers_.get());
  // The document and the manager refer to each other; the manager's constructor needs the
  // document, so this link can only be made afterwards.
  mopDocument_->SetManager(mopMan_.get());
  turning_ = std::make_unique<DocTurning>(this, mopDocument_.get(), mopSheets_.get(), mopMan_.get(), managerGenerators);
  stockHost_ = std::make_unique<DocStockBridge>(this);
  appStockDialogs_ = std::make_unique<AppStockDialogs>();
  stockCommands_ = std::make_unique<DocStock>(stockHost_.get(), appStockDialogs_.get());
  simulation_ = std::make_unique<DocSimulation>(stockHost_.get(), stockCommands_.get());
  stockTarget_ = std::make_unique<DocStockCommands>(stockCommands_.get(), simulation_.get());
  frameToolpathEditor_ =
      std::make_unique<FrameToolpathEditor>(simulation_.get(), [this](int hint) { UpdateViews(hint, nullptr); });
  // The editor gets callbacks for its host and manager, which read the members at the time of the
  // call.
  toolpathEditor_ = std::make_unique<DocToolpathEditor>(
      simulation_.get(), [this]() -> ToolpathEditorHost * { return frameToolpathEditor_.get(); },
      [this] { return mopMan_.get(); }, [] { return IsBusy() != 0; });
  mopDocument_->SetToolpathEditor(toolpathEditor_.get());
  stockTarget_->SetToolpathEditor(toolpathEditor_.get());
  commands_ = std::make_unique<DocCommands>(this);
  commands_->BindTo(this);
  // Needs the units that ReadSettings may have changed.
  MachineSetDefaults(settings_.modelUnits, &machine_);
  BindFileCommands();
  toolHost_ = std::make_unique<DocToolHost>(this);
}

void CKeltDoc::SetStockDialogs(StockDialogs *dialogs) { stockCommands_->SetDialogs(dialogs); }

CKeltDoc::~CKeltDoc() {
  // Expires the tokens given out by RegisterCommandTargets before anything is taken apart, so a
  // handler that outlives the document can tell that its target is gone.
  alive_.reset();
  // The operations hold a raw pointer to the editor, so it is withdrawn before the teardown.
  mopDocument_->SetToolpathEditor(nullptr);
  FreeStock();
  // The model's objects belong to the document: the history's commands go first.
  history_->ClearDone();
  history_->ClearUndone();
  db_->Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
  // Goes to the current wxConfig, which therefore has to outlive the document; without one,
  // nothing is written.
  WriteSettings(nullptr);
  // The stock snapshots written since start.
  const std::string &temp = AppTempFolder();
  if (!temp.empty()) {
    if (DIR *dir = ::opendir(temp.c_str())) {
      // The names are collected first and deleted after closedir, because removing entries while
      // readdir runs leaves open what it returns.
      std::vector<std::string> doomed;
      while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // Matches names such as SD12.sds. The length test keeps size() - 4 from wrapping round and
        // the prefix from overlapping the ending; SD.sds is the shortest match.
        if (name.size() >= 6 && name.compare(0, 2, "SD") == 0 && name.compare(name.size() - 4, 4, ".sds") == 0) {
          // Joined without a separator, so the folder must end in a slash.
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
  // Taken only once the base class has accepted the new document; on failure the old stamp stays.
  savedChangeStamp_ = TRINextStamp();
  return true;
}

void CKeltDoc::ReadSettings(SettingsProfile *profile) {
  // With false, Get does not create a config when none is set. The wrapper then holds null and
  // reports every key as missing. It lives on the stack, so the pointer to it is good for this
  // call only.
  WxSettingsProfile programProfile(wxConfigBase::Get(false));
  SettingsProfile *p = profile ? profile : &programProfile;
  DocSettingsRead(p, &settings_);
  DocSettingsReadFeeds(p, &ActiveFeeds());
}

void CKeltDoc::WriteSettings(SettingsProfile *profile) const {
  WxSettingsProfile programProfile(wxConfigBase::Get(false));
  SettingsProfile *p = profile ? profile : &programProfile;
  // Only the feeds of the current unit system are stored: block 1 for millimetres, block 0
  // otherwise.
  DocSettingsWrite(p, settings_, defaultFeeds_[settings_.modelUnits == 1 ? 1 : 0]);
}

int CKeltDoc::LoadFeedsSpeedsTable(int unitSystem) {
  feedsTablePath_ = AppFeedsTablePath(AppProgramFolder(), unitSystem);
  // The old table and feeds are dropped before the file is tried, so after a failure there is no
  // table, the units are -1 and both feed blocks hold their initial values.
  feedsTable_.reset();
  feedsTableUnits_ = -1;
  defaultFeeds_[0] = DocFeeds{};
  defaultFeeds_[1] = DocFeeds{};
  if (feedsTablePath_.empty()) return 0;
  FILE *file = std::fopen(feedsTablePath_.c_str(), "rb");
  // A missing file is passed over silently; only one that opens but does not load brings up the
  // message.
  if (!file) return 0;
  auto table = std::make_unique<CFeedsSpeedsTable>(file);
  // The table must have read all it needs in its constructor, as the file is closed here.
  std::fclose(file);
  if (table->Status() != 0) {
    AppMessageBox(AppString(62003), wxOK | wxICON_EXCLAMATION);   // "Cannot load Feeds/Speeds File!"
    return 0;
  }
  feedsTable_ = std::move(table);
  feedsTableUnits_ = unitSystem == 1 ? 1 : 0;
  // Both blocks are filled from the one table, whichever unit system it was loaded for.
  defaultFeeds_[0] = feedsFromTable(*feedsTable_, 0);
  defaultFeeds_[1] = feedsFromTable(*feedsTable_, 1);
  return 1;
}

int CKeltDoc::RegisterCommandTargets(const std::function<int(wxEvtHandler *)> &add) {
  const std::weak_ptr<const void> token = alive_;
  // The handlers are handed over through add and not kept here. Each carries the token because it
  // points at an object the document owns.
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
  // The number of add calls above; the two must change together.
  return 13;
}

void CKeltDoc::OnSheetGenerate(MopRequest *request) {
  // Counted even when the request is null or there is no manager, in which case nothing else
  // happens.
  ++sheetRequests_;
  if (mopMan_ && request) mopMan_->OnSheetGenerate(request);
}

void CKeltDoc::OnSheetSave(MopRequest *request) {
  ++sheetRequests_;
  if (mopMan_ && request) mopMan_->OnSheetSave(request);
}
