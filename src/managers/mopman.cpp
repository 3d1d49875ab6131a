// The operation manager: command table, the command pattern shown on Parallel Finishing, the
// modeless sheets' requests, edit, regenerate, simulate and the output settings.

#include "managers/mopman.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsHeader.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_transform.h"
#include "milling/path.h"
#include "milling/proj.h"
#include "managers/MopRequestAlloc.h"
#include "model/CToolMan.h"
#include "trace/trace_transform.h"

namespace {

// Each entry pairs a command id with a prompt and an operation type. The prompt holds the status
// text, a line break, then the default operation name, so 32804 gives the name "Parallel
// Finishing" and type 10. The part after the break is used as caption and as name, so a prompt
// without a break loses both. Command 33114 carries type -1, the same value GetOperationType
// returns for an id that is not listed.
const MopCommandEntry kCommands[] = {
    {32804, "Finish Machining in Parallel Vertical Planes\nParallel Finishing", 10},
    {32773, "Finish Machining in Horizontal Levels\nHorizontal Finishing", 11},
    {32805, "Roughing  in Horizontal Levels\nHorizontal Roughing", 1},
    {62042, "Horizontal Re-Roughing\nHorizontal Re-Roughing", 45},
    {33077, "Roughing by plunging tool\nPlunge Roughing", 3},
    {33114, "Re-roughing by plunging tool\nPlunge Re-roughing", -1},
    {32806, "Pencil Trace Machining of corners \nPencil Tracing", 2},
    {32809, "Machining of Plateaus or Flat Areas\nPlateau Machining", 20},
    {32808, "Machining of steep areas using Parallel Finishing/Steep Areas\nParallel Hill Machining", 21},
    {62048, "Machining of steep areas using Horizontal Finishing\nHorizontal Hill Machining", 23},
    {32807, "Remachining of Uncut Valleys\nValley Remachining", 22},
    {32919, "Machining in radial pattern\nRadial Machining", 31},
    {32922, "Machining in Spiral Pattern\nSpiral Machining", 32},
    {32923, "Machine following a curve\nCurve Machining", 33},
    {33089, "Finish Machine Between 2 Curves\nBetween 2 Curves Finishing", 37},
    {32999, "3 Axis Pocket Finishing\n3 Axis Pocketing", 30},
    {32983, "Machine Region in 2 1/2 Axis Facing Mode\n2 1/2 Axis Facing", 36},
    {32942, "Machine Region in 2 1/2 Axis Pocket Mode\n2 1/2 Axis Pocketing", 34},
    {33185, "Advanced Pocketing\nAdvanced Pocketing", 60},
    {32952, "Profile a curve in 21/2 Axis Machining Mode\n2 1/2 Axis Profiling", 35},
    {33191, "Advanced Profiling\nAdvanced Profiling", 61},
    {33149, "Remove uncut material with smaller tool\nRe-machine with smaller tool", 38},
    {62311, "Create Hole Pocketing Operation\nHole Pocketing", 50},
    {33147, "Create Thread Milling Operation\nThread Milling", 51},
    {32981, "Machine by following a region\nEngraving", 40},
    {33019, "Reverse Post Process\nReverse Post", 80},
    {33050, "Perform Table Rotation\nRotate Table", 101},
    {33069, "4th Axis Continous Finishing in Parallel Planes\n4th Axis Parallel Finishing", 102},
    {33070, "4th Axis Engraving\n4th Axis Engraving", 103},
    {33192, "Machining Machining Coordinate System\nSet MCS", 150},
    {33337, "Set Turning Machine Zero\nSet Turning Machine Zero", 151},
    {32954, "Create Drilling Operations\nDrilling Operations", 100},
    {32955, "Create Tapping Operations\nTapping Operations", 110},
    {32957, "Create Boring Operations\nBoring Operations", 120},
    {32959, "Create Reverse Boring Operations\nReverse Bore Operation", 130},
    {33263, "Creating Turn Roughing Operation\nTurn Roughing", 104},
    {33264, "Creating Turn Finishing Operation\nTurn Finishing", 105},
    {33265, "Creating Turn Groove Roughing Operation\nTurn Groove Roughing", 106},
    {1198, "Create Groove Finish Operation\nTurn Groove Finishing", 109},
    {33266, "Creating Turn Parting Off Operation\nTurn Parting Off", 107},
    {33274, "Creating Turn Threading Operation\nTurn Threading", 108},
    {33343, "Create Turn Follow Curve Operation\nTurn Follow Curve", 201},
    {33324, "Creating Turn Drilling\nTurn Drilling", 111},
    {33325, "Creating Turn Tapping\nTurn Tapping", 112},
    {33326, "Creating Turn Boring\nTurn Boring", 113},
    {33327, "Creating Turn Reverse Boring\nTurn Reverse Boring", 114},
};

constexpr int kParallelFinishingHelp = 1171;
constexpr double kTiny = 1e-14;

// Copies with truncation and always leaves a terminated string; a null source gives an empty one.
// A size of 0 returns early because there is no room even for the terminator.
void copyText(char *dst, size_t size, const char *src) {
  if (size == 0) return;
  std::snprintf(dst, size, "%s", src ? src : "");
}

// The list keeps its links behind another pointer type, so the cast is done in one place. A null
// list and a list without links both come out as null, which is what hasRegions tests.
const TraceListNode *firstLink(const MopRegionList *regions) {
  return regions ? static_cast<const TraceListNode *>(regions->links) : nullptr;
}

bool hasRegions(const MopRegionList *regions) { return firstLink(regions) != nullptr; }

// The milling tool of a reference, null for another kind.
MillTool *millToolOf(ToolRef *tool) {
  return tool && tool->kind == TOOL_KIND_MILL ? static_cast<MillTool *>(tool->tool) : nullptr;
}


}  // namespace

// The braces zero the whole frame first, so setting the three diagonal components is enough for an
// identity frame at origin 0, 0, 0.
PlaneFrame MopDocument::McsFrame() {
  PlaneFrame f{};
  f.xAxis.x = f.yAxis.y = f.zAxis.z = 1.0;
  return f;
}

// The selection is replaced, not extended, so at most one operation is selected afterwards. Null
// empties it, which the batch loops use once they have handled more than one operation. The
// highlight argument has no effect in this implementation.
void MopDocument::SetActiveOperation(Mop *op, int /*highlight*/) {
  selected_.clear();
  if (op) selected_.push_back(op);
}

// millToolOf yields null both for a missing tool and for a tool of another kind, so either one
// ends in a bad-arguments status before projBuild is reached.
int MopDrivers::BuildProjection(double intol, double outol, double stock, ToolRef *tool, GeomSet *part, Proj **proj) {
  MillTool *mill = millToolOf(tool);
  if (!mill) return STATUS_ERR(ST_BAD_ARGS);
  return projBuild(0, intol, outol, stock, mill, part, proj);
}

int MopDrivers::ParallelFinishing(Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                                  const ClearancePlane *clearance, TraceList regions, ClsList *cls) {
  return pathParallelFinishing(stock, proj, cut, engRet, clearance, regions, cls);
}

void MopDrivers::FreeProjection(Proj **proj) { projFree(proj); }

// ---------------------------------------------------------------------------------------------
// Construction.

CMopMan::CMopMan() = default;

CMopMan::CMopMan(MopDocument *doc, MopSheets *sheets, MopDrivers *drivers)
    : doc_(doc), sheets_(sheets), drivers_(drivers) {
  // Every engage/retract block starts with engage and retract kind 1.
  for (auto &group : defaults_) {
    // The block is read into a layout, changed and written back, as everywhere in this manager;
    // fields of the layout that are not assigned keep the value they had.
    for (auto &block : group.engRet) {
      MillEngRetLayout e = millEngRetRead(block);
      e.engageKind = e.retractKind = 1;
      millEngRetWrite(e, &block);
    }
  }
  mopListCreate(&operations_);
  Mop *mcs = nullptr;
  // The list starts with a coordinate-system operation. If it cannot be appended, the list has not
  // taken it over, so it is freed here; the manager then goes on with a list that lacks it.
  if (operations_ && MakeCoordSystemOperation(&mcs) == ST_OK) {
    if (mopListAppend(mcs, operations_) != ST_OK) mopFree(&mcs);
  }
  InitDefaultParameters();
}

CMopMan::~CMopMan() {
  // The sheets go first because their requests hold plain pointers to parameter blocks and to the
  // edited operation. Freeing the operations before that would leave open sheets with dangling
  // pointers.
  CloseSheets();
  clsFree(&workCls_);
  if (drivers_) drivers_->FreeProjection(&proj_);
  ClearOperations();
}

// ---------------------------------------------------------------------------------------------
// Command table.

const MopCommandEntry *CMopMan::CommandTable(int *count) {
  if (count) *count = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
  return kCommands;
}

int CMopMan::GetOperationType(int commandId) {
  for (const auto &entry : kCommands) {
    if (entry.commandId == commandId) return entry.type;
  }
  return -1;
}

// Takes what follows the first line break: "Roughing by plunging tool\nPlunge Roughing" gives
// "Plunge Roughing". A null prompt or one without a break gives "*****", so an unknown command
// still gets a visible text.
void CMopMan::DefaultNameOfPrompt(const char *prompt, char *out, size_t outSize) {
  const char *brk = prompt ? std::strchr(prompt, '\n') : nullptr;
  copyText(out, outSize, brk ? brk + 1 : "*****");
}

void CMopMan::GetCommandDefaultName(int commandId, char *out, size_t outSize) {
  const char *prompt = nullptr;
  // The loop runs to the end of the table instead of stopping at a match; ids occur once there, so
  // the result is the same. An id that is not found leaves the prompt null and the name becomes
  // "*****".
  for (const auto &entry : kCommands) {
    if (entry.commandId == commandId) prompt = entry.prompt;
  }
  DefaultNameOfPrompt(prompt, out, outSize);
}

void CMopMan::FormatOperationLabel(char *partName, size_t size) const {
  const int count = operations_ ? ringCount(operations_) : 0;
  // The doubled percent sign prints a single one, so a list of 3 operations gives "%O3". The count
  // covers the whole ring, including the coordinate-system operation put in by the constructor.
  std::snprintf(partName, size, "%%O%d", count);
}

// ---------------------------------------------------------------------------------------------
// Guard: C++ exceptions become the serious-error report and end the busy state.

int CMopMan::Guard(const std::function<int()> &body) {
  // The body's status passes through unchanged, so -2, 1 and ST_ABORTED keep their meaning for the
  // caller. An exception of whatever type stops here, which lets code after the call run as usual,
  // such as the release of a request or the end of the wait cursor.
  try {
    return body();
  } catch (...) {
    ShowUserMessage(HOST_MESSAGE_ERROR, "A serious unhandled error occurred in your program! Please save file and exit.\n\n");
    EndBusy();
    return STATUS_ERR(ST_BAD_ARGS);
  }
}

// ---------------------------------------------------------------------------------------------
// Checks.

int CMopMan::CheckMillingInputs(bool needStock) {
  // The checks run in the order part, tool, stock, tool kind, and the first that fails decides the
  // message. Each -2 means the user has already been told, so callers return it without a second
  // message. The kind is tested only after the null test it depends on.
  if (doc_->GetSurfaceCount() == 0) {
    doc_->MessageBox(MOP_MSG_NO_PART);
    return -2;
  }
  ToolRef *tool = doc_->ActiveTool();
  if (!tool) {
    doc_->MessageBox(MOP_MSG_NO_TOOL);
    return -2;
  }
  if (needStock && !doc_->ActiveStock()) {
    doc_->MessageBox(MOP_MSG_NO_STOCK);
    return -2;
  }
  if (tool->kind != TOOL_KIND_MILL) {
    doc_->MessageBox(MOP_MSG_NOT_MILL_TOOL);
    return -2;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Entry/exit pages.

void CMopMan::LoadEntryExitPages(const MillEngRetParams &block, EntryExitPageValues *pages) {
  const MillEngRetLayout e = millEngRetRead(block);
  // The page has no field for the kind itself: it is expressed through the radial switch and
  // through which numbers are nonzero. Only kinds 2 and 3 show length, angle and radius; other
  // kinds show zeros. A vertical move that is switched off shows distance 0, which
  // StoreEntryExitPages reads back as off.
  auto side = [](int on, double distance, int kind, double length, double angle, double radius, EntryExitPageMove *m) {
    m->verticalDistance = on ? static_cast<float>(distance) : 0.0f;
    m->radial = kind == 3 ? 1 : 0;
    const bool move = kind == 2 || kind == 3;
    m->length = move ? static_cast<float>(length) : 0.0f;
    m->angle = move ? static_cast<float>(angle) : 0.0f;
    m->radius = move ? static_cast<float>(radius) : 0.0f;
  };
  side(e.approachOn, e.approachDistance, e.engageKind, e.engageLength, e.engageAngle, e.engageRadius, &pages->entry);
  side(e.departureOn, e.departureDistance, e.retractKind, e.retractLength, e.retractAngle, e.retractRadius,
       &pages->exit);
  pages->skim = e.cutTransfer == 1 ? 1 : 0;
  pages->skimClearance = static_cast<float>(e.skimClearance);
}

void CMopMan::StoreEntryExitPages(const EntryExitPageValues &pages, MillEngRetParams *block) {
  // Starts from the existing block so that fields without a control on the pages survive the round
  // trip. Kind 1 has no form of its own on the pages: it is shown as zeros and, left untouched,
  // comes back as kind 0.
  MillEngRetLayout e = millEngRetRead(*block);
  auto side = [](const EntryExitPageMove &m, int32_t *on, double *distance, int32_t *kind, double *length, double *angle,
                 double *radius) {
    // Zero is the off switch, so the comparison is exact on purpose: however small, another
    // distance turns the move on.
    if (m.verticalDistance == 0.0f) {
      *on = 0;
      *distance = 0;
    } else {
      *on = 1;
      *distance = m.verticalDistance;
    }
    // The deciding number depends on the switch: length for a non-radial move, radius for a radial
    // one. Length 5 and angle 30 without radial give kind 2; radial with radius 2 gives kind 3.
    // Radial with radius 0 gives kind 0 even if a length was entered. The kind 2 and 3 branches
    // write only their own numbers, so a former length stays in the block when the move turns
    // radial.
    if ((!m.radial && m.length == 0.0f) || (m.radial && m.radius == 0.0f)) {
      *kind = 0;
      *length = *angle = *radius = 0;
    } else if (!m.radial) {
      *kind = 2;
      *length = m.length;
      *angle = m.angle;
    } else {
      *kind = 3;
      *radius = m.radius;
    }
  };
  side(pages.entry, &e.approachOn, &e.approachDistance, &e.engageKind, &e.engageLength, &e.engageAngle,
       &e.engageRadius);
  side(pages.exit, &e.departureOn, &e.departureDistance, &e.retractKind, &e.retractLength, &e.retractAngle,
       &e.retractRadius);
  e.cutTransfer = pages.skim ? 1 : 0;
  e.skimClearance = pages.skimClearance;
  millEngRetWrite(e, block);
}

// ---------------------------------------------------------------------------------------------
// Geometry in the operation's machining coordinate system.

int CMopMan::PreparePartInMCS(Mop *op, GeomSet *part, TraceList regions, GeomSet **outPart, TraceList *outRegions,
                              ClsList *cls, int *transformed) {
  *transformed = 0;
  *outPart = part;
  *outRegions = regions;
  // The outputs already point at the caller's own part and regions here. Without a coordinate
  // system for the operation the method ends with these aliases and transformed at 0, and that
  // flag later keeps FreePartInMCS from freeing geometry it does not own.
  PlaneFrame frame{};
  if (!doc_->GetOperationMcs(op, &frame)) return ST_OK;
  GeomSet *copy = nullptr;
  TraceList regionCopy = nullptr;
  int st = ST_OK;
  if (part) {
    // The part belongs to the document, so its meshes are copied one by one into a new set and
    // only that copy is transformed.
    st = geomCreate(part->units, part->kind, &copy);
    if (st == ST_OK && part->meshes && part->meshes->used) {
      const auto *first = static_cast<const RingNode *>(part->meshes->used);
      const RingNode *node = first;
      // The meshes form a closed ring without a null end, so the walk stops when it is back at the
      // first node. Testing at the bottom lets the first node be handled before that comparison
      // can be true.
      do {
        Mesh *mesh = nullptr;
        st = meshCopy(*static_cast<Mesh *const *>(node->data), &mesh);
        if (st == ST_OK) st = geomAddMesh(mesh, copy);
        node = node->next;
      } while (st == ST_OK && node != first);
    }
    if (st == ST_OK) geomTransform(0, copy, &frame);
  }
  if (st == ST_OK && regions) {
    st = traceListCopy(regions, &regionCopy);
    if (st == ST_OK) traceListTransform(0, &frame, regionCopy);
  }
  // A failure drops both copies, even a complete one. The outputs still name the originals and
  // transformed is still 0, so a caller that cleans up anyway frees nothing.
  if (st != ST_OK) {
    geomFree(&copy);
    traceFreeList(&regionCopy);
    return st;
  }
  // The toolpath records the frame it was computed in, one axis after the other: entries 0 to 2
  // hold the X axis, 3 to 5 the Y axis, 6 to 8 the Z axis. This happens only after both copies
  // have succeeded, so a failed preparation leaves its origin and matrix as they were.
  if (cls) {
    cls->origin[0] = frame.origin.x;
    cls->origin[1] = frame.origin.y;
    cls->origin[2] = frame.origin.z;
    const Point3 axes[3] = {frame.xAxis, frame.yAxis, frame.zAxis};
    for (int i = 0; i < 3; ++i) {
      cls->matrix[3 * i] = axes[i].x;
      cls->matrix[3 * i + 1] = axes[i].y;
      cls->matrix[3 * i + 2] = axes[i].z;
    }
  }
  *outPart = part ? copy : nullptr;
  *outRegions = regionCopy;
  *transformed = 1;
  return ST_OK;
}

void CMopMan::FreePartInMCS(int transformed, GeomSet **part, TraceList *regions) {
  // With the flag at 0 the pointers are aliases of the document's part and the operation's
  // regions; freeing them would destroy data still in use.
  if (!transformed) return;
  geomFree(part);
  traceFreeList(regions);
}

// ---------------------------------------------------------------------------------------------
// Parallel Finishing.

void CMopMan::OnParallelFinishing() {
  // A manager built with the default constructor has no document, so the command does nothing
  // there.
  if (!doc_) return;
  Guard([this] {
    const int u = doc_->UnitMode();
    // The blocks handed over are the manager's own defaults for the current unit mode, not copies.
    // CreateParallelFinishing writes the accepted values into them, which is how the next new
    // operation starts with the last settings.
    MillCutParams *cut = DefaultCut(MOP_PARALLEL_FINISHING, u);
    MillEngRetParams *engRet = DefaultEngRet(MOP_PARALLEL_FINISHING, u);
    ClearancePlane *clearance = doc_->CurrentClearance(u);
    MopFeeds *feeds = doc_->CurrentFeeds(u);
    MopRegionList *regions = doc_->SelectedRegions();
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    Mop *op = nullptr;
    int generated = 0;
    const int st = CreateParallelFinishing(cut, engRet, clearance, feeds, regions, &op, &generated);
    // Cancel, refusal and failure all end here without a message, because the refusals and errors
    // have been shown further down and a cancel needs none.
    if (st != 0 || !op) return st;
    FormatOperationLabel(op->partName, sizeof op->partName);
    op->type = MOP_PARALLEL_FINISHING;
    doc_->SetActiveOperation(op, 1);
    doc_->UpdateAllViews(MOP_HINT_OPERATION_ADDED, op);
    if (generated) doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
    return 0;
  });
}

// Projection, driver, and the blocks' stamps; the toolpath goes into *cls (made or cleared).
int CMopMan::RunParallelFinishing(Mop *op, const MillCutParams *cut, const MillEngRetParams *engRet,
                                  const ClearancePlane *clearance, MopRegionList *regions, ClsList **cls) {
  const int u = doc_->UnitMode();
  ToolRef *tool = doc_->ActiveTool();
  // A new operation does not exist yet when its toolpath is computed, so the toolpath is created
  // with an empty name.
  const char *name = op ? op->name : "";
  int st = clsCreateForOperation(u, name, toolNameOf(tool), tool, reinterpret_cast<const Point3 *>(clsOrigin_),
                                 reinterpret_cast<const Matrix3 *>(clsMatrix_), cls);
  if (st != ST_OK) return st;
  GeomSet *part = nullptr;
  TraceList mcsRegions = nullptr;
  int transformed = 0;
  // The toolpath object must exist before this call, since the operation's frame is written into
  // it. From here on the local part and regions are used, never the document's, so that the
  // projection and the path share one coordinate system.
  st = PreparePartInMCS(op, doc_->GetPartGeom(), regions ? regions->links : nullptr, &part, &mcsRegions, *cls,
                        &transformed);
  if (st != ST_OK) return st;
  const MillCutLayout c = millCutRead(*cut);
  // The projection is kept in a member and not released here; the destructor frees it through the
  // drivers.
  st = drivers_->BuildProjection(c.intol, c.outol, c.stock, tool, part, &proj_);
  if (st == ST_OK) st = drivers_->ParallelFinishing(nullptr, proj_, cut, engRet, clearance, mcsRegions, *cls);
  // Runs after success and failure of the two driver calls alike, so transformed copies do not
  // leak. The early returns above leave nothing to free.
  FreePartInMCS(transformed, &part, &mcsRegions);
  return st;
}

// Serves both new operations, with *op null, and edits. It checks the inputs, fills the pages from
// the blocks, runs the sheet and then works on local copies of the blocks. Save stores the
// parameters without computing; Generate computes first and stores only on success. It returns 0
// with *op set, -2 when refused, ST_ABORTED on cancel, or the status of a failed step.
int CMopMan::CreateParallelFinishing(MillCutParams *cut, MillEngRetParams *engRet, ClearancePlane *clearance,
                                     MopFeeds *feeds, MopRegionList *regions, Mop **op, int *generated) {
  *generated = 0;
  const int u = doc_->UnitMode();
  if (int st = CheckMillingInputs(false); st != 0) return st;
  char caption[260];
  GetCommandDefaultName(CMD_PARALLEL_FINISHING, caption, sizeof caption);

  // Pages from the blocks, floating-point fields as single floats.
  const MillCutLayout c = millCutRead(*cut);
  ParallelFinishingPages pages{};
  pages.cut = CutPageValues{static_cast<float>(c.intol), static_cast<float>(c.outol), static_cast<float>(c.stock),
                            static_cast<float>(c.angle), static_cast<float>(c.stepoverPercent),
                            static_cast<float>(c.stepoverDistance), static_cast<float>(c.scallop),
                            c.cutDirection, c.stepoverMode, c.startSide};
  pages.zContainment.on = c.bottomFlag;
  double shownZ = c.bottomZ;
  // -DBL_MAX stands for a bottom that was never set and would be useless in an edit field. The
  // page shows the lowest Z of the part instead, or 0 when there is no bounding box.
  if (c.bottomZ == -DBL_MAX) {
    BBox box{};
    shownZ = doc_->GetPartBoundingBox(&box) ? box.minZ : 0.0;
  }
  pages.zContainment.value = static_cast<float>(shownZ);
  pages.zContainment.spinStep = u == 1 ? 1.0f : 0.1f;
  LoadEntryExitPages(*engRet, &pages.entryExit);

  const int button = sheets_->RunParallelFinishing(caption, kParallelFinishingHelp, &pages);
  // Up to this point only local data has been filled, so leaving the sheet with another button
  // changes neither the blocks nor the operation.
  if (button != MOP_SHEET_GENERATE && button != MOP_SHEET_SAVE) return ST_ABORTED;

  doc_->BeginWaitCursor();
  // Ending the wait cursor in a destructor covers each return below and also an exception on its
  // way to Guard.
  struct WaitCursor {
    MopDocument *doc;
    ~WaitCursor() { doc->EndWaitCursor(); }
  } wait{doc_};

  // Copying the whole block first keeps the fields that have no control on the pages. The others
  // return from single floats, so 0.1 comes back as about 0.1000000015 even if the user did not
  // touch it.
  MillCutParams localCut = *cut;
  MillCutLayout lc = millCutRead(localCut);
  lc.intol = pages.cut.intol;
  lc.outol = pages.cut.outol;
  lc.stock = pages.cut.stock;
  lc.angle = pages.cut.angle;
  lc.stepoverPercent = pages.cut.stepoverPercent;
  lc.stepoverDistance = pages.cut.stepoverDistance;
  lc.scallop = pages.cut.scallop;
  lc.cutDirection = pages.cut.cutDirection;
  lc.stepoverMode = pages.cut.stepoverMode;
  lc.startSide = pages.cut.startSide;
  lc.bottomFlag = pages.zContainment.on;
  // The value shown replaces the unset marker: if the part's lowest Z is -12.5 and the field is
  // left alone, the block holds -12.5 from now on and no longer follows the part.
  lc.bottomZ = pages.zContainment.value;
  millCutWrite(lc, &localCut);
  MillEngRetParams localEngRet = *engRet;
  StoreEntryExitPages(pages.entryExit, &localEngRet);

  doc_->SetClearanceMaxima(clearance);
  char name[259];
  if (*op) {
    copyText(name, sizeof name, (*op)->name);
  } else {
    GetCommandDefaultName(CMD_PARALLEL_FINISHING, name, sizeof name);
  }

  // New defaults: a new operation's values, before anything is computed; an edit changes only
  // blocks that are not the operation's own.
  const bool ownBlocks = *op && (*op)->millParams && cut == &(*op)->millParams->cut;
  if (!*op || !ownBlocks) {
    *cut = localCut;
    *engRet = localEngRet;
  }

  ToolRef *tool = doc_->ActiveTool();
  if (button == MOP_SHEET_SAVE) {
    // Null in the toolpath argument means that nothing was computed; *generated stays 0, so the
    // callers send no redraw hint.
    int st = mopUpdateMill(MOP_PARALLEL_FINISHING, name, tool, &localCut, &localEngRet, clearance, feeds,
                           firstLink(regions), nullptr, op);
    if (st != ST_OK) {
      doc_->ShowErrorCode(st);
      return st;
    }
    ApplyOutputSettings(*op);
    doc_->ResetSimulationStepper();
    return 0;
  }

  // The path is computed into the manager's work toolpath, not into the operation's. If this
  // fails, mopUpdateMill is skipped and an edited operation keeps both its parameters and its
  // toolpath.
  int st = RunParallelFinishing(*op, &localCut, &localEngRet, clearance, regions, &workCls_);
  if (st == ST_OK) {
    st = mopUpdateMill(MOP_PARALLEL_FINISHING, name, tool, &localCut, &localEngRet, clearance, feeds,
                       firstLink(regions), workCls_, op);
  }
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  *generated = 1;
  ApplyOutputSettings(*op);
  doc_->ResetSimulationStepper();
  return 0;
}

int CMopMan::GenerateParallelFinishing(Mop *op) {
  if (doc_->GetSurfaceCount() == 0) {
    doc_->MessageBox(MOP_MSG_NO_PART);
    return -2;
  }
  // Regeneration runs without a sheet, from the blocks stored in the operation. It uses the
  // document's active tool, so the operation's tool must have been made active first, as
  // GenerateOperation does.
  if (!op || !op->millParams) return STATUS_ERR(ST_BAD_ARGS);
  int st = RunParallelFinishing(op, &op->millParams->cut, &op->millParams->engRet, op->clearance, op->regions,
                                &op->cls);
  if (st == ST_OK) {
    // The path was written straight into op->cls, so no separate toolpath is passed.
    st = mopUpdateMill(op->type, op->name, op->tool, &op->millParams->cut, &op->millParams->engRet, op->clearance,
                       op->feeds, firstLink(op->regions), nullptr, &op);
  }
  if (st != ST_OK) {
    doc_->ShowErrorCode(st);
    return st;
  }
  ApplyOutputSettings(op);
  // One stamp is drawn and given to both, so the operation and its toolpath carry equal stamps. It
  // is drawn last, after the output settings have changed the toolpath.
  const int stamp = TRINextStamp();
  if (op->cls) op->cls->stamp = stamp;
  op->stamp = stamp;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Modeless sheets.

int CMopMan::CreateModelessMilling(int commandId, MillCutParams *cut, MillEngRetParams *engRet,
                                   ClearancePlane *clearance, MopFeeds *feeds, MopRegionList *regions, Mop *edited,
                                   int *generated) {
  *generated = 0;
  // Unlike the modal path, this one only opens a sheet: it returns 1 and leaves *generated at 0.
  // The operation is made or updated later, when the sheet sends its request to OnSheetGenerate or
  // OnSheetSave.
  ToolRef *tool = doc_->ActiveTool();
  if (!tool) {
    doc_->MessageBox(MOP_MSG_NO_TOOL);
    return -2;
  }
  // Engraving takes a tool of any kind.
  if (tool->kind != TOOL_KIND_MILL && GetOperationType(commandId) != MOP_ENGRAVING) {
    doc_->MessageBox(MOP_MSG_NOT_MILL_TOOL);
    return -2;
  }
  if (!hasRegions(regions)) {
    doc_->MessageBox(MOP_MSG_NO_REGIONS);
    return -2;
  }
  MopRequest *request = nullptr;
  MopRequestInputs *inputs = nullptr;
  if (const int st = mopRequestCreate(doc_, &request, &inputs)) return st;
  request->commandId = commandId;
  if (!edited) GetCommandDefaultName(commandId, request->name, sizeof request->name);
  // The request borrows these pointers and does not copy the blocks, so the blocks, regions and
  // edited operation must outlive the sheet or be checked before use, as SheetRequest does for the
  // operation.
  request->millCut = cut;
  request->millEngRet = engRet;
  inputs->clearance = clearance;
  inputs->feeds = feeds;
  inputs->regions = regions;
  inputs->editedMop = edited;
  request->inputs = inputs;
  char caption[260];
  GetCommandDefaultName(commandId, caption, sizeof caption);
  const int st = sheets_->OpenModeless(caption, request);
  // The request is not in the list yet, so nobody else would free it if the sheet failed to open.
  if (st != 0) {
    FreeRequest(request);
    doc_->ShowErrorCode(st);
    return st;
  }
  // From here the list owns the request until ReleaseRequest or CloseSheets frees it.
  requests_.push_back(request);
  return 1;
}

void CMopMan::FreeRequest(MopRequest *request) {
  if (!request) return;
  // The inputs hang on the request and must go first. Both are released with free, which runs no
  // destructors, so neither structure may gain a member that needs one. The borrowed blocks are
  // left alone.
  std::free(request->inputs);
  std::free(request);
}

void CMopMan::CloseSheets() {
  std::vector<MopRequest *> open;
  // The list is emptied before the first sheet is closed. Should closing a sheet lead back into
  // ReleaseRequest, the request is no longer found there and cannot be freed twice.
  open.swap(requests_);
  for (MopRequest *request : open) {
    if (sheets_) sheets_->CloseModeless(request);
    FreeRequest(request);
  }
}

void CMopMan::OnSheetGenerate(MopRequest *request) {
  Guard([&] { return SheetRequest(request, true); });
  // Released whatever the outcome, and only after the guarded call, which still reads the name and
  // the inputs from it.
  ReleaseRequest(request);
}

void CMopMan::OnSheetSave(MopRequest *request) {
  Guard([&] { return SheetRequest(request, false); });
  ReleaseRequest(request);
}

// The sheet closed when it sent its request: a request of ours is freed.
void CMopMan::ReleaseRequest(MopRequest *request) {
  for (auto it = requests_.begin(); it != requests_.end(); ++it) {
    // Only the pointer is compared, so a null or unknown request is neither read nor freed. The
    // return is needed because erase invalidates the iterator.
    if (*it == request) {
      requests_.erase(it);
      FreeRequest(request);
      return;
    }
  }
}

int CMopMan::SheetRequest(MopRequest *request, bool generate) {
  if (!doc_ || !request || !request->inputs) return STATUS_ERR(ST_BAD_ARGS);
  MopRequestInputs *in = request->inputs;
  Mop *edited = in->editedMop;
  // The sheet may outlive its operation (cut, deleted, list reset): nothing is written then.
  if (edited && !ContainsOperation(edited)) {
    doc_->MessageBox(MOP_MSG_OPERATION_GONE);
    return -2;
  }
  const int type = GetOperationType(request->commandId);
  // Null for a new operation: the update functions take its address and fill it. For an edit they
  // work on the existing one.
  Mop *op = edited;
  const char *name = request->name;
  // The tool is the one active when the request arrives, which may differ from the one active when
  // the sheet was opened.
  ToolRef *tool = doc_->ActiveTool();
  const int cls = mopGetClassOfType(type);
  int st = ST_OK;
  if (type == MOP_MACHINING_COORDINATES || type == MOP_TURN_MACHINE_ZERO) {
    if (!generate) return 0;   // the coordinate-system sheets have no Save
    const PlaneFrame frame = doc_->McsFrame();
    st = mopUpdateCoordSystem(type, name, &frame, &op);
    if (st != ST_OK) {
      doc_->ShowErrorCode(st);
      return st;
    }
  } else if (cls == MOP_CLASS_TURNING) {
    st = mopUpdateTurn(type, name, tool, request->turnCut, request->turnEngRet, request->odClearance,
                       request->idClearance, request->faceClearance, in->feeds, firstLink(in->regions), nullptr, &op);
    if (st != ST_OK) {
      doc_->ShowErrorCode(st);
      return st;
    }
    if (generate) GenerateOperation(op);
  } else if (cls == MOP_CLASS_DRILLING || cls == MOP_CLASS_TURN_DRILLING) {
    // A lathe hole operation is named after the sub-type chosen in the sheet.
    if (generate && cls == MOP_CLASS_TURN_DRILLING && cycleNamer_) {
      // The name is written into the same buffer that the local pointer already refers to, so
      // mopUpdateDrill below receives the new name. The call must therefore stay ahead of the
      // update.
      cycleNamer_(request, request->name, sizeof request->name);
    }
    st = mopUpdateDrill(type, name, tool, request->holeCycle, request->holeEngRet, in->clearance, in->feeds,
                        firstLink(in->regions), nullptr, &op);
    if (st != ST_OK) {
      doc_->ShowErrorCode(st);
      return st;
    }
    if (generate) GenerateOperation(op);
  } else {
    st = mopUpdateMill(type, name, tool, request->millCut, request->millEngRet, in->clearance, in->feeds,
                       firstLink(in->regions), nullptr, &op);
    if (st != ST_OK) {
      doc_->ShowErrorCode(st);
      return st;
    }
    if (generate) {
      st = GenerateOperation(op);
      if (st != 0) {
        // The generators of this manager have shown their failure already.
        const bool shown = type == MOP_PARALLEL_FINISHING || mopMemberCommandOfType(type) != 0;
        if (!shown) doc_->ShowErrorCode(st);
        // A new operation that could not be generated is not kept; an edited one stays.
        if (!edited) mopFree(&op);
        return st;
      }
    }
  }
  // An edited operation keeps its label; only a new one is numbered from the list, and a
  // reverse-post operation is left out.
  if (!edited && type != MOP_REVERSE_POST) FormatOperationLabel(op->partName, sizeof op->partName);
  if (generate) {
    doc_->SetActiveOperation(op, 1);
    doc_->UpdateAllViews(MOP_HINT_OPERATION_ADDED, op);
    doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
    doc_->ShowActiveOperationToolpath();
    doc_->ResetSimulationStepper();
  } else {
    doc_->UpdateAllViews(MOP_HINT_OPERATION_ADDED, op);
    doc_->SetActiveOperation(op, 1);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Edit, generate by type, regenerate, simulate.

void CMopMan::EditOperation(Mop **opRef) {
  if (!doc_ || !opRef || !*opRef) return;
  Guard([&] {
    // An edit changes the active tool and the operation itself, so it is refused while a
    // computation is running.
    if (doc_->IsBusy()) {
      doc_->MessageBox(MOP_MSG_BUSY);
      return 0;
    }
    Mop *op = *opRef;
    // The creation functions take the tool from the document rather than from the operation, so it
    // has to be active before the switch.
    doc_->SetActiveTool(op->tool);
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    int generated = 0;
    int st = -2;
    switch (op->type) {
      case MOP_PARALLEL_FINISHING:
        if (!op->millParams) return -2;
        st = CreateParallelFinishing(&op->millParams->cut, &op->millParams->engRet, op->clearance, op->feeds,
                                     op->regions, opRef, &generated);
        break;
      case MOP_FACING_2D:
      case MOP_POCKETING_2D:
      case MOP_ADVANCED_POCKETING:
      case MOP_PROFILING_2D:
      case MOP_ADVANCED_PROFILING:
      case MOP_REMACHINING:
      case MOP_ENGRAVING: {
        const int command = mopMemberCommandOfType(op->type);
        if (!op->millParams) return -2;
        // Returns 1 once the sheet is open, so the check after the switch leaves without hints;
        // SheetRequest sends them when the sheet answers.
        st = CreateModelessMilling(command, &op->millParams->cut, &op->millParams->engRet, op->clearance, op->feeds,
                                   op->regions, op, &generated);
        break;
      }
      case MOP_HOLE_POCKETING:
      case MOP_THREAD_MILLING:
      case MOP_REVERSE_POST:
      case MOP_FOURTH_AXIS_PARALLEL:
      case MOP_FOURTH_AXIS_ENGRAVING:
        if (!op->millParams) return -2;
        st = CreateModalMilling(mopMemberCommandOfType(op->type), &op->millParams->cut, &op->millParams->engRet,
                                op->clearance, op->feeds, op->regions, opRef, &generated);
        break;
      case MOP_ROTATE_TABLE:
        if (!op->rotateTable) return -2;
        st = CreateRotateTable(op->rotateTable, opRef, &generated);
        break;
      case MOP_MACHINING_COORDINATES:
      case MOP_TURN_MACHINE_ZERO: {
        // The document's frame is the starting value and gives way to the operation's own if it
        // has one. The sheet works from this local copy, not from the stored frame.
        PlaneFrame frame = doc_->McsFrame();
        if (op->frame) frame = *op->frame;
        st = op->type == MOP_MACHINING_COORDINATES ? CreateSetMCS(frame, opRef)
                                                     : CreateSetTurningMachineZero(frame, opRef);
        break;
      }
      default:
        // Types not listed above go to the editor callback; without one, the edit counts as
        // refused.
        st = otherEditor_ ? otherEditor_(opRef) : -2;
        break;
    }
    if (st != 0) return st;
    // Read through the reference again instead of using op, because the creation functions
    // received its address and may have changed it.
    doc_->SetActiveOperation(*opRef, 1);
    if (generated) doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
    doc_->UpdateAllViews(MOP_HINT_OPERATION_CHANGED, *opRef);
    return 0;
  });
}

int CMopMan::GenerateOperation(Mop *op) {
  if (!doc_ || !op) return STATUS_ERR(ST_BAD_ARGS);
  return Guard([&] {
    // Feeds do not alter the geometry of the path, so a change in them alone only needs new stamps
    // and a refreshed view. The computation, the tool change and the hint below are skipped.
    if (mopGetChangedInputs(op) == MOP_CHANGED_FEEDS) {
      mopRestamp(op);
      doc_->UpdateAllViews(MOP_HINT_OPERATION_CHANGED, op);
      return 0;
    }
    doc_->SetActiveTool(op->tool);
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    switch (op->type) {
      case MOP_PARALLEL_FINISHING: return GenerateParallelFinishing(op);
      case MOP_MACHINING_COORDINATES:
      case MOP_TURN_MACHINE_ZERO: return GenerateMCS(op);
      case MOP_ROTATE_TABLE: return GenerateRotateTable(op);
      default:
        // Types with a command of this manager are generated here. Of the rest, a type of unknown
        // class is refused with -2 and the others go to the drivers.
        if (mopMemberCommandOfType(op->type) != 0) return GenerateMilling(op);
        return mopGetClass(op) == MOP_CLASS_UNKNOWN ? -2 : drivers_->GenerateOther(op);
    }
  });
}

void CMopMan::RegenerateActiveOperation() {
  if (!doc_) return;
  const std::vector<Mop *> selected = doc_->SelectedOperations();
  // Works on exactly one selected operation; none or several do nothing, since
  // RegenerateOperations handles lists.
  if (selected.size() != 1) return;
  Mop *op = selected.front();
  doc_->BeginWaitCursor();
  if (GenerateOperation(op) == 0) {
    doc_->UpdateAllViews(MOP_HINT_OPERATION_CHANGED, op);
    doc_->UpdateAllViews(MOP_HINT_TOOL_EDITED, nullptr);
    doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
    doc_->ShowActiveOperationToolpath();
    doc_->ResetSimulationStepper();
  }
  doc_->EndWaitCursor();
}

void CMopMan::RegenerateOperations(const std::vector<Mop *> &list) {
  if (!doc_) return;
  doc_->BeginWaitCursor();
  int completed = 0;
  for (Mop *op : list) {
    doc_->SetActiveOperation(op, 0);
    const int st = GenerateOperation(op);
    // An abort ends the batch, while other failures only skip the view updates of that operation.
    // With three operations and an error in the second, completed reaches 3; with an abort in the
    // second it stays 1, and the aborted operation remains selected.
    if (st == ST_ABORTED) break;
    ++completed;
    if (st != 0) continue;
    doc_->UpdateAllViews(MOP_HINT_OPERATION_CHANGED, op);
    doc_->ShowActiveOperationToolpath();
    doc_->ResetSimulationStepper();
    doc_->RunSimulation();
    doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
  }
  if (completed > 1) doc_->SetActiveOperation(nullptr, 1);
  doc_->UpdateAllViews(MOP_HINT_LIST_REGENERATED, nullptr);
  doc_->EndWaitCursor();
}

void CMopMan::SimulateOperations(const std::vector<Mop *> &list) {
  if (!doc_) return;
  doc_->BeginWaitCursor();
  int simulated = 0;
  for (Mop *op : list) {
    doc_->SetActiveOperation(op, 0);
    // The first simulation that fails ends the run, with that operation still selected and without
    // the closing hint. The wait cursor has to be ended by hand on this way out.
    if (doc_->RunSimulation() != 0) {
      doc_->EndWaitCursor();
      return;
    }
    ++simulated;
    doc_->UpdateAllViews(MOP_HINT_REDRAW, nullptr);
    doc_->UpdateAllViews(MOP_HINT_SIMULATED, nullptr);
  }
  // After a list the selection is cleared; a single simulated operation stays selected.
  if (simulated > 1) doc_->SetActiveOperation(nullptr, 1);
  doc_->UpdateAllViews(MOP_HINT_SIMULATED, nullptr);
  doc_->EndWaitCursor();
}

int CMopMan::ApplyOutputSettings(Mop *op) {
  if (!doc_ || !op) return 0;
  // Arcs are turned into line segments when bit 0 is clear, and only for milling operations that
  // have a toolpath and parameters, since the tolerance comes from the cut block.
  if ((doc_->OutputLinearizedArcs() & 1) == 0 && op->cls && mopGetClass(op) == MOP_CLASS_MILLING && op->millParams) {
    const MillCutLayout c = millCutRead(op->millParams->cut);
    // An inner tolerance above 1e-14 is used directly; otherwise half the sum serves, so 0 and
    // 0.03 give 0.015. An inner tolerance of 1e-8 passes this test but falls under the limit below
    // and is replaced as well.
    double tolerance = c.intol > kTiny ? c.intol : 0.5 * (c.intol + c.outol);
    // Both tolerances 0 would never end: the machining tolerance stands in.
    if (tolerance < 1e-6) bsGetTolerance(7, &tolerance);
    const int st = clsLinearizeArcs(tolerance, &op->cls);
    if (st != ST_OK) {
      doc_->ShowErrorCode(st);
      return st;
    }
  }
  // The shift comes after the linearisation, so it acts on the final points. It needs a milling
  // tool; with another kind the toolpath stays as it is. The setting is recorded in the operation
  // only after the shift succeeded, so the stored value tells what was really applied.
  const int programmedPoint = doc_->ProgrammedPoint();
  if (programmedPoint != 0 && op->cls) {
    if (MillTool *tool = millToolOf(op->tool)) {
      const int st = clsShiftByCornerRadius(0, tool, op->cls);
      if (st != ST_OK) {
        doc_->ShowErrorCode(st);
        return st;
      }
      op->programmedPoint = programmedPoint;
    }
  }
  return 0;
}
