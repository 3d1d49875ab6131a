#pragma once
// The document's stock: the commands that make, import and export it (milling and lathe kinds),
// the values each stock dialog remembers, the stock's simulation model with its display
// settings, the lathe chuck shown with it, and the names of the snapshot files. Plain code over
// two interfaces: the document side (DocStockHost) and the dialogs (StockDialogs), both faked in
// the tests.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/DocSettings.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"

struct GeomSet;
struct MachineDef;
struct Mop;
struct SimStepper;
struct Stock;
class CMopMan;
class CCsysList;

// Command ids of the stock commands.
enum : int {
  CMD_BOX_STOCK = 32800,
  CMD_PART_OFFSET_STOCK = 32801,
  CMD_PART_BOX_STOCK = 32802,
  CMD_TOOLPATH_BOX_STOCK = 32803,
  CMD_CREATE_LOAD_STOCK = 32817,
  CMD_EXPORT_ASCII_STL = 32866,
  CMD_ACTIVE_PART_INFORMATION = 32868,
  CMD_IMPORT_STOCK = 32906,
  CMD_ACTIVE_REGIONS_STOCK = 32927,
  CMD_EXPORT_SIMULATION_STL = 32994,
  CMD_LOCATE_PART_IN_STOCK = 33041,
  CMD_CYLINDER_STOCK = 33085,
  CMD_PART_CYLINDER_STOCK = 33086,
  CMD_TURN_CYLINDER_STOCK = 33312,
  CMD_TURN_REVOLVE_STOCK = 33316,
  CMD_TURN_PART_CYLINDER_STOCK = 33329,
  CMD_TURN_PART_OFFSET_STOCK = 33332,
};

// Message string ids of the stock commands.
enum : int {
  STOCK_MSG_NO_PART = 61491,
  STOCK_MSG_NO_STOCK = 61493,
  STOCK_MSG_NO_TOOLPATH = 61494,
  STOCK_MSG_INVALID_FILE = 62011,
  STOCK_MSG_NO_REGIONS = 62079,
  STOCK_MSG_NO_SIMULATION_MODEL = 62255,
  STOCK_MSG_INVALID_PARAMETERS = 62288,
  STOCK_STATUS_LOAD_FAILED = -56,
  STOCK_STATUS_WRITE_FAILED = -17,
  STOCK_MSG_WRITE_FAILED = 62009,
};

// Update hints of the stock commands.
enum : int { STOCK_HINT_REDRAW = 0, STOCK_HINT_STOCK_CHANGED = 7 };

// The popup menu of the stock commands.
enum : int { STOCK_POPUP_MENU = 293 };

// The import routines, picked by the file's extension.
enum StockImportRoutine : int {
  STOCK_IMPORT_NONE = 0,
  STOCK_IMPORT_STL,
  STOCK_IMPORT_IGES,
  STOCK_IMPORT_STEP,
  STOCK_IMPORT_RAW,
  STOCK_IMPORT_BRIX,
  STOCK_IMPORT_3DM,
  STOCK_IMPORT_DXF_DWG,
  STOCK_IMPORT_VRML,
};

struct StockImportChoice {
  int routine = STOCK_IMPORT_NONE;   // StockImportRoutine
  int code = 0;                      // stored in LastStockCommand
  const char *kind = "";             // "igs"/"vda" for IGES, "FF"/"FX" for the Brix reader
};
// The routine for a path by its extension, compared case-sensitively (".stl" and ".STL" are
// taken, ".Stl" is not).
StockImportChoice DocStockImportChoice(const std::string &path);
// The Import Stock filter string, and the filter shown first after the last imported code.
const char *DocStockImportFilter();
int DocStockImportFilterIndex(int lastStockCommand);

// A file dialog's arguments.
struct StockFileDialog {
  std::string filter;
  std::string folder;        // initial folder; empty: the dialog's own
  std::string defaultName;   // save dialogs
  std::string defaultExtension;
  int filterIndex = 1;       // 1-based
};

// The simulation preferences as the dialog edits them.
struct SimulationPrefs {
  int toolDisplayMode = 0, toolHolderDisplay = 1, simulationModule = 1;
  int simulationSpeedMax = 100;
  double simulationSpeed = 0.5;
  int stockTol = 1;
  int csDisplayMode = 0, chuckDisplay = 1;
};

// The part information dialog's texts.
struct PartInformationTexts {
  std::string path, curves, surfaces, triangles, extents, size, centre;
};

// The dialogs of the stock and simulation commands; each returns true on OK with its values
// written back.
class StockDialogs {
public:
  virtual ~StockDialogs() = default;
  virtual bool BoxStock(float corner[3], float lengths[3]) { (void)corner, (void)lengths; return false; }
  virtual bool PartBoxStock(double margins[3]) { (void)margins; return false; }
  virtual bool ToolpathBoxStock(double margins[3]) { (void)margins; return false; }
  virtual bool PartOffsetStock(double *offset) { (void)offset; return false; }
  virtual bool CylinderStock(float point[3], float *length, float *radius) {
    (void)point, (void)length, (void)radius;
    return false;
  }
  virtual bool CylinderOffsetStock(double *offset) { (void)offset; return false; }
  virtual bool ActiveRegionsStock(float *bottom, float *top) { (void)bottom, (void)top; return false; }
  virtual bool TurnCylinderStock(double *R, double *L, double *r, double *l) {
    (void)R, (void)L, (void)r, (void)l;
    return false;
  }
  virtual bool PartBoundTurnStock(double *radial, double *axial) { (void)radial, (void)axial; return false; }
  virtual bool TurnPartOffsetStock(double *offset) { (void)offset; return false; }
  virtual bool OpenFile(const StockFileDialog &args, std::string *path) { (void)args, (void)path; return false; }
  virtual bool SaveFile(const StockFileDialog &args, std::string *path) { (void)args, (void)path; return false; }
  virtual void PartInformation(const PartInformationTexts &texts) { (void)texts; }
  virtual void PartStockCompare(double *tolerance) { (void)tolerance; }
  virtual bool SimulationPreferences(SimulationPrefs *prefs) { (void)prefs; return false; }
  virtual void PopupMenu(int menuId) { (void)menuId; }
  // The modeless sheet that places the part inside the stock.
  virtual void LocatePartInStock() {}
};

// What the stock and simulation commands ask of the document.
class DocStockHost {
public:
  virtual ~DocStockHost() = default;
  virtual DocSettings &Settings() = 0;
  int UnitMode() { return Settings().modelUnits == 1 ? 1 : 0; }
  // The model: counts, extents, the part's surfaces as one set (may be null), the selected curves'
  // traces (the list the document keeps; null or empty when none is selected).
  virtual int CurveCount() { return 0; }
  virtual int SurfaceCount() { return 0; }
  int ObjectCount() { return CurveCount() + SurfaceCount(); }
  virtual bool ModelExtents(BBox *box) { (void)box; return false; }
  virtual GeomSet *PartGeom() { return nullptr; }
  virtual TraceList SelectedRegions() { return nullptr; }
  // The curves of the traces become the selected ones (hint 2002 with `hint`).
  virtual void SelectCurvesOfTraces(TraceList traces, bool hint) { (void)traces, (void)hint; }
  virtual const MachineDef *Machine() { return nullptr; }
  virtual CCsysList *CoordinateSystems() { return nullptr; }
  virtual std::string PartPath() { return ""; }
  virtual int TriangleCount() { return 0; }
  // The operation manager (null: none) and its list.
  virtual CMopMan *OperationManager() { return nullptr; }
  // The simulation model the application builds: CUTSIM_GRID or CUTSIM_SOLID.
  virtual int SimulationModelKind() { return 0; }
  // The private temporary folder, ending with '/'.
  virtual std::string TempFolder() { return ""; }
  virtual std::time_t Now() { return std::time(nullptr); }
  // The stock model file handed to every stock creation.
  virtual std::string StockUndoPath() { return ""; }

  virtual void MessageBox(int stringId) { (void)stringId; }
  virtual void ShowErrorCode(int status) { (void)status; }
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}
  virtual void UpdateViews(int hint, void *data) { (void)hint, (void)data; }
  virtual void ShowStockTab() {}
  virtual void SetGotoText(int count) { (void)count; }
  virtual void Beep() {}
  virtual void Log(const char *text) { (void)text; }
};

// The machining tolerance a stock is made at, for the stock tolerance level 1..10: coarser below 5
// (level 1 four times), finer above (level 10 a fifth), the tolerance itself at 4, 5 and 6.
double DocStockScaledTolerance(double tolerance, int level);

// Replaces the machining tolerance by the scaled one while it lives; restores the old value.
class StockToleranceScope {
public:
  explicit StockToleranceScope(int level);
  ~StockToleranceScope();
  StockToleranceScope(const StockToleranceScope &) = delete;
  StockToleranceScope &operator=(const StockToleranceScope &) = delete;

private:
  double old_ = 0;
};

// The closed turning-cylinder profile in XZ (x radius, z axial) for outer radius R, length L, bore
// radius r and bore depth l; the bore opens at Z = L. 0 and the trace (the caller frees it), or
// STOCK_MSG_INVALID_PARAMETERS for values out of range (nothing made).
int DocTurnCylinderProfile(double R, double L, double r, double l, Trace **out);
// The closed rectangle (R, 0), (R, Z1), (0, Z1), (0, 0), (R, 0) in XZ.
int DocTurnRectangleProfile(double R, double Z1, Trace **out);

// The values each stock dialog keeps for its next use; `ResetPart` clears the remembered flags.
struct StockDialogValues {
  double toolpathBoxMargins[3] = {0, 0, 0};
  double partBoxMargins[3] = {0, 0, 0};
  float boxLengths[3] = {10, 10, 10};
  float boxCorner[3] = {0, 0, 0};
  int boxRemembered = 0;
  double partOffset = 0.1;
  float regionsBottom = 0, regionsTop = 0;
  int regionsRemembered = 0;
  float cylinderPoint[3] = {0, 0, 0};
  float cylinderLength = 1.0f, cylinderRadius = 1.0f;
  int cylinderAxis = 0;   // 0 along X, 1 along Y
  int cylinderRemembered = 0;
  double partCylinderOffset = 0.1;
  // Turning, per unit mode.
  int turnDefined[2] = {0, 0};
  double turnLength[2] = {1.0, 25.0}, turnRadius[2] = {1.0, 25.0};
  double turnBoreDepth[2] = {0, 0}, turnBoreRadius[2] = {0, 0};
  double turnRadialAllowance[2] = {0.1, 2.0}, turnAxialAllowance[2] = {0.1, 2.0};
  double turnOffset[2] = {0.1, 2.0};
};

class DocStock {
public:
  DocStock(DocStockHost *host, StockDialogs *dialogs);
  ~DocStock();
  DocStock(const DocStock &) = delete;
  DocStock &operator=(const DocStock &) = delete;

  Stock *GetStock() const { return stock_; }
  // The simulation stepper lives with the stock: freeing the stock frees it.
  SimStepper *&Stepper() { return stepper_; }
  GeomSet *ChuckDisplay() const { return chuck_; }
  StockDialogValues &Values() { return values_; }
  StockDialogs *Dialogs() const { return dialogs_; }
  DocStockHost *Host() const { return host_; }
  void SetDialogs(StockDialogs *dialogs) { dialogs_ = dialogs; }

  // The remembered flags of the dialogs start again (a new part).
  void ResetPart();
  // Takes a stock made elsewhere (a part file); the old one is freed.
  void TakeStock(Stock *stock);

  // Frees the stock with its model, the stepper and the operation manager's work data.
  void FreeStock();
  // Frees the stock, creates one of the kind and, on success, builds its model; a failure is
  // shown and leaves the document without stock. The stock takes `geometry` only on success. A
  // tolerance level (1..10) scales the machining tolerance while the stock is made; 0 keeps it.
  int ReplaceStock(int kind, const BBox *box, const Point3 *margins, const double *offset, GeomSet *geometry,
                   TraceList *regions, const double *params, int toleranceLevel = 0);
  // Builds the simulation model when the stock has none, then shows the stock page (hint 7).
  void EnsureStockModel();
  // A model built for the stock (no message on failure); 0 or the status.
  int CreateStockModel();
  void ResetStockModelDisplay(int value);
  void ApplySimulationColors();
  // "SD<n>.sds" in the temporary folder; the numbers of one run strictly increase.
  std::string MakeStockSnapshotFileName();
  int BuildChuckDisplay();

  int CreatePartCylinderStock(const Point3 &point, const Point3 &reference, const Point3 &axis, double length,
                              double radius);
  int CreateStockAroundBox(const Point3 &point, const Point3 &reference, const Point3 &axis, double length,
                           double radius);

  // Milling stock commands.
  void OnBoxStock();
  void OnPartBoxStock();
  void OnToolpathBoxStock(const Mop *active);
  void OnPartOffsetStock();
  void OnCylinderStock();
  void OnPartCylinderStock();
  void OnActiveRegionsStock();
  void OnCreateLoadStock();
  void OnImportStock();
  // Reads the file by the routine and replaces the stock (kind 5); the old stock stays on failure.
  int ImportStockFile(const StockImportChoice &choice, const std::string &path);
  void OnExportToAsciiSTL();
  void OnExportSimulationModelToSTL();
  void OnActivePartInformation();

  // Lathe stock commands.
  void OnTurnRevolveStock();
  void OnTurnCylinderStock();
  void OnTurnPartCylinderStock();
  void OnTurnPartOffsetStock();

private:
  int CylinderGeometry(const Point3 &point, const Point3 &reference, const Point3 &axis, double length, double radius,
                       GeomSet **out);
  int ReplaceWithProfile(int kind, Trace **profile, const double *offset, int toleranceLevel);
  bool PartBox(BBox *box);

  DocStockHost *host_;
  StockDialogs *dialogs_;
  Stock *stock_ = nullptr;
  SimStepper *stepper_ = nullptr;
  GeomSet *chuck_ = nullptr;
  StockDialogValues values_;
  long long lastSnapshotNumber_ = 0;
};
