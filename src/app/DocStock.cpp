/*
 * Builds and replaces the raw stock a machining simulation cuts, either from dialog values, the
 * part's extents, selected regions or an imported file. Most command handlers record themselves in
 * the settings, check that the document has what they need, ask through the dialogs and then hand
 * one description to ReplaceStock. ReplaceStock frees the old stock, stepper and work data,
 * creates the new stock and goes on to EnsureStockModel, which makes the cutting model and the
 * chuck shown with it. Dialog values are kept in values_ between calls, and ResetPart makes some
 * of them follow the part again. Export and part information only read this state.
 */
#include "app/DocStock.h"
#include "app/DocStockImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/meshshape.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/BrixInterface.h"
#include "import/RAWInterface.h"
#include "import/STLInterface.h"
#include "import/VRMLInterface.h"
#include "machining/Machine.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"
#include "simulation/sim.h"
#include "trace/trace.h"

namespace {

// ReplaceStock and StockToleranceScope both read, scale and restore this one slot, so neither may
// be left active while the other reads it, or the scaling would be applied twice.
constexpr int kMachiningToleranceIndex = 7;
// Extents, margins and offsets below this count as zero, for instance when a flat part needs a
// made-up thickness.
constexpr double kTiny = 1e-6;

// A trace list that frees its traces.
struct OwnedTraceList {
  TraceList list = nullptr;
  ~OwnedTraceList() { traceFreeList(&list); }
};

// Frees the geometry on every way out of a function. Once ReplaceStock has succeeded the stock
// holds the geometry, so callers set `set` to null to keep it from being freed here.
struct OwnedGeom {
  GeomSet *set = nullptr;
  ~OwnedGeom() { geomFree(&set); }
};

// Pairs begin and end on every return path. The pairs nest: OnImportStock holds one while
// ReplaceStock opens another.
struct WaitCursor {
  DocStockHost *host;
  explicit WaitCursor(DocStockHost *h) : host(h) { host->BeginWaitCursor(); }
  ~WaitCursor() { host->EndWaitCursor(); }
};

// Red is the lowest byte and blue the third: 0x0000FF gives {1, 0, 0}.
void rgbOf(ColorRef c, float out[3]) {
  out[0] = float(c & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float((c >> 16) & 0xFF) / 255.0f;
}

// A closed trace through the points in the XZ plane (x radius, z axial).
int profileOf(const std::vector<std::pair<double, double>> &points, Trace **out) {
  // The ring is built in a local and handed over only when complete, so on failure `out` is
  // untouched and the partial ring is freed. Nothing closes the trace here: callers repeat the
  // first point at the end.
  Trace *t = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &t);
  if (status != ST_OK) return status;
  for (const auto &[x, z] : points) {
    TracePoint p{};
    p.x = x;
    p.z = z;
    if ((status = ringAppend(t, &p)) != ST_OK) {
      ringFree(&t);
      return status;
    }
  }
  *out = t;
  return ST_OK;
}

// The size test comes first because the unsigned subtraction would wrap for a string shorter than
// the suffix. The comparison is case sensitive.
bool endsWith(const std::string &s, const char *suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Keeps the final slash, so "/a/b.stl" gives "/a/". A path without a slash gives an empty string.
std::string folderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Cuts at the last dot only: "/a/b.c.stl" gives "b.c". The folder is removed first, so a dot in a
// folder name does no harm.
std::string stemOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// The first rotary axis lies along X (as on the default machine).
bool axisAlongX(const MachineDef *machine) { return !machine || machine->rotaryAxisA.x == 1.0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Free helpers.

double DocStockScaledTolerance(double tolerance, int level) {
  // Level 5 is neutral. Lower levels coarsen and higher ones refine: level 1 gives c = -4 and four
  // times the tolerance, level 7 gives c = 2 and half of it. Levels 4 and 6 have |c| = 1 and so
  // also leave it unchanged.
  const double c = double(level) - 5.0;
  if (c <= -0.5) return tolerance * std::fabs(c);
  if (c >= 0.5) return tolerance / c;
  return tolerance;
}

// The level is always applied: 0 gives five times the tolerance here, while ReplaceStock takes 0
// to mean no scaling.
StockToleranceScope::StockToleranceScope(int level) {
  bsGetTolerance(kMachiningToleranceIndex, &old_);
  bsSetTolerance(kMachiningToleranceIndex, DocStockScaledTolerance(old_, level));
}

// Puts back the value read at construction, so scopes must end in the reverse order of their
// start; a change made to the slot in between is lost.
StockToleranceScope::~StockToleranceScope() { bsSetTolerance(kMachiningToleranceIndex, old_); }

// Half section of a cylinder of radius R and length L with an optional bore of radius r and depth
// l, entering from the end at z = L. The caller owns the trace put in `out`.
int DocTurnCylinderProfile(double R, double L, double r, double l, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Bore radius and depth must both be zero or both be positive, so the branches below need to
  // test only one of them. A NaN fails these comparisons and is rejected too.
  const bool valid = R > 0 && L > 0 && r >= 0 && l >= 0 && l <= L && r < R && ((r == 0) == (l == 0));
  if (!valid) return STOCK_MSG_INVALID_PARAMETERS;
  std::vector<std::pair<double, double>> points;
  if (r == 0) {
    points = {{R, 0}, {R, L}, {0, L}, {0, 0}, {R, 0}};
  } else if (l == L) {
    // A bore through the whole length: a tube, which must not run back along its own end face.
    points = {{R, 0}, {R, L}, {r, L}, {r, 0}, {R, 0}};
  } else {
    // A blind bore: R 10, L 30, r 4, l 12 runs (10,0), (10,30), (4,30), (4,18), (0,18), (0,0) and
    // back to (10,0), leaving 18 of solid material below the bore.
    points = {{R, 0}, {R, L}, {r, L}, {r, L - l}, {0, L - l}, {0, 0}, {R, 0}};
  }
  return profileOf(points, out);
}

// Half section of a solid cylinder from z = 0 to Z1, with one side on the axis. R and Z1 are not
// checked here and must be positive; OnTurnPartCylinderStock tests them before it calls.
int DocTurnRectangleProfile(double R, double Z1, Trace **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  return profileOf({{R, 0}, {R, Z1}, {0, Z1}, {0, 0}, {R, 0}}, out);
}

// Picks the reader by the file's ending, not its contents. `code` becomes the last stock command,
// from which the next open dialog chooses its filter, and `kind` tells a reader shared by two
// formats which one it gets.
StockImportChoice DocStockImportChoice(const std::string &path) {
  struct Entry {
    const char *extension;
    int routine;
    int code;
    const char *kind;
  };
  // Endings are listed in all lower and all upper case because endsWith is case sensitive; a mixed
  // one such as ".Stl" matches nothing.
  static const Entry kTable[] = {
      {".stl", STOCK_IMPORT_STL, 32791, ""},  {".sla", STOCK_IMPORT_STL, 32791, ""},
      {".STL", STOCK_IMPORT_STL, 32791, ""},  {".SLA", STOCK_IMPORT_STL, 32791, ""},
      {".igs", STOCK_IMPORT_IGES, 32904, "igs"}, {".IGS", STOCK_IMPORT_IGES, 32904, "igs"},
      {".vda", STOCK_IMPORT_IGES, 31237, "vda"}, {".VDA", STOCK_IMPORT_IGES, 31237, "vda"},
      {".stp", STOCK_IMPORT_STEP, 32913, ""}, {".STP", STOCK_IMPORT_STEP, 32913, ""},
      {".raw", STOCK_IMPORT_RAW, 31238, ""},  {".RAW", STOCK_IMPORT_RAW, 31238, ""},
      {".ff", STOCK_IMPORT_BRIX, 133, "FF"},  {".FF", STOCK_IMPORT_BRIX, 133, "FF"},
      {".fx", STOCK_IMPORT_BRIX, 134, "FX"},  {".FX", STOCK_IMPORT_BRIX, 134, "FX"},
      {".3dm", STOCK_IMPORT_3DM, 31240, ""},  {".3DM", STOCK_IMPORT_3DM, 31240, ""},
      {".dxf", STOCK_IMPORT_DXF_DWG, 62166, ""}, {".DXF", STOCK_IMPORT_DXF_DWG, 62166, ""},
      {".dwg", STOCK_IMPORT_DXF_DWG, 62166, ""}, {".DWG", STOCK_IMPORT_DXF_DWG, 62166, ""},
      {".wrl", STOCK_IMPORT_VRML, 62167, ""}, {".WRL", STOCK_IMPORT_VRML, 62167, ""},
  };
  for (const Entry &e : kTable) {
    if (endsWith(path, e.extension)) return {e.routine, e.code, e.kind};
  }
  // No match gives a default choice, which OnImportStock tests against STOCK_IMPORT_NONE.
  return {};
}

// The position of each entry, counted from 1, is what DocStockImportFilterIndex returns. Inserting
// or moving an entry means renumbering there as well.
const char *DocStockImportFilter() {
  return "Streo-Lithography Files (*.sla;*.stl)|*.sla;*.stl|"
         "Rhino Files (*.3dm)| *.3dm|"
         "Rhino Mesh Files(*.3dm)| *.3dm|"
         "AutoCAD Files (*.dxf;*.dwg)| *.dxf;*.dwg|"
         "VRML Files(*.wrl)| *.wrl|"
         "Raw Triangle Files (*.raw)| *.raw|"
         "Brix VexorQ FF Files (*.ff)| *.ff|"
         "Brix VexorQ FX Files (*.fx)| *.fx|"
         "IGES Files (*.igs)| *.igs|"
         "STEP Files (*.stp)| *.stp|"
         "*.sla;*.stl;*.3dm;*.dxf;*.dwg;*.wrl;*.raw;*.ff;*.fx;*.igs;*.stp;||";
}

// Reopens the dialog on the format last imported: a STEP file stores 32913, which selects the
// tenth filter. The setting is shared with the commands that import nothing, so values without a
// case fall back to the first filter.
int DocStockImportFilterIndex(int lastStockCommand) {
  switch (lastStockCommand) {
    case 31240: return 2;
    case 31242: return 3;
    case 62166: return 4;
    case 62167: return 5;
    case 31238: return 6;
    case 32904: return 9;
    case 31237: return 9;   // VDA files are read by the IGES reader: its filter comes first
    case 32913: return 10;
    default: return 1;
  }
}

// ---------------------------------------------------------------------------------------------
// The stock.

DocStock::DocStock(DocStockHost *host, StockDialogs *dialogs) : host_(host), dialogs_(dialogs) {}

// Frees the members directly instead of through FreeStock, so the host is not called during
// destruction.
DocStock::~DocStock() {
  simFreeStepper(&stepper_);
  stockFree(&stock_);
  geomFree(&chuck_);
}

// Clears only the flags, so the box, regions and cylinder dialogs take their next proposals from
// the new part's extents. Margins, offsets and the lathe values carry over from part to part.
void DocStock::ResetPart() {
  values_.boxRemembered = 0;
  values_.regionsRemembered = 0;
  values_.cylinderRemembered = 0;
}

// Takes ownership. The current stock is freed first, so passing the stock already held would store
// a freed pointer. No model is built and no view is refreshed here; EnsureStockModel does both.
void DocStock::TakeStock(Stock *stock) {
  FreeStock();
  stock_ = stock;
}

// The stepper and the operations' work data come from simulating the old stock, so they go with
// it. The chuck stays until BuildChuckDisplay replaces it.
void DocStock::FreeStock() {
  stockFree(&stock_);
  simFreeStepper(&stepper_);
  if (CMopMan *m = host_->OperationManager()) m->FreeWorkData();
}

// The old stock is gone before the new one is made, so a failure does not bring it back.
// `geometry` stays the caller's on failure and passes to the stock on success. Errors of
// stockCreate are shown here, so callers need not show them again. The result does not tell
// whether the cutting model could be built.
int DocStock::ReplaceStock(int kind, const BBox *box, const Point3 *margins, const double *offset, GeomSet *geometry,
                           TraceList *regions, const double *params, int toleranceLevel) {
  WaitCursor wait(host_);
  FreeStock();
  const std::string modelPath = host_->StockUndoPath();
  Stock *made = nullptr;
  int status;
  {
    // Only stockCreate runs under the scaled tolerance, and the old value is restored before its
    // status is looked at, so both outcomes leave the slot as it was. A level of 0 keeps the
    // current tolerance.
    double old = 0;
    bsGetTolerance(kMachiningToleranceIndex, &old);
    if (toleranceLevel > 0) bsSetTolerance(kMachiningToleranceIndex, DocStockScaledTolerance(old, toleranceLevel));
    status = stockCreate(host_->UnitMode(), kind, box, margins, offset, geometry, regions, params, modelPath.c_str(),
                         &made);
    bsSetTolerance(kMachiningToleranceIndex, old);
  }
  if (status != ST_OK) {
    host_->ShowErrorCode(status);
    return status;
  }
  stock_ = made;
  // Must follow the assignment above, since it builds the model for stock_.
  EnsureStockModel();
  return ST_OK;
}

// Needs a stock but no operation manager: without one the model gets a null operation list. Each
// call uses a new snapshot file name.
int DocStock::CreateStockModel() {
  if (!stock_) return STATUS_ERR(ST_NULL_REF);
  DocSettings &s = host_->Settings();
  const std::string snapshot = MakeStockSnapshotFileName();
  CMopMan *m = host_->OperationManager();
  const int status = CutSimCreateModel(host_->SimulationModelKind(), s.simulationModule, s.stockTol[host_->UnitMode()],
                                       snapshot.c_str(), host_->PartGeom(), m ? m->Operations() : nullptr, stock_);
  if (status == ST_OK) ResetStockModelDisplay(0);
  return status;
}

// Can be called at any time: an existing model is kept, and without a stock only the work data is
// freed. The tab and the views are updated in every case, also when the model could not be made.
void DocStock::EnsureStockModel() {
  if (CMopMan *m = host_->OperationManager()) m->FreeWorkData();
  if (stock_ && !stock_->model) {
    // The chuck is built here as well because ResetStockModelDisplay returns early for models
    // other than CUTSIM_SOLID.
    if (CreateStockModel() == ST_OK) BuildChuckDisplay();
  }
  host_->ShowStockTab();
  host_->UpdateViews(STOCK_HINT_STOCK_CHANGED, nullptr);
}

// Passes the colours of the settings to the model's kit, which only a CUTSIM_SOLID model is taken
// to have; for other kinds this does nothing. It also rebuilds the chuck.
void DocStock::ResetStockModelDisplay(int value) {
  if (!stock_ || !stock_->model || stock_->model->kind != CUTSIM_SOLID) return;
  const DocSettings &s = host_->Settings();
  float stock[3], cut[3], tool[3], holder[3];
  // Clashes are fixed to red; the other four colours come from the settings.
  const float clash[3] = {1, 0, 0};
  rgbOf(s.stockColor, stock);
  rgbOf(s.cutStockColor, cut);
  rgbOf(s.toolColor, tool);
  rgbOf(s.holderColor, holder);
  MWInterfaceSetCutColors(value, s.stockTransparency, stock, cut, tool, clash, holder, stock_->model->kit);
  BuildChuckDisplay();
  CutSimSetLatheViewType(s.csDisplayMode);
}

void DocStock::ApplySimulationColors() {
  if (!stock_ || !stock_->model || stock_->model->kind != CUTSIM_SOLID) return;
  const DocSettings &s = host_->Settings();
  // The position in this array is the band number given to the kit, so the order matters:
  // psColorL2 is band 0 and psColorM2 band 4.
  const ColorRef bands[5] = {s.psColorL2, s.psColorL1, s.psColorLMid, s.psColorM1, s.psColorM2};
  for (int band = 0; band < 5; ++band) {
    float c[3];
    rgbOf(bands[band], c);
    MWInterfaceSetStockColor(band, c[0], c[1], c[2], stock_->model->kit);
  }
}

std::string DocStock::MakeStockSnapshotFileName() {
  // Names follow the clock but always increase: if Now() gives 100 three times in a row, the
  // numbers are 100, 101 and 102. This also holds when the clock is set back, so one DocStock
  // never repeats a name.
  long long number = static_cast<long long>(host_->Now());
  if (number <= lastSnapshotNumber_) number = lastSnapshotNumber_ + 1;
  lastSnapshotNumber_ = number;
  std::string name = host_->TempFolder() + "SD" + std::to_string(number) + ".sds";
  host_->Log(name.c_str());
  return name;
}

// Draws a three-jaw chuck sized from the stock's box, with the stock taken to stand on z = 0
// around the Z axis. For a box 100 wide in X and 50 long in Z, a is 10 and d is 5: the body has
// radius 65 and runs from z = -12.5 to -27.5, the nose has radius 50 and runs from 0 to -15.
int DocStock::BuildChuckDisplay() {
  if (!stock_) return STATUS_ERR(ST_NULL_REF);
  BBox box;
  int status = stockGetBox(stock_, &box);
  if (status != ST_OK) return status;
  const double dx = box.maxX - box.minX, dz = box.maxZ - box.minZ;
  const double a = 0.1 * dx, d = 0.1 * dz;
  const Point3 down{0, 0, -1}, reference{1, 0, 0};
  // The body replaces the old chuck; what follows joins it.
  const Point3 bodyAt{0, 0, -2.5 * d};
  GeomSet *body = nullptr;
  // Made in a local first, so if this fails the old chuck is still there. A later failure leaves
  // the new chuck incomplete.
  if ((status = geomCreateCylinder(&bodyAt, &reference, &down, 3 * d, 0.6 * dx + d, &body)) != ST_OK) return status;
  geomFree(&chuck_);
  chuck_ = body;
  const Point3 origin{0, 0, 0};
  GeomSet *nose = nullptr;
  if ((status = geomCreateCylinder(&origin, &reference, &down, d + a, 0.5 * dx, &nose)) != ST_OK) return status;
  // After a successful merge the nose is part of the chuck; only a failed merge leaves it to be
  // freed here.
  if ((status = geomMerge(&nose, &chuck_)) != ST_OK) {
    geomFree(&nose);
    return status;
  }
  struct JawRing {
    BBox block;
    double shiftX;
  };
  // Both rings have their inner face at half the stock's width: 0.6 dx - a and 0.6 dx - 0.5 a -
  // 0.5 a are both 0.5 dx, or 50 for a width of 100. The first ring is the wider step, the second
  // the narrower and taller one.
  const JawRing rings[2] = {{{-a, -a, -1.5 * d, a, a, -0.5 * d}, 0.6 * dx},
                         {{-0.5 * a, -a, -2 * d, 0.5 * a, a, 0}, 0.6 * dx - 0.5 * a}};
  for (const JawRing &r : rings) {
    for (int k = 0; k < 3; ++k) {
      Mesh *jaw = nullptr;
      // A jaw that can't be made is left out and the rest are still drawn; the function then still
      // returns ST_OK.
      if (meshCreateBlock(&r.block, nullptr, &jaw) != ST_OK) continue;
      const Point3 shift{r.shiftX, 0, 0};
      meshTranslate(jaw, &shift);
      // The first jaw stays on +X, the others turn 120 and 240 degrees about Z. The shift outwards
      // has to come first: done after the turn, it would move all three jaws along +X.
      if (k > 0) {
        const double angle = k * 2.0 * std::numbers::pi / 3.0;
        const double c = std::cos(angle), s = std::sin(angle);
        const PlaneFrame turn{{0, 0, 0}, {c, s, 0}, {-s, c, 0}, {0, 0, 1}};
        meshTransform(1, jaw, &turn);
      }
      // Lowers the jaws onto the body: the underside of the first ring goes from -1.5 d to -2.5 d,
      // where the body begins.
      const Point3 drop{0, 0, -d};
      meshTranslate(jaw, &drop);
      // Once added, the jaw belongs to the chuck, so it is freed only when adding fails.
      if (geomAddMesh(jaw, chuck_) != ST_OK) meshFree(&jaw);
    }
  }
  return ST_OK;
}

int DocStock::CylinderGeometry(const Point3 &point, const Point3 &reference, const Point3 &axis, double length,
                               double radius, GeomSet **out) {
  // The scope ends on return, so the tolerance is back to normal before ReplaceStock reads it.
  StockToleranceScope scope(host_->Settings().stockTol[host_->UnitMode()]);
  return geomCreateCylinder(&point, &reference, &axis, length, radius, out);
}

// Failing to make the geometry is only returned, while a failure in ReplaceStock has already been
// shown to the user.
int DocStock::CreatePartCylinderStock(const Point3 &point, const Point3 &reference, const Point3 &axis, double length,
                                      double radius) {
  OwnedGeom g;
  int status = CylinderGeometry(point, reference, axis, length, radius, &g.set);
  if (status != ST_OK) return status;
  status = ReplaceStock(STOCK_PART_CYLINDER, nullptr, nullptr, nullptr, g.set, nullptr, nullptr);
  // The stock now owns the geometry; without this OwnedGeom would free it a second time.
  if (status == ST_OK) g.set = nullptr;
  return status;
}

int DocStock::CreateStockAroundBox(const Point3 &point, const Point3 &reference, const Point3 &axis, double length,
                                   double radius) {
  // The default lathe stock: the cylinder's profile in XZ revolved about Z.
  (void)reference;
  Trace *profile = nullptr;
  // Of the point only Z is used, as the profile is revolved about the Z axis itself.
  const double z0 = point.z;
  int status = DocTurnRectangleProfile(radius, length, &profile);
  if (status != ST_OK) return status;
  if (z0 != 0 || axis.z != 1.0) {
    // The axis runs along Z from the point: the profile starts at its Z.
    for (RingNode *n = static_cast<RingNode *>(profile->used);;) {
      // Moves every point, including the repeated closing one: from z = 5 a length of 30 runs from
      // 5 to 35 instead of 0 to 30. The ring is circular, so the loop ends on returning to its
      // first node and needs at least one; the profile has five.
      static_cast<TracePoint *>(n->data)->z += z0;
      n = n->next;
      if (n == static_cast<RingNode *>(profile->used)) break;
    }
  }
  return ReplaceWithProfile(STOCK_TURN_PROFILE, &profile, nullptr, host_->Settings().stockTol[host_->UnitMode()]);
}

bool DocStock::PartBox(BBox *box) {
  // Prefers the part's own geometry. A box with maxX below minX is empty, and the model's extents
  // are used instead; false means neither gave a box.
  if (GeomSet *part = host_->PartGeom(); part && geomGetBox(part, box) == ST_OK && box->maxX >= box->minX) return true;
  return host_->ModelExtents(box);
}

// ---------------------------------------------------------------------------------------------
// Milling stock commands.

void DocStock::OnBoxStock() {
  DocSettings &s = host_->Settings();
  // Set before any check, so a cancelled or refused command is remembered too.
  s.lastStockCommand = CMD_BOX_STOCK;
  if (host_->ObjectCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  StockDialogValues &v = values_;
  // Until the user has accepted a box for this part, the proposal is worked out from its extents
  // each time; afterwards the accepted values come back.
  if (!v.boxRemembered) {
    BBox box;
    if (PartBox(&box)) {
      // Lengths for a direction in which the part is flat: 12 in unit mode 1, otherwise 0.5.
      const double fallback = 2.0 * (host_->UnitMode() == 1 ? 6.0 : 0.25);
      const double ext[3] = {box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
      const double lo[3] = {box.minX, box.minY, box.minZ};
      for (int i = 0; i < 3; ++i) {
        v.boxLengths[i] = float(ext[i] >= kTiny ? ext[i] : fallback);
        v.boxCorner[i] = float(lo[i]);
      }
    }
  }
  // The dialog edits copies, so Cancel leaves the remembered values alone.
  float corner[3] = {v.boxCorner[0], v.boxCorner[1], v.boxCorner[2]};
  float lengths[3] = {v.boxLengths[0], v.boxLengths[1], v.boxLengths[2]};
  if (!dialogs_ || !dialogs_->BoxStock(corner, lengths)) return;
  std::copy(corner, corner + 3, v.boxCorner);
  std::copy(lengths, lengths + 3, v.boxLengths);
  v.boxRemembered = 1;
  double lo[3], hi[3];
  for (int i = 0; i < 3; ++i) {
    // Lengths may be negative, with the corner then on the high side: corner 10 and length -4 give
    // 6 to 10.
    lo[i] = std::min<double>(corner[i], double(corner[i]) + lengths[i]);
    hi[i] = std::max<double>(corner[i], double(corner[i]) + lengths[i]);
  }
  const BBox box{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  const Point3 none{0, 0, 0};
  ReplaceStock(STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr);
}

void DocStock::OnPartBoxStock() {
  DocSettings &s = host_->Settings();
  s.lastStockCommand = CMD_PART_BOX_STOCK;
  if (host_->ObjectCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  BBox box;
  if (!PartBox(&box)) return host_->MessageBox(STOCK_MSG_NO_PART);
  double margins[3] = {values_.partBoxMargins[0], values_.partBoxMargins[1], values_.partBoxMargins[2]};
  // A flat part without a Z margin would give a stock of no thickness, so 12 or 0.5 is proposed by
  // unit mode. It is only a proposal, which the dialog can still change.
  if (box.maxZ - box.minZ <= kTiny && margins[2] < kTiny) margins[2] = 2.0 * (host_->UnitMode() == 1 ? 6.0 : 0.25);
  if (!dialogs_ || !dialogs_->PartBoxStock(margins)) return;
  std::copy(margins, margins + 3, values_.partBoxMargins);
  const Point3 m{margins[0], margins[1], margins[2]};
  ReplaceStock(STOCK_PART_BOX, &box, &m, nullptr, nullptr, nullptr, nullptr);
}

// Works on the toolpath of the operation passed in, not on the part. The margins are remembered
// before the toolpath's box is read, so they survive if that fails.
void DocStock::OnToolpathBoxStock(const Mop *active) {
  host_->Settings().lastStockCommand = CMD_TOOLPATH_BOX_STOCK;
  if (!active || !active->cls) return host_->MessageBox(STOCK_MSG_NO_TOOLPATH);
  double margins[3] = {values_.toolpathBoxMargins[0], values_.toolpathBoxMargins[1], values_.toolpathBoxMargins[2]};
  if (!dialogs_ || !dialogs_->ToolpathBoxStock(margins)) return;
  std::copy(margins, margins + 3, values_.toolpathBoxMargins);
  BBox box;
  bsInitBox(&box);
  if (clsGetBox(active->cls, &box) != ST_OK) return host_->MessageBox(STOCK_MSG_NO_TOOLPATH);
  const Point3 m{margins[0], margins[1], margins[2]};
  ReplaceStock(STOCK_TOOLPATH_BOX, &box, &m, nullptr, nullptr, nullptr, nullptr);
}

void DocStock::OnPartOffsetStock() {
  host_->Settings().lastStockCommand = CMD_PART_OFFSET_STOCK;
  if (host_->SurfaceCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  double offset = values_.partOffset;
  if (!dialogs_ || !dialogs_->PartOffsetStock(&offset)) return;
  values_.partOffset = offset;
  // A zero or negative offset is remembered but makes nothing and shows no message; the current
  // stock stays. Written as a negation so that NaN is caught too.
  if (!(offset > kTiny)) return;
  BBox box;
  if (!host_->ModelExtents(&box)) return;
  ReplaceStock(STOCK_PART_OFFSET, &box, nullptr, &offset, nullptr, nullptr, nullptr);
}

void DocStock::OnCylinderStock() {
  host_->Settings().lastStockCommand = CMD_CYLINDER_STOCK;
  if (host_->ObjectCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  StockDialogValues &v = values_;
  if (!v.cylinderRemembered) {
    const MachineDef *machine = host_->Machine();
    // The machine decides the axis only when its kind is 1; otherwise the last axis is kept. 0
    // stands for X and 1 for Y.
    if (machine && machine->kind == 1) v.cylinderAxis = machine->rotaryAxisA.x == 1.0 ? 0 : 1;
    BBox box;
    if (PartBox(&box)) {
      // The point is the centre of the end face at the low end of the axis. Along X, a box of 100
      // by 40 by 30 proposes length 100 and radius 20, which reaches the box's wider sides but not
      // its corners, 25 from the axis.
      const double cx = 0.5 * (box.minX + box.maxX), cy = 0.5 * (box.minY + box.maxY),
                   cz = 0.5 * (box.minZ + box.maxZ);
      const double ex = box.maxX - box.minX, ey = box.maxY - box.minY, ez = box.maxZ - box.minZ;
      if (v.cylinderAxis == 0) {
        v.cylinderPoint[0] = float(box.minX), v.cylinderPoint[1] = float(cy), v.cylinderPoint[2] = float(cz);
        v.cylinderLength = float(ex);
        v.cylinderRadius = float(0.5 * std::max(ey, ez));
      } else {
        v.cylinderPoint[0] = float(cx), v.cylinderPoint[1] = float(box.minY), v.cylinderPoint[2] = float(cz);
        v.cylinderLength = float(ey);
        v.cylinderRadius = float(0.5 * std::max(ex, ez));
      }
    }
  }
  float point[3] = {v.cylinderPoint[0], v.cylinderPoint[1], v.cylinderPoint[2]};
  float length = v.cylinderLength, radius = v.cylinderRadius;
  if (!dialogs_ || !dialogs_->CylinderStock(point, &length, &radius)) return;
  // Checked before anything is stored, so refused values are not proposed again.
  if (!(length > 0) || !(radius > 0)) return host_->MessageBox(STOCK_MSG_INVALID_PARAMETERS);
  std::copy(point, point + 3, v.cylinderPoint);
  v.cylinderLength = length;
  v.cylinderRadius = radius;
  v.cylinderRemembered = 1;
  const Point3 at{point[0], point[1], point[2]};
  const Point3 axis = v.cylinderAxis == 0 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  // The reference direction must be perpendicular to the axis, so it switches along with it.
  const Point3 reference = v.cylinderAxis == 0 ? Point3{0, 1, 0} : Point3{1, 0, 0};
  OwnedGeom g;
  const int status = CylinderGeometry(at, reference, axis, length, radius, &g.set);
  if (status != ST_OK) return host_->ShowErrorCode(status);
  if (ReplaceStock(STOCK_CYLINDER, nullptr, nullptr, nullptr, g.set, nullptr, nullptr) == ST_OK) g.set = nullptr;
}

void DocStock::OnPartCylinderStock() {
  host_->Settings().lastStockCommand = CMD_PART_CYLINDER_STOCK;
  if (host_->ObjectCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  double offset = values_.partCylinderOffset;
  if (!dialogs_ || !dialogs_->CylinderOffsetStock(&offset)) return;
  values_.partCylinderOffset = offset;
  BBox box;
  if (!host_->ModelExtents(&box)) return host_->MessageBox(STOCK_MSG_INVALID_PARAMETERS);
  const double ex = box.maxX - box.minX, ey = box.maxY - box.minY, ez = box.maxZ - box.minZ;
  const bool alongX = axisAlongX(host_->Machine());
  // The axis runs through the origin, not through the middle of the box as in OnCylinderStock. The
  // radius is half the larger extent, so it presumes a part centred on that axis.
  const Point3 point = alongX ? Point3{box.minX, 0, 0} : Point3{0, box.minY, 0};
  const Point3 reference = alongX ? Point3{0, 1, 0} : Point3{1, 0, 0};
  const Point3 axis = alongX ? Point3{1, 0, 0} : Point3{0, 1, 0};
  const double length = alongX ? ex : ey;
  const double radius = 0.5 * (alongX ? std::max(ey, ez) : std::max(ex, ez));
  if (!(length > 0) || !(radius > 0)) return host_->MessageBox(STOCK_MSG_INVALID_PARAMETERS);
  // The offset widens the radius only; the length stays that of the part.
  const int status = CreatePartCylinderStock(point, reference, axis, length, radius + offset);
  // A failed creation of the stock itself was shown by ReplaceStock.
  (void)status;
}

void DocStock::OnActiveRegionsStock() {
  host_->Settings().lastStockCommand = CMD_ACTIVE_REGIONS_STOCK;
  if (host_->CurveCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  TraceList regions = host_->SelectedRegions();
  if (!regions) return host_->MessageBox(STOCK_MSG_NO_REGIONS);
  StockDialogValues &v = values_;
  // Top and bottom follow the model until the user accepts values for this part.
  if (!v.regionsRemembered) {
    BBox box;
    if (host_->ModelExtents(&box)) {
      v.regionsTop = float(box.maxZ);
      v.regionsBottom = float(box.minZ);
    }
  }
  float bottom = v.regionsBottom, top = v.regionsTop;
  if (!dialogs_ || !dialogs_->ActiveRegionsStock(&bottom, &top)) return;
  v.regionsBottom = bottom;
  v.regionsTop = top;
  v.regionsRemembered = 1;
  double lower = bottom;
  // Regions with no height between the planes get some downwards: top and bottom both 0 give a
  // lower plane of -12 in unit mode 1. The remembered bottom stays as entered.
  if (top < bottom + kTiny) lower -= 2.0 * (host_->UnitMode() == 1 ? 6.0 : 0.25);
  // Height first, then the lower plane: top 5 and bottom -20 give {25, -20}.
  const double params[2] = {double(top) - lower, lower};
  ReplaceStock(STOCK_REGIONS, nullptr, nullptr, nullptr, nullptr, &regions, params);
}

void DocStock::OnCreateLoadStock() {
  if (dialogs_) dialogs_->PopupMenu(STOCK_POPUP_MENU);
}

void DocStock::OnImportStock() {
  DocSettings &s = host_->Settings();
  StockFileDialog args;
  args.filter = DocStockImportFilter();
  args.folder = s.stockFolder;
  args.filterIndex = DocStockImportFilterIndex(s.lastStockCommand);
  std::string path;
  if (!dialogs_ || !dialogs_->OpenFile(args, &path)) return;
  WaitCursor wait(host_);
  // The folder is remembered even if the file's ending is then not recognised; the last stock
  // command changes only for a known one.
  s.stockFolder = folderOf(path);
  const StockImportChoice choice = DocStockImportChoice(path);
  if (choice.routine == STOCK_IMPORT_NONE) return;
  s.lastStockCommand = choice.code;
  ImportStockFile(choice, path);
}

// Reads the file into geometry and makes it the stock. The current stock is untouched until the
// file has been read and found to hold meshes. Every reading failure returns
// STOCK_STATUS_LOAD_FAILED, whatever the reader's own status was.
int DocStock::ImportStockFile(const StockImportChoice &choice, const std::string &path) {
  OwnedGeom g;
  int status = ST_OK;
  bool invalidFormat = false;   // the STL reader's own message
  // Only the DXF/DWG, IGES, STEP and 3DM readers are given the units; the others take just the
  // file.
  StockImportUnits importUnits;
  importUnits.documentUnits = host_->UnitMode();
  importUnits.partTol[0] = host_->Settings().partTol[0];
  importUnits.partTol[1] = host_->Settings().partTol[1];
  switch (choice.routine) {
    case STOCK_IMPORT_STL: {
      int type = -1;
      // Set before reading, so that any STL failure, also a file without triangles, gets the
      // invalid file message instead of the general one.
      invalidFormat = true;
      status = STLInterfaceGetFileType(path.c_str(), &type);
      if (status == ST_OK && type == 0) status = STLInterfaceReadAscii(path.c_str(), &g.set);
      else if (status == ST_OK && type == 1) status = STLInterfaceReadBinary(path.c_str(), &g.set);
      else status = STATUS_ERR(ST_BAD_ARGS);
      break;
    }
    case STOCK_IMPORT_RAW: status = RAWInterfaceReadFile(path.c_str(), &g.set); break;
    case STOCK_IMPORT_BRIX: status = BrixInterfaceReadFile(path.c_str(), choice.kind, &g.set); break;
    case STOCK_IMPORT_VRML:
      status = VRMLInterfaceReadFile(path.c_str(), &g.set);
      // Shows the reader's own status; the general load message below follows it.
      if (status != ST_OK) host_->ShowErrorCode(status);
      break;
    case STOCK_IMPORT_DXF_DWG: {
      // The reader reports a status for display apart from its result, so a message can appear
      // even when the import goes on.
      int shown = ST_OK;
      status = DocStockReadDXFDWG(path.c_str(), importUnits, &g.set, &shown);
      if (shown != ST_OK) host_->ShowErrorCode(shown);
      break;
    }
    case STOCK_IMPORT_IGES: status = DocStockReadIGES(path.c_str(), choice.kind, importUnits, &g.set); break;
    case STOCK_IMPORT_STEP: status = DocStockReadSTEP(path.c_str(), importUnits, &g.set); break;
    case STOCK_IMPORT_3DM: status = DocStockRead3DM(path.c_str(), importUnits, &g.set); break;
    default: status = STATUS_ERR(ST_BAD_ARGS); break;
  }
  // A reader may succeed and still deliver no meshes; that counts as a failed load.
  if (status != ST_OK || !g.set || geomCountMeshes(g.set) == 0) {
    if (invalidFormat) host_->MessageBox(STOCK_MSG_INVALID_FILE);
    else host_->ShowErrorCode(STOCK_STATUS_LOAD_FAILED);
    return STOCK_STATUS_LOAD_FAILED;
  }
  status = ReplaceStock(STOCK_MODEL, nullptr, nullptr, nullptr, g.set, nullptr, nullptr);
  if (status == ST_OK) g.set = nullptr;
  return status;
}

void DocStock::OnExportToAsciiSTL() {
  if (host_->SurfaceCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  const DocSettings &s = host_->Settings();
  StockFileDialog args;
  args.filter = "Streo-Lithography Ascii Files (*.sla) | *.sla||";
  args.defaultName = stemOf(host_->PartPath());
  args.defaultExtension = "sla";
  args.folder = s.partsFolder;
  std::string path;
  if (!dialogs_ || !dialogs_->SaveFile(args, &path)) return;
  // Started only once the file dialog has closed, so the user never answers it under a wait
  // cursor.
  WaitCursor wait(host_);
  // The writer goes through a temporary file beside the target: a failed export keeps the old file.
  if (geomWriteStl(path.c_str(), host_->PartGeom()) != ST_OK) host_->ShowErrorCode(STOCK_STATUS_WRITE_FAILED);
}

void DocStock::OnExportSimulationModelToSTL() {
  if (!stock_ || !stock_->model) return host_->MessageBox(STOCK_MSG_NO_SIMULATION_MODEL);
  const DocSettings &s = host_->Settings();
  StockFileDialog args;
  args.filter = "Streo-Lithography Ascii Files (*.stl) | *.stl||";
  // The suffix keeps the proposed name apart from the part's own: "plate" becomes "plateStock".
  args.defaultName = stemOf(host_->PartPath()) + "Stock";
  args.defaultExtension = "stl";
  args.folder = s.partsFolder;
  std::string path;
  if (!dialogs_ || !dialogs_->SaveFile(args, &path)) return;
  WaitCursor wait(host_);
  // Written beside the target and renamed over it, so a failed export keeps the old file.
  const std::string temporary = path + ".part";
  int status = CutSimExportStl(host_->UnitMode() == 1 ? 0.1 : 0.01, stock_, temporary.c_str());
  // A finished export that can't be moved into place counts as failed, so the clean-up below
  // covers both cases.
  if (status == ST_OK && std::rename(temporary.c_str(), path.c_str()) != 0) status = STATUS_ERR(ST_WRITE_FAILED);
  if (status != ST_OK) {
    std::remove(temporary.c_str());
    host_->MessageBox(STOCK_MSG_WRITE_FAILED);
  }
}

void DocStock::OnActivePartInformation() {
  PartInformationTexts t;
  t.path = host_->PartPath();
  t.curves = std::to_string(host_->CurveCount());
  t.surfaces = std::to_string(host_->SurfaceCount());
  t.triangles = std::to_string(host_->TriangleCount());
  // Starts as zeros because the result of ModelExtents is not checked before the box is printed.
  BBox b{0, 0, 0, 0, 0, 0};
  host_->ModelExtents(&b);
  char text[256];
  // A very large double can print hundreds of digits with %.3f; snprintf then cuts the text at the
  // buffer's end instead of writing past it.
  std::snprintf(text, sizeof text, "{%.3f,%.3f,%.3f}, {%.3f,%.3f,%.3f}", b.minX, b.minY, b.minZ, b.maxX, b.maxY,
                b.maxZ);
  t.extents = text;
  std::snprintf(text, sizeof text, "{%.3f,%.3f,%.3f}", b.maxX - b.minX, b.maxY - b.minY, b.maxZ - b.minZ);
  t.size = text;
  std::snprintf(text, sizeof text, "{%.3f,%.3f,%.3f}", 0.5 * (b.minX + b.maxX), 0.5 * (b.minY + b.maxY),
                0.5 * (b.minZ + b.maxZ));
  t.centre = text;
  if (dialogs_) dialogs_->PartInformation(t);
}

// ---------------------------------------------------------------------------------------------
// Lathe stock commands.

int DocStock::ReplaceWithProfile(int kind, Trace **profile, const double *offset, int toleranceLevel) {
  // Takes the profile over from the caller, whose pointer is cleared whether or not the append
  // worked, so it must not be used or freed afterwards. Whatever is still in the list on return is
  // freed with it.
  OwnedTraceList list;
  int status = traceListAppendTrace(*profile, &list.list);
  *profile = nullptr;
  if (status != ST_OK) return status;
  return ReplaceStock(kind, nullptr, nullptr, offset, nullptr, &list.list, nullptr, toleranceLevel);
}

void DocStock::OnTurnRevolveStock() {
  host_->Settings().lastStockCommand = CMD_TURN_REVOLVE_STOCK;
  TraceList regions = host_->SelectedRegions();
  if (!regions) return host_->MessageBox(STOCK_MSG_NO_REGIONS);
  // Needs no dialog: the selected regions are the profile, and only the tolerance level comes from
  // the settings.
  ReplaceStock(STOCK_TURN_REVOLVE, nullptr, nullptr, nullptr, nullptr, &regions, nullptr,
               host_->Settings().stockTol[host_->UnitMode()]);
}

void DocStock::OnTurnCylinderStock() {
  // Lathe values are kept separately for each unit mode, so switching units never mixes the two
  // sets.
  const int u = host_->UnitMode();
  host_->Settings().lastStockCommand = CMD_TURN_CYLINDER_STOCK;
  StockDialogValues &v = values_;
  double R = v.turnRadius[u], L = v.turnLength[u], r = v.turnBoreRadius[u], l = v.turnBoreDepth[u];
  if (!v.turnDefined[u]) {
    BBox box;
    if (host_->ModelExtents(&box)) {
      L = box.maxZ - box.minZ;
      // X is the radius in a turned profile, so the largest X is proposed: a model from -25 to 25
      // in X and -40 to 0 in Z gives R 25 and L 40. This stops once values were accepted in this
      // unit mode.
      R = box.maxX;
    }
  }
  if (!dialogs_ || !dialogs_->TurnCylinderStock(&R, &L, &r, &l)) return;
  Trace *profile = nullptr;
  // Building the profile is also the check of the input, so it comes before the values are
  // remembered.
  if (DocTurnCylinderProfile(R, L, r, l, &profile) != ST_OK) return host_->MessageBox(STOCK_MSG_INVALID_PARAMETERS);
  v.turnRadius[u] = R, v.turnLength[u] = L, v.turnBoreRadius[u] = r, v.turnBoreDepth[u] = l;
  v.turnDefined[u] = 1;
  ReplaceWithProfile(STOCK_TURN_PROFILE, &profile, nullptr, host_->Settings().stockTol[u]);
}

void DocStock::OnTurnPartCylinderStock() {
  const int u = host_->UnitMode();
  host_->Settings().lastStockCommand = CMD_TURN_PART_CYLINDER_STOCK;
  if (host_->ObjectCount() == 0) return host_->MessageBox(STOCK_MSG_NO_PART);
  double radial = values_.turnRadialAllowance[u], axial = values_.turnAxialAllowance[u];
  if (!dialogs_ || !dialogs_->PartBoundTurnStock(&radial, &axial)) return;
  values_.turnRadialAllowance[u] = radial;
  values_.turnAxialAllowance[u] = axial;
  BBox box;
  // The profile always starts at z = 0 and on the axis, so the part must reach into positive Z and
  // X; minZ plays no part.
  if (!host_->ModelExtents(&box) || !(box.maxZ > 0) || !(box.maxX > 0)) {
    return host_->MessageBox(STOCK_MSG_INVALID_PARAMETERS);
  }
  // With maxX 30, maxZ 50 and allowances of 2 and 1, the stock has radius 32 and length 51. The
  // allowances may be negative, hence the second check.
  const double R = box.maxX + radial, Z1 = box.maxZ + axial;
  if (!(R > 0) || !(Z1 > 0)) return host_->MessageBox(STOCK_MSG_INVALID_PARAMETERS);
  Trace *profile = nullptr;
  if (DocTurnRectangleProfile(R, Z1, &profile) != ST_OK) return;
  // Level 0 keeps the current tolerance; the other lathe commands pass the level from the
  // settings.
  ReplaceWithProfile(STOCK_TURN_PART_CYLINDER, &profile, nullptr, 0);
}

void DocStock::OnTurnPartOffsetStock() {
  const int u = host_->UnitMode();
  host_->Settings().lastStockCommand = CMD_TURN_PART_OFFSET_STOCK;
  TraceList regions = host_->SelectedRegions();
  if (!regions) return host_->MessageBox(STOCK_MSG_NO_REGIONS);
  double offset = values_.turnOffset[u];
  if (!dialogs_ || !dialogs_->TurnPartOffsetStock(&offset)) return;
  // Zero is accepted here, unlike in OnPartOffsetStock, where it makes no stock. A negative offset
  // is refused before it can be remembered.
  if (offset < 0) return host_->MessageBox(STOCK_MSG_INVALID_PARAMETERS);
  values_.turnOffset[u] = offset;
  ReplaceStock(STOCK_TURN_PART_OFFSET, nullptr, nullptr, &offset, nullptr, &regions, nullptr,
               host_->Settings().stockTol[u]);
}
