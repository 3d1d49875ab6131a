/*
 * Builds straight lines from two points that arrive as clicks or typed coordinates. Both commands
 * let the shared two-point step collect the points and call their create method on the second one.
 * That method builds a one-trace list, turns it into a curve and commits. A false result makes the
 * step drop the refused point and show its error, so the user can try the second point again.
 */
#include "commands/LineCommands.h"

#include <cmath>

#include "core/status.h"
#include "model/MObject.h"
#include "trace/trace_transform.h"

namespace {

constexpr const char *kFirstPointPrompt = "Pick first point or enter coordinates x,y and z";
constexpr const char *kSecondPointPrompt = "Pick second point or enter coordinates x, y and z";

double distance(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z); }

// A two-point line curve from a to b; false (nothing added) when the line is too short or the
// builder fails.
bool addLine(CGeometryCommand *command, const Point3 &a, const Point3 &b, TraceList *out, int *status) {
  *status = ST_OK;
  // The negated comparison also refuses a NaN distance. The status stays ST_OK, so a line that is
  // too short brings up the step's error but no status box.
  if (!(distance(a, b) >= kGeometryMinLength)) return false;
  *status = traceListCreateLine(&a, &b, out, nullptr);
  (void)command;
  return *status == ST_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Line segment

CLineSegmentCmd::CLineSegmentCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  Init();
}

void CLineSegmentCmd::Init() {
  SetUndoable(true);
  SetStepCount(2);
  SetStep(0, 130, kFirstPointPrompt, kInvalidPointText, TYPED_VALUES);
  SetStep(1, 131, kSecondPointPrompt, kInvalidPointText, TYPED_VALUES);
  SetEndStep(2);
  ShowStepPrompt();
}

int CLineSegmentCmd::OnEvent(int event) {
  // The base goes first: it pushes the point on the stack that a refusal later takes off again.
  CGeometryCommand::OnEvent(event);
  // One typed number (or any typed entry that is no point) is an error here.
  TwoPointStep(event, &m_first, &m_second, [this] { return CreateLine(); }, true);
  return 0;
}

bool CLineSegmentCmd::CreateLine() {
  TraceList list = nullptr;
  int status = ST_OK;
  if (!addLine(this, m_first, m_second, &list, &status)) {
    if (status != ST_OK) ShowErrorCode(status);
    traceFreeList(&list);
    return false;
  }
  AddCurveFromList(&list, MODEL_TYPE_LINE);
  return Commit();
}

void CLineSegmentCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  PolylineFeedback(points, chains);
}

// ---------------------------------------------------------------------------------------------
// Line from mid point

CLineFromMidPointCmd::CLineFromMidPointCmd(CommandContext *context, int commandId)
    : CGeometryCommand(context, commandId) {
  Init();
}

void CLineFromMidPointCmd::Init() {
  SetUndoable(true);
  SetStepCount(2);
  // The prompts are those of the line segment, but the first point taken here is the middle of the
  // line.
  SetStep(0, 300, kFirstPointPrompt, kInvalidPointText, TYPED_VALUES);
  SetStep(1, 301, kSecondPointPrompt, kInvalidPointText, TYPED_VALUES);
  SetEndStep(2);
  ShowStepPrompt();
}

int CLineFromMidPointCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  // Typed input that is no point is ignored here, unlike in the line segment command.
  TwoPointStep(event, &m_mid, &m_end, [this] { return CreateLine(); });
  return 0;
}

bool CLineFromMidPointCmd::CreateLine() {
  // Mirrors the end about the middle: middle (5, 0, 0) and end (8, 1, 0) give (2, -1, 0). The
  // minimum length applies to the whole line, twice the distance picked.
  const Point3 far{2.0 * m_mid.x - m_end.x, 2.0 * m_mid.y - m_end.y, 2.0 * m_mid.z - m_end.z};
  TraceList list = nullptr;
  int status = ST_OK;
  if (!addLine(this, m_end, far, &list, &status)) {
    if (status != ST_OK) ShowErrorCode(status);
    traceFreeList(&list);
    return false;
  }
  AddCurveFromList(&list, MODEL_TYPE_LINE);
  return Commit();
}

void CLineFromMidPointCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  // Needs the middle and the moving end; with one point there is nothing to mirror.
  if (points == nullptr || points->count != 2) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  const Point3 line[2] = {p[1], {2.0 * p[0].x - p[1].x, 2.0 * p[0].y - p[1].y, 2.0 * p[0].z - p[1].z}};
  FillChain(chains, line, 2);
}
