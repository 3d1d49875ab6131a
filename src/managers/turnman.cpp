// The turning operation manager: commands, defaults, generators, stock and output settings.

#include "managers/turnman.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/TRI.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_transform.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "managers/MopRequestAlloc.h"
#include "managers/mopman.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "turning/TPath_groove.h"
#include "turning/TraceTurning.h"

namespace {

// Absorbs rounding noise around zero, nothing larger: a start point 0.001 off y = 0 is far outside
// it.
constexpr double kTiny = 1e-14;

const TraceListNode *firstLink(const MopRegionList *regions) {
  return regions ? static_cast<const TraceListNode *>(regions->links) : nullptr;
}

// The kind check has to come before the cast. A missing tool and a tool of another kind both give
// null.
const TurnTool *turnToolOf(const ToolRef *tool) {
  return tool && tool->kind == TOOL_KIND_TURN ? static_cast<const TurnTool *>(tool->tool) : nullptr;
}

void setMoves(EntryExitMoves *m, int engageKind, double d, double approachAngle, double engageAngle) {
  m->approach = {0, 0, d, approachAngle};
  m->engage = {engageKind, 0, d, engageAngle};
  m->retract = {engageKind, 0, d, engageAngle};
  m->depart = {0, 0, d, approachAngle};
}

// A word of the record that no named field covers (the part file keeps it).
void putInt(TurnCutParams *cut, size_t offset, int32_t value) {
  // The offset counts bytes, and the four bytes must lie inside the block. memcpy is used because
  // the target may be declared as another type, where a write through an int pointer would break
  // the aliasing rules.
  std::memcpy(reinterpret_cast<unsigned char *>(cut) + offset, &value, sizeof value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Driver and document defaults.

int TurnDrivers::Turn(int type, const Stock *stock, const TurnTool *tool, TurnCutParams *cut,
                      const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *od,
                      const ClearancePlane *id, const ClearancePlane *face, TraceList part, TraceList stockProfiles,
                      ClsList *cls) {
  // The two trace lists go to the drivers by value, so a driver cannot reset the caller's list
  // heads; GenerateTurnOperation frees both after the call.
  switch (type) {
    case MOP_TURN_ROUGHING:
      return TPathTurnRoughing(stock, tool, cut, engRet, feeds, od, id, face, part, stockProfiles, cls);
    case MOP_TURN_FINISHING:
      return TPathTurnFinishing(stock, tool, cut, engRet, feeds, od, id, face, part, stockProfiles, cls);
    case MOP_TURN_GROOVE_ROUGHING:
      return TPathTurnGrooveRoughing(stock, tool, cut, engRet, feeds, od, id, face, part, stockProfiles, cls);
    case MOP_TURN_GROOVE_FINISHING:
      return TPathTurnGrooveFinishing(stock, tool, cut, engRet, feeds, od, id, face, part, stockProfiles, cls);
    case MOP_TURN_FOLLOW_CURVE:
      return TPathTurnFollowCurve(stock, tool, cut, engRet, feeds, od, id, face, part, stockProfiles, cls);
    case MOP_TURN_THREADING:
      return TPathTurnThreading(stock, tool, cut, engRet, feeds, od, id, face, part, stockProfiles, cls);
    case MOP_TURN_PARTING_OFF:
      return TPathTurnPartingOff(stock, tool, cut, engRet, feeds, od, id, face, part, stockProfiles, cls);
    default:
      return -2;
  }
}

bool TurnDocument::SnapshotIsValid(const StockSnapshot *snapshot) { return stockSnapshotIsValid(snapshot) != 0; }

StockSnapshot *TurnDocument::StockOwnSnapshot(Stock *stock) { return stock ? stock->snapshot : nullptr; }

bool TurnDocument::StockHasModel(Stock *stock) { return stock && stock->model; }

int TurnDocument::InProcessProfile(Stock *stock, StockSnapshot *snapshot, TraceList *out) {
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  return stockGetInProcessProfile(&origin, &normal, stock, snapshot, out);
}

int TurnDocument::SliceStock(Stock *stock, TraceList *out) {
  if (!stock || !stock->geometry) return -2;
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  return geomSliceWithPlane(&origin, &normal, stock->geometry, out);
}

// ---------------------------------------------------------------------------------------------
// The lathe frame.

int turnDefaultGroupOfType(int type) {
  switch (type) {
    case MOP_TURN_ROUGHING: return TURN_GROUP_ROUGHING;
    case MOP_TURN_FINISHING: return TURN_GROUP_FINISHING;
    case MOP_TURN_GROOVE_ROUGHING:
    case MOP_TURN_GROOVE_FINISHING: return TURN_GROUP_GROOVING;
    case MOP_TURN_THREADING: return TURN_GROUP_THREADING;
    case MOP_TURN_PARTING_OFF: return TURN_GROUP_PARTING_OFF;
    case MOP_TURN_FOLLOW_CURVE: return TURN_GROUP_FOLLOW_CURVE;
    default: return -1;
  }
}

int BuildTurningPartProfiles(const double clsOrigin[3], const MopRegionList *regions, TurnFrame *frame,
                             TraceList *out) {
  if (!frame || !out) return STATUS_ERR(ST_BAD_ARGS);
  int total = 0, counted = 0;
  // The links form a ring, so the walk ends when next comes back to the first link. This pass
  // checks and counts; nothing is put in out until all curves have passed.
  for (const TraceListNode *first = firstLink(regions), *n = first; n; n = n->next == first ? nullptr : n->next) {
    ++total;
    int planar = 0;
    Point3 normal{0, 0, 0};
    const int st = traceGetPlaneNormal(1e-6, n->trace, &planar, &normal);
    // These two codes leave no usable normal, but the curve is not refused yet. The zero normal
    // makes the test below compute |0 - 1| = 1, which sends the curve on to the start point check.
    if (st == -12 || st == -3) {
      normal = {0, 0, 0};
    } else if (st != 0 || !planar) {
      return -4;
    }
    // A curve whose normal is +Y or -Y lies in a plane parallel to XZ and needs no start check,
    // whatever its y. It is left out of counted, so counted < total later means that at least one
    // such curve exists.
    if (std::fabs(std::fabs(normal.y) - 1.0) <= 1e-6) continue;
    Point3 start{}, tangent{};
    if (traceGetEndFrame(0, n->trace, &start, &tangent) != 0 || std::fabs(start.y) > kTiny) {
      return TURN_ERR_BAD_PART_REGION;
    }
    ++counted;
  }
  frame->frame.origin = {0, 0, 0};
  frame->frame.xAxis = {0, 0, 1};
  frame->frame.yAxis = {1, 0, 0};
  frame->frame.zAxis = {0, 1, 0};
  // The origin moves when at least one curve lies in such a plane and the list's origin is not
  // zero: (0, 0, 50) gives a frame origin of (0, 0, -50). The caller gets the same frame back and
  // needs it to map the moves out again.
  if (counted < total && clsOrigin &&
      (std::fabs(clsOrigin[0]) > kTiny || std::fabs(clsOrigin[1]) > kTiny || std::fabs(clsOrigin[2]) > kTiny)) {
    frame->frame.origin = {-clsOrigin[0], -clsOrigin[1], -clsOrigin[2]};
  }
  for (const TraceListNode *first = firstLink(regions), *n = first; n; n = n->next == first ? nullptr : n->next) {
    // The regions keep their own traces; the copy is what gets transformed. On a failure the
    // copies already collected are freed, so a caller has nothing to release after a non-zero
    // status.
    Trace *copy = nullptr;
    int st = traceCopy(n->trace, &copy);
    if (st != 0) {
      traceFreeList(out);
      return st;
    }
    traceTransform(0, &frame->frame, copy);
    st = traceListAppendTrace(copy, out);   // frees the copy on failure
    if (st != 0) {
      traceFreeList(out);
      return st;
    }
  }
  return 0;
}

void MapToolpathFromTurningFrame(const TurnFrame *frame, ClsList *cls) {
  if (!frame || !cls) return;
  // The leading 1 selects the reverse of the mapping that BuildTurningPartProfiles does with 0, so
  // both calls must get the same frame.
  clsTransformByFrame(1, &frame->frame, cls);
}

// ---------------------------------------------------------------------------------------------
// Construction and defaults.

CTurnMan::CTurnMan() { InitDefaultParameters(); }

// The services are borrowed and not freed in the destructor. mopMan_ stays null until
// SetMillingManager; without it GenerateTurnOperation uses the regions as they are and
// GetInProcessStock looks for no predecessor.
CTurnMan::CTurnMan(MopDocument *doc, TurnDocument *turnDoc, MopSheets *sheets, TurnDrivers *drivers)
    : doc_(doc), turnDoc_(turnDoc), sheets_(sheets), drivers_(drivers) {
  InitDefaultParameters();
}

CTurnMan::~CTurnMan() {
  for (MopRequest *request : requests_) {
    // The sheet is closed while its request still exists, since the request and its inputs are
    // freed right after. The parameter blocks a request points to came from the caller of
    // CreateTurnOperation and are left alone.
    if (sheets_) sheets_->CloseModeless(request);
    std::free(request->inputs);
    std::free(request);
  }
}

// The distances scale with d: for d = 6 the skim clearance is 0.75, the spare 1.5 and each move
// set here 6. The zero fill comes first, so fields not named below are 0.
void CTurnMan::SetEngRetDefaults(int group, double d, TurnEngRetParams *e) {
  std::memset(e, 0, sizeof *e);
  e->cutTransfer = 1;
  e->skimClearance = d / 8;
  e->spare = d / 4;
  if (group == TURN_GROUP_PARTING_OFF) {
    setMoves(&e->outerMoves, 0, d, 90, 90);
    setMoves(&e->innerMoves, 0, d, -90, -90);
    return;   // the face block keeps its zero fill
  }
  const double angle = group == TURN_GROUP_ROUGHING || group == TURN_GROUP_FINISHING ? 45 : 90;
  setMoves(&e->outerMoves, 2, d, 0, angle);
  setMoves(&e->faceMoves, 2, d, 0, 0);
  setMoves(&e->innerMoves, 2, d, 0, -angle);
}

void CTurnMan::SetCutDefaults(int group, int unit, double d, TurnCutParams *c) {
  const bool mm = unit == 1;
  std::memset(c, 0, sizeof *c);
  const double tol = mm ? 0.01 : 0.001;
  switch (group) {
    case TURN_GROUP_ROUGHING:
      c->tolerance = tol;
      c->stockAllowance = c->stockAllowance2 = mm ? 0.2 : 0.01;
      c->topOfCutMode = 1;
      c->topOfCut = d / 2;
      c->totalDepthMode = 1;
      c->totalDepth = d / 2;
      c->reserved256[1] = d / 2;   // second hidden pair: mode 0, value D/2
      c->depthPerCutMode = 1;
      c->numberOfPasses = 1;
      c->depthPerCut = d / 4;
      // The mode of this pair is an integer in the first bytes of reserved288 and its value sits
      // in element 1, so the mode is written as raw bytes instead of being converted to the
      // element type.
      putInt(c, offsetof(TurnCutParams, reserved288), 1);
      c->reserved288[1] = d / 4;
      c->linearPatternOption = 1;  // final clean-up pass
      break;
    case TURN_GROUP_FINISHING:
    case TURN_GROUP_FOLLOW_CURVE:
      c->tolerance = tol;
      c->finishTotalDepth = d / 2;
      c->finishDepthPerCut = d / 4;
      break;
    case TURN_GROUP_GROOVING:
      c->tolerance = tol;
      c->stockAllowance = c->stockAllowance2 = mm ? 0.2 : 0.01;
      // The word eight bytes before grooveOverlap is addressed relative to that field, so
      // inserting or resizing a member between them changes which word is written.
      putInt(c, offsetof(TurnCutParams, grooveOverlap) - 8, 1);
      c->grooveOverlap = d / 4;
      c->grooveTolerance = tol;
      c->topOfCutMode = 1;
      c->topOfCut = d / 2;
      c->totalDepthMode = 1;
      c->totalDepth = d / 4;
      c->depthPerCutMode = 1;
      c->numberOfPasses = 1;
      c->depthPerCut = d / 4;
      c->grooveStepOverMode = 0;
      c->grooveStepPercent = 80;
      c->passCount = 2;
      c->grooveTotalWidth = d / 2;
      c->grooveStepPerCut = d / 4;
      c->grooveFirstPlunge = d / 2;
      c->grooveNextPlunge = d / 2;
      break;
    case TURN_GROUP_THREADING:
      c->tolerance = tol;
      c->threadHand = -1;
      c->threadFlag420 = c->threadFlag428 = 1;
      c->springPasses = 1;
      // The thread sizes do not scale with d but agree with each other: the depth is half the
      // difference of the diameters, (12 - 5) / 2 = 3.5 in millimetres and (0.5 - 0.2) / 2 = 0.15
      // in inches. Change them together.
      c->threadPitch = mm ? 5.0 : 0.2;
      c->threadTipAngle = 60;
      c->threadMajorDiameter = mm ? 12.0 : 0.5;
      c->threadMinorDiameter = mm ? 5.0 : 0.2;
      c->threadDepth = mm ? 3.5 : 0.15;
      c->threadLength = mm ? 25.0 : 1.0;
      c->threadZClearance = c->threadXClearance = mm ? 1.0 : 0.05;
      break;
    case TURN_GROUP_PARTING_OFF:
      c->tolerance = 0;   // the machining tolerance applies
      c->depthPerCut = mm ? 2.0 : 0.1;   // peck distance
      c->peckRetract = mm ? 2.0 : 0.1;
      c->dwellTime = 3.0;
      c->dwellRevolutions = 1.0;
      break;
    default:
      break;
  }
}

void CTurnMan::InitDefaultParameters() {
  // Index 0 holds the inch values and index 1 the millimetre ones; OnTurnCommand picks with the
  // same index.
  const double d[2] = {0.25, 6.0};
  for (int g = 0; g < TURN_GROUP_COUNT; ++g) {
    for (int u = 0; u < 2; ++u) {
      SetCutDefaults(g, u, d[u], &defaults_[g].cut[u]);
      SetEngRetDefaults(g, d[u], &defaults_[g].engRet[u]);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Commands.

int CTurnMan::CheckTool(int type, const ToolRef *tool) {
  if (!tool) return MOP_MSG_NO_TOOL;
  const TurnTool *t = turnToolOf(tool);
  const int kind = t ? t->insertKind : 0;
  // Kinds 41 to 48 are the dedicated inserts: 41 and 42 thread, 43 to 47 groove, 48 parts off.
  // Roughing and finishing refuse the whole range, while follow curve takes any turning tool.
  const bool special = kind >= 41 && kind <= 48;
  switch (type) {
    case MOP_TURN_ROUGHING: return t && !special ? 0 : TURN_MSG_NOT_ROUGHING_TOOL;
    case MOP_TURN_FINISHING: return t && !special ? 0 : TURN_MSG_NOT_FINISHING_TOOL;
    case MOP_TURN_GROOVE_ROUGHING:
    case MOP_TURN_GROOVE_FINISHING: return t && kind >= 43 && kind <= 47 ? 0 : TURN_MSG_NOT_GROOVING_TOOL;
    case MOP_TURN_FOLLOW_CURVE: return t ? 0 : TURN_MSG_NOT_TURN_TOOL;
    case MOP_TURN_THREADING: return t && (kind == 41 || kind == 42) ? 0 : TURN_MSG_NOT_THREADING_TOOL;
    case MOP_TURN_PARTING_OFF: return t && kind == 48 ? 0 : TURN_MSG_NOT_PARTING_TOOL;
    default: return -2;
  }
}

// Writes straight into the given block, which for OnTurnCommand is the stored default. Inserts 41
// to 48 get the outer approach whatever their orientation; for the others 0 or 1 means outer, 2 or
// 3 inner, and another value keeps the approach already there.
void CTurnMan::SetToolDependentDefaults(const ToolRef *tool, TurnCutParams *cut) {
  const TurnTool *t = turnToolOf(tool);
  if (!t || !cut) return;
  if (t->insertKind >= 41 && t->insertKind <= 48) {
    cut->approachType = TURN_APPROACH_OUTER;
    return;
  }
  if (t->orientation == 0 || t->orientation == 1) cut->approachType = TURN_APPROACH_OUTER;
  else if (t->orientation == 2 || t->orientation == 3) cut->approachType = TURN_APPROACH_INNER;
}

void CTurnMan::AutoSelectSingleCurve(MopRegionList **regions) {
  if (!regions || firstLink(*regions)) return;
  if (!turnDoc_ || turnDoc_->GetCurveCount() != 1) return;
  turnDoc_->SelectAllCurves();
  doc_->UpdateAllViews(MOP_HINT_CURVES_SELECTED, nullptr);
  *regions = doc_->SelectedRegions();
}

bool CTurnMan::UpdateOperationCommandUI(int geometryCount) const {
  return doc_ && !doc_->IsBusy() && geometryCount != 0;
}

void CTurnMan::OnTurnCommand(int commandId) {
  if (!doc_) return;
  const int type = CMopMan::GetOperationType(commandId);
  const int group = turnDefaultGroupOfType(type);
  if (group < 0) return;
  try {
    // The cut and engage blocks are passed on as pointers into defaults_, not as copies, so a
    // change made through the request changes the defaults that the next command of this group
    // starts from.
    const int u = doc_->UnitMode() == 1 ? 1 : 0;
    TurnCutParams *cut = &defaults_[group].cut[u];
    TurnEngRetParams *engRet = &defaults_[group].engRet[u];
    MopRegionList *regions = doc_->SelectedRegions();
    if (!firstLink(regions)) AutoSelectSingleCurve(&regions);
    if (!firstLink(regions)) {
      doc_->MessageBox(TURN_MSG_NOTHING_TO_CUT);
      return;
    }
    doc_->UpdateAllViews(MOP_HINT_TOOLPATH_COMING, nullptr);
    if (type == MOP_TURN_ROUGHING || type == MOP_TURN_FINISHING || type == MOP_TURN_FOLLOW_CURVE) {
      SetToolDependentDefaults(doc_->ActiveTool(), cut);
    }
    Mop *op = nullptr;
    int generated = 0;
    CreateTurnOperation(commandId, cut, engRet, turnDoc_->TurnClearance(u, TURN_CLEARANCE_OUTER),
                        turnDoc_->TurnClearance(u, TURN_CLEARANCE_INNER),
                        turnDoc_->TurnClearance(u, TURN_CLEARANCE_FACE), doc_->CurrentFeeds(u), regions, &op,
                        &generated);
  } catch (...) {
    doc_->ShowErrorCode(STATUS_ERR(ST_BAD_ARGS));
  }
}

int CTurnMan::CreateTurnOperation(int commandId, TurnCutParams *cut, TurnEngRetParams *engRet, ClearancePlane *od,
                                  ClearancePlane *id, ClearancePlane *face, MopFeeds *feeds, MopRegionList *regions,
                                  Mop **op, int *generated) {
  if (generated) *generated = 0;
  const int type = CMopMan::GetOperationType(commandId);
  ToolRef *tool = doc_->ActiveTool();
  // The order of the checks decides which message the user gets: tool, its kind, geometry, stock.
  // A default stock is thus not created for a command that is refused for one of the earlier
  // reasons.
  if (!tool) {
    doc_->MessageBox(MOP_MSG_NO_TOOL);
    return -2;
  }
  if (const int msg = CheckTool(type, tool)) {
    doc_->MessageBox(msg);
    return -2;
  }
  if (!firstLink(regions)) {
    doc_->MessageBox(TURN_MSG_NOTHING_TO_CUT);
    return -2;
  }
  // Roughing makes a default stock around the part when none is active. Groove roughing does not:
  // it needs a stock that is already there.
  if (type == MOP_TURN_ROUGHING && EnsureStock() != 0) {
    doc_->MessageBox(MOP_MSG_NO_STOCK);
    return -2;
  }
  if (type == MOP_TURN_GROOVE_ROUGHING && !doc_->ActiveStock()) {
    doc_->MessageBox(MOP_MSG_NO_STOCK);
    return -2;
  }
  MopRequest *request = nullptr;
  MopRequestInputs *inputs = nullptr;
  if (const int st = mopRequestCreate(doc_, &request, &inputs)) return st;
  request->commandId = commandId;
  request->turnCut = cut;
  request->turnEngRet = engRet;
  request->odClearance = od;
  request->faceClearance = face;
  request->idClearance = id;
  Mop *edited = op ? *op : nullptr;
  if (!edited) CMopMan::GetCommandDefaultName(commandId, request->name, sizeof request->name);
  inputs->feeds = feeds;
  inputs->regions = regions;
  inputs->editedMop = edited;
  request->inputs = inputs;
  return mopRequestOpenModeless(doc_, sheets_, mopMan_, &requests_, commandId, request);
}

// Only a request still in requests_ is freed; another pointer is ignored. Erasing it keeps the
// destructor from freeing it again.
void CTurnMan::ReleaseRequest(MopRequest *request) {
  auto it = std::find(requests_.begin(), requests_.end(), request);
  if (it == requests_.end()) return;
  requests_.erase(it);
  std::free(request->inputs);
  std::free(request);
}

int CTurnMan::EditTurnOperation(Mop **opRef) {
  if (!opRef || !*opRef) return -2;
  Mop *op = *opRef;
  int command = 0;
  int count = 0;
  const MopCommandEntry *table = CMopMan::CommandTable(&count);
  // The command is found backwards from the type. The loop does not stop at a hit, so with several
  // entries of one type the last one counts; 0 means no entry.
  for (int i = 0; i < count; ++i) {
    if (table[i].type == op->type) command = table[i].commandId;
  }
  if (!command || !op->turnParams || !op->turnClearance) return -2;
  int generated = 0;
  const int st = CreateTurnOperation(command, &op->turnParams->cut, &op->turnParams->engRet,
                                     &op->turnClearance->outer, &op->turnClearance->inner, &op->turnClearance->face,
                                     op->feeds, op->regions, opRef, &generated);
  return st == 1 ? 0 : st;
}

// ---------------------------------------------------------------------------------------------
// Stock.

int CTurnMan::EnsureStock() {
  if (doc_->ActiveStock()) return 0;
  BBox box{};
  if (!doc_->GetPartBoundingBox(&box)) return -2;
  const double length = box.maxX - box.minX;
  const double radius = box.maxY;
  if (!(length > 0) || !(radius > 0)) return -2;
  double tolerance = 0;
  if (bsGetTolerance(7, &tolerance) != 0) return -33;
  const double e = 10 * tolerance;
  // The radius grows by a tenth of itself and the length by a tenth of the enlarged radius, each
  // by ten tolerances at least. Radius 20 and length 100 with tolerance 0.001 give r = 20 + 2 = 22
  // and l = 100 + 2.2 = 102.2.
  const double r = radius + std::max(e, 0.1 * radius);
  const double l = length + std::max(e, 0.1 * r);
  if (!turnDoc_) return -2;
  const Point3 base{box.minX, 0, 0}, start{0, 1, 0}, axis{1, 0, 0};
  return turnDoc_->CreateStockAroundBox(base, start, axis, l, r) == 0 ? 0 : -2;
}

int CTurnMan::GetInProcessStock(int flag, Mop *op, TraceList *out) {
  if (!out || !turnDoc_) return -2;
  if (EnsureStock() != 0) return -2;
  Stock *stock = doc_->ActiveStock();
  Mop *previous = nullptr;
  if (flag == 0 && mopMan_) {
    // An operation already in the list is measured against its own predecessor, so regenerating it
    // does not start from a stock it has already cut.
    if (op && mopMan_->ContainsOperation(op)) {
      previous = mopMan_->FindPreviousMachiningOperation(op);
    } else {
      // A new operation goes behind the last selected one: plan on the stock that one leaves.
      previous = mopMan_->FindPreviousOperation();
      // With no selection to go by, the last operation in the vector that is not a setup is taken:
      // a later hit replaces an earlier one.
      if (!previous && doc_->SelectedOperations().empty()) {
        for (Mop *m : mopMan_->OperationVector()) {
          if (mopGetClass(m) != MOP_CLASS_SETUP) previous = m;
        }
      }
    }
  }
  int st = 0;
  if (previous) {
    // Simulate Until with the predecessor active: its own run leaves the snapshot we need.
    if (!turnDoc_->SnapshotIsValid(previous->snapshot)) turnDoc_->SimulatePreviousOperations(previous);
    // Checked again because the simulation may not have produced a snapshot. The fallback slices
    // the stock's geometry, which needs none.
    if (turnDoc_->SnapshotIsValid(previous->snapshot)) {
      st = turnDoc_->InProcessProfile(stock, previous->snapshot, out);
    } else {
      st = turnDoc_->SliceStock(stock, out);
    }
    if (st != 0) return -2;
  } else {
    if (!stock || !turnDoc_->StockHasModel(stock)) turnDoc_->CreateStockModel();
    StockSnapshot *own = turnDoc_->StockOwnSnapshot(stock);
    if (!turnDoc_->SnapshotIsValid(own)) return -2;
    if (turnDoc_->InProcessProfile(stock, own, out) != 0) return -2;
  }
  if (!*out) return -1;
  const Point3 origin{0, 0, 0}, x{0, 0, 1}, y{1, 0, 0};
  traceListTransformToFrame(*out, &origin, &x, &y);
  TraceList profiles = nullptr;
  while (*out) {
    void *head = nullptr;
    bslistPopHead(out, &head);
    auto *link = static_cast<TraceListNode *>(head);
    Trace *profile = nullptr;
    TraceTurningCreateProfile(link->trace, &profile);
    ringFree(&link->trace);
    if (profile) {
      link->trace = profile;
      // The popped link may still point at its former neighbours, so it is closed to a ring of one
      // before it joins the new list.
      link->next = link->prev = link;
      bslistAppend(link, &profiles);
    } else {
      traceFreeListNode(&link);
    }
  }
  *out = profiles;
  // 0 does not promise a profile: when no link produced one the list is empty.
  // GenerateTurnOperation therefore tests the list as well as the status for roughing.
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Generators and output settings.

int CTurnMan::GenerateTurnOperation(Mop *op) {
  if (!doc_ || !op || !op->turnParams || !op->turnClearance) return STATUS_ERR(ST_BAD_ARGS);
  const int type = op->type;
  if (turnDefaultGroupOfType(type) < 0) return -2;
  if (!firstLink(op->regions)) {
    doc_->MessageBox(TURN_MSG_NOTHING_TO_CUT);
    return -2;
  }
  if (type == MOP_TURN_ROUGHING && !doc_->ActiveStock()) {
    doc_->MessageBox(MOP_MSG_NO_STOCK);
    return -2;
  }
  const ToolRef *tool = op->tool;
  const TurnTool *turnTool = turnToolOf(tool);
  const char *toolName = turnTool ? turnTool->name : "";
  int st = clsCreateForOperation(doc_->UnitMode() == 1, op->name, toolName, tool, nullptr, nullptr, &op->cls);
  if (st != 0) {
    doc_->ShowErrorCode(st);
    return st;
  }
  GeomSet *part = nullptr;
  TraceList regions = nullptr;
  int transformed = 0;
  // With an operation manager the part and regions come from PreparePartInMCS and go back through
  // FreePartInMCS. Without one, regions is the operation's own list, which must not be freed here.
  if (mopMan_) {
    st = mopMan_->PreparePartInMCS(op, doc_->GetPartGeom(), op->regions->links, &part, &regions, op->cls,
                                   &transformed);
    if (st != 0) {
      doc_->ShowErrorCode(st);
      return st;
    }
  } else {
    regions = op->regions->links;
  }
  MopRegionList mcsRegions{op->regions->stamp, regions};
  TurnFrame frame{};
  TraceList partProfiles = nullptr;
  // Captures by reference, so it sees the pointers as they are at the time of the call. From here
  // on each way out has to run it.
  auto release = [&] {
    if (mopMan_) mopMan_->FreePartInMCS(transformed, &part, &regions);
  };
  st = BuildTurningPartProfiles(op->cls->origin, &mcsRegions, &frame, &partProfiles);
  if (st != 0) {
    release();
    doc_->ShowErrorCode(st);
    return st;
  }
  TraceList stockProfiles = nullptr;
  const int stockStatus = GetInProcessStock(0, op, &stockProfiles);
  // Roughing needs a real stock profile; groove roughing accepts an empty list but not a failed
  // call; the other types run with whatever came back, including nothing.
  const bool refuse = (type == MOP_TURN_ROUGHING && (stockStatus != 0 || !stockProfiles)) ||
                      (type == MOP_TURN_GROOVE_ROUGHING && stockStatus != 0);
  if (refuse) {
    traceFreeList(&partProfiles);
    traceFreeList(&stockProfiles);
    release();
    doc_->MessageBox(MOP_MSG_NO_STOCK);
    return -2;
  }
  TurnParamsBlock *params = op->turnParams;
  st = drivers_->Turn(type, doc_->ActiveStock(), turnTool, &params->cut, &params->engRet, op->feeds,
                      &op->turnClearance->outer, &op->turnClearance->inner, &op->turnClearance->face, partProfiles,
                      stockProfiles, op->cls);
  if (st != 0) {
    traceFreeList(&partProfiles);
    traceFreeList(&stockProfiles);
    release();
    doc_->ShowErrorCode(st);
    return st;
  }
  // The moves are still in the lathe frame, and mapping them back has to precede the output
  // settings, which shift the list by the tool tip.
  if (partProfiles) {
    traceFreeList(&partProfiles);
    MapToolpathFromTurningFrame(&frame, op->cls);
  }
  traceFreeList(&stockProfiles);
  Mop *self = op;
  st = mopUpdateTurn(type, op->name, op->tool, &params->cut, &params->engRet, &op->turnClearance->outer,
                     &op->turnClearance->inner, &op->turnClearance->face, op->feeds, firstLink(op->regions), nullptr,
                     &self);
  release();
  if (st != 0) {
    doc_->ShowErrorCode(st);
    return st;
  }
  ApplyOutputSettings(op);
  // List and operation get one common stamp, taken after the output settings have changed the
  // moves.
  const int stamp = TRINextStamp();
  op->cls->stamp = stamp;
  op->stamp = stamp;
  return 0;
}

int CTurnMan::ApplyOutputSettings(Mop *op) {
  if (!doc_ || !op) return 0;
  if ((doc_->OutputLinearizedArcs() & 1) == 0 && op->cls && mopGetClass(op) == MOP_CLASS_TURNING &&
      op->turnParams) {
    double tolerance = op->turnParams->cut.tolerance;
    // A tolerance of 0 means that the operation sets none, as in the parting off defaults, and the
    // one from bsGetTolerance takes its place.
    if (tolerance < kTiny) {
      const int st = bsGetTolerance(7, &tolerance);
      if (st != 0) {
        doc_->ShowErrorCode(st);
        return st;
      }
    }
    // Takes the address of op->cls, so the list may be replaced; the tip shift below reads the
    // pointer afresh and works on the result.
    const int st = clsLinearizeArcs(tolerance, &op->cls);
    if (st != 0) {
      doc_->ShowErrorCode(st);
      return st;
    }
  }
  const int programmedPoint = doc_->ProgrammedPoint();
  const TurnTool *tool = turnToolOf(op->tool);
  if (tool && op->cls && op->type != MOP_TURN_FOLLOW_CURVE) {
    Point3 offset{};
    const int st = clsShiftByTurnToolTip(programmedPoint, op, tool, &offset, op->cls);
    if (st != 0) {
      doc_->ShowErrorCode(st);
      return st;
    }
  }
  op->programmedPoint = programmedPoint;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Command table.

bool CTurnMan::OnCommand(int commandId) {
  // False means that the id is not a turning command, so the caller can try another handler; true
  // says that it was taken, even if it ended in a refusal.
  if (turnDefaultGroupOfType(CMopMan::GetOperationType(commandId)) < 0) return false;
  OnTurnCommand(commandId);
  return true;
}

bool CTurnMan::OnUpdate(int commandId, bool *enabled) {
  if (turnDefaultGroupOfType(CMopMan::GetOperationType(commandId)) < 0) return false;
  // Surfaces count as well as curves, so the commands are enabled on a model without curves. A
  // missing service counts as 0.
  const int geometry = (doc_ ? doc_->GetSurfaceCount() : 0) + (turnDoc_ ? turnDoc_->GetCurveCount() : 0);
  if (enabled) *enabled = UpdateOperationCommandUI(geometry);
  return true;
}
