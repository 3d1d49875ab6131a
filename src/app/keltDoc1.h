#pragma once
// The one document of the program: the open part and the user's working environment (settings
// read at construction, written at destruction), the model with its layers and coordinate systems,
// and the command targets that work on them.

#include "app/DocSettings.h"
#include "machining/Machine.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "model/CInteractiveCommand.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>

class SettingsProfile;
struct MopRequest;
struct ClearancePlane;
class MDataBase;
class CLayerList;
class CCsysList;
class CSelectionMan;
class SelectionUi;
class CToolMan;
class CFeedsSpeedsTable;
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
class DocToolpathEditor;
class FrameToolpathEditor;
class StockDialogs;
class DocStockCommands;
class DocCommands;
class DocToolHost;
struct DocFileChoice;
struct GeomSet;
struct CurveSet;
struct PtrArray;
struct Stock;
struct ToolRef;
struct Mop;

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
  // The tool dialogs of the model's tool commands.
  DocToolHost *ToolHost() const { return toolHost_.get(); }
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
  // The toolpath editor glue (command 32891, the bar's relays, edits of the active toolpath).
  DocToolpathEditor *ToolpathEditor() const { return toolpathEditor_.get(); }
  // The stock and simulation dialogs (null: the commands that need one do nothing).
  void SetStockDialogs(StockDialogs *dialogs);
  // Posting, outside programs, units, tolerances, clearances, preferences and feeds.
  DocCommands *Commands() const { return commands_.get(); }
  // The turning clearance sheet on up to three records (null: no page), and on a face record
  // alone. 1 when a record changed (hint 54 sent), 0 when none did, -1 on Cancel.
  int EditTurnClearance(ClearancePlane *od, ClearancePlane *id, ClearancePlane *face);
  int EditTurnFaceClearance(ClearancePlane *face);

  // Hands the routing adapters of the document's command targets to `add` (the frame's
  // registration), in creation order: selection, tools, construction plane, history, measure,
  // edit and transform, regions, surfaces, stock and simulation, operations.
  // The adapters pass every command on once the document is gone. Returns their number.
  int RegisterCommandTargets(const std::function<int(wxEvtHandler *)> &add);
  const std::string &StockUndoPath() const { return stockUndoPath_; }
  const std::string &FeedsTablePath() const { return feedsTablePath_; }
  int FeedsTableUnits() const { return feedsTableUnits_; }
  // The feeds and speeds table read by the last load; null without a usable one.
  const CFeedsSpeedsTable *FeedsTable() const { return feedsTable_.get(); }
  const DocFeeds &DefaultFeeds(int unitSystem) const { return defaultFeeds_[unitSystem == 1 ? 1 : 0]; }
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

  // New, open by extension, save and the knowledge base (keltDocFiles.cpp). Loaders return 0 when
  // the part came in, else the status they showed; nothing changes on a failure.
  bool OnCloseDocument() override;
  bool IsModified() const override;
  bool OnSaveModified() override;
  int OpenFileByExtension(const std::string &path, int addToRecent);
  int OpenWithLoader(int loader, const std::string &path);
  int OpenNativePart(const std::string &path);
  int OpenSTL(const std::string &path);
  int OpenRAW(const std::string &path);
  int OpenVRML(const std::string &path);
  int OpenIGES(const std::string &path, const char *kind);
  int OpenSTEP(const std::string &path);
  int Open3DM(const std::string &path);
  int Open3DMMeshes(const std::string &path);
  int OpenDXFDWG(const std::string &path);
  // The finishing steps; the InUnits and part-file forms return 1 when they stopped on a unit
  // mismatch. The sets' objects and the lists' objects are taken; the caller frees the rest.
  void AddImportedGeometry(const std::string &path, GeomSet *geometry, CurveSet *curves, PtrArray *meshAttributes,
                           PtrArray *curveAttributes, PtrArray *layers);
  int AddImportedGeometryInUnits(int units, const std::string &path, GeomSet *geometry, CurveSet *curves,
                                 PtrArray *meshAttributes, PtrArray *curveAttributes, PtrArray *layers);
  int AddPartFileGeometry(int units, const std::string &path, ObjectList *curves, ObjectList *surfaces,
                          LayerVector *layers);
  void MergeImportedSets(int overwriteGeometry, int overwriteOperations, const std::string &path, GeomSet *geometry,
                         CurveSet *curves, PtrArray *meshAttributes, PtrArray *curveAttributes, PtrArray *layers);
  void MergeImportedObjects(int overwriteGeometry, int overwriteOperations, const std::string &path,
                            ObjectList *surfaces, ObjectList *curves, LayerVector *layers);
  void CreateLevelLayers(PtrArray *curveAttributes, PtrArray *surfaceAttributes, PtrArray *layers);
  void CreateLevelLayersForList(PtrArray *curveAttributes, PtrArray *surfaceAttributes, PtrArray *layers);
  static void CopyNames(char *first, char *second, const char *source, std::size_t size);
  static void FreeImportLists(PtrArray *first, PtrArray *second, PtrArray *layers);
  void ResetPart(int dropTools);
  int SaveIfModified();
  int GetLatestChangeStamp() const;
  // 0, or the status shown (-17): the old file stays and the part keeps its path and stamp.
  int SavePart(const std::string &path);
  void OnNewPartFile();
  void OnOpenPartFile();
  void OnSavePartFile();
  void OnSaveAs();
  void OnSaveKnowledgeBase();
  void OnLoadKnowledgeBase();
  int SaveKnowledgeBaseFile(const std::string &path);
  int LoadKnowledgeBaseFile(const std::string &path);
  void OnLoadBrixJob();
  int LoadBrixJob(const std::string &path);
  void OnSetPostFolder();
  // Units 0 inch, 1 millimetre: the model's unit system changes and the part is reset.
  void SetModelUnits(int units);
  void FreeStock();

  const std::string &PartPath() const { return partPath_; }
  const std::string &PartName() const { return partName_; }
  int SavedChangeStamp() const { return savedChangeStamp_; }
  int OverwriteGeometry() const { return overwriteGeometry_; }
  int OverwriteOperations() const { return overwriteOperations_; }
  void SetOverwriteFlags(int geometry, int operations) {
    overwriteGeometry_ = geometry;
    overwriteOperations_ = operations;
  }
  // The stock (the stock commands own it).
  Stock *PartStock() const;
  MachineDef &Machine() { return machine_; }
  // What the user is asked: a message box (answers with the wx id), a file dialog (false on
  // Cancel), the folder chooser (false on Cancel). Tests put fakes here.
  std::function<int(const std::string &text, long style)> messageBox;
  std::function<bool(DocFileChoice *choice)> chooseFile;
  std::function<bool(const std::string &start, std::string *folder)> chooseFolder;
  // The Brix job's runner (the importer's, unless a test replaces it).
  std::function<int(const char *path, GeomSet **part, TraceList *regions, Stock **stock, ToolRef **tool, Mop **mop)>
      brixRunner;
  // Paths added to the recent-file list (also kept without a document manager).
  const std::vector<std::string> &RecentFiles() const { return recentFiles_; }

private:
  void AddToRecent(const std::string &path);
  int Open3DMFile(const std::string &path, bool meshes);
  void TakePartName(const std::string &path);
  void AskUnitsBySize();
  int StartImportMerge(int units);
  void FinishImportMerge(int units, const std::string &path);
  int Ask(int stringId, long style, const std::string &argument = std::string());
  bool ChooseSaveFile(const char *extension, const std::string &name, const char *filter, const std::string &folder,
                      std::string *path);
  void BindFileCommands();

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
  std::unique_ptr<FrameToolpathEditor> frameToolpathEditor_;
  std::unique_ptr<DocToolpathEditor> toolpathEditor_;
  std::unique_ptr<StockDialogs> appStockDialogs_;
  std::unique_ptr<DocCommands> commands_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);   // the routing adapters' token
  int savedChangeStamp_ = -1;
  int overwriteGeometry_ = 1, overwriteOperations_ = 1;
  std::string partPath_;
  std::string stockUndoPath_;
  std::string feedsTablePath_;
  int feedsTableUnits_ = -1;
  std::unique_ptr<CFeedsSpeedsTable> feedsTable_;
  int nextToolNumber_ = 1;
  int sheetRequests_ = 0;
  std::string partName_;
  MachineDef machine_{};
  std::vector<std::string> recentFiles_;
  bool recentAllowed_ = true;
  std::unique_ptr<DocToolHost> toolHost_;   // the tool dialogs; goes first
  int lastSaveAnswer_ = 0;      // the last answer to "Save changes to %1?"   // the finishing steps add to the recent list

  wxDECLARE_DYNAMIC_CLASS(CKeltDoc);
};
