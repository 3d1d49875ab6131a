/*
 * Turns three points, picked or typed, into an arc, a circle or a point at the circle's centre.
 * The shared OnEvent stores a point in the m_p slot of the current step and moves on; the third
 * one calls the virtual Create, which builds the geometry, adds it and commits. The rubber band
 * takes a separate path: BuildFeedback reads the stacked points, not m_p, and strokes them through
 * strokeFeedback. Constructors run CThreePointCmd::Init because OnEvent relies on the steps it
 * sets up.
 */
#include "commands/ArcCommands.h"

#include "core/array.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "model/MObject.h"
#include "trace/trace_arc.h"
#include "trace/trace_transform.h"

namespace {

constexpr const char *kFirstPrompt = "Pick first point or enter coordinates x,y and z";
constexpr const char *kSecondPrompt = "Pick second point or enter coordinates x, y and z";
constexpr const char *kThirdPrompt = "Pick third point or enter coordinates x,y and z";

// The stroked points of a three-point curve into the first chain; the stacked points when there
// are fewer than three; nothing with more.
template <class Stroke>
void strokeFeedback(ElemArray *points, PointChainNode *chains, Stroke stroke) {
  if (points == nullptr || chains == nullptr || chains->points == nullptr) return;
  if (points->count < 3) {
    CGeometryCommand::FillChainFromArray(chains, points);
    return;
  }
  // With more than three points the chain keeps whatever it held; it is cleared only once exactly
  // three are there to stroke.
  if (points->count > 3) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  arrayClearElem(chains->points);
  stroke(p, chains->points);
}

} // namespace

// Serves both the circle and the centre point command. When no circle can be stroked, as with
// collinear points, any partial output is cleared and the three raw points stand in for it, so the
// user still sees the picks.
void threePointCircleFeedback(double tolerance, ElemArray *points, PointChainNode *chains) {
  strokeFeedback(points, chains, [tolerance](const Point3 *p, ElemArray *out) {
    if (cvCircle3PointsToPoints(tolerance, &p[0], &p[1], &p[2], out) != ST_OK) {
      arrayClearElem(out);
      for (int i = 0; i < 3; ++i) arrayAppendElem(&p[i], out);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Shared steps

void CThreePointCmd::Init(int firstStepId) {
  // Step indices 0 to 2 double as indices into m_p, and the ids run on from the first: 180 gives
  // 180, 181 and 182.
  SetUndoable(true);
  SetStepCount(3);
  SetStep(0, firstStepId, kFirstPrompt, kInvalidPointText, TYPED_VALUES);
  SetStep(1, firstStepId + 1, kSecondPrompt, kInvalidPointText, TYPED_VALUES);
  SetStep(2, firstStepId + 2, kThirdPrompt, kInvalidPointText, TYPED_VALUES);
  SetEndStep(3);
  ShowStepPrompt();
}

// The base handler sees the event first; events that carry no point then end here without changing
// the step.
int CThreePointCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  Point3 point{};
  if (!EventPoint(event, &point)) return 0;
  const int index = m_current;
  // Once the command has moved past its last step the index no longer fits m_p, so a late point
  // must not be stored.
  if (index < 0 || index > 2) return 0;
  m_p[index] = point;
  if (index < 2) {
    Advance();
    return 0;
  }
  // There is no Advance on failure: while the step stays at the third, the next point overwrites
  // m_p[2] and Create runs again with the first two unchanged.
  if (!Create()) {
    // The refused point leaves the stack, so the next try draws from the first two again.
    DropRefusedPoint(event);
    ShowError();
  }
  return 0;
}

// Tests by building the arc and throwing the result away, so the refusal follows the arc routine's
// own limits rather than a second tolerance kept here.
bool CThreePointCmd::CheckNotCollinear(const Point3 &a, const Point3 &b, const Point3 &c) {
  Point3 p = a, q = b, r = c;
  Arc arc{};
  PlaneFrame frame{};
  const int status = cvArcFrom3Points(&p, &q, &r, &arc, &frame);
  if (status == ST_OK) return true;
  // Coincident points are reported as collinear, giving one message for both; other codes pass
  // through unchanged.
  ShowErrorCode(status == ST_COLLINEAR || status == ST_DEGENERATE ? ST_COLLINEAR : status);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Arcs

CArc3PointCmd::CArc3PointCmd(CommandContext *context, int commandId) : CThreePointCmd(context, commandId) {
  CThreePointCmd::Init(200);
}

// The picks are already in curve order: start, a point on the way, end.
bool CArc3PointCmd::CreateArc() {
  if (!CheckNotCollinear(m_p[0], m_p[1], m_p[2])) return false;
  Trace *trace = nullptr;
  const int status = traceCreateArc3Points(&m_p[0], &m_p[1], &m_p[2], &trace);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  AddCurve(trace, MODEL_TYPE_ARC);
  return Commit();
}

void CArc3PointCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  const double tol = PartTolerance();
  strokeFeedback(points, chains, [tol](const Point3 *p, ElemArray *out) {
    // The fallback is the chord from the first to the last point; the cursor is the end here.
    if (cvArc3PointsToPoints(tol, &p[0], &p[1], &p[2], out) != ST_OK) {
      arrayClearElem(out);
      arrayAppendElem(&p[0], out);
      arrayAppendElem(&p[2], out);
    }
  });
}

CArcStartEndPointCmd::CArcStartEndPointCmd(CommandContext *context, int commandId)
    : CThreePointCmd(context, commandId) {
  CThreePointCmd::Init(200);
}

// The picks come as start, end, through point, so the last two are swapped for the arc routine.
// Picks (0,0,0), (2,0,0), (1,1,0) give the arc from (0,0,0) over (1,1,0) to (2,0,0), with centre
// (1,0,0) and radius 1. The check and the feedback use the same swap and must stay in step with
// it.
bool CArcStartEndPointCmd::CreateArc() {
  if (!CheckNotCollinear(m_p[0], m_p[2], m_p[1])) return false;
  Trace *trace = nullptr;
  const int status = traceCreateArc3Points(&m_p[0], &m_p[2], &m_p[1], &trace);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  AddCurve(trace, MODEL_TYPE_ARC);
  return Commit();
}

void CArcStartEndPointCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  const double tol = PartTolerance();
  strokeFeedback(points, chains, [tol](const Point3 *p, ElemArray *out) {
    if (cvArc3PointsToPoints(tol, &p[0], &p[2], &p[1], out) != ST_OK) {
      arrayClearElem(out);
      arrayAppendElem(&p[0], out);
      arrayAppendElem(&p[1], out);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Circle and centre point

CCircle3PointCmd::CCircle3PointCmd(CommandContext *context, int commandId) : CThreePointCmd(context, commandId) {
  CThreePointCmd::Init(180);
}

// Has no collinearity check of its own; a refusal comes from the status of the trace routine.
bool CCircle3PointCmd::CreateCircle() {
  Trace *trace = nullptr;
  const int status = traceCreateCircleThrough3Points(&m_p[0], &m_p[1], &m_p[2], &trace);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  AddCurve(trace, MODEL_TYPE_CIRCLE);
  return Commit();
}

void CCircle3PointCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  threePointCircleFeedback(PartTolerance(), points, chains);
}

CCenterPointCmd::CCenterPointCmd(CommandContext *context, int commandId) : CThreePointCmd(context, commandId) {
  CThreePointCmd::Init(120);
}

bool CCenterPointCmd::CreateCenterPoint() {
  Point3 p = m_p[0], q = m_p[1], r = m_p[2];
  Arc arc{};
  PlaneFrame frame{};
  int status = cvArcFrom3Points(&p, &q, &r, &arc, &frame);
  if (status != ST_OK) {
    ShowErrorCode(status == ST_COLLINEAR || status == ST_DEGENERATE ? ST_COLLINEAR : status);
    return false;
  }
  const Point3 c = arc.centre;
  // The arc's centre is given in the coordinates of the frame returned with it, so it is carried
  // back to world space. With origin (10,0,0), x axis (0,1,0), y axis (-1,0,0) and c = (2,3,0) the
  // result is (7,2,0).
  const Point3 centre{frame.origin.x + c.x * frame.xAxis.x + c.y * frame.yAxis.x + c.z * frame.zAxis.x,
                      frame.origin.y + c.x * frame.xAxis.y + c.y * frame.yAxis.y + c.z * frame.zAxis.y,
                      frame.origin.z + c.x * frame.xAxis.z + c.y * frame.yAxis.z + c.z * frame.zAxis.z};
  TraceList list = nullptr;
  status = traceListCreatePoint(&centre, &list, nullptr);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  AddCurveFromList(&list, MODEL_TYPE_POINT);
  return Commit();
}

// Shows the whole circle, although the command adds just its centre.
void CCenterPointCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  threePointCircleFeedback(PartTolerance(), points, chains);
}
