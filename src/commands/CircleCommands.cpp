/*
 * Creates circles on the construction plane, from the two ends of a diameter or from a centre and
 * a radius. In both commands OnEvent gathers the input, CreateCircle builds and commits the trace,
 * and BuildFeedback draws the preview from the stacked points. The diameter command projects its
 * points onto the plane and works in world space, while the radius command works in plane
 * coordinates and transforms the finished circle. The radius is shared by all runs of the second
 * command and offered again as its default.
 */
#include "commands/CircleCommands.h"

#include <cmath>
#include <cstdio>

#include "core/array.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "model/MObject.h"
#include "trace/trace_arc.h"
#include "trace/trace_transform.h"

// Zero means that no radius has been set yet; Init then chooses a default.
double CCircleCenterRadiusCmd::s_radius = 0.0;

namespace {

double distance(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z); }

// Takes a point from the frame's coordinates to world space: the origin plus each coordinate times
// its axis.
Point3 outOfFrame(const PlaneFrame &f, const Point3 &p) {
  return {f.origin.x + p.x * f.xAxis.x + p.y * f.yAxis.x + p.z * f.zAxis.x,
          f.origin.y + p.x * f.xAxis.y + p.y * f.yAxis.y + p.z * f.zAxis.y,
          f.origin.z + p.x * f.xAxis.z + p.y * f.yAxis.z + p.z * f.zAxis.z};
}

// "%f" in the C locale whatever the process locale.
std::string fixed6(double value) {
  char text[64];
  // A very large value is cut to 63 characters rather than overrunning the buffer.
  std::snprintf(text, sizeof text, "%f", value);
  std::string out(text);
  for (char &c : out) {
    if (c == ',') c = '.';
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Diameter

CCircleDiameterCmd::CCircleDiameterCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  Init();
}

void CCircleDiameterCmd::Init() {
  SetUndoable(true);
  SetStepCount(2);
  SetStep(0, 170, "Pick diameter start point or enter coordinates x,y and z", kInvalidPointText, TYPED_VALUES);
  SetStep(1, 171, "Pick diameter end point or enter coordinates x,y and z", kInvalidPointText, TYPED_VALUES);
  SetEndStep(2);
  ShowStepPrompt();
}

int CCircleDiameterCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  TwoPointStep(event, &m_start, &m_end, [this] { return CreateCircle(); });
  return 0;
}

bool CCircleDiameterCmd::CreateCircle() {
  Point3 origin{}, x{}, n{};
  GetCPlaneAxes(&origin, &x, &n);
  const Point3 a = ProjectToCPlane(m_start), b = ProjectToCPlane(m_end);
  const double d = distance(a, b);
  // Written as a negated comparison so that a NaN distance is refused as well as a short one.
  if (!(d >= kGeometryMinLength)) return false;
  // For ends (0,0,0) and (6,8,0) on the plane z = 0, d is 10, the centre (3,4,0) and the radius 5.
  const Point3 middle = ProjectToCPlane({(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0});
  Trace *trace = nullptr;
  const int status = traceCreateCircle(&middle, d / 2.0, &x, &n, &trace);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  AddCurve(trace, MODEL_TYPE_CIRCLE);
  return Commit();
}

// One point is drawn as it is. With two, the circle goes into the first chain and the diameter
// line into the second, if there is one. The circle uses the projected points, the line the
// unprojected ones.
void CCircleDiameterCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (points == nullptr || chains == nullptr || chains->points == nullptr) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  if (points->count == 1) {
    FillChain(chains, p, 1);
    return;
  }
  if (points->count < 2) return;
  const PlaneFrame plane = CPlaneFrame();
  const Point3 a = ProjectToCPlane(p[0]), b = ProjectToCPlane(p[1]);
  Arc arc{};
  PlaneFrame frame{};
  arrayClearElem(chains->points);
  if (cvArcCircleFromDiameter(&a, &b, &plane, &arc, &frame) == ST_OK) {
    cvArcCircleToPoints3D(PartTolerance(), &arc, &frame, chains->points);
  }
  if (chains->next != nullptr) {
    const Point3 line[2] = {p[0], p[1]};
    FillChain(chains->next, line, 2);
  }
}

// ---------------------------------------------------------------------------------------------
// Centre and radius

CCircleCenterRadiusCmd::CCircleCenterRadiusCmd(CommandContext *context, int commandId)
    : CGeometryCommand(context, commandId) {
  Init();
}

void CCircleCenterRadiusCmd::Init() {
  SetUndoable(true);
  // The units matter only for this first default; a remembered radius is kept as it is.
  if (s_radius == 0.0) s_radius = Context()->millimetre ? 2.0 : 0.5;
  SetStepCount(2);
  SetStep(0, 160, "Pick center point or enter coordinates x,y and z", kInvalidPointText, TYPED_VALUES);
  // The text is composed here, so it shows the radius that was current when the command began.
  SetStep(1, 161, "Enter radius or pick radius point::[R=" + fixed6(s_radius) + "]", kInvalidPointText,
          TYPED_VALUES);
  SetEndStep(2);
  ShowStepPrompt();
}

int CCircleCenterRadiusCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  if (StepId() == 160) {
    Point3 point{};
    if (!EventPoint(event, &point)) return 0;
    m_centre = point;
    Advance();
    return 0;
  }
  if (StepId() != 161) return 0;
  bool ok = false;
  // Records whether this event put a point on the stack, so that a refusal removes that point and
  // not the centre.
  bool pushed = false;
  if (event == COMMAND_EVENT_POINT) {
    pushed = true;
    m_radiusPoint = m_lastPick;
    ok = CreateCircle(true);
  } else if (event == COMMAND_EVENT_TYPED) {
    const TypedInput &input = GetTypedInput();
    if (input.kind != TYPED_VALUES) return 0;
    if (input.count == 1) {
      // The sign is ignored: -3 gives a radius of 3.
      const double radius = std::fabs(input.values[0]);
      if (!std::isfinite(radius)) {
        ShowError();
        return 0;
      }
      // A refused radius is not remembered.
      const double previous = s_radius;
      // CreateCircle(false) reads its radius from s_radius, so the value has to be stored before
      // the call.
      s_radius = radius;
      ok = CreateCircle(false);
      if (!ok) s_radius = previous;
    } else if (input.count >= 3) {
      // With more than three values the first three are used, but nothing is popped on failure.
      pushed = input.count == 3;
      m_radiusPoint = {input.values[0], input.values[1], input.values[2]};
      ok = CreateCircle(true);
    } else {
      return 0;
    }
  } else {
    // Any other event at this step accepts the remembered radius.
    ok = CreateCircle(false);
  }
  if (!ok) {
    if (pushed) PopPoint();
    ShowError();
  }
  return 0;
}

bool CCircleCenterRadiusCmd::CreateCircle(bool byPoint) {
  Point3 centre{};
  WorldToCPlane(m_centre, &centre);
  double radius = s_radius;
  if (byPoint) {
    Point3 onCircle{};
    WorldToCPlane(m_radiusPoint, &onCircle);
    // Height above the plane does not count. In plane coordinates, a centre (1,1,5) and a point
    // (4,5,9) give hypot(3,4) = 5.
    radius = std::hypot(onCircle.x - centre.x, onCircle.y - centre.y);
  }
  if (!(radius >= kGeometryMinLength)) return false;
  // These are the plane's own axes in plane coordinates, so the circle is built flat first.
  const Point3 x{1, 0, 0}, n{0, 0, 1};
  Trace *trace = nullptr;
  const int status = traceCreateCircle(&centre, radius, &x, &n, &trace);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  const PlaneFrame frame = CPlaneFrame();
  // Carries the circle from plane coordinates into world space, which must happen before it is
  // added to the model.
  traceTransform(1, &frame, trace);
  // A radius taken from a point thus becomes the next default too.
  s_radius = radius;
  AddCurve(trace, MODEL_TYPE_CIRCLE);
  return Commit();
}

void CCircleCenterRadiusCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (points == nullptr || chains == nullptr || chains->points == nullptr) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  if (points->count == 1) {
    FillChain(chains, p, 1);
    return;
  }
  if (points->count < 2) return;
  Point3 centre{}, onCircle{};
  WorldToCPlane(p[0], &centre);
  WorldToCPlane(p[1], &onCircle);
  arrayClearElem(chains->points);
  const double radius = std::hypot(onCircle.x - centre.x, onCircle.y - centre.y);
  // Below the minimum radius the chain stays empty and the loop that follows has nothing to do,
  // yet the line from the centre to the cursor is still drawn.
  if (radius >= kGeometryMinLength) cvArcCircleToPoints(PartTolerance(), radius, &centre, chains->points);
  const PlaneFrame frame = CPlaneFrame();
  auto *q = static_cast<Point3 *>(chains->points->data);
  // The circle was stroked in plane coordinates, so its points are converted in place.
  for (int i = 0; i < chains->points->count; ++i) q[i] = outOfFrame(frame, q[i]);
  if (chains->next != nullptr) {
    const Point3 line[2] = {p[0], p[1]};
    FillChain(chains->next, line, 2);
  }
}
