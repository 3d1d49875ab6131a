#pragma once
// What the turning and hole-making managers take from the document and the lathe and hole
// drivers beyond MopServices.h. The window layer installs the real ones; tests install fakes.
// The driver defaults call the real drivers.

#include "core/bs.h"
#include "machining/mop.h"

struct CurveSet;
struct DrillTool;
struct GeomSet;
struct Stock;
struct StockSnapshot;
struct TurnTool;

// Update hint: curves were selected (payload: none).
enum : int { MOP_HINT_CURVES_SELECTED = 2002 };

// Message string ids of the turning and hole commands.
enum : int {
  TURN_MSG_NOTHING_TO_CUT = 62674,
  TURN_MSG_NOT_ROUGHING_TOOL = 62263,
  TURN_MSG_NOT_FINISHING_TOOL = 62325,
  TURN_MSG_NOT_GROOVING_TOOL = 62232,
  TURN_MSG_NOT_TURN_TOOL = 62694,
  TURN_MSG_NOT_THREADING_TOOL = 62229,
  TURN_MSG_NOT_PARTING_TOOL = 62250,
  HOLE_MSG_NOT_DRILL = 62211,
  HOLE_MSG_NOT_TAP = 62212,
  HOLE_MSG_NOT_BORE = 62213,
  HOLE_MSG_NOT_REVERSE_BORE = 62214,
};

// The three turning clearance planes.
enum TurnClearanceSide : int { TURN_CLEARANCE_OUTER = 0, TURN_CLEARANCE_INNER = 1, TURN_CLEARANCE_FACE = 2 };

class TurnDocument {
public:
  virtual ~TurnDocument() = default;
  // The document's turning clearance plane of a unit mode and side (never null).
  virtual ClearancePlane *TurnClearance(int unit, int side) { return &clearance_[unit == 1 ? 1 : 0][side % 3]; }
  virtual CurveSet *GetCurveGeom() { return nullptr; }
  virtual int GetCurveCount() { return 0; }
  // Selects every curve of the model (the caller sends the hint).
  virtual void SelectAllCurves() {}
  // The stock: a cylinder around a box (0 or a status); the stock's own snapshot; its model.
  virtual int CreateStockAroundBox(const Point3 & /*base*/, const Point3 & /*start*/, const Point3 & /*axis*/,
                                   double /*length*/, double /*radius*/) {
    return -2;
  }
  virtual bool StockHasModel(Stock *stock);
  virtual int CreateStockModel() { return -2; }
  virtual StockSnapshot *StockOwnSnapshot(Stock *stock);
  virtual bool SnapshotIsValid(const StockSnapshot *snapshot);
  // Simulates the list from its head through `op` (Simulate Until with `op` active) so that the
  // snapshots up to `op`'s own are made.
  virtual int SimulatePreviousOperations(Mop * /*op*/) { return -2; }
  // The turned profile of the stock at a snapshot, and the section of the raw stock, in the XZ plane.
  virtual int InProcessProfile(Stock *stock, StockSnapshot *snapshot, TraceList *out);
  virtual int SliceStock(Stock *stock, TraceList *out);

protected:
  ClearancePlane clearance_[2][3]{};
};

class TurnDrivers {
public:
  virtual ~TurnDrivers() = default;
  // The lathe driver of a turning type (104-109, 201).
  virtual int Turn(int type, const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
                   const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *od,
                   const ClearancePlane *id, const ClearancePlane *face, TraceList part, TraceList stockProfiles,
                   ClsList *cls);
  // The hole driver: the milling one, or the lathe one when `lathe` is set.
  virtual int Hole(bool lathe, const GeomSet *part, const CurveSet *curves, const DrillTool *tool,
                   const MopFeeds *feeds, const TraceList *regions, const HoleCycleParams *cycle,
                   const HoleEngRetParams *engRet, const ClearancePlane *clearance, ClsList *cls);
};
