#pragma once
// The operation manager of the milling side: the command pattern of every operation command
// (checks, sheet, new defaults, operation, toolpath, output settings), the default parameter
// blocks of every milling type for both unit modes, the modeless sheets' Generate and Save
// requests, editing, regenerating and simulating by type, and the operation list with its
// part-file section.
//
// It reaches the document, the sheets and the drivers through MopServices.h. Headless use is
// its normal use: the window layer wires the services to the real document and sheets.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "machining/mop.h"
#include "managers/MillBlocks.h"
#include "managers/MopRequest.h"
#include "managers/MopServices.h"
#include "model/CFileMan.h"

struct Proj;

// Command ids of the milling commands that this file names.
enum : int {
  CMD_PARALLEL_FINISHING = 32804,
  CMD_PLUNGE_REROUGHING = 33114,
  CMD_SET_MCS = 33192,
  CMD_SET_TURNING_MACHINE_ZERO = 33337,
  CMD_FACING_25 = 32983,
  CMD_POCKETING_25 = 32942,
  CMD_ADVANCED_POCKETING = 33185,
  CMD_PROFILING_25 = 32952,
  CMD_ADVANCED_PROFILING = 33191,
  CMD_REMACHINING = 33149,
  CMD_ENGRAVING = 32981,
  CMD_HOLE_POCKETING = 62311,
  CMD_THREAD_MILLING = 33147,
  CMD_REVERSE_POST = 33019,
  CMD_ROTATE_TABLE = 33050,
  CMD_FOURTH_AXIS_PARALLEL = 33069,
  CMD_FOURTH_AXIS_ENGRAVING = 33070,
  CMD_SETUP_TURNING_MACHINE = 33333,
  CMD_25_AXIS_METHODS = 32987,
  CMD_4TH_AXIS_METHODS = 33068,
  CMD_MACHINING_METHODS = 32986,
  CMD_METHODS_SPARE = 33989,
  CMD_EDIT_OPERATION_INFO = 31244,
};

// The groups of default blocks, in the order the manager holds them.
enum MopDefaultGroup : int {
  MOP_GROUP_HORIZONTAL_ROUGHING,
  MOP_GROUP_PLUNGE_ROUGHING,
  MOP_GROUP_PARALLEL_FINISHING,
  MOP_GROUP_HORIZONTAL_FINISHING,
  MOP_GROUP_PENCIL_TRACING,
  MOP_GROUP_PLATEAU,
  MOP_GROUP_PARALLEL_HILL,
  MOP_GROUP_VALLEY_REMACHINING,
  MOP_GROUP_RADIAL,
  MOP_GROUP_SPIRAL,
  MOP_GROUP_CURVE,
  MOP_GROUP_BETWEEN_CURVES,
  MOP_GROUP_ENGRAVING,
  MOP_GROUP_REVERSE_POST,
  MOP_GROUP_POCKETING,
  MOP_GROUP_FACING,
  MOP_GROUP_PROFILING,
  MOP_GROUP_REMACHINING,
  MOP_GROUP_ADVANCED_POCKETING,
  MOP_GROUP_HOLE_POCKETING,
  MOP_GROUP_THREAD_MILLING,
  MOP_GROUP_FOURTH_AXIS_PARALLEL,
  MOP_GROUP_FOURTH_AXIS_ENGRAVING,
  MOP_GROUP_COUNT
};

struct MopDefaultBlocks {
  MillCutParams cut[2];
  MillEngRetParams engRet[2];
};

// One entry of the command table.
struct MopCommandEntry {
  int commandId;
  const char *prompt;   // the command's prompt string: first line, line break, default name
  int type;             // -1: the handler sets it
};

class CMopMan : public PartOperationsBody {
public:
  // A manager without document serves no commands: no list, zero-filled blocks.
  CMopMan();
  CMopMan(MopDocument *doc, MopSheets *sheets, MopDrivers *drivers);
  ~CMopMan() override;
  CMopMan(const CMopMan &) = delete;
  CMopMan &operator=(const CMopMan &) = delete;

  // Command table.
  static int GetOperationType(int commandId);
  static void GetCommandDefaultName(int commandId, char *out, size_t outSize);
  // The default name behind the first line break of a prompt, "*****" without one.
  static void DefaultNameOfPrompt(const char *prompt, char *out, size_t outSize);
  static const MopCommandEntry *CommandTable(int *count);
  void FormatOperationLabel(char *partName, size_t size) const;

  // Default blocks.
  void InitDefaultParameters();
  static void SetEntryExitDefaults(int unit, MillEngRetParams *block);
  void InitHolePocketingDefaults();
  void InitThreadMillingDefaults();
  MopDefaultBlocks &Defaults(int group) { return defaults_[group]; }
  // The cut and engage/retract blocks a type starts from (null for types without milling blocks).
  MillCutParams *DefaultCut(int type, int unit);
  MillEngRetParams *DefaultEngRet(int type, int unit);
  double StepValue(int unit) const { return stepValue_[unit == 1 ? 1 : 0]; }
  const RotateTableParams &DefaultRotateTable(int unit) const { return rotateTable_[unit == 1 ? 1 : 0]; }

  // Parallel Finishing through the whole pattern.
  void OnParallelFinishing();
  int CreateParallelFinishing(MillCutParams *cut, MillEngRetParams *engRet, ClearancePlane *clearance,
                              MopFeeds *feeds, MopRegionList *regions, Mop **op, int *generated);
  int GenerateParallelFinishing(Mop *op);

  // The 2 1/2-axis, hole, thread, engraving, reverse-post, rotate-table and 4th-axis commands:
  // handlers, creates (1 when a modeless sheet opened, 0 done, -2 a refused check, -20 a
  // cancelled sheet, else a shown status) and generators.
  void On25AxisFacing();
  void On25AxisPocketing();
  void OnAdvancedPocketing();
  void On25AxisProfiling();
  void OnAdvancedProfiling();
  void OnReMachineWithSmallerTool();
  void OnEngraving();
  void OnHolePocketing();
  void OnThreadMilling();
  void OnReversePost();
  void OnRotateTable();
  void On4thAxisParallelFinishing();
  void On4thAxisEngraving();
  int CreateModalMilling(int commandId, MillCutParams *cut, MillEngRetParams *engRet, ClearancePlane *clearance,
                         MopFeeds *feeds, MopRegionList *regions, Mop **op, int *generated);
  int CreateRotateTable(RotateTableParams *block, Mop **op, int *generated);
  // The generator of the types above (op's own blocks); 0 or the shown status.
  int GenerateMilling(Mop *op);
  int GenerateRotateTable(Mop *op);
  // Fills the machine's rotary set-up on first use, else checks it; 0 to go on, -2 declined.
  int CheckRotarySetup(int checkCentre);
  // The not-X-axis flag of the rotary set-up.
  int RotaryAxisFlag();

  // Set-up commands, method menus, operation properties and toolpath edits.
  void OnSetMCS();
  void OnSetTurningMachineZero();
  int CreateSetMCS(const PlaneFrame &frame, Mop **op);
  int CreateSetTurningMachineZero(const PlaneFrame &frame, Mop **op);
  int GenerateMCS(Mop *op);
  void OnSetupTurningMachine();
  void On25AxisMachiningMethods();
  void On4thAxisMethods();
  static const MopMenuItem *MethodsMenu(int menuId, int *count);
  // Commands 32986 and 33989 do nothing.
  void OnMachiningMethods() {}
  // The update handlers of the commands of this manager's 2 1/2-axis, 4th-axis and set-up
  // commands: operation commands and the method menus need "not busy" and geometry in the model,
  // the set-up commands only "not busy"; a command without an update handler is always enabled.
  bool IsCommandEnabled(int commandId);
  // The routing of the commands above: false for an id the manager does not take.
  bool OnCommand(int commandId);
  bool OnUpdate(int commandId, bool *enabled);
  void OnEditOperationInfo();
  void *ActivateOperationToolpath(Mop *op);
  int ApplyToolpathEdit(Mop *op, Ring *picked, ClsList *cls);
  int ApplyToolpathEditRange(void *editor, Ring *picked, ClsList *cls, int absolute, double offset, double value);
  // The linking height of toolpath edits for the operation's clearance plane.
  double ToolpathEditClearance(const Mop *op);

  // A modeless sheet for a milling command (type from the command table): checks, request, sheet.
  // 1 when the sheet is open, else the failure (shown).
  int CreateModelessMilling(int commandId, MillCutParams *cut, MillEngRetParams *engRet, ClearancePlane *clearance,
                            MopFeeds *feeds, MopRegionList *regions, Mop *edited, int *generated);
  // A sheet closes when it sends Generate or Save; a request this manager built is freed once
  // handled.
  void OnSheetGenerate(MopRequest *request);
  void OnSheetSave(MopRequest *request);
  // The requests of the sheets this manager opened and that are still open.
  int OpenRequestCount() const { return static_cast<int>(requests_.size()); }
  // A request that another manager built for a sheet: freed here once handled or closed.
  void AdoptRequest(MopRequest *request) { requests_.push_back(request); }
  // The other managers' parts of the pattern: naming a lathe hole operation on Generate, and
  // opening the sheet of an operation type this manager does not edit itself.
  void SetCycleNamer(std::function<void(const MopRequest *, char *, size_t)> namer) { cycleNamer_ = std::move(namer); }
  void SetOtherEditor(std::function<int(Mop **)> editor) { otherEditor_ = std::move(editor); }
  // Closes every modeless sheet this manager opened and frees their requests (the document calls
  // it when the tools are reset; a reset of the part or of the list does it here).
  void CloseSheets();

  void EditOperation(Mop **op);
  int GenerateOperation(Mop *op);
  void RegenerateActiveOperation();
  void RegenerateOperations(const std::vector<Mop *> &list);
  void SimulateOperations(const std::vector<Mop *> &list);
  int ApplyOutputSettings(Mop *op);

  int PreparePartInMCS(Mop *op, GeomSet *part, TraceList regions, GeomSet **outPart, TraceList *outRegions,
                       ClsList *cls, int *transformed);
  void FreePartInMCS(int transformed, GeomSet **part, TraceList *regions);
  static void LoadEntryExitPages(const MillEngRetParams &engRet, EntryExitPageValues *pages);
  static void StoreEntryExitPages(const EntryExitPageValues &pages, MillEngRetParams *engRet);

  // The operation list.
  MopList *Operations() const { return operations_; }
  std::vector<Mop *> OperationVector() const;
  bool ContainsOperation(const Mop *op) const;
  void AddOperation(Mop *op);
  void InsertOperationFirst(Mop *op);
  int InsertOperationAfter(Mop *after, Mop *op);
  void RemoveOperation(Mop *op);
  static void FreeOperationList(int all, MopList *list);
  void ClearOperations();
  void ReplaceOperationList(MopList **other);
  void AppendOperationList(MopList **other);
  void ResetOperations();
  void ClearForNewPart(int resetList);
  void FreeWorkData();
  Mop *FindPreviousOperation();
  Mop *FindPreviousMachiningOperation(const Mop *op) const;
  int GetLatestChangeStamp() const;
  void ResetSimulationStates();
  int IsToolInUse(const MopList *list, const ToolRef *tool) const;
  static int IsRegionInUse(const MopList *list, const Trace *region);
  int ReplaceRegionInOperations(const Trace *oldRegion, Trace *newRegion);
  int RemoveRegionFromOperations(const Trace *region);
  void UpgradeOperations(MopList *list) const;

  // The operations section. The tool and curve tables come from the document.
  int WriteOperations(SafeWriter *w, int withToolpath) const override;
  int ReadOperations(BinReader *r, int withToolpath, const ToolVector &tools, const ObjectList &curves,
                     const int *types, int typeCount, MopList **out) const override;
  void SetOperationsUnits(MopList *list) const override { UpgradeOperations(list); }
  // The same reader over plain tables (the tools in section order, the traces of the curves).
  int ReadOperationsFrom(BinReader *r, int withToolpath, const std::vector<ToolRef *> &tools,
                         const std::vector<Trace *> &curves, const int *types, int typeCount, MopList **out) const;

  ClsList *WorkCls() const { return workCls_; }

private:
  int Guard(const std::function<int()> &body);
  int CheckMillingInputs(bool needStock);
  int CheckToolAndRegions(bool millTool, bool regions, MopRegionList *list);
  void RunMemberHandler(int commandId);
  int CreateCoordSystem(int commandId, const PlaneFrame &frame, Mop **op);
  int RunMillingDriver(Mop *op, int type, const char *name, ToolRef *tool, MillCutParams *cut,
                       MillEngRetParams *engRet, const ClearancePlane *clearance, MopRegionList *regions,
                       ClsList **cls);
  void FillModalPages(int commandId, const MillCutParams *cut, const MillEngRetParams *engRet, MopModalPages *pages);
  void StoreModalPages(int commandId, const MopModalPages &pages, MillCutParams *cut, MillEngRetParams *engRet);
  int MakeCoordSystemOperation(Mop **out) const;
  void KeepInvariant(const Mop *op);
  int SheetRequest(MopRequest *request, bool generate);
  void FreeRequest(MopRequest *request);
  void ReleaseRequest(MopRequest *request);
  int RunParallelFinishing(Mop *op, const MillCutParams *cut, const MillEngRetParams *engRet,
                           const ClearancePlane *clearance, MopRegionList *regions, ClsList **cls);

  MopDocument *doc_ = nullptr;
  MopSheets *sheets_ = nullptr;
  MopDrivers *drivers_ = nullptr;
  MopList *operations_ = nullptr;
  Proj *proj_ = nullptr;
  double clsOrigin_[3] = {0, 0, 0};
  double clsMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ClsList *workCls_ = nullptr;
  double stepValue_[2] = {0, 0};
  MopDefaultBlocks defaults_[MOP_GROUP_COUNT]{};
  RotateTableParams rotateTable_[2]{};
  std::vector<MopRequest *> requests_;
  std::function<void(const MopRequest *, char *, size_t)> cycleNamer_;
  std::function<int(Mop **)> otherEditor_;
};

// The group whose default blocks a type's cut block (engRet false) or engage/retract block
// (engRet true) comes from; -1 for a type without milling defaults.
int mopDefaultGroupOfType(int type, bool engRet);

// The command of a 2 1/2-axis, hole, thread, engraving, reverse-post, rotate-table or 4th-axis
// type; 0 for another type.
int mopMemberCommandOfType(int type);
