#pragma once
// What the operation managers take from the document, the parameter sheets and the toolpath
// drivers. The window layer installs the real ones; tests install fakes. Every member has a
// harmless default so that a caller overrides only what it serves.

#include <string>
#include <vector>

#include "core/bs.h"
#include "machining/mop.h"
#include "managers/MillBlocks.h"

struct CurveSet;
struct GeomSet;
struct MillTool;
struct MopRequest;
struct Proj;
struct Stock;
struct ToolRef;

// Update hints the managers send.
enum : int {
  MOP_HINT_REDRAW = 0,
  MOP_HINT_LIST_REGENERATED = 6,
  MOP_HINT_TOOLPATH_COMING = 12,
  MOP_HINT_TOOLPATH_EDIT_COMING = 13,
  MOP_HINT_OPERATION_ADDED = 25,
  MOP_HINT_TOOL_EDITED = 50,
  MOP_HINT_TOOLPATH_EDITED = 56,
  MOP_HINT_OPERATION_CHANGED = 58,
  MOP_HINT_SIMULATED = 62,
};

// Message string ids.
enum : int {
  MOP_MSG_NO_PART = 61491,
  MOP_MSG_NO_TOOL = 61492,
  MOP_MSG_NO_STOCK = 61493,
  MOP_MSG_BUSY = 62050,
  MOP_MSG_NO_REGIONS = 62074,
  MOP_MSG_NOT_MILL_TOOL = 62216,
  MOP_MSG_OPERATION_GONE = 65001,   // a sheet's operation has left the list
  MOP_MSG_ROTARY_NOT_ON_X = 62307,  // questions of the rotary set-up (Yes/No)
  MOP_MSG_ROTARY_NOT_ON_Y = 62308,
  MOP_MSG_ROTARY_NOT_ALIGNED = 62287,
};

// The rotary set-up of the document's machine: whether it is defined, the centre and the axis.
struct RotarySetup {
  int defined;
  Point3 centre;
  Point3 axis;
};

class MopDocument {
public:
  virtual ~MopDocument() = default;
  virtual int UnitMode() { return 0; }   // 0 inch, 1 millimetre
  virtual ToolRef *ActiveTool() { return nullptr; }
  virtual void SetActiveTool(ToolRef * /*tool*/) {}
  virtual Stock *ActiveStock() { return nullptr; }
  // The current milling clearance plane and common feeds of a unit mode (never null).
  virtual ClearancePlane *CurrentClearance(int unit) { return &clearance_[unit == 1 ? 1 : 0]; }
  virtual MopFeeds *CurrentFeeds(int unit) { return &feeds_[unit == 1 ? 1 : 0]; }
  // The region set refilled from the selected curves (never null; may hold no link).
  virtual MopRegionList *SelectedRegions() { return &regions_; }
  virtual int GetSurfaceCount() { return 0; }
  // Curves and surfaces of the model together.
  virtual int GetGeometryCount() { return GetSurfaceCount(); }
  virtual GeomSet *GetPartGeom() { return nullptr; }
  virtual CurveSet *GetCurveGeom() { return nullptr; }
  // The part's box; false when there is no part.
  virtual bool GetPartBoundingBox(BBox * /*box*/) { return false; }
  // The stock's box; false when there is no stock.
  virtual bool GetStockBoundingBox(BBox * /*box*/) { return false; }
  // The separate clearance plane of 4th-axis parallel finishing (never null).
  virtual ClearancePlane *FourthAxisClearance(int unit) { return &fourthClearance_[unit == 1 ? 1 : 0]; }
  // The machine's rotary set-up (never null).
  virtual RotarySetup *Rotary() { return &rotary_; }
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(int /*stringId*/) { return true; }
  // The toolpath editor: opened on the active operation (its result, or null), and refreshed.
  virtual void *OpenToolpathEditor() { return nullptr; }
  virtual void RefreshToolpathEditor(int /*full*/) {}
  virtual void SetClearanceMaxima(ClearancePlane * /*clearance*/) {}
  // The "MCS" entry of the coordinate-system list, and its frame written back.
  virtual PlaneFrame McsFrame();
  virtual void SetMcsFrame(const PlaneFrame & /*frame*/) {}
  // The operation's machining coordinate system; false when it is the identity within 1e-6.
  virtual bool GetOperationMcs(const Mop * /*op*/, PlaneFrame * /*frame*/) { return false; }
  // The selection of operations: the single one made active (null clears it), and what is selected.
  virtual void SetActiveOperation(Mop *op, int highlight);
  virtual std::vector<Mop *> SelectedOperations() { return selected_; }
  virtual void UpdateAllViews(int /*hint*/, void * /*payload*/) {}
  virtual void MessageBox(int /*stringId*/) {}
  virtual void ShowErrorCode(int /*status*/) {}
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}
  virtual void ResetSimulationStepper() {}
  virtual void ShowActiveOperationToolpath() {}
  virtual int RunSimulation() { return 0; }
  virtual int OutputLinearizedArcs() { return 0; }
  virtual int ProgrammedPoint() { return 0; }
  virtual bool IsBusy() { return false; }
  // The tables the operations section refers to: the tools in the order of the tools section and
  // the traces of the curves not in the trash in the order of the curves section.
  virtual std::vector<const ToolRef *> ToolTable() { return {}; }
  virtual std::vector<const Trace *> CurveTable() { return {}; }

protected:
  ClearancePlane clearance_[2]{};
  ClearancePlane fourthClearance_[2]{};
  RotarySetup rotary_{};
  MopFeeds feeds_[2]{};
  MopRegionList regions_{};
  std::vector<Mop *> selected_;
};

// The values of the Parallel Finishing pages, as the pages hold them (floating-point fields as
// single floats).
struct CutPageValues {
  float intol, outol, stock, angle, stepoverPercent, stepoverDistance, scallop;
  int cutDirection, stepoverMode, startSide;
};
struct ZContainmentPageValues {
  int on;
  float value;
  float spinStep;   // 0.1 inch, 1.0 millimetre
};
// One side of the entry/exit page: "Approach Motion"/"Departure Motion" and "Engage Motion"/
// "Retract Motion".
struct EntryExitPageMove {
  float verticalDistance;
  int radial;   // 0 linear, 1 radial
  float length, angle, radius;
};
struct EntryExitPageValues {
  EntryExitPageMove entry, exit;
  int skim;     // cut transfer: 1 skim, 0 clearance plane
  float skimClearance;
};
struct ParallelFinishingPages {
  CutPageValues cut;
  ZContainmentPageValues zContainment;
  EntryExitPageValues entryExit;
};

// Sheet results.
enum : int { MOP_SHEET_GENERATE = 1, MOP_SHEET_SAVE = 12321, MOP_SHEET_CANCEL = 2 };

// The thread-milling engage/retract page: "Linear " with its "Length", "Radial Engage/Retract"
// with its "Edge Clearance".
struct ThreadEngRetPageValues {
  int linear;
  double length;
  int radial;
  double edgeClearance;
};

// The pages of the modal sheets of hole pocketing, thread milling, reverse post, rotate table and
// the two 4th-axis commands. The manager fills copies of the blocks (with the values a page
// shows in place of unset ones) and reads them back after Generate or Save; a page edits the
// fields its labels name.
struct MopModalPages {
  int commandId;
  MillCutLayout cut;
  MillEngRetLayout engRet;
  EntryExitPageValues entryExit;        // reverse post
  ThreadEngRetPageValues threadEngRet;  // thread milling
  RotateTableParams rotateTable;        // rotate table
  double spinStep;                      // 4th-axis parallel finishing: 0.1 inch, 1.0 millimetre
};

// The operation properties dialog: name, program number and comments edited; the output file
// and post name shown only.
struct OperationInfoValues {
  std::string name, programNumber, comments;
  std::string outputPath, postName;
};

// The menus of machining methods.
enum : int { MOP_MENU_25_AXIS = 295, MOP_MENU_4TH_AXIS = 399 };
struct MopMenuItem {
  int commandId;   // 0: a separator
  const char *text;
};

class MopSheets {
public:
  virtual ~MopSheets() = default;
  // A modal sheet captioned `caption` with help id `helpId` over the pages; returns the button.
  virtual int RunParallelFinishing(const char * /*caption*/, int /*helpId*/, ParallelFinishingPages * /*pages*/) {
    return MOP_SHEET_CANCEL;
  }
  // Opens a modeless sheet on the request; 0 or a status.
  virtual int OpenModeless(const char * /*caption*/, MopRequest * /*request*/) { return -2; }
  // Closes the modeless sheet of a request (its Generate or Save can no longer come).
  virtual void CloseModeless(MopRequest * /*request*/) {}
  // A modal sheet of one of the commands of MopModalPages; returns the button.
  virtual int RunModal(int /*commandId*/, const char * /*caption*/, int /*helpId*/, MopModalPages * /*pages*/) {
    return MOP_SHEET_CANCEL;
  }
  // The modeless coordinate-system sheet (Generate only) on the request, its page showing the
  // frame and writing what is entered into the document's "MCS" entry; 0 or a status.
  virtual int OpenCoordSystemSheet(const char * /*caption*/, int /*helpId*/, MopRequest * /*request*/,
                                   const PlaneFrame & /*frame*/) {
    return -2;
  }
  // The modeless turning machine set-up sheet (no Save); 0 or a status.
  virtual int OpenTurningMachineSetup(const char * /*caption*/, int /*helpId*/) { return -2; }
  // A pop-up menu of machining methods at the cursor; the chosen item is routed as a command.
  virtual void ShowMethodsMenu(int /*menuId*/, const MopMenuItem * /*items*/, int /*count*/) {}
  // The operation properties dialog; MOP_SHEET_GENERATE for OK.
  virtual int RunOperationProperties(OperationInfoValues * /*values*/) { return MOP_SHEET_CANCEL; }
};

// What an operation's driver is handed; unused members stay null or zero.
struct MillDriverArgs {
  int type;
  double modelProbe;             // profiling: the manager's step value
  Stock *stock;
  GeomSet *part;
  CurveSet *curves;
  MillTool *tool;
  ToolRef *toolRef;              // engraving, 4th-axis engraving
  MillCutParams *cut;
  MillEngRetParams *engRet;
  const ClearancePlane *clearance;
  Proj **proj;                   // 2 1/2-axis drivers free and null it
  Proj *projection;              // reverse post and the 4th-axis drivers read it
  TraceList regions;
  ClsList *source;               // reverse post: the list read from the file
  const RotateTableParams *rotateTable;
  int axisFlag;                  // the rotary axis is not X
  Point3 centre;                 // rotary centre
  ClsList *cls;
};

class MopDrivers {
public:
  virtual ~MopDrivers() = default;
  // Builds or reuses the projection object.
  virtual int BuildProjection(double intol, double outol, double stock, ToolRef *tool, GeomSet *part, Proj **proj);
  virtual int ParallelFinishing(Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                                const ClearancePlane *clearance, TraceList regions, ClsList *cls);
  virtual void FreeProjection(Proj **proj);
  // The generators of the other managers and of the milling types built elsewhere: -2 when none.
  virtual int GenerateOther(Mop * /*op*/) { return -2; }
  // The projection of a mode (0 2 1/2 axis and reverse post, 1 the 4th axis) for a milling tool.
  virtual int BuildProjectionMode(int mode, double intol, double outol, double stock, MillTool *tool, GeomSet *part,
                                  Proj **proj);
  // The driver of a milling type (2 1/2 axis, hole pocketing, thread milling, engraving, reverse
  // post, rotate table, the 4th-axis types).
  virtual int RunMilling(const MillDriverArgs &args);
  // The toolpath file of a reverse post read into a new list (-45 when it gives none).
  virtual int ReadToolpathFile(const char *path, int metric, const char *operationName, const char *toolName,
                               const ToolRef *tool, const double origin[3], const double matrix[9], ClsList **out);
  // The toolpath editor's rewrite of the picked passes with links at the clearance height.
  virtual int WriteSelection(Proj *proj, const MillEngRetParams *engRet, double clearanceZ, Ring *picked, ClsList *cls,
                             int *changed);
};
