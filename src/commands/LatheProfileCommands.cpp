/*
 * Moves or derives geometry so that it lies in the world ZX plane used for turning. Two of the
 * commands do their whole work in the constructor and have no steps; the third resolves a
 * preselected curve at once or waits for a pick. Curves in use by operations are confirmed before
 * they are moved or replaced. Frames are applied with 0 to go into them and 1 to come back out,
 * and undoing a chain of frames needs the reverse order.
 */
#include "commands/LatheProfileCommands.h"

#include <cmath>

#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "model/CMopDependencyChecker.h"
#include "model/CSelectionMan.h"
#include "model/CTransformCommands.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "model/ModelHost.h"
#include "trace/TraceArcFit.h"
#include "trace/trace_transform.h"
#include "turning/TraceTurning.h"

namespace {

// The views redraw the whole model after it moved.
constexpr int kHintModelMoved = 14;

constexpr const char *kResolvePrompt = "Pick curve to resolve as turning part region";

// The first curve of the model, else its first surface; null for an empty model.
MObject *firstObject(MDataBase *db) {
  // Objects in the trash still stand in the lists, so they are passed over.
  for (const CModelObjectList *list : {&db->m_curves, &db->m_surfaces}) {
    for (MObject *object : list->Items()) {
      if (object->m_listState != MODEL_LIST_TRASH) return object;
    }
  }
  return nullptr;
}

// Puts the in-use text where ShowError takes its message from; the caller still has to show it or
// return false to a caller that does.
void refuseInUse(CInteractiveCommand *command) {
  command->Step(0).label = kRegionsInUseText;
  command->Step(command->GetCurrentStep()).label = kRegionsInUseText;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Convert XY to ZX

CConvertXYToZXCmd::CConvertXYToZXCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  // Constructing the command runs it, and so does Clone. The undo flag is set first because Run
  // may already finish the command.
  SetUndoable(true);
  Run();
}

// The point (1, 2, 3) becomes (2, 3, 1). A point (x, y, 0) of the XY plane becomes (y, 0, x),
// which has Y = 0 and so lies in ZX.
PlaneFrame CConvertXYToZXCmd::SwapFrame() { return {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}; }

bool CConvertXYToZXCmd::Run() {
  SetStepCount(0);
  MDataBase *db = Context()->db;
  if (db == nullptr) {
    End(true);
    return false;
  }
  ObjectList curves;
  for (MObject *object : db->m_curves.Items()) {
    if (object->m_listState != MODEL_LIST_TRASH) curves.push_back(object);
  }
  // Asked before anything moves, so that a refusal leaves the model as it was. Surfaces are moved
  // too but are not part of the question.
  if (db->GetDependencyChecker()->ConfirmObjects(curves) == MOP_CONFIRM_NO) {
    // Nothing moves; the refusal is shown and the command ends rather than wait with no step.
    refuseInUse(this);
    ShowError();
    End(true);
    return false;
  }
  MObject *changed = firstObject(db);
  if (changed == nullptr) {
    End(true);
    return false;
  }
  const PlaneFrame swap = SwapFrame();
  db->TransformObjects(MODEL_ALL_OBJECTS, 0, &swap);
  BBox box{};
  // The box is measured after the swap because m_centre is expressed in swapped coordinates.
  db->GetExtents(&box);
  // An empty or unbounded box leaves m_centre at its identity default, and the second transform
  // then moves nothing.
  if (std::isfinite(box.minX) && std::isfinite(box.maxX) && std::isfinite(box.minY) && std::isfinite(box.maxY) &&
      std::isfinite(box.minZ) && box.minX <= box.maxX) {
    // X and Y are centred, but Z starts at the low end. A box of X 10..30, Y 0..0 and Z 5..85
    // gives the origin (20, 0, 5), and the model ends up at X -10..10 and Z 0..80.
    m_centre.origin = {0.5 * (box.minX + box.maxX), 0.5 * (box.minY + box.maxY), box.minZ};
  }
  db->TransformObjects(MODEL_ALL_OBJECTS, 0, &m_centre);
  modelHost()->updateAllViews(kHintModelMoved, nullptr);
  // One object is recorded although the whole model moved; Undo and Redo move the model by the two
  // frames, not by this list.
  m_changed = {changed};
  FinishWithOperations(true);
  return true;
}

void CConvertXYToZXCmd::Undo() {
  if (MDataBase *db = Context()->db) {
    const PlaneFrame swap = SwapFrame();
    // The centring was applied last, so it comes off first.
    db->TransformObjects(MODEL_ALL_OBJECTS, 1, &m_centre);
    db->TransformObjects(MODEL_ALL_OBJECTS, 1, &swap);
  }
  modelHost()->updateAllViews(kHintModelMoved, nullptr);
  CInteractiveCommand::Undo();
}

void CConvertXYToZXCmd::Redo() {
  if (MDataBase *db = Context()->db) {
    const PlaneFrame swap = SwapFrame();
    db->TransformObjects(MODEL_ALL_OBJECTS, 0, &swap);
    // Uses the frame Run stored and does not measure the box again, so the model returns to the
    // same place.
    db->TransformObjects(MODEL_ALL_OBJECTS, 0, &m_centre);
  }
  modelHost()->updateAllViews(kHintModelMoved, nullptr);
  CInteractiveCommand::Redo();
}

// ---------------------------------------------------------------------------------------------
// Resolve Part Region

CResolvePartRegionCmd::CResolvePartRegionCmd(CommandContext *context, int commandId)
    : CGeometryCommand(context, commandId) {
  Init();
}

// The world point (5, 0, 40), radius 5 at Z 40, becomes (40, 5, 0).
PlaneFrame CResolvePartRegionCmd::ProfileFrame() { return {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}; }

void CResolvePartRegionCmd::Init() {
  SetUndoable(true);
  MDataBase *db = Context()->db;
  if (db == nullptr || db->GetCurveCount() == 0) {
    modelHost()->messageBox(kNoRegionsText, MODEL_BOX_OK, MODEL_ICON_NONE);
    End(true);
    return;
  }
  SetStepCount(1);
  SetStep(0, 2046, kResolvePrompt, kInvalidCurveText, TYPED_NONE);
  SetEndStep(1);
  ShowStepPrompt();
  // With nothing selected the step stays open, and a click starts the pick.
  if (db->m_selCurves.IsEmpty()) return;
  if (auto *curve = dynamic_cast<MCurve *>(db->m_selCurves.Items().front())) m_trace = curve->GetTrace();
  if (m_trace == nullptr) return;
  if (Resolve()) {
    Advance();
  } else {
    // The next click picks a curve.
    m_trace = nullptr;
    ShowError();
  }
}

int CResolvePartRegionCmd::OnEvent(int event) {
  // The base handles the event first and may change the current step, so the step id is read after
  // it.
  CGeometryCommand::OnEvent(event);
  if (StepId() != 2046) return 0;
  CInputStep &step = m_steps[m_current];
  if (event == COMMAND_EVENT_SELECTION) {
    // Forget the curve held so far, or a pick that yields nothing would resolve the old one.
    m_trace = nullptr;
    if (CSelectionMan *selection = Context()->selection) {
      std::unique_ptr<ObjectList> picked = selection->GetPickedObjects();
      if (picked && !picked->empty()) {
        if (auto *curve = dynamic_cast<MCurve *>(picked->front())) m_trace = curve->GetTrace();
      }
    }
    if (m_trace != nullptr && Resolve()) {
      Advance();
      return 0;
    }
    m_trace = nullptr;
    // Cleared so that the next click can start a new pick.
    step.pickBegun = 0;
    ShowError();
    return 0;
  }
  if (m_trace != nullptr && event == COMMAND_EVENT_POINT) {
    if (Resolve()) {
      Advance();
    } else {
      m_trace = nullptr;
      step.pickBegun = 0;
      ShowError();
    }
    return 0;
  }
  if (m_trace == nullptr && step.pickBegun == 0 && event == COMMAND_EVENT_POINT) StartCurvePick();
  return 0;
}

bool CResolvePartRegionCmd::Resolve() {
  MDataBase *db = Context()->db;
  MCurve *curve = db != nullptr ? db->FindCurveOfTrace(m_trace) : nullptr;
  if (curve == nullptr) return false;
  if (db->GetDependencyChecker()->ConfirmObject(curve) == MOP_CONFIRM_NO) {
    refuseInUse(this);
    return false;
  }
  // The transform works in place and m_trace still belongs to the model's curve, so a copy is
  // used.
  Trace *copy = nullptr;
  if (traceCopy(m_trace, &copy) != ST_OK || copy == nullptr) return false;
  const PlaneFrame frame = ProfileFrame();
  traceTransform(0, &frame, copy);
  Trace *profile = nullptr;
  const int status = TraceTurningCreateProfile(copy, &profile);
  // The copy has served its purpose whether or not a profile came out.
  ringFree(&copy);
  // A profile without nodes counts as a failure, and the source curve stays in place.
  if (status != ST_OK || profile == nullptr || ringCount(profile) == 0) {
    if (profile != nullptr) ringFree(&profile);
    return false;
  }
  // Back out of the working plane into world ZX before the profile becomes a curve.
  traceTransform(1, &frame, profile);
  AddCurve(profile, 0);
  // The source goes out in the same operation that brings the profile in, so the two form one
  // replacement.
  m_deletedCurves.push_back(curve);
  if (db->m_selCurves.Contains(curve)) db->DeselectCurve(curve);
  FinishWithOperations(true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Slice 3D Part

CSlicePartCmd::CSlicePartCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  SetUndoable(true);
  Run();
}

CSlicePartCmd::~CSlicePartCmd() { traceFreeList(&m_sections); }

bool CSlicePartCmd::Run() {
  ClearObjectLists();
  SetStepCount(0);
  MDataBase *db = Context()->db;
  if (db == nullptr || db->GetSurfaceCount() == 0) {
    modelHost()->messageBox(kNoActivePartText, MODEL_BOX_OK, MODEL_ICON_NONE);
    End(true);
    return false;
  }
  // The plane through the origin with normal +Y is the world ZX plane.
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  GeomSet *part = db->GetPartGeomSet();
  // A missing mesh set keeps ST_OK with no sections and takes the silent way out below.
  int status = part != nullptr ? geomSliceWithPlane(&origin, &normal, part, &m_sections) : ST_OK;
  if (status != ST_OK || m_sections == nullptr) {
    // An empty section ends silently; a failed one says why.
    if (status != ST_OK) ShowErrorCode(status);
    traceFreeList(&m_sections);
    End(true);
    return false;
  }
  // Half the part tolerance: 0.02 for a millimetre document, 0.001 otherwise.
  status = TraceArcFitList(0.5 * PartTolerance(), 0.0, m_sections);
  if (status != ST_OK) {
    ShowErrorCode(status);
    traceFreeList(&m_sections);
    End(true);
    return false;
  }
  ObjectList curves = db->MakeCurves(m_sections);
  // The sections are done with once the curves are made; nothing below may read them.
  traceFreeList(&m_sections);
  if (curves.empty()) {
    ShowErrorCode(ST_NO_MEMORY);
    End(true);
    return false;
  }
  MDataBase::AppendObjects(m_addedCurves, curves);
  Commit();
  return true;
}
