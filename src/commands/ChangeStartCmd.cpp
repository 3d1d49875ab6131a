/*
 * Moves the start of a closed curve to a chosen point, with two ways in. If a closed curve is
 * selected when the command begins, Init holds its trace and the next point event supplies the
 * start. Otherwise a point event begins a curve pick, and the selection event that follows
 * supplies both the curve and the start. Both ways end in ChangeStart, which finds the model curve
 * from the held trace, edits a clone and queues the swap.
 */
#include "commands/ChangeStartCmd.h"

#include <cmath>
#include <memory>

#include "commands/LatheProfileCommands.h"
#include "core/status.h"
#include "model/CMopDependencyChecker.h"
#include "model/CSelectionMan.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "trace/trace_distance.h"
#include "trace/trace_join.h"

namespace {

constexpr const char *kChangeStartPrompt = "Pick closed curve to change start point";

// Looks at the first selected curve alone; null when nothing is selected or that item is not an
// MCurve.
const Trace *firstSelectedTrace(const MDataBase *db) {
  if (db == nullptr || db->m_selCurves.IsEmpty()) return nullptr;
  const auto *curve = dynamic_cast<const MCurve *>(db->m_selCurves.Items().front());
  return curve != nullptr ? curve->GetTrace() : nullptr;
}

} // namespace

CChangeStartCmd::CChangeStartCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  Init();
}

void CChangeStartCmd::Init() {
  SetUndoable(true);
  m_earlyFeedback = 1;
  SetStepCount(1);
  SetStep(0, 1940, kChangeStartPrompt, kInvalidCurveText, TYPED_NONE);
  SetEndStep(1);
  ShowStepPrompt();
  m_curve = firstSelectedTrace(Context()->db);
  // An open curve is dropped with an error, and the command then carries on as if nothing had been
  // selected. An empty selection is no error.
  if (m_curve != nullptr && traceIsClosed(m_curve) == 0) {
    m_curve = nullptr;
    m_earlyFeedback = 0;
    ShowError();
  }
}

int CChangeStartCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  if (StepId() != 1940) return 0;
  CInputStep &step = m_steps[m_current];
  if (event == COMMAND_EVENT_POINT) {
    if (m_curve != nullptr) {
      m_start = m_lastPick;
      if (ChangeStart()) {
        Advance();
      } else {
        ShowError();
      }
    } else if (step.pickBegun == 0) {
      // Reached only while pickBegun is zero, so further point events do not begin a second pick.
      StartCurvePick();
    }
    return 0;
  }
  if (event != COMMAND_EVENT_SELECTION) return 0;
  m_start = m_lastPick;
  // The old trace is forgotten first, so a selection event that yields no curve ends in the error
  // branch instead of reusing it.
  m_curve = nullptr;
  if (CSelectionMan *selection = Context()->selection) {
    std::unique_ptr<ObjectList> picked = selection->GetPickedObjects();
    if (picked && !picked->empty()) {
      if (auto *curve = dynamic_cast<MCurve *>(picked->front())) m_curve = curve->GetTrace();
    }
  }
  if (m_curve != nullptr && traceIsClosed(m_curve) != 0 && ChangeStart()) {
    Advance();
    return 0;
  }
  // Clearing the flag lets the next point event begin a new pick.
  step.pickBegun = 0;
  m_curve = nullptr;
  ShowError();
  return 0;
}

bool CChangeStartCmd::ChangeStart() {
  MDataBase *db = Context()->db;
  MCurve *old = db != nullptr && m_curve != nullptr ? db->FindCurveOfTrace(m_curve) : nullptr;
  if (old == nullptr) return false;
  // Asked before anything is cloned or queued, so a No changes nothing but the step labels.
  if (db->GetDependencyChecker()->ConfirmObjects({old}) == MOP_CONFIRM_NO) {
    Step(0).label = kRegionsInUseText;
    Step(GetCurrentStep()).label = kRegionsInUseText;
    return false;
  }
  // The edit is made on the clone; the old curve leaves the model only in the commit.
  std::unique_ptr<MCurve> clone(dynamic_cast<MCurve *>(old->Clone()));
  Trace *trace = clone != nullptr ? clone->GetTrace() : nullptr;
  if (trace == nullptr || traceIsClosedXY(trace) == 0) return false;
  Point3 closest{};
  double distance = 0.0, param = 0.0;
  RingNode *node = nullptr;
  // The start need not lie on the curve. For a square with corners (0,0) and (10,10), a pick at
  // (4,-1) gives the closest point (4,0), which becomes the new start. A good status without a
  // node is still refused, since the insertion needs one.
  if (traceGetClosestPointXY(&m_start, trace, &closest, &distance, &param, nullptr, nullptr, &node, nullptr) != ST_OK ||
      node == nullptr) {
    return false;
  }
  TracePlace place{trace, node, closest, std::fabs(param), 0};
  if (traceInsertPointAt(&place, trace) != ST_OK) return false;
  if (db->m_selCurves.Contains(old)) db->DeselectCurve(old);
  m_deletedCurves.push_back(old);
  // Up to here the unique_ptr frees the clone on an early return; release hands it to the list of
  // added curves.
  m_addedCurves.push_back(clone.release());
  FinishWithOperations(true);
  return true;
}

// Clearing comes first, so no stale marker remains when there is no cursor, curve or hit. It works
// from the current selection, not m_curve. The m_start it writes is a preview: OnEvent sets it
// again from the last pick before ChangeStart.
void CChangeStartCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (chains == nullptr || chains->points == nullptr) return;
  arrayClearElem(chains->points);
  const Trace *held = firstSelectedTrace(Context()->db);
  if (points == nullptr || points->count < 1 || held == nullptr) return;
  const Point3 cursor = static_cast<const Point3 *>(points->data)[0];
  Point3 closest{};
  double distance = 0.0;
  if (traceGetClosestPointXY(&cursor, held, &closest, &distance, nullptr, nullptr, nullptr, nullptr, nullptr) !=
          ST_OK ||
      distance >= 1e10) {
    return;
  }
  m_start = closest;
  FillChain(chains, &m_start, 1);
}
