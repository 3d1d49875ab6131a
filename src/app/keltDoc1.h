#pragma once
// The one document of the program: the open part and the user's working environment (settings
// read at construction, written at destruction), the model with its layers and coordinate systems,
// and the command targets that work on them.

#include "app/DocSettings.h"
#include "model/CInteractiveCommand.h"

#include <functional>
#include <memory>
#include <string>

#include <wx/docview.h>

class SettingsProfile;
struct MopRequest;
class MDataBase;
class CLayerList;
class CCsysList;
class CSelectionMan;
class SelectionUi;
class CToolMan;
class CPlaneMan;
class CCommandHistory;
class CHistoryCmdTarget;
class CMeasureCmdTarget;
class CEditCmdTarget;
class CCommandRegistry;
class CDocTargetDocument;
class CRegionMan;
class CSurfaceMan;
class CMopMan;
class DocOperations;
class DocTurning;
class MopSheets;
class AppMopSheets;
class MopDrivers;
class wxEvtHandler;
class wxView;
class CKeltView;
class PartViewBody;
class DocStock;
class DocSimulation;
class DocStockBridge;
class StockDialogs;
class DocStockCommands;
class DocCommands;

class CKeltDoc : public wxDocument {
public:
  CKeltDoc();
  ~CKeltDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString &path) override;

  // Reads the settings from the profile (the program's wxConfig when null); the document's
  // constructor does this with the program's profile.
  void ReadSettings(SettingsProfile *profile);
  void WriteSettings(SettingsProfile *profile) const;

  // Loads the feeds and speeds table of the unit system; 1 when one was found.
  int LoadFeedsSpeedsTable(int unitSystem);
  int GetSimulationStepCount() const { return DocSimulationStepCount(settings_); }
  double GetPartTopZ() const { return 0.0; }   // the model is empty until parts load

  // The modeless sheets' requests (sent through the frame); the operation managers take them.
  virtual void OnSheetGenerate(MopRequest *request);
  virtual void OnSheetSave(MopRequest *request);
  // The batch job of a parameter file; returns its status.
  virtual int RunBatchJob(const std::string &parameterFile);

  DocSettings &Settings() { return settings_; }
  const DocSettings &Settings() const { return settings_; }
  DocFeeds &ActiveFeeds() { return defaultFeeds_[settings_.modelUnits == 1 ? 1 : 0]; }
  MDataBase *DataBase() const { return db_.get(); }
  CLayerList *Layers() const { return layers_.get(); }
  CCsysList *CoordinateSystems() const { return csys_.get(); }
  CSelectionMan *SelectionManager() const { return selection_.get(); }
  CToolMan *ToolManager() const { return tools_.get(); }
  CPlaneMan *PlaneManager() const { return planes_.get(); }
  CCommandHistory *History() const { return history_.get(); }
  // The operation manager: the operation list, the default blocks and the operation commands.
  CMopMan *OperationManager() const { return mopMan_.get(); }
  // The operation sheets: commands register the factories of their modeless sheets here.
  AppMopSheets *OperationSheets() const { return mopSheets_.get(); }
  // The document side the manager reaches (active operation, selection, hint 25's insertion).
  DocOperations *OperationDocument() const { return mopDocument_.get(); }
  DocTurning *Turning() const { return turning_.get(); }
  CommandContext *Context() { return &context_; }
  CEditCmdTarget *EditTarget() const { return editTarget_.get(); }
  // The factories of the interactive commands the command targets start by id.
  CCommandRegistry *CommandRegistry() const { return registry_.get(); }
  CRegionMan *RegionManager() const { return regionTarget_.get(); }
  // The stock with its simulation model, and the active operation with the simulation runs.
  DocStock *StockCommands() const { return stockCommands_.get(); }
  DocSimulation *Simulation() const { return simulation_.get(); }
  // The stock and simulation dialogs (null: the commands that need one do nothing).
  void SetStockDialogs(StockDialogs *dialogs);
  // Posting, outside programs, units, tolerances, clearances, preferences and feeds.
  DocCommands *Commands() const { return commands_.get(); }

  // Hands the routing adapters of the document's command targets to `add` (the frame's
  // registration), in creation order: selection, tools, construction plane, history, measure,
  // edit and transform, regions, surfaces, stock and simulation, operations.
  // The adapters pass every command on once the document is gone. Returns their number.
  int RegisterCommandTargets(const std::function<int(wxEvtHandler *)> &add);
  const std::string &StockUndoPath() const { return stockUndoPath_; }
  const std::string &FeedsTablePath() const { return feedsTablePath_; }
  int FeedsTableUnits() const { return feedsTableUnits_; }
  int SheetRequests() const { return sheetRequests_; }

  // Update hints to the views (DocViewHints.cpp). Views other than `sender` get the hint; a
  // viewport handed with hint 6 belongs to the view that takes it, and is freed when none does.
  void UpdateViews(int hint, void *data = nullptr, wxView *sender = nullptr);
  // The document's OpenGL view; null when it has none.
  CKeltView *KeltView() const;
  // The part file's view section: the view's camera to write (null without a view), a fresh
  // body for a read, and a read body handed to the view with hint 6 (null: the view fits).
  const PartViewBody *ViewSection() const;
  static std::unique_ptr<PartViewBody> NewViewSection();
  void ApplyViewSection(std::unique_ptr<PartViewBody> body);

private:
  DocSettings settings_;
  DocFeeds defaultFeeds_[2];
  // Destroyed in reverse: the history frees its commands while the model and the layers the
  // model refers to still stand.
  std::unique_ptr<CLayerList> layers_;
  std::unique_ptr<MDataBase> db_;
  std::unique_ptr<CCsysList> csys_;
  std::unique_ptr<SelectionUi> selectionUi_;   // outlives the selection target that calls it
  std::unique_ptr<CSelectionMan> selection_;
  std::unique_ptr<CToolMan> tools_;
  std::unique_ptr<CPlaneMan> planes_;
  std::unique_ptr<CCommandHistory> history_;
  CommandContext context_;
  std::unique_ptr<CHistoryCmdTarget> historyTarget_;
  std::unique_ptr<CMeasureCmdTarget> measureTarget_;
  std::unique_ptr<CEditCmdTarget> editTarget_;
  uint8_t csysColor_[3] = {255, 255, 0};   // new coordinate systems (the CSColor setting)
  std::unique_ptr<CCommandRegistry> registry_;
  std::unique_ptr<CDocTargetDocument> targetDocument_;
  std::unique_ptr<CRegionMan> regionTarget_;
  std::unique_ptr<CSurfaceMan> surfaceTarget_;
  // The operation manager and what it reaches (the manager goes first).
  std::unique_ptr<DocOperations> mopDocument_;
  std::unique_ptr<AppMopSheets> mopSheets_;
  std::unique_ptr<MopDrivers> mopDrivers_;
  std::unique_ptr<CMopMan> mopMan_;
  std::unique_ptr<DocTurning> turning_;   // the turning and hole managers
  // Stock and simulation (they go before the manager whose operations they step).
  std::unique_ptr<DocStockBridge> stockHost_;
  std::unique_ptr<DocStock> stockCommands_;
  std::unique_ptr<DocSimulation> simulation_;
  std::unique_ptr<DocStockCommands> stockTarget_;
  std::unique_ptr<StockDialogs> appStockDialogs_;
  std::unique_ptr<DocCommands> commands_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);   // the routing adapters' token
  int savedChangeStamp_ = -1;
  int overwriteGeometry_ = 1, overwriteOperations_ = 1;
  std::string partPath_;
  std::string stockUndoPath_;
  std::string feedsTablePath_;
  int feedsTableUnits_ = -1;
  int nextToolNumber_ = 1;
  int sheetRequests_ = 0;

  wxDECLARE_DYNAMIC_CLASS(CKeltDoc);
};
