/*
 * Gives the geometry commands their common tools for reading points out of events, working in the
 * construction plane, holding new curves for the commit and filling rubber-band chains. A command
 * sets up its steps, turns events into points or values, builds a trace and hands it over as a
 * curve. The current step and the added curves are shared with the rest of the command object.
 * With no construction plane, the world XY plane stands in.
 */
#include "commands/GeometryCommand.h"

#include <cmath>

#include "core/array.h"
#include "core/status.h"
#include "host/host.h"
#include "model/CPlaneGrid.h"
#include "model/CSelectionMan.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "trace/trace_transform.h"

namespace {

Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

void CGeometryCommand::SetStep(int index, int id, const std::string &prompt, const std::string &message,
                               int inputKind) {
  CInputStep &step = m_steps[index];
  step.id = id;
  step.prompt = prompt;
  step.label = message;
  step.inputKind = inputKind;
}

// Id 0 matches none of the step ids the commands test for, so events that arrive after the last
// real step fall through.
void CGeometryCommand::SetEndStep(int index) {
  m_steps[index].id = 0;
  m_steps[index].inputKind = -1;
  m_steps[index].clickHandling = kClickEndStep;
}

bool CGeometryCommand::EventPoint(int event, Point3 *out) {
  if (event == COMMAND_EVENT_POINT) {
    *out = m_lastPick;
    return true;
  }
  if (event != COMMAND_EVENT_TYPED) return false;
  const TypedInput &input = GetTypedInput();
  if (input.kind != TYPED_VALUES || input.count < 3) return false;
  *out = {input.values[0], input.values[1], input.values[2]};
  // The point is already written when this test fails, so a caller may use it only on true.
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
}

void CGeometryCommand::DropRefusedPoint(int event) {
  bool pushed = event == COMMAND_EVENT_POINT;
  if (event == COMMAND_EVENT_TYPED) {
    const TypedInput &input = GetTypedInput();
    // Exactly three values here, though EventPoint accepts more: popping for a longer entry would
    // remove an earlier point.
    pushed = input.kind == TYPED_VALUES && input.count == 3;
  }
  if (pushed) PopPoint();
}

// Finiteness is not checked here; callers test the values they use.
const TypedInput *CGeometryCommand::TypedValues(int event, int kind, int minimum) {
  if (event != COMMAND_EVENT_TYPED) return nullptr;
  const TypedInput &input = GetTypedInput();
  if (input.kind != kind || input.count < minimum) return nullptr;
  return &input;
}

void CGeometryCommand::GetCPlaneAxes(Point3 *origin, Point3 *xAxis, Point3 *normal) const {
  const CPlaneGrid *plane = Context()->plane;
  if (plane == nullptr) {
    *origin = {0, 0, 0};
    *xAxis = {1, 0, 0};
    *normal = {0, 0, 1};
    return;
  }
  *origin = plane->m_origin;
  *xAxis = plane->m_xAxis;
  *normal = plane->m_zAxis;
}

Point3 CGeometryCommand::CPlaneYAxis() const {
  Point3 o{}, x{}, n{};
  GetCPlaneAxes(&o, &x, &n);
  // With the default axes this is (0,0,1) x (1,0,0) = (0,1,0). The length test below avoids
  // dividing by almost zero when normal and X axis are parallel.
  Point3 y = cross(n, x);
  const double length = std::sqrt(y.x * y.x + y.y * y.y + y.z * y.z);
  if (length > 1e-14) y = {y.x / length, y.y / length, y.z / length};
  return y;
}

PlaneFrame CGeometryCommand::CPlaneFrame() const {
  PlaneFrame frame{};
  GetCPlaneAxes(&frame.origin, &frame.xAxis, &frame.zAxis);
  frame.yAxis = CPlaneYAxis();
  return frame;
}

Point3 CGeometryCommand::ProjectToCPlane(const Point3 &point) const {
  Point3 o{}, x{}, n{};
  GetCPlaneAxes(&o, &x, &n);
  if (const CPlaneGrid *plane = Context()->plane) {
    Point3 out{};
    plane->ProjectAlong(n, point, &out);
    return out;
  }
  return {point.x, point.y, 0.0};
}

void CGeometryCommand::AddCurve(Trace *trace, int typeBit) {
  auto *curve = new MCurve(trace, Context()->db);
  curve->AddType(typeBit);
  m_addedCurves.push_back(curve);
}

void CGeometryCommand::AddCurveFromList(TraceList *list, int typeBit) {
  auto *node = static_cast<TraceListNode *>(*list);
  if (node != nullptr && node->trace != nullptr) {
    AddCurve(node->trace, typeBit);
    // Detached first, because the curve now holds the trace and freeing the list must not take it
    // along.
    node->trace = nullptr;
  }
  traceFreeList(list);
}

// The leading :: reaches the global function; without it the method would call itself.
void CGeometryCommand::ShowErrorCode(int status) { ::ShowErrorCode(status); }

void CGeometryCommand::FillChain(PointChainNode *chain, const Point3 *points, int count) {
  if (chain == nullptr || chain->points == nullptr) return;
  arrayClearElem(chain->points);
  for (int i = 0; i < count; ++i) arrayAppendElem(&points[i], chain->points);
}

void CGeometryCommand::FillChainFromArray(PointChainNode *chain, const ElemArray *points) {
  if (points == nullptr) return;
  FillChain(chain, static_cast<const Point3 *>(points->data), points->count);
}

void CGeometryCommand::PolylineFeedback(ElemArray *points, PointChainNode *chains) {
  FillChainFromArray(chains, points);
}

void CGeometryCommand::StartCurvePick() {
  CSelectionMan *selection = Context()->selection;
  CInputStep &step = m_steps[m_current];
  if (selection == nullptr) return;
  selection->BeginPickFiltered(step.selectionMode, MODEL_TYPE_CURVE, this);
  // While this is 1, CResolvePartRegionCmd starts no second pick; it sets 0 again after a refused
  // curve.
  step.pickBegun = 1;
  selection->PickAt(m_pView, m_lastPickX, m_lastPickY, m_lastPick);
}
