#pragma once
// What the operation managers take from the document, the parameter sheets and the toolpath
// drivers. The window layer installs the real ones; tests install fakes. Every member has a
// harmless default so that a caller overrides only what it serves.

#include <vector>

#include "core/bs.h"
#include "machining/mop.h"

struct GeomSet;
struct MopRequest;
struct Proj;
struct Stock;
struct ToolRef;

// Update hints the managers send.
enum : int {
  MOP_HINT_REDRAW = 0,
  MOP_HINT_LIST_REGENERATED = 6,
  MOP_HINT_TOOLPATH_COMING = 12,
  MOP_HINT_OPERATION_ADDED = 25,
  MOP_HINT_TOOL_EDITED = 50,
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
  virtual GeomSet *GetPartGeom() { return nullptr; }
  // The part's box; false when there is no part.
  virtual bool GetPartBoundingBox(BBox * /*box*/) { return false; }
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
};
